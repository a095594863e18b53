// The graphic read conduit's set-ups (graphic, shapes library, thumbnail,
// version query), the common set-up they share, and the document the
// conduit makes itself when the caller gives none.
#include "GraphicReadSteps.h"

using namespace graphicread;

namespace {

// Prepares the conduit for one read. Each public set-up checks its arguments and calls SetUp,
// which stores the targets, rebuilds the mode flags and empties what an earlier read collected, so
// a conduit can be used again. With a caller's document SetUp ties the conduit to it. Otherwise
// CreateOwnDocument makes one, at once for a thumbnail, or later when the image header arrives.
constexpr EQGLPropertyId kPropResolution = 166;

bool IsThumbnailDepth(uint16_t bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 24; }

// A thumbnail needs sizes above 0; below 24 bits also the hook's buffer and palette.
bool AreUsableSpecs(const SThumbnailSpecs& specs) {
    const SDibSpecs& dib = specs.dib;
    if (dib.width <= 0 || dib.height <= 0 || !IsThumbnailDepth(dib.bitsPerPixel)) return false;
    // An 8-bit thumbnail of 64 x 64 is refused if the buffer or the palette is missing, while one
    // of 24 bits needs neither. Other depths, such as 32, have already been refused above.
    return dib.bitsPerPixel == 24 || (specs.imageBuffer && specs.palette);
}

bool IsSizedParms(const SEncodeParms* parms) { return parms && parms->size == SEncodeParms::kSize; }

}  // namespace

void CGraphicReadConduit::KeepFactories(VQGLObjectFactory* objects, VQGLPropertyFactory* properties,
                                        VQGLValueFactory* values) noexcept {
    m_objects = objects;
    m_properties = properties;
    m_values = values;
}

CErrorAutoThrow CGraphicReadConduit::SetUpForGraphic(SEncodeParms* parms, IQGLGraphic* document,
                                                     VQGLObjectFactory* objects, VQGLPropertyFactory* properties,
                                                     VQGLValueFactory* values, bool alpha, bool silent) {
    if (!IsSizedParms(parms) || !document || !objects || !properties || !values) return QERR::InvalidArgument;
    // Kept only after the check, so a refused call leaves the earlier factories in place.
    KeepFactories(objects, properties, values);
    m_shapesLibrary = false;
    return SetUp(parms, nullptr, nullptr, document, alpha, silent, nullptr);
}

CErrorAutoThrow CGraphicReadConduit::SetUpForShapesLibrary(SEncodeParms* parms, IQGLGraphic* document,
                                                           VQGLObjectFactory* objects,
                                                           VQGLPropertyFactory* properties, VQGLValueFactory* values) {
    if (!IsSizedParms(parms) || !document || !objects || !properties || !values) return QERR::InvalidArgument;
    KeepFactories(objects, properties, values);
    m_shapesLibrary = true;
    return SetUp(parms, nullptr, nullptr, document, false, false, nullptr);
}

// A thumbnail request asks no questions: its read runs silent.
CErrorAutoThrow CGraphicReadConduit::SetUpForThumbnail(SEncodeParms* parms, CRowIteratorBands* thumbnail,
                                                       SThumbnailSpecs* specs, SImageInfo* info,
                                                       VQGLObjectFactory* objects, VQGLPropertyFactory* properties,
                                                       VQGLValueFactory* values) {
    if (!IsSizedParms(parms) || !thumbnail) return QERR::InvalidArgument;
    // The factories are not checked here. A null object factory shows up in CreateOwnDocument,
    // which then returns InvalidArgument.
    KeepFactories(objects, properties, values);
    CErrorAutoThrow rc = SetUp(parms, info, thumbnail, nullptr, false, true, specs);
    if (rc.IsError()) return rc;
    // SetUp has just let go of any earlier document, so this makes a new one.
    return CreateOwnDocument();
}

CErrorAutoThrow CGraphicReadConduit::SetUpForVersionQuery(SEncodeParms* parms) {
    if (!IsSizedParms(parms)) return QERR::InvalidArgument;
    // No factories are taken and no document is made; the module only gets the parameters to fill.
    return SetUp(parms, nullptr, nullptr, nullptr, false, false, nullptr);
}

CErrorAutoThrow CGraphicReadConduit::SetUp(SEncodeParms* parms, SImageInfo* info, CRowIteratorBands* thumbnail,
                                           IQGLGraphic* document, bool alpha, bool silent, SThumbnailSpecs* specs) {
    // Both checks stand before the first assignment, so a refused request leaves the previous
    // state whole.
    if (thumbnail && !specs) return QERR::InvalidArgument;
    if (specs && !AreUsableSpecs(*specs)) return QERR::InvalidArgument;
    return Guard([&]() -> CErrorAutoThrow {
        m_silent = silent;
        m_encodeParms = parms;
        m_thumbnailSpecs = specs;
        m_thumbnailTarget = thumbnail;
        m_imageInfo = info;
        // The flags start from zero, so a mode of an earlier read cannot carry over into this one.
        m_modeFlags = 0;
        if (thumbnail) {
            // The caller's raster is emptied first, so an old picture is not taken for the result
            // if the read fails.
            thumbnail->Detach();
            m_modeFlags |= kHasThumbnailTarget;
        }
        if (info) {
            info->Clear();
            m_modeFlags |= kHasImageInfo;
        }
        if (alpha) m_modeFlags |= kWantsAlphaChannels;
        m_compositeIsTarget = true;
        // Rasters go first to the conduit's own composite, not straight to the caller's thumbnail.
        m_rasterTarget = &m_composite;
        m_layerGroups.clear();
        m_shapeGroups.clear();
        m_textPathLinks.clear();
        m_gradients.clear();
        m_textures.clear();
        m_patterns.clear();
        m_materialCounter = 0;
        if (!document) {
            // These have to be released: CreateOwnDocument returns at once while m_document is
            // set, and would keep the document of the last read.
            m_document.Release();
            m_documentObject.Release();
            m_currentContainer.Release();
            m_ownDocument = true;
            return QERR::Success;
        }
        m_document = document;
        m_modeFlags |= kCallerDocument;
        m_ownDocument = false;
        m_documentObject.Release();
        m_documentObject = Ask<IQGLGraphicDoc>(document);
        if (!m_documentObject) {
            // Without its object interface the document cannot hold children, so the container of
            // an earlier read must not remain either.
            m_currentContainer.Release();
            return QERR::MissingHostInterface;
        }
        // New objects start at the top of the document until a group becomes the container.
        m_currentContainer = m_documentObject;
        m_resources.Release();
        m_document->GetResourceCollection(m_resources.Slot());
        return QERR::Success;
    });
}

CErrorAutoThrow CGraphicReadConduit::CreateOwnDocument() {
    // Makes repeated calls harmless: a thumbnail set-up calls this, and SetGraphicAttributes calls
    // it again. It also keeps a caller's document from being replaced.
    if (m_document) return QERR::Success;
    if (!m_objects) return QERR::InvalidArgument;
    return Guard([&]() -> CErrorAutoThrow {
        m_documentObject.Release();
        CComPtr<IQGLGraphicDoc> object;
        m_objects->CreateObject(eQOT_Document, object.Slot());
        if (!object) return QERR::OutOfMemory;
        m_document = Ask<IQGLGraphic>(object.p);
        if (!m_document) return QERR::MissingHostInterface;
        // The member is set only once the object has proved to be a graphic, so a failure does not
        // leave half a document behind.
        m_documentObject = object;
        m_ownDocument = true;
        // No scope watches this change. It is still open on return, so the read fills the document
        // inside it, and whoever finishes the document has to end it.
        m_documentObject->BeginChange();
        // A starting resolution of 72, which stays if the header tells no usable one.
        PutProperty<IQGLValue17>(m_properties, m_values, m_documentObject, kPropResolution, SQGLResolution{72.0, 1, 0});
        m_currentContainer = m_documentObject;
        m_resources.Release();
        m_document->GetResourceCollection(m_resources.Slot());
        return QERR::Success;
    });
}
