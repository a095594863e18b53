// What a module may rely on in a shape record and what it gives back. A
// text: the kind data's size, an element block of at least count × element
// bytes, known element kinds, every name and face terminated in its field.
// Shared by the encode player's checker and the write tests.
#pragma once
#include <string>
#include <vector>
#include "ConduitRecords.h"

// The problems found, one a string; none for a sound record.
std::vector<std::string> CheckTextRecord(const SShapeData& record);

// What a module's free does: every block and raster the record holds
// released (for a text its elements' too), their fields cleared.
void ReleaseShapeReferences(SShapeData& record);
