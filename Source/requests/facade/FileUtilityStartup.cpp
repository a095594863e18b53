// Start-up and shut-down of the facade. Initialize loads the image-formats
// module ("NexaImageFormats", else "NexaImageFormatsLUM") from this module's
// folder, or with the user interface on from the executable's, takes its
// codec from the exported GetImageCodec or else builds the built-in codec,
// starts it, and hands the hook and the codec to both lists. A module that
// is not there is no error. TerminateFormats shuts the codec down, releases
// it, unloads the module and ends the plug-in coder; a second call finds
// nothing to do.
#include <cstdlib>
#include <cstring>
#include "FileUtility.h"
#include "imaging/codec/GdiplusCodec.h"
#include "requests/support/PathHelpers.h"
#include "requests/startup/QiroFileUtilApp.h"
#include "requests/dispatch/DroppedResult.h"
#include "requests/support/QiroTrace.h"
#include "XMPMetadataLib.h"
#include "winbase.h"
#include "winfind.h"
#include "requests/support/OperationGuard.h"
#include "requests/plugins/PluginCoder.h"

namespace {

constexpr const WCHAR* kImageFormats = u"NexaImageFormats";
constexpr const WCHAR* kImageFormatsFallback = u"NexaImageFormatsLUM";
constexpr const WCHAR* kDeveloperFolder = u"..\\..\\..\\..\\RaridoVozu\\Bin\\x64\\Release\\";
constexpr DWORD kModulePathChars = 513;

typedef QiroErrorCode (*PFNGetImageCodec)(IImageCodec** codec);

// The developer build's folder is searched only when the setting asks for it.
bool DeveloperFolderAllowed() {
    const char* setting = std::getenv("NEXA_ALLOW_DEV_FOLDER");
    return setting && std::strcmp(setting, "1") == 0;
}

CString FolderOfModule(HMODULE module) {
    WCHAR path[kModulePathChars] = {};
    GetModuleFileNameW(module, path, kModulePathChars);
    path[kModulePathChars - 1] = 0;
    return GetPathFolder(CString(path));
}

}  // namespace

CErrorAutoThrow CFileUtility::Initialize(vcFileFmtAppHook* hook, ICommandExecutionContext* context,
                                         VQGLObjectFactory* objects, VQGLPropertyFactory* properties,
                                         VQGLValueFactory* values) {
    return nexa::Guarded(nexa::kOpenFailures, [&]() -> CErrorAutoThrow {
        if (!hook) return QERR::InvalidArgument;
        // Every step runs; a failing codec export is answered at the end.
        const QiroErrorCode formats = InitializeFormats().Take();
        TraceDropped(u"CFileUtility::Initialize", u"read list", m_readFormats.Initialize(hook, m_spImageCodec));
        TraceDropped(u"CFileUtility::Initialize", u"write list", m_writeFormats.Initialize(hook, m_spImageCodec));
        if (context != m_spContext.p) m_spContext = context;
        m_pObjectFactory = objects;
        m_pPropertyFactory = properties;
        m_pValueFactory = values;
        CXMPMetadataLib::Init();
        return formats;
    });
}

CErrorAutoThrow CFileUtility::InitializeFormats() {
    return nexa::Guarded(nexa::kOpenFailures, [&]() -> CErrorAutoThrow {
        TraceDropped(u"CFileUtility::InitializeFormats", kImageFormats, LoadFileFormatModule(kImageFormats));
        if (!m_hImageFormats)
            TraceDropped(u"CFileUtility::InitializeFormats", kImageFormatsFallback,
                         LoadFileFormatModule(kImageFormatsFallback));
        // The built-in codec stands in when the export fails, and is started all the same.
        QiroErrorCode result = CreateImageCodec().Take();
        if (m_spImageCodec) {
            const QiroErrorCode started = m_spImageCodec->Initialize().Take();
            if (result == QERR::Success) result = started;
        }
        return result;
    });
}

CString CFileUtility::ImageFormatsFolder() const {
    if (!m_bUserInterface) {
        CString folder = FolderOfModule(QiroModuleInstance());
        AddTrailingBackslashCString(folder);
        return folder;
    }
    CString executable = FolderOfModule(nullptr);
    if (DeveloperFolderAllowed() && !executable.IsEmpty()) {
        CString base = executable;
        if (base.GetLength() > 1 && (base[base.GetLength() - 1] == u'\\' || base[base.GetLength() - 1] == u'/'))
            base.Truncate(base.GetLength() - 1);
        const CString developer = ResolveRelativePath(CString(kDeveloperFolder), base);
        if (GetFileAttributesW(developer) != INVALID_FILE_ATTRIBUTES) return developer;
    }
    AddTrailingBackslashCString(executable);
    return executable;
}

CErrorAutoThrow CFileUtility::LoadFileFormatModule(const WCHAR* name) {
    if (m_hImageFormats || !name) return QERR::Success;
    const CString folder = ImageFormatsFolder();
    if (folder.IsEmpty()) return QERR::Success;
    CString path = folder + name + u".dll";
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(path, &found);
    if (search == INVALID_HANDLE_VALUE) return QERR::Success;
    FindClose(search);
    const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
    m_hImageFormats = LoadLibraryW(path);
    SetErrorMode(previous);
    if (!m_hImageFormats) return QERR::HelperNotStarted;
    return QERR::Success;
}

CErrorAutoThrow CFileUtility::CreateImageCodec() {
    if (m_spImageCodec) return QERR::Success;
    QiroErrorCode result = QERR::Success;
    if (m_hImageFormats) {
        if (auto getCodec = reinterpret_cast<PFNGetImageCodec>(
                reinterpret_cast<void*>(GetProcAddress(m_hImageFormats, "GetImageCodec")))) {
            RTRACE_INFO(u"CFileUtility::CreateImageCodec")(u"CFileUtility::CreateImageCodec\n");
            IImageCodec* codec = nullptr;
            result = getCodec(&codec);
            m_spImageCodec.Attach(codec);
        }
    }
    if (result != QERR::Success || !m_spImageCodec) {
        IImageCodec* builtIn = new (std::nothrow) CGdiplusCodec();
        if (!builtIn) throw CQException(QERR::OutOfMemory);
        m_spImageCodec = builtIn;
    }
    return result;
}

CErrorAutoThrow CFileUtility::TerminateFormats() {
    return nexa::Guarded(nexa::kOpenFailures, [&]() -> CErrorAutoThrow {
        if (m_spImageCodec) {
            RTRACE_INFO(u"CFileUtility::TerminateFormats")(u"CFileUtility::m_spImageCodec->Shutdown\n");
            // A failing shut-down still lets the codec go.
            CErrorAutoThrow shutdown = nexa::Guarded(nexa::kOpenFailures, [&] { return m_spImageCodec->Shutdown(); });
            TraceDropped(u"CFileUtility::TerminateFormats", u"Shutdown", shutdown);
            // The lists hold the codec without a reference: they forget it first.
            m_readFormats.DetachCodec();
            m_writeFormats.DetachCodec();
            m_spImageCodec.Release();
        }
        if (m_hImageFormats) {
            RTRACE_INFO(u"CFileUtility::TerminateFormats")(u"CFileUtility::TerminateFormat\n");
            FreeLibrary(m_hImageFormats);
            m_hImageFormats = nullptr;
        }
        DestroyPluginCoder();
        return QERR::Success;
    });
}
