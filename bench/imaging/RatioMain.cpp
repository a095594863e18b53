// Runs the benchmarks and then prints, for every pair named "<case>/ours"
// and "<case>/<reference>", the ratio of our time to the reference's, each
// time the fastest of its repetitions (the least disturbed by other load).
// Every library is held to one thread, as our code runs on one.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                auto [it, fresh] = m_times.emplace(run.run_name.function_name, run.GetAdjustedRealTime());
                if (!fresh) it->second = std::min(it->second, run.GetAdjustedRealTime());
            }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nRatios (our time / reference time):\n");
        for (const auto& [name, ours] : m_times) {
            const size_t slash = name.rfind("/ours");
            if (slash == std::string::npos) continue;
            const std::string base = name.substr(0, slash);
            for (const auto& [other, theirs] : m_times) {
                if (other.rfind(base + "/", 0) != 0 || other == name) continue;
                std::printf("  %-40s vs %-28s %.3f\n", base.c_str(), other.substr(base.size() + 1).c_str(), ours / theirs);
            }
        }
    }

private:
    std::map<std::string, double> m_times;
};
}  // namespace

int main(int argc, char** argv) {
    setenv("OMP_NUM_THREADS", "1", 1);
    setenv("MAGICK_THREAD_LIMIT", "1", 1);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
