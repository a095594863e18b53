// A writer killed part way through a save: a child process writes a large
// file through the overwriter and the parent kills it with SIGKILL, at
// delays stepped across the whole save and at each step of the commit.
// Afterwards the target is the old version or the new one, byte for byte
// and with its mode, and at most one temporary file is left beside it.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "FileTestSupport.h"

namespace filetest {
namespace {

constexpr size_t kOldSize = 3 << 20;
constexpr size_t kNewSize = (4 << 20) + 123;
constexpr unsigned kMode = 0640;
constexpr int kDelaySteps = 200;

class KilledWriter : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        m_old = Pattern(kOldSize, 1);
        m_new = Pattern(kNewSize, 2);
        WriteAll(Target(), m_old, kMode);
    }
    fs::path Target() const { return m_folder / "large.bin"; }

    // Starts a child that saves the new version and ends; `prepare` runs in
    // the child first.
    pid_t StartSave(void (*prepare)() = nullptr) {
        const pid_t child = ::fork();
        if (child == 0) {
            if (prepare) prepare();
            ::_exit(WriteThroughOverwriter(Wide(Target()), m_new) == QERR::Success ? 0 : 1);
        }
        return child;
    }

    // Checks what the kill left, and puts the old version back for the next
    // round. Answers whether the new version was in place.
    bool CheckAndReset(const std::string& when) {
        const std::string now = ReadAll(Target());
        const bool isNew = now == m_new;
        EXPECT_TRUE(isNew || now == m_old) << when << ": a torn file of " << now.size() << " bytes";
        EXPECT_EQ(ModeOf(Target()), kMode) << when;
        const auto left = EntriesStartingWith(m_folder, "QRO");
        EXPECT_LE(left.size(), 1u) << when;
        for (const auto& name : left) fs::remove(m_folder / name);
        if (isNew) WriteAll(Target(), m_old, kMode);
        return isNew;
    }

    std::string m_old;
    std::string m_new;
};

int WaitFor(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

TEST_F(KilledWriter, AtDelaysSteppedAcrossTheWholeSave) {
    // One undisturbed save tells how long a save takes here (not checked).
    const auto started = std::chrono::steady_clock::now();
    const pid_t calibration = StartSave();
    ASSERT_GT(calibration, 0);
    const int finished = WaitFor(calibration);
    ASSERT_TRUE(WIFEXITED(finished) && WEXITSTATUS(finished) == 0);
    const auto whole = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(CheckAndReset("undisturbed"));

    int sawOld = 0;
    int sawNew = 0;
    for (int step = 0; step < kDelaySteps; ++step) {
        // A little past the end, so the last steps see the save done.
        const auto delay = whole * (step * 1.1 / kDelaySteps);
        const pid_t child = StartSave();
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(delay);
        ::kill(child, SIGKILL);
        WaitFor(child);
        (CheckAndReset("kill at step " + std::to_string(step)) ? sawNew : sawOld)++;
        if (HasFailure()) break;
    }
    EXPECT_GT(sawOld, 0);
}

// The child ends itself at one step of the commit.
nexa::EReplaceStep g_killAt;
void KillAtStep(nexa::EReplaceStep step) {
    if (step == g_killAt) ::kill(::getpid(), SIGKILL);
}

struct SCommitStep {
    const char* name;
    nexa::EReplaceStep step;
    bool newInPlace;
};
void PrintTo(const SCommitStep& c, std::ostream* out) { *out << c.name; }

class KilledAtCommitStep : public KilledWriter, public ::testing::WithParamInterface<SCommitStep> {};

TEST_P(KilledAtCommitStep, LeavesOneWholeVersion) {
    g_killAt = GetParam().step;
    const pid_t child = StartSave([] { nexa::SetReplaceStepHook(&KillAtStep); });
    ASSERT_GT(child, 0);
    const int status = WaitFor(child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save reached the step";
    EXPECT_EQ(CheckAndReset(GetParam().name), GetParam().newInPlace);
}

using nexa::EReplaceStep;
INSTANTIATE_TEST_SUITE_P(Steps, KilledAtCommitStep,
                         ::testing::Values(SCommitStep{"BeforeSync", EReplaceStep::BeforeSync, false},
                                           SCommitStep{"AfterSync", EReplaceStep::AfterSync, false},
                                           SCommitStep{"BeforeMode", EReplaceStep::BeforeMode, false},
                                           SCommitStep{"AfterMode", EReplaceStep::AfterMode, false},
                                           SCommitStep{"BeforeRename", EReplaceStep::BeforeRename, false},
                                           SCommitStep{"AfterRename", EReplaceStep::AfterRename, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace filetest
