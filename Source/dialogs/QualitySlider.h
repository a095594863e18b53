// The quality slider with its numeric edit shared by the FPX, HDP, JP2 and
// JPG dialogs: range 1 to 99, the edit two characters wide, the slider and
// the edit kept in step through the buddy link.
#pragma once
#include "NexaControls.h"

class CQualitySlider final {
public:
    CQualitySlider(CEdit& edit, CBuddySliderCtrl& slider, int& quality) : m_edit(edit), m_slider(slider), m_quality(quality) {}
    // From OnInitDialog, after CDialog::OnInitDialog.
    void SetUp(CWnd* dialog, UINT sliderId);
    void OnEditChange();
    void OnEditKillFocus();
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    void Enable(bool enable);

private:
    void Show();
    void ReadEdit();
    CEdit& m_edit;
    CBuddySliderCtrl& m_slider;
    int& m_quality;
};
