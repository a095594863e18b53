// Makers of the host's values and properties, with no reference yet.
#pragma once
#include "QGLModel.h"

// Null for a value type the host does not know.
IQGLValue* NewHostValue(EQGLValueType type);
IQGLProperty* NewHostProperty(EQGLPropertyId id);
// A new value of the same type holding a copy of the content (a raster or
// IPTC object copied, a reference shared); null for a value of another host.
IQGLValue* CloneHostValue(IQGLValue* value);
