// The file stand-in's system calls with the injected faults applied; every
// writer of the stand-in goes through them.
#pragma once
#include <cstddef>
#include "nexa_filefaults.h"

namespace nexa::faults {

// All of `size` bytes, or as many as the disk takes (errno ENOSPC, EIO...).
// Answers the bytes written.
size_t WriteAll(int fd, const void* data, size_t size);
// 0 on success, as fsync and close.
int Sync(int fd);
int CloseWritten(int fd);
void AtStep(EReplaceStep step);

}  // namespace nexa::faults
