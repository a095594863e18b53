// The headless window system's per-thread queue and timers.
#include <gtest/gtest.h>
#include <thread>
#include "afxqueue.h"

namespace {

// Checks posting, peeking and timers of the headless window system without waiting on real time.
// The fixture gives each test two windows and replaces the timer clock with one that reads its own
// field, so a test moves time by adding to that field. Teardown empties the queue and resets the
// clock, because messages and clock live outside the fixture and the clock function captures it.
class MessageQueue : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(main.Create(nullptr, u"Main"));
        ASSERT_TRUE(other.Create(nullptr, u"Other"));
        nexa::ui::SetTimerClock([this] { return now; });
    }
    void TearDown() override {
        nexa::ui::ClearMessageQueue();
        nexa::ui::SetTimerClock(nullptr);
        main.DestroyWindow();
        other.DestroyWindow();
    }
    CFrameWnd main, other;
    ULONGLONG now = 100;
};

TEST_F(MessageQueue, PeekFiltersByWindowAndRangeAndRemovesOnlyWhenAsked) {
    PostMessageW(other.GetSafeHwnd(), WM_COMMAND, 1, 0);
    PostMessageW(main.GetSafeHwnd(), WM_USER, 2, 0);
    PostMessageW(main.GetSafeHwnd(), WM_COMMAND, 3, 0);
    MSG m;
    // Of the three posted messages only the last suits both the window and the range, so 3 comes
    // back. It is peeked without removal, which is why it can still be read last below.
    ASSERT_TRUE(PeekMessageW(&m, main.GetSafeHwnd(), WM_COMMAND, WM_COMMAND, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, 3u);
    ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(m.wParam, 1u) << "a null window sees every window of the thread";
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, 2u);
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PostMessageW(reinterpret_cast<HWND>(&m), WM_COMMAND, 0, 0)) << "no such window";
}

TEST_F(MessageQueue, EachThreadHasItsOwnQueue) {
    PostMessageW(main.GetSafeHwnd(), WM_COMMAND, 9, 0);
    bool seenThere = true;
    // The join comes before the check, so the other thread has finished writing the flag when it
    // is read.
    std::thread([&] { seenThere = PeekMessageW(nullptr, nullptr, 0, 0, PM_NOREMOVE); }).join();
    EXPECT_FALSE(seenThere);
    EXPECT_TRUE(PeekMessageW(nullptr, nullptr, 0, 0, PM_NOREMOVE));
}

UINT_PTR g_firedId = 0;
int g_fired = 0;
void CountTick(HWND, UINT message, UINT_PTR id, DWORD) {
    EXPECT_EQ(message, UINT(WM_TIMER));
    g_firedId = id;
    ++g_fired;
}

TEST_F(MessageQueue, ThreadTimersFireOnTheClockUntilKilled) {
    g_fired = 0;
    // Set at clock 100 with a period of 1000, both timers fall due at 1100: nothing fires at 1099,
    // two fire at 1100. One is then killed, so 2100 brings one more tick and the total is 3.
    const UINT_PTR id = SetTimer(nullptr, 1234, 1000, &CountTick);
    ASSERT_NE(id, 0u);
    EXPECT_NE(SetTimer(nullptr, 1234, 1000, &CountTick), id) << "thread timers get identifiers of their own";
    now += 999;
    EXPECT_EQ(nexa::ui::FireDueTimers(), 0);
    now += 1;
    EXPECT_EQ(nexa::ui::FireDueTimers(), 2);
    EXPECT_EQ(nexa::ui::FireDueTimers(), 0) << "once per period";
    EXPECT_TRUE(KillTimer(nullptr, g_firedId));
    EXPECT_FALSE(KillTimer(nullptr, g_firedId));
    now += 1000;
    EXPECT_EQ(nexa::ui::FireDueTimers(), 1);
    EXPECT_EQ(g_fired, 3);
}

TEST_F(MessageQueue, TheLastActivePopupIsTheWindowItselfWithoutADialog) {
    EXPECT_EQ(GetLastActivePopup(main.GetSafeHwnd()), main.GetSafeHwnd());
    EXPECT_EQ(GetLastActivePopup(nullptr), nullptr);
}

}  // namespace
