// The facade's static members as the loaded module exports them: nexafu does
// not link the module, so it finds them by their exported names.
#pragma once
#include "FileUtility.h"
#include "HostModule.h"

namespace facade_exports {

typedef CErrorAutoThrow (*PFNCreateSingleton)(bool userInterface);
typedef CFileUtility& (*PFNInstance)();
typedef void (*PFNDeleteSingleton)();

constexpr const char* kCreateSingleton = "_ZN12CFileUtility15CreateSingletonEb";
constexpr const char* kInstance = "_ZN12CFileUtility8InstanceEv";
constexpr const char* kDeleteSingleton = "_ZN12CFileUtility15DeleteSingletonEv";

// CFileFormat::GetFormatSaveOptions, called through its exported name.
typedef CErrorAutoThrow (*PFNSaveOptions)(CFileFormat* self, EQiroFileFormats format, SEncodeParms* parms,
                                          const WCHAR* base, bool showDialog, bool showExtraButton, bool persist);
constexpr const char* kSaveOptions = "_ZN11CFileFormat20GetFormatSaveOptionsE16EQiroFileFormatsP12SEncodeParmsPKDsbbb";

template <class F>
F Lookup(const CHostModule& module, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(module.Export(name)));
}

}  // namespace facade_exports
