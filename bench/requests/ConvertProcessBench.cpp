// Whole conversions as processes, start-up included, on the 4096 x 4096
// photo-like picture: JPEG to PNG (zlib level 6, every filter: libpng's
// defaults, which ours writes with) and PNG to JPEG (quality 80, 4:2:0), by
// `nexafu convert` against `vips copy` and ImageMagick's convert (the
// imagemagick package's binary), each peer held to one thread.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "BenchPicture.h"

// Times complete child processes, each reading a picture from the shared folder and writing its
// result beside it. The registration at the end runs before main and makes the input files while
// composing the command lines. Each benchmark then passes its words to Convert, which calls Run
// once per iteration; Run spawns, waits and reports success. This declaration gives Run the
// parent's environment to pass on.
extern char** environ;

namespace {

constexpr const char* kImageMagick = "/usr/bin/convert-im6.q16";

// readlink adds no terminator and returns -1 on failure, so the length is taken from n and a
// failure gives an empty string. Otherwise the last slash and the name after it are cut:
// "/a/b/bench" becomes "/a/b".
std::string BenchFolder() {
    char buffer[PATH_MAX] = {};
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    const std::string self(buffer, n > 0 ? size_t(n) : 0);
    return self.substr(0, self.rfind('/'));
}

// Runs the command with its output dropped; true when it exits with 0.
bool Run(std::vector<std::string> words, std::vector<std::string> settings = {}) {
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // The settings come before the inherited entries because getenv commonly returns the first
    // match, so they win over a value the parent already has.
    std::vector<std::string> environment(settings);
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    std::vector<char*> envp;
    // Pointers are taken only once the vector is complete; adding an entry later could move the
    // strings and leave them dangling.
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    // posix_spawn does not search PATH, so the first word must be a path to the binary. It returns
    // 0 on success and an error number otherwise.
    const bool spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // Waits only for a child that started. One ended by a signal fails WIFEXITED and so counts as
    // a failure.
    return spawned && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Convert(benchmark::State& state, std::vector<std::string> words, std::vector<std::string> settings = {}) {
    for (auto _ : state)
        if (!Run(words, settings)) state.SkipWithError("the conversion failed");
}

std::string Out(const char* name) { return (Files().folder / name).string(); }

[[maybe_unused]] const bool kRegistered = [] {
    constexpr int kRepetitions = 3;
    auto add = [](const std::string& name, std::vector<std::string> words, std::vector<std::string> settings = {}) {
        // Captures by copy, as the benchmark runs long after this initialiser has returned.
        benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& s) { Convert(s, words, settings); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(2)
            ->Repetitions(kRepetitions);
    };
    const std::string nexafu = BenchFolder() + "/nexafu";
    const std::string jpeg = Files().jpeg.string(), png = Files().png.string();
    const std::vector<std::string> oneThread = {"VIPS_CONCURRENCY=1", "OMP_NUM_THREADS=1", "MAGICK_THREAD_LIMIT=1"};
    add("ConvertProcess/jpeg-to-png/ours", {nexafu, "convert", "--yes", jpeg, Out("ours.png")});
    // vips reads the bracketed suffix of the file name as options for its writer.
    add("ConvertProcess/jpeg-to-png/vips",
        {"/usr/bin/vips", "copy", jpeg, Out("vips.png") + "[compression=6,filter=all]"}, oneThread);
    // For PNG, ImageMagick reads the tens digit as the zlib level and the units as the filter: 65
    // is level 6 with adaptive filtering.
    add("ConvertProcess/jpeg-to-png/imagemagick",
        {kImageMagick, jpeg, "-quality", "65", Out("magick.png")}, oneThread);
    // The factor runs against quality: 100 - 20 = 80, the value the peers get.
    add("ConvertProcess/png-to-jpeg/ours",
        {nexafu, "convert", "--yes", "--set", "CompressionFactor=20", png, Out("ours.jpg")});
    add("ConvertProcess/png-to-jpeg/vips", {"/usr/bin/vips", "copy", png, Out("vips.jpg") + "[Q=80,subsample-mode=on]"},
        oneThread);
    add("ConvertProcess/png-to-jpeg/imagemagick",
        {kImageMagick, png, "-quality", "80", "-sampling-factor", "4:2:0", Out("magick.jpg")}, oneThread);
    return true;
}();

}  // namespace
