// The cache manager's entries, its listing modes and cursors, the position
// and name indexes, and the searches by name.
#include "CacheMgr.h"
#include <iterator>
#include "cache/manager/CacheText.h"
#include "requests/startup/QiroResourceManager.h"

namespace {

// Holds the cached objects of one type with their sources, and lists or finds them by name or
// position. The entries live in a list in the order they were added; the name index and the
// position index hold iterators into it, so they must be emptied before the list is. GetFirst or
// GetFirstCachedItem sets the listing mode and both cursors, and GetNext walks on from there. The
// position index is built on demand for one mode and dropped when the mode changes or a listed
// entry is added.
constexpr int kLastCacheType = 19;
constexpr int kCacheFileLocationKind = 17;
constexpr UINT kFirstTitleString = 21491;  // + type, for types 0 to 16
constexpr int kLastTitledType = 16;

// The default file of each library type; empty where there is none.
constexpr const char16_t* kDefaultFiles[kLastCacheType + 1] = {
    u"Vornels.LumCache",      u"Patterns.LumCache",        u"Textures.LumCache",     u"Gradients.LumCache",
    u"Brushes.LumCache",      u"Frames.LumCache",          u"Shapes.LumCache",       u"Styled Lines.LumCache",
    u"Swatches.LumCache",     u"Selections.LumCache",      u"Masks.LumCache",        u"EnvironmentMaps.LumCache",
    u"BumpMaps.LumCache",     u"DeformationMaps.LumCache", u"Palettes.LumCache",     u"DisplacementMaps.LumCache",
    u"Mixer Pages.LumCache",  u"",                         u"",                      u"Zelvo.LumCache",
};

}  // namespace

// The name index is ordered by sortKey, so name and key change together, and an entry must not be
// renamed while it is in the index.
void CCacheMgr::SE::SetName(const CString& text) {
    name = text;
    sortKey = cachetext::SortKey(text);
}

void CCacheMgr::SE::Hold(ICacheableObjectSource* from, ICacheableObject* made) {
    CString text;
    if (made) made->GetName(text);
    SetName(text);
    // Emptied first so that an entry without a source does not keep the path of its previous one.
    sourceName.Empty();
    if (from) from->GetSourceName(sourceName);
    source = from;
    object = made;
}

bool CCacheMgr::CN::operator()(const ItSE& a, const ItSE& b) const {
    // Entries with the same key are ordered by their index, so they can stand side by side in the
    // name index, the earliest added first.
    const int order = a->sortKey.compare(b->sortKey);
    return order != 0 ? order < 0 : a->index < b->index;
}

CCacheMgr::CCacheMgr(ECacheTypes type, ICommandExecutionContext* context, ICacheableObjectEnumerator* enumerator,
                     IFileLocations* locations)
    : m_strFileName(DefaultFileName(type, locations)), m_type(type) {
    Initialize(context, enumerator);
    // Only this constructor gives the categories a type and a file location; the one that takes a
    // file name leaves them unset.
    m_categories.SetResourceType(EResourceTypes(type), locations);
}

CCacheMgr::CCacheMgr(ECacheTypes type, ICommandExecutionContext* context, ICacheableObjectEnumerator* enumerator,
                     const WCHAR* fileName)
    : m_strFileName(fileName ? fileName : u""), m_type(type) {
    Initialize(context, enumerator);
}

void CCacheMgr::Initialize(ICommandExecutionContext* context, ICacheableObjectEnumerator* enumerator) {
    m_context = context;
    m_enumerator = enumerator;
    // Until a listing is started both cursors stand at the end, so GetNext returns false at once.
    ExhaustCursors();
}

CCacheMgr::~CCacheMgr() {
    // Thumbnails the host still holds must stop pointing into the file first.
    CloseInput(false).Take();
    Forget();
}

void CCacheMgr::Forget() {
    // Both indexes go before the entries they point to. The cursors are reset last, as clearing
    // the list and the index leaves their old positions unusable.
    m_nameIndex.clear();
    m_positionIndex.clear();
    m_bIndexValid = false;
    m_entries.clear();
    ExhaustCursors();
    m_bDirty = m_bLoaded = false;
}

void CCacheMgr::ExhaustCursors() {
    m_listCursor = m_entries.end();
    m_nameCursor = m_nameIndex.end();
}

CString CCacheMgr::DefaultFileName(ECacheTypes type, IFileLocations* locations) {
    CString path;
    if (!locations || type < 0 || type > kLastCacheType) return path;
    locations->GetFullPath(kCacheFileLocationKind, CString(kDefaultFiles[type]), path, nullptr).Take();
    return path;
}

CString CCacheMgr::GetTitle(ECacheTypes type) {
    CString title;
    // Types 0 to 16 load strings 21491 to 21507; the others get an empty title.
    if (type < 0 || type > kLastTitledType) return title;
    CQiroResourceManager resources(u"NexaFileUtil");
    title.LoadString(kFirstTitleString + UINT(type));
    return title;
}

CErrorAutoThrow CCacheMgr::Add(ICacheableObjectSource* source, ICacheableObject* object, bool transient,
                               bool excluded) {
    if (!source || !object) return 101;
    SE entry;
    entry.transient = transient;
    entry.excluded = excluded;
    entry.Hold(source, object);
    // Counted on from the last entry, not from the list's size, so numbers stay unique and rising:
    // after an entry numbered 7 comes 8, however many are left. The name index needs this to tell
    // equal names apart.
    entry.index = m_entries.empty() ? 0 : m_entries.back().index + 1;
    m_entries.push_back(entry);
    // The entry is complete by now, as its key and number decide its place in the name index. An
    // excluded entry stays in the list but never appears in a listing, so the position index
    // remains right without a rebuild.
    if (!excluded) {
        m_nameIndex.insert(std::prev(m_entries.end()));
        InvalidateIndexes();
    }
    // Transient entries alone do not mark the cache as changed.
    if (!transient) m_bDirty = true;
    return 0;
}

CErrorAutoThrow CCacheMgr::Unload() {
    CloseInput(false).Take();
    Forget();
    return 0;
}

void CCacheMgr::AutoReportDuplicates(bool on) {
    m_bAutoReport = on;
    if (on) ReportDuplicates();
}

void CCacheMgr::GetEnumerator(ICacheableObjectEnumerator** out) {
    if (!out) return;
    *out = m_enumerator;
    // The caller receives its own reference and has to release it.
    if (*out) (*out)->AddRef();
}

bool CCacheMgr::IsFolderIncluded(const CString& folder) { return m_enumerator && m_enumerator->IsFolderIncluded(folder); }

bool CCacheMgr::CategoryMatches(const CString& category, const SE& entry) {
    if (category.IsEmpty()) return false;
    // The categories assigned to the object are asked first. If they do not match, or the object
    // cannot give its strings, the source's default category decides, ignoring case.
    if (entry.object) {
        CString a, b, c;
        if (!entry.object->GetCategoryStrings(entry.source, a, b, c).IsError() &&
            m_categories.HasCategory(a, b, c, category))
            return true;
    }
    return entry.source && entry.source->GetDefaultCategory(m_enumerator).CompareNoCase(category) == 0;
}

// ---------------------------------------------------------------------------
// Searches and listings.

CCacheMgr::ItSE CCacheMgr::FindByName(const CString& name) { return FindByKey(cachetext::SortKey(name)); }

CCacheMgr::ItSE CCacheMgr::FindByKey(const std::string& sortKey) {
    SE low, high;
    low.sortKey = high.sortKey = sortKey;
    low.index = 0;
    high.index = 0x7FFFFFFF;
    // The index compares list iterators, so the two search bounds have to be entries of a list
    // themselves. With the lowest and highest numbers they enclose the entries that have this key.
    EntryList keys;
    keys.push_back(low);
    keys.push_back(high);
    auto first = m_nameIndex.lower_bound(keys.begin());
    auto last = m_nameIndex.upper_bound(std::prev(keys.end()));
    for (; first != last; ++first) {
        ItSE entry = *first;
        // The first usable entry wins. If equal names have the numbers 3 and 8 and the object of 3
        // is not cached, 8 is the result.
        if (!entry->excluded && entry->object && entry->object->IsCached()) return entry;
    }
    return m_entries.end();
}

bool CCacheMgr::IsListed(ItSE entry) {
    if (entry->excluded) return false;
    // When only unique names are wanted, an entry is listed if it is the one a search by its name
    // would return. Later duplicates drop out, and so does a name with no cached object.
    return !m_bUniqueOnly || FindByKey(entry->sortKey) == entry;
}

CErrorAutoThrow CCacheMgr::GetFirst(bool byName) { return GetFirstCachedItem(CString(), byName, false); }

CErrorAutoThrow CCacheMgr::GetFirstCachedItem(const CString& category, bool byName, bool allItems) {
    // m_bUniqueOnly is the opposite of allItems, so the two being equal means that the mode
    // changes. Positions counted in the old mode would then be wrong.
    if (byName != m_bByName || allItems == m_bUniqueOnly) InvalidateIndexes();
    m_bByName = byName;
    m_bUniqueOnly = !allItems;
    m_category = category;
    m_listCursor = m_entries.begin();
    m_nameCursor = m_nameIndex.begin();
    return 0;
}

namespace {

void HandOut(ICacheableObjectSource* source, ICacheableObject* object, const CString& name,
             ICacheableObjectSource** outSource, ICacheableObject** outObject, CString* outName) {
    // Each output may be null when the caller does not want it. The pointers handed out carry a
    // reference that the caller must release.
    if (outSource) {
        *outSource = source;
        if (source) source->AddRef();
    }
    if (outObject) {
        *outObject = object;
        if (object) object->AddRef();
    }
    if (outName) *outName = name;
}

}  // namespace

bool CCacheMgr::GetNext(ICacheableObjectSource** source, ICacheableObject** object, CString* name) {
    for (;;) {
        ItSE entry;
        if (m_bByName) {
            if (m_nameCursor == m_nameIndex.end()) return false;
            // The cursor moves on before the entry is tested, so a skipped entry is not met again
            // on the next round.
            entry = *m_nameCursor++;
        } else {
            if (m_listCursor == m_entries.end()) return false;
            entry = m_listCursor++;
        }
        if (!IsListed(entry)) continue;
        HandOut(entry->source, entry->object, entry->name, source, object, name);
        return true;
    }
}

int CCacheMgr::GetItemCount() {
    if (m_bIndexValid) return int(m_positionIndex.size());
    int count = 0;
    for (const SE& entry : m_entries)
        if (!entry.excluded && entry.object && entry.object->IsCached()) ++count;
    return count;
}

void CCacheMgr::InvalidateIndexes() {
    if (!m_bIndexValid) return;
    m_positionIndex.clear();
    m_positionIndex.shrink_to_fit();
    m_bIndexValid = false;
}

void CCacheMgr::RefreshIndexes(const CString& category, bool byName, bool allItems) {
    if (byName != m_bByName || allItems == m_bUniqueOnly) InvalidateIndexes();
    if (m_bIndexValid) return;
    // Only a first guess at the size; the vector still grows if the listing turns out longer.
    m_positionIndex.reserve(size_t(GetItemCount()));
    // The rebuild walks with the same cursors as GetNext and leaves the one it used at the end. A
    // caller that is stepping through a listing has to start it again after a rebuild.
    GetFirstCachedItem(category, byName, allItems).Take();
    for (;;) {
        ItSE entry;
        if (m_bByName) {
            if (m_nameCursor == m_nameIndex.end()) break;
            entry = *m_nameCursor++;
        } else {
            if (m_listCursor == m_entries.end()) break;
            entry = m_listCursor++;
        }
        if (IsListed(entry)) m_positionIndex.push_back(entry);
    }
    m_bIndexValid = true;
}

CErrorAutoThrow CCacheMgr::GetByIndex(int index, ICacheableObjectSource** source, ICacheableObject** object,
                                      const CString& category, CString* name, bool byName, bool allItems) {
    RefreshIndexes(category, byName, allItems);
    // The cast turns a negative index into a very large number, -1 into 4294967295, so one
    // comparison refuses both ends of the range.
    if (unsigned(index) >= m_positionIndex.size()) return 101;
    const ItSE entry = m_positionIndex[size_t(index)];
    HandOut(entry->source, entry->object, entry->name, source, object, name);
    return 0;
}

CErrorAutoThrow CCacheMgr::GetByIndex(int index, ICacheableObjectSource** source, ICacheableObject** object,
                                      bool byName, CString* name) {
    return GetByIndex(index, source, object, CString(), name, byName, false);
}

CErrorAutoThrow CCacheMgr::GetSourceNameByIndex(int index, CString& path, bool byName, bool allItems) {
    RefreshIndexes(CString(), byName, allItems);
    if (unsigned(index) >= m_positionIndex.size()) return 101;
    path = m_positionIndex[size_t(index)]->sourceName;
    return 0;
}

CErrorAutoThrow CCacheMgr::Find(const CString& name, const CString&, ICacheableObjectSource** source,
                                ICacheableObject** object) {
    // The second parameter has no name and plays no part: the search goes by name alone.
    const ItSE entry = FindByName(name);
    if (entry == m_entries.end()) return 106;
    HandOut(entry->source, entry->object, entry->name, source, object, nullptr);
    return 0;
}

CErrorAutoThrow CCacheMgr::Find(const CString& name, ICacheableObjectSource** source, ICacheableObject** object) {
    return Find(name, CString(), source, object);
}

int CCacheMgr::FindIndex(const CString& name, const CString& category, bool byName, bool allItems) {
    RefreshIndexes(category, byName, allItems);
    // The search gives the first cached entry of that name, and its place in the current listing
    // is then found by comparing iterators. The result is -1 if the name is unknown or its entry
    // is not listed.
    const ItSE entry = FindByName(name);
    if (entry == m_entries.end()) return -1;
    for (size_t i = 0; i < m_positionIndex.size(); ++i)
        if (m_positionIndex[i] == entry) return int(i);
    return -1;
}

int CCacheMgr::FindIndex(const CString& name, bool byName) { return FindIndex(name, CString(), byName, false); }

bool CCacheMgr::IsFileDuplicate(const CString& name) { return FindByName(name) != m_entries.end(); }

void CCacheMgr::RebuildNameIndex(CStatusControl* status) {
    m_nameIndex.clear();
    // Clearing the index invalidates the cursor into it, so a listing by name has to be started
    // again afterwards.
    m_nameCursor = m_nameIndex.end();
    for (ItSE entry = m_entries.begin(); entry != m_entries.end(); ++entry) {
        if (!entry->excluded) m_nameIndex.insert(entry);
        // Progress counts excluded entries too, so the total to expect is the length of the list.
        if (status) status->IncrementProgress();
    }
}
