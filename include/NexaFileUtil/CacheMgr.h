// The thumbnail cache of one resource library: its entries, listings and
// searches by name, its cache file (loaded by mapping it, so thumbnails point
// straight into it), the refresh against the library's files, the making of
// missing thumbnails, and the report of names that occur more than once.
#pragma once
#include <list>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include "CacheInterfaces.h"
#include "CategoryMgr.h"
#include "CommandExecutionContext.h"
#include "FileLocations.h"
#include "NexaMemory.h"
#include "afxwin.h"
#include "atlbase.h"

// Each cached object is one node of a linked list, and the name index and the position index store
// iterators into that list instead of copies. A change to the list therefore has to be followed
// through in both indexes before the next search or listing. GetFirst or GetFirstCachedItem starts
// a walk and GetNext continues it, with the place kept in the manager itself, so one manager
// carries one walk at a time. Thumbnails that came from the cache file can point into its loaded
// bytes, which ties the entries to the life of that mapping or buffer.
class CStatusControl;

// Callers holding this interface can list, walk and update a cache, but loading, saving, adding
// and searching by name are declared only on CCacheMgr.
class NEXAFILEUTIL_API VCacheMgr {
public:
    virtual int GetItemCount() = 0;
    virtual CErrorAutoThrow GetByIndex(int index, ICacheableObjectSource** source, ICacheableObject** object,
                                       const CString& category, CString* name, bool byName, bool allItems) = 0;
    virtual CErrorAutoThrow GetByIndex(int index, ICacheableObjectSource** source, ICacheableObject** object,
                                       bool byName, CString* name) = 0;
    virtual CErrorAutoThrow GetSourceNameByIndex(int index, CString& path, bool byName, bool allItems) = 0;
    virtual CErrorAutoThrow GetFirst(bool byName) = 0;
    virtual CErrorAutoThrow GetFirstCachedItem(const CString& category, bool byName, bool allItems) = 0;
    virtual bool GetNext(ICacheableObjectSource** source, ICacheableObject** object, CString* name) = 0;
    virtual CErrorAutoThrow Update(CStatusControl* status) = 0;
    virtual bool IsFolderIncluded(const CString& folder) = 0;
    virtual void GetEnumerator(ICacheableObjectEnumerator** out) = 0;
    virtual CCategoryMgr* GetCategoryMgr() = 0;
    virtual CString GetTitle() = 0;
    virtual ~VCacheMgr() = default;
};

class NEXAFILEUTIL_API CCacheMgr : public VCacheMgr {
public:
    // The values run without a gap from 0 to 19, the same range the category database uses for its
    // resource types. The two reserved names occupy 17 and 18, which keeps eZelvo at 19; a name
    // inserted in the middle would shift the value of each one after it.
    enum ECacheTypes : int {
        eVornels = 0,
        ePatterns,
        eTextures,
        eGradients,
        eBrushes,
        eFrames,
        eShapes,
        eStyledLines,
        eSwatches,
        eSelections,
        eMasks,
        eEnvironmentMaps,
        eBumpMaps,
        eDeformationMaps,
        ePalettes,
        eDisplacementMaps,
        eMixerPages,
        eReserved17,
        eReserved18,
        eZelvo,
    };

    // The identifier the cache file begins with (15 characters, no zero
    // written).
    static const WCHAR sm_szCacheFileIDString[16];

    // The two constructors differ only in their last parameter, and both take a pointer there, so
    // a bare nullptr is ambiguous and does not compile; it needs a cast to one of the two types.
    CCacheMgr(ECacheTypes type, ICommandExecutionContext* context, ICacheableObjectEnumerator* enumerator,
              IFileLocations* locations);
    CCacheMgr(ECacheTypes type, ICommandExecutionContext* context, ICacheableObjectEnumerator* enumerator,
              const WCHAR* fileName);
    ~CCacheMgr() override;
    // A member-by-member copy would hold iterators into the other manager's list and share its raw
    // mapping handle and view, so copying is ruled out.
    CCacheMgr(const CCacheMgr&) = delete;
    CCacheMgr& operator=(const CCacheMgr&) = delete;

    static CString DefaultFileName(ECacheTypes type, IFileLocations* locations);
    static CString GetTitle(ECacheTypes type);

    // Listings, positions and searches.
    int GetItemCount() override;
    CErrorAutoThrow GetByIndex(int index, ICacheableObjectSource** source, ICacheableObject** object,
                               const CString& category, CString* name, bool byName, bool allItems) override;
    CErrorAutoThrow GetByIndex(int index, ICacheableObjectSource** source, ICacheableObject** object, bool byName,
                               CString* name) override;
    CErrorAutoThrow GetSourceNameByIndex(int index, CString& path, bool byName, bool allItems) override;
    CErrorAutoThrow GetFirst(bool byName) override;
    CErrorAutoThrow GetFirstCachedItem(const CString& category, bool byName, bool allItems) override;
    bool GetNext(ICacheableObjectSource** source, ICacheableObject** object, CString* name) override;
    CErrorAutoThrow Find(const CString& name, const CString& category, ICacheableObjectSource** source,
                         ICacheableObject** object);
    CErrorAutoThrow Find(const CString& name, ICacheableObjectSource** source, ICacheableObject** object);
    int FindIndex(const CString& name, const CString& category, bool byName, bool allItems);
    int FindIndex(const CString& name, bool byName);
    bool IsFileDuplicate(const CString& name);

    // Entries.
    CErrorAutoThrow Add(ICacheableObjectSource* source, ICacheableObject* object, bool transient, bool excluded);
    CErrorAutoThrow Unload();
    bool IsDirty() const { return m_bDirty; }
    // Sets the flag to the given value, so passing false marks the cache as unchanged.
    void MakeDirty(bool dirty) { m_bDirty = dirty; }
    bool IsLoaded() const { return m_bLoaded; }

    // The cache file.
    CErrorAutoThrow Load(CStatusControl* status);
    CErrorAutoThrow Save(CStatusControl* status);
    const CString& GetFileName() const { return m_strFileName; }

    // Keeping step with the library's files.
    CErrorAutoThrow Update(CStatusControl* status) override;
    CErrorAutoThrow Refresh(CStatusControl* status, bool makeThumbnails);
    CErrorAutoThrow Cache(CStatusControl* status);

    // The duplicate report.
    void ReportDuplicates();
    void AutoReportDuplicates(bool on);
    // Hands out the manager's own list by reference: it changes with the manager and must not be
    // kept beyond it.
    const std::vector<std::pair<CString, CString>>& GetPendingDuplicates() const { return m_duplicates; }

    bool IsFolderIncluded(const CString& folder) override;
    void GetEnumerator(ICacheableObjectEnumerator** out) override;
    // Points at a member of this object, so the caller must not delete it or use it after the
    // manager is gone.
    CCategoryMgr* GetCategoryMgr() override { return &m_categories; }
    CString GetTitle() override { return GetTitle(m_type); }
    ECacheTypes GetType() const { return m_type; }

private:
    // One resource object in the cache.
    struct SE {
        BYTE transient = 0;
        BYTE excluded = 0;
        BYTE attached = 0;
        BYTE failed = 0;
        BYTE reported = 0;
        // Refresh's own mark of the old entries it has dealt with.
        BYTE dealt = 0;
        // Cache has tried this entry's object (made, failed or empty).
        BYTE attempted = 0;
        // The name and its sortKey have to change together, which is what SetName is for. An entry
        // already in the name index must be taken out first, since a multiset does not sort again
        // when a key changes in place.
        CString name;
        // The name's sort key (the user's locale, ignoring case).
        std::string sortKey;
        CString sourceName;
        CComPtr<ICacheableObjectSource> source;
        CComPtr<ICacheableObject> object;
        // Starts at -1 and settles the order between equal names: of two entries named alike with
        // indexes 3 and 7, the one with 3 comes first. It must not change while the entry is in
        // the name index.
        int index = -1;

        void SetName(const CString& text);
        // The source and object with a reference each, and their names.
        void Hold(ICacheableObjectSource* from, ICacheableObject* made);
    };
    using EntryList = std::list<SE>;
    using ItSE = EntryList::iterator;
    // Names in the user's locale ignoring case, then the index.
    struct CN {
        bool operator()(const ItSE& a, const ItSE& b) const;
    };
    using NameIndex = std::multiset<ItSE, CN>;

    void Initialize(ICommandExecutionContext* context, ICacheableObjectEnumerator* enumerator);
    void Forget();
    ItSE FindByName(const CString& name);
    ItSE FindByKey(const std::string& sortKey);
    bool IsListed(ItSE entry);
    void RefreshIndexes(const CString& category, bool byName, bool allItems);
    void InvalidateIndexes();
    void RebuildNameIndex(CStatusControl* status);
    void ExhaustCursors();
    // Thumbnails attached to the file's bytes have to be detached before those bytes go away, or
    // their pixel pointers would dangle.
    CErrorAutoThrow CloseInput(bool copy);
    CErrorAutoThrow BringFileIntoMemory(CStatusControl* status);
    CErrorAutoThrow ReadRecords(CStatusControl* status);
    CErrorAutoThrow WriteFile(CFile& file, CStatusControl* status);
    bool IsWritten(const SE& entry) const;
    void CollectDuplicates();
    bool ReportIsAllowed();
    bool CategoryMatches(const CString& category, const SE& entry);
    // Compares through pointers, so entries can be put in source order without moving list nodes
    // or disturbing the iterators held elsewhere.
    static bool SourceLessThan(const SE* a, const SE* b);

    CString m_strFileName;
    ECacheTypes m_type;
    CComPtr<ICacheableObjectEnumerator> m_enumerator;
    CCategoryMgr m_categories;
    // A list, because its iterators stay valid while other entries are added or erased; a vector
    // would invalidate those held by the indexes and cursors whenever it grew.
    EntryList m_entries;
    // A multiset keeps entries with the same name instead of dropping the later one, and places
    // them next to each other.
    NameIndex m_nameIndex;
    std::vector<ItSE> m_positionIndex;
    bool m_bIndexValid = false;
    bool m_bAutoReport = true;
    std::vector<std::pair<CString, CString>> m_duplicates;
    // Milliseconds on the monotonic clock when the last update completed.
    ULONGLONG m_lastUpdate = 0;
    bool m_bUpdated = false;
    CComPtr<ICommandExecutionContext> m_context;
    bool m_bByName = true;
    bool m_bUniqueOnly = true;
    CString m_category;
    // This cursor and m_nameCursor refer to nothing until assigned, so neither may be advanced or
    // read before that. Erasing the entry under a cursor invalidates it.
    ItSE m_listCursor;
    NameIndex::iterator m_nameCursor;
    bool m_bDirty = false;
    bool m_bLoaded = false;
    CFile m_inputFile;
    // The mapping handle and m_view are raw values that no destructor releases, so they need an
    // explicit close and unmap.
    HANDLE m_mapping = nullptr;
    const void* m_view = nullptr;
    // Members are destroyed in reverse order, so this block goes before m_entries does. Entries
    // attached to loaded bytes therefore have to be let go or detached earlier, not left to the
    // implicit cleanup.
    QMMBlock m_block;
    BYTE* m_pData = nullptr;
    ULONGLONG m_dataLength = 0;
};
