// Lossless turns and metadata updates through the facade and the built-in
// codec: a turned JPEG decodes to exactly the turned pixels of the file it
// replaced, keeps its mode, and every refusal leaves the file byte for byte
// with no temporary file beside it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <chrono>
#include <thread>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "EncodeParms.h"
#include "FacadeTestSupport.h"
#include "FileTransform.h"
#include "NexaMemory.h"
#include "QRowIterator.h"
#include "atlcomtime.h"
#include "nexa_filefaults.h"
#include "wstr.h"

namespace {

namespace fs = std::filesystem;

// Decoded pixels, three bytes each, row by row.
struct SPixels {
    LONG width = 0, height = 0;
    std::vector<BYTE> rgb;
    const BYTE* At(LONG x, LONG y) const { return &rgb[3 * (size_t(y) * width + x)]; }
};

// Where the pixel at (x, y) of the turned image came from in a source of w x h.
struct STurnCase {
    const char* name;
    EFileTransform transform;
    bool swapsSides;
    void (*from)(LONG x, LONG y, LONG w, LONG h, LONG& sx, LONG& sy);
};
const STurnCase kTurns[] = {
    {"flip-h", eTransformFlipHorizontal, false, [](LONG x, LONG y, LONG w, LONG, LONG& sx, LONG& sy) { sx = w - 1 - x, sy = y; }},
    {"flip-v", eTransformFlipVertical, false, [](LONG x, LONG y, LONG, LONG h, LONG& sx, LONG& sy) { sx = x, sy = h - 1 - y; }},
    {"rotate-90", eTransformRotate90, true, [](LONG x, LONG y, LONG, LONG h, LONG& sx, LONG& sy) { sx = y, sy = h - 1 - x; }},
    {"rotate-180", eTransformRotate180, false,
     [](LONG x, LONG y, LONG w, LONG h, LONG& sx, LONG& sy) { sx = w - 1 - x, sy = h - 1 - y; }},
    {"rotate-270", eTransformRotate270, true, [](LONG x, LONG y, LONG w, LONG, LONG& sx, LONG& sy) { sx = w - 1 - y, sy = x; }},
};

class FileTurnTest : public FacadeFolderTest {
protected:
    void SetUp() override {
        FacadeFolderTest::SetUp();
        m_files = m_root / "files";
        fs::create_directories(m_files);
    }
    void StartFacade() {
        ASSERT_EQ(CFileUtility::CreateSingleton(false).Take(), 0);
        facade = &CFileUtility::Instance();
        ASSERT_EQ(facade->Initialize(&hook, nullptr, nullptr, nullptr, nullptr).Take(), 0);
        ASSERT_EQ(facade->ConfigureFormats(nullptr, 0, nullptr).Take(), 0);
    }

    std::u16string Path(const std::string& name) const { return nexa::Utf8ToUtf16((m_files / name).string()); }
    std::string Content(const std::string& name) const {
        std::ifstream in(m_files / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    size_t FileCount() const { return size_t(std::distance(fs::directory_iterator(m_files), fs::directory_iterator())); }

    // A picture with no symmetry, saved as `format`.
    void WritePicture(const std::string& name, LONG width, LONG height, EQiroFileFormats format = QFF_JPG) {
        CRowIterator image;
        ASSERT_EQ(image.Create(width, height, eQPF_24BitRGB).Take(), 0);
        for (LONG y = 0; y < height; ++y) {
            BYTE* row = nullptr;
            ASSERT_EQ(image.GetRow(row, y).Take(), 0);
            for (LONG x = 0; x < width; ++x) {
                row[3 * x] = BYTE(x * 255 / width);
                row[3 * x + 1] = BYTE(y * 255 / height);
                row[3 * x + 2] = BYTE((x < width / 4) * 200 + (y < height / 3) * 50);
            }
            image.ReleaseRow(y);
        }
        CEncodeParmsHolder parms(format);
        ASSERT_EQ(facade->SaveImageFlat(Path(name).c_str(), image, parms.Get(), nullptr, nullptr, nullptr, nullptr, true).Take(), 0);
    }
    SPixels Decode(const std::string& name) {
        CRowIterator image;
        SPixels pixels;
        EXPECT_EQ(facade->OpenImageFlat(Path(name).c_str(), image, QFF_NONE, nullptr, nullptr, true, nullptr, nullptr, false,
                                        false, false)
                      .Take(),
                  0);
        pixels.width = image.GetWidth();
        pixels.height = image.GetHeight();
        for (LONG y = 0; y < pixels.height; ++y) {
            const BYTE* row = nullptr;
            EXPECT_EQ(image.GetRow(row, y).Take(), 0);
            if (row) pixels.rgb.insert(pixels.rgb.end(), row, row + 3 * pixels.width);
            image.ReleaseRow(y);
        }
        return pixels;
    }

    // The largest channel difference between `after` and `before` turned by `turn`.
    static int LargestDifference(const SPixels& before, const SPixels& after, const STurnCase& turn) {
        int largest = 0;
        for (LONG y = 0; y < after.height; ++y)
            for (LONG x = 0; x < after.width; ++x) {
                LONG sx = 0, sy = 0;
                turn.from(x, y, before.width, before.height, sx, sy);
                for (int k = 0; k < 3; ++k) largest = std::max(largest, std::abs(after.At(x, y)[k] - before.At(sx, sy)[k]));
            }
        return largest;
    }

    CFileUtility* facade = nullptr;
    fs::path m_files;
};

TEST_F(FileTurnTest, ATurnedJpegDecodesToTheTurnedPixelsOfTheOldFile) {
    StartFacade();
    for (const STurnCase& c : kTurns) {
        WritePicture("p.jpg", 48, 32);
        fs::permissions(m_files / "p.jpg", fs::perms(0640));
        const SPixels before = Decode("p.jpg");
        ASSERT_EQ(before.width, 48);
        ASSERT_EQ(facade->TransformFile(Path("p.jpg").c_str(), c.transform).Take(), 0) << c.name;
        const SPixels after = Decode("p.jpg");
        ASSERT_EQ(after.width, c.swapsSides ? before.height : before.width) << c.name;
        ASSERT_EQ(after.height, c.swapsSides ? before.width : before.height) << c.name;
        // The blocks turn exactly; the decoder's chroma upsampling rounds
        // towards one side, so a turned pixel may differ by a few units. The
        // other turns of the same shape, mistaken for this one, are far off.
        for (const STurnCase& other : kTurns)
            if (&other != &c && other.swapsSides == c.swapsSides)
                EXPECT_GT(LargestDifference(before, after, other), 40) << c.name << " as " << other.name;
        EXPECT_LE(LargestDifference(before, after, c), 4) << c.name;
        EXPECT_EQ(fs::status(m_files / "p.jpg").permissions(), fs::perms(0640)) << c.name;
        EXPECT_EQ(FileCount(), 1u) << c.name;
    }
}

TEST_F(FileTurnTest, RefusedAndFailedTurnsLeaveTheFileByteForByte) {
    StartFacade();
    WritePicture("ok.jpg", 32, 16);
    WritePicture("odd.jpg", 30, 20);  // partial blocks do not turn without loss
    WritePicture("not.jpg", 32, 16, QFF_PNG);
    WritePicture("locked.jpg", 32, 16);
    fs::permissions(m_files / "locked.jpg", fs::perms(0444));
    fs::create_directory(m_files / "folder.jpg");
    struct SCase {
        const char* name;
        EFileTransform transform;
        QiroErrorCode expected;
    } cases[] = {
        {"locked.jpg", eTransformRotate90, QERR::ReadOnlyTarget}, {"folder.jpg", eTransformRotate90, QERR::ReadOnlyTarget},
        {"odd.jpg", eTransformRotate90, QERR::SaveFailed},        {"not.jpg", eTransformFlipVertical, QERR::SaveFailed},
        {"gone.jpg", eTransformRotate180, QERR::SaveFailed},      {"ok.jpg", EFileTransform(3), QERR::InvalidArgument},
    };
    const size_t files = FileCount();
    for (const SCase& c : cases) {
        const std::string before = fs::is_regular_file(m_files / c.name) ? Content(c.name) : std::string();
        EXPECT_EQ(facade->TransformFile(Path(c.name).c_str(), c.transform).Take(), c.expected) << c.name;
        if (!before.empty()) EXPECT_EQ(Content(c.name), before) << c.name;
        EXPECT_EQ(FileCount(), files) << c.name << ": a file was left behind";
    }
    fs::permissions(m_files / "locked.jpg", fs::perms(0644));
}

// The built-in codec accepts a metadata update and writes nothing.
TEST_F(FileTurnTest, MetadataThroughTheBuiltInCodecLeavesTheFileAlone) {
    StartFacade();
    WritePicture("m.jpg", 32, 16);
    const std::string before = Content("m.jpg");
    const COleDateTime date(2024, 5, 17, 12, 30, 0);
    QMMBlock exif = _QMM_GlobalAlloc(QMM_GHND, 8, __FILE__, __LINE__);
    EXPECT_EQ(facade->UpdateMetadata(Path("m.jpg").c_str(), &date, nullptr, QFF_JPG).Take(), 0);
    EXPECT_EQ(facade->UpdateMetadataEx(Path("m.jpg").c_str(), nullptr, exif, nullptr, QFF_JPG).Take(), 0);
    _QMM_GlobalFree(exif, __FILE__, __LINE__);
    EXPECT_EQ(Content("m.jpg"), before);
    EXPECT_EQ(FileCount(), 1u);
}

// Without a codec (the facade not initialised) nothing is asked of a file.
TEST_F(FileTurnTest, WithoutACodecEveryFileChangeIs101) {
    ASSERT_EQ(CFileUtility::CreateSingleton(false).Take(), 0);
    facade = &CFileUtility::Instance();
    const COleDateTime date(2024, 5, 17, 12, 30, 0);
    EXPECT_EQ(facade->TransformFile(Path("x.jpg").c_str(), eTransformRotate90).Take(), QERR::InvalidArgument);
    EXPECT_EQ(facade->UpdateMetadata(Path("x.jpg").c_str(), &date, nullptr, QFF_JPG).Take(), QERR::InvalidArgument);
    EXPECT_EQ(facade->UpdateMetadataEx(Path("x.jpg").c_str(), &date, QMMBlock(), nullptr, QFF_JPG).Take(),
              QERR::InvalidArgument);
    EXPECT_EQ(FileCount(), 0u);
}

// A turn killed part way: a child turns a large JPEG through the facade and
// is killed with SIGKILL at delays stepped across the whole turn and at each
// step of the commit. The file is always the old or the new version, whole
// and with its mode, with at most one temporary file beside it.
class KilledTurnTest : public FileTurnTest {
protected:
    void SetUp() override {
        FileTurnTest::SetUp();
        StartFacade();
        WritePicture("big.jpg", 2400, 1792);
        fs::permissions(m_files / "big.jpg", fs::perms(0640));
        m_old = Content("big.jpg");
        ASSERT_EQ(facade->TransformFile(Path("big.jpg").c_str(), eTransformRotate90).Take(), 0);
        m_new = Content("big.jpg");
        ASSERT_NE(m_new, m_old);
        Reset();
    }
    void Reset() {
        std::ofstream(m_files / "big.jpg", std::ios::binary | std::ios::trunc) << m_old;
        fs::permissions(m_files / "big.jpg", fs::perms(0640));
    }
    pid_t StartTurn(void (*prepare)() = nullptr) {
        const pid_t child = ::fork();
        if (child == 0) {
            if (prepare) prepare();
            ::_exit(facade->TransformFile(Path("big.jpg").c_str(), eTransformRotate90).Take() == 0 ? 0 : 1);
        }
        return child;
    }
    static int WaitFor(pid_t child) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return status;
    }
    // Whether the new version was in place; the old one is put back.
    bool CheckAndReset(const std::string& when) {
        const std::string now = Content("big.jpg");
        const bool isNew = now == m_new;
        EXPECT_TRUE(isNew || now == m_old) << when << ": a torn file of " << now.size() << " bytes";
        EXPECT_EQ(fs::status(m_files / "big.jpg").permissions(), fs::perms(0640)) << when;
        size_t temporaries = 0;
        for (const auto& entry : fs::directory_iterator(m_files))
            if (entry.path().filename().string().rfind("QRO", 0) == 0) {
                ++temporaries;
                fs::remove(entry.path());
            }
        EXPECT_LE(temporaries, 1u) << when;
        if (isNew) Reset();
        return isNew;
    }
    std::string m_old, m_new;
};

TEST_F(KilledTurnTest, AtDelaysSteppedAcrossTheWholeTurn) {
    const auto started = std::chrono::steady_clock::now();
    const int undisturbed = WaitFor(StartTurn());
    ASSERT_TRUE(WIFEXITED(undisturbed) && WEXITSTATUS(undisturbed) == 0);
    const auto whole = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(CheckAndReset("undisturbed"));
    int sawOld = 0;
    constexpr int kSteps = 200;
    for (int step = 0; step < kSteps && !HasFailure(); ++step) {
        const pid_t child = StartTurn();
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(whole * (step * 1.1 / kSteps));
        ::kill(child, SIGKILL);
        WaitFor(child);
        sawOld += CheckAndReset("kill at step " + std::to_string(step)) ? 0 : 1;
    }
    EXPECT_GT(sawOld, 0);
}

// The codec writes its result through the same replace steps before the
// overwriter commits, so the commit's step is the last of its kind.
nexa::EReplaceStep g_turnKilledAt;
int g_turnHitsLeft = 0;
int g_stepHits[6] = {};
void KillTurnAtStep(nexa::EReplaceStep step) {
    if (step == g_turnKilledAt && --g_turnHitsLeft == 0) ::kill(::getpid(), SIGKILL);
}
void CountStep(nexa::EReplaceStep step) { ++g_stepHits[int(step)]; }

TEST_F(KilledTurnTest, AtEachCommitStep) {
    using nexa::EReplaceStep;
    nexa::SetReplaceStepHook(&CountStep);
    ASSERT_EQ(facade->TransformFile(Path("big.jpg").c_str(), eTransformRotate90).Take(), 0);
    nexa::SetReplaceStepHook(nullptr);
    ASSERT_TRUE(CheckAndReset("counted"));
    const std::pair<EReplaceStep, bool> steps[] = {
        {EReplaceStep::BeforeSync, false}, {EReplaceStep::AfterSync, false},   {EReplaceStep::BeforeMode, false},
        {EReplaceStep::AfterMode, false},  {EReplaceStep::BeforeRename, false}, {EReplaceStep::AfterRename, true},
    };
    for (const auto& [step, newInPlace] : steps) {
        g_turnKilledAt = step;
        g_turnHitsLeft = g_stepHits[int(step)];
        ASSERT_GT(g_turnHitsLeft, 0) << int(step);
        const int status = WaitFor(StartTurn([] { nexa::SetReplaceStepHook(&KillTurnAtStep); }));
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << int(step);
        EXPECT_EQ(CheckAndReset("step " + std::to_string(int(step))), newInPlace);
    }
}

}  // namespace
