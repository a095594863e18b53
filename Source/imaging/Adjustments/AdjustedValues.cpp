// The look-up and percentage functions an adjustment's operations take.
#include "AdjustedValues.h"

BYTE TableLookup(BYTE value, const BYTE* table) { return table[value]; }

BYTE PercentTowardBlack(BYTE value, const int32_t* percents, int32_t index) {
    return adjust::TowardBlack(value, adjust::ClampPercent(percents[index]));
}

BYTE PercentTowardWhite(BYTE value, const int32_t* percents, int32_t index) {
    return adjust::TowardWhite(value, adjust::ClampPercent(percents[index]));
}
