// Fifteen save-option dialogs, each a set of radio groups over record
// fields: the table below gives every group's first button, its field and
// the mapping both ways; the classes only pick their row.
#include "RadioSaveOptionDialogs.h"
#include "DialogIds.h"
#include "dialogs/SaveOptionRunners.h"

using namespace encfield;

namespace {

// The In tables list {record value, button index} and the Out tables {button index, record value}.
// Each Out table leaves out the group's last button, whose value is the fallback in the rows
// below: here index 2 stores 1.
constexpr Pair kZTIn[] = {{8, 0}, {9, 1}, {1, 2}}, kZTOut[] = {{0, 8}, {1, 9}};
constexpr Pair kBmpVarIn[] = {{10, 0}, {11, 1}}, kBmpVarOut[] = {{0, 10}};
constexpr Pair kBmpCmpIn[] = {{1, 0}, {8, 1}}, kBmpCmpOut[] = {{0, 1}};
constexpr Pair kCmpOut[] = {{0, 2}};
constexpr Pair kGIFIn[] = {{40, 0}, {41, 1}}, kGIFOut[] = {{0, 40}};
constexpr Pair kPCXIn[] = {{80, 0}, {81, 1}, {82, 2}}, kPCXOut[] = {{0, 80}, {1, 81}};
constexpr Pair kPXMIn[] = {{90, 0}, {91, 1}}, kPXMOut[] = {{0, 90}};
constexpr Pair kRLEIn[] = {{100, 0}, {101, 1}}, kRLEOut[] = {{0, 100}};
constexpr Pair kSCTIn[] = {{2, 0}, {3, 1}}, kSCTOut[] = {{0, 2}};
// Depth 24 is in neither table; it comes from the fallbacks in the TGA row.
constexpr Pair kTGADepthIn[] = {{8, 0}, {16, 1}}, kTGADepthOut[] = {{0, 8}, {1, 16}};
constexpr Pair kWPGIn[] = {{130, 0}, {131, 1}, {132, 2}}, kWPGOut[] = {{0, 130}, {1, 131}};

// A flag whose first button sets it: 0 shows the second button.
constexpr Mapping FirstSets(Field f) { return {f, Map(kZeroIsOne, 0), Map(kZeroIsOne, 0)}; }
// A flag whose second button sets it.
constexpr Mapping SecondSets(Field f) { return {f, Map(kZeroIsZero, 1), Map(kZeroIsZero, 1)}; }

// The only row with a fixed field: each store also sets kVersion to 5. Compression 9 loads as
// index 1 and stores 9 again, while an unlisted value such as 3 loads as index 0 and stores 8.
const RadioDialogSpec kZT{dlgid::kZT, 1, {{21203, {kCompression, Map(kZTIn, 0), Map(kZTOut, 1)}}}, &kVersion, 5};
// The groups are independent. Variant 11 with compression 8 loads as indexes 1 and 1, and the
// store falls back to the same 11 and 8.
const RadioDialogSpec kBmp{dlgid::kBmp, 2,
                           {{21203, {kVariant, Map(kBmpVarIn, 0), Map(kBmpVarOut, 11)}},
                            {21207, {kCompression, Map(kBmpCmpIn, 0), Map(kBmpCmpOut, 8)}}},
                           nullptr, 0};
// The two directions differ: a record value of 0 loads as index 0, which stores 2. Index 1 stands
// for 1 both ways.
const RadioDialogSpec kCompressionOnly{
    dlgid::kCompressionOnly, 1, {{21203, {kCompression, Map(kOneIsOne, 0), Map(kCmpOut, 1)}}}, nullptr, 0};
// Any nonzero flag selects the second button, and storing reduces it to 1: a 5 in the record
// becomes index 1 and is written as 1.
const RadioDialogSpec kMetafile{dlgid::kMetafile, 1,
                                {{21219, {kVectorData, Map(kZeroIsZero, 1), Map(kOneIsOne, 0)}}}, nullptr, 0};
// The two groups run in opposite senses: with the first button chosen in both, kMonochrome is
// stored as 0 and kPreview as 1.
const RadioDialogSpec kEPS{dlgid::kEPS, 2, {{21203, SecondSets(kMonochrome)}, {21205, FirstSets(kPreview)}}, nullptr, 0};
const RadioDialogSpec kGIF{dlgid::kGIF, 2,
                           {{21203, {kVariant, Map(kGIFIn, 0), Map(kGIFOut, 41)}}, {21207, FirstSets(kInterlace)}},
                           nullptr, 0};
const RadioDialogSpec kMAC{dlgid::kMAC, 1, {{21203, FirstSets(kHeader)}}, nullptr, 0};
// A variant outside 80 to 82 shows the first button, so OK replaces it with 80 unless the user
// picks another.
const RadioDialogSpec kPCX{dlgid::kPCX, 1, {{21203, {kVariant, Map(kPCXIn, 0), Map(kPCXOut, 82)}}}, nullptr, 0};
// In both groups the first button writes 1. Indexes 0 and 1 store kInterlace as 1 and
// kOptimizeSize as 0.
const RadioDialogSpec kPNG{dlgid::kPNG, 2, {{21207, FirstSets(kInterlace)}, {21214, FirstSets(kOptimizeSize)}}, nullptr, 0};
const RadioDialogSpec kPXM{dlgid::kPXM, 1, {{21203, {kVariant, Map(kPXMIn, 0), Map(kPXMOut, 91)}}}, nullptr, 0};
const RadioDialogSpec kRLE{dlgid::kRLE, 1, {{21203, {kVariant, Map(kRLEIn, 0), Map(kRLEOut, 101)}}}, nullptr, 0};
// This choice goes into the plane count and not into a variant: 2 is the first button, 3 the
// second.
const RadioDialogSpec kSCT{dlgid::kSCT, 1, {{21203, {kPlanes, Map(kSCTIn, 0), Map(kSCTOut, 3)}}}, nullptr, 0};
// Depth falls back to index 2, which stores 24. A depth of 32 therefore also shows the third
// button and is written as 24.
const RadioDialogSpec kTGA{dlgid::kTGA, 2,
                           {{21203, {kDepth, Map(kTGADepthIn, 2), Map(kTGADepthOut, 24)}},
                            {21209, {kCompression, Map(kOneIsOne, 0), Map(kCmpOut, 1)}}},
                           nullptr, 0};
const RadioDialogSpec kWPG{dlgid::kWPG, 1, {{21203, {kVariant, Map(kWPGIn, 0), Map(kWPGOut, 132)}}}, nullptr, 0};

}  // namespace

// Keeps a reference to the row and no copy; the rows are constants at namespace scope and outlive
// every dialog.
CRadioSaveOptDlg::CRadioSaveOptDlg(const RadioDialogSpec& spec) : CSaveOptDlg(spec.templateId), m_spec(spec) {}

// Stops at groupCount because the second entry of a one-group row is only zero-filled and names no
// field.
void CRadioSaveOptDlg::LoadFields(const SEncodeParms* rec) {
    for (int g = 0; g < m_spec.groupCount; ++g) m_spec.groups[g].mapping.Load(rec, m_choice[g]);
}

void CRadioSaveOptDlg::StoreFields(SEncodeParms* rec) {
    for (int g = 0; g < m_spec.groupCount; ++g) m_spec.groups[g].mapping.Store(rec, m_choice[g]);
    // Comes after the groups, so the fixed value wins if a group should map to the same field.
    if (m_spec.fixedField) Set(rec, *m_spec.fixedField, m_spec.fixedValue);
}

BOOL CRadioSaveOptDlg::OnInitDialog() {
    // The base call checks the buttons from m_choice through DoDataExchange, so LoadFields has to
    // run before the dialog opens.
    CDialog::OnInitDialog();
    // Only the templates with the extra button carry it; the rule removes it
    // where the caller does not allow it.
    SetUpExtraButton();
    return TRUE;
}

void CRadioSaveOptDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    // DDX_Radio counts from the group's first button, giving the zero-based index that the tables
    // use. With no button checked it yields -1, which is in no Out table and so stores the
    // fallback.
    for (int g = 0; g < m_spec.groupCount; ++g) DDX_Radio(pDX, int(m_spec.groups[g].firstButton), m_choice[g]);
}

CSaveOptDlgZT::CSaveOptDlgZT() : CRadioSaveOptDlg(kZT) {}
CSaveOptDlgBmp::CSaveOptDlgBmp() : CRadioSaveOptDlg(kBmp) {}
CSaveOptDlgCompression::CSaveOptDlgCompression() : CRadioSaveOptDlg(kCompressionOnly) {}
// EMF and WMF share one row, and so one template and one mapping, but stay separate types for
// their runners.
CSaveOptDlgEMF::CSaveOptDlgEMF() : CRadioSaveOptDlg(kMetafile) {}
CSaveOptDlgWMF::CSaveOptDlgWMF() : CRadioSaveOptDlg(kMetafile) {}
CSaveOptDlgEPS::CSaveOptDlgEPS() : CRadioSaveOptDlg(kEPS) {}
CSaveOptDlgGIF::CSaveOptDlgGIF() : CRadioSaveOptDlg(kGIF) {}
CSaveOptDlgMAC::CSaveOptDlgMAC() : CRadioSaveOptDlg(kMAC) {}
CSaveOptDlgPCX::CSaveOptDlgPCX() : CRadioSaveOptDlg(kPCX) {}
CSaveOptDlgPNG::CSaveOptDlgPNG() : CRadioSaveOptDlg(kPNG) {}
CSaveOptDlgPXM::CSaveOptDlgPXM() : CRadioSaveOptDlg(kPXM) {}
CSaveOptDlgRLE::CSaveOptDlgRLE() : CRadioSaveOptDlg(kRLE) {}
CSaveOptDlgSCT::CSaveOptDlgSCT() : CRadioSaveOptDlg(kSCT) {}
CSaveOptDlgTGA::CSaveOptDlgTGA() : CRadioSaveOptDlg(kTGA) {}
CSaveOptDlgWPG::CSaveOptDlgWPG() : CRadioSaveOptDlg(kWPG) {}

// Each entry point only names the dialog class; loading, showing and storing are left to the
// shared runner.
CErrorAutoThrow GetSaveOptionsZT(SEncodeParms* p) { return RunSaveOptions<CSaveOptDlgZT>(p); }
CErrorAutoThrow GetSaveOptionsBmp(SEncodeParms* p) { return RunSaveOptions<CSaveOptDlgBmp>(p); }
CErrorAutoThrow GetSaveOptionsCompression(SEncodeParms* p) { return RunSaveOptions<CSaveOptDlgCompression>(p); }
CErrorAutoThrow GetSaveOptionsEMF(SEncodeParms* p) { return RunSaveOptions<CSaveOptDlgEMF>(p); }
CErrorAutoThrow GetSaveOptionsWMF(SEncodeParms* p) { return RunSaveOptions<CSaveOptDlgWMF>(p); }
CErrorAutoThrow GetSaveOptionsEPS(SEncodeParms* p) { return RunSaveOptions<CSaveOptDlgEPS>(p); }
// GIF and PNG hand the caller's allow flag to the runner; the other formats call it without one.
CErrorAutoThrow GetSaveOptionsGIF(SEncodeParms* p, bool allow) { return RunSaveOptions<CSaveOptDlgGIF>(p, allow); }
CErrorAutoThrow GetSaveOptionsMAC(SEncodeParms* p) { return RunSaveOptions<CSaveOptDlgMAC>(p); }
CErrorAutoThrow GetSaveOptionsPCX(SEncodeParms* p) { return RunSaveOptions<CSaveOptDlgPCX>(p); }
CErrorAutoThrow GetSaveOptionsPNG(SEncodeParms* p, bool allow) { return RunSaveOptions<CSaveOptDlgPNG>(p, allow); }
CErrorAutoThrow GetSaveOptionsPXM(SEncodeParms* p) { return RunSaveOptions<CSaveOptDlgPXM>(p); }
CErrorAutoThrow GetSaveOptionsRLE(SEncodeParms* p) { return RunSaveOptions<CSaveOptDlgRLE>(p); }
CErrorAutoThrow GetSaveOptionsSCT(SEncodeParms* p) { return RunSaveOptions<CSaveOptDlgSCT>(p); }
CErrorAutoThrow GetSaveOptionsTGA(SEncodeParms* p) { return RunSaveOptions<CSaveOptDlgTGA>(p); }
CErrorAutoThrow GetSaveOptionsWPG(SEncodeParms* p) { return RunSaveOptions<CSaveOptDlgWPG>(p); }
