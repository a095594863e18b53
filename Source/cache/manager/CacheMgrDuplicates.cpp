// The duplicate report: shown when the host's view allows it, with the
// pairs sorted and repeats left out, then the pending list is emptied.
#include <algorithm>
#include "CacheMgr.h"
#include "HostViewServices.h"
#include "cache/dialogs/CacheDuplicatesDlg.h"
#include "cache/manager/CacheText.h"
#include "requests/startup/QiroResourceManager.h"
#include "requests/support/OperationGuard.h"

// Decides whether a duplicate report may be shown, then builds and shows it. Both methods work on
// m_duplicates, which is emptied only after the dialog step. While the active view is in another
// mode, the pairs stay queued for a later call. A missing context, service or active view counts
// as permission.
bool CCacheMgr::ReportIsAllowed() {
    if (!m_context) return true;
    CComPtr<IUnknown> services;
    m_context->GetServices(&services.p).Take();
    CComPtr<IHostViewServices> views;
    if (!services || FAILED(services->QueryInterface(IID_IHostViewServices, reinterpret_cast<void**>(&views.p))))
        return true;
    IHostView* view = views->GetActiveView();
    return !view || view->GetViewMode() == kReportableViewMode;
}

void CCacheMgr::ReportDuplicates() {
    if (m_duplicates.empty() || !ReportIsAllowed()) return;
    using Pair = std::pair<CString, CString>;
    std::vector<Pair> sorted = m_duplicates;
    // A stable sort keeps pairs that compare equal in the order they were collected, so the first
    // spelling is the one shown.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Pair& a, const Pair& b) {
        const int byName = cachetext::CompareNoCase(a.first, b.first);
        return byName != 0 ? byName < 0 : cachetext::CompareNoCase(a.second, b.second) < 0;
    });
    CCacheDuplicatesDlg::Pairs shown;
    for (const Pair& pair : sorted) {
        // Comparing with the last kept pair is enough because sorting put repeats side by side:
        // (Oak, a), (oak, A), (Oak, b) becomes (Oak, a), (Oak, b).
        if (!shown.empty() && pair.first.CompareNoCase(shown.back().first) == 0 &&
            pair.second.CompareNoCase(shown.back().second) == 0)
            continue;
        shown.push_back(pair);
    }
    nexa::Quietly([&] {
        CQiroResourceManager resources(u"NexaFileUtil");
        CCacheDuplicatesDlg dialog(&shown, GetTitle(), nullptr);
        dialog.DoModal();
    });
    m_duplicates.clear();
}
