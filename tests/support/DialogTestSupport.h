// Shared set-up of the dialog tests: the module's language resources linked
// from the build folder, a fresh registry, zeroed encode records, a fixed
// list of installed fonts, and a scripted user.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>
#include <climits>
#include <cstring>
#include <filesystem>
#include "EncodeParms.h"
#include "NexaControls.h"
#include "NexaLanguage.h"
#include "support/TempRegistry.h"
#include "afxdriver.h"

inline void PrintTo(const CString& text, std::ostream* os) { *os << '"' << text.Utf8() << '"'; }

namespace testsupport {

inline std::filesystem::path ExecutableFolder() {
    char buffer[PATH_MAX] = {};
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return std::filesystem::path(std::string(buffer, n > 0 ? size_t(n) : 0)).parent_path();
}

// Links the module's language resources (the .res file beside the tests).
inline void LinkModuleResources() {
    CConnectLanguage::Instance().SetPath(CString(ExecutableFolder().string().c_str()));
}

inline SEncodeParms MakeRecord(EQiroFileFormats format) {
    SEncodeParms rec;
    std::memset(&rec, 0, sizeof rec);
    rec.size = SEncodeParms::kSize;
    rec.formatId = format;
    return rec;
}

inline bool SameBytes(const SEncodeParms& a, const SEncodeParms& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

inline void UseFonts(std::vector<std::u16string> faces) {
    NexaSetFontFaceProvider([faces] { return faces; });
}

inline std::string Utf8(const CString& s) { return s.Utf8(); }

// A fixture with resources, a fresh registry and an empty journal.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseTempRegistry(FreshTestFolder());
        LinkModuleResources();
        AfxGetDialogJournal().Clear();
    }
    CScriptedDialogDriver user;
};

}  // namespace testsupport
