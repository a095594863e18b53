// The flat read conduit's set-ups: for an image, for information only, for
// a resource thumbnail, and the common one they share. Every argument is
// checked before anything changes, so a refused set-up leaves the conduit
// as it was.
#include "FlatReadConduit.h"

namespace {

bool IsThumbnailDepth(uint16_t bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 24; }

// Specifications a thumbnail can be made to; below 24 bits the application
// hook's buffer and palette are needed too.
bool AreUsableSpecs(const SThumbnailSpecs& specs) {
    const SDibSpecs& dib = specs.dib;
    if (dib.size != SDibSpecs::kSize || dib.width <= 0 || dib.height <= 0 || !IsThumbnailDepth(dib.bitsPerPixel))
        return false;
    return dib.bitsPerPixel == 24 || (specs.imageBuffer && specs.palette);
}

}  // namespace

CErrorAutoThrow CFlatReadConduit::SetUp(SEncodeParms* parms, SImageInfo* info, CRowIterator* image,
                                        CRowIterator* thumbnail, SThumbnailSpecs* specs, bool silent) {
    if (thumbnail && !specs) return QERR::InvalidArgument;
    if (specs && !AreUsableSpecs(*specs)) return QERR::InvalidArgument;
    // The record's own parameters are sized when the record is cleared.
    const bool ownParms = info && parms == &info->encodeParms;
    if (parms && !ownParms && parms->size != SEncodeParms::kSize) return QERR::InvalidArgument;

    m_silent = silent ? 1 : 0;
    m_encodeParms = parms;
    m_imageInfo = info;
    m_thumbnailSpecs = specs;
    m_modeFlags = 0;
    m_thumbnailTarget = thumbnail;
    if (thumbnail) {
        thumbnail->Detach();
        m_modeFlags |= kHasThumbnailTarget;
    }
    if (info) {
        info->Clear();
        m_modeFlags |= kHasImageInfo;
    }
    if (image) {
        m_modeFlags |= kCallerImage;
        m_imageTarget = image;
        m_ownsImageTarget = 0;
    } else {
        m_imageTarget = &m_internalImage;
        m_ownsImageTarget = 1;
    }
    m_imageTarget->Detach();
    return QERR::Success;
}

CErrorAutoThrow CFlatReadConduit::SetUpForImage(SImageInfo* info, CRowIterator* image, bool silent,
                                                bool metadataAndExif) {
    if (!info || !image) return QERR::InvalidArgument;
    CErrorAutoThrow rc = SetUp(&info->encodeParms, info, image, nullptr, nullptr, silent);
    if (rc.IsError()) return rc;
    if (metadataAndExif) m_modeFlags |= kWantsMetadata | kWantsExif;
    return rc;
}

CErrorAutoThrow CFlatReadConduit::SetUpForInfo(SEncodeParms* parms, SImageInfo* info, bool metadata, bool exif) {
    if (!info || !parms || parms->size != SEncodeParms::kSize) return QERR::InvalidArgument;
    CErrorAutoThrow rc = SetUp(parms, info, nullptr, nullptr, nullptr, false);
    if (rc.IsError()) return rc;
    if (metadata) m_modeFlags |= kWantsMetadata;
    if (exif) m_modeFlags |= kWantsExif;
    return rc;
}

CErrorAutoThrow CFlatReadConduit::SetUpForVornelInfoThumb(SEncodeParms* parms, SThumbnailSpecs* specs,
                                                          CRowIterator* thumbnail, SImageInfo* info) {
    if (!parms || parms->size != SEncodeParms::kSize || !specs || !thumbnail || !info)
        return QERR::InvalidArgument;
    CErrorAutoThrow rc = SetUp(parms, info, nullptr, thumbnail, specs, false);
    if (rc.IsError()) return rc;
    m_thumbnailOnly = 1;
    return rc;
}
