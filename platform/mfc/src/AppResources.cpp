// Resource lookups through the current resource handle.
#include "afxresources.h"

// Gives null both when the module has no resource data and when the data has no dialog with this
// ID.
const nexa::res::DialogTemplate* AfxFindDialogTemplate(HINSTANCE resources, UINT id) {
    const nexa::res::ResourceData* data = nexa::res::ResourcesOf(resources);
    return data ? data->FindDialog(id) : nullptr;
}
const nexa::res::DialogTemplate* AfxFindDialogTemplate(UINT id) { return AfxFindDialogTemplate(AfxGetResourceHandle(), id); }

// Writes the text just on success. The resource handle is read on every call, so a change through
// AfxSetResourceHandle takes effect with the next lookup.
BOOL AfxLoadResourceString(UINT id, CString& text) {
    const nexa::res::ResourceData* data = nexa::res::ResourcesOf(AfxGetResourceHandle());
    const std::u16string* found = data ? data->FindString(id) : nullptr;
    if (!found) return FALSE;
    text = CString(std::u16string_view(*found));
    return TRUE;
}

HICON AfxLoadResourceIcon(UINT id) { return LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id)); }

// CString::LoadString reads the current resources from the start.
namespace {
// Runs as a side effect of initialising the constant. Until then CString::LoadString has no loader
// and returns FALSE, which a global object built earlier would see.
const bool g_loaderInstalled = [] {
    AfxSetStringLoader(&AfxLoadResourceString);
    return true;
}();
}  // namespace
