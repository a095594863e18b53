// The numeric edit with a range.
#include <algorithm>
#include "NexaControls.h"

// Keeps a whole number as the edit's own text: reads parse and clamp it, writes clamp and format
// it, so text typed out of range stays visible until focus leaves. Setup must run first, since it
// attaches the control and stores the ordered range.
BOOL CQNumEdit::Setup(UINT id, CWnd* parent, int min, int max, int value, int, int, int, int, int wrap, int, bool,
                      bool allowEmpty, UINT, bool clampOnLeave) {
    if (!m_hWnd && !SubclassDlgItem(id, parent)) return FALSE;
    m_min = std::min(min, max);
    m_max = std::max(min, max);
    m_wrap = wrap;
    m_allowEmpty = allowEmpty;
    m_clampOnLeave = clampOnLeave;
    // Room for the widest number of the range, with its sign.
    CString widest;
    widest.Format(u"%d", std::abs(m_max) > std::abs(m_min) ? m_max : m_min);
    SetLimitText(UINT(std::max(widest.GetLength(), 1)));
    SetValue(value);
    return TRUE;
}

int CQNumEdit::Clamp(long long v) const { return int(std::clamp<long long>(v, m_min, m_max)); }

int CQNumEdit::GetValue() const {
    CString text;
    GetWindowText(text);
    return Clamp(_wtoi(text));
}

void CQNumEdit::SetValue(int value) {
    CString text;
    text.Format(u"%d", Clamp(value));
    CString shown;
    GetWindowText(shown);
    if (shown != text) SetWindowText(text);
}

void CQNumEdit::Spin(int steps) {
    // The 64-bit sum cannot overflow near the int limits. With wrap on 0 to 10, 9 + 5 gives 14 and
    // lands on 0, not 3.
    long long v = static_cast<long long>(GetValue()) + steps;
    if (m_wrap && v > m_max) v = m_min;
    if (m_wrap && v < m_min) v = m_max;
    SetValue(Clamp(v));
}

void CQNumEdit::OnChildNotify(UINT code) {
    if (code != EN_KILLFOCUS || !m_clampOnLeave) return;
    CString text;
    GetWindowText(text);
    // Blanks count as empty; where empty is not allowed they parse as 0, so a range of 5 to 10
    // writes 5.
    if (text.Trim().IsEmpty() && m_allowEmpty) return;
    SetValue(GetValue());
}
