// What the graphic read conduit does with the document records a module
// delivers: image header, encode parameters and native level, grid and
// guides, creator texts, EXIF and IPTC, palette, layer count, selection,
// thumbnail specifications and open options.
#include <algorithm>
#include "Exif.h"
#include "GraphicReadSteps.h"
#include "IPTC.h"
#include "QFFRelease.h"

using namespace graphicread;

namespace {

// Takes the records a module delivers and passes each on to up to two receivers: the document,
// when the read wants an image, and the caller's image info, when there is one. Most setters check
// the record first, do the document part inside Guard, and fill the image info only if that part
// succeeded. Order matters between them: SetGraphicAttributes makes the document and sets the
// pixel format that SetGridGuideInfo looks at, and SetFileFormat sets the format id that
// SetEncodeParms keeps and judges by.
constexpr EQGLPropertyId kPropCreator = 133, kPropExif = 136, kPropIptc = 147;
constexpr int64_t kMaxSide = 65535, kMaxPixels = int64_t(1) << 28;

// The native level and layer model of one native-format version (5 to 15).
struct SNativeVersionRow {
    uint16_t version;
    int32_t level;
    bool modernLayers;
};
// The level cannot be computed from the version: 10 and 11 share level 6, and 12 jumps to 8. Only
// version 5 lacks the modern layer model.
constexpr SNativeVersionRow kNativeVersions[] = {
    {5, 1, false}, {6, 2, true},  {7, 3, true},  {8, 4, true},   {9, 5, true},   {10, 6, true},
    {11, 6, true}, {12, 8, true}, {13, 9, true}, {14, 10, true}, {15, 11, true},
};

// The tests run from special to general, so their order counts. Depths that no test catches, such
// as 24, end as 32-bit RGBA. A depth of 9 to 16 bits has alpha only if the header tells exactly
// two planes.
EQPixelFormat PixelFormatOf(const SGraphicAttributes& header) {
    const uint16_t bits = header.bitsPerPixel;
    if (bits == 1 || bits == 4) return eQPF_8BitIndexed;
    if (bits == 8) return header.greyscale ? eQPF_8BitGreyAlpha : eQPF_8BitIndexed;
    if (bits >= 9 && bits <= 16) return header.planes == 2 ? eQPF_16BitGreyAlpha : eQPF_16BitGrey;
    if (bits == 32) return eQPF_16BitGreyAlpha;
    // This has to stand before the next test, whose range 33 to 48 would otherwise claim 48 bits
    // and give the 64-bit format.
    if (bits == 48 && (header.conduitFlags & CONDUIT_FLAG_WRITER)) return eQPF_48BitRGB;
    if ((bits >= 33 && bits <= 48) || bits == 64) return eQPF_64BitRGBA;
    return eQPF_32BitRGBA;
}

// Sizes a document can be made with; 0 x 0 (not told) stays acceptable.
bool IsAcceptableSize(const SGraphicAttributes& header) {
    if (header.width < 0 || header.height < 0) return false;
    if (header.width > kMaxSide || header.height > kMaxSide) return false;
    // The product is taken in 64 bits because two allowed sides can overflow 32: 65535 x 65535 is
    // 4294836225. The limit is 268435456 pixels, so 65535 x 4096 passes and 65535 x 4097 is
    // refused.
    return int64_t(header.width) * header.height <= kMaxPixels;
}

uint32_t HostGridUnit(uint32_t fileUnit) {
    switch (fileUnit) {
        case 1: return 8;
        case 2: return 6;
        default: return 3;
    }
}

// At most capacity - 1 bytes of text, never read past them, and a NUL.
template <size_t N>
void CopyText(char (&to)[N], const char (&from)[N]) {
    // No NUL is written here, so the target must be zero-filled beforehand. A 32-byte field
    // without a NUL gives 31 copied bytes, and the target's last byte stays zero as the end of the
    // text.
    const size_t length = strnlen(from, N - 1);
    std::memcpy(to, from, length);
}

}  // namespace

CErrorAutoThrow CGraphicReadConduit::SetGraphicAttributes(const SGraphicAttributes* header) {
    if (!IsValidRecord(header)) return QERR::InvalidArgument;
    // Refused before anything is stored, so a bad size leaves the document, the image info and
    // m_separateAlpha as they were.
    if (!IsAcceptableSize(*header)) return QERR::InvalidArgument;
    CErrorAutoThrow rc = Guard([&]() -> CErrorAutoThrow {
        const EQiroFileFormats format = m_encodeParms ? m_encodeParms->formatId : QFF_NONE;
        // A thumbnail read of one of these three formats needs a document as well, although no
        // image is wanted.
        const bool layeredThumbnail = HasThumbnailTarget() && (format == 44 || format == 45 || format == 71);
        if (!WantsImage() && !layeredThumbnail) return QERR::Success;
        // A document that already exists, such as the caller's, is kept. The result can be dropped
        // because the next line checks what matters, namely that the objects are there.
        Discard(CreateOwnDocument());
        if (!HasDocumentObjects()) return QERR::OutOfMemory;
        m_document->SetSize(header->width, header->height);
        m_document->SetPixelFormat(PixelFormatOf(*header));
        // A missing unit or a resolution near zero leaves the document's resolution untouched.
        if (header->unit != 0 && header->resolution >= 0.001) {
            const SQGLResolution resolution{header->resolution, header->unit, 0};
            m_document->SetResolution(&resolution);
        }
        // An index at or past the layer count falls back to the first layer: index 3 of 3 layers
        // becomes 0.
        m_activeLayer = int32_t(header->activeLayer) < int32_t(header->layerCount) ? header->activeLayer : 0;
        return QERR::Success;
    });
    // The image info gets the header even when no document was wanted, since that road also
    // returns Success.
    if (!rc.IsError())
        if (SImageInfo* info = Info()) info->attributes = *header;
    m_separateAlpha = (header->conduitFlags & CONDUIT_FLAG_SEPARATE_ALPHA) != 0;
    return rc;
}

CErrorAutoThrow CGraphicReadConduit::SetEncodeParms(const SEncodeParms* parms) {
    if (!m_encodeParms || !IsValidRecord(parms)) return QERR::InvalidArgument;
    // The format id belongs to the conduit, not to the delivered record. It is saved here and put
    // back after the copy, so a module cannot change it by this call.
    const EQiroFileFormats kept = m_encodeParms->formatId;
    // A module may hand back the conduit's own record, which then needs no copy.
    if (parms != m_encodeParms) EncodeParmsCopy(*m_encodeParms, *parms);
    m_encodeParms->formatId = kept;
    // Reset first, so that a second delivery with another format or an unlisted version does not
    // keep the earlier level.
    m_nativeLevel = 0;
    m_modernLayers = false;
    if (kept == 19) {
        m_nativeLevel = 8;
        m_modernLayers = true;
    } else if (kept == 45) {
        // Version 9, for example, gives level 5 with modern layers. A version outside the table
        // leaves level 0 and the old layer model from the reset above.
        for (const SNativeVersionRow& row : kNativeVersions)
            if (row.version == parms->version) {
                m_nativeLevel = row.level;
                m_modernLayers = row.modernLayers;
            }
    }
    CErrorAutoThrow rc = Guard([&]() -> CErrorAutoThrow {
        if (!WantsImage()) return QERR::Success;
        if (!HasDocumentAndFactories()) return QERR::InvalidArgument;
        m_document->SetEncodeParms(m_encodeParms);
        return QERR::Success;
    });
    if (rc.IsError()) return rc;
    if (SImageInfo* info = Info()) {
        EncodeParmsCopy(info->encodeParms, *parms);
        // The copy above brought the delivered format id along, so the kept one is put back here
        // too.
        info->encodeParms.formatId = kept;
    }
    return QERR::Success;
}

CErrorAutoThrow CGraphicReadConduit::SetFileFormat(uint32_t format) {
    if (!m_encodeParms) return QERR::InvalidArgument;
    m_encodeParms->formatId = EQiroFileFormats(format);
    return QERR::Success;
}

CErrorAutoThrow CGraphicReadConduit::GetEncodeParms(SEncodeParms* parms) {
    if (!m_encodeParms || !IsValidRecord(parms)) return QERR::InvalidArgument;
    EncodeParmsCopy(*parms, *m_encodeParms);
    return QERR::Success;
}

CErrorAutoThrow CGraphicReadConduit::GetFileFormat(uint32_t* format) {
    if (!m_encodeParms || !format) return QERR::InvalidArgument;
    *format = m_encodeParms->formatId;
    return QERR::Success;
}

// The guide block is the receiver's: it is released on every road past the
// size check, so a refusal leaks nothing either.
CErrorAutoThrow CGraphicReadConduit::SetGridGuideInfo(SGridGuideInfo* grid) {
    if (!IsValidRecord(grid)) return QERR::InvalidArgument;
    CErrorAutoThrow rc = Guard([&]() -> CErrorAutoThrow {
        if (!WantsImage()) return QERR::Success;
        if (!HasDocumentAndFactories()) return QERR::InvalidArgument;
        // The field has two meanings. In an indexed document it is a palette index, with -1 for
        // none; otherwise it is kept whole as a colour. The pixel format must therefore be set
        // before this record arrives.
        if (m_document->GetPixelFormat().IsIndexedColor()) {
            if (grid->transparentIndex != -1) m_document->SetTransparentIndex(int16_t(grid->transparentIndex & 0xFFFF));
        } else {
            m_transparentColour = grid->transparentIndex;
        }
        CComPtr<IQGLGrid> gridObject;
        // A grid with either spacing at zero is not applied at all, so its unit and value are
        // ignored too.
        if (grid->gridSpacingX && grid->gridSpacingY) m_document->GetGrid(gridObject.Slot());
        if (gridObject) {
            double h = grid->gridSpacingX, v = grid->gridSpacingY;
            // Large spacings in units 1 and 2 are taken as ten-thousandths: 25400 becomes 2.54,
            // while 100 stays 100. The horizontal value decides for both, so the vertical one is
            // divided along with it.
            if ((grid->gridUnit == 1 || grid->gridUnit == 2) && h > 100.0) {
                h /= 10000.0;
                v /= 10000.0;
            }
            gridObject->SetHorizontalSpacing(h);
            gridObject->SetVerticalSpacing(v);
            gridObject->SetGridUnit(HostGridUnit(grid->gridUnit));
            gridObject->SetGridValue(grid->gridValue);
        }
        CComPtr<IQGLGuides> guides;
        if (grid->guides && grid->guideCount > 0) m_document->GetGuides(guides.Slot());
        if (guides) {
            // The count is clamped to the block.
            const size_t count =
                std::min<size_t>(grid->guideCount, _QMM_GlobalSize(grid->guides) / sizeof(SGuideEntry));
            // A block that cannot be locked only costs the guides; the rest of the record still
            // counts as delivered.
            if (const auto* entries = static_cast<const SGuideEntry*>(QMM_LOCK(grid->guides))) {
                for (size_t i = 0; i < count; ++i)
                    guides->AddGuide(entries[i].position, entries[i].orientation == 0, entries[i].value);
                QMM_UNLOCK(grid->guides);
            }
        }
        return QERR::Success;
    });
    if (grid->guides) grid->guides->Release();
    // Cleared before the record is copied to the image info, so that neither the caller's record
    // nor the copy points to the released block.
    grid->guides = nullptr;
    grid->guideCount = 0;
    if (rc.IsError()) return rc;
    if (SImageInfo* info = Info()) info->gridGuide = *grid;
    return QERR::Success;
}

// The document gets a bounded copy: every text ends inside its field.
CErrorAutoThrow CGraphicReadConduit::SetCreatorInfo(const SCreatorInfo* creator) {
    if (!IsValidRecord(creator)) return QERR::InvalidArgument;
    CErrorAutoThrow rc = Guard([&]() -> CErrorAutoThrow {
        if (!WantsImage()) return QERR::Success;
        if (!HasDocumentAndFactories()) return QERR::InvalidArgument;
        // The zero fill is what ends the texts, since CopyText copies only the characters. The two
        // stamps are copied whole.
        SCreatorInfo copy{};
        copy.size = SCreatorInfo::kSize;
        std::copy(std::begin(creator->stamp1), std::end(creator->stamp1), copy.stamp1);
        std::copy(std::begin(creator->stamp2), std::end(creator->stamp2), copy.stamp2);
        CopyText(copy.text1, creator->text1);
        CopyText(copy.text2, creator->text2);
        CopyText(copy.text3, creator->text3);
        CopyText(copy.text4, creator->text4);
        CopyText(copy.text5, creator->text5);
        CopyText(copy.text6, creator->text6);
        CopyText(copy.text7, creator->text7);
        PutProperty<IQGLValue09>(m_properties, m_values, m_documentObject, kPropCreator, copy);
        return QERR::Success;
    });
    if (rc.IsError()) return rc;
    if (SImageInfo* info = Info()) info->creator = *creator;
    return QERR::Success;
}

CErrorAutoThrow CGraphicReadConduit::SetExifBlock(QMMBlock* block) {
    if (!block || *block == QMM_NULL) return QERR::Success;
    // Tells whether the document or the image info received the block. If neither did, the block
    // is freed at the end, because success means the caller has given it up.
    bool taken = false;
    CErrorAutoThrow rc = Guard([&]() -> CErrorAutoThrow {
        if (!WantsImage()) return QERR::Success;
        if (!HasDocumentAndFactories()) return QERR::InvalidArgument;
        PutProperty<IQGLValue11>(m_properties, m_values, m_documentObject, kPropExif, block->p);
        taken = true;
        return QERR::Success;
    });
    if (!rc.IsError())
        if (SImageInfo* info = Info()) {
            info->exif = *block;
            taken = true;
        }
    // After an error the block is not freed here, so it stays with the caller.
    if (rc.IsError()) return rc;
    if (!taken) FreePrimary(block->p);
    return QERR::Success;
}

CErrorAutoThrow CGraphicReadConduit::SetIptcInfo(const CIPTC* iptc) {
    return Guard([&]() -> CErrorAutoThrow {
        // A null record or a read without an image or document is passed over with Success; only
        // an error raised by the host comes back as a code. The cast is there because the property
        // takes a non-const pointer.
        if (iptc && WantsImage() && HasDocumentAndFactories())
            PutProperty<IQGLValue34>(m_properties, m_values, m_documentObject, kPropIptc, const_cast<CIPTC*>(iptc));
        return QERR::Success;
    });
}

CErrorAutoThrow CGraphicReadConduit::SetPalette(const SPaletteData* palette) {
    if (!IsValidRecord(palette)) return QERR::InvalidArgument;
    if (!WantsImage() && !HasThumbnailTarget()) return QERR::Success;
    // The new block gets its reference before the old one loses its own. If the same block is
    // delivered twice, releasing first could destroy it.
    if (palette->block) palette->block->AddRef();
    if (m_palette.block) m_palette.block->Release();
    m_palette.block = palette->block;
    m_palette.count = palette->count;
    return QERR::Success;
}

// The delivered palette, clamped to 256 entries and to its block.
uint16_t CGraphicReadConduit::PaletteColours(RGBQUAD* entries) const noexcept {
    // Zero means "no palette", and entries is then untouched. The caller must give room for 256
    // entries.
    if (!m_palette.block || !m_palette.count) return 0;
    // The smallest of three limits wins. A count of 300 with a 1024-byte block gives 256; a count
    // of 256 with a 64-byte block gives 16, at 4 bytes an entry.
    const size_t count =
        std::min<size_t>({size_t(m_palette.count), size_t(256), _QMM_GlobalSize(m_palette.block) / sizeof(RGBQUAD)});
    // With nothing to copy the block is not locked, so the early return below owes no unlock.
    const auto* colours = count ? static_cast<const RGBQUAD*>(QMM_LOCK(m_palette.block)) : nullptr;
    if (!colours) return 0;
    std::copy(colours, colours + count, entries);
    QMM_UNLOCK(m_palette.block);
    return uint16_t(count);
}

CErrorAutoThrow CGraphicReadConduit::SetLayerCount(uint16_t count) {
    // With an image info the count goes there alone, and the document is not told.
    if (SImageInfo* info = Info()) {
        info->attributes.layerCount = count;
        info->attributes.layerCountKnown = 1;
        return QERR::Success;
    }
    if (!WantsImage()) return QERR::Success;
    if (!HasDocumentObjects()) return QERR::InvalidArgument;
    return Guard([&]() -> CErrorAutoThrow {
        // A count of 0 or 1 makes the document a single-layer one.
        m_document->SetMultiLayer(count > 1);
        return QERR::Success;
    });
}

CErrorAutoThrow CGraphicReadConduit::AddSelectionMask(SSelectionMaskData* selection) {
    if (!IsValidRecord(selection)) return QERR::InvalidArgument;
    return Guard([&]() -> CErrorAutoThrow {
        if (!WantsImage() || !HasDocumentAndFactories()) return QERR::Success;
        const CRowIteratorBands& mask = selection->mask;
        // Only a non-empty 8-bit grey mask can become a selection. Another one is skipped with
        // Success, so it does not end the read.
        if (!mask.IsAttached() || mask.GetPixelFormat() != eQPF_8BitGrey || !mask.GetWidth() || !mask.GetHeight())
            return QERR::Success;
        // The document is handed a copy on the heap, so the mask in the record is not given away.
        auto* copy = new CRowIteratorBands(mask);
        const POINT position{selection->placement.left, selection->placement.top};
        CComPtr<IQGLGraphicDoc> object;
        m_document->CreateDocumentObject(eQOT_Selection, copy, &position, 0, 0, true, object.Slot());
        if (!object) return QERR::Success;
        CChangeScope change(object);
        object->SetName(ModuleString(kStrSelection));
        if (CComQIPtr<IQGLLayer> layer = Ask<IQGLLayer>(object.p)) layer->NotifyInserted();
        change.End(true);
        return QERR::Success;
    });
}

CErrorAutoThrow CGraphicReadConduit::NotifyGraphic() {
    return Guard([&]() -> CErrorAutoThrow {
        if (m_document) m_document->NotifyOpened();
        return QERR::Success;
    });
}

CErrorAutoThrow CGraphicReadConduit::ReapplyDocumentInfo(bool value) {
    return Guard([&]() -> CErrorAutoThrow {
        if (!m_document) return QERR::Success;
        CEncodeParmsHolder parms;
        // The document's own parameters are read, changed in one field and written back whole, so
        // its other settings survive. The conduit's m_encodeParms is not touched.
        m_document->GetEncodeParms(parms.Get());
        parms->documentInfoFlag = value ? 1 : 0;
        m_document->SetEncodeParms(parms.Get());
        return QERR::Success;
    });
}

CErrorAutoThrow CGraphicReadConduit::GetThumbnailSpecs(SDibSpecs* specs) {
    // Specifications exist only after a thumbnail set-up that gave them; after the other set-ups
    // this refuses.
    if (!m_thumbnailSpecs || !IsValidRecord(specs)) return QERR::InvalidArgument;
    specs->width = m_thumbnailSpecs->dib.width;
    specs->height = m_thumbnailSpecs->dib.height;
    specs->bitsPerPixel = m_thumbnailSpecs->dib.bitsPerPixel;
    return QERR::Success;
}

CErrorAutoThrow CGraphicReadConduit::SetImageInfoValue(uint32_t value) {
    if (SImageInfo* info = Info()) info->value5228 = value;
    return QERR::Success;
}

CErrorAutoThrow CGraphicReadConduit::GetOpenOptions(SOpenOptions* options) {
    if (!IsValidRecord(options)) return QERR::InvalidArgument;
    // Without attached options the caller's record stays as it was, and the call still succeeds. A
    // caller should fill in its defaults first.
    if (m_openOptions) *options = *m_openOptions;
    return QERR::Success;
}

CErrorAutoThrow CGraphicReadConduit::SetOpenOptions(const SOpenOptions* options) {
    if (!IsValidRecord(options)) return QERR::InvalidArgument;
    // This writes through to the record given to AttachOpenOptions, so its owner sees the change.
    if (m_openOptions) *m_openOptions = *options;
    return QERR::Success;
}

CErrorAutoThrow CGraphicReadConduit::AttachOpenOptions(SOpenOptions* options) {
    if (!IsValidRecord(options)) return QERR::InvalidArgument;
    // The pointer is kept, not a copy: the record has to stay alive as long as the conduit may use
    // it.
    m_openOptions = options;
    return QERR::Success;
}
