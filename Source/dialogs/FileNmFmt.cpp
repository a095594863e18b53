// The batch file-name formatter. A template is tokens joined by "|": quoted
// literal texts, the counter, date, time and document-name tokens written as
// name ":" option, and four named tokens the host fills in. BuildName makes
// one document's name from the tokens and advances the counters; the result
// is always a plain file name, never a path.
#include "FileNmFmt.h"
#include <climits>
#include "requests/support/QiroTrace.h"
#include "DialogResources.h"
#include "ModifyFNFmtDlg.h"
#include "NexaControls.h"
#include "SaveOptionDialog.h"
#include "afxdlg.h"
#include "requests/support/OperationGuard.h"

namespace {

constexpr UINT kNamedIds[4] = {21509, 21510, 21511, 21512};
// Runs parallel to kNamedIds and to namedTokens, so the three must keep one order. The kinds are
// not in step with the string numbers (21509 is kind 6, 21510 is kind 5), which is why a kind is
// looked up here and not computed.
constexpr uint32_t kNamedKinds[4] = {kTokenNamed1, kTokenNamed2, kTokenNamed3, kTokenNamed4};

// Characters a named value may not carry.
constexpr char16_t kForbiddenInValues[] = u"\\/:*?\"<>|";

CString LoadText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

// A name, never a path: separators go.
CString WithoutSeparators(const CString& text) { return WithoutChars(text, u"\\/"); }

// _wtoi's reading (leading blanks and a sign), in 64 bits and saturating.
long long ReadCounter(const CString& text) {
    std::u16string_view s = text.View();
    size_t i = 0;
    while (i < s.size() && (s[i] == u' ' || (s[i] >= u'\t' && s[i] <= u'\r'))) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
    long long v = 0;
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
        int digit = s[i] - u'0';
        // Tested before the multiplication, because signed overflow is undefined. The value sticks
        // at the limit of its sign, and further digits are ignored.
        if (v > (LLONG_MAX - digit) / 10) return negative ? LLONG_MIN : LLONG_MAX;
        v = v * 10 + digit;
    }
    return negative ? -v : v;
}

// The value as "%w.wd" prints it: at least `width` digits, zero-padded after
// the sign, and nothing for 0 at width 0. Built here rather than through the
// formatter so that a counter of any width keeps all of its digits.
CString ZeroPadded(long long value, int width) {
    std::u16string digits;
    // Negating in unsigned arithmetic also covers LLONG_MIN, whose magnitude, 2^63, does not fit
    // in a long long.
    unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value) : value;
    for (; magnitude; magnitude /= 10) digits.insert(digits.begin(), char16_t(u'0' + magnitude % 10));
    // Padding comes before the sign is added, so the width counts digits only: -5 at width 2
    // becomes "-05".
    if (int(digits.size()) < width) digits.insert(0, size_t(width) - digits.size(), u'0');
    if (value < 0) digits.insert(digits.begin(), u'-');
    return CString(std::u16string_view(digits));
}

// What escapes an operation is traced; the host gets the operation's empty answer.
void TraceFailure(const char16_t* where) {
    try {
        // Rethrows the exception being handled to find its type, so this may run only inside a
        // handler; with no exception in flight, a bare throw ends the program.
        throw;
    } catch (const std::exception& e) {
        RTRACE_ERROR(where)(u"failed: %S\n", e.what());
    } catch (...) {
        RTRACE_ERROR(where)(u"failed\n");
    }
}

// A text of the vocabulary matches exactly; one that failed to load (empty)
// matches nothing, so an empty piece or option is never taken for it.
bool Is(const CString& text, const CString& word) { return !word.IsEmpty() && text == word; }

}  // namespace

CString WithoutChars(CString text, const char16_t* chars) {
    for (const char16_t* c = chars; *c; ++c) text.Remove(*c);
    return text;
}

bool SystemLocalTime(std::tm& local) {
    std::time_t now = std::time(nullptr);
    // A null result means the time could not be converted; the caller must then not use the fields
    // of `local`.
    return localtime_r(&now, &local) != nullptr;
}

// The vocabulary is read once, here, so a formatter keeps the language it was created in.
CFileNmFmt::CFileNmFmt(LocalTimeSource clock) : m_clock(std::move(clock)) { LoadVocabulary(); }

void CFileNmFmt::LoadVocabulary() {
    CDialogResourceScope scope;
    SFileNameVocabulary& v = m_vocabulary;
    v.textName = LoadText(21403);
    v.counterName = LoadText(21400);
    v.dateName = LoadText(21401);
    v.timeName = LoadText(21402);
    v.documentName = LoadText(21414);
    for (int i = 0; i < 4; ++i) v.namedTokens[i] = LoadText(kNamedIds[i]);
    v.amText = LoadText(21436);
    v.pmText = LoadText(21442);
    v.caseList = LoadText(21433);
    v.dateList = LoadText(21434);
    v.timeList = LoadText(21435);
    // Entries beyond the array are dropped, and missing ones stay empty, which Is() never matches.
    // A short list therefore disables its later options and does no other harm.
    auto split = [](const CString& list, CString* out, size_t count) {
        std::vector<CString> items;
        BreakDelimitedString(list, items);
        for (size_t i = 0; i < count && i < items.size(); ++i) out[i] = items[i];
    };
    split(v.caseList, v.caseOptions, 4);
    split(v.dateList, v.dateOptions, 10);
    split(v.timeList, v.timeOptions, 4);
}

const CString& CFileNmFmt::NamedTokenName(uint32_t kind) const {
    for (int i = 0; i < 4; ++i)
        if (kNamedKinds[i] == kind) return m_vocabulary.namedTokens[i];
    // Static, so that the returned reference outlives the call.
    static const CString none;
    return none;
}

HRESULT CFileNmFmt::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IFileNmFmt) {
        *object = static_cast<IFileNmFmt*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// The count starts at 0, not 1: whoever creates the object has to take the first reference before
// a Release can balance it.
ULONG CFileNmFmt::AddRef() { return ++m_refs; }

ULONG CFileNmFmt::Release() {
    // The new count is kept in a local because the object, and m_refs with it, may be gone by the
    // time it is returned.
    ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
}

CErrorAutoThrow CFileNmFmt::SetFormat(const CString& format) {
    return nexa::GuardedOr(QiroErrorCode(QERR::OutOfMemory), [&]() -> QiroErrorCode {
        m_format = format;
        m_upper = m_lower = false;
        // An empty format leaves the previous template's tokens in place, although the stored
        // format and the case flags have already been reset. BuildName would still use those
        // tokens.
        if (format.IsEmpty()) return QERR::Success;
        m_kinds.clear();
        m_parameters.clear();
        int start = 0;
        // Every bar ends a piece, and the rest after the last bar is a piece too, so "'A'|" gives
        // two tokens: the text A and an empty text.
        while (true) {
            int bar = format.Find(u'|', start);
            if (bar < 0) {
                ParsePiece(format.Mid(start));
                break;
            }
            ParsePiece(format.Mid(start, bar - start));
            start = bar + 1;
        }
        return QERR::Success;
    }, [&] {
        // Kinds and parameters stay paired: a half-parsed template is dropped.
        m_kinds.clear();
        m_parameters.clear();
        TraceFailure(u"CFileNmFmt::SetFormat");
    });
}

void CFileNmFmt::ParsePiece(const CString& piece) {
    // A colon at position 0 does not split, as there would be no name before it; the whole piece
    // is then the head.
    int colon = piece.Find(u':');
    CString head = colon >= 1 ? piece.Left(colon) : piece;
    const CString* kindNames[] = {&m_vocabulary.counterName, &m_vocabulary.dateName, &m_vocabulary.timeName,
                                  &m_vocabulary.documentName};
    // kindNames follows the enum from kTokenCounter on, since the kind is computed from the index.
    // The quotes around a literal are still in the head here, so a quoted text that equals one of
    // these names is not taken for the token.
    for (uint32_t k = 0; k < 4; ++k) {
        if (Is(head, *kindNames[k])) {
            m_kinds.push_back(kTokenCounter + k);
            // Without a colon, Find gave -1 and Mid(0) takes the whole piece, so a bare name
            // becomes its own option. For a counter that means its length is the width: a
            // seven-letter name counts from "0000000".
            m_parameters.push_back(piece.Mid(colon + 1));
            return;
        }
    }
    head.Remove(u'\'');
    uint32_t kind = kTokenText;
    for (int i = 0; i < 4; ++i) {
        if (Is(head, m_vocabulary.namedTokens[i])) {
            kind = kNamedKinds[i];
            break;
        }
    }
    m_kinds.push_back(kind);
    // Taken from the piece and not from the head, so a colon inside a literal survives. The first
    // and last characters are dropped as the quotes, whatever they are: "'ab'" gives "ab", and
    // "''" is too short and gives an empty text.
    m_parameters.push_back(piece.GetLength() < 3 ? CString() : piece.Mid(1, piece.GetLength() - 2));
}

CString CFileNmFmt::FormatName(const CString& format, const CString& documentPath, bool dashes) {
    // Parsing again on each call sets the counters back to the values in the template. To number a
    // series, call SetFormat once and then BuildName for each document.
    if (SetFormat(format).Take() != QERR::Success) return CString();
    return BuildName(documentPath, dashes);
}

CString CFileNmFmt::Counter(CString& parameter) const {
    // The parameter's text is both value and width. "009" prints "009" and stores "010"; "99"
    // prints "99" and stores "100", so the width is 3 from then on.
    int width = parameter.GetLength();
    long long value = ReadCounter(parameter);
    CString now = ZeroPadded(value, width);
    // At the largest value the counter stays where it is, since adding 1 would overflow.
    parameter = ZeroPadded(value == LLONG_MAX ? value : value + 1, width);
    return now;
}

CString CFileNmFmt::Date(const CString& option) const {
    std::tm t{};
    // If there is no clock or it fails, the zeros are printed, for example "00-00-0000" in the
    // default form.
    int day = 0, month = 0, year = 0;
    if (m_clock && m_clock(t)) {
        day = t.tm_mday;
        month = t.tm_mon + 1;
        year = 1900 + t.tm_year;
    }
    struct Pattern {
        const char16_t* format;
        int a, b, c;
    };
    // Row i belongs to dateOptions[i], so the rows must keep the order of the date list in the
    // resources. Forms with two fields pass 0 as a third argument that their format does not read.
    const Pattern patterns[10] = {
        {u"%2.2d%2.2d%4.4d", month, day, year}, {u"%2.2d%2.2d", month, day, 0},
        {u"%4.4d%2.2d%2.2d", year, month, day}, {u"%4.4d%2.2d%2.2d", year, day, month},
        {u"%2.2d%2.2d%4.4d", day, month, year}, {u"%2.2d-%2.2d-%4.4d", day, month, year},
        {u"%2.2d%2.2d", day, month, 0},         {u"%2.2d%4.4d", month, year, 0},
        {u"%2.2d-%4.4d", month, year, 0},       {u"%2.2d-%2.2d-%4.4d", month, day, year},
    };
    // The tenth form is the default: only the first nine options are compared, and an unknown or
    // empty option ends up here as well.
    int pick = 9;
    for (int i = 0; i < 9; ++i) {
        if (Is(option, m_vocabulary.dateOptions[i])) {
            pick = i;
            break;
        }
    }
    CString text;
    text.Format(patterns[pick].format, patterns[pick].a, patterns[pick].b, patterns[pick].c);
    return text;
}

CString CFileNmFmt::Time(const CString& option) const {
    std::tm t{};
    int hour = -1, minute = -1, second = -1;
    if (m_clock && m_clock(t)) {
        hour = t.tm_hour;
        minute = t.tm_min;
        second = t.tm_sec;
    }
    // Twelve-hour clock: noon to 12:59 are PM, 00:00 to 00:59 print as 12 AM.
    int hour12 = hour > 12 ? hour - 12 : hour == 0 ? 12 : hour;
    // Chosen by the 24-hour value, not hour12: 13:07 prints as 01-07 with pmText, and 00:07 as
    // 12-07 with amText.
    const CString& half = hour >= 12 ? m_vocabulary.pmText : m_vocabulary.amText;
    CString text;
    // timeOptions[2] has no test of its own: it shares the last branch, 24-hour time with seconds,
    // with every option that is not recognised.
    if (Is(option, m_vocabulary.timeOptions[0])) text.Format(u"%2.2d-%2.2d %s", hour12, minute, half.GetString());
    else if (Is(option, m_vocabulary.timeOptions[1]))
        text.Format(u"%2.2d-%2.2d-%2.2d %s", hour12, minute, second, half.GetString());
    else if (Is(option, m_vocabulary.timeOptions[3])) text.Format(u"%2.2d-%2.2d", hour, minute);
    else text.Format(u"%2.2d-%2.2d-%2.2d", hour, minute, second);
    return text;
}

CString CFileNmFmt::DocumentName(const CString& path, const CString& option) {
    // Both kinds of separator count, and -1 for none makes the name start at 0. In
    // "C:\in\plan.v2.dwg" the separator is at 5 and the last dot at 13, so the name is "plan.v2".
    int separator = std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/'));
    int dot = path.ReverseFind(u'.');
    int start = separator + 1;
    int end = dot < 0 ? path.GetLength() : dot;
    CString name = end > start ? path.Mid(start, end - start) : CString();
    // Returning here keeps name[0] below valid and leaves the case flags alone when there is no
    // name.
    if (name.IsEmpty()) return name;
    const CString* options = m_vocabulary.caseOptions;
    // options[0] and unknown options keep the name's case. The flags set here are what ApplyCase
    // goes by later; they stay set until the next SetFormat.
    if (Is(option, options[1])) {
        name.MakeUpper();
        m_upper = true;
    } else if (Is(option, options[2])) {
        name.MakeLower();
        m_lower = true;
    } else if (Is(option, options[3])) {
        name.MakeLower();
        name.SetAt(0, nexa::UpperCase(name[0]));
        m_lower = true;
    }
    return name;
}

CString CFileNmFmt::BuildName(const CString& documentPath, bool dashes) {
    return nexa::GuardedOr(CString(), [&]() -> CString {
        CString result;
        size_t n = m_kinds.size();
        for (size_t i = 0; i < n; ++i) {
            // A reference on purpose: the counter writes its next value back and a named token its
            // name, so each call changes the state for the next one.
            CString& parameter = m_parameters[i];
            // Read before the switch, which overwrites the parameters of counters and named
            // tokens.
            bool hadParameter = !parameter.IsEmpty();
            bool literal = true;
            switch (m_kinds[i]) {
            case kTokenText: result += WithoutSeparators(parameter); break;
            case kTokenCounter: result += Counter(parameter); literal = false; break;
            case kTokenDate: result += Date(parameter); literal = false; break;
            case kTokenTime: result += Time(parameter); literal = false; break;
            case kTokenDocument: result += WithoutSeparators(DocumentName(documentPath, parameter)); literal = false; break;
            default: {
                result += WithoutSeparators(parameter);
                // Each value from SetTokenStrings serves one name. A value that is
                // the name in another case goes back too: SetTokenStrings matches
                // names exactly, so it would never be replaced again.
                parameter = NamedTokenName(m_kinds[i]);
                break;
            }
            }
            // No dash follows the last token, nor a literal or named token that was empty. With
            // dashes on, the text "Scan" and the counter "01" give "Scan-01"; an empty text before
            // the counter gives just "01".
            if (dashes && n >= 2 && i + 1 < n && (!literal || hadParameter)) result += u'-';
        }
        result.Trim();
        // "." and ".." name no file.
        if (result == u"." || result == u"..") result.Empty();
        return result;
    }, [&] {
        TraceFailure(u"CFileNmFmt::BuildName");
    });
}

CString CFileNmFmt::ApplyCase(const CString& text) {
    return nexa::GuardedOr(CString(), [&]() -> CString {
        CString out = text;
        if (m_upper) out.MakeUpper();
        // Lowering comes last, so it wins when one template holds both an upper-case and a
        // lower-case document token.
        if (m_lower) out.MakeLower();
        return out;
    }, [&] {
        TraceFailure(u"CFileNmFmt::ApplyCase");
    });
}

void CFileNmFmt::SetTokenStrings(std::vector<CString>& values) {
    nexa::Quietly([&] {
        for (CString& value : values) {
            // The caller's own strings are cleaned in place, so it sees the shortened values
            // afterwards.
            value = WithoutChars(value, kForbiddenInValues);
            value.Trim();
        }
        // The match is on the parameter's text, which equals the token's name only until a value
        // has replaced it. Call this after SetFormat and again before each BuildName; values[0]
        // goes to the token of string 21509, values[1] to that of 21510, and so on.
        for (CString& parameter : m_parameters) {
            for (size_t i = 0; i < 4; ++i) {
                if (Is(parameter, m_vocabulary.namedTokens[i])) {
                    // Fewer values leave the later tokens as they are.
                    if (i < values.size()) parameter = values[i];
                    break;
                }
            }
        }
    }, [&] {
        TraceFailure(u"CFileNmFmt::SetTokenStrings");
    });
}

CString CFileNmFmt::EditFormat(const CString& format, UINT* dashState) {
    return nexa::GuardedOr(format, [&]() -> CString {
        CDialogResourceScope scope;
        CModifyFNFmtDlg dialog(nullptr);
        // The editor parses into this same formatter for its preview, so tokens and counters are
        // the editor's afterwards, even on cancel. Set the format again before building names.
        dialog.m_pFormatter = this;
        dialog.m_template = format;
        // On cancel the caller's format comes back and dashState is not written; the dialog's
        // m_template cannot be used here, since closing rewrites it in any case.
        if (dialog.DoModal() != IDOK) return format;
        if (dashState) *dashState = UINT(dialog.GetDashState());
        return dialog.m_template;
    }, [] { DialogFailureCode(); });
}
