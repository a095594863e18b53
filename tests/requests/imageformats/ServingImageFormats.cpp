// A serving stand-in image-formats module for the open and save tests: its
// codec reads every format, identifies files as the test's script says, and
// on a decode records what the request carried, delivers a header, a 24-bit
// image, brush settings and warnings through the conduit's callbacks, and
// answers the scripted code. On an encode it records what the write-side
// callbacks hand it, writes the file through the replace steps and answers
// the scripted code (a failure leaves the old file).
#include <dlfcn.h>
#include <cstring>
#include "../../support/ConduitCall.h"
#include "../TestCodecLog.h"
#include "EncodeParms.h"
#include "FileRequest.h"
#include "IImageCodec.h"
#include "ConduitRasterRecords.h"
#include "ConduitRecords.h"
#include "NexaUnknown.h"
#include "OpenOptions.h"
#include "QRowIterator.h"
#include "SConduit.h"
#include "nexa_replace.h"
#include "winbase.h"

namespace {

// The codec is steered and observed through one STestDecodeScript exported by the running process;
// it is looked up anew on each use, and null means that there is none. Decode copies the request's
// fields into it, then delivers options, header, parameters and perhaps an image through the
// conduit and answers decodeResult. Encode records what the conduit's callbacks hand over, then
// writes the target through a replacement that is committed only on success. The codec keeps
// nothing itself, so a test fills the script before a call and reads it afterwards.
STestDecodeScript* Script() {
    return static_cast<STestDecodeScript*>(dlsym(RTLD_DEFAULT, NEXA_TEST_DECODE_SCRIPT_NAME));
}

using conduitcall::Call;

// Runs before Deliver, so the request is on record whatever the later callbacks answer. The copy
// lengths are those of the script's arrays, so the request's path, title and name arrays must be
// at least as long.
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
    script.silent = request.bSilent;
    uint32_t format = 0;
    Call<CONDUIT_CB_GetFileFormat>(conduit, &format).Take();
    script.format = format;
}

// Options and parameters are fetched, changed and handed back, so the fields not touched here keep
// the conduit's values. The image comes last, after the header that describes it.
void Deliver(STestDecodeScript& script, SConduit* conduit) {
    SOpenOptions options{};
    options.size = SOpenOptions::kSize;
    Call<CONDUIT_CB_GetOpenOptions>(conduit, &options).Take();
    script.resolvedMode = options.resolvedMode;
    options.warningCount = script.warningCount;
    // The length is the destination's, whatever warningCount says, so the script's warning array
    // has to be at least as large.
    std::memcpy(options.warnings, script.warnings, sizeof options.warnings);
    Call<CONDUIT_CB_SetOpenOptions>(conduit, &options).Take();

    SGraphicAttributes header{};
    header.size = SGraphicAttributes::kSize;
    header.width = script.width;
    header.height = script.height;
    // Has to agree with the eQPF_24BitRGB image created below.
    header.bitsPerPixel = 24;
    header.planes = 1;
    header.layerCount = 1;
    Call<CONDUIT_CB_SetGraphicAttributes>(conduit, &header).Take();

    CEncodeParmsHolder parms;
    Call<CONDUIT_CB_GetEncodeParms>(conduit, parms.Get()).Take();
    script.thumbnailRead = parms->thumbnailRead;
    std::memcpy(parms->brush.bytes, script.brush, sizeof script.brush);
    Call<CONDUIT_CB_SetEncodeParms>(conduit, parms.Get()).Take();

    // Either wish is enough for an image. When neither is there the decode ends with header and
    // parameters delivered and still answers the scripted code.
    const bool wanted = Call<CONDUIT_CB_WantsImage>(conduit) || Call<CONDUIT_CB_HasThumbnailTarget>(conduit);
    if (!script.deliverImage || !wanted) return;
    CRowIteratorBands image;
    const CColorRef fill(script.shade, script.shade, script.shade);
    if (image.Create(script.width, script.height, eQPF_24BitRGB, &fill).Take() != 0) return;
    // The conduit gets the address of a local that is destroyed on return, so it has to use or
    // take over the pixels within this call.
    Call<CONDUIT_CB_SetCompositeImage>(conduit, &image).Take();
}

void RecordEncode(STestDecodeScript& script, SConduit* conduit) {
    ++script.encodes;
    CEncodeParmsHolder parms;
    Call<CONDUIT_CB_GetEncodeParms>(conduit, parms.Get()).Take();
    script.encodedFormat = parms->formatId;
    script.encodedCompression = parms->compression;
    script.encodedVersion = parms->version;
    std::memcpy(script.encodedBrush, parms->brush.bytes, sizeof script.encodedBrush);
    script.encodedComposite = Call<CONDUIT_CB_WantsCompositeImage>(conduit);
    SGraphicAttributes header{};
    header.size = SGraphicAttributes::kSize;
    Call<CONDUIT_CB_GetGraphicAttributes>(conduit, &header).Take();
    script.encodedFlags = header.conduitFlags;
    SLayerData layer{};
    // When no layer is handed over, encodedWidth and encodedShade keep their earlier values, and
    // Encode still goes on to write the file.
    if (Call<CONDUIT_CB_GetLayer>(conduit, &layer).Take() != 0) return;
    script.encodedWidth = layer.image.GetWidth();
    const BYTE* row = nullptr;
    if (layer.image.GetRow(row, 0).Take() == 0) {
        // One byte is enough for a uniform grey such as Deliver makes, where the three channels
        // are equal and their order does not matter.
        script.encodedShade = row[0];
        layer.image.ReleaseRow(0);
    }
    // The layer goes back to the conduit while its image is still attached; detaching first would
    // hand back a layer without it.
    Call<CONDUIT_CB_FreeLayer>(conduit, &layer).Take();
    layer.image.Detach();
}

// Half the file, then the scripted answer: a failure must cost nothing.
CErrorAutoThrow WriteEncoded(const STestDecodeScript& script, const tSFILEREQUEST& request) {
    nexa::CFileReplacement target(request.szPath, "Sav");
    if (target.Begin() != ERROR_SUCCESS) return QERR::SaveFailed;
    static const char kBytes[] = "encoded by the serving codec";
    // sizeof counts the terminating null, so the full text is 29 bytes; a scripted failure writes
    // 29 / 2 = 14 of them, "encoded by the".
    if (target.Write(kBytes, script.encodeResult ? sizeof kBytes / 2 : sizeof kBytes) != ERROR_SUCCESS)
        return QERR::SaveFailed;
    // Leaves without Commit, which is what keeps the old file in place although bytes were already
    // written.
    if (script.encodeResult) return script.encodeResult;
    return target.Commit() == ERROR_SUCCESS ? QERR::Success : QERR::SaveFailed;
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
        const STestDecodeScript* script = Script();
        canRead = true;
        // Without a script the codec reads but does not write.
        canWrite = script && script->canWrite;
        return QERR::Success;
    }
    CErrorAutoThrow Identify(const WCHAR*, EQiroFileFormats& format) override { return Identified(format); }
    CErrorAutoThrow Identify(vcQFile*, EQiroFileFormats& format) override { return Identified(format); }
    CErrorAutoThrow Decode(tSFILEREQUEST* request) override {
        STestDecodeScript* script = Script();
        // Both record sizes are compared before a field is copied or a callback is called, since
        // Record and Deliver rely on these layouts.
        if (!script || !request || request->dwSize != kFileRequestSize || !request->pConduit ||
            request->pConduit->size != SConduit::kSize)
            return QERR::InvalidArgument;
        Record(*script, *request, request->pConduit);
        Deliver(*script, request->pConduit);
        return script->decodeResult;
    }
    CErrorAutoThrow DecodeWMFImport(tSFILEREQUEST*, HMETAFILE, short, short) override { return QERR::NotSupported; }
    CErrorAutoThrow Encode(tSFILEREQUEST* request) override {
        STestDecodeScript* script = Script();
        if (!script || !request || request->dwSize != kFileRequestSize || !request->pConduit ||
            request->pConduit->size != SConduit::kSize)
            return QERR::InvalidArgument;
        // Recorded first, so the encode is counted even when the file cannot be written.
        RecordEncode(*script, request->pConduit);
        return WriteEncoded(*script, *request);
    }
    CErrorAutoThrow Transform(const WCHAR*, const WCHAR*, EFileTransform) override { return QERR::NotSupported; }
    CErrorAutoThrow UpdateMetadata(const WCHAR*, const COleDateTime*, CComQIPtr<IBinAccessor>, CIPTC*,
                                   EQiroFileFormats) override {
        return QERR::NotSupported;
    }

private:
    // Both Identify forms end here and neither looks at its file. A missing script or an
    // identifyAs of 0 gives format 0 and WrongFileType.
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
