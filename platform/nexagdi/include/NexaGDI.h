// The graphics library's umbrella header.
#pragma once
#include "QColorRef.h"
#include "QPixelAccess.h"
#include "QPixelFormat.h"
#include "QRowIterator.h"
#include "QStatusControl.h"
#include "QColorModels.h"
#include "QImageServices.h"
#include "QLookupTables.h"
#include "QNearestColor.h"
#include "QConversions.h"
