// The thumbnail object of a resource file: made through the file utility's
// thumbnail request, written to and read from the cache file, and attached
// to pixels inside a loaded cache file without copying them.
#pragma once
#include "CacheInterfaces.h"
#include "QRowIterator.h"
#include "atlbase.h"

struct SImageInfo;
class CCacheableThumbnailFile;

NEXA_DECLARE_IID(CCacheableThumbnail, "{4E207AC0-F804-40A2-8E88-707392622283}");

class NEXAFILEUTIL_API CCacheableThumbnail : public TUnknownImpl<CCacheableThumbnail, ICacheableThumbnail> {
    NEXA_BEGIN_INTERFACE_TABLE(CCacheableThumbnail)
        NEXA_INTERFACE_ENTRY(IID_ICacheableObject, ICacheableThumbnail)
        NEXA_INTERFACE_ENTRY(IID_ICacheableThumbnail, ICacheableThumbnail)
        NEXA_INTERFACE_ENTRY(IID_CCacheableThumbnail, CCacheableThumbnail)
    NEXA_END_INTERFACE_TABLE()

public:
    CCacheableThumbnail() noexcept;
    explicit CCacheableThumbnail(CCacheableThumbnailFile* owner);
    CCacheableThumbnail(const CCacheableThumbnail& other);
    CCacheableThumbnail& operator=(const CCacheableThumbnail& other);
    ~CCacheableThumbnail() override;

    void GetName(CString& out) const override;
    CErrorAutoThrow Cache(CStatusControl* status) override;
    bool IsCached() override { return m_thumbnail.IsAttached(); }
    CErrorAutoThrow SerializeOut(CFile* file) const override;
    CErrorAutoThrow GetBlobSize(int& out) const override;
    CErrorAutoThrow GetBlob(void** out) const override;
    CErrorAutoThrow AttachBlob(void* data, int size) override;
    CErrorAutoThrow DetachBlob(bool copy) override;
    CErrorAutoThrow GetCategoryStrings(ICacheableObjectSource* source, CString& a, CString& b, CString& c) override;
    CErrorAutoThrow GetThumbnail(const CRowIterator** out) override;
    CErrorAutoThrow GetThumbnail(CRowIterator& out) override;

    // Reads the object record; a record that fails the checks gives 216
    // and leaves the thumbnail empty.
    CErrorAutoThrow SerializeInObj(CFile* file);

protected:
    virtual CErrorAutoThrow SaveImageInformation(SImageInfo* info);
    virtual CErrorAutoThrow ProcessUnknownTag(CFile* file, int tag, DWORD length);

private:
    void ReleaseRaster() noexcept;
    bool TileIsValid() const noexcept;

    CComPtr<CCacheableThumbnailFile> m_owner;
    CRowIteratorBands m_thumbnail;
    STile m_tile;
};
