// Module start and language linking: LinkStandard's five roads, the
// resource guard, and what the load registered.
#include <gtest/gtest.h>
#include <fstream>
#include <thread>
#include "NexaLanguage.h"
#include "afxresources.h"
#include "nexa_platform.h"
#include "requests/startup/QiroFileUtilApp.h"
#include "requests/startup/QiroResourceManager.h"
#include "requests/startup/WindowMessages.h"
#include "support/TempRegistry.h"

namespace {

CString Wide(const std::filesystem::path& path) { return CString(nexa::Utf8ToUtf16(path.string()).c_str()); }

// The file that holds the module under test. Registration records this path, and one test copies
// this file to have a real code module at hand.
CString OwnFileName() {
    WCHAR name[520] = {};
    GetModuleFileNameW(QiroModuleInstance(), name, 520);
    return CString(name);
}

// An application's default name: its file's name without folder, "lib" or extension.
std::string AppNameOf(const CString& file) {
    // "libSample.so" becomes "Sample", while "module_tests" stays as it is. Searching backwards
    // from position 0 matches "lib" only at the very start.
    const std::string stem = std::filesystem::path(file.Utf8()).stem().string();
    return stem.rfind("lib", 0) == 0 ? stem.substr(3) : stem;
}

// The result points into the caller's vector, so that vector must be a named variable that
// outlives it. Null means the module is not registered. Names compare ignoring case.
const CConnectLanguage::ModuleInfo* FindInfo(const std::vector<CConnectLanguage::ModuleInfo>& infos) {
    for (const auto& info : infos)
        if (info.moduleName.CompareNoCase(kQiroModuleName) == 0) return &info;
    return nullptr;
}

// Where the one remaining resource file lies. Nowhere means that all three folders are empty.
enum class Place { Nowhere, LanguagePath, AltPath, ServiceSearch };

// The place and the path setting are separate because a file in the language folder is of no use
// while no language path is set; that road must register nothing.
struct Road {
    const char* name;
    Place place;
    bool languagePathSet;
    bool registers;
};
// GoogleTest finds this by its name and signature and prints the road's name in failure messages,
// where it would otherwise dump raw bytes.
void PrintTo(const Road& r, std::ostream* out) { *out << r.name; }

class LinkStandardRoad : public ::testing::TestWithParam<Road> {
protected:
    // Three folders, each with a library whose string 1 names the folder;
    // only the road's own folder keeps its file.
    void SetUp() override {
        m_root = testsupport::FreshTestFolder();
        for (const char* folder : {"language", "alternate", "search"}) {
            // The folder's name is the content of string 1, so loading that string later tells
            // which library was linked.
            std::filesystem::create_directories(m_root / folder);
            std::ofstream(m_root / folder / "NexaFileUtilrc.res") << "STRING 1 \"" << folder << "\"\n";
        }
    }
    std::filesystem::path m_root;
};

TEST_P(LinkStandardRoad, LoadsAsDataAndRegistersWhatItFound) {
    const Road& road = GetParam();
    // The empty name for Nowhere, and for no other place, matches none of the folders, so the loop
    // below then deletes all three files.
    const char* keep = road.place == Place::LanguagePath ? "language"
                     : road.place == Place::AltPath      ? "alternate"
                     : road.place == Place::ServiceSearch ? "search"
                                                          : "";
    for (const char* folder : {"language", "alternate", "search"})
        if (std::string(folder) != keep) std::filesystem::remove(m_root / folder / "NexaFileUtilrc.res");

    CConnectLanguage& language = CConnectLanguage::Instance();
    // Read before the path is set, since linking makes the found library the current resource
    // module. The roads that load nothing must leave this handle in place.
    HINSTANCE before = AfxGetResourceHandle();
    // The alternate path and the search folder have to be in place before SetPath, because SetPath
    // runs the stored call-back that does the linking. Set later, they would come too late for
    // this link.
    language.SetAltPath(Wide(m_root / "alternate"));
    language.AddSearchFolder(Wide(m_root / "search"));
    language.SetPath(road.languagePathSet ? Wide(m_root / "language") : CString());

    // Kept in a variable because the pointer found next refers to an element of it.
    const auto infos = language.GetModuleInfos();
    const CConnectLanguage::ModuleInfo* info = FindInfo(infos);
    // Without a language path the module is not entered at all, although a file lies in the
    // language folder.
    if (!road.registers) {
        EXPECT_EQ(info, nullptr);
        EXPECT_EQ(AfxGetResourceHandle(), before);
        return;
    }
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->linked);
    EXPECT_EQ(info->resourceKind, 1);
    // A path was set but no library found: the module is registered and marked linked all the
    // same, only with no resource handle and an empty resource path.
    if (road.place == Place::Nowhere) {
        EXPECT_EQ(info->resources, nullptr);
        EXPECT_TRUE(info->resourcePath.IsEmpty());
        EXPECT_EQ(info->moduleFile, OwnFileName()) << "the file of the module whose resources are current";
        EXPECT_EQ(AfxGetResourceHandle(), before);
        return;
    }
    ASSERT_NE(info->resources, nullptr);
    // The library must be mapped as a data file, so that none of its code can run.
    EXPECT_TRUE(nexa::IsDataFileModule(info->resources));
    EXPECT_EQ(AfxGetResourceHandle(), info->resources);
    EXPECT_EQ(info->moduleFile, OwnFileName());
    // A library found by the search is recorded under its bare file name, one found in a set
    // folder with the full path. Both carry the .dll name, although the file on disk ends in .res.
    CString expectedPath = road.place == Place::ServiceSearch ? CString(u"NexaFileUtilrc.dll")
                                                             : Wide(m_root / keep) + u"\\NexaFileUtilrc.dll";
    EXPECT_EQ(info->resourcePath.Utf8(), expectedPath.Utf8());
    CString text;
    ASSERT_TRUE(text.LoadString(1)) << "strings come from the linked library";
    EXPECT_EQ(text.Utf8(), keep);
    // The lower-case name must find the same entry, as module names compare ignoring case.
    EXPECT_EQ(language.GetModuleResourceHandle(u"nexafileutil"), info->resources);
}

// The last argument turns each road's name into the end of the test's name, so these names must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Roads, LinkStandardRoad,
                         ::testing::Values(Road{"EmptyLanguagePath", Place::LanguagePath, false, false},
                                           Road{"InTheLanguagePath", Place::LanguagePath, true, true},
                                           Road{"InTheAlternatePath", Place::AltPath, true, true},
                                           Road{"ThroughTheServiceSearch", Place::ServiceSearch, true, true},
                                           Road{"Nowhere", Place::Nowhere, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LinkStandard, LanguagePathWinsOverTheOthers) {
    auto root = testsupport::FreshTestFolder();
    for (const char* folder : {"language", "alternate"}) {
        std::filesystem::create_directories(root / folder);
        std::ofstream(root / folder / "NexaFileUtilrc.res") << "STRING 1 \"" << folder << "\"\n";
    }
    CConnectLanguage& language = CConnectLanguage::Instance();
    // Both folders hold a usable library, so the string loaded below shows which one is tried
    // first. The alternate path again comes before SetPath, which triggers the link.
    language.SetAltPath(Wide(root / "alternate"));
    language.SetPath(Wide(root / "language"));
    CString text;
    ASSERT_TRUE(text.LoadString(1));
    EXPECT_EQ(text.Utf8(), "language");
}

TEST(LinkStandard, NeverLoadsCodeOfTheLibraryName) {
    auto root = testsupport::FreshTestFolder();
    std::filesystem::create_directories(root / "language");
    std::filesystem::create_directories(root / "alternate");
    // A code module under the library's name, in both spellings.
    CString own = OwnFileName();
    // These are copies of a real loadable module, so a loader that ran code would succeed with
    // them. Both spellings are covered because the platform layer may look for either.
    for (const char* name : {"NexaFileUtilrc.dll", "NexaFileUtilrc.so"})
        std::filesystem::copy_file(own.Utf8(), root / "language" / name);
    std::ofstream(root / "alternate" / "NexaFileUtilrc.res") << "STRING 1 \"alternate\"\n";
    CConnectLanguage& language = CConnectLanguage::Instance();
    language.SetAltPath(Wide(root / "alternate"));
    language.SetPath(Wide(root / "language"));
    // No handle for either file means that neither was loaded as code. The string then comes from
    // the alternate folder, so the search must go on past a file it cannot use as data.
    EXPECT_EQ(GetModuleHandleW(Wide(root / "language" / "NexaFileUtilrc.so")), nullptr);
    EXPECT_EQ(GetModuleHandleW(Wide(root / "language" / "NexaFileUtilrc.dll")), nullptr);
    CString text;
    ASSERT_TRUE(text.LoadString(1));
    EXPECT_EQ(text.Utf8(), "alternate");
}

TEST(ModuleStart, LoadRegisteredTheCallBackTheInstanceAndTheMessages) {
    ASSERT_NE(QiroModuleInstance(), nullptr);
    // Looks up the module by the address of a function in it, which ties the stored handle to the
    // module that really holds the code.
    EXPECT_EQ(QiroModuleInstance(), nexa::ModuleFromAddress(reinterpret_cast<const void*>(&LinkStandard)));
    EXPECT_EQ(AfxGetInstanceHandle(), QiroModuleInstance());
    // Named after the file the module's code lives in ("NexaFileUtil" when
    // shipped; module_tests checks that name).
    EXPECT_EQ(nexa::Utf16ToUtf8(AfxGetAppName()), AppNameOf(OwnFileName()));
    ASSERT_NE(AfxGetApp(), nullptr);
    const auto& numbers = WindowMessages::Registered();
    for (int i = 0; i < WindowMessages::kCount; ++i) {
        // Registered window messages have numbers from 0xC000 upwards. Registering a name again
        // returns the same number, which shows that each stored number belongs to the name at its
        // index.
        EXPECT_GE(numbers[i], 0xC000u);
        EXPECT_EQ(RegisterWindowMessageW(WindowMessages::kNames[i]), numbers[i]) << nexa::Utf16ToUtf8(WindowMessages::kNames[i]);
    }
    // Entries 0 and 20 pin the order of the table, since callers pick a number by its index.
    EXPECT_EQ(std::u16string(WindowMessages::kNames[0]), u"UWM_THREAD_CACHELOADING");
    EXPECT_EQ(std::u16string(WindowMessages::kNames[20]), u"UWM_REFRESH_ORGANIZER_TREE");
    // The stored call-back runs when the host sets a path.
    EXPECT_TRUE(CConnectLanguage::Instance().GetModuleInfos().empty());
    // The list was empty just before, so the entry must come from this call. That holds only if
    // nothing earlier in the process has linked the module.
    CConnectLanguage::Instance().SetPath(Wide(testsupport::FreshTestFolder()));
    const auto infos = CConnectLanguage::Instance().GetModuleInfos();
    EXPECT_NE(FindInfo(infos), nullptr);
}

// Links a library and then puts the earlier resource handle back, so that a guard has a visible
// change to make and to undo.
class ResourceGuard : public ::testing::Test {
protected:
    void SetUp() override {
        auto root = testsupport::FreshTestFolder();
        std::ofstream(root / "NexaFileUtilrc.res") << "STRING 1 \"linked\"\n";
        // Must be read before SetPath, which replaces the current handle with that of the linked
        // library.
        m_own = AfxGetResourceHandle();
        CConnectLanguage::Instance().SetPath(Wide(root));
        m_linked = CConnectLanguage::Instance().GetModuleResourceHandle(kQiroModuleName);
        ASSERT_NE(m_linked, nullptr);
        AfxSetResourceHandle(m_own);  // as if another module's resources were current
    }
    HINSTANCE m_own = nullptr;
    HINSTANCE m_linked = nullptr;
};

TEST_F(ResourceGuard, HoldsTheLockAndTheModuleResourcesWhileItLives) {
    CConnectLanguage& language = CConnectLanguage::Instance();
    EXPECT_EQ(language.GetResLockCount(), 0);
    {
        CQiroResourceManager outer(kQiroModuleName);
        EXPECT_EQ(language.GetResLockCount(), 1);
        EXPECT_EQ(AfxGetResourceHandle(), m_linked);
        {
            // A guard for an unknown module still takes the lock, raising the count to 2, but
            // leaves the handle alone. When it ends, it must give back its own lock only and not
            // undo what the outer guard installed.
            CQiroResourceManager inner(u"SomeOtherModule");
            EXPECT_EQ(language.GetResLockCount(), 2);
            EXPECT_EQ(AfxGetResourceHandle(), m_linked) << "an unknown module installs nothing";
        }
        EXPECT_EQ(language.GetResLockCount(), 1);
        EXPECT_EQ(AfxGetResourceHandle(), m_linked);
    }
    EXPECT_EQ(language.GetResLockCount(), 0);
    // The last guard to go restores the handle that was current before it, not the linked
    // library's.
    EXPECT_EQ(AfxGetResourceHandle(), m_own);
}

TEST_F(ResourceGuard, ReleasesOnUnwindSoOtherThreadsGetTheLock) {
    CConnectLanguage& language = CConnectLanguage::Instance();
    try {
        CQiroResourceManager guard(kQiroModuleName);
        // Leaves the scope by an exception, so only the guard's destructor can free the lock and
        // restore the handle.
        throw std::runtime_error("dialog failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(language.GetResLockCount(), 0);
    EXPECT_EQ(AfxGetResourceHandle(), m_own);
    // The lock must be taken from another thread, because the nested guards above show that one
    // thread can take it repeatedly. A lock still held by this thread would block the new one, and
    // the join would not return.
    std::thread taker([&] {
        language.GetResLock();
        language.FreeResLock();
    });
    taker.join();
    EXPECT_EQ(language.GetResLockCount(), 0);
}

}  // namespace
