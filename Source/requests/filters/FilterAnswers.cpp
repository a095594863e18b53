// The checks of what an office import filter hands back.
#include "requests/filters/FilterAnswers.h"

#include <cstdlib>
#include <cstring>

namespace officefilter {

namespace {

// The largest width or height, in pixels, that PictureSize accepts.
constexpr int32_t kLargestSide = 32767;
constexpr int32_t kThumbnailBox = 578;
constexpr int32_t kScreenInch = 96;

// Filter answers that stand for a failed import and for a cancel.
constexpr int kFailedAnswers[] = {5307, 5308, 5314};
constexpr int kCancelAnswers[] = {5310, 5319, 5355};

template <size_t N>
bool IsIn(int answer, const int (&answers)[N]) {
    for (int a : answers)
        if (a == answer) return true;
    return false;
}

// A mirrored box, such as left 100 and right 0, is not degenerate, because Pixels takes the
// distance. Refusing an inch of 0 keeps Pixels from dividing by zero.
bool IsDegenerate(const SFilterPictureInfo& p) { return p.left == p.right || p.top == p.bottom || p.inch <= 0; }

// Widened before subtracting, since the difference of two 32-bit values may overflow. The division
// truncates: 1440 units at 1440 to the inch give 96, but 10 units at 1000 give 0.
int64_t Pixels(int32_t from, int32_t to, int32_t inch) {
    return std::llabs(int64_t(to) - int64_t(from)) * kScreenInch / inch;
}

template <size_t N>
bool PutBounded(std::string_view path, char (&field)[N]) {
    // The longest path is N - 1 characters, which leaves room for the terminator; an embedded NUL
    // would cut the name short. A refused path leaves the field untouched.
    if (path.size() >= N || path.find('\0') != std::string_view::npos) return false;
    std::memset(field, 0, N);
    std::memcpy(field, path.data(), path.size());
    return true;
}

}  // namespace

SCallingForm CallingFormOf(int answer, bool vectorWanted, bool thumbnailTarget) {
    switch (answer) {
    case kFilterFormEnhanced:
    case kFilterFormCurrent:
        return {3, vectorWanted && !thumbnailTarget ? EPicture::Windows : EPicture::Enhanced};
    case kFilterFormWindows: return {3, EPicture::Windows};
    case kFilterFormOld: return {2, EPicture::Windows};
    default: return {0, EPicture::Windows};
    }
}

// Answers in neither list pass through as their own number, while 5308 becomes FilterImportFailed
// and 5319 becomes Cancelled.
QiroErrorCode ImportAnswerCode(int answer) {
    if (IsIn(answer, kFailedAnswers)) return QERR::FilterImportFailed;
    if (IsIn(answer, kCancelAnswers)) return QERR::Cancelled;
    return QiroErrorCode(answer);
}

void CopyOldPicture(const SFilterPictureInfo2& old, SFilterPictureInfo& picture) {
    picture.metafile = old.metafile;
    picture.left = old.left;
    picture.top = old.top;
    picture.right = old.right;
    picture.bottom = old.bottom;
    picture.inch = old.inch;
}

QiroErrorCode PictureSize(SFilterPictureInfo& picture, bool thumbnailTarget, int32_t& width, int32_t& height) {
    width = height = 0;
    if (!picture.metafile) return QERR::FilterUnusable;
    if (IsDegenerate(picture)) {
        if (!thumbnailTarget) return QERR::FilterUnusable;
        // Written into the caller's picture, so the box it goes on with matches the size returned,
        // here 578 by 578.
        picture.left = picture.top = 0;
        picture.right = picture.bottom = kThumbnailBox;
        picture.inch = kScreenInch;
    }
    const int64_t w = Pixels(picture.left, picture.right, picture.inch);
    const int64_t h = Pixels(picture.top, picture.bottom, picture.inch);
    // Checked while still 64 bits wide, so the casts below cannot lose anything; a side truncated
    // to 0 is refused here too.
    if (w <= 0 || h <= 0 || w > kLargestSide || h > kLargestSide) return QERR::FilterUnusable;
    width = int32_t(w);
    height = int32_t(h);
    return QERR::Success;
}

bool PutPath(std::string_view path, SFilterFileSpec& spec) { return PutBounded(path, spec.path); }
bool PutPath(std::string_view path, SFilterFileSpec2& spec) { return PutBounded(path, spec.path); }

}  // namespace officefilter
