// Path text helpers: separators, extensions, file names, folders and relative paths.
#include "requests/support/PathHelpers.h"
#include <sys/stat.h>
#include "nexa_platform.h"

namespace {
bool IsSeparator(WCHAR c) { return c == u'\\' || c == u'/'; }

// Finds the last separator of either kind, scanning from the end. The test `i-- > 0` lets the
// unsigned index stop after 0 without wrapping, so an empty view goes straight to -1.
int LastSeparator(std::u16string_view path) {
    for (size_t i = path.size(); i-- > 0;)
        if (IsSeparator(path[i])) return int(i);
    return -1;
}
// A null pointer becomes an empty view, so the index functions below answer for null as they do
// for an empty path.
std::u16string_view ViewOf(const WCHAR* text) { return text ? std::u16string_view(text) : std::u16string_view(); }
}  // namespace

int AddTrailingBackslash(WCHAR* path, size_t capacity) {
    if (!path) return 0;
    size_t length = wcslen16(path);
    // The empty test must come first, because `length - 1` would wrap. The 2 is the new separator
    // plus the terminator: a path of 3 units needs a capacity of at least 5.
    if (length == 0 || IsSeparator(path[length - 1]) || length + 2 > capacity) return 0;
    path[length] = u'\\';
    path[length + 1] = 0;
    return 1;
}

int AddTrailingBackslashCString(CString& path) {
    int length = path.GetLength();
    if (length == 0 || IsSeparator(path[length - 1])) return 0;
    path += u'\\';
    return 1;
}

int FindLastBackslash(const WCHAR* path) { return LastSeparator(ViewOf(path)); }

int GetExtensionIndex(const WCHAR* text) {
    // Folders are searched too: "a.b\c" gives 2, although the file name has no extension.
    // GetPathExtension looks at the name alone.
    size_t dot = ViewOf(text).rfind(u'.');
    return dot == std::u16string_view::npos ? -1 : int(dot + 1);
}

int GetFileNameIndex(const WCHAR* path) {
    std::u16string_view view = ViewOf(path);
    int separator = LastSeparator(view);
    if (separator < 0) return 0;
    if (size_t(separator) + 1 == view.size()) return -1;
    return separator + 1;
}

CString GetPathExtension(const WCHAR* path) {
    int nameIndex = GetFileNameIndex(path);
    // The -1 must be caught before the cast to size_t, or substr would be given a huge offset and
    // throw.
    if (nameIndex < 0) return CString();
    std::u16string_view name = ViewOf(path).substr(size_t(nameIndex));
    size_t dot = name.rfind(u'.');
    return dot == std::u16string_view::npos ? CString() : CString(name.substr(dot + 1));
}

CString GetPathFolder(const CString& path) {
    int separator = LastSeparator(path.View());
    if (separator < 0 || separator + 1 == path.GetLength()) return CString();
    return path.Left(separator + 1);
}

CString ResolveRelativePath(const CString& relative, const CString& baseFolder) {
    CString rest = relative;
    rest.Remove(u'"');
    CString folder = baseFolder;
    for (;;) {
        int step = rest.Find(u"..\\");
        int slashStep = rest.Find(u"../");
        // Takes whichever step comes first, so both spellings may be mixed. With neither present,
        // step stays -1 and the loop ends.
        if (step < 0 || (slashStep >= 0 && slashStep < step)) step = slashStep;
        if (step < 0) break;
        int separator = LastSeparator(folder.View());
        // Once the folder has no separator left, further steps leave it as it is. From "C:\a\b",
        // "..\..\x.jpg" passes through "C:\a" to "C:" and gives "C:\x.jpg".
        if (separator >= 0) folder = folder.Left(separator);
        rest = rest.Mid(step + 3);
    }
    return folder + u"\\" + rest;
}

// Mode 0 asks only for existence, so a folder passes here but not in IsRegularFile.
bool FileExists(const WCHAR* path) { return path && *path && _waccess(path, 0) == 0; }

bool IsRegularFile(const WCHAR* path) {
    struct stat st{};
    return path && *path && ::stat(nexa::ToNativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

BOOL SafeGetFileStatus(const WCHAR* path, CFileStatus& status) {
    try {
        return CFile::GetStatus(path, status);
    } catch (CException* error) {
        // MFC exceptions are caught by pointer, and the handler that ends one must release it
        // through Delete.
        error->Delete();
        return TRUE;
    }
}

void ShowWaitCursor() {
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    ShowCursor(TRUE);
}
