// One host object class for every object type: properties, children, names,
// references and change brackets, and, by type, the layer, container, frame
// and adjustment interfaces. The document derives from it.
#pragma once
#include <map>
#include <memory>
#include <vector>
#include "HostText.h"
#include "HostUnknown.h"

class CHostObject : public IQGLGraphicDoc,
                    public IQGLLayer,
                    public IQGLContainer,
                    public IQGLFrame,
                    public IQGLAdjustment,
                    public IQGLExtendedAdjustment,
                    public IQGLAlphaChannel,
                    public IQGLRasterLayer,
                    public IQGLLayerKind2,
                    public IQGLLayerKind3,
                    public IQGLLayerGroup,
                    public IQGLText,
                    public IQGLCharacter,
                    public IQGLAdjustmentRenderer {
public:
    explicit CHostObject(EQGLObjectType type) : m_type(type) {}
    ~CHostObject() override;

    static CHostObject* From(IUnknown* object);
    bool IsLayerObject() const;

    // IQGLGraphicDoc
    CErrorAutoThrow AddProperty(IQGLProperty* property, int flags) override;
    CErrorAutoThrow ObtainValue(EQGLPropertyId id, EQGLValueType type, IQGLValue** out, uint32_t flags) override;
    CErrorAutoThrow GetProperty(IQGLProperty** out, EQGLPropertyId id, uint32_t flags) override;
    bool HasProperty(EQGLPropertyId id, uint32_t) override {
        return m_properties.count(id) != 0 || m_references.count(id) != 0;
    }
    bool RemoveProperty(EQGLPropertyId id, uint32_t flags) override;
    EQGLObjectType GetObjectType() override { return m_type; }
    CErrorAutoThrow CopyObject(IQGLGraphicDoc** out, uint32_t flags) override;
    CErrorAutoThrow GetCharStyle(IQGLCharStyle** out) override;
    CErrorAutoThrow GetChild(int index, IQGLGraphicDoc** out) override;
    CErrorAutoThrow InsertChild(IQGLGraphicDoc* child, bool notify) override;
    CErrorAutoThrow RemoveChild(IQGLGraphicDoc* child) override;
    CErrorAutoThrow TakeChild(int index, IQGLGraphicDoc** out) override;
    int FindChild(IQGLGraphicDoc* child) override;
    int GetChildCount() override;
    CErrorAutoThrow GetParent(IQGLGraphicDoc** out) override;
    CErrorAutoThrow GetObjectSet(IQGLGraphicDoc** out) override;
    CErrorAutoThrow SetName(const CString& name) override;
    CString GetName() override { return m_name; }
    CErrorAutoThrow SetSecondText(const CString& text) override;
    CString GetSecondText() override { return m_secondText; }
    CErrorAutoThrow SetObjectReference(IQGLGraphicDoc* object, EQGLPropertyId id, bool link) override;
    CErrorAutoThrow GetObjectReference(EQGLPropertyId id, IQGLGraphicDoc** out) override;
    CErrorAutoThrow AttachToMaterial(IQGLGraphicDoc* material) override;
    CErrorAutoThrow BeginChange() override;
    CErrorAutoThrow EndChange(bool changed) override;
    CErrorAutoThrow CompleteObject(int flags) override;
    EQGLObjectType GetChildObjectType(int index) override;
    CErrorAutoThrow CopyObject(IQGLGraphicDoc** out) override;
    int CountObjects(EQGLObjectType childClass, bool deep) override;

    // IQGLLayer
    CErrorAutoThrow AttachDocument(IQGLGraphic* document, int, int, int) override;
    bool HoldsVectorObjects() override;
    bool TakesBlendRanges() override;
    bool TakesBlendMode() override { return TakesBlendRanges(); }
    bool TakesLayerStyles() override;
    CErrorAutoThrow CompleteLayer() override;
    CErrorAutoThrow NotifyInserted() override;
    CErrorAutoThrow SetOffset(const POINT* offset, int flags) override;
    POINT GetOffset() override { return m_offset; }
    CErrorAutoThrow SetRaster(CRowIteratorBands* raster) override;
    CErrorAutoThrow GetRaster(CRowIteratorBands* out) override;
    CErrorAutoThrow SetVisible(bool visible) override;
    bool IsVisible() override { return m_visible; }
    CErrorAutoThrow SetOpacity(double opacity) override;
    double GetOpacity() override;
    CErrorAutoThrow SetMaskOption(uint8_t option) override;
    uint8_t GetLayerFlag(bool) override { return m_maskOption; }
    CErrorAutoThrow CreateStyleObject(IQGLStyleObject** out) override;
    CErrorAutoThrow AttachStyleObject(IQGLStyleObject* style, int flags) override;
    CErrorAutoThrow GetStyleObject(IQGLStyleObject** out) override;
    CErrorAutoThrow SetBlendRanges(SBlendRanges* ranges) override;
    const SBlendRanges* GetBlendRanges() override { return m_blendRanges.get(); }
    CErrorAutoThrow ApplyCompositeAlpha() override;
    bool IsExtendedLayer() override;
    bool IsRasterLayer() override;
    bool IsVectorLayer() override { return HoldsVectorObjects(); }
    bool IsGroupLayer() override;
    bool IsAdjustmentLayer() override;
    bool IsMask() override;
    bool IsLayer() override { return IsLayerObject(); }
    bool IsActive() override;
    RECT GetBounds(int) override;
    bool HasStyles() override { return m_style != nullptr; }

    // IQGLContainer
    CErrorAutoThrow SetContainerBounds(const RECT* bounds, int, int) override;
    RECT GetContainerBounds() override { return m_containerBounds; }
    bool GetBoundsRect(SQRECT* out, int a, int b, bool c) override;
    // IQGLText
    CErrorAutoThrow GetFirstCharacter(IQGLGraphicDoc** out, int flags) override;
    CErrorAutoThrow SetPosition(double x, double y) override;
    CErrorAutoThrow GetPosition(double* x, double* y) override;
    int32_t FitToPath(double offsets[2], int32_t alignment, IQGLGraphicDoc* path) override;
    void SetPerCharacterPositions(bool on) override;
    // IQGLCharacter
    uint16_t GetCharCode() override;
    CErrorAutoThrow GetCharacterPosition(double* x, double* y) override;
    int32_t CountStyleValues() const;
    // IQGLFrame
    void SetFrameValue(int32_t value) override { m_frameValue = value; }
    int32_t GetFrameType() override { return m_frameValue; }
    // IQGLAdjustment
    CErrorAutoThrow SetAdjustmentSettings(const SAdjustmentSettings* settings) override;
    CErrorAutoThrow GetAdjustmentSettings(SAdjustmentSettings* out) override;
    // IQGLExtendedAdjustment (the adjustment traits)
    int32_t GetAdjustmentObject(IUnknown** out) override;
    CErrorAutoThrow SetAdjustmentFlags(uint32_t flags) override;
    CErrorAutoThrow GetAdjustmentFlags(uint32_t* out) override;
    // IQGLAdjustmentRenderer: answered only once a test gave a drawing
    CErrorAutoThrow RenderAdjustment(CRowIteratorBands* out, const RECT* rect, bool* success, bool last) override;
    void SetAdjustmentDrawing(THostAdjustmentDrawing drawing) { m_drawing = std::move(drawing); }
    // IQGLLayer: groups, channels and the selection for the writer
    CErrorAutoThrow GetRepresentativeLayer(IQGLGraphicDoc** out) override;
    CErrorAutoThrow SetExtent(const RECT* rect) override;
    CErrorAutoThrow TrimExtent() override;

    // What the host keeps beyond the interfaces, for rendering and tests.
    const CRowIteratorBands* Raster() const { return m_raster.get(); }
    int ChangeDepth() const { return m_changeDepth; }
    int CompletedCount() const { return m_completed; }
    int InsertedCount() const { return m_inserted; }
    int CompositeAlphaCount() const { return m_compositeAlpha; }
    // The children the object holds (what GetChildCount answers unless a test makes it lie).
    int KeptChildCount() const { return int(m_children.size()); }
    CHostObject* ChildAt(int index) const { return From(m_children[size_t(index)].p); }
    CHostObject* Parent() const { return m_parent; }
    IQGLGraphic* Document() const { return m_document; }
    // Containers above this object (0 for a root), counted no further than the limit.
    int Depth() const;
    // A text's fitting calls, in order.
    const std::vector<SHostFitCall>& FitCalls() const { return m_fitCalls; }
    // The style properties another character style takes over.
    void AssignStyleFrom(const CHostObject& other);

protected:
    virtual void* Answer(REFIID iid);
    // The object's own state, without its children, into a new object of its type.
    void CopyStateTo(CHostObject& copy) const;
    // Copies of the children, in order, into the copy.
    CErrorAutoThrow CopyChildrenTo(CHostObject& copy, IQGLGraphic* document) const;
    // Drops the children (last to first) without recursion, so a deep tree
    // goes down in a loop.
    void ReleaseChildrenIteratively();

private:
    bool Answers(REFIID iid) const;
    int SubtreeHeight() const;
    bool IsSelfOrAncestorOf(const CHostObject* object) const;
    void Detach(CHostObject* child);

    EQGLObjectType m_type;
    std::map<EQGLPropertyId, CComPtr<IQGLProperty>> m_properties;
    std::map<EQGLPropertyId, CComPtr<IQGLGraphicDoc>> m_references;
    std::vector<CComPtr<IQGLGraphicDoc>> m_children;
    CHostObject* m_parent = nullptr;  // the container holding this one; not counted
    CString m_name;
    CString m_secondText;
    IQGLGraphicDoc* m_material = nullptr;  // identity only: the material counts its paints
    int m_changeDepth = 0;
    int m_completed = 0;
    int m_inserted = 0;
    int m_compositeAlpha = 0;
    // Layer state.
    IQGLGraphic* m_document = nullptr;  // the document owns the tree; not counted
    POINT m_offset{0, 0};
    std::unique_ptr<CRowIteratorBands> m_raster;
    bool m_visible = true;
    double m_opacity = 1.0;
    uint8_t m_maskOption = 0;
    CComPtr<IQGLStyleObject> m_style;
    std::unique_ptr<SBlendRanges> m_blendRanges;
    RECT m_containerBounds{0, 0, 0, 0};
    int32_t m_frameValue = 0;
    std::unique_ptr<SAdjustmentSettings> m_adjustment;
    uint32_t m_adjustmentFlags = 0;
    CComPtr<IUnknown> m_adjustmentParameters;
    THostAdjustmentDrawing m_drawing;
    // Text state.
    double m_textX = 0.0, m_textY = 0.0;
    std::vector<SHostFitCall> m_fitCalls;

    HOST_UNKNOWN_METHODS
};

// A new object of the type, of the class that answers the type's
// interfaces, with no reference yet.
CHostObject* NewHostObject(EQGLObjectType type);

// Makers of the small host objects, each with no reference yet.
IQGLStyleObject* NewHostStyleObject();
IUnknown* NewHostAdjustmentParameters();
IQGLGrid* NewHostGrid();
IQGLGuides* NewHostGuides();
// Whether objects of the type are vector objects (enumeration class 10).
bool HostIsVectorObject(EQGLObjectType type);
// The adjustment kind (1 to 14) of an adjustment layer type, 0 for another type.
int HostAdjustmentKindOf(EQGLObjectType type);
// A container's visible layers flattened onto a canvas of the size (32-bit with coverage).
CErrorAutoThrow RenderHostLayerContent(CHostObject& container, LONG width, LONG height, CRowIteratorBands& out);
