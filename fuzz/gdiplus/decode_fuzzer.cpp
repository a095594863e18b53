// Any bytes as an image file: the header is read, the pixels decoded, a
// thumbnail drawn and the picture saved again as PNG, none of which may
// crash, hang or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Objects.h"
#include "gdiplus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Gdiplus::GpImage image;
    if (gdip::OpenImage(std::vector<BYTE>(data, data + size), image) != Gdiplus::Ok) return 0;
    if (image.EnsurePixels() != Gdiplus::Ok) return 0;
    std::vector<uint32_t> thumbnail;
    gdip::ScaledArgb(image, 16, 16, thumbnail);
    gdip::ImageSpec spec = image.spec;
    spec.format = image.pixels.format;
    std::vector<BYTE> out;
    gdip::MakePngOutput()->Write(image.pixels, spec, gdip::EncodeOptions{}, out);
    return 0;
}
