// Nearest-colour search of the graphics library.
// The measure is the squared distance in red, green and blue; of equally
// near entries the lowest index wins. The look-up cache changes only the
// speed, never the answer: it splits the colour cube into 16 x 16 x 16
// cells and keeps, per cell, the entries that can be nearest to some colour
// in it (built on first use of the cell). A cache serves the one table it
// first saw (by address and count); a call with another table rebuilds it.
#pragma once
#include "wintypes.h"

struct SQColorLookupCache;
typedef SQColorLookupCache* HQCOLORCACHE;

HQCOLORCACHE CreateColorLookupCache(int count) noexcept;
SQColorLookupCache* LockColorLookupCache(HQCOLORCACHE cache) noexcept;
void UnlockColorLookupCache(HQCOLORCACHE cache) noexcept;
void FreeColorLookupCache(HQCOLORCACHE cache) noexcept;

// Index below count of the entry nearest to (red, green, blue) in a table of
// entries of entrySize bytes (blue, green, red first); 0 when count < 1.
int LocateNearestColor(BYTE red, BYTE green, BYTE blue, const BYTE* table, int count, int entrySize,
                       SQColorLookupCache* cache) noexcept;
