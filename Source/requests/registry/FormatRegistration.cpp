// The registration and identification facts of the format IDs, one row an
// ID, and the built-in default list.
#include "requests/registry/FormatRegistration.h"
#include <algorithm>
#include <iterator>

namespace nexa::formats {
namespace {

using R = ERegistration;
using I = EIdentification;
constexpr FFMT_SUPPORT Both = FFMT_SUPPORT_BOTH;
constexpr FFMT_SUPPORT Read = FFMT_SUPPORT_READ;

// id, registration, save options, lists, branding asked, identification, module appended
#define NEXA_FORMAT_REGISTRATIONS(X)                                                                      \
    X(2, R::Image, true, Both, false, I::Content, nullptr) X(3, R::Image, true, Both, false, I::Content, nullptr)           \
    X(14, R::Image, true, Both, false, I::Content, nullptr) X(16, R::Image, true, Both, false, I::Content, nullptr)         \
    X(17, R::Image, true, Both, false, I::Content, nullptr) X(18, R::Image, true, Both, false, I::Content, nullptr)         \
    X(20, R::Image, true, Both, false, I::Content, nullptr) X(22, R::Image, true, Both, false, I::Content, nullptr)         \
    X(23, R::Image, false, Both, false, I::BrushLookalike, nullptr)                                                \
    X(25, R::Image, true, Both, false, I::Content, nullptr) X(26, R::Image, true, Both, false, I::Content, nullptr)          \
    X(29, R::Image, true, Both, false, I::Content, nullptr) X(32, R::Image, true, Both, false, I::Content, nullptr)          \
    X(35, R::Image, true, Both, false, I::Content, nullptr) X(37, R::Image, true, Both, false, I::Content, nullptr)          \
    X(39, R::Image, true, Both, false, I::Content, nullptr) X(42, R::Image, true, Both, false, I::Content, nullptr)          \
    X(43, R::Image, true, Both, false, I::Content, nullptr) X(45, R::Image, true, Both, true, I::Content, nullptr)           \
    X(47, R::Image, true, Both, false, I::Refined, nullptr) X(48, R::Image, true, Both, false, I::Content, nullptr)          \
    X(49, R::Image, true, Both, false, I::Content, nullptr) X(50, R::Image, true, Both, false, I::Content, nullptr)          \
    X(52, R::Image, true, Both, false, I::Content, nullptr) X(53, R::Image, true, Both, false, I::Refined, nullptr)          \
    X(56, R::Image, true, Both, false, I::Content, nullptr) X(57, R::FilterModule, false, Read, false, I::TrialRead, u",WPG.flt") \
    X(72, R::Image, true, Both, false, I::Content, nullptr) X(74, R::Image, true, Both, false, I::Content, nullptr)          \
    X(75, R::Image, false, Both, false, I::Content, nullptr) X(76, R::Image, false, Read, false, I::Content, nullptr)        \
    X(77, R::Image, true, Both, false, I::Content, nullptr) X(78, R::Image, true, Both, false, I::Content, nullptr)          \
    X(100, R::Plain, false, Both, false, I::Content, nullptr)                                                       \
    X(101, R::Plain, false, Read, false, I::Content, nullptr) X(102, R::Plain, false, Read, false, I::Content, nullptr) \
    X(103, R::Plain, false, Read, false, I::Content, nullptr) X(104, R::Plain, false, Read, false, I::Content, nullptr) \
    X(105, R::Plain, false, Read, false, I::Content, nullptr) X(106, R::Plain, false, Read, false, I::Content, nullptr) \
    X(107, R::Plain, false, Read, false, I::Content, nullptr) X(108, R::Plain, false, Read, false, I::Content, nullptr) \
    X(109, R::Plain, false, Read, false, I::Content, nullptr) X(110, R::Plain, false, Read, false, I::Content, nullptr) \
    X(500, R::FilterModule, false, Read, false, I::Content, nullptr)                                                \
    X(501, R::FilterModule, false, Read, false, I::Content, nullptr)                                                \
    X(502, R::FilterModule, false, Read, false, I::Content, nullptr)                                                \
    X(503, R::FilterModule, false, Read, false, I::Content, nullptr)                                                \
    X(504, R::FilterModule, false, Read, false, I::Content, nullptr)                                                \
    X(505, R::FilterModule, false, Read, false, I::Content, nullptr)                                                \
    X(506, R::FilterModule, false, Read, false, I::Content, nullptr)                                                \
    X(32768, R::Plain, false, Read, false, I::Refined, nullptr)

#define NEXA_REGISTRATION_ROW(id, road, save, lists, branding, identification, module) \
    SFormatRegistration{id, road, save, lists, branding, identification, module},
constexpr SFormatRegistration kRegistrations[] = {NEXA_FORMAT_REGISTRATIONS(NEXA_REGISTRATION_ROW)};
#undef NEXA_REGISTRATION_ROW

constexpr bool Ascending() {
    for (size_t i = 1; i < std::size(kRegistrations); ++i)
        if (kRegistrations[i - 1].id >= kRegistrations[i].id) return false;
    return true;
}
static_assert(Ascending(), "one row an ID, in ascending order");

}  // namespace

const SFormatRegistration& RegistrationOf(uint32_t id) {
    static constexpr SFormatRegistration kOther{0, R::Image, false, Both, false, I::Content, nullptr};
    const auto* row = std::lower_bound(std::begin(kRegistrations), std::end(kRegistrations), id,
                                       [](const SFormatRegistration& r, uint32_t wanted) { return r.id < wanted; });
    return row != std::end(kRegistrations) && row->id == id ? *row : kOther;
}

}  // namespace nexa::formats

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
