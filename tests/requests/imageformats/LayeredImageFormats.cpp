// A layered stand-in image-formats module: it identifies layered test
// scripts (their first line "nexa-layered VERSION") as the native format
// and plays them through the request's conduit on a decode. On an encode it
// plays the test's call script (found among the executable's exports)
// through the conduit into the test's log and answers the test's code.
#include <dlfcn.h>
#include <fstream>
#include <sstream>
#include "../../support/LayeredEncode.h"
#include "../../support/LayeredScript.h"
#include "EQiroFileFormats.h"
#include "FileRequest.h"
#include "IImageCodec.h"
#include "NexaUnknown.h"
#include "QFile.h"
#include "SConduit.h"
#include "wstr.h"

namespace {

// The codec treats a script's text as the image file: Identify reads it from a path or a vcQFile
// and judges it by its first line, and Decode fetches it the same way and plays it into the
// request's conduit. Encode takes its calls from a hook structure looked up by name in the running
// process, not from the request. Nothing is remembered between calls, so they may come in any
// order. GetImageCodec hands out a new codec with a reference taken for the caller.
constexpr EQiroFileFormats kNativeFormat = EQiroFileFormats(45);
constexpr EQiroFileFormats kRawFormat = QFF_RAWCAMERA;

std::string ScriptAt(const WCHAR* path) {
    if (!path || !*path) return {};
    std::ifstream in(nexa::Utf16ToUtf8(path), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A memory file's whole content; a disk file's by its path.
std::string ScriptIn(vcQFile* file) {
    if (!file) return {};
    if (file->GetFilePath() && *file->GetFilePath()) return ScriptAt(file->GetFilePath());
    ULONGLONG size = 0;
    // Anything above 16 MiB (1 << 24 bytes) comes back as an empty text, so a large foreign file
    // is not pulled into memory.
    if (file->GetSize(size).Take() != 0 || size > (1u << 24)) return {};
    std::string text(size_t(size), '\0');
    DWORD done = 0;
    // Opened and closed here only when the caller had not done so; a file that is already open is
    // read from its start and stays open with its position moved.
    const bool wasOpen = file->IsOpen();
    if (!wasOpen && file->Open(vcQFile::modeRead).Take() != 0) return {};
    file->Seek(0, vcQFile::begin, nullptr).Take();
    file->Read(text.data(), DWORD(size), &done).Take();
    if (!wasOpen) file->Close().Take();
    // A short read leaves done below size, and the cut keeps the zero filling from trailing the
    // script.
    text.resize(done);
    return text;
}

std::string ScriptOf(const tSFILEREQUEST* request) {
    return request->dwStorageKind == eStorageMemory ? ScriptIn(request->pFile) : ScriptAt(request->szPath);
}

// Scripts whose first line ends in "raw" pose as camera RAW files.
EQiroFileFormats FormatOf(const std::string& script) {
    if (LayeredScriptVersion(script) < 0) return QFF_NONE;
    const std::string first = script.substr(0, script.find('\n'));
    // The length test comes first because size() - 4 would wrap on a shorter line. "nexa-layered
    // 15 raw" poses as RAW, "nexa-layered 15" is the native format.
    return first.size() >= 4 && first.compare(first.size() - 4, 4, " raw") == 0 ? kRawFormat : kNativeFormat;
}

class CLayeredCodec final : public TUnknownImpl<CLayeredCodec, IImageCodec> {
    NEXA_BEGIN_INTERFACE_TABLE(CLayeredCodec)
    NEXA_INTERFACE_ENTRY(IID_IImageCodec, IImageCodec)
    NEXA_END_INTERFACE_TABLE()

public:
    LPCWSTR GetClassName() const override { return u"CLayeredCodec"; }
    CErrorAutoThrow Initialize() override { return QERR::Success; }
    CErrorAutoThrow Shutdown() override { return QERR::Success; }
    CErrorAutoThrow GetSupport(EQiroFileFormats format, bool& canRead, bool& canWrite) override {
        canRead = format == kNativeFormat || format == kRawFormat;
        canWrite = format == kNativeFormat;
        return QERR::Success;
    }
    CErrorAutoThrow Identify(const WCHAR* path, EQiroFileFormats& format) override {
        format = FormatOf(ScriptAt(path));
        return format ? QERR::Success : QERR::WrongFileType;
    }
    CErrorAutoThrow Identify(vcQFile* file, EQiroFileFormats& format) override {
        format = FormatOf(ScriptIn(file));
        return format ? QERR::Success : QERR::WrongFileType;
    }
    CErrorAutoThrow Decode(tSFILEREQUEST* request) override {
        // The conduit's size is compared before any callback is used, so one of another layout is
        // refused instead of being called through the wrong slots.
        if (!request || !request->pConduit || request->pConduit->size != SConduit::kSize)
            return QERR::InvalidArgument;
        return QiroErrorCode(PlayLayeredScript(ScriptOf(request), request->pConduit));
    }
    CErrorAutoThrow DecodeWMFImport(tSFILEREQUEST*, HMETAFILE, short, short) override { return QERR::NotSupported; }
    CErrorAutoThrow Encode(tSFILEREQUEST* request) override {
        if (!request || !request->pConduit || request->pConduit->size != SConduit::kSize)
            return QERR::InvalidArgument;
        // dlsym finds the hook only when a loaded object exports it. Without one the calls are
        // logged into scratch, which is dropped, and the answer is Success.
        auto* hook = static_cast<SLayeredEncodeHook*>(dlsym(RTLD_DEFAULT, NEXA_LAYERED_ENCODE_HOOK_NAME));
        SEncodeLog scratch;
        PlayEncodeScript(hook && hook->script ? hook->script : "", request->pConduit,
                         hook && hook->log ? *hook->log : scratch);
        return hook ? hook->result : QERR::Success;
    }
    CErrorAutoThrow Transform(const WCHAR*, const WCHAR*, EFileTransform) override { return QERR::NotSupported; }
    CErrorAutoThrow UpdateMetadata(const WCHAR*, const COleDateTime*, CComQIPtr<IBinAccessor>, CIPTC*,
                                   EQiroFileFormats) override {
        return QERR::NotSupported;
    }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) QiroErrorCode GetImageCodec(IImageCodec** codec) {
    if (!codec) return QERR::InvalidArgument;
    *codec = new CLayeredCodec();
    (*codec)->AddRef();
    return QERR::Success;
}
