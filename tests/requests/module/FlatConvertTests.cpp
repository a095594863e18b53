// Every pair of a format the built-in codec reads (BMP, GIF, JPEG, PNG,
// TIFF, EMF, WMF) and one it writes (BMP, GIF, JPEG, PNG, TIFF), from
// generated 8-bit palette, 24-bit and 32-bit pictures: the file opened
// flat is saved flat with its image information, and the result reopens at
// the same size, exactly for a lossless target that keeps the depth, within
// a PSNR bound otherwise, with the questions the preparation rules ask.
#include <gtest/gtest.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "EncodeParms.h"
#include "FacadeTestSupport.h"
#include "ImageInfo.h"
#include "QRowIterator.h"
#include "afxdriver.h"
#include "platform/MetafileFixtures.h"
#include "support/RasterArgb.h"
#include "wstr.h"

namespace {

namespace fs = std::filesystem;

// The first three values are drawn by Generated; Metafile pictures come from the fixtures' bytes
// and never reach it.
enum class EPicture { Palette8, Rgb24, Rgba32, Metafile };

// The text becomes part of the test's file names, such as "24-bit.bmp", so two pictures must not
// share one.
const char* Name(EPicture picture) {
    switch (picture) {
    case EPicture::Palette8: return "8-bit palette";
    case EPicture::Rgb24: return "24-bit";
    case EPicture::Rgba32: return "32-bit";
    default: return "metafile";
    }
}

// Smooth pictures, so that a lossy target's error stays small.
CRowIterator Generated(EPicture picture) {
    // At this size the byte formulas below do not wrap: the largest colour value is 100 + 3 * (23
    // + 15) = 214 and the smallest alpha is 255 - 4 * 23 = 163.
    constexpr LONG kWidth = 24, kHeight = 16;
    CRowIterator image;
    if (picture == EPicture::Palette8) {
        RGBQUAD palette[16];
        // RGBQUAD lists blue, green, red, so entry 15 is blue 240, green 80, red 220.
        for (int i = 0; i < 16; ++i) palette[i] = RGBQUAD{BYTE(16 * i), BYTE(200 - 8 * i), BYTE(40 + 12 * i), 0};
        // EXPECT, because gtest's ASSERT macros return without a value and cannot stand in a
        // function that returns the image.
        EXPECT_EQ(image.CreateIndexed(kWidth, kHeight, eQPF_8BitIndexed, palette, 16).Take(), 0);
    } else {
        EXPECT_EQ(image.Create(kWidth, kHeight, picture == EPicture::Rgb24 ? eQPF_24BitRGB : eQPF_32BitRGBA).Take(),
                  0);
    }
    // Gives 1, 3 or 4, which is both the step between pixels and the choice of what to write
    // below.
    const int bytes = image.GetBPP() / 8;
    for (LONG y = 0; y < kHeight; ++y) {
        BYTE* row = nullptr;
        EXPECT_EQ(image.GetRow(row, y).Take(), 0);
        for (LONG x = 0; x < kWidth; ++x) {
            BYTE* px = row + x * bytes;
            if (bytes == 1) {
                // Blocks of 6 by 4 pixels share an index. The last pixel gives 23 / 6 + 15 / 4 =
                // 6, so only entries 0 to 6 are used and neighbouring blocks stay close in colour.
                px[0] = BYTE((x / 6 + y / 4) % 16);
                continue;
            }
            px[0] = BYTE(40 + 6 * x);
            px[1] = BYTE(60 + 8 * y);
            px[2] = BYTE(100 + 3 * (x + y));
            // Alpha falls from 255 at the left edge to 163 at the right, so a 32-bit picture is
            // partly transparent but has no fully transparent pixel.
            if (bytes == 4) px[3] = BYTE(255 - 4 * x);
        }
        image.ReleaseRow(y);
    }
    return image;
}

// Averages the squared error over the three low bytes of each pixel and leaves the top byte,
// alpha, out. Both vectors must have the same length, which the caller ensures by asserting the
// sizes first. If every channel is off by 10, the mean is 100 and the result about 28.1 dB.
double Psnr(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    double squared = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8) {
            const double d = double((a[i] >> shift) & 0xFF) - double((b[i] >> shift) & 0xFF);
            squared += d * d;
        }
    const double mean = squared / double(a.size() * 3);
    // Equal pictures would divide by zero, so they get a value above both bounds used in the test.
    return mean == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mean);
}

struct SFormat {
    EQiroFileFormats id;
    const char* extension;
    // Read only for the format being written; an exact comparison also needs the depth to be kept.
    bool lossless;
};
// Serves twice: as the formats the generated pictures are stored in and as the targets. With the
// two metafiles that makes 3 * 5 + 2 = 17 sources and 85 conversions.
constexpr SFormat kWrites[] = {
    {QFF_BMP, "bmp", true}, {QFF_GIF, "gif", true}, {QFF_JPG, "jpg", false},
    {QFF_PNG, "png", true}, {QFF_TIF, "tif", true},
};
constexpr SFormat kMetafileReads[] = {{QFF_EMF, "emf", false}, {QFF_WMF, "wmf", false}};

class FlatConvertTest : public FacadeFolderTest {
protected:
    void SetUp() override {
        // The base comes first because m_root is used right after it.
        FacadeFolderTest::SetUp();
        m_files = m_root / "files";
        fs::create_directories(m_files);
        ASSERT_EQ(CFileUtility::CreateSingleton(false).Take(), 0);
        facade = &CFileUtility::Instance();
        ASSERT_EQ(facade->Initialize(&hook, nullptr, nullptr, nullptr, nullptr).Take(), 0);
        ASSERT_EQ(facade->ConfigureFormats(nullptr, 0, nullptr).Take(), 0);
    }
    std::u16string Path(const std::string& name) const { return nexa::Utf8ToUtf16((m_files / name).string()); }

    // The questions answered Yes; how many were asked.
    size_t Save(const std::string& name, CRowIterator& image, EQiroFileFormats format, SImageInfo* info) {
        // Emptied first, so that the count returned belongs to this save alone.
        AfxGetDialogJournal().Clear();
        // Declared before the scope that points to it, so it is destroyed after that scope.
        CAnswerScriptDriver yes(CAnswerScriptDriver::Standing::Yes);
        CDialogDriverScope scope(&yes);
        CEncodeParmsHolder parms(format);
        // Loads the format's save options into the parameters before the save uses them.
        EXPECT_EQ(facade->GetWriteFormats()->GetFormatSaveOptions(format, parms.Get(), nullptr, false, false, true)
                      .Take(),
                  0);
        EXPECT_EQ(facade->SaveImageFlat(Path(name).c_str(), image, parms.Get(), nullptr, info, nullptr, nullptr, true)
                      .Take(),
                  0)
            << name;
        return AfxGetDialogJournal().messageBoxes.size();
    }
    QiroErrorCode Open(const std::string& name, CRowIterator& image, SImageInfo* info = nullptr) {
        return facade->OpenImageFlat(Path(name).c_str(), image, QFF_NONE, nullptr, info, true, nullptr, nullptr,
                                     false, false, false)
            .Take();
    }

    CFileUtility* facade = nullptr;
    fs::path m_files;
};

}  // namespace

TEST_F(FlatConvertTest, EveryPairReadAndWrittenReopens) {
    struct SSource {
        EPicture picture;
        SFormat read;
    };
    std::vector<SSource> sources;
    for (EPicture picture : {EPicture::Palette8, EPicture::Rgb24, EPicture::Rgba32})
        for (const SFormat& read : kWrites) sources.push_back({picture, read});
    for (const SFormat& read : kMetafileReads) sources.push_back({EPicture::Metafile, read});

    for (const SSource& source : sources) {
        const std::string in = std::string(Name(source.picture)) + "." + source.read.extension;
        if (source.picture == EPicture::Metafile) {
            const std::vector<BYTE> bytes = source.read.id == QFF_EMF ? metafixtures::RedRectangleEmf()
                                                                      : metafixtures::RedRectangleWmf();
            // The temporary stream closes at the end of this statement, so the bytes are in the
            // file before Open reads it.
            std::ofstream(m_files / in, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                std::streamsize(bytes.size()));
        } else {
            CRowIterator generated = Generated(source.picture);
            // The questions asked while a source is made are not counted; a 24-bit picture stored
            // as GIF may raise one here.
            Save(in, generated, source.read.id, nullptr);
        }
        CRowIterator input;
        SImageInfo info;
        ASSERT_EQ(Open(in, input, &info), 0) << in;
        // The reference is the source as reopened, not as generated, so what was lost in storing
        // it, as JPEG does, is not held against the conversion.
        const std::vector<uint32_t> expected = RasterArgb(input);

        for (const SFormat& write : kWrites) {
            // The source's full name stays in the target's, as in "24-bit.bmp-to.gif", so no pair
            // overwrites another's file.
            const std::string out = in + "-to." + write.extension;
            SCOPED_TRACE(out);
            const size_t questions = Save(out, input, write.id, &info);
            CRowIterator result;
            ASSERT_EQ(Open(out, result), 0);
            // Fatal checks, since Psnr walks both pictures by one index.
            ASSERT_EQ(result.GetWidth(), input.GetWidth());
            ASSERT_EQ(result.GetHeight(), input.GetHeight());
            const bool keptDepth = result.GetBPP() == input.GetBPP();
            // The rules ask before GIF reduces 24 bits to 256 colours and before
            // JPEG raises a palette picture to 24 bits; 32 bits go as they are.
            const bool reduced = write.id == QFF_GIF && input.GetBPP() == 24;
            // Reduced and raised name different targets, so one save is expected to ask at most
            // one question.
            const bool raised = write.id == QFF_JPG && input.GetBPP() <= 8;
            EXPECT_EQ(questions, reduced || raised ? 1u : 0u);
            std::vector<uint32_t> got = RasterArgb(result);
            if (write.lossless && keptDepth) {
                EXPECT_EQ(got, expected);
            } else {
                // Alpha is not compared: a target without it drops it.
                EXPECT_GE(Psnr(got, expected), write.id == QFF_JPG ? 26.0 : 24.0);
            }
        }
    }
}
