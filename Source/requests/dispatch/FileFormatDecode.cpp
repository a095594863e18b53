// The codec road of a decode: the stored decode settings laid over the
// conduit's encode parameters, the option dialogs some formats show first,
// the codec's Decode, and the retries through an office import filter
// (the WPG retry, the office formats the codec does not recognise, and the
// filter found by the file's extension).
#include <cstddef>
#include <cstring>
#include "EncodeParms.h"
#include "FileFormat.h"
#include "requests/settings/FormatSettingsStore.h"
#include "IImageCodec.h"
#include "requests/dispatch/DialogRoads.h"
#include "requests/dispatch/RequestConduit.h"
#include "requests/support/OperationGuard.h"

namespace {

constexpr uint32_t kMetafileSettings = 56;
constexpr uint32_t kPostScriptSettings = 17;
constexpr uint32_t kRawData = 47;
constexpr uint32_t kWpg = 57;
constexpr uint32_t kWpgOfficeFilter = 506;

// Bytes of the conduit's record that a settings overlay leaves as they were.
constexpr size_t kFormatId = offsetof(SEncodeParms, formatId);
constexpr size_t kThumbnailMark = offsetof(SEncodeParms, thumbnailRead);
constexpr size_t kSharedBegin = offsetof(SEncodeParms, sharedArray);
constexpr size_t kSharedEnd = offsetof(SEncodeParms, reserved1296);
constexpr size_t kCarriedBegin = offsetof(SEncodeParms, carried);

class CKeptBytes final {
public:
    explicit CKeptBytes(const SEncodeParms& parms) {
        std::memcpy(m_bytes, &parms, sizeof m_bytes);
    }
    // Puts back the format ID, the thumbnail mark, the shared array and the carried tail.
    void Restore(SEncodeParms& parms, bool thumbnailAndCarried) const {
        auto* bytes = reinterpret_cast<uint8_t*>(&parms);
        std::memcpy(bytes + kFormatId, m_bytes + kFormatId, sizeof parms.formatId);
        std::memcpy(bytes + kSharedBegin, m_bytes + kSharedBegin, kSharedEnd - kSharedBegin);
        if (thumbnailAndCarried) {
            bytes[kThumbnailMark] = m_bytes[kThumbnailMark];
            std::memcpy(bytes + kCarriedBegin, m_bytes + kCarriedBegin, sizeof(SEncodeParms) - kCarriedBegin);
        }
    }

private:
    uint8_t m_bytes[sizeof(SEncodeParms)];
};

bool IsOneOf(QiroErrorCode code, std::initializer_list<QiroErrorCode> codes) {
    for (QiroErrorCode c : codes)
        if (c == code) return true;
    return false;
}

bool ReadsMetafileSettings(uint32_t format) {
    switch (format) {
    case 7: case 13: case 15: case 30: case 40: case 51: case 57: case 503: return true;
    default: return false;
    }
}

}  // namespace

CErrorAutoThrow CFileFormat::GetDecodeSettings(EQiroFileFormats format, tSFILEREQUEST* request) {
    return nexa::Guarded(nexa::kDecodeFailures, [&]() -> CErrorAutoThrow {
        if (!request || !request->pConduit) return QERR::InvalidArgument;
        SConduit* conduit = request->pConduit;
        const bool wantsImage = requestconduit::WantsImage(conduit);
        const bool thumbnail = requestconduit::HasThumbnailTarget(conduit);
        if (!(wantsImage || thumbnail) && format != 36 && format != kMetafileSettings) return QERR::Success;

        CEncodeParmsHolder parms;
        requestconduit::GetEncodeParms(conduit, parms.Get()).Take();
        const CKeptBytes kept(*parms);
        const int direction =
            parms->formatId == kRawData ? CFormatSettingsStore::kEncoding : CFormatSettingsStore::kDecoding;
        CFormatSettingsStore store;
        store.Read(m_pAppHook, direction, format, parms.Get(), nullptr).ThrowIfError();
        request->bAutoRotate = parms->autoRotate;
        kept.Restore(*parms, true);
        if (!(wantsImage && !thumbnail)) parms->showImportOptions = 0;
        requestconduit::SetEncodeParms(conduit, parms.Get()).Take();
        return QERR::Success;
    });
}

CErrorAutoThrow CFileFormat::DecodeInternalFormat(tSFILEREQUEST* request, bool fallback) {
    return nexa::Guarded(nexa::kDecodeFailures, [&]() -> CErrorAutoThrow {
        CErrorAutoThrow result;
        bool pixels = false;
        uint32_t format = 0;
        if (!requestconduit::IsWellFormedRequest(request) || !m_pImageCodec) return QERR::InvalidArgument;
        SConduit* conduit = request->pConduit;
        requestconduit::GetFileFormat(conduit, &format).Take();
        pixels = requestconduit::PixelsWanted(conduit);

        try {
            // Settings and options before the decode.
            if (ReadsMetafileSettings(format)) {
                GetDecodeSettings(EQiroFileFormats(kMetafileSettings), request).ThrowIfError();
            } else if (format == kPostScriptSettings || format == 38) {
                CEncodeParmsHolder parms;
                requestconduit::GetEncodeParms(conduit, parms.Get()).Take();
                const CKeptBytes kept(*parms);
                CFormatSettingsStore store;
                store.Read(m_pAppHook, CFormatSettingsStore::kDecoding, kPostScriptSettings, parms.Get(), nullptr)
                    .ThrowIfError();
                kept.Restore(*parms, false);
                requestconduit::SetEncodeParms(conduit, parms.Get()).Take();
            } else if (format == kRawData && requestconduit::WantsImage(conduit)) {
                CEncodeParmsHolder parms;
                requestconduit::GetEncodeParms(conduit, parms.Get()).Take();
                // A Cancel in the dialog ends the decode with 100.
                RunRawOpenOptions(parms.Get()).ThrowIfError();
                requestconduit::SetEncodeParms(conduit, parms.Get()).Take();
            }

            // The decode.
            switch (format) {
            case 101: case 107: case 109: case 110: result = QERR::WrongFileType; break;
            case kWpg:
                result = m_pImageCodec->Decode(request);
                if (result.Peek() == 539 || result.Peek() == QERR::OpenFailed) {
                    result.Take();
                    uint16_t index = 0;
                    result = QIDToIndex(EQiroFileFormats(kWpgOfficeFilter), &index);
                    if (!result.IsError() && index != 0) {
                        requestconduit::SetFileFormat(conduit, kWpgOfficeFilter).Take();
                        result = pixels ? DecodeMSImportFormat(request) : GetInfoMSImportFormat(request);
                    }
                }
                break;
            case 503: result = DecodeMSImportFormat(request); break;
            default: result = m_pImageCodec->Decode(request); break;
            }

            // An office format that the codec does not recognise goes to its filter.
            if (result.Peek() == QERR::WrongFileType && format >= 500) {
                result.Take();
                fallback = false;
                if (!pixels) {
                    result = GetInfoMSImportFormat(request);
                } else {
                    GetDecodeSettings(EQiroFileFormats(kMetafileSettings), request).ThrowIfError();
                    result = DecodeMSImportFormat(request);
                    if (result.IsError() && result.Peek() != QERR::Cancelled && (format == 503 || format == 505)) {
                        result.Take();
                        result = m_pImageCodec->Decode(request);
                    }
                }
            }
        } catch (const CQException& e) {
            result.Take();
            result = e.GetErrorCode();
        }

        // The office filter found by the file's extension.
        const QiroErrorCode code = result.Peek();
        const bool excluded = IsOneOf(code, {QERR::Cancelled, QERR::InvalidArgument, QERR::OutOfMemory}) ||
                              (pixels && IsOneOf(code, {304, 503, 512, 532}));
        if (code != QERR::Success && fallback && !excluded) {
            WCHAR path[sizeof request->szPath / sizeof(WCHAR)];
            std::memcpy(path, request->szPath, sizeof path);
            path[std::size(path) - 1] = 0;
            CharUpperW(path);
            EQiroFileFormats office = QFF_NONE;
            if (MSIExtensionToQID(path, &office).Take() == QERR::Success && office != QFF_NONE) {
                result.Take();
                result = requestconduit::SetFileFormat(conduit, office);
                if (!result.IsError() && pixels) {
                    result = GetDecodeSettings(EQiroFileFormats(kMetafileSettings), request);
                    if (!result.IsError()) result = DecodeMSImportFormat(request);
                } else {
                    result.Take();
                    result = GetInfoMSImportFormat(request);
                }
            }
        }
        return result;
    });
}
