// Quality slider and edit.
#include "QualitySlider.h"
#include <algorithm>

// The edit must already be attached to its window. The range is set before the position because a
// trackbar limits the position to its range, and the clamp precedes Show so that the edit displays
// a legal number.
void CQualitySlider::SetUp(CWnd* dialog, UINT sliderId) {
    m_slider.SubclassDlgItem(sliderId, dialog);
    m_slider.SetBuddy(&m_edit);
    m_slider.SetRange(1, 99);
    m_slider.SetTicFreq(5);
    m_slider.SetPageSize(5);
    m_slider.SetPos(m_quality);
    m_edit.SetLimitText(2);
    m_quality = std::clamp(m_quality, 1, 99);
    Show();
}

void CQualitySlider::Show() {
    CString text;
    text.Format(u"%d", m_quality);
    m_edit.SetWindowText(text);
}

void CQualitySlider::ReadEdit() {
    CString text;
    m_edit.GetWindowText(text);
    m_quality = _wtoi(text);
}

// Lets an out-of-range number stand while the user types; OnEditKillFocus corrects it.
void CQualitySlider::OnEditChange() {
    ReadEdit();
    m_slider.MoveToBuddyValue();
}

void CQualitySlider::OnEditKillFocus() {
    ReadEdit();
    // An empty edit reads as 0 and becomes 1.
    if (m_quality > 99 || m_quality < 1) {
        m_quality = m_quality > 99 ? 99 : 1;
        Show();
    }
}

void CQualitySlider::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
    if (bar) m_slider.HandleScroll(code, pos, bar);
}

void CQualitySlider::Enable(bool enable) {
    m_slider.EnableWindow(enable);
    m_edit.EnableWindow(enable);
}
