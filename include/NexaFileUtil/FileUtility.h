// CFileUtility: the module's front door behind IFileUtility. It owns the
// read list and the write list, the image codec and the image-formats
// module, and keeps the host's settings (placement, RAW parameters,
// language, document factories) between requests.
#pragma once
#include "CommandExecutionContext.h"
#include "FileFormat.h"
#include "IFileUtility.h"
#include "IImageCodec.h"
#include "NexaUnknown.h"
#include "NexaFileUtilExport.h"
#include "QColorRef.h"
#include "atlbase.h"

class CFileFormatOptions;
class CFlatReadConduit;
class CGraphicReadConduit;
class CGraphicWriteConduit;
class CStatusControl;
struct INexaCommand;

class NEXAFILEUTIL_API CFileUtility final : public TUnknownImpl<CFileUtility, IFileUtility> {
    NEXA_BEGIN_INTERFACE_TABLE(CFileUtility)
    NEXA_INTERFACE_ENTRY(IID_IFileUtility, IFileUtility)
    NEXA_END_INTERFACE_TABLE()

public:
    explicit CFileUtility(bool userInterface);
    ~CFileUtility() override;
    CFileUtility(const CFileUtility&) = delete;
    CFileUtility& operator=(const CFileUtility&) = delete;

    // The process-wide instance.
    static CErrorAutoThrow CreateSingleton(bool userInterface);
    // Raises CQException 110 when there is none.
    static CFileUtility& Instance();
    static bool InstanceExists();
    static void DeleteSingleton();
    // A separate instance with the user interface on, one reference for the caller.
    static HRESULT CreateInstance(IFileUtility** instance);
    static CFileUtility* sm_pInstance;

    // IFileUtility
    CErrorAutoThrow Initialize(vcFileFmtAppHook* hook, ICommandExecutionContext* context, VQGLObjectFactory* objects,
                               VQGLPropertyFactory* properties, VQGLValueFactory* values) override;
    CErrorAutoThrow ConfigureFormats(unsigned short* ids, LONG count, VNexaBranding* branding) override;
    CErrorAutoThrow ConfigurePluginFormats(ICommandExecutionContext* context) override;
    CErrorAutoThrow ResetFormats() override;
    CErrorAutoThrow TerminateFormats() override;
    CFileFormat* GetReadFormats() override { return &m_readFormats; }
    CFileFormat* GetWriteFormats() override { return &m_writeFormats; }
    CErrorAutoThrow GetFormatDesc(SFormatDesc* desc, SEncodeParms* parms) override;
    CErrorAutoThrow GetFormatDesc(EQiroFileFormats format, WCHAR* text) override;
    bool GetFormatReadSupport(EQiroFileFormats format) override;
    bool GetFormatWriteSupport(EQiroFileFormats format) override;
    EQiroFileFormats IdentifyFile(const WCHAR* path, EQiroFileFormats hint) override;
    CErrorAutoThrow OpenImageInfo(const WCHAR* path, SImageInfo& info, EQiroFileFormats format, CStatusControl* status,
                                  bool metadata, bool exif) override;
    CErrorAutoThrow OpenImageThumbnail(const WCHAR* path, const SDibSpecs& specs, CRowIterator& raster,
                                       SImageInfo& info, EQiroFileFormats format, CStatusControl* status) override;
    CErrorAutoThrow OpenImageFlat(const WCHAR* path, CRowIterator& image, EQiroFileFormats format,
                                  SEncodeParms* parms, SImageInfo* info, bool silent, CStatusControl* status,
                                  const WCHAR* title, bool fastSmall, bool rawUnprocessed, bool metadata) override;
    CErrorAutoThrow OpenImageFlatMem(vcQFile* file, CRowIterator& image, EQiroFileFormats format, SEncodeParms* parms,
                                     SImageInfo* info, CStatusControl* status, const WCHAR* title) override;
    CErrorAutoThrow OpenImageGraphic(const WCHAR* path, IQGLGraphic* document, VQGLObjectFactory* objects,
                                     VQGLPropertyFactory* properties, VQGLValueFactory* values,
                                     CStatusControl* status, const WCHAR* title, HWND owner, EQiroFileFormats format,
                                     SEncodeParms* parms, bool alpha, bool silent, bool fastSmall, bool reslock,
                                     bool rawUnprocessed, bool commandQueue) override;
    CErrorAutoThrow OpenImageGraphicMem(vcQFile* file, IQGLGraphic* document, VQGLObjectFactory* objects,
                                        VQGLPropertyFactory* properties, VQGLValueFactory* values,
                                        CStatusControl* status, const WCHAR* title, EQiroFileFormats format,
                                        SEncodeParms* parms, bool alpha) override;
    CErrorAutoThrow OpenShapesLibrary(const WCHAR* path, IQGLGraphic* document, VQGLObjectFactory* objects,
                                      VQGLPropertyFactory* properties, VQGLValueFactory* values,
                                      CStatusControl* status, const WCHAR* title, SEncodeParms* parms) override;
    CErrorAutoThrow OpenVornelInfoThumb(const WCHAR* path, const SDibSpecs& specs, CRowIterator& raster,
                                        SImageInfo& info, EQiroFileFormats format, CStatusControl* status) override;
    CErrorAutoThrow OpenBrushFile(const WCHAR* path, CRowIterator& image, SBrushData& brush, CStatusControl* status,
                                  const WCHAR* title) override;
    CErrorAutoThrow SaveImageGraphic(const WCHAR* path, IQGLGraphic* document, VQGLObjectFactory* objects,
                                     SEncodeParms* parms, SThumbnailSpecs* specs, CStatusControl* status,
                                     const WCHAR* title, bool askQuestions) override;
    CErrorAutoThrow SaveImageGraphicMem(vcQFile* file, IQGLGraphic* document, VQGLObjectFactory* objects,
                                        SEncodeParms* parms, SThumbnailSpecs* specs, CStatusControl* status,
                                        const WCHAR* title, bool askQuestions) override;
    CErrorAutoThrow SaveImageFlat(const WCHAR* path, CRowIterator& image, SEncodeParms* parms, SThumbnailSpecs* specs,
                                  SImageInfo* info, CStatusControl* status, const WCHAR* title,
                                  bool askQuestions) override;
    CErrorAutoThrow SaveImageFlatMem(vcQFile* file, CRowIterator& image, CRowIterator* alpha, SEncodeParms* parms,
                                     SThumbnailSpecs* specs, SImageInfo* info, CStatusControl* status,
                                     const WCHAR* title, bool askQuestions) override;
    CErrorAutoThrow SaveVornelDataOnly(const WCHAR* path, SEncodeParms& parms, CStatusControl* status,
                                       const WCHAR* title) override;
    CErrorAutoThrow SaveVornelGraphic(const WCHAR* path, IQGLGraphic* document, VQGLObjectFactory* objects,
                                      SEncodeParms* parms, SThumbnailSpecs* specs, CStatusControl* status,
                                      const WCHAR* title) override;
    CErrorAutoThrow SaveBrushFile(const WCHAR* path, CRowIterator& image, const SBrushData& brush,
                                  CStatusControl* status, const WCHAR* title) override;
    CErrorAutoThrow TransformFile(const WCHAR* path, EFileTransform transform) override;
    CErrorAutoThrow UpdateMetadata(const WCHAR* path, const COleDateTime* date, CIPTC* iptc,
                                   EQiroFileFormats format) override;
    CErrorAutoThrow UpdateMetadataEx(const WCHAR* path, const COleDateTime* date, CComQIPtr<IBinAccessor> exif,
                                     CIPTC* iptc, EQiroFileFormats format) override;
    CErrorAutoThrow GetFileNameFormatter(IFileNmFmt** formatter) override;
    CErrorAutoThrow ResetReplaceFont() override;
    CErrorAutoThrow GetRawParameters(double& scale, int& valueA, int& valueB, SQRECT& rect, bool& flag1,
                                     bool& flag2) override;
    CErrorAutoThrow SetRawParameters(double& scale, int& valueA, int& valueB, SQRECT& rect, bool& flag1,
                                     bool& flag2) override;
    CErrorAutoThrow GetAutoRotatePreference(bool& autoRotate) override;
    CErrorAutoThrow GetGradientDecoder(IGradientDecoder** decoder) override;
    CErrorAutoThrow GetGradientEncoder(IGradientEncoder** encoder) override;
    CErrorAutoThrow InitPluginCmd(ICommandExecutionContext* context) override;
    CErrorAutoThrow ExitPluginCmd() override;
    CErrorAutoThrow GetPluginCmdParams(IParameterRepository** parameters) override;
    CErrorAutoThrow SetPluginCmdParams(IParameterRepository* parameters) override;
    CErrorAutoThrow SetDefaultThumbnailSpecs(SThumbnailSpecs* specs, EQPixelFormat pixelFormat) override;
    CErrorAutoThrow GetPlacement(SQRECT& rect, bool& flag) override;
    CErrorAutoThrow SetPlacement(SQRECT& rect, bool& flag) override;
    CErrorAutoThrow GetLUMFileVersion(tSFILEREQUEST* request, int32_t* version) override;
    ECurrentLanguage GetCurrentLanguage() override { return m_currentLanguage; }
    bool IsRawActive() override;
    CErrorAutoThrow SetCurrentLanguage(ECurrentLanguage language) override;
    CErrorAutoThrow GetAutoPreserveFile(const WCHAR* path, CAutoPreserveFile** preserve, bool capture) override;
    bool IsRawFile(const WCHAR* path) override;
    void ResetVKRJsonPath() override { m_rawJsonPath.Empty(); }
    void SetVKRJsonPath(CString path) override { m_rawJsonPath = path; }
    CString GetVKRJsonPath() override { return m_rawJsonPath; }

    // What the facade holds, for the host and for diagnostics.
    IImageCodec* GetImageCodec() const { return m_spImageCodec; }
    HMODULE GetImageFormatsModule() const { return m_hImageFormats; }
    bool HasUserInterface() const { return m_bUserInterface; }
    const CString& GetAppName() const { return m_appName; }
    ICommandExecutionContext* GetExecutionContext() const { return m_spContext; }

protected:
    // Marks the format primary in both lists; 101 when neither holds it.
    CErrorAutoThrow MarkFormatAsPrimary(EQiroFileFormats format);

    // The request's path, title, application, format, window, instance,
    // storage kind and status control. A path longer than the request's
    // field is refused (101), never cut.
    CErrorAutoThrow SetCommonRequestAttributes(tSFILEREQUEST* request, const CString& path, EQiroFileFormats format,
                                               HWND window, HINSTANCE instance, const WCHAR* appName,
                                               CStatusControl* status, const WCHAR* title);

private:
    // The configuration tests reach the private steps through it.
    friend struct FileUtilityInternals;

    // Configuration of the two lists (one pass over the IDs; the second pass
    // reads the user's extension lists).
    CErrorAutoThrow ConfigureStandardFormats(unsigned short* ids, LONG count, bool readUserExtensions,
                                             VNexaBranding* branding);
    CErrorAutoThrow DefineImageFormat(EQiroFileFormats format, bool hasSaveOptions, bool readUserExtensions,
                                      FFMT_SUPPORT support);
    CErrorAutoThrow DefineFormat(EQiroFileFormats format, bool hasSaveOptions, bool readUserExtensions,
                                 FFMT_SUPPORT support);
    CErrorAutoThrow DefineDLLFormat(EQiroFileFormats format, FFMT_SUPPORT support, bool hasSaveOptions,
                                    bool readUserExtensions);
    CErrorAutoThrow DefineSvgFormat(EQiroFileFormats format, FFMT_SUPPORT support, bool hasSaveOptions,
                                    bool readUserExtensions);
    // The two above: the codec decides the lists; `honourPlain` takes the
    // filter string's plain flag.
    CErrorAutoThrow DefineCodecFormat(EQiroFileFormats format, bool hasSaveOptions, bool readUserExtensions,
                                      FFMT_SUPPORT support, bool honourPlain);
    CErrorAutoThrow AddFormat(CFileFormat* list, const WCHAR* filter, EQiroFileFormats format, FFMT_TYPE type,
                              FFMT_SUPPORT support, bool hasSaveOptions, bool readUserExtensions, const WCHAR* handle,
                              bool reserved, bool plain);
    CErrorAutoThrow AddDLLFormat(CFileFormat* list, const WCHAR* filter, EQiroFileFormats format,
                                 FFMT_SUPPORT support, bool hasSaveOptions, bool readUserExtensions);
    // A run-time ID from the texts' checksum, the first one neither list holds.
    EQiroFileFormats BuildOtherFormatQID(const WCHAR* description, const WCHAR* extensions);
    CErrorAutoThrow ConfigureExternalFormat(const WCHAR* description, const WCHAR* extensions, bool read, bool write,
                                            const WCHAR* handle);
    CErrorAutoThrow SetDescriptionForm(CFileFormatVirtualList::EDescriptionForm form, FFMT_SUPPORT support);
    // A plug-in's extensions, fields of 4 blank-padded characters, as a ";" list.
    static void PrepPluginFileExtensions(CString& list);
    // Registers the format one plug-in command serves; `found` once it has one to register.
    CErrorAutoThrow RegisterPluginCommand(INexaCommand* command, bool& found);

    CErrorAutoThrow InitializeFileRequest(tSFILEREQUEST* request, SConduit* conduit, SThumbnailSpecs* specs);
    // The common body of every save: the file object, the encode, clean-up.
    CErrorAutoThrow SaveImage(tSFILEREQUEST* request);
    // The write list's preparation without questions; a prepared image
    // replaces the caller's.
    CErrorAutoThrow PrepImage(SEncodeParms* parms, CRowIterator& image);
    CErrorAutoThrow PrepImage(bool ask, bool merging, SDimension size, unsigned short bits, bool grey,
                              SEncodeParms* parms, const CRowIterator& source, CRowIterator& result,
                              unsigned long alphas, CStatusControl* status);
    // The common body of every open: identification, open options, file
    // object, decode, clean-up and the format module's warnings.
    CErrorAutoThrow OpenImageFile(tSFILEREQUEST* request);
    void ShowOpenWarnings(const CFileFormatOptions& options);
    // OpenImageFile and the conduit's Finish, raising the first error.
    void ReadThroughConduit(tSFILEREQUEST* request, CFlatReadConduit& conduit);
    // Asks the host application for the document factories when none were
    // given, once: they are kept for every later read.
    void FetchDocumentFactories();
    CErrorAutoThrow InitializeFormats();
    CErrorAutoThrow LoadFileFormatModule(const WCHAR* name);
    CErrorAutoThrow CreateImageCodec();
    CString ImageFormatsFolder() const;
    CErrorAutoThrow GetPostScriptResourcesLocation(CString& location);
    // The layered open's steps around and after the decode.
    static constexpr WORD kHandBackCommand = 33733;
    static HWND ThreadMainWindow();
    // Takes the hand-back command when it is the first command waiting.
    static bool TakeQueuedHandBackCommand();
    void HandOffRawEdit(const WCHAR* path, IQGLGraphic* document, CGraphicReadConduit& conduit);
    void ResetExifOrientation(IQGLGraphic* document, const WCHAR* function);
    // Cancel in the hand-back warning raises 100.
    void HandBackCommand(const WCHAR* path, bool silent, bool removedCommand);
    static void OpenGraphicTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);
    CErrorAutoThrow AttachDepthMap(IQGLGraphic* document);
    // The layered saves' shared steps: the document's defaults when the
    // caller gives no encode parameters (110 for format 0) or thumbnail
    // record, and the save through the conduit (into `memory` when given).
    SEncodeParms* DocumentEncodeParms(IQGLGraphic* document, SEncodeParms* given, SEncodeParms* own);
    SThumbnailSpecs* DocumentThumbnailSpecs(IQGLGraphic* document, SThumbnailSpecs* given, SThumbnailSpecs* own);
    CErrorAutoThrow SaveThroughGraphicConduit(tSFILEREQUEST& request, CGraphicWriteConduit& conduit, const WCHAR* path,
                                              IQGLGraphic* document, VQGLObjectFactory* objects, SEncodeParms* parms,
                                              SThumbnailSpecs* specs, CStatusControl* status, const WCHAR* title,
                                              bool askQuestions, vcQFile* memory, SEncodeParms* ownParms,
                                              SThumbnailSpecs* ownSpecs);
    CFileFormatOptions* GetFileFmtOptions() const { return m_pFileFmtOptions; }
    void SetFileFmtOptions(CFileFormatOptions* options) { m_pFileFmtOptions = options; }

    SQRECT m_placement{};
    bool m_bPlacement = false;
    bool m_bRawFlag2 = true;
    bool m_bSilentOpen = false;
    CComPtr<ICommandExecutionContext> m_spContext;
    CFileFormat m_readFormats;
    CFileFormat m_writeFormats;
    CFileFormatOptions* m_pFileFmtOptions = nullptr;
    CString m_appName;
    HINSTANCE m_hInstance = nullptr;
    HWND m_hMainWnd = nullptr;
    VQGLObjectFactory* m_pObjectFactory = nullptr;
    VQGLPropertyFactory* m_pPropertyFactory = nullptr;
    VQGLValueFactory* m_pValueFactory = nullptr;
    uint16_t m_wImportFilterFlags = 0;
    double m_dRawScale = 0.0;
    int32_t m_nRawValueB = 0;
    int32_t m_nRawValueA = 0;
    bool m_bAutoRotate = false;
    ECurrentLanguage m_currentLanguage{};
    CComPtr<IImageCodec> m_spImageCodec;
    HMODULE m_hImageFormats = nullptr;
    bool m_bUserInterface;
    CString m_rawJsonPath;
};
