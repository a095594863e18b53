// Blend-range ramps: four points of a channel turned into a 256-entry
// opacity table, and the ten tables of a layer's blend-range record.
#pragma once
#include "BlendTypes.h"

// Writes all 256 entries of ramp for the points a (start of the rise), b
// (end of the rise), c (start of the fall) and d (end of the fall).
void BuildBlendRamp(BYTE* ramp, BYTE a, BYTE b, BYTE c, BYTE d);

// Fills the tables from the record; answers the number of non-identity ranges.
int BuildBlendRangeTables(const BYTE* record40, SBlendRangeTables* tables);
