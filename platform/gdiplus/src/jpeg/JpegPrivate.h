// JPEG through libjpeg-turbo. Its errors long-jump back to the function that
// set the jump, which holds no C++ object; warnings are ignored.
#pragma once
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "../core/Formats.h"

namespace gdip::jpeg {

struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

void InstallErrorManager(ErrorManager& err);

}  // namespace gdip::jpeg
