// Texts of the oldest levels fitted to the paths they run along once their
// vector layer is complete.
#include "TextSteps.h"
#include "conduits/graphicread/shapes/TranslatedBy.h"

using namespace graphicread;
using namespace graphicread::text;

namespace {

// The path a text runs along, when it is not itself a text.
CComPtr<IQGLGraphicDoc> FollowedPath(IQGLGraphicDoc* object) {
    // An empty pointer is the one answer for several cases: the object is not a text, it has no
    // path property, or the path it refers to is itself a text. The caller skips the text in all
    // of them.
    CComPtr<IQGLGraphicDoc> path;
    if (object->GetObjectType() != eQOT_Text || !object->HasProperty(tprop::kPath, 2)) return path;
    object->GetObjectReference(tprop::kPath, path.Slot());
    if (path && path->GetObjectType() == eQOT_Text) path.Release();
    return path;
}

}  // namespace

CErrorAutoThrow CGraphicReadConduit::PostProcessTextObjects(IQGLGraphicDoc* layer) {
    if (!layer || !m_objects) return QERR::InvalidArgument;
    return Guard([&]() -> CErrorAutoThrow {
        SEnumerator objects;
        m_objects->CreateEnumerator(&objects.p, layer, kQGLEnumerateVectorObjects, 0, 0, true);
        // A layer without vector objects is a success with nothing to do, not an error.
        if (!objects || objects->GetCount(0) == 0) return QERR::Success;
        CComPtr<IQGLGraphicDoc> object;
        while (objects->Next(object.Slot(), 0)) {
            // Moving the reference out leaves the loop's pointer empty for the next Slot() call,
            // and lets each continue below drop the text by itself.
            CComPtr<IQGLGraphicDoc> text = std::move(object);
            CComPtr<IQGLGraphicDoc> path = FollowedPath(text);
            CComQIPtr<IQGLText> textInterface(text.p);
            if (!path || !textInterface) continue;
            int32_t alignment = 0;
            GetTypedProperty<IQGLValue14>(text, tprop::kAlignment, &alignment);
            CQMatrix3x3 transform;
            GetTypedProperty<IQGLValue53>(text, tprop::kMatrix, &transform);
            double x = 0.0, y = 0.0;
            textInterface->GetPosition(&x, &y);
            TranslatedBy(transform, x, y);
            // The matrix is stored on the text before FitToPath is called on that same text, so
            // keep this order.
            PutProperty<IQGLValue53>(m_properties, m_values, text, tprop::kMatrix, transform);
            double offsets[2] = {0.0, 0.0};
            // FitToPath fills both offsets, start first and end second, and returns an alignment.
            // That returned value, not the one read above, goes to the text and to its characters,
            // so the two agree.
            const int32_t fitted = textInterface->FitToPath(offsets, alignment, path);
            PutProperty<IQGLValue27, ETypedWrite::SetDirect>(m_properties, m_values, text, tprop::kPathStart,
                                                             CQLength(offsets[0], kQUnitNone));
            PutProperty<IQGLValue27, ETypedWrite::SetDirect>(m_properties, m_values, text, tprop::kPathEnd,
                                                             CQLength(offsets[1], kQUnitNone));
            PutProperty<IQGLValue14>(m_properties, m_values, text, tprop::kAlignment, fitted);
            for (int i = 0; i < text->GetChildCount(); ++i) {
                CComPtr<IQGLGraphicDoc> character;
                text->GetChild(i, character.Slot());
                // A child that cannot be fetched is passed over, and the remaining characters
                // still get their values.
                if (!character) continue;
                PutProperty<IQGLValue14>(m_properties, m_values, character, tprop::kAlignment, fitted);
                PutProperty<IQGLValue46>(m_properties, m_values, character, tprop::kLineSpacing, 0.0);
            }
        }
        return QERR::Success;
    });
}
