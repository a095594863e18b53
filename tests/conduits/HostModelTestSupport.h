// A real host document for tests, and the check that it leaves no object,
// enumerator or bracket behind.
#pragma once
#include <gtest/gtest.h>
#include "HostDocument.h"

// Gives each test a fresh document and checks that the host's counts of live objects and
// enumerators return to where they stood. SetUp takes both counts before it creates the document;
// TearDown reads them again after the test's own locals are gone.
class HostModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& c = HostModelCounters();
        m_liveBefore = c.liveObjects.load();
        m_enumeratorsBefore = c.liveEnumerators.load();
        ASSERT_EQ(factories.CreateDocument(graphic.Slot()).Take(), QERR::Success);
        document = CComQIPtr<IQGLGraphicDoc>(graphic.p);
        ASSERT_TRUE(document);
    }
    void TearDown() override {
        // Both pointers lead to the document, so both must go before the counts are read, or the
        // document itself would count as left over.
        document = nullptr;
        graphic = nullptr;
        auto& c = HostModelCounters();
        EXPECT_EQ(c.liveObjects.load(), m_liveBefore) << "a host object outlived its document";
        EXPECT_EQ(c.liveEnumerators.load(), m_enumeratorsBefore);
    }
    CComPtr<IQGLGraphicDoc> Make(EQGLObjectType type) {
        CComPtr<IQGLGraphicDoc> object;
        EXPECT_EQ(factories.CreateObject(type, object.Slot()).Take(), QERR::Success);
        return object;
    }

    CHostDocumentFactories factories;
    CComPtr<IQGLGraphic> graphic;
    CComPtr<IQGLGraphicDoc> document;

private:
    int m_liveBefore = 0;
    int m_enumeratorsBefore = 0;
};
