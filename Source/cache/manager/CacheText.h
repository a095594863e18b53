// The cache manager's one name comparison (the user's locale, ignoring case)
// and its status texts from the module's language resources.
#pragma once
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

enum EStatusText : UINT { eRefreshing = 21410, eMakingThumbnails = 21411, eLoading = 21412, eSaving = 21413 };

inline void SetStatusText(CStatusControl* status, EStatusText id) {
    if (!status) return;
    CQiroResourceManager resources(u"NexaFileUtil");
    CString text;
    text.LoadString(id);
    status->SetText(text);
}

}  // namespace cachetext
