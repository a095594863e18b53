// Shared resources a module delivers before the shapes that paint with
// them: gradient paints (materials), textures (named resources) and
// patterns (named raster resources). Each goes into the document's
// resource collection and its table, marked unused until a shape uses it.
#include <memory>
#include <new>
#include "conduits/graphicread/GraphicReadSteps.h"

using namespace graphicread;

namespace {

// A pattern's colour with its separate transparency in one raster: indexed
// and grey images take their alpha forms, every other one 8-bit colour
// with alpha. The colour alone when the two do not combine.
CRowIteratorBands* CombinedPattern(const CRowIteratorBands& colour, const CRowIteratorBands& alpha) {
    std::unique_ptr<CRowIteratorBands> copy(new (std::nothrow) CRowIteratorBands(colour));
    if (!copy) return nullptr;
    const CQPixelFormat format(colour.GetPixelFormat());
    if (!alpha.IsAttached() || !colour.IsAttached() || format.IsAlphaChannelPresent()) return copy.release();
    const EQPixelFormat combined = format.IsIndexedColor() ? EQPixelFormat(4)
                                   : format.IsGreyscale()  ? EQPixelFormat(6)
                                                           : EQPixelFormat(8);
    CRowIteratorBands made;
    if (made.Create(colour.GetWidth(), colour.GetHeight(), combined).Take() == QERR::Success &&
        CombineColourAndAlpha(colour, alpha, made).Take() == QERR::Success)
        *copy = made;
    return copy.release();
}

}  // namespace

// The stop blocks are the conduit's once the paint is built; on a failure
// they stay with the module.
CErrorAutoThrow CGraphicReadConduit::AddMaterialResource(SMaterialData* material) {
    if (!IsValidRecord(material) || !HasDocumentAndFactories()) return QERR::InvalidArgument;
    return Guard([&]() -> CErrorAutoThrow {
        CComPtr<IQGLGraphicDoc> paint;
        Discard(BuildPaint(material->paint, paint));
        if (!paint) return QERR::OutOfMemory;
        InsertResource(paint);
        m_gradients.push_back({false, paint});
        SGradientPaint& record = material->paint;
        for (IBinAccessor** block : {&record.colorStops, &record.opacityStops})
            if (IBinAccessor* taken = std::exchange(*block, nullptr)) taken->Release();
        record.colorStopCount = 0;
        record.opacityStopCount = 0;
        return QERR::Success;
    });
}

// One named resource: the object of the type, named, holding the raster
// (taken over), in the collection and the table; 102 when a part is missing.
CErrorAutoThrow CGraphicReadConduit::AddNamedRaster(EQGLObjectType type, const char (&name)[513],
                                                    CRowIteratorBands* raster, std::vector<SResourceEntry>& table) {
    std::unique_ptr<CRowIteratorBands> owned(raster);
    CComPtr<IQGLGraphicDoc> object;
    m_objects->CreateObject(type, object.Slot());
    if (!object || !owned) return QERR::OutOfMemory;
    object->SetName(FieldText(name));
    PutProperty<IQGLValue13>(m_properties, m_values, object, nexa::typed::prop::kResourceRaster, owned.release());
    InsertResource(object);
    table.push_back({false, object});
    return QERR::Success;
}

CErrorAutoThrow CGraphicReadConduit::AddNamedResource(SNamedResourceData* resource) {
    if (!IsValidRecord(resource) || !HasDocumentAndFactories()) return QERR::InvalidArgument;
    return Guard([&]() -> CErrorAutoThrow {
        CErrorAutoThrow rc = AddNamedRaster(eQOT_NamedResource, resource->name,
                                            new (std::nothrow) CRowIteratorBands(resource->raster), m_textures);
        if (rc.IsError()) return rc;
        if (resource->raster.IsAttached()) resource->raster.Detach();
        resource->hasRaster = 0;
        return QERR::Success;
    });
}

CErrorAutoThrow CGraphicReadConduit::AddNamedRasterResource(SNamedRasterResourceData* resource) {
    if (!IsValidRecord(resource) || !HasDocumentAndFactories()) return QERR::InvalidArgument;
    return Guard([&]() -> CErrorAutoThrow {
        CErrorAutoThrow rc = AddNamedRaster(eQOT_NamedRasterResource, resource->name,
                                            CombinedPattern(resource->colour, resource->alpha), m_patterns);
        if (rc.IsError()) return rc;
        if (resource->colour.IsAttached()) resource->colour.Detach();
        if (resource->alpha.IsAttached()) resource->alpha.Detach();
        resource->hasRaster = 0;
        return QERR::Success;
    });
}
