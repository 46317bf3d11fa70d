// Reading every entry of a package of about 50 MB (the benchmark corpus,
// repeated) with PkgReadEntryData, against expanding the same chunks with the
// codec alone, in the same run; and creating that package with PkgAddEntry,
// against imploding the same chunks with the codec's whole-buffer form alone,
// the two measured by turns in each iteration (the goal: a ratio of at least
// 0.9), and on several threads against one. The package is made once with the library
// and kept beside the benchmark. Memory: the library's live heap while it
// reads, sampled in the data callback, for packages of 5 and 50 MB.
#include "dcl/dcl.h"
#include "package/package.h"
#include "package/hosts/posix/posix_host.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

std::vector<Bytes> CorpusFiles() {
    std::vector<Bytes> files;
    const std::string dir = std::string(TAV_CORPUS_DIR) + "/bench";
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return files;
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        std::ifstream in(dir + "/" + n, std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

PosixHost& Host() {
    static PosixHost host(nullptr);
    return host;
}

// The corpus repeated until it holds about `megabytes` MB: the files of a package.
struct Order {
    std::vector<const Bytes*> files;
    uint64_t bytes = 0;
};

Order OrderOf(unsigned megabytes) {
    static const std::vector<Bytes> corpus = CorpusFiles();
    Order o;
    while (o.bytes < uint64_t(megabytes) << 20)
        for (const Bytes& f : corpus) o.files.push_back(&f), o.bytes += f.size();
    return o;
}

struct Package {
    std::string path;
    uint32_t entries = 0;
    uint64_t bytes = 0;
};

// A path in the benchmark's own directory, wherever it is run from: a
// package kept in the working directory would be left in the source tree.
std::string BesideTheBenchmark(const std::string& name) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return name;
    const std::string exe(self, size_t(n));
    return exe.substr(0, exe.rfind('/') + 1) + name;
}

// The package of OrderOf(megabytes), made with the library.
Package MakePackage(unsigned megabytes) {
    Package p;
    p.path = BesideTheBenchmark("package-bench-" + std::to_string(megabytes) + "mb.pkg");
    const Order o = OrderOf(megabytes);
    const std::vector<const Bytes*>& order = o.files;
    p.entries = uint32_t(order.size());
    p.bytes = o.bytes;
    struct stat st;
    if (stat(p.path.c_str(), &st) == 0) return p;  // made by an earlier run
    const std::string building = p.path + ".part";
    PkgContext* c =
        PkgCreate(&Host(), nullptr, building.c_str(), PKG_SIGNATURE1, PKG_SIGNATURE2, nullptr, 0);
    for (uint32_t i = 0; c != nullptr && i < p.entries; ++i)
        if (!PkgAddEntry(c, PkgFileEntryId(i), 1, order[i]->data(), uint32_t(order[i]->size())))
            std::abort();
    PkgClose(c);
    std::rename(building.c_str(), p.path.c_str());
    return p;
}

const Package& Package50() {
    static const Package p = MakePackage(50);
    return p;
}

struct Reading {
    uint64_t bytes = 0;
    size_t heapAtStart = 0;
    size_t peakHeap = 0;
    bool sampleHeap = false;
};

int Take(void* app, const char* data, unsigned length) {
    auto* r = static_cast<Reading*>(app);
    r->bytes += length;
    benchmark::DoNotOptimize(data[0]);
    if (r->sampleHeap) {
        const size_t used = mallinfo2().uordblks;
        if (used > r->peakHeap) r->peakHeap = used;
    }
    return int(length);
}

Reading ReadAll(const Package& p, bool sampleHeap) {
    Reading r;
    r.sampleHeap = sampleHeap;
    r.heapAtStart = mallinfo2().uordblks;
    PkgContext* c = PkgOpen(&Host(), nullptr, p.path.c_str(), PKG_SIGNATURE1, PKG_SIGNATURE2);
    for (uint32_t i = 0; c != nullptr && i < p.entries; ++i)
        if (!PkgBeginEntry(c, PkgFileEntryId(i), 1) || !PkgReadEntryData(c, Take, &r) ||
            !PkgEndEntry(c))
            std::abort();
    PkgClose(c);
    return r;
}

void BM_PkgReadEntryData(benchmark::State& state) {
    const Package& p = Package50();
    for (auto _ : state) benchmark::DoNotOptimize(ReadAll(p, false).bytes);
    state.SetBytesProcessed(int64_t(state.iterations() * p.bytes));
}

// The package's chunks as they are stored: imploded streams, and the stored
// chunks that reading only copies. Taken apart here by its records.
struct Chunks {
    std::vector<Bytes> imploded;
    uint64_t storedBytes = 0;
};

uint32_t Get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

Chunks ChunksOf(const Package& p) {
    std::ifstream in(p.path, std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Chunks chunks;
    size_t at = 26 + (file[12] | file[13] << 8);
    bool stored = false;
    while (at + 24 <= file.size()) {
        const uint32_t size = Get32(&file[at]);
        const uint16_t type = uint16_t(file[at + 4] | file[at + 5] << 8);
        if (type == PKG_REC_CHUNK_HEADER) {
            stored = (file[at + 20] & PKG_CHUNK_STORED) != 0;
            if (!stored) chunks.imploded.emplace_back();
        }
        at += size;
        if (type == PKG_REC_DATA_PIECE) {
            const uint32_t n = Get32(&file[at - size + 16]);
            if (stored)
                chunks.storedBytes += n;
            else
                chunks.imploded.back().insert(chunks.imploded.back().end(), &file[at],
                                              &file[at] + n);
            at += n;
        }
    }
    return chunks;
}

struct Source {
    const Bytes* in;
    size_t at;
    uint64_t out;
};

unsigned SourceRead(char* buf, unsigned* size, void* param) {
    auto* s = static_cast<Source*>(param);
    const size_t n = std::min<size_t>(*size, s->in->size() - s->at);
    std::memcpy(buf, s->in->data() + s->at, n);
    s->at += n;
    return unsigned(n);
}

void SinkWrite(char* buf, unsigned* size, void* param) {
    static_cast<Source*>(param)->out += *size;
    benchmark::DoNotOptimize(buf[0]);
}

// The codec alone, with the same call shape as the library's kit calls.
void BM_ExplodeOnly(benchmark::State& state) {
    const Package& p = Package50();
    static const Chunks chunks = ChunksOf(p);
    std::vector<char> work(dcl::kExplodeWorkSize);
    for (auto _ : state) {
        uint64_t out = chunks.storedBytes;
        for (const Bytes& c : chunks.imploded) {
            Source s{&c, 0, 0};
            if (dcl::explode(SourceRead, SinkWrite, work.data(), &s) != dcl::kOk) std::abort();
            out += s.out;
        }
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * p.bytes));
}

// The codec's whole-buffer form, its fastest path.
void BM_ExplodeBufferOnly(benchmark::State& state) {
    const Package& p = Package50();
    static const Chunks chunks = ChunksOf(p);
    std::vector<uint8_t> out(PKG_MAX_CHUNK);
    for (auto _ : state) {
        uint64_t total = chunks.storedBytes;
        for (const Bytes& c : chunks.imploded) {
            size_t n = 0;
            if (dcl::explodeBuffer(c.data(), c.size(), out.data(), out.size(), &n) != dcl::kOk)
                std::abort();
            total += n;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * p.bytes));
}

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A package to create, in memory-backed files where there are some, so that
// the figure is the library's and not the disk's.
std::string CreatedPath() {
    return (access("/dev/shm", W_OK) == 0 ? std::string("/dev/shm/") : std::string()) +
           "package-bench-create-" + std::to_string(getpid()) + ".pkg";
}

double ProcessorSeconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct Spent {
    double seconds;
    double processorSeconds;
    size_t peakHeap;  // the library's live heap, between entries, above what was in use before
};

// Creating the package of `order` at `path` with chunks imploded on
// `threads` threads, then removing it.
Spent CreateOnce(const Order& order, const std::string& path, unsigned threads) {
    const size_t heapAtStart = mallinfo2().uordblks;
    size_t peakHeap = 0;
    const auto start = std::chrono::steady_clock::now();
    const double processorStart = ProcessorSeconds();
    PkgContext* c =
        PkgCreate(&Host(), nullptr, path.c_str(), PKG_SIGNATURE1, PKG_SIGNATURE2, nullptr, 0);
    if (c == nullptr || PkgSetWriteThreads(c, threads) != threads) std::abort();
    for (uint32_t i = 0; i < order.files.size(); ++i) {
        if (!PkgAddEntry(c, PkgFileEntryId(i), 1, order.files[i]->data(),
                         uint32_t(order.files[i]->size())))
            std::abort();
        peakHeap = std::max(peakHeap, mallinfo2().uordblks - heapAtStart);
    }
    if (!PkgClose(c)) std::abort();
    const Spent spent{Seconds(start), ProcessorSeconds() - processorStart, peakHeap};
    std::remove(path.c_str());
    return spent;
}

// Creating the package against the codec's implodeBuffer on the same chunks
// with one work buffer.
void BM_PkgCreate(benchmark::State& state) {
    const Order order = OrderOf(50);
    const std::string path = CreatedPath();
    std::vector<char> work(dcl::kImplodeWorkSize);
    std::vector<uint8_t> out(dcl::implodeBound(PKG_CHUNK_SIZE));
    double createTime = 0, implodeTime = 0;
    std::vector<double> ratios;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        uint64_t produced = 0;
        for (const Bytes* f : order.files)
            for (size_t at = 0; at < f->size(); at += PKG_CHUNK_SIZE) {
                size_t n = 0;
                dcl::implodeBuffer(f->data() + at, std::min<size_t>(PKG_CHUNK_SIZE, f->size() - at),
                                   out.data(), out.size(), &n, work.data(), dcl::kBinary, 4096);
                produced += n;
            }
        benchmark::DoNotOptimize(produced);
        const double implodeOnce = Seconds(start);

        const double createOnce = CreateOnce(order, path, 1).seconds;

        state.SetIterationTime(createOnce);
        implodeTime += implodeOnce;
        createTime += createOnce;
        ratios.push_back(implodeOnce / createOnce);
    }
    const double bytes = double(order.bytes) * double(state.iterations());
    state.SetBytesProcessed(int64_t(bytes));
    state.counters["create_MB_per_s"] = bytes / createTime / 1e6;
    state.counters["implode_MB_per_s"] = bytes / implodeTime / 1e6;
    state.counters["ratio"] = implodeTime / createTime;
    std::sort(ratios.begin(), ratios.end());
    state.counters["ratio_median"] = ratios[ratios.size() / 2];
}

// Creating the package with chunks imploded on state.range(0) threads,
// against one thread, by turns in each iteration: how many times faster
// (the goal on 8 processors, taskset -c 0-7: 5 at least) and how many times
// the processor time (1.15 at most), and the most heap it held. Run it
// pinned to as many processors as threads, where no other load competes.
void BM_PkgCreateThreads(benchmark::State& state) {
    const Order order = OrderOf(50);
    const std::string path = CreatedPath();
    const unsigned threads = unsigned(state.range(0));
    std::vector<double> speedups, cpuRatios;
    double oneTime = 0, manyTime = 0;
    size_t peakHeap = 0;
    for (auto _ : state) {
        const Spent one = CreateOnce(order, path, 1);
        const Spent many = CreateOnce(order, path, threads);
        state.SetIterationTime(many.seconds);
        oneTime += one.seconds;
        manyTime += many.seconds;
        speedups.push_back(one.seconds / many.seconds);
        cpuRatios.push_back(many.processorSeconds / one.processorSeconds);
        peakHeap = std::max(peakHeap, many.peakHeap);
    }
    const double bytes = double(order.bytes) * double(state.iterations());
    state.SetBytesProcessed(int64_t(bytes));
    state.counters["one_thread_MB_per_s"] = bytes / oneTime / 1e6;
    std::sort(speedups.begin(), speedups.end());
    std::sort(cpuRatios.begin(), cpuRatios.end());
    state.counters["speedup_median"] = speedups[speedups.size() / 2];
    state.counters["cpu_ratio_median"] = cpuRatios[cpuRatios.size() / 2];
    state.counters["peak_heap_MB"] = double(peakHeap) / (1 << 20);
}

// Peak live heap while reading, above what was in use before: the same for
// packages of 5 and 50 MB when memory does not grow with the package.
void BM_ReadPeakHeap(benchmark::State& state) {
    static const Package p5 = MakePackage(5);
    const Package& p = state.range(0) == 5 ? p5 : Package50();
    Reading r;
    for (auto _ : state) r = ReadAll(p, true);
    state.counters["peak_heap_kb"] = double(r.peakHeap - r.heapAtStart) / 1024;
    state.counters["package_mb"] = double(p.bytes) / (1 << 20);
}

}  // namespace

BENCHMARK(BM_ExplodeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExplodeBufferOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PkgReadEntryData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PkgCreate)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PkgCreateThreads)
    ->Arg(8)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPeakHeap)->Arg(5)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
