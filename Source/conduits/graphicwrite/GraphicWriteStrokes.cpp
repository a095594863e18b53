// The stroke-and-fill block of a path or character style: widths, join,
// line ends and dashes from the line style, the two paints, and the frame
// geometry of boxes and centred shapes.
#include <cmath>
#include <cstring>
#include "GraphicWriteBlocks.h"
#include "GraphicWriteConduit.h"
#include "GraphicWriteLineEnds.h"
#include "QGLPaintQueries.h"
#include "conduits/graphicread/shapes/RecordNumbers.h"
#include "conduits/typed/TypedGetters.h"
#include "requests/support/OperationGuard.h"

using namespace nexa::typed;
using graphicwrite::ReleaseBlock;
using graphicwrite::ReleaseStopBlocks;

namespace {

constexpr EQGLPropertyId kPropCap = 54, kPropJoin = 55, kPropWidth = 56, kPropScale = 66;
constexpr EQGLPropertyId kPropEndName = 32, kPropEndWidth = 33, kPropEndHeight = 34;
constexpr EQGLPropertyId kPropEnd1 = 35, kPropEnd2 = 36, kPropEnd3 = 37, kPropEnd4 = 38;
constexpr EQGLPropertyId kPropDashes = 40, kPropLineSwitch = 42;
// From this native version on, FillStrokeFill also writes the frame geometry of boxes and centred
// shapes.
constexpr uint16_t kGeometryVersion = 7;
constexpr uint32_t kColourMarker = 0xFFFFFFFFu;

// Compared without regard to case; a name none matches is a butt end.
ELineEnd LineEndOfName(const CString& name) {
    // The name's place in the table goes through MapLineEndStyle to get the written style; the
    // first matching name wins.
    for (uint32_t i = 0; i < graphicread::kLineEndStyleCount; ++i)
        if (name.CompareNoCase(graphicread::kLineEndNames[i]) == 0) return ELineEnd(graphicread::MapLineEndStyle(i));
    return eLE_Butt;
}

// The angle held to 0 up to 360 by one turn either way.
double WrappedAngle(double degrees) {
    if (degrees >= 360.0) degrees -= 360.0;
    if (degrees < 0.0) degrees += 360.0;
    return degrees;
}

}  // namespace

// The properties one paint reads: the fill's and the stroke's.
struct SWritePaintProperties {
    EQGLPropertyId paint;
    EQGLPropertyId materialAngle;  // also the named raster resource's first value
    EQGLPropertyId raster1, rasterSwitch0, rasterSwitch1;
    EQGLPropertyId named0, named1, namedSwitch0, namedSwitch1;
};

namespace {
// The initialisers are positional and all of one type, so reordering the struct's members would
// silently send a property to the wrong field. The order is paint, angle, the three raster ids
// with the value before its two switches, then the named values and their switches.
constexpr SWritePaintProperties kFillProperties{53, 62, 65, 63, 64, 58, 61, 59, 60};
constexpr SWritePaintProperties kStrokeProperties{12, 18, 21, 19, 20, 14, 17, 15, 16};

// The paint object of a paint property: a typed value, or the object
// reference the reader leaves.
CComPtr<IQGLGraphicDoc> PaintObjectOf(IQGLGraphicDoc* object, EQGLPropertyId id, bool& read) {
    CComPtr<IQGLGraphicDoc> paint;
    IQGLGraphicDoc* typed = nullptr;
    read = GetTypedProperty40(object, id, &typed);
    if (typed) {
        paint.Attach(typed);
        return paint;
    }
    object->GetObjectReference(id, paint.Slot());
    if (paint) read = true;
    return paint;
}

// An unreadable property leaves the field as it was, which lets a text's working style carry the
// value over from the character before.
void ReadUint8(IQGLGraphicDoc* object, EQGLPropertyId id, uint8_t& field) {
    bool value = false;
    if (GetTypedProperty24(object, id, &value)) field = value ? 1 : 0;
}
}  // namespace

// Drops the dash and gradient stop blocks of both paints. Used when a path record is refused and
// when a character style is let go; the dash count goes to zero so that it does not outlive its
// block.
void CGraphicWriteConduit::ReleaseStrokeFillBlocks(SStrokeFill& block) noexcept {
    ReleaseBlock(block.dashes);
    block.dashCount = 0;
    for (SShapePaint* paint : {&block.fill, &block.stroke}) ReleaseStopBlocks(paint->gradient);
}

// Fills the block in an order that matters. value66 comes before the line style, because
// FillLineEnds multiplies the dash gaps by it, and the cap comes before the line style, whose ends
// replace the cap's. Properties that cannot be read mostly leave their fields alone, so the caller
// must set starting values.
CErrorAutoThrow CGraphicWriteConduit::FillStrokeFill(SStrokeFill* block, IQGLGraphicDoc* object) {
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        if (!block || !object) return QERR::InvalidArgument;
        double scale = 0.0;
        if (GetTypedProperty46(object, kPropScale, &scale)) block->value66 = scale;
        GetTypedProperty46(object, kPropWidth, &block->value56);
        if (NativeVersion() >= kGeometryVersion) FillGeometry(*block, object);
        int32_t join = 0;
        // A join outside 0 to 2 is written as 0; a missing one keeps the field.
        if (GetTypedProperty35(object, kPropJoin, &join)) block->value55 = join >= 0 && join <= 2 ? join : 0;
        int32_t cap = 0;
        if (GetTypedProperty30(object, kPropCap, &cap)) {
            // The cap gives both line ends the same plain style at size 1 by 1 with mode 0. A line
            // style found below raises the mode to 1 and may replace either end.
            for (SLineEnd* end : {&block->lineEnd1, &block->lineEnd2}) *end = SLineEnd{LineEndOfCap(cap), 0, {}, 1.0, 1.0};
            block->lineEndMode = 0;
        }
        IQGLGraphicDoc* styleRead = nullptr;
        GetTypedProperty45(object, prop::kLineStyle, &styleRead);
        CComPtr<IQGLGraphicDoc> lineStyle;
        lineStyle.Attach(styleRead);
        if (lineStyle) {
            if (CErrorAutoThrow rc = FillLineEnds(block, lineStyle); rc.IsError()) return rc;
            block->lineEndMode = 1;
        }
        if (CErrorAutoThrow rc = FillPaintSide(block->fill, block->hasFill, object, kFillProperties); rc.IsError())
            return rc;
        return FillPaintSide(block->stroke, block->hasStroke, object, kStrokeProperties);
    });
}

// Colour, then paint object, then what the paint's flags ask for.
CErrorAutoThrow CGraphicWriteConduit::FillPaintSide(SShapePaint& paint, uint8_t& present, IQGLGraphicDoc* object,
                                                    const SWritePaintProperties& ids) {
    bool wrotePaint = false;
    const bool colourRead = GetTypedProperty26(object, ids.paint, &paint.color);
    // A readable colour makes the paint solid and overwrites all its flags, so a gradient or
    // pattern left from the character before is switched off here.
    if (colourRead) {
        present = 1;
        paint.paintFlags = PAINT_SOLID;
        std::memcpy(paint.reserved8, &kColourMarker, sizeof kColourMarker);
    }
    bool paintRead = false;
    CComPtr<IQGLGraphicDoc> paintObject = PaintObjectOf(object, ids.paint, paintRead);
    // The property was readable but held no colour, so the old paint is cleared first. If an
    // object follows it is filled in below; if not, the side ends up absent. When nothing could be
    // read, this is skipped and the earlier paint stays.
    if (paintRead && !colourRead) {
        present = 0;
        paint.paintFlags = 0;
    }
    if (paintObject) {
        if (CErrorAutoThrow rc = FillPaintReference(&paint, paintObject); rc.IsError()) return rc;
        present = 1;
        wrotePaint = true;
    }
    if (paint.paintFlags & PAINT_GRADIENT) {
        double angle = 0.0;
        GetTypedProperty46(object, ids.materialAngle, &angle);
        // A style carried over from the character before was turned already.
        if (wrotePaint) {
            // A gradient value of 350 with an angle of 30 gives 380 and is held as 20.
            // WrappedAngle takes off or adds a single turn, so it expects a sum not much beyond
            // one turn.
            paint.gradient.value116 = WrappedAngle(paint.gradient.value116 + angle);
            // Without a gradient index the end points are turned as well. They are stored in
            // hundredths, so 25 becomes 0.25, is turned between the two translations by one half,
            // and is rounded back to a whole hundredth.
            if (paint.gradientIndex < 0 && angle != 0.0) {
                CQMatrix3x3 turn;
                turn.Translate(0.5, 0.5);
                turn.RotateAngle(angle);
                turn.Translate(-0.5, -0.5);
                for (int i = 0; i < 4; i += 2) {
                    double x = paint.gradient.points[i] / 100.0, y = paint.gradient.points[i + 1] / 100.0;
                    turn.Transform(x, y);
                    paint.gradient.points[i] = graphicread::NearestInt32(x * 100.0);
                    paint.gradient.points[i + 1] = graphicread::NearestInt32(y * 100.0);
                }
            }
        }
    }
    // The paint object may have changed the flags, so the pattern and texture properties are read
    // last, and only for the kinds the paint now has.
    if (paint.paintFlags & PAINT_PATTERN) {
        GetTypedProperty46(object, ids.materialAngle, &paint.patternValues[0]);
        GetTypedProperty46(object, ids.raster1, &paint.patternValues[1]);
        ReadUint8(object, ids.rasterSwitch0, paint.patternFlags[0]);
        ReadUint8(object, ids.rasterSwitch1, paint.patternFlags[1]);
    }
    if (paint.paintFlags & PAINT_TEXTURE) {
        GetTypedProperty46(object, ids.named0, &paint.textureValues[0]);
        GetTypedProperty46(object, ids.named1, &paint.textureValues[1]);
        ReadUint8(object, ids.namedSwitch0, paint.textureFlags[0]);
        ReadUint8(object, ids.namedSwitch1, paint.textureFlags[1]);
    }
    return QERR::Success;
}

// Boxes, corner boxes and centred shapes; an object without the interface keeps the fields.
void CGraphicWriteConduit::FillGeometry(SStrokeFill& block, IQGLGraphicDoc* object) {
    auto putBox = [&](const SQGLRectD& box) {
        // The order is left, top, height, width: a box from (10, 20) to (110, 70) is stored as 10,
        // 20, 50, 100.
        block.frame[0] = box.x1;
        block.frame[1] = box.y1;
        block.frame[2] = box.y2 - box.y1;
        block.frame[3] = box.x2 - box.x1;
    };
    switch (object->GetObjectType()) {
    case eQOT_FramedShape2:
        if (CComQIPtr<IQGLCornerBox> box(object); box) {
            double first = 0.0, second = 0.0;
            putBox(box->GetCornerBox(&first, &second));
            // The two corner values are stored in the reverse of the order GetCornerBox gives
            // them.
            block.frameValues[1] = first;
            block.frameValues[0] = second;
        }
        break;
    case eQOT_FramedShape:
        if (CComQIPtr<IQGLBox> box(object); box) putBox(box->GetBox());
        break;
    case eQOT_PointShape:
        if (CComQIPtr<IQGLCentredShape> shape(object); shape) {
            const SQGLPointD centre = shape->GetCentre();
            block.frame[0] = centre.x;
            block.frame[1] = centre.y;
            // For a point shape the third field holds the point count instead of a height, and the
            // fourth is not written.
            block.frame[2] = double(shape->GetPointCount());
        }
        break;
    default:
        break;
    }
}

// Expects value66 to be set already. The old dash block is released and the third and fourth ends
// are reset, because FillLineEnd leaves an end alone when the style has no property for it. The
// first two ends are not reset, so they keep what the cap gave them.
CErrorAutoThrow CGraphicWriteConduit::FillLineEnds(SStrokeFill* block, IQGLGraphicDoc* lineStyle) {
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        if (!block || !lineStyle) return QERR::InvalidArgument;
        ReleaseBlock(block->dashes);
        block->lineEnd3 = SLineEnd{};
        block->lineEnd4 = SLineEnd{};
        block->flag42 = 0;
        std::memset(block->reserved3169, 0, sizeof block->reserved3169);
        block->dashCount = 0;
        const std::pair<SLineEnd*, EQGLPropertyId> ends[] = {
            {&block->lineEnd1, kPropEnd1}, {&block->lineEnd2, kPropEnd2},
            {&block->lineEnd3, kPropEnd3}, {&block->lineEnd4, kPropEnd4}};
        for (const auto& [end, id] : ends)
            if (CErrorAutoThrow rc = FillLineEnd(end, lineStyle, id); rc.IsError()) return rc;
        ReadUint8(lineStyle, kPropLineSwitch, block->flag42);
        SQGLDoublesView dashes{0, nullptr};
        GetTypedProperty<IQGLValue38>(lineStyle, kPropDashes, &dashes);
        if (dashes.count == 0 || !dashes.values) return QERR::Success;
        // One 32-bit entry per dash value. With value66 at 3, the values 4 and 2 are written as 4
        // and 6, since only the gap is scaled.
        nexa::CMovableBlock made(SIZE_T(dashes.count) * sizeof(uint32_t));
        int32_t* entries = made.LockAs<int32_t>();
        if (!entries) return QERR::OutOfMemory;
        std::memset(entries, 0, SIZE_T(dashes.count) * sizeof(uint32_t));
        // Gaps (odd positions) are given in stroke widths.
        for (uint32_t i = 0; i < dashes.count; ++i)
            entries[i] = graphicread::SaturatedInt32(i % 2 ? dashes.values[i] * block->value66 : dashes.values[i]);
        // Count and block are set together at the very end, so a failed allocation leaves the
        // record with no dashes and a count of 0.
        block->dashCount = dashes.count;
        block->dashes = made.Release().Detach();
        return QERR::Success;
    });
}

// A missing property is a success and leaves the end as it was. A property that is there but is of
// another type, or holds no object, is an error that stops the whole stroke.
CErrorAutoThrow CGraphicWriteConduit::FillLineEnd(SLineEnd* end, IQGLGraphicDoc* lineStyle, EQGLPropertyId id) {
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        if (!end || !lineStyle) return QERR::InvalidArgument;
        CComPtr<IQGLProperty> property;
        lineStyle->GetProperty(property.Slot(), id, 2);
        if (!property) return QERR::Success;
        CComPtr<IQGLValue> value;
        property->GetValue(value.Slot(), true);
        CComQIPtr<IQGLValue45> holderValue(value.p);
        if (!holderValue) return QERR::InvalidArgument;
        CComPtr<IQGLGraphicDoc> lineEnd;
        holderValue->GetHolder(lineEnd.Slot());
        if (!lineEnd) return QERR::InvalidArgument;
        CString name;
        // An end without a name keeps its earlier style, while an unknown name becomes a butt end.
        if (GetTypedProperty49(lineEnd, kPropEndName, &name) && !name.IsEmpty()) end->style = LineEndOfName(name);
        end->width = 1.0;
        GetTypedProperty46(lineEnd, kPropEndWidth, &end->width);
        end->height = 1.0;
        GetTypedProperty46(lineEnd, kPropEndHeight, &end->height);
        // Marked custom as soon as either size differs from 1, so a plain 1 by 1 end stays
        // unmarked.
        end->custom = end->width != 1.0 || end->height != 1.0 ? 1 : 0;
        return QERR::Success;
    });
}
