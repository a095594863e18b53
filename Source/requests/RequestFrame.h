// The frame of one public request of the facade: its steps run in one try
// block and raise on error; a CQException gives its code, any other
// exception the request's own code for the unexpected (202 for an open,
// 203 for a save). The caller's closing steps run after it, also after an error.
#pragma once
#include <utility>
#include "NexaErrorCodes.h"

template <class Steps>
QiroErrorCode RunRequestSteps(QiroErrorCode unexpected, Steps&& steps) noexcept {
    try {
        std::forward<Steps>(steps)();
        return QERR::Success;
    } catch (const CQException& e) {
        return e.GetErrorCode();
    } catch (...) {
        return unexpected;
    }
}
