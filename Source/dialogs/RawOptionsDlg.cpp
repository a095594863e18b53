// The raw-data open options: size, header, planes, interleave, colour order
// and inversion of a headerless raw file, with the runner that edits them
// in the caller's record.
#include "DialogIds.h"
#include "EncodeFields.h"
#include "NexaControls.h"
#include "SaveOptionDialog.h"
#include "dialogs/SaveOptionRunners.h"
#include "requests/support/OperationGuard.h"

using namespace encfield;
using namespace dlgid;

namespace {
// Indexes 1 to 3 stand for the same number of planes, and index 0, the first button, stands for 4.
// A record with 4 planes loads as 0 through the fallback and stores 4 again; so does any unlisted
// count, such as 5.
constexpr Pair kPlanesIn[] = {{1, 1}, {2, 2}, {3, 3}}, kPlanesOut[] = {{1, 1}, {2, 2}, {3, 3}};
constexpr Mapping kPlanesMap{kPlanes, Map(kPlanesIn, 0), Map(kPlanesOut, 4)};
// Height and width are plain numbers and are copied unchanged both ways.
constexpr Mapping kHeightMap{kImageHeight, Copy(), Copy()};
constexpr Mapping kWidthMap{kImageWidth, Copy(), Copy()};

class CRawOptionsDlg final : public CDialog {
public:
    CRawOptionsDlg() : CDialog(kRawOptions) {}
    // Must run before DoModal, because the dialog fills its controls from these members while it
    // opens.
    void Load(const SEncodeParms* rec) {
        kHeaderSizeMap.Load(rec, m_headerSize);
        kHeightMap.Load(rec, m_height);
        kWidthMap.Load(rec, m_width);
        kInvertMap.Load(rec, m_invert);
        kInterleaveMap.Load(rec, m_interleave);
        kColorOrderMap.Load(rec, m_colorOrder);
        kPlanesMap.Load(rec, m_planes);
    }
    void Store(SEncodeParms* rec) const {
        kHeaderSizeMap.Store(rec, m_headerSize);
        kHeightMap.Store(rec, m_height);
        kWidthMap.Store(rec, m_width);
        kInvertMap.Store(rec, m_invert);
        kInterleaveMap.Store(rec, m_interleave);
        kColorOrderMap.Store(rec, m_colorOrder);
        kPlanesMap.Store(rec, m_planes);
    }
    // When saving, text that is not a number makes DDX_Text report it and throw, so OK leaves the
    // dialog open and the record is not written.
    void DoDataExchange(CDataExchange* pDX) override {
        CDialog::DoDataExchange(pDX);
        DDX_Text(pDX, kRawHeader, m_headerSize);
        DDX_Text(pDX, kRawHeight, m_height);
        DDX_Text(pDX, kRawWidth, m_width);
        DDX_Radio(pDX, kRawPlanes, m_planes);
        DDX_Radio(pDX, kRawInterleave, m_interleave);
        DDX_Radio(pDX, kRawColorOrder, m_colorOrder);
        DDX_Check(pDX, kRawInvert, m_invert);
    }
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // The rows hold references to the edit members, so the loop sets up the real controls and
        // not copies. Each id must stand beside its own value.
        struct { CQNumEdit& edit; UINT id; int value; } edits[] = {
            {m_headerEdit, kRawHeader, m_headerSize}, {m_widthEdit, kRawWidth, m_width}, {m_heightEdit, kRawHeight, m_height}};
        // The three edits share all limits and settings; only the id and the starting value
        // differ.
        for (auto& e : edits) e.edit.Setup(e.id, this, 0, 32767, e.value, 0, 100, 6, 500, 0, 3, true, false, 0, true);
        return TRUE;
    }

private:
    void OnHelpButton() { ShowDialogHelp(kRawOptions); }
    CQNumEdit m_headerEdit;
    CQNumEdit m_widthEdit;
    CQNumEdit m_heightEdit;
    int m_planes = 0;
    int m_interleave = 0;
    int m_colorOrder = 0;
    int m_invert = 0;
    int m_headerSize = 0;
    int m_height = 0;
    int m_width = 0;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CRawOptionsDlg, CDialog)
    ON_BN_CLICKED(kRawHelp, OnHelpButton)
END_MESSAGE_MAP()

}  // namespace

// Edits the caller's record in place, and only after OK. The dialog works on its own members
// between Load and Store, so a cancelled run leaves the record as it was.
CErrorAutoThrow GetRawOpenOptions(SEncodeParms* rec) {
    return nexa::GuardedBy(DialogFailureCode, [&]() -> CErrorAutoThrow {
        // Declared before the dialog so that it is destroyed after it.
        CDialogResourceScope scope;
        CRawOptionsDlg dialog;
        // Refuses a null record before Load would read from it.
        if (!rec) return QERR::InvalidArgument;
        dialog.Load(rec);
        // Everything except IDOK counts as cancelled, including the -1 that DoModal returns when
        // the dialog cannot be created.
        if (dialog.DoModal() != IDOK) return QERR::Cancelled;
        dialog.Store(rec);
        return QERR::Success;
    });
}
