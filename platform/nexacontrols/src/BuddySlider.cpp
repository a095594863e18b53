// The slider that keeps its buddy edit in step.
#include "NexaControls.h"

// Carries a whole number between slider and edit as decimal text, in either direction; both ways
// do nothing while no edit with a window is set.
void CBuddySliderCtrl::SetBuddy(CWnd* edit) { m_buddy = edit; }

void CBuddySliderCtrl::MoveToBuddyValue() {
    if (!m_buddy || !m_buddy->m_hWnd) return;
    CString text;
    m_buddy->GetWindowText(text);
    SetPos(_wtoi(text));
}

void CBuddySliderCtrl::HandleScroll(UINT, UINT, CScrollBar* bar) {
    if (!bar || reinterpret_cast<CWnd*>(bar)->m_hWnd != m_hWnd || !m_buddy || !m_buddy->m_hWnd) return;
    CString text;
    text.Format(u"%d", GetPos());
    CString shown;
    m_buddy->GetWindowText(shown);
    // Equal text is not written again, which spares the edit a needless change notification.
    if (shown != text) m_buddy->SetWindowText(text);
}
