// What configuration and identification need to know of each format ID: how
// it is registered (asked of the image codec, through an import filter
// module, or without the codec), whether it has save options, which lists
// it may go to, whether the branding object is asked first, and what its
// identification does beyond the codec's first answer. IDs without a row
// are image formats without save options in both lists, by the codec.
#pragma once
#include <cstdint>
#include <span>
#include "FileFormatVList.h"

namespace nexa::formats {

enum class ERegistration : uint8_t {
    Image,         // the codec's GetSupport decides the lists
    FilterModule,  // an import filter module serves it; read list only
    Plain,         // no codec question: the lists as given
};

enum class EIdentification : uint8_t {
    Content,          // the codec's answer stands
    Refined,          // the codec is asked again with the format passed in
    BrushLookalike,   // brush files (".qbr", ".abr") share its content
    TrialRead,        // confirmed by an information read
};

struct SFormatRegistration {
    uint32_t id;
    ERegistration road;
    bool saveOptions;
    FFMT_SUPPORT lists;
    bool askBranding;
    EIdentification identification;
    // Appended to a filter string that names no import filter module.
    const WCHAR* filterModule;
};

const SFormatRegistration& RegistrationOf(uint32_t id);

}  // namespace nexa::formats

// The built-in list of format IDs that ConfigureFormats registers when the
// host gives none.
const unsigned short* GetDefaultFormatIDs();
LONG GetDefaultFormatCount();
