// The built-in default list of format IDs, in the order configuration
// registers them.
#include "requests/registry/FormatRegistration.h"
#include <iterator>

namespace {
constexpr unsigned short kDefaultFormatIDs[] = {
    3,  5,  6,  7,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 22,  72,  23,  30,  25,  26,
    27, 32, 33, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47,  48,  49,  50,  51,  52,
    53, 55, 56, 57, 58, 59, 2,  74, 75, 76, 78, 77, 500, 501, 502, 503, 504, 505, 506, 32768,
};
static_assert(std::size(kDefaultFormatIDs) == 62);
}  // namespace

const unsigned short* GetDefaultFormatIDs() { return kDefaultFormatIDs; }
LONG GetDefaultFormatCount() { return LONG(std::size(kDefaultFormatIDs)); }
