// CFlatWriteConduit: the conduit through which a format module takes one
// flat image from the host to save it: the image (prepared for the target
// format), an optional alpha image, the palette, the header with the
// conduit flags, the encode parameters, grid, creator texts, EXIF and IPTC,
// a thumbnail, and the image once more as a single raster layer.
//
// One save: construct on the stack, SetUp (which prepares the image), the
// module's callbacks during the encode, destruction. The caller's image is
// never changed.
#pragma once
#include <cstdint>
#include <vector>
#include "ConduitRasterRecords.h"
#include "EncodeParms.h"
#include "ImageInfo.h"
#include "conduits/VConduit.h"
#include "requests/support/MovableBlock.h"

class CFileFormat;
class CStatusControl;

class CFlatWriteConduit final : public VConduit {
public:
    CFlatWriteConduit() noexcept;
    ~CFlatWriteConduit() override;

    // The list, the image and parameters of 1,888 bytes are required (101,
    // nothing kept); the rest may be null. A record given is copied (creator
    // texts within their fields, counted parameters, a deep EXIF copy, the
    // IPTC pointer as it is). Then the attributes and the preparation; the
    // first error or 0 (100 when the user declines a lossy change).
    CErrorAutoThrow SetUp(CFileFormat* list, SEncodeParms* parms, CRowIterator* image, CRowIterator* alpha,
                          SThumbnailSpecs* specs, CStatusControl* status, bool askQuestions, const SImageInfo* info);

#define NEXA_FLATWRITE_OPERATION(index, name, result, params) result name params override;
    NEXA_CONDUIT_OPERATIONS(NEXA_FLATWRITE_OPERATION)
#undef NEXA_FLATWRITE_OPERATION

    virtual CErrorAutoThrow Finish();
    virtual uint32_t GetConduitFlags();
    // The list's preparation of the caller's image; on success `image` is
    // the prepared one. 0, 101, or the preparation's code.
    virtual CErrorAutoThrow PrepareImage();
    // The header from the image to save. 0, or 101 without an image.
    virtual CErrorAutoThrow ComputeImageAttributes();

    // What the module is handed (for the conduit's own checks and tests).
    const SGraphicAttributes& Header() const noexcept { return m_imageInfo.attributes; }
    const CRowIterator* ImageToSave() const noexcept { return m_image; }

private:
    bool HasImage() const noexcept { return m_image && m_image->IsAttached(); }
    void CopyRecord(const SImageInfo& info);
    // The thumbnail to the specifications, made at most once per depth and size.
    CErrorAutoThrow MakeThumbnail();
    // The palette block handed out last is freed once: by FreePalette, by
    // the next GetPalette or with the conduit.
    void FreeOwnPalette() noexcept;

    uint8_t m_askQuestions = 1;
    uint8_t m_ownsPreparedImage = 0;
    CFileFormat* m_formatList = nullptr;
    nexa::CMovableBlock m_paletteBlock;
    // The references on palette blocks that went into a module's records
    // and have not come back through FreePalette.
    std::vector<IBinAccessor*> m_handedPalettes;
    CRowIteratorBands m_preparedImage;
    CRowIteratorBands m_thumbnail;
    CRowIterator* m_callerImage = nullptr;
    CRowIterator* m_image = nullptr;  // the caller's, after the preparation m_preparedImage
    CRowIterator* m_alphaImage = nullptr;
    SEncodeParms* m_encodeParms = nullptr;
    SThumbnailSpecs* m_thumbnailSpecs = nullptr;
    SImageInfo m_imageInfo;
    CStatusControl* m_statusControl = nullptr;
};
