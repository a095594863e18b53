// The built-in codec against libpng and libjpeg-turbo called directly: a
// 4096 x 4096 colour picture decoded and encoded every way in one run. Each
// library is met at its best, as a careful user would call it: it decodes
// into a buffer kept from one decode to the next (never cleared), with its
// handles made once; its decode into fresh memory that is not cleared is
// timed too. Each "Overhead" case alternates the roads and reports the
// codec's time over the fastest library road's, for each half (decode,
// encode) and for the whole, and over every library road on its own; times
// are the thread's processor time.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <ctime>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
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
constexpr size_t kStride = size_t(kSide) * 3;
constexpr int kQuality = 85;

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

// Pixels a library road decodes into and encodes from: kept across
// iterations and never cleared, as a careful user keeps them.
struct Pixels {
    std::unique_ptr<BYTE[]> bytes{new BYTE[kStride * size_t(kSide)]};
    std::vector<BYTE*> rows;
    Pixels() : rows(size_t(kSide)) {
        for (LONG y = 0; y < kSide; ++y) rows[size_t(y)] = bytes.get() + kStride * size_t(y);
    }
    void CopyFrom(const CRowIterator& image) {
        for (LONG y = 0; y < kSide; ++y) {
            const BYTE* row = nullptr;
            QiroErrorCode got = image.GetRow(row, y);
            (void)got;
            std::memcpy(rows[size_t(y)], row, kStride);
            image.ReleaseRow(y);
        }
    }
};

// One way of calling a library; false when it failed.
class LibraryRoad {
public:
    virtual ~LibraryRoad() = default;
    virtual const char* Name() const = 0;
    virtual bool Read(const fs::path& path, Pixels& out) = 0;
    virtual bool Write(const fs::path& path, const Pixels& in) = 0;
};

// libpng's row-by-row API, the codec platform's settings.
class PngProgressive final : public LibraryRoad {
public:
    const char* Name() const override { return "libpng_progressive"; }
    bool Read(const fs::path& path, Pixels& out) override {
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return false;
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        bool ok = false;
        if (setjmp(png_jmpbuf(png)) == 0) {
            png_init_io(png, f);
            png_read_info(png, info);
            png_set_bgr(png);
            png_read_update_info(png, info);
            if (png_get_rowbytes(png, info) == kStride && png_get_image_height(png, info) == png_uint_32(kSide)) {
                png_read_image(png, out.rows.data());
                png_read_end(png, nullptr);
                ok = true;
            }
        }
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return ok;
    }
    bool Write(const fs::path& path, const Pixels& in) override {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return false;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        bool ok = false;
        if (setjmp(png_jmpbuf(png)) == 0) {
            png_init_io(png, f);
            png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                         PNG_FILTER_TYPE_DEFAULT);
            png_write_info(png, info);
            png_set_bgr(png);
            png_write_image(png, const_cast<png_bytepp>(in.rows.data()));
            png_write_end(png, info);
            ok = true;
        }
        png_destroy_write_struct(&png, &info);
        return std::fclose(f) == 0 && ok;
    }
};

// libpng's simplified API: whole images in one call.
class PngSimplified final : public LibraryRoad {
public:
    const char* Name() const override { return "libpng_simplified"; }
    bool Read(const fs::path& path, Pixels& out) override {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
        image.format = PNG_FORMAT_BGR;
        if (image.width != png_uint_32(kSide) || image.height != png_uint_32(kSide)) {
            png_image_free(&image);
            return false;
        }
        return png_image_finish_read(&image, nullptr, out.bytes.get(), png_int_32(kStride), nullptr) != 0;
    }
    bool Write(const fs::path& path, const Pixels& in) override {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = kSide;
        image.height = kSide;
        image.format = PNG_FORMAT_BGR;
        return png_image_write_to_file(&image, path.c_str(), 0, in.bytes.get(), png_int_32(kStride), nullptr) != 0;
    }
};

// libjpeg's scan-line API through stdio, the codec platform's settings.
class JpegScanlines final : public LibraryRoad {
public:
    const char* Name() const override { return "libjpeg"; }
    bool Read(const fs::path& path, Pixels& out) override {
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return false;
        jpeg_decompress_struct d;
        jpeg_error_mgr err;
        d.err = jpeg_std_error(&err);
        jpeg_create_decompress(&d);
        jpeg_stdio_src(&d, f);
        jpeg_read_header(&d, TRUE);
        d.out_color_space = JCS_EXT_BGR;
        jpeg_start_decompress(&d);
        const bool fits = d.output_width == JDIMENSION(kSide) && d.output_height == JDIMENSION(kSide);
        while (fits && d.output_scanline < d.output_height)
            jpeg_read_scanlines(&d, out.rows.data() + d.output_scanline, d.output_height - d.output_scanline);
        if (fits) jpeg_finish_decompress(&d);
        jpeg_destroy_decompress(&d);
        std::fclose(f);
        return fits;
    }
    bool Write(const fs::path& path, const Pixels& in) override {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return false;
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
        jpeg_set_quality(&c, kQuality, TRUE);
        jpeg_start_compress(&c, TRUE);
        while (c.next_scanline < c.image_height)
            jpeg_write_scanlines(&c, const_cast<JSAMPARRAY>(in.rows.data()) + c.next_scanline, c.image_height - c.next_scanline);
        jpeg_finish_compress(&c);
        jpeg_destroy_compress(&c);
        return std::fclose(f) == 0;
    }
};

// The TurboJPEG API (the installed 2.1 has the tj2 calls, not tj3): handles
// made once, the compressed data read into and written from buffers kept
// across calls, 4:2:0 as the codec writes.
class TurboJpeg final : public LibraryRoad {
public:
    TurboJpeg()
        : m_decoder(tjInitDecompress()),
          m_encoder(tjInitCompress()),
          m_compressed(tjAlloc(int(tjBufSize(kSide, kSide, TJSAMP_420)))),
          m_capacity(tjBufSize(kSide, kSide, TJSAMP_420)) {}
    ~TurboJpeg() override {
        tjFree(m_compressed);
        tjDestroy(m_encoder);
        tjDestroy(m_decoder);
    }
    const char* Name() const override { return "TurboJPEG_tj2"; }
    bool Read(const fs::path& path, Pixels& out) override {
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return false;
        std::fseek(f, 0, SEEK_END);
        const long size = std::ftell(f);
        std::fseek(f, 0, SEEK_SET);
        const bool read = size > 0 && size_t(size) <= m_capacity && std::fread(m_compressed, 1, size_t(size), f) == size_t(size);
        std::fclose(f);
        if (!read) return false;
        int width = 0, height = 0, subsampling = 0, colours = 0;
        if (tjDecompressHeader3(m_decoder, m_compressed, static_cast<unsigned long>(size), &width, &height, &subsampling, &colours) != 0 ||
            width != kSide || height != kSide)
            return false;
        return tjDecompress2(m_decoder, m_compressed, static_cast<unsigned long>(size), out.bytes.get(), width, int(kStride), height,
                             TJPF_BGR, 0) == 0;
    }
    bool Write(const fs::path& path, const Pixels& in) override {
        unsigned long size = m_capacity;
        if (tjCompress2(m_encoder, in.bytes.get(), kSide, int(kStride), kSide, TJPF_BGR, &m_compressed, &size, TJSAMP_420, kQuality,
                        TJFLAG_NOREALLOC) != 0)
            return false;
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return false;
        const bool written = std::fwrite(m_compressed, 1, size, f) == size;
        return std::fclose(f) == 0 && written;
    }

private:
    tjhandle m_decoder, m_encoder;
    unsigned char* m_compressed;
    unsigned long m_capacity;
};

// Times of one road, one per iteration and half; a library road also
// decodes into fresh memory that is not cleared, as a one-off user would.
struct Times {
    std::vector<double> decode, encode, freshDecode;
};

// The fastest of the iterations (the least disturbed by other load) and the median.
double Fastest(const std::vector<double>& t) { return t.empty() ? 0 : *std::min_element(t.begin(), t.end()); }
double Median(const std::vector<double>& times) {
    std::vector<double> t = times;
    if (t.empty()) return 0;
    std::nth_element(t.begin(), t.begin() + ptrdiff_t(t.size() / 2), t.end());
    return t[t.size() / 2];
}

// The thread's processor time: other load on a shared machine shifts it far
// less than the wall clock; page faults and file writes count in it.
double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Runs step and records its seconds in times; false when step failed.
template <typename Step>
bool Timed(std::vector<double>& times, Step&& step) {
    const double start = ThreadSeconds();
    const bool ok = step();
    times.push_back(ThreadSeconds() - start);
    return ok;
}

struct Format {
    EQiroFileFormats id;
    const char* extension;
};
constexpr Format kPng{QFF_PNG, ".png"};
constexpr Format kJpeg{QFF_JPG, ".jpg"};

// Ratios of the codec's time over each library road's and over the fastest
// road's, from the fastest iterations; "_median" ones from the medians.
void Report(benchmark::State& state, const Times& codec, const std::vector<std::unique_ptr<LibraryRoad>>& roads,
            const std::vector<Times>& library) {
    auto ratio = [](double ours, double theirs) { return theirs > 0 ? ours / theirs : 0; };
    using Pick = double (*)(const std::vector<double>&);
    const std::pair<const char*, Pick> picks[] = {{"", Fastest}, {"_median", Median}};
    for (auto [suffix, pick] : picks) {
        const double decode = pick(codec.decode), encode = pick(codec.encode);
        double bestDecode = 1e300, bestFresh = 1e300, bestEncode = 1e300, bestWhole = 1e300;
        for (size_t i = 0; i < roads.size(); ++i) {
            const double d = pick(library[i].decode), f = pick(library[i].freshDecode), e = pick(library[i].encode);
            if (*suffix == 0) {
                const std::string name = roads[i]->Name();
                state.counters["dec/" + name] = ratio(decode, d);
                state.counters["dec_fresh/" + name] = ratio(decode, f);
                state.counters["enc/" + name] = ratio(encode, e);
                state.counters["all/" + name] = ratio(decode + encode, d + e);
            }
            bestDecode = std::min(bestDecode, d);
            bestFresh = std::min(bestFresh, f);
            bestEncode = std::min(bestEncode, e);
            bestWhole = std::min(bestWhole, d + e);
        }
        const std::string tail = suffix;
        if (tail.empty()) {
            state.counters["codec_dec_ms"] = decode * 1e3;
            state.counters["codec_enc_ms"] = encode * 1e3;
            state.counters["best_dec_ms"] = bestDecode * 1e3;
            state.counters["best_enc_ms"] = bestEncode * 1e3;
        }
        state.counters["decode_ratio" + tail] = ratio(decode, bestDecode);
        state.counters["decode_fresh_ratio" + tail] = ratio(decode, bestFresh);
        state.counters["encode_ratio" + tail] = ratio(encode, bestEncode);
        state.counters["ratio" + tail] = ratio(decode + encode, bestWhole);
    }
}

// Every road decodes and encodes once per iteration, in a fixed order, after
// one untimed round that lets each road's memory be backed.
void Overhead(benchmark::State& state, const Format& format, std::vector<std::unique_ptr<LibraryRoad>> roads) {
    const fs::path dir = fs::temp_directory_path() / "codec-bench";
    fs::create_directories(dir);
    const fs::path source = dir / (std::string("source") + format.extension);
    const fs::path codecOut = dir / (std::string("codec") + format.extension);
    const fs::path libraryOut = dir / (std::string("library") + format.extension);
    std::vector<Pixels> decoded(roads.size());
    decoded[0].CopyFrom(Picture());
    if (!roads[0]->Write(source, decoded[0])) state.SkipWithError("source not written");
    CGdiplusCodec codec;
    Times codecTimes;
    std::vector<Times> libraryTimes(roads.size());
    auto round = [&](Times& codecSum, std::vector<Times>& librarySum) {
        BenchConduit decode(QFF_NONE, 0);
        BenchConduit encode(format.id, 100 - kQuality);
        if (!Timed(codecSum.decode, [&] { return RunCodec(codec, decode, source, false) == 0; }))
            state.SkipWithError("codec decode failed");
        encode.composite = decode.received;
        if (!Timed(codecSum.encode, [&] { return RunCodec(codec, encode, codecOut, true) == 0; }))
            state.SkipWithError("codec encode failed");
        for (size_t i = 0; i < roads.size(); ++i) {
            LibraryRoad& road = *roads[i];
            bool ok = Timed(librarySum[i].decode, [&] { return road.Read(source, decoded[i]); });
            ok = Timed(librarySum[i].encode, [&] { return road.Write(libraryOut, decoded[i]); }) && ok;
            std::unique_ptr<Pixels> fresh;
            ok = Timed(librarySum[i].freshDecode, [&] {
                     fresh = std::make_unique<Pixels>();
                     return road.Read(source, *fresh);
                 }) && ok;
            if (!ok) state.SkipWithError("library road failed");
            benchmark::DoNotOptimize(decoded[i].bytes.get());
            benchmark::DoNotOptimize(fresh->bytes.get());
        }
    };
    Times warmCodec;
    std::vector<Times> warmLibrary(roads.size());
    round(warmCodec, warmLibrary);
    for (auto _ : state) round(codecTimes, libraryTimes);
    Report(state, codecTimes, roads, libraryTimes);
    std::error_code ec;
    fs::remove_all(dir, ec);
}

std::vector<std::unique_ptr<LibraryRoad>> PngRoads() {
    std::vector<std::unique_ptr<LibraryRoad>> roads;
    roads.push_back(std::make_unique<PngProgressive>());
    roads.push_back(std::make_unique<PngSimplified>());
    return roads;
}

std::vector<std::unique_ptr<LibraryRoad>> JpegRoads() {
    std::vector<std::unique_ptr<LibraryRoad>> roads;
    roads.push_back(std::make_unique<JpegScanlines>());
    roads.push_back(std::make_unique<TurboJpeg>());
    return roads;
}

void BM_PngDecodeEncodeOverhead(benchmark::State& state) { Overhead(state, kPng, PngRoads()); }
void BM_JpegDecodeEncodeOverhead(benchmark::State& state) { Overhead(state, kJpeg, JpegRoads()); }

BENCHMARK(BM_PngDecodeEncodeOverhead)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecodeEncodeOverhead)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
