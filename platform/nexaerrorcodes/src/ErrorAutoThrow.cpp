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

