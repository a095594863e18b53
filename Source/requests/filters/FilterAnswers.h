// What an office import filter hands back, checked before anything uses
// it: the calling form its "GetFilterInfo" answer names, the code its
// import answer stands for, and the picture's box and size.
#pragma once
#include <cstdint>
#include <string_view>
#include "NexaErrorCodes.h"
#include "records/FilterRecords.h"

namespace officefilter {

enum class EPicture { Windows, Enhanced };

struct SCallingForm {
    int form;  // 3 or 2; 0 when the filter is unusable
    EPicture picture;
};

// The form and picture kind a "GetFilterInfo" answer stands for.
SCallingForm CallingFormOf(int answer, bool vectorWanted, bool thumbnailTarget);

// The code of a non-zero import answer (0 stays 0).
QiroErrorCode ImportAnswerCode(int answer);

// The old form's picture in the current form's fields.
void CopyOldPicture(const SFilterPictureInfo2& old, SFilterPictureInfo& picture);

// The picture's size in pixels at 96 to the inch, computed in 64 bits. No
// handle, a box that is empty, an inch of 0 or less (all but the handle
// replaced by a 578-unit square at 96 to the inch for a thumbnail), a side
// of 0 or one above 32767 pixels give 5202.
QiroErrorCode PictureSize(SFilterPictureInfo& picture, bool thumbnailTarget, int32_t& width, int32_t& height);

// Puts an 8-bit path into a file record; false when it does not fit (never cut).
bool PutPath(std::string_view path, SFilterFileSpec& spec);
bool PutPath(std::string_view path, SFilterFileSpec2& spec);

}  // namespace officefilter
