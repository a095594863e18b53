// What a material and a gradient paint tell the layered writer: the
// material's paint resources, the gradient's stops.
#include "HostShapes.h"
#include "HostUnknown.h"

// Answers read-back questions from what CHostMaterial and CHostPaint already hold, changing
// nothing in them. Both stop getters go through ReadStop, which checks the index and fills only
// the outputs the caller asked for.
bool CHostMaterial::IsMaterial() { return m_paint && m_paint->GetObjectType() == eQOT_Paint; }

bool CHostMaterial::IsNamedRaster() { return m_paint && m_paint->GetObjectType() == eQOT_NamedRasterResource; }

CErrorAutoThrow CHostMaterial::GetPaintResource(IQGLGraphicDoc** out) { return ShareOut<IQGLGraphicDoc>(m_paint.p, out); }

CErrorAutoThrow CHostMaterial::GetNamedResource(IQGLGraphicDoc** out) {
    return ShareOut<IQGLGraphicDoc>(m_secondPaint.p, out);
}

namespace {
CErrorAutoThrow ReadStop(const std::vector<SHostStop>& stops, int index, double* location, double* midpoint,
                         double* value) {
    // An empty list refuses even index 0, and on refusal the caller's outputs keep their old
    // values.
    if (index < 0 || size_t(index) >= stops.size()) return QERR::InvalidArgument;
    const SHostStop& stop = stops[size_t(index)];
    if (location) *location = stop.position;
    if (midpoint) *midpoint = stop.previousMidpoint;
    if (value) *value = stop.value;
    return QERR::Success;
}
}  // namespace

CErrorAutoThrow CHostPaint::GetColourStop(int index, double* location, double* midpoint, uint32_t* colour) {
    double value = 0;
    CErrorAutoThrow result = ReadStop(m_colourStops, index, location, midpoint, &value);
    // Stops keep their value as a double, which holds any 32-bit colour exactly, so the cast back
    // loses nothing.
    if (colour && result.Peek() == QERR::Success) *colour = uint32_t(value);
    return result;
}

CErrorAutoThrow CHostPaint::GetTransparencyStop(int index, double* location, double* midpoint, double* opacity) {
    return ReadStop(m_transparencyStops, index, location, midpoint, opacity);
}
