// The filling steps the fillers share: names and properties, pixels and
// position, opacity and blending, layer styles, the kind-7 properties, the
// kind-2 raster and the grey rasters of masks and channels.
#include <cmath>
#include <memory>
#include "GraphicReadSteps.h"
#include "LayerRecordTables.h"
#include "QImageServices.h"
#include "BlendRangeRecord.h"

using namespace graphicread;

namespace {

constexpr EQGLPropertyId kProp117 = 117, kProp118 = 118, kProp119 = 119, kProp120 = 120, kProp121 = 121,
                         kProp122 = 122, kProp123 = 123, kPropBlendMode = 124, kProp151 = 151, kProp152 = 152,
                         kProp153 = 153, kProp155 = 155;
// Paired by index with the records array in FillLayerKind7Data; both must keep the same order and
// length.
constexpr EQGLPropertyId kRecord21Properties[] = {126, 132, 134, 164, 168};
// Records of a lower version get no layer styles, even if they carry style data.
constexpr uint16_t kFirstStyledVersion = 10;

// Inverted rectangles count as empty too: left 10 with right 10, or with right 5, gives no area.
bool IsEmptyRect(const RECT& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

// The same format with an alpha band (a format that has one stays).
EQPixelFormat WithAlpha(EQPixelFormat format) {
    switch (format) {
        case eQPF_8BitIndexed: return eQPF_8BitIndexedAlpha;
        case eQPF_8BitGrey: return eQPF_8BitGreyAlpha;
        case eQPF_24BitRGB:
        case eQPF_32BitOther: return eQPF_32BitRGBA;
        case eQPF_16BitGrey: return eQPF_16BitGreyAlpha;
        case eQPF_48BitRGB: return eQPF_64BitRGBA;
        default: return format;
    }
}

// An 8-bit grey raster of the high bytes of a 16-bit grey one.
CErrorAutoThrow HighBytes(const CRowIteratorBands& wide, CRowIteratorBands& narrow) {
    // The narrow raster is created here at the size of the wide one. Rows are borrowed in pairs
    // and both are given back before the next pair, so a failure on the second must release the
    // first.
    CErrorAutoThrow rc = narrow.CreateGreyscale(wide.GetWidth(), wide.GetHeight());
    if (rc.IsError()) return rc;
    for (LONG y = 0; y < wide.GetHeight(); ++y) {
        const BYTE* from = nullptr;
        BYTE* to = nullptr;
        rc = wide.GetRow(from, y);
        if (rc.IsError()) return rc;
        rc = narrow.GetRow(to, y);
        if (rc.IsError()) {
            wide.ReleaseRow(y);
            return rc;
        }
        const auto* samples = reinterpret_cast<const uint16_t*>(from);
        // The low byte is cut off, not rounded: 0x80FF becomes 0x80 and 0xFFFF becomes 0xFF.
        for (LONG x = 0; x < wide.GetWidth(); ++x) to[x] = BYTE(samples[x] >> 8);
        narrow.ReleaseRow(y);
        wide.ReleaseRow(y);
    }
    return QERR::Success;
}

}  // namespace

CErrorAutoThrow CGraphicReadConduit::FillLayerNames(const SLayerData& layer, IQGLLayer* li, IQGLGraphicDoc* object) {
    if (!li || !object || !HasDocumentAndFactories()) return QERR::InvalidArgument;
    li->AttachDocument(m_document, 0, 0, 0);
    object->SetName(FieldText(layer.name));
    object->SetSecondText(FieldText(layer.text2));
    // Written unchecked; ClampLayerReferences later resets values above the number of layers.
    PutProperty<IQGLValue33, ETypedWrite::SetAlternate>(m_properties, m_values, object, kProp153, layer.value153);
    PutProperty<IQGLValue24, ETypedWrite::SetAlternate>(m_properties, m_values, object, kProp151, layer.flag151 != 0);
    // The colour is written only when its flag is set; otherwise property 152 is left as the new
    // object has it.
    if (layer.flag151)
        PutProperty<IQGLValue26, ETypedWrite::SetDirect>(m_properties, m_values, object, kProp152,
                                                         uint32_t(layer.color152));
    return QERR::Success;
}

// An image that already contains its alpha is preferred over a separate image and alpha pair. A
// layer without pixels still gets its offset and visibility.
CErrorAutoThrow CGraphicReadConduit::FillLayerPixels(const SLayerData& layer, IQGLLayer* li) {
    if (!li) return QERR::InvalidArgument;
    // Emptiness is judged by rect2, while the offset below comes from rect.
    if ((layer.imageWithAlpha.IsAttached() || layer.image.IsAttached()) && !IsEmptyRect(layer.rect2)) {
        const SHostRasterContext context{m_document, &m_palette};
        CRowIteratorBands* raster = nullptr;
        if (layer.imageWithAlpha.IsAttached())
            Discard(ConvertSingleRasterForHost(context, layer.imageWithAlpha, &raster));
        else
            Discard(ConvertRasterForHost(context, layer.image, layer.alpha, &raster));
        // The pointer is still null if the conversion produced nothing, and the layer is then
        // given no raster. A converted raster is not deleted here once it has been handed over.
        li->SetRaster(raster);
    }
    const POINT offset{layer.rect.left, layer.rect.top};
    li->SetOffset(&offset, 0);
    li->SetVisible((layer.flags & kLayerVisible) != 0);
    return QERR::Success;
}

CErrorAutoThrow CGraphicReadConduit::FillLayerBlending(const SLayerData& layer, IQGLLayer* li,
                                                       IQGLGraphicDoc* object) {
    if (!li || !object) return QERR::InvalidArgument;
    // Opacity 0 to 255 is rounded to whole percent and then scaled to 0 to 1. For example, 128
    // gives 50.2, rounded to 50, so 0.5; 127 gives 49.8 and ends at 0.5 as well.
    li->SetOpacity(std::lround(layer.opacity * 100.0 / 255.0) / 100.0);
    PutProperty<IQGLValue24, ETypedWrite::SetAlternate>(m_properties, m_values, object, kProp155, layer.flag155 != 0);
    if (li->TakesBlendMode()) {
        // Modes 1 to 20 and 255 are passed on. Others are written as 0, so 21 becomes 0 instead of
        // reaching the host unchecked.
        const bool known = (layer.blendMode >= 1 && layer.blendMode <= 20) || layer.blendMode == 255;
        PutProperty<IQGLValue06>(m_properties, m_values, object, kPropBlendMode, int32_t(known ? layer.blendMode : 0));
    }
    if (li->TakesBlendRanges()) {
        // The ranges start from the defaults of InitBlendRanges, which stay in force when the
        // record has none. The count serves only as a yes or no: if it is not 0, the whole array
        // is copied, and BuildBlendRanges must follow the copy because it works on the copied
        // values.
        auto ranges = std::make_unique<SBlendRanges>();
        InitBlendRanges(ranges.get());
        if (layer.blendRangeCount != 0) {
            std::memcpy(ranges->ranges, layer.blendRanges, sizeof layer.blendRanges);
            BuildBlendRanges(ranges.get());
        }
        // Ownership passes to the layer here.
        li->SetBlendRanges(ranges.release());
    }
    return QERR::Success;
}

// The three parts are independent: a failure in one does not stop the next, and the result is
// success in every case. A caller therefore cannot tell from it whether the layer is complete.
CErrorAutoThrow CGraphicReadConduit::FillLayerBase(const SLayerData& layer, IQGLLayer* li, IQGLGraphicDoc* object) {
    Discard(FillLayerNames(layer, li, object));
    Discard(FillLayerPixels(layer, li));
    Discard(FillLayerBlending(layer, li, object));
    return QERR::Success;
}

// A layer that has no styles, or cannot take them, is a success with nothing done.
CErrorAutoThrow CGraphicReadConduit::FillLayerStyles(uint16_t version, const SLayerData& layer, IQGLLayer* li) {
    if (!li || version < kFirstStyledVersion || !li->TakesLayerStyles() || !HasLayerStyles(layer))
        return QERR::Success;
    CComPtr<IQGLStyleObject> style;
    li->GetStyleObject(style.Slot());
    // An existing style object is reused. A new one is judged by whether an object came back, not
    // by the returned code, and must be attached to the layer before its entry is filled.
    if (!style) {
        CErrorAutoThrow made = li->CreateStyleObject(style.Slot());
        if (!style) return made.Take();
        made.Take();
        li->AttachStyleObject(style, 0);
    }
    CComPtr<IQGLStyleEntry> entry;
    style->GetStyleEntry(0, entry.Slot());
    // The data filled below is given only to an entry of style version 1; another version is
    // refused before anything is written to it.
    if (!entry || entry->GetStyleVersion() != 1) return QERR::InvalidArgument;
    SQGLLiveStyleData data;
    FillLiveStyle(layer, data);
    entry->SetStyleData(&data);
    return QERR::Success;
}

// The kind-7 raster is handed over once: the record no longer holds it.
CErrorAutoThrow CGraphicReadConduit::FillLayerKind7Data(SLayerData& layer, IQGLLayer* li, IQGLGraphicDoc* object) {
    if (!li || !object) return QERR::InvalidArgument;
    SLayerKind7Fields& fields = layer.kind7;
    // FreeLayer deletes a raster still held by the record, so the pointer is cleared as it is
    // taken; otherwise the raster handed to the property would be deleted with the record. A null
    // raster is written to the property as well.
    CRowIteratorBands* raster = std::exchange(fields.raster120, nullptr);
    PutProperty<IQGLValue13>(m_properties, m_values, object, kProp120, raster);
    PutProperty<IQGLValue33, ETypedWrite::SetAlternate>(m_properties, m_values, object, kProp122,
                                                        int32_t(fields.value122));
    PutProperty<IQGLValue33, ETypedWrite::SetAlternate>(m_properties, m_values, object, kProp123,
                                                        int32_t(fields.value123));
    PutProperty<IQGLValue49, ETypedWrite::SetAlternate>(m_properties, m_values, object, kProp121,
                                                        AnsiFieldText(fields.text121));
    // Pointers to whole 8-byte arrays keep the length in the type, so the copy below takes its
    // size from the destination record. Entry i belongs to entry i of kRecord21Properties.
    const uint8_t(*records[])[8] = {&fields.value126, &fields.value132, &fields.value134, &fields.value164,
                                    &fields.value168};
    for (size_t i = 0; i < std::size(kRecord21Properties); ++i) {
        SQGLRecord21 record{};
        std::memcpy(record.bytes, *records[i], sizeof record.bytes);
        PutProperty<IQGLValue21>(m_properties, m_values, object, kRecord21Properties[i], record);
    }
    PutProperty<IQGLValue24, ETypedWrite::SetAlternate>(m_properties, m_values, object, kProp117, fields.flag117 != 0);
    PutProperty<IQGLValue26, ETypedWrite::SetDirect>(m_properties, m_values, object, kProp118, fields.color118);
    PutProperty<IQGLValue33, ETypedWrite::SetAlternate>(m_properties, m_values, object, kProp119,
                                                        int32_t(fields.value119));
    return QERR::Success;
}

// An indexed image is combined with its alpha into an indexed raster with
// alpha; a conversion that is not indexed takes its own alpha form, or goes
// as it is when it has alpha already, so the layer is never left blank.
CErrorAutoThrow CGraphicReadConduit::FillKind2Raster(const SLayerData& layer, IQGLLayer* li) {
    // Without an image, or with an empty rectangle, the layer's raster is not touched at all,
    // unlike the failed conversions below, which set it to null.
    if ((!layer.image.IsAttached() && !layer.imageWithAlpha.IsAttached()) || IsEmptyRect(layer.rect2))
        return QERR::Success;
    const SHostRasterContext context{m_document, &m_palette};
    if (layer.image.IsAttached() && CQPixelFormat(layer.image.GetPixelFormat()).IsIndexedColor()) {
        CRowIteratorBands* converted = nullptr;
        Discard(ConvertRasterForHost(context, layer.image, layer.alpha, &converted));
        // Owns the converted raster until it is released to the layer, so the paths that build a
        // combined raster instead delete it on return.
        std::unique_ptr<CRowIteratorBands> colour(converted);
        if (!colour) return li->SetRaster(nullptr);
        const CQPixelFormat format(colour->GetPixelFormat());
        if (format.IsAlphaChannelPresent()) return li->SetRaster(colour.release());
        const bool indexed = format.GetFormat() == eQPF_8BitIndexed;
        auto combined = std::make_unique<CRowIteratorBands>();
        // The host conversion may have changed the format, so the alpha form follows the converted
        // raster and not the record's image: 8-bit indexed becomes indexed with alpha, and 24-bit
        // RGB becomes 32-bit RGBA.
        CErrorAutoThrow rc = combined->Create(colour->GetWidth(), colour->GetHeight(),
                                              indexed ? eQPF_8BitIndexedAlpha : WithAlpha(format.GetFormat()), nullptr,
                                              nullptr, -1);
        if (rc.IsError()) {
            rc.Take();
            return QERR::OutOfMemory;
        }
        Discard(CombineColourAndAlpha(*colour, layer.alpha, *combined));
        if (indexed) {
            // Only an indexed result needs a palette. The colours from PaletteColours come first;
            // if it returns 0, the image's own palette is used, and if that is empty too, the
            // raster keeps what Create gave it.
            RGBQUAD palette[256];
            if (const uint16_t count = PaletteColours(palette))
                Discard(combined->SetPalette(palette, count));
            else if (const int own = layer.image.GetPalette(palette, 256); own > 0)
                Discard(combined->SetPalette(palette, own));
        }
        return li->SetRaster(combined.release());
    }
    // Reached when the plain image is absent or not indexed; the image with built-in alpha then
    // supplies the pixels by itself.
    if (layer.imageWithAlpha.IsAttached()) {
        CRowIteratorBands* converted = nullptr;
        Discard(ConvertSingleRasterForHost(context, layer.imageWithAlpha, &converted));
        return li->SetRaster(converted);
    }
    return li->SetRaster(nullptr);
}

// Gives the layer an 8-bit grey raster of its own and places it at x, y. An unattached raster is a
// success that leaves both the layer's raster and its offset as they were.
CErrorAutoThrow CGraphicReadConduit::SetGreyLayerRaster(IQGLLayer* li, const CRowIteratorBands& raster, LONG x,
                                                        LONG y) {
    if (!li) return QERR::InvalidArgument;
    if (!raster.IsAttached()) return QERR::Success;
    // A 16-bit grey mask keeps its high bytes; other formats are greyed.
    auto copy = std::make_unique<CRowIteratorBands>(raster);
    const EQPixelFormat format = copy->GetPixelFormat();
    // A raster that is 8-bit grey already is handed on without conversion.
    if (format != eQPF_8BitGrey) {
        auto grey = std::make_unique<CRowIteratorBands>();
        CErrorAutoThrow rc =
            format == eQPF_16BitGrey ? HighBytes(*copy, *grey) : GreyScaleDIB(nullptr, *copy, *grey, &m_colorSpec);
        // A failed conversion returns before the layer is touched, so it keeps its earlier raster
        // and offset.
        if (rc.IsError()) return rc;
        copy = std::move(grey);
    }
    // The layer takes over the raster, and the local pointer is empty from here on.
    li->SetRaster(copy.release());
    const POINT offset{x, y};
    li->SetOffset(&offset, 0);
    return QERR::Success;
}
