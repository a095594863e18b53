// The file-formats library's metadata service. Starts and stops are
// counted, so each user that starts it stops it once.
#pragma once

class CXMPMetadataLib final {
public:
    static void Init();
    // A stop without a start does nothing.
    static void Shutdown();
    static bool IsRunning();
    static int StartCount();
};
