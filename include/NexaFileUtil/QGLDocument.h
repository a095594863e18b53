// The host document (IQGLGraphic) with its grid and guides, and the
// interfaces layer objects answer: the layer interface, styles, containers,
// frame layers, adjustment layers and alpha channels. Operations stand in
// the order both layered conduits rely on; readers sit beside their writers.
#pragma once
#include "AdjustmentSettings.h"
#include "BlendRanges.h"
#include "EncodeParms.h"
#include "QColorRef.h"
#include "QGLModel.h"
#include "QLiveStyle.h"
#include "QPixelFormat.h"

NEXA_DECLARE_IID(IQGLGrid, "{6D2E8A41-3C5B-4F70-9E18-B4A7C2D05F63}");
struct IQGLGrid : IUnknown {
    virtual ~IQGLGrid() = default;
    virtual CErrorAutoThrow SetHorizontalSpacing(double spacing) = 0;
    virtual CErrorAutoThrow SetVerticalSpacing(double spacing) = 0;
    virtual CErrorAutoThrow SetGridUnit(uint32_t unit) = 0;
    virtual CErrorAutoThrow SetGridValue(uint32_t value) = 0;
    virtual double GetHorizontalSpacing() = 0;
    virtual double GetVerticalSpacing() = 0;
    virtual uint32_t GetGridUnit() = 0;
    virtual uint32_t GetGridValue() = 0;
};

NEXA_DECLARE_IID(IQGLGuides, "{A4C7E912-58B3-4D06-B2F9-17E5D3A8C640}");
struct IQGLGuides : IUnknown {
    virtual ~IQGLGuides() = default;
    virtual CErrorAutoThrow AddGuide(int32_t position, bool horizontal, uint32_t value) = 0;
    virtual int GetGuideCount() = 0;
    virtual CErrorAutoThrow GetGuide(int index, int32_t* position, bool* horizontal, uint32_t* value) = 0;
    // The writer's view: guides of one kind (true horizontal), indexed within it.
    virtual int CountGuides(bool horizontal) = 0;
    virtual CErrorAutoThrow GetGuideOfKind(int index, bool horizontal, int32_t* position, uint32_t* value) = 0;
};

// The document-wide interface of a host document.
NEXA_DECLARE_IID(IQGLGraphic, "{371A4A23-27E9-4643-9395-E1BB13634644}");
struct IQGLGraphic : IUnknown {
    virtual ~IQGLGraphic() = default;
    virtual bool IsLoading() = 0;
    virtual CErrorAutoThrow BeginLoad() = 0;
    virtual CErrorAutoThrow EndLoad() = 0;
    virtual CErrorAutoThrow UpdateAfterLayers() = 0;
    // The document keeps its own copy of the image.
    virtual CErrorAutoThrow SetMergedImage(const CRowIteratorBands* image) = 0;
    // Attaches out to the document's merged image; out stays unattached when there is none.
    virtual CErrorAutoThrow GetMergedImage(CRowIteratorBands* out) = 0;
    virtual CErrorAutoThrow SetActiveLayer(IQGLGraphicDoc* layer) = 0;
    virtual CErrorAutoThrow GetActiveLayer(IQGLGraphicDoc** out) = 0;
    virtual CErrorAutoThrow PrepareShapesLibrary(int flags) = 0;
    virtual CErrorAutoThrow SelectLayer(IQGLGraphicDoc* layer) = 0;
    // Layers of the whole tree (groups and their children count).
    virtual int GetLayerCount(bool a, bool b, bool c) = 0;
    virtual CErrorAutoThrow LayersChanged() = 0;
    // Type 46 only: a selection made from the raster, which the document takes over.
    virtual CErrorAutoThrow CreateDocumentObject(EQGLObjectType type, CRowIteratorBands* raster, const POINT* position,
                                                 int reserved1, int reserved2, bool notify, IQGLGraphicDoc** out) = 0;
    virtual CErrorAutoThrow GetCurrentContainer(IQGLGraphicDoc** out) = 0;
    // Flattens the visible layers into out (32-bit colour with coverage);
    // made tells whether an image was made. 124 without the compositor.
    virtual CErrorAutoThrow RenderImage(CRowIteratorBands* out, bool a, bool b, bool* made, bool c, bool d) = 0;
    virtual bool HasSelection() = 0;
    virtual CErrorAutoThrow GetSelectionMask(CRowIteratorBands* out, POINT* position) = 0;
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    virtual CErrorAutoThrow SetSize(int width, int height) = 0;
    virtual RECT GetBounds() = 0;
    virtual CErrorAutoThrow SetPixelFormat(EQPixelFormat format) = 0;
    virtual CQPixelFormat GetPixelFormat() = 0;
    virtual CErrorAutoThrow SetResolution(const SQGLResolution* resolution) = 0;
    virtual CErrorAutoThrow GetResolution(SQGLResolution* out) = 0;
    virtual CErrorAutoThrow SetTransparentIndex(int32_t index) = 0;
    virtual int32_t GetTransparentIndex() = 0;
    // The document holds a reference; position -1 appends.
    virtual CErrorAutoThrow AddAlphaChannel(IQGLGraphicDoc* channel, int position) = 0;
    virtual CErrorAutoThrow GetAlphaChannel(int index, IQGLGraphicDoc** out) = 0;
    virtual int GetAlphaChannelCount() = 0;
    virtual CErrorAutoThrow GetResourceCollection(IQGLGraphicDoc** out) = 0;
    virtual bool HasMergedImage(bool a, bool b) = 0;
    virtual bool NeedsFormatCheck(bool a, bool b) = 0;
    virtual CErrorAutoThrow SetMultiLayer(bool multiLayer) = 0;
    virtual bool IsMultiLayer() = 0;
    // The document keeps a copy; the copy's shared blocks are counted references.
    virtual CErrorAutoThrow SetEncodeParms(const SEncodeParms* parms) = 0;
    // Fills a record whose size field is set (101 otherwise) with a counted copy.
    virtual CErrorAutoThrow GetEncodeParms(SEncodeParms* out) = 0;
    virtual CErrorAutoThrow GetGrid(IQGLGrid** out) = 0;
    virtual CErrorAutoThrow GetGuides(IQGLGuides** out) = 0;
    virtual CErrorAutoThrow NotifyOpened() = 0;

    // What the layered writer asks of the document.
    // The palette of an indexed document: the host's entries, at most 256.
    virtual CErrorAutoThrow GetPalette(const RGBQUAD** entries, int* count) = 0;
    // True when the document is one flat image and layered writing has nothing to add.
    virtual bool IsFlat(int reserved, bool resolve) = 0;
    // True when the merged image needs no alpha of its own (an opaque bottom layer).
    virtual bool HasOpaqueBackground(int reserved, bool resolve) = 0;
    // The layers directly under the document.
    virtual int GetTopLayerCount() = 0;
    // True when the document carries content beyond its layers that a target should know of.
    virtual bool HasDocumentExtras() = 0;
    // A new raster of the merged image: the one a read set, else a rendering.
    // produced tells whether one was made; out owns its pixels.
    virtual CErrorAutoThrow ProduceMergedImage(CRowIteratorBands* out, bool* produced, bool resolve) = 0;
    // The selection object (one reference), null when there is none.
    virtual CErrorAutoThrow GetSelection(IQGLGraphicDoc** out, bool resolve) = 0;
};

NEXA_DECLARE_IID(IQGLStyleEntry, "{C1F4A7B2-0D9E-4B53-8A62-E5B3D9C71F08}");
struct IQGLStyleEntry : IUnknown {
    virtual ~IQGLStyleEntry() = default;
    virtual int32_t GetStyleVersion() = 0;
    virtual CErrorAutoThrow SetStyleData(const SQGLLiveStyleData* data) = 0;
    virtual CErrorAutoThrow GetLiveStyleData(SQGLLiveStyleData* out) = 0;
};

NEXA_DECLARE_IID(IQGLStyleObject, "{5F83B2D6-91A4-4E7C-B0D5-2A6C8E4F1B37}");
struct IQGLStyleObject : IUnknown {
    virtual ~IQGLStyleObject() = default;
    virtual CErrorAutoThrow GetStyleEntry(int index, IQGLStyleEntry** out) = 0;
    // True when the collection holds a style that is switched on.
    virtual bool HasActiveStyles(bool resolve) = 0;
};

// The layer interface every layer object answers.
NEXA_DECLARE_IID(IQGLLayer, "{1027EC27-A38B-48EA-AA2C-561A14B88C68}");
struct IQGLLayer : IUnknown {
    virtual ~IQGLLayer() = default;
    virtual CErrorAutoThrow AttachDocument(IQGLGraphic* document, int a, int b, int c) = 0;
    virtual bool HoldsVectorObjects() = 0;
    virtual bool TakesBlendRanges() = 0;
    virtual bool TakesBlendMode() = 0;
    virtual bool TakesLayerStyles() = 0;
    virtual CErrorAutoThrow CompleteLayer() = 0;
    virtual CErrorAutoThrow NotifyInserted() = 0;
    virtual CErrorAutoThrow SetOffset(const POINT* offset, int flags) = 0;
    virtual POINT GetOffset() = 0;
    // Takes over the heap raster (null clears).
    virtual CErrorAutoThrow SetRaster(CRowIteratorBands* raster) = 0;
    // Attaches out to the layer's pixels; unattached when it has none.
    virtual CErrorAutoThrow GetRaster(CRowIteratorBands* out) = 0;
    virtual CErrorAutoThrow SetVisible(bool visible) = 0;
    virtual bool IsVisible() = 0;
    virtual CErrorAutoThrow SetOpacity(double opacity) = 0;
    virtual double GetOpacity() = 0;
    virtual CErrorAutoThrow SetMaskOption(uint8_t option) = 0;
    // What SetMaskOption set; raster asks it as a raster layer.
    virtual uint8_t GetLayerFlag(bool raster) = 0;
    virtual CErrorAutoThrow CreateStyleObject(IQGLStyleObject** out) = 0;
    virtual CErrorAutoThrow AttachStyleObject(IQGLStyleObject* style, int flags) = 0;
    virtual CErrorAutoThrow GetStyleObject(IQGLStyleObject** out) = 0;
    // Takes over the heap record.
    virtual CErrorAutoThrow SetBlendRanges(SBlendRanges* ranges) = 0;
    // The layer's own record, or null; the layer keeps it.
    virtual const SBlendRanges* GetBlendRanges() = 0;
    virtual CErrorAutoThrow ApplyCompositeAlpha() = 0;

    // Kind queries the layered writer surveys by.
    virtual bool IsExtendedLayer() = 0;
    virtual bool IsRasterLayer() = 0;
    virtual bool IsVectorLayer() = 0;
    virtual bool IsGroupLayer() = 0;
    virtual bool IsAdjustmentLayer() = 0;
    virtual bool IsMask() = 0;
    virtual bool IsLayer() = 0;
    virtual bool IsActive() = 0;
    // The layer's extent on the canvas (right and bottom exclusive).
    virtual RECT GetBounds(int reserved) = 0;
    // Whether the layer carries a style object.
    virtual bool HasStyles() = 0;

    // What the writer asks of groups, channels and the selection.
    // A raster layer standing for a group on a list without groups (one reference).
    virtual CErrorAutoThrow GetRepresentativeLayer(IQGLGraphicDoc** out) = 0;
    // The pixels grow or shrink to cover exactly the rectangle, new ones 0.
    virtual CErrorAutoThrow SetExtent(const RECT* rect) = 0;
    // The pixels shrink to the bounds of their non-zero values.
    virtual CErrorAutoThrow TrimExtent() = 0;
};

// Asked of a layer or shape container before a child goes in.
NEXA_DECLARE_IID(IQGLContainer, "{FD988FD5-AC41-48C6-BF29-6B6249B05242}");
struct IQGLContainer : IUnknown {
    virtual ~IQGLContainer() = default;
    virtual CErrorAutoThrow SetContainerBounds(const RECT* bounds, int a, int b) = 0;
    virtual RECT GetContainerBounds() = 0;
    // The laid-out bounds of a text (x1, y1, x2, y2); false when unknown.
    virtual bool GetBoundsRect(SQRECT* out, int a, int b, bool c) = 0;
};

// The text interface of a text object (type 18).
NEXA_DECLARE_IID(IQGLText, "{A165131D-78D5-4C40-8355-CBA0385BED36}");
struct IQGLText : IUnknown {
    virtual ~IQGLText() = default;
    virtual CErrorAutoThrow GetFirstCharacter(IQGLGraphicDoc** out, int flags) = 0;
    virtual CErrorAutoThrow SetPosition(double x, double y) = 0;
    virtual CErrorAutoThrow GetPosition(double* x, double* y) = 0;
    // Fits the text to the path; answers the alignment to use and gives two offsets.
    virtual int32_t FitToPath(double offsets[2], int32_t alignment, IQGLGraphicDoc* path) = 0;
    virtual void SetPerCharacterPositions(bool on) = 0;
};

// Answered by texts and their characters; a character answers its code.
NEXA_DECLARE_IID(IQGLCharacter, "{6AA370F9-59FC-41EE-A419-E600AD221678}");
struct IQGLCharacter : IUnknown {
    virtual ~IQGLCharacter() = default;
    virtual uint16_t GetCharCode() = 0;
    // A positioned character's place (0, 0 when it has none).
    virtual CErrorAutoThrow GetCharacterPosition(double* x, double* y) = 0;
};

// Layers of kind 8.
NEXA_DECLARE_IID(IQGLFrame, "{51DAB585-9DD9-4EC6-A632-F2DD7C702E16}");
struct IQGLFrame : IUnknown {
    virtual ~IQGLFrame() = default;
    virtual void SetFrameValue(int32_t value) = 0;
    virtual int32_t GetFrameType() = 0;
};

// Adjustment layers of kinds 1 to 9: the layer keeps a copy of the record.
NEXA_DECLARE_IID(IQGLAdjustment, "{675D5E41-DEF0-48DC-8E2C-41B49A0D8709}");
struct IQGLAdjustment : IUnknown {
    virtual ~IQGLAdjustment() = default;
    virtual CErrorAutoThrow SetAdjustmentSettings(const SAdjustmentSettings* settings) = 0;
    virtual CErrorAutoThrow GetAdjustmentSettings(SAdjustmentSettings* out) = 0;
};

// The parameter object of adjustment kinds 10 to 14: it copies at most
// kExtendedAdjustmentBytes from the layer record's adjustKind field on.
NEXA_DECLARE_IID(IQGLAdjustmentParameters, "{22629E9D-0190-4A3B-911B-363E874993C5}");
struct IQGLAdjustmentParameters : IUnknown {
    virtual ~IQGLAdjustmentParameters() = default;
    // Negative on failure.
    virtual int32_t SetAdjustmentParameters(const uint32_t* fromAdjustKind, IQGLGraphicDoc* layer) = 0;
    virtual const BYTE* GetAdjustmentParameters(size_t* bytes) = 0;
    // Writes the kept record back from the adjustKind field on, at most
    // capacity bytes; negative on failure.
    virtual int32_t WriteAdjustmentParameters(uint32_t* toAdjustKind, size_t capacity, IQGLGraphicDoc* layer) = 0;
};

// The traits of every adjustment layer: its parameter object, and flags
// for a writer (4: a target that cannot hold the layer must render it).
NEXA_DECLARE_IID(IQGLExtendedAdjustment, "{EBDF2CF2-5898-432C-9ACC-47ECDDBCA961}");
struct IQGLExtendedAdjustment : IUnknown {
    virtual ~IQGLExtendedAdjustment() = default;
    // Negative on failure; out receives a counted reference.
    virtual int32_t GetAdjustmentObject(IUnknown** out) = 0;
    virtual CErrorAutoThrow SetAdjustmentFlags(uint32_t flags) = 0;
    virtual CErrorAutoThrow GetAdjustmentFlags(uint32_t* out) = 0;
};
using IQGLAdjustmentTraits = IQGLExtendedAdjustment;
inline constexpr IID IID_IQGLAdjustmentTraits = IID_IQGLExtendedAdjustment;
constexpr uint32_t kQGLAdjustmentMustRender = 4;

// The writer's names for the adjustment record and its parameter object.
using IQGLAdjustmentLayer = IQGLAdjustment;
using IQGLAdjustmentRecordWriter = IQGLAdjustmentParameters;

// Vector objects' geometry: a box (type 4), a box with two corner values
// (type 12), a shape made from a centre and a count (type 15), and the
// transform of all three.
NEXA_DECLARE_IID(IQGLBox, "{45172A84-63DD-4EBF-9D08-01694AF9B097}");
struct IQGLBox : IUnknown {
    virtual ~IQGLBox() = default;
    virtual CErrorAutoThrow SetBox(const SQGLRectD& box, int flags) = 0;
    virtual SQGLRectD GetBox() = 0;
};

NEXA_DECLARE_IID(IQGLCornerBox, "{6A0BA606-63F9-4295-BEE3-7DC542C076ED}");
struct IQGLCornerBox : IUnknown {
    virtual ~IQGLCornerBox() = default;
    virtual CErrorAutoThrow SetCornerBox(const SQGLRectD& box, double first, double second, void* reserved1,
                                         void* reserved2) = 0;
    virtual SQGLRectD GetCornerBox(double* first, double* second) = 0;
};

NEXA_DECLARE_IID(IQGLCentredShape, "{7F069C83-9804-4610-8679-A069BBBAC9E7}");
struct IQGLCentredShape : IUnknown {
    virtual ~IQGLCentredShape() = default;
    virtual CErrorAutoThrow SetPointCount(int32_t count, int flags) = 0;
    virtual CErrorAutoThrow SetCentre(const SQGLPointD& centre, int flags) = 0;
    virtual CErrorAutoThrow CompleteCentredShape(int flags) = 0;
    virtual int32_t GetPointCount() = 0;
    virtual SQGLPointD GetCentre() = 0;
};

NEXA_DECLARE_IID(IQGLTransform, "{0AB095E6-4EA7-4C14-9199-B62A8B7077DC}");
struct IQGLTransform : IUnknown {
    virtual ~IQGLTransform() = default;
    virtual CErrorAutoThrow SetTransform(const CQMatrix3x3& matrix, int flags) = 0;
    virtual CQMatrix3x3 GetTransform() = 0;
};

// A material (type 43): a plain colour, or a paint, pattern or texture
// object, and a second paint (a texture over the first).
NEXA_DECLARE_IID(IQGLMaterial, "{2A726F1D-0AEC-47D1-B586-2013B556CD2D}");
struct IQGLMaterial : IUnknown {
    virtual ~IQGLMaterial() = default;
    virtual CErrorAutoThrow SetColour(uint32_t colour) = 0;
    virtual CErrorAutoThrow SetPaint(IQGLGraphicDoc* paint) = 0;
    virtual CErrorAutoThrow SetSecondPaint(IQGLGraphicDoc* paint) = 0;
};

// A gradient paint (type 5): its stops in order. Each stop after the first
// passes the midpoint between it and the one before (0 to 1), else null.
NEXA_DECLARE_IID(IQGLPaint, "{BB0F5B49-943C-40CC-9AED-DCF0030E53F2}");
struct IQGLPaint : IUnknown {
    virtual ~IQGLPaint() = default;
    virtual CErrorAutoThrow AddColourStop(double position, uint32_t colour, const double* previousMidpoint) = 0;
    virtual CErrorAutoThrow AddTransparencyStop(double position, double opacity, const double* previousMidpoint) = 0;
};

// Draws an adjustment layer as pixels for a target that cannot hold it.
NEXA_DECLARE_IID(IQGLAdjustmentRenderer, "{9C3E5A17-2B64-4D8F-A1E0-6F7B2C9D4E53}");
struct IQGLAdjustmentRenderer : IUnknown {
    virtual ~IQGLAdjustmentRenderer() = default;
    // Renders the rectangle of the canvas into out; success turns false when nothing could be drawn.
    virtual CErrorAutoThrow RenderAdjustment(CRowIteratorBands* out, const RECT* rect, bool* success, bool last) = 0;
};

// Interfaces that only mark an object's kind; they carry no operation the
// module calls.
NEXA_DECLARE_IID(IQGLAlphaChannel, "{8FEBED48-FD77-4414-8B42-50523CEB15AA}");
struct IQGLAlphaChannel : IUnknown {
    virtual ~IQGLAlphaChannel() = default;
};
NEXA_DECLARE_IID(IQGLRasterLayer, "{85D91570-52A9-46DD-9E1C-E13B7213AE5D}");
struct IQGLRasterLayer : IUnknown {
    virtual ~IQGLRasterLayer() = default;
};
NEXA_DECLARE_IID(IQGLLayerKind2, "{3D8A936E-9811-4971-B078-7D163DD59697}");
struct IQGLLayerKind2 : IUnknown {
    virtual ~IQGLLayerKind2() = default;
};
NEXA_DECLARE_IID(IQGLLayerKind3, "{24FF05BB-1CA9-4C62-B9DD-2CE254551D3B}");
struct IQGLLayerKind3 : IUnknown {
    virtual ~IQGLLayerKind3() = default;
};
NEXA_DECLARE_IID(IQGLLayerGroup, "{19656C7A-548F-4FA6-9A56-47C23334CCEE}");
struct IQGLLayerGroup : IUnknown {
    virtual ~IQGLLayerGroup() = default;
};
