// Keeping a cache in step with its library: Refresh compares the entries
// with the files found now (one sort of the old entries by source name and
// one equal-range search per found file), Cache makes the missing
// thumbnails, and Update does both at most every 100 ms and saves.
#include <algorithm>
#include "CacheMgr.h"
#include "QStatusControl.h"
#include "cache/manager/CacheText.h"
#include "cache/manager/CacheTimers.h"
#include "cache/objects/CacheSurrogate.h"
#include "requests/support/OperationGuard.h"

namespace {

// Brings the entry list into line with the files the enumerator finds. Update drives the rest: it
// loads if needed, runs Refresh, and saves when m_bDirty is set. Refresh builds a new list beside
// m_entries, swaps it in, rebuilds the name index and lets CollectDuplicates queue name clashes,
// then optionally calls Cache and the report. The name index holds iterators into m_entries, so it
// must not be read between the swap and its rebuild.
constexpr ULONGLONG kUpdateInterval = 100;  // milliseconds

void Steps(CStatusControl* status, LONG range) {
    if (!status) return;
    status->NextStep();
    status->SetProgressRange(range);
    status->SetProgress(0);
}

void Advance(CStatusControl* status) {
    if (status) status->IncrementProgress();
}

}  // namespace

// The sort and the equal-range search in Refresh must use this same order, or the search would
// miss entries.
bool CCacheMgr::SourceLessThan(const SE* a, const SE* b) { return cachetext::CompareNoCase(a->sourceName, b->sourceName) < 0; }

CErrorAutoThrow CCacheMgr::Update(CStatusControl* status) {
    // A monotonic clock: a wall clock set back would stop updates for hours.
    if (m_bUpdated && GetTickCount64() - m_lastUpdate < kUpdateInterval) return 0;
    if (!m_bLoaded) {
        CErrorAutoThrow loaded = Load(status);
        // Code 100, a cancelled load, leaves as an exception. Other load errors are dropped and
        // Refresh works with the entries there are.
        if (loaded.Take() == 100) throw CQException(100);
    }
    if (status) status->Reset(true);
    Refresh(status, true).Take();
    if (m_bDirty) {
        if (status) status->Reset(true);
        Save(status).Take();
    }
    // Taken after the work, so the interval runs from the end of an update: after one ending at
    // tick 5000, a call at 5099 returns at once and one at 5100 runs.
    m_lastUpdate = GetTickCount64();
    m_bUpdated = true;
    return 0;
}

CErrorAutoThrow CCacheMgr::Refresh(CStatusControl* status, bool makeThumbnails) {
    CElapsedTimer timer("CCacheMgr::Refresh() took %0.6f seconds\n");
    if (!m_enumerator) return 110;
    return nexa::Guarded(nexa::kOpenFailures, [&]() -> CErrorAutoThrow {
        if (status) {
            status->SetNumberOfSteps(makeThumbnails ? 6 : 3);
            cachetext::SetStatusText(status, cachetext::eRefreshing);
            status->SetProgress(0);
        }
        // Starting from the current flag keeps earlier unsaved changes, because m_bDirty is
        // overwritten with this value further down.
        bool changed = m_bDirty;

        std::vector<SE> found;
        m_enumerator->GetFirst().Take();
        for (CComPtr<ICacheableObjectSource> source; m_enumerator->GetNext(&source.p); source.Release()) {
            SE entry;
            source->GetSourceName(entry.sourceName);
            entry.source = source;
            found.push_back(entry);
        }

        // Only pointers are sorted, so m_entries keeps its order. They stay valid because that
        // list is not altered until the swap.
        std::vector<SE*> old;
        old.reserve(m_entries.size());
        for (SE& entry : m_entries) {
            entry.dealt = 0;
            old.push_back(&entry);
        }
        std::stable_sort(old.begin(), old.end(), &SourceLessThan);

        Steps(status, LONG(found.size()));
        EntryList fresh;
        for (SE& candidate : found) {
            auto [first, last] = std::equal_range(old.begin(), old.end(), &candidate, &SourceLessThan);
            // One source can own several entries. They share a source name, so the first one's
            // source stands for the group in the date test.
            if (first != last && !candidate.source->IsNewerThan((*first)->source)) {
                for (auto it = first; it != last; ++it) {
                    SE kept = **it;
                    // A real object whose source is found again becomes visible again, for example
                    // after its source was disabled. A surrogate keeps its flag.
                    if (!IsCacheSurrogate(kept.object)) kept.excluded = 0;
                    kept.dealt = 0;
                    fresh.push_back(kept);
                    (*it)->dealt = 1;
                }
            } else {
                candidate.source->GetFirst(m_enumerator).Take();
                for (CComPtr<ICacheableObject> object; candidate.source->GetNext(m_enumerator, &object.p);
                     object.Release()) {
                    SE made;
                    made.Hold(candidate.source, object);
                    fresh.push_back(made);
                }
                changed = true;
                // The outdated entries are marked as dealt with, or the next pass would treat them
                // as left over and could add them again.
                for (auto it = first; it != last; ++it) (*it)->dealt = 1;
            }
            Advance(status);
        }

        Steps(status, LONG(m_entries.size() + 2 * fresh.size()));
        for (SE& entry : m_entries) {
            if (!entry.dealt) {
                // Entries no found source accounted for: transient ones are kept at the front,
                // disabled ones stay but are hidden, and the rest are dropped by not being copied.
                if (entry.transient) {
                    fresh.push_front(entry);
                } else if (m_enumerator->IsDisabled(entry.source)) {
                    // Only the step from visible to hidden is a change, so a source that stays
                    // disabled does not cause a save at each refresh.
                    changed |= !entry.excluded;
                    entry.excluded = 1;
                    fresh.push_back(entry);
                } else {
                    changed = true;  // its file is gone
                }
            }
            Advance(status);
        }

        int index = 0;
        for (SE& entry : fresh) {
            // A visible surrogate is swapped for the object of the same name from its source. If
            // the source offers none, the entry is excluded.
            if (!entry.excluded && IsCacheSurrogate(entry.object)) {
                CString wanted;
                entry.object->GetName(wanted);
                entry.source->GetFirst(m_enumerator).Take();
                bool replaced = false;
                for (CComPtr<ICacheableObject> object; !replaced && entry.source->GetNext(m_enumerator, &object.p);
                     object.Release()) {
                    CString name;
                    if (object) object->GetName(name);
                    if (object && cachetext::CompareNoCase(name, wanted) == 0) {
                        entry.object = object;
                        replaced = true;
                    }
                }
                if (!replaced) entry.excluded = 1;
            }
            entry.index = index++;
            Advance(status);
        }

        // The old list goes only now: thumbnails of kept entries live on in
        // their copies.
        for (SE& entry : fresh) entry.dealt = 0;
        m_entries.swap(fresh);
        fresh.clear();
        ExhaustCursors();
        // This must precede CollectDuplicates and Cache: both only ever set the flag, and
        // assigning later would wipe out what they recorded.
        m_bDirty = changed;
        InvalidateIndexes();
        RebuildNameIndex(status);
        CollectDuplicates();

        if (makeThumbnails) {
            if (status) {
                status->Reset(true);
                status->SetNumberOfSteps(2);
                status->NextStep();
            }
            Cache(status).Take();
        }
        if (m_bAutoReport) ReportDuplicates();
        return 0;
    });
}

// Walks the name index in runs of equal names. With Oak, oak and Pine, both oaks are queued and
// Pine is not. If another oak appears later, only that one is queued, since the others are already
// marked as reported.
void CCacheMgr::CollectDuplicates() {
    for (auto group = m_nameIndex.begin(); group != m_nameIndex.end();) {
        auto end = std::next(group);
        while (end != m_nameIndex.end() && (*end)->name.CompareNoCase((*group)->name) == 0) ++end;
        if (std::distance(group, end) >= 2) {
            for (auto member = group; member != end; ++member) {
                SE& entry = **member;
                if (entry.reported) continue;
                m_duplicates.emplace_back(entry.name, entry.sourceName);
                entry.reported = 1;
                // The reported mark is stored in the file, so setting it calls for a save;
                // otherwise the same names would be reported again after the next load.
                m_bDirty = true;
            }
        }
        group = end;
    }
}

CErrorAutoThrow CCacheMgr::Cache(CStatusControl* status) {
    CElapsedTimer timer("CCacheMgr::Cache() took %0.6f seconds\n");
    return nexa::Guarded(nexa::kOpenFailures, [&]() -> CErrorAutoThrow {
        cachetext::SetStatusText(status, cachetext::eMakingThumbnails);
        const auto wanted = [](const SE& entry) {
            // Surrogates never qualify, because their IsCached returns true.
            return !entry.transient && !entry.excluded && entry.object && !entry.object->IsCached();
        };
        const LONG count = LONG(std::count_if(m_entries.begin(), m_entries.end(), wanted));
        if (count == 0) return 0;
        if (status) status->SetNumberOfSteps(count);
        LONG made = 0;
        bool excludedAny = false;
        for (SE& entry : m_entries) {
            if (status && status->IsCancelled()) {
                if (excludedAny) InvalidateIndexes();
                return 100;
            }
            if (!wanted(entry)) continue;
            if (status) {
                status->SetStep(made);
                status->SetProgress(0);
            }
            const QiroErrorCode result = entry.object->Cache(status).Take();
            // Leaving before attempted is set keeps a cancelled thumbnail from counting as tried.
            if (result == 100) break;
            entry.attempted = 1;
            if (result != 0) {
                // A failed entry is also excluded, so wanted skips it from now on.
                entry.failed = 1;
                entry.excluded = 1;
                excludedAny = true;
                // An excluded entry leaves the name index at once.
                for (auto it = m_nameIndex.begin(); it != m_nameIndex.end(); ++it)
                    if (&**it == &entry) {
                        m_nameIndex.erase(it);
                        break;
                    }
                // The cursor may stand on the erased element, so it is moved to the end without
                // checking.
                m_nameCursor = m_nameIndex.end();
            }
            ++made;
            m_bDirty = true;
        }
        // Newly made thumbnails change what the listings hold.
        InvalidateIndexes();
        return 0;
    });
}
