// The steps every layer record shares (names, pixels, blending, the record's
// tail, layer styles) and the raster layer built from them.
#include <cmath>
#include <cstring>
#include "conduits/ConduitText.h"
#include "GraphicWriteConduit.h"
#include "conduits/graphicread/LayerRecordTables.h"
#include "conduits/typed/TypedGetters.h"
#include "requests/support/OperationGuard.h"

using namespace nexa::typed;

namespace {

constexpr EQGLPropertyId kProp151 = 151, kProp152 = 152, kProp153 = 153, kProp155 = 155, kPropBlendMode = 124;
// Stored as a signed 32-bit value, this becomes -1 in color152 when the host gives no colour.
constexpr uint32_t kNoColour152 = 0xFFFFFFFFu;
constexpr uint32_t kOpenBlendRange = 0xFFFF0000u;
constexpr ENativeFileVersion kFrameNameVersion = 10;
constexpr uint16_t kFirstStyledVersion = 10;
constexpr int kLiveStyleKind = 1;

// A 16-bit format reduced to 8 bits a sample: the high byte of each sample.
struct SHighByteRow {
    EQPixelFormat wide;
    EQPixelFormat narrow;
    int samples;  // 16-bit samples a pixel
};
// The 16-bit grey row has to stay first: FillLayerPixels takes kHighByteRows[0] for a grey alpha
// band without searching.
constexpr SHighByteRow kHighByteRows[] = {
    {eQPF_16BitGrey, eQPF_8BitGrey, 1},
    {eQPF_16BitGreyAlpha, eQPF_8BitGreyAlpha, 2},
    {eQPF_48BitRGB, eQPF_24BitRGB, 3},
    {eQPF_64BitRGBA, eQPF_32BitRGBA, 4},
};

// A null result means that the format is not one of the listed 16-bit forms and the image is
// passed on unchanged.
const SHighByteRow* HighByteRowOf(EQPixelFormat format) {
    for (const SHighByteRow& row : kHighByteRows)
        if (row.wide == format) return &row;
    return nullptr;
}

// A new image of the narrow format holding the high byte of every sample.
CErrorAutoThrow TakeHighBytes(const CRowIteratorBands& wide, const SHighByteRow& row, CRowIteratorBands& narrow) {
    narrow.Detach();
    CErrorAutoThrow rc = narrow.Create(wide.GetWidth(), wide.GetHeight(), row.narrow);
    if (rc.IsError()) return rc;
    // Widened before the multiplication so that it is done in size_t. A 48-bit RGB row of 100
    // pixels has 300 samples: 600 bytes are read and 300 written.
    const size_t samples = size_t(wide.GetWidth()) * size_t(row.samples);
    for (LONG y = 0; y < wide.GetHeight(); ++y) {
        const BYTE* from = nullptr;
        BYTE* to = nullptr;
        if (CErrorAutoThrow got = wide.GetRow(from, y); got.IsError()) return got;
        if (CErrorAutoThrow got = narrow.GetRow(to, y); got.IsError()) {
            // The source row is already held when the target row fails, so it has to be released
            // before leaving.
            wide.ReleaseRow(y);
            return got;
        }
        // Samples are little-endian, so the high byte is the second of the pair: 0x12AB is stored
        // as AB 12 and gives 0x12. The low byte is dropped without rounding, so 0x00FF gives 0.
        for (size_t i = 0; i < samples; ++i) to[i] = from[2 * i + 1];
        narrow.ReleaseRow(y);
        wide.ReleaseRow(y);
    }
    return QERR::Success;
}

// Opacity 0.0 to 1.0 as a byte, rounded half away from zero; a host value
// outside the range (or not a number) is held to it.
uint8_t OpacityByte(double opacity) {
    if (!(opacity > 0.0)) return 0;
    // For example 0.5 gives 127.5 + 0.5 and so 128, and 0.2 gives 51. An opacity of 1.0 reaches
    // 255.5 and is caught by the limit on the next line.
    const double scaled = opacity * 255.0 + 0.5;
    return scaled >= 255.0 ? 255 : uint8_t(scaled);
}

// 1 to 16 and 255 stay; 17 to 20 need the newer blend modes, else fall back to 3 to 6.
uint8_t WrittenBlendMode(int32_t mode, bool newModesAllowed) {
    if ((mode >= 1 && mode <= 16) || mode == 255) return uint8_t(mode);
    if (mode >= 17 && mode <= 20) return uint8_t(newModesAllowed ? mode : mode - 14);
    // Covers 0, negative and unlisted modes. FillOldListPair reads 0 together with opacity 255 as
    // a layer without blending of its own.
    return 0;
}

}  // namespace

// Past the null check this answers success even when a step failed, so a caller cannot tell an
// incomplete record by the code.
CErrorAutoThrow CGraphicWriteConduit::FillLayerBase(SLayerData* layer, IQGLLayer* li, IQGLGraphicDoc* object) {
    if (!layer || !li || !object) return QERR::InvalidArgument;
    // One failing step never keeps the others from the record.
    nexa::Guarded(nexa::kRequestFailures, [&] { return FillLayerNames(layer, li, object); }).Take();
    nexa::Guarded(nexa::kRequestFailures, [&] { return FillLayerPixels(layer, li, object); }).Take();
    nexa::Guarded(nexa::kRequestFailures, [&] { return ClearLayerTail(layer, li, object); }).Take();
    nexa::Guarded(nexa::kRequestFailures, [&] { return FillLayerBlending(layer, li, object); }).Take();
    return QERR::Success;
}

CErrorAutoThrow CGraphicWriteConduit::FillLayerNames(SLayerData* layer, IQGLLayer* li, IQGLGraphicDoc* object) {
    if (!layer || !li || !object) return QERR::InvalidArgument;
    CString name = object->GetName();
    const CString second = object->GetSecondText();
    // The suffix starts above version 10, not at it. A frame named Panel with type 2 is written as
    // "Panel FRAMETYPE:2".
    if (object->GetObjectType() == eQOT_LayerKind8 && m_nativeFileVersion > kFrameNameVersion) {
        // Without the frame interface the name goes as it is.
        if (CComQIPtr<IQGLFrame> frame(object); frame) name.AppendFormat(u" FRAMETYPE:%d", int(frame->GetFrameType()));
    }
    WideToUtf8(name, layer->name, int(sizeof layer->name));
    WideToUtf8(second, layer->text2, int(sizeof layer->text2));
    int32_t value153 = 0;
    GetTypedProperty33(object, kProp153, &value153);
    // Only the low eight bits are kept: 300 would be stored as 44.
    layer->value153 = uint8_t(value153);
    bool flag151 = false;
    // Reset before the property is read, so a reused record does not keep the last layer's flag
    // when the host has none.
    layer->flag151 = 0;
    if (GetTypedProperty24(object, kProp151, &flag151)) layer->flag151 = flag151 ? 1 : 0;
    uint32_t colour = kNoColour152;
    GetTypedProperty26(object, kProp152, &colour);
    layer->color152 = int32_t(colour);
    return QERR::Success;
}

CErrorAutoThrow CGraphicWriteConduit::FillLayerPixels(SLayerData* layer, IQGLLayer* li, IQGLGraphicDoc* object) {
    if (!layer || !li || !object) return QERR::InvalidArgument;
    CRowIteratorBands raster;
    li->GetRaster(&raster);
    // A layer without a raster keeps the record's rectangles and values as they were; its
    // visibility is still set below.
    if (raster.IsAttached()) {
        CRowIteratorBands colour, alpha;
        if (CQPixelFormat(raster.GetPixelFormat()).IsAlphaChannelPresent()) {
            // Colour and alpha are written as separate bands, so an image with an alpha channel is
            // split first. The results sit in members of the conduit and are replaced by the next
            // split.
            SplitAlphaChannel(raster, m_splitColour, m_splitAlpha, true).Take();
            colour = m_splitColour;
            alpha = m_splitAlpha;
        } else {
            colour = raster;
        }
        // Narrowing is looked up after the split, because the colour part alone decides which row
        // applies.
        const SHighByteRow* wide = m_keep16Bits ? nullptr : HighByteRowOf(colour.GetPixelFormat());
        if (wide)
            TakeHighBytes(colour, *wide, layer->image).Take();
        else
            layer->image = colour;
        if (alpha.IsAttached()) {
            const bool wideAlpha = !m_keep16Bits && HighByteRowOf(alpha.GetPixelFormat());
            // Only a 16-bit grey alpha narrows; another 16-bit form leaves the band empty.
            if (wideAlpha && alpha.GetPixelFormat() == eQPF_16BitGrey)
                TakeHighBytes(alpha, kHighByteRows[0], layer->alpha).Take();
            else if (!wideAlpha)
                layer->alpha = alpha;
        }
        const POINT offset = li->GetOffset();
        // Built from the image as stored in the record, whereas rect2 takes the bounds the host
        // reports and may differ.
        layer->rect = RECT{offset.x, offset.y, offset.x + layer->image.GetWidth(), offset.y + layer->image.GetHeight()};
        layer->rect2 = li->GetBounds(0);
        layer->value3212 = 1;
        // Tests the local alpha, not the record's band, so the value is 1 even where a 16-bit
        // alpha was left out above.
        layer->value3216 = !layer->image.IsAttached() || alpha.IsAttached() ? 1 : 0;
    }
    if (li->IsVisible()) layer->flags |= kLayerVisible;
    return QERR::Success;
}

CErrorAutoThrow CGraphicWriteConduit::ClearLayerTail(SLayerData* layer, IQGLLayer* li, IQGLGraphicDoc* object) {
    if (!layer || !li || !object) return QERR::InvalidArgument;
    layer->value3220 = 0;
    return QERR::Success;
}

CErrorAutoThrow CGraphicWriteConduit::FillLayerBlending(SLayerData* layer, IQGLLayer* li, IQGLGraphicDoc* object) {
    if (!layer || !li || !object) return QERR::InvalidArgument;
    layer->opacity = OpacityByte(li->GetOpacity());
    // FillRasterLayer and FillLayerKind7 replace this byte afterwards with GetLayerFlag(true); the
    // other kinds keep the value stored here.
    layer->maskOptions[2] = li->GetLayerFlag(false);
    bool flag155 = false;
    // Without the property the record keeps its earlier flag155, which is 0 in a newly cleared
    // record.
    if (GetTypedProperty24(object, kProp155, &flag155)) layer->flag155 = flag155 ? 1 : 0;
    int32_t mode = 0;
    GetTypedProperty06(object, kPropBlendMode, &mode);
    layer->blendMode = WrittenBlendMode(mode, m_newBlendModes);
    if (const SBlendRanges* ranges = li->GetBlendRanges()) {
        layer->blendRangeCount = uint16_t(ranges->tables.activeCount);
        // Both arrays must have the same size, since the copy below takes its length from the
        // record alone.
        static_assert(sizeof ranges->ranges == sizeof layer->blendRanges);
        std::memcpy(layer->blendRanges, ranges->ranges, sizeof layer->blendRanges);
    } else {
        // Without host ranges every entry is set to open; blendRangeCount is not touched on this
        // path.
        for (size_t i = 0; i < sizeof layer->blendRanges; i += sizeof kOpenBlendRange)
            std::memcpy(layer->blendRanges + i, &kOpenBlendRange, sizeof kOpenBlendRange);
    }
    return QERR::Success;
}

CErrorAutoThrow CGraphicWriteConduit::FillLayerStyles(uint16_t version, SLayerData* layer, IQGLLayer* li) {
    if (!layer) return QERR::Success;
    // Cleared before the version and style tests, so a layer without styles does not keep those of
    // the layer that used the record before.
    std::memset(layer->styles, 0, sizeof layer->styles);
    if (!li || version < kFirstStyledVersion || !li->HasStyles()) return QERR::Success;
    // Styles are optional: a failure in here is dropped and the layer is still written.
    nexa::Quietly([&] {
        CComPtr<IQGLStyleObject> styles;
        li->GetStyleObject(styles.Slot());
        CComPtr<IQGLStyleEntry> first;
        if (styles) styles->GetStyleEntry(0, first.Slot());
        // Just entry 0 is looked at, and it is used only when it is of the live kind; otherwise
        // the styles stay zero.
        if (!first || first->GetStyleVersion() != kLiveStyleKind) return;
        SQGLLiveStyleData data;
        first->GetLiveStyleData(&data);
        graphicread::WriteLiveStyle(data, *layer);
    });
    return QERR::Success;
}

CErrorAutoThrow CGraphicWriteConduit::FillRasterLayer(SLayerData* layer, IQGLGraphicDoc* object) {
    CComQIPtr<IQGLLayer> li(object);
    if (!layer || !li) return QERR::InvalidArgument;
    layer->kind = LAYER_RASTER;
    FillLayerBase(layer, li, object).Take();
    // Has to follow FillLayerBase, which puts GetLayerFlag(false) in this byte.
    layer->maskOptions[2] = li->GetLayerFlag(true);
    return FillLayerStyles(NativeVersion(), layer, li);
}
