// tavpkg list and extract through floppy images against the same volumes as
// plain files, in the same run: the benchmark corpus twice over, made into a
// package over 1.44M disks by tavpkg create, each volume copied into a
// mkfs.fat image with mcopy. Every iteration runs both forms, one after the
// other, so that both meet the same machine; reported are the sums' ratio
// and the median of the iterations' ratios, image time over plain time (the
// goal: at most 1.10 for both commands). And extract through the same raw
// images made ImageDisk and Teledisk files (normal and advanced
// compression) by the tests' writer, against the raw images: speed_ratio,
// raw time over container time (the goal: at least 0.5).
//
//   build/<tree>/bench/cli/tavpkg_image_bench
#include "bench/cli/tavpkg_run.h"
#include "tests/support/container_writer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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
    // The images as containers.
    std::vector<std::string> imageDisk, teledisk, compressed;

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
            std::ifstream in(images.back(), std::ios::binary);
            const std::string raw{std::istreambuf_iterator<char>(in), {}};
            // Each kind in a folder of its own, as a set of disks is kept:
            // the next disks are found beside the first.
            const std::string name = "disk" + std::to_string(disk);
            for (const char* kind : {"imd", "td0", "advanced"}) fs::create_directories(dir / kind);
            tavtest::ContainerOptions advanced;
            advanced.advanced = true;
            imageDisk.push_back((dir / "imd" / (name + ".imd")).string());
            std::ofstream(imageDisk.back(), std::ios::binary)
                << tavtest::ImageDiskFile(raw, tavtest::k1440K);
            teledisk.push_back((dir / "td0" / (name + ".td0")).string());
            std::ofstream(teledisk.back(), std::ios::binary)
                << tavtest::TelediskFile(raw, tavtest::k1440K);
            compressed.push_back((dir / "advanced" / (name + ".td0")).string());
            std::ofstream(compressed.back(), std::ios::binary)
                << tavtest::TelediskFile(raw, tavtest::k1440K, advanced);
        }
    }
};

Setup& TheSetup() {
    static Setup setup;
    return setup;
}

// One command over the volumes `first` and over `second`, alternately,
// once each an iteration; the time of `second` is the iteration's.
void Compare(benchmark::State& state, const std::vector<std::string>& command,
             const std::vector<std::string>& first, const std::vector<std::string>& second) {
    Setup& s = TheSetup();
    double plainTime = 0, imageTime = 0;
    std::vector<double> ratios;
    for (auto _ : state) {
        double took[2] = {0, 0};
        for (int form = 0; form < 2; ++form) {
            std::error_code ignored;
            fs::remove_all(s.out, ignored);
            std::vector<std::string> args = {command[0]};
            const std::vector<std::string>& volumes = form == 0 ? first : second;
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
    state.counters["speed_ratio"] = plainTime / imageTime;
}

std::vector<std::string> Extract() {
    return {"extract", "-C", TheSetup().out.string(), "--yes", "-q"};
}

void BM_ListThroughImages(benchmark::State& state) {
    Compare(state, {"list"}, TheSetup().plain, TheSetup().images);
}

void BM_ExtractThroughImages(benchmark::State& state) {
    Compare(state, Extract(), TheSetup().plain, TheSetup().images);
}

void BM_ExtractImageDiskAgainstRaw(benchmark::State& state) {
    Compare(state, Extract(), TheSetup().images, TheSetup().imageDisk);
}

void BM_ExtractTelediskAgainstRaw(benchmark::State& state) {
    Compare(state, Extract(), TheSetup().images, TheSetup().teledisk);
}

void BM_ExtractCompressedTelediskAgainstRaw(benchmark::State& state) {
    Compare(state, Extract(), TheSetup().images, TheSetup().compressed);
}

BENCHMARK(BM_ListThroughImages)->Iterations(41)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractThroughImages)->Iterations(21)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractImageDiskAgainstRaw)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractTelediskAgainstRaw)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractCompressedTelediskAgainstRaw)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
