// The objects behind the flat handles. An image read from a file keeps the
// file's bytes and its header; its pixels are decoded on first use.
#pragma once
#include <memory>
#include <mutex>
#include <vector>

#include "ByteStore.h"
#include "Formats.h"
#include "nexa_replace.h"

namespace Gdiplus {

class GpImage {
public:
    virtual ~GpImage() { gdip::KeepBytes(std::move(file)); }

    const gdip::FormatEntry* format = nullptr;  // null for bitmaps made in memory
    std::unique_ptr<gdip::ImageInput> input;
    std::vector<BYTE> file;
    gdip::ImageSpec spec;
    gdip::Raster pixels;
    bool decoded = false;
    bool locked = false;
    std::vector<BYTE> lockCopy;  // rows converted for a lock in another format

    GUID RawFormat() const { return format ? format->rawFormat : ImageFormatMemoryBMP; }
    // Decodes the pixels once; metafiles are rendered at their own size.
    Status EnsurePixels();
};

class GpBitmap final : public GpImage {};
class GpMetafile final : public GpImage {};

class GpGraphics final {
public:
    GpImage* target = nullptr;
};

}  // namespace Gdiplus

namespace gdip {
Status ReadFileBytes(const WCHAR* path, std::vector<BYTE>& out);
// A file is written in place of its target through the Win32 stand-in's
// replace steps: begun (refusing a read-only target or a folder) before
// anything is encoded, committed with the encoded bytes.
Status BeginFileReplacement(nexa::CFileReplacement& target);
Status CommitFileBytes(nexa::CFileReplacement& target, const std::vector<BYTE>& data);
// Reads the header of file bytes into a new image (pixels not decoded).
Status OpenImage(std::vector<BYTE>&& file, Gdiplus::GpImage& image);
// Straight-ARGB picture of w x h drawn from the whole image (bilinear).
bool ScaledArgb(Gdiplus::GpImage& image, UINT w, UINT h, std::vector<uint32_t>& out);
}  // namespace gdip
