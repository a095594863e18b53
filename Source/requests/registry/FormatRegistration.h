// The built-in list of format IDs that ConfigureFormats registers when the
// host gives none. How each ID is registered and identified is in its
// format traits (FormatTraits.h).
#pragma once
#include "wintypes.h"

const unsigned short* GetDefaultFormatIDs();
LONG GetDefaultFormatCount();
