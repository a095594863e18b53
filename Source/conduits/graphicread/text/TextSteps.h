// What the text reader's files share: the text properties, the file's
// alignment codes in the host's terms, and a face's metrics at a point size.
#pragma once
#include "conduits/graphicread/GraphicReadSteps.h"
#include "conduits/graphicread/shapes/RecordNumbers.h"
#include "winfont.h"

namespace graphicread::text {

namespace tprop {
constexpr EQGLPropertyId kMatrix = 67, kAttachmentX = 74, kAttachmentY = 75, kAttachment = 150, kPath = 156,
                         kResolution = 166, kFlag172 = 172, kVisibility = 173, kBold = 174, kProperty175 = 175,
                         kTracking = 176, kLineSpacing = 178, kFaceName = 179, kFlag180 = 180, kSize = 182,
                         kAlignment = 183, kPathStart = 184, kPathEnd = 185, kFlag186 = 186, kFollowsPath = 187,
                         kTrackingEms = 188, kFlag189 = 189, kFlag190 = 190, kFlag191 = 191, kFlag192 = 192,
                         kPathOffset = 196, kMode = 197, kCharacter = 199, kCharacterX = 262, kCharacterY = 263;
}  // namespace tprop

// The file's alignment code (0 to 4) as the host's alignment; 0 for any other.
int32_t HostAlignment(int32_t fileCode) noexcept;

// The height and average width of a face at a whole number of points (1 or
// more) on the screen; false when the face cannot be made or measured.
bool FaceMetrics(const CString& face, int32_t points, TEXTMETRICW& out);

// A character style's face: UTF-8 at level 8 and above, else text of the
// current system code page; never read past the field.
CString StyleFaceName(const SCharStyle& style, int32_t level);

// 8-bit text of the current system code page made UTF-16.
CString SystemCodePageField(const char* text, size_t length);

}  // namespace graphicread::text
