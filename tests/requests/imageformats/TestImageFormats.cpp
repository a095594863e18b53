// A stand-in image-formats module for the load-road tests: it exports
// GetImageCodec and counts what the facade does with its codec.
#include <dlfcn.h>
#include "../TestCodecLog.h"
#include "IImageCodec.h"
#include "NexaUnknown.h"

namespace {

// The codec refuses all image work and is there to be counted: the counters live in a record
// exported by the running process, found here by name. A full life passes through the export,
// Initialize, Shutdown, the destructor and the unloading of the module, each adding to its own
// counter, so a test can tell whether the facade balanced them. Each use checks for a null log, so
// the module also works in a process that exports none.
STestCodecLog* Log() { return static_cast<STestCodecLog*>(dlsym(RTLD_DEFAULT, NEXA_TEST_CODEC_LOG_NAME)); }

class CTestModuleCodec final : public TUnknownImpl<CTestModuleCodec, IImageCodec> {
    NEXA_BEGIN_INTERFACE_TABLE(CTestModuleCodec)
    NEXA_INTERFACE_ENTRY(IID_IImageCodec, IImageCodec)
    NEXA_END_INTERFACE_TABLE()

public:
    ~CTestModuleCodec() override {
        // Counts codecs destroyed, not calls of Release, so a leaked reference shows as a missing
        // count.
        if (STestCodecLog* log = Log()) ++log->released;
    }
    LPCWSTR GetClassName() const override { return u"CTestModuleCodec"; }
    CErrorAutoThrow Initialize() override {
        if (STestCodecLog* log = Log()) ++log->initialized;
        return QERR::Success;
    }
    CErrorAutoThrow Shutdown() override {
        STestCodecLog* log = Log();
        if (!log) return QERR::Success;
        // Counted before the scripted result is returned, so a failing shutdown shows up too.
        ++log->shutdowns;
        return log->shutdownResult;
    }
    CErrorAutoThrow GetSupport(EQiroFileFormats, bool& canRead, bool& canWrite) override {
        canRead = canWrite = false;
        return QERR::Success;
    }
    CErrorAutoThrow Identify(const WCHAR*, EQiroFileFormats& format) override {
        format = QFF_NONE;
        return QERR::WrongFileType;
    }
    CErrorAutoThrow Identify(vcQFile*, EQiroFileFormats& format) override {
        format = QFF_NONE;
        return QERR::WrongFileType;
    }
    CErrorAutoThrow Decode(tSFILEREQUEST*) override { return QERR::NotSupported; }
    CErrorAutoThrow DecodeWMFImport(tSFILEREQUEST*, HMETAFILE, short, short) override { return QERR::NotSupported; }
    CErrorAutoThrow Encode(tSFILEREQUEST*) override { return QERR::NotSupported; }
    CErrorAutoThrow Transform(const WCHAR*, const WCHAR*, EFileTransform) override { return QERR::NotSupported; }
    CErrorAutoThrow UpdateMetadata(const WCHAR*, const COleDateTime*, CComQIPtr<IBinAccessor>, CIPTC*,
                                   EQiroFileFormats) override {
        return QERR::NotSupported;
    }
};

// A static object's destructor runs when the loader drops the module, or at process exit if it was
// never dropped; that makes the unloading itself visible to the test.
struct SUnloadCounter {
    ~SUnloadCounter() {
        if (STestCodecLog* log = Log()) ++log->unloaded;
    }
} g_unloadCounter;

}  // namespace

// The failing variant hands out a codec all the same, so the test sees it released.
extern "C" __attribute__((visibility("default"))) QiroErrorCode GetImageCodec(IImageCodec** codec) {
    // Counted before the null check, so a call with a null pointer still shows as an export call.
    if (STestCodecLog* log = Log()) ++log->exports;
    if (!codec) return QERR::InvalidArgument;
    *codec = new CTestModuleCodec();
    (*codec)->AddRef();
#ifdef NEXA_TEST_EXPORT_FAILS
    return QERR::MissingObject;
#else
    return QERR::Success;
#endif
}
