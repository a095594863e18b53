// The vector objects of the current layer, one record per GetShape: name,
// flags, ordinals and group link, then the kind's data (a path with its
// transform and stroke and fill, a group's member count, or a text).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include "ConduitText.h"
#include "GraphicWriteConduit.h"
#include "conduits/typed/TypedGetters.h"
#include "requests/support/OperationGuard.h"

using namespace nexa::typed;

namespace {

constexpr EQGLPropertyId kPropMode = 72, kPropGroupLink = 156;
// From this native version on, a point shape keeps the 0x100 flag on its nodes and may have its
// node count cut by it; below it FillPathShape clears the flag.
constexpr uint16_t kPointFlagsVersion = 7;
constexpr uint16_t kNodeDroppingVersion = 5;
constexpr ENativeFileVersion kWholeDocumentLinks = 2;
constexpr uint16_t kOpenPointFlag = 0x100;
// Taken off every node coordinate while m_newBlendModes is off, so 10.5 in the host is written as
// 10.0.
constexpr double kOldFileShift = 0.5;
// No further object, or a node the path lacks.
constexpr QiroErrorCode kNoFurtherShape = QERR::MissingHostInterface;

// The kinds of the record by host type; other types have none.
struct SShapeKindRow {
    EQGLObjectType type;
    EShapeKind kind;
};
constexpr SShapeKindRow kShapeKinds[] = {
    {eQOT_Text, SHAPE_TEXT},       {eQOT_Path, SHAPE_PATH},          {eQOT_FramedShape, SHAPE_FRAMED},
    {eQOT_ShapeGroup, SHAPE_GROUP}, {eQOT_FramedShape2, SHAPE_FRAMED_TWO_VALUES}, {eQOT_PointShape, SHAPE_POINT_COUNT},
};

EShapeKind ShapeKindOf(EQGLObjectType type) {
    for (const SShapeKindRow& row : kShapeKinds)
        if (row.type == type) return row.kind;
    return SHAPE_NONE;
}

// Destroys the enumerator on every road out.
struct SEnumeratorHolder {
    IQGLEnumerator* enumerator = nullptr;
    ~SEnumeratorHolder() { Reset(); }
    // The pointer is cleared after Destroy, so a later Reset or the destructor cannot destroy the
    // same enumerator twice and the holder can take a new one.
    void Reset() noexcept {
        if (enumerator) enumerator->Destroy(true);
        enumerator = nullptr;
    }
};

}  // namespace

// Each call steps to the layer's next object and fills one record from it. The index moves before
// the range check and stays moved when the fill fails, so a refused object is passed over on the
// next call. The record is cleared only once an object is in hand; at the end of the list it is
// left untouched.
CErrorAutoThrow CGraphicWriteConduit::GetShape(SShapeData* record) {
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        if (!record || !m_document || !m_documentObject || !m_currentLayer || !m_childEnumerator)
            return QERR::InvalidArgument;
        // Held at INT32_MAX because signed overflow is undefined; calls after the end go on
        // answering kNoFurtherShape.
        if (m_shapeIndex < INT32_MAX) ++m_shapeIndex;
        if (m_shapeIndex < 0 || m_shapeIndex >= m_childCount) return kNoFurtherShape;
        CComPtr<IQGLGraphicDoc> object;
        for (;;) {
            // The object is let go before each Next, so none is held twice.
            object.Release();
            // Text characters are stepped over inside one call, without moving m_shapeIndex, so
            // they take no place in the numbering.
            if (!m_childEnumerator->Next(object.Slot(), 0)) {
                object.Release();
                break;
            }
            // A host that answers true and gives nothing has no object left.
            if (!object || object->GetObjectType() != eQOT_TextCharacter) break;
        }
        if (!object) return kNoFurtherShape;
        std::memset(record, 0, sizeof *record);
        if (CErrorAutoThrow rc = FillShapeRecord(record, object); rc.IsError()) return rc;
        // FillShapeRecord reads this counter for the ordinal, so it moves only afterwards, and
        // only for a record that succeeded.
        ++m_shapeCounter;
        return QERR::Success;
    });
}

CErrorAutoThrow CGraphicWriteConduit::FillShapeRecord(SShapeData* record, IQGLGraphicDoc* object) {
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        if (!record || !object) return QERR::InvalidArgument;
        WideToUtf8(object->GetName(), record->name, int(sizeof record->name));
        // A text leaves its visibility to the text filler.
        if (!CComQIPtr<IQGLText>(object)) {
            bool visible = false;
            if (GetTypedProperty24(object, prop::kVisible, &visible)) record->visible = visible ? 1 : 0;
        }
        // An object without the property counts as mode 1 and gets flag261 set.
        int32_t mode = 1;
        GetTypedProperty56(object, kPropMode, &mode);
        record->flag261 = mode == 1 ? 1 : 0;
        record->flag260 = m_shapeSide && m_shapeSide->FindChild(object) >= 0 ? 1 : 0;
        // Ordinals start at 1. With m_newBlendModes on they number the records that succeeded,
        // otherwise the places in the layer. With m_shapeIndex at 2 and one earlier object
        // refused, the counter stands at 1, so the ordinal is 2 in the first case and 3 in the
        // second.
        record->ordinal = uint32_t((m_newBlendModes ? m_shapeCounter : m_shapeIndex) + 1);
        // Zero means no link; a found group is stored as its zero-based place plus one. This must
        // be settled before FillShapeKind runs, because FillTextShape reads linkIndex to decide
        // how it computes its line values.
        record->linkIndex = 0;
        CComPtr<IQGLGraphicDoc> group;
        object->GetObjectReference(kPropGroupLink, group.Slot());
        if (group) {
            const int32_t index =
                m_nativeFileVersion >= kWholeDocumentLinks ? FindObjectIndex(group) : OldListGroupIndex(group);
            if (index >= 0) record->linkIndex = uint32_t(index) + 1;
        }
        return FillShapeKind(*record, object);
    });
}

// The kind is written only for a type in the table; any other leaves it as it was and is refused.
// The framed and point-count kinds share the path filler, which looks at the object type again
// where they differ.
CErrorAutoThrow CGraphicWriteConduit::FillShapeKind(SShapeData& record, IQGLGraphicDoc* object) {
    const EShapeKind kind = ShapeKindOf(object->GetObjectType());
    switch (kind) {
    case SHAPE_GROUP:
        record.kind = kind;
        return FillGroupShape(&record.group, object);
    case SHAPE_TEXT:
        record.kind = kind;
        return FillTextShape(&record, object);
    case SHAPE_NONE:
        return QERR::NotSupported;
    default:
        record.kind = kind;
        return FillPathShape(&record.path, object);
    }
}

// The group's place among the container's objects, by the older files' rule.
int32_t CGraphicWriteConduit::OldListGroupIndex(IQGLGraphicDoc* group) {
    return nexa::GuardedOr(-1, [&]() -> int32_t {
        if (!m_factory) return -1;
        CComPtr<IQGLGraphicDoc> container;
        group->GetParent(container.Slot());
        if (!container) return -1;
        SEnumeratorHolder objects;
        m_factory->CreateEnumerator(&objects.enumerator, container, kQGLEnumerateVectorObjects, 0, 0, true).Take();
        if (!objects.enumerator) return -1;
        int32_t index = objects.enumerator->IndexOf(group);
        CComPtr<IQGLGraphicDoc> first;
        objects.enumerator->GetAt(first.Slot(), 0).Take();
        // An enumeration that starts with the container itself would put each object one place too
        // high, so that place is taken off. A group that was not found goes from -1 to -2, which
        // the caller's test for a negative index still catches.
        if (first && first.p == container.p) --index;
        return index;
    });
}

// Counts objects across the document's vector layers, in layer order, until the group itself turns
// up; characters are not counted. If the first vector layer holds two objects and a character, a
// group standing first in the next vector layer gets index 2. Answers -1 when the group is not
// met.
int32_t CGraphicWriteConduit::FindObjectIndex(IQGLGraphicDoc* group) {
    if (!group || !m_factory || !m_documentObject) return -1;
    return nexa::GuardedOr(-1, [&]() -> int32_t {
        SEnumeratorHolder layers;
        m_factory->CreateEnumerator(&layers.enumerator, m_documentObject, kQGLEnumerateLayers, 0, 0, true).Take();
        if (!layers.enumerator || layers.enumerator->GetCount(0) <= 0) return -1;
        int32_t counted = 0;
        SEnumeratorHolder objects;
        for (;;) {
            CComPtr<IQGLGraphicDoc> layer;
            if (!layers.enumerator->Next(layer.Slot(), 0)) break;
            CComQIPtr<IQGLLayer> asLayer(layer.p);
            if (!asLayer || !asLayer->IsVectorLayer()) continue;
            // The holder is reused for each layer. Without this Reset the new enumerator would
            // overwrite the pointer to the previous one, which would then never be destroyed.
            objects.Reset();
            m_factory->CreateEnumerator(&objects.enumerator, layer, kQGLEnumerateVectorObjects, 0, 0, true).Take();
            if (!objects.enumerator || objects.enumerator->IsEmpty(0)) continue;
            for (;;) {
                CComPtr<IQGLGraphicDoc> item;
                if (!objects.enumerator->Next(item.Slot(), 0)) break;
                if (item.p == group) return counted;
                if (item && !CComQIPtr<IQGLCharacter>(item.p)) ++counted;
            }
        }
        return -1;
    });
}

CErrorAutoThrow CGraphicWriteConduit::FillGroupShape(SGroupData* group, IQGLGraphicDoc* object) {
    if (!group || !object) return QERR::InvalidArgument;
    group->size = SGroupData::kSize;
    // A negative count from the host is stored as 0; converted straight to unsigned it would
    // become a huge number.
    group->childCount = uint32_t(std::max(0, object->CountObjects(kQGLEnumerateVectorObjects, false)));
    return QERR::Success;
}

CErrorAutoThrow CGraphicWriteConduit::FillPathShape(SPathData* path, IQGLGraphicDoc* object) {
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        if (!path || !object) return QERR::InvalidArgument;
        path->size = SPathData::kSize;
        SQGLPathView nodes{0, nullptr};
        GetTypedPropertyPath(object, prop::kOutlinePath, &nodes);
        // Without the transform interface the matrix stays the identity.
        CQMatrix3x3 matrix;
        if (CComQIPtr<IQGLTransform> transform(object); transform) matrix = transform->GetTransform();
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column) path->transform[row * 3 + column] = matrix.GetCell(row, column);
        // The nodes go to the record only with its stroke and fill.
        nexa::CMovableBlock block;
        if (nodes.count > 0) {
            // Nodes counted but not given: refused before a block of the claimed size is asked for.
            if (!nodes.nodes) return kNoFurtherShape;
            const uint16_t version = NativeVersion();
            const bool pointShape = object->GetObjectType() == eQOT_PointShape;
            uint32_t count = nodes.count;
            // With ten nodes of which four carry the 0x100 flag, six are written, and they are the
            // first six whichever nodes were flagged. When every node is flagged the count would
            // be 0, so the whole path is kept instead.
            if (pointShape && version >= kPointFlagsVersion) {
                // Counted over the whole path; the first that many nodes are written.
                const uint32_t closed = uint32_t(std::count_if(nodes.nodes, nodes.nodes + nodes.count,
                    [](const auto& node) { return !(node.flags & kOpenPointFlag); }));
                if (closed > 0) count = closed;
            }
            block = nexa::CMovableBlock(SIZE_T(count) * sizeof(SPathNode));
            SPathNode* written = block.LockAs<SPathNode>();
            if (!written) return QERR::OutOfMemory;
            std::memset(written, 0, SIZE_T(count) * sizeof(SPathNode));
            const double shift = m_newBlendModes ? 0.0 : kOldFileShift;
            // Nodes are dropped only for old native versions with m_newBlendModes off. The block
            // is still sized for the full count, so dropped nodes leave cleared entries at its end
            // that pointCount does not cover.
            const bool dropping = !m_newBlendModes && version <= kNodeDroppingVersion;
            uint32_t slot = 0, dropped = 0;
            for (uint32_t i = 0; i < count; ++i) {
                const SPathNode& from = nodes.nodes[i];
                SPathNode& to = written[slot];
                to = SPathNode{};
                to.x = from.x - shift;
                to.y = from.y - shift;
                to.control1X = from.control1X - shift;
                to.control1Y = from.control1Y - shift;
                to.control2X = from.control2X - shift;
                to.control2Y = from.control2Y - shift;
                to.flag = from.flag;
                to.flags = from.flags;
                if (pointShape && version < kPointFlagsVersion) to.flags &= uint16_t(~kOpenPointFlag);
                const bool last = i + 1 == nodes.count;
                // A flagged node goes when the next one is flagged too or when it ends the path.
                // Flags 1, 1, 0, 1 drop the first and the last node and keep two. The slot does
                // not advance, so the next kept node takes the place. Where the count was cut
                // short, the last written node is not the path's last and stays.
                if (dropping && from.flag && (last || (i + 1 < count && nodes.nodes[i + 1].flag))) {
                    to = SPathNode{};
                    ++dropped;
                    continue;
                }
                ++slot;
            }
            path->pointCount = count - dropped;
        }
        // Starting values for an object without these properties; FillStrokeFill overwrites them
        // only with what it can read, so they must be set before that call.
        path->strokeFill.value56 = 1.0;
        path->strokeFill.value66 = 1.0;
        // A refused record is not freed by the module: it keeps no block.
        if (CErrorAutoThrow rc = FillStrokeFill(&path->strokeFill, object); rc.IsError()) {
            ReleaseStrokeFillBlocks(path->strokeFill);
            path->pointCount = 0;
            return rc;
        }
        // The record takes the node block only after stroke and fill succeeded. Until then the
        // local block owns it, so an early return leaves no pointer in the record.
        if (block) path->points = block.Release().Detach();
        return QERR::Success;
    });
}
