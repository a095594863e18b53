// The layered test-document player: one line, one delivery through the
// conduit's callback table.
#include "LayeredScript.h"
#include "LayeredScriptParts.h"
#include <cstring>
#include <map>
#include <sstream>
#include <vector>
#include "ConduitRasterRecords.h"
#include "EncodeParms.h"
#include "Exif.h"
#include "IPTC.h"
#include "QRowIterator.h"
#include "SConduit.h"

namespace {

using namespace layeredscript;

// Only exactly four numbers make a rectangle; a shorter or longer list gives an all-zero one
// instead of a partly filled one.
RECT RectOf(const std::vector<LONG>& v) {
    return v.size() == 4 ? RECT{v[0], v[1], v[2], v[3]} : RECT{};
}

// An 8-bit indexed image of one index over a grey-ramp palette.
void Indexed(CRowIteratorBands& image, LONG w, LONG h, long index) {
    // Entry i of the palette is the grey (i, i, i), so an index is also its grey level:
    // indexed=128 shows as RGB 128,128,128.
    RGBQUAD ramp[256];
    for (int i = 0; i < 256; ++i) ramp[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    if (image.CreateIndexed(w, h, eQPF_8BitIndexed, ramp, 256).Take()) return;
    for (LONG y = 0; y < h; ++y) {
        BYTE* row = nullptr;
        if (image.GetRow(row, y).Take()) return;
        // One byte is one pixel here, so w bytes cover the row. The fill value keeps only its low
        // byte: indexed=300 writes 44.
        std::memset(row, int(index), size_t(w));
        image.ReleaseRow(y);
    }
}

// The copy's error code is dropped, so a caller has to test the block before using it as one. The
// block is the caller's to free.
QMMBlock PackedOf(const CRowIteratorBands& image) {
    QMMBlock block;
    image.CopyToDIB(block).Take();
    return block;
}

// Turns one layer line into the record. A field that is not named gets its default, and a raster
// is made only when its key is present. The rectangles are read before the rasters because they
// give the rasters their size.
void LayerFrom(const Fields& f, SLayerData& layer) {
    layer.size = SLayerData::kSize;
    layer.kind = uint32_t(Number(f, "kind"));
    PutText(layer.name, Text(f, "name"));
    PutText(layer.text2, Text(f, "text2"));
    layer.rect = RectOf(Numbers(f.count("rect") ? f.at("rect") : "0,0,0,0"));
    layer.rect2 = f.count("rect2") ? RectOf(Numbers(f.at("rect2"))) : layer.rect;
    // The rectangle is left, top, right, bottom, so rect=10,20,110,70 makes every raster sized
    // from it 100 wide and 50 high. Without rect both sizes are 0.
    const LONG w = layer.rect.right - layer.rect.left, h = layer.rect.bottom - layer.rect.top;
    layer.opacity = BYTE(Number(f, "opacity", 255));
    layer.blendMode = BYTE(Number(f, "mode"));
    layer.flags = BYTE(Number(f, "flags", kLayerVisible));
    layer.flag155 = BYTE(Number(f, "flag155"));
    layer.value153 = BYTE(Number(f, "value153"));
    // fill and indexed both write layer.image, and indexed comes second. alpha and rgba have
    // rasters of their own, so they can stand beside either.
    if (f.count("fill")) Fill(layer.image, w, h, eQPF_24BitRGB, Numbers(f.at("fill")));
    if (f.count("indexed")) Indexed(layer.image, w, h, Number(f, "indexed"));
    if (f.count("alpha")) Grey(layer.alpha, w, h, Number(f, "alpha"));
    if (f.count("rgba")) Fill(layer.imageWithAlpha, w, h, eQPF_32BitRGBA, Numbers(f.at("rgba")));
    // The mask key switches this on; maskrect alone does nothing. The mask is sized from its own
    // rectangle, so maskrect=0,0,20,10 gives a 20 x 10 mask whatever the layer's size.
    if (f.count("mask")) {
        layer.maskRect = f.count("maskrect") ? RectOf(Numbers(f.at("maskrect"))) : layer.rect;
        Grey(layer.mask, layer.maskRect.right - layer.maskRect.left, layer.maskRect.bottom - layer.maskRect.top,
             Number(f, "mask"));
    }
    if (f.count("maskopt")) {
        const auto v = Numbers(f.at("maskopt"));
        for (size_t i = 0; i < 3 && i < v.size(); ++i) layer.maskOptions[i] = BYTE(v[i]);
    }
    // Naming ranges announces one set of ranges even when fewer than 40 numbers follow; the bytes
    // not given stay as they were, and numbers past the fortieth are ignored.
    if (f.count("ranges")) {
        const auto v = Numbers(f.at("ranges"));
        layer.blendRangeCount = 1;
        for (size_t i = 0; i < 40 && i < v.size(); ++i) layer.blendRanges[i] = BYTE(v[i]);
    }
    layer.flag151 = BYTE(Number(f, "flag151"));
    layer.color152 = int32_t(Number(f, "color152"));
    layer.flag143 = BYTE(Number(f, "flag143"));
    layer.childCount = uint32_t(Number(f, "children"));
    layer.adjustKind = uint32_t(Number(f, "adjust"));
    // Each number fills one byte and keeps its low eight bits. The loop also stops at the end of
    // the field, so a long list cannot run into the members behind it.
    if (f.count("params")) {
        const auto v = Numbers(f.at("params"));
        for (size_t i = 0; i < v.size() && i < sizeof layer.adjustParams; ++i) layer.adjustParams[i] = BYTE(v[i]);
    }
    // styles starts at byte 2920 of the record, so offset 8 is byte 2928 and offset 192 is byte
    // 3112. The values are copied with memcpy because a byte array need not be aligned for an
    // integer or a float.
    if (f.count("styles")) {
        const uint32_t on = 1;
        const float last = std::stof(f.at("styles"));
        std::memcpy(layer.styles + 8, &on, sizeof on);      // byte 2928
        std::memcpy(layer.styles + 192, &last, sizeof last);  // byte 3112
        layer.styles[0] = 7;                                  // byte 2920
    }
    // Only the grey of the 2 x 2 raster comes from the script. The other values are fixed, and
    // 119, 122, 123 and 126 repeat the number in their member's name, so a member read from the
    // wrong place shows.
    if (f.count("k7")) {
        layer.kind7.raster120 = new CRowIteratorBands();
        Grey(*layer.kind7.raster120, 2, 2, Number(f, "k7"));
        layer.kind7.flag117 = 1;
        layer.kind7.color118 = 0x112233;
        layer.kind7.value119 = 119;
        layer.kind7.value122 = 122;
        layer.kind7.value123 = 123;
        layer.kind7.value126[0] = 126;
        std::strcpy(layer.kind7.text121, "kind seven");
    }
}

// Depth defaults to 24 bits and planes to 1; every other missing field is 0. All are read as whole
// numbers, the resolution too, although its member is a double.
void PlayHeader(const Fields& f, SConduit* c, int& rc) {
    SGraphicAttributes header{};
    header.size = SGraphicAttributes::kSize;
    header.width = int32_t(Number(f, "w"));
    header.height = int32_t(Number(f, "h"));
    header.bitsPerPixel = uint16_t(Number(f, "bpp", 24));
    header.planes = uint16_t(Number(f, "planes", 1));
    header.greyscale = uint8_t(Number(f, "grey"));
    header.layerCount = uint32_t(Number(f, "layers"));
    header.activeLayer = uint32_t(Number(f, "active"));
    header.conduitFlags = uint32_t(Number(f, "flags"));
    header.resolution = double(Number(f, "res"));
    header.unit = uint32_t(Number(f, "unit"));
    if (int code = Call<CONDUIT_CB_SetGraphicAttributes>(c, &header).Take(); code && !rc) rc = code;
}

}  // namespace

// Reads just the first two words of the text, so "nexa-layered 7 raw" answers 7 and the third word
// is left alone.
int LayeredScriptVersion(const std::string& text) {
    std::istringstream in(text);
    std::string magic;
    int version = -1;
    // The stream's state has to be tested, not the number: when the second word is no number, the
    // failed read stores 0 in version, which would pass for a real version.
    if (!(in >> magic >> version) || magic != "nexa-layered") return -1;
    return version;
}

namespace {
// An EXIF block made by the file-formats library: an orientation and a
// depth map of W x H grey pixels of one value, each when asked.
int DeliverExif(SConduit* c, const std::map<std::string, std::string>& f) {
    CExif exif;
    if (f.count("orientation")) exif.PutOrientation(std::stoi(f.at("orientation"))).Take();
    if (f.count("depth")) {
        // The list is width, height, grey. at() throws when one of the three is missing, where an
        // index would read past the end.
        const auto v = Numbers(f.at("depth"));
        CRowIteratorBands depth;
        const CColorRef grey(BYTE(v.at(2)), BYTE(v.at(2)), BYTE(v.at(2)));
        depth.CreateGreyscale(LONG(v.at(0)), LONG(v.at(1)), &grey).Take();
        exif.PutDepthInfo(depth).Take();
    }
    QMMBlock block;
    // 102 is the player's own code for a block that could not be built; nothing is delivered then.
    // Errors from the two Put calls are dropped, so this answer alone decides.
    if (exif.GetExifMain(block).Take() != 0) return 102;
    return Call<CONDUIT_CB_SetExifBlock>(c, &block).Take();
}
}  // namespace

// Plays the lines in order and goes on after a failed delivery, so one bad answer does not hide
// the later calls. A text without a valid first line, or a null conduit, answers 101 before any
// callback is made.
int PlayLayeredScript(const std::string& text, SConduit* c) {
    const int version = LayeredScriptVersion(text);
    if (version < 0 || !c) return 101;
    int rc = 0;
    // Keeps the first nonzero code: answers of 0, 5, 0, 7 leave rc at 5.
    auto note = [&rc](int code) {
        if (code && !rc) rc = code;
    };
    CEncodeParmsHolder parms;
    // The conduit's own parameters are fetched first and only the version is changed before they
    // go back, so the rest keeps what the conduit put there. This happens before any line is
    // played.
    Call<CONDUIT_CB_GetEncodeParms>(c, parms.Get()).Take();
    parms->version = uint16_t(version);
    note(Call<CONDUIT_CB_SetEncodeParms>(c, parms.Get()).Take());

    std::istringstream lines(text);
    std::string line;
    // Skips the first line, whose version has been read already.
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string verb;
        in >> verb;
        std::vector<std::string> words;
        Fields f;
        for (std::string w; in >> w;) {
            // The split is at the first '=', so a value may hold more of them: runs=s:size=12
            // gives the key runs and the value s:size=12. A word without '=' is positional and
            // does not count the keyed ones. A repeated key keeps its last value.
            if (auto eq = w.find('='); eq != std::string::npos)
                f[w.substr(0, eq)] = w.substr(eq + 1);
            else
                words.push_back(w);
        }
        // A missing word counts as 0. Base 0 lets a script write 0x10 for 16, but also makes 010
        // mean 8.
        auto word = [&](size_t i) -> LONG { return i < words.size() ? LONG(std::stol(words[i], nullptr, 0)) : 0; };
        // The vector verbs have to be tried first: rasterresource also starts with "raster" and
        // would otherwise land in the branch for raster layers below. Their errors reach rc
        // directly, so there is nothing to note here.
        if (PlayShapeLine(verb, words, f, c, rc)) {
            continue;
        } else if (verb == "header") {
            PlayHeader(f, c, rc);
        } else if (verb == "grid") {
            SGridGuideInfo grid{};
            grid.size = SGridGuideInfo::kSize;
            grid.transparentIndex = int32_t(Number(f, "transparent", -1));
            const auto spacing = Numbers(f.count("spacing") ? f.at("spacing") : "0,0");
            grid.gridSpacingX = uint32_t(spacing.size() > 0 ? spacing[0] : 0);
            grid.gridSpacingY = uint32_t(spacing.size() > 1 ? spacing[1] : 0);
            grid.gridUnit = uint32_t(Number(f, "unit"));
            grid.gridValue = uint32_t(Number(f, "value"));
            if (f.count("guides")) {
                const auto v = Numbers(f.at("guides"));
                // Numbers turns ':' into ',', so guides=100:0,200:1 arrives as 100, 0, 200, 1.
                // That makes two entries, numbered from 1: {1, 100, 0} and {2, 200, 1}. An odd
                // last number is dropped.
                grid.guideCount = uint32_t(v.size() / 2);
                QMMBlock block = QMM_ALLOC(QMM_GHND, grid.guideCount * sizeof(SGuideEntry));
                auto* entries = static_cast<SGuideEntry*>(QMM_LOCK(block));
                for (size_t i = 0; entries && i < grid.guideCount; ++i)
                    entries[i] = SGuideEntry{uint32_t(i + 1), int32_t(v[2 * i]), uint32_t(v[2 * i + 1])};
                QMM_UNLOCK(block);
                // The block's reference moves into the record so that it outlives this scope; it
                // is released below once the callback has returned.
                grid.guides = block.Detach();
            }
            note(Call<CONDUIT_CB_SetGridGuideInfo>(c, &grid).Take());
            if (grid.guides) grid.guides->Release();
        } else if (verb == "creator") {
            SCreatorInfo creator{};
            creator.size = SCreatorInfo::kSize;
            PutText(creator.text1, words.empty() ? "" : words[0]);
            note(Call<CONDUIT_CB_SetCreatorInfo>(c, &creator).Take());
        } else if (verb == "exif") {
            // Without a positional word the block is built from orientation= and depth=; with one,
            // the listed bytes are delivered exactly as given.
            if (words.empty()) {
                note(DeliverExif(c, f));
                continue;
            }
            const auto bytes = Numbers(words.empty() ? "" : words[0]);
            QMMBlock block = QMM_ALLOC(QMM_GHND, bytes.size());
            if (auto* to = static_cast<BYTE*>(QMM_LOCK(block))) {
                for (size_t i = 0; i < bytes.size(); ++i) to[i] = BYTE(bytes[i]);
                QMM_UNLOCK(block);
            }
            note(Call<CONDUIT_CB_SetExifBlock>(c, &block).Take());
        } else if (verb == "iptc") {
            CIPTC iptc;
            // Record 2, dataset 120 is the caption in the IPTC standard.
            iptc.SetString(2, 120, Text(f, "caption"));
            note(Call<CONDUIT_CB_SetIptcInfo>(c, &iptc).Take());
        } else if (verb == "layercount") {
            note(Call<CONDUIT_CB_SetLayerCount>(c, uint16_t(word(0))).Take());
        } else if (verb == "palette") {
            const LONG count = word(0);
            QMMBlock block = QMM_ALLOC(QMM_GHND, size_t(count) * sizeof(RGBQUAD));
            SPaletteData palette{};
            palette.size = SPaletteData::kSize;
            palette.block = block;
            // The announced count and the block's size come from the same number, so they agree.
            // No colours are written into the entries.
            palette.count = uint32_t(count);
            note(Call<CONDUIT_CB_SetPalette>(c, &palette).Take());
        } else if (verb == "layer") {
            auto* layer = new SLayerData();
            LayerFrom(f, *layer);
            note(Call<CONDUIT_CB_AddLayer>(c, layer).Take());
            delete layer;
        } else if (verb == "composite" || verb.rfind("raster", 0) == 0) {
            // The prefix covers the three raster layer verbs, told apart further down; the last of
            // them takes the final else.
            CRowIteratorBands image, alpha;
            const LONG w = word(0), h = word(1);
            Fill(image, w, h, eQPF_24BitRGB, Numbers(words.size() > 2 ? words[2] : "0"));
            if (f.count("alpha")) Grey(alpha, w, h, Number(f, "alpha"));
            QMMBlock dib = PackedOf(image), alphaDib = alpha.IsAttached() ? PackedOf(alpha) : QMMBlock();
            if (verb == "composite" && f.count("dib"))
                note(Call<CONDUIT_CB_SetCompositeDibWithAlpha>(c, &dib, &alphaDib).Take());
            else if (verb == "composite")
                note(alpha.IsAttached() ? Call<CONDUIT_CB_SetCompositeImageWithAlpha>(c, &image, &alpha).Take()
                                        : Call<CONDUIT_CB_SetCompositeImage>(c, &image).Take());
            else if (verb == "rasterimage")
                note(Call<CONDUIT_CB_AddRasterLayerImage>(c, &image).Take());
            else if (verb == "rasterdib")
                note(Call<CONDUIT_CB_AddRasterLayerDib>(c, &dib).Take());
            else
                note(Call<CONDUIT_CB_AddRasterLayerDibWithAlpha>(c, &dib, &alphaDib).Take());
            // The player frees both blocks whichever callback ran, including those that were given
            // only the images.
            if (dib) QMM_FREE(dib);
            if (alphaDib) QMM_FREE(alphaDib);
        } else if (verb == "channel") {
            SAlphaChannelData channel{};
            channel.size = SAlphaChannelData::kSize;
            PutText(channel.name, Text(f, "name"));
            Grey(channel.raster, word(0), word(1), word(2));
            const auto at = Numbers(f.count("at") ? f.at("at") : "0,0");
            // at is the top left corner and the size comes from the words: channel 10 20 255
            // at=5,7 is placed at 5,7,15,27.
            channel.placement = RECT{at[0], at[1], at[0] + word(0), at[1] + word(1)};
            note(Call<CONDUIT_CB_AddAlphaChannel>(c, &channel).Take());
            channel.raster.Detach();
        } else if (verb == "selection") {
            SSelectionMaskData selection{};
            selection.size = SSelectionMaskData::kSize;
            Grey(selection.mask, word(2), word(3), word(4));
            // Here the position comes before the size, unlike in a channel line: selection 5 7 10
            // 20 255 covers 5,7,15,27 with a 10 x 20 mask.
            selection.placement = RECT{word(0), word(1), word(0) + word(2), word(1) + word(3)};
            note(Call<CONDUIT_CB_AddSelectionMask>(c, &selection).Take());
            selection.mask.Detach();
        }
    }
    return rc;
}
