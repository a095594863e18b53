// The guard at every public operation's boundary: whatever the operation
// throws ends as one code, chosen by the kind of failure, so nothing escapes
// to the host and each kind always ends the same way.
#pragma once
#include <new>
#include "NexaErrorCodes.h"

namespace nexa {

// What a failure that was not raised as a code ends as. A CQException always
// ends as its own code.
struct SFailureCodes {
    QiroErrorCode outOfMemory;  // std::bad_alloc
    QiroErrorCode other;        // any other exception
};

// Decoding and reading a file in: every failure is an open failure.
inline constexpr SFailureCodes kDecodeFailures{QERR::OpenFailed, QERR::OpenFailed};
// Encoding and writing a file out: every failure is a save failure.
inline constexpr SFailureCodes kSaveFailures{QERR::SaveFailed, QERR::SaveFailed};
// Preparing or identifying a file: memory stays memory, the rest is an open failure.
inline constexpr SFailureCodes kOpenFailures{QERR::OutOfMemory, QERR::OpenFailed};
// Every other request: memory stays memory, the rest is a refused request.
inline constexpr SFailureCodes kRequestFailures{QERR::OutOfMemory, QERR::InvalidArgument};

// Runs one public operation; its result, or the code its failure ends as.
template <class Operation>
CErrorAutoThrow Guarded(const SFailureCodes& codes, Operation&& operation) noexcept {
    try {
        return operation();
    } catch (const CQException& e) {
        return CErrorAutoThrow(e.GetErrorCode());
    } catch (const std::bad_alloc&) {
        return CErrorAutoThrow(codes.outOfMemory);
    } catch (...) {
        return CErrorAutoThrow(codes.other);
    }
}

// Runs an operation whose answer is yes or no: any failure answers no.
template <class Operation>
bool GuardedTest(Operation&& operation) noexcept {
    try {
        return operation();
    } catch (...) {
        return false;
    }
}

}  // namespace nexa
