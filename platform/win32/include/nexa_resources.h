// Language resource data files: what a resource library holds on this
// platform (string tables, dialog templates, icons), read from our own text
// format instead of a code module. LoadLibraryExW with
// LOAD_LIBRARY_AS_DATAFILE maps such a file; the lookups below answer from
// the module handle it gave.
//
// Source format, UTF-8, one item a line; '#' starts a comment line:
//
//   STRING <id> "<text>"
//   ICON <id> <width> <height> "<name>"
//   DIALOG <id> "<caption>" [style=<n>] [rect=<x>,<y>,<w>,<h>] [font="<face>",<points>]
//     CONTROL <id> <class> "<text>" [style=<n>] [group] [tabstop] [limit=<n>] [rect=<x>,<y>,<w>,<h>]
//   END
//
// Numbers are decimal or 0x-hex, <id> may be negative (-1 for IDC_STATIC).
// Texts take the escapes \" \\ \n \r \t and \uXXXX. "group" sets WS_GROUP
// and "tabstop" WS_TABSTOP in the control's style. A later item with the
// same ID replaces the earlier one, so files can be concatenated.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "wintypes.h"

#ifndef WS_GROUP
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#endif

namespace nexa::res {

struct ControlTemplate {
    int id = 0;
    std::u16string className;  // "Button", "Edit", "Static", "ComboBox", ...
    std::u16string text;
    DWORD style = 0;
    int limit = 0;  // edit text limit in characters; 0 = none
    RECT rect{};
    bool IsGroupStart() const { return (style & WS_GROUP) != 0; }
};

struct DialogTemplate {
    UINT id = 0;
    std::u16string caption;
    DWORD style = 0;
    RECT rect{};
    std::u16string fontFace;
    int fontPoints = 0;
    std::vector<ControlTemplate> controls;
    const ControlTemplate* FindControl(int controlId) const;
};

struct IconResource {
    UINT id = 0;
    int width = 0;
    int height = 0;
    std::u16string name;
};

class ResourceData {
public:
    // Parses source text; on a malformed line answers false with the line
    // number and reason in `error` and keeps what was read before it.
    bool Parse(std::string_view text, std::string* error = nullptr);
    const std::u16string* FindString(UINT id) const;
    const DialogTemplate* FindDialog(UINT id) const;
    const IconResource* FindIcon(UINT id) const;
    const std::map<UINT, std::u16string>& Strings() const { return m_strings; }
    const std::map<UINT, DialogTemplate>& Dialogs() const { return m_dialogs; }

private:
    std::map<UINT, std::u16string> m_strings;
    std::map<UINT, DialogTemplate> m_dialogs;
    std::map<UINT, IconResource> m_icons;
};

// The data behind a data-file module handle; null for any other handle.
const ResourceData* ResourcesOf(HMODULE module);
// Reads and parses a file (native path). Null when it is missing or malformed.
std::shared_ptr<const ResourceData> LoadResourceFile(const std::string& nativePath, std::string* error = nullptr);

// The icon resource behind a handle from LoadIconW; null for system icons.
const IconResource* IconOf(HICON icon);
}  // namespace nexa::res
