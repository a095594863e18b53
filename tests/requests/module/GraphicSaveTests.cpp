// The facade's layered saves end to end with the built-in codec: a document
// read in from a flat file is written through the graphic write conduit to
// a path and into a memory file, and every refusal answers its code with the
// document's change bracket balanced.
#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <vector>
#include "EncodeParms.h"
#include "FacadeTestSupport.h"
#include "HostDocument.h"
#include "ImageInfo.h"
#include "QFile.h"
#include "QRowIterator.h"
#include "wstr.h"

namespace {

namespace fs = std::filesystem;

class GraphicSaveTest : public FacadeFolderTest {
protected:
    void SetUp() override {
        FacadeFolderTest::SetUp();
        ASSERT_EQ(CFileUtility::CreateSingleton(false).Take(), 0);
        facade = &CFileUtility::Instance();
        ASSERT_EQ(facade->Initialize(&hook, nullptr, nullptr, nullptr, nullptr).Take(), 0);
        ASSERT_EQ(facade->ConfigureFormats(nullptr, 0, nullptr).Take(), 0);
        // Each test gets a new document with no file behind it, which the refusal of missing
        // parameters relies on.
        ASSERT_EQ(factories.CreateDocument(document.Slot()).Take(), 0);
    }
    void TearDown() override {
        // Released before the base class tears down, while what its SetUp prepared still stands.
        document.Release();
        FacadeFolderTest::TearDown();
    }
    std::u16string Path(const char* name) const { return nexa::Utf8ToUtf16((m_root / name).string()); }

    // A picture without symmetry, saved flat as PNG and read into the document.
    void OpenPicture() {
        // 45 pixels have at most 45 colours, so a target with a palette of 256 can hold them
        // exactly.
        ASSERT_EQ(picture.Create(9, 5, eQPF_24BitRGB).Take(), 0);
        for (LONG y = 0; y < 5; ++y) {
            BYTE* row = nullptr;
            ASSERT_EQ(picture.GetRow(row, y).Take(), 0);
            // x counts bytes, 9 pixels of 3, and leaves any row padding alone. The cast wraps: the
            // last byte is 26 * 9 + 4 * 40 = 394, stored as 138. Neighbouring bytes differ by 9
            // and rows by 40, so a flipped, mirrored or channel-swapped result does not match.
            for (LONG x = 0; x < 27; ++x) row[x] = BYTE(x * 9 + y * 40);
            picture.ReleaseRow(y);
        }
        CEncodeParmsHolder png(QFF_PNG);
        ASSERT_EQ(facade->SaveImageFlat(Path("in.png").c_str(), picture, png.Get(), nullptr, nullptr, nullptr, nullptr,
                                        false).Take(), 0);
        // Also gives the document the encode parameters that a later save without its own falls
        // back on.
        ASSERT_EQ(facade->OpenImageGraphic(Path("in.png").c_str(), document, factories.Objects(),
                                           factories.Properties(), factories.Values(), nullptr, nullptr, nullptr,
                                           QFF_NONE, nullptr, false, true, false, false, false, false).Take(), 0);
    }
    // Whether the flat read of the file gives back the picture's colours
    // (a target may keep them as a palette of 8-bit indexes).
    bool HoldsThePicture(CRowIterator& read) {
        // The size is checked first because the loops below use the fixed 9 by 5 and would
        // otherwise run past a smaller picture.
        if (read.GetWidth() != 9 || read.GetHeight() != 5) return false;
        const bool indexed = read.GetPixelFormat() == eQPF_8BitIndexed;
        // Formats other than these two count as a mismatch, even if their colours would agree.
        if (!indexed && read.GetPixelFormat() != eQPF_24BitRGB) return false;
        // Used only for an indexed picture.
        const RGBQUAD* palette = read.GetPalette();
        for (LONG y = 0; y < 5; ++y) {
            const BYTE *a = nullptr, *b = nullptr;
            read.GetRow(a, y).Take();
            picture.GetRow(b, y).Take();
            // The row codes are not looked at; a row that could not be had shows as a null pointer
            // and makes the comparison fail.
            bool same = a && b;
            for (LONG x = 0; same && x < 9; ++x) {
                // Brings both layouts to blue, green, red, the order of the picture's own rows. An
                // index byte a[x] picks a palette entry, while 24-bit data is taken from byte 3 *
                // x on.
                const BYTE bgr[3] = {indexed ? palette[a[x]].rgbBlue : a[3 * x],
                                     indexed ? palette[a[x]].rgbGreen : a[3 * x + 1],
                                     indexed ? palette[a[x]].rgbRed : a[3 * x + 2]};
                same = std::memcmp(bgr, b + 3 * x, 3) == 0;
            }
            // Both rows are released before the result is looked at, so an early return leaves
            // none held.
            read.ReleaseRow(y);
            picture.ReleaseRow(y);
            if (!same) return false;
        }
        return true;
    }
    // Holds as well when a refused save began no change at all, since both counters then stay
    // equal.
    void ExpectChangesBalanced() {
        EXPECT_EQ(HostModelCounters().changesBegun, HostModelCounters().changesEnded);
    }

    CFileUtility* facade = nullptr;
    CHostDocumentFactories factories;
    // Declared after the factories that create it, so it would be destroyed before them.
    CComPtr<IQGLGraphic> document;
    CRowIterator picture;
};

TEST_F(GraphicSaveTest, RefusalsAnswerTheirCodes) {
    // Zeroed apart from a size of 12, which makes it wrong for the saves that take parameters by
    // pointer and by reference alike.
    SEncodeParms wrong{};
    wrong.size = 12;
    CEncodeParmsHolder bmp(QFF_BMP);
    SThumbnailSpecs badSpecs{};
    badSpecs.dib.size = 15;
    const std::u16string out = Path("out.bmp");
    auto* objects = factories.Objects();
    // From here on each call has one bad argument and good ones otherwise, so the code can be
    // traced to that argument.
    EXPECT_EQ(facade->SaveImageGraphic(nullptr, document, objects, bmp.Get(), nullptr, nullptr, nullptr, false).Take(),
              211);
    EXPECT_EQ(facade->SaveImageGraphic(out.c_str(), nullptr, objects, bmp.Get(), nullptr, nullptr, nullptr, false).Take(),
              217);
    EXPECT_EQ(facade->SaveImageGraphic(out.c_str(), document, nullptr, bmp.Get(), nullptr, nullptr, nullptr, false).Take(),
              217);
    EXPECT_EQ(facade->SaveImageGraphic(out.c_str(), document, objects, &wrong, nullptr, nullptr, nullptr, false).Take(),
              217);
    EXPECT_EQ(facade->SaveImageGraphic(out.c_str(), document, objects, bmp.Get(), &badSpecs, nullptr, nullptr, false)
                  .Take(),
              217);
    EXPECT_EQ(facade->SaveImageGraphic(out.c_str(), document, objects, nullptr, nullptr, nullptr, nullptr, false).Take(),
              110)
        << "a fresh document names no format";
    EXPECT_EQ(facade->SaveImageGraphicMem(nullptr, document, objects, bmp.Get(), nullptr, nullptr, nullptr, false).Take(),
              217);
    // The same missing document that SaveImageGraphic answers with 217 gives 101 here, so the two
    // calls cannot share one expected code.
    EXPECT_EQ(facade->SaveVornelGraphic(out.c_str(), nullptr, objects, bmp.Get(), nullptr, nullptr, nullptr).Take(), 101);
    EXPECT_EQ(facade->SaveVornelGraphic(nullptr, document, objects, bmp.Get(), nullptr, nullptr, nullptr).Take(), 211);
    EXPECT_EQ(facade->SaveVornelDataOnly(out.c_str(), wrong, nullptr, nullptr).Take(), 101);
    EXPECT_EQ(facade->SaveVornelDataOnly(u"", *bmp.Get(), nullptr, nullptr).Take(), 211);
    // The path itself was valid in most of these calls, so a refusal that came too late would have
    // left a file.
    EXPECT_FALSE(fs::exists(m_root / "out.bmp"));
    ExpectChangesBalanced();
}

TEST_F(GraphicSaveTest, ADocumentSavesToAFileAndIntoMemory) {
    // Needed first: it fills both the document to be saved and the picture the results are
    // compared with.
    OpenPicture();
    CEncodeParmsHolder bmp(QFF_BMP);
    ASSERT_EQ(facade->SaveImageGraphic(Path("out.bmp").c_str(), document, factories.Objects(), bmp.Get(), nullptr,
                                       nullptr, nullptr, false).Take(), 0);
    CRowIterator read;
    ASSERT_EQ(facade->OpenImageFlat(Path("out.bmp").c_str(), read, QFF_NONE, nullptr, nullptr, true, nullptr, nullptr,
                                    false, false, false).Take(), 0);
    // Compared with the generated picture, not with in.png, so the whole way through PNG, document
    // and BMP has to keep the colours.
    EXPECT_TRUE(HoldsThePicture(read));

    // Without encode parameters the document's own (the PNG it came from) decide.
    ASSERT_EQ(facade->SaveImageGraphic(Path("again.png").c_str(), document, factories.Objects(), nullptr, nullptr,
                                       nullptr, nullptr, false).Take(), 0);
    CRowIterator again;
    ASSERT_EQ(facade->OpenImageFlat(Path("again.png").c_str(), again, QFF_NONE, nullptr, nullptr, true, nullptr,
                                    nullptr, false, false, false).Take(), 0);
    EXPECT_TRUE(HoldsThePicture(again));

    CQFileMemory memory;
    ASSERT_EQ(facade->SaveImageGraphicMem(&memory, document, factories.Objects(), bmp.Get(), nullptr, nullptr, nullptr,
                                          false).Take(), 0);
    CRowIterator fromMemory;
    // The format is named here, unlike in the two file reads above, which pass QFF_NONE.
    ASSERT_EQ(facade->OpenImageFlatMem(&memory, fromMemory, QFF_BMP, nullptr, nullptr, nullptr, nullptr).Take(), 0);
    EXPECT_TRUE(HoldsThePicture(fromMemory));
    // Covers the opening and all three saves, as the counters are compared once at the end.
    ExpectChangesBalanced();
}

}  // namespace
