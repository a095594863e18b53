// The host's file locations: kind folders, library folders and the files
// found in them with their last-write times.
#include "HostFileLocations.h"
#include <algorithm>
#include "winbase.h"
#include "winfind.h"

namespace {

CString WithSeparator(const CString& folder) {
    // An empty folder stays empty, so joining it with a file name leaves the bare name and not a
    // path from the root. It also keeps the index of the last character below from going negative.
    if (folder.IsEmpty()) return folder;
    const WCHAR last = folder[folder.GetLength() - 1];
    // Either kind of separator counts as an ending: "C:\Data" becomes "C:\Data\", while "/data/"
    // stays as it is.
    return last == u'\\' || last == u'/' ? folder : folder + u"\\";
}

}  // namespace

void CHostFileLocations::SetKindFolder(int kind, const CString& folder) { m_kindFolders[kind] = WithSeparator(folder); }

void CHostFileLocations::AddFolder(EFileLocationsType type, const CString& folder, bool enabled,
                                   const CString& defaultCategory) {
    // Folders keep the order in which they were added, and FindFiles returns its files in that
    // same folder order.
    m_folders[type].push_back(SFileLocationFolder{WithSeparator(folder), BYTE(enabled ? 1 : 0), defaultCategory});
}

void CHostFileLocations::SetFolderEnabled(EFileLocationsType type, const CString& folder, bool enabled) {
    // Stored folders end in a separator, so the argument is given one before comparing. "c:\data"
    // therefore matches a stored "C:\Data\", and each matching record is changed.
    for (SFileLocationFolder& record : m_folders[type])
        if (record.folder.CompareNoCase(WithSeparator(folder)) == 0) record.enabled = enabled ? 1 : 0;
}

CErrorAutoThrow CHostFileLocations::GetFullPath(int kind, const CString& fileName, CString& fullPath, BOOL* exists) {
    auto found = m_kindFolders.find(kind);
    // For an unknown kind the path is the file name alone. It is still filled in and tested for
    // existence, though the call returns 201.
    fullPath = found == m_kindFolders.end() ? fileName : found->second + fileName;
    // Attributes exist for directories too, so a folder of that name also counts as existing.
    if (exists) *exists = GetFileAttributesW(fullPath) != INVALID_FILE_ATTRIBUTES;
    return found == m_kindFolders.end() ? 201 : 0;
}

CErrorAutoThrow CHostFileLocations::GetFolders(EFileLocationsType type, std::vector<SFileLocationFolder>& folders) {
    // Looking up with find, not the index operator, keeps a query from adding an empty list for
    // the type.
    auto found = m_folders.find(type);
    folders = found == m_folders.end() ? std::vector<SFileLocationFolder>() : found->second;
    return 0;
}

CErrorAutoThrow CHostFileLocations::FindFiles(EFileLocationsType type, const CString& pattern,
                                              std::vector<SFileLocationFile>& files,
                                              std::vector<SFileLocationFolder>& folders) {
    files.clear();
    // The caller receives the whole folder list, including the disabled folders that the loop
    // skips.
    GetFolders(type, folders).Take();
    for (const SFileLocationFolder& folder : folders) {
        if (!folder.enabled) continue;
        const CString base = WithSeparator(folder.folder);
        WIN32_FIND_DATAW data{};
        HANDLE search = FindFirstFileW(base + pattern, &data);
        // A folder that can't be searched or has no match is passed over, and the remaining
        // folders are still searched.
        if (search == INVALID_HANDLE_VALUE) continue;
        std::vector<SFileLocationFile> inFolder;
        // FindFirstFileW has already filled data with the first match, so the body must run before
        // FindNextFileW is called.
        do {
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                inFolder.push_back(SFileLocationFile{base + data.cFileName, data.ftLastWriteTime});
        } while (FindNextFileW(search, &data));
        FindClose(search);
        // Each folder's files in name order, whatever order the disk keeps.
        std::sort(inFolder.begin(), inFolder.end(),
                  [](const SFileLocationFile& a, const SFileLocationFile& b) { return a.path.Compare(b.path) < 0; });
        // Sorting stays within a folder: b and a from the first folder and 0 from the second come
        // out as a, b, 0.
        files.insert(files.end(), inFolder.begin(), inFolder.end());
    }
    return 0;
}
