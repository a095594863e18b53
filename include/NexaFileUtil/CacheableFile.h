// The file sources of the thumbnail cache: a resource file with its path and
// last-write time, and its thumbnail variant, which yields one thumbnail
// object per GetFirst on its enumerator's thumbnail parameters.
#pragma once
#include "CacheInterfaces.h"
#include "CommandExecutionContext.h"
#include "IFileUtility.h"
#include "atlbase.h"

NEXA_DECLARE_IID(VCacheableFile, "{134F70CE-BD41-4C7D-B96C-09473448ADD8}");
NEXA_DECLARE_IID(CCacheableThumbnailFile, "{9DAF851F-8A79-4B89-8DCC-C83FEAB6418F}");

// Splits at the last backslash: the folder before it, the name after it
// (no backslash: an empty folder and the whole path).
NEXAFILEUTIL_API void CategoryIDFromFilename(const CString& path, CString& folder, CString& name);

// The thumbnail parameters an enumerator hands its thumbnail files.
struct SCacheableThumbParams {
    CComPtr<IFileUtility> fileUtility;
    CComPtr<ICommandExecutionContext> executionContext;
    int height = 0;
    int width = 0;
};

class NEXAFILEUTIL_API VCacheableFile : public TUnknownImpl<VCacheableFile, ICacheableObjectSource> {
    NEXA_BEGIN_INTERFACE_TABLE(VCacheableFile)
        NEXA_INTERFACE_ENTRY(IID_ICacheableObjectSource, ICacheableObjectSource)
        NEXA_INTERFACE_ENTRY(IID_VCacheableFile, VCacheableFile)
    NEXA_END_INTERFACE_TABLE()

public:
    VCacheableFile() noexcept;
    VCacheableFile(const CString& path, FILETIME lastWrite);

    bool IsNewerThan(const ICacheableObjectSource* other) const override;
    void GetSourceName(CString& out) const override { out = m_path; }
    CErrorAutoThrow SerializeOutSource(CFile* file) const override;
    CString GetDefaultCategory(ICacheableObjectEnumerator* enumerator) override;
    // Reads the source record; 216 when the path or the time is missing.
    virtual CErrorAutoThrow SerializeInSource(CFile* file);

    // The file-name part without its extension.
    CString GetFileNamePart() const;
    // The path up to and including its last backslash.
    CString GetFolderPart() const { return m_path.Left(m_path.ReverseFind(u'\\') + 1); }
    FILETIME GetLastWriteTime() const noexcept { return m_lastWrite; }

protected:
    CString m_path;
    FILETIME m_lastWrite;
};

class NEXAFILEUTIL_API CCacheableThumbnailFile : public VCacheableFile {
    NEXA_BEGIN_INTERFACE_TABLE(CCacheableThumbnailFile)
        NEXA_INTERFACE_ENTRY(IID_ICacheableObjectSource, ICacheableObjectSource)
        NEXA_INTERFACE_ENTRY(IID_VCacheableFile, VCacheableFile)
        NEXA_INTERFACE_ENTRY(IID_CCacheableThumbnailFile, CCacheableThumbnailFile)
    NEXA_END_INTERFACE_TABLE()

public:
    CCacheableThumbnailFile() noexcept;
    // `enumerator` owns `params`; the file keeps a reference to it so the
    // parameters outlive every file that points at them.
    CCacheableThumbnailFile(SCacheableThumbParams* params, ICacheableObjectEnumerator* enumerator);
    CCacheableThumbnailFile(const CCacheableThumbnailFile&) = default;
    CCacheableThumbnailFile& operator=(const CCacheableThumbnailFile&) = default;

    const _SInterfaceEntry* GetInterfaceTable() const override { return GetClassInterfaceTable(); }
    void* GetThis() override { return this; }

    CErrorAutoThrow GetFirst(ICacheableObjectEnumerator* enumerator) override;
    bool GetNext(ICacheableObjectEnumerator* enumerator, ICacheableObject** out) override;

    void SetFile(const CString& path, FILETIME lastWrite) {
        m_path = path;
        m_lastWrite = lastWrite;
    }
    const SCacheableThumbParams* GetThumbParams() const noexcept { return m_params; }

private:
    SCacheableThumbParams* m_params;
    CComPtr<ICacheableObjectEnumerator> m_enumerator;
    bool m_firstObjectPending;
};
