// What the flat read conduit keeps of the records a module delivers: the
// header, grid and guides, creator texts, IPTC and EXIF copies, encode
// parameters and format ID, the palette, two texts and one value, and the
// open options the request attached.
#include <algorithm>
#include <cstring>
#include "Exif.h"
#include "FlatReadConduit.h"
#include "conduits/ConduitRecordCopies.h"
#include "IPTC.h"
#include "QFFRelease.h"

using conduit_copy::CopyCreatorInfo;
using conduit_copy::CopyText;

namespace {

// Encode parameters are copied through the one holder of their shared array.
void CopyParms(SEncodeParms& to, const SEncodeParms& from) { EncodeParmsCopy(to, from); }

}  // namespace

// Reports the size choice held in the request's encode parameters. It fails until a set-up has
// supplied those parameters.
CErrorAutoThrow CFlatReadConduit::GetEncodeValue32(uint32_t* value) {
    if (!m_encodeParms || !value) return QERR::InvalidArgument;
    *value = uint32_t(m_encodeParms->imageSizeChoice);
    return QERR::Success;
}

// The header is copied whole into the information record. A request without such a record still
// gets success, so a module need not know whether anyone keeps the header.
CErrorAutoThrow CFlatReadConduit::SetGraphicAttributes(const SGraphicAttributes* attributes) {
    if (!IsValidRecord(attributes)) return QERR::InvalidArgument;
    if (SImageInfo* info = Info()) info->attributes = *attributes;
    return QERR::Success;
}

// The module's own record is changed here, not just read: it loses its guides whether or not an
// information record is there to take the grid.
CErrorAutoThrow CFlatReadConduit::SetGridGuideInfo(SGridGuideInfo* grid) {
    if (!IsValidRecord(grid)) return QERR::InvalidArgument;
    // A flat image keeps no guides; the block is the receiver's to release.
    if (grid->guides) grid->guides->Release();
    // Pointer and count are cleared before the copy below, so neither the module's record nor the
    // kept one can lead to the block just released.
    grid->guides = nullptr;
    grid->guideCount = 0;
    if (SImageInfo* info = Info()) info->gridGuide = *grid;
    return QERR::Success;
}

// Goes through CopyCreatorInfo instead of a plain assignment, and is accepted without effect when
// no information record was given.
CErrorAutoThrow CFlatReadConduit::SetCreatorInfo(const SCreatorInfo* creator) {
    if (!IsValidRecord(creator)) return QERR::InvalidArgument;
    if (SImageInfo* info = Info()) CopyCreatorInfo(info->creator, *creator);
    return QERR::Success;
}

// A null pointer means the file has no IPTC data and counts as success, leaving an earlier copy in
// place.
CErrorAutoThrow CFlatReadConduit::SetIptcInfo(const CIPTC* iptc) {
    SImageInfo* info = Info();
    if (!iptc || !info) return QERR::Success;
    // The new copy is made before the old one is deleted. If the copying throws, the record still
    // holds its old data, and a caller may even pass the very object the record holds.
    CIPTC* copy = new CIPTC(*iptc);
    // A second delivery replaces the copy this request made before.
    delete info->iptc;
    info->iptc = copy;
    return QERR::Success;
}

// Takes over the module's block: it is freed even when there is no information record and even
// when the copy fails, so the module must not free it again.
CErrorAutoThrow CFlatReadConduit::SetExifBlock(QMMBlock* block) {
    if (!block || *block == QMM_NULL) return QERR::Success;
    CErrorAutoThrow rc;
    if (SImageInfo* info = Info()) rc = CExif::CopyExifMain(*block, info->exif);
    // The record holds a copy, so the module's block is the receiver's to free.
    FreePrimary(*block);
    return rc;
}

// Fails without encode parameters from the set-up, even if an information record could take the
// values.
CErrorAutoThrow CFlatReadConduit::SetEncodeParms(const SEncodeParms* parms) {
    if (!IsValidRecord(parms) || !m_encodeParms) return QERR::InvalidArgument;
    CopyParms(*m_encodeParms, *parms);
    // After SetUpForImage both targets are the same object, because the request's parameters lie
    // inside the information record. After SetUpForInfo they can be separate, so each is written.
    if (SImageInfo* info = Info()) CopyParms(info->encodeParms, *parms);
    return QERR::Success;
}

// The receiving record must already be valid when it is passed in, since it is checked before it
// is filled.
CErrorAutoThrow CFlatReadConduit::GetEncodeParms(SEncodeParms* parms) {
    if (!IsValidRecord(parms) || !m_encodeParms) return QERR::InvalidArgument;
    CopyParms(*parms, *m_encodeParms);
    return QERR::Success;
}

// The number is stored as it comes, with no check that it is a known format. A separate parameter
// set in the information record is not updated.
CErrorAutoThrow CFlatReadConduit::SetFileFormat(uint32_t format) {
    if (!m_encodeParms) return QERR::InvalidArgument;
    m_encodeParms->formatId = EQiroFileFormats(format);
    return QERR::Success;
}

CErrorAutoThrow CFlatReadConduit::GetFileFormat(uint32_t* format) {
    if (!m_encodeParms || !format) return QERR::InvalidArgument;
    *format = uint32_t(m_encodeParms->formatId);
    return QERR::Success;
}

CErrorAutoThrow CFlatReadConduit::SetPalette(const SPaletteData* palette) {
    if (!IsValidRecord(palette)) return QERR::InvalidArgument;
    // The new block gains its reference before the old one loses its own. If the same block is
    // delivered twice, its count goes up and back down and never touches zero in between.
    if (palette->block) palette->block->AddRef();
    if (m_palette.block) m_palette.block->Release();
    m_palette.block = palette->block;
    m_palette.count = palette->count;
    return QERR::Success;
}

// The count delivered by the module is not trusted: it is limited to 256 and to what the block can
// hold. A count of 256 with a block of 64 bytes gives 16 entries, at 4 bytes each. The caller's
// array must have room for 256.
int CFlatReadConduit::ReadPalette(RGBQUAD* entries) const noexcept {
    const SIZE_T fits = _QMM_GlobalSize(m_palette.block) / sizeof(RGBQUAD);
    const int count = int(std::min<SIZE_T>({SIZE_T(m_palette.count), SIZE_T(256), fits}));
    if (count == 0) return 0;
    const void* bytes = QMM_LOCK(m_palette.block);
    if (!bytes) return 0;
    std::memcpy(entries, bytes, size_t(count) * sizeof(RGBQUAD));
    QMM_UNLOCK(m_palette.block);
    return count;
}

CErrorAutoThrow CFlatReadConduit::SetImageInfoValue(uint32_t value) {
    if (SImageInfo* info = Info()) info->value5228 = value;
    return QERR::Success;
}

// Taking the field as a pointer to a member array lets the compiler deduce its length N for
// CopyText. Without an information record even a null text succeeds; with one it is refused.
template <size_t N>
CErrorAutoThrow CFlatReadConduit::StoreText(char (SImageInfo::*field)[N], const char* text) {
    SImageInfo* info = Info();
    if (!info) return QERR::Success;
    if (!text) return QERR::InvalidArgument;
    CopyText(info->*field, text);
    return QERR::Success;
}

CErrorAutoThrow CFlatReadConduit::SetImageInfoString1(const char* text) { return StoreText(&SImageInfo::text1, text); }
CErrorAutoThrow CFlatReadConduit::SetImageInfoString2(const char* text) { return StoreText(&SImageInfo::text2, text); }

// The pointer itself is kept, so the record must outlive its use here. SetOpenOptions later writes
// straight into it.
CErrorAutoThrow CFlatReadConduit::AttachOpenOptions(SOpenOptions* options) {
    if (!IsValidRecord(options)) return QERR::InvalidArgument;
    m_openOptions = options;
    return QERR::Success;
}

// With nothing attached the caller's record keeps its values and the answer is still success, so
// the caller should fill in defaults first.
CErrorAutoThrow CFlatReadConduit::GetOpenOptions(SOpenOptions* options) {
    if (!IsValidRecord(options)) return QERR::InvalidArgument;
    if (m_openOptions) *options = *m_openOptions;
    return QERR::Success;
}

CErrorAutoThrow CFlatReadConduit::SetOpenOptions(const SOpenOptions* options) {
    if (!IsValidRecord(options)) return QERR::InvalidArgument;
    if (m_openOptions) *m_openOptions = *options;
    return QERR::Success;
}
