// Archives: a CArchive stores or loads plain bytes and element counts
// through a CFile; CMemFile is a file in memory that archives often use.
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

// A growing file in memory, or a read-only view of bytes the caller keeps.
class CMemFile : public CFile {
public:
    CMemFile() = default;
    // Reads (and writes over) `size` bytes at `buffer`; it does not grow.
    CMemFile(BYTE* buffer, UINT size);

    UINT Read(void* buffer, UINT count) override;
    // Raises CFileException (diskFull) when a fixed buffer has no room.
    void Write(const void* buffer, UINT count) override;
    ULONGLONG GetLength() const override { return m_length; }
    void SeekToBegin() noexcept { m_position = 0; }
    // The content so far (of a growing file).
    const std::vector<BYTE>& Bytes() const noexcept { return m_grown; }

private:
    BYTE* Data() noexcept { return m_fixed ? m_fixed : m_grown.data(); }

    std::vector<BYTE> m_grown;
    BYTE* m_fixed = nullptr;
    size_t m_capacity = 0;  // of the fixed buffer
    size_t m_length = 0;
    size_t m_position = 0;
};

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
