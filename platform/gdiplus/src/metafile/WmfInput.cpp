// Reads Windows metafiles (placeable or not) through libwmf, which turns
// them into SVG; the size is the picture's at 96 dots per inch.
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libwmf/api.h>
#include <libwmf/svg.h>
}

#include "MetafilePrivate.h"

namespace gdip {

using namespace Gdiplus;

bool IsWmf(Bytes head) {
    if (Le32(head, 0) == 0x9AC6CDD7u) return true;  // placeable header
    const uint32_t type = Le16(head, 0), words = Le16(head, 2), version = Le16(head, 4);
    return head.size() >= 18 && (type == 1 || type == 2) && words == 9 && (version == 0x0100 || version == 0x0300);
}

namespace {

constexpr unsigned long kFlags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
constexpr size_t kPlaceableSize = 22;

// libwmf allocates a buffer of the header's largest-record size before it
// reads a record, so a crafted header could ask for gigabytes: no record of
// a real file is larger than the file itself.
bool RecordSizeFits(Bytes file) {
    const size_t header = Le32(file, 0) == 0x9AC6CDD7u ? kPlaceableSize : 0;
    if (file.size() < header + 18) return false;
    const uint64_t largestRecordBytes = uint64_t(Le32(file, header + 12)) * 2;
    return largestRecordBytes <= file.size() - header;
}

// The first window origin the records set (libwmf's default is 0, 0).
void FirstWindowOrigin(Bytes file, size_t headerAt, double& x, double& y) {
    x = y = 0;
    constexpr uint32_t kSetWindowOrg = 0x020B, kEnd = 0x0000;
    size_t at = headerAt + size_t(Le16(file, headerAt + 2)) * 2;
    while (at + 6 <= file.size()) {
        const uint64_t words = Le32(file, at);
        const uint32_t function = Le16(file, at + 4);
        if (words < 3 || function == kEnd) return;
        if (function == kSetWindowOrg && at + 10 <= file.size()) {
            y = int16_t(Le16(file, at + 6));  // parameters come last first
            x = int16_t(Le16(file, at + 8));
            return;
        }
        at += size_t(words) * 2;
    }
}

// libwmf draws in points measured from the window origin, so the frame of a
// placeable header (in metafile units, "inch" of them to the inch) is moved
// into that space before it bounds the picture.
void PlaceableFrame(Bytes file, wmfD_Rect& bbox) {
    if (Le32(file, 0) != 0x9AC6CDD7u) return;
    const int16_t left = int16_t(Le16(file, 6)), top = int16_t(Le16(file, 8));
    const int16_t right = int16_t(Le16(file, 10)), bottom = int16_t(Le16(file, 12));
    const unsigned inch = Le16(file, 14);
    if (right <= left || bottom <= top || inch == 0) return;
    double originX = 0, originY = 0;
    FirstWindowOrigin(file, kPlaceableSize, originX, originY);
    const double toPoints = 72.0 / inch;
    bbox.TL.x = float((left - originX) * toPoints);
    bbox.TL.y = float((top - originY) * toPoints);
    bbox.BR.x = float((right - originX) * toPoints);
    bbox.BR.y = float((bottom - originY) * toPoints);
}

// Plays the metafile once: its display size, and with svg the picture.
bool Play(Bytes file, unsigned* width, unsigned* height, UINT w, UINT h, std::string* svg) {
    if (!RecordSizeFits(file)) return false;
    wmfAPI_Options options{};
    options.function = wmf_svg_function;
    wmfAPI* api = nullptr;
    if (wmf_api_create(&api, kFlags, &options) != wmf_E_None) {
        if (api) wmf_api_destroy(api);
        return false;
    }
    std::vector<unsigned char> copy(file.begin(), file.end());  // libwmf takes a mutable pointer
    wmfD_Rect bbox{};
    bool ok = wmf_mem_open(api, copy.data(), long(copy.size())) == wmf_E_None && wmf_scan(api, 0, &bbox) == wmf_E_None &&
              wmf_display_size(api, width, height, 96, 96) == wmf_E_None && *width > 0 && *height > 0;
    // A placeable header gives the picture's frame; the scan only knows
    // where something was drawn.
    PlaceableFrame(file, bbox);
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
        if (dev->out) wmf_stream_destroy(api, dev->out, &text, &length);
        if (ok && text) svg->assign(text, length);
        ok = ok && text && length > 0;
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
        if (!Play(file, &w, &h, 0, 0, nullptr) || !FitsPixelCap(w, h)) return false;
        metafile::FillSpec(spec, w, h);
        return true;
    }
    bool ReadPixels(Bytes file, const ImageSpec& spec, Raster& out) override { return Render(file, spec, spec.width, spec.height, out); }
    bool Render(Bytes file, const ImageSpec&, UINT w, UINT h, Raster& out) override {
        unsigned pw = 0, ph = 0;
        std::string svg;
        return Play(file, &pw, &ph, w, h, &svg) && metafile::RasteriseSvg(svg, w, h, out);
    }
};

}  // namespace

std::unique_ptr<ImageInput> MakeWmfInput() { return std::make_unique<WmfInput>(); }

}  // namespace gdip
