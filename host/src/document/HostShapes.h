// The host's vector objects, materials and gradient paints: what each keeps
// of what the reader hands it, for rendering, listings and tests.
#pragma once
#include <vector>
#include "HostObject.h"
#include "HostShapeViews.h"
#include "QGLPaintQueries.h"

// Vector objects of types 4, 9, 12 and 15 (shape groups and texts are plain
// containers): a box for 4 and 12, a centre and count for 15, a transform
// for 4, 12 and 15.
class CHostShape final : public CHostObject,
                         public IQGLBox,
                         public IQGLCornerBox,
                         public IQGLCentredShape,
                         public IQGLTransform {
public:
    // The type is fixed here and decides which of the interfaces above the object will answer for.
    explicit CHostShape(EQGLObjectType type) : CHostObject(type) {}

    // Each interface base brings its own IUnknown methods, and one override here serves them all.
    // Forwarding to CHostObject keeps a single reference count, whichever interface a caller
    // holds.
    HRESULT QueryInterface(REFIID iid, void** out) override { return CHostObject::QueryInterface(iid, out); }
    ULONG AddRef() override { return CHostObject::AddRef(); }
    ULONG Release() override { return CHostObject::Release(); }

    // The rectangle is stored as given, without checking or reordering its edges; the int argument
    // is not used.
    CErrorAutoThrow SetBox(const SQGLRectD& box, int) override;
    SQGLRectD GetBox() override { return m_box; }
    CErrorAutoThrow SetCornerBox(const SQGLRectD& box, double first, double second, void*, void*) override;
    // Either corner pointer may be null when only the box or one value is wanted.
    SQGLRectD GetCornerBox(double* first, double* second) override;
    CErrorAutoThrow SetPointCount(int32_t count, int) override;
    CErrorAutoThrow SetCentre(const SQGLPointD& centre, int) override;
    CErrorAutoThrow CompleteCentredShape(int) override;
    int32_t GetPointCount() override { return m_pointCount; }
    SQGLPointD GetCentre() override { return m_centre; }
    CErrorAutoThrow SetTransform(const CQMatrix3x3& matrix, int) override;
    CQMatrix3x3 GetTransform() override { return m_transform; }

    // True once SetBox or SetCornerBox has run, even if the rectangle they were given is all zero.
    bool HasBox() const { return m_hasBox; }
    // Lets a caller see whether CompleteCentredShape was called, and how often.
    int CentredShapeCompletions() const { return m_centredCompletions; }

protected:
    void* Answer(REFIID iid) override;

private:
    SQGLRectD m_box{0, 0, 0, 0};
    bool m_hasBox = false;
    // The first and second values of SetCornerBox, in that order; SetBox leaves them alone.
    double m_corners[2]{0, 0};
    SQGLPointD m_centre{0, 0};
    int32_t m_pointCount = 0;
    int m_centredCompletions = 0;
    CQMatrix3x3 m_transform;
};

// A material (type 43): a colour or a paint, and a second paint.
class CHostMaterial final : public CHostObject, public IQGLMaterial, public IQGLPaintSource {
public:
    CHostMaterial() : CHostObject(eQOT_Material) {}

    // Forwarded for the same reason as in CHostShape: several interface bases, one reference
    // count.
    HRESULT QueryInterface(REFIID iid, void** out) override { return CHostObject::QueryInterface(iid, out); }
    ULONG AddRef() override { return CHostObject::AddRef(); }
    ULONG Release() override { return CHostObject::Release(); }

    CErrorAutoThrow SetColour(uint32_t colour) override;
    CErrorAutoThrow SetPaint(IQGLGraphicDoc* paint) override;
    CErrorAutoThrow SetSecondPaint(IQGLGraphicDoc* paint) override;
    // What the writer reads back (HostPaintQueries.cpp).
    bool IsColor() override { return m_hasColour; }
    // Gives 0 while no colour is set, so ask IsColor first to tell that from a real colour of 0.
    uint32_t GetColor() override { return m_colour; }
    // False without a paint, as is IsNamedRaster. The two can't both be true, since they compare
    // the type of the same object with different values.
    bool IsMaterial() override;
    bool IsNamedRaster() override;
    // Hands out the first paint whatever its type is; IsMaterial and IsNamedRaster tell a caller
    // what to expect.
    CErrorAutoThrow GetPaintResource(IQGLGraphicDoc** out) override;
    // Asks about the second paint, not the first, and GetNamedResource returns that same object.
    bool HasNamedResource() override { return m_secondPaint != nullptr; }
    CErrorAutoThrow GetNamedResource(IQGLGraphicDoc** out) override;

    bool HasColour() const { return m_hasColour; }
    uint32_t Colour() const { return m_colour; }
    // Lends the pointer without adding a reference, so it is good only while the material keeps
    // this paint.
    IQGLGraphicDoc* Paint() const { return m_paint; }
    IQGLGraphicDoc* SecondPaint() const { return m_secondPaint; }

protected:
    void* Answer(REFIID iid) override;

private:
    bool m_hasColour = false;
    uint32_t m_colour = 0;
    // Null until SetPaint is called. It is independent of the colour, so a material can hold both.
    CComPtr<IQGLGraphicDoc> m_paint;
    CComPtr<IQGLGraphicDoc> m_secondPaint;
};

// A gradient paint (type 5): its colour and transparency stops.
class CHostPaint final : public CHostObject, public IQGLPaint, public IQGLGradientStops {
public:
    CHostPaint() : CHostObject(eQOT_Paint) {}

    HRESULT QueryInterface(REFIID iid, void** out) override { return CHostObject::QueryInterface(iid, out); }
    ULONG AddRef() override { return CHostObject::AddRef(); }
    ULONG Release() override { return CHostObject::Release(); }

    // Stops are appended and never sorted, so the order of the calls is the order of the indexes.
    // The midpoint pointer may be null, and its value is copied during the call.
    CErrorAutoThrow AddColourStop(double position, uint32_t colour, const double* previousMidpoint) override;
    CErrorAutoThrow AddTransparencyStop(double position, double opacity, const double* previousMidpoint) override;
    int GetColourStopCount() override { return int(m_colourStops.size()); }
    int GetTransparencyStopCount() override { return int(m_transparencyStops.size()); }
    // Any of the output pointers may be null. An index outside 0 to the count minus one is refused
    // and changes none of them.
    CErrorAutoThrow GetColourStop(int index, double* location, double* midpoint, uint32_t* colour) override;
    CErrorAutoThrow GetTransparencyStop(int index, double* location, double* midpoint, double* opacity) override;

    // A reference to the live list: AddColourStop can move its elements, so don't keep iterators
    // or pointers into it across that call.
    const std::vector<SHostStop>& ColourStops() const { return m_colourStops; }
    const std::vector<SHostStop>& TransparencyStops() const { return m_transparencyStops; }

protected:
    void* Answer(REFIID iid) override;

private:
    // Here the value of a stop is a colour stored as a double; in the list below it is an opacity.
    std::vector<SHostStop> m_colourStops;
    std::vector<SHostStop> m_transparencyStops;
};

// The document's object set: membership only. Its members stay where they
// are in the tree; the set counts a reference to each.
class CHostObjectSet final : public CHostObject {
public:
    CHostObjectSet() : CHostObject(eQOT_ObjectSet) {}

    // These overrides make the child calls act on m_members, so an index here is a place in the
    // set, not a place in the tree.
    CErrorAutoThrow GetChild(int index, IQGLGraphicDoc** out) override;
    // The notify argument has no effect on a set.
    CErrorAutoThrow InsertChild(IQGLGraphicDoc* child, bool notify) override;
    CErrorAutoThrow RemoveChild(IQGLGraphicDoc* child) override;
    // Gives -1 for an object that isn't a member, which InsertChild uses to avoid duplicates.
    int FindChild(IQGLGraphicDoc* child) override;
    int GetChildCount() override { return int(m_members.size()); }

private:
    // Holds each host object once and no null entries; InsertChild is the one way in and keeps
    // both rules.
    std::vector<CComPtr<IQGLGraphicDoc>> m_members;
};
