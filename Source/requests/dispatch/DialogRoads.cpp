// The module's dialogs and file-name formatter as the requests reach them.
#include "requests/dispatch/DialogRoads.h"
#include "dialogs/FileNmFmt.h"
#include "dialogs/OpenOptionDialogs.h"
#include "dialogs/SaveOptionRunners.h"
#include "afxdlg.h"
#include "afxwin.h"
#include "requests/support/OperationGuard.h"

namespace {

enum class EExtraButton { None, AsAsked, Never };

typedef CErrorAutoThrow (*PFNRunner)(SEncodeParms*);
typedef CErrorAutoThrow (*PFNRunnerWithExtra)(SEncodeParms*, bool);

struct SDialogRow {
    uint32_t format;
    PFNRunner runner;
    PFNRunnerWithExtra runnerWithExtra;
    EExtraButton extra;
};

constexpr SDialogRow kDialogs[] = {
    {2, GetSaveOptionsZT, nullptr, EExtraButton::None},
    {3, GetSaveOptionsBmp, nullptr, EExtraButton::None},
    {14, GetSaveOptionsBmp, nullptr, EExtraButton::None},
    {16, GetSaveOptionsEMF, nullptr, EExtraButton::None},
    {17, GetSaveOptionsEPS, nullptr, EExtraButton::None},
    {18, GetSaveOptionsFPX, nullptr, EExtraButton::None},
    {20, nullptr, GetSaveOptionsGIF, EExtraButton::AsAsked},
    {22, GetSaveOptionsCompression, nullptr, EExtraButton::None},
    {29, GetSaveOptionsCompression, nullptr, EExtraButton::None},
    {48, GetSaveOptionsCompression, nullptr, EExtraButton::None},
    {25, GetSaveOptionsJP2, nullptr, EExtraButton::None},
    {26, nullptr, GetSaveOptionsJPG, EExtraButton::AsAsked},
    {77, nullptr, GetSaveOptionsJPG, EExtraButton::AsAsked},
    {32, GetSaveOptionsMAC, nullptr, EExtraButton::None},
    {35, GetSaveOptionsPXM, nullptr, EExtraButton::None},
    {39, GetSaveOptionsPXM, nullptr, EExtraButton::None},
    {43, GetSaveOptionsPXM, nullptr, EExtraButton::None},
    {37, GetSaveOptionsPCX, nullptr, EExtraButton::None},
    {42, nullptr, GetSaveOptionsPNG, EExtraButton::AsAsked},
    {45, GetSaveOptionsLUM, nullptr, EExtraButton::None},
    {47, GetSaveOptionsRAW, nullptr, EExtraButton::None},
    {49, GetSaveOptionsRLE, nullptr, EExtraButton::None},
    {50, GetSaveOptionsSCT, nullptr, EExtraButton::None},
    {52, GetSaveOptionsTGA, nullptr, EExtraButton::None},
    {53, GetSaveOptionsTIF, nullptr, EExtraButton::None},
    {56, GetSaveOptionsWMF, nullptr, EExtraButton::None},
    {57, GetSaveOptionsWPG, nullptr, EExtraButton::None},
    {72, GetSaveOptionsHDP, nullptr, EExtraButton::None},
    {76, nullptr, GetSaveOptionsJPG, EExtraButton::Never},
    {78, nullptr, GetSaveOptionsPNG, EExtraButton::Never},
};

}  // namespace

CErrorAutoThrow RunSaveOptionsDialog(uint32_t format, SEncodeParms* parms, bool showExtraButton) {
    for (const SDialogRow& row : kDialogs) {
        if (row.format != format) continue;
        if (row.runner) return row.runner(parms);
        return row.runnerWithExtra(parms, row.extra == EExtraButton::AsAsked && showExtraButton);
    }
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
