// The in-process host's document model: it keeps what it is given, bounds
// its tree, counts its brackets and flattens its layers through the module's
// compositor.
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include "ConduitRasterRecords.h"
#include "HostModelTestSupport.h"
#include "QConversions.h"
#include "conduits/graphicread/BlendRangeRecord.h"
#include "conduits/typed/TypedProperty.h"

using namespace nexa::typed;

namespace {

// Builds small document trees through interface pointers and checks what the host model reads
// back, refuses or draws. Tests make objects with Make, link them under document with InsertChild,
// and query the same tree through graphic, whose layer counts and renders cover what document
// holds. For drawing, RasterLayer supplies solid layers, Render flattens the tree and Pixel picks
// out one result. Calls report through a status whose Take() value is 0 on success, or a QERR code
// on refusal.
class HostDocumentTest : public HostModelTest {
protected:
    // A layer of the given type with a solid raster at an offset.
    CComPtr<IQGLGraphicDoc> RasterLayer(EQGLObjectType type, LONG w, LONG h, BYTE b, BYTE g, BYTE r, BYTE a, POINT at) {
        CComPtr<IQGLGraphicDoc> layer = Make(type);
        CComQIPtr<IQGLLayer> face(layer.p);
        // Allocated with new and never deleted here: from SetRaster on, the raster belongs with
        // the layer, so a caller must not free it or put it in a second layer.
        auto* raster = new CRowIteratorBands;
        EXPECT_EQ(raster->Create(w, h, eQPF_32BitRGBA).Take(), 0);
        for (LONG y = 0; y < h; ++y) {
            BYTE* row = nullptr;
            raster->GetRow(row, y).Take();
            for (LONG x = 0; x < w; ++x) {
                // Four bytes per pixel in the order blue, green, red, alpha, whatever the format's
                // name suggests. Pixel x starts at byte 4 * x, so x = 2 fills bytes 8 to 11.
                row[4 * x] = b, row[4 * x + 1] = g, row[4 * x + 2] = r, row[4 * x + 3] = a;
            }
            raster->ReleaseRow(y);
        }
        face->SetRaster(raster).Take();
        face->SetOffset(&at, 0).Take();
        return layer;
    }
    // Reads the four bytes back in the same blue, green, red, alpha order that RasterLayer writes.
    // They are copied out before ReleaseRow, since the row pointer is good just between the two
    // calls. Neither the coordinates nor the format is checked, so the image must have 32-bit
    // pixels and contain (x, y).
    std::array<BYTE, 4> Pixel(const CRowIteratorBands& image, LONG x, LONG y) {
        const BYTE* row = nullptr;
        image.GetRow(row, y).Take();
        std::array<BYTE, 4> p{row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]};
        image.ReleaseRow(y);
        return p;
    }
    // Checks the status, the made flag and the pixel format before returning, because Pixel steps
    // through rows at four bytes per pixel and would misread another layout. These are EXPECTs, so
    // a failed render still returns an image and the caller goes on to read it.
    CRowIteratorBands Render() {
        CRowIteratorBands out;
        bool made = false;
        EXPECT_EQ(graphic->RenderImage(&out, true, false, &made, true, false).Take(), 0);
        EXPECT_TRUE(made);
        EXPECT_EQ(out.GetPixelFormat(), eQPF_32BitRGBA);
        return out;
    }
};

TEST_F(HostDocumentTest, DocumentKeepsWhatItIsGiven) {
    EXPECT_EQ(graphic->SetSize(30, 20).Take(), 0);
    EXPECT_EQ(graphic->SetPixelFormat(eQPF_8BitGrey).Take(), 0);
    const SQGLResolution resolution{300.0, 1, 0};
    EXPECT_EQ(graphic->SetResolution(&resolution).Take(), 0);
    EXPECT_EQ(graphic->SetTransparentIndex(7).Take(), 0);
    EXPECT_EQ(graphic->SetMultiLayer(true).Take(), 0);
    EXPECT_EQ(document->SetName(u"doc").Take(), 0);
    CComPtr<IQGLGrid> grid;
    CComPtr<IQGLGuides> guides;
    graphic->GetGrid(grid.Slot()).Take();
    graphic->GetGuides(guides.Slot()).Take();
    grid->SetHorizontalSpacing(12.5).Take();
    grid->SetGridUnit(2).Take();
    // The first guide added, so it is read back at index 0 with the same position, direction and
    // value.
    guides->AddGuide(40, true, 9).Take();

    EXPECT_EQ(graphic->GetWidth(), 30);
    EXPECT_EQ(graphic->GetHeight(), 20);
    EXPECT_EQ(graphic->GetPixelFormat().GetFormat(), eQPF_8BitGrey);
    SQGLResolution read{};
    graphic->GetResolution(&read).Take();
    EXPECT_EQ(read.resolution, 300.0);
    EXPECT_EQ(read.unit, 1u);
    EXPECT_EQ(graphic->GetTransparentIndex(), 7);
    EXPECT_TRUE(graphic->IsMultiLayer());
    EXPECT_EQ(document->GetName().Str(), u"doc");
    EXPECT_EQ(grid->GetHorizontalSpacing(), 12.5);
    EXPECT_EQ(grid->GetGridUnit(), 2u);
    int32_t position = 0;
    bool horizontal = false;
    uint32_t value = 0;
    ASSERT_EQ(guides->GetGuide(0, &position, &horizontal, &value).Take(), 0);
    EXPECT_EQ(position, 40);
    EXPECT_TRUE(horizontal);
    EXPECT_EQ(value, 9u);
}

TEST_F(HostDocumentTest, EncodeParametersAndMergedImageAreCopies) {
    CEncodeParmsHolder given(QFF_PNG);
    given->quality = 77;
    given->sharedArray = new uint8_t[4]{1, 2, 3, 4};
    // The array is shared by count, and the count lives in its own allocation. It starts at 1 for
    // this holder; SetEncodeParms must raise it to 2, or the array could be freed while the
    // document still points to it.
    given->sharedArrayRefs = new uint32_t(1);
    ASSERT_EQ(graphic->SetEncodeParms(given.Get()).Take(), 0);
    EXPECT_EQ(*given->sharedArrayRefs, 2u) << "the document holds a counted reference";
    CEncodeParmsHolder read;
    ASSERT_EQ(graphic->GetEncodeParms(read.Get()).Take(), 0);
    EXPECT_EQ(read->quality, 77);
    // Comparing pointers, not contents: the settings are copied between holders, but the array
    // behind them stays one shared block.
    EXPECT_EQ(read->sharedArray, given->sharedArray);

    CRowIteratorBands merged;
    ASSERT_EQ(merged.Create(2, 2, eQPF_24BitRGB).Take(), 0);
    ASSERT_EQ(graphic->SetMergedImage(&merged).Take(), 0);
    BYTE* row = nullptr;
    merged.GetRow(row, 0).Take();
    // Written after SetMergedImage on purpose. The kept image must still show 0, the value Create
    // left in the byte; 99 there would mean that the document shares pixels with the caller's
    // image.
    row[0] = 99;  // the module may go on using its image
    merged.ReleaseRow(0);
    CRowIteratorBands kept;
    ASSERT_TRUE(graphic->HasMergedImage(true, true));
    graphic->GetMergedImage(&kept).Take();
    const BYTE* keptRow = nullptr;
    kept.GetRow(keptRow, 0).Take();
    EXPECT_EQ(keptRow[0], 0);
    kept.ReleaseRow(0);
}

TEST_F(HostDocumentTest, LayerStateReadsBack) {
    CComPtr<IQGLGraphicDoc> layer = Make(eQOT_RasterLayer);
    CComQIPtr<IQGLLayer> face(layer.p);
    ASSERT_TRUE(face);
    face->SetVisible(false).Take();
    face->SetOpacity(0.25).Take();
    face->SetMaskOption(3).Take();
    layer->SetSecondText(u"2").Take();
    auto* ranges = InitBlendRanges(new SBlendRanges);
    ranges->ranges[1].under = {10, 20, 30, 40};
    // Must follow the edit to the ranges, as the lookup tables are built from them. One entry was
    // changed after InitBlendRanges, so the tables are expected to report an activeCount of 1.
    BuildBlendRanges(ranges);
    face->SetBlendRanges(ranges).Take();
    CComPtr<IQGLStyleObject> style;
    face->CreateStyleObject(style.Slot()).Take();
    face->AttachStyleObject(style, 0).Take();
    CComPtr<IQGLStyleEntry> entry;
    style->GetStyleEntry(0, entry.Slot()).Take();
    EXPECT_EQ(entry->GetStyleVersion(), 1);
    SQGLLiveStyleData data;
    data.float152 = 4.5f;
    // Set after the style object was attached. The value can be read back through the layer later
    // only if the layer holds the object itself, not a snapshot taken at the attach.
    entry->SetStyleData(&data).Take();

    EXPECT_FALSE(face->IsVisible());
    // Exact comparison is fine here: 0.25, like 4.5 below, has an exact binary form and loses
    // nothing on the way through.
    EXPECT_EQ(face->GetOpacity(), 0.25);
    EXPECT_EQ(face->GetLayerFlag(false), 3);
    EXPECT_EQ(layer->GetSecondText().Str(), u"2");
    ASSERT_TRUE(face->GetBlendRanges());
    EXPECT_EQ(face->GetBlendRanges()->tables.activeCount, 1);
    CComPtr<IQGLStyleObject> attached;
    face->GetStyleObject(attached.Slot()).Take();
    CComPtr<IQGLStyleEntry> again;
    attached->GetStyleEntry(0, again.Slot()).Take();
    SQGLLiveStyleData back;
    again->GetLiveStyleData(&back).Take();
    EXPECT_EQ(back.float152, 4.5f);
}

// Kinds 10 to 14 hand the record from adjustKind on: the object copies the
// 1,848 bytes to the record's end and not one more.
TEST_F(HostDocumentTest, ExtendedAdjustmentCopiesTheRecordTail) {
    CComPtr<IQGLGraphicDoc> layer = Make(eQOT_Adjustment10);
    CComQIPtr<IQGLExtendedAdjustment> extended(layer.p);
    ASSERT_TRUE(extended);
    CComPtr<IUnknown> object;
    ASSERT_GE(extended->GetAdjustmentObject(object.Slot()), 0);
    CComQIPtr<IQGLAdjustmentParameters> parameters(object.p);
    ASSERT_TRUE(parameters);
    auto record = std::make_unique<SLayerData>();  // on the heap, so a longer copy would be seen
    // Clears padding as well as fields, so that the memcmp below compares defined bytes
    // throughout.
    std::memset(static_cast<void*>(record.get()), 0, sizeof(SLayerData));
    record->adjustKind = 10;
    record->value3220 = 0xABCDEF01;
    // Passes the address of adjustKind, not of the record, so the object has to take its byte
    // count from the kind and not from the size of SLayerData.
    ASSERT_GE(parameters->SetAdjustmentParameters(&record->adjustKind, layer), 0);
    size_t bytes = 0;
    const BYTE* kept = parameters->GetAdjustmentParameters(&bytes);
    ASSERT_EQ(bytes, kExtendedAdjustmentBytes);
    EXPECT_EQ(std::memcmp(kept, &record->adjustKind, bytes), 0);
    // Kinds 10 to 14 keep no settings record: they answer their kind's empty one.
    CComQIPtr<IQGLAdjustment> settingsOf(layer.p);
    ASSERT_TRUE(settingsOf);
    SAdjustmentSettings settings{};
    // A nonzero starting value, so the 0 expected afterwards proves that the call overwrote the
    // field.
    settings.kind9 = 7;
    ASSERT_EQ(settingsOf->GetAdjustmentSettings(&settings).Take(), 0);
    EXPECT_EQ(settings.type, 9);
    EXPECT_EQ(settings.kind9, 0u);
    EXPECT_TRUE(CComQIPtr<IQGLAdjustment>(Make(EQGLObjectType(23)).p));
}

TEST_F(HostDocumentTest, ContainersNestAtMostTheLimit) {
    CComPtr<IQGLGraphicDoc> parent = document;
    // The document counts as level 0, so the group inserted in pass n sits at level n and the last
    // one lands exactly on the limit.
    for (int level = 1; level <= kHostMaxContainerLevels; ++level) {
        CComPtr<IQGLGraphicDoc> group = Make(eQOT_LayerGroup);
        ASSERT_EQ(parent->InsertChild(group, true).Take(), 0) << "level " << level;
        parent = group;
    }
    CComPtr<IQGLGraphicDoc> deeper = Make(eQOT_LayerGroup);
    EXPECT_EQ(parent->InsertChild(deeper, true).Take(), QERR::InvalidArgument);
    // The refused group must not show up here: the count equals the number of groups that were
    // accepted.
    EXPECT_EQ(graphic->GetLayerCount(true, true, true), kHostMaxContainerLevels);
    // A chain that would end below the limit is refused whole.
    CComPtr<IQGLGraphicDoc> top = Make(eQOT_LayerGroup), below = Make(eQOT_LayerGroup);
    top->InsertChild(below, true).Take();
    CComPtr<IQGLGraphicDoc> nearBottom;
    CComPtr<IQGLGraphicDoc> walk = document;
    // Each pass goes down one level, so walk stops at the limit minus one. Inserting top there
    // would put top on the limit, which is allowed, but below one past it. The check therefore has
    // to measure the depth of the incoming subtree, not just the place where it is attached.
    for (int level = 0; level < kHostMaxContainerLevels - 1; ++level) {
        CComPtr<IQGLGraphicDoc> next;
        walk->GetChild(0, next.Slot()).Take();
        walk = next;
    }
    EXPECT_EQ(walk->InsertChild(top, true).Take(), QERR::InvalidArgument);
}

TEST_F(HostDocumentTest, TreeRefusesCyclesAndMovesChildren) {
    CComPtr<IQGLGraphicDoc> group = Make(eQOT_LayerGroup), inner = Make(eQOT_LayerGroup), layer = Make(eQOT_RasterLayer);
    document->InsertChild(group, true).Take();
    group->InsertChild(inner, true).Take();
    EXPECT_EQ(inner->InsertChild(group, true).Take(), QERR::InvalidArgument) << "an ancestor";
    EXPECT_EQ(inner->InsertChild(inner, true).Take(), QERR::InvalidArgument) << "itself";
    EXPECT_EQ(inner->InsertChild(nullptr, true).Take(), QERR::InvalidArgument);
    // Setting a reference is held to the same rule as inserting a child: the document is an
    // ancestor of inner and is refused.
    EXPECT_EQ(inner->SetObjectReference(document, 156, true).Take(), QERR::InvalidArgument);
    inner->InsertChild(layer, true).Take();
    document->InsertChild(layer, true).Take();  // a child has one container
    // Zero shows two things: moving the layer detached it from inner, and the refused inserts
    // above left nothing behind.
    EXPECT_EQ(inner->GetChildCount(), 0);
    // Group is child 0, so the moved layer, appended after it, is child 1.
    EXPECT_EQ(document->FindChild(layer), 1);
    CComPtr<IQGLGraphicDoc> parent;
    layer->GetParent(parent.Slot()).Take();
    EXPECT_EQ(parent.p, document.p);
    CComPtr<IQGLGraphicDoc> taken;
    ASSERT_EQ(document->TakeChild(1, taken.Slot()).Take(), 0);
    EXPECT_EQ(document->FindChild(taken), -1);
    group->InsertChild(taken, true).Take();
    // Looks up layer although taken was inserted: TakeChild hands back the same object, not a
    // copy. It follows inner, which is child 0.
    EXPECT_EQ(group->FindChild(layer), 1);
}

TEST_F(HostDocumentTest, EnumeratorsWalkLayersAndVectorObjects) {
    CComPtr<IQGLGraphicDoc> vectors = Make(eQOT_LayerKind3), shapes = Make(eQOT_ShapeGroup);
    document->InsertChild(Make(eQOT_RasterLayer), true).Take();
    document->InsertChild(vectors, true).Take();
    vectors->InsertChild(Make(eQOT_Path), true).Take();
    vectors->InsertChild(shapes, true).Take();
    shapes->InsertChild(Make(eQOT_Text), true).Take();
    IQGLEnumerator* layers = nullptr;
    ASSERT_EQ(factories.CreateEnumerator(&layers, document, kQGLEnumerateLayers, 0, 0, true).Take(), 0);
    // The raster layer and the vector layer; the path, shape group and text inside the latter do
    // not count as layers.
    EXPECT_EQ(layers->GetCount(0), 2);
    IQGLEnumerator* objects = nullptr;
    ASSERT_EQ(factories.CreateEnumerator(&objects, vectors, kQGLEnumerateVectorObjects, 0, 0, true).Take(), 0);
    // Path, shape group and text: the group counts as an object itself, besides the text within
    // it.
    EXPECT_EQ(objects->GetCount(0), 3) << "nested ones included";
    CComPtr<IQGLGraphicDoc> item;
    int seen = 0;
    while (objects->Next(item.Slot(), 0)) ++seen;
    EXPECT_EQ(seen, 3);
    EXPECT_TRUE(CComQIPtr<IQGLLayer>(vectors.p)->HoldsVectorObjects());
    // Enumerators are plain pointers with no smart pointer to release them, so each is destroyed
    // by hand.
    layers->Destroy(true);
    objects->Destroy(true);
}

TEST_F(HostDocumentTest, BracketsAreCounted) {
    auto& c = HostModelCounters();
    // The counters are shared and may already hold counts from earlier work, so the test keeps the
    // starting values and compares differences.
    const int loads = c.loadsBegun, loadEnds = c.loadsEnded, changes = c.changesBegun, changeEnds = c.changesEnded;
    EXPECT_EQ(graphic->EndLoad().Take(), QERR::InvalidArgument) << "no load open";
    graphic->BeginLoad().Take();
    EXPECT_TRUE(graphic->IsLoading());
    graphic->EndLoad().Take();
    EXPECT_FALSE(graphic->IsLoading());
    EXPECT_EQ(document->EndChange(false).Take(), QERR::InvalidArgument) << "no change open";
    document->BeginChange().Take();
    document->EndChange(true).Take();
    // The refused EndLoad and EndChange calls must leave the counters alone; had they been
    // counted, the two end differences would be 2.
    EXPECT_EQ(c.loadsBegun - loads, 1);
    EXPECT_EQ(c.loadsEnded - loadEnds, 1);
    EXPECT_EQ(c.changesBegun - changes, 1);
    EXPECT_EQ(c.changesEnded - changeEnds, 1);
}

TEST_F(HostDocumentTest, SelectionAndAlphaChannelsStay) {
    auto* mask = new CRowIteratorBands;
    ASSERT_EQ(mask->CreateGreyscale(3, 2).Take(), 0);
    const POINT at{5, 6};
    CComPtr<IQGLGraphicDoc> selection;
    ASSERT_EQ(graphic->CreateDocumentObject(eQOT_Selection, mask, &at, 0, 0, true, selection.Slot()).Take(), 0);
    selection->EndChange(true).Take();
    EXPECT_TRUE(graphic->HasSelection());
    CRowIteratorBands read;
    POINT position{};
    graphic->GetSelectionMask(&read, &position).Take();
    EXPECT_EQ(read.GetWidth(), 3);
    EXPECT_EQ(position.x, 5);
    CComPtr<IQGLGraphicDoc> channel = Make(eQOT_AlphaChannel);
    EXPECT_TRUE(CComQIPtr<IQGLAlphaChannel>(channel.p));
    graphic->AddAlphaChannel(channel, -1).Take();
    EXPECT_EQ(graphic->GetAlphaChannelCount(), 1);
    EXPECT_EQ(graphic->CreateDocumentObject(EQGLObjectType(45), new CRowIteratorBands, &at, 0, 0, true,
                                            selection.Slot())
                  .Take(),
              QERR::InvalidArgument)
        << "only selections, and the raster is not leaked";
}

TEST_F(HostDocumentTest, RenderFlattensBottomToTop) {
    graphic->SetSize(4, 4).Take();
    document->InsertChild(RasterLayer(eQOT_RasterLayer, 4, 4, 0, 0, 200, 255, {0, 0}), true).Take();
    CComPtr<IQGLGraphicDoc> top = RasterLayer(eQOT_RasterLayer, 2, 2, 200, 0, 0, 255, {1, 1});
    document->InsertChild(top, true).Take();
    CComPtr<IQGLGraphicDoc> hidden = RasterLayer(eQOT_RasterLayer, 4, 4, 0, 200, 0, 255, {0, 0});
    CComQIPtr<IQGLLayer>(hidden.p)->SetVisible(false).Take();
    document->InsertChild(hidden, true).Take();
    // Topmost and opaque, as the hidden layer would be if shown, so drawing either by mistake
    // would change all three pixels checked below.
    document->InsertChild(RasterLayer(eQOT_LayerKind3, 4, 4, 9, 9, 9, 255, {0, 0}), true).Take();  // vector: not drawn
    CRowIteratorBands out = Render();
    EXPECT_EQ(Pixel(out, 0, 0), (std::array<BYTE, 4>{0, 0, 200, 255}));
    // The blue 2 by 2 layer at offset (1, 1) covers x and y from 1 to 2. That puts (1, 1) inside
    // it, while (0, 0) and (3, 3) still show the red layer beneath.
    EXPECT_EQ(Pixel(out, 1, 1), (std::array<BYTE, 4>{200, 0, 0, 255}));
    EXPECT_EQ(Pixel(out, 3, 3), (std::array<BYTE, 4>{0, 0, 200, 255}));
}

TEST_F(HostDocumentTest, RenderAppliesOpacityModeAndRanges) {
    graphic->SetSize(2, 1).Take();
    CComPtr<IQGLGraphicDoc> faint = RasterLayer(eQOT_RasterLayer, 1, 1, 255, 255, 255, 255, {0, 0});
    CComQIPtr<IQGLLayer>(faint.p)->SetOpacity(0.0).Take();
    document->InsertChild(faint, true).Take();
    // Sits at x = 1 beside the faint layer at x = 0, so each pixel tests one cause alone. With
    // nothing underneath, alpha 0 means that the layer added no coverage.
    CComPtr<IQGLGraphicDoc> held = RasterLayer(eQOT_RasterLayer, 1, 1, 255, 255, 255, 255, {1, 0});
    auto* ranges = InitBlendRanges(new SBlendRanges);
    for (auto& channel : ranges->ranges) channel.layer = {0, 0, 0, 0};  // no value lets the layer show
    BuildBlendRanges(ranges);
    CComQIPtr<IQGLLayer>(held.p)->SetBlendRanges(ranges).Take();
    document->InsertChild(held, true).Take();
    CRowIteratorBands out = Render();
    EXPECT_EQ(Pixel(out, 0, 0)[3], 0) << "opacity 0 covers nothing";
    EXPECT_EQ(Pixel(out, 1, 0)[3], 0) << "ranges hold the layer back";
}

// A group composites on a canvas of its own, masked by its mask layer; with
// mode 255 its children go straight onto the parent.
TEST_F(HostDocumentTest, RenderGroupsOwnCanvasMaskAndPassThrough) {
    graphic->SetSize(2, 1).Take();
    document->InsertChild(RasterLayer(eQOT_RasterLayer, 2, 1, 100, 100, 100, 255, {0, 0}), true).Take();
    CComPtr<IQGLGraphicDoc> group = Make(eQOT_LayerGroup);
    document->InsertChild(group, true).Take();
    CComPtr<IQGLGraphicDoc> dark = RasterLayer(eQOT_RasterLayer, 2, 1, 128, 128, 128, 255, {0, 0});
    SetTypedProperty<IQGLValue06>(nullptr, nullptr, dark, 124, 7, 0).Take();  // Multiply
    group->InsertChild(dark, true).Take();
    CComPtr<IQGLGraphicDoc> mask = Make(eQOT_MaskLayer);
    auto* maskRaster = new CRowIteratorBands;
    // One pixel wide on a canvas two wide: the mask lets the group show at x = 0 and leaves x = 1
    // outside.
    ASSERT_EQ(maskRaster->CreateGreyscale(1, 1).Take(), 0);
    BYTE* row = nullptr;
    maskRaster->GetRow(row, 0).Take();
    row[0] = 255;
    maskRaster->ReleaseRow(0);
    CComQIPtr<IQGLLayer>(mask.p)->SetRaster(maskRaster).Take();
    group->InsertChild(mask, true).Take();

    CRowIteratorBands own = Render();
    // The group's canvas has nothing for Multiply to darken, so 128 stays 128 and then covers the
    // 100 below.
    EXPECT_EQ(Pixel(own, 0, 0)[0], 128) << "multiplied onto the group's own empty canvas";
    EXPECT_EQ(Pixel(own, 1, 0)[0], 100) << "outside the mask the group shows nothing";

    // The same tree is rendered again with just the group's mode changed, so any difference in the
    // pixels comes from pass-through.
    SetTypedProperty<IQGLValue06>(nullptr, nullptr, group, 124, 255, 0).Take();
    CRowIteratorBands through = Render();
    // 100 * 128 / 255 is about 50.2, stored as 50.
    EXPECT_EQ(Pixel(through, 0, 0)[0], 50) << "multiplied onto the layers beneath";
    EXPECT_EQ(Pixel(through, 1, 0)[0], 50) << "pass-through ignores the mask";
}

TEST_F(HostDocumentTest, RenderNeedsTheCompositor) {
    graphic->SetSize(1, 1).Take();
    const SQImagingProvider* provider = QGetImagingProvider();
    ASSERT_TRUE(provider && provider->compositeLayer) << "the module registers its compositor at load";
    // The provider is global to the process, so it must be put back before the test ends or later
    // renders would fail. The checks in between are EXPECTs because a failing ASSERT would return
    // early and skip the restore.
    QSetImagingProvider(nullptr);
    CRowIteratorBands out;
    // Starts as true so that the false expected below shows RenderImage clearing the flag when it
    // refuses.
    bool made = true;
    EXPECT_EQ(graphic->RenderImage(&out, true, false, &made, true, false).Take(), QERR::NotSupported);
    EXPECT_FALSE(made);
    QSetImagingProvider(provider);
}

TEST_F(HostDocumentTest, WideTreesGoDownWithoutRecursion) {
    // Groups down to the last level but one, each with its layers below it.
    CComPtr<IQGLGraphicDoc> parent = document;
    for (int level = 1; level < kHostMaxContainerLevels; ++level) {
        CComPtr<IQGLGraphicDoc> group = Make(eQOT_LayerGroup);
        for (int i = 0; i < 50; ++i) group->InsertChild(Make(eQOT_RasterLayer), true).Take();
        ASSERT_EQ(parent->InsertChild(group, true).Take(), 0);
        parent = group;
    }
    // Each group adds 51: its 50 raster layers and itself. With a limit of 3, for instance, there
    // would be two groups and 102 layers.
    EXPECT_EQ(graphic->GetLayerCount(true, true, true), (kHostMaxContainerLevels - 1) * 51);
}

}  // namespace
