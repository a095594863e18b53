// The host's application hook: the profile kept in a file, helper files in
// a helpers folder, the office import filters in a filters folder, and the
// byte table and palette block of 8-bit thumbnails. CRecordingAppHook also
// keeps every call, for tests that watch what the module asks.
#pragma once
#include <string>
#include <vector>
#include "FileFmtAppHook.h"
#include "ProfileStore.h"

class CHostAppHook : public vcFileFmtAppHook {
public:
    // An empty profile path keeps the profile in memory.
    explicit CHostAppHook(std::string profilePath = {}, CString helperFolder = CString(),
                          CString filterFolder = CString());
    ~CHostAppHook() override;
    CHostAppHook(const CHostAppHook&) = delete;
    CHostAppHook& operator=(const CHostAppHook&) = delete;

    CErrorAutoThrow GetHelperFilePath(WCHAR* buffer, const WCHAR* fileName, UINT bufferSize) override;
    CString GetProfileString(const WCHAR* section, const WCHAR* entry, const WCHAR* defaultText) override;
    CErrorAutoThrow WriteProfileString(const WCHAR* section, const WCHAR* entry, const WCHAR* text) override;
    CErrorAutoThrow GetThumbnailPalette(IBinAccessor** palette) override;
    CErrorAutoThrow GetThumbnailTable(BYTE** table) override;
    CString GetImportFilterFolder() override { return m_filterFolder; }
    CErrorAutoThrow ReservedHostOperation() override { return QERR::NotSupported; }
    int GetProfileInt(const WCHAR* section, const WCHAR* entry, int defaultValue) override;
    CErrorAutoThrow WriteProfileInt(const WCHAR* section, const WCHAR* entry, int value) override;

    CProfileStore& Profile() { return m_profile; }

private:
    CProfileStore m_profile;
    CString m_helperFolder;
    CString m_filterFolder;
    BYTE m_thumbnailTable[256 * 256] = {};
};

struct SProfileCall {
    enum EKind { GetString, WriteString, GetInt, WriteInt, ThumbnailTable, ThumbnailPalette, HelperPath };
    EKind kind;
    CString section;
    CString entry;
    // The default offered to a read, or the value written.
    CString value;
};

class CRecordingAppHook final : public CHostAppHook {
public:
    CRecordingAppHook() = default;

    CErrorAutoThrow GetHelperFilePath(WCHAR* buffer, const WCHAR* fileName, UINT bufferSize) override;
    CString GetProfileString(const WCHAR* section, const WCHAR* entry, const WCHAR* defaultText) override;
    CErrorAutoThrow WriteProfileString(const WCHAR* section, const WCHAR* entry, const WCHAR* text) override;
    CErrorAutoThrow GetThumbnailPalette(IBinAccessor** palette) override;
    CErrorAutoThrow GetThumbnailTable(BYTE** table) override;
    int GetProfileInt(const WCHAR* section, const WCHAR* entry, int defaultValue) override;
    CErrorAutoThrow WriteProfileInt(const WCHAR* section, const WCHAR* entry, int value) override;

    const std::vector<SProfileCall>& Calls() const { return m_calls; }
    void ClearCalls() { m_calls.clear(); }
    // What the thumbnail table request answers (0: the table is handed out).
    void SetThumbnailTableResult(QiroErrorCode code) { m_tableResult = code; }

private:
    void Record(SProfileCall::EKind kind, const WCHAR* section, const WCHAR* entry, const CString& value);

    std::vector<SProfileCall> m_calls;
    QiroErrorCode m_tableResult = QERR::Success;
};
