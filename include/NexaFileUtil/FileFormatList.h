// CFileFormatList: the format list over its table block: adding and
// redefining formats with their extension lists, the description lines of
// the filter text, office import-filter records, and every lookup by format
// ID, by format index and by extension.
#pragma once
#include "FileFormatVList.h"
#include "NexaFileUtilExport.h"

// Extension of a file name: the text after its last ".", trailing blanks
// removed; empty when there is no ".". `out` holds kExtensionCapacity
// characters; a longer extension is cut there.
class CFileExtensionHelper final {
public:
    void GetExtension(const WCHAR* text, WCHAR* out) const;
};

class NEXAFILEUTIL_API CFileFormatList : public CFileFormatVirtualList {
public:
    CFileFormatList();
    ~CFileFormatList() override;

    CErrorAutoThrow ReleaseExternals() override;
    CErrorAutoThrow InitializeList() override;
    CErrorAutoThrow StartFormatADD(bool wildcard) override;
    // Puts the entry in front of the filter text.
    CErrorAutoThrow AddWildcardFilterString(const WCHAR* entry) override;
    // The filter text with "|" for every NUL, kept until the next call;
    // null when the list cannot be locked.
    const WCHAR* GetFormatFiltersString() override;
    CErrorAutoThrow AddFormat(EQiroFileFormats id, FFMT_TYPE type, FFMT_SUPPORT support, bool hasSaveOptions,
                              bool reserved, const WCHAR* description, const WCHAR* preferred, const WCHAR* builtIn,
                              const WCHAR* user, const WCHAR* handle, bool plain) override;
    CErrorAutoThrow ExtensionToQID(const WCHAR* text, EQiroFileFormats* id, EQiroFileFormats only) override;
    CErrorAutoThrow ExtensionToIndex(const WCHAR* text, uint16_t* index, bool fromLast) override;
    bool FormatHasSaveOptions(EQiroFileFormats id) override;
    CErrorAutoThrow QIDToIndex(EQiroFileFormats id, uint16_t* index) override;
    CErrorAutoThrow QIDToFirstExtension(EQiroFileFormats id, WCHAR* buffer) override;
    CErrorAutoThrow QIDToFmtType(EQiroFileFormats id, FFMT_TYPE* type) override;
    CErrorAutoThrow QIDToIdString(EQiroFileFormats id, WCHAR* buffer, bool unused, WCHAR* second) override;
    CErrorAutoThrow RedefineFormat(EQiroFileFormats id, WCHAR* description, const WCHAR* preferred,
                                   const WCHAR* builtIn, const WCHAR* user, bool plain) override;
    CErrorAutoThrow GetDefaultExtension(EQiroFileFormats id, CString* out) override;
    CErrorAutoThrow GetQIDExtensionInfo(EQiroFileFormats id, uint16_t* defaultIndex, uint16_t* firstIndex,
                                        uint16_t* count) override;
    using CFileFormatVirtualList::GetExtensionInfo;
    CErrorAutoThrow GetExtensionInfo(uint16_t index, EQiroFileFormats* id, WCHAR* buffer, bool* modifiable,
                                     EQiroFileFormats unused) override;
    CErrorAutoThrow IndexToIdString(uint16_t index, WCHAR* buffer, bool unused) override;
    CErrorAutoThrow IndexToQID(uint16_t index, EQiroFileFormats* id) override;
    CErrorAutoThrow IndexToFirstExtension(uint16_t index, WCHAR* buffer) override;
    bool IsFormatExternal(EQiroFileFormats id) override;
    bool IsFormatMarkedAsPrimary(EQiroFileFormats id) override;
    CErrorAutoThrow MarkFormatAsPrimary(EQiroFileFormats id) override;
    // The public description of a format (the line builder below is protected).
    using CFileFormatVirtualList::GetFormatDescription;
    using CFileFormatVirtualList::IdentifyFile;
    // By the extension when no hint is given, then by content, then by the
    // plug-in formats; 0 when nothing recognises the file.
    EQiroFileFormats IdentifyFile(const WCHAR* path, EQiroFileFormats hint) override;

    virtual CErrorAutoThrow DeleteFormat(EQiroFileFormats id);
    // The first of all 50 records, used or not, whose path equals `path`
    // ignoring case; valid while the caller holds the lock.
    virtual tMSIFMTDATA* FindMSIFilterByPath(const WCHAR* path);
    // A path longer than the record's field is refused (101), never cut;
    // the two texts are cut at a whole character.
    virtual CErrorAutoThrow AddMSIFilter(EQiroFileFormats id, const WCHAR* path, const WCHAR* description,
                                         const WCHAR* text, short kind);

    void Flush();
    void Reset();

protected:
    void Attach(void* table) override { m_pAttached = table; }
    void* GetAttachedPTR() override { return m_pAttached; }

    // Splits `list` at ";" and writes one record a usable extension into
    // `destination` from `*count` on, 32 at most. 101 when the list is too
    // long for the work text; nothing is written then.
    CErrorAutoThrow AddExtensions(const WCHAR* list, bool modifiable, EQiroFileFormats id, tEXTDATA* destination,
                                  uint16_t* count, bool replacing);
    // 1-based position of `text` among `count` records, ignoring case; 0 when absent.
    uint16_t GetExtension(tEXTDATA* records, uint16_t count, const WCHAR* text);
    // The description line of a format in its list's form, cut to outSize - 1
    // characters at a whole character.
    CErrorAutoThrow GetFormatDescription(tEXTDATA* records, uint16_t count, const WCHAR* description, WCHAR* out,
                                         FFMT_TYPE type, uint16_t outSize, bool plain);
    tMSIFMTDATA* GetMSIFilterByQID(EQiroFileFormats id);
    CErrorAutoThrow InternalExtensionToQID(const WCHAR* text, EQiroFileFormats* id);
    CErrorAutoThrow MSIExtensionToQID(const WCHAR* text, EQiroFileFormats* id);
    // The format's record while the caller holds the lock, or null.
    FMTDATA_LIST* QIDToFmtdata(EQiroFileFormats id);
    CErrorAutoThrow IdentifyExternalFormat(const WCHAR* path, EQiroFileFormats* out);
    // The format that the path's extension names, 0 when none.
    EQiroFileFormats FormatOfExtension(const WCHAR* path);
    // The content of the file at `path`, then the plug-in formats. `known`
    // is the hint, or the extension's format when no hint was given.
    EQiroFileFormats IdentifyByContent(const WCHAR* path, EQiroFileFormats hint, EQiroFileFormats known);

private:
    struct SPiece;
    CErrorAutoThrow BuildPiece(tEXTDATA* records, uint16_t count, const WCHAR* description, FFMT_TYPE type,
                               bool plain, SPiece& piece);
    CErrorAutoThrow LookupExtension(const WCHAR* text, EQiroFileFormats* id, EQiroFileFormats only, bool tiffRule,
                                    bool officeOnly);

    void* m_pAttached = nullptr;
};
