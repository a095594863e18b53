// Vector objects, materials and paints of the host model, and the one
// place that chooses an object's class by its type.
#include "HostShapes.h"
#include "HostGraphic.h"

// Picks the class that fits an object type, then records what callers set on shapes, materials,
// paints and object sets so that it can be read later. CopyObject also relies on this choice,
// which gives a copy the same class as its source. Each Answer handles the interfaces its own
// class adds and passes other ids on to CHostObject. The object set replaces the child calls of
// the tree with a flat member list. The two functions at the end read materials and paints back
// after checking the class with dynamic_cast.
CHostObject* NewHostObject(EQGLObjectType type) {
    switch (type) {
        case eQOT_FramedShape:
        case eQOT_Path:
        case eQOT_FramedShape2:
        case eQOT_PointShape: return new CHostShape(type);
        case eQOT_Material: return new CHostMaterial;
        case eQOT_Paint: return new CHostPaint;
        case eQOT_Document: return new CHostGraphic;
        case eQOT_ObjectSet: return new CHostObjectSet;
        default: return new CHostObject(type);
    }
}

void* CHostShape::Answer(REFIID iid) {
    const EQGLObjectType type = GetObjectType();
    // A path falls through to the base answer, although the class derives from IQGLTransform for
    // the sake of the other types.
    const bool transformed = type != eQOT_Path;
    // One class serves several types, so the type decides which interface is admitted. The cast
    // must come before the conversion to void*, because each interface base has its own address
    // within the object.
    if (iid == IID_IQGLBox && type == eQOT_FramedShape) return static_cast<IQGLBox*>(this);
    if (iid == IID_IQGLCornerBox && type == eQOT_FramedShape2) return static_cast<IQGLCornerBox*>(this);
    if (iid == IID_IQGLCentredShape && type == eQOT_PointShape) return static_cast<IQGLCentredShape*>(this);
    if (iid == IID_IQGLTransform && transformed) return static_cast<IQGLTransform*>(this);
    return CHostObject::Answer(iid);
}

CErrorAutoThrow CHostShape::SetBox(const SQGLRectD& box, int) {
    m_box = box;
    // Tells a box that was set from the all-zero rectangle the object starts with.
    m_hasBox = true;
    return QERR::Success;
}

CErrorAutoThrow CHostShape::SetCornerBox(const SQGLRectD& box, double first, double second, void*, void*) {
    // Shares the field with SetBox, so GetBox and GetCornerBox read the same rectangle.
    m_box = box;
    m_hasBox = true;
    m_corners[0] = first;
    m_corners[1] = second;
    return QERR::Success;
}

SQGLRectD CHostShape::GetCornerBox(double* first, double* second) {
    if (first) *first = m_corners[0];
    if (second) *second = m_corners[1];
    return m_box;
}

CErrorAutoThrow CHostShape::SetPointCount(int32_t count, int) {
    m_pointCount = count;
    return QERR::Success;
}

CErrorAutoThrow CHostShape::SetCentre(const SQGLPointD& centre, int) {
    m_centre = centre;
    return QERR::Success;
}

CErrorAutoThrow CHostShape::CompleteCentredShape(int) {
    // Only counts the calls; nothing is computed from the centre or the point count.
    ++m_centredCompletions;
    return QERR::Success;
}

CErrorAutoThrow CHostShape::SetTransform(const CQMatrix3x3& matrix, int) {
    m_transform = matrix;
    return QERR::Success;
}

CErrorAutoThrow CHostObjectSet::GetChild(int index, IQGLGraphicDoc** out) {
    if (!out) return QERR::InvalidArgument;
    *out = nullptr;
    if (index < 0 || index >= GetChildCount()) return QERR::InvalidArgument;
    return ShareOut<IQGLGraphicDoc>(m_members[size_t(index)], out);
}

CErrorAutoThrow CHostObjectSet::InsertChild(IQGLGraphicDoc* child, bool) {
    // Admitting only objects that From recognises means that From never gives null for a member,
    // which FindChild depends on.
    if (!From(child)) return QERR::InvalidArgument;
    // Inserting a member again succeeds but adds neither a second entry nor a second reference.
    if (FindChild(child) < 0) m_members.emplace_back(child);
    return QERR::Success;
}

CErrorAutoThrow CHostObjectSet::RemoveChild(IQGLGraphicDoc* child) {
    const int at = FindChild(child);
    if (at < 0) return QERR::InvalidArgument;
    // Drops the set's reference, and the members behind it move down by one index.
    m_members.erase(m_members.begin() + at);
    return QERR::Success;
}

// Compares the host objects behind the pointers, not the pointers as passed in. A child that From
// doesn't recognise matches no member and gives -1.
int CHostObjectSet::FindChild(IQGLGraphicDoc* child) {
    for (size_t i = 0; i < m_members.size(); ++i)
        if (From(m_members[i].p) == From(child)) return int(i);
    return -1;
}

void* CHostMaterial::Answer(REFIID iid) {
    if (iid == IID_IQGLMaterial) return static_cast<IQGLMaterial*>(this);
    if (iid == IID_IQGLPaintSource) return static_cast<IQGLPaintSource*>(this);
    return CHostObject::Answer(iid);
}

CErrorAutoThrow CHostMaterial::SetColour(uint32_t colour) {
    m_colour = colour;
    // Needed because 0 is a possible colour and can't mean that none was set.
    m_hasColour = true;
    return QERR::Success;
}

CErrorAutoThrow CHostMaterial::SetPaint(IQGLGraphicDoc* paint) {
    // Replaces the earlier paint and its reference; a colour set before stays in place.
    m_paint = paint;
    return QERR::Success;
}

CErrorAutoThrow CHostMaterial::SetSecondPaint(IQGLGraphicDoc* paint) {
    m_secondPaint = paint;
    return QERR::Success;
}

void* CHostPaint::Answer(REFIID iid) {
    if (iid == IID_IQGLPaint) return static_cast<IQGLPaint*>(this);
    if (iid == IID_IQGLGradientStops) return static_cast<IQGLGradientStops*>(this);
    return CHostObject::Answer(iid);
}

CErrorAutoThrow CHostPaint::AddColourStop(double position, uint32_t colour, const double* previousMidpoint) {
    // The braces follow the field order of SHostStop: position, value, midpoint. A missing
    // midpoint becomes -1, and ReadStop hands that -1 out as it is.
    m_colourStops.push_back({position, double(colour), previousMidpoint ? *previousMidpoint : -1.0});
    return QERR::Success;
}

CErrorAutoThrow CHostPaint::AddTransparencyStop(double position, double opacity, const double* previousMidpoint) {
    m_transparencyStops.push_back({position, opacity, previousMidpoint ? *previousMidpoint : -1.0});
    return QERR::Success;
}

bool HostMaterialView(IQGLGraphicDoc* material, SHostMaterialView* out) {
    auto* made = dynamic_cast<CHostMaterial*>(material);
    // On failure the caller's view is left untouched.
    if (!made || !out) return false;
    *out = SHostMaterialView{made->HasColour(), made->Colour(), made->Paint(), made->SecondPaint()};
    return true;
}

bool HostPaintStops(IQGLGraphicDoc* paint, std::vector<SHostStop>* colours, std::vector<SHostStop>* opacities) {
    auto* made = dynamic_cast<CHostPaint*>(paint);
    if (!made) return false;
    // Replaces the caller's list with a copy, so stops added to the paint later don't appear in
    // it.
    if (colours) *colours = made->ColourStops();
    if (opacities) *opacities = made->TransparencyStops();
    return true;
}
