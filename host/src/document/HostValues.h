// Makers of the host's values and properties, with no reference yet.
#pragma once
#include "QGLModel.h"

// Null for a value type the host does not know.
IQGLValue* NewHostValue(EQGLValueType type);
IQGLProperty* NewHostProperty(EQGLPropertyId id);
