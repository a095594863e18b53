// The module's strings and record texts as the graphic read conduit uses them.
#include <vector>
#include "GraphicReadSteps.h"
#include "conduits/ConduitText.h"
#include "requests/startup/QiroFileUtilApp.h"
#include "requests/startup/QiroResourceManager.h"

namespace graphicread {

// Loads the module's strings and turns UTF-8 record texts into CString. The resource manager
// object has to live until LoadString is done. Both formatting forms use the loaded string as a
// pattern, so its placeholder must match an integer or a string.
CString ModuleString(UINT id) {
    CQiroResourceManager guard{CString(kQiroModuleName)};
    CString text;
    text.LoadString(id);
    return text;
}

CString ModuleString(UINT id, int value) {
    CString text;
    text.Format(ModuleString(id).GetString(), value);
    return text;
}

CString ModuleString(UINT id, const CString& value) {
    CString text;
    text.Format(ModuleString(id).GetString(), value.GetString());
    return text;
}

CString Utf8Text(const char* text) {
    if (!text || !*text) return CString();
    // One unit per byte plus the NUL is enough, since UTF-16 never needs more units than UTF-8
    // needs bytes: three bytes give one unit, four give two.
    std::vector<WCHAR> wide(strlen(text) + 1);
    Utf8ToWide(text, wide.data(), int(wide.size()));
    return CString(wide.data());
}

}  // namespace graphicread
