// CFlatReadConduit: the conduit through which a format module delivers one
// flat image to the host. Pixels go into the caller's raster (or an image of
// the conduit's own for information and thumbnail reads), the header, encode
// parameters, palette and metadata into the caller's SImageInfo, and an
// optional thumbnail into a thumbnail raster. A layered file is flattened on
// the way: raster layers are composited onto a canvas, everything a flat
// image cannot hold is freed unread.
//
// One request: construct on the stack, one set-up, the module's callbacks,
// Finish, Reset when the request failed, destruction.
#pragma once
#include <cstdint>
#include "ConduitRasterRecords.h"
#include "EncodeParms.h"
#include "ImageInfo.h"
#include "OpenOptions.h"
#include "conduits/VConduit.h"

struct SBlendRangeTables;

class CFlatReadConduit final : public VConduit {
public:
    CFlatReadConduit() noexcept;
    ~CFlatReadConduit() override;

    // Set-ups answer 101 for missing or malformed arguments and then leave
    // the conduit as it was. A record given to one is cleared and sized.
    CErrorAutoThrow SetUpForImage(SImageInfo* info, CRowIterator* image, bool silent, bool metadataAndExif);
    CErrorAutoThrow SetUpForInfo(SEncodeParms* parms, SImageInfo* info, bool metadata, bool exif);
    CErrorAutoThrow SetUpForVornelInfoThumb(SEncodeParms* parms, SThumbnailSpecs* specs, CRowIterator* thumbnail,
                                            SImageInfo* info);
    CErrorAutoThrow SetUp(SEncodeParms* parms, SImageInfo* info, CRowIterator* image, CRowIterator* thumbnail,
                          SThumbnailSpecs* specs, bool silent);

#define NEXA_FLATREAD_OPERATION(index, name, result, params) result name params override;
    NEXA_CONDUIT_OPERATIONS(NEXA_FLATREAD_OPERATION)
#undef NEXA_FLATREAD_OPERATION

    // After the module ran: flattened layers become the image, low depths
    // are widened, the thumbnail is made. 0, the thumbnail's code, or the
    // code of a step that failed (the image target is then left empty).
    virtual CErrorAutoThrow Finish();
    virtual bool GetHostFlag();
    virtual void SetHostFlag(bool flag);
    // After a failed request: nothing half-read is handed back.
    void Reset() noexcept;

    // A 1- or 4-bit indexed image becomes 8-bit indexed with its palette;
    // other images stay. 101 for an unattached image.
    static CErrorAutoThrow ExpandLowBitDepth(CRowIterator& image);
    // The thumbnail from an embedded one or from the image; 603 when there
    // is neither.
    static CErrorAutoThrow MakeThumbnailResult(CRowIterator* thumbnail, CRowIterator* image, SThumbnailSpecs* specs);

private:
    enum EModeFlags : uint32_t {
        kHasImageInfo = 1,
        kHasThumbnailTarget = 2,
        kCallerImage = 4,
        kWantsMetadata = 32,
        kWantsExif = 64,
    };

    bool Has(uint32_t flag) const noexcept { return (m_modeFlags & flag) != 0; }
    SImageInfo* Info() const noexcept { return Has(kHasImageInfo) ? m_imageInfo : nullptr; }
    void Cleanup() noexcept;
    // The image target made from a DIB block, with an optional alpha block
    // to matte it onto white; the target is left empty when a step fails.
    CErrorAutoThrow DeliverDib(QMMBlock* dib, QMMBlock* alpha);
    // The image target attached to the module's image (shared), with an
    // optional alpha to matte it onto white.
    CErrorAutoThrow DeliverImage(const CRowIteratorBands* image, const CRowIteratorBands* alpha);
    // The delivered palette, clamped to 256 entries and to its block.
    int ReadPalette(RGBQUAD* entries) const noexcept;
    // One of the record's two texts, at most 127 bytes and a NUL.
    template <size_t N>
    CErrorAutoThrow StoreText(char (SImageInfo::*field)[N], const char* text);

    // Flattening of one layer record, its steps in order.
    CErrorAutoThrow FlattenLayer(SLayerData& layer);
    CErrorAutoThrow DeliverSingleLayer(SLayerData& layer);
    CErrorAutoThrow MakeCanvas();
    bool SkipsMaskedLayer(const SLayerData& layer, bool canvasHadImage) const noexcept;
    void CompositeOntoCanvas(SLayerData& layer);

    uint32_t m_modeFlags = 0;
    uint8_t m_thumbnailOnly = 0;
    uint8_t m_ownsImageTarget = 1;
    uint8_t m_singleLayerNoAlpha = 1;
    uint8_t m_hostFlag = 1;
    uint8_t m_silent = 0;
    CRowIteratorBands m_internalImage;
    CRowIteratorBands m_canvas;
    CRowIteratorBands m_canvasAlpha;  // 8-bit coverage of the flattened layers
    CRowIterator* m_imageTarget = nullptr;
    CRowIterator* m_thumbnailTarget = nullptr;
    SEncodeParms* m_encodeParms = nullptr;
    SOpenOptions* m_openOptions = nullptr;
    SImageInfo* m_imageInfo = nullptr;
    SThumbnailSpecs* m_thumbnailSpecs = nullptr;
    SPaletteData m_palette{};
};
