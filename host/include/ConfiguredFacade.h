// The process-wide file-utility facade as the editor sets it up, for a
// program that drives one facade directly: created without a user
// interface, initialised with a host application hook of its own, and its
// format lists configured from the built-in list. Made on first use.
#pragma once
#include "FileUtility.h"
#include "HostAppHook.h"

inline CFileUtility& ConfiguredFacade() {
    static CHostAppHook hook;
    static CFileUtility* facade = [] {
        CFileUtility::CreateSingleton(false).Take();
        CFileUtility& made = CFileUtility::Instance();
        made.Initialize(&hook, nullptr, nullptr, nullptr, nullptr).Take();
        made.ConfigureFormats(nullptr, 0, nullptr).Take();
        return &made;
    }();
    return *facade;
}
