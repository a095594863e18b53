// The end of a layered read: a layer made from the composite of a flat
// file, the active layer, references clamped, the merged image, the
// thumbnail, and the clean-up.
#include "GraphicReadSteps.h"
#include "QConversions.h"
#include "QImageServices.h"
#include "QLookupTables.h"

using namespace graphicread;

namespace {

constexpr EQGLPropertyId kProp155 = 155, kProp153 = 153, kPropPathLink = 156;
constexpr IID kCharacterInterface = MakeGuid("{6AA370F9-59FC-41EE-A419-E600AD221678}");

// A finishing step whose failure does not end the read.
template <class Step>
void Ignoring(Step&& step) {
    Discard(Guard(step));
}

// A thumbnail source with alpha is flattened onto white first.
CErrorAutoThrow FlattenOntoWhite(CRowIteratorBands& image) {
    // An image without alpha passes through untouched and counts as success, so callers need not
    // test for alpha themselves.
    if (!CQPixelFormat(image.GetPixelFormat()).IsAlphaChannelPresent()) return QERR::Success;
    return DeleteAlphaChannel(image, GetMask64KLUT(), 0xFFFFFF);
}

// The thumbnail is made in a local raster and handed to the target at the end. Bits, width and
// height go by address from local copies, so the caller's specs keep their values whatever
// MakeThumbnail writes back.
CErrorAutoThrow ThumbnailOf(const CRowIteratorBands& source, CRowIteratorBands& target, const SThumbnailSpecs& specs) {
    WORD bits = specs.dib.bitsPerPixel;
    LONG width = specs.dib.width, height = specs.dib.height;
    CRowIteratorBands made;
    CErrorAutoThrow rc = MakeThumbnail(source, made, &bits, &width, &height, specs.palette, specs.imageBuffer);
    // Detaching comes after MakeThumbnail, because the source may be a copy of this same target,
    // and before the error test, so that a failure leaves the target empty instead of holding the
    // old image.
    target.Detach();
    if (!rc.IsError()) target = made;
    return rc;
}

}  // namespace

// Runs the finishing steps in a fixed order and returns success whatever they report. Each block
// tests its own conditions, since a step before it may have failed or been skipped.
CErrorAutoThrow CGraphicReadConduit::Finish() {
    // Stays 0 when there is no document or the count fails, and the layer steps below are then
    // skipped.
    int layers = 0;
    Ignoring([&]() -> CErrorAutoThrow {
        if (m_document) layers = m_document->GetLayerCount(true, true, true);
        return QERR::Success;
    });
    if (Has(kCallerDocument) && HasDocumentAndFactories()) {
        Ignoring([&]() -> CErrorAutoThrow {
            const CQPixelFormat format = m_document->GetPixelFormat();
            // The composite becomes a layer only when the document has none; a file that brought
            // its own layers keeps just those.
            if (layers < 1 && m_composite.IsAttached()) {
                // The transparent colour is a substitute for alpha: it is applied only to a
                // composite that is not indexed and has no alpha raster. A negative value means no
                // colour was given, while 0 is a valid one.
                if (!format.IsIndexedColor() && !m_compositeAlpha.IsAttached() && m_transparentColour >= 0)
                    Discard(ApplyTransparentColor());
                Discard(CreateRasterLayerFromComposite(m_composite, m_compositeAlpha));
                // Counting again lets the new layer take part in the steps below; if its creation
                // failed, the count is still 0 and they are skipped.
                layers = m_document->GetLayerCount(true, true, true);
            }
            return QERR::Success;
        });
    }
    if (layers > 0 && m_document) {
        Ignoring([&] { return LinkTextToPaths(); });
        if (HasDocumentAndFactories()) Ignoring([&] { return SelectActiveLayer(); });
        Ignoring([&] { return RemoveUnusedResources(); });
        Ignoring([&]() -> CErrorAutoThrow {
            m_document->UpdateAfterLayers();
            return QERR::Success;
        });
        // The clamp compares against the number of layers, so it has to follow the creation of the
        // composite layer above.
        Ignoring([&] { return ClampLayerReferences(); });
    }
    if (HasDocumentAndFactories() && layers > 0) {
        Ignoring([&]() -> CErrorAutoThrow {
            if (!m_document->NeedsFormatCheck(true, true)) return QERR::Success;
            const CQPixelFormat format = m_document->GetPixelFormat();
            if (format.IsAlphaChannelPresent()) m_document->SetPixelFormat(format.GetFlatFormat());
            CComPtr<IQGLGraphicDoc> container;
            m_document->GetCurrentContainer(container.Slot());
            if (container) PutProperty<IQGLValue24>(m_properties, m_values, container, kProp155, false);
            return QERR::Success;
        });
    }
    if (HasDocumentAndFactories() && m_separateAlpha && m_nativeLevel >= 3 && m_composite.IsAttached()) {
        Ignoring([&]() -> CErrorAutoThrow {
            // With a single layer or none, no merged image is set.
            if (m_document->GetLayerCount(false, true, true) <= 1) return QERR::Success;
            CRowIteratorBands* merged = nullptr;
            Discard(ConvertRasterForHost(SHostRasterContext{m_document, &m_palette}, m_composite, m_compositeAlpha,
                                         &merged));
            // This step owns the converted raster: the document gets the bare pointer, and the
            // raster is deleted when the step ends. A conversion that yields nothing sets no
            // merged image.
            std::unique_ptr<CRowIteratorBands> owned(merged);
            if (owned) m_document->SetMergedImage(owned.get());
            return QERR::Success;
        });
    }
    if (HasThumbnailTarget() && m_thumbnailTarget && m_thumbnailSpecs)
        Ignoring([&] {
            Discard(MakeThumbnailResult(m_thumbnailTarget, m_rasterTarget, m_thumbnailSpecs));
            return CErrorAutoThrow();
        });
    // Comes last because the thumbnail step still reads the document and the raster target. The
    // steps above discard their errors, so a failed one does not keep this from running.
    Cleanup();
    return QERR::Success;
}

// Tries the sources in turn: an image already in the target, the given source raster, the
// document's merged image, then a fresh rendering. Success means that the target holds an image at
// the end.
CErrorAutoThrow CGraphicReadConduit::MakeThumbnailResult(CRowIteratorBands* target, CRowIteratorBands* source,
                                                         SThumbnailSpecs* specs) {
    CErrorAutoThrow rc = Guard([&]() -> CErrorAutoThrow {
        const SDibSpecs& wanted = specs->dib;
        if (target->IsAttached()) {
            // A delivered image is kept if its depth matches exactly and it fits the wanted size.
            // With 160 by 120 at 24 bits wanted, 128 by 96 at 24 bits stays as it is, while 200 by
            // 96, or the same 128 by 96 at 8 bits, is made anew.
            if (target->GetBPP() == wanted.bitsPerPixel && target->GetWidth() <= wanted.width &&
                target->GetHeight() <= wanted.height)
                return QERR::Success;
            // The delivered image needs an object of its own, because ThumbnailOf detaches the
            // target before filling it.
            CRowIteratorBands delivered(*target);
            CErrorAutoThrow flat = FlattenOntoWhite(delivered);
            if (flat.IsError()) return flat;
            return ThumbnailOf(delivered, *target, *specs);
        }
        CRowIteratorBands image;
        if (source && source->IsAttached()) image = *source;
        if (!image.IsAttached() && m_document) {
            if (m_document->HasMergedImage(true, true)) {
                CRowIteratorBands merged;
                m_document->GetMergedImage(&merged);
                // A merged image with alpha is passed over, and the document is rendered instead.
                if (merged.IsAttached() && !CQPixelFormat(merged.GetPixelFormat()).IsAlphaChannelPresent()) image = merged;
            }
            if (!image.IsAttached()) {
                bool made = false;
                CRowIteratorBands rendered;
                m_document->RenderImage(&rendered, true, false, &made, true, false);
                if (!made || !rendered.IsAttached()) return QERR::NoMergedImage;
                CErrorAutoThrow flat = FlattenOntoWhite(rendered);
                if (flat.IsError()) return flat;
                image = rendered;
            }
        }
        // Reached without an image when there is neither a source raster nor a document. The
        // success returned here still becomes NoThumbnailSource below, as the target is empty.
        if (!image.IsAttached()) return QERR::Success;
        return ThumbnailOf(image, *target, *specs);
    });
    // The particular error is dropped here: a half-made target is emptied, and the caller learns
    // only whether there is a thumbnail.
    if (rc.IsError()) target->Detach();
    rc.Take();
    return target->IsAttached() ? QERR::Success : QERR::NoThumbnailSource;
}

CErrorAutoThrow CGraphicReadConduit::SelectActiveLayer() {
    if (!m_document || !m_documentObject || !m_objects) return QERR::InvalidArgument;
    SEnumerator layers;
    m_objects->CreateEnumerator(&layers.p, m_documentObject, kQGLEnumerateLayers, 0, 0, true);
    if (!layers) return QERR::OutOfMemory;
    const int count = layers->GetCount(0);
    if (count < 1) return QERR::Success;
    // An index past the end falls back to the first layer, and the member is corrected too. With 3
    // layers, 2 stays and 3 becomes 0. The count is at least 1 here, so the cast to unsigned does
    // not change it.
    if (m_activeLayer >= uint32_t(count)) m_activeLayer = 0;
    CComPtr<IQGLGraphicDoc> layer;
    layers->GetAt(layer.Slot(), int(m_activeLayer));
    if (!layer) return QERR::MissingHostInterface;
    m_document->SetActiveLayer(layer);
    m_document->SelectLayer(layer);
    return QERR::Success;
}

// FillLayerNames stores the value of property 153 as the record gives it; this pass resets those
// that exceed the final number of layers.
CErrorAutoThrow CGraphicReadConduit::ClampLayerReferences() {
    if (!HasDocumentAndFactories()) return QERR::Success;
    SEnumerator layers;
    m_objects->CreateEnumerator(&layers.p, m_documentObject, kQGLEnumerateLayers, 0, 0, true);
    if (!layers) return QERR::Success;
    const int count = layers->GetCount(0);
    for (int i = 0; i < count; ++i) {
        CComPtr<IQGLGraphicDoc> layer;
        layers->GetAt(layer.Slot(), i);
        int32_t value = 0;
        // The limit is inclusive: with 5 layers a value of 5 stays and 6 is reset to 0. Layers on
        // which the property cannot be read are left alone.
        if (layer && GetTypedProperty<IQGLValue33>(layer.p, kProp153, &value, 2) && value > count)
            PutProperty<IQGLValue33>(m_properties, m_values, layer, kProp153, int32_t(0));
    }
    return QERR::Success;
}

// A link's number is a position, counted from 1, among the vector objects of all layers in
// enumeration order, with character objects left out. If the first layer holds two shapes and a
// character and the next holds three shapes, number 4 is the second shape of the next layer.
CErrorAutoThrow CGraphicReadConduit::LinkTextToPaths() {
    if (m_nativeLevel < 2 || m_textPathLinks.empty() || !HasDocumentAndFactories()) return QERR::Success;
    SEnumerator layers;
    m_objects->CreateEnumerator(&layers.p, m_documentObject, kQGLEnumerateLayers, 0, 0, true);
    if (!layers) return QERR::Success;
    for (STextPathLink& link : m_textPathLinks) {
        // Each link counts from the first layer again; without the reset, the search would go on
        // from where the previous link stopped.
        Discard(layers->Reset());
        uint32_t counted = 0;
        bool found = false;
        CComPtr<IQGLGraphicDoc> layer;
        while (!found && layers->Next(layer.Slot(), 0)) {
            CComQIPtr<IQGLLayer> layerInterface = Ask<IQGLLayer>(layer.p);
            if (!layerInterface || !layerInterface->HoldsVectorObjects()) continue;
            SEnumerator objects;
            m_objects->CreateEnumerator(&objects.p, layer, kQGLEnumerateVectorObjects, 0, 0, true);
            CComPtr<IQGLGraphicDoc> object;
            while (objects && !found && objects->Next(object.Slot(), 0)) {
                CComPtr<IUnknown> character;
                // An object that answers this interface is a character and must not raise the
                // count, or later numbers would point at the wrong path.
                if (SUCCEEDED(object->QueryInterface(kCharacterInterface, reinterpret_cast<void**>(character.Slot()))))
                    continue;
                // The count is raised before the comparison, so a link with number 0 matches
                // nothing and its text stays unlinked.
                if (++counted == link.number) {
                    if (link.text) link.text->SetObjectReference(object, kPropPathLink, true);
                    found = true;
                }
            }
        }
        // The text reference is given up whether or not a path was found.
        link.text.Release();
    }
    return QERR::Success;
}

CErrorAutoThrow CGraphicReadConduit::RemoveUnusedResources() {
    if (!m_resources) return QERR::Success;
    for (std::vector<SResourceEntry>* table : {&m_gradients, &m_textures, &m_patterns})
        for (SResourceEntry& entry : *table) {
            // Entries marked as used stay in the document. A removed entry also loses its object,
            // so running this again would skip it.
            if (entry.used || !entry.object) continue;
            m_resources->RemoveChild(entry.object);
            entry.object.Release();
        }
    return QERR::Success;
}
