// The file-utility facade as the host sees it: every open, save, information,
// thumbnail, transform and metadata request, and the module's settings.
// Operations stand in their slot order.
#pragma once
#include <cstdint>
#include "EQiroFileFormats.h"
#include "FileTransform.h"
#include "NexaUnknown.h"
#include "NexaErrorCodes.h"
#include "NexaFileUtilExport.h"
#include "NexaMemory.h"
#include "afxstr.h"
#include "atlbase.h"
#include "windows.h"

// These types appear below only behind pointers or references, so naming them is enough and the
// header does not pull in their definitions. Types passed or returned by value, such as CString,
// need their full headers. Keep class and struct as in the definitions, because Microsoft's name
// mangling tells the two apart.
class CFileFormat;
class CRowIterator;
class CStatusControl;
class CAutoPreserveFile;
class COleDateTime;
class CIPTC;
class vcQFile;
class vcFileFmtAppHook;
class VNexaBranding;
class VQGLObjectFactory;
class VQGLPropertyFactory;
class VQGLValueFactory;
struct ICommandExecutionContext;
struct IParameterRepository;
struct IQGLGraphic;
struct IFileNmFmt;
struct IGradientDecoder;
struct IGradientEncoder;
struct SFormatDesc;
struct SEncodeParms;
struct SImageInfo;
struct SDibSpecs;
struct SThumbnailSpecs;
struct SBrushData;
struct SQRECT;
struct tSFILEREQUEST;
// The fixed underlying type makes these enums complete here, so they can be passed and returned by
// value. The defining header must repeat int32_t or the declarations conflict.
enum EQPixelFormat : int32_t;
enum ECurrentLanguage : int32_t;

NEXA_DECLARE_IID(IFileUtility, "{B015D004-43EF-4B8D-B587-B6E8CD24102C}");

// Callers reach each operation through its position in the virtual table, so inserting, removing
// or reordering one breaks binaries built against the old layout. No operation has default
// arguments, so a call must spell out the whole list.
struct NEXAFILEUTIL_API IFileUtility : IUnknown {
    virtual ~IFileUtility() = default;

    virtual CErrorAutoThrow Initialize(vcFileFmtAppHook* hook, ICommandExecutionContext* context,
                                       VQGLObjectFactory* objects, VQGLPropertyFactory* properties,
                                       VQGLValueFactory* values) = 0;
    // The count is the only length given for the array, so it must match the number of ids passed.
    virtual CErrorAutoThrow ConfigureFormats(unsigned short* ids, LONG count, VNexaBranding* branding) = 0;
    virtual CErrorAutoThrow ConfigurePluginFormats(ICommandExecutionContext* context) = 0;
    virtual CErrorAutoThrow ResetFormats() = 0;
    virtual CErrorAutoThrow TerminateFormats() = 0;
    // The pointer is the whole answer here: unlike the neighbouring operations, this one has no
    // error value to return beside it.
    virtual CFileFormat* GetReadFormats() = 0;
    virtual CFileFormat* GetWriteFormats() = 0;
    // The overloads are told apart by their arguments alone. The one that fills text receives no
    // buffer length, so the caller must provide the room: 202 characters are 404 bytes with
    // Windows' two-byte WCHAR.
    virtual CErrorAutoThrow GetFormatDesc(SFormatDesc* desc, SEncodeParms* parms) = 0;
    // `text` must hold 202 characters.
    virtual CErrorAutoThrow GetFormatDesc(EQiroFileFormats format, WCHAR* text) = 0;
    virtual bool GetFormatReadSupport(EQiroFileFormats format) = 0;
    virtual bool GetFormatWriteSupport(EQiroFileFormats format) = 0;
    // The format is the return value, so no separate error code reaches the caller, whereas
    // IImageCodec::Identify returns an error and gives the format through a reference.
    virtual EQiroFileFormats IdentifyFile(const WCHAR* path, EQiroFileFormats hint) = 0;
    virtual CErrorAutoThrow OpenImageInfo(const WCHAR* path, SImageInfo& info, EQiroFileFormats format,
                                          CStatusControl* status, bool metadata, bool exif) = 0;
    virtual CErrorAutoThrow OpenImageThumbnail(const WCHAR* path, const SDibSpecs& specs, CRowIterator& raster,
                                               SImageInfo& info, EQiroFileFormats format,
                                               CStatusControl* status) = 0;
    // Here info is a pointer, while OpenImageInfo takes a reference. The silent flag stands before
    // status, apart from the other three flags, so the argument order cannot be copied from
    // OpenImageGraphic.
    virtual CErrorAutoThrow OpenImageFlat(const WCHAR* path, CRowIterator& image, EQiroFileFormats format,
                                          SEncodeParms* parms, SImageInfo* info, bool silent,
                                          CStatusControl* status, const WCHAR* title, bool fastSmall,
                                          bool rawUnprocessed, bool metadata) = 0;
    virtual CErrorAutoThrow OpenImageFlatMem(vcQFile* file, CRowIterator& image, EQiroFileFormats format,
                                             SEncodeParms* parms, SImageInfo* info, CStatusControl* status,
                                             const WCHAR* title) = 0;
    // The list ends in six bools in a row, and the compiler accepts them in any order. For
    // example, false, false, true, false, false, false sets fastSmall alone, and rawUnprocessed is
    // the fifth, not the fourth.
    virtual CErrorAutoThrow OpenImageGraphic(const WCHAR* path, IQGLGraphic* document, VQGLObjectFactory* objects,
                                             VQGLPropertyFactory* properties, VQGLValueFactory* values,
                                             CStatusControl* status, const WCHAR* title, HWND owner,
                                             EQiroFileFormats format, SEncodeParms* parms, bool alpha, bool silent,
                                             bool fastSmall, bool reslock, bool rawUnprocessed,
                                             bool commandQueue) = 0;
    virtual CErrorAutoThrow OpenImageGraphicMem(vcQFile* file, IQGLGraphic* document, VQGLObjectFactory* objects,
                                                VQGLPropertyFactory* properties, VQGLValueFactory* values,
                                                CStatusControl* status, const WCHAR* title, EQiroFileFormats format,
                                                SEncodeParms* parms, bool alpha) = 0;
    virtual CErrorAutoThrow OpenShapesLibrary(const WCHAR* path, IQGLGraphic* document, VQGLObjectFactory* objects,
                                              VQGLPropertyFactory* properties, VQGLValueFactory* values,
                                              CStatusControl* status, const WCHAR* title, SEncodeParms* parms) = 0;
    // The parameter list is identical to that of OpenImageThumbnail, so calling one in place of
    // the other compiles without complaint.
    virtual CErrorAutoThrow OpenVornelInfoThumb(const WCHAR* path, const SDibSpecs& specs, CRowIterator& raster,
                                                SImageInfo& info, EQiroFileFormats format,
                                                CStatusControl* status) = 0;
    virtual CErrorAutoThrow OpenBrushFile(const WCHAR* path, CRowIterator& image, SBrushData& brush,
                                          CStatusControl* status, const WCHAR* title) = 0;
    // Unlike most of the open operations, the save operations take no EQiroFileFormats argument.
    virtual CErrorAutoThrow SaveImageGraphic(const WCHAR* path, IQGLGraphic* document, VQGLObjectFactory* objects,
                                             SEncodeParms* parms, SThumbnailSpecs* specs, CStatusControl* status,
                                             const WCHAR* title, bool askQuestions) = 0;
    virtual CErrorAutoThrow SaveImageGraphicMem(vcQFile* file, IQGLGraphic* document, VQGLObjectFactory* objects,
                                                SEncodeParms* parms, SThumbnailSpecs* specs, CStatusControl* status,
                                                const WCHAR* title, bool askQuestions) = 0;
    virtual CErrorAutoThrow SaveImageFlat(const WCHAR* path, CRowIterator& image, SEncodeParms* parms,
                                          SThumbnailSpecs* specs, SImageInfo* info, CStatusControl* status,
                                          const WCHAR* title, bool askQuestions) = 0;
    // Only this save takes alpha as a separate image, placed between image and parms. It is a
    // pointer, while the main image is a reference.
    virtual CErrorAutoThrow SaveImageFlatMem(vcQFile* file, CRowIterator& image, CRowIterator* alpha,
                                             SEncodeParms* parms, SThumbnailSpecs* specs, SImageInfo* info,
                                             CStatusControl* status, const WCHAR* title, bool askQuestions) = 0;
    virtual CErrorAutoThrow SaveVornelDataOnly(const WCHAR* path, SEncodeParms& parms, CStatusControl* status,
                                               const WCHAR* title) = 0;
    virtual CErrorAutoThrow SaveVornelGraphic(const WCHAR* path, IQGLGraphic* document, VQGLObjectFactory* objects,
                                              SEncodeParms* parms, SThumbnailSpecs* specs, CStatusControl* status,
                                              const WCHAR* title) = 0;
    virtual CErrorAutoThrow SaveBrushFile(const WCHAR* path, CRowIterator& image, const SBrushData& brush,
                                          CStatusControl* status, const WCHAR* title) = 0;
    // There is one path for both source and result, whereas IImageCodec::Transform takes two.
    virtual CErrorAutoThrow TransformFile(const WCHAR* path, EFileTransform transform) = 0;
    virtual CErrorAutoThrow UpdateMetadata(const WCHAR* path, const COleDateTime* date, CIPTC* iptc,
                                           EQiroFileFormats format) = 0;
    // The smart pointer is passed by value, so the parameter holds its own reference and releases
    // it when destroyed. The arguments follow the order of IImageCodec::UpdateMetadata, with exif
    // ahead of iptc.
    virtual CErrorAutoThrow UpdateMetadataEx(const WCHAR* path, const COleDateTime* date,
                                             CComQIPtr<IBinAccessor> exif, CIPTC* iptc,
                                             EQiroFileFormats format) = 0;
    // The formatter keeps its tokens and counters between calls. For a batch, call SetFormat once
    // and then BuildName for each document; FormatName would restart the counters every time.
    virtual CErrorAutoThrow GetFileNameFormatter(IFileNmFmt** formatter) = 0;
    virtual CErrorAutoThrow ResetReplaceFont() = 0;
    virtual CErrorAutoThrow GetRawParameters(double& scale, int& valueA, int& valueB, SQRECT& rect, bool& flag1,
                                             bool& flag2) = 0;
    // The references are not const, so literals and temporaries cannot be passed, and the
    // signature allows the callee to change the caller's variables. Swapping valueA with valueB,
    // or flag1 with flag2, still compiles.
    virtual CErrorAutoThrow SetRawParameters(double& scale, int& valueA, int& valueB, SQRECT& rect, bool& flag1,
                                             bool& flag2) = 0;
    virtual CErrorAutoThrow GetAutoRotatePreference(bool& autoRotate) = 0;
    // LoadFile must come first, since the other decoder operations answer from what it read.
    // GetGradientByName appends, so repeating it on one list adds the same gradients again, while
    // GetGradientNames empties its list first.
    virtual CErrorAutoThrow GetGradientDecoder(IGradientDecoder** decoder) = 0;
    // SaveFile accepts 65,535 gradients, but 65,536 gives 101 with nothing written.
    virtual CErrorAutoThrow GetGradientEncoder(IGradientEncoder** encoder) = 0;
    virtual CErrorAutoThrow InitPluginCmd(ICommandExecutionContext* context) = 0;
    virtual CErrorAutoThrow ExitPluginCmd() = 0;
    virtual CErrorAutoThrow GetPluginCmdParams(IParameterRepository** parameters) = 0;
    virtual CErrorAutoThrow SetPluginCmdParams(IParameterRepository* parameters) = 0;
    virtual CErrorAutoThrow SetDefaultThumbnailSpecs(SThumbnailSpecs* specs, EQPixelFormat pixelFormat) = 0;
    virtual CErrorAutoThrow GetPlacement(SQRECT& rect, bool& flag) = 0;
    virtual CErrorAutoThrow SetPlacement(SQRECT& rect, bool& flag) = 0;
    virtual CErrorAutoThrow GetLUMFileVersion(tSFILEREQUEST* request, int32_t* version) = 0;
    virtual ECurrentLanguage GetCurrentLanguage() = 0;
    virtual bool IsRawActive() = 0;
    virtual CErrorAutoThrow SetCurrentLanguage(ECurrentLanguage language) = 0;
    virtual CErrorAutoThrow GetAutoPreserveFile(const WCHAR* path, CAutoPreserveFile** preserve, bool capture) = 0;
    virtual bool IsRawFile(const WCHAR* path) = 0;
    virtual void ResetVKRJsonPath() = 0;
    // The path is taken by value, so the callee works on its own CString. Neither this nor
    // ResetVKRJsonPath returns anything, so a caller gets no error code from them.
    virtual void SetVKRJsonPath(CString path) = 0;
    virtual CString GetVKRJsonPath() = 0;
};
