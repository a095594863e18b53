// What a module relies on in every record the graphic write conduit hands
// out: sizes kept, names ended within their fields, blocks at least as
// large as their counts (nodes of 56 bytes, dashes of 4, stops of 8 or 6,
// text elements of 3,640), every band's rows readable. A record that breaks
// one traps, naming what broke.
#pragma once
#include "ConduitRasterRecords.h"
#include "ConduitRecords.h"

namespace gwscript {

void CheckLayer(const SLayerData& layer);
void CheckShape(const SShapeData& shape);
void CheckChannel(const SAlphaChannelData& channel);
void CheckSelection(const SSelectionMaskData& selection);
void CheckMaterial(const SMaterialData& material);
void CheckNamedResource(const SNamedResourceData& resource);
void CheckNamedRasterResource(const SNamedRasterResourceData& resource);

}  // namespace gwscript
