// tavpkg mount on a package of the benchmark corpus (its files 8 times, and
// one file of about 50 MB, the corpus 17 times over), against extract of the
// same package in the same run:
// - every file read through the mount with cat (mounting, reading and
//   unmounting timed), against extract of every file into /dev/shm where
//   there is one: ratio = extract's time / the mount's (goal: 0.5 or more);
// - a 4 KiB read in the middle of the largest file (opened, read, closed;
//   each at another place, so that no cache serves it), against one
//   16384-byte chunk of it exploded alone: chunks = the read's time / the
//   explode's (goal: 3 or less).
// Skipped, saying why, where /dev/fuse cannot be opened.
//
//   build/<tree>/bench/cli/tavpkg_mount_bench
#include "bench/cli/tavpkg_run.h"
#include "dcl/dcl.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/mount.h>

namespace {

namespace fs = std::filesystem;
using tavbench::ReadAll;
using tavbench::RunTavpkg;

constexpr int kCopies = 8;
constexpr int kBigRepeats = 17;
constexpr size_t kChunk = 16384;

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Runs a program with its output thrown away; its status.
int RunProgram(const std::vector<std::string>& args) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Setup {
    tavbench::Scratch scratch{"tavpkg-mount-bench"};
    fs::path package, mountpoint;
    std::vector<std::string> names;
    std::string big;  // the largest file's bytes
    bool ok = false;

    Setup() {
        const fs::path& dir = scratch.dir;
        std::vector<std::string> args = {"create", (dir / "mount.pkg").string()};
        tavbench::LinkCorpusCopies(dir / "in", kCopies, &args, &names);
        const std::vector<fs::path> corpus = tavbench::CorpusFiles();
        for (int r = 0; r < kBigRepeats; ++r)
            for (const fs::path& f : corpus) big += ReadAll(f);
        std::ofstream(dir / "in" / "BIG.DAT", std::ios::binary) << big;
        names.push_back("BIG.DAT");
        args.push_back((dir / "in" / "BIG.DAT").string());
        package = dir / "mount.pkg";
        mountpoint = dir / "mnt";
        fs::create_directories(mountpoint);
        ok = RunTavpkg(args).status == 0;
        if (!ok) std::fprintf(stderr, "tavpkg create failed\n");
    }
    bool Mount() { return RunTavpkg({"mount", package.string(), mountpoint.string()}).status == 0; }
    void Unmount() { ::umount2(mountpoint.c_str(), MNT_DETACH); }
};

Setup& TheSetup() {
    static Setup setup;
    return setup;
}

bool FuseThere(benchmark::State& state) {
    const int fuse = ::open("/dev/fuse", O_RDWR);
    if (fuse == -1) {
        state.SkipWithError(
            (std::string("/dev/fuse cannot be opened: ") + std::strerror(errno)).c_str());
        return false;
    }
    ::close(fuse);
    return TheSetup().ok;
}

void BM_MountCatEveryFile(benchmark::State& state) {
    if (!FuseThere(state)) return;
    Setup& s = TheSetup();
    std::vector<std::string> cat = {"cat"};
    for (const std::string& name : s.names) cat.push_back((s.mountpoint / name).string());
    double mountTime = 0, extractTime = 0;
    for (auto _ : state) {
        fs::remove_all(s.scratch.out);
        fs::create_directories(s.scratch.out);
        extractTime += RunTavpkg({"extract", s.package.string(), "-C", s.scratch.out.string(), "-q",
                                  "--overwrite=always"})
                           .seconds;
        const auto start = std::chrono::steady_clock::now();
        if (!s.Mount() || RunProgram(cat) != 0) {
            state.SkipWithError("mount or cat failed");
            s.Unmount();
            return;
        }
        RunProgram({"umount", s.mountpoint.string()});
        mountTime += Seconds(start);
    }
    state.counters["mount_s"] = mountTime / double(state.iterations());
    state.counters["extract_s"] = extractTime / double(state.iterations());
    state.counters["ratio"] = extractTime / mountTime;
}
BENCHMARK(BM_MountCatEveryFile)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_MountMiddleRead(benchmark::State& state) {
    if (!FuseThere(state)) return;
    Setup& s = TheSetup();
    // One chunk of the middle of the largest file, as the package holds it.
    const size_t middle = s.big.size() / 2 / kChunk * kChunk;
    std::string stored(dcl::implodeBound(kChunk), '\0');
    size_t length = 0;
    std::vector<char> work(dcl::kImplodeWorkSize);
    dcl::implodeBuffer(s.big.data() + middle, kChunk, &stored[0], stored.size(), &length,
                       work.data(), dcl::kBinary, 4096);
    std::vector<char> out(kChunk);
    size_t expanded = 0;
    const int kExplodes = 2000;
    const auto explodeStart = std::chrono::steady_clock::now();
    for (int i = 0; i < kExplodes; ++i)
        dcl::explodeBuffer(stored.data(), length, out.data(), out.size(), &expanded);
    const double explodeTime = Seconds(explodeStart) / kExplodes;

    if (!s.Mount()) {
        state.SkipWithError("mount failed");
        return;
    }
    const std::string big = (s.mountpoint / "BIG.DAT").string();
    char buffer[4096];
    double readTime = 0;
    size_t reads = 0;
    for (auto _ : state) {
        // Each read 5 chunks past the one before, from the middle on.
        const off_t at = off_t(middle + (reads % 100) * 5 * kChunk + kChunk / 2);
        const auto start = std::chrono::steady_clock::now();
        const int fd = ::open(big.c_str(), O_RDONLY);
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        ::close(fd);
        readTime += Seconds(start);
        ++reads;
        if (n != ssize_t(sizeof buffer) || std::memcmp(buffer, s.big.data() + at, n) != 0) {
            state.SkipWithError("a read gave other bytes");
            break;
        }
    }
    s.Unmount();
    state.counters["read_us"] = readTime / double(reads) * 1e6;
    state.counters["explode_us"] = explodeTime * 1e6;
    state.counters["chunks"] = readTime / double(reads) / explodeTime;
}
BENCHMARK(BM_MountMiddleRead)->Iterations(500)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
