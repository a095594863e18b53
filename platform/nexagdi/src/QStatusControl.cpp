// Progress and cancel through the host's sink.
#include "QStatusControl.h"
#include <cstring>

// Reports text and progress to a host sink and answers whether the work should stop. Controls form
// a chain of parents: both the sink and the cancel flag are looked up from this control towards
// the root, so a parent's cancel stops its children but not the reverse. SetProgressRange or
// SetSteps comes before the first progress call, as both also zero the position.
CStatusControl::CStatusControl() noexcept { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

CStatusControl::CStatusControl(CStatusControl* parent) noexcept : CStatusControl() {
    m_pParent = parent;
    if (parent) m_bShowStatus = parent->m_bShowStatus;
}

IQStatusSink* CStatusControl::GetSink() const noexcept {
    for (const CStatusControl* c = this; c; c = c->m_pParent)
        if (c->m_pSink) return c->m_pSink;
    return nullptr;
}

void CStatusControl::SetText(const WCHAR* text) noexcept {
    // One unit stays free for the terminator: an array of 4 would take at most 3 units.
    size_t n = 0;
    if (text)
        while (text[n] && n + 1 < sizeof(m_szText) / sizeof(m_szText[0])) ++n;
    if (n) std::memcpy(m_szText, text, n * sizeof(WCHAR));
    m_szText[n] = 0;
    if (IQStatusSink* sink = GetSink()) sink->OnStatusText(m_szText);
}

void CStatusControl::SetProgressRange(LONG range) noexcept {
    m_range = range;
    m_position = 0;
}

int CStatusControl::SetProgress(LONG position) noexcept {
    m_position = position;
    if (IsCancelled()) return 1;
    if (IQStatusSink* sink = GetSink()) {
        if (sink->OnStatusProgress(position, m_range) != 0) m_bCancel = 1;
    }
    return IsCancelled() ? 1 : 0;
}

void CStatusControl::SetSteps(LONG count) noexcept {
    m_stepCount = count;
    m_step = 0;
    SetProgressRange(count);
}

int CStatusControl::Step() noexcept { return SetProgress(++m_step); }

bool CStatusControl::IsCancelled() const noexcept {
    for (const CStatusControl* c = this; c; c = c->m_pParent)
        if (c->m_bCancel) return true;
    return false;
}
