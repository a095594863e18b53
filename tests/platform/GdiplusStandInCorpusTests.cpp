// Every PNG of the sample corpus against libpng decoding it directly; the
// broken ones must be refused.
#include "GdiplusStandInTestSupport.h"

namespace {

using namespace gdiptest;

TEST(GdiplusCorpus, PngSuiteMatchesLibpngAndCrashersAreRefused) {
    const std::string corpus = CorpusDir();
    if (corpus.empty()) return MissingCorpus();
    const fs::path dir = fs::path(corpus) / "png";
    int valid = 0, broken = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".png") continue;
        const bool crasher = name.rfind("testpngs_crashers_", 0) == 0;
        GpBitmap* bitmap = nullptr;
        const Status s = DllExports::GdipCreateBitmapFromFile(Wide(entry.path()).c_str(), &bitmap);
        if (crasher) {
            EXPECT_NE(s, Ok) << name;
            if (bitmap) DllExports::GdipDisposeImage(reinterpret_cast<GpImage*>(bitmap));
            ++broken;
            continue;
        }
        ASSERT_EQ(s, Ok) << name;
        UINT w = 0, h = 0, rw = 0, rh = 0;
        std::vector<uint32_t> got = ReadArgb(bitmap, &w, &h), want;
        ASSERT_TRUE(ReferenceDecode(entry.path().string(), want, rw, rh)) << name;
        EXPECT_EQ(w, rw) << name;
        EXPECT_EQ(h, rh) << name;
        EXPECT_TRUE(got == want) << name;
        DllExports::GdipDisposeImage(reinterpret_cast<GpImage*>(bitmap));
        ++valid;
    }
    EXPECT_GT(valid, 0);
    EXPECT_GT(broken, 0);
}

TEST(GdiplusCorpus, PixelFormatsFollowTheFileKind) {
    const std::string corpus = CorpusDir();
    if (corpus.empty()) return MissingCorpus();
    const fs::path dir = fs::path(corpus) / "png";
    struct Case {
        const char* file;
        PixelFormat format;
        bool greyFlag;
    } cases[] = {
        {"pngsuite_basn0g01.png", PixelFormat1bppIndexed, true},  {"pngsuite_basn0g02.png", PixelFormat8bppIndexed, true},
        {"pngsuite_basn0g04.png", PixelFormat4bppIndexed, true},  {"pngsuite_basn0g08.png", PixelFormat8bppIndexed, true},
        {"pngsuite_basn0g16.png", PixelFormat48bppRGB, false},    {"pngsuite_basn2c08.png", PixelFormat24bppRGB, false},
        {"pngsuite_basn2c16.png", PixelFormat48bppRGB, false},    {"pngsuite_basn3p08.png", PixelFormat8bppIndexed, false},
        {"pngsuite_basn4a08.png", PixelFormat32bppARGB, false},   {"pngsuite_basn6a16.png", PixelFormat64bppARGB, false},
        {"pngsuite_ftbbn3p08.png", PixelFormat32bppARGB, false},  {"pngsuite_basn3p02.png", PixelFormat8bppIndexed, false},
    };
    for (const Case& c : cases) {
        GpImage* image = nullptr;
        ASSERT_EQ(DllExports::GdipLoadImageFromFile(Wide(dir / c.file).c_str(), &image), Ok) << c.file;
        PixelFormat f = 0;
        DllExports::GdipGetImagePixelFormat(image, &f);
        EXPECT_EQ(f, c.format) << c.file;
        if (IsIndexedPixelFormat(f)) {
            INT size = 0;
            DllExports::GdipGetImagePaletteSize(image, &size);
            std::vector<BYTE> buf(static_cast<size_t>(size));
            auto* pal = reinterpret_cast<ColorPalette*>(buf.data());
            ASSERT_EQ(DllExports::GdipGetImagePalette(image, pal, size), Ok);
            EXPECT_EQ((pal->Flags & PaletteFlagsGrayScale) != 0, c.greyFlag) << c.file;
        }
        DllExports::GdipDisposeImage(image);
    }
}

}  // namespace
