// The built-in codec against libpng and libjpeg called directly: a 4096 x
// 4096 colour picture decoded and encoded both ways in one run. Each
// "Overhead" case alternates the two roads and reports codec time over
// library time as its ratio counter.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "ConduitRasterRecords.h"
#include "EncodeParms.h"
#include "FileRequest.h"
#include "QFile.h"
#include "QRowIterator.h"
#include "SConduit.h"
#include "imaging/codec/GdiplusCodec.h"
#include "wstr.h"

namespace {

namespace fs = std::filesystem;
constexpr LONG kSide = 4096;

// A conduit that wants the image, gives the composite and keeps what it gets.
struct BenchConduit {
    SConduit record{};
    SEncodeParms parms{};
    CRowIteratorBands composite;
    CRowIteratorBands received;
    BenchConduit(EQiroFileFormats format, int16_t qualityFactor) {
        EncodeParmsInit(parms, format);
        parms.quality = qualityFactor;
        record.size = SConduit::kSize;
        record.magic = kConduitMagic;
        record.owner = this;
        record.callbacks[CONDUIT_CB_WantsImage] = reinterpret_cast<PFNConduitCallback>(+[](CONDUIT_HANDLE) { return true; });
        record.callbacks[CONDUIT_CB_GetEncodeParms] = reinterpret_cast<PFNConduitCallback>(+[](CONDUIT_HANDLE h, SEncodeParms* p) {
            std::memcpy(static_cast<void*>(p), &Self(h)->parms, sizeof(SEncodeParms));
            return CErrorAutoThrow();
        });
        record.callbacks[CONDUIT_CB_SetCompositeImage] = reinterpret_cast<PFNConduitCallback>(+[](CONDUIT_HANDLE h, CRowIteratorBands* i) {
            Self(h)->received = *i;
            return CErrorAutoThrow();
        });
        record.callbacks[CONDUIT_CB_GetCompositeImage] = reinterpret_cast<PFNConduitCallback>(+[](CONDUIT_HANDLE h, CRowIteratorBands* i) {
            QiroErrorCode ignored = i->Attach(Self(h)->composite);
            (void)ignored;
            return CErrorAutoThrow();
        });
    }
    static BenchConduit* Self(CONDUIT_HANDLE h) {
        return static_cast<BenchConduit*>(reinterpret_cast<SConduit*>(static_cast<char*>(h) - offsetof(SConduit, magic))->owner);
    }
};

QiroErrorCode RunCodec(CGdiplusCodec& codec, BenchConduit& conduit, const fs::path& path, bool encode) {
    const std::u16string wide = nexa::Utf8ToUtf16(path.string());
    tSFILEREQUEST request{};
    request.dwSize = kFileRequestSize;
    request.dwStorageKind = eStorageDisk;
    wcscpy_bounded(request.szPath, 513, wide.c_str());
    CQFileDisk file(wide.c_str());
    request.pFile = &file;
    request.pConduit = &conduit.record;
    return encode ? codec.Encode(&request) : codec.Decode(&request);
}

// The picture: smooth colour with some texture, so neither coder has it easy.
const CRowIteratorBands& Picture() {
    static CRowIteratorBands image = [] {
        CRowIteratorBands made;
        QiroErrorCode created = made.Create(kSide, kSide, eQPF_24BitRGB);
        (void)created;
        uint32_t seed = 12345;
        for (LONG y = 0; y < kSide; ++y) {
            BYTE* row = nullptr;
            QiroErrorCode got = made.GetRow(row, y);
            (void)got;
            for (LONG x = 0; x < kSide; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int noise = int(seed >> 28) - 8;
                row[3 * x] = BYTE(std::clamp(int(x / 16) + noise, 0, 255));
                row[3 * x + 1] = BYTE(std::clamp(int(y / 16) + noise, 0, 255));
                row[3 * x + 2] = BYTE(std::clamp(int((x + y) / 32) + noise, 0, 255));
            }
            made.ReleaseRow(y);
        }
        return made;
    }();
    return image;
}

std::vector<png_bytep> Rows(const CRowIterator& image) {
    std::vector<png_bytep> rows(size_t(image.GetHeight()));
    for (LONG y = 0; y < image.GetHeight(); ++y) {
        const BYTE* row = nullptr;
        QiroErrorCode got = image.GetRow(row, y);
        (void)got;
        rows[size_t(y)] = const_cast<png_bytep>(row);
        image.ReleaseRow(y);
    }
    return rows;
}

// The libraries called directly, with the settings the codec's platform uses.
void LibPngWrite(const fs::path& path, png_bytepp rows) {
    FILE* f = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        png_set_bgr(png);
        png_write_image(png, rows);
        png_write_end(png, info);
    }
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

void LibPngRead(const fs::path& path, std::vector<BYTE>& pixels) {
    FILE* f = std::fopen(path.c_str(), "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    static std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_read_info(png, info);
        png_set_bgr(png);
        png_read_update_info(png, info);
        const size_t stride = png_get_rowbytes(png, info);
        pixels.resize(stride * kSide);
        rows.resize(kSide);
        for (LONG y = 0; y < kSide; ++y) rows[size_t(y)] = pixels.data() + stride * size_t(y);
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
}

void LibJpegWrite(const fs::path& path, png_bytepp rows) {
    FILE* f = std::fopen(path.c_str(), "wb");
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = kSide;
    c.image_height = kSide;
    c.input_components = 3;
    c.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 85, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) jpeg_write_scanlines(&c, rows + c.next_scanline, c.image_height - c.next_scanline);
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
}

void LibJpegRead(const fs::path& path, std::vector<BYTE>& pixels) {
    FILE* f = std::fopen(path.c_str(), "rb");
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_stdio_src(&d, f);
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&d);
    const size_t stride = size_t(d.output_width) * 3;
    pixels.resize(stride * d.output_height);
    std::vector<JSAMPROW> rows(d.output_height);
    for (JDIMENSION y = 0; y < d.output_height; ++y) rows[y] = pixels.data() + stride * y;
    while (d.output_scanline < d.output_height) jpeg_read_scanlines(&d, rows.data() + d.output_scanline, d.output_height - d.output_scanline);
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    std::fclose(f);
}

struct Road {
    EQiroFileFormats format;
    const char* extension;
    void (*write)(const fs::path&, png_bytepp);
    void (*read)(const fs::path&, std::vector<BYTE>&);
};
const Road kPng{QFF_PNG, ".png", LibPngWrite, LibPngRead};
const Road kJpeg{QFF_JPG, ".jpg", LibJpegWrite, LibJpegRead};

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// One decode and one encode each way per iteration; the ratios are summed over
// all, for the whole road and for each half of it.
void Overhead(benchmark::State& state, const Road& road) {
    const fs::path dir = fs::temp_directory_path() / "codec-bench";
    fs::create_directories(dir);
    const fs::path source = dir / (std::string("source") + road.extension);
    const fs::path codecOut = dir / (std::string("codec") + road.extension);
    const fs::path libraryOut = dir / (std::string("library") + road.extension);
    std::vector<png_bytep> rows = Rows(Picture());
    road.write(source, rows.data());
    CGdiplusCodec codec;
    double codecDecode = 0, codecEncode = 0, libraryDecode = 0, libraryEncode = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        BenchConduit decode(QFF_NONE, 0);
        if (RunCodec(codec, decode, source, false) != 0) state.SkipWithError("codec decode failed");
        auto tDecoded = std::chrono::steady_clock::now();
        BenchConduit encode(road.format, 15);  // quality 85
        encode.composite = decode.received;
        if (RunCodec(codec, encode, codecOut, true) != 0) state.SkipWithError("codec encode failed");
        auto t1 = std::chrono::steady_clock::now();
        std::vector<BYTE> pixels;
        road.read(source, pixels);
        std::vector<png_bytep> decodedRows(kSide);
        for (LONG y = 0; y < kSide; ++y) decodedRows[size_t(y)] = pixels.data() + size_t(y) * kSide * 3;
        auto tRead = std::chrono::steady_clock::now();
        road.write(libraryOut, decodedRows.data());
        auto t2 = std::chrono::steady_clock::now();
        codecDecode += Seconds(tDecoded - t0);
        codecEncode += Seconds(t1 - tDecoded);
        libraryDecode += Seconds(tRead - t1);
        libraryEncode += Seconds(t2 - tRead);
        benchmark::DoNotOptimize(pixels.data());
    }
    const double codecTime = codecDecode + codecEncode, libraryTime = libraryDecode + libraryEncode;
    auto ratio = [](double codecSide, double librarySide) { return librarySide > 0 ? codecSide / librarySide : 0; };
    state.counters["codec_s"] = codecTime / double(state.iterations());
    state.counters["library_s"] = libraryTime / double(state.iterations());
    state.counters["ratio"] = ratio(codecTime, libraryTime);
    state.counters["decode_ratio"] = ratio(codecDecode, libraryDecode);
    state.counters["encode_ratio"] = ratio(codecEncode, libraryEncode);
    std::error_code ec;
    fs::remove_all(dir, ec);
}

void BM_PngDecodeEncodeOverhead(benchmark::State& state) { Overhead(state, kPng); }
void BM_JpegDecodeEncodeOverhead(benchmark::State& state) { Overhead(state, kJpeg); }

BENCHMARK(BM_PngDecodeEncodeOverhead)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecodeEncodeOverhead)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
