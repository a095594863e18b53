// The thumbnail cache against the plain ways of doing its two jobs:
//   CacheLoad: Load of 10,000 thumbnails of 96 x 96 at 24 bits (about 280 MB),
//     with and without one pass over every thumbnail's pixels, against read()
//     of the whole file (and one pass over its bytes).
//   CacheUpdate: thumbnails of 128 x 128 for 1,000 JPEG files of 1600 x 1200
//     into a fresh cache (Update, save included) on one thread, against
//     vipsthumbnail --size 128x128 on the same files in one process with its
//     default threads.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CacheMgr.h"
#include "CacheableFileEnumerator.h"
#include "CacheableThumbnail.h"
#include "ConfiguredModelFacade.h"
#include "HostFileLocations.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// One thumbnail takes 96 * 3 * 96 = 27,648 bytes, so 10,000 of them hold 276,480,000 bytes of
// pixels.
constexpr int kThumbnails = 10000;
constexpr int kThumbSide = 96;
constexpr int kPhotos = 1000;
constexpr int kPhotoWidth = 1600, kPhotoHeight = 1200;
// Enumerator and UpdateOurs must use the same location type, since the photo folder is added under
// it.
constexpr EFileLocationsType kLibrary = EFileLocationsType(1);

CString Wide(const fs::path& path) {
    std::string text = path.string();
    // The cache code is given paths with '\', so "/tmp/x" becomes "\tmp\x" before the conversion.
    for (char& c : text)
        if (c == '/') c = '\\';
    return CString(text.c_str());
}

IFileUtility* Facade() { return ConfiguredModelFacade(); }

// Writing and loading the thumbnail cache both go through this set-up with kThumbSide, so the two
// sides agree on size and extension.
CComPtr<CCacheableThumbnailEnumerator> Enumerator(IFileLocations* locations, int side) {
    CComPtr<CCacheableThumbnailEnumerator> enumerator(new CCacheableThumbnailEnumerator);
    enumerator->SetFileLocations(locations, kLibrary);
    enumerator->SetFileUtility(Facade());
    enumerator->SetThumbSize(side, side);
    enumerator->AddExtension(u"jpg");
    return enumerator;
}

// A folder of the process's own with the benchmarks' files.
struct SBenchFiles {
    // The process id keeps simultaneous runs apart. This member must stay declared before the next
    // two, whose initialisers read it.
    fs::path folder = fs::temp_directory_path() / ("cache-bench-" + std::to_string(getpid()));
    fs::path cacheFile = folder / "Thumbnails.LumCache";
    fs::path photos = folder / "photos";
    SBenchFiles() {
        // Also creates the parent folder, where the cache file goes, so it must run before both
        // writers.
        fs::create_directories(photos);
        WriteThumbnailCache();
        WritePhotos();
    }
    ~SBenchFiles() {
        std::error_code ignored;
        // The overload with an error code reports failure without throwing a filesystem error,
        // which must not leave a destructor.
        fs::remove_all(folder, ignored);
    }

    // 10,000 entries whose thumbnails have pixels of their own.
    void WriteThumbnailCache() {
        CComPtr<CHostFileLocations> locations(new CHostFileLocations);
        auto enumerator = Enumerator(locations, kThumbSide);
        // 96 * 3 = 288 bytes, already a multiple of 4, so the rows need no padding.
        const int stride = kThumbSide * 3;
        std::vector<uint8_t> pixels(size_t(stride) * kThumbSide);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7);
        CCacheMgr cache(CCacheMgr::eVornels, nullptr, enumerator, Wide(cacheFile).GetString());
        for (int i = 0; i < kThumbnails; ++i) {
            VCacheableFile* made = nullptr;
            // Only the name and time are supplied: no such .jpg is written here. The index in both
            // makes every entry distinct.
            enumerator->MakeFileSource(Wide(folder / ("thumb" + std::to_string(i) + ".jpg")), FILETIME{DWORD(i), 1}, &made)
                .Take();
            CComPtr<ICacheableObjectSource> source;
            // Attach takes over the reference that `made` holds without adding one, so `source`
            // releases it at the end of the iteration.
            source.Attach(made);
            CComPtr<CCacheableThumbnail> thumbnail(new CCacheableThumbnail(static_cast<CCacheableThumbnailFile*>(made)));
            // A thumbnail read from its record and attached to the pixels, then given its own copy.
            uint8_t record[] = {192, 4, kThumbSide, 0, 0, 0, 193, 4, kThumbSide, 0, 0, 0, 194, 4, 7, 0, 0, 0,
                                195, 8, uint8_t(stride), uint8_t(stride >> 8), 0, 0, 0, 0, 0, 0, 196, 0};
            CMemFile file(record, sizeof record);
            thumbnail->SerializeInObj(&file).Take();
            thumbnail->AttachBlob(pixels.data(), int(pixels.size())).Take();
            thumbnail->DetachBlob(true).Take();
            cache.Add(source, thumbnail, false, false).Take();
        }
        cache.Save(nullptr).Take();
    }

    void WritePhotos() {
        std::vector<unsigned char> bgr(size_t(kPhotoWidth) * kPhotoHeight * 3);
        size_t at = 0;
        for (int y = 0; y < kPhotoHeight; ++y)
            for (int x = 0; x < kPhotoWidth; ++x) {
                // The unsigned products wrap by definition, giving repeatable noise. Its top three
                // bits add 0 to 7 to blue and its top two add 0 to 3 to red; the largest blue is
                // 174 + 7 = 181, so no sample overflows.
                const unsigned hash = (unsigned(x) * 73856093u) ^ (unsigned(y) * 19349663u);
                bgr[at++] = static_cast<unsigned char>(((x + y) >> 4) + (hash >> 29));
                bgr[at++] = static_cast<unsigned char>((x >> 3) ^ (y >> 5));
                bgr[at++] = static_cast<unsigned char>((y >> 3) + (hash >> 30));
            }
        tjhandle compressor = tjInitCompress();
        unsigned char* encoded = nullptr;
        unsigned long size = 0;
        // A null buffer with size 0 makes TurboJPEG allocate the output, which is why tjFree
        // releases it. The pitch of 0 means tightly packed rows.
        tjCompress2(compressor, bgr.data(), kPhotoWidth, 0, kPhotoHeight, TJPF_BGR, &encoded, &size, TJSAMP_420, 85, 0);
        // The picture is compressed once and its bytes are written to every file, so the photos
        // differ in name only.
        for (int i = 0; i < kPhotos; ++i)
            std::ofstream(photos / ("photo" + std::to_string(i) + ".jpg"), std::ios::binary)
                .write(reinterpret_cast<const char*>(encoded), std::streamsize(size));
        tjFree(encoded);
        tjDestroy(compressor);
    }
};

SBenchFiles& Files() {
    // Built on the first call and shared by all the benchmarks; its destructor removes the folder
    // at normal program exit.
    static SBenchFiles files;
    return files;
}

// One copy of the pass for both sides, so neither is compiled apart.
[[gnu::noinline]] uint64_t SumBytes(const uint8_t* bytes, size_t size) {
    // Needs 64 bits: 276,480,000 bytes of up to 255 can add up to about 70 billion, beyond a
    // 32-bit sum.
    uint64_t sum = 0;
    for (size_t i = 0; i < size; ++i) sum += bytes[i];
    return sum;
}

// Load, then (with `pass`) every thumbnail's pixels once.
void LoadOurs(benchmark::State& state, bool pass) {
    CComPtr<CHostFileLocations> locations(new CHostFileLocations);
    auto enumerator = Enumerator(locations, kThumbSide);
    for (auto _ : state) {
        // A new cache object per iteration makes each Load start from the file; its destruction
        // falls within the iteration too.
        CCacheMgr cache(CCacheMgr::eVornels, nullptr, enumerator, Wide(Files().cacheFile).GetString());
        if (cache.Load(nullptr).Take() != 0) state.SkipWithError("the cache did not load");
        uint64_t sum = 0;
        int count = 0;
        if (pass) {
            // Starts the listing that GetNext continues, so it must come before the loop.
            cache.GetFirstCachedItem(CString(), false, true).Take();
            // GetNext writes through the address of the raw pointer, so the reference held must be
            // released before each further call or it would leak.
            for (CComPtr<ICacheableObject> object; cache.GetNext(nullptr, &object.p, nullptr); object.Release()) {
                void* blob = nullptr;
                int size = 0;
                object->GetBlob(&blob);
                object->GetBlobSize(size);
                if (blob) sum += SumBytes(static_cast<const uint8_t*>(blob), size_t(size));
                ++count;
            }
            // Guards the comparison: a listing that ends early would sum fewer pixels and look
            // faster.
            if (count != kThumbnails) state.SkipWithError("not every thumbnail was listed");
        }
        benchmark::DoNotOptimize(sum);
    }
}

// read() of the whole file into memory, then (with `pass`) its bytes once.
void LoadRead(benchmark::State& state, bool pass) {
    for (auto _ : state) {
        const int fd = ::open(Files().cacheFile.c_str(), O_RDONLY);
        const off_t size = ::lseek(fd, 0, SEEK_END);
        ::lseek(fd, 0, SEEK_SET);
        // Plain new[] leaves the bytes uninitialised; std::make_unique would clear them first and
        // add that cost to the read.
        std::unique_ptr<uint8_t[]> bytes(new uint8_t[size_t(size)]);
        size_t done = 0;
        // read() may return less than was asked for, so it is repeated until the size is reached.
        // End of file or an error stops it, and the sum then covers only the bytes received.
        while (done < size_t(size)) {
            const ssize_t n = ::read(fd, bytes.get() + done, size_t(size) - done);
            if (n <= 0) break;
            done += size_t(n);
        }
        ::close(fd);
        uint64_t sum = pass ? SumBytes(bytes.get(), done) : 0;
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(bytes.get());
    }
}

// A fresh cache of the photo folder: refresh, 1,000 thumbnails, save.
void UpdateOurs(benchmark::State& state) {
    CComPtr<CHostFileLocations> locations(new CHostFileLocations);
    locations->AddFolder(kLibrary, Wide(Files().photos), true, CString());
    auto enumerator = Enumerator(locations, 128);
    const fs::path file = Files().folder / "Photos.LumCache";
    for (auto _ : state) {
        // Removes the previous iteration's file so that nothing can be reused. A missing file, as
        // on the first iteration, is no error.
        fs::remove(file);
        CCacheMgr cache(CCacheMgr::eVornels, nullptr, enumerator, Wide(file).GetString());
        // The photos are identical copies of one JPEG, so the reporting of duplicates is switched
        // off before Update.
        cache.AutoReportDuplicates(false);
        cache.Update(nullptr).Take();
        // No Save is called here, so the file's existence shows that Update wrote the cache
        // itself.
        if (cache.GetItemCount() != kPhotos || !fs::exists(file)) state.SkipWithError("not every thumbnail was made");
    }
}

// Runs a command and waits for it. The words are taken by value because argv needs writable
// strings that stay alive until the spawn.
bool Run(std::vector<std::string> words) {
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    // posix_spawn does not search PATH, so the first word must be the program's path.
    const bool spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // The order matters: `child` and `status` mean something only after a successful spawn and
    // wait. A child ended by a signal counts as failure.
    return spawned && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void UpdateVips(benchmark::State& state) {
    const fs::path out = Files().folder / "vips";
    // vipsthumbnail replaces %s with the input's base name, so photo0.jpg ends as vips/photo0.jpg.
    std::vector<std::string> words = {"/usr/bin/vipsthumbnail", "--size", "128x128", "-o",
                                      (out / "%s.jpg").string()};
    for (int i = 0; i < kPhotos; ++i) words.push_back((Files().photos / ("photo" + std::to_string(i) + ".jpg")).string());
    for (auto _ : state) {
        // Emptying the output folder is kept out of the time, so each run writes new files.
        state.PauseTiming();
        fs::remove_all(out);
        fs::create_directories(out);
        state.ResumeTiming();
        // The work happens in a child process, so elapsed time shows its cost, while this
        // process's processor time does not.
        if (!Run(words)) state.SkipWithError("vipsthumbnail failed");
    }
}

// The initialiser registers the benchmarks during static initialisation; the value itself is not
// read.
[[maybe_unused]] const bool kRegistered = [] {
    const auto add = [](const char* name, auto function, int iterations) {
        // A fixed iteration count replaces the library's own choice: 3 iterations with 3
        // repetitions make nine loads.
        benchmark::RegisterBenchmark(name, function)->Unit(benchmark::kMillisecond)->Iterations(iterations)->Repetitions(3);
    };
    add("CacheLoad/with-pass/ours", [](benchmark::State& s) { LoadOurs(s, true); }, 3);
    add("CacheLoad/with-pass/read", [](benchmark::State& s) { LoadRead(s, true); }, 3);
    add("CacheLoad/alone/ours", [](benchmark::State& s) { LoadOurs(s, false); }, 10);
    add("CacheLoad/alone/read", [](benchmark::State& s) { LoadRead(s, false); }, 10);
    // One iteration is enough here, as each covers all 1,000 photos.
    add("CacheUpdate/jpeg-128/ours", [](benchmark::State& s) { UpdateOurs(s); }, 1);
    add("CacheUpdate/jpeg-128/vipsthumbnail", [](benchmark::State& s) { UpdateVips(s); }, 1);
    return true;
}();

}  // namespace
