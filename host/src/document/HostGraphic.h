// The host document: the top container of the layer tree and the
// document-wide state the layered conduits set and read.
#pragma once
#include "HostObject.h"

// Joins a node of the object tree with the document interface, so one object is both the root
// container and the holder of document-wide state. The tree itself is managed by CHostObject; this
// class adds size, format, resolution, channels, selection, merged image and encode settings
// through its setters and getters. BeginLoad and EndLoad bracket a load and drive IsLoading.
// Several notification methods merely count their calls, and the plain accessors near the end
// expose those counts. Objects in the smart pointer members stay alive as long as the document
// refers to them.
class CHostGraphic final : public CHostObject, public IQGLGraphic {
public:
    CHostGraphic();
    ~CHostGraphic() override;

    // Both bases declare these three methods, so they are overridden once and sent to CHostObject.
    // Whichever interface pointer a caller holds, a single reference count decides the object's
    // life.
    HRESULT QueryInterface(REFIID iid, void** out) override { return CHostObject::QueryInterface(iid, out); }
    ULONG AddRef() override { return CHostObject::AddRef(); }
    ULONG Release() override { return CHostObject::Release(); }

    CErrorAutoThrow GetObjectSet(IQGLGraphicDoc** out) override;

    bool IsLoading() override { return m_loading > 0; }
    CErrorAutoThrow BeginLoad() override;
    CErrorAutoThrow EndLoad() override;
    CErrorAutoThrow UpdateAfterLayers() override;
    CErrorAutoThrow SetMergedImage(const CRowIteratorBands* image) override;
    CErrorAutoThrow GetMergedImage(CRowIteratorBands* out) override;
    CErrorAutoThrow SetActiveLayer(IQGLGraphicDoc* layer) override;
    CErrorAutoThrow GetActiveLayer(IQGLGraphicDoc** out) override;
    CErrorAutoThrow PrepareShapesLibrary(int flags) override;
    CErrorAutoThrow SelectLayer(IQGLGraphicDoc* layer) override;
    int GetLayerCount(bool, bool, bool) override;
    CErrorAutoThrow LayersChanged() override;
    CErrorAutoThrow CreateDocumentObject(EQGLObjectType type, CRowIteratorBands* raster, const POINT* position, int,
                                         int, bool, IQGLGraphicDoc** out) override;
    CErrorAutoThrow GetCurrentContainer(IQGLGraphicDoc** out) override;
    CErrorAutoThrow RenderImage(CRowIteratorBands* out, bool, bool, bool* made, bool, bool) override;
    // True even for a selection without a raster, for which GetSelectionMask hands back a detached
    // image.
    bool HasSelection() override { return m_selection != nullptr; }
    CErrorAutoThrow GetSelectionMask(CRowIteratorBands* out, POINT* position) override;
    int GetWidth() override { return m_width; }
    int GetHeight() override { return m_height; }
    CErrorAutoThrow SetSize(int width, int height) override;
    // The right and bottom edges are exclusive: a size of 640 by 480 gives 0, 0, 640, 480. This
    // declaration would hide the base class's overloads of the same name, so the using line below
    // brings them back.
    RECT GetBounds() override { return RECT{0, 0, m_width, m_height}; }
    using CHostObject::GetBounds;
    CErrorAutoThrow SetPixelFormat(EQPixelFormat format) override;
    CQPixelFormat GetPixelFormat() override { return m_format; }
    CErrorAutoThrow SetResolution(const SQGLResolution* resolution) override;
    CErrorAutoThrow GetResolution(SQGLResolution* out) override;
    CErrorAutoThrow SetTransparentIndex(int32_t index) override;
    int32_t GetTransparentIndex() override { return m_transparentIndex; }
    CErrorAutoThrow AddAlphaChannel(IQGLGraphicDoc* channel, int position) override;
    CErrorAutoThrow GetAlphaChannel(int index, IQGLGraphicDoc** out) override;
    // Valid indexes for GetAlphaChannel run from 0 to one less than this.
    int GetAlphaChannelCount() override { return int(m_alphaChannels.size()); }
    CErrorAutoThrow GetResourceCollection(IQGLGraphicDoc** out) override;
    // Reports only a stored image. A false answer says nothing about whether RenderImage could
    // produce one.
    bool HasMergedImage(bool, bool) override { return m_merged.IsAttached(); }
    bool NeedsFormatCheck(bool, bool) override { return false; }
    CErrorAutoThrow SetMultiLayer(bool multiLayer) override;
    bool IsMultiLayer() override { return m_multiLayer; }
    CErrorAutoThrow SetEncodeParms(const SEncodeParms* parms) override;
    CErrorAutoThrow GetEncodeParms(SEncodeParms* out) override;
    CErrorAutoThrow GetGrid(IQGLGrid** out) override;
    CErrorAutoThrow GetGuides(IQGLGuides** out) override;
    CErrorAutoThrow NotifyOpened() override;
    CErrorAutoThrow GetPalette(const RGBQUAD** entries, int* count) override;
    bool IsFlat(int, bool) override;
    bool HasOpaqueBackground(int, bool) override;
    int GetTopLayerCount() override;
    bool HasDocumentExtras() override { return m_extras; }
    CErrorAutoThrow ProduceMergedImage(CRowIteratorBands* out, bool* produced, bool) override;
    CErrorAutoThrow CopyObject(IQGLGraphicDoc** out) override;
    CErrorAutoThrow GetSelection(IQGLGraphicDoc** out, bool) override { return ShareOut<IQGLGraphicDoc>(m_selection, out); }

    // Set by the host application (and tests): the indexed palette and the extras answer.
    void SetDocumentPalette(const RGBQUAD* entries, int count);
    void SetDocumentExtras(bool extras) { m_extras = extras; }

    int UpdatesAfterLayers() const { return m_updatesAfterLayers; }
    int LayerChanges() const { return m_layerChanges; }
    int OpenedNotices() const { return m_openedNotices; }
    // The pointer is borrowed; a caller that keeps it must add its own reference.
    IQGLGraphicDoc* SelectedLayer() const { return m_selected; }

protected:
    void* Answer(REFIID iid) override;

private:
    // The number of BeginLoad calls not yet matched by EndLoad. It can't go negative, because
    // EndLoad refuses at zero.
    int m_loading = 0;
    int m_width = 0;
    int m_height = 0;
    EQPixelFormat m_format = eQPF_Unknown;
    // Zero until SetResolution runs, which also writes the matching property on the object.
    SQGLResolution m_resolution{0.0, 0, 0};
    // Starts at -1, and SetTransparentIndex stores any index without checking it against the
    // palette.
    int32_t m_transparentIndex = -1;
    // The attached state itself marks whether there is an image, so no separate flag has to be
    // kept in step.
    CRowIteratorBands m_merged;
    CComPtr<IQGLGraphicDoc> m_active;
    CComPtr<IQGLGraphicDoc> m_selected;
    // CreateDocumentObject stores the selection here without adding it to the children, so walks
    // over the tree don't meet it.
    CComPtr<IQGLGraphicDoc> m_selection;
    // The position in this list is the channel index, so an insertion changes the index of each
    // channel behind it.
    std::vector<CComPtr<IQGLGraphicDoc>> m_alphaChannels;
    // This and the next three members are filled by the constructor, so the getters have something
    // to share from the start.
    CComPtr<IQGLGraphicDoc> m_resources;
    CComPtr<IQGLGraphicDoc> m_objectSet;
    CComPtr<IQGLGrid> m_grid;
    CComPtr<IQGLGuides> m_guides;
    // Has no initialiser here because the constructor body sets it up first. Change it through
    // EncodeParmsCopy, as SetEncodeParms does, and not by plain assignment.
    SEncodeParms m_parms;
    bool m_multiLayer = false;
    bool m_extras = false;
    std::vector<RGBQUAD> m_palette;
    // This and the two counters below record calls only; the notification methods that raise them
    // change nothing else in the document.
    int m_updatesAfterLayers = 0;
    int m_layerChanges = 0;
    int m_openedNotices = 0;
};

// Flattens the document's visible layers into a 32-bit image with coverage.
CErrorAutoThrow RenderHostDocument(CHostGraphic& document, CRowIteratorBands& out);
