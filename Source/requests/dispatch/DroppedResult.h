// A step whose result does not decide the operation: the result is read,
// an error is traced, and the operation goes on.
#pragma once
#include "NexaErrorCodes.h"
#include "requests/support/QiroTrace.h"

inline void TraceDropped(LPCWSTR function, LPCWSTR step, const CErrorAutoThrow& result) {
    if (const QiroErrorCode code = result.Take(); code != 0)
        RTRACE_ERROR(function)(u"%s answered %d\n", step, code);
}
