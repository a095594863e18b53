// A host document read from a layered script by the graphic read conduit,
// and a graphic write conduit made ready on it for the hand-out tests. No
// host object, enumerator or memory block outlives a test.
#pragma once
#include <memory>
#include <string>
#include "GraphicReadTestSupport.h"
#include "NexaMemory.h"
#include "support/LayerReadyConduit.h"

class GraphicWriteReadyTest : public GraphicReadTest {
protected:
    void SetUp() override {
        GraphicReadTest::SetUp();
        m_blocksBefore = QMM_GetStats().liveBlocks;
        m_enumeratorsBefore = HostModelCounters().liveEnumerators.load();
    }
    void TearDown() override {
        HostHostility().Reset();
        writer.reset();
        GraphicReadTest::TearDown();
        EXPECT_EQ(HostModelCounters().liveEnumerators.load(), m_enumeratorsBefore);
        EXPECT_EQ(QMM_GetStats().liveBlocks, m_blocksBefore) << "a block outlived the test";
    }
    // The script read into the document, then a writer made ready on it.
    void ReadThenReady(const std::string& script, const CLayerReadyConduit::SState& state = {}) {
        ASSERT_EQ(Read(script), 0);
        conduit.reset();
        Ready(state);
    }
    void Ready(const CLayerReadyConduit::SState& state = {}) {
        writer = std::make_unique<CLayerReadyConduit>();
        ASSERT_EQ(writer->Ready(document, factories.Objects(), parms.Get(), state).Take(), 0);
    }

    std::unique_ptr<CLayerReadyConduit> writer;

private:
    size_t m_blocksBefore = 0;
    int m_enumeratorsBefore = 0;
};
