// The host document's own state and its counted load brackets.
#include "HostGraphic.h"
#include <vector>

namespace {
constexpr EQGLPropertyId kHostResolutionProperty = 166;
}  // namespace

CHostGraphic::CHostGraphic() : CHostObject(eQOT_Document) {
    // Must come before any EncodeParmsCopy into m_parms, and pairs with EncodeParmsRelease in the
    // destructor.
    EncodeParmsInit(m_parms);
    m_resources = new CHostObject(eQOT_ResourceCollection);
    m_objectSet = NewHostObject(eQOT_ObjectSet);
    m_grid = NewHostGrid();
    m_guides = NewHostGuides();
}

CHostGraphic::~CHostGraphic() {
    EncodeParmsRelease(m_parms);
    // The active and selected layers are in the tree; let them go before it does.
    m_active = nullptr;
    m_selected = nullptr;
    // Called in the destructor body, while the remaining members and the base are still whole.
    ReleaseChildrenIteratively();
}

void* CHostGraphic::Answer(REFIID iid) {
    // The cast matters because the result is a void pointer: with two bases, the IQGLGraphic part
    // need not start at the same address as the object.
    if (iid == IID_IQGLGraphic) return static_cast<IQGLGraphic*>(this);
    return CHostObject::Answer(iid);
}

CErrorAutoThrow CHostGraphic::GetObjectSet(IQGLGraphicDoc** out) { return ShareOut<IQGLGraphicDoc>(m_objectSet, out); }

CErrorAutoThrow CHostGraphic::BeginLoad() {
    // Loads are counted, so they can nest: after two BeginLoad calls and one EndLoad, IsLoading is
    // still true.
    ++m_loading;
    HostModelCounters().loadsBegun.fetch_add(1);
    return QERR::Success;
}

CErrorAutoThrow CHostGraphic::EndLoad() {
    // Refusing here keeps the count from going below zero, which would make a later BeginLoad look
    // closed.
    if (m_loading == 0) return QERR::InvalidArgument;  // no load is open
    --m_loading;
    HostModelCounters().loadsEnded.fetch_add(1);
    return QERR::Success;
}

CErrorAutoThrow CHostGraphic::UpdateAfterLayers() {
    ++m_updatesAfterLayers;
    return QERR::Success;
}

CErrorAutoThrow CHostGraphic::SetMergedImage(const CRowIteratorBands* image) {
    // Both cases drop the stored image, but they report differently: an unattached image is a
    // valid way to clear it, while a null pointer is an error.
    if (!image || !image->IsAttached()) {
        m_merged.Detach();
        return image ? QERR::Success : QERR::InvalidArgument;
    }
    // The work is done on a local object first, so if OwnCopy fails the previous merged image is
    // still in place.
    CRowIteratorBands copy(*image);
    CErrorAutoThrow owned = copy.OwnCopy();
    if (owned.IsError()) return owned;
    m_merged = copy;
    return QERR::Success;
}

CErrorAutoThrow CHostGraphic::GetMergedImage(CRowIteratorBands* out) {
    if (!out) return QERR::InvalidArgument;
    // Having no merged image is not an error. The output is detached, and the caller has to test
    // IsAttached.
    if (m_merged.IsAttached()) *out = m_merged;
    else out->Detach();
    return QERR::Success;
}

CErrorAutoThrow CHostGraphic::SetActiveLayer(IQGLGraphicDoc* layer) {
    // The layer isn't checked against the tree, and null clears the choice. The reference held
    // here keeps the layer alive even if it is taken out of the tree.
    m_active = layer;
    return QERR::Success;
}

CErrorAutoThrow CHostGraphic::GetActiveLayer(IQGLGraphicDoc** out) { return ShareOut<IQGLGraphicDoc>(m_active, out); }

CErrorAutoThrow CHostGraphic::PrepareShapesLibrary(int) { return QERR::Success; }

CErrorAutoThrow CHostGraphic::SelectLayer(IQGLGraphicDoc* layer) {
    m_selected = layer;
    return QERR::Success;
}

int CHostGraphic::GetLayerCount(bool, bool, bool) {
    int count = 0;
    // The walk starts at the document, which is not counted itself; only children are tested.
    std::vector<const CHostObject*> pending{this};
    while (!pending.empty()) {
        const CHostObject* object = pending.back();
        pending.pop_back();
        for (int i = 0; i < object->KeptChildCount(); ++i) {
            CHostObject* child = object->ChildAt(i);
            if (!child) continue;
            // Children that aren't layers are not counted but are still searched, unlike in the
            // enumerator's walk. A layer holding two others, next to a plain layer, gives 4. The
            // sibling order has no effect on a count, so no reverse push is needed.
            if (child->IsLayerObject()) ++count;
            pending.push_back(child);
        }
    }
    return count;
}

CErrorAutoThrow CHostGraphic::LayersChanged() {
    ++m_layerChanges;
    return QERR::Success;
}

CErrorAutoThrow CHostGraphic::CreateDocumentObject(EQGLObjectType type, CRowIteratorBands* raster,
                                                   const POINT* position, int, int, bool, IQGLGraphicDoc** out) {
    // Ownership of the raster passes to this call at once, so a refused request deletes it too.
    // The caller must not free or use it afterwards.
    std::unique_ptr<CRowIteratorBands> owned(raster);
    if (out) *out = nullptr;
    // Selections are the one type made here, and they need an attached raster.
    if (type != eQOT_Selection || !out || !owned || !owned->IsAttached()) return QERR::InvalidArgument;
    auto* selection = new CHostObject(eQOT_Selection);
    // Holds a reference during the set-up below, so that a passing AddRef and Release pair can't
    // destroy the new object.
    CComPtr<IQGLGraphicDoc> keep(static_cast<IQGLGraphicDoc*>(selection));
    // release gives up the pointer, so from here on owned is empty and no longer deletes the
    // raster.
    selection->SetRaster(owned.release()).Take();
    // Without a position the selection sits at the document's top left corner.
    const POINT origin{0, 0};
    selection->SetOffset(position ? position : &origin, 0).Take();
    selection->BeginChange().Take();  // the reader ends it once the selection is named
    // Stored only after the raster and offset are set, so the document's earlier selection stays
    // in place until then.
    m_selection = keep;
    return ShareOut<IQGLGraphicDoc>(keep, out);
}

CErrorAutoThrow CHostGraphic::GetCurrentContainer(IQGLGraphicDoc** out) {
    return ShareOut<IQGLGraphicDoc>(static_cast<IQGLGraphicDoc*>(this), out);
}

CErrorAutoThrow CHostGraphic::RenderImage(CRowIteratorBands* out, bool, bool, bool* made, bool, bool) {
    // Cleared first, so that each failing return leaves it false.
    if (made) *made = false;
    if (!out) return QERR::InvalidArgument;
    CErrorAutoThrow rendered = RenderHostDocument(*this, *out);
    if (rendered.IsError()) return rendered;
    // Success alone doesn't promise an image; made tells whether the output is really attached.
    if (made) *made = out->IsAttached();
    return QERR::Success;
}

CErrorAutoThrow CHostGraphic::GetSelectionMask(CRowIteratorBands* out, POINT* position) {
    if (!out) return QERR::InvalidArgument;
    CHostObject* selection = From(m_selection.p);
    // A missing selection and one without a raster are treated alike: the output is detached, the
    // result is Success, and position is left unwritten.
    if (!selection || !selection->Raster()) {
        out->Detach();
        return QERR::Success;
    }
    *out = *selection->Raster();
    if (position) *position = selection->GetOffset();
    return QERR::Success;
}

CErrorAutoThrow CHostGraphic::SetSize(int width, int height) {
    // Zero is allowed, and a refused size leaves both old values as they were.
    if (width < 0 || height < 0) return QERR::InvalidArgument;
    m_width = width;
    m_height = height;
    return QERR::Success;
}

CErrorAutoThrow CHostGraphic::SetPixelFormat(EQPixelFormat format) {
    // The unknown format is let through ahead of the validity test, so a document can be put back
    // to its initial state.
    if (format != eQPF_Unknown && !CQPixelFormat(format).IsValid()) return QERR::InvalidArgument;
    m_format = format;
    return QERR::Success;
}

CErrorAutoThrow CHostGraphic::SetResolution(const SQGLResolution* resolution) {
    if (!resolution) return QERR::InvalidArgument;
    // The value is kept twice, here for GetResolution and in the property below, so both must
    // change together.
    m_resolution = *resolution;
    // The document's resolution property tells texts their point size.
    CComPtr<IQGLValue> value;
    ObtainValue(kHostResolutionProperty, eQVT_Resolution, value.Slot(), 0).Take();
    // If the value doesn't offer this interface the property is left alone, and the call still
    // succeeds with m_resolution set.
    if (CComQIPtr<IQGLValue17> typed{value.p}) typed->Set(*resolution).Take();
    return QERR::Success;
}

CErrorAutoThrow CHostGraphic::GetResolution(SQGLResolution* out) {
    if (!out) return QERR::InvalidArgument;
    *out = m_resolution;
    return QERR::Success;
}

CErrorAutoThrow CHostGraphic::SetTransparentIndex(int32_t index) {
    m_transparentIndex = index;
    return QERR::Success;
}

CErrorAutoThrow CHostGraphic::AddAlphaChannel(IQGLGraphicDoc* channel, int position) {
    if (!channel) return QERR::InvalidArgument;
    // A negative position or one past the end appends. With two channels, -1 and 5 both give index
    // 2, while 0 inserts in front and moves the others up by one.
    const size_t at = position < 0 || size_t(position) > m_alphaChannels.size() ? m_alphaChannels.size()
                                                                               : size_t(position);
    m_alphaChannels.insert(m_alphaChannels.begin() + ptrdiff_t(at), CComPtr<IQGLGraphicDoc>(channel));
    return QERR::Success;
}

CErrorAutoThrow CHostGraphic::GetAlphaChannel(int index, IQGLGraphicDoc** out) {
    if (!out) return QERR::InvalidArgument;
    *out = nullptr;
    // The output is already null at this point, so a bad index leaves no old pointer behind.
    if (index < 0 || index >= GetAlphaChannelCount()) return QERR::InvalidArgument;
    return ShareOut<IQGLGraphicDoc>(m_alphaChannels[size_t(index)], out);
}

CErrorAutoThrow CHostGraphic::GetResourceCollection(IQGLGraphicDoc** out) {
    return ShareOut<IQGLGraphicDoc>(m_resources, out);
}

CErrorAutoThrow CHostGraphic::SetMultiLayer(bool multiLayer) {
    m_multiLayer = multiLayer;
    return QERR::Success;
}

CErrorAutoThrow CHostGraphic::SetEncodeParms(const SEncodeParms* parms) {
    // The size field must be filled in by the caller; any other size is refused before the copy
    // reads the structure.
    if (!parms || parms->size != SEncodeParms::kSize) return QERR::InvalidArgument;
    EncodeParmsCopy(m_parms, *parms);
    return QERR::Success;
}

CErrorAutoThrow CHostGraphic::GetEncodeParms(SEncodeParms* out) {
    // The output's size is read too, so the caller must set up the structure before asking for the
    // values.
    if (!out || out->size != SEncodeParms::kSize) return QERR::InvalidArgument;
    EncodeParmsCopy(*out, m_parms);
    return QERR::Success;
}

CErrorAutoThrow CHostGraphic::GetGrid(IQGLGrid** out) { return ShareOut<IQGLGrid>(m_grid, out); }
CErrorAutoThrow CHostGraphic::GetGuides(IQGLGuides** out) { return ShareOut<IQGLGuides>(m_guides, out); }

CErrorAutoThrow CHostGraphic::NotifyOpened() {
    ++m_openedNotices;
    return QERR::Success;
}
