// The layer records other than plain raster layers: groups (and a group of
// a layer and its mask on the old layer list), masks, adjustment layers in
// their own form or rendered, and host layer types 36, 37, 40 and 48.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>
#include "GraphicWriteConduit.h"
#include "QFFRelease.h"
#include "conduits/graphicread/LayerRecordTables.h"
#include "conduits/typed/TypedGetters.h"
#include "requests/support/OperationGuard.h"

using namespace nexa::typed;

namespace {

constexpr EQGLPropertyId kProp143 = 143, kPropMaskColour = 157, kPropMaskShare = 158;
constexpr EQGLPropertyId kProp117 = 117, kProp118 = 118, kProp119 = 119, kProp120 = 120, kProp121 = 121,
                         kProp122 = 122, kProp123 = 123;
constexpr EQGLPropertyId kRecord21Properties[] = {126, 132, 134, 164, 168};
// Preset before property 157 is read, so it stands when the host gives no colour.
constexpr uint32_t kDefaultMaskColour = 0x000000FFu;
// Passes through PercentByte like a host value, so a mask without the property gets the byte 50.
constexpr double kDefaultMaskShare = 0.5;
constexpr uint32_t kOpenBlendRange = 0xFFFF0000u;
// Object classes the kind-3 counts take.
constexpr EQGLObjectType kVectorClass = EQGLObjectType(10), kVectorClass11 = EQGLObjectType(11);
// The old list's pair: the group's own item, then its layer and its mask.
constexpr int kPairLayers = 2, kPairItems = 3;
// The host's writer gets the record from the sub-kind field to its end.
constexpr size_t kAdjustmentWriterBytes = sizeof(SLayerData) - offsetof(SLayerData, adjustKind);
// Ties the byte count handed to the host's writer to the record layout: a field added or resized
// after adjustKind stops the build here instead of shifting what the host writes.
static_assert(kAdjustmentWriterBytes == kExtendedAdjustmentBytes);
// Types in this range are written from the settings table with sub-kind type + 1, so -1 becomes 0
// and 8 becomes 9. A type outside it is left to the host's own record writer.
constexpr int32_t kFirstTableType = -1, kLastTableType = 8;

// Leaves imageWithAlpha alone; PrepareRecord has already detached that band when GetLayer hands in
// a used record.
void DetachBands(SLayerData& layer) {
    for (CRowIteratorBands* band : {&layer.image, &layer.alpha, &layer.mask}) band->Detach();
}

void OpenBlendRanges(SLayerData& layer) {
    // Copies four bytes at a time, so the size of blendRanges has to stay a multiple of four or
    // the last copy would run past the array.
    for (size_t i = 0; i < sizeof layer.blendRanges; i += sizeof kOpenBlendRange)
        std::memcpy(layer.blendRanges + i, &kOpenBlendRange, sizeof kOpenBlendRange);
}

// A fraction 0.0 to 1.0 as a truncated percentage byte; out-of-range values saturate.
uint8_t PercentByte(double share) {
    const double percent = share * 100.0;
    // Written as a negated test so that a NaN also ends as 0. Past it the value is cut, not
    // rounded: 0.5 gives 50, while 0.29 gives 28 because the product falls just under 29. A share
    // of 1.5 gives 150, since the limit is the byte's 255 and not 100.
    if (!(percent > 0.0)) return 0;
    return percent >= 255.0 ? 255 : uint8_t(percent);
}

// Some kinds keep a 32-bit value where the struct names another field. Writing by offset with
// memcpy avoids a cast to the wrong type; four bytes are overwritten from the offset on, whatever
// the named field's own size.
void PutU32(SLayerData& layer, size_t offset, uint32_t value) {
    std::memcpy(reinterpret_cast<BYTE*>(&layer) + offset, &value, sizeof value);
}

// Right and bottom are exclusive: an image of 100 by 50 at (10, 20) gives 10, 20, 110, 70.
RECT RectAt(POINT at, const CRowIteratorBands& image) {
    return RECT{at.x, at.y, at.x + image.GetWidth(), at.y + image.GetHeight()};
}

}  // namespace

// Groups and kind 8 on the new layer list: names, blending, visibility and
// the child count; no pixels, no rectangles.
void CGraphicWriteConduit::FillContainerRecord(SLayerData& layer, IQGLLayer* li, IQGLGraphicDoc* object,
                                               uint32_t kind) {
    layer.kind = kind;
    // The codes of these steps are taken and dropped, so a step that reports an error does not
    // keep the later ones from the record.
    FillLayerNames(&layer, li, object).Take();
    ClearLayerTail(&layer, li, object).Take();
    FillLayerBlending(&layer, li, object).Take();
    if (li->IsVisible()) layer.flags |= kLayerVisible;
    DetachBands(layer);
    // A negative count is held to 0 first; cast directly, -1 would become 4294967295 children.
    layer.childCount = uint32_t(std::max(0, object->CountObjects(kQGLEnumerateLayers, false)));
    bool flag143 = false;
    layer.flag143 = 0;
    if (GetTypedProperty24(object, kProp143, &flag143)) layer.flag143 = flag143 ? 1 : 0;
}

CErrorAutoThrow CGraphicWriteConduit::FillGroupLayer(SLayerData* layer, IQGLGraphicDoc* object) {
    CComQIPtr<IQGLLayer> li(object);
    if (!layer || !li || !m_document) return QERR::InvalidArgument;
    // The new list writes a group as a container record with its child count. The old list has no
    // such record here, so the group is reduced to one layer: its layer and mask pair if it is
    // exactly that, otherwise its representative layer.
    if (m_newLayerList) {
        FillContainerRecord(*layer, li, object, LAYER_GROUP);
        return QERR::Success;
    }
    // The fillers' own failures are dropped: the group answers success.
    if (nexa::GuardedOr(false, [&] { return FillOldListPair(*layer, object); })) return QERR::Success;
    // Reached when the group is not a plain pair. The representative goes out as a raster layer;
    // if there is none, the record stays without a kind of its own from this method and the answer
    // is still success.
    nexa::Quietly([&] {
        CComPtr<IQGLGraphicDoc> representative;
        li->GetRepresentativeLayer(representative.Slot()).Take();
        if (representative) FillRasterLayer(layer, representative).Take();
    });
    return QERR::Success;
}

// True when the group held exactly a layer and its mask and went as that
// layer carrying the mask.
bool CGraphicWriteConduit::FillOldListPair(SLayerData& layer, IQGLGraphicDoc* group) {
    if (group->CountObjects(kQGLEnumerateLayers, true) != kPairLayers || !m_factory) return false;
    IQGLEnumerator* items = nullptr;
    m_factory->CreateEnumerator(&items, group, kQGLEnumerateLayers, 0, 0, true).Take();
    CComPtr<IQGLGraphicDoc> content, mask;
    CComQIPtr<IQGLLayer> contentLayer;
    // The walk is wrapped so that a failure inside it still reaches DestroyEnumerator below.
    nexa::Quietly([&] {
        if (!items || items->GetCount(0) != kPairItems) return;
        // Starts at 1 to pass over the group's own item. Two layers without a mask, or two masks,
        // leave one of the pointers empty, and the test after the loop then sends the group to the
        // fallback in FillGroupLayer.
        for (int i = 1; i < kPairItems; ++i) {
            CComPtr<IQGLGraphicDoc> item;
            if (items->GetAt(item.Slot(), i).Take() || !item) continue;
            CComQIPtr<IQGLLayer> li(item.p);
            if (!li) continue;
            if (li->IsMask()) {
                mask = item;
            } else if (li->IsRasterLayer() || li->IsVectorLayer()) {
                content = item;
                contentLayer = li;
            }
        }
    });
    DestroyEnumerator(items);
    if (!content || !mask) return false;

    // The mask is filled into a record of its own because FillMaskLayer sets the kind, names and
    // rectangles, which would overwrite those of the content layer. The size field marks it as an
    // initialised record, as PrepareRecord does.
    SLayerData maskRecord{};
    maskRecord.size = SLayerData::kSize;
    nexa::Guarded(nexa::kRequestFailures, [&] { return FillMaskLayer(&maskRecord, mask); }).Take();
    if (!contentLayer->IsVectorLayer()) {
        nexa::Guarded(nexa::kRequestFailures, [&] { return FillRasterLayer(&layer, content); }).Take();
    } else {
        nexa::Guarded(nexa::kRequestFailures, [&] { return FillLayerKind3(&layer, content); }).Take();
        // The shapes that follow are the vector layer's own.
        m_currentLayer = content;
        DestroyEnumerator(m_childEnumerator);
        MakeChildEnumerator();
    }
    // A masked layer read from an old list keeps its blending on the group and
    // none on the layer; without taking the group's it would be lost.
    if (layer.opacity == 255 && layer.blendMode == 0)
        if (CComQIPtr<IQGLLayer> groupLayer(group); groupLayer) FillLayerBlending(&layer, groupLayer, group).Take();
    // These copies have to come before maskRecord is freed at the end.
    layer.mask = maskRecord.mask;
    layer.maskRect = maskRecord.maskRect;
    // Replaces the whole array, including byte 2 that the content's filler set; byte 1 is then
    // worked out afresh from the mask's visibility.
    std::memcpy(layer.maskOptions, maskRecord.maskOptions, sizeof layer.maskOptions);
    // The reader shows an embedded mask only while this byte is 0: a hidden mask stays hidden.
    layer.maskOptions[1] = (maskRecord.flags & kLayerVisible) ? 0 : 1;
    // Only the mask bit is added. The visible bit in the record stays the content layer's, and the
    // mask's own visibility survives solely in maskOptions[1].
    layer.flags |= kLayerHasMask;
    ::FreeLayer(&maskRecord).Take();
    return true;
}

CErrorAutoThrow CGraphicWriteConduit::FillMaskLayer(SLayerData* layer, IQGLGraphicDoc* object) {
    CComQIPtr<IQGLLayer> li(object);
    if (!layer || !li) return QERR::InvalidArgument;
    layer->kind = LAYER_MASK;
    // FillLayerBase treats the mask like any other layer and puts its pixels in image, with rect
    // around them; the block below moves both to the mask side.
    FillLayerBase(layer, li, object).Take();
    layer->mask.Detach();
    // For a 100 by 50 mask at (10, 20), maskRect becomes 10, 20, 110, 70 and both layer rectangles
    // become empty. With no pixels the mask band stays detached and the mask bit is not set.
    if (layer->image.IsAttached()) {
        layer->mask = layer->image;
        layer->image.Detach();
        layer->maskRect = layer->rect;
        layer->rect = RECT{0, 0, 0, 0};
        layer->rect2 = RECT{0, 0, 0, 0};
        // The reader takes a mask's pixels only with this bit: without it they would be lost.
        layer->flags |= kLayerHasMask;
    }
    uint32_t colour = kDefaultMaskColour;
    GetTypedProperty26(object, kPropMaskColour, &colour);
    // A mask record keeps its colour in the four bytes starting at flag143, where a container
    // keeps a flag, so these bytes can only be read together with kind.
    PutU32(*layer, offsetof(SLayerData, flag143), colour);
    double share = kDefaultMaskShare;
    GetTypedProperty46(object, kPropMaskShare, &share);
    // Just the first byte of childCount is written; the other three keep what the record held.
    reinterpret_cast<BYTE*>(layer)[offsetof(SLayerData, childCount)] = PercentByte(share);
    return QERR::Success;
}

// Ends in one of three forms: a raster drawn by the host, a record written from the settings
// table, or a record whose sub-kind and data the host writes itself. Names, mask and blending are
// filled before the last two part ways.
CErrorAutoThrow CGraphicWriteConduit::FillAdjustmentLayer(SLayerData* layer, IQGLGraphicDoc* object, bool render) {
    CComQIPtr<IQGLLayer> li(object);
    if (!layer || !li) return QERR::InvalidArgument;
    CComQIPtr<IQGLAdjustmentLayer> adjustment(object);
    if (!adjustment) return QERR::MissingHostInterface;
    CComQIPtr<IQGLAdjustmentTraits> traits(object);
    SAdjustmentSettings settings{};
    adjustment->GetAdjustmentSettings(&settings).Take();

    uint32_t flags = 0;
    if (traits) traits->GetAdjustmentFlags(&flags).Take();
    // Both conditions are needed: the write mode must ask for rendering and the adjustment must
    // say it needs it. Without the traits interface flags stays 0 and the layer keeps its own
    // form.
    if (render && (flags & kQGLAdjustmentMustRender)) return FillRenderedAdjustment(*layer, li, object);

    layer->kind = LAYER_ADJUSTMENT;
    FillLayerNames(layer, li, object).Take();
    // The raster of an adjustment layer is stored as its mask, not as its image, with the mask
    // rectangle taken from the layer's offset.
    CRowIteratorBands image;
    li->GetRaster(&image).Take();
    if (image.IsAttached()) {
        layer->mask = image;
        layer->maskRect = RectAt(li->GetOffset(), image);
        layer->flags |= kLayerHasMask;
    }
    if (li->IsVisible()) layer->flags |= kLayerVisible;
    FillLayerBlending(layer, li, object).Take();
    if (settings.type >= kFirstTableType && settings.type <= kLastTableType) {
        layer->adjustKind = uint32_t(settings.type + 1);
        graphicread::WriteAdjustmentSettings(settings, layer->adjustKind, *layer);
        return QERR::Success;
    }
    // Set before the early returns, so a missing interface leaves a defined sub-kind beside the
    // names, mask and blending already filled.
    layer->adjustKind = 0;
    if (!traits) return QERR::MissingHostInterface;
    CComPtr<IUnknown> writerObject;
    if (traits->GetAdjustmentObject(writerObject.Slot()) < 0 || !writerObject) return QERR::MissingHostInterface;
    CComQIPtr<IQGLAdjustmentRecordWriter> writer(writerObject.p);
    // The host writes the sub-kind and its data; the kind-7 raster slot stays the record's own.
    CRowIteratorBands* const ownRaster = layer->kind7.raster120;
    // The host gets a raw span from adjustKind to the end of the record, and that span covers the
    // raster pointer saved above.
    const bool written = writer && writer->WriteAdjustmentParameters(&layer->adjustKind, kAdjustmentWriterBytes,
                                                                     object) >= 0;
    // Restored whether or not the writer succeeded: the record owns this pointer, and
    // FillLayerKind3Data deletes it when it stores a new raster.
    layer->kind7.raster120 = ownRaster;
    // A failed write may have left a sub-kind behind, so it is set back to 0; the layer itself
    // still counts as filled.
    if (!written) layer->adjustKind = 0;
    return QERR::Success;
}

// An adjustment the target cannot hold, drawn by the host as a canvas-sized raster layer.
CErrorAutoThrow CGraphicWriteConduit::FillRenderedAdjustment(SLayerData& layer, IQGLLayer* li,
                                                             IQGLGraphicDoc* object) {
    CComQIPtr<IQGLAdjustmentRenderer> renderer(object);
    if (!renderer) return QERR::AdjustmentInterface;
    layer.kind = LAYER_RASTER;
    FillLayerNames(&layer, li, object).Take();
    // Uses m_document without a test of its own; GetLayer has checked it before any filler runs.
    const RECT canvas{0, 0, m_document->GetWidth(), m_document->GetHeight()};
    // Starts true, so a renderer that does not touch it counts as having drawn.
    bool drawn = true;
    renderer->RenderAdjustment(&layer.image, &canvas, &drawn, true).Take();
    // Detaching keeps an incomplete drawing out of the record.
    if (!drawn) {
        layer.image.Detach();
        return QERR::AdjustmentInterface;
    }
    FillCanvasLayerFields(layer, canvas);
    if (li->IsVisible()) layer.flags |= kLayerVisible;
    return QERR::Success;
}

// Shared by rendered adjustments and the merged layer. The pixels cover the whole canvas, so the
// layer gets full opacity, mode 0 and open blend ranges in place of any values from a host layer.
// Flags are left to the caller.
void CGraphicWriteConduit::FillCanvasLayerFields(SLayerData& layer, const RECT& canvas) {
    layer.rect = canvas;
    layer.rect2 = canvas;
    layer.flag155 = 0;
    layer.opacity = 255;
    layer.blendMode = 0;
    layer.value3212 = 1;
    layer.value3216 = 0;
    layer.value3220 = 0;
    OpenBlendRanges(layer);
}

CErrorAutoThrow CGraphicWriteConduit::FillLayerKind2(SLayerData* layer, IQGLGraphicDoc* object) {
    CComQIPtr<IQGLLayer> li(object);
    if (!layer || !li) return QERR::InvalidArgument;
    layer->kind = LAYER_KIND2;
    return FillLayerBase(layer, li, object);
}

CErrorAutoThrow CGraphicWriteConduit::FillLayerKind3(SLayerData* layer, IQGLGraphicDoc* object) {
    CComQIPtr<IQGLLayer> li(object);
    if (!layer || !li) return QERR::InvalidArgument;
    layer->kind = LAYER_KIND3;
    FillLayerNames(layer, li, object).Take();
    // Pixels go in only when the write mode asks for vector layers as images; otherwise the record
    // carries names, blending and counts.
    if (m_writeMode & eGWM_VectorLayers) FillLayerPixels(layer, li, object).Take();
    // Set here as well because FillLayerPixels, which normally sets it, may have been skipped.
    if (li->IsVisible()) layer->flags |= kLayerVisible;
    ClearLayerTail(layer, li, object).Take();
    FillLayerBlending(layer, li, object).Take();
    // Kind 3 uses the slots at flag143 and childCount for two object counts, so the first is
    // written as four bytes by offset. Negative counts become 0.
    PutU32(*layer, offsetof(SLayerData, flag143), uint32_t(std::max(0, object->CountObjects(kVectorClass, true))));
    layer->childCount = uint32_t(std::max(0, object->CountObjects(kVectorClass11, true)));
    return FillLayerStyles(NativeVersion(), layer, li);
}

CErrorAutoThrow CGraphicWriteConduit::FillLayerKind7(SLayerData* layer, IQGLGraphicDoc* object) {
    CComQIPtr<IQGLLayer> li(object);
    if (!layer || !li) return QERR::InvalidArgument;
    layer->kind = LAYER_KIND7;
    FillLayerBase(layer, li, object).Take();
    FillLayerKind3Data(layer, li, object).Take();
    // Has to follow FillLayerBase, whose blending step stores GetLayerFlag(false) in the same
    // byte.
    layer->maskOptions[2] = li->GetLayerFlag(true);
    return QERR::Success;
}

CErrorAutoThrow CGraphicWriteConduit::FillLayerKind8(SLayerData* layer, IQGLGraphicDoc* object) {
    CComQIPtr<IQGLLayer> li(object);
    if (!layer || !li || !m_document) return QERR::InvalidArgument;
    // On the old layer list nothing is filled and the answer is still success, so the record stays
    // as it was prepared.
    if (m_newLayerList) FillContainerRecord(*layer, li, object, LAYER_CONTAINER8);
    return QERR::Success;
}

// Called by FillLayerKind7 to fill the kind7 part of the record from host properties.
CErrorAutoThrow CGraphicWriteConduit::FillLayerKind3Data(SLayerData* layer, IQGLLayer* li, IQGLGraphicDoc* object) {
    if (!layer || !li || !object) return QERR::InvalidArgument;
    SLayerKind7Fields& fields = layer->kind7;
    // A raster of the record's own that shares the host's pixels; a
    // carried-over one is the record's to free, as FreeLayer would.
    auto raster = std::make_unique<CRowIteratorBands>();
    // The old raster is deleted only once a new attached one is in hand. Without one, the record
    // keeps its pointer and unique_ptr frees the unused object.
    if (GetTypedProperty13(object, kProp120, raster.get()) && raster->IsAttached()) {
        delete fields.raster120;
        fields.raster120 = raster.release();
    }
    int32_t value = 0;
    // A missing property gives 0 here, so a reused record does not carry over the previous layer's
    // value.
    fields.value122 = GetTypedProperty33(object, kProp122, &value) ? uint32_t(value) : 0;
    value = 0;
    fields.value123 = GetTypedProperty33(object, kProp123, &value) ? uint32_t(value) : 0;
    // Cleared first so that no old text remains when the host has none or a shorter one.
    std::memset(fields.text121, 0, sizeof fields.text121);
    CString text;
    if (GetTypedProperty49(object, kProp121, &text))
        SystemCodePageBytes(text, fields.text121, sizeof fields.text121);
    // Paired by position with kRecord21Properties: property 126 fills value126, 168 fills
    // value168. The assertion below compares the lengths, not the order, so both lists have to be
    // changed together.
    uint8_t(*const records[])[8] = {&fields.value126, &fields.value132, &fields.value134, &fields.value164,
                                    &fields.value168};
    static_assert(std::size(records) == std::size(kRecord21Properties));
    for (size_t i = 0; i < std::size(kRecord21Properties); ++i) {
        SQGLRecord21 record{};
        if (GetTypedProperty21(object, kRecord21Properties[i], &record))
            std::memcpy(*records[i], record.bytes, sizeof record.bytes);
    }
    bool flag = false;
    // Unlike values 122 and 123, the fields from here on keep what the record already held when
    // the host has no property for them.
    if (GetTypedProperty24(object, kProp117, &flag)) fields.flag117 = flag ? 1 : 0;
    GetTypedProperty26(object, kProp118, &fields.color118);
    if (GetTypedProperty33(object, kProp119, &value)) fields.value119 = uint32_t(value);
    return QERR::Success;
}
