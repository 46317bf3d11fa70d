// What the package tests share: a test host, packages put onto
// its disks, and entries read back through the library.
#ifndef TAV_TESTS_PACKAGE_FIXTURE_H
#define TAV_TESTS_PACKAGE_FIXTURE_H

#include "package/package.h"
#include "tests/support/test_host.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tavtest {

using Bytes = std::vector<uint8_t>;

// Bytes that implode well, and bytes that do not.
Bytes TextBytes(size_t n, uint32_t seed = 1);
Bytes NoiseBytes(size_t n, uint32_t seed = 1);

// A new directory of its own for a test's real files, in the system's place
// for temporary files, removed with all it holds when the test ends: the
// paths the library is given then have the same length wherever the tree
// is checked out (a full path holds 127 characters).
class ScratchDirectory {
public:
    explicit ScratchDirectory(const std::string& what);
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The disks of a test host's drives, put in as the package library asks for
// them.
struct SimulatedDisks {
    TestHost host;

    static constexpr const char* kFloppyPath = "A:\\DEMO.PKG";
    static constexpr const char* kFixedPath = "C:\\PKG\\DEMO.PKG";

    // Puts each volume on a disk of its own; the first goes into the drive.
    // The disks are kept in `disks` for the changing of disks.
    void PutVolumes(const std::string& path, const std::vector<Bytes>& volumes);
    std::vector<DiskPtr> disks;
    // Answers every "insert disk" question by putting in the disk asked for
    // (the next of `disks`, or a new one of `capacity` bytes when creating).
    // With retryWrites, OK also answers the write's Retry question that a
    // record meets when only part of it fits on a full disk.
    void ChangeDisksOnRequest(char drive, uint32_t capacity = UINT32_MAX);
    bool retryWrites = false;

    // The volume files of a path, in the order of the disks.
    std::vector<Bytes> VolumesOn(const std::string& path) const;
};

// The volumes of the package that `make` writes at kFloppyPath, through the
// test host it is given (one of its own), on disks of `capacity` bytes
// (one volume when the package fits): for tests that put a package made in
// memory on real disks.
std::vector<Bytes> VolumesMadeInMemory(
    uint32_t capacity, const std::function<void(PkgHost* host, const char* path)>& make);

// A volume file of `bytes`, open for reading through `host`, read in the
// steps the library takes: records, moves over data forward (past the
// buffer, within it, and short ones that the refill after a move reads
// through), back over a record, to a place, and reads longer than the
// buffer. Every read gives the file's bytes at the position the moves said,
// up to its end. For the hosts that read through a buffer of their own.
void ExpectReadsFollowEveryMove(PkgHost* host, PkgFile file, const Bytes& bytes);

class PackageTest : public ::testing::Test, public SimulatedDisks {
public:
    // One entry's data through PkgBeginEntry, PkgReadEntryData, PkgEndEntry;
    // false if any of them fails.
    static bool ReadWhole(PkgContext* c, uint32_t entryId, Bytes* data,
                          std::vector<size_t>* chunkLengths = nullptr);
};

}  // namespace tavtest

#endif  // TAV_TESTS_PACKAGE_FIXTURE_H
