// The line-style holder of a stroke: four named line ends with their
// scales, the line-style switch and the dash pattern.
#include "conduits/graphicread/GraphicReadSteps.h"
#include "conduits/graphicread/shapes/LineEndStyles.h"
#include "imaging/gradients/GradientBlockView.h"

using namespace graphicread;
using nexa::typed::MakeTypedProperty;

namespace {

// SetLineEnds builds a fresh property holder and gives it to the caller only once every part is
// in. Each of the four ends goes through CreateLineEnd, which fills a second, inner holder with
// name, width and height and stores it as one property of the outer holder. Errors inside the
// building steps travel as exceptions up to the enclosing Guard, so the first failing part ends
// the work.
constexpr EQGLPropertyId kPropEndName = 32, kPropEndWidth = 33, kPropEndHeight = 34;
constexpr EQGLPropertyId kPropEnd1 = 35, kPropEnd2 = 36, kPropEnd3 = 37, kPropEnd4 = 38;
constexpr EQGLPropertyId kPropDashes = 40, kPropLineSwitch = 42;

// The callbacks that fill a value return nothing, so an error code found inside them can stop the
// work only as an exception.
void RaiseIfError(const CErrorAutoThrow& result) { result.ThrowIfError(); }

}  // namespace

CErrorAutoThrow CGraphicReadConduit::SetLineEnds(const SStrokeFill& area, CComPtr<IQGLGraphicDoc>& holder) {
    return Guard([&]() -> CErrorAutoThrow {
        // Released first, so the caller holds null rather than an earlier holder if anything below
        // fails.
        holder.Release();
        if (!HasDocumentAndFactories()) return QERR::InvalidArgument;
        CComPtr<IQGLGraphicDoc> made;
        m_objects->CreatePropertyHolder(made.Slot());
        if (!made) return QERR::OutOfMemory;
        RaiseIfError(CreateLineEnd(area.lineEnd1, kPropEnd1, made));
        RaiseIfError(CreateLineEnd(area.lineEnd2, kPropEnd2, made));
        RaiseIfError(MakeTypedProperty<IQGLValue24>(m_properties, m_values, made, kPropLineSwitch,
                                                    [&](IQGLValue24& value) { value.SetAlternate(area.flag42 != 0); }));
        RaiseIfError(CreateLineEnd(area.lineEnd3, kPropEnd3, made));
        RaiseIfError(CreateLineEnd(area.lineEnd4, kPropEnd4, made));
        if (area.dashCount >= 1 && area.dashes) {
            // Gaps (odd positions) are given in stroke widths.
            RaiseIfError(MakeTypedProperty<IQGLValue38>(
                m_properties, m_values, made, kPropDashes, [&](IQGLValue38& pattern) {
                    nexa::CBlockView<const uint32_t> dashes(area.dashes);
                    // dashCount is only the announced number; the loop goes no further than the
                    // entries the block holds.
                    const size_t count = dashes.Bounded(area.dashCount);
                    for (size_t i = 0; i < count; ++i) {
                        double length = double(dashes.Entries()[i]);
                        // With value66 at 2.0 the entries 6, 4, 6, 4 become 6, 2, 6, 2. A value66
                        // of 0 leaves the gaps as they are, which avoids dividing by zero.
                        if (i % 2 == 1 && area.value66 != 0.0) length /= area.value66;
                        pattern.Append(length);
                    }
                }));
        }
        // Assigned last, so a partly built holder never reaches the caller.
        holder = made;
        return QERR::Success;
    });
}

// One line end as property id of the holder: its style name and, for a
// custom end, its own scales (1.0 otherwise).
CErrorAutoThrow CGraphicReadConduit::CreateLineEnd(const SLineEnd& end, EQGLPropertyId id, IQGLGraphicDoc* holder) {
    return Guard([&]() -> CErrorAutoThrow {
        if (!HasDocumentAndFactories() || !holder) return QERR::InvalidArgument;
        return MakeTypedProperty<IQGLValue45>(m_properties, m_values, holder, id, [&](IQGLValue45& value) {
            CComPtr<IQGLGraphicDoc> inner;
            m_objects->CreatePropertyHolder(inner.Slot());
            if (!inner) throw CQException(QERR::OutOfMemory);
            // The lookup stays inside the name table for any code in the record: style 99 gives
            // "Butt", style 1 gives "Round".
            RaiseIfError(MakeTypedProperty<IQGLValue49>(m_properties, m_values, inner, kPropEndName,
                                                        [&](IQGLValue49& name) { name.Set(CString(LineEndName(end.style))); }));
            // The record's own scales are ignored unless the end is marked custom, whatever they
            // contain.
            const double width = end.custom ? end.width : 1.0, height = end.custom ? end.height : 1.0;
            RaiseIfError(MakeTypedProperty<IQGLValue46>(m_properties, m_values, inner, kPropEndWidth,
                                                        [&](IQGLValue46& scale) { scale.SetAlternate(width); }));
            RaiseIfError(MakeTypedProperty<IQGLValue46>(m_properties, m_values, inner, kPropEndHeight,
                                                        [&](IQGLValue46& scale) { scale.SetAlternate(height); }));
            value.SetHolder(inner.p);
        });
    });
}
