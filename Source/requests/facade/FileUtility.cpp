// The file-utility facade: its creation as the process-wide singleton or as
// a separate instance, its destruction, and the small operations that only
// keep or hand out settings and objects. Start-up and shut-down are in
// FileUtilityStartup.cpp; the requests in the files named after them.
#include "FileUtility.h"
#include <new>
#include "requests/support/AppHook.h"
#include "requests/support/CommandContext.h"
#include "CommandExecutionContext.h"
#include "EncodeParms.h"
#include "requests/dispatch/DialogRoads.h"
#include "LdStr.h"
#include "QFFStrings.h"
#include "requests/dispatch/DroppedResult.h"
#include "requests/support/QiroTrace.h"
#include "XMPMetadataLib.h"
#include "requests/registry/FormatTraits.h"
#include "afxwin.h"
#include "requests/support/OperationGuard.h"

// Keeps one reference-counted utility object reachable through a static pointer, and hands out
// independent ones to callers who ask for their own. An object made for a user interface also
// captures the host's name, instance handle and main window. Descriptions come from the string
// resources first and from the object's read and write format lists after that, while support
// queries go straight to the lists. The remaining calls mostly copy settings in and out of
// members, and the singleton must be created before Instance is called.
CFileUtility* CFileUtility::sm_pInstance = nullptr;

namespace {

// A description field holds 201 characters and a NUL, whatever the line's length.
constexpr size_t kDescriptionChars = 202;
// The field needs room for 202 characters, because its last one is written even for a short line.
// A line of 250 characters keeps its first 201.
void CopyDescription(WCHAR* field, const WCHAR* line) {
    wcsncpy16(field, line, kDescriptionChars - 1);
    field[kDescriptionChars - 1] = 0;
}

// QIDToIndex locks the list itself; an unmapped list lists nothing.
bool ListsFormat(CFileFormatList& list, EQiroFileFormats format) {
    // Index 0 means not listed, so a lookup that fails and leaves the index untouched also answers
    // false.
    uint16_t index = 0;
    list.QIDToIndex(format, &index).Take();
    return index != 0;
}

}  // namespace

CFileUtility::CFileUtility(bool userInterface) : m_bUserInterface(userInterface) {
    if (!userInterface) return;
    if (LPCWSTR name = AfxGetAppName()) m_appName = name;
    m_hInstance = AfxGetInstanceHandle();
    m_hMainWnd = MainWindowOfCurrentThread();
}

CFileUtility::~CFileUtility() {
    // A destructor lets nothing out.
    nexa::Quietly([&] {
        // The lists are emptied before the formats are terminated, and the metadata library goes
        // last. An error returned by TerminateFormats is only traced, so the library is still shut
        // down.
        m_readFormats.Reset();
        m_writeFormats.Reset();
        TraceDropped(u"CFileUtility::~CFileUtility", u"TerminateFormats", TerminateFormats());
        CXMPMetadataLib::Shutdown();
    });
}

CErrorAutoThrow CFileUtility::CreateSingleton(bool userInterface) {
    CFileUtility* instance = new (std::nothrow) CFileUtility(userInterface);
    if (!instance) return QERR::OutOfMemory;
    // This reference belongs to the static pointer. It is given back by DeleteSingleton or by the
    // next CreateSingleton.
    instance->AddRef();
    // A second call replaces the instance; the first one is released.
    CFileUtility* previous = sm_pInstance;
    // The new object is published before the old one is released, so code that runs during the old
    // one's destruction already finds the replacement.
    sm_pInstance = instance;
    if (previous) previous->Release();
    return QERR::Success;
}

CFileUtility& CFileUtility::Instance() {
    // A reference cannot be null, so a missing instance is raised as an error. Callers that are
    // unsure ask InstanceExists first.
    if (!sm_pInstance) throw CQException(QERR::MissingObject);
    return *sm_pInstance;
}

bool CFileUtility::InstanceExists() { return sm_pInstance != nullptr; }

void CFileUtility::DeleteSingleton() {
    CFileUtility* instance = sm_pInstance;
    // The pointer is cleared before the release, so nothing can reach the object while it is being
    // destroyed. A second call finds null and does nothing.
    sm_pInstance = nullptr;
    if (instance) instance->Release();
}

HRESULT CFileUtility::CreateInstance(IFileUtility** instance) {
    if (!instance) return E_POINTER;
    *instance = nullptr;
    return nexa::GuardedOr(E_OUTOFMEMORY, [&] {
        auto* created = new CFileUtility(true);
        // This reference passes to the caller, who must release it. The static pointer is not
        // involved.
        created->AddRef();
        *instance = created;
        return S_OK;
    });
}

CErrorAutoThrow CFileUtility::GetFormatDesc(SFormatDesc* desc, SEncodeParms* parms) {
    return nexa::Guarded(nexa::kOpenFailures, [&]() -> CErrorAutoThrow {
        if (!desc || !parms) return QERR::InvalidArgument;
        if (LoadQFFFormatDesc(desc, parms) == QERR::Success) return QERR::Success;
        // A list's line may be longer than the record's text field: it is cut to fit.
        WCHAR line[kDescriptionLineCapacity] = {};
        const EQiroFileFormats format = EQiroFileFormats(parms->formatId);
        CErrorAutoThrow listed = m_readFormats.QIDToIdString(format, line, false, nullptr);
        if (listed.IsError()) {
            listed.Take();
            // The read list's error has been taken, so a failure of both lists reports the write
            // list's error.
            listed = m_writeFormats.QIDToIdString(format, line, false, nullptr);
            if (listed.IsError()) return listed;
        }
        // The description ends at the first "* (", so "Photo* (*.ABC)" becomes "Photo".
        if (const WCHAR* cut = wcsstr16(line, u"* (")) line[cut - line] = 0;
        CopyDescription(desc->text, line);
        desc->fromList = 1;
        return QERR::Success;
    });
}

// The text buffer must hold 202 characters. The sources are tried in order: string resources, read
// list, write list, and finally a general string.
CErrorAutoThrow CFileUtility::GetFormatDesc(EQiroFileFormats format, WCHAR* text) {
    if (!text) return QERR::InvalidArgument;
    // Past the buffer check the answer is always success, whatever fails.
    nexa::Quietly([&] {
        SFormatDesc desc;
        std::memset(&desc, 0, sizeof desc);
        desc.size = sizeof desc;
        desc.request = 1;
        SEncodeParms parms;
        EncodeParmsInit(parms, format);
        if (LoadQFFFormatDesc(&desc, &parms) == QERR::Success) {
            CopyDescription(text, desc.text);
            return;
        }
        WCHAR line[kDescriptionLineCapacity] = {};
        if (m_readFormats.QIDToIdString(format, line, false, nullptr).Take() == QERR::Success ||
            m_writeFormats.QIDToIdString(format, line, false, nullptr).Take() == QERR::Success) {
            CopyDescription(text, line);
            return;
        }
        LdStr(2, text, 80);
    });
    return QERR::Success;
}

bool CFileUtility::GetFormatReadSupport(EQiroFileFormats format) { return ListsFormat(m_readFormats, format); }

bool CFileUtility::GetFormatWriteSupport(EQiroFileFormats format) { return ListsFormat(m_writeFormats, format); }

CErrorAutoThrow CFileUtility::GetFileNameFormatter(IFileNmFmt** formatter) {
    if (!formatter) return QERR::InvalidArgument;
    *formatter = nullptr;
    return NewFileNameFormatter(formatter);
}

CErrorAutoThrow CFileUtility::ResetReplaceFont() {
    return nexa::Guarded(nexa::kOpenFailures, [&]() -> CErrorAutoThrow {
        ForgetReplaceFont();
        return QERR::Success;
    });
}

CErrorAutoThrow CFileUtility::GetRawParameters(double& scale, int& valueA, int& valueB, SQRECT& rect, bool& flag1,
                                               bool& flag2) {
    scale = m_dRawScale;
    valueA = m_nRawValueA;
    valueB = m_nRawValueB;
    rect = m_placement;
    flag1 = m_bPlacement;
    flag2 = m_bRawFlag2;
    return QERR::Success;
}

CErrorAutoThrow CFileUtility::SetRawParameters(double& scale, int& valueA, int& valueB, SQRECT& rect, bool& flag1,
                                               bool& flag2) {
    m_dRawScale = scale;
    m_nRawValueA = valueA;
    m_nRawValueB = valueB;
    // The rectangle and its flag share their fields with SetPlacement, so whichever call comes
    // later wins, while the scale, the two values and the second flag are changed here alone.
    m_placement = rect;
    m_bPlacement = flag1;
    m_bRawFlag2 = flag2;
    return QERR::Success;
}

CErrorAutoThrow CFileUtility::GetPlacement(SQRECT& rect, bool& flag) {
    rect = m_placement;
    flag = m_bPlacement;
    return QERR::Success;
}

CErrorAutoThrow CFileUtility::SetPlacement(SQRECT& rect, bool& flag) {
    m_placement = rect;
    m_bPlacement = flag;
    return QERR::Success;
}

CErrorAutoThrow CFileUtility::GetAutoRotatePreference(bool& autoRotate) {
    autoRotate = m_bAutoRotate;
    return QERR::Success;
}

CErrorAutoThrow CFileUtility::SetCurrentLanguage(ECurrentLanguage language) {
    m_currentLanguage = language;
    return QERR::Success;
}

bool CFileUtility::IsRawActive() {
    // Starts as false, so a list that cannot answer counts as raw not being active.
    bool active = false;
    m_readFormats.IsRawActive(active).Take();
    return active;
}

// The answer comes from the traits of the format identified for the path, so it does not depend on
// whether raw reading is active.
bool CFileUtility::IsRawFile(const WCHAR* path) { return FormatHas(IdentifyFile(path, QFF_NONE), kFmtCameraRaw); }

CErrorAutoThrow CFileUtility::GetPostScriptResourcesLocation(CString& location) {
    location.Empty();
    if (!m_spContext) return QERR::Success;
    hostcontext::TouchPermissionTable(m_spContext);
    return QERR::Success;
}
