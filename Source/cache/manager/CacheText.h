// The cache manager's one name comparison (the user's locale, ignoring case)
// and its status texts from the module's language resources.
#pragma once
#include <string>
#include "QStatusControl.h"
#include "afxstr.h"
#include "wstr.h"
#include "requests/startup/QiroResourceManager.h"

namespace cachetext {

// Negative, 0 or positive as `a` sorts before, with or after `b`.
inline int CompareNoCase(const CString& a, const CString& b) {
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.GetString(), a.GetLength(), b.GetString(),
                          b.GetLength()) -
           CSTR_EQUAL;
}

// The name's sort key for that comparison: keys compared bytewise order as
// CompareNoCase orders the names, so an index compares each name's key
// instead of folding both names at every step.
inline std::string SortKey(const CString& name) {
    const int size = LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, name.GetString(),
                                  name.GetLength(), nullptr, 0);
    std::string key(size_t(size > 0 ? size : 1), '\0');
    if (size > 0)
        LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, name.GetString(), name.GetLength(),
                     reinterpret_cast<LPWSTR>(key.data()), size);
    key.pop_back();  // the terminator
    return key;
}

enum EStatusText : UINT { eRefreshing = 21410, eMakingThumbnails = 21411, eLoading = 21412, eSaving = 21413 };

inline void SetStatusText(CStatusControl* status, EStatusText id) {
    if (!status) return;
    CQiroResourceManager resources(u"NexaFileUtil");
    CString text;
    text.LoadString(id);
    status->SetText(text);
}

}  // namespace cachetext
