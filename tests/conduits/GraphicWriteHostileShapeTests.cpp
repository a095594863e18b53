// Shapes handed out from a host that fails to give what it counts: a path
// whose nodes are counted but not given, a layer whose objects run out (or
// come back empty) before its count, or are text characters only (the
// in-process host never hands characters out: a list stands in), 148 each;
// an object of no shape kind, 124; a stroke and fill that fails after the
// nodes were written, 101. No refusal leaves a block, a reference or a host
// object behind, and the walk goes on with the next object the host gives.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "ForwardingHostObject.h"
#include "GraphicWriteTestSupport.h"
#include "support/LayerReadyConduit.h"
#include "support/ShapeRecordCheck.h"

using namespace gwtest;

namespace {

constexpr int kNoShape = QERR::MissingHostInterface;

// A path value that counts nodes and gives none.
class CNodelessPath final : public IQGLValuePath {
public:
    explicit CNodelessPath(uint32_t count) : m_count(count) {}
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (iid != IID_IUnknown && iid != IID_IQGLValue && iid != IID_IQGLValuePath) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = static_cast<IQGLValuePath*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    EQGLValueType GetValueType() override { return eQVT_Path; }
    CErrorAutoThrow Get(SQGLPathView* out) override {
        *out = SQGLPathView{m_count, nullptr};
        return QERR::Success;
    }
    CErrorAutoThrow GetDirect(SQGLPathView* out) override { return Get(out); }
    CErrorAutoThrow Set(const SQGLPathView&) override { return QERR::NotSupported; }
    CErrorAutoThrow SetAlternate(const SQGLPathView&) override { return QERR::NotSupported; }
    CErrorAutoThrow SetDirect(const SQGLPathView&) override { return QERR::NotSupported; }
    CErrorAutoThrow AddPathPoint(const SPathNode&) override { return QERR::NotSupported; }
    ULONG refs = 1;

private:
    uint32_t m_count;
};

class CPathProperty final : public IQGLProperty {
public:
    explicit CPathProperty(IQGLValue* value) : m_value(value) {}
    HRESULT QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    EQGLPropertyId GetPropertyId() override { return 5; }
    CErrorAutoThrow SetValue(IQGLValue*) override { return QERR::NotSupported; }
    CErrorAutoThrow GetValue(IQGLValue** out, bool) override {
        *out = m_value;
        m_value->AddRef();
        return QERR::Success;
    }
    ULONG refs = 1;

private:
    IQGLValue* m_value;
};

// A host object whose outline is the nodeless path; every other operation is
// the wrapped object's.
class CNodelessShape final : public CForwardingHostObject {
public:
    CNodelessShape(IQGLGraphicDoc* real, IQGLProperty* outline) : CForwardingHostObject(real), m_outline(outline) {}
    CErrorAutoThrow GetProperty(IQGLProperty** out, EQGLPropertyId id, uint32_t flags) override {
        if (id != 5) return CForwardingHostObject::GetProperty(out, id, flags);
        *out = m_outline;
        m_outline->AddRef();
        return QERR::Success;
    }

private:
    IQGLProperty* m_outline;
};

// Hands out the given objects in order with one reference each (a null
// entry: Next answers true and gives nothing), and reports the given count.
class CListEnumerator final : public IQGLEnumerator {
public:
    CListEnumerator(std::vector<IQGLGraphicDoc*> items, int count) : m_items(std::move(items)), m_count(count) {}
    void Destroy(bool) override { delete this; }
    CErrorAutoThrow Reset() override {
        m_next = 0;
        return QERR::Success;
    }
    int GetCount(int) override { return m_count; }
    bool IsEmpty(int) override { return m_items.empty(); }
    int IndexOf(IQGLGraphicDoc* item) override {
        const auto at = std::find(m_items.begin(), m_items.end(), item);
        return at == m_items.end() ? -1 : int(at - m_items.begin());
    }
    bool Next(IQGLGraphicDoc** out, int) override {
        if (m_next >= m_items.size()) return false;
        *out = Handed(m_items[m_next++]);
        return true;
    }
    CErrorAutoThrow GetAt(IQGLGraphicDoc** out, int index) override {
        if (index < 0 || size_t(index) >= m_items.size()) return QERR::InvalidArgument;
        *out = Handed(m_items[size_t(index)]);
        return QERR::Success;
    }

private:
    static IQGLGraphicDoc* Handed(IQGLGraphicDoc* item) {
        if (item) item->AddRef();
        return item;
    }
    std::vector<IQGLGraphicDoc*> m_items;
    int m_count;
    size_t m_next = 0;
};

// The host's factories, but the objects of one layer come from a list.
class CListedLayerFactory final : public VQGLObjectFactory {
public:
    CListedLayerFactory(CHostDocumentFactories& host, IQGLGraphicDoc* layer, std::vector<IQGLGraphicDoc*> items,
                        int count)
        : m_host(host), m_layer(layer), m_items(std::move(items)), m_count(count) {}
    CErrorAutoThrow CreateObject(EQGLObjectType type, IQGLGraphicDoc** out) override {
        return m_host.CreateObject(type, out);
    }
    CErrorAutoThrow CreateEnumerator(IQGLEnumerator** out, IQGLGraphicDoc* parent, EQGLObjectType childClass, int a,
                                     int b, bool resolve) override {
        if (parent != m_layer || childClass != kQGLEnumerateVectorObjects)
            return m_host.CreateEnumerator(out, parent, childClass, a, b, resolve);
        *out = new CListEnumerator(m_items, m_count);
        return QERR::Success;
    }
    CErrorAutoThrow CreatePropertyHolder(IQGLGraphicDoc** out) override { return m_host.CreatePropertyHolder(out); }

private:
    CHostDocumentFactories& m_host;
    IQGLGraphicDoc* m_layer;
    std::vector<IQGLGraphicDoc*> m_items;
    int m_count;
};

CLayerReadyConduit::SState StateOf(uint16_t version) {
    CLayerReadyConduit::SState state;
    state.nativeVersion = version;
    state.fileVersion = version >= 5 ? version - 4 : 0;
    state.newLayerList = version >= 6;
    state.newBlendModes = version >= 6 && version <= 15;
    return state;
}

class GraphicWriteHostileShapeTest : public GraphicWriteTest {
protected:
    CComPtr<IQGLGraphicDoc> Make(EQGLObjectType type, IQGLGraphicDoc* parent) {
        CComPtr<IQGLGraphicDoc> made;
        EXPECT_EQ(factories.CreateObject(type, made.Slot()).Take(), 0);
        if (parent) {
            EXPECT_EQ(parent->InsertChild(made, false).Take(), 0);
        }
        return made;
    }
    void PutPath(IQGLGraphicDoc* object, int nodes) {
        EXPECT_EQ(nexa::typed::MakeTypedProperty<IQGLValuePath>(factories.Properties(), factories.Values(), object, 5,
                                                                [&](IQGLValuePath& path) {
                                                                    SPathNode node{};
                                                                    for (int i = 0; i < nodes; ++i) {
                                                                        node.x = double(i);
                                                                        path.AddPathPoint(node);
                                                                    }
                                                                })
                      .Take(),
                  0);
    }
    // Takes the document's one layer, its objects through the given factory.
    void TakeLayer(DocumentBuilder& doc, VQGLObjectFactory* factory, uint16_t version) {
        m_writer = std::make_unique<CLayerReadyConduit>();
        ASSERT_EQ(m_writer->Ready(doc.document, factory, parms.Get(), StateOf(version)).Take(), 0);
        SLayerData layer{};
        layer.size = SLayerData::kSize;
        ASSERT_EQ(m_writer->GetLayer(&layer).Take(), 0);
        ASSERT_EQ(m_writer->FreeLayer(&layer).Take(), 0);
    }
    // GetShape's answers until the index runs past the count; a refused
    // record must be the caller's as it gave it, a delivered one sound.
    // Each record is kept in `records` as handed out (its blocks released after).
    std::vector<int> Walk(std::vector<SShapeData>* records = nullptr) {
        std::vector<int> answers;
        for (int i = 0; i <= m_writer->ChildCount(); ++i) {
            SShapeData shape{};
            std::strcpy(shape.name, "caller's");
            const size_t blocks = QMM_GetStats().liveBlocks;
            const int rc = m_writer->GetShape(&shape).Take();
            answers.push_back(rc);
            if (records) records->push_back(shape);
            if (rc == 0) {
                EXPECT_EQ(CheckShapeRecord(shape), std::vector<std::string>{}) << "shape " << i;
                ReleaseShapeReferences(shape);
            } else {
                EXPECT_EQ(QMM_GetStats().liveBlocks, blocks) << "shape " << i << ": a block outlived the refusal";
                EXPECT_EQ(shape.path.points, nullptr);
                EXPECT_EQ(shape.path.pointCount, 0u);
                if (rc == kNoShape && shape.kind == SHAPE_NONE) {
                    EXPECT_STREQ(shape.name, "caller's") << "no object: the record is not touched";
                }
            }
        }
        return answers;
    }
    void TearDown() override {
        m_writer.reset();
        GraphicWriteTest::TearDown();
    }

    CEncodeParmsHolder parms;
    std::unique_ptr<CLayerReadyConduit> m_writer;
};

// A path object whose outline counts nodes and gives none: 148, no node
// block kept (none asked for the claimed size), and the shapes handed out
// not counted, so the next shape takes the ordinal the failed one would have.
TEST_F(GraphicWriteHostileShapeTest, NodesCountedButNotGivenRefuseTheShape) {
    struct Case { EQGLObjectType type; uint16_t version; uint32_t nodes; };
    const Case cases[] = {
        {eQOT_Path, 15, 4},         {eQOT_Path, 5, 3},          {eQOT_FramedShape, 6, 1},
        {eQOT_FramedShape2, 12, 2}, {eQOT_PointShape, 7, 5},    {eQOT_PointShape, 5, 2},
        {eQOT_Path, 15, UINT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " version " << c.version << " nodes " << c.nodes);
        DocumentBuilder doc(factories);
        CComPtr<IQGLGraphicDoc> layer = doc.Add(eQOT_LayerKind3);
        CComPtr<IQGLGraphicDoc> real = Make(c.type, layer);
        CComPtr<IQGLGraphicDoc> next = Make(eQOT_Path, layer);
        PutPath(next, 2);
        CNodelessPath path(c.nodes);
        CPathProperty outline(&path);
        CNodelessShape shape(real, &outline);
        CListedLayerFactory listed(factories, layer, {&shape, next}, 2);
        TakeLayer(doc, &listed, c.version);
        std::vector<SShapeData> records;
        EXPECT_EQ(Walk(&records), (std::vector<int>{kNoShape, 0, kNoShape}));
        const SShapeData& delivered = records.at(1);
        EXPECT_EQ(delivered.path.pointCount, 2u);
        const bool countsTheSave = c.version >= 6 && c.version <= 15;
        EXPECT_EQ(delivered.ordinal, countsTheSave ? 1u : 2u);
        m_writer.reset();
        EXPECT_EQ(shape.refs, 1u) << "every reference to the object given back";
        EXPECT_EQ(outline.refs, 1u);
        EXPECT_EQ(path.refs, 1u);
    }
}

// A layer whose objects end before its count, come back empty from a Next
// that answers true, or are all text characters: 148 for each such call,
// the record untouched, nothing held; objects the host does give still go.
TEST_F(GraphicWriteHostileShapeTest, ObjectsTheHostCannotGiveEndTheirCall) {
    DocumentBuilder doc(factories);
    CComPtr<IQGLGraphicDoc> layer = doc.Add(eQOT_LayerKind3);
    CComPtr<IQGLGraphicDoc> group = Make(eQOT_ShapeGroup, layer);
    CComPtr<IQGLGraphicDoc> member = Make(eQOT_Path, group);
    CComPtr<IQGLGraphicDoc> character = Make(eQOT_TextCharacter, layer);
    IQGLGraphicDoc* const none = nullptr;
    struct Case {
        const char* name;
        std::vector<IQGLGraphicDoc*> items;
        int count;
        std::vector<int> answers;
    };
    const Case cases[] = {
        {"counts more than it gives", {group, member}, 4, {0, 0, kNoShape, kNoShape, kNoShape}},
        {"a group's member it cannot give", {group, none}, 2, {0, kNoShape, kNoShape}},
        {"gives nothing, then an object", {none, member}, 2, {kNoShape, 0, kNoShape}},
        {"never gives anything", {none, none, none}, 3, {kNoShape, kNoShape, kNoShape, kNoShape}},
        {"characters only", {character, character}, 2, {kNoShape, kNoShape, kNoShape}},
        {"characters, then nothing", {character, none}, 2, {kNoShape, kNoShape, kNoShape}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CListedLayerFactory listed(factories, layer, c.items, c.count);
        TakeLayer(doc, &listed, 15);
        std::vector<SShapeData> records;
        EXPECT_EQ(Walk(&records), c.answers);
        if (records.at(0).kind == SHAPE_GROUP) {
            EXPECT_EQ(records[0].group.childCount, 1u);
        }
        m_writer.reset();
    }
}

// A paint object that is no paint, or a line end that is none, ends the
// record with 101 after its nodes, dashes and a material in place were
// written: the refused record keeps no block for the caller to free.
TEST_F(GraphicWriteHostileShapeTest, AStrokeAndFillThatFailsLeavesNoBlock) {
    struct Case { const char* name; EQGLPropertyId failing; };
    const Case cases[] = {{"the fill is no paint", 53},
                          {"the stroke is no paint, after a material fill", 12},
                          {"a line end is no line end", 35}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentBuilder doc(factories);
        CComPtr<IQGLGraphicDoc> layer = doc.Add(eQOT_LayerKind3);
        CComPtr<IQGLGraphicDoc> path = Make(eQOT_Path, layer);
        PutPath(path, 3);
        CComPtr<IQGLGraphicDoc> style;
        factories.CreatePropertyHolder(style.Slot()).Take();
        ASSERT_EQ((nexa::typed::SetTypedProperty<IQGLValue45, nexa::typed::ETypedWrite::SetHolder>(
                       nullptr, nullptr, path, 31, style.p, 0)
                       .Take()),
                  0);
        ASSERT_EQ(nexa::typed::MakeTypedProperty<IQGLValue38>(factories.Properties(), factories.Values(), style, 40,
                                                              [](IQGLValue38& dashes) { dashes.Append(2.0); })
                      .Take(),
                  0);
        // A gradient of one stop and one transparency stop, written in place before version 7.
        CComPtr<IQGLGraphicDoc> resources;
        doc.document->GetResourceCollection(resources.Slot()).Take();
        CComPtr<IQGLGraphicDoc> gradient = Make(eQOT_Paint, resources);
        CComQIPtr<IQGLPaint>(gradient.p)->AddColourStop(0.0, 1u, nullptr).Take();
        CComQIPtr<IQGLPaint>(gradient.p)->AddTransparencyStop(0.0, 1.0, nullptr).Take();
        CComPtr<IQGLGraphicDoc> material = Make(eQOT_Material, nullptr);
        CComQIPtr<IQGLMaterial>(material.p)->SetPaint(gradient).Take();
        CComPtr<IQGLGraphicDoc> notAPaint = Make(eQOT_Path, nullptr);
        if (c.failing == 12) {
            ASSERT_EQ(path->SetObjectReference(material, 53, false).Take(), 0);
        }
        if (c.failing == 35) {
            ASSERT_EQ((nexa::typed::SetTypedProperty<IQGLValue46>(nullptr, nullptr, style, 35, 1.0, 0).Take()), 0);
        } else {
            ASSERT_EQ(path->SetObjectReference(notAPaint, c.failing, false).Take(), 0);
        }
        TakeLayer(doc, &factories, 6);
        EXPECT_EQ(Walk(), (std::vector<int>{QERR::InvalidArgument, kNoShape}));
        m_writer.reset();
    }
}

// An object of a type with no shape kind: 124 with the name and ordinal
// written and kind 0; it is not counted as handed out.
TEST_F(GraphicWriteHostileShapeTest, AnObjectWithoutAShapeKindIsRefused) {
    DocumentBuilder doc(factories);
    CComPtr<IQGLGraphicDoc> layer = doc.Add(eQOT_LayerKind3);
    CComPtr<IQGLGraphicDoc> odd = Make(eQOT_RasterLayer, nullptr);
    odd->SetName(u"odd").Take();
    CComPtr<IQGLGraphicDoc> path = Make(eQOT_Path, layer);
    CListedLayerFactory listed(factories, layer, {odd, path}, 2);
    TakeLayer(doc, &listed, 15);
    std::vector<SShapeData> records;
    EXPECT_EQ(Walk(&records), (std::vector<int>{QERR::NotSupported, 0, kNoShape}));
    EXPECT_EQ(records.at(0).kind, uint32_t(SHAPE_NONE));
    EXPECT_STREQ(records[0].name, "odd");
    EXPECT_EQ(records[0].ordinal, 1u);
    EXPECT_EQ(records.at(1).ordinal, 1u) << "the refused object was not counted";
}

}  // namespace
