// Archives: a CArchive stores or loads plain bytes and element counts
// through a CFile (often a CMemFile, afxwin.h).
// A load that runs out of bytes raises a CArchiveException (endOfFile) as a
// heap pointer, as MFC does; the catcher calls Delete.
#pragma once
#include <type_traits>
#include <vector>
#include "afxwin.h"

class CArchiveException final : public CException {
public:
    enum { none = 0, genericException = 1, readOnly = 2, endOfFile = 3, writeOnly = 4, badIndex = 5,
           badClass = 6, badSchema = 7 };
    explicit CArchiveException(int cause = none, LPCWSTR fileName = nullptr)
        : m_cause(cause), m_strFileName(fileName) {}
    int m_cause;
    CString m_strFileName;
};

[[noreturn]] void AfxThrowArchiveException(int cause, LPCWSTR fileName = nullptr);

class CArchive final {
public:
    enum Mode { store = 0, load = 1 };
    // The archive reads or writes `file` from where it stands; the caller keeps the file.
    CArchive(CFile* file, UINT mode) : m_file(file), m_mode(mode) {}
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const noexcept { return (m_mode & load) != 0; }
    BOOL IsStoring() const noexcept { return !IsLoading(); }
    CFile* GetFile() const noexcept { return m_file; }

    // Bytes read; fewer than asked at the end of the file.
    UINT Read(void* buffer, UINT count);
    // Exactly `count` bytes or a CArchiveException (endOfFile).
    void EnsureRead(void* buffer, UINT count);
    // Raises CArchiveException (readOnly) on a loading archive.
    void Write(const void* buffer, UINT count);

    // A count: one WORD below 0xFFFF; else 0xFFFF and a DWORD below
    // 0xFFFFFFFF; else 0xFFFF, 0xFFFFFFFF and a 64-bit count.
    void WriteCount(DWORD_PTR count);
    DWORD_PTR ReadCount();

    void Flush() noexcept {}
    void Close() noexcept { m_file = nullptr; }

private:
    CFile* m_file;
    UINT m_mode;
};

// An element's bytes as they lie in memory, for plain element types.
template <class TYPE>
void SerializeElements(CArchive& ar, TYPE* elements, INT_PTR count) {
    static_assert(std::is_trivially_copyable_v<TYPE>, "elements are archived as their bytes");
    for (INT_PTR i = 0; i < count; ++i) {
        if (ar.IsStoring()) ar.Write(&elements[i], UINT(sizeof(TYPE)));
        else ar.EnsureRead(&elements[i], UINT(sizeof(TYPE)));
    }
}
