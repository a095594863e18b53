// The vector side of the graphic read script: shape records of every kind
// made from bytes (points, dashes, stops and text runs beyond their blocks,
// style runs with any doubles and faces that need not end), the end of a
// vector layer, the shared-resource deliveries, and shape groups nested up
// to 100,000 deep.
#pragma once
#include "../ReadScriptParts.h"

namespace readscript {

void SendVectorStep(CScriptBytes& in, SConduit* conduit);

}  // namespace readscript
