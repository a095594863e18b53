// Vector objects of a vector layer: one host object a shape record, its
// name, flags and path link, its geometry and transform, the shape groups
// that nest by the child counts the module announces, and the search for
// a vector object by its number over the document's vector layers.
#include <algorithm>
#include <cstdint>
#include "QFFRelease.h"
#include "conduits/graphicread/GraphicReadSteps.h"
#include "conduits/graphicread/shapes/RecordNumbers.h"
#include "conduits/typed/ModelTables.h"
#include "imaging/gradients/GradientBlockView.h"

using namespace graphicread;

namespace {

// Shape records become host objects here, one call of AddShape each. AddShapeRecord creates the
// object, fills it by kind, inserts it into m_currentShapeContainer and then updates the group
// count. That container and the stack m_shapeGroups move together: a group becomes the container
// for the records after it, and the container climbs back to the parent when the announced
// children have come. EndShapeLayer clears both. Text that follows a path is linked at once
// through FindVectorObjectByIndex or, from native level 2 on, noted in m_textPathLinks.
constexpr EQGLPropertyId kPropVisible = 2, kPropOutline = 5, kPropMode = 72, kPropTextVisible = 173,
                         kPropPathLink = 156, kPropFollowsPath = 187;

// The kinds whose data lies in shape.path. FillShapeObject deals with text and groups before it
// asks, and refuses whatever is left.
bool IsPathKind(uint32_t kind) {
    return kind == SHAPE_PATH || kind == SHAPE_FRAMED || kind == SHAPE_PATH_READ_ONLY ||
           kind == SHAPE_FRAMED_TWO_VALUES || kind == SHAPE_POINT_COUNT;
}

// The record's rectangle: x, y, then height and width.
SQGLRectD FrameBox(const SStrokeFill& area) {
    // Height comes before width in the record: a frame of 10, 20, 5, 40 gives the corners 10, 20
    // and 50, 25.
    const double x = area.frame[0], y = area.frame[1], height = area.frame[2], width = area.frame[3];
    return SQGLRectD{x, y, x + width, y + height};
}

}  // namespace

// The record goes back through FreeShape on every road.
CErrorAutoThrow CGraphicReadConduit::AddShape(SShapeData* shape) {
    if (!shape) return QERR::InvalidArgument;
    // The result is kept in rc while the record is freed, because filling the object reads the
    // record's name, points and text right up to the return.
    CErrorAutoThrow rc = Guard([&] { return AddShapeRecord(*shape); });
    ::FreeShape(shape).Take();
    return rc;
}

CErrorAutoThrow CGraphicReadConduit::AddShapeRecord(SShapeData& shape) {
    if (!HasDocumentAndFactories() || !m_currentShapeContainer) return QERR::InvalidArgument;
    CComPtr<IQGLGraphicDoc> object;
    // A failure here does not end the method: object stays null, and the record must still be
    // counted below.
    Discard(CreateShapeObject(shape.kind, object));
    QiroErrorCode result = QERR::Success;
    bool cancelled = false;
    // A partly filled object still goes in; only a Cancel in the font
    // question ends the open, after the object is in place.
    if (object) cancelled = FillShapeObject(shape, object).Take() == QERR::Cancelled;
    if (CComQIPtr<IQGLContainer> container = Ask<IQGLContainer>(m_currentShapeContainer.p)) {
        const RECT bounds = m_document->GetBounds();
        container->SetContainerBounds(&bounds, 0, 0);
    }
    if (object) {
        // An object the model refuses (a group nested deeper than it
        // allows) counts as one that could not be made.
        result = m_currentShapeContainer->InsertChild(object, true).Take();
        // Released so that the steps below treat it as missing: the group count gets null and the
        // object set is left alone.
        if (result != QERR::Success) object.Release();
    }
    // Runs for records without an object too. Were they skipped, the enclosing group would wait
    // for one child more than the module sends and take in shapes that follow it.
    CountShapeGroupChild(shape.kind, shape.kind == SHAPE_GROUP ? shape.group.childCount : 0, object);
    if (object && shape.flag260 == 1) {
        CComPtr<IQGLGraphicDoc> set;
        m_documentObject->GetObjectSet(set.Slot());
        // The search first keeps an object from entering the set twice.
        if (set && set->FindChild(object) < 0) set->InsertChild(object, false);
    }
    // A refused insertion is reported ahead of a Cancel.
    if (result != QERR::Success) return result;
    return cancelled ? QERR::Cancelled : QERR::Success;
}

// Groups live on a stack, never on the call stack, so nesting of any depth
// is counted in a loop.
void CGraphicReadConduit::CountShapeGroupChild(uint32_t kind, uint32_t expectedChildren, IQGLGraphicDoc* object) {
    // The record counts towards the group around it before it can open a group of its own, so a
    // nested group is one child of its parent, however many children it has.
    if (!m_shapeGroups.empty()) m_shapeGroups.back().added += 1;
    if (kind == SHAPE_GROUP) {
        m_shapeGroups.push_back({0, expectedChildren});
        // A group that could not be made leaves the container null, and AddShapeRecord then
        // returns InvalidArgument until a container is set again.
        m_currentShapeContainer = object;
        return;
    }
    // One shape can close several groups. Take group A expecting 2, holding a shape and a group B
    // expecting 1: A reaches 2 when B arrives, B's child brings B to 1, and the loop pops B, then
    // A, leaving A's parent as the container.
    while (!m_shapeGroups.empty() && m_shapeGroups.back().added >= m_shapeGroups.back().expected &&
           m_currentShapeContainer) {
        CComPtr<IQGLGraphicDoc> parent;
        m_currentShapeContainer->GetParent(parent.Slot());
        m_currentShapeContainer = parent;
        m_shapeGroups.pop_back();
    }
}

CErrorAutoThrow CGraphicReadConduit::EndShapeLayer() {
    m_currentShapeContainer.Release();
    // A group that received fewer children than announced would otherwise stay open and count
    // shapes of the next layer.
    m_shapeGroups.clear();
    // A failure in the text pass is dropped; ending a layer reports Success in either case.
    if (m_nativeLevel < 2 && m_currentLayer) Discard(PostProcessTextObjects(m_currentLayer));
    return QERR::Success;
}

CErrorAutoThrow CGraphicReadConduit::CreateShapeObject(uint32_t kind, CComPtr<IQGLGraphicDoc>& out) {
    return Guard([&]() -> CErrorAutoThrow {
        out.Release();
        if (!HasDocumentAndFactories()) return QERR::InvalidArgument;
        const EQGLObjectType type = nexa::typed::ShapeObjectType(kind);
        // A kind without a host type is told apart from a failed creation: InvalidArgument here,
        // OutOfMemory below.
        if (type == eQOT_None) return QERR::InvalidArgument;
        m_objects->CreateObject(type, out.Slot());
        return out ? QERR::Success : QERR::OutOfMemory;
    });
}

CErrorAutoThrow CGraphicReadConduit::FillShapeObject(SShapeData& shape, IQGLGraphicDoc* object) {
    return Guard([&]() -> CErrorAutoThrow {
        if (!HasDocumentAndFactories() || !object) return QERR::InvalidArgument;
        object->SetName(FieldText(shape.name));
        // Visibility goes to a different property by kind: 173 as 1 or 0 for text, 2 as a switch
        // for other shapes, and none for a group.
        if (shape.kind == SHAPE_TEXT)
            PutProperty<IQGLValue05>(m_properties, m_values, object, kPropTextVisible, int32_t(shape.visible ? 1 : 0));
        else if (shape.kind != SHAPE_GROUP)
            PutProperty<IQGLValue24, ETypedWrite::SetAlternate>(m_properties, m_values, object, kPropVisible,
                                                                shape.visible != 0);
        PutProperty<IQGLValue56>(m_properties, m_values, object, kPropMode, int32_t(shape.flag261 ? 1 : 2));
        const bool isText = object->GetObjectType() == eQOT_Text;
        if (isText)
            PutProperty<IQGLValue18>(m_properties, m_values, object, kPropFollowsPath,
                                     int32_t(shape.linkIndex ? 1 : 0));
        if (shape.linkIndex != 0) {
            if (m_nativeLevel < 2) {
                // No path found leaves the text unlinked; it is filled all the same.
                CComPtr<IQGLGraphicDoc> path;
                // linkIndex counts from 1, with 0 for no link, while the search counts from 0:
                // link 3 looks for index 2. The cap at INT32_MAX keeps a huge number from turning
                // negative in the cast.
                Discard(FindVectorObjectByIndex(int32_t(std::min<uint32_t>(shape.linkIndex - 1, INT32_MAX)), path));
                if (path && isText) object->SetObjectReference(path, kPropPathLink, false);
            } else if (isText) {
                // The number is stored as it came, still counted from 1, together with a reference
                // that keeps the text object alive.
                m_textPathLinks.push_back({shape.linkIndex, CComPtr<IQGLGraphicDoc>(object)});
            }
        }
        // Held instead of returned at once, so that CompleteObject runs even for an object whose
        // data was refused. A Cancelled from CreateTextObject reaches AddShapeRecord this way.
        CErrorAutoThrow filled;
        if (shape.kind == SHAPE_TEXT) {
            filled = CreateTextObject(object, shape.text);
        } else if (shape.kind == SHAPE_GROUP) {
            // Its children follow as shapes of their own.
        } else if (!IsPathKind(shape.kind)) {
            filled = QERR::InvalidArgument;
        } else if (shape.path.size != SPathData::kSize) {
            // With any other size the record's layout is not the one SPathData describes, so none
            // of its fields are read.
            filled = QERR::InvalidArgument;
        } else if (shape.kind == SHAPE_PATH || shape.kind == SHAPE_PATH_READ_ONLY) {
            filled = SetPathGeometry(shape.path, object);
        } else {
            // Each step's result is dropped, so a failing one does not keep the others from
            // running. Unlike the plain path kinds, these also get the record's transform.
            Discard(SetStrokeAndFill(shape.path.strokeFill, object));
            if (shape.kind == SHAPE_FRAMED)
                Discard(SetBoxGeometry(shape.path.strokeFill, object));
            else if (shape.kind == SHAPE_FRAMED_TWO_VALUES)
                Discard(SetCornerBoxGeometry(shape.path.strokeFill, object));
            else
                Discard(SetCentredShapeGeometry(shape.path, object));
            Discard(SetShapeTransform(shape.path, object));
        }
        object->CompleteObject(0);
        return filled;
    });
}

CErrorAutoThrow CGraphicReadConduit::SetPathGeometry(const SPathData& path, IQGLGraphicDoc* object) {
    return Guard([&]() -> CErrorAutoThrow {
        if (!HasDocumentAndFactories() || !object) return QERR::InvalidArgument;
        if (path.size != SPathData::kSize) return QERR::InvalidArgument;
        CErrorAutoThrow rc;
        // Without m_modernLayers every coordinate moves by half a unit, so a point at 10.0 lands
        // at 10.5. A path without points gets no outline property and still counts as a success.
        if (path.pointCount >= 1 && path.points)
            rc = AddOutlinePath(path, object, true, m_modernLayers ? 0.0 : 0.5);
        // Stroke and fill are set even when the outline failed; only the outline's result is
        // returned.
        Discard(SetStrokeAndFill(path.strokeFill, object));
        return rc;
    });
}

// Property 5 made from the record's points (no further than its block
// holds), each coordinate moved by shift; empty without points.
CErrorAutoThrow CGraphicReadConduit::AddOutlinePath(const SPathData& path, IQGLGraphicDoc* object, bool withPoints,
                                                    double shift) {
    return nexa::typed::MakeTypedProperty<IQGLValuePath>(
        m_properties, m_values, object, kPropOutline, [&](IQGLValuePath& outline) {
            if (!withPoints) return;
            nexa::CBlockView<const SPathNode> points(path.points);
            const size_t count = points.Bounded(path.pointCount);
            for (size_t i = 0; i < count; ++i) {
                // A copy, so the shift leaves the module's record untouched. The control points
                // move along with their point, which keeps the curve's form.
                SPathNode node = points.Entries()[i];
                for (double* coordinate : {&node.x, &node.y, &node.control1X, &node.control1Y, &node.control2X,
                                           &node.control2Y})
                    *coordinate += shift;
                outline.AddPathPoint(node);
            }
        });
}

CErrorAutoThrow CGraphicReadConduit::SetBoxGeometry(const SStrokeFill& area, IQGLGraphicDoc* object) {
    return Guard([&]() -> CErrorAutoThrow {
        if (!HasDocumentAndFactories() || !object) return QERR::InvalidArgument;
        // An object that does not answer this interface is left as it is, and the method still
        // succeeds.
        if (CComQIPtr<IQGLBox> box = Ask<IQGLBox>(object)) box->SetBox(FrameBox(area), 0);
        return QERR::Success;
    });
}

CErrorAutoThrow CGraphicReadConduit::SetCornerBoxGeometry(const SStrokeFill& area, IQGLGraphicDoc* object) {
    return Guard([&]() -> CErrorAutoThrow {
        if (!HasDocumentAndFactories() || !object) return QERR::InvalidArgument;
        // The two frame values go in with the second one first.
        if (CComQIPtr<IQGLCornerBox> box = Ask<IQGLCornerBox>(object))
            box->SetCornerBox(FrameBox(area), area.frameValues[1], area.frameValues[0], nullptr, nullptr);
        return QERR::Success;
    });
}

// Without the modern layers flag the outline goes empty: such files carry
// the points in another sense.
CErrorAutoThrow CGraphicReadConduit::SetCentredShapeGeometry(const SPathData& path, IQGLGraphicDoc* object) {
    return Guard([&]() -> CErrorAutoThrow {
        if (!HasDocumentAndFactories() || !object) return QERR::InvalidArgument;
        CComQIPtr<IQGLCentredShape> shape = Ask<IQGLCentredShape>(object);
        if (!shape) return QERR::Success;
        const SStrokeFill& area = path.strokeFill;
        // For this kind the frame is no rectangle: its first two numbers are the centre and the
        // third is the point count.
        shape->SetCentre(SQGLPointD{area.frame[0], area.frame[1]}, 0);
        if (path.pointCount >= 1 && path.points) Discard(AddOutlinePath(path, object, m_modernLayers, 0.0));
        // The count is stored as a double and is cut, not rounded: 5.9 gives 5, and NaN gives 0.
        shape->SetPointCount(SaturatedInt32(area.frame[2]), 0);
        shape->CompleteCentredShape(0);
        return QERR::Success;
    });
}

CErrorAutoThrow CGraphicReadConduit::SetShapeTransform(const SPathData& path, IQGLGraphicDoc* object) {
    return Guard([&]() -> CErrorAutoThrow {
        if (!HasDocumentAndFactories() || !object) return QERR::InvalidArgument;
        CComQIPtr<IQGLTransform> transform = Ask<IQGLTransform>(object);
        if (!transform) return QERR::Success;
        CQMatrix3x3 matrix;
        // The nine numbers lie row by row, so the cell at row 1, column 2 comes from transform[5].
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column) matrix.SetCell(row, column, path.transform[3 * row + column]);
        transform->SetTransform(matrix, 0);
        return QERR::Success;
    });
}

// Counted over the vector layers in document order, nested objects included.
CErrorAutoThrow CGraphicReadConduit::FindVectorObjectByIndex(int32_t index, CComPtr<IQGLGraphicDoc>& out) {
    return Guard([&]() -> CErrorAutoThrow {
        out.Release();
        if (index < 0 || !HasDocumentAndFactories()) return QERR::MissingHostInterface;
        SEnumerator layers;
        m_objects->CreateEnumerator(&layers.p, m_documentObject, kQGLEnumerateLayers, 0, 0, true);
        // Held in 64 bits, so adding a layer's count cannot overflow even when the wanted index is
        // INT32_MAX.
        int64_t counted = 0;
        CComPtr<IQGLGraphicDoc> layer;
        while (layers && !out && layers->Next(layer.Slot(), 0)) {
            CComQIPtr<IQGLLayer> layerInterface = Ask<IQGLLayer>(layer.p);
            if (!layerInterface || !layerInterface->HoldsVectorObjects()) continue;
            SEnumerator objects;
            m_objects->CreateEnumerator(&objects.p, layer, kQGLEnumerateVectorObjects, 0, 0, true);
            if (!objects || objects->IsEmpty(0)) continue;
            const int count = objects->GetCount(0);
            // counted is the number of objects in the layers already passed. With layers of 3 and
            // 4 objects, index 5 skips the first layer and takes object 2 of the second.
            if (index < counted + count)
                objects->GetAt(out.Slot(), int(index - counted));
            else
                counted += count;
        }
        // An index beyond the last object gives the same code as a missing host interface.
        return out ? QERR::Success : QERR::MissingHostInterface;
    });
}
