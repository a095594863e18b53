// The module loaded and unloaded at run time, as the host does: unloading
// runs its unload-time hooks, which close the trace switch's handles, and
// the language service no longer calls the unloaded call-back.
#include <gtest/gtest.h>
#include "FileUtility.h"
#include "HostAppHook.h"
#include "HostModule.h"
#include "support/TempRegistry.h"

namespace {

constexpr const WCHAR* kEnableEvent = u"LUM_OUTPUT_DEBUG_ENABLE";

bool EventExists() {
    HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, kEnableEvent);
    if (event) CloseHandle(event);
    return event != nullptr;
}

bool EventSignalled() {
    HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, kEnableEvent);
    if (!event) return false;
    const bool signalled = WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
    CloseHandle(event);
    return signalled;
}

// Starts and shuts down the facade through the module's exports; the shut-down
// writes a trace line, which settles the trace switch.
void TraceThroughTheFacade(const CHostModule& module) {
    // Typed from the header; a changed signature changes the name, which then is missing.
    auto createSingleton = reinterpret_cast<decltype(&CFileUtility::CreateSingleton)>(module.Export("_ZN12CFileUtility15CreateSingletonEb"));
    auto instance = reinterpret_cast<decltype(&CFileUtility::Instance)>(module.Export("_ZN12CFileUtility8InstanceEv"));
    auto deleteSingleton = reinterpret_cast<decltype(&CFileUtility::DeleteSingleton)>(module.Export("_ZN12CFileUtility15DeleteSingletonEv"));
    ASSERT_TRUE(createSingleton && instance && deleteSingleton);
    ASSERT_EQ(createSingleton(false).Take(), 0);
    {
        IFileUtility& facade = instance();
        CHostAppHook hook;
        EXPECT_EQ(facade.Initialize(&hook, nullptr, nullptr, nullptr, nullptr).Take(), 0);
        EXPECT_EQ(facade.TerminateFormats().Take(), 0);
    }
    deleteSingleton();
}

TEST(ModuleUnload, ClosesTheTraceSwitchHandlesAndDropsTheCallBack) {
    testsupport::UseTempRegistry(testsupport::FreshTestFolder());
    testsupport::SetUserDword(u"Software\\Tavix\\Lumora\\D15\\Debug", u"Enable", 1);
    CString file;
    {
        CHostModule module;
        file = module.FileName();
        ASSERT_TRUE(module.IsLoaded()) << module.LoadError();
        EXPECT_FALSE(EventExists()) << "loading alone settles nothing";
        TraceThroughTheFacade(module);
        EXPECT_TRUE(EventSignalled()) << "the module holds the event it made, switched on";
    }
    // Sanitizer builds bind other libraries to the module's type information,
    // and the loader then keeps it for the life of the process.
    if (GetModuleHandleW(file)) GTEST_SKIP() << "the loader keeps the module loaded";
    EXPECT_FALSE(EventExists()) << "unloading closed the module's handle";
    CConnectLanguage::Instance().SetPath(u"/nonexistent");
    EXPECT_TRUE(CConnectLanguage::Instance().GetModuleInfos().empty());
}

TEST(ModuleUnload, LoadsAgainAfterUnloading) {
    for (int round = 0; round < 2; ++round) {
        CHostModule module;
        ASSERT_TRUE(module.IsLoaded());
        EXPECT_NE(module.Export("LinkStandard"), nullptr);
    }
}

}  // namespace
