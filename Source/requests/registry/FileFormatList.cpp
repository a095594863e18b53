// The format list's table: adding and redefining formats, their extension
// records and pieces of the filter text, and office import-filter records.
//
// AddFormat and RedefineFormat check every limit (format records, extension
// records, the work text, the filter text) before they change anything, so
// a refusal leaves the table byte for byte as it was. The filter text always
// ends in at least two NULs, and whatever a shrinking piece vacates is
// cleared.
#include "FileFormatList.h"
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include "requests/registry/FileFormatListText.h"
#include "requests/registry/FormatTraits.h"
#include "requests/support/MovableBlock.h"
#include "requests/support/OperationGuard.h"
#include "QFFStrings.h"
#include "wstr.h"

using namespace nexa::formats;

namespace {

constexpr size_t kMaxDescription = 70;
// The limit for each list as the caller gives it: 161 characters pass, 162 are refused. The
// canonised built-in and user lists then have to fit kMaxCanonicalLists together.
constexpr size_t kMaxListLength = 161;
constexpr size_t kMaxCanonicalLists = 160;
constexpr size_t kMaxPreferredToken = 321;
constexpr size_t kMaxExtensionListChars = 5151;
constexpr size_t kMaxSuffix = 255;
constexpr UINT kSuffixPluginString = 8;
constexpr UINT kSuffixOfficeString = 9;

// A canonised list of at most kMaxListLength characters.
constexpr size_t kCanonicalCapacity = 2 * kMaxListLength + 2;

// The first ";" token of a list, at most `limit` characters of it.
std::u16string_view FirstToken(std::u16string_view list, size_t limit) {
    // Without a ";" the search gives npos, and substr then takes the whole list. "jpg;jif" gives
    // "jpg".
    size_t end = list.find(u';');
    std::u16string_view token = list.substr(0, end);
    return token.substr(0, std::min(token.size(), limit));
}

// The preferred extension of a format, empty when it has none that counts.
std::u16string PreferredExtension(std::u16string_view preferred, std::u16string_view builtIn, size_t limit) {
    // The built-in list stands in only when the preferred list is empty. A preferred list whose
    // first token yields no usable extension gives an empty result and does not fall back.
    std::u16string_view source = preferred.empty() ? builtIn : preferred;
    std::u16string_view ext = ExtensionOf(FirstToken(source, limit));
    if (ext.size() > size_t(kMaxExtensionLength)) return {};
    return std::u16string(ext);
}

// Records and pieces are gathered here rather than in the block's own work
// areas, so that a refused change leaves every byte of the block as it was.
struct SScratch {
    tEXTDATA work[SFormatTable::kMaxExtensionsPerFormat];
    WCHAR text[SFormatTable::kWorkTextCapacity];
};
// Each thread has its own scratch. Its text area serves twice: AddExtensions splits lists in it,
// then BuildPiece leaves the finished piece there. So all AddExtensions calls must come before
// BuildPiece, and nothing may use the text between BuildPiece and the copy into the table.
thread_local SScratch t_scratch;

bool HasBar(std::u16string_view text) { return text.find(u'|') != std::u16string_view::npos; }

bool HasInvalidCharacter(std::u16string_view text) {
    return text.find_first_of(CFileFormatVirtualList::m_pszInvalidChars) != std::u16string_view::npos;
}

}  // namespace

// Lengths of the piece BuildPiece left in the scratch text. "JPEG (*.jpg,*.jif)|*.jpg;*.jif|" has
// a lineLength of 18 and a length of 18 + 1 + 11 + 1 = 31.
struct CFileFormatList::SPiece {
    int length = 0;      // characters, both separators included
    int lineLength = 0;  // characters of the description line
};

CFileFormatList::CFileFormatList() = default;

CFileFormatList::~CFileFormatList() { Reset(); }

// Deletes the handle strings, which AddFormat allocates with new[] and the records own. It goes
// through all record slots, not just the first m_numFormats, so unused slots must hold null.
// Nulling each handle makes a second call harmless.
CErrorAutoThrow CFileFormatList::ReleaseExternals() {
    if (m_block == QMM_NULL) return CErrorAutoThrow(QERR::InvalidArgument);
    CScopedLock lock(*this);
    if (!lock.Locked()) return CErrorAutoThrow(QERR::OutOfMemory);
    for (FMTDATA_LIST& record : Table()->formats) {
        delete[] record.handle;
        record.handle = nullptr;
    }
    return CErrorAutoThrow();
}

// Replaces the table with an empty one. The new block is made before the old state is touched, and
// the old handles are deleted while m_block still names the old table, since its records hold the
// only pointers to them.
CErrorAutoThrow CFileFormatList::InitializeList() {
    nexa::CMovableBlock made(sizeof(SFormatTable));
    // The list keeps what it had when no new block can be made.
    if (!made) return CErrorAutoThrow(QERR::OutOfMemory);
    QMMBlock block = made.Release();
    {
        std::lock_guard<std::recursive_mutex> guard(m_section);
        if (m_block != QMM_NULL) ReleaseExternals().Take();
        // Callers may already hold the list locked. Their lock is carried over: the old block is
        // unlocked, the new one is locked and attached, and m_lockCount stays as it was. Table
        // pointers obtained before this call must be fetched again.
        bool locked = m_lockCount > 0;
        if (locked) _QMM_GlobalUnlock(m_block, __FILE__, __LINE__);
        m_block = block;
        // The new table is empty; counts over the old one would point at nothing.
        m_numFormats = m_numMSIFilters = m_numExtensions = 0;
        if (locked) {
            Attach(_QMM_GlobalLock(m_block, __FILE__, __LINE__));
            if (!GetAttachedPTR()) m_lockCount = 0;
        }
    }
    CScopedLock lock(*this);
    if (!lock.Locked()) return CErrorAutoThrow(QERR::OutOfMemory);
    // ReleaseExternals deletes the handle of every slot, used or not, so each one must be null
    // before the table is used.
    for (FMTDATA_LIST& record : Table()->formats) record.handle = nullptr;
    return CErrorAutoThrow();
}

CErrorAutoThrow CFileFormatList::StartFormatADD(bool) { return CErrorAutoThrow(); }

// Appends the usable extensions of a ";" list to destination, from *count on. The caller sets the
// count to 0 once and then passes the built-in and the user list in turn, so both end up in one
// run of records. Unusable tokens are skipped without an error, and tokens beyond
// kMaxExtensionsPerFormat are left out. An empty list succeeds and adds nothing.
CErrorAutoThrow CFileFormatList::AddExtensions(const WCHAR* list, bool modifiable, EQiroFileFormats id,
                                               tEXTDATA* destination, uint16_t* count, bool replacing) {
    std::u16string_view text = View(list);
    if (text.empty()) return CErrorAutoThrow();
    if (!destination || !count) return CErrorAutoThrow(QERR::InvalidArgument);
    // The list is split in the work text; one that does not fit is refused
    // whole rather than cut inside a token.
    if (text.size() >= size_t(SFormatTable::kWorkTextCapacity)) return CErrorAutoThrow(QERR::InvalidArgument);
    CScopedLock lock(*this);
    if (!lock.Locked()) return CErrorAutoThrow(QERR::OutOfMemory);
    WCHAR* work = t_scratch.text;
    CopyBounded(work, SFormatTable::kWorkTextCapacity, text);
    std::u16string_view tokens(work, text.size());

    size_t start = 0;
    // start may equal the length, which gives one last empty token that is skipped below: "jpg;"
    // yields "jpg", then an empty token at 4, and start becomes 5 and ends the loop.
    while (start <= tokens.size() && *count < SFormatTable::kMaxExtensionsPerFormat) {
        size_t end = tokens.find(u';', start);
        if (end == std::u16string_view::npos) end = tokens.size();
        std::u16string_view ext = ExtensionOf(tokens.substr(start, end - start));
        start = end + 1;
        if (ext.empty() || ext.size() > size_t(kMaxExtensionLength)) continue;
        // "|" separates the pieces of the filter text: no extension may hold one.
        if (HasBar(ext)) continue;
        WCHAR candidate[kExtensionCapacity];
        CopyBounded(candidate, kExtensionCapacity, ext);
        // Only user extensions are checked for invalid characters and against the extensions
        // already in the list; built-in ones are taken as given. Redefining skips the lookup
        // because the format's old records are still in the table while the new ones are gathered.
        if (modifiable) {
            if (HasInvalidCharacter(ext)) continue;
            EQiroFileFormats found = QFF_NONE;
            if (!replacing && ExtensionToQID(candidate, &found, id).Take() == 0) continue;
        }
        tEXTDATA& record = destination[*count];
        // The scratch still holds records of earlier calls, and whole records are later copied
        // into the table, so every byte is cleared first.
        std::memset(&record, 0, sizeof record);
        CopyBounded(record.text, kExtensionCapacity, ext);
        CharLowerW(record.text);
        record.formatId = id;
        record.modifiable = modifiable ? 1 : 0;
        ++*count;
    }
    return CErrorAutoThrow();
}

// Builds the description line in the form set by m_form. For JPEG with jpg and jif, the forms are
// "JPEG", "JPG,JIF - JPEG" and "JPEG (*.jpg,*.jif)"; plain forces the first.
// ParseFormatDescription takes these lines apart again by their "-" or "(", so the two methods
// must change together.
CErrorAutoThrow CFileFormatList::GetFormatDescription(tEXTDATA* records, uint16_t count, const WCHAR* description,
                                                      WCHAR* out, FFMT_TYPE type, uint16_t outSize, bool plain) {
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        if (!out || outSize == 0) return CErrorAutoThrow(QERR::InvalidArgument);
        std::u16string extensions;
        if (m_form != eDescriptionOnly && !plain) {
            for (uint16_t i = 0; records && i < count; ++i) {
                if (m_form == eDescriptionFirst) extensions += u"*.";
                extensions += records[i].text;
                extensions += u',';
            }
            // Each extension was added with a "," after it. The last one is removed here, also
            // when the cut at the limit happens to end on a comma.
            if (extensions.size() > kMaxExtensionListChars) extensions.resize(kMaxExtensionListChars);
            if (!extensions.empty() && extensions.back() == u',') extensions.pop_back();
            if (m_form == eDescriptionFirst) {
                CharLowerW(extensions.data());
            } else {
                CharUpperW(extensions.data());
            }
        }

        std::u16string suffix;
        if (type == FFMT_TYPE_MSI_FILTER || type == FFMT_TYPE_EXTERNAL) {
            WCHAR text[kMaxSuffix + 1];
            LoadQFFString(type == FFMT_TYPE_MSI_FILTER ? kSuffixOfficeString : kSuffixPluginString, text, kMaxSuffix);
            suffix.reserve(kMaxSuffix + 1);
            // The leading blank counts towards the limit, so at most 254 characters of the
            // resource string follow it.
            suffix.push_back(u' ');
            suffix.append(View(text).substr(0, kMaxSuffix - 1));
        }

        std::u16string line;
        std::u16string_view name = View(description);
        if (plain || m_form == eDescriptionOnly) {
            line.append(name).append(suffix);
        } else if (m_form == eExtensionsFirst) {
            line.append(extensions).append(u" - ").append(name).append(suffix);
        } else {
            line.append(name).append(suffix).append(u" (").append(extensions).append(u")");
        }
        CopyBounded(out, outSize, line);
        return CErrorAutoThrow();
    });
}

// The piece goes to the work text: description line, "|", patterns, "|".
CErrorAutoThrow CFileFormatList::BuildPiece(tEXTDATA* records, uint16_t count, const WCHAR* description,
                                            FFMT_TYPE type, bool plain, SPiece& piece) {
    // The scratch text is written twice. The line is built in it and copied out to a string, and
    // then the whole piece goes back over it. The line separates extensions with ",", the pattern
    // part with ";".
    WCHAR* work = t_scratch.text;
    CErrorAutoThrow line =
        GetFormatDescription(records, count, description, work, type, SFormatTable::kWorkTextCapacity, plain);
    if (line.IsError()) return line;
    std::u16string text(work);
    piece.lineLength = int(text.size());
    text += u'|';
    for (uint16_t i = 0; i < count; ++i) {
        if (i) text += u';';
        text += u"*.";
        text += records[i].text;
    }
    text += u'|';
    // The ">=" keeps one character free for the terminating NUL.
    if (text.size() >= size_t(SFormatTable::kWorkTextCapacity)) return CErrorAutoThrow(QERR::InvalidArgument);
    CopyBounded(work, SFormatTable::kWorkTextCapacity, text);
    piece.length = int(text.size());
    return CErrorAutoThrow();
}

// Adds a format in two stages: records and piece are first gathered in the scratch, then copied
// into the table. Extension records go to the end of their array in the order of adding, while
// format records and pieces are placed by description line. The order of formats therefore says
// nothing about the order of extension records.
CErrorAutoThrow CFileFormatList::AddFormat(EQiroFileFormats id, FFMT_TYPE type, FFMT_SUPPORT support,
                                           bool hasSaveOptions, bool, const WCHAR* description,
                                           const WCHAR* preferred, const WCHAR* builtIn, const WCHAR* user,
                                           const WCHAR* handle, bool plain) {
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        std::u16string_view name = View(description);
        // A format without an ID could never be found again.
        if (id == QFF_NONE) return CErrorAutoThrow(QERR::InvalidArgument);
        if (!description || name.size() > kMaxDescription || HasBar(name)) return CErrorAutoThrow(QERR::InvalidArgument);
        for (const WCHAR* list : {preferred, builtIn, user})
            if (View(list).size() > kMaxListLength) return CErrorAutoThrow(QERR::InvalidArgument);

        WCHAR canonPreferred[kCanonicalCapacity], canonBuiltIn[kCanonicalCapacity], canonUser[kCanonicalCapacity];
        CanonizeExtList(preferred, canonPreferred).Take();
        CanonizeExtList(builtIn, canonBuiltIn).Take();
        CanonizeExtList(user, canonUser).Take();
        std::u16string preferredExt = PreferredExtension(canonPreferred, canonBuiltIn, kCanonicalCapacity);
        if (wcslen16(canonBuiltIn) + wcslen16(canonUser) > kMaxCanonicalLists) return CErrorAutoThrow(QERR::InvalidArgument);

        CScopedLock lock(*this);
        if (!lock.Locked()) return CErrorAutoThrow(QERR::OutOfMemory);
        SFormatTable* table = Table();
        if (m_numFormats >= SFormatTable::kMaxFormats) return CErrorAutoThrow(QERR::InvalidArgument);

        // The records are gathered in the work area, so a refusal leaves the table alone.
        uint16_t count = 0;
        CErrorAutoThrow result = AddExtensions(canonBuiltIn, false, id, t_scratch.work, &count, false);
        if (result.IsError()) return result;
        result = AddExtensions(canonUser, true, id, t_scratch.work, &count, false);
        if (result.IsError()) return result;
        // Every token may have been skipped, for instance when all user extensions already belong
        // to the list. A format without an extension is refused.
        if (count == 0) return CErrorAutoThrow(QERR::InvalidArgument);
        if (m_numExtensions + count > SFormatTable::kMaxExtensions) return CErrorAutoThrow(QERR::InvalidArgument);
        OrderExtensions(t_scratch.work, count, preferredExt.c_str());

        SPiece piece;
        result = BuildPiece(t_scratch.work, count, description, type, plain, piece);
        if (result.IsError()) return result;
        if (table->filterLength + piece.length > uint32_t(SFormatTable::kMaxFilterLength))
            return CErrorAutoThrow(QERR::InvalidArgument);

        // The first format whose description line ranks above the whole new
        // piece, "|" included, so an equal or shorter line goes first.
        uint16_t position = 0;
        // In the table each line ends at the NUL that replaced its "|", while the scratch still
        // has its bars. An existing line equal to the new one is thus a shorter prefix and is
        // passed, so equal lines stay in the order they were added.
        while (position < m_numFormats &&
               _wcsicmp(table->filterText + table->formats[position].pieceOffset, t_scratch.text) <= 0)
            ++position;

        // The allocation can throw, so it is made before the first change to the table. Until the
        // record takes it over, the unique_ptr frees the copy on an early exit.
        std::unique_ptr<WCHAR[]> handleCopy;
        if (handle && *handle) {
            size_t length = wcslen16(handle);
            handleCopy.reset(new WCHAR[length + 1]);
            std::memcpy(handleCopy.get(), handle, (length + 1) * sizeof(WCHAR));
        }

        // Nothing is refused from here on.
        uint16_t first = m_numExtensions;
        std::memcpy(table->extensions + first, t_scratch.work, count * sizeof(tEXTDATA));
        m_numExtensions = uint16_t(m_numExtensions + count);

        // The text from the insertion point on moves up by the new piece. With pieces of 20 and 30
        // characters and a new one of 31 between them, offset is 20, the second piece moves from
        // 20 to 51 and filterLength becomes 81.
        int offset = position < m_numFormats ? table->formats[position].pieceOffset : int(table->filterLength);
        std::memmove(table->filterText + offset + piece.length, table->filterText + offset,
                     (table->filterLength - offset) * sizeof(WCHAR));
        std::memcpy(table->filterText + offset, t_scratch.text, piece.length * sizeof(WCHAR));
        std::replace(table->filterText + offset, table->filterText + offset + piece.length, u'|', u'\0');
        table->filterLength += piece.length;
        std::memmove(table->formats + position + 1, table->formats + position,
                     (m_numFormats - position) * sizeof(FMTDATA_LIST));
        // m_numFormats still has the old count, so the last moved record is at that index and the
        // loop must include it.
        for (uint16_t i = position + 1; i <= m_numFormats; ++i) table->formats[i].pieceOffset += piece.length;

        FMTDATA_LIST& record = table->formats[position];
        // After the move this slot still holds the bytes of the record now one place further on,
        // its handle included. The handle belongs to that record, so it is overwritten here and
        // must not be deleted.
        std::memset(&record, 0, sizeof record);
        record.formatId = id;
        record.pieceOffset = offset;
        record.pieceLength = piece.length;
        record.lineLength = piece.lineLength;
        record.firstExtension = first;
        // The default extension is the first record of the run as OrderExtensions left it.
        record.defaultExtension = first;
        record.extensionCount = count;
        record.type = type;
        record.support = support;
        record.hasSaveOptions = hasSaveOptions ? 1 : 0;
        record.handle = handleCopy.release();
        ++m_numFormats;
        return CErrorAutoThrow();
    });
}

// Replaces the description, extensions and piece of an existing format. Its ID, type, support,
// save options, handle and place in the list stay, even when the new description would sort
// elsewhere. Unlike AddFormat, it splits the lists as given, without canonising them.
CErrorAutoThrow CFileFormatList::RedefineFormat(EQiroFileFormats id, WCHAR* description, const WCHAR* preferred,
                                                const WCHAR* builtIn, const WCHAR* user, bool plain) {
    return nexa::Guarded(nexa::kRequestFailures, [&]() -> CErrorAutoThrow {
        std::u16string_view name = View(description);
        if (!description || name.size() > kMaxDescription || HasBar(name)) return CErrorAutoThrow(QERR::InvalidArgument);
        CScopedLock lock(*this);
        if (!lock.Locked()) return CErrorAutoThrow(QERR::OutOfMemory);
        uint16_t index = 0;
        // Indexes from QIDToIndex count from 1, with 0 for an unknown ID, so the record is at
        // index - 1.
        if (QIDToIndex(id, &index).Take() != 0 || index == 0) return CErrorAutoThrow(QERR::InvalidArgument);
        SFormatTable* table = Table();
        FMTDATA_LIST& record = table->formats[index - 1];

        std::u16string preferredExt = PreferredExtension(View(preferred), View(builtIn), kMaxPreferredToken);
        uint16_t count = 0;
        CErrorAutoThrow result = AddExtensions(builtIn, false, id, t_scratch.work, &count, true);
        if (result.IsError()) return result;
        result = AddExtensions(user, true, id, t_scratch.work, &count, true);
        if (result.IsError()) return result;
        if (count == 0) return CErrorAutoThrow(QERR::InvalidArgument);
        OrderExtensions(t_scratch.work, count, preferredExt.c_str());

        // The differences are signed, because a redefinition may shrink the format. Going from 3
        // extensions to 5 gives 2, from 5 to 3 gives -2.
        int extensionDiff = int(count) - int(record.extensionCount);
        if (int(m_numExtensions) + extensionDiff > SFormatTable::kMaxExtensions)
            return CErrorAutoThrow(QERR::InvalidArgument);
        SPiece piece;
        result = BuildPiece(t_scratch.work, count, description, FFMT_TYPE(record.type), plain, piece);
        if (result.IsError()) return result;
        int pieceDiff = piece.length - record.pieceLength;
        if (int(table->filterLength) + pieceDiff > SFormatTable::kMaxFilterLength)
            return CErrorAutoThrow(QERR::InvalidArgument);

        // Nothing is refused from here on. First the extension records.
        int oldEnd = record.firstExtension + record.extensionCount;
        // Runs behind this one move by the difference, and the formats that point at them follow.
        // With first 10 and count 3, oldEnd is 13; two more extensions move record 13 to 15, and a
        // format starting at 13 now starts at 15. This format's own first index is below oldEnd
        // and stays.
        if (extensionDiff != 0) {
            std::memmove(table->extensions + oldEnd + extensionDiff, table->extensions + oldEnd,
                         (m_numExtensions - oldEnd) * sizeof(tEXTDATA));
            for (uint16_t i = 0; i < m_numFormats; ++i) {
                FMTDATA_LIST& other = table->formats[i];
                if (other.firstExtension >= oldEnd) other.firstExtension = uint16_t(other.firstExtension + extensionDiff);
                if (other.defaultExtension >= oldEnd)
                    other.defaultExtension = uint16_t(other.defaultExtension + extensionDiff);
            }
            int newTotal = int(m_numExtensions) + extensionDiff;
            // After a shrink, the old last records would remain beyond the new total, so they are
            // cleared.
            if (extensionDiff < 0)
                std::memset(table->extensions + newTotal, 0, size_t(-extensionDiff) * sizeof(tEXTDATA));
            m_numExtensions = uint16_t(newTotal);
        }
        std::memcpy(table->extensions + record.firstExtension, t_scratch.work, count * sizeof(tEXTDATA));
        record.extensionCount = count;

        // Then the piece: the text after it moves, and a shrink clears its whole vacated tail.
        int offset = record.pieceOffset;
        int oldPieceEnd = offset + record.pieceLength;
        // The text behind the piece must move before the new piece is copied in; a longer piece
        // would otherwise overwrite the start of the next one.
        std::memmove(table->filterText + oldPieceEnd + pieceDiff, table->filterText + oldPieceEnd,
                     (table->filterLength - oldPieceEnd) * sizeof(WCHAR));
        // The comparison is strict, so this format's own offset stays and only the pieces behind
        // it are shifted.
        for (uint16_t i = 0; i < m_numFormats; ++i)
            if (table->formats[i].pieceOffset > offset) table->formats[i].pieceOffset += pieceDiff;
        int newLength = int(table->filterLength) + pieceDiff;
        // The cleared range runs from the new end to the old one: a shrink from 81 to 70
        // characters clears 70 to 80.
        if (pieceDiff < 0) std::fill(table->filterText + newLength, table->filterText + newLength - pieceDiff, u'\0');
        table->filterLength = uint32_t(newLength);
        std::memcpy(table->filterText + offset, t_scratch.text, piece.length * sizeof(WCHAR));
        std::replace(table->filterText + offset, table->filterText + offset + piece.length, u'|', u'\0');

        record.pieceLength = piece.length;
        record.lineLength = piece.lineLength;
        // The new records may be in another order, so an earlier choice of default no longer holds
        // and the first one counts again.
        record.defaultExtension = record.firstExtension;
        return CErrorAutoThrow();
    });
}

CErrorAutoThrow CFileFormatList::DeleteFormat(EQiroFileFormats) { return CErrorAutoThrow(); }

// Compares paths without regard to case. The result points into the list's block, and the lock
// taken here ends on return, so a caller needs its own lock for as long as it uses the pointer.
tMSIFMTDATA* CFileFormatList::FindMSIFilterByPath(const WCHAR* path) {
    if (!path) return nullptr;
    CScopedLock lock(*this);
    if (!lock.Locked()) return nullptr;
    for (tMSIFMTDATA& filter : Table()->msiFilters)
        if (_wcsicmp(filter.path, path) == 0) return &filter;
    return nullptr;
}

// Takes no lock of its own, unlike FindMSIFilterByPath: the caller must already hold the list
// locked. Without a table it answers null, as it does for an ID outside the office range.
tMSIFMTDATA* CFileFormatList::GetMSIFilterByQID(EQiroFileFormats id) {
    if (!InOfficeRange(id)) return nullptr;
    SFormatTable* table = Table();
    if (!table) return nullptr;
    for (tMSIFMTDATA& filter : table->msiFilters)
        if (filter.formatId == id) return &filter;
    return nullptr;
}

// Fills the next free slot and counts it only once it is complete. Paths already present are not
// looked for; FindMSIFilterByPath tells a caller whether one is.
CErrorAutoThrow CFileFormatList::AddMSIFilter(EQiroFileFormats id, const WCHAR* path, const WCHAR* description,
                                              const WCHAR* text, short kind) {
    if (m_numMSIFilters >= SFormatTable::kMaxMSIFilters) return CErrorAutoThrow(QERR::InvalidArgument);
    // A cut path would name another module: refuse it instead.
    if (View(path).size() >= size_t(tMSIFMTDATA::kPathCapacity)) return CErrorAutoThrow(QERR::InvalidArgument);
    CScopedLock lock(*this);
    if (!lock.Locked()) return CErrorAutoThrow(QERR::OutOfMemory);
    tMSIFMTDATA& filter = Table()->msiFilters[m_numMSIFilters];
    std::memset(&filter, 0, sizeof filter);
    filter.formatId = id;
    CopyBounded(filter.path, tMSIFMTDATA::kPathCapacity, View(path));
    CopyBounded(filter.description, tMSIFMTDATA::kDescriptionCapacity, View(description));
    CopyBounded(filter.text, tMSIFMTDATA::kTextCapacity, View(text));
    filter.kind = kind;
    ++m_numMSIFilters;
    return CErrorAutoThrow();
}

void CFileFormatList::Flush() {
    // The handles go first, while the records that point to them can still be reached. Without a
    // block there are none, and ReleaseExternals would answer with an error.
    if (m_block != QMM_NULL) ReleaseExternals().Take();
    CFileFormatVirtualList::Flush();
}

// The base's Reset flushes its counts as well.
void CFileFormatList::Reset() {
    // ReleaseExternals has to lock the block to reach the handles, so it must run before the base
    // class resets the list. Detaching the pointer at the end leaves no table address behind.
    if (m_block != QMM_NULL) ReleaseExternals().Take();
    CFileFormatVirtualList::Reset();
    Attach(nullptr);
}
