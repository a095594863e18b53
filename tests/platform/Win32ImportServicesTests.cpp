// The Win32 stand-in's services of the office import roads: metafile
// handles, nominal device contexts, global memory, 8-bit text and paths,
// the current directory, private profile files, thread message queues and
// programs started without a shell.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "MetafileFixtures.h"
#include "nexa_platform.h"
#include "windows.h"
#include "winfont.h"
#include "winfile.h"

namespace {

namespace fs = std::filesystem;

class Win32ImportServices : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("nexa-import-services-" + std::to_string(getpid()));
        // Process ids are reused, so a folder left by an aborted run may carry the same name.
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }
    std::u16string Wide(const fs::path& path) { return nexa::Utf8ToUtf16(path.string()); }
    fs::path root;
};

TEST_F(Win32ImportServices, MetafileHandlesHoldTheirBytesUntilDeleted) {
    const std::vector<BYTE> file = metafixtures::RedRectangleWmf();
    // The first 22 bytes are the placeable header that metafile files carry. A handle takes the
    // data after it, and the unshortened file is refused below.
    const std::vector<BYTE> wmf(file.begin() + 22, file.end());
    const std::vector<BYTE> emf = metafixtures::RedRectangleEmf();
    // The count covers the whole process, so the checks compare with this starting value instead
    // of assuming zero.
    const size_t live = nexa::LiveMetafileCount();
    HMETAFILE windows = SetMetaFileBitsEx(UINT(wmf.size()), wmf.data());
    HENHMETAFILE enhanced = SetEnhMetaFileBits(UINT(emf.size()), emf.data());
    ASSERT_NE(windows, nullptr);
    ASSERT_NE(enhanced, nullptr);
    EXPECT_EQ(nexa::LiveMetafileCount(), live + 2);
    // With no buffer the call answers the size needed, so a caller asks once for the size and once
    // for the bytes.
    EXPECT_EQ(GetMetaFileBitsEx(windows, 0, nullptr), wmf.size());
    std::vector<BYTE> back(wmf.size());
    EXPECT_EQ(GetMetaFileBitsEx(windows, UINT(back.size()), back.data()), wmf.size());
    EXPECT_EQ(back, wmf);
    EXPECT_EQ(GetMetaFileBitsEx(windows, 4, back.data()), 0u) << "a short buffer gets nothing";
    EXPECT_EQ(GetEnhMetaFileBits(enhanced, 0, nullptr), emf.size());
    EXPECT_EQ(SetMetaFileBitsEx(UINT(emf.size()), emf.data()), nullptr) << "not a Windows metafile";
    EXPECT_EQ(SetEnhMetaFileBits(UINT(wmf.size()), wmf.data()), nullptr) << "not an enhanced metafile";
    EXPECT_EQ(SetMetaFileBitsEx(UINT(file.size()), file.data()), nullptr) << "a handle holds no placeable header";
    EXPECT_TRUE(DeleteMetaFile(windows));
    EXPECT_TRUE(DeleteEnhMetaFile(enhanced));
    EXPECT_FALSE(DeleteMetaFile(windows)) << "deleted once";
    EXPECT_EQ(GetMetaFileBitsEx(windows, 0, nullptr), 0u);
    // The three refused calls must not have left a handle behind, or the count would be higher
    // than at the start.
    EXPECT_EQ(nexa::LiveMetafileCount(), live);
}

TEST_F(Win32ImportServices, DeviceContextsAndGlobalMemoryAreNominalButKept) {
    HDC dc = GetDC(nullptr);
    EXPECT_EQ(GetMapMode(dc), MM_TEXT);
    // Setting a mode answers the one before it, so a caller can restore it later. That is why the
    // answer is MM_TEXT and not the new mode.
    EXPECT_EQ(SetMapMode(dc, MM_ISOTROPIC), MM_TEXT);
    EXPECT_EQ(GetMapMode(dc), MM_ISOTROPIC);
    // Map modes run from 1 to 8, so 9 is refused with 0.
    EXPECT_EQ(SetMapMode(dc, 9), 0);
    EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
    EXPECT_EQ(GetMapMode(dc), 0) << "released";

    HGLOBAL memory = GlobalAlloc(GHND, 16);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(GlobalSize(memory), 16u);
    auto* bytes = static_cast<BYTE*>(GlobalLock(memory));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[15], 0) << "zeroed";
    // FALSE is not an error here: the call says whether the block is still locked, and its one
    // lock has just been given back.
    EXPECT_FALSE(GlobalUnlock(memory)) << "no lock left";
    // The answers of GlobalFree run against habit: null means success, and on failure the handle
    // itself comes back. The array below was never allocated by GlobalAlloc, so it must be
    // recognised and left alone.
    EXPECT_EQ(GlobalFree(memory), nullptr);
    int notAGlobalBlock[8] = {};
    EXPECT_EQ(GlobalFree(notAGlobalBlock), static_cast<HGLOBAL>(notAGlobalBlock));
}

TEST_F(Win32ImportServices, EightBitTextIsUtf8AndSaysWhatItLost) {
    const WCHAR text[] = u"Zeichnung \u00E4\u20AC";
    char narrow[32] = {};
    // The flag starts as TRUE so that the later FALSE proves the call wrote it.
    BOOL lost = TRUE;
    const int n = WideCharToMultiByte(CP_THREAD_ACP, 0, text, -1, narrow, sizeof narrow, nullptr, &lost);
    // The -1 includes the terminator in the count: 10 bytes for "Zeichnung ", 2 for the umlaut, 3
    // for the euro sign and 1 for the terminator make 16.
    EXPECT_EQ(std::string(narrow, size_t(n)), std::string("Zeichnung \xC3\xA4\xE2\x82\xAC", 15) + '\0');
    EXPECT_FALSE(lost);
    // 0xD800 is the first half of a surrogate pair without its second half. It has no UTF-8 form,
    // so one "?" takes its place and the flag reports the loss.
    const WCHAR lone[] = {u'a', 0xD800, u'b', 0};
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, lone, 3, narrow, sizeof narrow, nullptr, &lost), 3);
    EXPECT_EQ(std::string(narrow, 3), "a?b");
    EXPECT_TRUE(lost);
    WCHAR wide[32] = {};
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xC3\xA4", 2, wide, 32), 1);
    EXPECT_EQ(wide[0], u'\u00E4');
}

TEST_F(Win32ImportServices, TemporaryNamesShortPathsAndTheCurrentDirectory) {
    setenv("TMPDIR", root.c_str(), 1);
    char folder[MAX_PATH] = {};
    EXPECT_EQ(GetTempPathA(MAX_PATH, folder), root.string().size() + 1);
    EXPECT_EQ(std::string(folder), root.string() + "/");
    // A success counts the trailing slash but not the terminator, hence size + 1. Too small a
    // buffer is answered with room for both, hence size + 2.
    EXPECT_EQ(GetTempPathA(3, folder), root.string().size() + 2) << "the size needed";
    char name[MAX_PATH] = {};
    ASSERT_NE(GetTempFileNameA(root.c_str(), "_pflt", 0, name), 0u);
    const fs::path made(name);
    EXPECT_EQ(made.parent_path(), root);
    EXPECT_EQ(made.filename().string().substr(0, 3), "_pf");
    EXPECT_EQ(made.extension(), ".tmp");
    struct stat info {};
    ASSERT_EQ(::stat(name, &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The variable is shared by the whole process and names a folder that TearDown deletes, so it
    // must not stay set.
    unsetenv("TMPDIR");

    WCHAR shortPath[64] = {};
    const std::u16string existing = Wide(made);
    EXPECT_EQ(GetShortPathNameW(existing.c_str(), shortPath, 64), existing.size());
    EXPECT_EQ(std::u16string(shortPath), existing) << "a path is its own short form";
    EXPECT_EQ(GetShortPathNameW(existing.c_str(), shortPath, 4), existing.size() + 1);
    EXPECT_EQ(GetShortPathNameW(Wide(root / "missing").c_str(), shortPath, 64), 0u);

    const fs::path before = fs::current_path();
    fs::path deep = root;
    // Six names of 200 characters make a path of more than 1200, far beyond MAX_PATH, to show that
    // the current directory is not cut to that limit.
    for (int i = 0; i < 6; ++i) deep /= std::string(200, char('a' + i));
    fs::create_directories(deep);
    {
        const nexa::CKeptCurrentDirectory kept;
        ASSERT_TRUE(SetCurrentDirectoryW(Wide(deep).c_str()));
        WCHAR current[2048] = {};
        EXPECT_EQ(GetCurrentDirectoryW(2048, current), Wide(deep).size());
        // The folder above the current directory is renamed while the process is inside it, so the
        // path it was entered by no longer exists. The way back must not depend on that path.
        fs::rename(root / std::string(200, 'a'), root / "moved");
        EXPECT_TRUE(kept.Restore());
    }
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_FALSE(SetCurrentDirectoryW(Wide(root / "missing").c_str()));
}

TEST_F(Win32ImportServices, PrivateProfilesAreRealIniFiles) {
    const std::u16string ini = Wide(root / "EXCHANGE.INI");
    WCHAR value[16] = {};
    EXPECT_EQ(GetPrivateProfileStringW(u"Section", u"Key", u"default", value, 16, ini.c_str()), 7u);
    EXPECT_EQ(std::u16string(value), u"default");
    ASSERT_TRUE(WritePrivateProfileStringW(u"Section", u"Key", u"first", ini.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(u"Other", u"Number", u"5303", ini.c_str()));
    // Section and key are matched without regard to case, so this replaces "first" and adds no new
    // lines. The file keeps the spelling written first, as the full text below shows.
    ASSERT_TRUE(WritePrivateProfileStringW(u"SECTION", u"key", u"second", ini.c_str()));
    // The key goes to the end of its own section, before [Other], and an empty value still writes
    // a line. A null value, used further down, removes the key instead.
    ASSERT_TRUE(WritePrivateProfileStringW(u"Section", u"Empty", u"", ini.c_str()));
    std::ifstream in(root / "EXCHANGE.INI");
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(text, "[Section]\r\nKey=second\r\nEmpty=\r\n[Other]\r\nNumber=5303\r\n");
    // A buffer of 4 holds 3 characters and the terminator, so "second" is cut to "sec" and the
    // answer is 3.
    EXPECT_EQ(GetPrivateProfileStringW(u"section", u"KEY", u"", value, 4, ini.c_str()), 3u) << "cut to the buffer";
    EXPECT_EQ(std::u16string(value), u"sec");
    EXPECT_EQ(GetPrivateProfileIntW(u"Other", u"Number", 0, ini.c_str()), 5303u);
    EXPECT_EQ(GetPrivateProfileIntW(u"Other", u"Missing", 7, ini.c_str()), 7u);
    ASSERT_TRUE(WritePrivateProfileStringW(u"Section", u"Key", nullptr, ini.c_str()));
    EXPECT_EQ(GetPrivateProfileStringW(u"Section", u"Key", u"gone", value, 16, ini.c_str()), 4u);
    // The file is created when missing, but its folder is not.
    EXPECT_FALSE(WritePrivateProfileStringW(u"Section", u"Key", u"x", Wide(root / "no" / "such.ini").c_str()));
}

TEST_F(Win32ImportServices, ThreadQueuesKeepMessagesInOrderAndTheirRanges) {
    MSG message{};
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    PostThreadMessageW(GetCurrentThreadId(), WM_KEYUP, VK_SPACE, 0);
    PostThreadMessageW(GetCurrentThreadId(), 0x402, 1, 0);
    // The range skips the key message posted earlier and leaves it in the queue. PM_NOREMOVE also
    // leaves the found message in place, so the next call can take the same one.
    EXPECT_TRUE(PeekMessageW(&message, nullptr, 0x402, 0x402, PM_NOREMOVE));
    EXPECT_TRUE(PeekMessageW(&message, nullptr, 0x402, 0x402, PM_REMOVE));
    EXPECT_EQ(message.wParam, 1u);
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0x402, 0x402, PM_REMOVE));
    // The key message is still queued, yet the wait times out: the peeks have looked past it, and
    // it no longer counts as new input. Code that waits must therefore empty the queue first, or
    // it may sleep beside a waiting message.
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT), DWORD(WAIT_TIMEOUT))
        << "a message seen by a peek does not wake a wait";
    // The id is captured on the test's thread; inside the lambda the same call would name the
    // posting thread. The join means the message is already queued when the infinite wait begins,
    // so the wait must notice input that came before it.
    std::thread([thread = GetCurrentThreadId()] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        PostThreadMessageW(thread, WM_USER, 0, 0);
    }).join();
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT), DWORD(WAIT_OBJECT_0));
    EXPECT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    // With no filter the oldest message comes first, although the wait was ended by the newer
    // WM_USER.
    EXPECT_EQ(message.message, UINT(WM_KEYUP)) << "the first still waiting";
}

TEST_F(Win32ImportServices, ProgramsStartWithoutAShellAndEndTheirWait) {
    // Answers above 31 mean success. The comparison 3 -eq 4 is false, so the program ends with
    // status 1, which cannot be mistaken for a default of 0. The quotes around the path must be
    // removed before it is started.
    EXPECT_EQ(WinExec("\"/usr/bin/test\" 3 -eq 4", SW_HIDE), 33u);
    HANDLE program = nexa::TakeStartedProgram();
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(nexa::TakeStartedProgram(), nullptr) << "handed over once";
    // One handle and the message queue are waited for together; WAIT_OBJECT_0 says that the handle
    // at index 0, the program, ended the wait and not a message.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &program, FALSE, 5000, QS_ALLINPUT), DWORD(WAIT_OBJECT_0));
    EXPECT_EQ(nexa::StartedProgramStatus(program), 1);
    CloseHandle(program);

    const fs::path marker = root / "marker";
    // Without a shell the semicolon is part of the program's name, and no file "/bin/true;"
    // exists. A shell would have run both commands and made the marker.
    EXPECT_EQ(WinExec(("/bin/true; touch " + marker.string()).c_str(), SW_HIDE), UINT(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(WinExec((root / "missing").c_str(), SW_HIDE), UINT(ERROR_FILE_NOT_FOUND));
    // The pause gives a program started by mistake time to create the marker, so that the check
    // cannot pass merely by being early.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(fs::exists(marker)) << "no shell read the line";
}

}  // namespace
