// tavpkg scan over 512 MiB that hold no volume (pseudo-random bytes, where
// the byte the scan searches for stands every 256 bytes or so), against
// `cat FILE >/dev/null` on the same file in the same iteration: the scan
// reads the file as cat does and must keep at least half its pace (and 1
// GB/s). The file lies in /dev/shm where there is one, so that both read
// memory and not the disk.
//
//   build/<tree>/bench/cli/tavpkg_scan_bench
#include "bench/cli/tavpkg_run.h"

#include <benchmark/benchmark.h>

#include <fstream>

namespace {

constexpr uint64_t kBytes = 512ull << 20;

struct Setup {
    tavbench::Scratch scratch{"tavpkg-scan-bench"};
    std::filesystem::path blob;
    Setup() {
        std::filesystem::create_directories(scratch.out);
        blob = scratch.out / "blob.bin";
        std::ofstream out(blob, std::ios::binary);
        std::vector<uint64_t> block(1 << 17);
        uint64_t x = 0x9E3779B97F4A7C15ull;
        for (uint64_t done = 0; done < kBytes; done += block.size() * 8) {
            for (uint64_t& w : block) {
                x ^= x << 13;
                x ^= x >> 7;
                x ^= x << 17;
                w = x;
            }
            out.write(reinterpret_cast<const char*>(block.data()),
                      std::streamsize(block.size() * 8));
        }
    }
};

Setup& TheSetup() {
    static Setup setup;
    return setup;
}

// cat, its output thrown away, timed as tavpkg is.
double CatSeconds(const std::string& file) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        ::execlp("cat", "cat", file.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

void BM_ScanAgainstCat(benchmark::State& state) {
    Setup& s = TheSetup();
    double scanTime = 0, catTime = 0;
    std::vector<double> ratios;
    for (auto _ : state) {
        const double cat = CatSeconds(s.blob.string());
        const tavbench::Run scan = tavbench::RunTavpkg({"scan", s.blob.string()});
        // Status 1: no volume found, as there is none.
        if (scan.status != 1) state.SkipWithError("tavpkg scan did not run through");
        state.SetIterationTime(scan.seconds);
        scanTime += scan.seconds;
        catTime += cat;
        ratios.push_back(cat / scan.seconds);
    }
    std::sort(ratios.begin(), ratios.end());
    const double n = double(state.iterations());
    state.counters["scan_GBps"] = double(kBytes) * n / scanTime / 1e9;
    state.counters["cat_GBps"] = double(kBytes) * n / catTime / 1e9;
    state.counters["ratio"] = catTime / scanTime;
    state.counters["ratio_median"] = ratios[ratios.size() / 2];
}

}  // namespace

BENCHMARK(BM_ScanAgainstCat)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
