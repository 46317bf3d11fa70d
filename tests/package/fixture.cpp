/*
 * Makes repeatable test bytes and runs a test host's drives as a pile of disks that can be changed
 * on request. Volumes go out to `disks`, the host's fallback picks from that same vector when the
 * library asks for a disk, and the volumes written are gathered from it again in order. Entries
 * come back through a callback that appends to the caller's vector.
 */
#include "tests/package/fixture.h"

namespace tavtest {

Bytes TextBytes(size_t n, uint32_t seed) {
    static const char* const words[] = {"package ", "volume ", "disk ", "entry ", "chunk ",
                                        "the ",     "of ",     "and ",  "Tavrin ", "\r\n"};
    Bytes out;
    uint32_t x = seed;
    while (out.size() < n) {
        x = x * 1103515245u + 12345u;
        // The upper half picks the word, as the low bits of such a generator repeat after a few
        // steps.
        const char* w = words[(x >> 16) % 10];
        while (*w && out.size() < n) out.push_back(uint8_t(*w++));
    }
    return out;
}

Bytes NoiseBytes(size_t n, uint32_t seed) {
    Bytes out(n);
    // Seed 0 starts at 1, not at 0, from which the shifts below would give only zeros.
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = uint8_t(x);
    }
    return out;
}

// Drops the drive: A:\DEMO.PKG is kept as \DEMO.PKG, whichever drive holds the disk.
static std::string NameOnDisk(const std::string& path) { return path.substr(2); }

void SimulatedDisks::PutVolumes(const std::string& path, const std::vector<Bytes>& volumes) {
    for (const Bytes& v : volumes) {
        DiskPtr disk = TestHost::NewDisk();
        disk->files[NameOnDisk(path)].data = v;
        disks.push_back(disk);
    }
    // The front disk goes in, so a second call needs `disks` cleared first.
    host.Insert(path[0], disks.front());
}

void SimulatedDisks::ChangeDisksOnRequest(char drive, uint32_t capacity) {
    host.fallback = [this, drive, capacity](const Message& m) {
        if (m.kind == PKG_MSG_RETRY && m.op == PKG_OP_WRITE && retryWrites) return PKG_IDOK;
        if (m.kind != PKG_MSG_INSERT_DISK) return TestHost::DefaultAnswer(m);
        const size_t wanted = m.disk;
        while (disks.size() < wanted) disks.push_back(TestHost::NewDisk(capacity));
        // Disks count from 1: asked for disk 3 with one at hand, two are made and disks[2] goes
        // in.
        host.Insert(drive, disks[wanted - 1]);
        return PKG_IDOK;
    };
}

std::vector<Bytes> SimulatedDisks::VolumesOn(const std::string& path) const {
    std::vector<Bytes> volumes;
    for (const DiskPtr& d : disks) {
        auto it = d->files.find(NameOnDisk(path));
        if (it != d->files.end()) volumes.push_back(it->second.data);
    }
    return volumes;
}

std::vector<Bytes> VolumesMadeInMemory(uint32_t capacity,
                                       const std::function<void(const char* path)>& make) {
    SimulatedDisks memory;
    PkgScopedHost current(&memory.host);
    memory.disks.push_back(TestHost::NewDisk(capacity));
    memory.host.Insert(SimulatedDisks::kFloppyPath[0], memory.disks[0]);
    memory.retryWrites = true;
    memory.ChangeDisksOnRequest(SimulatedDisks::kFloppyPath[0], capacity);
    make(SimulatedDisks::kFloppyPath);
    return memory.VolumesOn(SimulatedDisks::kFloppyPath);
}

namespace {
struct Sink {
    Bytes* data;
    std::vector<size_t>* lengths;
};
int Collect(void* app, const char* data, unsigned length) {
    auto* sink = static_cast<Sink*>(app);
    sink->data->insert(sink->data->end(), data, data + length);
    if (sink->lengths) sink->lengths->push_back(length);
    return int(length);
}
}  // namespace

bool PackageTest::ReadWhole(PkgContext* c, uint32_t entryId, Bytes* data,
                            std::vector<size_t>* chunkLengths) {
    data->clear();
    Sink sink{data, chunkLengths};
    // Stops at the first failure, leaving in `data` what had arrived by then.
    return PkgBeginEntry(c, entryId, 1) && PkgReadEntryData(c, Collect, &sink) && PkgEndEntry(c);
}

}  // namespace tavtest
