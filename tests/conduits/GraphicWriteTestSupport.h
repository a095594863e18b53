// Host documents built layer by layer for the graphic write tests, and a
// conduit that runs the set-up's preparation alone (no image preparation
// after it), so what the decision and the preparation leave can be read.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "FileFormat.h"
#include "HostDocument.h"
#include "NexaMemory.h"
#include "QFFStrings.h"
#include "conduits/graphicwrite/GraphicWriteConduit.h"
#include "conduits/typed/TypedProperty.h"
#include "support/DialogTestSupport.h"

namespace gwtest {

// Builds host documents for the graphic write tests and checks that nothing made for a test
// outlives it. DocumentBuilder creates the document first, then puts layers under it, most simply
// with the raster filled here, whose bytes run from value to value + 6 along a row so that
// neighbours differ. A test hands the finished document to the preparing conduit, which stops
// after the preparation. The fixture supplies the factories, the format list and a scripted user,
// and it compares live counts after the test with those it took at the end of its set-up.
inline CRowIteratorBands* Solid(LONG w, LONG h, EQPixelFormat format, BYTE value) {
    auto* raster = new CRowIteratorBands();
    EXPECT_EQ(raster->Create(w, h, format).Take(), 0);
    for (LONG y = 0; y < h; ++y) {
        BYTE* row = nullptr;
        raster->GetRow(row, y).Take();
        for (size_t i = 0; i < raster->GetBytesPerRow(); ++i) row[i] = BYTE(value + i % 7);
        raster->ReleaseRow(y);
    }
    return raster;
}

// A document of the host and the layers a test puts in it.
class DocumentBuilder {
public:
    // EXPECT is used because a fatal ASSERT contains a return, which a constructor cannot compile.
    explicit DocumentBuilder(CHostDocumentFactories& factories, LONG w = 8, LONG h = 6,
                             EQPixelFormat format = eQPF_24BitRGB)
        : m_factories(factories), m_width(w), m_height(h) {
        EXPECT_EQ(factories.CreateDocument(document.Slot()).Take(), 0);
        object = CComQIPtr<IQGLGraphicDoc>(document.p);
        document->SetSize(w, h).Take();
        document->SetPixelFormat(format).Take();
    }
    // A layer of the type under parent (the document when null), with a raster when given.
    CComPtr<IQGLGraphicDoc> Add(EQGLObjectType type, CRowIteratorBands* raster = nullptr,
                                IQGLGraphicDoc* parent = nullptr, POINT at = {0, 0}) {
        CComPtr<IQGLGraphicDoc> layerObject;
        EXPECT_EQ(m_factories.CreateObject(type, layerObject.Slot()).Take(), 0);
        CComQIPtr<IQGLLayer> layer(layerObject.p);
        if (layer) {
            layer->AttachDocument(document, 0, 0, 0).Take();
            if (raster) layer->SetRaster(raster).Take();
            layer->SetOffset(&at, 0).Take();
        } else {
            // An object without the layer interface has nowhere to put the raster, so it is
            // deleted here. On the other branch the raster is given to the layer and this function
            // does not touch it again.
            delete raster;
        }
        EXPECT_EQ((parent ? parent : object.p)->InsertChild(layerObject, true).Take(), 0);
        return layerObject;
    }
    CComPtr<IQGLGraphicDoc> AddRaster(EQPixelFormat format = eQPF_24BitRGB, BYTE value = 60,
                                      IQGLGraphicDoc* parent = nullptr) {
        return Add(eQOT_RasterLayer, Solid(m_width, m_height, format, value), parent);
    }
    void SetBlendMode(IQGLGraphicDoc* layer, int32_t mode) {
        EXPECT_EQ(nexa::typed::SetTypedProperty<IQGLValue06>(nullptr, nullptr, layer, 124, mode, 0).Take(), 0);
    }
    void GiveStyles(IQGLGraphicDoc* layerObject) {
        CComQIPtr<IQGLLayer> layer(layerObject);
        CComPtr<IQGLStyleObject> styles;
        layer->CreateStyleObject(styles.Slot()).Take();
        CComPtr<IQGLStyleEntry> entry;
        styles->GetStyleEntry(0, entry.Slot()).Take();
        layer->AttachStyleObject(styles, 0).Take();
    }
    void MustRender(IQGLGraphicDoc* adjustment) {
        CComQIPtr<IQGLAdjustmentTraits> traits(adjustment);
        // A failed ASSERT leaves this helper alone; the calling test carries on after it.
        ASSERT_TRUE(traits);
        traits->SetAdjustmentFlags(kQGLAdjustmentMustRender).Take();
    }
    void Palette(int colours) {
        std::vector<RGBQUAD> entries(static_cast<size_t>(colours));
        // Entries are blue, green, red, and each differs from the others up to 256 colours: entry
        // 100 is 100, 155, 44, since 300 wraps at 256. Entry 256 would equal entry 0.
        for (int i = 0; i < colours; ++i) entries[size_t(i)] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i * 3), 0};
        HostSetDocumentPalette(document, entries.data(), colours);
    }

    // Both pointers hold a reference to the same document, so a builder must be gone before
    // TearDown counts the live objects. A local in the test body is.
    CComPtr<IQGLGraphic> document;
    CComPtr<IQGLGraphicDoc> object;

private:
    // Held by reference, so the factories must outlive the builder.
    CHostDocumentFactories& m_factories;
    LONG m_width, m_height;
};

// Initialize's steps up to and with the preparation, but not the write
// list's image preparation after it.
class CPreparingConduit final : public CGraphicWriteConduit {
public:
    CErrorAutoThrow SetUpAndPrepare(CFileFormat* list, SEncodeParms* parms, IQGLGraphic* document,
                                    VQGLObjectFactory* factory, bool ask, SThumbnailSpecs* specs = nullptr) {
        m_writeList = list;
        m_encodeParms = parms;
        m_document = document;
        m_factory = factory;
        m_askQuestions = ask;
        m_thumbnailSpecs = specs;
        m_compositePointer = &m_composite;
        // The image record must exist before Prepare runs; if it cannot be allocated, that error
        // is returned and nothing is prepared.
        if (CErrorAutoThrow allocated = AllocateImageRecord(); allocated.IsError()) return allocated;
        m_documentObject = CComQIPtr<IQGLGraphicDoc>(document);
        return Prepare();
    }
};

// The text a question box shows for a triple of strings.
inline std::u16string QuestionText(const std::vector<UINT>& ids) {
    std::u16string text;
    for (UINT id : ids) {
        // Cleared for each id, so an id that loads no text adds nothing instead of the text before
        // it. One of the 256 units is kept back for the closing zero.
        WCHAR part[256] = {};
        LoadQFFString(id, part, 255);
        text += part;
    }
    return text;
}

// Gives the boxes in the order they were shown since the journal was last cleared, which SetUp
// does for each test.
inline std::vector<std::u16string> ShownBoxes() {
    std::vector<std::u16string> shown;
    for (const AfxMessageBoxRecord& box : AfxGetDialogJournal().messageBoxes) shown.push_back(box.text);
    return shown;
}

// No host object, enumerator or memory block outlives a test.
class GraphicWriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::LinkModuleResources();
        AfxGetDialogJournal().Clear();
        AfxSetDialogDriver(&user);
        ASSERT_EQ(list.InitializeList().Take(), 0);
        // The formats the tests prepare images for.
        for (uint32_t id : {2u, 19u, 42u, 44u, 45u, 53u})
            ASSERT_EQ(list.AddFormat(EQiroFileFormats(id), FFMT_TYPE_STANDARD, FFMT_SUPPORT_BOTH, false, false, u"Test",
                                     u"", (u"t" + std::u16string(1, char16_t(u'a' + id % 26))).c_str(), u"", nullptr,
                                     false)
                          .Take(),
                      0);
        // The counts are taken last, so what the list and its formats hold is part of the baseline
        // and is not reported as a leak.
        m_objects = HostModelCounters().liveObjects.load();
        m_enumerators = HostModelCounters().liveEnumerators.load();
        m_blocks = QMM_GetStats().liveBlocks;
    }
    void TearDown() override {
        AfxSetDialogDriver(nullptr);
        // Switched off before the counts are read, so that settings one test made cannot reach the
        // next.
        HostHostility().Reset();
        EXPECT_EQ(HostModelCounters().liveObjects.load(), m_objects) << "a host object outlived the test";
        EXPECT_EQ(HostModelCounters().liveEnumerators.load(), m_enumerators);
        EXPECT_EQ(QMM_GetStats().liveBlocks, m_blocks) << "a block outlived the test";
    }

    // These members are destroyed after TearDown, so whatever the list still holds is there at
    // both counts and cancels out.
    CHostDocumentFactories factories;
    CFileFormat list;
    CScriptedDialogDriver user;

private:
    int m_objects = 0, m_enumerators = 0;
    size_t m_blocks = 0;
};

}  // namespace gwtest
