// CErrorAutoThrow, an error code that raises if nobody reads it, and the
// error texts.
#include "NexaErrorCodes.h"

void CErrorAutoThrow::RaiseIfUntaken() noexcept(false) {
    if (m_taken || m_code == 0) return;
    m_taken = true;
    // Raising while another exception unwinds would terminate the process.
    if (std::uncaught_exceptions() > 0) return;
    throw CQException(m_code);
}

CErrorAutoThrow& CErrorAutoThrow::operator=(const CErrorAutoThrow& other) noexcept(false) {
    if (this == &other) return *this;
    QiroErrorCode code = other.m_code;
    bool taken = other.m_taken;
    other.m_taken = true;
    CErrorAutoThrow old(std::move(*this));
    m_code = code;
    m_taken = taken;
    old.RaiseIfUntaken();
    return *this;
}

CErrorAutoThrow::~CErrorAutoThrow() noexcept(false) { RaiseIfUntaken(); }

void CErrorAutoThrow::ThrowIfError() const noexcept(false) {
    if (m_code == 0) return;
    m_taken = true;
    throw CQException(m_code);
}

const WCHAR* QiroErrorText(QiroErrorCode code) {
    switch (code) {
        case 0: return u"Success.";
        case 100: return u"The operation was cancelled.";
        case 101: return u"Invalid argument.";
        case 102: return u"Out of memory.";
        case 103: return u"The file is not of the expected type.";
        case 110: return u"A required object is missing.";
        case 124: return u"Not supported.";
        case 201: return u"The file does not exist.";
        case 202: return u"The file could not be opened.";
        case 203: return u"The file could not be saved.";
        case 207: return u"The file is empty.";
        case 211: return u"No file name was given.";
        case 217: return u"The save failed.";
        case 1302: return u"The file is read-only.";
        default: return u"Error.";
    }
}
