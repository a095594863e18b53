// The cache manager's file: the header, the entries as tagged records, the
// pixel section and the trailer on save (through the safe overwriter); on
// load the whole file mapped read-only (or read into a memory block), the
// records parsed in one pass and each thumbnail attached to its pixels in
// place. CloseInput lets go of a loaded file.
#include <cstddef>
#include <cstring>
#include <limits>
#include "CacheMgr.h"
#include "QStatusControl.h"
#include "cache/file/CacheRecords.h"
#include "cache/manager/CacheText.h"
#include "cache/manager/CacheTimers.h"
#include "cache/objects/CacheSurrogate.h"
#include "requests/files/FileOverwriter.h"
#include "requests/support/OperationGuard.h"
#include "winmapping.h"

using namespace cachefile;

// Stores the entry list in one binary file and restores it. Save lets WriteFile fill the
// overwriter's file and commits it only once it is complete. Load checks the header field by
// field, BringFileIntoMemory sets m_pData, and ReadRecords fills m_entries and the name index.
// Loaded thumbnails point straight into that memory, so CloseInput has to detach them before the
// memory is released. Inside WriteFile and ReadRecords a failed step throws SFailed through Check,
// and Save and Load turn it back into an error code.
const WCHAR CCacheMgr::sm_szCacheFileIDString[16] = u"QIRO PREF CACHE";

namespace {

// The string above has 16 units with its zero; the file holds only the 15 visible ones.
constexpr int kIdentifierLength = 15;
constexpr size_t kPathUnits = 260;
constexpr uint32_t kFormatVersion = 2;
constexpr UINT kTrailerBytes = 4095;
// Writer and reader both compute blob positions from this value and store none in the file, so
// changing it makes existing files unreadable unless the format version changes too.
constexpr UINT kPixelAlignment = 4;

#pragma pack(push, 1)
// This is the byte layout on disk, hence the packing: version starts at 30 + 520 = 550, which is
// not a multiple of 4, and normal alignment would move it to 552.
struct SCacheFileHeader {
    WCHAR identifier[kIdentifierLength];
    WCHAR path[kPathUnits];
    uint32_t version;
    uint32_t entryCount;
    uint8_t type;
    uint8_t reserved1;
    uint32_t reserved2;
};
#pragma pack(pop)
// The asserts stop the build if an edit moves a field, since ReadRecords starts at
// sizeof(SCacheFileHeader) and would then begin at the wrong byte.
static_assert(sizeof(SCacheFileHeader) == 564);
static_assert(offsetof(SCacheFileHeader, path) == 30);
static_assert(offsetof(SCacheFileHeader, version) == 550);
static_assert(offsetof(SCacheFileHeader, entryCount) == 554);
static_assert(offsetof(SCacheFileHeader, type) == 558);
static_assert(offsetof(SCacheFileHeader, reserved2) == 560);

// The path cut to 259 characters and its zero; CR LF after the zero when
// there is room for both.
void FillPathField(WCHAR (&field)[kPathUnits], const CString& path) {
    std::memset(field, 0, sizeof field);
    // A path of 300 characters is cut to 259, and the last unit keeps the zero set by memset.
    const size_t length = std::min<size_t>(size_t(path.GetLength()), kPathUnits - 1);
    std::memcpy(field, path.GetString(), length * sizeof(WCHAR));
    // At length 257 the zero is at 257, CR at 258 and LF at 259, the last unit. At 258 the LF
    // would fall outside the field, so neither is written.
    if (length + 2 < kPathUnits) {
        field[length + 1] = u'\r';
        field[length + 2] = u'\n';
    }
}

// Rounds up to the next multiple of 4 and leaves exact multiples alone: 13 gives 16, and 16 stays
// 16.
ULONGLONG AlignUp(ULONGLONG position) { return (position + kPixelAlignment - 1) / kPixelAlignment * kPixelAlignment; }

// Writes and reads that end the operation with the code they give.
struct SFailed {
    QiroErrorCode code;
};
// Any code other than 0 becomes an exception, so a caller must run under a handler for SFailed, as
// the code called from Save and Load does.
void Check(CErrorAutoThrow result) {
    if (const QiroErrorCode code = result.Take()) throw SFailed{code};
}

}  // namespace

// ---------------------------------------------------------------------------
// Saving.

bool CCacheMgr::IsWritten(const SE& entry) const {
    // WriteFile asks this both when counting and when writing, which keeps the header's count
    // equal to the number of entry records.
    if (!entry.source || entry.transient) return false;
    // A thumbnail never tried (a cancelled Cache) is left for the next refresh
    // to find again; saved as a name it would stay hidden until its file changed.
    return !entry.object || entry.attempted || entry.failed || entry.object->IsCached();
}

CErrorAutoThrow CCacheMgr::WriteFile(CFile& file, CStatusControl* status) {
    uint32_t written = 0;
    // The count sits in the header, ahead of the records, so it takes a pass of its own; each bool
    // adds 0 or 1.
    for (const SE& entry : m_entries) written += IsWritten(entry);

    SCacheFileHeader header{};
    std::memcpy(header.identifier, sm_szCacheFileIDString, sizeof header.identifier);
    FillPathField(header.path, m_strFileName);
    header.version = kFormatVersion;
    header.entryCount = written;
    header.type = uint8_t(m_type);
    header.reserved2 = 1;
    Check(CacheWriteBytes(&file, &header, sizeof header));

    if (status) {
        cachetext::SetStatusText(status, cachetext::eSaving);
        status->SetNumberOfSteps(2);
        status->SetProgressRange(LONG(written));
        status->SetProgress(0);
    }
    // Blobs follow after all the records, in the order collected here. The pointers refer to
    // elements of m_entries, so the list must not change before the second loop ends.
    std::vector<std::pair<const SE*, int>> pixels;
    const ICacheableObjectSource* previous = nullptr;
    for (const SE& entry : m_entries) {
        if (!IsWritten(entry)) continue;
        // Neighbouring entries that share a source object share one source record: A1, A2, B1
        // writes A once, then B. The reader keeps the last source until another one arrives. A
        // source that turns up again later in the list is written again.
        if (entry.source.p != previous || !previous) {
            Check(WriteRecord(&file, eTagSource));
            // A writer that fails ends the save: a file with a torn record
            // would not read back.
            Check(entry.source->SerializeOutSource(&file));
            Check(WriteRecord(&file, eTagSourceEnd));
            previous = entry.source;
        }
        // A surrogate reports itself as cached, so it has to be ruled out by type; otherwise it
        // would be written as an object record with no content instead of by name.
        if (entry.object && entry.object->IsCached() && !IsCacheSurrogate(entry.object)) {
            Check(WriteRecord(&file, eTagObject));
            Check(entry.object->SerializeOut(&file));
            int size = 0;
            Check(entry.object->GetBlobSize(size));
            // An object without pixels gets neither a size record nor a blob. The reader relies on
            // the two going together, because it finds each blob by adding up the sizes before it.
            if (size > 0) {
                pixels.emplace_back(&entry, size);
                Check(WriteValue<uint32_t>(&file, eTagPixelSize, uint32_t(size)));
            }
        } else {
            CString name;
            if (entry.object) entry.object->GetName(name);
            Check(WriteText(&file, eTagName, name));
        }
        if (entry.excluded) Check(WriteRecord(&file, eTagExcluded));
        if (entry.failed) Check(WriteRecord(&file, eTagFailed));
        if (entry.reported) Check(WriteRecord(&file, eTagReported));
        Check(WriteRecord(&file, eTagEntryEnd));
        if (status) status->IncrementProgress();
    }
    // The reader takes the position right after this record as the start of the pixel section, so
    // no record may follow it.
    Check(WriteRecord(&file, eTagEnd));
    if (status) {
        status->NextStep();
        status->SetProgressRange(LONG(pixels.size()));
        status->SetProgress(0);
    }

    static const BYTE zeros[kTrailerBytes] = {};
    ULONGLONG position = file.GetPosition();
    for (const auto& [entry, size] : pixels) {
        // With position 1001 and a blob of 10 bytes, 3 zeros are written, the blob starts at 1004
        // and the next one at 1016. The padding is at most 3 bytes, so the trailer's zeros serve
        // for it as well.
        const ULONGLONG aligned = AlignUp(position);
        Check(CacheWriteBytes(&file, zeros, UINT(aligned - position)));
        void* blob = nullptr;
        Check(entry->object->GetBlob(&blob));
        Check(CacheWriteBytes(&file, blob, UINT(size)));
        position = aligned + ULONGLONG(size);
        if (status) status->IncrementProgress();
    }
    Check(CacheWriteBytes(&file, zeros, kTrailerBytes));
    file.Flush();
    return 0;
}

CErrorAutoThrow CCacheMgr::Save(CStatusControl* status) {
    CElapsedTimer timer("CCacheMgr::Save() took %0.6f seconds\n");
    if (m_strFileName.IsEmpty()) return 110;
    return nexa::Guarded(nexa::kSaveFailures, [&]() -> CErrorAutoThrow {
        CFileOverwriter overwriter(m_strFileName);
        // The pixels must leave the mapped file before it is replaced, yet WriteFile still fetches
        // them through GetBlob, so the objects are detached with copy set to true.
        CloseInput(true).Take();
        if (overwriter.IsTargetReadOnly() || overwriter.GetFileToWrite().IsEmpty()) return 203;
        CFile file;
        if (!file.Open(overwriter.GetFileToWrite(),
                       CFile::typeBinary | CFile::modeCreate | CFile::shareDenyNone | CFile::modeWrite))
            return 203;
        QiroErrorCode code = 0;
        try {
            code = WriteFile(file, status).Take();
            // Closing inside the try makes an error at this point count as a failed save, so an
            // incomplete file is not committed.
            if (!code) file.Close();
        } catch (const SFailed& failed) {
            code = failed.code;
        } catch (const CFileException&) {
            code = 203;
        }
        if (code) {
            // The old file stays as it was, and so does the dirty flag.
            file.Abort();
            overwriter.Discard();
            return code;
        }
        // m_bDirty is cleared only below this test, so after a failed commit the changes still
        // count as unsaved.
        if (overwriter.Commit() != CFileOverwriter::kCommitted) return 203;
        m_bDirty = false;
        return 0;
    });
}

// ---------------------------------------------------------------------------
// Loading.

CErrorAutoThrow CCacheMgr::CloseInput(bool copy) {
    // A file whose header was rejected is open while m_pData is still null, so both are tested.
    // With neither present there is nothing to release, and callers need not check first.
    if (!m_inputFile.IsOpen() && !m_pData) return 0;
    for (SE& entry : m_entries) {
        if (!entry.attached) continue;
        // Detaching comes before the unmapping and freeing below, because an attached object still
        // points into that memory.
        if (entry.object) entry.object->DetachBlob(copy).Take();
        entry.attached = 0;
    }
    if (m_view) UnmapViewOfFile(m_view);
    if (m_mapping) CloseHandle(m_mapping);
    m_view = nullptr;
    m_mapping = nullptr;
    if (m_block) {
        _QMM_GlobalUnlock(m_block, "CacheMgr", __LINE__);
        _QMM_GlobalFree(m_block, "CacheMgr", __LINE__);
        m_block = QMM_NULL;
    }
    m_pData = nullptr;
    m_dataLength = 0;
    m_inputFile.Close();
    return 0;
}

// Leaves the whole file reachable at m_pData, by mapping or, if that fails, by reading it into a
// block. On an error the members set so far stay as they are, and the next CloseInput releases
// them.
CErrorAutoThrow CCacheMgr::BringFileIntoMemory(CStatusControl*) {
    const ULONGLONG length = m_inputFile.GetLength();
    // The records are read through a memory file, which counts in 32 bits.
    if (length > std::numeric_limits<UINT>::max()) return 216;
    m_mapping = CreateFileMappingW(HANDLE(m_inputFile), nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (m_mapping) m_view = MapViewOfFile(m_mapping, FILE_MAP_READ, 0, 0, 0);
    if (m_view) {
        // The cast only fits the pointer to m_pData. The pages are mapped read-only, so writing
        // through it or through an attached blob would fault.
        m_pData = static_cast<BYTE*>(const_cast<void*>(m_view));
        m_dataLength = length;
        return 0;
    }
    if (m_mapping) CloseHandle(m_mapping);
    m_mapping = nullptr;
    m_block = _QMM_GlobalAlloc(QMM_MOVEABLE, SIZE_T(length), "CacheMgr", __LINE__);
    if (!m_block) return 102;
    m_pData = static_cast<BYTE*>(_QMM_GlobalLock(m_block, "CacheMgr", __LINE__));
    if (!m_pData) return 102;
    m_dataLength = length;
    // Load has already read past the header. The block must start at byte 0, since the record and
    // pixel positions count from the start of the file.
    m_inputFile.Seek(0, CFile::begin);
    return CacheReadBytes(&m_inputFile, m_pData, UINT(length));
}

namespace {

// What the records of one entry have said so far.
struct SPendingEntry {
    bool excluded = false;
    bool failed = false;
    bool reported = false;
    uint32_t pixelBytes = 0;
};

}  // namespace

// Relies on Load having checked the header, and reads until eTagEnd, not up to the header's entry
// count. Pixels are attached only after that record, because their section starts behind it.
CErrorAutoThrow CCacheMgr::ReadRecords(CStatusControl* status) {
    CMemFile records(m_pData, UINT(m_dataLength));
    records.Seek(LONGLONG(sizeof(SCacheFileHeader)), CFile::begin);
    CComPtr<ICacheableObjectSource> source;
    CComPtr<ICacheableObject> object;
    SPendingEntry pending;
    int counter = 0;
    LONG objects = 0;
    std::vector<std::pair<ItSE, uint32_t>> pixels;
    for (bool done = false; !done;) {
        BYTE tag = 0;
        DWORD length = 0;
        Check(ReadRecordHeader(&records, tag, length));
        switch (tag) {
        case eTagEnd:
            Check(CacheSkipBytes(&records, length));
            done = true;
            break;
        case eTagSource:
            Check(CacheSkipBytes(&records, length));
            // The old reference is released before its address is handed out, or it would be
            // overwritten and leaked. If no source comes back, the next entry end returns 216.
            source.Release();
            m_enumerator->SerializeInSource(&records, &source.p).Take();
            break;
        case eTagObject:
            Check(CacheSkipBytes(&records, length));
            object.Release();
            m_enumerator->SerializeInObj(&records, source, &object.p).Take();
            if (status) status->SetProgress(++objects);
            break;
        case eTagPixelSize:
            // The target is a 32-bit value, so a longer record cannot be stored and the file is
            // refused.
            if (length > 4) return 216;
            Check(ReadValue(&records, length, &pending.pixelBytes, sizeof pending.pixelBytes));
            break;
        case eTagName: {
            CString name;
            Check(ReadText(&records, length, name));
            object = new CCacheSurrogate(name);
            // An entry known only by name is excluded even without an eTagExcluded record, which
            // keeps it out of the name index.
            pending.excluded = true;
            break;
        }
        case eTagExcluded:
        case eTagFailed:
        case eTagReported:
            Check(CacheSkipBytes(&records, length));
            (tag == eTagExcluded ? pending.excluded : tag == eTagFailed ? pending.failed : pending.reported) = true;
            break;
        case eTagEntryEnd: {
            Check(CacheSkipBytes(&records, length));
            if (!source || !object) return 216;
            SE entry;
            entry.excluded = pending.excluded;
            entry.failed = pending.failed;
            entry.reported = pending.reported;
            // Whatever was in the file counts as tried, so IsWritten keeps it at the next save
            // even if its object is not cached.
            entry.attempted = 1;
            entry.Hold(source, object);
            entry.index = counter++;
            const ItSE added = m_entries.insert(m_entries.end(), entry);
            if (!entry.excluded) m_nameIndex.insert(added);
            if (pending.pixelBytes > 0) pixels.emplace_back(added, pending.pixelBytes);
            // The flags and pixel size belong to one entry and start afresh here. The source is
            // kept, since the next entry may share it.
            pending = {};
            object.Release();
            break;
        }
        default:
            // Unknown tags are stepped over by their length. eTagSourceEnd, which has no case of
            // its own, passes through here too.
            Check(CacheSkipBytes(&records, length));
            break;
        }
        if (status && status->IsCancelled()) return 100;
    }

    ULONGLONG position = records.GetPosition();
    for (auto& [entry, size] : pixels) {
        position = AlignUp(position);
        // Testing the position first keeps the subtraction from wrapping below zero. With 1000
        // bytes of data, a blob of 8 at 996 does not fit in the remaining 4, so the entry stays
        // but gets no pixels.
        if (position <= m_dataLength && size <= m_dataLength - position) {
            entry->object->AttachBlob(m_pData + position, int(size)).Take();
            entry->attached = 1;
        }
        position += size;
    }
    return 0;
}

CErrorAutoThrow CCacheMgr::Load(CStatusControl* status) {
    CElapsedTimer timer("CCacheMgr::Load() took %0.6f seconds\n");
    cachetext::SetStatusText(status, cachetext::eLoading);
    if (m_strFileName.IsEmpty() || !m_enumerator) return 110;
    // Thumbnails the host holds point into the old file: detach them first.
    CloseInput(false).Take();
    Forget();
    CErrorAutoThrow loaded = nexa::Guarded(nexa::kOpenFailures, [&]() -> CErrorAutoThrow {
        try {
            // A file that cannot be opened is not an error: the load succeeds without entries, and
            // Refresh then fills the list from the library.
            if (!m_inputFile.Open(m_strFileName, CFile::typeBinary | CFile::shareDenyNone | CFile::modeRead))
                return 0;
            SCacheFileHeader header{};
            // Each field is read whole before it is tested.
            Check(CacheReadBytes(&m_inputFile, header.identifier, sizeof header.identifier));
            if (std::memcmp(header.identifier, sm_szCacheFileIDString, sizeof header.identifier) != 0) return 103;
            Check(CacheReadBytes(&m_inputFile, header.path, sizeof header.path));
            Check(CacheReadBytes(&m_inputFile, &header.version, sizeof header.version));
            if (header.version != kFormatVersion) return 103;
            Check(CacheReadBytes(&m_inputFile, &header.entryCount, sizeof header.entryCount));
            Check(CacheReadBytes(&m_inputFile, &header.type, sizeof header.type));
            if (header.type != uint8_t(m_type)) return 103;
            Check(CacheReadBytes(&m_inputFile, &header.reserved1, sizeof header.reserved1));
            Check(CacheReadBytes(&m_inputFile, &header.reserved2, sizeof header.reserved2));
            Check(BringFileIntoMemory(status));
            // The stored count only scales the progress display.
            if (status) status->SetProgressRange(LONG(header.entryCount));
            Check(ReadRecords(status));
            return 0;
        } catch (const SFailed& failed) {
            return failed.code;
        } catch (const CFileException&) {
            return 216;
        }
    });
    // A failed load leaves before m_bLoaded is set, and Update tries to load again as long as it
    // is unset.
    if (loaded.Peek() != 0) return loaded;
    m_categories.Load();
    m_bLoaded = true;
    return 0;
}
