// A graphic write conduit made ready for the layer hand-out on a host
// document directly, with the state a set-up leaves (version, layer list,
// blend modes, write mode, 16-bit keeping), so the hand-out is tried on its
// own and under states no set-up reaches. Shared by the tests, the fuzz
// target and the benchmark.
#pragma once
#include "conduits/graphicwrite/GraphicWriteConduit.h"
#include "requests/support/OperationGuard.h"

class CLayerReadyConduit final : public CGraphicWriteConduit {
public:
    struct SState {
        uint16_t nativeVersion = 15;  // the parameters' field
        ENativeFileVersion fileVersion = 11;
        bool newLayerList = true;
        bool newBlendModes = true;
        uint16_t writeMode = eGWM_Layered;
        bool keep16Bits = false;
        bool version5Marker = false;
    };

    // 101 without a document that answers the object interface.
    CErrorAutoThrow Ready(IQGLGraphic* document, VQGLObjectFactory* factory, SEncodeParms* parms, const SState& state) {
        m_document = document;
        m_documentObject = CComQIPtr<IQGLGraphicDoc>(document);
        m_factory = factory;
        m_encodeParms = parms;
        if (!document || !m_documentObject || !factory || !parms) return QERR::InvalidArgument;
        m_shapeSide.Release();
        nexa::Quietly([&] { m_documentObject->GetObjectSet(m_shapeSide.Slot()).Take(); });
        parms->version = state.nativeVersion;
        m_nativeFileVersion = state.fileVersion;
        m_newLayerList = state.newLayerList ? 1 : 0;
        m_newBlendModes = state.newBlendModes;
        m_writeMode = state.writeMode;
        m_keep16Bits = state.keep16Bits;
        m_version5Marker = state.version5Marker;
        if (CErrorAutoThrow made = AllocateImageRecord(); made.IsError()) return made;
        m_imageRecord->attributes.width = document->GetWidth();
        m_imageRecord->attributes.height = document->GetHeight();
        DestroyEnumerator(m_layerEnumerator);
        IQGLEnumerator* layers = nullptr;
        CErrorAutoThrow made = factory->CreateEnumerator(&layers, m_documentObject, kQGLEnumerateLayers, 0, 0, true);
        m_layerEnumerator = layers;
        return made;
    }
    // The composite merged writing hands out, shared with `image`.
    void SetComposite(const CRowIteratorBands& image) {
        m_composite = image;
        m_compositePointer = &m_composite;
    }
    // The document's resources, as a layered preparation collects them.
    CErrorAutoThrow Collect() { return CollectResources(); }
    IQGLGraphicDoc* CurrentLayer() const { return m_currentLayer; }
    int LayerIndex() const { return m_layerIndex; }
    int ChildCount() const { return m_childCount; }
};
