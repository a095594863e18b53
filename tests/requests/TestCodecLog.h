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

// What the serving test image-formats module delivers on a decode, and what
// it saw of the last request. The test executable defines it under the name
// below; the module reads and fills it.
struct STestDecodeScript {
    unsigned identifyAs = 0;   // the content identification's answer
    int decodeResult = 0;      // what Decode answers once it delivered
    bool deliverImage = true;  // a composite image when the conduit wants one
    int width = 6;
    int height = 4;
    unsigned char shade = 0x80;  // every byte of the 24-bit image
    int warnings[5] = {};        // recorded in the open options
    unsigned warningCount = 0;
    unsigned char brush[8] = {};  // written into the encode parameters

    // The last request as the module received it.
    int decodes = 0;
    char16_t path[513] = {};
    char16_t title[513] = {};
    char16_t appName[66] = {};
    unsigned storageKind = 0;
    unsigned ownsFile = 0;
    const void* file = nullptr;
    unsigned format = 0;        // the conduit's format at the decode
    unsigned resolvedMode = 0;  // of the open options
    unsigned char fastSmall = 0;
    unsigned char rawUnprocessed = 0;
    unsigned char silent = 0;
    unsigned char thumbnailRead = 0;  // of the encode parameters the conduit hands out

    // Saves: whether the codec writes formats, what Encode answers after it
    // wrote its file, and what it saw of the last encode.
    bool canWrite = false;
    int encodeResult = 0;
    int encodes = 0;
    unsigned encodedFormat = 0;
    unsigned encodedCompression = 0;
    unsigned encodedVersion = 0;
    unsigned char encodedBrush[8] = {};
    bool encodedComposite = true;
    unsigned encodedFlags = 0;
    int encodedWidth = 0;
    unsigned char encodedShade = 0;
};

#define NEXA_TEST_DECODE_SCRIPT_NAME "g_requestsTestDecodeScript"
