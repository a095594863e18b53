// CString: UTF-16 text with the editing, search and resource loading calls the module uses.
#include "afxstr.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
// Null is a constant initialiser and is in place before any start-up code runs, so it can't
// overwrite a loader installed by another file's initialiser.
PFN_AfxStringLoader g_stringLoader = nullptr;
bool IsSpace(WCHAR c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; }
// The zero test matters because a wcschr-style search for 0 finds the set's terminator. A null set
// contains nothing.
bool InSet(WCHAR c, const WCHAR* set) { return set && wcschr16(set, c) && c != 0; }
}  // namespace

void AfxSetStringLoader(PFN_AfxStringLoader loader) { g_stringLoader = loader; }

BOOL CString::LoadString(UINT id) {
    if (!g_stringLoader) return FALSE;
    // Loads into a separate string, so a failed lookup leaves this one unchanged.
    CString text;
    if (!g_stringLoader(id, text)) return FALSE;
    *this = std::move(text);
    return TRUE;
}

// Makes room for that many characters, not counting the terminator, and keeps the present text.
// The first block holds at least 15; later ones at least double, so from 15 a request for 16 gives
// 30 and one for 40 gives 40. Growing moves the text, which invalidates pointers taken from it
// earlier.
void CString::Reserve(size_t capacity) {
    if (m_data && size_t(m_data->capacity) >= capacity) return;
    size_t cap = std::max<size_t>(capacity, m_data ? size_t(m_data->capacity) * 2 : 15);
    Block* block = static_cast<Block*>(std::malloc(sizeof(Block) + cap * sizeof(WCHAR)));
    if (!block) throw std::bad_alloc();
    block->capacity = int(cap);
    block->length = m_data ? m_data->length : 0;
    if (m_data) std::memcpy(block->text, m_data->text, (m_data->length + 1) * sizeof(WCHAR));
    else block->text[0] = 0;
    // The old block goes last: its text has been copied by now, and a failed allocation has
    // already thrown with the string intact.
    std::free(m_data);
    m_data = block;
}

void CString::Assign(const WCHAR* text, size_t length) {
    // Keeps the block for reuse, unlike Empty, which frees it. A string without a block stays
    // without one.
    if (length == 0) {
        if (m_data) { m_data->length = 0; m_data->text[0] = 0; }
        return;
    }
    // The source may lie inside this string's own block, as in assigning s.GetString() + 3 to s.
    // Reserve could free it and memcpy must not overlap, so the text goes through a copy.
    if (m_data && text >= m_data->text && text <= m_data->text + m_data->capacity) {
        CString copy(text, int(length));
        *this = std::move(copy);
        return;
    }
    Reserve(length);
    std::memcpy(m_data->text, text, length * sizeof(WCHAR));
    m_data->text[length] = 0;
    m_data->length = int(length);
}

CString::CString(const WCHAR* text) : m_data(nullptr) { if (text) Assign(text, wcslen16(text)); }
CString::CString(const WCHAR* text, int length) : m_data(nullptr) { if (text && length > 0) Assign(text, size_t(length)); }
CString::CString(WCHAR ch, int repeat) : m_data(nullptr) {
    if (repeat <= 0) return;
    Reserve(size_t(repeat));
    for (int i = 0; i < repeat; ++i) m_data->text[i] = ch;
    m_data->text[repeat] = 0;
    m_data->length = repeat;
}
// Narrow text is read as UTF-8.
CString::CString(const char* text) : m_data(nullptr) {
    if (!text) return;
    std::u16string w = nexa::Utf8ToUtf16(text);
    Assign(w.data(), w.size());
}
CString::CString(std::u16string_view text) : m_data(nullptr) { Assign(text.data(), text.size()); }
CString::CString(const CString& other) : m_data(nullptr) { Assign(other.GetString(), size_t(other.GetLength())); }
CString::~CString() { std::free(m_data); }

CString& CString::operator=(const CString& other) {
    if (this != &other) Assign(other.GetString(), size_t(other.GetLength()));
    return *this;
}
// Takes over the other string's block without allocating and leaves the other one empty but
// usable. The self test prevents freeing the block it is about to keep.
CString& CString::operator=(CString&& other) noexcept {
    if (this != &other) {
        std::free(m_data);
        m_data = other.m_data;
        other.m_data = nullptr;
    }
    return *this;
}
CString& CString::operator=(const WCHAR* text) {
    if (!text) Empty();
    else Assign(text, wcslen16(text));
    return *this;
}
CString& CString::operator=(const char* text) { return *this = CString(text); }
CString& CString::operator=(WCHAR ch) { return *this = CString(ch, 1); }

void CString::Empty() {
    std::free(m_data);
    m_data = nullptr;
}

std::string CString::Utf8() const { return nexa::Utf16ToUtf8(View()); }

// An index outside the text reads as 0, and SetAt ignores it, so neither can reach the terminator
// or a missing block.
WCHAR CString::GetAt(int index) const { return (index >= 0 && index < GetLength()) ? m_data->text[index] : 0; }
void CString::SetAt(int index, WCHAR ch) {
    if (index >= 0 && index < GetLength()) m_data->text[index] = ch;
}

CString& CString::Append(const WCHAR* text, int length) {
    if (!text || length <= 0) return *this;
    // Appending a string to itself lands here. Growing could free the source in mid-operation, so
    // a copy is appended in its place.
    if (m_data && text >= m_data->text && text <= m_data->text + m_data->capacity) {
        CString copy(text, length);
        return Append(copy.GetString(), length);
    }
    size_t old = size_t(GetLength());
    Reserve(old + size_t(length));
    std::memcpy(m_data->text + old, text, size_t(length) * sizeof(WCHAR));
    m_data->length = int(old + size_t(length));
    m_data->text[m_data->length] = 0;
    return *this;
}
CString& CString::operator+=(const CString& text) { return Append(text.GetString(), text.GetLength()); }
CString& CString::operator+=(const WCHAR* text) { return text ? Append(text, int(wcslen16(text))) : *this; }
// The explicit length lets a single character pass as text although no terminator follows it.
CString& CString::operator+=(WCHAR ch) { return Append(&ch, 1); }

// Null compares as the empty string, here and in CompareNoCase.
int CString::Compare(const WCHAR* text) const { return wcscmp16(GetString(), text ? text : u""); }
int CString::CompareNoCase(const WCHAR* text) const { return nexa::CompareNoCase(GetString(), text ? text : u""); }

int CString::Find(WCHAR ch, int start) const {
    if (start < 0 || start >= GetLength()) return -1;
    for (int i = start; i < GetLength(); ++i)
        if (m_data->text[i] == ch) return i;
    return -1;
}
int CString::Find(const WCHAR* text, int start) const {
    // Unlike the character search, a start equal to the length is allowed: searching "abc" for
    // empty text from 3 gives 3.
    if (!text || start < 0 || start > GetLength()) return -1;
    size_t pos = View().find(std::u16string_view(text), size_t(start));
    return pos == std::u16string_view::npos ? -1 : int(pos);
}
int CString::ReverseFind(WCHAR ch) const {
    for (int i = GetLength() - 1; i >= 0; --i)
        if (m_data->text[i] == ch) return i;
    return -1;
}
int CString::FindOneOf(const WCHAR* chars) const {
    for (int i = 0; i < GetLength(); ++i)
        if (InSet(m_data->text[i], chars)) return i;
    return -1;
}

// The count is clamped, so a negative one gives an empty string and a large one the whole text.
// Right does the same.
CString CString::Left(int count) const { return CString(GetString(), std::clamp(count, 0, GetLength())); }
CString CString::Right(int count) const {
    count = std::clamp(count, 0, GetLength());
    return CString(GetString() + GetLength() - count, count);
}
CString CString::Mid(int first) const { return Mid(first, GetLength()); }
CString CString::Mid(int first, int count) const {
    // The start is clamped first because the count's limit depends on it. On five characters,
    // Mid(3, 10) returns the last two, and Mid(9, 1) moves the start to 5 and returns nothing.
    first = std::clamp(first, 0, GetLength());
    count = std::clamp(count, 0, GetLength() - first);
    return CString(GetString() + first, count);
}
// Returns the longest leading run made up of the given characters; SpanExcluding stops at the
// first of them instead. With a null set this one gives an empty string and the other the whole
// text.
CString CString::SpanIncluding(const WCHAR* chars) const {
    int i = 0;
    while (i < GetLength() && InSet(m_data->text[i], chars)) ++i;
    return Left(i);
}
CString CString::SpanExcluding(const WCHAR* chars) const {
    int i = 0;
    while (i < GetLength() && !InSet(m_data->text[i], chars)) ++i;
    return Left(i);
}
// Returns the next token and moves start past the delimiter behind it; callers repeat until start
// is -1. On "a,,b" with a comma, start 0 gives "a" and start 2, then "b" and start 4, and the
// third call sets -1. Leading delimiters are skipped, so runs of them yield no empty tokens.
CString CString::Tokenize(const WCHAR* delimiters, int& start) const {
    if (start < 0 || start >= GetLength()) {
        start = -1;
        return CString();
    }
    int i = start;
    while (i < GetLength() && InSet(m_data->text[i], delimiters)) ++i;
    if (i >= GetLength()) {
        start = -1;
        return CString();
    }
    int end = i;
    while (end < GetLength() && !InSet(m_data->text[end], delimiters)) ++end;
    // A token that reaches the end leaves start at the length, not -1, so the caller can still
    // tell this last token from the end of the search.
    start = end < GetLength() ? end + 1 : end;
    return Mid(i, end - i);
}

// Maps one unit to one unit in place, so the length can't change.
CString& CString::MakeUpper() {
    for (int i = 0; i < GetLength(); ++i) m_data->text[i] = nexa::UpperCase(m_data->text[i]);
    return *this;
}
CString& CString::MakeLower() {
    for (int i = 0; i < GetLength(); ++i) m_data->text[i] = nexa::FoldCase(m_data->text[i]);
    return *this;
}
CString& CString::MakeReverse() {
    if (m_data) std::reverse(m_data->text, m_data->text + m_data->length);
    return *this;
}

CString& CString::TrimLeft() {
    int i = 0;
    while (i < GetLength() && IsSpace(m_data->text[i])) ++i;
    // Cutting at the front needs the text moved, so the remainder is built as a new string; the
    // right-hand trims just shorten in place.
    return *this = Mid(i);
}
CString& CString::TrimLeft(WCHAR ch) {
    int i = 0;
    while (i < GetLength() && m_data->text[i] == ch) ++i;
    return *this = Mid(i);
}
CString& CString::TrimLeft(const WCHAR* chars) {
    int i = 0;
    while (i < GetLength() && InSet(m_data->text[i], chars)) ++i;
    return *this = Mid(i);
}
CString& CString::TrimRight() {
    int n = GetLength();
    while (n > 0 && IsSpace(m_data->text[n - 1])) --n;
    Truncate(n);
    return *this;
}
CString& CString::TrimRight(WCHAR ch) {
    int n = GetLength();
    while (n > 0 && m_data->text[n - 1] == ch) --n;
    Truncate(n);
    return *this;
}
CString& CString::TrimRight(const WCHAR* chars) {
    int n = GetLength();
    while (n > 0 && InSet(m_data->text[n - 1], chars)) --n;
    Truncate(n);
    return *this;
}
// Trimming the right side first leaves less text for the left trim to copy.
CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(WCHAR ch) { return TrimRight(ch).TrimLeft(ch); }
CString& CString::Trim(const WCHAR* chars) { return TrimRight(chars).TrimLeft(chars); }

int CString::Replace(WCHAR from, WCHAR to) {
    int count = 0;
    for (int i = 0; i < GetLength(); ++i)
        if (m_data->text[i] == from) { m_data->text[i] = to; ++count; }
    return count;
}
// Builds the result apart, since src looks into this string's own buffer. Searching resumes behind
// each match, so inserted text isn't searched again and replacing "a" with "aa" ends. On "aaa",
// turning "aa" into "b" gives "ba" and returns 1. A null replacement deletes the matches.
int CString::Replace(const WCHAR* from, const WCHAR* to) {
    if (!from || !*from) return 0;
    std::u16string_view f(from), t(to ? to : u"");
    std::u16string out;
    std::u16string_view src = View();
    int count = 0;
    size_t pos = 0;
    for (;;) {
        size_t hit = src.find(f, pos);
        if (hit == std::u16string_view::npos) break;
        out.append(src.substr(pos, hit - pos));
        out.append(t);
        pos = hit + f.size();
        ++count;
    }
    // Without a match the string keeps its block, and pointers into it stay valid.
    if (count) {
        out.append(src.substr(pos));
        *this = CString(std::u16string_view(out));
    }
    return count;
}
int CString::Remove(WCHAR ch) {
    int n = GetLength(), w = 0;
    // Packs the kept characters forward in place; w can't pass i, so nothing unread is
    // overwritten. Removing '-' from "a-b-c" ends with w at 3 and returns 2.
    for (int i = 0; i < n; ++i)
        if (m_data->text[i] != ch) m_data->text[w++] = m_data->text[i];
    Truncate(w);
    return n - w;
}
int CString::Insert(int index, WCHAR ch) {
    WCHAR text[2] = {ch, 0};
    return Insert(index, text);
}
int CString::Insert(int index, const WCHAR* text) {
    // A negative index inserts at the front and one beyond the length at the end. The result is
    // built apart, so the inserted text may come from this very string.
    index = std::clamp(index, 0, GetLength());
    CString result = Left(index);
    result += text;
    result += Mid(index);
    *this = std::move(result);
    return GetLength();
}
int CString::Delete(int index, int count) {
    if (index < 0 || count <= 0 || index >= GetLength()) return GetLength();
    count = std::min(count, GetLength() - index);
    // The extra unit carries the terminator along. Deleting 2 at index 1 of "abcdef" moves 4
    // units, "def" and the terminator, and leaves "adef".
    std::memmove(m_data->text + index, m_data->text + index + count, (GetLength() - index - count + 1) * sizeof(WCHAR));
    m_data->length -= count;
    return GetLength();
}
void CString::Truncate(int length) {
    // Can only shorten. A string without a block has length 0 and fails the test, so m_data is not
    // touched.
    if (length >= 0 && length < GetLength()) {
        m_data->length = length;
        m_data->text[length] = 0;
    }
}

void CString::FormatV(const WCHAR* format, va_list args) {
    // The text is formatted in full before this string changes, so an argument may point into the
    // string being assigned. AppendFormat works the same way.
    std::u16string s = nexa::FormatV(format, args);
    Assign(s.data(), s.size());
}
void CString::Format(const WCHAR* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}
void CString::AppendFormat(const WCHAR* format, ...) {
    va_list args;
    va_start(args, format);
    std::u16string s = nexa::FormatV(format, args);
    va_end(args);
    Append(s.data(), int(s.size()));
}

WCHAR* CString::GetBuffer(int minLength) {
    // Asks for at least one character so that even an empty string has a block to return. The
    // stored length isn't updated by writes through the pointer, so ReleaseBuffer must follow
    // them.
    Reserve(size_t(std::max(minLength, std::max(GetLength(), 1))));
    return m_data->text;
}
WCHAR* CString::GetBufferSetLength(int length) {
    length = std::max(length, 0);
    WCHAR* buffer = GetBuffer(length);
    // The stored length is still the old one here, so just the newly added part is zeroed and
    // existing text is kept.
    for (int i = m_data->length; i < length; ++i) buffer[i] = 0;
    m_data->length = length;
    buffer[length] = 0;
    return buffer;
}
void CString::ReleaseBuffer(int newLength) {
    if (!m_data) return;
    // A negative length means "find the end": it scans for the first zero but stops at the
    // capacity, in case the caller filled the buffer without ending it. A given length is capped
    // to the capacity too.
    if (newLength < 0) {
        int n = 0;
        while (n < m_data->capacity && m_data->text[n]) ++n;
        newLength = n;
    }
    newLength = std::min(newLength, m_data->capacity);
    m_data->length = newLength;
    m_data->text[newLength] = 0;
}

// Each form copies its left operand and appends to the copy, so neither operand changes.
CString operator+(const CString& a, const CString& b) { CString r(a); r += b; return r; }
CString operator+(const CString& a, const WCHAR* b) { CString r(a); r += b; return r; }
CString operator+(const WCHAR* a, const CString& b) { CString r(a); r += b; return r; }
CString operator+(const CString& a, WCHAR b) { CString r(a); r += b; return r; }
CString operator+(WCHAR a, const CString& b) { CString r(a, 1); r += b; return r; }
// Compares by stored length, so a zero character inside the text counts. The forms taking a plain
// pointer go through Compare, which works on terminated text.
bool operator==(const CString& a, const CString& b) { return a.View() == b.View(); }
bool operator==(const CString& a, const WCHAR* b) { return a.Compare(b) == 0; }
bool operator==(const WCHAR* a, const CString& b) { return b.Compare(a) == 0; }
bool operator!=(const CString& a, const CString& b) { return !(a == b); }
bool operator!=(const CString& a, const WCHAR* b) { return !(a == b); }
bool operator!=(const WCHAR* a, const CString& b) { return !(a == b); }
// Orders by the numeric value of the UTF-16 units, so capitals come before small letters and no
// language rules apply.
bool operator<(const CString& a, const CString& b) { return a.View() < b.View(); }
