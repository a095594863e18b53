// The file sources: names, which of two files is newer, the default
// category of a file's folder, the source record, and the thumbnail file's
// single object per GetFirst.
#include "CacheableFile.h"
#include "CacheableFileEnumerator.h"
#include "cache/file/CacheRecords.h"
#include "requests/support/PathHelpers.h"

using namespace cachefile;

// Describes a file on disk by its path and last write time, which decide which source is newer and
// travel through the cache file as tagged records. The thumbnail variant yields one object per
// pass: GetFirst arms a flag, GetNext clears it and has the thumbnail enumerator make the object.
// Paths are cut at the last backslash, so C:\a\b.jpg gives C:\a and b.jpg; without a backslash the
// folder is empty and the whole path is the name.
void CategoryIDFromFilename(const CString& path, CString& folder, CString& name) {
    const int slash = path.ReverseFind(u'\\');
    folder = slash < 0 ? CString() : path.Left(slash);
    name = path.Mid(slash + 1);
}

namespace {

// Joins the halves so that times compare as one number: high 1 with low 0 ranks above high 0 with
// low 0xFFFFFFFF.
uint64_t Ticks(FILETIME time) { return (uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime; }

}  // namespace

VCacheableFile::VCacheableFile() noexcept : m_lastWrite{} {}

VCacheableFile::VCacheableFile(const CString& path, FILETIME lastWrite) : m_path(path), m_lastWrite(lastWrite) {}

CString VCacheableFile::GetFileNamePart() const {
    // The folder is removed first, so a dot in a folder name cannot be taken for the extension's.
    // Only the last dot counts: a.b.jpg gives a.b.
    CString name = m_path.Mid(m_path.ReverseFind(u'\\') + 1);
    const int dot = name.ReverseFind(u'.');
    return dot < 0 ? name : name.Left(dot);
}

bool VCacheableFile::IsNewerThan(const ICacheableObjectSource* other) const {
    // Nothing to compare with, or a source that is no file, counts as older.
    if (!other) return true;
    CComPtr<VCacheableFile> file;
    if (FAILED(const_cast<ICacheableObjectSource*>(other)->QueryInterface(IID_VCacheableFile, reinterpret_cast<void**>(&file))))
        return true;
    if (Ticks(file->m_lastWrite) < Ticks(m_lastWrite)) return true;
    // At equal times, a path that differs only in case, such as Cat.jpg and cat.jpg, also counts
    // as newer. The answer is then true both ways round, so this is no ordering to sort by.
    return Ticks(file->m_lastWrite) == Ticks(m_lastWrite) && m_path.Compare(file->m_path) != 0 &&
           m_path.CompareNoCase(file->m_path) == 0;
}

CString VCacheableFile::GetDefaultCategory(ICacheableObjectEnumerator* enumerator) {
    CComPtr<VCacheableFileEnumerator> files;
    if (!enumerator || FAILED(enumerator->QueryInterface(IID_VCacheableFileEnumerator, reinterpret_cast<void**>(&files))))
        return CString();
    // The categories come from the enumerator's last GetFirst; before one has run, the answer is
    // empty.
    return files->GetDefaultCategoryForFolder(GetFolderPart());
}

CErrorAutoThrow VCacheableFile::SerializeOutSource(CFile* file) const {
    if (CErrorAutoThrow written = WriteText(file, eTagPath, m_path); written.IsError()) return written;
    if (CErrorAutoThrow written = WriteValue(file, eTagLastWrite, m_lastWrite); written.IsError()) return written;
    // The end record must come last, since SerializeInSource stops reading there.
    return WriteRecord(file, eTagSourceRecordEnd);
}

CErrorAutoThrow VCacheableFile::SerializeInSource(CFile* file) {
    bool hasPath = false, hasTime = false;
    for (;;) {
        BYTE tag = 0;
        DWORD length = 0;
        if (CErrorAutoThrow read = ReadRecordHeader(file, tag, length); read.IsError()) return read;
        CErrorAutoThrow step;
        if (tag == eTagPath) {
            step = ReadText(file, length, m_path);
            hasPath = true;
        } else if (tag == eTagLastWrite) {
            // Refused before reading, as a longer value would not fit the member.
            if (length > sizeof m_lastWrite) return 216;
            step = ReadValue(file, length, &m_lastWrite, sizeof m_lastWrite);
            hasTime = true;
        } else {
            // Takes unknown tags and the end record alike, so the file stands just after this
            // source's record when the loop ends.
            step = CacheSkipBytes(file, length);
        }
        if (step.IsError()) return step;
        if (tag == eTagSourceRecordEnd) break;
    }
    // The check comes after the whole record is consumed, and whatever was read stays in the
    // members.
    return hasPath && hasTime ? 0 : 216;
}

CCacheableThumbnailFile::CCacheableThumbnailFile() noexcept : m_params(nullptr), m_firstObjectPending(true) {}

CCacheableThumbnailFile::CCacheableThumbnailFile(SCacheableThumbParams* params, ICacheableObjectEnumerator* enumerator)
    : m_params(params), m_enumerator(enumerator), m_firstObjectPending(true) {}

CErrorAutoThrow CCacheableThumbnailFile::GetFirst(ICacheableObjectEnumerator*) {
    m_firstObjectPending = true;
    return 0;
}

bool CCacheableThumbnailFile::GetNext(ICacheableObjectEnumerator* enumerator, ICacheableObject** out) {
    if (!m_firstObjectPending) return false;
    // Cleared before the checks, so a pass ends after one call even when no object can be made.
    m_firstObjectPending = false;
    CComPtr<CCacheableThumbnailEnumerator> thumbnails;
    if (!enumerator ||
        FAILED(enumerator->QueryInterface(IID_CCacheableThumbnailEnumerator, reinterpret_cast<void**>(&thumbnails))))
        return false;
    ICacheableObject* made = nullptr;
    // The result is dropped, so a true answer can come with a null object, and callers must test
    // for it.
    thumbnails->MakeObject(this, &made).Take();
    if (out)
        *out = made;
    else if (made)
        made->Release();
    return true;
}
