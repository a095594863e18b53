// The vector side of nexafu layers: one line a vector object, and the
// document's shared resources.
#pragma once
#include <string>
#include "QGLDocument.h"

// The line of a vector object (kind, name, box); empty for any other object.
std::string VectorObjectLine(IQGLGraphicDoc* object);
// Whether the listing walks into the object's children (not a text's characters).
bool ListsChildren(IQGLGraphicDoc* object);
// The "resources:" block: one line a shared resource.
void PrintSharedResources(IQGLGraphic* document);
