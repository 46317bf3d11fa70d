// The volume set read with nobody to ask: the volume files and floppy images
// given in any order, each placed by its header; the disks not given found
// beside the one before; a disk that is missing ends the reading with its
// number, never a question that waits; what the set says reaches the host.
#include "package/hosts/system_host.h"
#include "tests/package/fixture.h"
#include "tests/support/floppy_writer.h"
#include "tests/support/test_writer.h"
#include "volumes/volumes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tavtest {
namespace {

namespace fs = std::filesystem;

// What the host was told, answered as nobody there answers it.
struct Heard {
    std::vector<PkgMessageInfo> messages;
    std::vector<std::string> texts;
    std::unique_ptr<PkgHost> Host() {
        return MakeSystemHost(
            [this](const PkgMessageInfo& m, const char* text, const char*, unsigned style) {
                messages.push_back(m);
                texts.push_back(text);
                return PkgUnansweredMessage(m, style);
            });
    }
    bool Asked(PkgMessageKind kind) const {
        for (const PkgMessageInfo& m : messages)
            if (m.kind == kind) return true;
        return false;
    }
};

TEST(VolumeSetTest, VolumesGivenInAnyOrderAreReadWithNobodyAsked) {
    const struct {
        const char* name;
        std::vector<std::string> files;  // where each volume goes ("" for none)
        std::vector<int> given;          // which of them are given, in order
        bool opens;
        unsigned missing;  // the disk the reading lacked
        const char* told;  // a text the host was told ("" for none)
    } cases[] = {
        {"files apart, last first", {"a/DEMO.PKG", "b/X.PKG", "c/Y"}, {2, 0, 1}, true, 0, ""},
        {"images and a file", {"a/one.img", "b/DEMO.PKG", "c/3.vfd"}, {1, 2, 0}, true, 0, ""},
        {"the rest found beside", {"disk1/D.PKG", "disk2/D.PKG", "disk3/D.PKG"}, {0}, true, 0, ""},
        {"a disk missing", {"a/DEMO.PKG", "", "c/DEMO.PKG"}, {2, 0}, true, 2, ""},
        {"disk 1 not given",
         {"a/DEMO.PKG", "b/DEMO.PKG", "c/DEMO.PKG"},
         {2, 1},
         false,
         0,
         "no volume file of disk #1 is given"},
        {"a disk given twice",
         {"a/DEMO.PKG", "b/DEMO.PKG", "c/DEMO.PKG"},
         {0, 1, 1},
         false,
         0,
         "are both disk #2 of a package"},
    };
    WriterOptions o;
    o.volumeSize = 9000;
    TestWriter w(o);
    const Bytes data = NoiseBytes(20000, 7);
    w.AddEntry(1, true, data);
    const std::vector<Bytes> volumes = w.Volumes();
    ASSERT_EQ(3u, volumes.size());
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const ScratchDirectory scratch("volume-set");
        const fs::path dir = scratch.path();
        for (size_t v = 0; v < volumes.size(); ++v) {
            if (k.files[v].empty()) continue;
            const fs::path file = dir / k.files[v];
            fs::create_directories(file.parent_path());
            const std::string bytes(volumes[v].begin(), volumes[v].end());
            const std::string ext = file.extension().string();
            std::ofstream(file, std::ios::binary)
                << (ext == ".img" || ext == ".vfd" ? FloppyImage("DEMO    PKG", bytes) : bytes);
        }
        std::vector<std::string> given;
        for (int i : k.given) given.push_back((dir / k.files[size_t(i)]).string());
        Heard heard;
        VolumeSet set(heard.Host());
        ASSERT_EQ(k.opens, set.Open(given));
        if (k.opens) {
            Bytes read;
            EXPECT_EQ(k.missing == 0, PackageTest::ReadWhole(set.context(), 1, &read));
            if (k.missing == 0) {
                EXPECT_EQ(data, read);
            }
        }
        EXPECT_EQ(k.missing, set.missingDisk());
        // A disk is asked for only when it is missing, and then once.
        EXPECT_EQ(k.missing != 0, heard.Asked(PKG_MSG_INSERT_DISK));
        EXPECT_FALSE(heard.Asked(PKG_MSG_RETRY));
        bool toldIt = *k.told == '\0';
        for (const std::string& t : heard.texts) toldIt |= t.find(k.told) != std::string::npos;
        EXPECT_TRUE(toldIt) << k.told;
    }
}

// The system host made with no answer answers as nobody there does: the
// question whether to give up after a disk nobody gives is Yes, so that the
// reading ends with the disk's number rather than asking for it for ever.
TEST(VolumeSetTest, WithNoAnswerAMissingDiskEndsTheReading) {
    WriterOptions o;
    o.volumeSize = 9000;
    TestWriter w(o);
    w.AddEntry(1, true, NoiseBytes(20000, 8));
    const std::vector<Bytes> volumes = w.Volumes();
    ASSERT_EQ(3u, volumes.size());
    const ScratchDirectory scratch("volume-set-quiet");
    const std::string first = (fs::path(scratch.path()) / "DEMO.PKG").string();
    std::ofstream(first, std::ios::binary)
        .write(reinterpret_cast<const char*>(volumes[0].data()),
               std::streamsize(volumes[0].size()));
    VolumeSet set(MakeSystemHost());
    ASSERT_TRUE(set.Open({first}));
    Bytes read;
    EXPECT_FALSE(PackageTest::ReadWhole(set.context(), 1, &read));
    EXPECT_EQ(2u, set.missingDisk());
}

}  // namespace
}  // namespace tavtest
