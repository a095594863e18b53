// The host document the graphic write script saves: one that holds every
// kind a layered save meets (groups with nested children, masks, adjustment
// layers, kinds 2, 3, 7 and 8, alpha channels and the selection, materials
// and named resources, vector shapes of every kind and texts), read into the
// host through the graphic read conduit from a layered script whose lines
// the script's bytes drop or alter, with texts whose styles carry paints,
// stops and dashes delivered as records, and rasters the read side never
// makes added on the host directly.
#pragma once
#include "HostDocument.h"
#include "../ScriptBytes.h"

namespace gwscript {

// The read version the bytes chose (the write side's state often follows
// it); the document may be partial when the read side refused a line.
int BuildDocument(CScriptBytes& in, CHostDocumentFactories& factories, IQGLGraphic* document);

}  // namespace gwscript
