// Delimited option lists.
#include "NexaControls.h"

// Cuts a text into items and adds them to a combo box in list order. Empty items between
// delimiters are kept: "a\n\nb\n" gives "a", "" and "b".
void BreakDelimitedString(const CString& text, std::vector<CString>& items, WCHAR delimiter) {
    items.clear();
    std::u16string_view rest = text.View();
    while (!rest.empty()) {
        size_t at = rest.find(delimiter);
        items.emplace_back(rest.substr(0, at));
        if (at == std::u16string_view::npos) break;
        rest.remove_prefix(at + 1);
    }
}

int FillComboFromString(CComboBox& combo, const CString& list, bool resetFirst, std::vector<int>* indexes) {
    if (resetFirst) combo.ResetContent();
    std::vector<CString> items;
    BreakDelimitedString(list, items);
    int added = 0;
    for (const CString& item : items) {
        int at = combo.AddString(item);
        // A refused item is neither counted nor indexed, so the answer matches the indexes
        // appended.
        if (at < 0) continue;
        if (indexes) indexes->push_back(at);
        ++added;
    }
    return added;
}
