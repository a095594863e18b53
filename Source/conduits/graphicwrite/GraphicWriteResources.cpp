// The document's shared resources as the module takes them: materials
// (gradients with their stops), named resources and named raster resources,
// collected once per save, and the paint records that name them.
#include <algorithm>
#include <cstring>
#include <limits>
#include "ConduitText.h"
#include "GraphicWriteBlocks.h"
#include "GraphicWriteConduit.h"
#include "QConversions.h"
#include "QGLPaintQueries.h"
#include "QImageServices.h"
#include "conduits/graphicread/shapes/RecordNumbers.h"
#include "conduits/typed/TypedGetters.h"
#include "requests/support/OperationGuard.h"

using namespace nexa::typed;
using graphicwrite::ReleaseBlock;
using graphicwrite::ReleaseStopBlocks;

namespace {

constexpr EQGLPropertyId kPropKind = 140, kPropAngle = 116, kProp138 = 138, kProp137 = 137;
constexpr EQGLPropertyId kPropPoints[4] = {3, 4, 23, 24};
constexpr uint16_t kMaterialVersion = 7;
// The top of a 16-bit count, 65535. FillMaterialData turns down a material whole when either of
// its stop lists is longer, rather than cutting the list short.
constexpr size_t kMaxStops = std::numeric_limits<uint16_t>::max();
// In percent, like the stored midpoints. It stays on the last stop of a list, which has no
// following stop to share a span with.
constexpr int16_t kLastMidpoint = 50;

// Turns a fraction into a whole percentage, so 0.25 gives 25 and 1.0 gives 100. The result is
// narrowed to 16 bits without a clamp, so callers are expected to pass values near the range 0 to
// 1.
int16_t Percent(double value) { return int16_t(graphicread::NearestInt32(value * 100.0)); }

// A record of its own size keeps nothing the last filling wrote; any other
// is taken as fresh memory: nothing in it is released.
template <class Record, class Forget>
void PrepareResourceRecord(Record& record, Forget&& forget) {
    // The size doubles as the mark of a record filled before. Its handles then hold real values
    // that the callback can detach; on fresh memory the same call would work on garbage.
    if (record.size == Record::kSize) {
        forget(record);
        // The shared part ends with the name. The callback has to reset the remaining fields of
        // its record type, or values from the last resource would show in the next one.
        std::memset(record.name, 0, sizeof record.name);
        return;
    }
    std::memset(reinterpret_cast<BYTE*>(&record), 0, Record::kSize);
    record.size = Record::kSize;
}

// A record that already has its size is left as it stands, stop blocks included, because
// FillMaterialRecord releases those itself; zeroing here would lose the handles and leak the
// blocks. A record of another size is zeroed, so that release finds no handles.
void PrepareMaterialRecord(SMaterialData& record) {
    if (record.size != SMaterialData::kSize) {
        std::memset(reinterpret_cast<BYTE*>(&record), 0, SMaterialData::kSize);
        record.size = SMaterialData::kSize;
    }
}

// The next list entry by the delivery index; null past the end (the index stays advanced).
IQGLGraphicDoc* NextEntry(const std::vector<IQGLGraphicDoc*>& list, int32_t& index) {
    // The guard stops the index at its largest value instead of letting it overflow. From -1 with
    // two entries in the list, successive calls give entry 0, entry 1 and then null.
    if (index < std::numeric_limits<int32_t>::max()) ++index;
    return index >= 0 && size_t(index) < list.size() ? list[size_t(index)] : nullptr;
}

// Compares pointers, not names or contents, and gives the first match. The result is also the
// entry's place in the order of delivery, which is why paint records can use it as an index.
int32_t PositionIn(IQGLGraphicDoc* object, const std::vector<IQGLGraphicDoc*>& list) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == object) return int32_t(i);
    return -1;
}

// The resource's image as the raster property holds it; false when none.
bool ResourceImage(IQGLGraphicDoc* resource, CRowIteratorBands& image) {
    // Both tests count: the property may be read successfully and still hold an image with nothing
    // attached.
    return GetTypedProperty13(resource, prop::kResourceRaster, &image) && image.IsAttached();
}

}  // namespace

// Sorts the children of the document's resource collection into three lists in a single walk. The
// count calls, the Get calls that deliver entries one by one and the indices in paint records rest
// on the order found here, so the walk has to come before them and the lists must not change in
// between. A missing document or collection is no error: it leaves the lists empty.
CErrorAutoThrow CGraphicWriteConduit::CollectResources() {
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        m_materials.clear();
        m_namedResources.clear();
        m_namedRasterResources.clear();
        if (!m_document) return QERR::Success;
        CComPtr<IQGLGraphicDoc> collection;
        m_document->GetResourceCollection(collection.Slot());
        if (!collection) return QERR::Success;
        const int count = collection->GetChildCount();
        for (int i = 0; i < count; ++i) {
            CComPtr<IQGLGraphicDoc> child;
            // A count above what the collection holds ends the walk at the first child it cannot give.
            if (collection->GetChild(i, child.Slot()).Take() != QERR::Success) break;
            // An empty child takes no place in a list, so list positions can be lower than
            // collection positions: with gradients at 0 and 2 and an empty child at 1, the second
            // gradient is material 1.
            if (!child) continue;
            // The collection keeps its children alive for the save.
            if (CComQIPtr<IQGLGradientStops>(child.p)) m_materials.push_back(child);
            if (child->GetObjectType() == eQOT_NamedResource) m_namedResources.push_back(child);
            if (child->GetObjectType() == eQOT_NamedRasterResource) m_namedRasterResources.push_back(child);
        }
        return QERR::Success;
    });
}

// The count, the delivery and FillPaintReference ask this same question and must get the same
// answer. Otherwise a paint could name a material by an index that the module was told does not
// exist. Without encode parameters the answer is no.
bool CGraphicWriteConduit::DeliversMaterials() const noexcept {
    return m_encodeParms && m_encodeParms->formatId == QFF_LUM && m_encodeParms->version >= kMaterialVersion;
}

CErrorAutoThrow CGraphicWriteConduit::GetMaterialResourceCount(uint32_t* count) {
    if (!count) return QERR::InvalidArgument;
    *count = DeliversMaterials() ? uint32_t(m_materials.size()) : 0;
    // Asking for the count also rewinds the delivery, so the next GetMaterialResource call starts
    // with entry 0.
    m_materialIndex = -1;
    return QERR::Success;
}

// Unlike the material count, this one does not depend on the target format or its version. It
// rewinds the delivery of this list and leaves the other two where they are.
CErrorAutoThrow CGraphicWriteConduit::GetNamedResourceCount(uint32_t* count) {
    if (!count) return QERR::InvalidArgument;
    *count = uint32_t(m_namedResources.size());
    m_namedResourceIndex = -1;
    return QERR::Success;
}

CErrorAutoThrow CGraphicWriteConduit::GetNamedRasterResourceCount(uint32_t* count) {
    if (!count) return QERR::InvalidArgument;
    *count = uint32_t(m_namedRasterResources.size());
    m_namedRasterResourceIndex = -1;
    return QERR::Success;
}

// Delivers the next material with its stops. The index moves on before the material is judged, so
// a refused one is not offered again and call numbers stay in step with list positions: if the
// second of three materials has no colour stops, the calls give success, InvalidArgument, success.
CErrorAutoThrow CGraphicWriteConduit::GetMaterialResource(SMaterialData* record) {
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        if (!record) return QERR::InvalidArgument;
        // Targets that take no materials were told a count of 0: nothing is past it.
        IQGLGraphicDoc* material = NextEntry(m_materials, m_materialIndex);
        if (!material || !DeliversMaterials()) return QERR::InvalidArgument;
        PrepareMaterialRecord(*record);
        // What the filling could not write shows in the stops.
        FillMaterialRecord(&record->paint, material).Take();
        // Colour stops are what makes a material usable; a gradient without opacity stops is still
        // delivered.
        if (record->paint.colorStopCount > 0 && record->paint.colorStops) return QERR::Success;
        // A refused record is not freed by the module: it keeps no stop block.
        ReleaseStopBlocks(record->paint);
        return QERR::InvalidArgument;
    });
}

// Delivers the next named resource as a name and a raster. A resource without an image, or one
// whose grey conversion fails, returns an error with hasRaster still 0, although its name has been
// written by then.
CErrorAutoThrow CGraphicWriteConduit::GetNamedResource(SNamedResourceData* record) {
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        if (!record) return QERR::InvalidArgument;
        IQGLGraphicDoc* resource = NextEntry(m_namedResources, m_namedResourceIndex);
        if (!resource) return QERR::InvalidArgument;
        PrepareResourceRecord(*record, [](SNamedResourceData& r) {
            r.raster.Detach();
            r.hasRaster = 0;
        });
        WideToUtf8(resource->GetName(), record->name, int(sizeof record->name));
        CRowIteratorBands image;
        if (!ResourceImage(resource, image)) return QERR::InvalidArgument;
        SQDibStats stats{};
        GetDIBStats(image, stats).Take();
        // An 8-bit image with a palette is handed over as it is. Anything else, an 8-bit image
        // without a palette included, goes through the grey conversion with the conduit's colour
        // settings; a 24-bit image takes that second way.
        if (stats.bitsPerPixel == 8 && image.GetPaletteCount() != 0) {
            record->raster = image;
        } else if (CErrorAutoThrow rc = GreyScaleDIB(nullptr, image, record->raster, &m_colorSpec); rc.IsError()) {
            return rc;
        }
        record->hasRaster = 1;
        return QERR::Success;
    });
}

// Delivers the next named raster resource in its own colours, without the grey conversion that
// GetNamedResource applies. The index has moved on even when the resource turns out to have no
// image.
CErrorAutoThrow CGraphicWriteConduit::GetNamedRasterResource(SNamedRasterResourceData* record) {
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        if (!record) return QERR::InvalidArgument;
        IQGLGraphicDoc* resource = NextEntry(m_namedRasterResources, m_namedRasterResourceIndex);
        if (!resource) return QERR::InvalidArgument;
        PrepareResourceRecord(*record, [](SNamedRasterResourceData& r) {
            r.colour.Detach();
            r.alpha.Detach();
            r.hasRaster = 0;
        });
        WideToUtf8(resource->GetName(), record->name, int(sizeof record->name));
        CRowIteratorBands image;
        if (!ResourceImage(resource, image)) return QERR::InvalidArgument;
        // An image with an alpha channel fills both rasters of the record. Without one, alpha
        // stays detached from the preparation above, which tells the two cases apart.
        if (CQPixelFormat(image.GetPixelFormat()).IsAlphaChannelPresent())
            SplitAlphaChannel(image, record->colour, record->alpha).Take();
        else
            record->colour = image;
        record->hasRaster = 1;
        return QERR::Success;
    });
}

// Builds the complete gradient record: name, properties, then stops through FillMaterialData. It
// serves both the delivered materials and the gradients written straight into a paint record. The
// block must be zeroed or come from an earlier filling, because its stop handles are released
// first.
CErrorAutoThrow CGraphicWriteConduit::FillMaterialRecord(SGradientPaint* block, IQGLGraphicDoc* material) {
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        if (!block || !material) return QERR::InvalidArgument;
        // Has to come before the zeroing, which would wipe the handles and leave their blocks with
        // no owner.
        ReleaseStopBlocks(*block);
        std::memset(block, 0, sizeof *block);
        WideToUtf8(material->GetName(), block->name, int(sizeof block->name));
        int32_t kind = 0;
        GetTypedProperty12(material, kPropKind, &kind);
        // Kinds 1 to 4 are stored as 0 to 3, so 3 becomes 2. An absent property leaves kind at 0,
        // which falls to type 0 just like a value out of range such as 9.
        block->gradientType = kind >= 1 && kind <= 4 ? kind - 1 : 0;
        GetTypedProperty46(material, kPropAngle, &block->value116);
        int32_t value138 = 0;
        if (GetTypedProperty33(material, kProp138, &value138)) block->value138 = uint16_t(value138);
        // Lengths are stored in hundredths, so 12.5 becomes 1250. The first two values must be
        // filled before the last two, which borrow from them when missing: without property 23,
        // points[2] repeats points[0]. A missing value among the first two stays 0.
        for (int i = 0; i < 4; ++i) {
            CQLength length;
            if (GetTypedProperty27(material, kPropPoints[i], &length))
                block->points[i] = graphicread::SaturatedInt32(length.GetValue() * 100.0);
            else if (i >= 2)
                block->points[i] = block->points[i - 2];
        }
        bool flag137 = false;
        if (GetTypedProperty24(material, kProp137, &flag137)) block->flag137 = flag137 ? 1 : 0;
        // Its own failure shows in the stops it could not write.
        FillMaterialData(block, material).Take();
        return QERR::Success;
    });
}

// Both stop lists are built in local blocks and reach the record after the last stop has been
// read. A stop that cannot be read, or a block that cannot be locked, therefore leaves the
// record's stops as they were.
CErrorAutoThrow CGraphicWriteConduit::FillMaterialData(SGradientPaint* block, IQGLGraphicDoc* material) {
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        if (!block || !material) return QERR::InvalidArgument;
        CComQIPtr<IQGLGradientStops> stops(material);
        // An object without the stops interface counts as success with nothing written; callers
        // recognise it by the stop count of 0.
        if (!stops) return QERR::Success;
        const int colourCount = std::max(stops->GetColourStopCount(), 0);
        const int opacityCount = std::max(stops->GetTransparencyStopCount(), 0);
        // The record counts stops in 16 bits.
        if (size_t(colourCount) > kMaxStops || size_t(opacityCount) > kMaxStops) return QERR::InvalidArgument;
        nexa::CMovableBlock colours, opacities;
        if (colourCount > 0) {
            colours = nexa::CMovableBlock(SIZE_T(colourCount) * sizeof(SColorStop));
            auto* entries = colours.LockAs<SColorStop>();
            if (!entries) return QERR::OutOfMemory;
            std::memset(entries, 0, SIZE_T(colourCount) * sizeof(SColorStop));
            for (int i = 0; i < colourCount; ++i) {
                double location = 0.0, midpoint = 0.5;
                uint32_t colour = 0;
                stops->GetColourStop(i, &location, &midpoint, &colour).ThrowIfError();
                entries[i].color = colour;
                entries[i].position = uint16_t(Percent(location));
                entries[i].midpoint = uint16_t(kLastMidpoint);
                // The source gives a midpoint with the stop that ends a span, while the record
                // keeps it with the stop that begins it, hence the shift by one. Midpoints of 0.3
                // on the second stop and 0.7 on the third are stored as 30, 70, 50. A negative
                // midpoint is taken as 0.5.
                if (i > 0) entries[i - 1].midpoint = uint16_t(Percent(midpoint < 0.0 ? 0.5 : midpoint));
            }
        }
        if (opacityCount > 0) {
            opacities = nexa::CMovableBlock(SIZE_T(opacityCount) * sizeof(STransparencyStop));
            auto* entries = opacities.LockAs<STransparencyStop>();
            if (!entries) return QERR::OutOfMemory;
            std::memset(entries, 0, SIZE_T(opacityCount) * sizeof(STransparencyStop));
            for (int i = 0; i < opacityCount; ++i) {
                double location = 0.0, midpoint = 0.5, opacity = 0.0;
                stops->GetTransparencyStop(i, &location, &midpoint, &opacity).ThrowIfError();
                // Full opacity, 1.0, is stored as 100. The clamp keeps the narrowing to 8 bits
                // from wrapping: 300 would otherwise end up as 44.
                entries[i].opacity = uint8_t(std::clamp(graphicread::NearestInt32(opacity * 100.0), 0, 255));
                entries[i].position = uint16_t(Percent(location));
                entries[i].midpoint = uint16_t(kLastMidpoint);
                // The same shift to the preceding stop as for colours, but through SaturatedInt32
                // instead of Percent, so do not count on both lists rounding alike.
                if (i > 0)
                    entries[i - 1].midpoint =
                        uint16_t(int16_t(graphicread::SaturatedInt32((midpoint < 0.0 ? 0.5 : midpoint) * 100.0)));
            }
        }
        // An empty list leaves its side of the record alone, which is zero when the call comes
        // from FillMaterialRecord.
        if (colourCount > 0) {
            ReleaseBlock(block->colorStops);
            // The record owns the block from here on, and ReleaseStopBlocks is what gives it back.
            // The handle and its count are set together so that they agree.
            block->colorStops = colours.Release().Detach();
            block->colorStopCount = uint16_t(colourCount);
        }
        if (opacityCount > 0) {
            ReleaseBlock(block->opacityStops);
            block->opacityStops = opacities.Release().Detach();
            block->opacityStopCount = uint16_t(opacityCount);
        }
        return QERR::Success;
    });
}

// With m_materials as the list, this gives the number under which the module received the
// material. A null object gives -1 without a search.
int32_t CGraphicWriteConduit::FindMaterialIndex(IQGLGraphicDoc* object, const std::vector<IQGLGraphicDoc*>& list) {
    return object ? PositionIn(object, list) : -1;
}

// Writes one paint as a colour, a material or a named raster, whichever the source reports first,
// and then adds a named resource on top if there is one. Flags are added to those already in the
// record, so the caller decides whether it starts clean. A source of none of these kinds succeeds
// without setting a flag.
CErrorAutoThrow CGraphicWriteConduit::FillPaintReference(SShapePaint* paint, IQGLGraphicDoc* object) {
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        if (!paint || !object) return QERR::InvalidArgument;
        CComQIPtr<IQGLPaintSource> source(object);
        if (!source) return QERR::InvalidArgument;
        if (source->IsColor()) {
            paint->color = source->GetColor();
            constexpr uint32_t kMarker = 0xFFFFFFFFu;
            std::memcpy(paint->reserved8, &kMarker, sizeof kMarker);
            paint->paintFlags |= PAINT_SOLID;
        } else if (source->IsMaterial()) {
            CComPtr<IQGLGraphicDoc> material;
            source->GetPaintResource(material.Slot());
            paint->gradientIndex = -1;
            // A delivered material is named by its index alone. One that the target does not take,
            // or that was not collected, is written out inside the paint, and the index stays -1.
            const int32_t delivered = DeliversMaterials() ? FindMaterialIndex(material, m_materials) : -1;
            if (delivered >= 0) {
                paint->gradientIndex = delivered;
                paint->paintFlags |= PAINT_GRADIENT;
            } else {
                FillMaterialRecord(&paint->gradient, material).Take();
                if (paint->gradient.colorStopCount == 0 || !paint->gradient.colorStops) {
                    ReleaseStopBlocks(paint->gradient);
                    // Clears the fields from gradientIndex up to patternName, so their order in
                    // SShapePaint matters. The index becomes 0 here, not -1; that this path adds
                    // no PAINT_GRADIENT flag is what tells it from a reference to material 0.
                    std::memset(reinterpret_cast<BYTE*>(paint) + offsetof(SShapePaint, gradientIndex), 0,
                                offsetof(SShapePaint, patternName) - offsetof(SShapePaint, gradientIndex));
                } else {
                    paint->paintFlags |= PAINT_GRADIENT;
                }
            }
        } else if (source->IsNamedRaster()) {
            CComPtr<IQGLGraphicDoc> raster;
            source->GetPaintResource(raster.Slot());
            if (raster) WideToUtf8(raster->GetName(), paint->patternName, int(sizeof paint->patternName));
            // The position in the list that GetNamedRasterResource delivers from, or -1 when the
            // raster is not in it; the name is given even then.
            paint->patternIndex = raster ? PositionIn(raster, m_namedRasterResources) : -1;
            paint->paintFlags |= PAINT_PATTERN;
        }
        // Stands outside the chain above because a named resource can accompany a colour, a
        // material or a raster. The flag is set when the resource is really there, not on the
        // source's word alone.
        if (source->HasNamedResource()) {
            CComPtr<IQGLGraphicDoc> named;
            source->GetNamedResource(named.Slot());
            if (named) {
                WideToUtf8(named->GetName(), paint->textureName, int(sizeof paint->textureName));
                paint->textureIndex = PositionIn(named, m_namedResources);
                paint->paintFlags |= PAINT_TEXTURE;
            }
        }
        return QERR::Success;
    });
}
