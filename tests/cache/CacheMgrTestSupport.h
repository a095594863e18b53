// What the cache manager's tests share: the facade as the editor sets it up
// (so thumbnails are made from real PNG and JPEG files), a library of
// folders on disk behind the host's file locations, a manager over it, and
// helpers to read what a manager lists.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include <vector>
#include "CacheMgr.h"
#include "CacheableFileEnumerator.h"
#include "CacheableThumbnail.h"
#include "ConfiguredModelFacade.h"
#include "HostFileLocations.h"
#include "QStatusControl.h"
#include "requests/files/FileTestSupport.h"

namespace cachemgrtest {

namespace fs = std::filesystem;
using filetest::ReadAll;

inline IFileUtility* ThumbnailFacade() { return ConfiguredModelFacade(); }

// A path as the host gives it: backslashes.
inline CString HostPath(const fs::path& path) {
    std::string text = path.string();
    for (char& c : text)
        if (c == '/') c = '\\';
    return CString(text.c_str());
}

inline fs::path SamplesFolder() {
    const char* source = std::getenv("NEXA_TEST_SOURCE_DIR");
    return fs::path(source ? source : ".") / "resources" / "samples";
}

constexpr EFileLocationsType kLibrary = EFileLocationsType(3);
constexpr int kCacheKind = 17;

// A library of folders on disk, the host's locations over them, a thumbnail
// enumerator and a manager of type 0 whose file lives in the test's folder.
class CacheLibraryTest : public filetest::FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        locations.Attach(new CHostFileLocations);
        locations->AddRef();
        locations->SetKindFolder(kCacheKind, HostPath(m_folder));
        locations->SetKindFolder(30, HostPath(m_folder));
        enumerator.Attach(new CCacheableThumbnailEnumerator);
        enumerator->AddRef();
        enumerator->SetFileLocations(locations, kLibrary);
        enumerator->SetFileUtility(ThumbnailFacade());
        enumerator->SetThumbSize(24, 32);
        enumerator->AddExtension(u"png");
        enumerator->AddExtension(u"jpg");
    }
    void TearDown() override {
        manager.reset();
        enumerator.Release();
        locations.Release();
        FilesTest::TearDown();
    }

    // A folder of the library (made on disk).
    fs::path Folder(const std::string& name, bool enabled = true, const CString& category = CString()) {
        const fs::path folder = m_folder / name;
        fs::create_directories(folder);
        locations->AddFolder(kLibrary, HostPath(folder), enabled, category);
        return folder;
    }
    // A copy of a sample (sample.png or sample.jpg), or a file of `bytes`.
    fs::path Resource(const fs::path& folder, const std::string& name, const std::string& sample = "sample.png") {
        const fs::path file = folder / name;
        fs::copy_file(SamplesFolder() / sample, file, fs::copy_options::overwrite_existing);
        return file;
    }
    static void Touch(const fs::path& file, int secondsLater = 10) {
        struct stat info {};
        ::stat(file.c_str(), &info);
        timespec times[2] = {info.st_atim, info.st_mtim};
        times[1].tv_sec += secondsLater;
        ::utimensat(AT_FDCWD, file.c_str(), times, 0);
    }
    CCacheMgr& Manager() {
        if (!manager) manager = std::make_unique<CCacheMgr>(CCacheMgr::eVornels, nullptr, enumerator, locations.p);
        return *manager;
    }
    fs::path CacheFile() const { return m_folder / "Vornels.LumCache"; }

    filetest::CManualClock sleeps;
    CComPtr<CHostFileLocations> locations;
    CComPtr<CCacheableThumbnailEnumerator> enumerator;
    std::unique_ptr<CCacheMgr> manager;
};

// The names and folders a listing gives, each as "name@folder".
inline std::vector<std::string> Listed(CCacheMgr& manager, bool byName, bool allItems) {
    std::vector<std::string> listed;
    manager.GetFirstCachedItem(CString(), byName, allItems).Take();
    CString name;
    for (CComPtr<ICacheableObjectSource> source; manager.GetNext(&source.p, nullptr, &name); source.Release()) {
        CString path;
        source->GetSourceName(path);
        const int slash = path.ReverseFind(u'\\');
        const CString folder = path.Left(slash);
        listed.push_back(name.Utf8() + "@" + folder.Mid(folder.ReverseFind(u'\\') + 1).Utf8());
    }
    return listed;
}

// A status control that cancels once `after` thumbnails were started.
class CCancellingSink final : public IQStatusSink {
public:
    explicit CCancellingSink(int after) : m_after(after) {}
    void OnStatusText(const WCHAR* text) override { texts.push_back(CString(text).Utf8()); }
    int OnStatusProgress(LONG, LONG) override { return 0; }
    std::vector<std::string> texts;

private:
    int m_after;
};

}  // namespace cachemgrtest
