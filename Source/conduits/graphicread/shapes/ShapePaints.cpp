// Stroke and fill of a vector object: widths, join and ends, and the
// paints: plain colours, or materials over a gradient built from the
// record or delivered before, a pattern or a texture.
#include "conduits/graphicread/GraphicReadSteps.h"
#include "conduits/graphicread/shapes/LineEndStyles.h"
#include "imaging/gradients/GradientBlockView.h"

using namespace graphicread;

namespace {

// Writes one shape record's stroke and fill onto a document object. SetStrokeAndFill puts the
// widths, join and line ends, then runs SetPaintProperties once for the fill and once for the
// stroke. A paint that is more than a plain colour goes through CreateMaterial, which takes its
// base from the shared tables or, for a gradient they do not hold, from BuildPaint. Resources must
// therefore be in the tables before a shape names them by index, and taking an entry marks it
// used. Results of the inner steps are discarded, so a failed material costs only that paint.
constexpr EQGLPropertyId kPropJoin = 55, kPropWidth = 56, kPropScale = 66, kPropCaps = 54;
constexpr uint32_t kForegroundMarker = 0xFFFFFFFFu, kBackgroundMarker = 0xFFFFFFFEu;
constexpr EQGLPropertyId kPaintForm = 140, kPaint116 = 116, kPaint138 = 138, kPaint137 = 137;
constexpr EQGLPropertyId kPaintPoints[4] = {3, 4, 23, 24};

// The properties one paint description writes, for a fill and for a stroke.
struct SPaintPropertyIds {
    EQGLPropertyId paint;
    // The gradient value and the first pattern value share one property, 62 for a fill and 18 for
    // a stroke.
    EQGLPropertyId gradientOrPattern0, pattern1, patternSwitch0, patternSwitch1;
    EQGLPropertyId texture0, texture1, textureSwitch0, textureSwitch1;
};
// The ids are matched to the fields by position alone, so the two lists and the struct must keep
// the same order. For a fill, 62 and 65 are the pattern values and 63 and 64 their switches.
constexpr SPaintPropertyIds kFillIds{53, 62, 65, 63, 64, 58, 61, 59, 60};
constexpr SPaintPropertyIds kStrokeIds{12, 18, 21, 19, 20, 14, 17, 15, 16};

// One of these flags is enough to need a material; without them a solid colour is written straight
// into the paint property.
constexpr uint16_t kMaterialPaints = PAINT_GRADIENT | PAINT_PATTERN | PAINT_TEXTURE;

// An entry at a table position the record names, or null.
template <class Entry>
Entry* TableEntry(std::vector<Entry>& table, int32_t index) {
    // The sign is tested before the cast, because a negative index made a size_t would become a
    // huge position. The pointer goes into the vector and is good only until the table grows.
    return index >= 0 && size_t(index) < table.size() ? &table[size_t(index)] : nullptr;
}

// Older files mark the foreground and background colours in their stops.
uint32_t StopColour(uint32_t colour, bool modernLayers) {
    // Newer layers keep the two marker values as ordinary colours. In older ones 0xFFFFFFFF
    // becomes 0x00000000 and 0xFFFFFFFE becomes 0x00FFFFFF.
    if (modernLayers) return colour;
    if (colour == kForegroundMarker) return 0x00000000u;
    if (colour == kBackgroundMarker) return 0x00FFFFFFu;
    return colour;
}

}  // namespace

CErrorAutoThrow CGraphicReadConduit::SetStrokeAndFill(const SStrokeFill& area, IQGLGraphicDoc* object) {
    return Guard([&]() -> CErrorAutoThrow {
        if (!HasDocumentAndFactories() || !object) return QERR::InvalidArgument;
        PutProperty<IQGLValue46, ETypedWrite::SetAlternate>(m_properties, m_values, object, kPropScale, area.value66);
        PutProperty<IQGLValue46, ETypedWrite::SetAlternate>(m_properties, m_values, object, kPropWidth, area.value56);
        // Only the codes 0 to 2 are passed on; another one, such as 7 or -1, is written as 0.
        const int32_t join = area.value55 >= 0 && area.value55 <= 2 ? area.value55 : 0;
        PutProperty<IQGLValue35>(m_properties, m_values, object, kPropJoin, join);
        // One caps property can describe both ends only when they have the same style, neither is
        // custom and the mode is 0. Otherwise the ends need the holder object that SetLineEnds
        // builds.
        const bool sharedPlainEnds = area.lineEndMode == 0 && !area.lineEnd1.custom && !area.lineEnd2.custom &&
                                     area.lineEnd1.style == area.lineEnd2.style;
        if (sharedPlainEnds) {
            PutProperty<IQGLValue30>(m_properties, m_values, object, kPropCaps,
                                     int32_t(MapLineEndStyle(area.lineEnd1.style)));
        } else {
            CComPtr<IQGLGraphicDoc> holder;
            Discard(SetLineEnds(area, holder));
            // The result of SetLineEnds is dropped, so the holder itself tells whether there is
            // something to write. Without one the line style is left alone and the paints still
            // follow.
            if (holder)
                PutProperty<IQGLValue45, ETypedWrite::SetHolder>(m_properties, m_values, object,
                                                                 nexa::typed::prop::kLineStyle, holder.p);
        }
        Discard(SetPaintProperties(area.fill, area.hasFill != 0, false, object));
        Discard(SetPaintProperties(area.stroke, area.hasStroke != 0, true, object));
        return QERR::Success;
    });
}

// The paint (a reference to none when switched off) and its parameters,
// which are written whether the paint is on or not.
CErrorAutoThrow CGraphicReadConduit::SetPaintProperties(const SShapePaint& paint, bool has, bool isStroke,
                                                        IQGLGraphicDoc* object) {
    return Guard([&]() -> CErrorAutoThrow {
        const SPaintPropertyIds& ids = isStroke ? kStrokeIds : kFillIds;
        if (!has) {
            PutProperty<IQGLValue40>(m_properties, m_values, object, ids.paint, static_cast<IQGLGraphicDoc*>(nullptr));
        } else if (!(paint.paintFlags & kMaterialPaints)) {
            // A paint that is on but has neither a material flag nor the solid flag leaves the
            // paint property untouched, unlike one switched off, which gets a null reference.
            if (paint.paintFlags & PAINT_SOLID)
                PutProperty<IQGLValue26, ETypedWrite::SetDirect>(m_properties, m_values, object, ids.paint, paint.color);
        } else {
            CComPtr<IQGLGraphicDoc> material;
            Discard(CreateMaterial(paint, material));
            if (material) InsertResource(material);
            // The reference is set even when no material came back, for example from a gradient
            // without colour stops. The object then refers to no paint, the same as when the paint
            // is off.
            object->SetObjectReference(material, ids.paint, false);
        }
        auto putDouble = [&](EQGLPropertyId id, double value) {
            PutProperty<IQGLValue46, ETypedWrite::SetAlternate>(m_properties, m_values, object, id, value);
        };
        // A switch is only ever written as true. A clear flag writes nothing, so the property
        // keeps the state it had.
        auto putSwitchWhenSet = [&](EQGLPropertyId id, uint8_t flag) {
            if (flag) PutProperty<IQGLValue24, ETypedWrite::SetAlternate>(m_properties, m_values, object, id, true);
        };
        // A gradient value of 0.0 is not written at all, while pattern and texture values below
        // are written even when they are 0.
        if ((paint.paintFlags & PAINT_GRADIENT) && paint.gradientValue != 0.0)
            putDouble(ids.gradientOrPattern0, paint.gradientValue);
        if (paint.paintFlags & PAINT_PATTERN) {
            putDouble(ids.gradientOrPattern0, paint.patternValues[0]);
            putDouble(ids.pattern1, paint.patternValues[1]);
            putSwitchWhenSet(ids.patternSwitch0, paint.patternFlags[0]);
            putSwitchWhenSet(ids.patternSwitch1, paint.patternFlags[1]);
        }
        if (paint.paintFlags & PAINT_TEXTURE) {
            putDouble(ids.texture0, paint.textureValues[0]);
            putDouble(ids.texture1, paint.textureValues[1]);
            putSwitchWhenSet(ids.textureSwitch0, paint.textureFlags[0]);
            putSwitchWhenSet(ids.textureSwitch1, paint.textureFlags[1]);
        }
        return QERR::Success;
    });
}

// Gradient, pattern and solid exclude each other here, in that order, and a texture can be added
// to any of them as the second paint. The out pointer is cleared first and set only at the end, so
// on a failure, or for a gradient without a base, the caller sees null.
CErrorAutoThrow CGraphicReadConduit::CreateMaterial(const SShapePaint& paint, CComPtr<IQGLGraphicDoc>& out) {
    return Guard([&]() -> CErrorAutoThrow {
        out.Release();
        if (!HasDocumentAndFactories()) return QERR::InvalidArgument;
        CComPtr<IQGLGraphicDoc> made;
        m_objects->CreateObject(eQOT_Material, made.Slot());
        if (!made) return QERR::OutOfMemory;
        CComQIPtr<IQGLMaterial> material = Ask<IQGLMaterial>(made.p);
        if (!material) return QERR::MissingHostInterface;
        // The link is made from both sides: the material gets its paint, and the paint is attached
        // to the material.
        auto usePaint = [&](IQGLGraphicDoc* base) {
            material->SetPaint(base);
            base->AttachToMaterial(made);
        };
        if (paint.paintFlags & PAINT_GRADIENT) {
            CComPtr<IQGLGraphicDoc> base;
            // A gradient delivered before is shared, not built again. The paint inside the shape
            // record is used only when the index has no entry or the entry has no object.
            SResourceEntry* entry = TableEntry(m_gradients, paint.gradientIndex);
            if (entry && entry->object) {
                entry->used = true;
                base = entry->object;
            } else {
                // The mark has to be set before push_back below, which may move the table's
                // storage and leave this pointer dangling.
                if (entry) entry->used = true;
                Discard(BuildPaint(paint.gradient, base));
                if (base) {
                    InsertResource(base);
                    // The new paint goes to the end, already marked used, so the positions of
                    // earlier entries do not shift. An entry without an object stays as it is.
                    m_gradients.push_back({true, base});
                }
            }
            // A gradient that yields no paint is no error, but it makes no material either, so a
            // texture flag on the same paint has no effect.
            if (!base) return QERR::Success;
            usePaint(base);
        } else if (paint.paintFlags & PAINT_PATTERN) {
            SResourceEntry* entry = TableEntry(m_patterns, paint.patternIndex);
            // There is nothing to build a pattern from here, so an unknown index leaves the
            // material without a first paint, and the material is still returned.
            if (entry && entry->object) {
                entry->used = true;
                usePaint(entry->object);
            }
        } else if (paint.paintFlags & PAINT_SOLID) {
            // SetPaintProperties sends a plain colour here only when it comes with a texture, as
            // colour alone needs no material.
            material->SetColour(paint.color);
        }
        if (paint.paintFlags & PAINT_TEXTURE) {
            SResourceEntry* entry = TableEntry(m_textures, paint.textureIndex);
            if (entry && entry->object) {
                entry->used = true;
                material->SetSecondPaint(entry->object);
                entry->object->AttachToMaterial(made);
            }
        }
        CString name;
        // The counter moves only when a material is completed, so the early returns above leave no
        // gap in the numbers.
        name.Format(u"Material %d", int(m_materialCounter++));
        made->SetName(name);
        out = made;
        return QERR::Success;
    });
}

// No colour stop (none announced, or none in the block) makes no paint and
// is no error.
CErrorAutoThrow CGraphicReadConduit::BuildPaint(const SGradientPaint& gradient, CComPtr<IQGLGraphicDoc>& out) {
    return Guard([&]() -> CErrorAutoThrow {
        out.Release();
        if (!HasDocumentAndFactories()) return QERR::InvalidArgument;
        nexa::CBlockView<const SColorStop> colours(gradient.colorStops);
        // The announced count is bounded by the block, so a record that claims too many stops does
        // not lead the loop past its end.
        const size_t colourCount = colours.Bounded(gradient.colorStopCount);
        if (colourCount == 0) return QERR::Success;
        CComPtr<IQGLGraphicDoc> made;
        m_objects->CreateObject(eQOT_Paint, made.Slot());
        if (!made) return QERR::OutOfMemory;
        CComQIPtr<IQGLPaint> paint = Ask<IQGLPaint>(made.p);
        if (!paint) return QERR::MissingHostInterface;
        made->SetName(FieldText(gradient.name));
        // Types 0 to 3 are stored as 1 to 4, and 0 stands for a type outside that range: type 2 is
        // written as 3, type 9 as 0.
        const bool knownForm = gradient.gradientType >= 0 && gradient.gradientType <= 3;
        PutProperty<IQGLValue12>(m_properties, m_values, made, kPaintForm,
                                 int32_t(knownForm ? gradient.gradientType + 1 : 0));
        PutProperty<IQGLValue46, ETypedWrite::SetAlternate>(m_properties, m_values, made, kPaint116,
                                                            gradient.value116);
        PutProperty<IQGLValue33, ETypedWrite::SetAlternate>(m_properties, m_values, made, kPaint138,
                                                            gradient.value138);
        // Type 0 and unknown types get no points. The record holds them in hundredths, so 50 is
        // written as 0.5.
        if (gradient.gradientType >= 1 && gradient.gradientType <= 3)
            for (int i = 0; i < 4; ++i)
                PutProperty<IQGLValue27, ETypedWrite::SetDirect>(m_properties, m_values, made, kPaintPoints[i],
                                                                 CQLength(gradient.points[i] / 100.0, 0));
        PutProperty<IQGLValue24, ETypedWrite::SetAlternate>(m_properties, m_values, made, kPaint137,
                                                            gradient.flag137 != 0);
        for (size_t i = 0; i < colourCount; ++i) {
            const SColorStop& stop = colours.Entries()[i];
            // A stop's midpoint in the record belongs to the span after it, while AddColourStop
            // takes the one before. With midpoints 30 and 60 on the first two stops, the second
            // stop is added with 0.3 and the third with 0.6. The first has no span before it and
            // passes null, and the last stop's own midpoint is not used.
            const double midpoint = i ? colours.Entries()[i - 1].midpoint / 100.0 : 0.0;
            paint->AddColourStop(stop.position / 100.0, StopColour(stop.color, m_modernLayers), i ? &midpoint : nullptr);
        }
        // Transparency stops are optional and counted apart from the colours; with none the paint
        // has its colour stops only. Midpoints shift by one stop in the same way.
        nexa::CBlockView<const STransparencyStop> opacities(gradient.opacityStops);
        const size_t opacityCount = opacities.Bounded(gradient.opacityStopCount);
        for (size_t i = 0; i < opacityCount; ++i) {
            const STransparencyStop& stop = opacities.Entries()[i];
            const double midpoint = i ? opacities.Entries()[i - 1].midpoint / 100.0 : 0.0;
            paint->AddTransparencyStop(stop.position / 100.0, stop.opacity / 100.0, i ? &midpoint : nullptr);
        }
        out = made;
        return QERR::Success;
    });
}

// Shared objects go into the document's resource collection when it has one.
void CGraphicReadConduit::InsertResource(IQGLGraphicDoc* object) {
    // Without a collection the object is not inserted, and it lives on through the references held
    // by its tables and users.
    if (m_resources && object) m_resources->InsertChild(object, true);
}
