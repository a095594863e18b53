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
// Preparing or identifying a file, and every facade operation that is neither
// an open nor a save: memory stays memory, the rest is an open failure.
inline constexpr SFailureCodes kOpenFailures{QERR::OutOfMemory, QERR::OpenFailed};
// Preparing a file for writing: memory stays memory, the rest is a save failure.
inline constexpr SFailureCodes kWriteFailures{QERR::OutOfMemory, QERR::SaveFailed};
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

// Runs an operation of a subsystem that maps failures by a rule of its own
// (a dialog's failure is a cancel): `codeOfFailure` is asked inside the
// handler, where it may rethrow the exception to look at it.
template <class CodeOfFailure, class Operation>
CErrorAutoThrow GuardedBy(CodeOfFailure&& codeOfFailure, Operation&& operation) noexcept {
    try {
        return operation();
    } catch (...) {
        return CErrorAutoThrow(codeOfFailure());
    }
}

// Runs a clean-up that must let nothing out (a destructor's work).
template <class Operation>
void Quietly(Operation&& operation) noexcept {
    try {
        operation();
    } catch (...) {
    }
}

// As Quietly, telling `onFailure` (a trace line, a clean-up) when it fails.
template <class Operation, class OnFailure>
void Quietly(Operation&& operation, OnFailure&& onFailure) noexcept {
    try {
        operation();
    } catch (...) {
        Quietly(onFailure);
    }
}

// Runs an operation whose answer is not a code (a yes or no, an HRESULT, a
// count): any failure answers `failed`.
template <class Result, class Operation>
Result GuardedOr(Result failed, Operation&& operation) noexcept {
    try {
        return operation();
    } catch (...) {
        return failed;
    }
}

// As GuardedOr, telling `onFailure` (a trace line) before answering `failed`.
template <class Result, class Operation, class OnFailure>
Result GuardedOr(Result failed, Operation&& operation, OnFailure&& onFailure) noexcept {
    try {
        return operation();
    } catch (...) {
        Quietly(onFailure);
        return failed;
    }
}

}  // namespace nexa
