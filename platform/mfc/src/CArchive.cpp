// CArchive's byte and count transfer, and the memory file it often runs over.
#include <cstring>
#include "afxarchive.h"

void AfxThrowArchiveException(int cause, LPCWSTR fileName) { throw new CArchiveException(cause, fileName); }

// Can return less than was asked for when the file ends; EnsureRead is the variant that turns a
// short read into an endOfFile exception.
UINT CArchive::Read(void* buffer, UINT count) {
    if (!IsLoading()) AfxThrowArchiveException(CArchiveException::writeOnly);
    if (!m_file) AfxThrowArchiveException(CArchiveException::genericException);
    return m_file->Read(buffer, count);
}

void CArchive::EnsureRead(void* buffer, UINT count) {
    if (Read(buffer, count) != count) AfxThrowArchiveException(CArchiveException::endOfFile);
}

void CArchive::Write(const void* buffer, UINT count) {
    if (IsLoading()) AfxThrowArchiveException(CArchiveException::readOnly);
    if (!m_file) AfxThrowArchiveException(CArchiveException::genericException);
    m_file->Write(buffer, count);
}

// Uses the shortest of three forms, each wider one announced by an all-ones marker. 500 takes 2
// bytes; 70000 takes the 0xFFFF marker and a DWORD, 6 bytes; from 0xFFFFFFFF on it takes both
// markers and 8 bytes, 14 in all. The value 0xFFFF itself must take the second form, as the reader
// would mistake it for the marker.
void CArchive::WriteCount(DWORD_PTR count) {
    if (count < 0xFFFF) {
        const WORD word = WORD(count);
        Write(&word, sizeof word);
        return;
    }
    const WORD escape = 0xFFFF;
    Write(&escape, sizeof escape);
    if (count < 0xFFFFFFFF) {
        const DWORD dword = DWORD(count);
        Write(&dword, sizeof dword);
        return;
    }
    const DWORD wide = 0xFFFFFFFF;
    Write(&wide, sizeof wide);
    const uint64_t full = count;
    Write(&full, sizeof full);
}

// Mirrors WriteCount step by step, so the two must change together. A file that ends inside a
// count throws instead of giving a partial value.
DWORD_PTR CArchive::ReadCount() {
    WORD word = 0;
    EnsureRead(&word, sizeof word);
    if (word != 0xFFFF) return word;
    DWORD dword = 0;
    EnsureRead(&dword, sizeof dword);
    if (dword != 0xFFFFFFFF) return dword;
    uint64_t full = 0;
    EnsureRead(&full, sizeof full);
    return DWORD_PTR(full);
}

