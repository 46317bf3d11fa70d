// Reading every entry of a package of about 50 MB (the benchmark corpus,
// repeated) with PkgReadEntryData, against expanding the same chunks with the
// codec alone, in the same run. The package is made once with the library
// and kept beside the benchmark. Memory: the library's live heap while it
// reads, sampled in the data callback, for packages of 5 and 50 MB.
#include "dcl/dcl.h"
#include "package/package.h"
#include "platform/posix/posix_host.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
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
    static PkgScopedHost current(&host);
    return host;
}

struct Package {
    std::string path;
    uint32_t entries = 0;
    uint64_t bytes = 0;
};

// The corpus repeated until the package holds about `megabytes` MB.
Package MakePackage(unsigned megabytes) {
    Host();
    Package p;
    p.path = "package-bench-" + std::to_string(megabytes) + "mb.pkg";
    const std::vector<Bytes> corpus = CorpusFiles();
    std::vector<const Bytes*> order;
    uint64_t total = 0;
    while (total < uint64_t(megabytes) << 20)
        for (const Bytes& f : corpus) order.push_back(&f), total += f.size();
    p.entries = uint32_t(order.size());
    p.bytes = total;
    struct stat st;
    if (stat(p.path.c_str(), &st) == 0) return p;  // made by an earlier run
    const std::string building = p.path + ".part";
    PkgContext* c = PkgCreate(nullptr, building.c_str(), PKG_SIGNATURE1, PKG_SIGNATURE2, nullptr, 0);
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
    PkgContext* c = PkgOpen(nullptr, p.path.c_str(), PKG_SIGNATURE1, PKG_SIGNATURE2);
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
                chunks.imploded.back().insert(chunks.imploded.back().end(), &file[at], &file[at] + n);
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
BENCHMARK(BM_ReadPeakHeap)->Arg(5)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
