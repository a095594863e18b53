// CFileFormat: one format list (the read list or the write list) together
// with the dispatcher that fills request records, opens their file objects
// and hands decodes and encodes to the module that owns the format.
#pragma once
#include "FileFormatList.h"
#include "FileRequest.h"
#include "NexaErrorCodes.h"
#include "NexaFileUtilExport.h"
#include "afxmt.h"
#include "atlbase.h"
#include "ColorSpec.h"
#include "CommandExecutionContext.h"

struct IImageCodec;
struct SThumbnailSpecs;
struct SEncodeParms;
class vcFileFmtAppHook;

// A critical section that counts the callers inside it.
class CIXCriticalSection final : public CCriticalSection {
public:
    CIXCriticalSection();
    BOOL Lock() override;
    BOOL Unlock() override;
    LONG GetLockCount() const { return m_lockCount; }

private:
    LONG m_lockCount = 0;
};

// Characters of each of a format's user extension lists, the NUL included.
constexpr int kUserExtensionListCapacity = 512;

class NEXAFILEUTIL_API CFileFormat : public CFileFormatList {
public:
    CFileFormat();
    ~CFileFormat() override;

    // 101 when either is null.
    CErrorAutoThrow Initialize(vcFileFmtAppHook* hook, IImageCodec* codec);
    vcFileFmtAppHook* GetAppHook() const { return m_pAppHook; }

    CErrorAutoThrow InitializeFileRequest(tSFILEREQUEST* request, SConduit* conduit, SThumbnailSpecs* specs);
    CErrorAutoThrow InitFileForRead(tSFILEREQUEST* request);
    CErrorAutoThrow InitFileForWrite(tSFILEREQUEST* request);
    CErrorAutoThrow DecodeImage(tSFILEREQUEST* request, bool unused);
    CErrorAutoThrow EncodeImage(tSFILEREQUEST* request);
    void CleanupFile(tSFILEREQUEST* request, CComPtr<ICommandExecutionContext> context);
    CErrorAutoThrow GetImageInfo(tSFILEREQUEST* request, bool identify);
    CErrorAutoThrow IsRawActive(bool& active);
    CErrorAutoThrow LUMVersion(tSFILEREQUEST* request, int* version);

    // Reads the stored encode options (persist), runs the format's save-option
    // dialog (showDialog) and stores the answer after OK with persist.
    CErrorAutoThrow GetFormatSaveOptions(EQiroFileFormats format, SEncodeParms* parms, const WCHAR* base,
                                         bool showDialog, bool showExtraButton, bool persist);

    // As the list's identification, with the drop-file dialog for an empty
    // file whose format is known and a trial read of WPG files.
    EQiroFileFormats IdentifyFile(const WCHAR* path, EQiroFileFormats hint) override;
    using CFileFormatList::IdentifyFile;

    // The user's extension lists of a format in the host profile (section
    // "FileExtensions", value "preferred;user"). Buffers hold 512 characters;
    // a longer list is cut after its last whole item. 101 without a hook.
    CErrorAutoThrow ReadUserExtensions(const WCHAR* key, WCHAR* preferred, WCHAR* user);
    CErrorAutoThrow WriteUserExtensions(const WCHAR* key, const WCHAR* preferred, const WCHAR* user);

    CIXCriticalSection& GetImportLock() { return m_importLock; }
    // The facade lets its codec go: the list forgets it.
    void DetachCodec();

protected:
    CErrorAutoThrow DecodeInternalFormat(tSFILEREQUEST* request, bool fallback);
    CErrorAutoThrow EncodeInternalFormat(tSFILEREQUEST* request);
    CErrorAutoThrow GetDecodeSettings(EQiroFileFormats format, tSFILEREQUEST* request);

    // Roads to the office import filters and to the plug-in formats.
    CErrorAutoThrow DecodeMSImportFormat(tSFILEREQUEST* request);
    CErrorAutoThrow GetInfoMSImportFormat(tSFILEREQUEST* request);
    CErrorAutoThrow DecodeExternalFormat(tSFILEREQUEST* request, FMTDATA_LIST* format);
    CErrorAutoThrow GetInfoExternalFormat(tSFILEREQUEST* request, FMTDATA_LIST* format);
    CErrorAutoThrow EncodeExternalFormat(tSFILEREQUEST* request, FMTDATA_LIST* format);

private:
    // An information read of the file as `format` through a flat read
    // conduit: the format the read ends with, 0 when it fails.
    EQiroFileFormats TrialInformationRead(const WCHAR* path, EQiroFileFormats format);

    vcFileFmtAppHook* m_pAppHook = nullptr;
    IImageCodec* m_pImageCodec = nullptr;
    SColorSpecRGB m_colorSpecRGB{};
    CIXCriticalSection m_importLock;
};
