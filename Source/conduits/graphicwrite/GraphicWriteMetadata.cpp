// The records about the document the module takes: encode parameters and
// format ID (which it may also set), grid and guides, creator texts, EXIF,
// IPTC, and the thumbnail, of the first cell for vornel graphics.
#include <algorithm>
#include <cstring>
#include "GraphicWriteConduit.h"
#include "IPTC.h"
#include "QConversions.h"
#include "QImageServices.h"
#include "conduits/ConduitRecordCopies.h"
#include "conduits/typed/ModelTables.h"
#include "conduits/typed/TypedProperty.h"
#include "requests/support/OperationGuard.h"

namespace {

// Passes records about the document between the conduit and the module, and makes the thumbnail.
// Encode parameters and the grid record are copied in and out of the conduit's own records, while
// creator texts, EXIF and IPTC are read from typed properties of m_documentObject; a conduit
// without that object answers Success with nothing read. GetThumbnail keeps its result in
// m_thumbnail and takes one of two roads: BuildThumbnail, which cuts the first cell out of a fresh
// merged image, or MakeThumbnailFromComposite, which reuses a fitting thumbnail or scales the
// composite. Host work runs under Guarded, which turns failures into returned codes.
constexpr LONG kSmallestCell = 5;

// True only when all five numbers are above zero; nonzero bytes in vornelSettings alone are not
// enough.
bool HasVornelCells(const SEncodeParms& parms) {
    const bool anySet = std::any_of(std::begin(parms.vornelSettings), std::end(parms.vornelSettings),
                                    [](uint8_t b) { return b != 0; }) ||
                        parms.vornelValue1176 || parms.vornelCellsAcross || parms.vornelCellsDown ||
                        parms.vornelValue1188 || parms.vornelValue1192;
    return anySet && parms.vornelValue1176 > 0 && parms.vornelCellsAcross > 0 && parms.vornelCellsDown > 0 &&
           parms.vornelValue1188 > 0 && parms.vornelValue1192 > 0;
}

// Builds into a local raster, so a failure leaves target as it was. Bit depth, width and height go
// in by pointer, so MakeThumbnail is able to change the caller's specs.
CErrorAutoThrow MakeThumbnailOf(const CRowIterator& source, CRowIteratorBands& target, SThumbnailSpecs& specs) {
    CRowIteratorBands made;
    CErrorAutoThrow rc = MakeThumbnail(source, made, &specs.dib.bitsPerPixel, &specs.dib.width, &specs.dib.height,
                                       specs.palette, specs.imageBuffer);
    if (!rc.IsError()) target = made;
    return rc;
}

}  // namespace

CErrorAutoThrow CGraphicWriteConduit::GetEncodeParms(SEncodeParms* parms) {
    if (!IsValidRecord(parms) || !m_encodeParms) return QERR::InvalidArgument;
    EncodeParmsCopy(*parms, *m_encodeParms);
    return QERR::Success;
}

// The module's values over the caller's record; the caller's shared array
// stays the record's, so the caller's reference stays balanced.
CErrorAutoThrow CGraphicWriteConduit::SetEncodeParms(const SEncodeParms* parms) {
    if (!IsValidRecord(parms) || !m_encodeParms) return QERR::InvalidArgument;
    // A record set onto itself has nothing to change, and memcpy must not be given overlapping
    // ranges.
    if (parms == m_encodeParms) return QERR::Success;
    uint8_t* const array = m_encodeParms->sharedArray;
    uint32_t* const refs = m_encodeParms->sharedArrayRefs;
    // This overwrites the array pointer and its count pointer too, so both have to be saved before
    // it and put back after it, as a pair.
    std::memcpy(static_cast<void*>(m_encodeParms), parms, sizeof(SEncodeParms));
    m_encodeParms->sharedArray = array;
    m_encodeParms->sharedArrayRefs = refs;
    return QERR::Success;
}

CErrorAutoThrow CGraphicWriteConduit::GetFileFormat(uint32_t* format) {
    if (!format || !m_encodeParms) return QERR::InvalidArgument;
    *format = uint32_t(m_encodeParms->formatId);
    return QERR::Success;
}

CErrorAutoThrow CGraphicWriteConduit::SetFileFormat(uint32_t format) {
    if (!m_encodeParms) return QERR::InvalidArgument;
    // The number is taken as it comes. ChooseWriteMode and WantsSeparateAlpha look up the format
    // traits by this ID, so a change shows from their next call on.
    m_encodeParms->formatId = EQiroFileFormats(format);
    return QERR::Success;
}

// The guide block is lent: it stays the conduit's.
CErrorAutoThrow CGraphicWriteConduit::GetGridGuideInfo(SGridGuideInfo* info) {
    if (!m_imageRecord || !IsValidRecord(info)) return QERR::InvalidArgument;
    *info = m_imageRecord->gridGuide;
    return QERR::Success;
}

// The conduit's own block goes first; the module's block is then held by a
// reference of the conduit's, released with it.
CErrorAutoThrow CGraphicWriteConduit::SetGridGuideInfo(SGridGuideInfo* info) {
    if (!m_imageRecord || !IsValidRecord(info)) return QERR::InvalidArgument;
    // For the conduit's own record, going on would release the guide block first and only then
    // take a reference to it.
    if (info == &m_imageRecord->gridGuide) return QERR::Success;
    // Has to come before the assignment, which overwrites the pointer to the old block.
    ReleaseGuideBlock();
    m_imageRecord->gridGuide = *info;
    if (IBinAccessor* guides = m_imageRecord->gridGuide.guides) {
        guides->AddRef();
        // Set only together with the AddRef, so that the flag stands for a reference really taken.
        m_ownsGuideBlock = true;
    }
    return QERR::Success;
}

CErrorAutoThrow CGraphicWriteConduit::GetCreatorInfo(SCreatorInfo* info) {
    if (!IsValidRecord(info)) return QERR::InvalidArgument;
    // The caller's record stays untouched here, although the answer is Success.
    if (!m_documentObject) return QERR::Success;
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        SCreatorInfo read;
        // The property call's answer is not looked at, so a property that writes nothing passes
        // these zeroed texts on to the caller.
        std::memset(&read, 0, sizeof read);
        read.size = SCreatorInfo::kSize;
        nexa::typed::GetTypedProperty<IQGLValue09>(m_documentObject, nexa::typed::prop::kCreator, &read);
        // Each text within its field, its last byte 0, whatever the host wrote.
        conduit_copy::CopyCreatorInfo(*info, read);
        return QERR::Success;
    });
}

CErrorAutoThrow CGraphicWriteConduit::GetExifBlock(QMMBlock* block) {
    if (!block) return QERR::InvalidArgument;
    *block = QMM_NULL;
    if (!m_documentObject) return QERR::Success;
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        IBinAccessor* exif = nullptr;
        // The pointer starts as null, so the block is attached to null when the call writes
        // nothing.
        nexa::typed::GetTypedProperty<IQGLValue11>(m_documentObject, nexa::typed::prop::kExif, &exif);
        block->Attach(exif);
        return QERR::Success;
    });
}

// The IPTC object is lent to the module and lives as long as the conduit.
CErrorAutoThrow CGraphicWriteConduit::GetIptcInfo(CIPTC** iptc) {
    if (!iptc) return QERR::InvalidArgument;
    *iptc = nullptr;
    if (!m_documentObject) return QERR::Success;
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        // Filled apart and moved into m_iptc only when the property was read, so an empty or
        // failing read leaves an object lent earlier alone.
        auto filled = std::make_unique<CIPTC>();
        if (nexa::typed::GetTypedProperty<IQGLValue34>(m_documentObject, nexa::typed::prop::kIptc, filled.get())) {
            m_iptc = std::move(filled);
            *iptc = m_iptc.get();
        }
        return QERR::Success;
    });
}

CErrorAutoThrow CGraphicWriteConduit::GetThumbnail(SThumbnailData* thumbnail) {
    if (!IsValidRecord(thumbnail) || !m_compositePointer || !m_thumbnailSpecs) return QERR::InvalidArgument;
    CErrorAutoThrow made = nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        // The cell road is for vornel graphics, and for QFF_LUM only when the encode parameters
        // describe a complete set of cells.
        const bool cells = m_vornelGraphic || (m_encodeParms && m_encodeParms->formatId == QFF_LUM &&
                                               HasVornelCells(*m_encodeParms));
        if (cells) return BuildThumbnail(m_thumbnail);
        return MakeThumbnailFromComposite(m_thumbnail, *m_compositePointer, m_thumbnailSpecs);
    });
    // Turns the thumbnail of a greyscale document into 8-bit grey when 8 bits are wanted and it
    // came out in another format. A failure here is swallowed and leaves m_thumbnail as made, so
    // it does not alter the returned code.
    nexa::Quietly([&] {
        if (m_thumbnailSpecs->dib.bitsPerPixel == 8 && CQPixelFormat(GetDocumentPixelFormat()).IsGreyscale() &&
            m_thumbnail.IsAttached() && m_thumbnail.GetPixelFormat() != eQPF_8BitGrey) {
            const CRowIteratorBands copy(m_thumbnail);
            CRowIteratorBands grey;
            GreyScaleDIB(nullptr, copy, grey, &m_colorSpec).ThrowIfError();
            m_thumbnail = grey;
        }
    });
    // Handed over whatever the outcome was, so the caller has to look at the returned code before
    // using the image.
    thumbnail->image = m_thumbnail;
    thumbnail->alpha.Detach();
    return made;
}

CErrorAutoThrow CGraphicWriteConduit::BuildThumbnail(CRowIteratorBands& target) {
    if (!m_encodeParms || !m_document || !m_thumbnailSpecs) return QERR::InvalidArgument;
    target.Detach();
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        CRowIteratorBands merged;
        GetMergedImage(merged).ThrowIfError();
        if (!merged.IsAttached()) return QERR::OutOfMemory;
        // A 16-bit image is brought to 24-bit RGB before it is scaled, whatever its colour kind.
        if (CQPixelFormat(merged.GetPixelFormat()).Is16bit()) {
            CRowIteratorBands eight;
            if (eight.Create(merged.GetWidth(), merged.GetHeight(), eQPF_24BitRGB).IsError())
                return QERR::OutOfMemory;
            PixelIterator_CopyRect(merged, eight).ThrowIfError();
            merged = eight;
        }
        LONG width = 0, height = 0;
        GetDIBStats(merged, &width, &height, nullptr, nullptr).ThrowIfError();
        // Keeps the divisions below from dividing by zero. The correction is written into the
        // conduit's encode record itself, so it lasts beyond this call.
        if (m_encodeParms->vornelCellsAcross < 1) m_encodeParms->vornelCellsAcross = 1;
        if (m_encodeParms->vornelCellsDown < 1) m_encodeParms->vornelCellsDown = 1;
        // A 600 by 400 image with 3 cells across and 2 down gives a cell of 200 by 200; remainders
        // are cut off.
        RECT cell{0, 0, LONG(width / LONG(m_encodeParms->vornelCellsAcross)),
                  LONG(height / LONG(m_encodeParms->vornelCellsDown))};
        // A cell under 5 pixels either way is too small, and the whole image is used: 1000 pixels
        // over 300 cells leave 3.
        if (cell.right < kSmallestCell || cell.bottom < kSmallestCell) cell = RECT{0, 0, width, height};
        CRowIteratorBands first;
        first.Attach(merged, cell).ThrowIfError();
        if (!first.IsAttached()) return QERR::OutOfMemory;
        return MakeThumbnailOf(first, target, *m_thumbnailSpecs);
    });
}

CErrorAutoThrow CGraphicWriteConduit::MakeThumbnailFromComposite(CRowIteratorBands& target,
                                                                 CRowIteratorBands& composite,
                                                                 SThumbnailSpecs* specs) {
    if (!specs) return QERR::InvalidArgument;
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        if (target.IsAttached()) {
            // With specs of 160 by 120 at 24 bits, a 24-bit thumbnail of 100 by 80 is kept, while
            // one of 200 by 100 is scaled again from itself, without going back to the composite.
            const bool fits = target.GetBPP() == specs->dib.bitsPerPixel && target.GetHeight() <= specs->dib.height &&
                              target.GetWidth() <= specs->dib.width;
            if (fits) return QERR::Success;
            // Holds the old raster as the source while target receives the new one.
            const CRowIteratorBands source(target);
            return MakeThumbnailOf(source, target, *specs);
        }
        // The merged image is fetched only when needed and stays in the caller's composite, so
        // later steps find it there.
        if (!composite.IsAttached()) GetMergedImage(composite).ThrowIfError();
        return MakeThumbnailOf(composite, target, *specs);
    });
}
