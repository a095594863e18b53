// CString: UTF-16 text, one pointer wide like its MFC counterpart.
#pragma once
#include <cstdarg>
#include <string>
#include <string_view>
#include "windows.h"

// Holds UTF-16 text behind a single pointer to a block that carries the length, the capacity and
// the characters. A null pointer stands for the empty string, so default construction and moving
// allocate nothing, and the inline readers test for it before they touch the block. Text goes out
// as a plain pointer or a view into the block, both of which end with the block. Code that writes
// through GetBuffer must call ReleaseBuffer afterwards, since the stored length does not follow
// such writes by itself.
class CString {
public:
    CString() noexcept : m_data(nullptr) {}
    CString(const WCHAR* text);
    CString(const WCHAR* text, int length);
    CString(WCHAR ch, int repeat = 1);
    // Narrow text is taken as UTF-8.
    CString(const char* text);
    CString(std::u16string_view text);
    CString(const CString& other);
    // Takes over the block and leaves the source null, that is empty and still usable; without
    // that reset both destructors would own the same block.
    CString(CString&& other) noexcept : m_data(other.m_data) { other.m_data = nullptr; }
    ~CString();

    CString& operator=(const CString& other);
    CString& operator=(CString&& other) noexcept;
    CString& operator=(const WCHAR* text);
    CString& operator=(const char* text);
    CString& operator=(WCHAR ch);

    // Reads the stored length instead of searching for a terminator, so a NUL inside the text
    // counts as a character.
    int GetLength() const noexcept { return m_data ? m_data->length : 0; }
    bool IsEmpty() const noexcept { return GetLength() == 0; }
    void Empty();
    // Never answers null: an empty string without a block yields a static empty literal, so
    // callers can read up to the terminator without a check.
    const WCHAR* GetString() const noexcept { return m_data ? m_data->text : u""; }
    operator const WCHAR*() const noexcept { return GetString(); }
    // Borrows the characters without copying them; keep the result of Str instead when the string
    // may change or go away first.
    std::u16string_view View() const noexcept { return {GetString(), size_t(GetLength())}; }
    std::u16string Str() const { return std::u16string(View()); }
    std::string Utf8() const;

    WCHAR GetAt(int index) const;
    // Answers a copy of the unit, so assigning to s[0] does not compile; writing goes through
    // SetAt.
    WCHAR operator[](int index) const { return GetAt(index); }
    void SetAt(int index, WCHAR ch);

    CString& operator+=(const CString& text);
    CString& operator+=(const WCHAR* text);
    CString& operator+=(WCHAR ch);
    CString& Append(const WCHAR* text, int length);
    void AppendChar(WCHAR ch) { *this += ch; }

    int Compare(const WCHAR* text) const;
    int CompareNoCase(const WCHAR* text) const;

    int Find(WCHAR ch, int start = 0) const;
    int Find(const WCHAR* text, int start = 0) const;
    int ReverseFind(WCHAR ch) const;
    int FindOneOf(const WCHAR* chars) const;

    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString SpanIncluding(const WCHAR* chars) const;
    CString SpanExcluding(const WCHAR* chars) const;
    // The position is passed by reference and carries the progress from call to call, so a loop
    // keeps one variable for the whole string.
    CString Tokenize(const WCHAR* delimiters, int& start) const;

    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();
    CString& Trim();
    CString& Trim(WCHAR ch);
    CString& Trim(const WCHAR* chars);
    CString& TrimLeft();
    CString& TrimLeft(WCHAR ch);
    CString& TrimLeft(const WCHAR* chars);
    CString& TrimRight();
    CString& TrimRight(WCHAR ch);
    CString& TrimRight(const WCHAR* chars);
    int Replace(WCHAR from, WCHAR to);
    int Replace(const WCHAR* from, const WCHAR* to);
    int Remove(WCHAR ch);
    int Insert(int index, WCHAR ch);
    int Insert(int index, const WCHAR* text);
    int Delete(int index, int count = 1);
    void Truncate(int length);

    void Format(const WCHAR* format, ...);
    void FormatV(const WCHAR* format, va_list args);
    void AppendFormat(const WCHAR* format, ...);

    // Direct buffer access: the buffer holds at least minLength units and a
    // terminator; ReleaseBuffer(-1) takes the length up to the first NUL.
    WCHAR* GetBuffer(int minLength = 0);
    WCHAR* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);
    void ReleaseBufferSetLength(int newLength) { ReleaseBuffer(newLength); }

    // Loads a string resource through the current MFC resource handle.
    BOOL LoadString(UINT id);
    BOOL LoadStringW(UINT id) { return LoadString(id); }

private:
    // The characters follow the two counts directly; text[1] only declares where they start, so
    // sizeof(Block) does not tell how much text a block holds.
    struct Block {
        int length;
        int capacity;
        WCHAR text[1];
    };
    void Assign(const WCHAR* text, size_t length);
    void Reserve(size_t capacity);
    Block* m_data;
};
// Fails the build if a second member or a virtual function is added, which would break code that
// relies on the one-pointer layout.
static_assert(sizeof(CString) == 8);

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, const WCHAR* b);
CString operator+(const WCHAR* a, const CString& b);
CString operator+(const CString& a, WCHAR b);
CString operator+(WCHAR a, const CString& b);
bool operator==(const CString& a, const CString& b);
// The overloads for raw pointers are needed because CString converts to a pointer implicitly:
// without them the built-in comparison of addresses would compete with the comparison of texts.
bool operator==(const CString& a, const WCHAR* b);
bool operator==(const WCHAR* a, const CString& b);
bool operator!=(const CString& a, const CString& b);
bool operator!=(const CString& a, const WCHAR* b);
bool operator!=(const WCHAR* a, const CString& b);
bool operator<(const CString& a, const CString& b);

typedef CString CStringW;

// Hook behind CString::LoadString; the MFC application part supplies the
// resource lookup (see AfxSetStringLoader).
typedef BOOL (*PFN_AfxStringLoader)(UINT id, CString& out);
void AfxSetStringLoader(PFN_AfxStringLoader loader);
