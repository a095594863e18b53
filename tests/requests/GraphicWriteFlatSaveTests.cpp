// A layered document saved to flat formats through the built-in codec: the
// graphic write conduit set up on a three-layer document, then the
// facade's save steps. Each file decoded equals the image the module was
// handed (the document's merged image as the write list prepared it); a No
// to the preparation's question ends the save with 100 and makes no file.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cmath>
#include <filesystem>
#include <functional>
#include "FileUtilityInternals.h"
#include "HostAppHook.h"
#include "ImageInfo.h"
#include "QImageServices.h"
#include "conduits/GraphicWriteTestSupport.h"
#include "imaging/Compositor/Compositor.h"
#include "wstr.h"

namespace {

namespace fs = std::filesystem;

constexpr LONG kWidth = 24, kHeight = 16;

// The blue, green, red of every pixel, through the palette of an indexed image.
std::vector<BYTE> Colours(const CRowIterator& image) {
    std::vector<BYTE> out;
    for (LONG y = 0; y < image.GetHeight(); ++y) {
        const BYTE* row = nullptr;
        EXPECT_EQ(image.GetRow(row, y).Take(), 0);
        for (LONG x = 0; x < image.GetWidth(); ++x) {
            BYTE b = 0, g = 0, r = 0;
            QReadBGR(image, row, x, b, g, r);
            out.insert(out.end(), {b, g, r});
        }
        image.ReleaseRow(y);
    }
    return out;
}

double Psnr(const std::vector<BYTE>& a, const std::vector<BYTE>& b) {
    if (a.size() != b.size() || a.empty()) return 0;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / (sum / double(a.size())));
}

class GraphicFlatSave : public gwtest::GraphicWriteTest {
protected:
    void SetUp() override {
        // The facade's own blocks live past the test's end.
        ASSERT_EQ(facade.Initialize(&hook, nullptr, nullptr, nullptr, nullptr).Take(), 0);
        unsigned short ids[] = {QFF_BMP, QFF_GIF, QFF_JPG};
        ASSERT_EQ(facade.ConfigureFormats(ids, 3, nullptr).Take(), 0);
        gwtest::GraphicWriteTest::SetUp();
        folder = fs::temp_directory_path() / ("nexa-gwflat-" + std::to_string(getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override {
        fs::remove_all(folder);
        gwtest::GraphicWriteTest::TearDown();
    }
    // Smooth colours, so that the lossy target's error stays small; alpha rises left to right.
    static CRowIteratorBands* Smooth(LONG w, LONG h, EQPixelFormat format, int base) {
        auto* raster = new CRowIteratorBands();
        EXPECT_EQ(raster->Create(w, h, format).Take(), 0);
        const int bytes = raster->GetBPP() / 8;
        for (LONG y = 0; y < h; ++y) {
            BYTE* row = nullptr;
            raster->GetRow(row, y).Take();
            for (LONG x = 0; x < w; ++x) {
                BYTE* px = row + x * bytes;
                px[0] = BYTE(base + 4 * x);
                px[1] = BYTE(base + 6 * y);
                px[2] = BYTE(255 - base - 2 * x);
                if (bytes == 4) px[3] = BYTE(60 + 8 * x);
            }
            raster->ReleaseRow(y);
        }
        return raster;
    }
    // A back layer, a partly transparent middle layer and a small top layer at an offset.
    void ThreeLayers(gwtest::DocumentBuilder& doc) {
        doc.Add(eQOT_RasterLayer, Smooth(kWidth, kHeight, eQPF_24BitRGB, 40));
        doc.Add(eQOT_RasterLayer, Smooth(kWidth, kHeight, eQPF_32BitRGBA, 90));
        doc.Add(eQOT_RasterLayer, Smooth(10, 6, eQPF_24BitRGB, 120), nullptr, POINT{5, 4});
    }

    // The set-up, then the save's last steps; the first refusal.
    QiroErrorCode Save(CGraphicWriteConduit& conduit, const fs::path& path, EQiroFileFormats format,
                       const std::function<QiroErrorCode()>& setUp) {
        if (QiroErrorCode rc = setUp()) return rc;
        return FileUtilityInternals::SaveThroughConduit(facade, nexa::Utf8ToUtf16(path.string()).c_str(),
                                                        conduit.GetConduit(), format, nullptr);
    }

    CHostAppHook hook;
    CFileUtility facade{false};
    fs::path folder;
};

TEST_F(GraphicFlatSave, DecodedFilesEqualThePreparedMergedImage) {
    struct Case {
        EQiroFileFormats format;
        const char* file;
        bool exact;  // lossless at the prepared depth
        std::vector<std::vector<UINT>> questions;  // the preparation's
    } cases[] = {
        {QFF_BMP, "three.bmp", true, {{20, 43}}},
        {QFF_GIF, "three.gif", true, {{34, 43}}},
        {QFF_JPG, "three.jpg", false, {{20, 43}}},
    };
    for (const Case& c : cases) {
        AfxGetDialogJournal().Clear();
        gwtest::DocumentBuilder doc(factories, kWidth, kHeight);
        ThreeLayers(doc);
        CEncodeParmsHolder parms{c.format};
        parms->quality = 5;      // JPEG: 95 per cent
        parms->compression = 1;  // BMP: uncompressed, so 24 bits stay
        SThumbnailSpecs specs{};
        specs.dib.size = SDibSpecs::kSize;
        specs.dib.width = specs.dib.height = 8;
        specs.dib.bitsPerPixel = 24;
        const fs::path path = folder / c.file;
        std::vector<BYTE> handed, merged;
        {
            CGraphicWriteConduit conduit;
            const QiroErrorCode saved = Save(conduit, path, c.format, [&] {
                    return conduit.Initialize(facade.GetWriteFormats(), parms.Get(), doc.document,
                                              factories.Objects(), &specs, nullptr, true, true)
                        .Take();
                });
            ASSERT_EQ(saved, 0) << c.file;
            EXPECT_EQ(conduit.WriteMode(), eGWM_Flat) << c.file;
            handed = Colours(*conduit.Composite());
        }
        // The merged image made apart: rendered, matted onto white.
        {
            CRowIteratorBands rendered, colour, alpha;
            bool made = false;
            ASSERT_EQ(doc.document->RenderImage(&rendered, true, false, &made, true, false).Take(), 0);
            ASSERT_EQ(VConduit::SplitAlphaChannel(rendered, colour, alpha).Take(), 0);
            ASSERT_EQ(MatteOntoWhite(colour, alpha).Take(), 0);
            merged = Colours(colour);
        }
        CRowIterator decoded;
        CEncodeParmsHolder read;
        SImageInfo info;
        ASSERT_EQ(facade
                      .OpenImageFlat(CString(nexa::Utf8ToUtf16(path.string()).c_str()), decoded, QFF_NONE, read.Get(),
                                     &info, true, nullptr, nullptr, false, false, false)
                      .Take(),
                  0)
            << c.file;
        ASSERT_EQ(decoded.GetWidth(), kWidth);
        ASSERT_EQ(decoded.GetHeight(), kHeight);
        const std::vector<BYTE> file = Colours(decoded);
        if (c.exact) EXPECT_EQ(file, handed) << c.file;
        else EXPECT_GT(Psnr(file, handed), 30.0) << c.file;
        if (c.format == QFF_BMP) EXPECT_EQ(handed, merged) << "the module got the merged image itself";
        else EXPECT_GT(Psnr(handed, merged), 25.0) << c.file;
        std::vector<std::u16string> asked;
        for (const auto& question : c.questions) asked.push_back(gwtest::QuestionText(question));
        EXPECT_EQ(gwtest::ShownBoxes(), asked) << c.file;
    }
}

// A No, to the colour question of GIF or to the write-mode question of the
// native format: 100, nothing more asked, no file, the module never reached.
TEST_F(GraphicFlatSave, DeclinedQuestionMakesNoFile) {
    struct Case {
        EQiroFileFormats format;
        uint16_t version;
        const char* file;
        std::vector<UINT> question;
    } cases[] = {{QFF_GIF, 0, "declined.gif", {34, 43}}, {QFF_LUM, 3, "declined.lum", {20, 43}}};
    for (const Case& c : cases) {
        AfxGetDialogJournal().Clear();
        gwtest::DocumentBuilder doc(factories, kWidth, kHeight);
        ThreeLayers(doc);
        if (c.format == QFF_LUM) doc.document->SetPixelFormat(eQPF_8BitIndexed).Take();
        CEncodeParmsHolder parms{c.format};
        parms->version = c.version;
        user.Answer(IDNO);
        const fs::path path = folder / c.file;
        CGraphicWriteConduit conduit;
        const QiroErrorCode saved = Save(conduit, path, c.format, [&] {
            return conduit.Initialize(facade.GetWriteFormats(), parms.Get(), doc.document, factories.Objects(),
                                      nullptr, nullptr, true, true)
                .Take();
        });
        EXPECT_EQ(saved, QERR::Cancelled) << c.file;
        EXPECT_FALSE(fs::exists(path)) << c.file;
        EXPECT_EQ(gwtest::ShownBoxes(), std::vector<std::u16string>{gwtest::QuestionText(c.question)}) << c.file;
    }
}

}  // namespace
