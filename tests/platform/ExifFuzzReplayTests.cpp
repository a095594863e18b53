// The EXIF reader's fuzz seeds and findings, replayed.
#include "../../fuzz/exif/ExifInput.h"
#include "support/FuzzReplay.h"

TEST(ExifReplay, SeedsAndCrashesRunClean) { fuzzreplay::ReplayFolders("exif", &exifinput::ReadBlock); }
