// The seven formats of the built-in codec: IDs, extensions, MIME types and
// the code a failed decode answers.
#pragma once
#include <span>

#include "EQiroFileFormats.h"
#include "NexaErrorCodes.h"
#include "wintypes.h"

namespace gdiplus_codec {

struct SFormatRow {
    EQiroFileFormats format;
    const WCHAR* mimeType;
    QiroErrorCode decodeError;
};

// Extensions in the order identification tries them.
struct SExtensionRow {
    const WCHAR* extension;
    EQiroFileFormats format;
};

std::span<const SFormatRow> FormatRows();
std::span<const SExtensionRow> ExtensionRows();
const SFormatRow* FindFormat(EQiroFileFormats format);

}  // namespace gdiplus_codec
