// tavpkg mount: a package as a read-only file system. The files mounted are
// those that extract writes, byte for byte and date for date, read at any
// offset by several readers at once; nothing can be written; a package on
// several floppy images mounts whole; a missing disk stops the mount but
// with --salvage; a busy mount is not unmounted, and says so; SIGTERM
// unmounts; a volume cut short gives I/O errors on what it held. The tests
// skip, saying why, where /dev/fuse cannot be opened (no FUSE, or not
// allowed), and unmount whatever they mounted, failing or not.
#include "tests/cli/harness.h"
#include "tests/support/floppy_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tavtest {
namespace {

// Four files over volumes of 20000 bytes: text over several chunks, bytes
// that are stored, an empty file, a short text.
const std::vector<ListedFile> kFiles = {{"NOTES.TXT", 0x5A21, 0x6C8E, 100000},
                                        {"DATA.BIN", 0x4B3C, 0x0001, 40000},
                                        {"EMPTY", 0x5A21, 0x6C8E, 0},
                                        {"README", 0x3021, 0x0000, 5000}};
std::vector<std::string> Contents() {
    return {SampleText(100000, 1), BinaryBytes(40000, 2), "", SampleText(5000, 3)};
}

class MountTest : public CliTest {
protected:
    void SetUp() override {
        const int fuse = ::open("/dev/fuse", O_RDWR);
        if (fuse == -1) GTEST_SKIP() << "/dev/fuse cannot be opened: " << std::strerror(errno);
        ::close(fuse);
        CliTest::SetUp();
    }
    void TearDown() override {
        // Whatever the test came to, nothing stays mounted in its directory.
        for (const std::string& mountpoint : mounted) ::umount2(mountpoint.c_str(), MNT_DETACH);
        if (!dir.empty()) CliTest::TearDown();
    }
    // A directory to mount on, unmounted at the end.
    std::string MountPoint(const std::string& name = "mnt") {
        const std::string path = Path(name);
        ::mkdir(path.c_str(), 0755);
        mounted.push_back(path);
        return path;
    }
    std::vector<std::string> PutPackage(WriterOptions options = {}) {
        options.volumeSize = 20000;
        return PutVolumes("demo.pkg", Package(kFiles, Contents(), options));
    }
    // tavpkg mount VOLUMES... MOUNTPOINT OPTIONS...
    RunResult RunMount(const std::vector<std::string>& volumes, const std::string& mountpoint,
                       const std::vector<std::string>& options = {}) {
        std::vector<std::string> args = {"mount"};
        args.insert(args.end(), volumes.begin(), volumes.end());
        args.push_back(mountpoint);
        args.insert(args.end(), options.begin(), options.end());
        return Run(args);
    }
    std::vector<std::string> mounted;
};

bool IsMounted(const std::string& mountpoint) {
    const std::string mounts = ReadFile("/proc/self/mounts");
    return mounts.find(" " + mountpoint + " fuse.tavpkg ") != std::string::npos;
}

time_t ModifiedTime(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_mtime : -1;
}

TEST_F(MountTest, TheMountedFilesAreThoseExtractWritesByteForByteAndDateForDate) {
    std::vector<std::string> args = PutPackage();
    ASSERT_GE(args.size(), 3u);
    const std::string mnt = MountPoint();
    const RunResult m = RunMount(args, mnt);
    ASSERT_EQ(0, m.status) << m.err;
    ASSERT_TRUE(IsMounted(mnt));
    std::vector<std::string> extract = {"extract"};
    extract.insert(extract.end(), args.begin(), args.end());
    extract.insert(extract.end(), {"-C", "out", "--yes", "-q"});
    ASSERT_EQ(0, Run(extract).status);
    std::vector<std::string> names;
    for (const ListedFile& f : kFiles) names.push_back(f.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, Entries(mnt));
    for (const ListedFile& f : kFiles) {
        SCOPED_TRACE(f.name);
        const std::string shown = mnt + "/" + f.name, extracted = Path("out/") + f.name;
        EXPECT_EQ(0, RunTool({"cmp", shown, extracted}, dir).status);
        EXPECT_EQ(ModifiedTime(extracted), ModifiedTime(shown));
    }
    // The root has the time of the newest file.
    time_t newest = 0;
    for (const ListedFile& f : kFiles) newest = std::max(newest, ModifiedTime(mnt + "/" + f.name));
    EXPECT_EQ(newest, ModifiedTime(mnt));
    // The mount's file system is named for the package.
    EXPECT_NE(std::string::npos, ReadFile("/proc/self/mounts").find("demo.pkg " + mnt + " "));
    ASSERT_EQ(0, Run({"unmount", mnt}).status);
    EXPECT_FALSE(IsMounted(mnt));
}

TEST_F(MountTest, ReadsAtAnyOffsetBySeveralReadersAtOnceGiveTheFilesBytes) {
    const std::string mnt = MountPoint();
    ASSERT_EQ(0, RunMount(PutPackage(), mnt).status);
    const std::vector<std::string> contents = Contents();
    const auto reader = [&](unsigned seed) {
        std::mt19937 random(seed);
        for (int i = 0; i < 150; ++i) {
            const size_t k = random() % kFiles.size();
            const std::string& data = contents[k];
            const int fd = ::open((mnt + "/" + kFiles[k].name).c_str(), O_RDONLY);
            ASSERT_NE(-1, fd);
            const size_t offset = random() % (data.size() + 100);
            std::string got(random() % 50000, '\0');
            const ssize_t n = ::pread(fd, &got[0], got.size(), off_t(offset));
            ::close(fd);
            const std::string expected =
                offset < data.size() ? data.substr(offset, got.size()) : "";
            ASSERT_EQ(ssize_t(expected.size()), n) << kFiles[k].name << " at " << offset;
            ASSERT_EQ(expected, got.substr(0, size_t(n))) << kFiles[k].name << " at " << offset;
        }
    };
    std::vector<std::thread> readers;
    for (unsigned t = 0; t < 4; ++t) readers.emplace_back(reader, t + 1);
    for (std::thread& r : readers) r.join();
}

TEST_F(MountTest, NothingCanBeWritten) {
    const std::string mnt = MountPoint();
    ASSERT_EQ(0, RunMount(PutPackage(), mnt).status);
    const std::string file = mnt + "/README";
    struct Attempt {
        const char* what;
        std::function<int()> act;
    };
    const Attempt attempts[] = {
        {"open for writing", [&] { return ::open(file.c_str(), O_WRONLY); }},
        {"create", [&] { return ::open((mnt + "/NEW").c_str(), O_CREAT | O_WRONLY, 0644); }},
        {"remove", [&] { return ::unlink(file.c_str()); }},
        {"rename", [&] { return ::rename(file.c_str(), (mnt + "/OTHER").c_str()); }},
        {"make a directory", [&] { return ::mkdir((mnt + "/D").c_str(), 0755); }},
        {"truncate", [&] { return ::truncate(file.c_str(), 0); }},
    };
    for (const Attempt& a : attempts) {
        errno = 0;
        EXPECT_EQ(-1, a.act()) << a.what;
        EXPECT_EQ(EROFS, errno) << a.what;
    }
    EXPECT_EQ(Contents()[3], ReadFile(file));
}

TEST_F(MountTest, NamesThatExtractRefusesAreNotShownAndSaidOnce) {
    PutVolumes("demo.pkg", Package({{"mixed", 0x5A21, 0, 3},
                                    {"BAD|NAME", 0x5A21, 0, 3},
                                    {"MIXED", 0x5A21, 0, 3},
                                    {"GOOD.TXT", 0x5A21, 0, 3}},
                                   {"one", "two", "six", "ten"}));
    const std::string mnt = MountPoint();
    const RunResult r = RunMount({"demo.pkg"}, mnt, {"--lowercase"});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ((std::vector<std::string>{"good.txt", "mixed"}), Entries(mnt));
    EXPECT_EQ("one", ReadFile(mnt + "/mixed"));
    // Each refused once, when mounted.
    for (const char* said : {"BAD|NAME is not shown", "MIXED is not shown"}) {
        const size_t at = r.err.find(said);
        EXPECT_NE(std::string::npos, at) << r.err;
        EXPECT_EQ(std::string::npos, r.err.find(said, at + 1)) << r.err;
    }
}

TEST_F(MountTest, APackageOnSeveralFloppyImagesMountsWhole) {
    const std::vector<Bytes> volumes = [&] {
        WriterOptions o;
        o.volumeSize = 20000;
        return Package(kFiles, Contents(), o);
    }();
    std::vector<std::string> images;
    for (size_t k = 0; k < volumes.size(); ++k) {
        images.push_back("d" + std::to_string(k + 1) + ".img");
        WriteFile(Path(images.back()), FloppyImage("DEMO    PKG", AsString(volumes[k])));
    }
    const std::string mnt = MountPoint();
    ASSERT_EQ(0, RunMount(images, mnt).status);
    const std::vector<std::string> contents = Contents();
    for (size_t k = 0; k < kFiles.size(); ++k)
        EXPECT_EQ(contents[k], ReadFile(mnt + "/" + kFiles[k].name)) << kFiles[k].name;
}

TEST_F(MountTest, AMissingDiskStopsTheMountButWithSalvage) {
    std::vector<std::string> volumes = PutPackage();
    ASSERT_GE(volumes.size(), 3u);
    volumes = MoveApart(volumes);
    // The second disk is not there: DATA.BIN lies on it.
    std::vector<std::string> given = {volumes[0]};
    given.insert(given.end(), volumes.begin() + 2, volumes.end());
    const std::string mnt = MountPoint();
    const RunResult without = RunMount(given, mnt);
    EXPECT_EQ(1, without.status);
    EXPECT_NE(std::string::npos, without.err.find("--salvage mounts")) << without.err;
    EXPECT_FALSE(IsMounted(mnt));

    const RunResult with = RunMount(given, mnt, {"--salvage"});
    ASSERT_EQ(0, with.status) << with.err;
    // What extract --salvage writes: the whole files, and the partial ones
    // as NAME.partial.
    std::vector<std::string> extract = {"extract", "--salvage", "-C", "out", "--yes", "-q"};
    extract.insert(extract.end(), given.begin(), given.end());
    Run(extract);
    const std::vector<std::string> written = Entries(Path("out"));
    EXPECT_GE(written.size(), 2u);
    EXPECT_EQ(written, Entries(mnt)) << with.err;
    for (const std::string& name : written)
        EXPECT_EQ(0, RunTool({"cmp", mnt + "/" + name, "out/" + name}, dir).status) << name;
    EXPECT_NE(std::string::npos, with.err.find("DATA.BIN is not shown: nothing of it could be had"))
        << with.err;
}

TEST_F(MountTest, ABusyMountIsNotUnmountedAndSaysSo) {
    const std::string mnt = MountPoint();
    ASSERT_EQ(0, RunMount(PutPackage(), mnt).status);
    const int fd = ::open((mnt + "/NOTES.TXT").c_str(), O_RDONLY);
    ASSERT_NE(-1, fd);
    const RunResult busy = Run({"unmount", mnt});
    EXPECT_EQ(1, busy.status);
    EXPECT_NE(std::string::npos, busy.err.find("is busy")) << busy.err;
    EXPECT_TRUE(IsMounted(mnt));
    char first[5] = {};
    EXPECT_EQ(4, ::read(fd, first, 4)) << "the open file is still served";
    ::close(fd);
    EXPECT_EQ(0, Run({"unmount", mnt}).status);
    EXPECT_FALSE(IsMounted(mnt));
    EXPECT_TRUE(Entries(mnt).empty());
}

TEST_F(MountTest, SigtermUnmountsAMountInTheForeground) {
    std::vector<std::string> args = PutPackage();
    const std::string mnt = MountPoint();
    args.insert(args.begin(), "mount");
    args.insert(args.end(), {mnt, "-f"});
    bool wasMounted = false;
    const RunResult r = RunOnTerminal(
        args, dir, {{"until unmounted", "", [&] { wasMounted = IsMounted(mnt); }, SIGTERM}});
    EXPECT_TRUE(wasMounted) << r.out;
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_FALSE(IsMounted(mnt));
}

TEST_F(MountTest, AVolumeCutShortGivesIoErrorsOnWhatItHeld) {
    // 300000 bytes that are stored, far more than a volume file's read
    // buffer holds.
    const std::string big = BinaryBytes(300000, 4);
    PutVolumes("demo.pkg", Package({{"BIG.BIN", 0x5A21, 0, 300000}}, {big}));
    const std::string mnt = MountPoint();
    ASSERT_EQ(0, RunMount({"demo.pkg"}, mnt).status);
    // The volume loses its second half (an image deleted, a stick pulled):
    // a read of what it held fails, the part still there is read.
    ASSERT_EQ(0, ::truncate(Path("demo.pkg").c_str(), 150000));
    const int fd = ::open((mnt + "/BIG.BIN").c_str(), O_RDONLY);
    ASSERT_NE(-1, fd);
    std::string got(4096, '\0');
    errno = 0;
    EXPECT_EQ(-1, ::pread(fd, &got[0], got.size(), 200000));
    EXPECT_EQ(EIO, errno);
    EXPECT_EQ(4096, ::pread(fd, &got[0], got.size(), 50000));
    EXPECT_EQ(big.substr(50000, 4096), got);
    ::close(fd);
    EXPECT_TRUE(IsMounted(mnt));
}

}  // namespace
}  // namespace tavtest
