// A folder of its own for the module and the executable of a facade test,
// with copies of the test image-formats modules under the names the facade
// looks for; the singleton is deleted after each test.
#pragma once
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include "FileUtility.h"
#include "HostAppHook.h"
#include "nexa_platform.h"

class FacadeFolderTest : public ::testing::Test {
public:
    // The module's own handle, found from one of its exports.
    static HMODULE ModuleHandle() {
        return nexa::ModuleFromAddress(reinterpret_cast<const void*>(&CFileUtility::InstanceExists));
    }

protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        m_root = fs::temp_directory_path() / ("nexa-facade-" + std::to_string(getpid()));
        m_module = m_root / "install";
        m_executable = m_root / "a" / "b" / "c" / "d";
        fs::create_directories(m_module);
        fs::create_directories(m_executable);
        nexa::SetModuleFileNameOverride(ModuleHandle(), Wide(m_module / "NexaFileUtil.so"));
        nexa::SetModuleFileNameOverride(nullptr, Wide(m_executable / "nexahost"));
    }
    void TearDown() override {
        CFileUtility::DeleteSingleton();
        nexa::SetModuleFileNameOverride(ModuleHandle(), u"");
        nexa::SetModuleFileNameOverride(nullptr, u"");
        unsetenv("NEXA_ALLOW_DEV_FOLDER");
        std::filesystem::remove_all(m_root);
    }

    static std::u16string Wide(const std::filesystem::path& path) {
        std::u16string wide;
        for (char c : path.string()) wide += c == '/' ? u'\\' : char16_t(c);
        return wide;
    }
    static void Place(const char* variant, const std::filesystem::path& folder, const char* name) {
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(
            std::filesystem::path(NEXA_TEST_MODULES_DIR) / (std::string("TestImageFormats") + variant + ".so"),
            folder / (std::string(name) + ".so"), std::filesystem::copy_options::overwrite_existing);
    }

    CRecordingAppHook hook;
    std::filesystem::path m_root, m_module, m_executable;
};
