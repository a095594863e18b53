// The save-option runner contract shared by all 22 format dialogs.
#include "SaveOptionDialog.h"
#include "DialogIds.h"
#include "afxdriver.h"

// Carries a record through a modal dialog and turns the outcome, or an escaping exception, into an
// error code. The derived message maps shown chain to this one for the help and extra buttons.
BEGIN_MESSAGE_MAP(CSaveOptDlg, CDialog)
    ON_BN_CLICKED(dlgid::kHelpButton, OnHelpButton)
    ON_BN_CLICKED(dlgid::kExtraButton, OnExtraButton)
END_MESSAGE_MAP()

void CSaveOptDlg::SetUpExtraButton() {
    m_extraPressed = false;
    if (m_allowExtra) return;
    if (CWnd* button = GetDlgItem(int(dlgid::kExtraButton))) button->DestroyWindow();
}

void CSaveOptDlg::OnHelpButton() { ShowDialogHelp(GetTemplateId()); }

void CSaveOptDlg::OnExtraButton() {
    // Set before OnCancel because DoModal returns the same result for both buttons; only this flag
    // separates them.
    m_extraPressed = true;
    OnCancel();
}

QiroErrorCode RunSaveOptionDialog(CSaveOptDlg& dialog, SEncodeParms* rec, bool allowExtra) {
    if (!rec) return QERR::InvalidArgument;
    dialog.LoadFields(rec);
    dialog.AllowExtraButton(allowExtra);
    if (dialog.DoModal() == IDOK) {
        dialog.StoreFields(rec);
        return QERR::Success;
    }
    return dialog.ExtraPressed() ? QERR::ExtraButton : QERR::Cancelled;
}

QiroErrorCode DialogFailureCode() {
    try {
        // Rethrows the exception being handled, so this function may be called only from inside a
        // catch block.
        throw;
    } catch (const CQException& e) {
        // A code of 0 would read as success, so it becomes Cancelled.
        return e.GetErrorCode() ? e.GetErrorCode() : QERR::Cancelled;
    } catch (const std::bad_alloc&) {
        return QERR::OutOfMemory;
    } catch (...) {
        AfxReportDialogFailure(u"an unexpected exception ended a dialog");
        return QERR::Cancelled;
    }
}
