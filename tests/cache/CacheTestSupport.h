// Shared pieces of the cache suite: a host file-locations service that
// records its calls, byte helpers and the category manager's file calls.
#pragma once
#include <gtest/gtest.h>
#include <cstdint>
#include <string>
#include <vector>
#include "FileLocations.h"
#include "../../fuzz/category/CategoryReadInput.h"
#include "support/DialogTestSupport.h"

namespace cachetest {

using categoryread::CTestCategoryMgr;
using Bytes = std::vector<uint8_t>;

// Paths are the folder set for the kind, a backslash and the name.
class CFakeFileLocations final : public IFileLocations {
public:
    HRESULT QueryInterface(REFIID, void** out) override {
        if (out) *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    CErrorAutoThrow GetFullPath(int kind, const CString& fileName, CString& fullPath, BOOL* exists) override {
        pathCalls.push_back({kind, fileName});
        fullPath = CString(u"C:\\Locations\\") + CString(std::to_string(kind).c_str()) + u"\\" + fileName;
        if (exists) *exists = FALSE;
        return 0;
    }
    CErrorAutoThrow GetFolders(EFileLocationsType type, std::vector<SFileLocationFolder>& out) override {
        out = folders;
        return 0;
    }
    CErrorAutoThrow FindFiles(EFileLocationsType type, const CString& pattern, std::vector<SFileLocationFile>& outFiles,
                              std::vector<SFileLocationFolder>& outFolders) override {
        patterns.push_back(pattern);
        outFiles = files;
        outFolders = folders;
        return 0;
    }

    struct SPathCall {
        int kind;
        CString fileName;
    };
    ULONG refs = 1;
    std::vector<SPathCall> pathCalls;
    std::vector<CString> patterns;
    std::vector<SFileLocationFolder> folders;
    std::vector<SFileLocationFile> files;
};

// Little-endian pieces of a file image.
inline void PutU32(Bytes& bytes, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(uint8_t(value >> shift));
}
inline void PutWide(Bytes& bytes, std::u16string_view text) {
    for (char16_t unit : text) {
        bytes.push_back(uint8_t(unit));
        bytes.push_back(uint8_t(unit >> 8));
    }
}

inline Bytes Written(const CTestCategoryMgr& manager) { return categoryread::WrittenBytes(manager); }
inline bool Read(CTestCategoryMgr& manager, const Bytes& bytes) {
    return categoryread::ReadBytes(manager, bytes.data(), bytes.size());
}

}  // namespace cachetest

#include "CacheableFileEnumerator.h"
#include "CacheableThumbnail.h"
#include "cache/file/CacheRecords.h"

namespace cachetest {

// A tagged record as the cache file codes it (lengths under 255).
inline void PutRecord(Bytes& bytes, uint8_t tag, const Bytes& payload = {}) {
    bytes.push_back(tag);
    bytes.push_back(uint8_t(payload.size()));
    bytes.insert(bytes.end(), payload.begin(), payload.end());
}
inline Bytes LittleEndian(uint64_t value, int size) {
    Bytes bytes;
    for (int i = 0; i < size; ++i) bytes.push_back(uint8_t(value >> (8 * i)));
    return bytes;
}
// The object record of a thumbnail.
inline Bytes ObjectRecord(uint32_t width, uint32_t height, uint32_t format, int64_t stride) {
    Bytes bytes;
    PutRecord(bytes, 192, LittleEndian(width, 4));
    PutRecord(bytes, 193, LittleEndian(height, 4));
    PutRecord(bytes, 194, LittleEndian(format, 4));
    PutRecord(bytes, 195, LittleEndian(uint64_t(stride), 8));
    PutRecord(bytes, 196);
    return bytes;
}

// Bytes a writer puts into a growing memory file.
class CWrittenFile {
public:
    explicit CWrittenFile(size_t capacity = 1 << 16) : m_buffer(capacity), m_file(m_buffer.data(), UINT(capacity)) {}
    CFile* File() { return &m_file; }
    Bytes Bytes_() const { return Bytes(m_buffer.begin(), m_buffer.begin() + std::ptrdiff_t(m_file.GetPosition())); }

private:
    Bytes m_buffer;
    CMemFile m_file;
};

// A thumbnail enumerator the host has set up, with one counted reference.
inline CComPtr<CCacheableThumbnailEnumerator> ThumbnailEnumerator(IFileUtility* utility, int height = 96,
                                                                  int width = 96) {
    CComPtr<CCacheableThumbnailEnumerator> enumerator(new CCacheableThumbnailEnumerator);
    enumerator->SetFileUtility(utility);
    enumerator->SetThumbSize(height, width);
    return enumerator;
}

}  // namespace cachetest
