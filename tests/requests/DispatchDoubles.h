// Recording doubles for the dispatcher tests: a conduit record whose few
// callbacks a request uses answer from plain state and log their calls, and
// a codec that answers scripted codes per format and logs what it saw.
#pragma once
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "EncodeParms.h"
#include "FileRequest.h"
#include "IImageCodec.h"
#include "NexaUnknown.h"
#include "SConduit.h"
#include "requests/dispatch/RequestConduit.h"

// Plays the two partners of the dispatcher in its tests: the conduit that holds format and
// parameters, and the codec that does the decoding and encoding. The conduit double fills a plain
// record with static callbacks, which find their object again through the record's owner pointer.
// The codec double asks that conduit for its format on each decode or encode, logs the call and
// answers the code scripted for the format. Tests set the public fields first, run a request and
// then read the logs.
class CRecordingConduit final {
public:
    CRecordingConduit() {
        // Must come first: it leaves every callback that is not set below null, and it would wipe
        // the owner and the callbacks if it ran later.
        std::memset(&m_record, 0, sizeof m_record);
        m_record.size = SConduit::kSize;
        m_record.magic = kConduitMagic;
        m_record.owner = this;
        Set<CONDUIT_CB_WantsImage>(&WantsImage);
        Set<CONDUIT_CB_HasThumbnailTarget>(&HasThumbnailTarget);
        Set<CONDUIT_CB_GetEncodeParms>(&GetEncodeParms);
        Set<CONDUIT_CB_SetEncodeParms>(&SetEncodeParms);
        Set<CONDUIT_CB_GetFileFormat>(&GetFileFormat);
        Set<CONDUIT_CB_SetFileFormat>(&SetFileFormat);
        // The parameters need valid state before the first EncodeParmsCopy or the release in the
        // destructor.
        EncodeParmsInit(parms);
    }
    ~CRecordingConduit() { EncodeParmsRelease(parms); }
    // A copied record would still name the first object as its owner, so callbacks would answer
    // from the wrong state.
    CRecordingConduit(const CRecordingConduit&) = delete;

    SConduit* Record() { return &m_record; }
    // Takes one callback away, so that a test can offer a conduit lacking it.
    template <uint32_t I>
    void Remove() {
        m_record.callbacks[I] = nullptr;
    }
    // For test set-up: keeps the format and the ID inside the parameters in step and logs nothing.
    // The SetFileFormat callback changes only the format and does log.
    void SetFormat(uint32_t id) {
        format = id;
        parms.formatId = EQiroFileFormats(id);
    }

    bool wantsImage = false;
    bool thumbnailTarget = false;
    uint32_t format = 0;
    SEncodeParms parms;
    // Holds the parameter calls and format changes in order. The plain questions, such as
    // WantsImage and GetFileFormat, are not logged.
    std::vector<std::string> calls;
    std::vector<uint32_t> formatsSet;

private:
    // Stores callbacks of different signatures under one pointer type. Whoever calls one must cast
    // it back to its real signature.
    template <uint32_t I, class F>
    void Set(F function) {
        m_record.callbacks[I] = reinterpret_cast<PFNConduitCallback>(function);
    }
    // The handle points at the magic field inside the record, not at its start. Subtracting that
    // field's offset gives the record, and its owner gives the double.
    static CRecordingConduit& Of(CONDUIT_HANDLE handle) {
        auto* record = reinterpret_cast<SConduit*>(static_cast<char*>(handle) - offsetof(SConduit, magic));
        return *static_cast<CRecordingConduit*>(record->owner);
    }
    static bool WantsImage(CONDUIT_HANDLE h) { return Of(h).wantsImage; }
    static bool HasThumbnailTarget(CONDUIT_HANDLE h) { return Of(h).thumbnailTarget; }
    static CErrorAutoThrow GetEncodeParms(CONDUIT_HANDLE h, SEncodeParms* out) {
        Of(h).calls.push_back("GetEncodeParms");
        EncodeParmsCopy(*out, Of(h).parms);  // a counted copy, as every conduit hands out
        return QERR::Success;
    }
    static CErrorAutoThrow SetEncodeParms(CONDUIT_HANDLE h, const SEncodeParms* in) {
        Of(h).calls.push_back("SetEncodeParms");
        EncodeParmsCopy(Of(h).parms, *in);
        return QERR::Success;
    }
    static CErrorAutoThrow GetFileFormat(CONDUIT_HANDLE h, uint32_t* out) {
        *out = Of(h).format;
        return QERR::Success;
    }
    static CErrorAutoThrow SetFileFormat(CONDUIT_HANDLE h, uint32_t id) {
        Of(h).calls.push_back("SetFileFormat " + std::to_string(id));
        Of(h).formatsSet.push_back(id);
        Of(h).format = id;
        return QERR::Success;
    }

    SConduit m_record;
};

// Reference counted, so it is made with new and dropped through Release. With nothing scripted,
// decoding and encoding succeed, while Transform answers NotSupported.
class CRecordingCodec final : public TUnknownImpl<CRecordingCodec, IImageCodec> {
    NEXA_BEGIN_INTERFACE_TABLE(CRecordingCodec)
    NEXA_INTERFACE_ENTRY(IID_IImageCodec, IImageCodec)
    NEXA_END_INTERFACE_TABLE()

public:
    // The state at the moment of the call, copied because the dispatcher changes the format and
    // status text afterwards.
    struct SCall {
        std::string operation;
        uint32_t format;
        std::u16string statusText;
    };

    LPCWSTR GetClassName() const override { return u"CRecordingCodec"; }
    CErrorAutoThrow Initialize() override {
        ++initialized;
        return QERR::Success;
    }
    CErrorAutoThrow Shutdown() override {
        ++shutdowns;
        return shutdownResult;
    }
    // A format can be both read and written unless a set says otherwise: one listed in readOnly
    // answers true for reading and false for writing.
    CErrorAutoThrow GetSupport(EQiroFileFormats format, bool& canRead, bool& canWrite) override {
        supportAsked.push_back(format);
        canRead = !writeOnly.count(format);
        canWrite = !readOnly.count(format);
        return QERR::Success;
    }
    CErrorAutoThrow Identify(const WCHAR*, EQiroFileFormats& format) override {
        format = QFF_NONE;
        return QERR::WrongFileType;
    }
    // Asked with 0 it answers identifyAs; asked to refine a format, what
    // `refinements` holds for it, else 0.
    CErrorAutoThrow Identify(vcQFile*, EQiroFileFormats& format) override {
        identifyAsked.push_back(format);
        if (format == QFF_NONE) {
            format = identifyAs;
        } else {
            auto found = refinements.find(format);
            format = found == refinements.end() ? QFF_NONE : found->second;
        }
        return QERR::Success;
    }
    CErrorAutoThrow Decode(tSFILEREQUEST* request) override { return Answer("Decode", request); }
    CErrorAutoThrow DecodeWMFImport(tSFILEREQUEST*, HMETAFILE, short, short) override { return QERR::NotSupported; }
    CErrorAutoThrow Encode(tSFILEREQUEST* request) override { return Answer("Encode", request); }
    // Logged; `transforming` writes the target and answers (124 without it).
    CErrorAutoThrow Transform(const WCHAR* source, const WCHAR* target, EFileTransform transform) override {
        // Null paths are logged as "<null>", because a string cannot be built from a null pointer.
        transforms.push_back({source ? source : u"<null>", target ? target : u"<null>", int(transform)});
        if (raise) raise();
        return transforming ? transforming(target) : QERR::NotSupported;
    }
    CErrorAutoThrow UpdateMetadata(const WCHAR* path, const COleDateTime* date, CComQIPtr<IBinAccessor> exif, CIPTC* iptc,
                                   EQiroFileFormats format) override {
        // The pointers are logged bare, without a reference. Compare them, but do not follow them
        // once the call is over.
        metadata.push_back({path ? path : u"<null>", date, exif.p, iptc, format});
        if (raise) raise();
        return metadataAnswer;
    }

    int Count(const std::string& operation) const {
        int n = 0;
        for (const SCall& call : calls) n += call.operation == operation;
        return n;
    }

    struct STransformCall {
        std::u16string source, target;
        int transform;
    };
    struct SMetadataCall {
        std::u16string path;
        const COleDateTime* date;
        IBinAccessor* exif;
        CIPTC* iptc;
        EQiroFileFormats format;
    };

    std::map<uint32_t, QiroErrorCode> answers;  // by the conduit's format at the call
    std::function<void()> raise;                // run first by every call when set
    std::vector<SCall> calls;
    EQiroFileFormats identifyAs = QFF_NONE;
    std::map<uint32_t, EQiroFileFormats> refinements;
    std::vector<uint32_t> identifyAsked;  // the format passed in, per Identify
    std::set<uint32_t> readOnly, writeOnly;
    std::vector<uint32_t> supportAsked;
    int initialized = 0;
    int shutdowns = 0;
    QiroErrorCode shutdownResult = QERR::Success;
    std::vector<STransformCall> transforms;
    std::function<QiroErrorCode(const WCHAR* target)> transforming;
    std::vector<SMetadataCall> metadata;
    QiroErrorCode metadataAnswer = QERR::Success;

private:
    // The call is logged before `raise` runs, so a call that throws is still counted. The format
    // is read afresh from the conduit, which lets a retry under another format get another answer.
    CErrorAutoThrow Answer(const char* operation, tSFILEREQUEST* request) {
        uint32_t format = 0;
        requestconduit::GetFileFormat(request->pConduit, &format).Take();
        calls.push_back({operation, format, request->statusControl.GetText()});
        if (raise) raise();
        auto found = answers.find(format);
        return found == answers.end() ? QERR::Success : found->second;
    }
};
