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
#include "requests/registry/FormatTraits.h"
#include "requests/support/OperationGuard.h"

namespace {

// The conduit's record as it was before settings were laid over it; the
// bytes an overlay keeps are put back from it (EncodeParmsKeepThrough).
class CKeptBytes final {
public:
    // Takes a full copy, so it must be built after the conduit's record is fetched and before the
    // store writes over that record.
    explicit CKeptBytes(const SEncodeParms& parms) : m_before(parms) {}
    void Restore(SEncodeParms& parms, bool thumbnailAndCarried) const {
        EncodeParmsKeepThrough(parms, m_before, thumbnailAndCarried);
    }

private:
    const SEncodeParms m_before;
};

bool IsOneOf(QiroErrorCode code, std::initializer_list<QiroErrorCode> codes) {
    for (QiroErrorCode c : codes)
        if (c == code) return true;
    return false;
}

}  // namespace

// Works on a private record: fetch it from the conduit, overlay the stored settings, put the kept
// bytes back, then store it. A failed Read throws before the conduit is written, so the conduit
// keeps its old parameters.
CErrorAutoThrow CFileFormat::GetDecodeSettings(EQiroFileFormats format, tSFILEREQUEST* request) {
    return nexa::Guarded(nexa::kDecodeFailures, [&]() -> CErrorAutoThrow {
        if (!request || !request->pConduit) return QERR::InvalidArgument;
        SConduit* conduit = request->pConduit;
        const bool wantsImage = requestconduit::WantsImage(conduit);
        const bool thumbnail = requestconduit::HasThumbnailTarget(conduit);
        // A plain information read needs no settings and leaves with success, unless the format's
        // traits ask for them even without an image.
        if (!(wantsImage || thumbnail) && !FormatHas(format, kFmtSettingsWithoutImage)) return QERR::Success;

        CEncodeParmsHolder parms;
        requestconduit::GetEncodeParms(conduit, parms.Get()).Take();
        const CKeptBytes kept(*parms);
        // The direction follows the format ID inside the conduit's record, while the settings
        // themselves are read for the format argument. The two can differ, as when the metafile
        // settings are requested for another format.
        const int direction = FormatHas(parms->formatId, kFmtEncodingSettings) ? CFormatSettingsStore::kEncoding
                                                                                : CFormatSettingsStore::kDecoding;
        CFormatSettingsStore store;
        store.Read(m_pAppHook, direction, format, parms.Get(), nullptr).ThrowIfError();
        // Taken between the overlay and the restore, so the request gets the value as the store
        // left it.
        request->bAutoRotate = parms->autoRotate;
        kept.Restore(*parms, true);
        // The import options stay enabled only for an image without a thumbnail target. With both
        // wanted, or with no image, the flag goes to 0.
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
        const SFormatTraits& traits = FormatTraits(format);

        // Errors thrown in this block become the result instead of leaving the method, so the
        // search by extension at the end still sees them. The invalid-argument return above skips
        // that search.
        try {
            // Settings and options before the decode.
            if (traits.decodeSetup == EDecodeSetup::Metafile) {
                // DecodeImage has already laid down the format's own settings; the metafile
                // settings now go over them.
                GetDecodeSettings(kMetafileSettingsFormat, request).ThrowIfError();
            } else if (traits.decodeSetup == EDecodeSetup::PostScript) {
                CEncodeParmsHolder parms;
                requestconduit::GetEncodeParms(conduit, parms.Get()).Take();
                const CKeptBytes kept(*parms);
                CFormatSettingsStore store;
                // Reads the store directly instead of calling GetDecodeSettings, so it runs for
                // information reads too and leaves the request's auto-rotate flag alone. The
                // restore below passes false where GetDecodeSettings passes true.
                store.Read(m_pAppHook, CFormatSettingsStore::kDecoding, kPostScriptSettingsFormat, parms.Get(), nullptr)
                    .ThrowIfError();
                kept.Restore(*parms, false);
                requestconduit::SetEncodeParms(conduit, parms.Get()).Take();
            } else if (traits.decodeSetup == EDecodeSetup::RawOptions && requestconduit::WantsImage(conduit)) {
                // The dialog works on a copy, which reaches the conduit only if the dialog
                // succeeds. Its error is caught below, and a cancel is also barred from the search
                // by extension.
                CEncodeParmsHolder parms;
                requestconduit::GetEncodeParms(conduit, parms.Get()).Take();
                // A Cancel in the dialog ends the decode with 100.
                RunRawOpenOptions(parms.Get()).ThrowIfError();
                requestconduit::SetEncodeParms(conduit, parms.Get()).Take();
            }

            // The decode.
            if (traits.Has(kFmtNeverDecoded)) {
                result = QERR::WrongFileType;
            } else if (traits.Has(kFmtDecodedByFilter)) {
                result = DecodeMSImportFormat(request);
            } else {
                result = m_pImageCodec->Decode(request);
                // Only a failure of these two kinds leads to the retry filter; other codec errors
                // stand as they are.
                const bool unopened = result.Peek() == 539 || result.Peek() == QERR::OpenFailed;
                if (traits.retryFilter != QFF_NONE && unopened) {
                    result.Take();
                    uint16_t index = 0;
                    result = QIDToIndex(traits.retryFilter, &index);
                    if (!result.IsError() && index != 0) {
                        // The conduit names the retry format from here on, also when the filter
                        // fails, unless the search by extension replaces it.
                        requestconduit::SetFileFormat(conduit, traits.retryFilter).Take();
                        result = pixels ? DecodeMSImportFormat(request) : GetInfoMSImportFormat(request);
                    }
                }
            }

            // An office format that the codec does not recognise goes to its filter.
            if (result.Peek() == QERR::WrongFileType && traits.Has(kFmtFilterFallback)) {
                result.Take();
                // The filter gets its turn right here, so the search by extension must not run it
                // a second time.
                fallback = false;
                if (!pixels) {
                    result = GetInfoMSImportFormat(request);
                } else {
                    GetDecodeSettings(kMetafileSettingsFormat, request).ThrowIfError();
                    result = DecodeMSImportFormat(request);
                    // The codec gets a second try only after a real filter failure, such as 124
                    // from the bridge; a cancel is final. This time the metafile settings are in
                    // the conduit.
                    if (result.IsError() && result.Peek() != QERR::Cancelled && traits.Has(kFmtCodecAfterFilter)) {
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
        // A cancel, a bad argument or lack of memory is final. The four numbered codes are final
        // only when pixels are wanted: 503 ends a pixel decode, but an information read with 503
        // still goes on to the search.
        const bool excluded = IsOneOf(code, {QERR::Cancelled, QERR::InvalidArgument, QERR::OutOfMemory}) ||
                              (pixels && IsOneOf(code, {304, 503, 512, 532}));
        if (code != QERR::Success && fallback && !excluded) {
            // CharUpperW changes its buffer in place, so it gets a copy and the request keeps the
            // path's case. The forced last zero bounds the string even if the field is full.
            WCHAR path[sizeof request->szPath / sizeof(WCHAR)];
            std::memcpy(path, request->szPath, sizeof path);
            path[std::size(path) - 1] = 0;
            CharUpperW(path);
            EQiroFileFormats office = QFF_NONE;
            if (MSIExtensionToQID(path, &office).Take() == QERR::Success && office != QFF_NONE) {
                // From here the filter road's answer replaces the codec's error. A settings
                // failure below also becomes the answer, and the filter is then not called.
                result.Take();
                result = requestconduit::SetFileFormat(conduit, office);
                if (!result.IsError() && pixels) {
                    result = GetDecodeSettings(kMetafileSettingsFormat, request);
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
