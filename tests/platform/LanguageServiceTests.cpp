// The language service: call-backs run when the path is set, the own
// search, module records and the resource lock.
#include <unistd.h>
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <thread>
#include "NexaLanguage.h"
#include "nexa_platform.h"

namespace {

// Drives the single CConnectLanguage instance through its call-backs, module records, folder
// search and resource lock. Call-backs are stored first and run when SetPath is called;
// RecordingLink notes here what it was given and registers a module from inside the call, which
// decides the name the record is kept under. The tests work on one shared instance, so call-backs,
// records and folders they add stay there unless removed.
std::vector<std::u16string> g_calls;
void RecordingLink(CString language) {
    g_calls.push_back(language.Str());
    // The handle is a made-up number that is only compared, so no module has to be loaded.
    CConnectLanguage::Instance().AddModuleInfo(u"/x/libSomething.so", u"", u"path", u"", 1,
                                               reinterpret_cast<HINSTANCE>(0x10), u"", true, u"");
}

TEST(LanguageService, SettingThePathRunsEveryCallBackUnderItsName) {
    CConnectLanguage& language = CConnectLanguage::Instance();
    language.StoreCB(&RecordingLink, u"First");
    language.StoreCB(&RecordingLink, u"first");  // replaces, ignoring case
    EXPECT_TRUE(g_calls.empty()) << "storing does not call";
    language.SetPath(u"/lang");
    // One call proves that the second StoreCB replaced the first, as two stored entries would have
    // recorded the path twice.
    EXPECT_EQ(g_calls, (std::vector<std::u16string>{u"/lang"}));
    EXPECT_EQ(language.GetModuleResourceHandle(u"FIRST"), reinterpret_cast<HINSTANCE>(0x10));
    EXPECT_EQ(language.GetModuleResourceHandle(u"Something"), nullptr) << "kept under the call-back's name";
    language.RemoveCB(u"First");
    language.SetPath(u"/other");
    // With the call-back removed, SetPath still changes the path but calls nothing, so the count
    // stays at 1.
    EXPECT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(language.GetPath().Utf8(), "/other");
}

TEST(LanguageService, RecordsOutsideACallBackGoUnderTheFileStem) {
    CConnectLanguage& language = CConnectLanguage::Instance();
    language.AddModuleInfo(u"C:\\Editor\\Tools.dll", u"", u"", u"", 1, nullptr, u"", true, u"");
    // The record's name loses folder, "lib" prefix and extension, so this one is found as
    // "filters" in any case.
    language.AddModuleInfo(u"/opt/editor/libFilters.so", u"", u"", u"", 1, reinterpret_cast<HINSTANCE>(0x20), u"", true, u"");
    EXPECT_EQ(language.GetModuleInfos().size(), 2u);
    // This record holds a null handle, so the lookup looks the same as for an unknown name; the
    // count above shows that it was stored.
    EXPECT_EQ(language.GetModuleResourceHandle(u"Tools"), nullptr);
    EXPECT_EQ(language.GetModuleResourceHandle(u"filters"), reinterpret_cast<HINSTANCE>(0x20));
}

TEST(LanguageService, OwnSearchLoadsAsDataFromItsFolders) {
    // The process id keeps test processes running side by side out of each other's folders.
    auto root = std::filesystem::path(::testing::TempDir()) / ("nexa-language-search-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "one");
    std::filesystem::create_directories(root / "two");
    // The request asks for Toolrc.dll, yet the file on disk is Toolrc.res: the search matches the
    // stem and loads a resource file as data.
    std::ofstream(root / "two" / "Toolrc.res") << "STRING 1 \"two\"\n";
    CConnectLanguage& language = CConnectLanguage::Instance();
    EXPECT_EQ(language.FindRequestedModule(u"", u"Toolrc.dll"), nullptr) << "no folders yet";
    // The first folder stays empty, so finding the module shows that the search goes on to the
    // next.
    language.AddSearchFolder(nexa::Utf8ToUtf16((root / "one").string()).c_str());
    language.AddSearchFolder(nexa::Utf8ToUtf16((root / "two").string()).c_str());
    HINSTANCE found = language.FindRequestedModule(u"", u"Toolrc.dll");
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(nexa::IsDataFileModule(found));
    EXPECT_EQ(language.FindRequestedModule(nexa::Utf8ToUtf16((root / "one").string()).c_str(), u"Toolrc.dll"), nullptr)
        << "a named folder is the only one searched";
    EXPECT_EQ(language.FindRequestedModule(u"", u""), nullptr);
    FreeLibrary(found);
}

TEST(LanguageService, ResourceLockIsRecursiveAndExclusive) {
    CConnectLanguage& language = CConnectLanguage::Instance();
    language.GetResLock();
    language.GetResLock();
    EXPECT_EQ(language.GetResLockCount(), 2);
    bool entered = false;
    std::thread other([&] {
        language.GetResLock();
        entered = true;
        language.FreeResLock();
    });
    // Gives the other thread time to reach the lock and wait there.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(entered);
    language.FreeResLock();
    // Both releases must come before the join: the other thread can't enter while one level is
    // held, and joining earlier would wait forever.
    language.FreeResLock();
    other.join();
    EXPECT_TRUE(entered);
    EXPECT_EQ(language.GetResLockCount(), 0);
}

}  // namespace
