// CFileOverwriter: a writer writes the new version of a file to a temporary
// file beside it ("QRO…"), and Commit puts it in the target's place in one
// rename, so a crash leaves the old file or the new one, never a torn one.
//
// Writer's order: construct; refuse with 1302 when IsTargetReadOnly; write
// GetFileToWrite() (when it is empty nothing may be written: answer 203);
// Commit on success (non-zero: 203), Discard on failure; destroy.
#pragma once
#include "afxwin.h"

class CFileOverwriter : public CObject {
    DECLARE_DYNCREATE(CFileOverwriter)

public:
    // Commit's answers.
    enum ECommit : int { kCommitted = 0, kTargetNotReplaceable = 1, kRenameFailed = 2, kNoStatus = 3 };

    // Empty paths, no temporary file.
    CFileOverwriter() = default;
    explicit CFileOverwriter(const WCHAR* target);
    // Deletes the temporary file unless a commit took it.
    ~CFileOverwriter() override;
    CFileOverwriter(const CFileOverwriter&) = delete;
    CFileOverwriter& operator=(const CFileOverwriter&) = delete;

    // Deletes the temporary file; the target is never touched.
    virtual bool Discard();
    virtual int Commit();
    // The target was read-only or a folder when the overwriter was made.
    virtual bool IsTargetReadOnly();

    const CString& GetTargetPath() const { return m_strTargetPath; }
    // The temporary file to write; empty when none could be made.
    const CString& GetFileToWrite() const { return m_strTempPath; }

private:
    void Forget();

    CString m_strTargetPath;
    CString m_strTempPath;
    BYTE m_bUsesTemp = 0;
    DWORD m_dwTargetAttributes = 0;
};
