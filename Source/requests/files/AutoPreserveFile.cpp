// The auto-preserve object: the file's parts and its preserve folder found
// at construction; Preserve copies (to a temporary name, then renamed, so
// a kept copy is always whole) or moves the file into the folder; Restore
// moves whatever is at the file's place aside, puts the copy back and
// drops the aside file. The folder counts only as a real directory (never
// a symbolic link), so nothing is read or written through a link.
#include "AutoPreserveFile.h"

#include "requests/startup/QiroFileUtilApp.h"
#include "requests/startup/QiroResourceManager.h"
#include "requests/support/OperationGuard.h"
#include "requests/support/QiroTrace.h"
#include "winfile.h"
#include "winfind.h"

namespace {

constexpr UINT kPreserveFolderString = 21444;
constexpr const WCHAR* kPreserveFolder = u"Tavix Auto-Preserve";
constexpr const WCHAR* kCaptureFolder = u"Tavix Auto-Capture-Preserve";
constexpr const WCHAR* kAsideSuffix = u".TavixTmp";
constexpr int kAsideTries = 3;
constexpr DWORD kAsidePause = 500;

bool IsSeparator(WCHAR c) { return c == u'\\' || c == u'/'; }

// What a directory search finds at `path`; false when nothing.
bool FindEntry(const CString& path, WIN32_FIND_DATAW& found) {
    HANDLE search = FindFirstFileW(path, &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
}

bool EntryExists(const CString& path) {
    WIN32_FIND_DATAW found;
    return FindEntry(path, found);
}

bool IsRealDirectory(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool IsPlainFile(const CString& path) {
    WIN32_FIND_DATAW found;
    return FindEntry(path, found) && !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

CString PreserveFolderName(bool capture) {
    if (capture) return kCaptureFolder;
    CString name;
    nexa::Quietly([&] {
        CQiroResourceManager resources(kQiroModuleName);
        name.LoadString(kPreserveFolderString);
    });
    return name.IsEmpty() ? CString(kPreserveFolder) : name;
}

// Our own copy goes even when it carries a read-only file's mode.
bool DeleteOwnFile(const CString& path) {
    if (DeleteFileW(path)) return true;
    return SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL) && DeleteFileW(path);
}

}  // namespace

CAutoPreserveFile::CAutoPreserveFile(const WCHAR* path, bool capture)
    : m_strPath(path ? path : u""), m_bCapture(capture ? TRUE : FALSE) {
    nexa::Quietly([&] {
        WCHAR full[MAX_PATH];
        const DWORD length = m_strPath.IsEmpty() ? 0 : GetFullPathNameW(m_strPath, MAX_PATH, full, nullptr);
        if (length == 0 || length >= MAX_PATH) return;
        m_strFullPath = full;

        const std::u16string_view text = m_strFullPath.View();
        const size_t drive = text.size() >= 2 && text[1] == u':' ? 2 : 0;
        size_t name = text.size();
        while (name > drive && !IsSeparator(text[name - 1])) --name;
        const size_t dot = text.rfind(u'.');
        const size_t extension = dot != std::u16string_view::npos && dot >= name ? dot : text.size();
        m_strDrive = m_strFullPath.Left(int(drive));
        m_strFolder = m_strFullPath.Mid(int(drive), int(name - drive));
        m_strName = m_strFullPath.Mid(int(name), int(extension - name));
        m_strExtension = m_strFullPath.Mid(int(extension));
        m_strDriveFolder = m_strDrive + m_strFolder;

        m_bWildcard = m_strFullPath.FindOneOf(u"?*") >= 0;
        m_bOriginalExists = !m_bWildcard && EntryExists(m_strFullPath);
        m_strPreserveFolderName = PreserveFolderName(capture);
        FindPreserveFolder();
        // A pattern names no one file: it never counts as preserved either.
        m_bPreserved = !m_bWildcard && CopyOnDisk();
    });
}

CAutoPreserveFile::~CAutoPreserveFile() = default;

// The folder's entry of the preserve folder's name, matched ignoring case
// and taken only as a real directory; sets the folder's paths either way.
bool CAutoPreserveFile::FindPreserveFolder() {
    m_bPreserveFolderExists = FALSE;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(m_strDriveFolder + u"*", &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (IsRealDirectory(found.dwFileAttributes) && m_strPreserveFolderName.CompareNoCase(found.cFileName) == 0) {
                m_strPreserveFolderName = found.cFileName;
                m_bPreserveFolderExists = TRUE;
                break;
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    m_strPreserveFolderPath = m_strDriveFolder + m_strPreserveFolderName;
    m_strPreservedPath = m_strPreserveFolderPath + u"\\" + m_strName + m_strExtension;
    return m_bPreserveFolderExists;
}

bool CAutoPreserveFile::PreserveFolderIsReal() const {
    WIN32_FIND_DATAW found;
    return !m_strPreserveFolderPath.IsEmpty() && FindEntry(m_strPreserveFolderPath, found) &&
           IsRealDirectory(found.dwFileAttributes);
}

bool CAutoPreserveFile::CopyOnDisk() const { return PreserveFolderIsReal() && IsPlainFile(m_strPreservedPath); }

BOOL CAutoPreserveFile::OriginalExists() { return m_bOriginalExists; }

BOOL CAutoPreserveFile::IsPreserved() { return m_bPreserved; }

bool CAutoPreserveFile::CanPreserve(bool refuseWhenPreserved) {
    return nexa::GuardedOr(false, [&] {
        if (!m_bOriginalExists || (refuseWhenPreserved && m_bPreserved)) return false;
        if (m_bPreserveFolderExists && PreserveFolderIsReal()) return true;
        if (!CreateDirectoryW(m_strPreserveFolderPath, nullptr)) return false;
        RemoveDirectoryW(m_strPreserveFolderPath);
        return true;
    });
}

// A whole copy under a temporary name first, so a crash never leaves a
// torn copy that a later restore would bring back.
bool CAutoPreserveFile::CopyIntoFolder() {
    WCHAR temporary[MAX_PATH];
    if (GetTempFileNameW(m_strPreserveFolderPath, u"QRO", 0, temporary) == 0) return false;
    if (CopyFileW(m_strFullPath, temporary, FALSE) && MoveFileW(temporary, m_strPreservedPath)) return true;
    DeleteOwnFile(temporary);
    return false;
}

bool CAutoPreserveFile::Preserve(int copy, bool refuseWhenPreserved) {
    return nexa::GuardedOr(false, [&] {
        if (!m_bOriginalExists || (refuseWhenPreserved && m_bPreserved)) return false;
        if (!m_bPreserveFolderExists || !PreserveFolderIsReal()) {
            if (!FindPreserveFolder()) {
                if (!CreateDirectoryW(m_strPreserveFolderPath, nullptr)) return false;
                SetFileAttributesW(m_strPreserveFolderPath, FILE_ATTRIBUTE_HIDDEN);
                m_bPreserveFolderExists = TRUE;
            }
        }
        bool done;
        if (copy) done = CopyOnDisk() || CopyIntoFolder();
        else done = MoveFileW(m_strFullPath, m_strPreservedPath);
        if (!done) return false;
        m_bOriginalExists = FALSE;
        m_bPreserved = TRUE;
        return true;
    });
}

// The file at its place moved to `aside`, a few tries apart for a process
// that holds it for a moment.
bool CAutoPreserveFile::MoveAside(const CString& aside) {
    for (int attempt = 1; attempt <= kAsideTries; ++attempt) {
        if (MoveFileW(m_strFullPath, aside)) return true;
        Sleep(kAsidePause);
        RTRACE_INFO(u"CAutoPreserveFile::Restore")(u"Try again.\n");
    }
    return false;
}

bool CAutoPreserveFile::Restore(int mode) {
    return nexa::GuardedOr(false, [&] {
        if (m_strFullPath.IsEmpty() || m_bWildcard || !CopyOnDisk()) {
            RTRACE_INFO(u"CAutoPreserveFile::Restore")(u"Warning: !m_bOriginalExists\n");
            return false;
        }
        const CString aside = m_strPreservedPath + kAsideSuffix;
        // The disk, not the flag, says whether a file is in the way: a
        // copy-mode Preserve leaves the file where it was.
        const bool inPlace = EntryExists(m_strFullPath);
        if (inPlace && !MoveAside(aside)) return false;
        if (!MoveFileW(m_strPreservedPath, m_strFullPath)) {
            if (inPlace) MoveFileW(aside, m_strFullPath);
            return false;
        }
        if (inPlace) DeleteOwnFile(aside);
        m_bOriginalExists = TRUE;
        m_bPreserved = FALSE;
        if (mode == 1 && RemoveDirectoryW(m_strPreserveFolderPath)) m_bPreserveFolderExists = FALSE;
        return true;
    });
}

bool CAutoPreserveFile::Cleanup(int mode) {
    return nexa::GuardedOr(false, [&] {
        if (!PreserveFolderIsReal()) return false;
        bool done = DeleteOwnFile(m_strPreservedPath);
        if (mode == 1) done = RemoveDirectoryW(m_strPreserveFolderPath) != FALSE;
        return done;
    });
}
