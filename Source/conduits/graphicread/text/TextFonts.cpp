// Faces of texts resolved against the installed ones: the installed list,
// the substitutions of one text object and the replacement question.
#include "TextFonts.h"
#include "TextSteps.h"
#include "dialogs/OpenOptionDialogs.h"
#include "dialogs/SaveOptionRunners.h"

using namespace graphicread;
using namespace graphicread::text;

// Makes a text and its characters name faces that are installed. ResolveFonts lists the installed
// faces, then hands the text's face and the differing faces of its children to ReplaceMissingFont.
// That keeps an installed face, repeats a substitution already made, takes a remembered choice or
// asks the user. Both lists are static and are emptied at the start of each ResolveFonts call, so
// the helpers that read them depend on that call, and a recorded substitution holds for one text
// object only.
CStringArray CGraphicReadConduit::sm_astrInstalledFonts;
std::vector<std::unique_ptr<SFontSubstitution>> CGraphicReadConduit::sm_apFontSubstitutions;

namespace {

constexpr WCHAR kPreferredFace[] = u"Arial";
constexpr double kPointsPerInch = 72.0;

bool IsInstalled(const CString& face) {
    const CStringArray& installed = CGraphicReadConduit::sm_astrInstalledFonts;
    // The comparison is exact, so a face that differs from the installed one only in case counts
    // as missing.
    for (INT_PTR i = 0; i < installed.GetSize(); ++i)
        if (installed[i] == face) return true;
    return false;
}

// The pointer belongs to the static list and is valid until ResolveFonts clears it. Null means
// that this face has not been replaced yet in the current text.
const SFontSubstitution* SubstitutionFor(const CString& face) {
    for (const auto& substitution : CGraphicReadConduit::sm_apFontSubstitutions)
        if (substitution->missing == face) return substitution.get();
    return nullptr;
}

// The face a silent read takes when nothing is remembered: "Arial" when a
// face of that name is installed in any spelling, else the first installed one.
CString SilentChoice() {
    const CStringArray& installed = CGraphicReadConduit::sm_astrInstalledFonts;
    // The constant's own spelling is returned, so an installed "ARIAL" still gives "Arial". With
    // no installed face the answer is empty.
    for (INT_PTR i = 0; i < installed.GetSize(); ++i)
        if (installed[i].CompareNoCase(kPreferredFace) == 0) return CString(kPreferredFace);
    return installed.IsEmpty() ? CString() : installed[0];
}

// The one character the dialog shows as its sample: a character's own code,
// or a text's first character's; empty when there is none.
CString SampleText(IQGLGraphicDoc* object) {
    CComPtr<IQGLGraphicDoc> character;
    if (object->GetObjectType() == eQOT_TextCharacter) {
        character = object;
    } else if (CComQIPtr<IQGLText> text{object}) {
        text->GetFirstCharacter(character.Slot(), 0);
    }
    CComQIPtr<IQGLCharacter> code(character.p);
    // An object that is neither a character nor a text, or a text without characters, leaves the
    // pointer null and ends as code 0, which gives the empty sample.
    const WCHAR unit = code ? WCHAR(code->GetCharCode()) : 0;
    return unit ? CString(std::u16string_view(&unit, 1)) : CString();
}

}  // namespace

int CALLBACK EnumInstalledFontProc(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM context) {
    auto* installed = reinterpret_cast<CStringArray*>(context);
    if (!font || !installed) return 1;
    // The length is counted up to LF_FACESIZE, so a name that fills the whole array without a
    // terminator is not read past its end.
    size_t length = 0;
    while (length < LF_FACESIZE && font->lfFaceName[length]) ++length;
    const CString face(std::u16string_view(font->lfFaceName, length));
    // The enumeration reports a face once for each character set it supports, so repeats are
    // normal. Each path returns 1, because 0 would stop the enumeration.
    for (INT_PTR i = 0; i < installed->GetSize(); ++i)
        if ((*installed)[i] == face) return 1;
    installed->Add(face);
    return 1;
}

double PixelsToPoints(double pixels) {
    HDC screen = GetDC(GetDesktopWindow());
    const int perInch = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(GetDesktopWindow(), screen);
    // At 96 pixels per inch, 16 pixels are 16 / 96 * 72 = 12 points.
    return perInch == 0 ? 0.0 : pixels / perInch * kPointsPerInch;
}

CErrorAutoThrow CGraphicReadConduit::ResolveFonts(IQGLGraphicDoc* text) {
    if (!text) return QERR::InvalidArgument;
    return Guard([&]() -> CErrorAutoThrow {
        sm_astrInstalledFonts.RemoveAll();
        sm_apFontSubstitutions.clear();
        LOGFONTW all{};
        // DEFAULT_CHARSET with an empty face name asks for the faces of all character sets.
        all.lfCharSet = DEFAULT_CHARSET;
        HDC screen = GetDC(nullptr);
        EnumFontFamiliesExW(screen, &all, EnumInstalledFontProc, reinterpret_cast<LPARAM>(&sm_astrInstalledFonts), 0);
        ReleaseDC(nullptr, screen);

        // An object that is not a text ends here without an error, with the installed list already
        // refreshed.
        if (!CComQIPtr<IQGLText>(text)) return QERR::Success;
        CString face;
        GetTypedProperty<IQGLValue49>(text, tprop::kFaceName, &face);
        CString replacement;
        CErrorAutoThrow replaced = ReplaceMissingFont(face, text, replacement);
        if (replaced.IsError()) return replaced;
        for (int i = 0; i < text->GetChildCount(); ++i) {
            CComPtr<IQGLGraphicDoc> child;
            text->GetChild(i, child.Slot());
            CString childFace;
            if (!child || !GetTypedProperty<IQGLValue49>(child, tprop::kFaceName, &childFace)) continue;
            // Children with the text's own face take its result directly, so the user is not asked
            // again. This comparison ignores case, unlike the search in the installed list.
            if (childFace.CompareNoCase(face) == 0) {
                PutProperty<IQGLValue49>(m_properties, m_values, child, tprop::kFaceName, replacement);
                continue;
            }
            CString ignored;
            // A child with a different face is resolved by itself and gets its property written
            // inside the call, so the returned name is not needed. An error, such as a cancelled
            // dialog, ends the whole walk.
            CErrorAutoThrow childReplaced = ReplaceMissingFont(childFace, child, ignored);
            if (childReplaced.IsError()) return childReplaced;
        }
        return QERR::Success;
    });
}

CErrorAutoThrow CGraphicReadConduit::ReplaceMissingFont(const CString& face, IQGLGraphicDoc* object,
                                                        CString& replacement) {
    replacement.Empty();
    if (face.IsEmpty()) return QERR::Success;
    if (!object) return QERR::InvalidArgument;
    return Guard([&]() -> CErrorAutoThrow {
        if (IsInstalled(face)) {
            replacement = face;
            return QERR::Success;
        }
        auto substitute = [&](const CString& chosen) {
            PutProperty<IQGLValue49>(m_properties, m_values, object, tprop::kFaceName, chosen);
            // The pair is recorded so that the next child with the same missing face finds it and
            // no second question is needed.
            sm_apFontSubstitutions.push_back(std::make_unique<SFontSubstitution>(SFontSubstitution{face, chosen}));
            replacement = chosen;
        };
        if (const SFontSubstitution* known = SubstitutionFor(face)) {
            PutProperty<IQGLValue49>(m_properties, m_values, object, tprop::kFaceName, known->replacement);
            replacement = known->replacement;
            return QERR::Success;
        }
        bool useForAll = false;
        CString remembered;
        GetReplaceFontChoice(&useForAll, remembered, nullptr);
        // The automatic choice is only a fallback for a silent read; a remembered face goes before
        // it.
        if (!useForAll && m_silent && remembered.IsEmpty()) remembered = SilentChoice();
        if ((useForAll || m_silent) && !remembered.IsEmpty()) {
            substitute(remembered);
            return QERR::Success;
        }

        CReplaceFontDlg dialog;
        dialog.m_language = int(m_fontListLanguage);
        dialog.m_missingFace = face;
        dialog.m_sampleText = SampleText(object);
        // Cancel is passed up as an error, which stops the reading of this text, while the other
        // ways out of the dialog go on to read the choice.
        if (dialog.DoModal() == IDCANCEL) return QERR::Cancelled;
        CString chosen;
        // The answer is not taken from the dialog object but read again from the stored choice.
        GetReplaceFontChoice(&useForAll, chosen, nullptr);
        // A dialog that could not run chose nothing: the face stays as it is.
        if (chosen.IsEmpty()) {
            replacement = face;
            return QERR::Success;
        }
        substitute(chosen);
        return QERR::Success;
    });
}
