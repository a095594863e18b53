// The file enumerators of the thumbnail cache: the files of one library's
// folders from the host's file locations, filtered by extension, with the
// disabled folders and default categories of those folders; the thumbnail
// variant makes thumbnail files and objects and reads them back from the
// cache file.
#pragma once
#include <map>
#include <set>
#include <utility>
#include <vector>
#include "CacheableFile.h"
#include "FileLocations.h"

// The base class gathers paths and write times into a list and steps through it with a cursor,
// leaving the kind of source object to the virtual MakeFileSource. The thumbnail class supplies
// that factory, the readers for cached records and the function that makes a thumbnail. Locations
// and extensions have to be set before GetFirst, and GetFirst has to come before GetNext. The
// thumbnail settings live once in the enumerator and are shared by the files it makes.
NEXA_DECLARE_IID(VCacheableFileEnumerator, "{DCAA2909-8F6C-4C09-9CB0-327696ACB213}");
NEXA_DECLARE_IID(CCacheableThumbnailEnumerator, "{A581D210-8AC1-4CA4-A83B-0F37A6BD39B3}");

class NEXAFILEUTIL_API VCacheableFileEnumerator
    : public TUnknownImpl<VCacheableFileEnumerator, ICacheableObjectEnumerator> {
    NEXA_BEGIN_INTERFACE_TABLE(VCacheableFileEnumerator)
        NEXA_INTERFACE_ENTRY(IID_ICacheableObjectEnumerator, ICacheableObjectEnumerator)
        NEXA_INTERFACE_ENTRY(IID_VCacheableFileEnumerator, VCacheableFileEnumerator)
    NEXA_END_INTERFACE_TABLE()

public:
    // m_state, m_cursor and m_type have no initializers in the class, so this constructor has to
    // set them.
    VCacheableFileEnumerator();
    VCacheableFileEnumerator(const VCacheableFileEnumerator&) = default;
    VCacheableFileEnumerator& operator=(const VCacheableFileEnumerator&) = default;

    CErrorAutoThrow GetFirst() override;
    bool GetNext(ICacheableObjectSource** out) override;
    bool IsDisabled(ICacheableObjectSource* source) override;
    bool IsFolderIncluded(const CString& folder) override;

    virtual CErrorAutoThrow MakeFileSource(const CString& path, FILETIME lastWrite, VCacheableFile** out) = 0;
    virtual void SetFileLocations(IFileLocations* locations, EFileLocationsType type);

    void AddExtension(LPCWSTR extension);
    void AddExtensions(LPCWSTR* extensions, int count);
    // Empties the filter only; files already gathered in m_files stay there.
    void ClearExtensionList() { m_extensions.clear(); }
    CString GetDefaultCategoryForFolder(const CString& folder) const;

private:
    // Compare respects case, so despite its name this order keeps "Art" and "ART" as two separate
    // keys. A folder has to be looked up in the spelling it was stored with.
    struct SCaseLess {
        bool operator()(const CString& a, const CString& b) const { return a.Compare(b) < 0; }
    };
    struct SLocaleNoCaseLess {
        bool operator()(const CString& a, const CString& b) const;
    };

    BYTE m_state;
    CComPtr<IFileLocations> m_locations;
    // Holds plain paths and times, not file objects. Thumbnail files keep a reference to their
    // enumerator, so storing them here would form a cycle that never frees either side.
    std::vector<std::pair<CString, FILETIME>> m_files;
    // A position instead of an iterator, so it stays correct when the vector reallocates and when
    // the enumerator is copied.
    size_t m_cursor;
    std::set<CString, SCaseLess> m_disabledFolders;
    EFileLocationsType m_type;
    std::map<CString, CString, SCaseLess> m_folderCategories;
    std::set<CString, SLocaleNoCaseLess> m_extensions;
};

class NEXAFILEUTIL_API CCacheableThumbnailEnumerator : public VCacheableFileEnumerator {
    NEXA_BEGIN_INTERFACE_TABLE(CCacheableThumbnailEnumerator)
        NEXA_INTERFACE_ENTRY(IID_ICacheableObjectEnumerator, ICacheableObjectEnumerator)
        NEXA_INTERFACE_ENTRY(IID_VCacheableFileEnumerator, VCacheableFileEnumerator)
        NEXA_INTERFACE_ENTRY(IID_CCacheableThumbnailEnumerator, CCacheableThumbnailEnumerator)
    NEXA_END_INTERFACE_TABLE()

public:
    // A plain function pointer carries no state of its own; the function finds the size and the
    // file utility through the file's GetThumbParams.
    typedef CErrorAutoThrow (*PFN_MakeObject)(CCacheableThumbnailFile* file, ICacheableObject** out);

    CCacheableThumbnailEnumerator();
    CCacheableThumbnailEnumerator(const CCacheableThumbnailEnumerator&) = default;
    CCacheableThumbnailEnumerator& operator=(const CCacheableThumbnailEnumerator&) = default;

    // This override and GetThis belong together: the table describes this class, so the pointer
    // that goes with it must be to this class too.
    const _SInterfaceEntry* GetInterfaceTable() const override { return GetClassInterfaceTable(); }
    void* GetThis() override { return this; }

    CErrorAutoThrow SerializeInSource(CFile* file, ICacheableObjectSource** out) override;
    // Takes the source as an argument, so SerializeInSource has to have read that source first.
    CErrorAutoThrow SerializeInObj(CFile* file, ICacheableObjectSource* source, ICacheableObject** out) override;
    CErrorAutoThrow MakeFileSource(const CString& path, FILETIME lastWrite, VCacheableFile** out) override;

    virtual void SetFileUtility(IFileUtility* fileUtility);
    virtual void SetExecutionContext(ICommandExecutionContext* context);
    // The first value is the thumbnail's height, the second its width.
    void SetThumbSize(int height, int width);
    const SCacheableThumbParams& GetThumbParams() const noexcept { return m_params; }
    // Calls through m_makeObject without a test, so the pointer must be set before the first
    // thumbnail is made.
    CErrorAutoThrow MakeObject(CCacheableThumbnailFile* file, ICacheableObject** out) const { return m_makeObject(file, out); }

    static CErrorAutoThrow DefaultMakeThumbnailObj(CCacheableThumbnailFile* file, ICacheableObject** out);

protected:
    PFN_MakeObject m_makeObject;

private:
    // Thumbnail files point here and hold a reference to this enumerator.
    CCacheableThumbnailFile* NewThumbnailFile();
    // Files point at this block instead of copying it, so a later SetThumbSize also reaches files
    // made earlier. A copied enumerator has its own block, while existing files stay with the
    // original's.
    SCacheableThumbParams m_params;
};
