// The module's dialogs and file-name formatter as the requests reach them.
#include "requests/dispatch/DialogRoads.h"
#include "dialogs/FileNmFmt.h"
#include "dialogs/OpenOptionDialogs.h"
#include "dialogs/SaveOptionRunners.h"
#include "requests/registry/FormatTraits.h"
#include "afxdlg.h"
#include "afxwin.h"
#include "requests/support/OperationGuard.h"

CErrorAutoThrow RunSaveOptionsDialog(uint32_t format, SEncodeParms* parms, bool showExtraButton) {
    const SSaveOptionRunner& dialog = FormatTraits(format).saveOptions;
    if (dialog.plain) return dialog.plain(parms);
    if (dialog.withExtra) return dialog.withExtra(parms, dialog.extra == EExtraButton::AsAsked && showExtraButton);
    return QERR::InvalidArgument;
}

CErrorAutoThrow RunRawOpenOptions(SEncodeParms* parms) { return GetRawOpenOptions(parms); }

void ForgetReplaceFont() { ResetReplaceFontChoice(); }

CErrorAutoThrow NewFileNameFormatter(IFileNmFmt** formatter) {
    *formatter = nullptr;
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        auto* created = new CFileNmFmt();
        created->AddRef();
        *formatter = created;
        return QERR::Success;
    });
}

HWND MainWindowOfCurrentThread() {
    CWinApp* application = AfxGetApp();
    return application && application->m_pMainWnd ? application->m_pMainWnd->GetSafeHwnd() : nullptr;
}

void RunDropFileDialog() {
    CDropFileDummyDlg dialog(nullptr);
    dialog.DoModal();
}
