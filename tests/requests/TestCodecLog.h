// What the test image-formats module reports to the test that loaded it.
// The test executable defines the log under the name below; the module finds
// it in the process and counts into it, also while it is unloaded.
#pragma once

struct STestCodecLog {
    int exports = 0;       // GetImageCodec calls
    int initialized = 0;   // codec Initialize calls
    int shutdowns = 0;     // codec Shutdown calls
    int released = 0;      // codec objects destroyed
    int unloaded = 0;      // module unloads
    int shutdownResult = 0;  // what Shutdown answers
};

#define NEXA_TEST_CODEC_LOG_NAME "g_requestsTestCodecLog"
