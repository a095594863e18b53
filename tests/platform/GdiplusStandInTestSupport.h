// Helpers of the imaging stand-in's tests: temporary folders, wide paths,
// DIBs made in memory and pixels read back as straight ARGB.
#pragma once
#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "gdiplus.h"
#include "wstr.h"

namespace gdiptest {

namespace fs = std::filesystem;
using namespace Gdiplus;

struct TempDir {
    fs::path path;
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "gdiptest-XXXXXX").string();
        path = mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::u16string File(const std::string& name) const { return nexa::Utf8ToUtf16((path / name).string()); }
};

inline std::u16string Wide(const fs::path& p) { return nexa::Utf8ToUtf16(p.string()); }

inline CLSID EncoderFor(const char16_t* mime) {
    UINT n = 0, size = 0;
    DllExports::GdipGetImageEncodersSize(&n, &size);
    std::vector<BYTE> buf(size);
    auto* list = reinterpret_cast<ImageCodecInfo*>(buf.data());
    DllExports::GdipGetImageEncoders(n, size, list);
    for (UINT i = 0; i < n; ++i)
        if (std::u16string(list[i].MimeType) == mime) return list[i].Clsid;
    ADD_FAILURE() << "no encoder";
    return GUID_NULL;
}

// A packed DIB: header, colour table, bottom-up rows.
struct Dib {
    std::vector<BYTE> block;
    BITMAPINFO* Info() { return reinterpret_cast<BITMAPINFO*>(block.data()); }
    BYTE* Bits() { return block.data() + sizeof(BITMAPINFOHEADER) + 4 * Info()->bmiHeader.biClrUsed; }
    size_t Stride() const {
        auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(block.data());
        return ((size_t(h->biBitCount) * h->biWidth + 31) / 32) * 4;
    }
    // Row y counted from the top.
    BYTE* Row(int y) {
        auto& h = Info()->bmiHeader;
        return Bits() + Stride() * size_t(h.biHeight - 1 - y);
    }
};

inline Dib MakeDib(int w, int h, int bits, const std::vector<RGBQUAD>& palette = {}) {
    Dib d;
    const size_t stride = ((size_t(bits) * w + 31) / 32) * 4;
    d.block.assign(sizeof(BITMAPINFOHEADER) + 4 * palette.size() + stride * h, 0);
    auto& hd = d.Info()->bmiHeader;
    hd.biSize = sizeof(BITMAPINFOHEADER);
    hd.biWidth = w;
    hd.biHeight = h;
    hd.biPlanes = 1;
    hd.biBitCount = WORD(bits);
    hd.biClrUsed = DWORD(palette.size());
    for (size_t i = 0; i < palette.size(); ++i) d.Info()->bmiColors[i] = palette[i];  // table follows the header
    return d;
}

// The image's pixels as straight ARGB, top row first; empty on failure.
inline std::vector<uint32_t> ReadArgb(GpBitmap* bitmap, UINT* w = nullptr, UINT* h = nullptr) {
    UINT width = 0, height = 0;
    auto* image = reinterpret_cast<GpImage*>(bitmap);
    DllExports::GdipGetImageWidth(image, &width);
    DllExports::GdipGetImageHeight(image, &height);
    BitmapData data{};
    Rect r{0, 0, INT(width), INT(height)};
    if (DllExports::GdipBitmapLockBits(bitmap, &r, ImageLockModeRead, PixelFormat32bppARGB, &data) != Ok) return {};
    std::vector<uint32_t> out(size_t(width) * height);
    for (UINT y = 0; y < height; ++y)
        std::memcpy(&out[size_t(y) * width], static_cast<BYTE*>(data.Scan0) + ptrdiff_t(y) * data.Stride, size_t(width) * 4);
    DllExports::GdipBitmapUnlockBits(bitmap, &data);
    if (w) *w = width;
    if (h) *h = height;
    return out;
}

// The sample corpus: the variable when it names a filled folder, else the
// shared folder beside the source tree; empty when neither has files.
inline std::string CorpusDir() {
    std::vector<fs::path> candidates;
    if (const char* dir = std::getenv("NEXA_CORPUS_DIR")) candidates.emplace_back(dir);
    if (const char* src = std::getenv("NEXA_TEST_SOURCE_DIR")) candidates.push_back(fs::path(src) / ".." / "shared" / "corpus");
    for (const fs::path& c : candidates) {
        std::error_code ec;
        if (fs::is_directory(c / "png", ec) && !fs::is_empty(c / "png", ec)) return c.string();
    }
    return "";
}

// A missing corpus skips the test, except in CI (CI=true), where a green run
// must have opened the sample files. Use as: if (dir.empty()) return MissingCorpus();
inline void MissingCorpus() {
    const char* ci = std::getenv("CI");
    if (ci && (std::string_view(ci) == "true" || std::string_view(ci) == "1"))
        GTEST_FAIL() << "no sample corpus (set NEXA_CORPUS_DIR); CI must not skip it";
    GTEST_SKIP() << "no sample corpus";
}

// libpng's own expansion to 8-bit B G R A, the reference picture.
inline bool ReferenceDecode(const std::string& path, std::vector<uint32_t>& out, UINT& w, UINT& h) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep>* rows = new std::vector<png_bytep>;
    bool ok = false;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_read_info(png, info);
        w = png_get_image_width(png, info);
        h = png_get_image_height(png, info);
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_set_bgr(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        out.assign(size_t(w) * h, 0);
        rows->resize(h);
        for (UINT y = 0; y < h; ++y) (*rows)[y] = reinterpret_cast<png_bytep>(&out[size_t(y) * w]);
        png_read_image(png, rows->data());
        ok = true;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    delete rows;
    std::fclose(f);
    return ok;
}

}  // namespace gdiptest
