// Reads Windows metafiles (placeable or not) through libwmf, which turns
// them into SVG; the size is the picture's at 96 dots per inch.
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libwmf/api.h>
#include <libwmf/svg.h>
}

#include "metafile_pvt.h"

namespace gdip {

using namespace Gdiplus;

// Recognises Windows metafiles and converts them to SVG with libwmf for RasteriseSvg to draw. Play
// does the work for both uses: without a string it only measures the picture, and with one it also
// plays the records into SVG text. The reader keeps nothing between calls, so each Render opens
// and scans the file again.
bool IsWmf(Bytes head) {
    if (Le32(head, 0) == 0x9AC6CDD7u) return true;  // placeable header
    const uint32_t type = Le16(head, 0), words = Le16(head, 2), version = Le16(head, 4);
    // A plain header is 9 words of 16 bits, which is the 18 bytes required here.
    return head.size() >= 18 && (type == 1 || type == 2) && words == 9 && (version == 0x0100 || version == 0x0300);
}

namespace {

constexpr unsigned long kFlags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;

// Plays the metafile once: its display size, and with svg the picture.
bool Play(Bytes file, unsigned* width, unsigned* height, UINT w, UINT h, std::string* svg) {
    wmfAPI_Options options{};
    options.function = wmf_svg_function;
    wmfAPI* api = nullptr;
    if (wmf_api_create(&api, kFlags, &options) != wmf_E_None) {
        if (api) wmf_api_destroy(api);
        return false;
    }
    // The copy lives until Play returns, so it outlasts wmf_mem_close.
    std::vector<unsigned char> copy(file.begin(), file.end());  // libwmf takes a mutable pointer
    wmfD_Rect bbox{};
    // The order matters: the display size is worked out from what the scan found, and the && chain
    // stops at the first step that fails.
    bool ok = wmf_mem_open(api, copy.data(), long(copy.size())) == wmf_E_None && wmf_scan(api, 0, &bbox) == wmf_E_None &&
              wmf_display_size(api, width, height, 96, 96) == wmf_E_None && *width > 0 && *height > 0;
    // A placeable header gives the picture's frame; the scan only knows
    // where something was drawn.
    if (Le32(file, 0) == 0x9AC6CDD7u) {
        const int16_t left = int16_t(Le16(file, 6)), top = int16_t(Le16(file, 8));
        const int16_t right = int16_t(Le16(file, 10)), bottom = int16_t(Le16(file, 12));
        if (right > left && bottom > top) {
            bbox.TL.x = left;
            bbox.TL.y = top;
            bbox.BR.x = right;
            bbox.BR.y = bottom;
        }
    }
    if (ok && svg) {
        wmf_svg_t* dev = WMF_SVG_GetData(api);
        dev->out = wmf_stream_create(api, nullptr);
        dev->Description = const_cast<char*>("picture");
        dev->bbox = bbox;
        dev->width = w;
        dev->height = h;
        ok = dev->out && wmf_play(api, 0, &bbox) == wmf_E_None;
        char* text = nullptr;
        unsigned long length = 0;
        // The stream is destroyed even when playing failed, because this call both releases it and
        // hands over the text buffer.
        if (dev->out) wmf_stream_destroy(api, dev->out, &text, &length);
        if (ok && text) svg->assign(text, length);
        ok = ok && text && length > 0;
        // The text comes from the api's own allocator, so it is copied into svg first and freed
        // before the api is destroyed.
        if (text) wmf_free(api, text);
    }
    wmf_mem_close(api);
    wmf_api_destroy(api);
    return ok;
}

class WmfInput final : public ImageInput {
public:
    bool ReadHeader(Bytes file, ImageSpec& spec) override {
        unsigned w = 0, h = 0;
        // A null svg stops Play after measuring, so reading the header draws nothing.
        if (!Play(file, &w, &h, 0, 0, nullptr) || !FitsPixelCap(w, h)) return false;
        metafile::FillSpec(spec, w, h);
        return true;
    }
    bool ReadPixels(Bytes file, const ImageSpec& spec, Raster& out) override { return Render(file, spec, spec.width, spec.height, out); }
    bool Render(Bytes file, const ImageSpec&, UINT w, UINT h, Raster& out) override {
        unsigned pw = 0, ph = 0;
        std::string svg;
        // Play has to report the display size, but pw and ph go unused: w and h set both the SVG's
        // size and the raster's.
        return Play(file, &pw, &ph, w, h, &svg) && metafile::RasteriseSvg(svg, w, h, out);
    }
};

}  // namespace

std::unique_ptr<ImageInput> MakeWmfInput() { return std::make_unique<WmfInput>(); }

}  // namespace gdip
