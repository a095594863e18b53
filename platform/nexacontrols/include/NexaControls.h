// The editor's controls library: a slider that keeps an edit in step, a
// numeric edit, a combo box of installed font faces, and the helpers that
// split delimited option lists and fill combo boxes from them.
#pragma once
#include <functional>
#include <string>
#include <vector>
#include "afxdlg.h"

// Items of an option list are separated by this character.
constexpr WCHAR kNexaListDelimiter = u'\n';

// Splits `text` at every delimiter; an empty text gives no items, a
// trailing delimiter no empty last item.
void BreakDelimitedString(const CString& text, std::vector<CString>& items, WCHAR delimiter = kNexaListDelimiter);

// Adds the items of a delimited list to the combo box (emptying it first
// when `resetFirst`), and the index each item got to `indexes` when given.
// Answers the number of items added.
int FillComboFromString(CComboBox& combo, const CString& list, bool resetFirst, std::vector<int>* indexes = nullptr);

// A slider with a buddy edit: the slider writes its position into the edit
// and moves to the edit's value when asked.
class CBuddySliderCtrl final : public CSliderCtrl {
public:
    void SetBuddy(CWnd* edit);
    CWnd* GetBuddyEdit() const { return m_buddy; }
    // Moves the slider to the buddy edit's number (clamped to the range).
    void MoveToBuddyValue();
    // The dialog's WM_HSCROLL for this slider: the new position goes into
    // the buddy edit. Scrolls of other controls are ignored.
    void HandleScroll(UINT code, UINT pos, CScrollBar* bar);

private:
    CWnd* m_buddy = nullptr;
};

// A numeric edit with a range; what it holds outside the range is put back
// into it when the edit loses the focus.
class CQNumEdit final : public CEdit {
public:
    // Attaches to control `id` of `parent`. The further arguments: decimal
    // places, spin acceleration time (ms) and step, auto-repeat delay (ms),
    // wrap at the ends, spin width in characters, show a spin, allow an
    // empty text, units string ID (0: none), clamp when the focus leaves.
    BOOL Setup(UINT id, CWnd* parent, int min, int max, int value, int decimals, int accelTimeMs, int accelStep,
               int repeatDelayMs, int wrap, int spinWidth, bool showSpin, bool allowEmpty, UINT unitsId,
               bool clampOnLeave);
    int GetValue() const;
    void SetValue(int value);
    // One press of the spin (positive up).
    void Spin(int steps);
    int GetMin() const { return m_min; }
    int GetMax() const { return m_max; }
    void OnChildNotify(UINT code) override;

private:
    int Clamp(long long v) const;
    int m_min = 0, m_max = 0;
    int m_wrap = 0;
    bool m_allowEmpty = false;
    bool m_clampOnLeave = true;
};

// The installed font faces come from the provider of winfont.h, which the
// host sets (fontconfig on a desktop, a fixed list in tests).
// The desktop's provider: the family names fontconfig knows, sorted, once each.
std::vector<std::u16string> NexaSystemFontFaces();
// The desktop's metrics of a face at a height in pixels, through FreeType;
// false for a face fontconfig does not have under that family name.
bool NexaSystemFontMetrics(const std::u16string& face, LONG pixelHeight, SNexaFontMetrics& out);

// A combo box of the installed font faces.
class CCustComboBox final : public CComboBox {
public:
    // Takes over control `id` of `parent` and lists the installed faces that
    // fit a LOGFONTW face name.
    BOOL AttachToControl(UINT id, CWnd* parent);
    void DetachFromControl();
    void SetCurrentLanguage(int language) { m_language = language; }
    int GetCurrentLanguage() const { return m_language; }
    // The selected face as a font description; FALSE (face empty) when none is selected.
    BOOL GetSelFont(LOGFONTW& font) const;

private:
    int m_language = 0;
};

// A warning the user may have asked not to see again. Headless, it is a
// message box answered by the dialog driver; a type the user turned off
// (SetSuppressed) is not shown and answers IDOK.
class COptionalWarning final {
public:
    explicit COptionalWarning(const void* warningInfo = nullptr, int flags = 0) : m_info(warningInfo), m_flags(flags) {}
    // Shows warning `type` (the library's own text, or `text` when given)
    // and answers the button that closed it.
    int Present(int type, bool withCancel, bool defaultCancel, LPCWSTR text, HWND parent, int layout);
    // The user's "do not show again" for a warning type.
    static void SetSuppressed(int type, bool suppressed);
    static bool IsSuppressed(int type);

private:
    const void* m_info;
    int m_flags;
};
