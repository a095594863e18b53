// The host's application hook over a profile file, and a recording hook for tests.
#include "HostAppHook.h"
#include <string>
#include "NexaMemory.h"

namespace {
// 256 entries of four bytes. The last byte the ramp loop writes is 4 * 255 + 2 = 1022, inside
// these 1024.
constexpr SIZE_T kPaletteBytes = 256 * 4;
}

CHostAppHook::CHostAppHook(std::string profilePath, CString helperFolder, CString filterFolder)
    : m_profile(std::move(profilePath)), m_helperFolder(std::move(helperFolder)),
      m_filterFolder(std::move(filterFolder)) {
    // The cast keeps the low eight bits of the index, so each run of 256 bytes counts 0 to 255
    // again: byte 255 holds 255, byte 256 holds 0 and byte 515 holds 3.
    for (size_t i = 0; i < sizeof m_thumbnailTable; ++i) m_thumbnailTable[i] = BYTE(i);
}

CHostAppHook::~CHostAppHook() = default;

CErrorAutoThrow CHostAppHook::GetHelperFilePath(WCHAR* buffer, const WCHAR* fileName, UINT bufferSize) {
    // bufferSize counts bytes, not characters, so a buffer too small for even the terminator is
    // refused here and the copy below divides by the character size.
    if (!buffer || !fileName || bufferSize < sizeof(WCHAR)) return QERR::InvalidArgument;
    CString path = m_helperFolder;
    // The emptiness test comes first because the index GetLength() - 1 needs at least one
    // character. An empty folder gets no separator, which leaves the bare file name as the path.
    if (!path.IsEmpty() && path[path.GetLength() - 1] != u'\\' && path[path.GetLength() - 1] != u'/') path += u'\\';
    path += fileName;
    // A path that does not fit is refused, never cut.
    if (!wcscpy_bounded(buffer, bufferSize / sizeof(WCHAR), path)) return QERR::InvalidArgument;
    return QERR::Success;
}

CString CHostAppHook::GetProfileString(const WCHAR* section, const WCHAR* entry, const WCHAR* defaultText) {
    return m_profile.GetString(section, entry, defaultText);
}

CErrorAutoThrow CHostAppHook::WriteProfileString(const WCHAR* section, const WCHAR* entry, const WCHAR* text) {
    return m_profile.WriteString(section, entry, text) ? QERR::Success : QERR::WriteFailed;
}

int CHostAppHook::GetProfileInt(const WCHAR* section, const WCHAR* entry, int defaultValue) {
    return m_profile.GetInt(section, entry, defaultValue);
}

CErrorAutoThrow CHostAppHook::WriteProfileInt(const WCHAR* section, const WCHAR* entry, int value) {
    return m_profile.WriteInt(section, entry, value) ? QERR::Success : QERR::WriteFailed;
}

// Hands out the hook's own array, not a copy: the caller must not free it or use it after the hook
// is gone, and a write through it changes what later callers see.
CErrorAutoThrow CHostAppHook::GetThumbnailTable(BYTE** table) {
    if (!table) return QERR::InvalidArgument;
    *table = m_thumbnailTable;
    return QERR::Success;
}

// A grey ramp: entry i is (i, i, i).
CErrorAutoThrow CHostAppHook::GetThumbnailPalette(IBinAccessor** palette) {
    if (!palette) return QERR::InvalidArgument;
    *palette = nullptr;
    QMMBlock block = QMM_ALLOC(QMM_GHND, kPaletteBytes);
    if (!block) return QERR::OutOfMemory;
    auto* entries = static_cast<BYTE*>(QMM_LOCK(block));
    if (!entries) return QERR::OutOfMemory;
    // Entry 200 fills bytes 800 to 802 with 200. The fourth byte of each entry is not written
    // here.
    for (int i = 0; i < 256; ++i) entries[4 * i] = entries[4 * i + 1] = entries[4 * i + 2] = BYTE(i);
    // The block is unlocked before Detach gives it up to the caller, who owns it from then on.
    QMM_UNLOCK(block);
    *palette = block.Detach();
    return QERR::Success;
}

void CRecordingAppHook::Record(SProfileCall::EKind kind, const WCHAR* section, const WCHAR* entry,
                               const CString& value) {
    // A null name is stored as empty text, so the record does not tell the two apart.
    m_calls.push_back({kind, CString(section ? section : u""), CString(entry ? entry : u""), value});
}

CErrorAutoThrow CRecordingAppHook::GetHelperFilePath(WCHAR* buffer, const WCHAR* fileName, UINT bufferSize) {
    // Recorded before the base class runs, so refused requests are listed too. The file name goes
    // into the entry field.
    Record(SProfileCall::HelperPath, nullptr, fileName, CString());
    // The qualified call reaches the base version directly; an unqualified one would call this
    // override again without end.
    return CHostAppHook::GetHelperFilePath(buffer, fileName, bufferSize);
}

CString CRecordingAppHook::GetProfileString(const WCHAR* section, const WCHAR* entry, const WCHAR* defaultText) {
    Record(SProfileCall::GetString, section, entry, CString(defaultText ? defaultText : u""));
    return CHostAppHook::GetProfileString(section, entry, defaultText);
}

CErrorAutoThrow CRecordingAppHook::WriteProfileString(const WCHAR* section, const WCHAR* entry, const WCHAR* text) {
    // Only the record turns null into empty text; the base class still receives the null.
    Record(SProfileCall::WriteString, section, entry, CString(text ? text : u""));
    return CHostAppHook::WriteProfileString(section, entry, text);
}

int CRecordingAppHook::GetProfileInt(const WCHAR* section, const WCHAR* entry, int defaultValue) {
    Record(SProfileCall::GetInt, section, entry, CString(std::to_string(defaultValue).c_str()));
    return CHostAppHook::GetProfileInt(section, entry, defaultValue);
}

CErrorAutoThrow CRecordingAppHook::WriteProfileInt(const WCHAR* section, const WCHAR* entry, int value) {
    Record(SProfileCall::WriteInt, section, entry, CString(std::to_string(value).c_str()));
    return CHostAppHook::WriteProfileInt(section, entry, value);
}

CErrorAutoThrow CRecordingAppHook::GetThumbnailTable(BYTE** table) {
    Record(SProfileCall::ThumbnailTable, nullptr, nullptr, CString());
    if (m_tableResult != QERR::Success) {
        // A set failure skips the base class, so the output is cleared here, and a null table gets
        // the set code instead of InvalidArgument.
        if (table) *table = nullptr;
        return m_tableResult;
    }
    return CHostAppHook::GetThumbnailTable(table);
}

CErrorAutoThrow CRecordingAppHook::GetThumbnailPalette(IBinAccessor** palette) {
    Record(SProfileCall::ThumbnailPalette, nullptr, nullptr, CString());
    return CHostAppHook::GetThumbnailPalette(palette);
}
