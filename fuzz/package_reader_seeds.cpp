// Makes the first corpus of package_reader_fuzz: packages that the library
// creates on the test host, of one and of several volumes, on removable and
// fixed drives, with stored, imploded and empty files, each input written to
// the directory given as its argument.
#include "fuzz/package_reader_input.h"
#include "tests/support/test_host.h"

#include <cstdio>
#include <string>

namespace {

using fuzzinput::Bytes;

// Picks words by a linear congruential generator, so the same `n` and `seed` give the same bytes.
// Seed 1 steps to 1103527590, whose upper half 16838 leaves 3 modulo 5: the text starts with "the
// ". The last word is cut so that exactly `n` bytes come out.
Bytes Text(size_t n, uint32_t seed) {
    static const char* const words[] = {"disk ", "volume ", "chunk ", "the ", "\r\n"};
    Bytes out;
    while (out.size() < n) {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after a few steps, hence the shift.
        for (const char* w = words[(seed >> 16) % 5]; *w && out.size() < n; ++w)
            out.push_back(uint8_t(*w));
    }
    return out;
}

// The volumes of a package of `sizes` files on disks of `capacity` bytes.
std::vector<Bytes> Package(const std::vector<size_t>& sizes, uint32_t capacity, bool compressed) {
    tavtest::TestHost host;
    std::vector<tavtest::DiskPtr> disks = {tavtest::TestHost::NewDisk(capacity)};
    host.Insert('A', disks[0]);
    // Disks are added as they are asked for, so `disks` ends up in volume order. The lambda holds
    // it by reference.
    host.fallback = [&](const tavtest::Message& m) {
        if (m.kind == PKG_MSG_RETRY && m.op == PKG_OP_WRITE) return int(PKG_IDOK);
        if (m.kind != PKG_MSG_INSERT_DISK) return tavtest::TestHost::DefaultAnswer(m);
        while (disks.size() < m.disk) disks.push_back(tavtest::TestHost::NewDisk(capacity));
        // Disk numbers count from 1, indexes from 0.
        host.Insert('A', disks[m.disk - 1]);
        return int(PKG_IDOK);
    };
    std::vector<PkgFileItem> items;
    for (size_t i = 0; i < sizes.size(); ++i) {
        PkgFileItem item = {};
        std::snprintf(item.name, sizeof item.name, "F%zu.TXT", i + 1);
        item.size = uint32_t(sizes[i]);
        items.push_back(item);
    }
    // The sizes listed here must match the data added below, which `Text` makes to the same
    // lengths.
    const std::vector<uint8_t> list = PkgEncodeFileList(items);
    PkgContext* c =
        PkgCreate(&host, nullptr, "A:\\DEMO.PKG", PKG_SIGNATURE1, PKG_SIGNATURE2, nullptr, 0);
    bool ok = c != nullptr &&
              PkgAddEntry(c, PKG_FILE_LIST_ENTRY, compressed, list.data(), uint32_t(list.size()));
    for (size_t i = 0; ok && i < sizes.size(); ++i) {
        const Bytes data = Text(sizes[i], uint32_t(i + 1));
        ok = PkgAddEntry(c, PkgFileEntryId(uint32_t(i)), compressed, data.data(),
                         uint32_t(data.size()));
    }
    // `PkgClose` stands first so that a failed add does not skip it.
    ok = PkgClose(c) && ok;
    std::vector<Bytes> volumes;
    // After a failure nothing is collected, and `main` takes the empty result as an error.
    for (const auto& d : disks)
        if (ok && d->files.count("\\DEMO.PKG")) volumes.push_back(d->files["\\DEMO.PKG"].data);
    return volumes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: package_reader_seeds DIRECTORY\n");
        return 2;
    }
    struct Seed {
        std::vector<size_t> sizes;
        uint32_t capacity;
        bool compressed;
        uint8_t readMask;
    };
    // Bit i of the mask reads file i: 0x05 reads the first and third files and skips the empty one
    // between. The last seed stores 12000 bytes on disks of 5000, so it needs at least three
    // volumes.
    const Seed seeds[] = {
        {{0, 10, 300}, UINT32_MAX, true, 0xFF},     {{40000, 5}, UINT32_MAX, true, 0x02},
        {{3000, 0, 9000}, UINT32_MAX, false, 0x05}, {{20000, 20000, 100}, 12000, true, 0xFF},
        {{5000, 5000, 2000}, 5000, false, 0x06},
    };
    int n = 0;
    for (const Seed& s : seeds) {
        for (const bool removable : {true, false}) {
            // `answers` stays 0, so each disk question gets the disk asked for.
            fuzzinput::ReaderInput in;
            in.volumes = Package(s.sizes, s.capacity, s.compressed);
            // `Encode` keeps the volume count less one in two bits: five volumes would give 4 << 1
            // = 8, the salvage bit, and none would wrap around.
            if (in.volumes.empty() || in.volumes.size() > fuzzinput::kMostVolumes) {
                std::fprintf(stderr, "package_reader_seeds: seed %d not made (%zu volumes)\n", n,
                             in.volumes.size());
                return 1;
            }
            in.removable = removable;
            // The packages on removable disks are read salvaging.
            in.salvage = removable;
            in.readMask = s.readMask;
            const Bytes bytes = fuzzinput::Encode(in);
            const std::string path = std::string(argv[1]) + "/seed-" + std::to_string(++n);
            std::FILE* f = std::fopen(path.c_str(), "wb");
            if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
                return 1;
            std::fclose(f);
        }
    }
    return 0;
}
