// CGraphicReadConduit: the conduit through which a format module delivers a
// layered file into the host's document model: document records, the
// composite, layers of every kind, extra alpha channels and a selection,
// vector objects with their paints, and the shared resources they use.
//
// One request: construct on the stack, one set-up, the module's callbacks,
// Finish, Reset on some roads, destruction. Never shared between threads.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>
#include "ColorSpec.h"
#include "ConduitRasterRecords.h"
#include "EncodeParms.h"
#include "ImageInfo.h"
#include "OpenOptions.h"
#include "QGLDocument.h"
#include "QGLModel.h"
#include "afxcoll.h"
#include "atlbase.h"
#include "conduits/VConduit.h"

// A missing face and the face put in its place.
struct SFontSubstitution {
    CString missing;
    CString replacement;
};

class CGraphicReadConduit : public VConduit {
public:
    CGraphicReadConduit() noexcept;
    ~CGraphicReadConduit() override;

    // Set-ups: 101 for missing or malformed arguments; 148 for a document
    // without its object interface.
    CErrorAutoThrow SetUpForGraphic(SEncodeParms* parms, IQGLGraphic* document, VQGLObjectFactory* objects,
                                    VQGLPropertyFactory* properties, VQGLValueFactory* values, bool alpha, bool silent);
    CErrorAutoThrow SetUpForShapesLibrary(SEncodeParms* parms, IQGLGraphic* document, VQGLObjectFactory* objects,
                                          VQGLPropertyFactory* properties, VQGLValueFactory* values);
    CErrorAutoThrow SetUpForThumbnail(SEncodeParms* parms, CRowIteratorBands* thumbnail, SThumbnailSpecs* specs,
                                      SImageInfo* info, VQGLObjectFactory* objects, VQGLPropertyFactory* properties,
                                      VQGLValueFactory* values);
    CErrorAutoThrow SetUpForVersionQuery(SEncodeParms* parms);
    CErrorAutoThrow SetUp(SEncodeParms* parms, SImageInfo* info, CRowIteratorBands* thumbnail, IQGLGraphic* document,
                          bool alpha, bool silent, SThumbnailSpecs* specs);
    CErrorAutoThrow CreateOwnDocument();

#define NEXA_GRAPHICREAD_OPERATION(index, name, result, params) result name params override;
    NEXA_CONDUIT_OPERATIONS(NEXA_GRAPHICREAD_OPERATION)
#undef NEXA_GRAPHICREAD_OPERATION

    // Completes the document, makes the thumbnail, cleans up. Always 0.
    virtual CErrorAutoThrow Finish();
    void Reset() noexcept;
    bool HasDocumentAndFactories() const noexcept;

    // The native level the file's version maps to (3 until told).
    int32_t NativeVersionLevel() const noexcept { return m_nativeLevel; }
    bool ModernLayers() const noexcept { return m_modernLayers; }
    void SetFontListLanguage(uint32_t language) noexcept { m_fontListLanguage = language; }

    // The thumbnail rule: 0, or 603 when no thumbnail could be made.
    CErrorAutoThrow MakeThumbnailResult(CRowIteratorBands* target, CRowIteratorBands* source, SThumbnailSpecs* specs);

    // Text (text/). Fills a text object made for a shape of kind 1 from the
    // record's text part: 101 for a malformed part or missing objects, 148
    // for an object without the text interface, 100 when the user cancels a
    // face replacement.
    CErrorAutoThrow CreateTextObject(IQGLGraphicDoc* text, const STextData& data);
    // One character style onto the character template.
    CErrorAutoThrow CreateTextExCharStyleProperties(const SCharStyle& style, const int32_t* lineValue,
                                                    IQGLGraphicDoc* characterTemplate);
    // The faces of a text and of its characters against the installed ones.
    CErrorAutoThrow ResolveFonts(IQGLGraphicDoc* text);
    // The face to use for `face`; sets it on the object when it differs. 100 on Cancel.
    CErrorAutoThrow ReplaceMissingFont(const CString& face, IQGLGraphicDoc* object, CString& replacement);
    // Fits the texts of a finished vector layer to their paths (levels below 2).
    CErrorAutoThrow PostProcessTextObjects(IQGLGraphicDoc* layer);
    // A style's tracking below level 3: thousandths of an em (176) and whole ems (188).
    CErrorAutoThrow PixelsToEms7(const SCharStyle& style, int32_t& thousandths, double& ems);

    // Installed face names, rebuilt for every text object; and the faces put
    // in place of missing ones within one text object. Module-wide.
    static CStringArray sm_astrInstalledFonts;
    static std::vector<std::unique_ptr<SFontSubstitution>> sm_apFontSubstitutions;

private:
    enum EModeFlags : uint32_t {
        kHasImageInfo = 1,
        kHasThumbnailTarget = 2,
        kCallerDocument = 8,
        kWantsAlphaChannels = 16,
    };
    struct SGroupCount {
        uint32_t added;
        uint32_t expected;
    };
    struct STextPathLink {
        uint32_t number;
        CComPtr<IQGLGraphicDoc> text;
    };
    struct SResourceEntry {
        bool used;
        CComPtr<IQGLGraphicDoc> object;
    };

    bool Has(uint32_t flag) const noexcept { return (m_modeFlags & flag) != 0; }
    SImageInfo* Info() const noexcept { return Has(kHasImageInfo) ? m_imageInfo : nullptr; }
    bool HasDocumentObjects() const noexcept;
    void KeepFactories(VQGLObjectFactory* objects, VQGLPropertyFactory* properties, VQGLValueFactory* values) noexcept;
    void Cleanup() noexcept;
    bool IsPngWithAlphaOption() const noexcept;
    CErrorAutoThrow KeepCompositeAlpha();

    // Finish's steps.
    CErrorAutoThrow ApplyTransparentColor();
    CErrorAutoThrow SelectActiveLayer();
    CErrorAutoThrow ClampLayerReferences();
    CErrorAutoThrow LinkTextToPaths();
    CErrorAutoThrow RemoveUnusedResources();

    // Layers.
    CErrorAutoThrow AddLayerRecord(SLayerData& layer);
    CErrorAutoThrow CreateLayerObject(SLayerData& layer, CComPtr<IQGLGraphicDoc>& out);
    CErrorAutoThrow CreateLayerWithMask(SLayerData& layer, CComPtr<IQGLGraphicDoc>& out);
    void CountGroupChild();
    CErrorAutoThrow FillRasterLayer(SLayerData& layer, IQGLGraphicDoc* object);
    CErrorAutoThrow FillLayerKind2(SLayerData& layer, IQGLGraphicDoc* object);
    CErrorAutoThrow FillLayerKind3(SLayerData& layer, IQGLGraphicDoc* object);
    CErrorAutoThrow FillAdjustmentLayer(SLayerData& layer, IQGLGraphicDoc* object);
    CErrorAutoThrow FillGroupLayer(SLayerData& layer, IQGLGraphicDoc* object);
    CErrorAutoThrow FillMaskLayer(SLayerData& layer, IQGLGraphicDoc* object, bool embedded);
    CErrorAutoThrow FillLayerKind7(SLayerData& layer, IQGLGraphicDoc* object);
    CErrorAutoThrow FillLayerKind8(SLayerData& layer, IQGLGraphicDoc* object);
    CErrorAutoThrow FillLayerNames(const SLayerData& layer, IQGLLayer* layerInterface, IQGLGraphicDoc* object);
    CErrorAutoThrow FillLayerPixels(const SLayerData& layer, IQGLLayer* layerInterface);
    CErrorAutoThrow FillLayerBlending(const SLayerData& layer, IQGLLayer* layerInterface, IQGLGraphicDoc* object);
    CErrorAutoThrow FillLayerBase(const SLayerData& layer, IQGLLayer* layerInterface, IQGLGraphicDoc* object);
    CErrorAutoThrow FillLayerStyles(uint16_t version, const SLayerData& layer, IQGLLayer* layerInterface);
    CErrorAutoThrow FillLayerKind7Data(SLayerData& layer, IQGLLayer* layerInterface, IQGLGraphicDoc* object);
    CErrorAutoThrow FillKind2Raster(const SLayerData& layer, IQGLLayer* layerInterface);
    CErrorAutoThrow ApplyAdjustmentSettings(SLayerData& layer, IQGLGraphicDoc* object);
    CErrorAutoThrow SetGreyLayerRaster(IQGLLayer* layerInterface, const CRowIteratorBands& raster, LONG x, LONG y);
    void SetMaskOptionUnlessMasked(const SLayerData& layer, IQGLLayer* layerInterface);

    // Raster layers without a layer record.
    CErrorAutoThrow CreateRasterLayerFromComposite(const CRowIteratorBands& image, const CRowIteratorBands& alpha);
    CString MakeRasterLayerName(bool noAlpha);
    CErrorAutoThrow DeliverRasterLayer(QMMBlock* dib, QMMBlock* alphaBlock, const CRowIteratorBands* image);
    CErrorAutoThrow DeliverAlphaChannel(SAlphaChannelData& channel);

    // Vector objects, their paints and line ends, shared resources.
    CErrorAutoThrow AddShapeRecord(SShapeData& shape);
    void CountShapeGroupChild(uint32_t kind, uint32_t expectedChildren, IQGLGraphicDoc* object);
    CErrorAutoThrow CreateShapeObject(uint32_t kind, CComPtr<IQGLGraphicDoc>& out);
    CErrorAutoThrow FillShapeObject(SShapeData& shape, IQGLGraphicDoc* object);
    CErrorAutoThrow SetPathGeometry(const SPathData& path, IQGLGraphicDoc* object);
    CErrorAutoThrow SetBoxGeometry(const SStrokeFill& area, IQGLGraphicDoc* object);
    CErrorAutoThrow SetCornerBoxGeometry(const SStrokeFill& area, IQGLGraphicDoc* object);
    CErrorAutoThrow SetCentredShapeGeometry(const SPathData& path, IQGLGraphicDoc* object);
    CErrorAutoThrow SetShapeTransform(const SPathData& path, IQGLGraphicDoc* object);
    CErrorAutoThrow AddOutlinePath(const SPathData& path, IQGLGraphicDoc* object, bool withPoints, double shift);
    CErrorAutoThrow SetStrokeAndFill(const SStrokeFill& area, IQGLGraphicDoc* object);
    CErrorAutoThrow SetPaintProperties(const SShapePaint& paint, bool has, bool isStroke, IQGLGraphicDoc* object);
    CErrorAutoThrow SetLineEnds(const SStrokeFill& area, CComPtr<IQGLGraphicDoc>& holder);
    CErrorAutoThrow CreateLineEnd(const SLineEnd& end, EQGLPropertyId id, IQGLGraphicDoc* holder);
    CErrorAutoThrow CreateMaterial(const SShapePaint& paint, CComPtr<IQGLGraphicDoc>& out);
    CErrorAutoThrow BuildPaint(const SGradientPaint& gradient, CComPtr<IQGLGraphicDoc>& out);
    CErrorAutoThrow FindVectorObjectByIndex(int32_t index, CComPtr<IQGLGraphicDoc>& out);
    void InsertResource(IQGLGraphicDoc* object);
    CErrorAutoThrow AddNamedRaster(EQGLObjectType type, const char (&name)[513], CRowIteratorBands* raster,
                                   std::vector<SResourceEntry>& table);

    uint16_t NativeVersion() const noexcept { return m_encodeParms ? m_encodeParms->version : 0; }
    uint16_t PaletteColours(RGBQUAD* entries) const noexcept;

    uint32_t m_modeFlags = 0;
    bool m_shapesLibrary = false;
    bool m_compositeIsTarget = true;
    bool m_ownDocument = false;
    bool m_separateAlpha = false;
    bool m_modernLayers = true;
    int32_t m_nativeLevel = 3;
    bool m_silent = false;
    CRowIteratorBands m_composite;
    CRowIteratorBands m_compositeAlpha;
    CRowIteratorBands* m_rasterTarget = nullptr;
    CRowIteratorBands* m_thumbnailTarget = nullptr;
    uint32_t m_materialCounter = 0;
    CComPtr<IQGLGraphic> m_document;
    CComPtr<IQGLGraphicDoc> m_documentObject;
    CComPtr<IQGLGraphicDoc> m_resources;
    CComPtr<IQGLGraphicDoc> m_currentLayer;
    CComPtr<IQGLGraphicDoc> m_currentContainer;
    CComPtr<IQGLGraphicDoc> m_currentShapeContainer;
    uint32_t m_activeLayer = 0;
    int32_t m_transparentColour = -1;
    SEncodeParms* m_encodeParms = nullptr;
    SOpenOptions* m_openOptions = nullptr;
    SImageInfo* m_imageInfo = nullptr;
    SThumbnailSpecs* m_thumbnailSpecs = nullptr;
    SPaletteData m_palette{};
    VQGLObjectFactory* m_objects = nullptr;
    VQGLPropertyFactory* m_properties = nullptr;
    VQGLValueFactory* m_values = nullptr;
    std::deque<SGroupCount> m_layerGroups;
    std::deque<SGroupCount> m_shapeGroups;
    std::vector<STextPathLink> m_textPathLinks;
    std::vector<SResourceEntry> m_gradients;
    std::vector<SResourceEntry> m_textures;
    std::vector<SResourceEntry> m_patterns;
    SColorSpecRGB m_colorSpec{};
    uint32_t m_fontListLanguage = 0;
    uint32_t m_savedCodePage = 0;
};
