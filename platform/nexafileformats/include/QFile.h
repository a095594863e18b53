// The file-formats library's file objects: one interface over a file on disk
// (CQFileDisk) or a file held in a movable memory block (CQFileMemory).
// Format modules read and write through it; requests create and own them.
#pragma once
#include "NexaErrorCodes.h"
#include "afxstr.h"
#include "windows.h"

class CStatusControl;

class vcQFile {
public:
    enum EOpenMode : UINT { modeRead = 1, modeWrite = 2, modeReadWrite = 3 };
    enum ESeekOrigin : UINT { begin = 0, current = 1, end = 2 };

    virtual ~vcQFile() = default;
    // 201 for reading a file that does not exist, 202 (read) or 203 (write)
    // when the file cannot be opened, 101 for an unknown mode or an open file.
    virtual CErrorAutoThrow Open(UINT mode) = 0;
    // Closing a file that is not open does nothing.
    virtual CErrorAutoThrow Close() = 0;
    // Empties the file's content; on a memory file its block is let go.
    virtual CErrorAutoThrow Truncate() = 0;
    // Reads up to `count` bytes; `done` (may be null) gets what was read.
    virtual CErrorAutoThrow Read(void* buffer, DWORD count, DWORD* done) = 0;
    virtual CErrorAutoThrow Write(const void* buffer, DWORD count, DWORD* done) = 0;
    virtual CErrorAutoThrow Seek(LONGLONG offset, UINT origin, ULONGLONG* position) = 0;
    // Size in bytes of the file, open or not; 201 when a disk file is missing.
    virtual CErrorAutoThrow GetSize(ULONGLONG& size) = 0;
    virtual bool IsOpen() const = 0;
    // False when the open file holds no byte.
    virtual bool CheckContent() = 0;
    // Full path of the file ("" for a memory file).
    virtual const WCHAR* GetFilePath() const = 0;

    // Replaces this file's content with the whole content of source (both
    // closed before and after); status, when given, shows the progress.
    CErrorAutoThrow Copy(vcQFile* source, CStatusControl* status);
};

class CQFileDisk final : public vcQFile {
public:
    explicit CQFileDisk(const WCHAR* path);
    ~CQFileDisk() override;
    CQFileDisk(const CQFileDisk&) = delete;
    CQFileDisk& operator=(const CQFileDisk&) = delete;

    CErrorAutoThrow Open(UINT mode) override;
    CErrorAutoThrow Close() override;
    CErrorAutoThrow Truncate() override;
    CErrorAutoThrow Read(void* buffer, DWORD count, DWORD* done) override;
    CErrorAutoThrow Write(const void* buffer, DWORD count, DWORD* done) override;
    CErrorAutoThrow Seek(LONGLONG offset, UINT origin, ULONGLONG* position) override;
    CErrorAutoThrow GetSize(ULONGLONG& size) override;
    bool IsOpen() const override { return m_fd >= 0; }
    bool CheckContent() override;
    const WCHAR* GetFilePath() const override { return m_path; }

private:
    CString m_path;
    int m_fd = -1;
    UINT m_mode = 0;
};

struct IBinAccessor;

// A file in a movable memory block. The block is mapped while the file is
// open and let go at Close, so it may move between opens; writing grows it,
// and closing a written file leaves a block of exactly the content's size.
class CQFileMemory final : public vcQFile {
public:
    enum EMemoryMode : UINT { memoryNone = 0, memoryBlock = 1 };

    CQFileMemory();
    ~CQFileMemory() override;
    CQFileMemory(const CQFileMemory&) = delete;
    CQFileMemory& operator=(const CQFileMemory&) = delete;

    // memoryBlock: the block (one reference taken) becomes the whole content;
    // memoryNone: the file lets its block go and is empty. 101 while the file
    // is open, for another mode, or memoryBlock without a block.
    CErrorAutoThrow SetMemoryMode(UINT mode, IBinAccessor* block);
    // The block that holds the content (no reference added); null when empty.
    IBinAccessor* GetBlock() const;

    CErrorAutoThrow Open(UINT mode) override;
    CErrorAutoThrow Close() override;
    CErrorAutoThrow Truncate() override;
    CErrorAutoThrow Read(void* buffer, DWORD count, DWORD* done) override;
    CErrorAutoThrow Write(const void* buffer, DWORD count, DWORD* done) override;
    CErrorAutoThrow Seek(LONGLONG offset, UINT origin, ULONGLONG* position) override;
    CErrorAutoThrow GetSize(ULONGLONG& size) override;
    bool IsOpen() const override { return m_mode != 0; }
    bool CheckContent() override { return m_size > 0; }
    const WCHAR* GetFilePath() const override { return u""; }

private:
    CErrorAutoThrow Reserve(ULONGLONG bytes);
    CErrorAutoThrow FitBlock();
    void Unmap();

    IBinAccessor* m_block = nullptr;  // one reference held
    BYTE* m_mapped = nullptr;         // while open
    ULONGLONG m_size = 0;
    ULONGLONG m_position = 0;
    UINT m_mode = 0;
};
