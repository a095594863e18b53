// Lossless flips and turns of JPEG files through the built-in codec.
#include "CodecTestSupport.h"
#include "imaging/codec/GdiplusCodecTempFile.h"

namespace {

using namespace codectest;

// Quadrant colours (blue, green, red) clockwise from the top left.
constexpr BYTE kQuad[4][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {0, 255, 255}};

CRowIteratorBands Quadrants(LONG w, LONG h) {
    CRowIteratorBands image;
    EXPECT_EQ(QiroErrorCode(image.Create(w, h, eQPF_24BitRGB)), 0);
    for (LONG y = 0; y < h; ++y) {
        BYTE* row = nullptr;
        EXPECT_EQ(QiroErrorCode(image.GetRow(row, y)), 0);
        for (LONG x = 0; x < w; ++x) {
            // Numbers the quadrants clockwise from the top left, as kQuad does. In a 32 by 16
            // picture the pixel at x = 20, y = 10 lies right of 16 and below 8, so it is 2, bottom
            // right.
            const int q = y < h / 2 ? (x < w / 2 ? 0 : 1) : (x < w / 2 ? 3 : 2);
            std::memcpy(row + 3 * x, kQuad[q], 3);
        }
        image.ReleaseRow(y);
    }
    return image;
}

// JPEG does not keep colours exactly, so the nearest quadrant colour is taken by the sum of
// channel differences. A pixel of 10, 5, 240 is 30 away from quadrant 0 and 275 from quadrant 3,
// so the answer is 0.
int QuadAt(const CRowIterator& image, LONG x, LONG y) {
    const BYTE* row = nullptr;
    EXPECT_EQ(QiroErrorCode(image.GetRow(row, y)), 0);
    // The start value exceeds the largest possible distance, 3 * 255 = 765, so the first colour is
    // always taken.
    int best = 0, bestDistance = 1 << 30;
    for (int q = 0; q < 4; ++q) {
        int d = 0;
        for (int c = 0; c < 3; ++c) d += std::abs(int(row[3 * x + c]) - int(kQuad[q][c]));
        if (d < bestDistance) { bestDistance = d; best = q; }
    }
    image.ReleaseRow(y);
    return best;
}

// A JPEG of the quadrants with a comment marker that must survive.
void WriteSource(CGdiplusCodec& codec, const TempDir& tmp, const std::string& name, LONG w, LONG h) {
    CRowIteratorBands image = Quadrants(w, h);
    // A failed assertion here leaves only this helper; the calling test runs on.
    ASSERT_EQ(EncodeTo(codec, image, QFF_JPG, tmp.File(name)), 0);
    std::vector<char> bytes = ReadBytes(tmp.Native(name));
    // A comment segment: marker, two length bytes, text. The length counts itself, so 2 + 5
    // letters make 7.
    const char comment[] = "\xFF\xFE\x00\x07keep!";
    // Goes in behind the two-byte start marker, which must stay first. The fixed 9 leaves out the
    // literal's terminator; a string length would stop at the zero inside the segment.
    bytes.insert(bytes.begin() + 2, comment, comment + 9);
    WriteBytes(tmp.Native(name), bytes.data(), bytes.size());
}

// Takes any number, so the tests can also pass values that are to be refused.
EFileTransform T(int v) { return static_cast<EFileTransform>(v); }

TEST(GdiplusCodecTransform, TurnsInPlaceMoveTheCornersAndKeepMarkers) {
    TempDir tmp;
    CGdiplusCodec codec;
    // Value 1 mirrors left to right and 2 top to bottom; 5 turns a quarter clockwise, 6 half way
    // and 7 a quarter the other way. For 5 the old bottom left, quadrant 3, arrives at the top
    // left, and 32 by 16 becomes 16 by 32.
    struct Case {
        int transform;
        LONG w, h;
        int corners[4];  // quadrant now at top-left, top-right, bottom-right, bottom-left
    } cases[] = {{1, 32, 16, {1, 0, 3, 2}}, {2, 32, 16, {3, 2, 1, 0}}, {5, 16, 32, {3, 0, 1, 2}},
                 {6, 32, 16, {2, 3, 0, 1}}, {7, 16, 32, {1, 2, 3, 0}}};
    for (const Case& c : cases) {
        // Written afresh for each case, since the turn before replaced the file.
        WriteSource(codec, tmp, "p.jpg", 32, 16);
        const std::u16string path = tmp.File("p.jpg");
        // The turned file takes the place of this one and must carry the same access rights.
        fs::permissions(tmp.Native("p.jpg"), fs::perms(0640));
        ASSERT_EQ(QiroErrorCode(codec.Transform(path.c_str(), path.c_str(), T(c.transform))), 0) << c.transform;
        EXPECT_EQ(fs::status(tmp.Native("p.jpg")).permissions(), fs::perms(0640));
        EXPECT_EQ(tmp.SavFiles(), 0);
        std::vector<char> bytes = ReadBytes(tmp.Native("p.jpg"));
        EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("keep!"), std::string::npos) << c.transform;
        RecordingConduit back;
        ASSERT_EQ(DecodeFile(codec, back, path), 0);
        ASSERT_EQ(back.image.GetWidth(), c.w);
        ASSERT_EQ(back.image.GetHeight(), c.h);
        // Samples lie two pixels in from each edge, in the order of the corners table. A width of
        // 32 gives x = 2 and 29, well clear of the borders between colours.
        const LONG xs[4] = {2, c.w - 3, c.w - 3, 2}, ys[4] = {2, 2, c.h - 3, c.h - 3};
        for (int k = 0; k < 4; ++k) EXPECT_EQ(QuadAt(back.image, xs[k], ys[k]), c.corners[k]) << c.transform << " corner " << k;
    }
}

// An in-place turn writes its temporary file in the target's own folder, the
// current one for a bare name, so the rename never crosses file systems.
TEST(GdiplusCodecTransform, TheTemporaryFileLiesInTheTargetsOwnFolder) {
    struct Case {
        const char* path;
        const char* folder;
    } cases[] = {{"bare.jpg", "."}, {"/pictures/a.jpg", "/pictures"}, {"/a.jpg", "/"}, {"x/y/b.jpg", "x/y"}};
    // A file directly under the root yields the root itself, not an empty folder name.
    for (const Case& c : cases) EXPECT_EQ(gdiplus_codec::FolderOf(c.path), c.folder) << c.path;

    TempDir tmp;
    CGdiplusCodec codec;
    WriteSource(codec, tmp, "bare.jpg", 32, 16);
    const fs::path previous = fs::current_path();
    // The working folder belongs to the whole process. The code is therefore kept in a variable
    // and the old folder restored before anything is checked.
    fs::current_path(tmp.path);
    const QiroErrorCode turned = codec.Transform(u"bare.jpg", u"bare.jpg", T(6)).Take();
    fs::current_path(previous);
    EXPECT_EQ(turned, 0);
    EXPECT_EQ(tmp.SavFiles(), 0);
    RecordingConduit back;
    ASSERT_EQ(DecodeFile(codec, back, tmp.File("bare.jpg")), 0);
    EXPECT_EQ(QuadAt(back.image, 2, 2), 2);  // turned half way round
}

TEST(GdiplusCodecTransform, ToAnotherTargetLeavesTheSourceAlone) {
    TempDir tmp;
    CGdiplusCodec codec;
    WriteSource(codec, tmp, "s.jpg", 32, 16);
    const std::vector<char> before = ReadBytes(tmp.Native("s.jpg"));
    ASSERT_EQ(QiroErrorCode(codec.Transform(tmp.File("s.jpg").c_str(), tmp.File("t.jpg").c_str(), T(5))), 0);
    EXPECT_EQ(ReadBytes(tmp.Native("s.jpg")), before);
    RecordingConduit back;
    ASSERT_EQ(DecodeFile(codec, back, tmp.File("t.jpg")), 0);
    // A quarter turn of the 32 by 16 source is 16 wide, so the target holds the turned picture and
    // not a plain copy.
    EXPECT_EQ(back.image.GetWidth(), 16);
}

TEST(GdiplusCodecTransform, RefusalsLeaveTheFileByteIdentical) {
    TempDir tmp;
    CGdiplusCodec codec;
    WriteSource(codec, tmp, "ok.jpg", 32, 16);
    WriteSource(codec, tmp, "odd.jpg", 30, 20);  // partial blocks on both edges
    CRowIteratorBands image = Quadrants(32, 16);
    ASSERT_EQ(EncodeTo(codec, image, QFF_PNG, tmp.File("not.jpg")), 0);
    WriteSource(codec, tmp, "locked.jpg", 32, 16);
    // Renaming over a file needs rights on the folder, not on the file. The codec must therefore
    // respect the read-only mark itself, and answers with 217.
    fs::permissions(tmp.Native("locked.jpg"), fs::perms(0444));
    // The name has 304 characters, more than the 255 bytes common file systems allow for one name.
    const std::u16string longTarget = tmp.File(std::string(300, 'n') + ".jpg");
    // Code 101 stands for a request that is wrong in itself, here a transform value other than 1,
    // 2, 5, 6 and 7 or an overlong target. Code 203 stands for a source that cannot be turned:
    // partial blocks, a PNG under a JPEG name, or no file at all.
    struct Case {
        const char* name;
        int transform;
        QiroErrorCode code;
        const std::u16string* target;  // null: in place
    } cases[] = {{"ok.jpg", 3, 101, nullptr},   {"ok.jpg", 4, 101, nullptr},     {"ok.jpg", 0, 101, nullptr},
                 {"ok.jpg", 8, 101, nullptr},   {"odd.jpg", 5, 203, nullptr},    {"odd.jpg", 1, 203, nullptr},
                 {"not.jpg", 5, 203, nullptr},  {"locked.jpg", 6, 217, nullptr}, {"ok.jpg", 5, 101, &longTarget},
                 {"gone.jpg", 5, 203, nullptr}};
    for (const Case& c : cases) {
        const std::u16string path = tmp.File(c.name);
        // For gone.jpg this is empty, and so is the reading after the call.
        const std::vector<char> before = ReadBytes(tmp.Native(c.name));
        EXPECT_EQ(QiroErrorCode(codec.Transform(path.c_str(), c.target ? c.target->c_str() : path.c_str(), T(c.transform))), c.code)
            << c.name << " " << c.transform;
        EXPECT_EQ(ReadBytes(tmp.Native(c.name)), before) << c.name;
        EXPECT_EQ(tmp.SavFiles(), 0) << c.name;
    }
    EXPECT_EQ(QiroErrorCode(codec.Transform(nullptr, tmp.File("ok.jpg").c_str(), T(5))), 101);
    EXPECT_EQ(QiroErrorCode(codec.Transform(tmp.File("ok.jpg").c_str(), nullptr, T(5))), 101);
}

TEST(GdiplusCodecTransform, SameFileIsDecidedByExactPathNotByCase) {
    TempDir tmp;
    CGdiplusCodec codec;
    WriteSource(codec, tmp, "case.jpg", 32, 16);
    const std::vector<char> before = ReadBytes(tmp.Native("case.jpg"));
    // On a case-sensitive file system CASE.JPG is another file: written, the source kept.
    ASSERT_EQ(QiroErrorCode(codec.Transform(tmp.File("case.jpg").c_str(), tmp.File("CASE.JPG").c_str(), T(6))), 0);
    EXPECT_EQ(ReadBytes(tmp.Native("case.jpg")), before);
    EXPECT_TRUE(fs::exists(tmp.Native("CASE.JPG")));
    // A second name of the same file is the same file.
    fs::create_hard_link(tmp.Native("case.jpg"), tmp.Native("link.jpg"));
    // The hard link is a different path to the same file, so comparing path texts would not find
    // the match.
    ASSERT_EQ(QiroErrorCode(codec.Transform(tmp.File("case.jpg").c_str(), tmp.File("link.jpg").c_str(), T(6))), 0);
    // The source name must show the turned picture although only link.jpg was given as the target.
    // Replacing that one name alone would leave case.jpg with its old bytes.
    EXPECT_NE(ReadBytes(tmp.Native("case.jpg")), before);
    EXPECT_EQ(tmp.SavFiles(), 0);
}

}  // namespace
