// The file-formats library's string table: its own strings (questions,
// status texts, suffixes), the filter string of each format ID
// ('Description|*.a;*.b', with ",Module.flt" after the patterns for a format
// served by an import filter module), and format descriptions.
#pragma once
#include <cstdint>
#include "NexaErrorCodes.h"
#include "wintypes.h"

struct SEncodeParms;

// A format's description as the library hands it out (412 bytes).
struct SFormatDesc {
    static constexpr uint32_t kSize = 412;
    static constexpr int kTextCapacity = 202;

    uint32_t size;
    uint8_t request;     // set to 1 by the caller before asking
    uint8_t reserved5[2];
    uint8_t fromList;    // set to 1 when the text came from a format list
    WCHAR text[kTextCapacity];
};
static_assert(sizeof(SFormatDesc) == 412);

// String `id` into `buffer` of `capacity` characters (the NUL included), cut
// at a whole character when it does not fit. Answers the characters written
// without the NUL; 0, with an empty buffer, when there is no such string.
int LoadQFFString(UINT id, WCHAR* buffer, int capacity);
// The filter string of format `id`, as LoadQFFString. `plain` (may be null)
// tells whether the format's description line carries no extension list.
int LoadQFFFilterString(UINT id, WCHAR* buffer, int capacity, bool* plain);
// The description of the parameters' format in desc->text. 101 for a null or
// wrongly sized record or a format without a filter string.
CErrorAutoThrow LoadQFFFormatDesc(SFormatDesc* desc, const SEncodeParms* parms);
