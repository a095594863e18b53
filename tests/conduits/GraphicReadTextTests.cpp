// Texts read through the graphic read conduit: runs of every kind at each
// native level, on and off a path, sizes, tracking and line values, code
// pages of the oldest level, and missing faces replaced silently or by the
// user's answer.
#include <clocale>
#include <cmath>
#include <string>
#include <vector>
#include "GraphicReadTestSupport.h"
#include "HostText.h"
#include "QCodePage.h"
#include "dialogs/DialogIds.h"
#include "conduits/graphicread/text/TextFonts.h"
#include "dialogs/SaveOptionRunners.h"
#include "winfont.h"

namespace {

// Plays short layered scripts with text shapes through the graphic read conduit and checks the
// host text objects, characters and properties that come out. TextDocument builds a script for a
// level, ReadText runs it with a scripted user standing by, and Text, Child and Characters look
// into the resulting tree. The fixture fixes the screen resolution, font metrics and installed
// faces, so that expected sizes and spacings can be worked out by hand. These settings and the
// remembered font choice outlast a single read, so SetUp establishes them and TearDown puts them
// back. Tests of level 0 also set formatId to 6 before reading.
constexpr EQGLPropertyId kMatrix = 67, kAttachment = 150, kPath = 156, kVisibility = 173, kTracking = 176,
                         kLineSpacing = 178, kFace = 179, kSize = 182, kAlignment = 183, kPathStart = 184,
                         kTrackingEms = 188, kPathOffset = 196, kMode = 197, kCharacter = 199,
                         kCharacterX = 262, kCharacterY = 263, kPerCharacter = 261;

// Versions of the native format by level: 1, 2, 3, 4, 5 and 8.
int VersionOfLevel(int level) {
    switch (level) {
        case 1: return 5;
        case 2: return 6;
        case 3: return 7;
        case 4: return 8;
        case 5: return 9;
        // Level 0 ends up here too and gets version 12, the same as level 8; the tests of level 0
        // tell it apart by setting formatId to 6 before the read.
        default: return 12;
    }
}

// A document with one vector layer holding the body's shapes.
std::string TextDocument(const std::string& body, int level, const std::string& header = "") {
    // The header argument lands on the header line, so it can add fields such as res=300 unit=1.
    // The body may hold several shapes, one per line, which all go into the one layer.
    return "nexa-layered " + std::to_string(VersionOfLevel(level)) + "\nheader w=40 h=40 bpp=24 " + header +
           "\nlayer kind=3 name=Vectors rect=0,0,40,40\n" + body + "\nendshapes\n";
}

class TextReadTest : public GraphicReadTest {
protected:
    void SetUp() override {
        GraphicReadTest::SetUp();
        AfxGetDialogJournal().Clear();
        // A face chosen for all is remembered across reads, so a choice left by an earlier test
        // would suppress the dialogs this one expects.
        ResetReplaceFontChoice();
        testsupport::UseFonts({u"Arial", u"Mono"});
        // Pixels are points, and a face is as high as its pixel size and half as wide.
        NexaSetScreenProvider([] { return 72; });
        // The sign of the height is ignored: 10 and -10 both give height 10 and average width 5.
        // Returning false for Unmeasured plays a face whose metrics cannot be had.
        NexaSetFontMetricsProvider([](const std::u16string& face, LONG height, SNexaFontMetrics& out) {
            if (face == u"Unmeasured") return false;
            out.height = std::abs(height);
            out.averageWidth = std::abs(height) / 2;
            return true;
        });
        // Kept so that TearDown can show that the read, even a cancelled one, left the code page
        // and the character locale as they were.
        m_codePage = GetSystemACP();
        m_locale = std::setlocale(LC_CTYPE, nullptr);
    }
    void TearDown() override {
        // Empty arguments drop what this test installed, so that its lambdas do not serve the next
        // test. The base comes last and releases the document once the checks here are done.
        NexaSetScreenProvider({});
        NexaSetFontMetricsProvider({});
        HostSetTextBounds({});
        testsupport::UseFonts({});
        ResetReplaceFontChoice();
        EXPECT_EQ(GetSystemACP(), m_codePage);
        EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), m_locale);
        GraphicReadTest::TearDown();
    }

    // Set-up (silent or asking), the script, Finish; the script's first refusal.
    int ReadText(const std::string& script, bool silent = true) {
        // A second call replaces the conduit but keeps the document, so its layer comes after the
        // first one: the path start test finds the second read's text at At({1, 1}).
        conduit = std::make_unique<CGraphicReadConduit>();
        EXPECT_EQ(conduit->SetUpForGraphic(parms.Get(), document, factories.Objects(), factories.Properties(),
                                           factories.Values(), false, silent)
                      .Take(),
                  0);
        // The scope covers the script and Finish, so dialogs raised there are answered by the
        // steps queued in user; queue them before calling.
        CDialogDriverScope scope(&user);
        const int rc = PlayLayeredScript(script, conduit->GetConduit());
        EXPECT_EQ(conduit->Finish().Take(), 0);
        return rc;
    }
    // Looks in the first layer only; texts of a later read need At.
    CComPtr<IQGLGraphicDoc> Text(int index = 0) const { return At({0, index}); }

    // The characters of a text, a sentinel (no code) shown as '#'.
    static std::u16string Characters(IQGLGraphicDoc* text) {
        // A null text gives an empty string, the same as a text without children, so a test that
        // must tell them apart checks the pointer too.
        std::u16string codes;
        for (int i = 0; text && i < text->GetChildCount(); ++i) {
            CComPtr<IQGLGraphicDoc> child;
            text->GetChild(i, child.Slot()).Take();
            uint32_t code = 0;
            codes.push_back(nexa::typed::GetTypedProperty<IQGLValue29>(child, kCharacter, &code) ? char16_t(code)
                                                                                                : u'#');
        }
        return codes;
    }
    static CComPtr<IQGLGraphicDoc> Child(IQGLGraphicDoc* text, int index) {
        CComPtr<IQGLGraphicDoc> child;
        if (text) text->GetChild(index, child.Slot()).Take();
        return child;
    }
    static std::u16string FaceOf(IQGLGraphicDoc* object) {
        CString face;
        // A missing face gives (none) instead of failing as Property does, so the caller's
        // comparison reports it.
        return nexa::typed::GetTypedProperty<IQGLValue49>(object, kFace, &face) ? face.GetString() : u"(none)";
    }
    static double TextX(IQGLGraphicDoc* text) {
        double x = 0, y = 0;
        CComQIPtr<IQGLText>(text)->GetPosition(&x, &y).Take();
        return x;
    }
    // Counts since SetUp cleared the journal, so the number adds up over all reads of a test.
    static size_t Dialogs() { return AfxGetDialogJournal().dialogs.size(); }

    CScriptedDialogDriver user;
    UINT m_codePage = 0;
    std::string m_locale;
};

// ---------------------------------------------------------------------------
// Every run kind, by level.

struct SLevelCase {
    int level;
    CQLength size;  // of a 20-pixel style
    // Both strings end in '#' for the sentinel that follows the last character.
    std::u16string offPath;
    std::u16string onPath;  // "a", line feed, "b" along a path
};

class TextLevelTest : public TextReadTest, public ::testing::WithParamInterface<SLevelCase> {};

TEST_P(TextLevelTest, EveryRunKindBecomesCharactersAndTextProperties) {
    const SLevelCase& c = GetParam();
    // The runs are a style, text, a line value, the positioned character 65 ('A'), an attachment,
    // two runs of kinds 0 and 6, character 10 and more text. Only text, positioned and character
    // runs give children, so H, i, A, the line end and ! make five and the sentinel a sixth. That
    // puts the positioned A at index 2.
    const std::string text =
        "shape kind=1 name=Words x=3 y=4 tmode=2 pathoffset=1.5 perchar=1 "
        "runs=s:face=Arial,size=20,weight=700;t:Hi;l:5;p:65:1.5:2.5;a:3:4:2:2;k:0;k:6;c:10;t:!";
    ASSERT_EQ(ReadText(TextDocument(text, c.level)), 0);
    CComPtr<IQGLGraphicDoc> words = Text();
    ASSERT_TRUE(words);
    EXPECT_EQ(Characters(words), c.offPath);
    // The positioned character keeps its two offsets without a unit.
    CComPtr<IQGLGraphicDoc> positioned = Child(words, 2);
    EXPECT_EQ(Property<IQGLValue27>(positioned, kCharacterX), CQLength(1.5, kQUnitNone));
    EXPECT_EQ(Property<IQGLValue27>(positioned, kCharacterY), CQLength(2.5, kQUnitNone));
    // The sentinel carries the style but no character.
    CComPtr<IQGLGraphicDoc> sentinel = Child(words, words->GetChildCount() - 1);
    EXPECT_FALSE(sentinel->HasProperty(kCharacter, 2));
    EXPECT_FALSE(sentinel->HasProperty(kCharacterX, 2));
    EXPECT_EQ(FaceOf(sentinel), u"Arial");
    // The loop takes in the sentinel, so the style's size and its weight of 700, read back as
    // bold, must be on it as well.
    for (int i = 0; i < words->GetChildCount(); ++i) {
        EXPECT_EQ(Property<IQGLValue36>(Child(words, i), kSize), c.size) << i;
        EXPECT_TRUE(Property<IQGLValue24>(Child(words, i), 174)) << "bold " << i;
    }
    // The attachment's raster went over to the text.
    CRowIteratorBands raster;
    EXPECT_TRUE(nexa::typed::GetTypedProperty<IQGLValue13>(words, kAttachment, &raster));
    EXPECT_EQ(raster.GetWidth(), 2);
    EXPECT_EQ(Property<IQGLValue46>(words, 74), 3.0);
    EXPECT_EQ(Property<IQGLValue46>(words, 75), 4.0);
    double x = 0, y = 0;
    CComQIPtr<IQGLText>(words.p)->GetPosition(&x, &y).Take();
    // Below level 3 the (0.5, 0.5) of the oldest levels' transform moves the position.
    EXPECT_EQ(x, c.level < 2 ? 3.5 : 3.0);
    EXPECT_EQ(y, c.level < 2 ? 4.5 : 4.0);
    EXPECT_EQ(Property<IQGLValue20>(words, kMode), 2);
    EXPECT_EQ(Property<IQGLValue46>(words, kPathOffset), 1.5);
    EXPECT_TRUE(Property<IQGLValue24>(words, kPerCharacter));
    EXPECT_FALSE(words->HasProperty(kVisibility, 2));
    // The script gives no matrix, and the half of level 1 went into the position, so no matrix is
    // written.
    EXPECT_FALSE(words->HasProperty(kMatrix, 2));
}

TEST_P(TextLevelTest, ATextAlongAPathIsLinkedAndItsLineEndsFollowTheLevel) {
    const SLevelCase& c = GetParam();
    // link=1 leads to the curve, the first shape of the layer and child 0 here. The line feed c:10
    // between a and b is what the levels treat differently.
    const std::string body = "shape kind=2 name=Curve points=0,0,10,10,20,0\n"
                             "shape kind=1 name=Along link=1 align=2 runs=s:face=Arial,size=20;t:a;c:10;t:b";
    ASSERT_EQ(ReadText(TextDocument(body, c.level)), 0);
    CComPtr<IQGLGraphicDoc> curve = Text(0), along = Text(1);
    EXPECT_EQ(Characters(along), c.onPath);
    CComPtr<IQGLGraphicDoc> path;
    along->GetObjectReference(kPath, path.Slot()).Take();
    EXPECT_EQ(path.p, curve.p);
    const auto fits = HostTextFitCalls(along);
    // Only level 1 makes a fit call; at levels 2, 3 and 8 the text is linked to its path without
    // one.
    if (c.level < 2) {
        // Fitted once the layer ended, with the text's alignment (file 2 = host 1).
        ASSERT_EQ(fits.size(), 1u);
        EXPECT_EQ(fits[0].alignment, 1);
        EXPECT_EQ(fits[0].path, curve.p);
        EXPECT_EQ(Property<IQGLValue27>(along, kPathStart), CQLength(0.0, kQUnitNone));
        // The transform takes the text's position, (0.5, 0.5) of the oldest levels' rounding.
        const CQMatrix3x3 moved = Property<IQGLValue53>(along, kMatrix);
        // Off a path level 1 adds the half to the position; along a path it shows up in the
        // translation cells of the matrix instead.
        EXPECT_EQ(moved.GetCell(0, 2), 0.5);
        EXPECT_EQ(moved.GetCell(1, 2), 0.5);
        for (int i = 0; i < along->GetChildCount(); ++i) {
            EXPECT_EQ(Property<IQGLValue14>(Child(along, i), kAlignment), 1);
            EXPECT_EQ(Property<IQGLValue46>(Child(along, i), kLineSpacing), 0.0);
        }
    } else {
        EXPECT_TRUE(fits.empty());
    }
}

// The last column shows what becomes of a line feed on a path: dropped at level 1, a space at
// level 2, a carriage return at levels 3 and 8. Off the path it is a carriage return in all four
// cases. The 20 pixels count as 20 points at 72 per inch for levels 1 to 3, while level 8 keeps
// them in pixels.
INSTANTIATE_TEST_SUITE_P(Levels, TextLevelTest,
                         ::testing::Values(SLevelCase{1, CQLength(20.0, kQUnitPoints), u"HiA\r!#", u"ab#"},
                                           SLevelCase{2, CQLength(20.0, kQUnitPoints), u"HiA\r!#", u"a b#"},
                                           SLevelCase{3, CQLength(20.0, kQUnitPoints), u"HiA\r!#", u"a\rb#"},
                                           SLevelCase{8, CQLength(20.0, kQUnitPixels), u"HiA\r!#", u"a\rb#"}),
                         [](const ::testing::TestParamInfo<SLevelCase>& info) {
                             return "Level" + std::to_string(info.param.level);
                         });

// ---------------------------------------------------------------------------
// Records and runs at the edges.

struct SRunCase {
    const char* name;
    std::string fields;
    std::u16string characters;
};

class TextRunEdgeTest : public TextReadTest, public ::testing::WithParamInterface<SRunCase> {};

TEST_P(TextRunEdgeTest, CharactersAndSentinel) {
    ASSERT_EQ(ReadText(TextDocument("shape kind=1 name=T " + GetParam().fields, 8)), 0);
    // The text object has to exist even where the record or the run count gives no characters.
    ASSERT_TRUE(Text());
    EXPECT_EQ(Characters(Text()), GetParam().characters);
}

// A size of 135 or 137, or a run count of 0, leaves the text empty, without even a sentinel. The
// sentinel follows only when the last run read is a character, plain or positioned. Each letter of
// t: is a run of its own, so runcount=1 on t:ab reads a alone and gives a#, while runcount=900
// stops at the end of the runs present.
INSTANTIATE_TEST_SUITE_P(
    Records, TextRunEdgeTest,
    ::testing::Values(SRunCase{"Size135", "size=135 runs=t:ab", u""}, SRunCase{"Size137", "size=137 runs=t:ab", u""},
                      SRunCase{"NoRuns", "", u""}, SRunCase{"LastIsStyle", "runs=t:a;s:size=3", u"a"},
                      SRunCase{"LastIsLineValue", "runs=t:a;l:4", u"a"},
                      SRunCase{"LastIsAttachment", "runs=t:a;a:1:2", u"a"},
                      SRunCase{"LastIsCharacter", "runs=t:ab", u"ab#"},
                      SRunCase{"LastIsPositioned", "runs=p:66:1:1", u"B#"},
                      SRunCase{"KindsZeroAndSixSkipped", "runs=k:0;t:a;k:6;t:b", u"ab#"},
                      SRunCase{"CountBeyondTheBlock", "runcount=900 runs=t:ab", u"ab#"},
                      SRunCase{"CountBelowTheBlock", "runcount=1 runs=t:ab", u"a#"},
                      SRunCase{"CountZero", "runcount=0 runs=t:ab", u""}),
    [](const ::testing::TestParamInfo<SRunCase>& info) { return std::string(info.param.name); });

TEST_F(TextReadTest, ATextWhosePathIsNotFoundIsFilledUnlinked) {
    // Level 1 is the level where a linked text gets a fit call, so the empty list below shows that
    // none is made when link=5 finds no shape.
    ASSERT_EQ(ReadText(TextDocument("shape kind=1 name=Lost link=5 runs=s:face=Arial,size=10;t:ab", 1)), 0);
    EXPECT_EQ(Characters(Text()), u"ab#");
    EXPECT_FALSE(Text()->HasProperty(kPath, 2));
    EXPECT_TRUE(HostTextFitCalls(Text()).empty());
}

TEST_F(TextReadTest, ATextWithoutRunsStillGetsItsPlacementAndParagraph) {
    // There are no characters to carry anything, so the values are read from the text itself. Mode
    // 9 falls back to 0, and since perchar is not given, its property is not written.
    ASSERT_EQ(ReadText(TextDocument("shape kind=1 name=Empty x=7 y=9 align=1 tmode=9 matrix=1,0.5,0,0,1,0,0,0,1", 8)),
              0);
    CComPtr<IQGLGraphicDoc> text = Text();
    EXPECT_EQ(text->GetChildCount(), 0);
    EXPECT_EQ(TextX(text), 7.0);
    EXPECT_EQ(Property<IQGLValue14>(text, kAlignment), 2);  // file code 1
    EXPECT_EQ(Property<IQGLValue20>(text, kMode), 0);       // out of range
    EXPECT_EQ(Property<IQGLValue53>(text, kMatrix).GetCell(0, 1), 0.5);
    EXPECT_FALSE(text->HasProperty(kPerCharacter, 2));
}

TEST_F(TextReadTest, OldLevelsFoldTheTranslationIntoThePositionAndKeepOnlyTurnsAndShears) {
    // Level 1: translation 10, 20 (+0.5 each) becomes the position; a pure
    // scale is not written, a shear is.
    ASSERT_EQ(ReadText(TextDocument("shape kind=1 name=Scaled x=1 matrix=2,0,10,0,2,20,0,0,1\n"
                                    "shape kind=1 name=Sheared matrix=1,0.5,10,0,1,20,0,0,1",
                                    1)),
              0);
    // 1 + 10 + 0.5 = 11.5: the scale of 2 does not multiply the shape's own x, which would give
    // 12.5.
    EXPECT_EQ(TextX(Text(0)), 11.5);
    EXPECT_FALSE(Text(0)->HasProperty(kMatrix, 2));
    ASSERT_TRUE(Text(1)->HasProperty(kMatrix, 2));
    const CQMatrix3x3 sheared = Property<IQGLValue53>(Text(1), kMatrix);
    // The translation has moved into the position; left in the matrix as well, it would shift the
    // text twice.
    EXPECT_EQ(sheared.GetCell(0, 2), 0.0);
    EXPECT_EQ(sheared.GetCell(1, 2), 0.0);
}

TEST_F(TextReadTest, LevelTwoLineValuesAreUsedAsDifferences) {
    const std::string style = "s:face=Arial,size=10;";
    // Each letter follows its own line value and style, so children 0, 1 and 2 show the first,
    // second and last value. 10 is used as 12, the value after it; 12 as 2 x 14 - 12 = 16; 14 has
    // none after it and becomes 0. The property holds a thousandth of the result, so 12 reads back
    // as 0.012.
    ASSERT_EQ(ReadText(TextDocument("shape kind=1 name=Lines runs=l:10;" + style + "t:a;l:12;" + style + "t:b;l:14;" +
                                        style + "t:c",
                                    2)),
              0);
    CComPtr<IQGLGraphicDoc> text = Text();
    ASSERT_EQ(Characters(text), u"abc#");
    // 10, 12 and 14 are used as 12, 16 and 0 (pixels are points here).
    EXPECT_DOUBLE_EQ(Property<IQGLValue46>(Child(text, 0), kLineSpacing), 0.012);
    EXPECT_DOUBLE_EQ(Property<IQGLValue46>(Child(text, 1), kLineSpacing), 0.016);
    EXPECT_DOUBLE_EQ(Property<IQGLValue46>(Child(text, 2), kLineSpacing), 0.0);
}

TEST_F(TextReadTest, LevelTwoLineValuesWrapInsteadOfOverflowing) {
    const std::string style = "s:face=Arial,size=10;";
    // The line value stands twice before a because the first is simply replaced by the one after
    // it; only the second goes through the doubling, 2 x 2147483647 - 2147483647, whose product
    // does not fit 32 bits.
    ASSERT_EQ(ReadText(TextDocument("shape kind=1 name=Lines runs=l:2147483647;l:2147483647;" + style +
                                        "t:a;l:2147483647;" + style + "t:b",
                                    2)),
              0);
    // 2 x max - max wraps back to max; the last line value is 0.
    EXPECT_DOUBLE_EQ(Property<IQGLValue46>(Child(Text(), 0), kLineSpacing), 2147483.647);
    EXPECT_DOUBLE_EQ(Property<IQGLValue46>(Child(Text(), 1), kLineSpacing), 0.0);
}

TEST_F(TextReadTest, ADocumentResolutionOfZeroCountsAs72PerInch) {
    // The resolution has to sit on the document before the read. With 72 in place of 0, the size
    // is 20 x 72 / 72 = 20 points; a division by the stored 0 could not give that.
    ASSERT_EQ((nexa::typed::SetTypedProperty<IQGLValue17>(nullptr, nullptr, documentObject, 166,
                                                          SQGLResolution{0.0, 1, 0}, 0)
                   .Take()),
              0);
    ASSERT_EQ(ReadText(TextDocument("shape kind=1 name=S runs=s:face=Arial,size=20;t:a", 3)), 0);
    EXPECT_EQ(Property<IQGLValue36>(Child(Text(), 0), kSize), CQLength(20.0, kQUnitPoints));
}

TEST_F(TextReadTest, LevelTwoReturnTakesThePreviousLineSpacing) {
    const std::string style = "s:face=Arial,size=10;";
    // Of the line values 5 and 30, the first is used as 30 and the last as 0. The final style
    // therefore carries 0, and the return after it has to take the 0.030 of a instead. The first
    // return has nothing to take and gets no spacing.
    ASSERT_EQ(ReadText(TextDocument("shape kind=1 name=R runs=c:13;l:5;" + style + "t:a;l:30;" + style + "c:13", 2)),
              0);
    CComPtr<IQGLGraphicDoc> text = Text();
    ASSERT_EQ(Characters(text), u"\ra\r#");
    EXPECT_FALSE(Child(text, 0)->HasProperty(kLineSpacing, 2));  // no character before it
    EXPECT_DOUBLE_EQ(Property<IQGLValue46>(Child(text, 1), kLineSpacing), 0.030);
    // The style before it says 0; the return keeps the line it ends.
    EXPECT_DOUBLE_EQ(Property<IQGLValue46>(Child(text, 2), kLineSpacing), 0.030);
}

// ---------------------------------------------------------------------------
// Sizes, tracking and the path start.

struct SSizeCase {
    const char* name;
    int level;
    std::string header;
    std::string style;
    CQLength size;
};

class TextSizeTest : public TextReadTest, public ::testing::WithParamInterface<SSizeCase> {};

TEST_P(TextSizeTest, StyleSizeInTheHostsUnits) {
    const SSizeCase& c = GetParam();
    ASSERT_EQ(ReadText(TextDocument("shape kind=1 name=S runs=s:face=Arial," + c.style + ";t:a", c.level, c.header)),
              0);
    const CQLength size = Property<IQGLValue36>(Child(Text(), 0), kSize);
    // The metric cases involve factors such as 2.54 that binary fractions do not hold exactly, so
    // the value gets a tolerance while the unit must match.
    EXPECT_NEAR(size.GetValue(), c.size.GetValue(), 1e-9);
    EXPECT_EQ(size.GetUnit(), c.size.GetUnit());
}

// For levels 1 to 3, points are size x 72 / pixels per inch: 50 x 72 / 300 = 12; 127 pixels at 10
// per millimetre are half an inch, so 36; 254 at 100 per centimetre are one inch, so 72. A size of
// 0.2 rises to 1 point, but 0 stays 0. The level 4 size, given in points in a metric document,
// comes out divided by 2.54 twice: 12.9032 / 6.4516 = 2. Level 5 per inch keeps its 9 points, and
// level 8 keeps pixels.
INSTANTIATE_TEST_SUITE_P(
    Sizes, TextSizeTest,
    ::testing::Values(SSizeCase{"FiftyPixelsAt300PerInch", 3, "res=300 unit=1", "size=50", CQLength(12, kQUnitPoints)},
                      SSizeCase{"At10PerMillimetre", 3, "res=10 unit=3", "size=127", CQLength(36, kQUnitPoints)},
                      SSizeCase{"PerCentimetre", 2, "res=100 unit=2", "size=254", CQLength(72, kQUnitPoints)},
                      SSizeCase{"SmallSizeRaisedToOnePoint", 1, "", "size=0.2", CQLength(1, kQUnitPoints)},
                      SSizeCase{"ZeroStaysZero", 1, "", "size=0", CQLength(0, kQUnitPoints)},
                      SSizeCase{"Level4PointsInAMetricDocument", 4, "res=10 unit=2", "size=12.9032,points=1",
                                CQLength(2, kQUnitPoints)},
                      SSizeCase{"Level5PointsPerInchUnchanged", 5, "res=300 unit=1", "size=9,points=1",
                                CQLength(9, kQUnitPoints)},
                      SSizeCase{"Level8Pixels", 8, "res=300 unit=1", "size=9", CQLength(9, kQUnitPixels)}),
    [](const ::testing::TestParamInfo<SSizeCase>& info) { return std::string(info.param.name); });

struct STrackingCase {
    const char* name;
    int level;
    std::string style;
    int32_t thousandths;
    double ems;
};

class TextTrackingTest : public TextReadTest, public ::testing::WithParamInterface<STrackingCase> {};

TEST_P(TextTrackingTest, TrackingSplitsIntoEmsAndThousandths) {
    const STrackingCase& c = GetParam();
    ASSERT_EQ(ReadText(TextDocument("shape kind=1 name=S runs=s:size=10," + c.style + ";t:a", c.level)), 0);
    CComPtr<IQGLGraphicDoc> a = Child(Text(), 0);
    EXPECT_EQ(Property<IQGLValue33>(a, kTracking), c.thousandths);
    EXPECT_DOUBLE_EQ(Property<IQGLValue46>(a, kTrackingEms), c.ems);
}

// With size 10 at level 1, tracking 25 makes 2500 thousandths of the height: the ems get the whole
// 2.5 and the thousandths the remainder 500. Exactly 1000 still goes into the thousandths alone,
// so the ems stay 0. The level 2 case totals 1250, which splits into 1.25 and 250. The huge value
// stops at 2147483647 thousandths, hence 647 and 2147483.647. Level 3 takes both fields from the
// record, with -7.9 cut toward zero to -7.
INSTANTIATE_TEST_SUITE_P(
    Tracking, TextTrackingTest,
    ::testing::Values(STrackingCase{"TwoAndAHalfEms", 1, "face=Arial,tracking=25", 500, 2.5},
                      STrackingCase{"NegativeTwoAndAHalfEms", 1, "face=Arial,tracking=-25", -500, -2.5},
                      STrackingCase{"OneEmStaysThousandths", 1, "face=Arial,tracking=10", 1000, 0.0},
                      STrackingCase{"LevelTwoUsesTheAverageWidth", 2, "face=Arial,tracking=25", 250, 1.25},
                      STrackingCase{"Flag172MeansNone", 1, "face=Arial,tracking=25,flag172=1", 0, 0.0},
                      STrackingCase{"NoMetricsMeansNone", 1, "face=Unmeasured,tracking=25", 0, 0.0},
                      STrackingCase{"HugeTrackingSaturates", 1, "face=Arial,tracking=1e300", 647, 2147483.647},
                      STrackingCase{"Level3TakesTheRecord", 3, "tracking=-7.9,ems=0.25", -7, 0.25}),
    [](const ::testing::TestParamInfo<STrackingCase>& info) { return std::string(info.param.name); });

TEST_F(TextReadTest, PathStartOfTheOldLevelsComesFromTheFirstLineValue) {
    const std::string body = "shape kind=2 name=Curve points=0,0,10,10\n"
                             "shape kind=1 name=Along link=1 runs=l:300;s:face=Arial,size=20;t:a";
    ASSERT_EQ(ReadText(TextDocument(body, 1)), 0);
    // Level 1 takes the line value itself with its sign reversed; level 2 scales it by the font
    // instead: 300 / 1000 x 20 = 6.
    EXPECT_EQ(Property<IQGLValue46>(Text(1), kPathOffset), -300.0);
    ASSERT_EQ(ReadText(TextDocument(body, 2)), 0);
    // nearest(300 points) / 1000 of a 20-point font's height, in whole units.
    EXPECT_EQ(Property<IQGLValue46>(At({1, 1}), kPathOffset), 6.0);
}

struct SMoveCase {
    const char* name;
    int level;
    int alignment;
    double moved;
};

class TextAlignmentMoveTest : public TextReadTest, public ::testing::WithParamInterface<SMoveCase> {};

TEST_P(TextAlignmentMoveTest, LevelOneMovesByTheLaidOutWidth) {
    const SMoveCase& c = GetParam();
    // The script's version 12 does not say level 0, so formatId has to, and it must be set before
    // ReadText hands parms to the conduit.
    if (c.level == 0) parms.Get()->formatId = EQiroFileFormats(6);
    // The host reports a text 200 wide, from 10 to 210. The expected moves fit that width divided
    // by the matrix scale of 2: code 1 moves by half of the 100, code 2 by all of it, code 0 not
    // at all.
    HostSetTextBounds([](IQGLGraphicDoc*, SQRECT& out) {
        out = SQRECT{10, 0, 210, 20};
        return true;
    });
    ASSERT_EQ(ReadText(TextDocument("shape kind=1 name=T align=" + std::to_string(c.alignment) +
                                        " matrix=2,0,0,0,2,0,0,0,1 runs=t:a",
                                    c.level)),
              0);
    // The 0.5 of the old transform appears in all four cases, at level 0 too; the alignment's move
    // is added at level 1 only.
    EXPECT_EQ(TextX(Text()), 0.5 + c.moved);
    // Property 166 is the one the zero resolution test sets on the document; the text must not end
    // up with it.
    EXPECT_FALSE(Text()->HasProperty(166, 2));
}

INSTANTIATE_TEST_SUITE_P(Moves, TextAlignmentMoveTest,
                         ::testing::Values(SMoveCase{"Code1", 1, 1, 50}, SMoveCase{"Code2", 1, 2, 100},
                                           SMoveCase{"Code0", 1, 0, 0}, SMoveCase{"Level0", 0, 1, 0}),
                         [](const ::testing::TestParamInfo<SMoveCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Code pages of level 0.

TEST_F(TextReadTest, LevelZeroDecodesInTheStylesCodePageAndRestoresIt) {
    parms.Get()->formatId = EQiroFileFormats(6);
    // Each text has its own charset. In the first, 0xE9 is the Cyrillic letter U+0439 and 0x41
    // stays A; in the second, the two-byte code 0x82A0 is one character, U+3042.
    ASSERT_EQ(ReadText(TextDocument("shape kind=1 name=Cyrillic runs=s:face=Arial,charset=204;c:0xE9;c:0x41\n"
                                    "shape kind=1 name=Kana runs=s:face=Arial,charset=128;c:0x82A0;c:0x82;c:0xFFFF",
                                    0)),
              0);
    EXPECT_EQ(Characters(Text(0)), u"\u0439A#");
    // A lone lead byte and a code that does not decode keep their values.
    EXPECT_EQ(Characters(Text(1)), u"\u3042\u0082\uFFFF#");
    EXPECT_EQ(GetSystemACP(), m_codePage);
}

TEST_F(TextReadTest, LevelZeroFaceNamesAreTextOfTheStylesCodePage) {
    parms.Get()->formatId = EQiroFileFormats(6);
    testsupport::UseFonts({u"\u0439", u"Arial"});
    // "\xE9" in code page 1251 is the installed face; a style without a charset keeps the system's.
    ASSERT_EQ(ReadText(TextDocument("shape kind=1 name=T runs=s:face=\xE9,charset=204;t:a", 0)), 0);
    // Decoded in another code page, the name would count as missing and this silent read would put
    // Arial in its place, so the expected face proves the decoding.
    EXPECT_EQ(FaceOf(Child(Text(), 0)), u"\u0439");
    EXPECT_EQ(Dialogs(), 0u);
}

// ---------------------------------------------------------------------------
// Missing faces.

struct SSilentCase {
    const char* name;
    std::vector<std::u16string> installed;
    std::string face;
    std::u16string expected;
};

class SilentFaceTest : public TextReadTest, public ::testing::WithParamInterface<SSilentCase> {};

TEST_P(SilentFaceTest, SilentReadsChooseWithoutAsking) {
    const SSilentCase& c = GetParam();
    testsupport::UseFonts(c.installed);
    ASSERT_EQ(ReadText(TextDocument("shape kind=1 name=T runs=s:face=" + c.face + ";t:ab", 8)), 0);
    // The third child is the sentinel, which has to get the chosen face as well.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(FaceOf(Child(Text(), i)), c.expected) << i;
    EXPECT_EQ(Dialogs(), 0u);
}

// Installed faces are matched with their case, so arial is missing although Arial is there. The
// replacement is Arial, looked up without regard to case and written as Arial even where ARIAL is
// installed; without it the first face of the installed list is taken, here Mono before Serif.
INSTANTIATE_TEST_SUITE_P(
    Faces, SilentFaceTest,
    ::testing::Values(SSilentCase{"InstalledKept", {u"Mono", u"Arial"}, "Mono", u"Mono"},
                      SSilentCase{"CaseCountsAsMissing", {u"Mono", u"Arial"}, "arial", u"Arial"},
                      SSilentCase{"ArialInCapitalsGivesArialAsSpelledHere", {u"Mono", u"ARIAL"}, "Gone", u"Arial"},
                      SSilentCase{"FirstInstalledWithoutArial", {u"Mono", u"Serif"}, "Gone", u"Mono"},
                      SSilentCase{"Utf8FaceAtLevel8", {u"Caf\u00E9"}, "Caf\xC3\xA9", u"Caf\u00E9"}),
    [](const ::testing::TestParamInfo<SSilentCase>& info) { return std::string(info.param.name); });

TEST_F(TextReadTest, SilentReadWithNothingInstalledStillAsks) {
    testsupport::UseFonts({});
    // With no face installed there is nothing to choose silently, so even a silent read needs an
    // answer queued; Cancel then comes back as the script's result.
    user.Then([](CDialogSession& s) { s.Click(IDCANCEL); });
    EXPECT_EQ(ReadText(TextDocument("shape kind=1 name=T runs=s:face=Gone;t:a", 8)), QERR::Cancelled);
    EXPECT_EQ(Dialogs(), 1u);
}

TEST_F(TextReadTest, UnterminatedFaceIsReadWithinItsField) {
    // The long name is in the installed list on purpose: a match by name alone would keep it, but
    // a GDI face name holds at most 31 characters.
    testsupport::UseFonts({std::u16string(256, u'A'), u"Arial"});
    ASSERT_EQ(ReadText(TextDocument("shape kind=1 name=T runs=s:facefill=256;t:a", 8)), 0);
    EXPECT_EQ(FaceOf(Child(Text(), 0)), u"Arial");  // a 256-letter face is no GDI face: missing
}

TEST_F(TextReadTest, OkWithAChosenFaceAndUseForAllAsksNoMoreUntilReset) {
    // The dialog shows the missing name and, as its sample, the character that first needs the
    // face: x out of xy.
    user.Then([](CDialogSession& s) {
        EXPECT_EQ(s.TemplateId(), dlgid::kReplaceFont);
        EXPECT_EQ(s.Text(dlgid::kFontMissingName), CString(u"Gone"));
        EXPECT_EQ(s.Text(dlgid::kFontSample), CString(u"x"));
        s.ChooseText(dlgid::kFontCombo, u"Mono");
        s.Click(dlgid::kFontUseForAll);
        s.Click(IDOK);
    });
    // Two characters and two texts with the face; one question.
    ASSERT_EQ(ReadText(TextDocument("shape kind=1 name=A runs=s:face=Gone;t:xy\n"
                                    "shape kind=1 name=B runs=s:face=Other;t:z",
                                    8),
                       false),
              0);
    EXPECT_EQ(Dialogs(), 1u);
    EXPECT_EQ(Characters(Text(0)), u"xy#");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(FaceOf(Child(Text(0), i)), u"Mono");
    // The second text lacks a different face, Other, so the remembered choice also covers missing
    // faces that were not asked about.
    EXPECT_EQ(FaceOf(Child(Text(1), 0)), u"Mono");

    // A later read takes the remembered face; after the reset it asks again.
    ASSERT_EQ(ReadText(TextDocument("shape kind=1 name=C runs=s:face=Third;t:w", 8), false), 0);
    EXPECT_EQ(Dialogs(), 1u);
    // Drops the remembered Mono, so that Third, which was just replaced without a question, now
    // leads to a second dialog.
    ResetReplaceFontChoice();
    user.Then([](CDialogSession& s) { s.Click(IDCANCEL); });
    EXPECT_EQ(ReadText(TextDocument("shape kind=1 name=D runs=s:face=Third;t:w", 8), false), QERR::Cancelled);
    EXPECT_EQ(Dialogs(), 2u);
}

TEST_F(TextReadTest, OkWithNothingChosenKeepsTheDialogOpenAndEachTextAsksAgain) {
    testsupport::UseFonts({u"Mono", u"Serif"});
    // Three steps serve two dialogs. OK with nothing selected brings a message box and leaves the
    // dialog open, so the second step answers that same dialog; the third belongs to the second
    // text, whose sample is z.
    user.Then([](CDialogSession& s) {
            EXPECT_EQ(s.Selection(dlgid::kFontCombo), -1);
            s.Click(IDOK);
        })
        .Then([](CDialogSession& s) {
            EXPECT_TRUE(s.IsOpen());
            s.ChooseText(dlgid::kFontCombo, u"Mono");
            s.Click(IDOK);
        })
        .Then([](CDialogSession& s) {
            EXPECT_EQ(s.Text(dlgid::kFontSample), CString(u"z"));
            s.ChooseText(dlgid::kFontCombo, u"Serif");
            s.Click(IDOK);
        });
    ASSERT_EQ(ReadText(TextDocument("shape kind=1 name=A runs=s:face=Gone;t:x\n"
                                    "shape kind=1 name=B runs=s:face=Gone;t:z",
                                    8),
                       false),
              0);
    EXPECT_EQ(AfxGetDialogJournal().messageBoxes.size(), 1u);
    EXPECT_EQ(Dialogs(), 2u);  // without use-for-all the next text object asks again
    EXPECT_EQ(FaceOf(Child(Text(0), 0)), u"Mono");
    EXPECT_EQ(FaceOf(Child(Text(1), 0)), u"Serif");
}

TEST_F(TextReadTest, CancelEndsTheShapeWith100AfterItIsInPlace) {
    user.Then([](CDialogSession& s) { s.Click(IDCANCEL); });
    EXPECT_EQ(ReadText(TextDocument("shape kind=1 name=A runs=s:face=Gone;t:xy", 8), false), QERR::Cancelled);
    // The text is already in the tree when the question comes, so Cancel leaves it there with its
    // name and with the missing face still on its first character.
    ASSERT_TRUE(Text());
    EXPECT_EQ(Name(Text()), u"A");
    EXPECT_EQ(FaceOf(Child(Text(), 0)), u"Gone");
}

TEST_F(TextReadTest, CancelOfLevelZeroStillRestoresTheCodePage) {
    parms.Get()->formatId = EQiroFileFormats(6);
    user.Then([](CDialogSession& s) { s.Click(IDCANCEL); });
    // charset=204 makes the read work in another code page, and Cancel ends the text early, so the
    // restoring has to happen on that way out too.
    EXPECT_EQ(ReadText(TextDocument("shape kind=1 name=A runs=s:face=Gone,charset=204;t:a", 0), false),
              QERR::Cancelled);
    EXPECT_EQ(GetSystemACP(), m_codePage);
}

// ---------------------------------------------------------------------------
// Direct calls.

TEST_F(TextReadTest, ObjectsThatAreNoTextOrMissingArgumentsAreRefused) {
    ASSERT_EQ(SetUpConduit().Take(), 0);
    STextData data{};
    // With the record size filled in and the conduit set up, the two refusals that follow are
    // about the object passed in: a path offers no text interface, and null is no object at all.
    data.size = STextData::kSize;
    CComPtr<IQGLGraphicDoc> path;
    factories.CreateObject(eQOT_Path, path.Slot()).Take();
    EXPECT_EQ(conduit->CreateTextObject(path, data).Take(), QERR::MissingHostInterface);
    EXPECT_EQ(conduit->CreateTextObject(nullptr, data).Take(), QERR::InvalidArgument);
    CString replacement = u"x";
    // An empty missing name needs no replacement: the call succeeds and clears what replacement
    // held.
    EXPECT_EQ(conduit->ReplaceMissingFont(CString(), path, replacement).Take(), 0);
    EXPECT_TRUE(replacement.IsEmpty());
    CGraphicReadConduit bare;
    CComPtr<IQGLGraphicDoc> text;
    factories.CreateObject(eQOT_Text, text.Slot()).Take();
    // Here the text object is a real one, but bare never went through SetUpForGraphic, and the
    // call is refused for that.
    EXPECT_EQ(bare.CreateTextObject(text, data).Take(), QERR::InvalidArgument);
    EXPECT_EQ(bare.CreateTextExCharStyleProperties(SCharStyle{}, nullptr, text).Take(), QERR::InvalidArgument);
}

TEST_F(TextReadTest, PixelsToPointsFollowsTheScreen) {
    NexaSetScreenProvider([] { return 96; });
    // SetUp had set 72 per inch, which would give 96 here; 96 x 72 / 96 = 72 shows that the
    // provider in force at the call counts.
    EXPECT_DOUBLE_EQ(PixelsToPoints(96.0), 72.0);
    NexaSetScreenProvider({});
    EXPECT_DOUBLE_EQ(PixelsToPoints(48.0), 36.0);  // 96 per inch by default
}

}  // namespace
