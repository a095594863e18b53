// The file formats behind the stand-in: each has a reader (header, then
// pixels on demand) and, for the five writable ones, a writer. The table of
// formats gives the codec lists, the content signatures and the MIME types.
#pragma once
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Raster.h"

namespace gdip {

using Bytes = std::span<const BYTE>;

// What a file says about itself before its pixels are decoded.
struct ImageSpec {
    UINT width = 0, height = 0;
    PixelFormat format = Gdiplus::PixelFormatUndefined;
    Palette palette;
    UINT flags = 0;  // ImageFlags
    REAL dpiX = 96, dpiY = 96;
    bool vector = false;  // a metafile: rendered at any size
};

class ImageInput {
public:
    virtual ~ImageInput() = default;
    virtual bool ReadHeader(Bytes file, ImageSpec& spec) = 0;
    // Decodes into out (allocated here, spec's size and format); a decoder
    // that writes every pixel may keep rows a caller lent in out instead.
    virtual bool ReadPixels(Bytes file, const ImageSpec& spec, Raster& out) = 0;
    // For a picture wanted at w x h, smaller than the image: decodes at the
    // smallest scale of its own that still covers w x h into out (spec's
    // format, the reduced size). False when the format has none, or none
    // below full size fits: the caller then decodes the whole image.
    virtual bool ReadReducedPixels(Bytes file, const ImageSpec& spec, UINT w, UINT h, Raster& out) { return false; }
    // Metafiles only: draws the picture on white into a 32-bit raster of w x h.
    virtual bool Render(Bytes file, const ImageSpec& spec, UINT w, UINT h, Raster& out) { return false; }
};

struct EncodeOptions {
    ULONG quality = 75;                                         // JPEG
    ULONG compression = Gdiplus::EncoderValueCompressionLZW;    // TIFF
};

class ImageOutput {
public:
    virtual ~ImageOutput() = default;
    virtual Status Write(const Raster& image, const ImageSpec& spec, const EncodeOptions& options, std::vector<BYTE>& out) = 0;
};

struct FormatEntry {
    const char16_t* mime;
    const char16_t* extensions;
    const char16_t* name;
    GUID rawFormat;
    CLSID clsid;
    bool (*matches)(Bytes head);
    std::unique_ptr<ImageInput> (*makeInput)();
    std::unique_ptr<ImageOutput> (*makeOutput)();  // null: not writable
};

std::span<const FormatEntry> AllFormats();
const FormatEntry* FormatForContent(Bytes file);
const FormatEntry* FormatForEncoder(const CLSID& clsid);

// Factories and signatures, one pair per format folder.
std::unique_ptr<ImageInput> MakeBmpInput();
std::unique_ptr<ImageOutput> MakeBmpOutput();
bool IsBmp(Bytes head);
std::unique_ptr<ImageInput> MakePngInput();
std::unique_ptr<ImageOutput> MakePngOutput();
bool IsPng(Bytes head);
std::unique_ptr<ImageInput> MakeJpegInput();
std::unique_ptr<ImageOutput> MakeJpegOutput();
bool IsJpeg(Bytes head);
std::unique_ptr<ImageInput> MakeGifInput();
std::unique_ptr<ImageOutput> MakeGifOutput();
bool IsGif(Bytes head);
std::unique_ptr<ImageInput> MakeTiffInput();
std::unique_ptr<ImageOutput> MakeTiffOutput();
bool IsTiff(Bytes head);
std::unique_ptr<ImageInput> MakeWmfInput();
bool IsWmf(Bytes head);
std::unique_ptr<ImageInput> MakeEmfInput();
bool IsEmf(Bytes head);

// The lossless JPEG transform (flip and turn), markers kept; false when the
// image's size would need trimming or the data is not a readable JPEG.
bool TransformJpeg(Bytes file, ULONG encoderValue, std::vector<BYTE>& out);

// Little-endian readers that never read past the data.
inline uint32_t Le16(Bytes b, size_t at) { return at + 2 <= b.size() ? uint32_t(b[at] | (b[at + 1] << 8)) : 0; }
inline uint32_t Le32(Bytes b, size_t at) {
    return at + 4 <= b.size() ? uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24) : 0;
}

}  // namespace gdip
