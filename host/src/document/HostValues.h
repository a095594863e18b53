// Makers of the host's values and properties, with no reference yet.
#pragma once
#include "QGLModel.h"

// Null for a value type the host does not know.
IQGLValue* NewHostValue(EQGLValueType type);
IQGLProperty* NewHostProperty(EQGLPropertyId id);
// A value of the same type holding a copy of the content (rasters get
// pixels of their own, references are shared); null for another's value.
IQGLValue* CloneHostValue(IQGLValue* value);
