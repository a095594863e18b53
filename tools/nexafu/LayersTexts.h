// A text object as nexafu layers prints it.
#pragma once
#include <string>
#include "QGLDocument.h"

// ` "CHARACTERS" face FACE[, FACE..] size N pt|px`: the characters (a
// return as \r), the faces of its characters and the first one's size.
std::string TextDetail(IQGLGraphicDoc* text);
