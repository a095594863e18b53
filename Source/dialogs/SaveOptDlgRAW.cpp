// The RAW save-option dialog: header size in a numeric edit, inversion,
// interleave and colour order.
#include "DialogIds.h"
#include "SaveOptionDialogs.h"
#include "dialogs/SaveOptionRunners.h"

using namespace encfield;
using namespace dlgid;

// Edits how raw pixel data is laid out on saving. The fields pass from record to members, through
// data exchange to the controls, and back the same way on OK; no handler changes them in between.
CSaveOptDlgRAW::CSaveOptDlgRAW() : CSaveOptDlg(kRAW) {}

void CSaveOptDlgRAW::LoadFields(const SEncodeParms* rec) {
    kHeaderSizeMap.Load(rec, m_headerSize);
    kInvertMap.Load(rec, m_invert);
    kInterleaveMap.Load(rec, m_interleave);
    kColorOrderMap.Load(rec, m_colorOrder);
}

void CSaveOptDlgRAW::StoreFields(SEncodeParms* rec) {
    kHeaderSizeMap.Store(rec, m_headerSize);
    kInvertMap.Store(rec, m_invert);
    kInterleaveMap.Store(rec, m_interleave);
    kColorOrderMap.Store(rec, m_colorOrder);
}

void CSaveOptDlgRAW::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, kRAWHeaderSize, m_headerSize);
    // Stays directly behind DDX_Text, because a failed check puts the focus on the edit exchanged
    // last and keeps the dialog open.
    DDV_MinMaxInt(pDX, m_headerSize, 0, 32767);
    DDX_Check(pDX, kRAWInvert, m_invert);
    DDX_Radio(pDX, kRAWInterleave, m_interleave);
    DDX_Radio(pDX, kRAWColorOrder, m_colorOrder);
}

BOOL CSaveOptDlgRAW::OnInitDialog() {
    CDialog::OnInitDialog();
    // Repeats the limits 0 and 32767 from DoDataExchange; change both together.
    m_headerEdit.Setup(kRAWHeaderSize, this, 0, 32767, m_headerSize, 0, 200, 4, 500, 0, 3, true, false, 0, true);
    return TRUE;
}

CErrorAutoThrow GetSaveOptionsRAW(SEncodeParms* p) { return RunSaveOptions<CSaveOptDlgRAW>(p); }
