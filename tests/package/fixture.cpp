/*
 * Makes repeatable test data, plays the user who changes disks, and reads packages back for
 * comparison. The list of disks is the shared state: a test or PutVolumes fills it, the answer set
 * by ChangeDisksOnRequest puts them in by number and adds new ones, and VolumesOn collects the
 * files in the same order. That answer has to be set before a package call that may ask for a
 * disk. VolumesMadeInMemory runs this whole path for one package on a host of its own. Entries
 * come back through a collecting callback, and a host's reads are checked against a position
 * counted alongside.
 */
#include "tests/package/fixture.h"

#include <algorithm>
#include <filesystem>
#include <random>
#include <iterator>

namespace tavtest {

ScratchDirectory::ScratchDirectory(const std::string& what) {
    namespace fs = std::filesystem;
    std::random_device random;
    for (;;) {
        const fs::path dir =
            fs::temp_directory_path() / ("tavtest-" + what + "-" + std::to_string(random()));
        // create_directory gives false when the name is already taken, so another number is tried
        // and no directory is shared; real errors throw and end the loop.
        if (fs::create_directory(dir)) {
            path_ = dir.string();
            return;
        }
    }
}

ScratchDirectory::~ScratchDirectory() {
    // The error code keeps remove_all from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

Bytes TextBytes(size_t n, uint32_t seed) {
    static const char* const words[] = {"package ", "volume ", "disk ", "entry ",  "chunk ",
                                        "the ",     "of ",     "and ",  "Tavrin ", "\r\n"};
    Bytes out;
    uint32_t x = seed;
    while (out.size() < n) {
        x = x * 1103515245u + 12345u;
        // The upper bits choose the word, since the low bits of such a generator repeat quickly.
        // The last word is cut at n.
        const char* w = words[(x >> 16) % 10];
        while (*w && out.size() < n) out.push_back(uint8_t(*w++));
    }
    return out;
}

Bytes NoiseBytes(size_t n, uint32_t seed) {
    Bytes out(n);
    // The + 1 keeps seed 0 from giving the state 0, which the shifts below could never leave.
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = uint8_t(x);
    }
    return out;
}

static std::string NameOnDisk(const std::string& path) { return path.substr(2); }

void SimulatedDisks::PutVolumes(const std::string& path, const std::vector<Bytes>& volumes) {
    for (const Bytes& v : volumes) {
        DiskPtr disk = TestHost::NewDisk();
        disk->files[NameOnDisk(path)].data = v;
        disks.push_back(disk);
    }
    // There must be at least one volume, and disks has to be empty beforehand, or an older disk
    // would go in here.
    host.Insert(path[0], disks.front());
}

void SimulatedDisks::ChangeDisksOnRequest(char drive, uint32_t capacity) {
    host.fallback = [this, drive, capacity](const Message& m) {
        if (m.kind == PKG_MSG_RETRY && m.op == PKG_OP_WRITE && retryWrites) return PKG_IDOK;
        if (m.kind != PKG_MSG_INSERT_DISK) return TestHost::DefaultAnswer(m);
        // Disks are counted from 1. Asked for disk 2 with one in the list, this makes one more and
        // puts in disks[1].
        const size_t wanted = m.disk;
        while (disks.size() < wanted) disks.push_back(TestHost::NewDisk(capacity));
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

std::vector<Bytes> VolumesMadeInMemory(
    uint32_t capacity, const std::function<void(PkgHost* host, const char* path)>& make) {
    SimulatedDisks memory;
    memory.disks.push_back(TestHost::NewDisk(capacity));
    memory.host.Insert(SimulatedDisks::kFloppyPath[0], memory.disks[0]);
    memory.retryWrites = true;
    memory.ChangeDisksOnRequest(SimulatedDisks::kFloppyPath[0], capacity);
    make(&memory.host, SimulatedDisks::kFloppyPath);
    // Copied out before memory goes away, so make must have finished with the host by now.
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
    // The calls stop at the first failure, and *data may then hold part of the entry.
    return PkgBeginEntry(c, entryId, 1) && PkgReadEntryData(c, Collect, &sink) && PkgEndEntry(c);
}

void ExpectReadsFollowEveryMove(PkgHost* host, PkgFile file, const Bytes& bytes) {
    struct Step {
        int32_t move;  // before the read: from here, or with `absolute` from the start
        bool absolute;
        uint32_t read;
    };
    const Step steps[] = {
        {0, false, 28},     {0, false, 24},      {5000, false, 28},  // within the buffer
        {70000, false, 28}, {0, false, 100},     {400, false, 28},  // past it, then just past the refill
        {1000, false, 28},  {0, false, 24},      {900, false, 28},  // short moves, read through
        {-24, false, 24},   {-600, false, 600},  {0, false, 70000},  // back, and longer than the buffer
        {0, false, 28},     {200000, true, 512}, {1000, true, 28},  {299990, true, 28},
        {0, false, 28},     {400000, true, 28},  // the end, and past it
    };
    int64_t at = 0;
    std::vector<uint8_t> got(70000);
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        const Step& s = steps[i];
        // A step without a move does no Seek at all, so its read directly follows the one before.
        if (s.move != 0 || s.absolute) {
            at = (s.absolute ? 0 : at) + s.move;
            EXPECT_EQ(at, host->Seek(file, s.move, s.absolute ? PKG_SEEK_SET : PKG_SEEK_CUR));
        }
        const int64_t left = std::max<int64_t>(0, int64_t(bytes.size()) - at);
        const int32_t expected = int32_t(std::min<int64_t>(s.read, left));
        ASSERT_EQ(expected, host->Read(file, got.data(), s.read));
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + expected, bytes.begin() + at));
        at += expected;
        // A host that reads ahead must report the end of the bytes it gave, not the end of its
        // buffer.
        EXPECT_EQ(at, host->Seek(file, 0, PKG_SEEK_CUR));
    }
}

}  // namespace tavtest
