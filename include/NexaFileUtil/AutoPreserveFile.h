// CAutoPreserveFile: keeps a copy of a file the host is about to overwrite
// in a hidden folder beside it ("Tavix Auto-Preserve") and can put it back.
// IFileUtility::GetAutoPreserveFile makes one; the host owns and deletes it.
//
// States: file in place (OriginalExists, not IsPreserved), preserved
// (Preserve), restored (Restore). Cleanup removes the copy and leaves the
// flags. The folder and the copy outlive the object.
#pragma once
#include "NexaFileUtilExport.h"
#include "afxstr.h"
#include "windows.h"

class NEXAFILEUTIL_API CAutoPreserveFile {
public:
    // `capture` picks the folder "Tavix Auto-Capture-Preserve".
    CAutoPreserveFile(const WCHAR* path, bool capture);
    virtual ~CAutoPreserveFile();
    CAutoPreserveFile(const CAutoPreserveFile&) = delete;
    CAutoPreserveFile& operator=(const CAutoPreserveFile&) = delete;

    virtual BOOL OriginalExists();
    virtual BOOL IsPreserved();
    // Whether Preserve could work; leaves no folder behind.
    virtual bool CanPreserve(bool refuseWhenPreserved);
    // `copy` non-zero keeps the file in place and copies it (an existing
    // copy is kept); zero moves it into the folder.
    virtual bool Preserve(int copy, bool refuseWhenPreserved);
    // Puts the copy back in the file's place (a file there is moved aside
    // and dropped once the copy is in place); mode 1 also removes the
    // folder when it is empty.
    virtual bool Restore(int mode);
    // Deletes the copy; mode 1 then removes the folder and answers that.
    virtual bool Cleanup(int mode);

private:
    bool FindPreserveFolder();
    bool PreserveFolderIsReal() const;
    bool CopyOnDisk() const;
    bool CopyIntoFolder();
    bool MoveAside(const CString& aside);

    CString m_strPath;
    CString m_strFullPath;
    CString m_strDrive;
    CString m_strFolder;
    CString m_strName;
    CString m_strExtension;
    CString m_strDriveFolder;
    CString m_strPreserveFolderName;
    CString m_strPreserveFolderPath;
    CString m_strPreservedPath;
    BOOL m_bWildcard = FALSE;
    BOOL m_bOriginalExists = FALSE;
    BOOL m_bPreserveFolderExists = FALSE;
    BOOL m_bPreserved = FALSE;
    BOOL m_bCapture = FALSE;
};
