// The combo box of installed font faces.
#include "NexaControls.h"

BOOL CCustComboBox::AttachToControl(UINT id, CWnd* parent) {
    if (!m_hWnd && !SubclassDlgItem(id, parent)) return FALSE;
    ResetContent();
    for (const auto& face : NexaInstalledFontFaces()) {
        // A face must fit LOGFONTW's face field with its terminator.
        if (face.empty() || face.size() >= LF_FACESIZE) continue;
        if (FindStringExact(-1, face.c_str()) < 0) AddString(face.c_str());
    }
    return TRUE;
}

void CCustComboBox::DetachFromControl() { Detach(); }

BOOL CCustComboBox::GetSelFont(LOGFONTW& font) const {
    int sel = GetCurSel();
    if (sel < 0) {
        font.lfFaceName[0] = 0;
        return FALSE;
    }
    CString face;
    GetLBText(sel, face);
    wcscpy_bounded(font.lfFaceName, LF_FACESIZE, face);
    font.lfWeight = 400;
    font.lfCharSet = 1;  // the default character set
    return TRUE;
}
