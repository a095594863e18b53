// The host's file-locations service as the module sees it: the full path of
// a file name in a location kind, and the folders and files of a resource
// library. Operations are at the host's slots; the module calls 12, 18 and
// 19 only, the others keep their places (empty here, so a host overrides
// only what it offers).
#pragma once
#include <vector>
#include "NexaErrorCodes.h"
#include "afxstr.h"
#include "windows.h"

// The host's selector of a library's folders; its values are the host's.
enum EFileLocationsType : int {};

// One folder of a library: its path, whether it is enabled, and the
// category its resources fall under by default.
struct SFileLocationFolder {
    CString folder;
    BYTE enabled = 0;
    CString defaultCategory;
};

// One file found in a library's folders.
struct SFileLocationFile {
    CString path;
    FILETIME lastWrite{};
};

struct IFileLocations : IUnknown {
    virtual void Reserved03() {}
    virtual void Reserved04() {}
    virtual void Reserved05() {}
    virtual void Reserved06() {}
    virtual void Reserved07() {}
    virtual void Reserved08() {}
    virtual void Reserved09() {}
    virtual void Reserved10() {}
    virtual void Reserved11() {}
    // Slot 12: the full path of `fileName` in location kind `kind`;
    // `exists`, when given, tells whether that file is there.
    virtual CErrorAutoThrow GetFullPath(int kind, const CString& fileName, CString& fullPath, BOOL* exists) = 0;
    virtual void Reserved13() {}
    virtual void Reserved14() {}
    virtual void Reserved15() {}
    virtual void Reserved16() {}
    virtual void Reserved17() {}
    // Slot 18: the folder records of a library.
    virtual CErrorAutoThrow GetFolders(EFileLocationsType type, std::vector<SFileLocationFolder>& folders) = 0;
    // Slot 19: the files of a library's folders matching `pattern` (ignoring
    // case, no subfolders), with the same folder records as slot 18.
    virtual CErrorAutoThrow FindFiles(EFileLocationsType type, const CString& pattern,
                                      std::vector<SFileLocationFile>& files,
                                      std::vector<SFileLocationFolder>& folders) = 0;
    virtual ~IFileLocations() = default;
};
