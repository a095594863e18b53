// The host's blend-range record: its neutral state and the building of its
// ten tables from the points it carries.
#pragma once
#include "BlendRanges.h"

// Every range (0, 0, 255, 255), then the tables built: count 0, every flag 1,
// every entry 255. Answers the record.
SBlendRanges* InitBlendRanges(SBlendRanges* ranges);
// Rebuilds the count, the identity flags and the ten tables from the ranges.
void BuildBlendRanges(SBlendRanges* ranges);
