// The compositor needs nothing at start-up: its tables are built on first use.
#include "imaging/CompositorStartup.h"

CErrorAutoThrow CompositorStartup(int) { return CErrorAutoThrow(QERR::Success); }
