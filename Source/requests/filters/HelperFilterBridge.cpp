// The 16-bit office import road: the helper program runs the old filter in
// a process of its own. The module writes the exchange file (the drawing,
// the filter, the options and a metafile path it made itself), starts the
// helper and waits for it to finish, to be cancelled with Escape, or to
// end; the metafile the helper wrote is then decoded by the codec.
#include <cstdlib>
#include <string>
#include "FileFmtAppHook.h"
#include "FileFormat.h"
#include "IImageCodec.h"
#include "QFile.h"
#include "nexa_platform.h"
#include "requests/dispatch/RequestConduit.h"
#include "requests/filters/FilterFiles.h"
#include "requests/registry/FileFormatListText.h"
#include "requests/support/OperationGuard.h"
#include "winfile.h"
#include "wstr.h"

namespace {

using namespace requestconduit;

constexpr const WCHAR* kHelperProgram = u"DOVO16.EXE";
constexpr const WCHAR* kExchangeFile = u"DOVO16.INI";
constexpr const WCHAR* kSection = u"DOVO16";
constexpr UINT kHelperFinished = 0x402;
constexpr DWORD kShortPathChars = 513;
constexpr DWORD kRetValChars = 10;
constexpr DWORD kReopenMilliseconds = 1000;

enum class EWaitEnd { Finished, Cancelled };

// A full path the hook names, or its error.
CErrorAutoThrow HelperPath(vcFileFmtAppHook& hook, const WCHAR* name, std::u16string& path) {
    WCHAR buffer[kShortPathChars * 2] = {};
    CErrorAutoThrow found = hook.GetHelperFilePath(buffer, name, sizeof buffer);
    if (!found.IsError()) path = buffer;
    return found;
}

bool ShortPath(const WCHAR* path, std::u16string& shortPath) {
    WCHAR buffer[kShortPathChars] = {};
    const DWORD length = GetShortPathNameW(path, buffer, kShortPathChars);
    if (length == 0 || length >= kShortPathChars) return false;
    shortPath.assign(buffer, length);
    return true;
}

// The helper program must be a file with something in it.
QiroErrorCode CheckHelperProgram(const std::u16string& path) {
    CQFileDisk file(path.c_str());
    if (const QiroErrorCode opened = file.Open(vcQFile::modeRead).Take()) return opened;
    ULONGLONG size = 0;
    const QiroErrorCode sized = file.GetSize(size).Take();
    file.Close().Take();
    if (sized) return sized;
    return size == 0 ? QERR::FileNotFound : QERR::Success;
}

class CExchangeFile {
public:
    explicit CExchangeFile(std::u16string path) : m_path(std::move(path)) {}
    bool Write(const WCHAR* key, const std::u16string& value) const {
        return WritePrivateProfileStringW(kSection, key, value.c_str(), m_path.c_str()) != FALSE;
    }
    std::u16string Read(const WCHAR* key, DWORD chars) const {
        std::u16string value(chars + 1, u'\0');
        const DWORD length = GetPrivateProfileStringW(kSection, key, u"", value.data(), chars + 1, m_path.c_str());
        value.resize(length);
        return value;
    }

private:
    std::u16string m_path;
};

// Waits on the thread's queue without spinning: message 0x402 or the
// Escape key down finishes, a key-up of Escape cancels, the helper's end
// finishes. Only those messages are taken off the queue.
EWaitEnd WaitForHelper(HANDLE program) {
    for (;;) {
        MSG message{};
        if (PeekMessageW(&message, nullptr, kHelperFinished, kHelperFinished, PM_REMOVE)) return EWaitEnd::Finished;
        if (GetAsyncKeyState(VK_ESCAPE) < 0) return EWaitEnd::Finished;
        if (PeekMessageW(&message, nullptr, WM_KEYUP, WM_KEYUP, PM_NOREMOVE) && message.wParam == VK_ESCAPE) {
            PeekMessageW(&message, nullptr, WM_KEYUP, WM_KEYUP, PM_REMOVE);
            return EWaitEnd::Cancelled;
        }
        if (program && WaitForSingleObject(program, 0) == WAIT_OBJECT_0) return EWaitEnd::Finished;
        MsgWaitForMultipleObjects(program ? 1 : 0, &program, FALSE, INFINITE, QS_KEY | QS_POSTMESSAGE);
    }
}

struct CProgramHandle {
    HANDLE handle = nexa::TakeStartedProgram();
    ~CProgramHandle() {
        if (handle) CloseHandle(handle);
    }
};

// Points the request at the helper's metafile for one decode, then gives
// the request back what it had.
class CRequestOnMetafile {
public:
    CRequestOnMetafile(tSFILEREQUEST& request, const std::u16string& metafile)
        : m_request(request), m_storage(request.dwStorageKind), m_owns(request.dwOwnsFile), m_file(request.pFile),
          m_metafile(metafile.c_str()) {
        std::memcpy(m_path, request.szPath, sizeof m_path);
        std::memset(request.szPath, 0, sizeof request.szPath);
        std::memcpy(request.szPath, metafile.data(), metafile.size() * sizeof(WCHAR));
        request.dwStorageKind = eStorageDisk;
        request.dwOwnsFile = 1;
        request.pFile = &m_metafile;
    }
    ~CRequestOnMetafile() {
        m_metafile.Close().Take();
        std::memcpy(m_request.szPath, m_path, sizeof m_path);
        m_request.dwStorageKind = m_storage;
        m_request.dwOwnsFile = m_owns;
        m_request.pFile = m_file;
    }
    CRequestOnMetafile(const CRequestOnMetafile&) = delete;
    CRequestOnMetafile& operator=(const CRequestOnMetafile&) = delete;

    // Opens and closes the file, trying again for a second while the helper may still hold it.
    bool Reachable() {
        const ULONGLONG first = GetTickCount64();
        for (;;) {
            if (m_metafile.Open(vcQFile::modeRead).Take() == QERR::Success) {
                m_metafile.Close().Take();
                return true;
            }
            if (GetTickCount64() - first >= kReopenMilliseconds) return false;
            Sleep(10);
        }
    }

private:
    tSFILEREQUEST& m_request;
    WCHAR m_path[sizeof(tSFILEREQUEST::szPath) / sizeof(WCHAR)];
    uint32_t m_storage, m_owns;
    vcQFile* m_file;
    CQFileDisk m_metafile;
};

ULONGLONG FileSize(const std::u16string& path) {
    CQFileDisk file(path.c_str());
    ULONGLONG size = 0;
    if (file.Open(vcQFile::modeRead).Take() == QERR::Success) {
        file.GetSize(size).Take();
        file.Close().Take();
    }
    return size;
}

}  // namespace

CErrorAutoThrow CFileFormat::Decode16BitMSFilter(tSFILEREQUEST* request) {
    if (!IsWellFormedRequest(request)) return QERR::InvalidArgument;
    return nexa::Guarded(nexa::kDecodeFailures, [&]() -> CErrorAutoThrow {
        SConduit* conduit = request->pConduit;
        uint32_t format = 0;
        GetFileFormat(conduit, &format).ThrowIfError();
        const bool showOptions = Ask<CONDUIT_CB_ShowImportOptions>(conduit);

        // Only a path the module made is ever opened or deleted as the metafile.
        officefilter::CTemporaryFile metafile;
        std::u16string helper, exchangePath;
        {
            nexa::formats::CScopedLock lock(*this);
            if (!lock.Locked()) return QERR::OutOfMemory;
            if (!m_pAppHook) return QERR::InvalidArgument;
            HelperPath(*m_pAppHook, kHelperProgram, helper).ThrowIfError();
            HelperPath(*m_pAppHook, kExchangeFile, exchangePath).ThrowIfError();
            const tMSIFMTDATA* record = GetMSIFilterByQID(EQiroFileFormats(format));
            if (!record) return QERR::InvalidArgument;
            std::u16string filterPath, filePath;
            if (!ShortPath(officefilter::FilterModulePath(*record).c_str(), filterPath) ||
                !ShortPath(request->szPath, filePath))
                return QERR::InvalidArgument;
            if (const QiroErrorCode usable = CheckHelperProgram(helper)) return usable;
            if (!metafile.Make()) return QERR::HelperNotStarted;
            const CExchangeFile exchange(exchangePath);
            const bool written = exchange.Write(u"MetaFile", nexa::Utf8ToUtf16(metafile.Path())) &&
                                 exchange.Write(u"Open", filePath) && exchange.Write(u"Filter", filterPath) &&
                                 exchange.Write(u"Options", showOptions ? u"1" : u"0") &&
                                 exchange.Write(u"Hwnd", nexa::Format(u"%llu", static_cast<unsigned long long>(uintptr_t(request->hwndOwner)))) &&
                                 exchange.Write(u"RetVal", u"");
            if (!written) return QERR::HelperNotStarted;
        }

        const std::optional<std::string> program = officefilter::AnsiPath(helper.c_str());
        if (!program) return QERR::InvalidArgument;
        if (WinExec(program->c_str(), SW_HIDE) < 32) return QERR::HelperNotStarted;
        const CProgramHandle started;
        if (WaitForHelper(started.handle) == EWaitEnd::Cancelled) return QERR::Cancelled;

        const CExchangeFile exchange(exchangePath);
        const int retVal = std::atoi(nexa::Utf16ToUtf8(exchange.Read(u"RetVal", kRetValChars)).c_str());
        if (retVal != 0) return QiroErrorCode(retVal & 0xFFFF);
        const std::u16string named = exchange.Read(u"MetaFile", kShortPathChars);
        const std::u16string made = nexa::Utf8ToUtf16(metafile.Path());
        // Another file named, or nothing written there, is no picture.
        if (named != made || FileSize(made) == 0) return QERR::FilterUnusable;
        if (made.size() >= kFileRequestPathChars) return QERR::InvalidArgument;
        if (!m_pImageCodec) return QERR::InvalidArgument;
        CRequestOnMetafile pointed(*request, made);
        if (!pointed.Reachable()) return QERR::OpenFailed;
        return nexa::Guarded(nexa::kDecodeFailures, [&] { return m_pImageCodec->Decode(request); });
    });
}
