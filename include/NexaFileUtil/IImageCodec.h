// The image codec interface: how the module hands open, save,
// identification, lossless transform and metadata requests to a codec (the
// image-formats module's own, or the module's built-in one). Operations are
// declared in their documented order; every one from Initialize on answers
// a CErrorAutoThrow (0 for success).
#pragma once
#include "EQiroFileFormats.h"
#include "NexaErrorCodes.h"
#include "NexaFileUtilExport.h"
#include "NexaUnknown.h"
#include "windows.h"

// Defined with the requests that use them; a defining header must keep the
// underlying type.
enum EFileTransform : int32_t;
struct tSFILEREQUEST;
class vcQFile;
class COleDateTime;
class CIPTC;
struct IBinAccessor;

NEXA_DECLARE_IID(IImageCodec, "{B7AADBA1-23BD-4514-AB32-19C262FDA234}");

struct NEXAFILEUTIL_API IImageCodec : public IUnknown {
    virtual ~IImageCodec() = default;
    virtual CErrorAutoThrow Initialize() = 0;
    virtual CErrorAutoThrow Shutdown() = 0;
    virtual CErrorAutoThrow GetSupport(EQiroFileFormats format, bool& canRead, bool& canWrite) = 0;
    virtual CErrorAutoThrow Identify(const WCHAR* path, EQiroFileFormats& format) = 0;
    virtual CErrorAutoThrow Identify(vcQFile* file, EQiroFileFormats& format) = 0;
    virtual CErrorAutoThrow Decode(tSFILEREQUEST* request) = 0;
    virtual CErrorAutoThrow DecodeWMFImport(tSFILEREQUEST* request, HMETAFILE metafile, short width, short height) = 0;
    virtual CErrorAutoThrow Encode(tSFILEREQUEST* request) = 0;
    virtual CErrorAutoThrow Transform(const WCHAR* sourcePath, const WCHAR* targetPath, EFileTransform transform) = 0;
    // The callee owns the EXIF block's reference.
    virtual CErrorAutoThrow UpdateMetadata(const WCHAR* path, const COleDateTime* date, CComQIPtr<IBinAccessor> exif,
                                           CIPTC* iptc, EQiroFileFormats format) = 0;
};
