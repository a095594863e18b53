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
#include "ImageFitting.h"
#include "QRowIterator.h"
#include "QStatusControl.h"

struct IImageCodec;
struct SThumbnailSpecs;
struct SEncodeParms;
class vcFileFmtAppHook;

// Resolution units of SetDIBPixelMetrics.
enum EMetricLabel : int32_t {
    eMetricPerInch = 1,
    eMetricPerCentimetre = 2,
};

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

    // Makes the image what the target format of parms can hold, asking
    // yes/no where that loses information (No: 100). An attached result is
    // the image to save; an unattached one means the source as it is.
    CErrorAutoThrow PrepImage(bool ask, bool merging, SDimension size, unsigned short bits, bool grey,
                              SEncodeParms* parms, const CRowIterator& source, CRowIterator& result,
                              unsigned long alphas, CStatusControl* status, bool featureFlag, bool exifFlag,
                              bool rasterFlag);
    // The texts of the non-zero string IDs, one after the other, in a Yes/No
    // box; No gives 100.
    CErrorAutoThrow AskQuestion(unsigned int first, unsigned int second = 0, unsigned int third = 0);
    // A thumbnail of at most width x height in bits 8 or 24; the values
    // receive what was made.
    CErrorAutoThrow MakeThumbnail(const CRowIterator& source, CRowIterator& result, unsigned short* bits,
                                  LONG* width, LONG* height);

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
    CErrorAutoThrow DecodeNativeMSFilter(tSFILEREQUEST* request);
    CErrorAutoThrow Decode16BitMSFilter(tSFILEREQUEST* request);
    CErrorAutoThrow DecodeExternalFormat(tSFILEREQUEST* request, FMTDATA_LIST* format);
    CErrorAutoThrow GetInfoExternalFormat(tSFILEREQUEST* request, FMTDATA_LIST* format);
    CErrorAutoThrow EncodeExternalFormat(tSFILEREQUEST* request, FMTDATA_LIST* format);

    // Save preparation of the codec's formats, by the target's rule.
    CErrorAutoThrow PrepInternalFormat(bool ask, bool merging, SDimension size, unsigned short bits, bool grey,
                                       SEncodeParms* parms, const CRowIterator& source, CRowIterator& result,
                                       unsigned long alphas, CStatusControl* status, bool featureFlag,
                                       bool exifFlag, bool rasterFlag);
    CErrorAutoThrow DecreaseTo8BPC(const CRowIterator& source, CRowIterator& result, CStatusControl* status);
    CErrorAutoThrow DecreaseColorsTo256(bool octree, const CRowIterator& source, CRowIterator& result,
                                        CStatusControl* status);
    CErrorAutoThrow SetDIBPixelMetrics(CComQIPtr<IBinAccessor>& dib, EMetricLabel unit, double value);

    // Fitting an image to a plug-in format's depths and sizes.
    CErrorAutoThrow AskQuestion(const CString& text);
    CErrorAutoThrow AskUser(BPPAdjustOp op, bool sizeChange);
    CErrorAutoThrow DetermineDIBBitDepthChanges(const FormatBPPCapabilities& caps, unsigned short bits, bool grey,
                                                BPPAdjustOp& op);
    CErrorAutoThrow DetermineDIBSizeChanges(const FormatSizeCapabilities& caps, const SIZE& size, bool& changed,
                                            SIZE& newSize);
    CErrorAutoThrow AdjustDIB(CStatusControl* status, FormatBPPCapabilities& bppCaps,
                              FormatSizeCapabilities& sizeCaps, bool ask, const CRowIterator& source,
                              CRowIterator& result);
    CErrorAutoThrow AdjustDIBBitDepth(CStatusControl* status, BPPAdjustOp op, bool ask, const CRowIterator& source,
                                      CRowIterator& result);
    CErrorAutoThrow AdjustDIBSize(CStatusControl* status, const SIZE& size, bool ask, const CRowIterator& source,
                                  CRowIterator& result);
    CErrorAutoThrow PrepExternalFormat(bool ask, bool merging, FMTDATA_LIST* record, const CRowIterator& source,
                                       CRowIterator& result, unsigned long alphas, CStatusControl* status);

private:
    // An information read of the file as `format` through a flat read
    // conduit: the format the read ends with, 0 when it fails.
    EQiroFileFormats TrialInformationRead(const WCHAR* path, EQiroFileFormats format);

    vcFileFmtAppHook* m_pAppHook = nullptr;
    IImageCodec* m_pImageCodec = nullptr;
    SColorSpecRGB m_colorSpecRGB{};
    CIXCriticalSection m_importLock;
};
