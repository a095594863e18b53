// Win32 stand-in: named events, handles, critical sections, window
// messages, module loading, file attributes and the registry store.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include "nexa_platform.h"
#include "nexa_resources.h"
#include "NexaErrorCodes.h"
#include "windows.h"

namespace {

// Checks the Win32 calls that the platform layer supplies on Linux, looking at both the answer and
// the last error code. Much of the state behind them, such as event names, debug lines and the
// file name override, belongs to the whole process, so tests close their handles and undo
// overrides before they end. Tests that need files take an emptied folder from TestFolder, named
// after the running test and the process ID. The Registry fixture builds on that folder and points
// NEXA_REGISTRY at a path inside it, so the registry tests do not share a store file.
std::filesystem::path TestFolder() {
    // gtest answers null here when no test is running, and the next line dereferences it, so call
    // this only from a test body or a fixture's SetUp.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterised suites and tests carry a slash in their names, which would otherwise turn the
    // one folder name into nested folders.
    for (char& c : name)
        if (c == '/') c = '_';
    // Per process, so parallel runs of the suite never share a registry file.
    auto folder = std::filesystem::path(::testing::TempDir()) / ("nexa-" + name + "-" + std::to_string(::getpid()));
    // Folders are not removed after a test and process IDs come round again, so leftovers may
    // exist. Removing a folder that is not there is no error.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}
// On Linux the path comes out with forward slashes. Tests that want a Windows separator append the
// backslash themselves.
std::u16string Wide(const std::filesystem::path& path) { return nexa::Utf8ToUtf16(path.string()); }
// The temporary stream is destroyed at the end of the statement, so the text is on disk before the
// next call looks at it. The parent folder must exist already.
void WriteFile(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }

// Follows one name from unknown, through three handles, to unknown again. The state belongs to the
// event and not to a handle: setting it through the first is seen through the one opened later.
TEST(Events, NamedEventIsSharedUntilItsLastHandleCloses) {
    EXPECT_EQ(OpenEventW(SYNCHRONIZE, FALSE, u"TestEvent"), nullptr);
    HANDLE first = CreateEventW(nullptr, TRUE, FALSE, u"TestEvent");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    // The different case still finds the existing event. A handle is returned although the last
    // error says it existed, and the request for an initially signalled event is ignored.
    HANDLE second = CreateEventW(nullptr, TRUE, TRUE, u"testevent");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(WaitForSingleObject(second, 0), DWORD(WAIT_TIMEOUT)) << "an existing event keeps its state";
    ASSERT_TRUE(SetEvent(first));
    HANDLE opened = OpenEventW(SYNCHRONIZE, FALSE, u"TestEvent");
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(WaitForSingleObject(opened, 0), DWORD(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(opened, 0), DWORD(WAIT_OBJECT_0)) << "manual reset stays signalled";
    // Every successful create or open needs its own close. The name is free again only after the
    // third one, as the final OpenEventW shows.
    for (HANDLE h : {first, second, opened}) EXPECT_TRUE(CloseHandle(h));
    EXPECT_FALSE(CloseHandle(first)) << "a closed handle is refused";
    EXPECT_EQ(OpenEventW(SYNCHRONIZE, FALSE, u"TestEvent"), nullptr);
}

// The event starts signalled. The first wait takes the signal, so the second, with a timeout of 0,
// finds none and returns at once.
TEST(Events, AutoResetReleasesOneWaitAndWaitsTimeOut) {
    HANDLE event = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), DWORD(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(event, 0), DWORD(WAIT_TIMEOUT));
    // The set may land before or after the wait begins. Both orders pass, because the signal stays
    // until one wait takes it.
    std::thread setter([event] { SetEvent(event); });
    EXPECT_EQ(WaitForSingleObject(event, INFINITE), DWORD(WAIT_OBJECT_0));
    // Joining before the close keeps SetEvent from running on a closed handle.
    setter.join();
    CloseHandle(event);
    // A closed handle makes the wait fail, which callers must tell apart from a timeout.
    EXPECT_EQ(WaitForSingleObject(event, 0), DWORD(WAIT_FAILED));
}

TEST(CriticalSections, AreRecursiveAndExclude) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    EnterCriticalSection(&section);
    // Starts true, so the check below passes only if the other thread really was refused.
    bool otherGotIt = true;
    // The attempt needs a second thread, since the owning thread would be let in again.
    std::thread other([&] { otherGotIt = TryEnterCriticalSection(&section); });
    other.join();
    EXPECT_FALSE(otherGotIt);
    // Two enters need two leaves. After the first the section is still owned.
    LeaveCriticalSection(&section);
    LeaveCriticalSection(&section);
    // The thread that got in also leaves, as ownership belongs to a thread. The section must be
    // free before it is deleted.
    std::thread later([&] {
        otherGotIt = TryEnterCriticalSection(&section);
        if (otherGotIt) LeaveCriticalSection(&section);
    });
    later.join();
    EXPECT_TRUE(otherGotIt);
    DeleteCriticalSection(&section);
}

// Increment and decrement answer the value after the change, the two exchanges the value before
// it. Traced: 5 becomes 6, then 5, then 9 with 5 answered, then 1 with 9 answered.
TEST(Interlocked, AnswersTheNewValue) {
    LONG value = 5;
    EXPECT_EQ(InterlockedIncrement(&value), 6);
    EXPECT_EQ(InterlockedDecrement(&value), 5);
    EXPECT_EQ(InterlockedExchange(&value, 9), 5);
    // The new value comes before the value compared with: 1 is stored because the variable holds
    // 9.
    EXPECT_EQ(InterlockedCompareExchange(&value, 1, 9), 9);
    EXPECT_EQ(value, 1);
}

TEST(Threads, IdsDifferPerThread) {
    DWORD mine = GetCurrentThreadId();
    DWORD theirs = 0;
    // Joining the temporary thread at once makes its write visible before the comparison. The
    // calling thread is still alive, so its ID cannot have been reused.
    std::thread([&] { theirs = GetCurrentThreadId(); }).join();
    EXPECT_NE(mine, 0u);
    EXPECT_NE(mine, theirs);
}

// Win32 gives registered messages numbers from 0xC000 up, clear of the fixed ones. Two parts of a
// program that register the same name must get the same number, whatever the case.
TEST(WindowMessages, SameNameSameNumberIgnoringCase) {
    UINT first = RegisterWindowMessageW(u"TEST_MESSAGE_A");
    EXPECT_GE(first, 0xC000u);
    EXPECT_EQ(RegisterWindowMessageW(u"test_message_a"), first);
    EXPECT_NE(RegisterWindowMessageW(u"TEST_MESSAGE_B"), first);
    EXPECT_EQ(RegisterWindowMessageW(u""), 0u);
}

TEST(Desktop, KeysAreUpAndCursorsAreTracked) {
    // The high bit of the returned short marks a key that is down, so any value from 0 up means it
    // is up.
    for (int key : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_ESCAPE}) EXPECT_GE(GetKeyState(key), 0);
    HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
    ASSERT_NE(wait, nullptr);
    EXPECT_NE(wait, LoadCursorW(nullptr, IDC_ARROW));
    SetCursor(wait);
    // SetCursor answers the cursor it replaces, which proves that the line before took effect.
    EXPECT_EQ(SetCursor(nullptr), wait);
    // ShowCursor moves a counter and answers its new value. If it stood at 0, these calls answer 1
    // and 0, which leaves the counter as it was found.
    int shown = ShowCursor(TRUE);
    EXPECT_EQ(ShowCursor(FALSE), shown - 1);
}

TEST(DebugOutput, SinkKeepsEveryEntry) {
    // The kept lines belong to the process, so those of earlier tests must go before the whole
    // list is compared.
    nexa::ClearDebugOutput();
    std::vector<std::u16string> heard;
    // The listener holds a reference to the local vector and therefore has to be taken off before
    // the test returns.
    nexa::SetDebugOutputListener([&](const std::u16string& line) { heard.push_back(line); });
    OutputDebugStringW(u"wide\n");
    OutputDebugStringA("narrow");
    OutputDebugStringW(nullptr);
    nexa::SetDebugOutputListener(nullptr);
    // The null string adds no entry, the narrow one is widened, and the newline is kept as part of
    // its line.
    EXPECT_EQ(nexa::DebugOutputLines(), (std::vector<std::u16string>{u"wide\n", u"narrow"}));
    EXPECT_EQ(heard, nexa::DebugOutputLines());
}

TEST(Files, AttributesAndAccessTakeEitherSeparator) {
    auto folder = TestFolder();
    WriteFile(folder / "plain.txt", "x");
    // The folder part has forward slashes and the last separator is a backslash, so one path mixes
    // both.
    std::u16string windowsStyle = Wide(folder) + u"\\plain.txt";
    EXPECT_EQ(GetFileAttributesW(windowsStyle.c_str()), DWORD(FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesW(Wide(folder).c_str()), DWORD(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(GetFileAttributesW((Wide(folder) + u"/missing").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    // Mode 0 asks only whether the path exists.
    EXPECT_EQ(_waccess(windowsStyle.c_str(), 0), 0);
    EXPECT_EQ(_waccess((Wide(folder) + u"\\missing").c_str(), 0), -1);
    EXPECT_EQ(_waccess(nullptr, 0), -1);
}

// A request for Plugin.dll is met by Plugin.so, and one for Other.dll by libOther.so, so both
// naming habits count. Empty files are enough, as nothing is loaded.
TEST(Files, DllNameFindsTheLinuxFileBesideIt) {
    auto folder = TestFolder();
    WriteFile(folder / "Plugin.so", "");
    WriteFile(folder / "libOther.so", "");
    EXPECT_NE(GetFileAttributesW((Wide(folder) + u"\\Plugin.dll").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesW((Wide(folder) + u"\\Other.dll").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW((Wide(folder) + u"\\Absent.dll").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(Modules, CodeModulesLoadByDllNameAndAnswerTheirFileName) {
    // The module library itself is a shared object beside the tests.
    HMODULE module = LoadLibraryW(u"nexaerrorcodes.dll");
    ASSERT_NE(module, nullptr) << GetLastError();
    EXPECT_EQ(LoadLibraryW(u"nexaerrorcodes.dll"), module) << "one file, one handle";
    // This is the mangled name of the destructor of CErrorAutoThrow. C++ exports are found only
    // under their mangled names.
    EXPECT_NE(GetProcAddress(module, "_ZN15CErrorAutoThrowD1Ev"), nullptr);
    EXPECT_EQ(GetProcAddress(module, "NoSuchExport"), nullptr);
    WCHAR name[MAX_PATH];
    DWORD length = GetModuleFileNameW(module, name, MAX_PATH);
    EXPECT_GT(length, 0u);
    // The answer names the file found on disk, not the DLL name that was asked for.
    EXPECT_NE(std::u16string(name).find(u"libnexaerrorcodes.so"), std::u16string::npos);
    // An address inside the library leads back to the handle that loading gave, so the tests and
    // the loader share one copy of it.
    EXPECT_EQ(nexa::ModuleFromAddress(reinterpret_cast<const void*>(&QiroErrorText)), module);
    // Loading twice gave one handle but counted two uses, so two calls to FreeLibrary succeed.
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(LoadLibraryW(u"NoSuchModule.dll"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
}

TEST(Modules, FileNameCutsToTheBufferAndHonoursTheOverride) {
    WCHAR small[4];
    // A path that does not fit is cut to three characters and a terminator. The answer is then the
    // buffer size, 4, and the last error tells this from an exact fit. A null module means the
    // running program.
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 4), 4u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(small[3], 0);
    const std::u16string editor = u"C:\\Program Files\\Editor\\Editor.exe";
    nexa::SetModuleFileNameOverride(nullptr, editor);
    WCHAR name[MAX_PATH];
    // On success the length leaves out the terminator.
    EXPECT_EQ(GetModuleFileNameW(nullptr, name, MAX_PATH), DWORD(editor.size()));
    EXPECT_EQ(std::u16string(name), editor);
    // The override belongs to the process and would reach later tests if it stayed. After this
    // call the editor's path must no longer be answered.
    nexa::SetModuleFileNameOverride(nullptr, u"");
    GetModuleFileNameW(nullptr, name, MAX_PATH);
    EXPECT_NE(std::u16string(name), editor);
}

TEST(Modules, DataFilesLoadAsResourcesNeverAsCode) {
    auto folder = TestFolder();
    // A data module is a text file with one resource per line. It is found beside the requested
    // DLL name, here Langrc.res for Langrc.dll.
    WriteFile(folder / "Langrc.res", "STRING 7 \"seven\"\nICON 3 32 32 \"warn\"\n");
    std::u16string dll = Wide(folder) + u"\\Langrc.dll";
    EXPECT_EQ(LoadLibraryW(dll.c_str()), nullptr) << "no code module of that name";
    HMODULE data = LoadLibraryExW(dll.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(nexa::IsDataFileModule(data));
    // A data module has a handle but no code, so looking up an export answers null.
    EXPECT_EQ(GetProcAddress(data, "main"), nullptr);
    WCHAR text[16];
    EXPECT_EQ(LoadStringW(data, 7, text, 16), 5);
    EXPECT_EQ(std::u16string(text), u"seven");
    // A buffer of three holds two characters and the terminator: "seven" becomes "se" and the
    // answer is 2, not the full 5.
    EXPECT_EQ(LoadStringW(data, 7, text, 3), 2) << "cut to fit";
    EXPECT_EQ(std::u16string(text), u"se");
    EXPECT_EQ(LoadStringW(data, 8, text, 16), 0);
    HICON icon = LoadIconW(data, MAKEINTRESOURCEW(3));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(nexa::res::IconOf(icon)->name, u"warn");
    EXPECT_EQ(LoadIconW(data, MAKEINTRESOURCEW(4)), nullptr);
    EXPECT_TRUE(FreeLibrary(data));
    // Once freed, the handle is no longer recognised, and a second release is refused.
    EXPECT_FALSE(nexa::IsDataFileModule(data));
    EXPECT_FALSE(FreeLibrary(data));

    // The ID is not a number, so the load fails with a code of its own, different from that of a
    // file not found.
    WriteFile(folder / "Broken.res", "STRING x\n");
    EXPECT_EQ(LoadLibraryExW((Wide(folder) + u"/Broken.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_FORMAT));
}

// Gives each registry test a store path in its own emptied folder. The environment variable stays
// set afterwards, and the next SetUp points it elsewhere.
class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = TestFolder();
        ::setenv("NEXA_REGISTRY", (m_folder / "registry").c_str(), 1);
    }
    std::filesystem::path m_folder;
};

// Writes values, closes the key and reads them back through a new handle opened in another case.
// It then deletes the value and the key, checking that each is gone.
TEST_F(Registry, ValuesPersistInTheFileAndKeysIgnoreCase) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Test\\Deep", 0, nullptr, 0, KEY_WRITE, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
    DWORD one = 1;
    ASSERT_EQ(RegSetValueExW(key, u"Enable", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_SUCCESS);
    const WCHAR text[] = u"hello\tworld";
    // The size is in bytes and includes the terminator: 11 characters and a null make 24.
    ASSERT_EQ(RegSetValueExW(key, u"Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_TRUE(std::filesystem::exists(m_folder / "registry"));

    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"software\\TEST\\deep", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD type = 0, value = 0, size = 4;
    EXPECT_EQ(RegQueryValueExW(key, u"enable", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_DWORD));
    EXPECT_EQ(value, 1u);
    size = 0;
    // Without a buffer the call only reports the size needed.
    EXPECT_EQ(RegQueryValueExW(key, u"Text", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, DWORD(sizeof text));
    WCHAR small[3];
    // The size goes in as room and comes out as length, so it is set again before each read. Here
    // 6 bytes are offered for 24.
    size = sizeof small;
    EXPECT_EQ(RegQueryValueExW(key, u"Text", nullptr, &type, reinterpret_cast<BYTE*>(small), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, DWORD(sizeof text));
    WCHAR back[16];
    size = sizeof back;
    EXPECT_EQ(RegQueryValueExW(key, u"Text", nullptr, &type, reinterpret_cast<BYTE*>(back), &size), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(back), u"hello\tworld");
    EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueW(key, u"Enable"), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(key, u"Enable", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);

    HKEY parent = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Test", 0, KEY_READ, &parent), ERROR_SUCCESS) << "parents are keys";
    WCHAR child[32];
    // Unlike the value sizes, this one counts characters. It too is overwritten, hence the reset
    // before the second call.
    DWORD childSize = 32;
    EXPECT_EQ(RegEnumKeyExW(parent, 0, child, &childSize, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(child), u"Deep");
    childSize = 32;
    // Index 1 lies past the only child, which is how a caller's loop learns to stop.
    EXPECT_EQ(RegEnumKeyExW(parent, 1, child, &childSize, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    // The key still holds its text value, and that does not prevent the deletion.
    EXPECT_EQ(RegDeleteKeyW(parent, u"Deep"), ERROR_SUCCESS);
    RegCloseKey(parent);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Test\\Deep", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

// Tabs, line breaks and percent signs in names must not be taken for the structure of the text
// store. The part "%41" looks like an escaped letter A and must still match as typed.
TEST_F(Registry, NamesWithSeparatorsOfTheFileSurviveIt) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\50%\tOff", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    DWORD seven = 7;
    ASSERT_EQ(RegSetValueExW(key, u"line\nbreak\t%41", 0, REG_DWORD, reinterpret_cast<BYTE*>(&seven), 4), ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\50%\tOff", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD value = 0, size = 4;
    EXPECT_EQ(RegQueryValueExW(key, u"line\nbreak\t%41", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(value, 7u);
    RegCloseKey(key);
}

TEST_F(Registry, MissingKeysAndBadHandlesAreRefused) {
    // Starts as a non-null value, so the later check shows that a failed open sets it to null.
    HKEY key = reinterpret_cast<HKEY>(0x1);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Nothing", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    DWORD size = 0;
    // An invented handle must be looked up and refused, never used as a pointer.
    EXPECT_EQ(RegQueryValueExW(reinterpret_cast<HKEY>(0x1234), u"x", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(0x1234)), ERROR_INVALID_HANDLE);
}

TEST_F(Registry, ClassDefaultsAreReadWholeOrNotAtAll) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u".jpg", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
    const WCHAR progId[] = u"Nexa.Image";
    ASSERT_EQ(RegSetValueExW(key, u"", 0, REG_SZ, reinterpret_cast<const BYTE*>(progId), sizeof progId), ERROR_SUCCESS);
    // A second, numeric value on the key shows that the default read does not pick up just any
    // value.
    DWORD number = 5;
    ASSERT_EQ(RegSetValueExW(key, u"Other", 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 4), ERROR_SUCCESS);
    RegCloseKey(key);

    LONG size = 0;
    EXPECT_EQ(RegQueryValueW(HKEY_CLASSES_ROOT, u".jpg", nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, LONG(sizeof progId));
    WCHAR text[16] = u"untouched";
    // The text needs 22 bytes and 20 are offered. The call reports the full size and leaves the
    // buffer alone instead of cutting the text.
    size = LONG(sizeof progId) - 2;
    EXPECT_EQ(RegQueryValueW(HKEY_CLASSES_ROOT, u".jpg", text, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, LONG(sizeof progId));
    EXPECT_EQ(std::u16string(text), u"untouched");
    size = sizeof text;
    EXPECT_EQ(RegQueryValueW(HKEY_CLASSES_ROOT, u".jpg", text, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(text), u"Nexa.Image");
    EXPECT_EQ(RegQueryValueW(HKEY_CLASSES_ROOT, u".png", text, &size), ERROR_FILE_NOT_FOUND);
    // A key without a default text value has none to give.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u".bmp", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(RegQueryValueW(HKEY_CLASSES_ROOT, u".bmp", text, &size), ERROR_FILE_NOT_FOUND);
}

TEST(Win32Version, MajorVersionIsASetting) {
    OSVERSIONINFOW info{};
    // The size field is still 0, and the call refuses a structure whose size has not been filled
    // in.
    EXPECT_FALSE(GetVersionExW(&info));
    info.dwOSVersionInfoSize = sizeof info;
    ::unsetenv("NEXA_WINDOWS_VERSION");
    ASSERT_TRUE(GetVersionExW(&info));
    EXPECT_EQ(info.dwMajorVersion, 10u);
    EXPECT_EQ(info.dwPlatformId, DWORD(VER_PLATFORM_WIN32_NT));
    for (const char* setting : {"6", "7"}) {
        ::setenv("NEXA_WINDOWS_VERSION", setting, 1);
        ASSERT_TRUE(GetVersionExW(&info));
        EXPECT_EQ(info.dwMajorVersion, DWORD(std::atoi(setting)));
    }
    ::setenv("NEXA_WINDOWS_VERSION", "six", 1);
    // A setting that is not a number gives 10, the same answer as no setting at all.
    ASSERT_TRUE(GetVersionExW(&info));
    EXPECT_EQ(info.dwMajorVersion, 10u);
    ::unsetenv("NEXA_WINDOWS_VERSION");
}

}  // namespace
