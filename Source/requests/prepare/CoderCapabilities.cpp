// The fitting's road to the plug-in coder: the format's command fills the
// block; 110 when there is no coder.
#include "requests/prepare/CoderCapabilities.h"
#include "requests/plugins/PluginCoder.h"
#include "requests/support/OperationGuard.h"

namespace nexa::prepare {

CErrorAutoThrow AskCoderForCapabilities(const WCHAR* handle, SFormatCapabilities& block) {
    return Guarded(kWriteFailures, [&] { return GetPluginCoder()->Prep(handle, &block); });
}

}  // namespace nexa::prepare
