// What a module may rely on in a text shape record: the kind data's size,
// an element block of at least count × element bytes, known element kinds,
// and every name and face terminated in its field. Shared by the encode
// player's checker and the text tests.
#pragma once
#include <string>
#include <vector>
#include "ConduitRecords.h"

// The problems found, one a string; none for a sound record.
std::vector<std::string> CheckTextRecord(const SShapeData& record);
