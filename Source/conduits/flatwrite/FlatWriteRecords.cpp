// What the flat write conduit hands a module besides rasters: the header
// with the conduit flags, grid and guides, encode parameters and format ID,
// creator texts, EXIF and IPTC, and the palette of the image to save.
#include <algorithm>
#include <cstring>
#include "Exif.h"
#include "FlatWriteConduit.h"

CErrorAutoThrow CFlatWriteConduit::GetGraphicAttributes(SGraphicAttributes* attributes) {
    if (!IsValidRecord(attributes)) return QERR::InvalidArgument;
    m_imageInfo.attributes.conduitFlags = GetConduitFlags();
    *attributes = m_imageInfo.attributes;
    return QERR::Success;
}

CErrorAutoThrow CFlatWriteConduit::SetGridGuideInfo(SGridGuideInfo* grid) {
    if (!IsValidRecord(grid)) return QERR::InvalidArgument;
    m_imageInfo.gridGuide = *grid;
    return QERR::Success;
}

CErrorAutoThrow CFlatWriteConduit::GetGridGuideInfo(SGridGuideInfo* grid) {
    if (!IsValidRecord(grid)) return QERR::InvalidArgument;
    *grid = m_imageInfo.gridGuide;
    return QERR::Success;
}

CErrorAutoThrow CFlatWriteConduit::SetEncodeParms(const SEncodeParms* parms) {
    if (!IsValidRecord(parms) || !m_encodeParms) return QERR::InvalidArgument;
    EncodeParmsCopy(*m_encodeParms, *parms);
    return QERR::Success;
}

CErrorAutoThrow CFlatWriteConduit::GetEncodeParms(SEncodeParms* parms) {
    if (!IsValidRecord(parms) || !m_encodeParms) return QERR::InvalidArgument;
    EncodeParmsCopy(*parms, *m_encodeParms);
    return QERR::Success;
}

CErrorAutoThrow CFlatWriteConduit::SetFileFormat(uint32_t format) {
    if (!m_encodeParms) return QERR::InvalidArgument;
    m_encodeParms->formatId = EQiroFileFormats(format);
    return QERR::Success;
}

CErrorAutoThrow CFlatWriteConduit::GetFileFormat(uint32_t* format) {
    if (!m_encodeParms || !format) return QERR::InvalidArgument;
    *format = uint32_t(m_encodeParms->formatId);
    return QERR::Success;
}

CErrorAutoThrow CFlatWriteConduit::GetCreatorInfo(SCreatorInfo* creator) {
    if (!IsValidRecord(creator)) return QERR::InvalidArgument;
    *creator = m_imageInfo.creator;
    return QERR::Success;
}

CErrorAutoThrow CFlatWriteConduit::GetExifBlock(QMMBlock* block) {
    if (!block) return QERR::InvalidArgument;
    *block = QMM_NULL;
    if (!m_imageInfo.exif) return QERR::Success;
    return CExif::DeepCopy(m_imageInfo.exif, *block);
}

CErrorAutoThrow CFlatWriteConduit::GetIptcInfo(CIPTC** iptc) {
    if (!iptc) return QERR::InvalidArgument;
    *iptc = m_imageInfo.iptc;
    return QERR::Success;
}

// The record's size is not checked; its count is what the image's colour
// table holds, at most 256 and what its depth can index.
CErrorAutoThrow CFlatWriteConduit::GetPalette(SPaletteData* palette) {
    if (!palette || !HasImage()) return QERR::InvalidArgument;
    RGBQUAD entries[256];
    int count = m_image->GetPalette(entries, 256);
    const int bits = m_image->GetBPP();
    if (bits > 8) count = 0;
    count = std::min(count, 1 << std::min(bits, 8));
    if (count <= 0) return QERR::Success;
    nexa::CMovableBlock block(SIZE_T(count) * sizeof(RGBQUAD));
    RGBQUAD* table = block.LockAs<RGBQUAD>();
    if (!table) return QERR::OutOfMemory;
    std::memcpy(table, entries, size_t(count) * sizeof(RGBQUAD));
    block.Unlock();
    FreeOwnPalette();
    m_paletteBlock = std::move(block);
    IBinAccessor* handed = m_paletteBlock.Get();
    handed->AddRef();
    m_handedPalettes.push_back(handed);
    palette->block = handed;
    palette->count = uint32_t(count);
    return QERR::Success;
}

// Only the block this conduit made last is freed here; a block of anyone
// else is cleared from the record and left to its owner.
CErrorAutoThrow CFlatWriteConduit::FreePalette(SPaletteData* palette) {
    if (!palette) return QERR::InvalidArgument;
    if (IBinAccessor* block = palette->block) {
        auto handed = std::find(m_handedPalettes.begin(), m_handedPalettes.end(), block);
        if (handed != m_handedPalettes.end()) {
            m_handedPalettes.erase(handed);
            if (block == m_paletteBlock.Get()) FreeOwnPalette();
            block->Release();
        }
    }
    std::memset(static_cast<void*>(palette), 0, sizeof *palette);
    return QERR::Success;
}
