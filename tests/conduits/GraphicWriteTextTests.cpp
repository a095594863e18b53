// Texts handed to a format module: documents read from layered scripts by
// the graphic read conduit, each text's shape record filled by the graphic
// write conduit and compared with the script field by field; the old
// versions' pixel sizes, paragraphs and code-page codes; styles compared and
// copied; blocks balanced after each test.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>
#include "GraphicReadTestSupport.h"
#include "HostText.h"
#include "QCodePage.h"
#include "QGeometry.h"
#include "support/LayerReadyConduit.h"
#include "support/ShapeRecordCheck.h"
#include "winfont.h"

namespace {

using State = CLayerReadyConduit::SState;

// The writer's state for a native version (the file version the reader's level matches).
State StateOf(uint16_t nativeVersion, ENativeFileVersion fileVersion) {
    State state;
    state.nativeVersion = nativeVersion;
    state.fileVersion = fileVersion;
    // Both switches turn on at native version 6: StateOf(5, 1) leaves them off, StateOf(6, 2) sets
    // them.
    state.newLayerList = nativeVersion >= 6;
    state.newBlendModes = nativeVersion >= 6;
    return state;
}
// File version 11 lies above the changes at versions 3 and 4 that the later tests look at, so a
// text written with it should come back as scripted.
const State kVersion15 = StateOf(15, 11);

// Wraps the shape lines in a document with one vector layer, so the first shape of the body is
// reached as At({0, 0}): layer 0, child 0.
std::string TextDocument(const std::string& body, uint16_t version) {
    return "nexa-layered " + std::to_string(version) +
           "\nheader w=40 h=40 bpp=24\nlayer kind=3 name=Vectors rect=0,0,40,40\n" + body + "\nendshapes\n";
}

// A filled record's elements, copied out; the record keeps its block.
std::vector<STextRun> Elements(const SShapeData& record) {
    std::vector<STextRun> elements;
    IBinAccessor* block = record.text.runs;
    if (!block) return elements;
    // The block must be exactly as long as its count says, with no spare elements at the end.
    EXPECT_EQ(_QMM_GlobalSize(block), size_t(record.text.runCount) * sizeof(STextRun));
    const auto* runs = static_cast<const STextRun*>(_QMM_GlobalLock(block, __FILE__, __LINE__));
    // The copy is shallow: pointers inside the elements, such as an attachment's raster, still
    // belong to the record and are good only until it is freed.
    elements.assign(runs, runs + record.text.runCount);
    _QMM_GlobalUnlock(block, __FILE__, __LINE__);
    return elements;
}

// The tests below compare these numbers: 1 is a character, 2 a style, 3 a paragraph, 4 a
// positioned character and 5 the path attachment.
std::vector<uint32_t> Kinds(const std::vector<STextRun>& elements) {
    std::vector<uint32_t> kinds;
    for (const STextRun& element : elements) kinds.push_back(element.kind);
    return kinds;
}

// What a module's free does with a text record.
void FreeText(SShapeData& record) {
    // The kind is set here so that the release treats the record as a text whatever the fill left
    // in it. Some tests free the record themselves and TearDown then does it again, so the release
    // must leave no stale pointer behind.
    record.kind = SHAPE_TEXT;
    ReleaseShapeReferences(record);
}

class GraphicWriteTextTest : public GraphicReadTest {
protected:
    void SetUp() override {
        GraphicReadTest::SetUp();
        testsupport::UseFonts({u"Arial", u"Mono"});
        // At 72 pixels per inch a point is one pixel, which keeps the expected numbers in the
        // tests below easy to follow.
        NexaSetScreenProvider([] { return 72; });
        // Taken after the base set-up and the fonts, so their blocks count as already there.
        m_blocksBefore = QMM_GetStats().liveBlocks;
    }
    void TearDown() override {
        // The record and the writer go before the base class takes its own things down, and the
        // blocks are counted last. Counting earlier would report blocks that are still rightly
        // held.
        FreeText(record);
        writer.reset();
        NexaSetScreenProvider({});
        testsupport::UseFonts({});
        GraphicReadTest::TearDown();
        EXPECT_EQ(QMM_GetStats().liveBlocks, m_blocksBefore) << "a block outlived the test";
    }
    void ReadThenReady(const std::string& body, uint16_t version, const State& state) {
        ASSERT_EQ(Read(TextDocument(body, version)), 0);
        // The reading conduit is let go before the writer is made, so the writer works from the
        // document alone.
        conduit.reset();
        writer = std::make_unique<CLayerReadyConduit>();
        ASSERT_EQ(writer->Ready(document, factories.Objects(), parms.Get(), state).Take(), 0);
    }
    // The first text of the vector layer, filled.
    int FillFirstText() {
        // This overwrites the record without freeing it, so a test that fills more than once must
        // call FreeText in between or the old block is lost.
        record = SShapeData{};
        const int rc = writer->FillTextShape(&record, At({0, 0})).Take();
        // The check also runs when the fill has failed, so a refused text must still leave a
        // well-formed record.
        for (const std::string& problem : CheckTextRecord(record)) ADD_FAILURE() << problem;
        return rc;
    }
    std::unique_ptr<CLayerReadyConduit> writer;
    SShapeData record{};
    size_t m_blocksBefore = 0;
};

// ---------------------------------------------------------------------------
// Round trips at native version 15.

TEST_F(GraphicWriteTextTest, StylesCharactersAndTextFieldsComeBackAsScripted) {
    // The script has two styles and three characters. A style element is written where the style
    // changes: H and i share the first, and the exclamation mark brings the second, which gives
    // the kinds 2, 1, 1, 2, 1.
    ReadThenReady("shape kind=1 name=Words x=3 y=4 align=2 tmode=2 pathoffset=1.5 "
                  "matrix=2,0,10,0,2,20,0,0,1 runs=s:face=Arial,size=20,points=1,weight=700,tracking=5,"
                  "ems=0.25,spacing=2.5,align=1,flags=101010;t:Hi;s:face=Mono,size=12,points=1,align=1;t:!",
                  15, kVersion15);
    ASSERT_EQ(FillFirstText(), 0);
    const STextData& text = record.text;
    EXPECT_EQ(text.size, STextData::kSize);
    EXPECT_EQ(text.alignment, 2);
    EXPECT_EQ(text.x, 3);
    EXPECT_EQ(text.y, 4);
    EXPECT_EQ(text.mode, 2);
    EXPECT_EQ(text.pathOffset, 1.5);
    EXPECT_EQ(text.perCharacterPositions, 0);
    // Cells 2 and 5 carry the translation 10, 20, while the position 3, 4 stays in x and y. The
    // old versions add the two together, as a later test shows.
    const double matrix[9] = {2, 0, 10, 0, 2, 20, 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(text.matrix[i], matrix[i]) << "cell " << i;

    const std::vector<STextRun> elements = Elements(record);
    ASSERT_EQ(Kinds(elements), (std::vector<uint32_t>{2, 1, 1, 2, 1}));
    EXPECT_EQ(elements[1].character, uint32_t('H'));
    EXPECT_EQ(elements[2].character, uint32_t('i'));
    EXPECT_EQ(elements[4].character, uint32_t('!'));
    const SCharStyle& first = elements[0].style;
    EXPECT_STREQ(first.faceName, "Arial");
    EXPECT_EQ(first.size, 20.0);
    EXPECT_EQ(first.sizeInPoints, 1);
    EXPECT_EQ(first.weight, 700u);
    EXPECT_EQ(first.tracking, 5.0);
    EXPECT_EQ(first.trackingEms, 0.25);
    EXPECT_EQ(first.lineSpacing, 2.5);
    EXPECT_EQ(first.alignment, 1);
    EXPECT_EQ(std::vector<uint8_t>(first.styleFlags, first.styleFlags + 6),
              (std::vector<uint8_t>{1, 0, 1, 0, 1, 0}));
    const SCharStyle& second = elements[3].style;
    EXPECT_STREQ(second.faceName, "Mono");
    EXPECT_EQ(second.size, 12.0);
    // The second style names no weight in the script, so 400 is the value it gets by default.
    EXPECT_EQ(second.weight, 400u);
}

TEST_F(GraphicWriteTextTest, PositionedCharactersAndThePathAttachmentComeBack) {
    // In the script "a" gives two values and then the raster's width and height, and "p" gives a
    // character code and its x and y. Code 65 therefore comes back as A at 1.5, 2.5.
    ReadThenReady("shape kind=1 name=Along perchar=1 "
                  "runs=a:3:4:2:2;s:face=Arial,size=20,points=1;p:65:1.5:2.5;p:66:-3:4",
                  15, kVersion15);
    ASSERT_EQ(FillFirstText(), 0);
    EXPECT_EQ(record.text.perCharacterPositions, 1);
    const std::vector<STextRun> elements = Elements(record);
    // The attachment comes before the first style, and the two characters share that style.
    ASSERT_EQ(Kinds(elements), (std::vector<uint32_t>{5, 2, 4, 4}));
    EXPECT_EQ(elements[0].attachment.value1, 3.0);
    EXPECT_EQ(elements[0].attachment.value2, 4.0);
    // The raster is borrowed from the record, which still owns it and lets it go in FreeText.
    auto* raster = static_cast<CRowIteratorBands*>(elements[0].attachment.object);
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(raster->GetWidth(), 2);
    EXPECT_EQ(raster->GetHeight(), 2);
    EXPECT_EQ(elements[2].positioned.code, uint32_t('A'));
    EXPECT_EQ(elements[2].positioned.x, 1.5);
    EXPECT_EQ(elements[2].positioned.y, 2.5);
    EXPECT_EQ(elements[3].positioned.code, uint32_t('B'));
    EXPECT_EQ(elements[3].positioned.x, -3.0);
    EXPECT_EQ(elements[3].positioned.y, 4.0);
}

TEST_F(GraphicWriteTextTest, ALineBreakKeepsItsCodeAndGivesNoParagraphFromVersionThree) {
    ReadThenReady("shape kind=1 name=Lines runs=s:face=Arial,size=20,points=1;t:a;c:13;t:b", 15, kVersion15);
    ASSERT_EQ(FillFirstText(), 0);
    const std::vector<STextRun> elements = Elements(record);
    // One style and three plain characters: the break, code 13, neither starts a paragraph nor
    // repeats the style.
    ASSERT_EQ(Kinds(elements), (std::vector<uint32_t>{2, 1, 1, 1}));
    EXPECT_EQ(elements[2].character, 13u);
}

TEST_F(GraphicWriteTextTest, ASingleChildGivesNoElementAndNoBlock) {
    ReadThenReady("shape kind=1 name=One runs=s:face=Arial,size=20;t:a", 15, kVersion15);
    CComPtr<IQGLGraphicDoc> text = At({0, 0});
    ASSERT_EQ(text->GetChildCount(), 2);  // the character and the sentinel
    CComPtr<IQGLGraphicDoc> sentinel;
    // The last child closes a text and gives no element of its own. With the sentinel gone the
    // letter itself is last, so nothing is left to write.
    ASSERT_EQ(text->TakeChild(1, sentinel.Slot()).Take(), 0);
    ASSERT_EQ(FillFirstText(), 0);
    EXPECT_EQ(record.text.runCount, 0u);
    // An empty text gets no block at all, not one of zero length.
    EXPECT_EQ(record.text.runs, nullptr);
}

TEST_F(GraphicWriteTextTest, NoTextOrNoTextInterfaceIsRefused) {
    ReadThenReady("shape kind=1 name=T runs=s:face=Arial,size=20;t:ab", 15, kVersion15);
    // The writer is ready and the document is good, so error 101 comes from the arguments alone: a
    // null text, a null record, an object of the wrong type and a null character.
    EXPECT_EQ(writer->FillTextShape(&record, nullptr).Take(), 101);
    EXPECT_EQ(writer->FillTextShape(nullptr, At({0, 0})).Take(), 101);
    EXPECT_EQ(writer->FillTextShape(&record, At({0})).Take(), 101) << "a layer is no text";
    int32_t paragraph = 0;
    SCharStyle style{};
    EXPECT_EQ(writer->FillCharacterStyle(style, paragraph, nullptr).Take(), 101);
}

TEST_F(GraphicWriteTextTest, EachElementStartsFromACleanScratchElement) {
    ReadThenReady("shape kind=1 name=T runs=s:face=Arial,size=20,points=1,weight=700;t:ab", 15, kVersion15);
    ASSERT_EQ(FillFirstText(), 0);
    const std::vector<STextRun> elements = Elements(record);
    ASSERT_EQ(Kinds(elements), (std::vector<uint32_t>{2, 1, 1}));
    const auto* bytes = reinterpret_cast<const uint8_t*>(&elements[1]);
    // Everything after the character's code must be zero. The style written just before fills far
    // more of the element, so a scratch element that was not cleared would show its face name or
    // weight here.
    const size_t past = offsetof(STextRun, character) + sizeof(uint32_t);
    EXPECT_TRUE(std::all_of(bytes + past, bytes + sizeof(STextRun), [](uint8_t b) { return b == 0; }))
        << "a character element carries nothing of the style before it";
}

TEST_F(GraphicWriteTextTest, ATextWithoutChildrenGivesNoElement) {
    ReadThenReady("shape kind=1 name=T runs=s:face=Arial,size=20;t:ab", 15, kVersion15);
    CComPtr<IQGLGraphicDoc> text = At({0, 0});
    // Taking child 0 moves the rest down, so the loop empties the text, sentinel included. The
    // fill must cope with a count of zero as well as with the single child tested above.
    while (text->GetChildCount() > 0) {
        CComPtr<IQGLGraphicDoc> child;
        ASSERT_EQ(text->TakeChild(0, child.Slot()).Take(), 0);
    }
    ASSERT_EQ(FillFirstText(), 0);
    EXPECT_EQ(record.text.runCount, 0u);
}

TEST_F(GraphicWriteTextTest, ALongFaceIsCutWithinItsField) {
    ReadThenReady("shape kind=1 name=T runs=s:face=Arial,size=20;t:ab", 15, kVersion15);
    CComPtr<IQGLGraphicDoc> character;
    At({0, 0})->GetChild(0, character.Slot()).Take();
    // 300 accented letters take at least one byte each as narrow text, and some encodings need
    // two, so the cut may have to fall between letters as well as at the end of the field.
    const CString face(std::u16string(300, u'\u00E9').c_str());
    ASSERT_EQ(nexa::typed::SetTypedProperty<IQGLValue49>(factories.Properties(), factories.Values(), character, 179,
                                                         face, 0)
                  .Take(),
              0);
    ASSERT_EQ(FillFirstText(), 0);  // the checker finds every face terminated
}

TEST_F(GraphicWriteTextTest, AChildTheHostCannotGiveEndsTheTextWithNothingHeld) {
    ReadThenReady("shape kind=1 name=Along perchar=1 runs=a:3:4:2:2;s:face=Arial,size=20,points=1;p:65:1:2;p:66:3:4",
                  15, kVersion15);
    // The host now reports four children more than it has. The fill gets through the attachment,
    // the style and the characters, then asks for a child that is not there, so it fails with
    // elements already built.
    HostHostility().childCountBias = 4;
    EXPECT_NE(FillFirstText(), 0);
    // Reset before the checks, so that no later call meets the false count.
    HostHostility().Reset();
    EXPECT_EQ(record.text.runs, nullptr) << "the elements built so far (a raster, a style) were let go";
    EXPECT_EQ(record.text.runCount, 0u);
}

// ---------------------------------------------------------------------------
// The old versions' rules.

TEST_F(GraphicWriteTextTest, VersionTwoParagraphsTakeTheMeanLineSpacingBeforeThem) {
    ReadThenReady("shape kind=1 name=Lines runs=s:face=Arial,size=20;t:a;c:13;t:b", 6, StateOf(6, 2));
    CComPtr<IQGLGraphicDoc> text = At({0, 0});
    ASSERT_EQ(text->GetChildCount(), 4);
    // The four values are far apart, so the result tells which of them was used.
    const double spacings[] = {0.5, 0.02, 0.7, 0.04};  // only the break and the last child count
    for (int i = 0; i < 4; ++i) {
        CComPtr<IQGLGraphicDoc> child;
        text->GetChild(i, child.Slot()).Take();
        ASSERT_EQ(nexa::typed::SetTypedProperty<IQGLValue46>(factories.Properties(), factories.Values(), child,
                                                             178, spacings[i], 0)
                      .Take(),
                  0);
    }
    ASSERT_EQ(FillFirstText(), 0);
    std::vector<int32_t> lines;
    for (const STextRun& element : Elements(record))
        if (element.kind == TEXT_RUN_LINE) lines.push_back(element.lineValue);
    // The first paragraph has no break before it and gets 0. The second follows the break at 0.02:
    // 20 + 0.5 = 20.5, cut to 20. Had the letter's 0.5 counted too, the mean of 0.26 would have
    // given 260.
    EXPECT_EQ(lines, (std::vector<int32_t>{0, 20})) << "0.02 points × 1000 at 72 per inch, plus a half, truncated";
}

TEST_F(GraphicWriteTextTest, ParagraphsOfATextInAGroupComeFromItsPathOffset) {
    struct SCase {
        uint16_t nativeVersion;
        ENativeFileVersion fileVersion;
        double offset;
        int32_t expected;
    };
    // At file version 1 the offset changes sign and halves round away from zero, so 2.5 becomes -3
    // and -2.5 becomes 3. At version 2 the sign stays and 1.5 comes out as 30, twenty times as
    // much.
    const SCase cases[] = {{5, 1, 2.5, -3}, {5, 1, -2.5, 3}, {6, 2, 1.5, 30}, {6, 2, 0.0, 0}};
    for (const SCase& c : cases) {
        ReadThenReady("shape kind=1 name=T runs=s:face=Arial,size=20;t:ab", c.nativeVersion,
                      StateOf(c.nativeVersion, c.fileVersion));
        ASSERT_EQ(nexa::typed::SetTypedProperty<IQGLValue46>(factories.Properties(), factories.Values(), At({0, 0}),
                                                             196, c.offset, 0)
                      .Take(),
                  0);
        record = SShapeData{};
        // The link index is what marks the text as part of a group. FillFirstText would clear it
        // again, so this test calls the fill directly.
        record.linkIndex = 1;
        ASSERT_EQ(writer->FillTextShape(&record, At({0, 0})).Take(), 0);
        const std::vector<STextRun> elements = Elements(record);
        ASSERT_FALSE(elements.empty());
        EXPECT_EQ(elements[0].kind, TEXT_RUN_LINE);
        EXPECT_EQ(elements[0].lineValue, c.expected) << c.nativeVersion << " offset " << c.offset;
        FreeText(record);
    }
}

TEST_F(GraphicWriteTextTest, WithTheVersionFiveMarkerAnAlignedTextMovesByItsWidth) {
    // Gives every text the bounds 10 to 30, a width of 20, so the expected moves do not hang on
    // real font metrics.
    HostSetTextBounds([](IQGLGraphicDoc*, SQRECT& out) {
        out = SQRECT{10, 0, 30, 5};
        return true;
    });
    State state = StateOf(5, 1);
    state.version5Marker = true;
    struct SCase {
        int32_t hostAlignment;
        double move;  // the width (20) moved by, before the matrix's scale of 2
    };
    // Host alignment 2 moves the text back by half its width, 1 by all of it and 0 not at all.
    for (const SCase& c : {SCase{2, -10.0}, SCase{1, -20.0}, SCase{0, 0.0}}) {
        ReadThenReady("shape kind=1 name=T runs=s:face=Arial,size=20;t:ab", 5, state);
        CComPtr<IQGLGraphicDoc> text = At({0, 0});
        CComPtr<IQGLGraphicDoc> first;
        text->GetChild(0, first.Slot()).Take();
        ASSERT_EQ(nexa::typed::SetTypedProperty<IQGLValue14>(factories.Properties(), factories.Values(), first, 183,
                                                             c.hostAlignment, 0)
                      .Take(),
                  0);
        CQMatrix3x3 scaled;
        scaled.SetCell(0, 0, 2.0);
        scaled.SetCell(1, 1, 2.0);
        ASSERT_EQ(nexa::typed::SetTypedProperty<IQGLValue53>(factories.Properties(), factories.Values(), text, 67,
                                                             scaled, 0)
                      .Take(),
                  0);
        // File version 1 takes 0.5 from the position before folding it into the matrix. Starting
        // at 0.5 leaves nothing of it, so cell 2 shows the alignment's move alone.
        ASSERT_EQ(CComQIPtr<IQGLText>(text.p)->SetPosition(0.5, 0.5).Take(), 0);
        ASSERT_EQ(FillFirstText(), 0);
        EXPECT_EQ(record.text.matrix[0], 2.0);
        // The move is divided by the matrix's scale: with alignment 2, -10 / 2 gives -5, and with
        // alignment 1, -20 / 2 gives -10.
        EXPECT_EQ(record.text.matrix[2], c.move / 2.0) << "alignment " << c.hostAlignment;
        FreeText(record);
    }
    // The bounds hook belongs to the host and not to this fixture, so it is taken out here or
    // later tests would measure with it.
    HostSetTextBounds({});
}

TEST_F(GraphicWriteTextTest, VersionFiveWritesAParagraphFirstPixelSizesAndCodePageCodes) {
    // The code page is shared by the whole process. It is kept and put back after the fill; 1252
    // is set so that é is the single byte 233 whatever the machine uses.
    const UINT codePage = GetSystemACP();
    SetSystemACP(1252);
    ReadThenReady("shape kind=1 name=Old runs=s:face=Arial,size=20;t:A;c:233;t:b", 5, StateOf(5, 1));
    ASSERT_EQ(FillFirstText(), 0);
    SetSystemACP(codePage);
    const std::vector<STextRun> elements = Elements(record);
    // A paragraph opens the text even though it has no line break, then come the style and the
    // three characters.
    ASSERT_EQ(Kinds(elements), (std::vector<uint32_t>{3, 2, 1, 1, 1}));
    EXPECT_EQ(elements[1].style.size, 20.0);
    EXPECT_EQ(elements[1].style.sizeInPoints, 0);
    EXPECT_EQ(elements[2].character, uint32_t('A'));
    EXPECT_EQ(elements[3].character, 233u) << "the code page's byte, not the UTF-16 unit";
    EXPECT_EQ(elements[4].character, uint32_t('b'));
}

TEST_F(GraphicWriteTextTest, BeforeVersionThreeALineBreakIsAParagraphThenAStyleThenALineFeed) {
    ReadThenReady("shape kind=1 name=Lines runs=s:face=Arial,size=20;t:a;c:13;t:b", 7, StateOf(7, 3));
    ASSERT_EQ(FillFirstText(), 0);
    EXPECT_EQ(Kinds(Elements(record)), (std::vector<uint32_t>{2, 1, 1, 1})) << "version 3 keeps the break";
    // The second half fills the same record again, so the first block has to go now.
    FreeText(record);

    ReadThenReady("shape kind=1 name=Lines runs=s:face=Arial,size=20;t:a;c:13;t:b", 6, StateOf(6, 2));
    ASSERT_EQ(FillFirstText(), 0);
    const std::vector<STextRun> elements = Elements(record);
    // Read in order: paragraph, style, a, paragraph, style, line feed, b. The style is written
    // again after the second paragraph although it has not changed, and the break's code 13
    // becomes 10.
    ASSERT_EQ(Kinds(elements), (std::vector<uint32_t>{3, 2, 1, 3, 2, 1, 1}));
    EXPECT_EQ(elements[5].character, 10u);
}

TEST_F(GraphicWriteTextTest, OldVersionsFoldThePositionIntoTheMatrix) {
    struct SCase {
        uint16_t nativeVersion;
        ENativeFileVersion fileVersion;
        double shift;  // taken from the position before it is folded in
    };
    for (const SCase& c : {SCase{5, 1, 0.5}, SCase{6, 2, 0.0}}) {
        ReadThenReady("shape kind=1 name=Here runs=s:face=Arial,size=20;t:ab", c.nativeVersion,
                      StateOf(c.nativeVersion, c.fileVersion));
        ASSERT_EQ(CComQIPtr<IQGLText>(At({0, 0}).p)->SetPosition(7.0, 9.0).Take(), 0);
        ASSERT_EQ(FillFirstText(), 0);
        // The position now lives in the matrix, so x and y must be zero or a reader would apply it
        // twice.
        EXPECT_EQ(record.text.x, 0);
        EXPECT_EQ(record.text.y, 0);
        // The script gives no matrix, so the translation is the position alone: 7 and 9 become 6.5
        // and 8.5 at file version 1 and stay 7 and 9 at version 2.
        EXPECT_EQ(record.text.matrix[2], 7.0 - c.shift) << c.nativeVersion;
        EXPECT_EQ(record.text.matrix[5], 9.0 - c.shift) << c.nativeVersion;
        FreeText(record);
    }
}

// ---------------------------------------------------------------------------
// One character's style.

class CharacterStyleTest : public GraphicWriteTextTest {
protected:
    // A character with a font size, filled into a fresh working style at a version.
    SCharStyle StyleAt(ENativeFileVersion version, CQLength size, double resolution, uint32_t unit = 1) {
        ReadThenReady("shape kind=1 name=T runs=s:face=Arial,size=20;t:ab", 15, StateOf(15, version));
        // The resolution and unit are written straight into the writer's header. This has to come
        // after Ready and before the fill, which reads them to turn points into pixels.
        auto* header = const_cast<SGraphicAttributes*>(writer->Header());
        header->resolution = resolution;
        header->unit = unit;
        CComPtr<IQGLGraphicDoc> character;
        At({0, 0})->GetChild(0, character.Slot()).Take();
        Put<IQGLValue36>(character, 182, size);
        SCharStyle style{};
        int32_t paragraph = 0;
        // EXPECT again, since a function that returns a value cannot hold an ASSERT.
        EXPECT_EQ(writer->FillCharacterStyle(style, paragraph, character).Take(), 0);
        return style;
    }
    template <class I, class T>
    void Put(IQGLGraphicDoc* object, EQGLPropertyId id, const T& value) {
        // The result goes into a local first because the comma between the template arguments
        // would split the call into two macro arguments inside ASSERT_EQ.
        const int rc = nexa::typed::SetTypedProperty<I, nexa::typed::ETypedWrite::SetDirect>(factories.Properties(),
                                                                                factories.Values(), object, id,
                                                                                value, 0)
                           .Take();
        ASSERT_EQ(rc, 0);
    }
};

TEST_F(CharacterStyleTest, FontSizesArePixelsBeforeVersionFourAndPointsFrom) {
    struct SCase {
        ENativeFileVersion version;
        CQLength size;
        double resolution;
        uint32_t unit;
        double expected;
        int32_t inPoints;
    };
    // Points are converted for file version 2 and kept for 4, while a pixel size passes unchanged
    // at both and is never marked as points. With unit 2 the resolution counts per centimetre: 100
    // is 254 per inch, and 12 × 254 / 72 = 42.33 rounds to 42.
    const SCase cases[] = {
        {2, CQLength(12, kQUnitPoints), 300, 1, 50.0, 0},  // 12 × 300 / 72, rounded
        {4, CQLength(12, kQUnitPoints), 300, 1, 12.0, 1},
        {2, CQLength(12, kQUnitPoints), 0, 1, 12.0, 0},  // no resolution: 72 per inch
        {2, CQLength(12, kQUnitPoints), 100, 2, 42.0, 0},  // per centimetre
        {2, CQLength(13, kQUnitPixels), 300, 1, 13.0, 0},
        {4, CQLength(13, kQUnitPixels), 300, 1, 13.0, 0},
    };
    for (const SCase& c : cases) {
        const SCharStyle style = StyleAt(c.version, c.size, c.resolution, c.unit);
        EXPECT_EQ(style.size, c.expected) << "version " << c.version << " resolution " << c.resolution;
        EXPECT_EQ(style.sizeInPoints, c.inPoints) << "version " << c.version;
        writer.reset();
    }
}

TEST_F(CharacterStyleTest, TrackingIsClampedAtVersionTwoAndAddedToTheEms) {
    ReadThenReady("shape kind=1 name=T runs=s:face=Arial,size=20;t:ab", 15, StateOf(6, 2));
    CComPtr<IQGLGraphicDoc> character;
    At({0, 0})->GetChild(0, character.Slot()).Take();
    // A size in pixels needs no conversion, so the expected result depends on the two tracking
    // values and the 20 alone.
    Put<IQGLValue36>(character, 182, CQLength(20, kQUnitPixels));
    Put<IQGLValue33>(character, 176, int32_t(600));
    Put<IQGLValue46>(character, 188, 0.25);
    SCharStyle style{};
    int32_t paragraph = 0;
    ASSERT_EQ(writer->FillCharacterStyle(style, paragraph, character).Take(), 0);
    // 600 is limited to 1.0, the 0.25 ems are added and the sum is multiplied by the size: 1.25 ×
    // 20 = 25.
    EXPECT_EQ(style.tracking, (1.0 + 0.25) * 20.0);
    // The ems are already part of the tracking, so leaving them here as well would count them
    // twice.
    EXPECT_EQ(style.trackingEms, 0.0);
}

// ---------------------------------------------------------------------------
// Styles compared and copied.

TEST(CharStyleEquals, StrokeWidthsWithinAHundredthAndFacesInAnyCaseAreEqual) {
    struct SCase {
        double widthA, widthB;
        const char *faceA, *faceB;
        bool equal;
    };
    // Each width pair is tried both ways round, so a comparison that forgot the sign of the
    // difference would fail. 0.005 apart is equal, 0.02 is not, and NaN does not even equal
    // itself.
    const SCase cases[] = {
        {1.0, 1.005, "Arial", "Arial", true}, {1.005, 1.0, "Arial", "Arial", true},
        {1.0, 1.02, "Arial", "Arial", false}, {1.02, 1.0, "Arial", "Arial", false},
        {1.0, 1.0, "Arial", "aRIAL", true},   {1.0, 1.0, "Arial", "Arial2", false},
        {std::nan(""), std::nan(""), "Arial", "Arial", false},
    };
    for (const SCase& c : cases) {
        // Both styles start zeroed, so the width and the face are all that can make them differ.
        SCharStyle a{}, b{};
        a.strokeFill.value56 = c.widthA;
        b.strokeFill.value56 = c.widthB;
        std::strcpy(a.faceName, c.faceA);
        std::strcpy(b.faceName, c.faceB);
        EXPECT_EQ(CGraphicWriteConduit::CharStyleEquals(a, b), c.equal) << c.widthA << " " << c.widthB << " "
                                                                         << c.faceA << " " << c.faceB;
    }
    SCharStyle a{}, b{};
    a.size = b.size = std::nan("");
    EXPECT_FALSE(CGraphicWriteConduit::CharStyleEquals(a, b)) << "a NaN size is never equal";
}

// A block of `count` entries of `bytes` each, filled with `fill`.
IBinAccessor* FilledBlock(size_t bytes, uint8_t fill) {
    QMMBlock block = QMM_ALLOC(QMM_GHND, bytes);
    std::memset(QMM_LOCK(block), fill, bytes);
    QMM_UNLOCK(block);
    // Detach hands the block to the caller, who must free it; the tests put it in a style and call
    // ReleaseStyleBlocks.
    return block.Detach();
}

TEST(CharStyleEquals, StopsAreComparedByContentNotByBlock) {
    SCharStyle a{}, b{};
    a.strokeFill.fill.paintFlags = b.strokeFill.fill.paintFlags = PAINT_GRADIENT;
    a.strokeFill.fill.gradient.colorStops = FilledBlock(16, 7);
    a.strokeFill.fill.gradient.colorStopCount = 2;
    a.strokeFill.stroke.gradientIndex = -1;  // no material: the copy sets no bit
    ASSERT_EQ(CGraphicWriteConduit::CopyTextRun(b, a).Take(), 0);
    EXPECT_NE(a.strokeFill.fill.gradient.colorStops, b.strokeFill.fill.gradient.colorStops);
    EXPECT_TRUE(CGraphicWriteConduit::CharStyleEquals(a, b)) << "the copy's block is another address";
    // Four of the sixteen bytes change from 7 to 8, all of them within the first of the two stops.
    // The count and the flags still match, so the content alone must tell the styles apart.
    std::memset(QMM_LOCK(b.strokeFill.fill.gradient.colorStops), 8, 4);
    QMM_UNLOCK(b.strokeFill.fill.gradient.colorStops);
    EXPECT_FALSE(CGraphicWriteConduit::CharStyleEquals(a, b)) << "one stop differs";
    CGraphicWriteConduit::ReleaseStyleBlocks(a);
    CGraphicWriteConduit::ReleaseStyleBlocks(b);
}

TEST(CopyTextRun, DashesAndStopsAreCopiedDeepAndOnlyWhenInUse) {
    const size_t before = QMM_GetStats().liveBlocks;
    SCharStyle source{};
    // This flag decides whether the dashes are in use; the same source is copied again below with
    // it off.
    source.strokeFill.flag42 = 1;
    // Three dashes in 12 bytes make four bytes a dash, which the copy's block size is checked
    // against.
    source.strokeFill.dashes = FilledBlock(12, 3);
    source.strokeFill.dashCount = 3;
    source.strokeFill.stroke.paintFlags = PAINT_GRADIENT;
    source.strokeFill.stroke.gradientIndex = -1;
    source.strokeFill.stroke.gradient.colorStops = FilledBlock(16, 5);
    source.strokeFill.stroke.gradient.colorStopCount = 2;
    source.strokeFill.stroke.gradient.opacityStops = FilledBlock(12, 6);
    source.strokeFill.stroke.gradient.opacityStopCount = 2;
    source.strokeFill.fill.gradient.colorStops = FilledBlock(16, 9);  // not in use: no material bit
    source.strokeFill.fill.gradient.colorStopCount = 2;
    source.strokeFill.fill.gradientIndex = -1;

    SCharStyle copy{};
    ASSERT_EQ(CGraphicWriteConduit::CopyTextRun(copy, source).Take(), 0);
    EXPECT_EQ(copy.strokeFill.dashCount, 3u);
    ASSERT_NE(copy.strokeFill.dashes, nullptr);
    EXPECT_NE(copy.strokeFill.dashes, source.strokeFill.dashes);
    EXPECT_EQ(_QMM_GlobalSize(copy.strokeFill.dashes), 12u);
    EXPECT_EQ(copy.strokeFill.stroke.paintFlags & PAINT_GRADIENT, PAINT_GRADIENT);
    EXPECT_NE(copy.strokeFill.stroke.gradient.colorStops, source.strokeFill.stroke.gradient.colorStops);
    EXPECT_EQ(copy.strokeFill.stroke.gradient.opacityStopCount, 2);
    EXPECT_EQ(copy.strokeFill.fill.gradient.colorStops, nullptr);
    // The count is cleared along with the pointer, so the copy never claims stops it does not
    // have.
    EXPECT_EQ(copy.strokeFill.fill.gradient.colorStopCount, 0);
    // The source keeps unused fill stops that the copy lacks. The test does not say whether the
    // two are equal, just that the answer is the same in either order.
    EXPECT_TRUE(CGraphicWriteConduit::CharStyleEquals(copy, source) ==
                CGraphicWriteConduit::CharStyleEquals(source, copy));

    source.strokeFill.flag42 = 0;  // dashes not in use
    SCharStyle second{};
    // The source still holds its dash block at this point, so the copy has to go by the flag and
    // not by the pointer.
    ASSERT_EQ(CGraphicWriteConduit::CopyTextRun(second, source).Take(), 0);
    EXPECT_EQ(second.strokeFill.dashes, nullptr);
    EXPECT_EQ(second.strokeFill.dashCount, 0u);

    // The source now has dashes with the flag off and fill stops without a material bit. The count
    // returns to its start only if the release frees them too, so it must not rely on the flags.
    for (SCharStyle* style : {&source, &copy, &second}) CGraphicWriteConduit::ReleaseStyleBlocks(*style);
    EXPECT_EQ(QMM_GetStats().liveBlocks, before);
}

TEST(PointsToPixels, TakesTheDesktopResolutionAndAddsAHalf) {
    NexaSetScreenProvider([] { return 96; });
    // 72 points are one inch, so 96 pixels plus the half. The result keeps its fraction, and
    // cutting it to a whole number afterwards rounds to the nearest pixel.
    EXPECT_EQ(CGraphicWriteConduit::PointsToPixels(72.0), 96.5);
    EXPECT_EQ(CGraphicWriteConduit::PointsToPixels(0.0), 0.5);
    // The provider is global, so it is cleared here to keep the 96 from reaching other tests.
    NexaSetScreenProvider({});
}

}  // namespace
