// The in-process host: profile store, application hook and execution context.
#include <gtest/gtest.h>
#include <filesystem>
#include <unistd.h>
#include "HostAppHook.h"
#include "HostExecutionContext.h"
#include "NexaMemory.h"
#include "ProfileStore.h"
#include "requests/support/CommandContext.h"

namespace fs = std::filesystem;

// The inner scope destroys the first store before the second one opens, so what the second reads
// must have come from the file. The process id in the name keeps parallel runs apart.
TEST(ProfileStore, KeepsValuesInItsFileAcrossInstances) {
    const fs::path path = fs::temp_directory_path() / ("nexa-profile-" + std::to_string(getpid()) + ".ini");
    {
        CProfileStore profile(path.string());
        // Nothing has been written yet, so the default passed in comes back.
        EXPECT_EQ(profile.GetInt(u"Encoding\\JPG", u"Variant", 70), 70);
        EXPECT_TRUE(profile.WriteInt(u"Encoding\\JPG", u"Variant", -12));
        // A line break, a backslash and an equals sign could each break a line-based "name=value"
        // file. The value must come back character for character below.
        EXPECT_TRUE(profile.WriteString(u"Encoding\\JPG", u"Note", u"two\nlines \\ and ="));
    }
    CProfileStore again(path.string());
    // Sections and entries compare ignoring case.
    EXPECT_EQ(again.GetInt(u"encoding\\jpg", u"VARIANT", 0), -12);
    EXPECT_EQ(again.GetString(u"Encoding\\JPG", u"Note", u"").Str(), u"two\nlines \\ and =");
    EXPECT_EQ(again.GetString(u"Encoding\\JPG", u"Missing", u"fallback").Str(), u"fallback");
    // The default 5 stands in only for an absent entry. This one exists, so its text is converted
    // and gives 0.
    EXPECT_EQ(again.GetInt(u"Encoding\\JPG", u"Note", 5), 0);  // text reads as 0, as on the original platform
    fs::remove(path);
}

TEST(HostAppHook, HelperPathsAndThumbnailTargets) {
    // The helper folder has no closing backslash and the hook must add one. The filter folder has
    // one and comes back unchanged.
    CHostAppHook hook({}, u"D:\\helpers", u"D:\\filters\\");
    WCHAR buffer[520];
    // The joined path has 21 characters, so a limit of 1026 lets it through and the limit of 8
    // below does not.
    ASSERT_EQ(hook.GetHelperFilePath(buffer, u"DOVO16.INI", 1026).Take(), 0);
    EXPECT_EQ(std::u16string(buffer), u"D:\\helpers\\DOVO16.INI");
    // A path longer than the buffer is refused, not cut.
    EXPECT_EQ(hook.GetHelperFilePath(buffer, u"DOVO16.INI", 8).Take(), QERR::InvalidArgument);
    EXPECT_EQ(hook.GetImportFilterFolder().Str(), u"D:\\filters\\");
    BYTE* table = nullptr;
    ASSERT_EQ(hook.GetThumbnailTable(&table).Take(), 0);
    EXPECT_NE(table, nullptr);
    IBinAccessor* palette = nullptr;
    ASSERT_EQ(hook.GetThumbnailPalette(&palette).Take(), 0);
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->GetSize(), 1024u);
    // The 1024 bytes are 256 entries of 4 bytes. Entry 200 starts at byte 800, and its first byte
    // must equal its index.
    auto* entries = static_cast<BYTE*>(QMM_LOCK(palette));
    EXPECT_EQ(entries[4 * 200], 200);
    QMM_UNLOCK(palette);
    palette->Release();
}

TEST(HostExecutionContext, PermissionTableRoadReleasesWhatItTakes) {
    CComPtr<CHostExecutionContext> context(new CHostExecutionContext());
    // Taken before the call, so that a reference left behind by it shows as a higher count
    // afterwards.
    const ULONG before = context->References();
    hostcontext::TouchPermissionTable(context);
    EXPECT_EQ(context->ServicesRequests(), 1);
    EXPECT_EQ(context->Services().PermissionTableRequests(), 1);
    EXPECT_EQ(context->References(), before);
    CComPtr<IHostApplication> application;
    ASSERT_EQ(context->GetApplication(application.Slot()).Take(), 0);
    CComPtr<IDepthSettings> depth;
    // Set on the concrete object after the interface was fetched, so reading 1 through the
    // interface shows that both share one state.
    context->Application().SetDepthMapMode(1);
    ASSERT_EQ(application->GetDepthSettings(depth.Slot()).Take(), 0);
    EXPECT_EQ(depth->GetDepthMapMode(), 1);
    CComPtr<ICommandHost> commands;
    ASSERT_EQ(application->GetCommandHost(commands.Slot()).Take(), 0);
    EXPECT_EQ(commands->GetCommandManager(), &context->Application().Commands());
}
