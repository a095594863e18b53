// What every save-option dialog shares: the help button, the extra button
// of the formats that offer it, and the runner that loads a record into the
// dialog, runs it and writes the confirmed choices back.
#pragma once
#include "afxdlg.h"
#include "NexaErrorCodes.h"
#include "EncodeFields.h"
#include "DialogResources.h"
#include "requests/support/OperationGuard.h"

class CSaveOptDlg : public CDialog {
public:
    explicit CSaveOptDlg(UINT templateId) : CDialog(templateId) {}
    virtual void LoadFields(const SEncodeParms* rec) = 0;
    virtual void StoreFields(SEncodeParms* rec) = 0;

    // The caller's permission for the extra button, and whether it ended the dialog.
    void AllowExtraButton(bool allow) { m_allowExtra = allow; m_extraPressed = false; }
    bool ExtraPressed() const { return m_extraPressed; }

protected:
    // Removes the extra button unless the caller allows it.
    void SetUpExtraButton();
    void OnHelpButton();
    void OnExtraButton();
    // A check box shown from, and read back into, the int member it mirrors.
    void ShowCheck(UINT id, int state) { CheckDlgButton(int(id), state ? BST_CHECKED : BST_UNCHECKED); }
    int ReadCheck(UINT id) const { return IsDlgButtonChecked(int(id)) == BST_CHECKED ? 1 : 0; }
    bool m_allowExtra = false;
    bool m_extraPressed = false;
    DECLARE_MESSAGE_MAP()
};

// The steps every runner takes: resources and lock for the whole run, the
// dialog on the stack, 101 for a null record, fields in, DoModal, fields back
// on OK; 570 when the extra button ended the dialog, else 100.
QiroErrorCode RunSaveOptionDialog(CSaveOptDlg& dialog, SEncodeParms* rec, bool allowExtra);
// Turns what escapes a dialog run into its code.
QiroErrorCode DialogFailureCode();

template <class Dialog>
CErrorAutoThrow RunSaveOptions(SEncodeParms* rec, bool allowExtra = false) {
    return nexa::GuardedBy(DialogFailureCode, [&]() -> CErrorAutoThrow {
        CDialogResourceScope scope;
        Dialog dialog;
        return RunSaveOptionDialog(dialog, rec, allowExtra);
    });
}
