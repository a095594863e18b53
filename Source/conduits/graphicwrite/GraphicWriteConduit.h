// CGraphicWriteConduit: the conduit through which a format module takes a
// layered host document to save it: header, grid and guides, palette, the
// composite (flat, layered or merged writing, chosen per target), layers,
// metadata records and a thumbnail. Everything the module can ask for is
// prepared by the set-up, before the encode starts.
//
// One save: construct on the stack, one set-up, the module's callbacks,
// Finish, destruction. Never shared between threads.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include "ColorSpec.h"
#include "ConduitRasterRecords.h"
#include "EQiroFileFormats.h"
#include "EncodeParms.h"
#include "ImageInfo.h"
#include "QGLDocument.h"
#include "QGLModel.h"
#include "atlbase.h"
#include "conduits/VConduit.h"
#include "requests/support/MovableBlock.h"

class CFileFormat;
class CStatusControl;

// How the document goes to the module; flag bits ride on layered (2).
enum EGraphicWriteMode : uint16_t {
    eGWM_Flat = 1,
    eGWM_Layered = 2,
    eGWM_Merged = 4,
    eGWM_FeatureBit32Layers = 8,  // layers of feature bit 32 are present
    eGWM_OldListGroups = 16,      // groups the old layer list cannot write
    eGWM_VectorLayers = 32,       // vector layers go as layers
    eGWM_RenderAdjustments = 64,  // adjustment layers the target must render
};

enum ECompositeMode : uint32_t {
    eCM_None = 0,
    eCM_Composite = 1,
    eCM_SeparateAlpha = 2,  // a multi-layer document: its alpha is handed out even when opaque
};

// The survey of the document's layers.
enum ELayerFeatureFlags : uint32_t {
    eLFF_Raster = 1,
    eLFF_Vector = 2,
    eLFF_Adjustment = 4,
    eLFF_Group = 8,
    eLFF_Mask = 16,
    eLFF_Kind5 = 32,
    eLFF_Styles = 64,
    eLFF_ObjectType40 = 128,
    eLFF_DocumentExtras = 0x40000000,
};
// The survey's second output: an adjustment layer must be rendered.
constexpr uint32_t kSurveyRenderAdjustment = 1;

// The graphic writer's conduit flags above the survey bits.
enum EGraphicConduitFlags : uint32_t {
    eGCF_SeparateAlpha = 0x00800000,
    eGCF_Thumbnail = 0x01000000,
    eGCF_Composite = 0x04000000,
    eGCF_SeparateAlphaOpaque = 0x08000000,
    eGCF_Flat = 0x10000000,
    eGCF_Selection = 0x20000000,
    eGCF_AlphaChannels = 0x80000000,
};

// File major version of a native target (0 when none applies).
typedef uint32_t ENativeFileVersion;

class CGraphicWriteConduit : public VConduit {
public:
    CGraphicWriteConduit() noexcept;
    ~CGraphicWriteConduit() override;

    // Set-ups; exactly one runs on a new conduit. 101 for missing or
    // malformed arguments, 102 when memory runs out, 100 after a No,
    // otherwise the code of the last step run.
    CErrorAutoThrow Initialize(CFileFormat* list, SEncodeParms* parms, IQGLGraphic* document,
                               VQGLObjectFactory* factory, SThumbnailSpecs* specs, CStatusControl* status,
                               bool compositeWanted, bool askQuestions);
    CErrorAutoThrow InitializeVornel(CFileFormat* list, SEncodeParms* parms, IQGLGraphic* document,
                                     VQGLObjectFactory* factory, SThumbnailSpecs* specs, CStatusControl* status);
    CErrorAutoThrow SetVornelDataOnly(SEncodeParms* parms);

#define NEXA_GRAPHICWRITE_OPERATION(index, name, result, params) result name params override;
    NEXA_CONDUIT_OPERATIONS(NEXA_GRAPHICWRITE_OPERATION)
#undef NEXA_GRAPHICWRITE_OPERATION

    // The conduit's own operations, in their slot order.
    virtual CErrorAutoThrow Finish();
    virtual bool IsLayeredFormat(EQiroFileFormats format);
    virtual bool WantsSeparateAlpha(const SEncodeParms* parms);
    virtual bool NeedsComposite();
    virtual uint32_t GetConduitFlags(uint32_t* second);
    virtual uint32_t GetLayerFeatureFlags(uint32_t* second);
    virtual CErrorAutoThrow Prepare();
    virtual CErrorAutoThrow PrepImage();
    virtual CErrorAutoThrow UpdateAttributesFromComposite();

    // Merged image and depth.
    CErrorAutoThrow GetMergedImage(CRowIteratorBands& target);
    CErrorAutoThrow GetMergedImageWithAlpha(CRowIteratorBands& colour, CRowIteratorBands& alpha);
    CErrorAutoThrow MatchIndexedDepth(CRowIteratorBands& raster);
    EQPixelFormat GetDocumentPixelFormat();

    // The write-mode decision and its survey checks.
    CErrorAutoThrow ChooseWriteMode();
    bool CheckLayerGroups();
    bool HasNonNormalBlendMode();
    CErrorAutoThrow PrepareVectorExport();

    // Thumbnail.
    CErrorAutoThrow BuildThumbnail(CRowIteratorBands& target);
    CErrorAutoThrow MakeThumbnailFromComposite(CRowIteratorBands& target, CRowIteratorBands& composite,
                                               SThumbnailSpecs* specs);

    // Layer enumeration and the shared steps of a layer record.
    int GetLayerCount();
    int GetActiveLayerIndex();
    CErrorAutoThrow GetLayerObject(int index, IQGLGraphicDoc** out);
    CErrorAutoThrow FillLayerBase(SLayerData* layer, IQGLLayer* layerInterface, IQGLGraphicDoc* object);
    CErrorAutoThrow FillLayerNames(SLayerData* layer, IQGLLayer* layerInterface, IQGLGraphicDoc* object);
    CErrorAutoThrow FillLayerPixels(SLayerData* layer, IQGLLayer* layerInterface, IQGLGraphicDoc* object);
    CErrorAutoThrow ClearLayerTail(SLayerData* layer, IQGLLayer* layerInterface, IQGLGraphicDoc* object);
    CErrorAutoThrow FillLayerBlending(SLayerData* layer, IQGLLayer* layerInterface, IQGLGraphicDoc* object);
    CErrorAutoThrow FillLayerStyles(uint16_t version, SLayerData* layer, IQGLLayer* layerInterface);
    CErrorAutoThrow FillRasterLayer(SLayerData* layer, IQGLGraphicDoc* object);
    // The other layer kinds.
    CErrorAutoThrow FillGroupLayer(SLayerData* layer, IQGLGraphicDoc* object);
    CErrorAutoThrow FillMaskLayer(SLayerData* layer, IQGLGraphicDoc* object);
    CErrorAutoThrow FillLayerKind2(SLayerData* layer, IQGLGraphicDoc* object);
    CErrorAutoThrow FillLayerKind3(SLayerData* layer, IQGLGraphicDoc* object);
    CErrorAutoThrow FillLayerKind7(SLayerData* layer, IQGLGraphicDoc* object);
    CErrorAutoThrow FillLayerKind8(SLayerData* layer, IQGLGraphicDoc* object);
    CErrorAutoThrow FillAdjustmentLayer(SLayerData* layer, IQGLGraphicDoc* object, bool render);
    // The other kinds' own steps.
    CErrorAutoThrow FillLayerKind3Data(SLayerData* layer, IQGLLayer* layerInterface, IQGLGraphicDoc* object);
    CErrorAutoThrow FillAlphaChannel(int index, bool fit, SAlphaChannelData* channel);

    // Strokes and fills, paints and the resources they name, vector shapes.
    CErrorAutoThrow FillStrokeFill(SStrokeFill* block, IQGLGraphicDoc* object);
    CErrorAutoThrow FillLineEnds(SStrokeFill* block, IQGLGraphicDoc* lineStyle);
    CErrorAutoThrow FillLineEnd(SLineEnd* end, IQGLGraphicDoc* lineStyle, EQGLPropertyId id);
    CErrorAutoThrow FillPaintReference(SShapePaint* paint, IQGLGraphicDoc* object);
    CErrorAutoThrow FillMaterialRecord(SGradientPaint* block, IQGLGraphicDoc* material);
    CErrorAutoThrow FillMaterialData(SGradientPaint* block, IQGLGraphicDoc* material);
    static int32_t FindMaterialIndex(IQGLGraphicDoc* object, const std::vector<IQGLGraphicDoc*>& list);
    CErrorAutoThrow FillShapeRecord(SShapeData* record, IQGLGraphicDoc* object);
    int32_t FindObjectIndex(IQGLGraphicDoc* group);
    CErrorAutoThrow FillGroupShape(SGroupData* group, IQGLGraphicDoc* object);
    CErrorAutoThrow FillPathShape(SPathData* path, IQGLGraphicDoc* object);

    // Text objects of a vector layer: the kind data of a text shape record,
    // one character's style, and the style elements' comparison and copy.
    CErrorAutoThrow FillTextShape(SShapeData* record, IQGLGraphicDoc* text);
    CErrorAutoThrow FillCharacterStyle(SCharStyle& style, int32_t& paragraph, IQGLGraphicDoc* character);
    static bool CharStyleEquals(const SCharStyle& a, const SCharStyle& b);
    // A deep copy: the destination holds its own dash and stop blocks.
    static CErrorAutoThrow CopyTextRun(SCharStyle& destination, const SCharStyle& source);
    // Releases the blocks a style (or a stroke-and-fill block) holds and clears their fields.
    static void ReleaseStyleBlocks(SCharStyle& style) noexcept;
    static void ReleaseStrokeFillBlocks(SStrokeFill& block) noexcept;
    // Points as the desktop's pixels, plus 0.5 (callers truncate).
    static double PointsToPixels(double value);

    // What the decision and the set-up left (for the layer side and tests).
    uint16_t WriteMode() const noexcept { return m_writeMode; }
    ECompositeMode CompositeMode() const noexcept { return m_compositeMode; }
    bool KeepsSixteenBits() const noexcept { return m_keep16Bits; }
    bool VectorExport() const noexcept { return m_vectorExport; }
    bool NewLayerList() const noexcept { return m_newLayerList != 0; }
    bool VersionFiveMarker() const noexcept { return m_version5Marker; }
    bool NewBlendModesAllowed() const noexcept { return m_newBlendModes; }
    ENativeFileVersion NativeFileVersion() const noexcept { return m_nativeFileVersion; }
    uint16_t NativeVersion() const noexcept { return m_encodeParms ? m_encodeParms->version : 0; }
    // The image record's header and grid/guide record; null before a set-up.
    const SGraphicAttributes* Header() const noexcept { return m_imageRecord ? &m_imageRecord->attributes : nullptr; }
    const SGridGuideInfo* GridGuides() const noexcept { return m_imageRecord ? &m_imageRecord->gridGuide : nullptr; }
    const CRowIteratorBands* Composite() const noexcept { return m_compositePointer; }
    const CRowIteratorBands& SeparateColour() const noexcept { return m_separateColour; }
    const CRowIteratorBands& SeparateAlpha() const noexcept { return m_separateAlpha; }

protected:
    class CWriteQuestions;
    void ChooseNativeMode(uint32_t features, uint32_t second, CWriteQuestions& questions);
    uint16_t LayeredModeFor(uint32_t features, uint32_t second, bool vectors, bool adjustments, bool checkGroups);
    void AskLayerQuestions(uint32_t features, CWriteQuestions& questions, bool groupQuestions);
    bool IsWritableGroup(IQGLGraphicDoc* group);
    bool OnlyVectorLayers();
    CErrorAutoThrow RemoveVectorLayers(IQGLGraphicDoc* copy);
    // The layer hand-out's own steps.
    CErrorAutoThrow FillMergedLayer(SLayerData& layer);
    CErrorAutoThrow FillLayerByType(SLayerData& layer, IQGLGraphicDoc* object);
    bool UsesFrameFiller(IQGLGraphicDoc* object);
    void MakeChildEnumerator();
    // Groups, frames and adjustments.
    void FillContainerRecord(SLayerData& layer, IQGLLayer* layerInterface, IQGLGraphicDoc* object, uint32_t kind);
    bool FillOldListPair(SLayerData& layer, IQGLGraphicDoc* group);
    CErrorAutoThrow FillRenderedAdjustment(SLayerData& layer, IQGLLayer* layerInterface, IQGLGraphicDoc* object);
    // A layer covering the canvas in normal blending at full opacity (merged image, rendered adjustment).
    static void FillCanvasLayerFields(SLayerData& layer, const RECT& canvas);
    // The colour and alpha of the last layer split; taken again once the module let them go.
    CRowIteratorBands m_splitColour;
    CRowIteratorBands m_splitAlpha;

    bool HasComposite() const noexcept { return m_compositePointer && m_compositePointer->IsAttached(); }
    bool IsFlatDocument();
    CErrorAutoThrow AllocateImageRecord();
    void ReleaseImageRecord() noexcept;
    void ReleaseGuideBlock() noexcept;
    CErrorAutoThrow ReadNativeVersion();
    CErrorAutoThrow MakeLayerEnumerator();
    CErrorAutoThrow FillHeader();
    CErrorAutoThrow FillGridGuides();
    CErrorAutoThrow PrepareComposite(bool& shortcut);
    bool TakeSingleLayer();
    bool HasExifBlock();
    bool HasDocumentRaster();
    CErrorAutoThrow FetchCompositeOnFirstUse();
    CErrorAutoThrow DropOpaqueAlphaBlock(QMMBlock& alphaDib);
    void DestroyEnumerator(IQGLEnumerator*& enumerator) noexcept;
    CErrorAutoThrow CollectResources();
    // The shapes' and resources' own steps.
    CErrorAutoThrow FillPaintSide(SShapePaint& paint, uint8_t& present, IQGLGraphicDoc* object,
                                  const struct SWritePaintProperties& ids);
    void FillGeometry(SStrokeFill& block, IQGLGraphicDoc* object);
    bool DeliversMaterials() const noexcept;
    CErrorAutoThrow FillShapeKind(SShapeData& record, IQGLGraphicDoc* object);
    int32_t OldListGroupIndex(IQGLGraphicDoc* group);

    // Members in the order of the conduit's record.
    uint32_t m_newLayerList = 1;
    ECompositeMode m_compositeMode = eCM_Composite;
    uint16_t m_writeMode = eGWM_Layered;
    bool m_askQuestions = true;
    bool m_compositeOwned = true;
    bool m_ownsGuideBlock = false;
    bool m_compositeWanted = true;
    bool m_vornelDataOnly = false;
    bool m_vornelGraphic = false;
    bool m_vectorExport = false;
    bool m_version5Marker = false;
    bool m_newBlendModes = false;
    bool m_keep16Bits = false;
    ENativeFileVersion m_nativeFileVersion = 3;
    IQGLGraphic* m_document = nullptr;
    CComPtr<IQGLGraphicDoc> m_documentObject;
    CComPtr<IQGLGraphicDoc> m_currentLayer;
    CComPtr<IQGLGraphicDoc> m_shapeSide;
    EQPixelFormat m_documentFormat = eQPF_Unknown;
    VQGLObjectFactory* m_factory = nullptr;
    IQGLEnumerator* m_layerEnumerator = nullptr;
    IQGLEnumerator* m_childEnumerator = nullptr;
    int32_t m_layerIndex = -1;
    int32_t m_shapeIndex = -1;
    int32_t m_shapeCounter = 0;
    int32_t m_childCount = 0;
    int32_t m_materialIndex = -1;
    int32_t m_namedResourceIndex = -1;
    int32_t m_namedRasterResourceIndex = -1;
    int32_t m_alphaChannelIndex = 0;
    CRowIteratorBands* m_compositePointer = nullptr;
    CRowIteratorBands m_composite;
    CRowIteratorBands m_thumbnail;
    CRowIteratorBands m_separateColour;
    CRowIteratorBands m_separateAlpha;
    // Counted: a record handed to the module keeps its own reference.
    QMMBlock m_paletteBlock;
    nexa::CMovableBlock m_imageRecordBlock;
    CFileFormat* m_writeList = nullptr;
    CStatusControl* m_statusControl = nullptr;
    SEncodeParms* m_encodeParms = nullptr;
    SImageInfo* m_imageRecord = nullptr;
    SThumbnailSpecs* m_thumbnailSpecs = nullptr;
    std::vector<IQGLGraphicDoc*> m_materials;
    std::vector<IQGLGraphicDoc*> m_namedResources;
    std::vector<IQGLGraphicDoc*> m_namedRasterResources;
    SColorSpecRGB m_colorSpec{};
    // The IPTC object lent by GetIptcInfo; it lives as long as the conduit.
    std::unique_ptr<CIPTC> m_iptc;
};
