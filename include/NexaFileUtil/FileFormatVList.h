// The format registry's abstract list and the byte layout of its table.
//
// A list keeps everything in one movable memory block: the open/save filter
// text (one piece a format: description line, NUL, patterns, NUL), 150
// format records in the order of their pieces, 50 office import-filter
// records, 4,800 extension records grouped by format, and two work areas.
// The block is mapped while the list is locked; Lock and Unlock nest.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>
#include "EQiroFileFormats.h"
#include "NexaErrorCodes.h"
#include "NexaFileUtilExport.h"
#include "NexaMemory.h"
#include "afxstr.h"
#include "wintypes.h"

class IImageCodec;
class vcQFile;

// The kind of a registered format.
enum FFMT_TYPE : uint32_t {
    FFMT_TYPE_STANDARD = 1,    // served by the image codec
    FFMT_TYPE_FILTER_DLL = 2,  // registered with an import filter module
    FFMT_TYPE_MSI_FILTER = 3,  // office import filter (IDs from 500)
    FFMT_TYPE_EXTERNAL = 4,    // served by a plug-in command
};

// The lists a format is registered in.
enum FFMT_SUPPORT : uint32_t {
    FFMT_SUPPORT_READ = 0,
    FFMT_SUPPORT_WRITE = 1,
    FFMT_SUPPORT_BOTH = 2,
};

// One format (48 bytes).
struct FMTDATA_LIST {
    uint32_t formatId;
    int32_t pieceOffset;   // in characters of the filter text
    int32_t pieceLength;   // characters, both NULs included
    int32_t lineLength;    // characters of the description line
    uint16_t firstExtension;
    uint16_t defaultExtension;  // always equal to firstExtension
    uint16_t extensionCount;
    uint8_t reserved22[2];
    uint32_t type;     // FFMT_TYPE
    uint32_t support;  // FFMT_SUPPORT
    uint8_t hasSaveOptions;
    uint8_t primary;
    uint8_t reserved34[6];
    WCHAR* handle;  // the list's own copy of the plug-in handle text, or null
};
static_assert(sizeof(FMTDATA_LIST) == 48);
static_assert(offsetof(FMTDATA_LIST, pieceOffset) == 4 && offsetof(FMTDATA_LIST, lineLength) == 12);
static_assert(offsetof(FMTDATA_LIST, firstExtension) == 16 && offsetof(FMTDATA_LIST, extensionCount) == 20);
static_assert(offsetof(FMTDATA_LIST, type) == 24 && offsetof(FMTDATA_LIST, support) == 28);
static_assert(offsetof(FMTDATA_LIST, hasSaveOptions) == 32 && offsetof(FMTDATA_LIST, primary) == 33);
static_assert(offsetof(FMTDATA_LIST, handle) == 40);

// Longest extension, without its dot.
constexpr int kMaxExtensionLength = 160;
// Characters a caller's buffer must hold for one extension (with its NUL).
constexpr int kExtensionCapacity = 162;
// Characters a caller's buffer must hold for one description line (with its NUL).
constexpr int kDescriptionLineCapacity = 1024;

// One extension (332 bytes).
struct tEXTDATA {
    WCHAR text[kExtensionCapacity];  // lower case, no dot
    uint32_t formatId;
    uint8_t modifiable;  // 1: from the user's list
    uint8_t reserved329[3];
};
static_assert(sizeof(tEXTDATA) == 332);
static_assert(offsetof(tEXTDATA, formatId) == 324 && offsetof(tEXTDATA, modifiable) == 328);

// One office import filter (608 bytes).
struct tMSIFMTDATA {
    static constexpr int kPathCapacity = 200;
    static constexpr int kDescriptionCapacity = 70;
    static constexpr int kTextCapacity = 30;

    uint32_t formatId;
    WCHAR path[kPathCapacity];
    WCHAR description[kDescriptionCapacity];
    WCHAR text[kTextCapacity];
    int16_t kind;  // 0 native filter, 1 run through the 16-bit helper
    uint8_t reserved606[2];
};
static_assert(sizeof(tMSIFMTDATA) == 608);
static_assert(offsetof(tMSIFMTDATA, path) == 4 && offsetof(tMSIFMTDATA, description) == 404);
static_assert(offsetof(tMSIFMTDATA, text) == 544 && offsetof(tMSIFMTDATA, kind) == 604);

// The table block as it lies in memory.
struct SFormatTable {
    static constexpr int kFilterCapacity = 10500;
    // Two NULs always follow the text, inside the filter area.
    static constexpr int kMaxFilterLength = kFilterCapacity - 2;
    static constexpr int kMaxFormats = 150;
    static constexpr int kMaxMSIFilters = 50;
    static constexpr int kMaxExtensions = 4800;
    static constexpr int kMaxExtensionsPerFormat = 32;
    static constexpr int kWorkTextCapacity = 1024;

    WCHAR filterText[kFilterCapacity];
    uint32_t filterLength;
    uint8_t reserved21004[4];
    FMTDATA_LIST formats[kMaxFormats];
    tMSIFMTDATA msiFilters[kMaxMSIFilters];
    tEXTDATA extensions[kMaxExtensions];
    tEXTDATA work[kMaxExtensionsPerFormat];
    WCHAR workText[kWorkTextCapacity];
};
static_assert(sizeof(SFormatTable) == 1664880);
static_assert(offsetof(SFormatTable, filterLength) == 21000 && offsetof(SFormatTable, formats) == 21008);
static_assert(offsetof(SFormatTable, msiFilters) == 28208 && offsetof(SFormatTable, extensions) == 58608);
static_assert(offsetof(SFormatTable, work) == 1652208 && offsetof(SFormatTable, workText) == 1662832);

class NEXAFILEUTIL_API CFileFormatVirtualList {
public:
    enum EDescriptionForm : uint32_t {
        eExtensionsFirst = 0,   // 'JPG,JIF - JPEG'
        eDescriptionFirst = 1,  // 'JPEG (*.jpg,*.jif)'
        eDescriptionOnly = 2,
    };

    // The depth change that fitting an image to a format chooses.
    enum BPPAdjustOp : int32_t {
        eAdjustInvalid = 0,
        eAdjustNone = 1,
        eAdjustPaletteToGrey = 2,
        eAdjustTo1Bit = 3,
        eAdjustTo4Bits = 4,
        eAdjust24ToPalette = 5,
        eAdjust24ToGrey = 6,
        eAdjust1To4Bits = 7,
        eAdjustToPalette = 8,
        eAdjustToGrey = 9,
        eAdjustTo24Bits = 10,
    };

    // Characters a user's extension must not hold.
    static const WCHAR* const m_pszInvalidChars;

    CFileFormatVirtualList();
    virtual ~CFileFormatVirtualList();
    CFileFormatVirtualList(const CFileFormatVirtualList&) = delete;
    CFileFormatVirtualList& operator=(const CFileFormatVirtualList&) = delete;

    virtual uint16_t GetNumIndexes() { return m_numFormats; }
    virtual CErrorAutoThrow ReleaseExternals() = 0;
    virtual CErrorAutoThrow InitializeList() = 0;
    virtual CErrorAutoThrow StartFormatADD(bool wildcard);
    virtual CErrorAutoThrow EndFormatADD();
    virtual CErrorAutoThrow AddWildcardFilterString(const WCHAR* entry);
    virtual CErrorAutoThrow AddAllSupportedFilterString(const WCHAR* description);
    virtual CErrorAutoThrow InvalidateSortIndex();
    virtual CErrorAutoThrow UpdateSortIndex();
    virtual CErrorAutoThrow AddFormat(EQiroFileFormats id, FFMT_TYPE type, FFMT_SUPPORT support, bool hasSaveOptions,
                                      bool reserved, const WCHAR* description, const WCHAR* preferred,
                                      const WCHAR* builtIn, const WCHAR* user, const WCHAR* handle, bool plain) = 0;
    virtual CErrorAutoThrow AddFormatGroup(const WCHAR* name, const WCHAR* formats);
    virtual CErrorAutoThrow DeleteAllFormatGroups();
    virtual CErrorAutoThrow DeleteFormatGroup(const WCHAR* name);
    virtual CErrorAutoThrow EditFormatGroup(const WCHAR* name, const WCHAR* formats);
    virtual uint16_t GetNumFormatGroups();
    virtual int IsFileInGroupFormat(uint16_t group, EQiroFileFormats id);
    virtual CErrorAutoThrow GetFormatGroupInfo(uint16_t group, CString& name, uint16_t& count, CString& formats);
    // The extension of `text` (or the whole text) to a format ID; with
    // `only`, the extension must belong to that format.
    virtual CErrorAutoThrow ExtensionToQID(const WCHAR* text, EQiroFileFormats* id, EQiroFileFormats only) = 0;
    virtual CErrorAutoThrow ExtensionToIndex(const WCHAR* text, uint16_t* index, bool fromLast) = 0;
    // The filter text in the mapped block; null when the list is not locked.
    virtual const WCHAR* GetFormatFilters();
    virtual const WCHAR* GetFormatFiltersString();
    virtual LONG GetFormatFilterStrLen();
    virtual bool FormatHasSaveOptions(EQiroFileFormats id) = 0;
    virtual CErrorAutoThrow QIDToIndex(EQiroFileFormats id, uint16_t* index) = 0;
    // `buffer` holds kExtensionCapacity characters.
    virtual CErrorAutoThrow QIDToFirstExtension(EQiroFileFormats id, WCHAR* buffer) = 0;
    virtual CErrorAutoThrow QIDToFmtType(EQiroFileFormats id, FFMT_TYPE* type) = 0;
    // `buffer` holds kDescriptionLineCapacity characters; `second`, when
    // given, the same, and receives the patterns that follow the line.
    virtual CErrorAutoThrow QIDToIdString(EQiroFileFormats id, WCHAR* buffer, bool unused, WCHAR* second) = 0;
    virtual CErrorAutoThrow RedefineFormat(EQiroFileFormats id, WCHAR* description, const WCHAR* preferred,
                                           const WCHAR* builtIn, const WCHAR* user, bool plain) = 0;
    virtual CErrorAutoThrow GetFormatDescription(EQiroFileFormats id, WCHAR separator, CString* out, bool whole);
    virtual CErrorAutoThrow GetDefaultExtension(EQiroFileFormats id, CString* out) = 0;
    virtual CErrorAutoThrow GetQIDExtensionInfo(EQiroFileFormats id, uint16_t* defaultIndex, uint16_t* firstIndex,
                                                uint16_t* count) = 0;
    // `buffer` holds kExtensionCapacity characters.
    virtual CErrorAutoThrow GetExtensionInfo(uint16_t index, EQiroFileFormats* id, WCHAR* buffer, bool* modifiable,
                                             EQiroFileFormats unused) = 0;
    virtual CErrorAutoThrow GetExtensionInfo(EQiroFileFormats id, uint16_t index, WCHAR* buffer, bool* modifiable);
    // `buffer` holds kDescriptionLineCapacity characters.
    virtual CErrorAutoThrow IndexToIdString(uint16_t index, WCHAR* buffer, bool unused) = 0;
    virtual CErrorAutoThrow IndexToQID(uint16_t index, EQiroFileFormats* id) = 0;
    // `buffer` holds kExtensionCapacity characters.
    virtual CErrorAutoThrow IndexToFirstExtension(uint16_t index, WCHAR* buffer) = 0;
    virtual bool ExtensionListModifiable(EQiroFileFormats id);
    virtual bool IsFormatExternal(EQiroFileFormats id) = 0;
    virtual bool IsFormatMarkedAsPrimary(EQiroFileFormats id) = 0;
    virtual CErrorAutoThrow MarkFormatAsPrimary(EQiroFileFormats id) = 0;
    virtual EQiroFileFormats IdentifyFile(const WCHAR* path, EQiroFileFormats hint) = 0;
    virtual EQiroFileFormats IdentifyFile(vcQFile* file, EQiroFileFormats hint);
    // Makes the file-name part of `name` carry one of the format's
    // extensions; the buffer has room for a "." and 160 characters more.
    virtual CErrorAutoThrow CorrectExtension(WCHAR* name, EQiroFileFormats id, bool keepShortExtension,
                                             bool appendAlways);
    // The file-name part's extension is not one of a fixed list's.
    virtual bool HasInvalidExtension(const WCHAR* name, EQiroFileFormats id);

    uint16_t GetNumFormats() const { return m_numFormats; }
    uint16_t GetNumExtensions() const { return m_numExtensions; }
    EDescriptionForm GetDescriptionForm() const { return m_form; }
    // Forms above 1 are refused (101); lines already built keep their form.
    CErrorAutoThrow SetDescriptionForm(EDescriptionForm form);
    // CorrectExtension into a buffer of `capacity` characters: a name that
    // would not fit is refused (101) and left as it was.
    CErrorAutoThrow CorrectExtension(WCHAR* name, size_t capacity, EQiroFileFormats id, bool keepShortExtension,
                                     bool appendAlways);
    bool Lock();
    bool Unlock();
    bool IsLocked();
    // Writes each ";" item of `in` as ".", the item without leading blanks and
    // dots, and ";". `out` holds 2 * length of `in` + 2 characters.
    CErrorAutoThrow CanonizeExtList(const WCHAR* in, WCHAR* out);
    // The bare description of a line in the list's form, at most max - 1
    // characters; nothing is written for max 0.
    CErrorAutoThrow ParseFormatDescription(const WCHAR* line, WCHAR* out, unsigned int max);
    void Flush();
    void Reset();

    void SetImageCodec(IImageCodec* codec) { m_pImageCodec = codec; }
    IImageCodec* GetImageCodec() const { return m_pImageCodec; }

protected:
    virtual CErrorAutoThrow AssertInvalid();
    // Puts a filter entry ("|" where its NULs go) in front of the filter
    // text and moves every piece behind it; 101 when the text would be too long.
    CErrorAutoThrow PutEntryInFront(std::u16string_view entry);
    virtual void Attach(void* table) = 0;
    virtual void* GetAttachedPTR() = 0;

    // qsort order of extension records: the preferred extension first, the
    // others ignoring case.
    static int CompareExtensions(const void* a, const void* b);
    void OrderExtensions(tEXTDATA* records, uint16_t count, const WCHAR* preferred);

    // The mapped table while locked, else null.
    SFormatTable* Table() { return static_cast<SFormatTable*>(GetAttachedPTR()); }

    static const WCHAR* m_pszPrefExt;

    uint16_t m_numFormats = 0;
    uint16_t m_numMSIFilters = 0;
    uint16_t m_numExtensions = 0;
    QMMBlock m_block;
    uint16_t m_lockCount = 0;
    EDescriptionForm m_form = eDescriptionFirst;
    CString m_strFilters;
    CString m_strWildcard;
    bool m_bWildcard = false;
    IImageCodec* m_pImageCodec = nullptr;
    std::recursive_mutex m_section;
};
