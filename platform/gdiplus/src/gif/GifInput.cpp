// Reads the first frame of a GIF file onto its logical screen, always as
// 8-bit indexed; a transparent index gets alpha 0 in the palette.
#include <cstring>

#include "GifPrivate.h"

namespace gdip {

using namespace Gdiplus;

// Recognises GIF data by its six-byte signature and decodes it with giflib through a cursor over
// the bytes in memory. Reading the header and reading the pixels each open the data afresh, so no
// decoder state passes between them; the size and format come back in through the spec, so the
// header has to be read first. Both go through ReadFrame, which walks the records up to the first
// image, builds the palette and, when given a raster, lets ReadIndices fill it.
bool IsGif(Bytes head) { return head.size() >= 6 && std::memcmp(head.data(), "GIF8", 4) == 0 && (head[4] == '7' || head[4] == '9') && head[5] == 'a'; }

namespace {

// The read callback of giflib. Near the end it hands over what is left, so a request for 16 bytes
// with 10 remaining gets 10, and the next one gets 0. pos never passes size, which keeps the
// subtraction from wrapping.
int ReadFromMemory(GifFileType* gif, GifByteType* out, int n) {
    auto* src = static_cast<gif::MemSource*>(gif->UserData);
    if (n <= 0) return 0;
    const size_t take = std::min<size_t>(size_t(n), src->size - src->pos);
    std::memcpy(out, src->data + src->pos, take);
    src->pos += take;
    return int(take);
}

// Lets a unique_ptr own the decoder, so each early return in the readers still closes it.
struct GifCloser {
    void operator()(GifFileType* g) const {
        int err = 0;
        DGifCloseFile(g, &err);
    }
};
using GifPtr = std::unique_ptr<GifFileType, GifCloser>;

// The decoder keeps a pointer to src, so src must outlive the returned handle; callers declare it
// first for that reason.
GifPtr OpenGif(gif::MemSource& src) {
    int err = 0;
    return GifPtr(DGifOpen(&src, ReadFromMemory, &err));
}

class GifInput final : public ImageInput {
public:
    bool ReadHeader(Bytes file, ImageSpec& spec) override {
        gif::MemSource src{file.data(), file.size(), 0};
        GifPtr g = OpenGif(src);
        if (!g || !FitsPixelCap(UINT(g->SWidth), UINT(g->SHeight))) return false;
        spec.width = UINT(g->SWidth);
        spec.height = UINT(g->SHeight);
        spec.format = PixelFormat8bppIndexed;
        spec.flags = ImageFlagsColorSpaceRGB | ImageFlagsHasRealPixelSize;
        // The palette is the first frame's (local, else global); it needs the frame.
        return ReadFrame(g.get(), spec, nullptr);
    }

    bool ReadPixels(Bytes file, const ImageSpec& spec, Raster& out) override {
        gif::MemSource src{file.data(), file.size(), 0};
        GifPtr g = OpenGif(src);
        if (!g || !out.Allocate(spec.width, spec.height, spec.format)) return false;
        // ReadFrame rewrites palette and flags, and the caller's spec is const, so it works on a
        // copy that is then dropped.
        ImageSpec scratch = spec;
        return ReadFrame(g.get(), scratch, &out);
    }

private:
    // Walks to the first image; fills the palette and, with out, the pixels.
    static bool ReadFrame(GifFileType* g, ImageSpec& spec, Raster* out) {
        // -1 matches no palette index, so without a graphics control block every entry stays
        // opaque.
        int transparent = -1;
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        while (DGifGetRecordType(g, &type) == GIF_OK) {
            if (type == TERMINATE_RECORD_TYPE) return false;
            if (type == EXTENSION_RECORD_TYPE) {
                int code = 0;
                GifByteType* ext = nullptr;
                if (DGifGetExtension(g, &code, &ext) != GIF_OK) return false;
                // ext[0] is the length of the block and its data starts at ext + 1. A block
                // without transparency yields -1, which also cancels an index set by an earlier
                // block.
                if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
                    GraphicsControlBlock gcb{};
                    if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
                }
                // The remaining sub-blocks must be consumed, or the next record type would be read
                // from the middle of the extension. giflib sets ext to null at the end.
                while (ext) {
                    if (DGifGetExtensionNext(g, &ext) != GIF_OK) return false;
                }
                continue;
            }
            if (type != IMAGE_DESC_RECORD_TYPE) continue;
            if (DGifGetImageDesc(g) != GIF_OK) return false;
            const ColorMapObject* map = g->Image.ColorMap ? g->Image.ColorMap : g->SColorMap;
            if (!map || map->ColorCount <= 0 || !map->Colors) return false;
            spec.palette.entries.clear();
            for (int i = 0; i < map->ColorCount && i < 256; ++i) {
                const GifColorType& c = map->Colors[i];
                // The transparent entry keeps its colour and loses only its alpha: pure red
                // becomes 0x00FF0000.
                const ARGB alpha = i == transparent ? 0 : 0xFF000000u;
                spec.palette.entries.push_back(alpha | (ARGB(c.Red) << 16) | (ARGB(c.Green) << 8) | c.Blue);
            }
            // An index outside the colour map makes no entry transparent, so index 200 with 16
            // colours leaves the alpha flags unset.
            spec.palette.flags = transparent >= 0 && transparent < map->ColorCount ? UINT(PaletteFlagsHasAlpha) : 0u;
            if (spec.palette.flags) spec.flags |= ImageFlagsHasAlpha;
            if (!out) return true;
            return ReadIndices(g, transparent >= 0 ? transparent : g->SBackGroundColor, *out);
        }
        return false;
    }

    static bool ReadIndices(GifFileType* g, int background, Raster& out) {
        // The frame may cover only part of the screen, so every pixel first gets the background
        // index. One byte per pixel holds because the format is 8-bit indexed.
        for (UINT y = 0; y < out.height; ++y) std::memset(out.Row(y), background & 0xFF, out.width);
        const GifImageDesc& d = g->Image;
        if (d.Width <= 0 || d.Height <= 0 || !FitsPixelCap(UINT(d.Width), UINT(d.Height))) return false;
        std::vector<GifPixelType> line(size_t(d.Width));
        // Interlaced frames store rows in four passes.
        static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        // Clips a decoded line to the screen. A frame 10 wide at Left 5 on a screen 8 wide writes
        // columns 5 to 7 and drops the rest; lines off the screen are still decoded, since later
        // ones follow them in the stream.
        auto putRow = [&](int row) {
            const int y = d.Top + row;
            if (y < 0 || UINT(y) >= out.height) return;
            BYTE* dst = out.Row(UINT(y));
            for (int x = 0; x < d.Width; ++x) {
                const int tx = d.Left + x;
                if (tx >= 0 && UINT(tx) < out.width) dst[tx] = line[size_t(x)];
            }
        };
        if (d.Interlace) {
            // Lines arrive in pass order. With 10 rows the passes deliver 0, 8, then 4, then 2, 6,
            // then 1, 3, 5, 7, 9.
            for (int pass = 0; pass < 4; ++pass)
                for (int row = start[pass]; row < d.Height; row += step[pass]) {
                    if (DGifGetLine(g, line.data(), d.Width) != GIF_OK) return false;
                    putRow(row);
                }
        } else {
            for (int row = 0; row < d.Height; ++row) {
                if (DGifGetLine(g, line.data(), d.Width) != GIF_OK) return false;
                putRow(row);
            }
        }
        return true;
    }
};

}  // namespace

std::unique_ptr<ImageInput> MakeGifInput() { return std::make_unique<GifInput>(); }

}  // namespace gdip
