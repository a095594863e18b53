// The temporary files of the office import roads.
#include "requests/filters/FilterFiles.h"

#include <cstring>
#include "winfile.h"
#include "winfont.h"
#include "wstr.h"

namespace {

// Makes, fills and deletes temporary files with 8-bit names, and turns record paths and wide paths
// into the strings the import roads pass on. MakeTempName creates the file, CopyToAnsiTempFile
// fills it, and CTemporaryFile keeps its path. Make and Copy first remove the file held before,
// and store a new path only after success, so an empty path means there is nothing to delete.
constexpr DWORD kCopyPiece = 1024;
constexpr const char* kTempPrefix = "_pflt";

bool MakeTempName(char (&ansiPath)[MAX_PATH]) {
    char folder[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathA(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH) return false;
    // A unique number of 0 makes Windows choose a free name and create the empty file, so from
    // here on the caller has a file on disk to delete.
    return GetTempFileNameA(folder, kTempPrefix, 0, ansiPath) != 0;
}

void DeleteAnsi(const char* path) {
    if (path && *path) DeleteFileW(nexa::Utf8ToUtf16(path).c_str());
}

// Copies the source's bytes into the open target; false on a failed write.
bool CopyPieces(vcQFile& source, vcQFile& target) {
    ULONGLONG size = 0, position = 0;
    source.GetSize(size).ThrowIfError();
    // A seek by 0 only reports the position. Counting from it lets the loop compare with the whole
    // size: 2,500 bytes from position 500 are copied as 1,024 and then 976.
    source.Seek(0, vcQFile::current, &position).ThrowIfError();
    BYTE piece[kCopyPiece];
    for (ULONGLONG copied = position; copied < size;) {
        DWORD read = 0;
        source.Read(piece, kCopyPiece, &read).ThrowIfError();
        if (read == 0) break;
        DWORD written = 0;
        target.Write(piece, read, &written).ThrowIfError();
        if (written != read) return false;
        copied += read;
    }
    return true;
}

}  // namespace

bool CopyToAnsiTempFile(vcQFile& source, char (&ansiPath)[MAX_PATH]) {
    ansiPath[0] = 0;
    char made[MAX_PATH] = {};
    try {
        if (!MakeTempName(made)) return false;
        CQFileDisk target(nexa::Utf8ToUtf16(made).c_str());
        bool copied = target.Open(vcQFile::modeWrite).Take() == QERR::Success;
        // The inner try keeps a throw from the copy from skipping Close, which has to come before
        // the file is deleted.
        try {
            copied = copied && CopyPieces(source, target);
        } catch (...) {
            copied = false;
        }
        // Close stands first in the condition so that it runs even after a failed copy; a failed
        // close also fails the copy.
        copied = target.Close().Take() == QERR::Success && copied;
        // A partial copy is no copy: it goes.
        if (!copied) {
            DeleteAnsi(made);
            return false;
        }
        std::memcpy(ansiPath, made, sizeof made);
        return true;
    } catch (...) {
        DeleteAnsi(made);
        return false;
    }
}

namespace officefilter {

bool CTemporaryFile::Make() {
    Remove();
    char made[MAX_PATH] = {};
    if (!MakeTempName(made)) return false;
    m_path = made;
    return true;
}

bool CTemporaryFile::Copy(vcQFile& source) {
    Remove();
    char made[MAX_PATH] = {};
    if (!CopyToAnsiTempFile(source, made)) return false;
    m_path = made;
    return true;
}

void CTemporaryFile::Remove() {
    DeleteAnsi(m_path.c_str());
    m_path.clear();
}

std::u16string FilterModulePath(const tMSIFMTDATA& record) {
    // The count stops at the capacity because a path that fills the array has no terminating zero.
    size_t length = 0;
    while (length < size_t(tMSIFMTDATA::kPathCapacity) && record.path[length]) ++length;
    return std::u16string(record.path, length);
}

std::optional<std::string> AnsiPath(const WCHAR* path) {
    if (!path) return std::nullopt;
    const int length = int(std::char_traits<WCHAR>::length(path));
    if (length == 0) return std::string();
    BOOL lossy = FALSE;
    const int bytes = WideCharToMultiByte(CP_THREAD_ACP, 0, path, length, nullptr, 0, nullptr, &lossy);
    // A character the code page lacks would be replaced, and the path would then name another
    // file, so a lossy conversion gives no path.
    if (bytes <= 0 || lossy) return std::nullopt;
    std::string ansi(size_t(bytes), '\0');
    WideCharToMultiByte(CP_THREAD_ACP, 0, path, length, ansi.data(), bytes, nullptr, nullptr);
    return ansi;
}

}  // namespace officefilter
