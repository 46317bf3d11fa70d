// tavpkg list and extract through floppy images against the same volumes as
// plain files, in the same run: the benchmark corpus twice over, made into a
// package over 1.44M disks by tavpkg create, each volume copied into a
// mkfs.fat image with mcopy. Every iteration runs both forms, one after the
// other, so that both meet the same machine; reported are the sums' ratio
// and the median of the iterations' ratios, image time over plain time (the
// goal: at most 1.10 for both commands).
//
//   build/<tree>/bench/cli/tavpkg_image_bench
#include "bench/cli/tavpkg_run.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tavbench::RunTavpkg;

constexpr int kCopies = 2;

// Runs a tool of dosfstools or mtools quietly; true when it succeeded.
bool Tool(const std::string& command) {
    return std::system(("MTOOLS_SKIP_CHECK=1 PATH=\"$PATH:/usr/sbin:/sbin\" " + command +
                        " >/dev/null 2>&1")
                           .c_str()) == 0;
}

struct Setup {
    tavbench::Scratch scratch{"tavpkg-image-bench"};
    const fs::path& dir = scratch.dir;
    const fs::path& out = scratch.out;
    std::vector<std::string> plain, images;  // the volumes, in order

    Setup() {
        std::vector<std::string> args = {"create", (dir / "show.pkg").string(), "--disk-size",
                                         "1.44M"};
        const std::vector<fs::path> corpus = tavbench::CorpusFiles();
        for (int copy = 0; copy < kCopies; ++copy)
            for (size_t f = 0; f < corpus.size(); ++f) {
                const fs::path link =
                    dir / "in" / ("F" + std::to_string(copy) + "_" + std::to_string(f) + ".DAT");
                fs::create_symlink(corpus[f], link);
                args.push_back(link.string());
            }
        if (RunTavpkg(args).status != 0) std::fprintf(stderr, "tavpkg create failed\n");
        for (int disk = 1; fs::exists(dir / ("disk" + std::to_string(disk)) / "show.pkg"); ++disk) {
            plain.push_back((dir / ("disk" + std::to_string(disk)) / "show.pkg").string());
            images.push_back((dir / ("disk" + std::to_string(disk) + ".img")).string());
            if (!Tool("mkfs.fat -C '" + images.back() + "' 1440") ||
                !Tool("mcopy -i '" + images.back() + "' '" + plain.back() + "' ::SHOW.PKG"))
                std::fprintf(stderr, "the image of disk %d could not be made\n", disk);
        }
    }
};

Setup& TheSetup() {
    static Setup setup;
    return setup;
}

// One command over the plain volumes and over the images, range(0) times
// each, alternately.
void Compare(benchmark::State& state, const std::vector<std::string>& command) {
    Setup& s = TheSetup();
    double plainTime = 0, imageTime = 0;
    std::vector<double> ratios;
    for (auto _ : state) {
        double took[2] = {0, 0};
        for (int form = 0; form < 2; ++form) {
            std::error_code ignored;
            fs::remove_all(s.out, ignored);
            std::vector<std::string> args = {command[0]};
            const std::vector<std::string>& volumes = form == 0 ? s.plain : s.images;
            args.insert(args.end(), volumes.begin(), volumes.end());
            args.insert(args.end(), command.begin() + 1, command.end());
            const tavbench::Run r = RunTavpkg(args);
            if (r.status != 0) state.SkipWithError((command[0] + " failed").c_str());
            took[form] = r.seconds;
        }
        state.SetIterationTime(took[1]);
        plainTime += took[0];
        imageTime += took[1];
        ratios.push_back(took[1] / took[0]);
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["disks"] = double(s.images.size());
    state.counters["plain_ms"] = plainTime * 1e3 / double(state.iterations());
    state.counters["image_ms"] = imageTime * 1e3 / double(state.iterations());
    state.counters["ratio"] = imageTime / plainTime;
    state.counters["ratio_median"] = ratios[ratios.size() / 2];
}

void BM_ListThroughImages(benchmark::State& state) { Compare(state, {"list"}); }

void BM_ExtractThroughImages(benchmark::State& state) {
    Compare(state, {"extract", "-C", TheSetup().out.string(), "--yes", "-q"});
}

BENCHMARK(BM_ListThroughImages)->Iterations(41)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractThroughImages)->Iterations(21)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
