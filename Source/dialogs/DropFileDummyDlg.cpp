// The drop-file helper: one short modal loop that ends itself (IDCANCEL) as
// soon as the dialog has painted once.
#include "DialogIds.h"
#include "DialogResources.h"
#include "dialogs/OpenOptionDialogs.h"

using namespace dlgid;

BEGIN_MESSAGE_MAP(CDropFileDummyDlg, CDialog)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CDropFileDummyDlg::CDropFileDummyDlg(CWnd* parent) : CDialog(kDropFile, parent) {}

INT_PTR CDropFileDummyDlg::DoModal() {
    CDialogResourceScope scope;
    return CDialog::DoModal();
}

BOOL CDropFileDummyDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    return TRUE;
}

void CDropFileDummyDlg::OnPaint() {
    { CPaintDC dc(this); }
    PostMessage(WM_COMMAND, IDCANCEL, 0);
}
