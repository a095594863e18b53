// What the overwriter and preserve tests share: a folder of their own,
// whole-file reads and writes, a writer that writes through the overwriter
// as the module's writers do, and a manual clock for Sleep.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "NexaErrorCodes.h"
#include "nexa_filefaults.h"
#include "nexa_platform.h"
#include "requests/files/FileOverwriter.h"
#include "support/TempRegistry.h"
#include "winfile.h"

namespace filetest {

namespace fs = std::filesystem;

inline CString Wide(const fs::path& path) { return CString(path.string().c_str()); }

inline std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteAll(const fs::path& path, const std::string& bytes, unsigned mode = 0644) {
    if (fs::exists(path)) ::chmod(path.c_str(), 0600);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    ::chmod(path.c_str(), mode);
}

inline unsigned ModeOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? unsigned(info.st_mode & 07777) : 0;
}

// Names in `folder` that begin with `prefix`.
inline std::vector<std::string> EntriesStartingWith(const fs::path& folder, const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) names.push_back(entry.path().filename().string());
    return names;
}

// `size` bytes of a pattern that `seed` sets apart from every other seed.
inline std::string Pattern(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = char((i * 31 + seed * 7 + (i >> 12)) & 0xFF);
    return bytes;
}

// A writer as the module's writers go: refuse a read-only target (1302),
// write the offered file in pieces, check flush and close, Commit or Discard.
inline QiroErrorCode WriteThroughOverwriter(const CString& target, const std::string& bytes, size_t piece = 1 << 16) {
    CFileOverwriter overwriter(target);
    if (overwriter.IsTargetReadOnly()) return 1302;
    if (overwriter.GetFileToWrite().IsEmpty()) return QERR::SaveFailed;
    HANDLE file = CreateFileW(overwriter.GetFileToWrite(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr);
    bool written = file != INVALID_HANDLE_VALUE;
    for (size_t done = 0; written && done < bytes.size(); done += piece) {
        const DWORD count = DWORD(std::min(piece, bytes.size() - done));
        DWORD put = 0;
        written = WriteFile(file, bytes.data() + done, count, &put, nullptr) && put == count;
    }
    written = written && FlushFileBuffers(file);
    if (file != INVALID_HANDLE_VALUE) written = CloseHandle(file) && written;
    if (!written) {
        overwriter.Discard();
        return QERR::SaveFailed;
    }
    return overwriter.Commit() == CFileOverwriter::kCommitted ? QERR::Success : QERR::SaveFailed;
}

// Sleep advances this clock instead of waiting, while the scope lives.
class CManualClock {
public:
    CManualClock() {
        nexa::SetSleepHook([this](DWORD ms) { m_sleeps.push_back(ms); });
    }
    ~CManualClock() { nexa::SetSleepHook(nullptr); }
    const std::vector<DWORD>& Sleeps() const { return m_sleeps; }

private:
    std::vector<DWORD> m_sleeps;
};

// A folder of the test's own, open to every user (a child may drop root),
// with no faults left behind.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = testsupport::FreshTestFolder();
        ::chmod(m_folder.c_str(), 0755);
    }
    void TearDown() override {
        nexa::ClearFileFaults();
        nexa::SetReplaceStepHook(nullptr);
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(m_folder, ignored))
            if (!entry.is_symlink()) ::chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);
        fs::remove_all(m_folder, ignored);
    }
    fs::path m_folder;
};

}  // namespace filetest
