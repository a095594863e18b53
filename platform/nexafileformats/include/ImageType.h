// Recognises an image file by its first bytes.
#pragma once
#include "EQiroFileFormats.h"
#include "NexaErrorCodes.h"

class vcQFile;

// Opens the (closed) file object for reading, looks at its first bytes and
// closes it again. format gets the recognised format ID, or 0 when the
// content matches no signature (still success). 101 without a file object
// or format, 207 for an empty file; the file object's own open errors pass on.
CErrorAutoThrow ImageTypeByQFile(vcQFile* file, EQiroFileFormats* format);
