// A host document read through the graphic read conduit from a layered test
// script, and the read-backs the graphic read tests share.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include "HostDocument.h"
#include "conduits/graphicread/GraphicReadConduit.h"
#include "conduits/typed/TypedProperty.h"
#include "support/DialogTestSupport.h"
#include "support/LayeredDocuments.h"
#include "support/LayeredScript.h"

// Gives each graphic read test a fresh host document and checks at the end that reading into it
// left no host object or enumerator alive. Read sets up a conduit on that document, plays a script
// through it and finishes it, handing back the script's result; SetUpConduit alone serves tests
// that call the conduit directly. The outcome is then inspected through At, Property and the other
// read-backs. SetUp must come first, since it creates the document that Read and At work on.
class GraphicReadTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::LinkModuleResources();
        // Both counts are taken before the document exists, so the document itself has to be gone
        // again when TearDown compares them.
        m_objectsBefore = HostModelCounters().liveObjects.load();
        m_enumeratorsBefore = HostModelCounters().liveEnumerators.load();
        ASSERT_EQ(factories.CreateDocument(document.Slot()).Take(), 0);
        documentObject = CComQIPtr<IQGLGraphicDoc>(document.p);
        parms.Get()->formatId = EQiroFileFormats(45);
    }
    void TearDown() override {
        // The conduit and both document pointers have to be let go before the counts are compared;
        // one still held would show up as a leak.
        conduit.reset();
        documentObject.Release();
        document.Release();
        // No object, property or value outlives the document.
        EXPECT_EQ(HostModelCounters().liveObjects.load(), m_objectsBefore);
        EXPECT_EQ(HostModelCounters().liveEnumerators.load(), m_enumeratorsBefore) << "an enumerator outlived the test";
    }

    CErrorAutoThrow SetUpConduit(bool alpha = false) {
        conduit = std::make_unique<CGraphicReadConduit>();
        return conduit->SetUpForGraphic(parms.Get(), document, factories.Objects(), factories.Properties(),
                                        factories.Values(), alpha, true);
    }
    // Set-up, the script, Finish; the script's first refusal.
    int Read(const std::string& script, bool alpha = false) {
        EXPECT_EQ(SetUpConduit(alpha).Take(), 0);
        const int rc = PlayLayeredScript(script, conduit->GetConduit());
        EXPECT_EQ(conduit->Finish().Take(), 0);
        return rc;
    }

    // The child of a container by a path of indices.
    CComPtr<IQGLGraphicDoc> At(std::initializer_list<int> path) const {
        // An empty path gives the document itself. Once a step yields null the remaining steps
        // stay null, so callers test the result.
        CComPtr<IQGLGraphicDoc> object = documentObject.p;
        for (int index : path) {
            CComPtr<IQGLGraphicDoc> child;
            if (object) object->GetChild(index, child.Slot()).Take();
            object = child;
        }
        return object;
    }
    void ExpectTree(const std::vector<layereddocs::SLayerAt>& tree) const {
        layereddocs::ExpectTree(documentObject, tree);
    }
    // Levels below an object, following each first child.
    static int FirstChildDepth(IQGLGraphicDoc* top) {
        // A null or childless top gives 0; a document whose first layer starts with a childless
        // shape gives 2.
        int depth = 0;
        for (CComPtr<IQGLGraphicDoc> object = top; object && object->GetChildCount() > 0; ++depth) {
            CComPtr<IQGLGraphicDoc> child;
            object->GetChild(0, child.Slot()).Take();
            object = child;
        }
        return depth;
    }
    static CComQIPtr<IQGLLayer> Layer(IQGLGraphicDoc* object) { return CComQIPtr<IQGLLayer>(object); }
    static std::u16string Name(IQGLGraphicDoc* object) { return object ? object->GetName().GetString() : u"(none)"; }
    template <class I>
    static typename I::read_type Property(IQGLGraphicDoc* object, EQGLPropertyId id) {
        // A missing property fails the test but does not end it: the value-initialized value is
        // returned.
        typename I::read_type value{};
        EXPECT_TRUE(nexa::typed::GetTypedProperty<I>(object, id, &value)) << "property " << id;
        return value;
    }

    CHostDocumentFactories factories;
    CComPtr<IQGLGraphic> document;
    CComPtr<IQGLGraphicDoc> documentObject;
    CEncodeParmsHolder parms;
    std::unique_ptr<CGraphicReadConduit> conduit;

private:
    int m_objectsBefore = 0, m_enumeratorsBefore = 0;
};
