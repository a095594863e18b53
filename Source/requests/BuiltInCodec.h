// The module's own codec, made when the image-formats module offers none.
#pragma once
#include "IImageCodec.h"

// A new built-in codec with no reference yet; null when memory runs out.
IImageCodec* NewBuiltInCodec();

typedef IImageCodec* (*PFNNewBuiltInCodec)();
// Until the built-in codec object is part of the module, a host or a test
// names the object that stands in for it. Answers the previous maker.
extern "C" PFNNewBuiltInCodec SetBuiltInCodecMaker(PFNNewBuiltInCodec maker);
