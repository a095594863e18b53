// What the gradient tests share: the fixture files, a scratch folder, the
// host's side of a gradient list (it owns the stop lists the decoder makes)
// and a plain view of a gradient to compare.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "GradientData.h"
#include "wstr.h"

// Stops compare by value (found beside their types).
inline bool operator==(const SColor& a, const SColor& b) {
    return a.color == b.color && a.value1 == b.value1 && a.value2 == b.value2;
}
// Compares the reserved field too, so a value that changes on the way through a file fails the
// test.
inline bool operator==(const STransparency& a, const STransparency& b) {
    return a.opacity == b.opacity && a.reserved == b.reserved && a.value1 == b.value1 && a.value2 == b.value2;
}

namespace gradtest {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Without the environment variable the path is relative to the working directory, so the tests
// then have to run from the source root.
inline fs::path Fixture(const std::string& name) {
    const char* root = std::getenv("NEXA_TEST_SOURCE_DIR");
    return fs::path(root ? root : ".") / "tests" / "fixtures" / "gradients" / name;
}

// Stream buffer iterators read every byte, whitespace included. A file that can't be opened gives
// an empty vector, not an error.
inline Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An empty vector still creates a file of zero bytes, which the decoder's Empty case needs. The
// stream closes on return, so the file can be loaded straight away.
inline void WriteBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Returns a temporary. Calling c_str() on it inside a call's argument is fine, as it lives until
// the full expression ends, but the pointer must not be stored.
inline std::u16string Wide(const fs::path& path) { return nexa::Utf8ToUtf16(path.string()); }

struct CScratchFolder {
    fs::path path;
    CScratchFolder() {
        // mkdtemp overwrites the six X characters in place, so it needs a writable string rather
        // than a literal.
        std::string pattern = (fs::temp_directory_path() / "gradients-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~CScratchFolder() {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path operator/(const std::string& name) const { return path / name; }
    // Counts direct children, hidden files included but not "." or "..", so a leftover temporary
    // file raises the number.
    size_t Entries() const { return size_t(std::distance(fs::directory_iterator(path), fs::directory_iterator())); }
};

// A gradient as plain values.
struct SGradientView {
    std::u16string name;
    std::vector<SColor> colors;
    std::vector<STransparency> transparencies;
};

inline bool operator==(const SGradientView& a, const SGradientView& b) {
    return a.name == b.name && a.colors == b.colors && a.transparencies == b.transparencies;
}
// gtest finds this through the argument's namespace and uses it in failure messages. Printing stop
// counts keeps a list of 65535 stops readable, but two views that differ just in stop values print
// alike.
inline void PrintTo(const SGradientView& view, std::ostream* out) {
    *out << nexa::Utf16ToUtf8(view.name) << " (" << view.colors.size() << " colour stops, "
         << view.transparencies.size() << " transparency stops)";
}

// The host's gradient list: it frees the stop lists of its gradients.
class CHostGradients {
public:
    CHostGradients() = default;
    explicit CHostGradients(const std::vector<SGradientView>& views) {
        for (const SGradientView& view : views) Add(view);
    }
    ~CHostGradients() { Clear(); }
    // A copy would hold the same stop list pointers, and both destructors would delete them.
    CHostGradients(const CHostGradients&) = delete;
    CHostGradients& operator=(const CHostGradients&) = delete;

    // Creates both lists even when the view has no stops, since Views reads them without a null
    // check. The list entry takes over the pointers, and Clear deletes them.
    void Add(const SGradientView& view) {
        SGradientData gradient;
        gradient.name = CString(std::u16string_view(view.name));
        gradient.colorStops = new CColorStopList;
        gradient.transparencyStops = new CTransparencyStopList;
        for (SColor color : view.colors) gradient.colorStops->AddTail(color);
        for (STransparency transparency : view.transparencies) gradient.transparencyStops->AddTail(transparency);
        list.AddTail(gradient);
    }
    void Clear() {
        // Stop lists go before the entries, which hold the pointers to them. GetNext moves the
        // position on, and deleting a null list does nothing. RemoveAll leaves nothing for a
        // second Clear to free again.
        for (POSITION at = list.GetHeadPosition(); at;) {
            SGradientData& gradient = list.GetNext(at);
            delete gradient.colorStops;
            delete gradient.transparencyStops;
        }
        list.RemoveAll();
    }
    // Copies everything out, so the result outlives the host. Every gradient must have both stop
    // lists, empty or not.
    std::vector<SGradientView> Views() const {
        std::vector<SGradientView> views;
        for (POSITION at = list.GetHeadPosition(); at;) {
            const SGradientData& gradient = list.GetNext(at);
            SGradientView view{gradient.name.Str(), {}, {}};
            for (POSITION s = gradient.colorStops->GetHeadPosition(); s;)
                view.colors.push_back(gradient.colorStops->GetNext(s));
            for (POSITION s = gradient.transparencyStops->GetHeadPosition(); s;)
                view.transparencies.push_back(gradient.transparencyStops->GetNext(s));
            views.push_back(view);
        }
        return views;
    }

    // Public so that tests can pass it straight to the decoder and encoder. Anything added here
    // must have stop lists of its own or null ones, because Clear deletes them.
    CGradientList list;
};

constexpr uint32_t kFore = kGradientForegroundColor;
constexpr uint32_t kBack = kGradientBackgroundColor;

// Repeats 0 to 9, so Digits(12) is "012345678901". A shorter result is the start of a longer one,
// which the name-cutting test relies on.
inline std::u16string Digits(size_t count) {
    std::u16string text;
    for (size_t i = 0; i < count; ++i) text.push_back(char16_t(u'0' + i % 10));
    return text;
}

// What the fixture files hold, as the host sees them.
inline const SGradientView kDawn{u"Dawn", {{0x00FF8000, 0, 50}, {kBack, 4096, 50}}, {{100, 0, 0, 50}}};
// Has no colour stops and an upper-case name, which serves the look-ups that ignore case.
inline const SGradientView kSunsetUpper{u"SUNSET", {}, {{255, 0, 0, 50}, {0, 0, 4096, 50}}};
inline const SGradientView kStored{
    u"Stored name", {{0x0000FF00, 0, 50}, {kFore, 2048, 50}, {kBack, 4096, 25}}, {{255, 0, 0, 50}, {128, 0, 4096, 75}}};
// A name at the 255-character limit. It shares its file with kSecond, so the file holds more than
// one gradient and the stored name is reported, not the file's.
inline const SGradientView kLong{Digits(255), {{0x00123456, 0, 50}}, {}};
inline const SGradientView kSecond{u"Second", {{kFore, 0, 50}}, {{255, 0, 0, 50}}};

}  // namespace gradtest
