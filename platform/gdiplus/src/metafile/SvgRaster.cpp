// Rasterising the SVG a metafile was converted to.
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cstring>

#include "MetafilePrivate.h"

namespace gdip::metafile {

using namespace Gdiplus;

// Draws SVG text with librsvg onto a white cairo surface and copies the pixels into the caller's
// raster, and fills the header fields that metafile readers share, with 96 dots per inch used in
// both places.
void FillSpec(ImageSpec& spec, UINT width, UINT height) {
    spec.width = width;
    spec.height = height;
    spec.format = PixelFormat32bppRGB;
    spec.flags = ImageFlagsScalable | ImageFlagsColorSpaceRGB | ImageFlagsHasRealDPI;
    spec.dpiX = spec.dpiY = 96;
    spec.vector = true;
}

bool RasteriseSvg(const std::string& svg, UINT w, UINT h, Raster& out) {
    // The raster is allocated only after the size has passed every limit; 32767 is also the
    // largest side a cairo image surface takes.
    if (!FitsPixelCap(w, h) || w > 32767 || h > 32767 || !out.Allocate(w, h, PixelFormat32bppRGB)) return false;
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error);
    if (!handle) {
        if (error) g_error_free(error);
        return false;
    }
    rsvg_handle_set_dpi(handle, 96);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(w), int(h));
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    // The document is scaled to fit this rectangle, so the size asked for decides the scale.
    RsvgRectangle viewport{0, 0, double(w), double(h)};
    const bool ok = rsvg_handle_render_document(handle, cr, &viewport, &error) && cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    if (error) g_error_free(error);
    cairo_destroy(cr);
    // cairo needs the flush before its pixel memory is read directly.
    cairo_surface_flush(surface);
    if (ok) {
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (UINT y = 0; y < h; ++y) {
            BYTE* d = out.Row(y);
            std::memcpy(d, data + size_t(stride) * y, size_t(w) * 4);  // little-endian B G R X
            // cairo leaves the fourth byte of RGB24 undefined, so it is set for each pixel.
            for (UINT x = 0; x < w; ++x) d[4 * x + 3] = 0xFF;
        }
    }
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    return ok;
}

}  // namespace gdip::metafile
