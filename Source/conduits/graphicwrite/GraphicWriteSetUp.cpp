// The graphic write conduit's set-ups and preparation: the image record,
// native version, layer enumerator, header, grid and guides, the write-mode
// decision, the composite and the write list's image preparation.
#include <cmath>
#include <new>
#include "FileFormat.h"
#include "GraphicWriteConduit.h"
#include "QImageServices.h"
#include "imaging/Compositor/Compositor.h"
#include "requests/prepare/Conversions.h"
#include "requests/registry/FormatTraits.h"
#include "conduits/typed/ModelTables.h"
#include "conduits/typed/TypedProperty.h"
#include "requests/support/OperationGuard.h"

namespace {

constexpr UINT kMergingLayersText = 17;
constexpr UINT kPreparingText = 72;
constexpr double kGridScale = 10000.0;

// Native-format versions of the layered format to file major versions; 0
// for a version the table does not hold (7 does not occur).
struct SFileVersionRow {
    uint16_t nativeVersion;
    ENativeFileVersion fileVersion;
};
// Several steps are not one to one: native versions 10 and 11 share file version 6, and 12 goes on
// to 8. Versions below 5 or above 15 have no row and end up as 0.
constexpr SFileVersionRow kFileVersions[] = {{5, 1},  {6, 2},  {7, 3},  {8, 4},  {9, 5},  {10, 6},
                                             {11, 6}, {12, 8}, {13, 9}, {14, 10}, {15, 11}};
constexpr uint16_t kFirstNewListVersion = 6;
constexpr uint16_t kLastNewBlendVersion = 15;
constexpr ENativeFileVersion kLayered19FileVersion = 8;

// Host grid units to the record's: 3 pixels, 8 inches, 6 centimetres.
uint32_t GridUnitOf(uint32_t hostUnit) {
    // Units other than 8 and 6 are treated as pixels, so a unit unknown here still gives a usable
    // record.
    switch (hostUnit) {
        case 8: return 1;
        case 6: return 2;
        default: return 0;
    }
}

}  // namespace

// Sets the conduit up for one document: it stores the arguments, makes the image record, lets
// Prepare fill it and choose how to write, and passes a composite, if there is one, to the write
// list through PrepImage. The arguments are checked before a member changes, so a refused call
// leaves the earlier state intact. The status control and the thumbnail specs may be null.
CErrorAutoThrow CGraphicWriteConduit::Initialize(CFileFormat* list, SEncodeParms* parms, IQGLGraphic* document,
                                                 VQGLObjectFactory* factory, SThumbnailSpecs* specs,
                                                 CStatusControl* status, bool compositeWanted, bool askQuestions) {
    if (!list || !document || !factory || !IsValidRecord(parms)) return QERR::InvalidArgument;
    m_compositeWanted = compositeWanted;
    m_askQuestions = askQuestions;
    m_document = document;
    m_factory = factory;
    m_encodeParms = parms;
    m_writeList = list;
    m_statusControl = status;
    m_thumbnailSpecs = specs;
    m_vornelGraphic = false;
    m_composite.Detach();
    m_separateColour.Detach();
    m_separateAlpha.Detach();
    // Prepare refuses to run without this pointer. Setting it back also drops whatever image an
    // earlier set-up had it point to.
    m_compositePointer = &m_composite;
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        // Comes before Prepare, which writes the header and the guides into this record.
        if (CErrorAutoThrow allocated = AllocateImageRecord(); allocated.IsError()) return allocated;
        m_documentObject = CComQIPtr<IQGLGraphicDoc>(document);
        if (!m_documentObject) return QERR::InvalidArgument;
        CErrorAutoThrow prepared = Prepare();
        // Writing without a composite is a regular outcome, but PrepImage rejects it as
        // InvalidArgument. Returning Prepare's own result here keeps that case a success.
        if (prepared.IsError() || !HasComposite()) return prepared;
        return PrepImage();
    });
}

// Runs the common set-up with both the composite and the questions turned on, and returns its
// result unchanged.
CErrorAutoThrow CGraphicWriteConduit::InitializeVornel(CFileFormat* list, SEncodeParms* parms, IQGLGraphic* document,
                                                       VQGLObjectFactory* factory, SThumbnailSpecs* specs,
                                                       CStatusControl* status) {
    CErrorAutoThrow initialized = Initialize(list, parms, document, factory, specs, status, true, true);
    // Set after the common set-up, which clears it; the thumbnail asks it later.
    if (m_document) m_vornelGraphic = true;
    return initialized;
}

// Sets the parameters and a flag and nothing more: no image record, layer enumerator or composite
// is made here, so this does not replace Initialize.
CErrorAutoThrow CGraphicWriteConduit::SetVornelDataOnly(SEncodeParms* parms) {
    if (!IsValidRecord(parms)) return QERR::InvalidArgument;
    m_encodeParms = parms;
    m_vornelDataOnly = true;
    return QERR::Success;
}

// Releases the previous record first, so that repeated set-ups do not leak. The record is built in
// place inside the locked block, so its pointer is good for as long as that block stays locked.
// When the lock fails, m_imageRecord is left null, and Prepare and PrepImage test for that.
CErrorAutoThrow CGraphicWriteConduit::AllocateImageRecord() {
    ReleaseImageRecord();
    m_imageRecordBlock = nexa::CMovableBlock(sizeof(SImageInfo), QMM_GHND);
    void* bytes = m_imageRecordBlock.Lock();
    if (!bytes) {
        m_imageRecordBlock.Free();
        return QERR::OutOfMemory;
    }
    // A fresh record: zero but its four sizes and no transparent colour.
    m_imageRecord = new (bytes) SImageInfo();
    return QERR::Success;
}

// The order matters: the guide handle is stored inside the record, so it goes first, then the
// record's destructor, then the memory beneath it. Placement new means that the destructor has to
// be called by hand. A second call finds a null record and does no harm.
void CGraphicWriteConduit::ReleaseImageRecord() noexcept {
    if (m_imageRecord) {
        ReleaseGuideBlock();
        m_imageRecord->~SImageInfo();
        m_imageRecord = nullptr;
    }
    m_imageRecordBlock.Free();
}

// Frees the guides when the flag says that this conduit made them; a handle found with the flag
// off is left alone. The handle and the count are cleared together, so no reader sees a count
// without a block.
void CGraphicWriteConduit::ReleaseGuideBlock() noexcept {
    if (!m_ownsGuideBlock || !m_imageRecord) return;
    SGridGuideInfo& grid = m_imageRecord->gridGuide;
    if (grid.guides) grid.guides->Release();
    grid.guides = nullptr;
    grid.guideCount = 0;
    m_ownsGuideBlock = false;
}

// Fills the image record and decides what else the save needs. The steps build on each other: the
// layer enumerator must exist before PrepareComposite looks at a single layer, and the write mode
// must be chosen before the tests on it. A failing step throws, which ends the preparation and
// comes back as the error result.
CErrorAutoThrow CGraphicWriteConduit::Prepare() {
    if (!m_document || !m_documentObject || !m_compositePointer || !m_encodeParms || !m_imageRecord)
        return QERR::InvalidArgument;
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        ReadNativeVersion().ThrowIfError();
        MakeLayerEnumerator().ThrowIfError();
        m_shapeSide.Release();
        m_documentObject->GetObjectSet(m_shapeSide.Slot()).ThrowIfError();
        FillHeader().ThrowIfError();
        FillGridGuides().ThrowIfError();
        ChooseWriteMode().ThrowIfError();
        bool shortcut = false;
        if (NeedsComposite() && !m_vectorExport) PrepareComposite(shortcut).ThrowIfError();
        // A single layer that stands for the document, and the flat and merged modes, do without
        // the resource lists, so the walk through the collection is spared.
        if (!shortcut && m_writeMode != eGWM_Flat && m_writeMode != eGWM_Merged) CollectResources().ThrowIfError();
        // Comes last because it needs the finished composite, whose format can be indexed.
        if (HasComposite() && CQPixelFormat(m_compositePointer->GetPixelFormat()).IsIndexedColor())
            return MatchIndexedDepth(*m_compositePointer);
        return QERR::Success;
    });
}

// Derives the version settings from the target format. The layered format looks its version up in
// the table: 11 gives file version 6 with the new blend modes, while 5 gives 1 with the version 5
// marker. QFF_LAYERED19 has a fixed file version whatever its own version number is, and QFF_ZT
// sets the marker alone. The fields are reset first, so nothing carries over from an earlier save.
CErrorAutoThrow CGraphicWriteConduit::ReadNativeVersion() {
    m_nativeFileVersion = 0;
    m_version5Marker = false;
    m_newBlendModes = false;
    const EQiroFileFormats format = m_encodeParms->formatId;
    const uint16_t version = m_encodeParms->version;
    if (format == QFF_LAYERED19) {
        m_nativeFileVersion = kLayered19FileVersion;
        m_newBlendModes = true;
    } else if (format == QFF_LUM) {
        for (const SFileVersionRow& row : kFileVersions)
            if (row.nativeVersion == version) m_nativeFileVersion = row.fileVersion;
        m_version5Marker = version == 5;
        m_newBlendModes = version >= kFirstNewListVersion && version <= kLastNewBlendVersion;
    } else if (format == QFF_ZT) {
        m_version5Marker = true;
    }
    // Has no upper limit, unlike the blend modes: version 16 would get the new layer list but not
    // the new modes.
    m_newLayerList = format == QFF_LUM && version >= kFirstNewListVersion ? 1 : 0;
    return QERR::Success;
}

CErrorAutoThrow CGraphicWriteConduit::MakeLayerEnumerator() {
    DestroyEnumerator(m_layerEnumerator);
    m_factory->CreateEnumerator(&m_layerEnumerator, m_documentObject, kQGLEnumerateLayers, 0, 0, true)
        .ThrowIfError();
    // A document without layers ends the set-up here, so TakeSingleLayer can ask for item 0 later
    // on.
    if (!m_layerEnumerator || m_layerEnumerator->GetCount(0) < 1) return QERR::InvalidArgument;
    return QERR::Success;
}

CErrorAutoThrow CGraphicWriteConduit::FillHeader() {
    SGraphicAttributes& header = m_imageRecord->attributes;
    m_documentFormat = GetDocumentPixelFormat();
    const CQPixelFormat format(m_documentFormat);
    int bits = format.GetBitsPerPixel();
    // The header describes the colour depth without alpha: 32 bits with 8 per channel become 24.
    // PrepImage later passes this depth to the write list.
    if (format.HasAlpha()) bits -= format.GetBitsPerChannel();
    bits = std::max(bits, 0);
    header.height = m_document->GetHeight();
    header.width = m_document->GetWidth();
    // Starts from the values already in the header, so a field that the document does not fill
    // keeps its value.
    SQGLResolution resolution{header.resolution, header.unit, 0};
    m_document->GetResolution(&resolution).ThrowIfError();
    header.resolution = resolution.resolution;
    header.unit = resolution.unit;
    header.bitsPerPixel = header.bitsPerPixel2 = uint16_t(bits);
    header.planes = header.planes2 = 1;
    header.greyscale = format.IsGreyscale() ? 1 : 0;
    // The remainder keeps the shift below 32, beyond which it would be undefined. 8 bits give 256
    // and 24 give 16777216, while 32 wraps round to 1.
    header.colorCount = uint32_t(1) << (uint32_t(bits) % 32);
    // In 64 bits: a large canvas must not wrap the size.
    const uint64_t rowBytes = ((uint64_t(uint32_t(bits)) * uint64_t(std::max(header.width, 0)) + 31) / 32) * 4;
    // Rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, which take 16
    // bytes, so 10 rows need 160. A negative width or height counts as 0.
    header.imageSize = rowBytes * uint64_t(std::max(header.height, 0));
    header.reserved64 = m_document->IsFlat(0, true) ? 1 : 0;
    const int layers = std::max(GetLayerCount(), 0);
    int active = GetActiveLayerIndex();
    // Keeps the index inside the layer list: 5 with three layers becomes 2. A negative index, or a
    // document without layers, gives 0.
    if (active >= layers) active = layers > 0 ? layers - 1 : 0;
    header.layerCount = uint32_t(layers);
    header.activeLayer = uint32_t(std::max(active, 0));
    return QERR::Success;
}

CErrorAutoThrow CGraphicWriteConduit::FillGridGuides() {
    SGridGuideInfo& record = m_imageRecord->gridGuide;
    record.transparentIndex = m_document->GetTransparentIndex();
    CComPtr<IQGLGrid> grid;
    m_document->GetGrid(grid.Slot()).ThrowIfError();
    if (grid) {
        record.gridUnit = GridUnitOf(grid->GetGridUnit());
        double x = grid->GetHorizontalSpacing(), y = grid->GetVerticalSpacing();
        // Inches and centimetres are stored in ten-thousandths, scaled before the fraction is cut
        // off: 0.25 becomes 2500. Pixel spacing is not scaled and just loses its fraction, so 8.9
        // becomes 8.
        if (record.gridUnit == 1 || record.gridUnit == 2) {
            x *= kGridScale;
            y *= kGridScale;
        }
        record.gridSpacingX = uint32_t(int32_t(std::trunc(x)));
        record.gridSpacingY = uint32_t(int32_t(std::trunc(y)));
        record.gridValue = grid->GetGridValue();
    }
    CComPtr<IQGLGuides> guides;
    m_document->GetGuides(guides.Slot()).ThrowIfError();
    if (!guides) return QERR::Success;
    // Negative counts from the host are none.
    const int across = std::max(guides->CountGuides(true), 0);
    const int down = std::max(guides->CountGuides(false), 0);
    // Added as size_t so that two large counts cannot overflow an int.
    const size_t total = size_t(across) + size_t(down);
    if (total == 0) return QERR::Success;
    nexa::CMovableBlock block(total * sizeof(SGuideEntry), QMM_MOVEABLE);
    auto* entries = block.LockAs<SGuideEntry>();
    if (!entries) return QERR::OutOfMemory;
    std::memset(entries, 0, total * sizeof(SGuideEntry));
    size_t at = 0;
    // One index runs through both kinds, so the guides counted with true come first and carry 0,
    // followed by the others with 1. With two and one of them, entries 0 and 1 hold 0 and entry 2
    // holds 1.
    for (const bool kind : {true, false}) {
        const int count = kind ? across : down;
        for (int i = 0; i < count; ++i, ++at) {
            int32_t position = 0;
            uint32_t value = 0;
            guides->GetGuideOfKind(i, kind, &position, &value).ThrowIfError();
            entries[at] = SGuideEntry{value, position, kind ? 0u : 1u};
        }
    }
    // The old guides go once the new list is complete; a guide that cannot be read leaves the
    // record with those it had.
    ReleaseGuideBlock();
    QMMBlock handed = block.Release();
    record.guides = handed.Detach();
    record.guideCount = uint32_t(total);
    // Tells ReleaseGuideBlock that the handle now in the record is this conduit's to free.
    m_ownsGuideBlock = true;
    return QERR::Success;
}

// Gets the composite the cheap way if one layer can stand for the document, and by merging
// otherwise. The shortcut result also tells Prepare that no resources need collecting.
CErrorAutoThrow CGraphicWriteConduit::PrepareComposite(bool& shortcut) {
    shortcut = false;
    if (m_document->GetTopLayerCount() == 1 && TakeSingleLayer()) {
        shortcut = true;
        return QERR::Success;
    }
    CRowIteratorBands& composite = *m_compositePointer;
    CStatusControl* status = m_statusControl;
    const UINT text = IsLayeredFormat(m_encodeParms->formatId) ? kMergingLayersText : kPreparingText;
    // Lives to the end of the method, so it spans both merges below.
    nexa::prepare::CStatusTextStep step(status, text);
    GetMergedImage(composite).ThrowIfError();
    // An additional merge for targets that store transparency: the colour and the alpha are kept
    // apart, next to the plain composite from the line above.
    if (WantsSeparateAlpha(m_encodeParms)) GetMergedImageWithAlpha(m_separateColour, m_separateAlpha).ThrowIfError();
    return QERR::Success;
}

// The one layer stands for the document only when it shows exactly what
// the merged image would: visible, fully opaque, at the origin, canvas-sized.
bool CGraphicWriteConduit::TakeSingleLayer() {
    CComPtr<IQGLGraphicDoc> item;
    m_layerEnumerator->GetAt(item.Slot(), 0).ThrowIfError();
    CComQIPtr<IQGLLayer> layer(item.p);
    // The comparison with 1.0 is exact on purpose, since any lower opacity would change the merged
    // pixels.
    if (!layer || !layer->IsVisible() || layer->GetOpacity() != 1.0) return false;
    const POINT offset = layer->GetOffset();
    CRowIteratorBands raster;
    layer->GetRaster(&raster).ThrowIfError();
    if (!raster.IsAttached() || offset.x != 0 || offset.y != 0 || raster.GetWidth() != m_document->GetWidth() ||
        raster.GetHeight() != m_document->GetHeight())
        return false;
    CRowIteratorBands& composite = *m_compositePointer;
    // Without alpha there is nothing to matte, so the layer's raster serves as the composite
    // directly.
    if (!CQPixelFormat(raster.GetPixelFormat()).HasAlpha()) {
        composite = raster;
        return true;
    }
    CRowIteratorBands colour, alpha;
    VConduit::SplitAlphaChannel(raster, colour, alpha).ThrowIfError();
    if (WantsSeparateAlpha(m_encodeParms)) {
        // The target keeps transparency: the unmatted colour and the alpha go apart.
        m_separateColour = colour;
        m_separateAlpha = alpha;
        CRowIteratorBands matted(colour);
        // Matting writes into the pixels. Without a copy of its own, the matted image would also
        // turn the unmatted colour kept in m_separateColour white.
        matted.OwnCopy().ThrowIfError();
        if (alpha.IsAttached()) MatteOntoWhite(matted, alpha).ThrowIfError();
        composite = matted;
    } else {
        // Nobody needs the unmatted colour in this branch, so it is matted in place and the copy
        // is saved.
        if (alpha.IsAttached()) MatteOntoWhite(colour, alpha).ThrowIfError();
        composite = colour;
    }
    // False sends PrepareComposite on to the merge, which fills the composite anew.
    return composite.IsAttached();
}

// Lets the write list adapt the composite to the target and then brings the record in line with
// the result. The header must be filled by now, as its size, depth and grey flag are part of the
// request.
CErrorAutoThrow CGraphicWriteConduit::PrepImage() {
    if (!m_imageRecord || !m_encodeParms || !HasComposite() || !m_writeList || !m_document)
        return QERR::InvalidArgument;
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        const CRowIteratorBands input(*m_compositePointer);
        CRowIteratorBands output;
        const bool flat = m_document->IsFlat(0, true);
        // For targets with separate alpha, a single layer with transparency does not count as
        // layered; for others, being not flat is enough. A document of one layer that is not flat
        // thus gives false in the first case and true in the second.
        const bool layered = WantsSeparateAlpha(m_encodeParms) ? !flat && GetLayerCount() > 1 : !flat;
        const bool vector = (GetConduitFlags(nullptr) & eLFF_Vector) != 0;
        const int alphas = std::max(m_document->GetAlphaChannelCount(), 0);
        const SGraphicAttributes& header = m_imageRecord->attributes;
        CErrorAutoThrow prepared = m_writeList->PrepImage(
            m_askQuestions, layered, SDimension{header.height, header.width}, header.bitsPerPixel,
            header.greyscale != 0, m_encodeParms, input, output, static_cast<unsigned long>(alphas), m_statusControl, vector,
            HasExifBlock(), HasDocumentRaster());
        if (prepared.IsError()) return prepared;
        // An unattached output means that the write list had nothing to change, and the composite
        // stays as it is.
        if (output.IsAttached()) {
            m_composite = output;
            // The pointer may have led to an image held elsewhere; from here on the conduit reads
            // its own.
            m_compositePointer = &m_composite;
            m_compositeOwned = true;
        }
        // The prepared image may differ from the document the header was filled from, so the
        // header has to follow it.
        return UpdateAttributesFromComposite();
    });
}

// The test reads the document's block and lets its reference go: the block
// is the document's own, never this conduit's to free.
bool CGraphicWriteConduit::HasExifBlock() {
    IBinAccessor* exif = nullptr;
    nexa::typed::GetTypedProperty<IQGLValue11>(m_documentObject, nexa::typed::prop::kExif, &exif);
    QMMBlock held;
    // Attach takes over the reference that the getter gave, and the local handle lets it go on
    // return. A missing property leaves the pointer null, which gives false.
    held.Attach(exif);
    return held != QMM_NULL;
}

// The raster is fetched just to see whether one is attached and is dropped on return. A property
// that cannot be read leaves it unattached and so counts as none.
bool CGraphicWriteConduit::HasDocumentRaster() {
    CRowIteratorBands raster;
    nexa::typed::GetTypedProperty<IQGLValue13>(m_documentObject, nexa::typed::prop::kDocumentRaster, &raster);
    return raster.IsAttached();
}
