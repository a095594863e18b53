// What a module may rely on in a shape record and what it gives back. A
// text: the kind data's size, an element block of at least count × element
// bytes, known element kinds, every name and face terminated in its field,
// each style's dashes and stops within their blocks.
// Shared by the encode player's checker and the write tests.
#pragma once
#include <string>
#include <vector>
#include "ConduitRecords.h"

// The problems found, one a string; none for a sound record.
std::vector<std::string> CheckTextRecord(const SShapeData& record);

// Every kind: the name terminated; a path's size, its nodes (56 bytes
// each), dashes (4 each) and each paint's stops (8 or 6 each) within their
// blocks and its names terminated; a group's size; a text as above.
std::vector<std::string> CheckShapeRecord(const SShapeData& record);
// A delivered material: its size, its name and its stop blocks.
std::vector<std::string> CheckMaterialRecord(const SMaterialData& record);

// What a module's free does: every block and raster the record holds
// released (for a text its elements' too), their fields cleared.
void ReleaseShapeReferences(SShapeData& record);
