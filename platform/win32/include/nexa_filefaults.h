// Faults the file stand-in injects for tests of writers and of the replace
// steps: a disk that fills part way, a sync or close that fails, and a
// hook called at every step of a replacement (a test may end the process
// there to show what a crash leaves behind).
#pragma once
#include <cstdint>

namespace nexa {

struct SFileFaults {
    // Writes stop with ERROR_DISK_FULL once this many bytes were written
    // (counted from SetFileFaults, over every file); negative: never.
    int64_t diskFullAfter = -1;
    // FlushFileBuffers and the replace steps' sync of the new file fail.
    bool failSync = false;
    // Closing a file handle opened for writing fails (the file is closed).
    bool failClose = false;
};
void SetFileFaults(const SFileFaults& faults);
void ClearFileFaults();

enum class EReplaceStep { BeforeSync, AfterSync, BeforeMode, AfterMode, BeforeRename, AfterRename };
// Called at each step of every replacement; null removes it.
void SetReplaceStepHook(void (*hook)(EReplaceStep step));

}  // namespace nexa
