// Lookups of the format list by format ID, by format index (1-based, in the
// order of the filter text) and by extension. All searches are linear over
// at most 150 formats or 4,800 extensions. Buffers the caller hands in hold
// kExtensionCapacity characters for an extension and
// kDescriptionLineCapacity for a description line; nothing more is written.
#include <cstring>
#include "FileFormatList.h"
#include "requests/registry/FileFormatListText.h"
#include "requests/registry/FormatTraits.h"
#include "requests/support/OperationGuard.h"
#include "wstr.h"

using namespace nexa::formats;

namespace {

// Invalid covers bad arguments as well as IDs, indexes and extensions that match nothing;
// NotMapped means that Lock could not map the table block.
CErrorAutoThrow Invalid() { return CErrorAutoThrow(QERR::InvalidArgument); }
CErrorAutoThrow NotMapped() { return CErrorAutoThrow(QERR::OutOfMemory); }

// Scans in table order, so the format's lowest record wins, which need not be its default
// extension. The result points into the mapped block: use it before the lock ends.
const tEXTDATA* FirstExtensionOf(SFormatTable* table, uint16_t count, uint32_t id) {
    for (uint16_t i = 0; i < count; ++i)
        if (table->extensions[i].formatId == id) return &table->extensions[i];
    return nullptr;
}

// The end comes from lineLength, not from a NUL. The view refers to the mapped text, so copy it
// out while the lock is held.
std::u16string_view LineOf(SFormatTable* table, const FMTDATA_LIST& record) {
    return std::u16string_view(table->filterText + record.pieceOffset, size_t(record.lineLength));
}

}  // namespace

// The search behind the extension-to-ID calls. It walks the extension records in table order and
// takes the first that passes the text test and the filters asked for, so when two formats list
// the same extension the earlier record decides. When nothing matches, *id stays QFF_NONE.
CErrorAutoThrow CFileFormatList::LookupExtension(const WCHAR* text, EQiroFileFormats* id, EQiroFileFormats only,
                                                 bool tiffRule, bool officeOnly) {
    if (!id) return Invalid();
    *id = QFF_NONE;
    std::u16string_view ext = LookupExtensionOf(View(text));
    CScopedLock lock(*this);
    if (!lock.Locked()) return NotMapped();
    // Records hold 1 to 160 characters, so nothing longer or empty can match.
    if (ext.empty() || ext.size() > size_t(kMaxExtensionLength)) return Invalid();
    SFormatTable* table = Table();
    for (uint16_t i = 0; i < m_numExtensions; ++i) {
        const tEXTDATA& record = table->extensions[i];
        if (!EqualsNoCase(record.text, ext)) continue;
        // A mismatch skips the record instead of ending the search, since another format further
        // on may list the same extension.
        if (only != QFF_NONE && record.formatId != only) continue;
        if (officeOnly) {
            // The type sits in the format record, not in the extension record, hence this second
            // search.
            const FMTDATA_LIST* format = FindFormatRecord(table, m_numFormats, EQiroFileFormats(record.formatId));
            if (!InOfficeRange(record.formatId) || !format || format->type != FFMT_TYPE_MSI_FILTER) continue;
        }
        *id = EQiroFileFormats(record.formatId);
        // A camera RAW format may list "tif"; such a file is opened as TIFF.
        if (tiffRule && *id == QFF_RAWCAMERA && (EqualsNoCase(ext, u"tif") || EqualsNoCase(ext, u"tiff")))
            *id = QFF_TIF;
        return CErrorAutoThrow();
    }
    return Invalid();
}

// The TIFF rule runs after the filter on `only`: looking up "tif" with only = QFF_RAWCAMERA can
// match the camera RAW record and still answer QFF_TIF.
CErrorAutoThrow CFileFormatList::ExtensionToQID(const WCHAR* text, EQiroFileFormats* id, EQiroFileFormats only) {
    return LookupExtension(text, id, only, true, false);
}

// Answers the ID as the matching record holds it, without the TIFF rule; ExtensionToIndex needs
// that to reach the format that lists the extension.
CErrorAutoThrow CFileFormatList::InternalExtensionToQID(const WCHAR* text, EQiroFileFormats* id) {
    return LookupExtension(text, id, QFF_NONE, false, false);
}

CErrorAutoThrow CFileFormatList::MSIExtensionToQID(const WCHAR* text, EQiroFileFormats* id) {
    return LookupExtension(text, id, QFF_NONE, false, true);
}

// Turns the extension into an ID, then the ID into a 1-based position. `fromLast` reverses just
// the search over formats, so it matters when two format records share an ID; the extension
// records are still searched from the front.
CErrorAutoThrow CFileFormatList::ExtensionToIndex(const WCHAR* text, uint16_t* index, bool fromLast) {
    if (!index) return Invalid();
    *index = 0;
    EQiroFileFormats id = QFF_NONE;
    CErrorAutoThrow found = InternalExtensionToQID(text, &id);
    if (found.IsError()) return found;
    CScopedLock lock(*this);
    if (!lock.Locked()) return NotMapped();
    SFormatTable* table = Table();
    for (uint16_t n = 0; n < m_numFormats; ++n) {
        // With 5 formats and fromLast, n = 0 gives i = 4 and index 5; n = 4 gives i = 0 and index
        // 1.
        uint16_t i = fromLast ? uint16_t(m_numFormats - 1 - n) : n;
        if (table->formats[i].formatId == id) {
            *index = uint16_t(i + 1);
            return CErrorAutoThrow();
        }
    }
    return Invalid();
}

// False also stands for an unknown format and for a table that could not be mapped.
bool CFileFormatList::FormatHasSaveOptions(EQiroFileFormats id) {
    CScopedLock lock(*this);
    const FMTDATA_LIST* record = lock.Locked() ? FindFormatRecord(Table(), m_numFormats, id) : nullptr;
    return record && record->hasSaveOptions;
}

bool CFileFormatList::IsFormatExternal(EQiroFileFormats id) {
    CScopedLock lock(*this);
    const FMTDATA_LIST* record = lock.Locked() ? FindFormatRecord(Table(), m_numFormats, id) : nullptr;
    return record && record->type == FFMT_TYPE_EXTERNAL;
}

bool CFileFormatList::IsFormatMarkedAsPrimary(EQiroFileFormats id) {
    CScopedLock lock(*this);
    const FMTDATA_LIST* record = lock.Locked() ? FindFormatRecord(Table(), m_numFormats, id) : nullptr;
    return record && record->primary;
}

// Sets the flag in the mapped record itself, so IsFormatMarkedAsPrimary sees it after this lock
// ends. Marks on other formats stay as they are.
CErrorAutoThrow CFileFormatList::MarkFormatAsPrimary(EQiroFileFormats id) {
    CScopedLock lock(*this);
    if (!lock.Locked()) return NotMapped();
    FMTDATA_LIST* record = FindFormatRecord(Table(), m_numFormats, id);
    if (!record) return Invalid();
    record->primary = 1;
    return CErrorAutoThrow();
}

CErrorAutoThrow CFileFormatList::QIDToIndex(EQiroFileFormats id, uint16_t* index) {
    if (!index) return Invalid();
    *index = 0;
    if (AssertInvalid().Take() != 0 || id == QFF_NONE) return Invalid();
    CScopedLock lock(*this);
    if (!lock.Locked()) return NotMapped();
    // The index is the record's position plus one: a record at formats + 3 gives 4, which leaves 0
    // free to mean "no format".
    const FMTDATA_LIST* record = FindFormatRecord(Table(), m_numFormats, id);
    if (!record) return Invalid();
    *index = uint16_t(record - Table()->formats + 1);
    return CErrorAutoThrow();
}

// The lock inside QIDToIndex has ended by the time the table is read here, and the last Unlock
// detaches the block. The caller must therefore hold its own Lock around the call and for as long
// as it uses the pointer.
FMTDATA_LIST* CFileFormatList::QIDToFmtdata(EQiroFileFormats id) {
    uint16_t index = 0;
    if (QIDToIndex(id, &index).Take() != 0 || index == 0 || !Table()) return nullptr;
    return &Table()->formats[index - 1];
}

CErrorAutoThrow CFileFormatList::IndexToQID(uint16_t index, EQiroFileFormats* id) {
    if (!id) return Invalid();
    *id = QFF_NONE;
    // Index 0 would read formats[-1]; with 5 formats, 1 to 5 pass and reach records 0 to 4.
    if (index == 0 || index > m_numFormats) return Invalid();
    CScopedLock lock(*this);
    if (!lock.Locked()) return NotMapped();
    *id = EQiroFileFormats(Table()->formats[index - 1].formatId);
    return CErrorAutoThrow();
}

CErrorAutoThrow CFileFormatList::QIDToFmtType(EQiroFileFormats id, FFMT_TYPE* type) {
    if (!type) return Invalid();
    CScopedLock lock(*this);
    if (!lock.Locked()) return NotMapped();
    const FMTDATA_LIST* record = FindFormatRecord(Table(), m_numFormats, id);
    if (!record) return Invalid();
    *type = FFMT_TYPE(record->type);
    return CErrorAutoThrow();
}

// A null output is skipped, so a caller can ask for one value alone. The default index is a
// 0-based position among the table's extension records, unlike the 1-based format indexes.
CErrorAutoThrow CFileFormatList::GetQIDExtensionInfo(EQiroFileFormats id, uint16_t* defaultIndex,
                                                     uint16_t* firstIndex, uint16_t* count) {
    if (id == QFF_NONE) return Invalid();
    CScopedLock lock(*this);
    if (!lock.Locked()) return NotMapped();
    const FMTDATA_LIST* record = FindFormatRecord(Table(), m_numFormats, id);
    if (!record) return Invalid();
    if (defaultIndex) *defaultIndex = record->defaultExtension;
    if (firstIndex) *firstIndex = record->firstExtension;
    if (count) *count = record->extensionCount;
    return CErrorAutoThrow();
}

CErrorAutoThrow CFileFormatList::GetDefaultExtension(EQiroFileFormats id, CString* out) {
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        // ID 0 is refused before the lock, as GetQIDExtensionInfo does.
        if (!out || id == QFF_NONE) return Invalid();
        // GetQIDExtensionInfo locks again, taking the count from 1 to 2 and back to 1. This outer
        // lock keeps the block mapped until the text has been read.
        CScopedLock lock(*this);
        if (!lock.Locked()) return NotMapped();
        uint16_t defaultIndex = 0;
        CErrorAutoThrow info = GetQIDExtensionInfo(id, &defaultIndex, nullptr, nullptr);
        if (info.IsError()) return info;
        *out = Table()->extensions[defaultIndex].text;
        return CErrorAutoThrow();
    });
}

CErrorAutoThrow CFileFormatList::QIDToFirstExtension(EQiroFileFormats id, WCHAR* buffer) {
    // ID 0 succeeds without touching the buffer, even a null one, so the caller's old text
    // remains.
    if (id == QFF_NONE) return CErrorAutoThrow();
    if (!buffer) return Invalid();
    CScopedLock lock(*this);
    if (!lock.Locked()) return NotMapped();
    const tEXTDATA* ext = FirstExtensionOf(Table(), m_numExtensions, id);
    if (!ext) return Invalid();
    CopyBounded(buffer, kExtensionCapacity, ext->text);
    return CErrorAutoThrow();
}

CErrorAutoThrow CFileFormatList::IndexToFirstExtension(uint16_t index, WCHAR* buffer) {
    if (index == 0 || index > m_numFormats || !buffer) return Invalid();
    CScopedLock lock(*this);
    if (!lock.Locked()) return NotMapped();
    const tEXTDATA* ext = FirstExtensionOf(Table(), m_numExtensions, Table()->formats[index - 1].formatId);
    if (!ext) return Invalid();
    CopyBounded(buffer, kExtensionCapacity, ext->text);
    return CErrorAutoThrow();
}

CErrorAutoThrow CFileFormatList::GetExtensionInfo(uint16_t index, EQiroFileFormats* id, WCHAR* buffer,
                                                  bool* modifiable, EQiroFileFormats) {
    // Extension indexes are 0-based: with 10 extensions, 0 to 9 pass.
    if (index >= m_numExtensions) return Invalid();
    CScopedLock lock(*this);
    if (!lock.Locked()) return NotMapped();
    const tEXTDATA& record = Table()->extensions[index];
    if (id) *id = EQiroFileFormats(record.formatId);
    if (buffer) CopyBounded(buffer, kExtensionCapacity, record.text);
    if (modifiable) *modifiable = record.modifiable != 0;
    return CErrorAutoThrow();
}

CErrorAutoThrow CFileFormatList::QIDToIdString(EQiroFileFormats id, WCHAR* buffer, bool, WCHAR* second) {
    if (id == QFF_NONE || !buffer) return Invalid();
    CScopedLock lock(*this);
    if (!lock.Locked()) return NotMapped();
    SFormatTable* table = Table();
    const FMTDATA_LIST* record = FindFormatRecord(table, m_numFormats, id);
    if (!record) return Invalid();
    CopyBounded(buffer, kDescriptionLineCapacity, LineOf(table, *record));
    if (second) {
        // The patterns between the line's NUL and the piece's last NUL.
        size_t start = size_t(record->pieceOffset + record->lineLength + 1);
        size_t length = size_t(record->pieceLength - record->lineLength - 2);
        CopyBounded(second, kDescriptionLineCapacity, std::u16string_view(table->filterText + start, length));
    }
    return CErrorAutoThrow();
}

CErrorAutoThrow CFileFormatList::IndexToIdString(uint16_t index, WCHAR* buffer, bool) {
    if (index == 0 || index > m_numFormats || !buffer) return Invalid();
    CScopedLock lock(*this);
    if (!lock.Locked()) return NotMapped();
    SFormatTable* table = Table();
    CopyBounded(buffer, kDescriptionLineCapacity, LineOf(table, table->formats[index - 1]));
    return CErrorAutoThrow();
}

// Searches the caller's records, not the table, yet still answers 0 when the list cannot be
// locked. The result is 1-based, with 0 for no match. The text is compared whole, so ".jpg" does
// not find "jpg".
uint16_t CFileFormatList::GetExtension(tEXTDATA* records, uint16_t count, const WCHAR* text) {
    if (!records || count == 0 || !text) return 0;
    CScopedLock lock(*this);
    if (!lock.Locked()) return 0;
    for (uint16_t i = 0; i < count; ++i)
        if (lstrcmpiW(records[i].text, text) == 0) return uint16_t(i + 1);
    return 0;
}
