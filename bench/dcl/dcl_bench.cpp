// The codec against other implementations of the format, on the corpus cut
// into 16384-byte chunks as packages hold them: binary literals, the 4096-byte
// dictionary. Ends with one line of ratios, ours against theirs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "dcl/dcl.h"
#include "dcl_support.h"
#include "tests/support/reference_codecs.h"

namespace {

// Times several codecs over the same chunks, one pass of the whole corpus per iteration, so their
// times can be divided by one another. The explode benchmarks all decode the streams that our
// implode made, so no decoder gets easier input than another. Results leave the benchmarks by two
// routes: compressed sizes through a global map filled by finish, and times through the Recorder
// that main hands to the library. Main joins the two by benchmark name, so the function names, the
// strings given to finish and the keys in main must agree.
constexpr std::size_t kChunk = 16384;

struct Corpus {
    std::vector<std::string> chunks;   // the input
    std::vector<std::string> streams;  // our implode of each chunk
    std::size_t bytes = 0;
};

// Built on the first call and kept until exit. Main makes that call before the run; otherwise the
// first benchmark to ask would pay for the reading and imploding.
const Corpus& corpus() {
    static const Corpus c = [] {
        Corpus c;
        for (const char* name :
             {"alice29.txt", "asyoulik.txt", "fireworks.jpeg", "geo.protodata", "html", "html_x_4",
              "kppkn.gtb", "lcet10.txt", "paper-100k.pdf", "plrabn12.txt", "urls.10K"}) {
            const std::string data =
                dcltest::readFile(std::string(TAV_CORPUS_DIR "/bench/") + name);
            // Chunks never span two files, and a file's last chunk may be short: 40000 bytes give
            // 16384, 16384 and 7232. An empty file gives none.
            for (std::size_t at = 0; at < data.size(); at += kChunk)
                c.chunks.push_back(data.substr(at, kChunk));
            c.bytes += data.size();
        }
        for (const std::string& chunk : c.chunks)
            c.streams.push_back(dcltest::implodeString(chunk, dcl::kBinary, 4096));
        return c;
    }();
    return c;
}

// Holds the size of one pass over the corpus. The library may call a benchmark function several
// times; a later call just overwrites the entry.
std::map<std::string, std::size_t> compressedBytes;  // by benchmark

// Throughput counts uncompressed bytes in both directions. An out of 0 means there is no size to
// report, as for the explode benchmarks.
void finish(benchmark::State& state, const char* name, std::size_t out = 0) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus().bytes));
    if (out) {
        state.counters["bytes_out"] = static_cast<double>(out);
        compressedBytes[name] = out;
    }
}

void ImplodeOurs(benchmark::State& state) {
    std::vector<char> work(dcl::kImplodeWorkSize);
    std::vector<char> out(dcl::implodeBound(kChunk));
    std::size_t total = 0;
    for (auto _ : state) {
        // Starting again in each iteration leaves the size of a single pass, whatever the number
        // of iterations.
        total = 0;
        for (const std::string& chunk : corpus().chunks) {
            std::size_t n = 0;
            dcl::implodeBuffer(chunk.data(), chunk.size(), out.data(), out.size(), &n, work.data(),
                               dcl::kBinary, 4096);
            total += n;
        }
    }
    finish(state, "ImplodeOurs", total);
}

void ImplodeStormLib(benchmark::State& state) {
    std::vector<char> work(reference::kWorkSize);
    std::string out;
    std::size_t total = 0;
    for (auto _ : state) {
        total = 0;
        for (const std::string& chunk : corpus().chunks) {
            reference::stormImplode(chunk, dcl::kBinary, 4096, &out, work);
            total += out.size();
        }
    }
    finish(state, "ImplodeStormLib", total);
}

void ExplodeOurs(benchmark::State& state) {
    // One full chunk is room enough, as no stream was made from more than kChunk bytes.
    std::vector<char> out(kChunk);
    for (auto _ : state)
        for (const std::string& stream : corpus().streams) {
            std::size_t n = 0;
            dcl::explodeBuffer(stream.data(), stream.size(), out.data(), out.size(), &n);
            // Marks the result as used, so that the compiler cannot discard the decoding.
            benchmark::DoNotOptimize(n);
        }
    finish(state, "ExplodeOurs");
}

void ExplodeOursCallbacks(benchmark::State& state) {
    std::vector<char> work(dcl::kExplodeWorkSize);
    for (auto _ : state)
        for (const std::string& stream : corpus().streams) {
            // A new pipe for each stream, inside the timed loop, so its setup counts in this
            // figure; ExplodeOurs reuses one buffer instead.
            reference::Pipe pipe(&stream);
            dcl::explode(reference::Pipe::read, reference::Pipe::write, work.data(), &pipe);
            benchmark::DoNotOptimize(pipe.out.data());
        }
    finish(state, "ExplodeOursCallbacks");
}

void ExplodeStormLib(benchmark::State& state) {
    std::vector<char> work(reference::kWorkSize);
    std::string out;
    for (auto _ : state)
        for (const std::string& stream : corpus().streams) {
            reference::stormExplode(stream, &out, work);
            benchmark::DoNotOptimize(out.data());
        }
    finish(state, "ExplodeStormLib");
}

void ExplodeDynamite(benchmark::State& state) {
    std::string out;
    for (auto _ : state)
        for (const std::string& stream : corpus().streams) {
            reference::dynamiteExplode(stream, &out);
            benchmark::DoNotOptimize(out.data());
        }
    finish(state, "ExplodeDynamite");
}

// Main divides these times as they are, so all six need the same unit.
BENCHMARK(ImplodeOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(ImplodeStormLib)->Unit(benchmark::kMillisecond);
BENCHMARK(ExplodeOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(ExplodeOursCallbacks)->Unit(benchmark::kMillisecond);
BENCHMARK(ExplodeStormLib)->Unit(benchmark::kMillisecond);
BENCHMARK(ExplodeDynamite)->Unit(benchmark::kMillisecond);

// Prints as usual and keeps each benchmark's fastest time per iteration (the
// mean, when only aggregates are reported). Only ratios are printed from it.
class Recorder : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const bool aggregate = run.run_type == Run::RT_Aggregate;
            if (run.iterations == 0 || (aggregate && run.aggregate_name != "mean")) continue;
            const std::string name = run.run_name.function_name;
            const double t = run.GetAdjustedRealTime();  // all in milliseconds
            // A single run replaces a slower one, while a mean only fills an empty place: runs of
            // 12, 10 and 11 ms leave 10, and their mean of 11 is then ignored.
            if (aggregate ? !times.count(name) : !times.count(name) || t < times[name])
                times[name] = t;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    corpus();  // loaded and compressed before anything is timed
    Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    auto& t = recorder.times;
    // Speed of a relative to b, so the times divide the other way round: 10 ms for a and 25 ms for
    // b give 2.50. The count checks come first because indexing would insert a missing name; a
    // benchmark left out by a filter gives 0.
    auto ratio = [&t](const char* a, const char* b) {
        return t.count(a) && t.count(b) && t[b] > 0 ? t[b] / t[a] : 0.0;
    };
    // Below 100 means our output is the smaller: 900 bytes against 1000 give 90.00.
    const double size =
        compressedBytes.count("ImplodeStormLib") && compressedBytes["ImplodeStormLib"]
            ? 100.0 * compressedBytes["ImplodeOurs"] / compressedBytes["ImplodeStormLib"]
            : 0.0;
    std::printf(
        "summary: implode size %.2f%% of StormLib's, implode speed %.2fx StormLib; "
        "explode speed %.2fx StormLib (callbacks %.2fx), %.2fx libdynamite\n",
        size, ratio("ImplodeOurs", "ImplodeStormLib"), ratio("ExplodeOurs", "ExplodeStormLib"),
        ratio("ExplodeOursCallbacks", "ExplodeStormLib"), ratio("ExplodeOurs", "ExplodeDynamite"));
    benchmark::Shutdown();
    return 0;
}
