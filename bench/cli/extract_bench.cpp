// tavpkg extract on a package of about 200 MB (the benchmark corpus, its
// files repeated 70 times), and the baseline of the same run: the codec's
// explode alone on the same 16384-byte chunks, each imploded as the package
// holds it (binary literals, 4096-byte dictionary). Reported: both
// throughputs, their ratio (the goal is at least 0.7) and the median of the
// iterations' ratios (beside them the ratio to the callback form of explode,
// which the package library calls), tavpkg's peak memory
// (the goal is under 32 MB) and how long `list` takes (it reads only the file
// list). The files are extracted into /dev/shm where there is one, so that
// the figure is tavpkg's and not the disk's writeback; the ratio of processor
// time (user and system) is given beside the ratio of elapsed time (the goal:
// extract takes at most twice explode's processor time, a cpu_ratio of 0.5 or
// more). The same again with a competing load on every processor (a busy
// process on each, for both sides of the ratio): threads that wait must leave
// the processors to those that work, there too. And extract --filter taking
// one file (in the middle of the package, and its last) against extracting
// every file, in the same iteration: the files before it are passed over by
// their records alone (the goal: 20 times faster or more).
//
//   build/<tree>/bench/cli/tavpkg_bench
#include "bench/cli/tavpkg_run.h"
#include "dcl/dcl.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tavbench::Run;
using tavbench::ReadAll;
using tavbench::RunTavpkg;

constexpr int kCopies = 70;
constexpr size_t kChunk = 16384;

// The package, made once by tavpkg create from links to the corpus files,
// and the corpus's chunks imploded.
struct Setup {
    tavbench::Scratch scratch{"tavpkg-bench"};
    const fs::path& dir = scratch.dir;
    const fs::path& out = scratch.out;  // where the files are extracted
    fs::path package;
    std::vector<std::string> names;  // the package's files, in order
    uint64_t bytes = 0;              // what the package's files hold
    std::vector<std::string> imploded;
    uint64_t chunkBytes = 0;  // what one pass over `imploded` expands to

    Setup() {
        std::vector<std::string> args = {"create", (dir / "big.pkg").string()};
        bytes = tavbench::LinkCorpusCopies(dir / "in", kCopies, &args, &names);
        const std::vector<fs::path> corpus = tavbench::CorpusFiles();
        package = dir / "big.pkg";
        if (RunTavpkg(args).status != 0) std::fprintf(stderr, "tavpkg create failed\n");

        std::vector<char> work(dcl::kImplodeWorkSize);
        for (const fs::path& file : corpus) {
            const std::string data = ReadAll(file);
            for (size_t at = 0; at < data.size(); at += kChunk) {
                const size_t n = std::min(kChunk, data.size() - at);
                std::string out(dcl::implodeBound(n), '\0');
                size_t length = 0;
                dcl::implodeBuffer(data.data() + at, n, &out[0], out.size(), &length, work.data(),
                                   dcl::kBinary, 4096);
                out.resize(length);
                // A chunk that does not shrink below the chunk size is stored.
                if (length <= kChunk) {
                    imploded.push_back(out);
                    chunkBytes += n;
                }
            }
        }
    }
};

Setup& TheSetup() {
    static Setup setup;
    return setup;
}

double CpuSeconds() {
    struct rusage usage = {};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The callback form of explode over one chunk in memory, as the package
// library calls it.
struct Transfer {
    const std::string* in;
    size_t at;
    char* out;
    size_t length;
};

unsigned TransferRead(char* buffer, unsigned* size, void* param) {
    auto* t = static_cast<Transfer*>(param);
    const size_t n = std::min<size_t>(*size, t->in->size() - t->at);
    std::memcpy(buffer, t->in->data() + t->at, n);
    t->at += n;
    return unsigned(n);
}

void TransferWrite(char* buffer, unsigned* size, void* param) {
    auto* t = static_cast<Transfer*>(param);
    const size_t n = std::min<size_t>(*size, kChunk - t->length);
    std::memcpy(t->out + t->length, buffer, n);
    t->length += n;
}

// Explode alone (the whole-buffer form, or the callback form), over as many
// passes of the chunks as the package holds; the processor time in *cpu.
double ExplodeOnlyBytesPerSecond(bool callbacks, double* cpu = nullptr) {
    Setup& s = TheSetup();
    std::vector<char> out(kChunk);
    std::vector<char> work(dcl::kExplodeWorkSize);
    const double cpuStart = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    uint64_t done = 0;
    while (done < s.bytes) {
        for (const std::string& chunk : s.imploded) {
            size_t length = 0;
            if (callbacks) {
                Transfer t = {&chunk, 0, out.data(), 0};
                dcl::explode(TransferRead, TransferWrite, work.data(), &t);
                length = t.length;
            } else {
                dcl::explodeBuffer(chunk.data(), chunk.size(), out.data(), out.size(), &length);
            }
            benchmark::DoNotOptimize(out.data());
            done += length;
        }
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (cpu != nullptr) *cpu = CpuSeconds() - cpuStart;
    return double(done) / took.count();
}

// A busy process on every processor while it lives.
class CompetingLoad {
public:
    explicit CompetingLoad(bool wanted) {
        if (!wanted) return;
        for (unsigned i = 0; i < std::thread::hardware_concurrency(); ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                for (volatile uint64_t n = 0;; n = n + 1) {
                }
            }
            if (pid > 0) children_.push_back(pid);
        }
    }
    ~CompetingLoad() {
        for (pid_t pid : children_) ::kill(pid, SIGKILL);
        for (pid_t pid : children_) ::waitpid(pid, nullptr, 0);
    }
    CompetingLoad(const CompetingLoad&) = delete;
    CompetingLoad& operator=(const CompetingLoad&) = delete;

private:
    std::vector<pid_t> children_;
};

void BM_TavpkgExtract(benchmark::State& state) {
    Setup& s = TheSetup();
    const bool loaded = state.range(0) != 0;
    double extractTime = 0, explodeTime = 0, callbackTime = 0, extractCpu = 0, explodeCpu = 0;
    long peakKB = 0;
    // Each iteration's ratio too: on a machine shared with other work, their
    // median is steadier than the ratio of the sums.
    std::vector<double> ratios;
    for (auto _ : state) {
        double cpu = 0;
        std::error_code ignored;
        fs::remove_all(s.out, ignored);
        // Let the system finish giving back the pages of the files removed.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const CompetingLoad load(loaded);
        const double explodeOnce = double(s.bytes) / ExplodeOnlyBytesPerSecond(false, &cpu);
        explodeTime += explodeOnce;
        explodeCpu += cpu;
        callbackTime += double(s.bytes) / ExplodeOnlyBytesPerSecond(true);
        // Into an empty destination (emptied before the load began): freeing
        // the files of the run before is not extracting.
        const Run r =
            RunTavpkg({"extract", s.package.string(), "-C", s.out.string(), "--yes", "-q"});
        if (r.status != 0) state.SkipWithError("tavpkg extract failed");
        state.SetIterationTime(r.seconds);
        ratios.push_back(explodeOnce / r.seconds);
        extractTime += r.seconds;
        extractCpu += r.cpuSeconds;
        peakKB = std::max(peakKB, r.peakKB);
    }
    const double extractRate = double(s.bytes) * double(state.iterations()) / extractTime;
    const double explodeRate = double(s.bytes) * double(state.iterations()) / explodeTime;
    const double callbackRate = double(s.bytes) * double(state.iterations()) / callbackTime;
    state.SetBytesProcessed(int64_t(state.iterations() * s.bytes));
    state.counters["package_MB"] = double(s.bytes) / 1e6;
    state.counters["MB_per_s"] = extractRate / 1e6;
    state.counters["explode_MB_per_s"] = explodeRate / 1e6;
    state.counters["ratio"] = extractRate / explodeRate;
    std::sort(ratios.begin(), ratios.end());
    state.counters["ratio_median"] = ratios[ratios.size() / 2];
    state.counters["cpu_ratio"] = explodeCpu / extractCpu;
    state.counters["explode_callbacks_MB_per_s"] = callbackRate / 1e6;
    state.counters["ratio_to_callbacks"] = extractRate / callbackRate;
    state.counters["peak_RSS_MB"] = double(peakKB) / 1024;
}

// Each run into an empty destination, after the system has given back the
// pages of the files removed (as above).
void EmptyDestination(const Setup& s) {
    std::error_code ignored;
    fs::remove_all(s.out, ignored);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

void BM_TavpkgExtractOne(benchmark::State& state) {
    Setup& s = TheSetup();
    const bool last = state.range(0) != 0;
    const std::string name = last ? s.names.back() : s.names[s.names.size() / 2];
    double allTime = 0, oneTime = 0;
    std::vector<double> speedups;
    const auto emptied = [&] { EmptyDestination(s); };
    for (auto _ : state) {
        emptied();
        const Run all =
            RunTavpkg({"extract", s.package.string(), "-C", s.out.string(), "--yes", "-q"});
        emptied();
        const Run one = RunTavpkg(
            {"extract", s.package.string(), "-C", s.out.string(), "--yes", "-q", "--filter", name});
        if (all.status != 0 || one.status != 0) state.SkipWithError("tavpkg extract failed");
        state.SetIterationTime(one.seconds);
        allTime += all.seconds;
        oneTime += one.seconds;
        speedups.push_back(all.seconds / one.seconds);
    }
    std::sort(speedups.begin(), speedups.end());
    state.SetLabel(name);
    state.counters["all_ms"] = allTime * 1e3 / double(state.iterations());
    state.counters["one_ms"] = oneTime * 1e3 / double(state.iterations());
    state.counters["speedup"] = allTime / oneTime;
    state.counters["speedup_median"] = speedups[speedups.size() / 2];
}

// extract --hash sha256 against extract alone, in the same iteration: the
// digest of every file's bytes (the goal: the hashed run at least 0.6 of
// the plain one's pace).
void BM_TavpkgExtractHashed(benchmark::State& state) {
    Setup& s = TheSetup();
    double plainTime = 0, hashedTime = 0;
    std::vector<double> ratios;
    for (auto _ : state) {
        EmptyDestination(s);
        const Run plain =
            RunTavpkg({"extract", s.package.string(), "-C", s.out.string(), "--yes", "-q"});
        EmptyDestination(s);
        const Run hashed = RunTavpkg({"extract", s.package.string(), "-C", s.out.string(), "--yes",
                                      "-q", "--hash", "sha256"});
        if (plain.status != 0 || hashed.status != 0) state.SkipWithError("tavpkg extract failed");
        state.SetIterationTime(hashed.seconds);
        plainTime += plain.seconds;
        hashedTime += hashed.seconds;
        ratios.push_back(plain.seconds / hashed.seconds);
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["plain_ms"] = plainTime * 1e3 / double(state.iterations());
    state.counters["hashed_ms"] = hashedTime * 1e3 / double(state.iterations());
    state.counters["ratio"] = plainTime / hashedTime;
    state.counters["ratio_median"] = ratios[ratios.size() / 2];
}

void BM_TavpkgList(benchmark::State& state) {
    Setup& s = TheSetup();
    for (auto _ : state) {
        const Run r = RunTavpkg({"list", s.package.string()});
        if (r.status != 0) state.SkipWithError("tavpkg list failed");
        state.SetIterationTime(r.seconds);
    }
}

BENCHMARK(BM_TavpkgExtract)
    ->ArgName("loaded")
    ->Arg(0)
    ->Iterations(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TavpkgExtract)
    ->ArgName("loaded")
    ->Arg(1)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TavpkgExtractOne)
    ->ArgName("last")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TavpkgExtractHashed)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TavpkgList)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
