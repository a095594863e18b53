// The tracer: the switch in its four starting states (each test is a
// process of its own, as the switch is settled once per process) and the
// exact text of trace lines.
#include <gtest/gtest.h>
#include "requests/support/QiroTrace.h"
#include "nexa_platform.h"
#include "support/TempRegistry.h"

namespace {

// The tests find the switch's event by this name, so a test and the tracing code reach the same
// kernel object without sharing a handle.
constexpr const WCHAR* kEnableEvent = u"LUM_OUTPUT_DEBUG_ENABLE";
constexpr const WCHAR* kDebugKey = u"Software\\Tavix\\Lumora\\D15\\Debug";

// Order matters in each test: the event and the registry value must be in place before the first
// trace line or IsTraceEnabled call, because that call settles the switch for the rest of the
// process. SetUp points the registry at a fresh folder and empties the captured debug output, so
// line counts start from zero.
class TraceSwitch : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::UseTempRegistry(testsupport::FreshTestFolder());
        nexa::ClearDebugOutput();
    }
    void TearDown() override {
        if (m_event) CloseHandle(m_event);
    }
    // The event is manual-reset (the TRUE), so a wait that finds it signalled does not use the
    // signal up, and later waits see the same state.
    void MakeEvent(bool signalled) { m_event = CreateEventW(nullptr, TRUE, signalled, kEnableEvent); }
    static bool EventSignalled() {
        // Opens the event by name rather than using m_event, so it also sees an event that the
        // tracing code made itself. The zero timeout only polls.
        HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, kEnableEvent);
        if (!event) return false;
        bool signalled = WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
        CloseHandle(event);
        return signalled;
    }
    // Settles the switch as a side effect. It counts the whole captured output, so it answers true
    // only for the first line since SetUp: with tracing on, a second call would find two lines and
    // answer false.
    static bool OneLineWritten() {
        RTRACE_INFO(u"Probe")(u"line\n");
        return nexa::DebugOutputLines().size() == 1;
    }
    HANDLE m_event = nullptr;
};

TEST_F(TraceSwitch, SignalledEventTurnsTracingOn) {
    MakeEvent(true);
    EXPECT_TRUE(OneLineWritten());
}

TEST_F(TraceSwitch, UnsignalledEventKeepsTracingOffWhateverTheRegistrySays) {
    // Enable is 1 here so that only the unsignalled event can account for tracing being off.
    testsupport::SetUserDword(kDebugKey, u"Enable", 1);
    MakeEvent(false);
    EXPECT_FALSE(OneLineWritten());
    EXPECT_FALSE(IsTraceEnabled());
}

TEST_F(TraceSwitch, WithoutEventTheRegistryDecidesAndSignalsForLaterModules) {
    testsupport::SetUserDword(kDebugKey, u"Enable", 1);
    EXPECT_TRUE(OneLineWritten());
    // Must follow the trace line above, since no event exists until the switch has been settled.
    EXPECT_TRUE(EventSignalled());
}

TEST_F(TraceSwitch, WithoutEventOrEnableTracingStaysOff) {
    testsupport::SetUserDword(kDebugKey, u"Enable", 0);
    EXPECT_FALSE(OneLineWritten());
    HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, kEnableEvent);
    ASSERT_NE(event, nullptr) << "the module keeps the event it made";
    EXPECT_EQ(WaitForSingleObject(event, 0), DWORD(WAIT_TIMEOUT));
    CloseHandle(event);
}

TEST_F(TraceSwitch, SettledOnceForTheProcess) {
    // With no event and no Enable value, this call settles the switch to off. The signalled event
    // made next comes too late to change it.
    EXPECT_FALSE(IsTraceEnabled());
    MakeEvent(true);
    EXPECT_FALSE(OneLineWritten());
}

TEST_F(TraceSwitch, FirstLineMakesTheCheckpointEventWithAllKeysUp) {
    EXPECT_FALSE(IsTraceEnabled());
    HANDLE checkpoint = OpenEventW(SYNCHRONIZE, FALSE, u"HOTKEY_LUM2023_CHECKPOINT");
    ASSERT_NE(checkpoint, nullptr) << "held by the module until it unloads";
    EXPECT_EQ(WaitForSingleObject(checkpoint, 0), DWORD(WAIT_TIMEOUT));
    CloseHandle(checkpoint);
    // For these names the event's mere existence is what counts, so the check is that opening
    // fails, not that a wait times out.
    for (const WCHAR* name : {u"HOTKEY_LUM2023_CTRL_ALT", u"HOTKEY_LUM2023_CTRL_SHIFT", u"HOTKEY_LUM2023_SHIFT"})
        EXPECT_EQ(OpenEventW(SYNCHRONIZE, FALSE, name), nullptr) << "no key is down";
}

TEST_F(TraceSwitch, LinesThatAreNeverWrittenStillSettleTheSwitch) {
    // The cast gives both list elements the type const WCHAR*; a bare nullptr would stop the
    // loop's list type from being deduced.
    for (const WCHAR* level : {static_cast<const WCHAR*>(nullptr), RTRACE_LEVEL_DEBUG}) {
        RTRACE(u"F", nullptr, level, 0)(u"dropped");
        HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, kEnableEvent);
        ASSERT_NE(event, nullptr) << "the first trace line made the switch's event";
        CloseHandle(event);
    }
    EXPECT_TRUE(nexa::DebugOutputLines().empty());
}

TEST_F(TraceSwitch, ExistingCheckpointEventIsLeftToItsOwner) {
    HANDLE mine = CreateEventW(nullptr, TRUE, FALSE, u"HOTKEY_LUM2023_CHECKPOINT");
    EXPECT_FALSE(IsTraceEnabled());
    // Closing the last handle destroys a named event, so the open below could succeed only if
    // another handle were still held.
    CloseHandle(mine);
    EXPECT_EQ(OpenEventW(SYNCHRONIZE, FALSE, u"HOTKEY_LUM2023_CHECKPOINT"), nullptr) << "the module kept no handle";
}

struct LineCase {
    const char* name;
    const WCHAR* function;
    const WCHAR* file;
    const WCHAR* level;
    INT line;
    std::u16string expectedAfterThreadId;  // empty: nothing is written
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name instead of
// its raw bytes.
void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

class TraceLine : public TraceSwitch, public ::testing::WithParamInterface<LineCase> {};

TEST_P(TraceLine, HasTheExactText) {
    // Tracing is on for every row, so an empty output can only come from the row's level.
    MakeEvent(true);
    const LineCase& c = GetParam();
    RTRACE(c.function, c.file, c.level, c.line)(u"value %d of %s\n", 7, u"seven");
    auto lines = nexa::DebugOutputLines();
    if (c.expectedAfterThreadId.empty()) {
        EXPECT_TRUE(lines.empty());
        return;
    }
    ASSERT_EQ(lines.size(), 1u);
    // The thread id is known only at run time, so rows leave it out. On thread 1234 the Info row
    // expects "[1234][LUMx64]\t[INFO]" and so on.
    std::u16string threadId = nexa::Format(u"[%d]", int(GetCurrentThreadId()));
    EXPECT_EQ(nexa::Utf16ToUtf8(lines[0]), nexa::Utf16ToUtf8(threadId + c.expectedAfterThreadId));
}

// The Error row shows file and line joined as [Thing.cpp(42)], while an empty file name drops the
// line number 9 as well. The row names become test names, so they must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Levels, TraceLine,
    ::testing::Values(
        LineCase{"Info", u"CThing::Open", nullptr, RTRACE_LEVEL_INFO, 0,
                 u"[LUMx64]\t[INFO]\t\t[CThing::Open]\t:\tvalue 7 of seven\n"},
        LineCase{"Error", u"CThing::Open", u"Thing.cpp", RTRACE_LEVEL_ERROR, 42,
                 u"[LUMx64]\t[ERROR]\t[CThing::Open]\t[Thing.cpp(42)]:\tvalue 7 of seven\n"},
        LineCase{"EmptyFileIsNoFile", u"F", u"", RTRACE_LEVEL_ERROR, 9, u"[LUMx64]\t[ERROR]\t[F]\t:\tvalue 7 of seven\n"},
        LineCase{"NoFunction", nullptr, nullptr, RTRACE_LEVEL_INFO, 0, u"[LUMx64]\t[INFO]\t\t:\tvalue 7 of seven\n"},
        LineCase{"EmptyLevelIsWrittenBare", u"F", nullptr, u"", 0, u"[F]\t:\tvalue 7 of seven\n"},
        LineCase{"Debug", u"F", u"Thing.cpp", RTRACE_LEVEL_DEBUG, 1, u""},
        LineCase{"DebugInAnyCase", u"F", nullptr, u"[lumx64]\t[debug]\t", 1, u""},
        LineCase{"NullLevel", u"F", nullptr, nullptr, 0, u""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TraceSwitch, SiteMacrosFillLevelFileAndLine) {
    MakeEvent(true);
    RTRACE_INFO(u"F")(u"i");
    // Holds the line number of the very next line. Anything inserted between this statement and
    // the RTRACE_ERROR call makes the expected text wrong.
    int line = __LINE__ + 1;
    RTRACE_ERROR(u"F")(u"e");
    auto lines = nexa::DebugOutputLines();
    ASSERT_EQ(lines.size(), 2u);
    std::u16string threadId = nexa::Format(u"[%d]", int(GetCurrentThreadId()));
    EXPECT_EQ(lines[0], threadId + u"[LUMx64]\t[INFO]\t\t[F]\t:\ti");
    EXPECT_EQ(lines[1], threadId + nexa::Format(u"[LUMx64]\t[ERROR]\t[F]\t[TraceTests.cpp(%d)]:\te", line));
}

}  // namespace
