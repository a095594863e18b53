// Points the registry stand-in at a fresh file for one test (each test runs
// in a process of its own, before anything reads the registry).
#pragma once
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include "windows.h"

namespace testsupport {

inline std::filesystem::path FreshTestFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / ("nexa-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

inline void UseTempRegistry(const std::filesystem::path& folder) {
    ::setenv("NEXA_REGISTRY", (folder / "registry").c_str(), 1);
}

inline void SetUserDword(const WCHAR* key, const WCHAR* name, DWORD value) {
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(handle, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value), ERROR_SUCCESS);
    RegCloseKey(handle);
}

}  // namespace testsupport
