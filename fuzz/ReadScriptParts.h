// The records' parts the read conduits' fuzz scripts make from bytes: the
// sizes, size fields, rectangles, texts, rasters and blocks a module may
// hand over, and a callback called by its raw offset in the conduit record.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>
#include "ConduitRasterRecords.h"
#include "NexaMemory.h"
#include "SConduit.h"
#include "ScriptBytes.h"

namespace readscript {

// Sizes a module may state: small ones mostly, and the edges around them.
inline int32_t Side(CScriptBytes& in) {
    static constexpr int32_t kEdges[] = {0, -1, 1, 65535, 65536, 70000, INT32_MIN, INT32_MAX};
    const uint8_t choice = in.Byte();
    if (choice & 0x80) return kEdges[choice % std::size(kEdges)];
    return choice % 24;
}

// A size field: right most of the time, one off or anything otherwise.
template <class Record>
inline uint32_t SizeField(CScriptBytes& in) {
    const uint8_t choice = in.Byte();
    if (choice < 200) return Record::kSize;
    if (choice < 228) return Record::kSize - 1;
    if (choice < 250) return Record::kSize + 1;
    return in.Take<uint32_t>();
}

// A small raster of any pixel format, or none.
inline CRowIteratorBands Raster(CScriptBytes& in) {
    CRowIteratorBands image;
    const uint8_t format = in.Byte() % (kQPixelFormatCount + 2);
    if (format == 0 || format >= kQPixelFormatCount) return image;
    const LONG width = 1 + in.Byte() % 12, height = 1 + in.Byte() % 12;
    RGBQUAD palette[256];
    const int colours = in.Byte();
    in.Bytes(palette, sizeof palette[0] * size_t(std::min(colours, 8)));
    if (image.Create(width, height, EQPixelFormat(format), nullptr, reinterpret_cast<const BYTE*>(palette),
                     colours ? std::min(colours, 8) : -1)
            .Take())
        return image;
    FillRows(in, image);
    return image;
}

// A block of any bytes, of the DIB form of a raster, or none.
inline QMMBlock Block(CScriptBytes& in) {
    QMMBlock block;
    switch (in.Byte() % 3) {
    case 0:
        return block;
    case 1: {
        CRowIteratorBands image = Raster(in);
        if (image.IsAttached() && image.CopyToDIB(block).Take()) block = QMM_NULL;
        return block;
    }
    default: {
        const size_t bytes = in.Byte() * 4u + in.Byte() % 4;
        block = QMM_ALLOC(QMM_GHND, bytes);
        if (void* p = QMM_LOCK(block)) {
            in.Bytes(p, bytes);
            QMM_UNLOCK(block);
        }
        return block;
    }
    }
}

// Hands out a fresh reference that the receiver takes over, as a record's
// block pointer does.
inline IBinAccessor* HandedBlock(CScriptBytes& in) {
    QMMBlock block = Block(in);
    if (block) block->AddRef();
    return block;
}

// Left and top may lie before the canvas; the edges wrap rather than overflow.
inline int32_t Before(int32_t side) { return int32_t(uint32_t(side) - 4u); }
inline RECT Rect(CScriptBytes& in) { return {Before(Side(in)), Before(Side(in)), Side(in), Side(in)}; }

// Text of at least 127 bytes that need not hold a NUL within them.
inline std::vector<char> Text(CScriptBytes& in) {
    std::vector<char> text(127 + in.Byte() % 4);
    in.Bytes(text.data(), text.size());
    if (in.Bit()) text.back() = 0;
    return text;
}

template <uint32_t I, class... Args>
QiroErrorCode Call(SConduit* conduit, Args... args) {
    typename ConduitCallbackOf<I>::type callback;
    std::memcpy(&callback, reinterpret_cast<uint8_t*>(conduit) + 40 + 8 * I, sizeof callback);
    CONDUIT_HANDLE handle = reinterpret_cast<uint8_t*>(conduit) + 8;
    if constexpr (std::is_same_v<decltype(callback(handle, args...)), bool>) {
        return callback(handle, args...) ? 1 : 0;
    } else {
        return callback(handle, args...).Take();
    }
}

// A layer record's common fields: size, kind, name, the four rasters, the
// two rectangles, flags, opacity, blend mode, mask options and ranges.
inline std::unique_ptr<SLayerData> LayerRecord(CScriptBytes& in) {
    auto layer = std::make_unique<SLayerData>();
    std::memset(static_cast<void*>(layer.get()), 0, sizeof *layer);
    layer->size = SizeField<SLayerData>(in);
    layer->kind = in.Byte() % 10;
    in.Bytes(layer->name, 16);
    layer->image = Raster(in);
    layer->alpha = Raster(in);
    layer->imageWithAlpha = Raster(in);
    layer->mask = Raster(in);
    layer->rect = Rect(in);
    layer->maskRect = Rect(in);
    layer->flags = in.Byte();
    layer->opacity = in.Byte();
    layer->blendMode = in.Byte();
    in.Bytes(layer->maskOptions, sizeof layer->maskOptions);
    in.Bytes(layer->blendRanges, sizeof layer->blendRanges);
    return layer;
}

// The document records any reader takes: header, palette, grid and guides,
// creator texts, each of any bytes and a size field right or not.
inline void SendHeader(CScriptBytes& in, SConduit* conduit) {
    SGraphicAttributes header;
    in.Bytes(&header, sizeof header);
    header.size = SizeField<SGraphicAttributes>(in);
    header.width = Side(in);
    header.height = Side(in);
    Call<CONDUIT_CB_SetGraphicAttributes>(conduit, &header);
}
inline void SendPalette(CScriptBytes& in, SConduit* conduit) {
    SPaletteData palette{};
    palette.size = SizeField<SPaletteData>(in);
    QMMBlock block = Block(in);
    palette.block = block;
    palette.count = in.Take<uint32_t>() >> (in.Byte() % 32);
    Call<CONDUIT_CB_SetPalette>(conduit, &palette);
}
inline void SendGrid(CScriptBytes& in, SConduit* conduit) {
    SGridGuideInfo grid;
    in.Bytes(&grid, sizeof grid);
    grid.size = SizeField<SGridGuideInfo>(in);
    grid.guides = HandedBlock(in);
    Call<CONDUIT_CB_SetGridGuideInfo>(conduit, &grid);
    if (grid.guides) grid.guides->Release();  // a refused record stays the module's
}
inline void SendCreator(CScriptBytes& in, SConduit* conduit) {
    auto creator = std::make_unique<SCreatorInfo>();
    in.Bytes(creator.get(), sizeof *creator);
    creator->size = SizeField<SCreatorInfo>(in);
    Call<CONDUIT_CB_SetCreatorInfo>(conduit, creator.get());
}

}  // namespace readscript
