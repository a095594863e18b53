// The fitting's road to the plug-in coder. The module has no coder yet, so
// every plug-in format is answered as having none (110).
#include "requests/prepare/CoderCapabilities.h"

namespace nexa::prepare {

CErrorAutoThrow AskCoderForCapabilities(const WCHAR*, SFormatCapabilities&) { return QERR::MissingObject; }

}  // namespace nexa::prepare
