// The colour-management library's umbrella header.
#pragma once
#include "ColorSpec.h"
