// A scripted format module for the flat read conduit's tests: it finds each
// callback at byte 40 + 8 * index of the raw record and calls it with the
// handle at byte 8, as a module built apart does. Also small rasters, DIB
// blocks, headers and layer records to feed it.
#pragma once
#include <gtest/gtest.h>
#include <cstring>
#include <type_traits>
#include <vector>
#include "ConduitRasterRecords.h"
#include "SConduit.h"
#include "conduits/flatread/FlatReadConduit.h"

namespace flatread_test {

class ScriptedModule {
public:
    explicit ScriptedModule(SConduit* conduit) : m_record(reinterpret_cast<uint8_t*>(conduit)) {}

    // The answer of callback I: 1 or 0 for a query, the code of an error one.
    template <uint32_t I, class... Args>
    int Call(Args... args) const {
        typename ConduitCallbackOf<I>::type callback;
        std::memcpy(&callback, m_record + 40 + 8 * I, sizeof callback);
        CONDUIT_HANDLE handle = m_record + 8;
        if constexpr (std::is_same_v<decltype(callback(handle, args...)), bool>) {
            return callback(handle, args...) ? 1 : 0;
        } else {
            return callback(handle, args...).Take();
        }
    }

private:
    uint8_t* m_record;
};

// An image of the format whose every byte is value.
inline CRowIteratorBands Filled(LONG width, LONG height, EQPixelFormat format, BYTE value) {
    CRowIteratorBands image;
    EXPECT_EQ(image.Create(width, height, format).Take(), 0);
    for (LONG y = 0; y < height; ++y) {
        BYTE* row = nullptr;
        EXPECT_EQ(image.GetRow(row, y).Take(), 0);
        std::memset(row, value, image.GetBytesPerRow());
        image.ReleaseRow(y);
    }
    return image;
}

// Byte k of pixel x in row y.
inline BYTE ByteAt(const CRowIterator& image, LONG x, LONG y, int k = 0) {
    const BYTE* row = nullptr;
    EXPECT_EQ(image.GetRow(row, y).Take(), 0);
    const BYTE value = row[size_t(x) * size_t(image.GetBPP() / 8) + size_t(k)];
    image.ReleaseRow(y);
    return value;
}

inline QMMBlock DibOf(const CRowIterator& image) {
    QMMBlock block;
    EXPECT_EQ(image.CopyToDIB(block).Take(), 0);
    return block;
}

inline SGraphicAttributes Header(LONG width, LONG height, uint16_t bits, uint32_t layers, bool grey = false) {
    SGraphicAttributes header{};
    header.size = SGraphicAttributes::kSize;
    header.width = width;
    header.height = height;
    header.bitsPerPixel = header.bitsPerPixel2 = bits;
    header.planes = header.planes2 = 1;
    header.greyscale = grey ? 1 : 0;
    header.layerCount = layers;
    return header;
}

// A visible, opaque, normal raster layer without blend ranges.
struct Layer {
    SLayerData data;
    Layer() {
        std::memset(static_cast<void*>(&data), 0, sizeof data);
        data.size = SLayerData::kSize;
        data.kind = LAYER_RASTER;
        data.flags = kLayerVisible;
        data.opacity = 255;
        for (int i = 0; i < 40; i += 4) {
            data.blendRanges[i + 2] = 255;
            data.blendRanges[i + 3] = 255;
        }
    }
    Layer& Image(const CRowIterator& image, RECT rect) {
        data.image = image;
        data.rect = rect;
        return *this;
    }
    bool HoldsRasters() const {
        return data.image.IsAttached() || data.alpha.IsAttached() || data.imageWithAlpha.IsAttached() ||
               data.mask.IsAttached();
    }
};

// A conduit set up for an image into the fixture's raster and record.
struct ImageRead {
    SImageInfo info;
    CRowIteratorBands image;
    CFlatReadConduit conduit;
    ScriptedModule module{conduit.GetConduit()};
    ImageRead() { EXPECT_EQ(conduit.SetUpForImage(&info, &image, false, true).Take(), 0); }
    int SendHeader(const SGraphicAttributes& header) const {
        return module.Call<CONDUIT_CB_SetGraphicAttributes>(&header);
    }
};

}  // namespace flatread_test
