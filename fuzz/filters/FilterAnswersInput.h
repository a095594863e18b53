// One input of the filter-answers fuzz target and of its seed replay: what
// an office import filter hands back, made of bytes, through the module's
// checks. Byte 0 holds the flags (bit 0 a thumbnail target, bit 1 vector
// wanted, bit 2 the old calling form), then the "GetFilterInfo" answer and
// the import answer (32-bit each), then the picture record of the form
// (40 or 32 bytes) and a path. The checks must answer only 0, 5202, 5301
// or 100 for the mapped codes, and a size only inside 1..32767 that is the
// box's at 96 to the inch.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include "../ScriptBytes.h"
#include "requests/filters/FilterAnswers.h"

namespace filteranswers {


// The size the box stands for, worked out apart from the module's code.
inline bool ExpectedSize(const SFilterPictureInfo& p, bool thumbnail, int64_t& w, int64_t& h) {
    int64_t left = p.left, top = p.top, right = p.right, bottom = p.bottom, inch = p.inch;
    if (left == right || top == bottom || inch <= 0) {
        if (!thumbnail) return false;
        left = top = 0, right = bottom = 578, inch = 96;
    }
    w = (right > left ? right - left : left - right) * 96 / inch;
    h = (bottom > top ? bottom - top : top - bottom) * 96 / inch;
    return w > 0 && h > 0 && w <= 32767 && h <= 32767;
}

// True when every check answered as it may.
inline bool Run(const uint8_t* data, size_t size) {
    CScriptBytes in(data, size);
    const uint8_t flags = in.Take<uint8_t>();
    const bool thumbnail = flags & 1, vector = flags & 2, old = flags & 4;
    const int info = in.Take<int32_t>(), answer = in.Take<int32_t>();

    const officefilter::SCallingForm form = officefilter::CallingFormOf(info, vector, thumbnail);
    if (form.form != 0 && form.form != 2 && form.form != 3) return false;
    if (form.form == 2 && form.picture != officefilter::EPicture::Windows) return false;

    const QiroErrorCode code = officefilter::ImportAnswerCode(answer);
    for (int mapped : {5307, 5308, 5314, 5310, 5319, 5355})
        if (code == QiroErrorCode(mapped)) return false;
    if ((answer == 0) != (code == 0)) return false;

    SFilterPictureInfo picture{};
    if (old) {
        SFilterPictureInfo2 given{};
        in.Bytes(&given, sizeof given);
        officefilter::CopyOldPicture(given, picture);
        if (picture.inch != given.inch || picture.left != given.left || picture.bottom != given.bottom) return false;
    } else {
        in.Bytes(&picture, sizeof picture);
    }
    const SFilterPictureInfo given = picture;
    int32_t width = -1, height = -1;
    const QiroErrorCode sized = officefilter::PictureSize(picture, thumbnail, width, height);
    int64_t w = 0, h = 0;
    const bool fits = given.metafile && ExpectedSize(given, thumbnail, w, h);
    if (fits != (sized == QERR::Success)) return false;
    if (sized != QERR::Success && (sized != QERR::FilterUnusable || width != 0 || height != 0)) return false;
    if (sized == QERR::Success && (width != w || height != h || picture.metafile != given.metafile)) return false;

    std::string bytes;
    while (in.More()) bytes += char(in.Byte());
    const std::string_view path = bytes;
    SFilterFileSpec spec{};
    SFilterFileSpec2 oldSpec{};
    const bool clean = path.find('\0') == std::string_view::npos;
    if (officefilter::PutPath(path, spec) != (clean && path.size() < sizeof spec.path)) return false;
    if (officefilter::PutPath(path, oldSpec) != (clean && path.size() < sizeof oldSpec.path)) return false;
    return spec.path[sizeof spec.path - 1] == 0 && oldSpec.path[sizeof oldSpec.path - 1] == 0;
}

}  // namespace filteranswers
