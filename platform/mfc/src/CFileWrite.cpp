// Writing and positioning a CFile on disk, and the memory file over a
// caller's buffer.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "afxwin.h"
#include "../../win32/src/FileFaults.h"

// A short write counts as a failure; errno then separates a full disk from other I/O errors.
void CFile::Write(const void* buffer, UINT count) {
    if (m_fd < 0) throw CFileException(CFileException::invalidFile);
    // Through the file stand-in's injected faults, as every writer on disk.
    if (nexa::faults::WriteAll(m_fd, buffer, count) != count)
        throw CFileException(errno == ENOSPC ? CFileException::diskFull : CFileException::hardIO, errno);
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
    if (m_fd < 0) throw CFileException(CFileException::invalidFile);
    // Any origin other than begin or current is taken as the end of the file.
    const int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
    const off_t position = ::lseek(m_fd, off_t(offset), whence);
    if (position < 0) throw CFileException(CFileException::badSeek, errno);
    return ULONGLONG(position);
}

ULONGLONG CFile::GetPosition() const {
    // A closed file is folded into the same -1 as a failed call. Moving by zero from the current
    // place reports the position without changing it.
    const off_t position = m_fd < 0 ? -1 : ::lseek(m_fd, 0, SEEK_CUR);
    if (position < 0) throw CFileException(CFileException::invalidFile);
    return ULONGLONG(position);
}

void CFile::Flush() {
    if (m_fd < 0) return;
    // EINVAL is let through because sync calls give it for descriptors that can't be synchronised,
    // such as pipes.
    if (nexa::faults::Sync(m_fd) != 0 && errno != EINVAL) throw CFileException(CFileException::hardIO, errno);
}

// The buffer stays the caller's and has a fixed size. A null buffer forces the size to 0, and
// writes then go to the object's own growing storage.
void CMemFile::Attach(BYTE* buffer, UINT size, UINT) noexcept {
    m_buffer = buffer;
    m_size = buffer ? size : 0;
    m_position = 0;
}

// Hands back the caller's buffer, or null if none was attached. Data in the object's own storage
// is discarded.
BYTE* CMemFile::Detach() noexcept {
    BYTE* buffer = m_buffer;
    m_buffer = nullptr;
    m_grown.clear();
    m_size = m_position = 0;
    return buffer;
}

UINT CMemFile::Read(void* buffer, UINT count) {
    // Seek may have left the position past the end; without this test the unsigned subtraction
    // below would wrap to a huge count.
    if (m_position >= m_size) return 0;
    const UINT n = UINT(std::min<ULONGLONG>(count, m_size - m_position));
    std::memcpy(buffer, Data() + m_position, n);
    m_position += n;
    return n;
}

void CMemFile::Write(const void* buffer, UINT count) {
    if (!count) return;
    if (m_buffer) {
        // An attached buffer can't grow, so a write that doesn't fit is refused whole, before any
        // byte is copied. With size 10 and position 8, two bytes fit and three throw.
        if (m_position > m_size || count > m_size - m_position) throw CFileException(CFileException::diskFull);
    } else if (m_position + count > m_grown.size()) {
        // Grows just far enough for this write, and a gap left by seeking past the end is filled
        // with zeros. With 4 bytes stored and position 10, writing 2 makes the size 12.
        m_grown.resize(size_t(m_position + count));
        m_size = m_grown.size();
    }
    std::memcpy(Data() + m_position, buffer, count);
    m_position += count;
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from) {
    const LONGLONG base = from == begin ? 0 : from == current ? LONGLONG(m_position) : LONGLONG(m_size);
    // Refuses a target before the start and a sum beyond the signed 64-bit range, testing the
    // latter by subtraction so that the check itself can't overflow. A failed call keeps the old
    // position, while one past the end is allowed.
    if ((offset < 0 && base + offset < 0) || (offset > 0 && base > INT64_MAX - offset))
        throw CFileException(CFileException::badSeek);
    m_position = ULONGLONG(base + offset);
    return m_position;
}
