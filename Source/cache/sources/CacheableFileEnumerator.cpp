// The file enumerators: a library's files from the host's file locations,
// the extension filter, disabled folders and default categories, and the
// thumbnail variant's sources and objects, made new or read back from the
// cache file.
#include "CacheableFileEnumerator.h"
#include <new>
#include "CacheableThumbnail.h"
#include "requests/support/PathHelpers.h"

// Lists a library's files and turns each into a cache source. GetFirst takes a snapshot of files,
// disabled folders and default categories; GetNext, IsDisabled and GetDefaultCategoryForFolder
// work from it, while IsFolderIncluded asks the host anew. The thumbnail variant makes the sources
// and gives each a pointer to its one m_params, so the file utility and size must be set before
// listing or loading. The comparison here follows the user's locale and ignores case, so JPG
// equals jpg, and a failed comparison counts as not less.
bool VCacheableFileEnumerator::SLocaleNoCaseLess::operator()(const CString& a, const CString& b) const {
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a, a.GetLength(), b, b.GetLength()) == CSTR_LESS_THAN;
}

VCacheableFileEnumerator::VCacheableFileEnumerator() : m_state(0), m_cursor(0), m_type(EFileLocationsType(0)) {}

void VCacheableFileEnumerator::SetFileLocations(IFileLocations* locations, EFileLocationsType type) {
    m_locations = locations;
    m_type = type;
}

void VCacheableFileEnumerator::AddExtension(LPCWSTR extension) {
    // Extensions are given without a dot, since GetFirst puts "*." in front of them. Null is
    // ignored.
    if (extension) m_extensions.insert(CString(extension));
}

void VCacheableFileEnumerator::AddExtensions(LPCWSTR* extensions, int count) {
    for (int i = 0; i < count; ++i) AddExtension(extensions[i]);
}

CErrorAutoThrow VCacheableFileEnumerator::GetFirst() {
    if (!m_locations) return 110;
    m_files.clear();
    m_disabledFolders.clear();
    m_folderCategories.clear();
    // One extension can go into the search pattern: jpg gives *.jpg. With none or several the
    // search takes everything, and GetNext does the filtering.
    const CString pattern = m_extensions.size() == 1 ? CString(u"*.") + *m_extensions.begin() : CString(u"*.*");
    std::vector<SFileLocationFile> found;
    std::vector<SFileLocationFolder> folders;
    m_locations->FindFiles(m_type, pattern, found, folders).Take();
    for (const SFileLocationFile& file : found) m_files.emplace_back(file.path, file.lastWrite);
    m_cursor = 0;
    m_state = 0;
    for (const SFileLocationFolder& record : folders) {
        if (record.enabled) continue;
        CString folder = record.folder;
        // IsDisabled looks up a source's folder part among these keys, so the trailing backslash
        // is part of the match.
        AddTrailingBackslashCString(folder);
        m_disabledFolders.insert(folder);
    }
    for (const SFileLocationFolder& record : folders) m_folderCategories.emplace(record.folder, record.defaultCategory);
    return 0;
}

bool VCacheableFileEnumerator::GetNext(ICacheableObjectSource** out) {
    while (m_cursor < m_files.size()) {
        // The cursor moves on before the filters, so a skipped file is not met again.
        const auto& [path, lastWrite] = m_files[m_cursor++];
        const CString extension = GetPathExtension(path);
        // Needed only from two extensions up: a single one was already applied by the search, and
        // an empty set lets all files through.
        if (m_extensions.size() >= 2 && !m_extensions.count(extension)) continue;
        // Files with this extension are left out even when the filter names it.
        if (extension.CompareNoCase(u"qbf") == 0) continue;
        VCacheableFile* source = nullptr;
        // A file whose source cannot be made is passed over without an error. For thumbnails, a
        // missing file utility or a zero size therefore makes the whole list look empty.
        if (MakeFileSource(path, lastWrite, &source).Take() != 0 || !source) continue;
        if (out)
            *out = source;
        else
            source->Release();
        return true;
    }
    return false;
}

bool VCacheableFileEnumerator::IsDisabled(ICacheableObjectSource* source) {
    CComPtr<VCacheableFile> file;
    if (!source || FAILED(source->QueryInterface(IID_VCacheableFile, reinterpret_cast<void**>(&file)))) return false;
    // Looks up the file's own folder only; a disabled parent folder does not disable its
    // subfolders.
    return m_disabledFolders.count(file->GetFolderPart()) > 0;
}

bool VCacheableFileEnumerator::IsFolderIncluded(const CString& folder) {
    if (!m_locations) return false;
    std::vector<SFileLocationFolder> folders;
    m_locations->GetFolders(m_type, folders).Take();
    CString wanted = folder;
    AddTrailingBackslashCString(wanted);
    for (const SFileLocationFolder& record : folders)
        if (record.enabled && record.folder.CompareNoCase(wanted) == 0) return true;
    return false;
}

CString VCacheableFileEnumerator::GetDefaultCategoryForFolder(const CString& folder) const {
    auto found = m_folderCategories.find(folder);
    // Disabled folders have their category here too, as GetFirst records every folder it was
    // given.
    return found == m_folderCategories.end() ? CString() : found->second;
}

// Objects are made through this pointer, so another maker can supply a different class without
// changing SerializeInObj.
CCacheableThumbnailEnumerator::CCacheableThumbnailEnumerator() : m_makeObject(&DefaultMakeThumbnailObj) {}

void CCacheableThumbnailEnumerator::SetFileUtility(IFileUtility* fileUtility) { m_params.fileUtility = fileUtility; }

void CCacheableThumbnailEnumerator::SetExecutionContext(ICommandExecutionContext* context) {
    m_params.executionContext = context;
}

// Height comes before width. Sources already made see the new size as well, because they share
// m_params.
void CCacheableThumbnailEnumerator::SetThumbSize(int height, int width) {
    m_params.height = height;
    m_params.width = width;
}

CCacheableThumbnailFile* CCacheableThumbnailEnumerator::NewThumbnailFile() {
    auto* file = new (std::nothrow) CCacheableThumbnailFile(&m_params, this);
    // The reference taken here belongs to the caller, who must hand it on or release it.
    if (file) file->AddRef();
    return file;
}

CErrorAutoThrow CCacheableThumbnailEnumerator::MakeFileSource(const CString& path, FILETIME lastWrite,
                                                              VCacheableFile** out) {
    // CCacheableThumbnail::Cache makes the same demands, so a source made without them could
    // produce no thumbnail.
    if (!m_params.fileUtility || m_params.width == 0 || m_params.height == 0) return 110;
    CCacheableThumbnailFile* file = NewThumbnailFile();
    if (!file) return 102;
    file->SetFile(path, lastWrite);
    if (out)
        *out = file;
    else
        file->Release();
    return 0;
}

CErrorAutoThrow CCacheableThumbnailEnumerator::SerializeInSource(CFile* file, ICacheableObjectSource** out) {
    // Checked before anything is read, so on 110 or 102 the file position has not moved.
    if (!m_params.fileUtility || m_params.width == 0 || m_params.height == 0) return 110;
    CCacheableThumbnailFile* source = NewThumbnailFile();
    if (!source) return 102;
    // A record without its path or time leaves them empty; the entry still loads.
    source->SerializeInSource(file).Take();
    if (out)
        *out = source;
    else
        source->Release();
    return 0;
}

CErrorAutoThrow CCacheableThumbnailEnumerator::SerializeInObj(CFile* file, ICacheableObjectSource* source,
                                                              ICacheableObject** out) {
    CComPtr<CCacheableThumbnailFile> thumbnailFile;
    if (!source ||
        FAILED(source->QueryInterface(IID_CCacheableThumbnailFile, reinterpret_cast<void**>(&thumbnailFile))))
        return 101;
    ICacheableObject* made = nullptr;
    // The maker's result is dropped and null stands for failure, so the answer can be 0 while *out
    // is null.
    m_makeObject(thumbnailFile, &made).Take();
    CComPtr<CCacheableThumbnail> thumbnail;
    // A failed read does not fail the call either: the object is still handed on, and one with
    // invalid geometry has an empty tile.
    if (made && SUCCEEDED(made->QueryInterface(IID_CCacheableThumbnail, reinterpret_cast<void**>(&thumbnail))))
        thumbnail->SerializeInObj(file).Take();
    if (out)
        *out = made;
    else if (made)
        made->Release();
    return 0;
}

CErrorAutoThrow CCacheableThumbnailEnumerator::DefaultMakeThumbnailObj(CCacheableThumbnailFile* file,
                                                                       ICacheableObject** out) {
    // The thumbnail gets the source as its owner, from which it later takes its name, path and
    // parameters.
    auto* thumbnail = new (std::nothrow) CCacheableThumbnail(file);
    if (!thumbnail) return 102;
    thumbnail->AddRef();
    if (out)
        *out = thumbnail;
    else
        thumbnail->Release();
    return 0;
}
