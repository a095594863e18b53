// A serving stand-in image-formats module for the open tests: its codec
// reads every format, identifies files as the test's script says, and on a
// decode records what the request carried, delivers a header, a 24-bit
// image, brush settings and warnings through the conduit's callbacks, and
// answers the scripted code.
#include <dlfcn.h>
#include <cstring>
#include "../TestCodecLog.h"
#include "EncodeParms.h"
#include "FileRequest.h"
#include "IImageCodec.h"
#include "ConduitRecords.h"
#include "NexaUnknown.h"
#include "OpenOptions.h"
#include "QRowIterator.h"
#include "SConduit.h"

namespace {

STestDecodeScript* Script() {
    return static_cast<STestDecodeScript*>(dlsym(RTLD_DEFAULT, NEXA_TEST_DECODE_SCRIPT_NAME));
}

template <uint32_t I, class... Args>
auto Call(SConduit* conduit, Args... args) {
    auto callback = conduit->Callback<I>();
    using Result = decltype(callback(conduit->Handle(), args...));
    if (!callback) return Result{};
    return callback(conduit->Handle(), args...);
}

void Record(STestDecodeScript& script, const tSFILEREQUEST& request, SConduit* conduit) {
    ++script.decodes;
    std::memcpy(script.path, request.szPath, sizeof script.path);
    std::memcpy(script.title, request.szTitle, sizeof script.title);
    std::memcpy(script.appName, request.szAppName, sizeof script.appName);
    script.storageKind = request.dwStorageKind;
    script.ownsFile = request.dwOwnsFile;
    script.file = request.pFile;
    script.fastSmall = request.bFastSmall;
    script.rawUnprocessed = request.bRawUnprocessed;
    uint32_t format = 0;
    Call<CONDUIT_CB_GetFileFormat>(conduit, &format).Take();
    script.format = format;
}

void Deliver(STestDecodeScript& script, SConduit* conduit) {
    SOpenOptions options{};
    options.size = SOpenOptions::kSize;
    Call<CONDUIT_CB_GetOpenOptions>(conduit, &options).Take();
    script.resolvedMode = options.resolvedMode;
    options.warningCount = script.warningCount;
    std::memcpy(options.warnings, script.warnings, sizeof options.warnings);
    Call<CONDUIT_CB_SetOpenOptions>(conduit, &options).Take();

    SGraphicAttributes header{};
    header.size = SGraphicAttributes::kSize;
    header.width = script.width;
    header.height = script.height;
    header.bitsPerPixel = 24;
    header.planes = 1;
    header.layerCount = 1;
    Call<CONDUIT_CB_SetGraphicAttributes>(conduit, &header).Take();

    CEncodeParmsHolder parms;
    Call<CONDUIT_CB_GetEncodeParms>(conduit, parms.Get()).Take();
    std::memcpy(parms->brush.bytes, script.brush, sizeof script.brush);
    Call<CONDUIT_CB_SetEncodeParms>(conduit, parms.Get()).Take();

    const bool wanted = Call<CONDUIT_CB_WantsImage>(conduit) || Call<CONDUIT_CB_HasThumbnailTarget>(conduit);
    if (!script.deliverImage || !wanted) return;
    CRowIteratorBands image;
    const CColorRef fill(script.shade, script.shade, script.shade);
    if (image.Create(script.width, script.height, eQPF_24BitRGB, &fill).Take() != 0) return;
    Call<CONDUIT_CB_SetCompositeImage>(conduit, &image).Take();
}

class CServingCodec final : public TUnknownImpl<CServingCodec, IImageCodec> {
    NEXA_BEGIN_INTERFACE_TABLE(CServingCodec)
    NEXA_INTERFACE_ENTRY(IID_IImageCodec, IImageCodec)
    NEXA_END_INTERFACE_TABLE()

public:
    LPCWSTR GetClassName() const override { return u"CServingCodec"; }
    CErrorAutoThrow Initialize() override { return QERR::Success; }
    CErrorAutoThrow Shutdown() override { return QERR::Success; }
    CErrorAutoThrow GetSupport(EQiroFileFormats, bool& canRead, bool& canWrite) override {
        canRead = true;
        canWrite = false;
        return QERR::Success;
    }
    CErrorAutoThrow Identify(const WCHAR*, EQiroFileFormats& format) override { return Identified(format); }
    CErrorAutoThrow Identify(vcQFile*, EQiroFileFormats& format) override { return Identified(format); }
    CErrorAutoThrow Decode(tSFILEREQUEST* request) override {
        STestDecodeScript* script = Script();
        if (!script || !request || request->dwSize != kFileRequestSize || !request->pConduit ||
            request->pConduit->size != SConduit::kSize)
            return QERR::InvalidArgument;
        Record(*script, *request, request->pConduit);
        Deliver(*script, request->pConduit);
        return script->decodeResult;
    }
    CErrorAutoThrow DecodeWMFImport(tSFILEREQUEST*, HMETAFILE, short, short) override { return QERR::NotSupported; }
    CErrorAutoThrow Encode(tSFILEREQUEST*) override { return QERR::NotSupported; }
    CErrorAutoThrow Transform(const WCHAR*, const WCHAR*, EFileTransform) override { return QERR::NotSupported; }
    CErrorAutoThrow UpdateMetadata(const WCHAR*, const COleDateTime*, CComQIPtr<IBinAccessor>, CIPTC*,
                                   EQiroFileFormats) override {
        return QERR::NotSupported;
    }

private:
    static CErrorAutoThrow Identified(EQiroFileFormats& format) {
        const STestDecodeScript* script = Script();
        format = EQiroFileFormats(script ? script->identifyAs : 0);
        return format ? QERR::Success : QERR::WrongFileType;
    }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) QiroErrorCode GetImageCodec(IImageCodec** codec) {
    if (!codec) return QERR::InvalidArgument;
    *codec = new CServingCodec();
    (*codec)->AddRef();
    return QERR::Success;
}
