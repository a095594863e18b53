// The abstract format list: the nested lock that maps the table block, the
// description form, extension canonising and ordering, and the answers of
// the operations that the concrete list does not change.
#include "FileFormatVList.h"
#include <cstdlib>
#include <mutex>
#include "QFFStrings.h"
#include "requests/registry/FormatTraits.h"
#include "wstr.h"

const WCHAR* const CFileFormatVirtualList::m_pszInvalidChars = u"\\/:*?\"<>|";
// qsort hands CompareExtensions two records and nothing else, so the preferred extension reaches
// it through this static. Null means no preference.
const WCHAR* CFileFormatVirtualList::m_pszPrefExt = nullptr;

namespace {
// m_pszPrefExt is one static for every list: one sort at a time uses it.
std::mutex g_sortMutex;

constexpr int kWildcardCapacity = 120;
constexpr UINT kWildcardFilterString = 32765;
}  // namespace

CFileFormatVirtualList::CFileFormatVirtualList() = default;

// Only the base's own state is reset here: the concrete list is gone.
CFileFormatVirtualList::~CFileFormatVirtualList() { Reset(); }

// Passing false leaves an earlier wildcard entry in place; Flush is what clears it.
CErrorAutoThrow CFileFormatVirtualList::StartFormatADD(bool wildcard) {
    if (wildcard) {
        WCHAR entry[kWildcardCapacity];
        LoadQFFFilterString(kWildcardFilterString, entry, kWildcardCapacity, nullptr);
        m_strWildcard = entry;
        m_bWildcard = true;
    }
    return CErrorAutoThrow();
}

CErrorAutoThrow CFileFormatVirtualList::EndFormatADD() { return UpdateSortIndex(); }

// A null entry stores an empty text but still sets the flag, so the flag and not the text tells
// whether a wildcard was added.
CErrorAutoThrow CFileFormatVirtualList::AddWildcardFilterString(const WCHAR* entry) {
    m_strWildcard = entry ? entry : u"";
    m_bWildcard = true;
    return CErrorAutoThrow();
}

CErrorAutoThrow CFileFormatVirtualList::InvalidateSortIndex() { return CErrorAutoThrow(); }
CErrorAutoThrow CFileFormatVirtualList::UpdateSortIndex() { return CErrorAutoThrow(); }

// Format groups are not kept by these lists.
CErrorAutoThrow CFileFormatVirtualList::AddFormatGroup(const WCHAR*, const WCHAR*) {
    return CErrorAutoThrow(QERR::InvalidArgument);
}
CErrorAutoThrow CFileFormatVirtualList::DeleteAllFormatGroups() { return CErrorAutoThrow(QERR::InvalidArgument); }
CErrorAutoThrow CFileFormatVirtualList::DeleteFormatGroup(const WCHAR*) {
    return CErrorAutoThrow(QERR::InvalidArgument);
}
CErrorAutoThrow CFileFormatVirtualList::EditFormatGroup(const WCHAR*, const WCHAR*) {
    return CErrorAutoThrow(QERR::InvalidArgument);
}
uint16_t CFileFormatVirtualList::GetNumFormatGroups() { return 0; }
int CFileFormatVirtualList::IsFileInGroupFormat(uint16_t, EQiroFileFormats) { return 0; }
CErrorAutoThrow CFileFormatVirtualList::GetFormatGroupInfo(uint16_t, CString&, uint16_t&, CString&) {
    return CErrorAutoThrow(QERR::InvalidArgument);
}

// Does not lock by itself, because the pointer leads into the mapped block and would be stale once
// such a lock ended. The caller locks first, reads the text, then unlocks; without a lock the
// answer is null.
const WCHAR* CFileFormatVirtualList::GetFormatFilters() {
    SFormatTable* table = IsLocked() ? Table() : nullptr;
    return table ? table->filterText : nullptr;
}

const WCHAR* CFileFormatVirtualList::GetFormatFiltersString() { return nullptr; }

LONG CFileFormatVirtualList::GetFormatFilterStrLen() {
    SFormatTable* table = IsLocked() ? Table() : nullptr;
    return table ? LONG(table->filterLength) : 0;
}

CErrorAutoThrow CFileFormatVirtualList::GetExtensionInfo(EQiroFileFormats, uint16_t, WCHAR*, bool*) {
    return CErrorAutoThrow(QERR::InvalidArgument);
}

// Answered from the format's fixed traits, not from the table, so no lock is needed.
bool CFileFormatVirtualList::ExtensionListModifiable(EQiroFileFormats id) { return !FormatHas(id, kFmtFixedExtensions); }

// The first Lock maps the block and nested ones just count, so each success needs its own Unlock.
// The mutex is held during the call alone: it guards the count and the pointer, not the table's
// contents between Lock and Unlock.
bool CFileFormatVirtualList::Lock() {
    std::lock_guard<std::recursive_mutex> guard(m_section);
    if (m_block == QMM_NULL) return false;
    ++m_lockCount;
    if (m_lockCount == 1) {
        Attach(_QMM_GlobalLock(m_block, __FILE__, __LINE__));
        // Taking the count back leaves a failed Lock with nothing to undo, so the next Lock tries
        // to map again.
        if (!GetAttachedPTR()) --m_lockCount;
    }
    return m_lockCount > 0 && GetAttachedPTR() != nullptr;
}

// The result tells whether the block is still mapped, not whether the call worked. After two Locks
// the first Unlock answers true and the second, which unmaps, answers false.
bool CFileFormatVirtualList::Unlock() {
    std::lock_guard<std::recursive_mutex> guard(m_section);
    // At zero there is nothing to undo: a failed Lock counted nothing.
    if (m_lockCount == 0) return false;
    --m_lockCount;
    if (m_lockCount == 0) {
        _QMM_GlobalUnlock(m_block, __FILE__, __LINE__);
        Attach(nullptr);
    }
    return m_lockCount > 0 && GetAttachedPTR() != nullptr;
}

bool CFileFormatVirtualList::IsLocked() {
    std::lock_guard<std::recursive_mutex> guard(m_section);
    return m_lockCount > 0 && GetAttachedPTR() != nullptr;
}

// Each item becomes "." + item + ";", so "jpg; .tif" gives ".jpg;.tif;". The output can outgrow
// the input: for n characters, `out` needs room for up to 2n + 1 and the NUL, and it must not
// overlap `in`.
CErrorAutoThrow CFileFormatVirtualList::CanonizeExtList(const WCHAR* in, WCHAR* out) {
    if (!out) return CErrorAutoThrow();
    std::u16string_view text = in ? std::u16string_view(in) : std::u16string_view();
    size_t written = 0;
    size_t start = 0;
    // An empty item between two separators is kept: "a;;b" gives ".a;.;.b;".
    while (start < text.size()) {
        size_t end = text.find(u';', start);
        if (end == std::u16string_view::npos) end = text.size();
        std::u16string_view item = text.substr(start, end - start);
        while (!item.empty() && (item.front() == u' ' || item.front() == u'.')) item.remove_prefix(1);
        out[written++] = u'.';
        for (WCHAR c : item) out[written++] = c;
        out[written++] = u';';
        // An empty item after the last ";" is no item.
        start = end + 1;
    }
    out[written] = u'\0';
    return CErrorAutoThrow();
}

// The block itself is kept; with the counts at 0 the searches bounded by them find nothing.
void CFileFormatVirtualList::Flush() {
    m_numFormats = 0;
    m_numMSIFilters = 0;
    m_numExtensions = 0;
    m_strFilters.Empty();
    m_strWildcard.Empty();
    m_bWildcard = false;
}

void CFileFormatVirtualList::Reset() {
    Flush();
    std::lock_guard<std::recursive_mutex> guard(m_section);
    if (m_block != QMM_NULL) {
        // One unlock is enough for a count of 3 as well, since just the first Lock mapped the
        // block. It has to come before the block is freed.
        if (m_lockCount > 0) _QMM_GlobalUnlock(m_block, __FILE__, __LINE__);
        _QMM_GlobalFree(m_block, __FILE__, __LINE__);
        m_block = QMM_NULL;
    }
    m_lockCount = 0;
}

CErrorAutoThrow CFileFormatVirtualList::AssertInvalid() { return CErrorAutoThrow(); }

// The preferred extension sorts before the others, which follow in order ignoring case: with "jpg"
// preferred, "gif", "JPG", "bmp" becomes "JPG", "bmp", "gif".
int CFileFormatVirtualList::CompareExtensions(const void* a, const void* b) {
    const auto* left = static_cast<const tEXTDATA*>(a);
    const auto* right = static_cast<const tEXTDATA*>(b);
    bool leftPreferred = m_pszPrefExt && lstrcmpiW(left->text, m_pszPrefExt) == 0;
    bool rightPreferred = m_pszPrefExt && lstrcmpiW(right->text, m_pszPrefExt) == 0;
    // Two preferred records must compare equal; answering -1 for both orders would break the
    // consistency qsort requires.
    if (leftPreferred && rightPreferred) return 0;
    if (leftPreferred) return -1;
    if (rightPreferred) return 1;
    return lstrcmpiW(left->text, right->text);
}

void CFileFormatVirtualList::OrderExtensions(tEXTDATA* records, uint16_t count, const WCHAR* preferred) {
    if (!records || count < 2) return;
    // If the list cannot be locked, the records keep their order and the caller is not told.
    if (!Lock()) return;
    {
        std::lock_guard<std::mutex> guard(g_sortMutex);
        m_pszPrefExt = preferred;
        std::qsort(records, count, sizeof(tEXTDATA), &CompareExtensions);
        // Cleared while the mutex is still held, so the static does not outlive the caller's
        // string.
        m_pszPrefExt = nullptr;
    }
    Unlock();
}
