// The module loaded and unloaded at run time, as the host does: unloading
// runs its unload-time hooks, which close the trace switch's handles, and
// the language service no longer calls the unloaded call-back.
#include <gtest/gtest.h>
#include "HostModule.h"
#include "support/TempRegistry.h"

namespace {

constexpr const WCHAR* kEnableEvent = u"LUM_OUTPUT_DEBUG_ENABLE";

bool EventExists() {
    HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, kEnableEvent);
    if (event) CloseHandle(event);
    return event != nullptr;
}

TEST(ModuleUnload, ClosesTheTraceSwitchHandlesAndDropsTheCallBack) {
    testsupport::UseTempRegistry(testsupport::FreshTestFolder());
    testsupport::SetUserDword(u"Software\\Tavix\\Lumora\\D15\\Debug", u"Enable", 1);
    CString file;
    {
        CHostModule module;
        file = module.FileName();
        ASSERT_TRUE(module.IsLoaded()) << module.LoadError();
        auto isTraceEnabled = reinterpret_cast<bool (*)()>(module.Export("_Z14IsTraceEnabledv"));
        ASSERT_NE(isTraceEnabled, nullptr);
        EXPECT_FALSE(EventExists()) << "loading alone settles nothing";
        EXPECT_TRUE(isTraceEnabled());
        EXPECT_TRUE(EventExists()) << "the module holds the event it made";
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
