// The step operations of the status control, for tasks made of steps.
#include "QStatusControl.h"

void CStatusControl::SetNumberOfSteps(LONG count) noexcept {
    m_stepCount = count;
    m_step = 0;
}

void CStatusControl::NextStep() noexcept {
    ++m_step;
    m_position = 0;
}

void CStatusControl::SetStep(LONG step) noexcept { m_step = step; }

int CStatusControl::IncrementProgress(LONG by) noexcept { return SetProgress(m_position + by); }

void CStatusControl::Reset(bool clearText) noexcept {
    m_stepCount = m_step = 0;
    m_range = m_position = 0;
    if (clearText) m_szText[0] = 0;
}
