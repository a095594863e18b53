// The Win32 stand-in's umbrella header.
#pragma once
#include "wintypes.h"
#include "guiddef.h"
#include "wstr.h"
#include "winbase.h"
#include "winreg.h"
#include "winuser.h"
#include "wingdi.h"
