// The random reader over packages of the independent writer on simulated
// volume files: every byte read at any offset is the file's own, a read
// expands only the chunks that hold it, several readers at once get the
// same bytes, also reading in order while the chunks after are read ahead,
// a chunk of another length than the entry's chunk size is
// found and the file's layout learnt, salvaging keeps what is good of a
// file on a missing disk, and a volume cut short after the indexing gives a
// failed read, never other bytes.
#include "engine/random_read.h"

#include "package/hosts/posix/posix_host.h"
#include "tests/package/fixture.h"
#include "tests/support/test_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace tavtest {
namespace {

// Five files over volumes of 30000 bytes in pieces of at most 7000 bytes, so
// that chunks lie on two volumes: text that implodes, noise that is stored,
// an empty file, one of 130000 bytes.
std::vector<Bytes> Files() {
    return {TextBytes(40000), NoiseBytes(30000, 2), Bytes(), TextBytes(130000, 3),
            TextBytes(5000, 5)};
}

std::vector<Bytes> Volumes(const std::vector<Bytes>& files, uint32_t chunkSize = 16384) {
    WriterOptions o;
    o.volumeSize = 30000;
    o.pieceSize = 7000;
    o.chunkSize = chunkSize;
    TestWriter w(o);
    std::vector<ListedFile> listed;
    for (const Bytes& f : files) listed.push_back({"F", 0, 0, uint32_t(f.size())});
    w.AddEntry(1, true, MakeFileList(listed));
    for (uint32_t i = 0; i < files.size(); ++i) w.AddEntry(PkgFileEntryId(i), true, files[i]);
    return w.Volumes();
}

// Chunks of 10000 bytes under entry headers that say 16384.
std::vector<Bytes> ShortChunkVolumes(const std::vector<Bytes>& files) {
    std::vector<Bytes> volumes = Volumes(files, 10000);
    for (uint32_t i = 0; i < files.size(); ++i) {
        size_t volume, offset;
        EXPECT_TRUE(FindRecord(volumes, 2, PkgFileEntryId(i), 0, &volume, &offset));
        volumes[volume][offset + 18] = 0x00;
        volumes[volume][offset + 19] = 0x40;
    }
    return volumes;
}

class RandomReadTest : public ::testing::Test {
protected:
    // The volume files beside each other on a drive where no disk is
    // changed, as the reader finds them: the package and demo.2, demo.3, ...
    std::string VolumePath(size_t k) const {
        return scratch.path() + (k == 0 ? "/demo.pkg" : "/demo." + std::to_string(k + 1));
    }
    // Puts the volumes beside each other but those missing.
    void PutBeside(const std::vector<Bytes>& volumes, std::vector<size_t> missing = {}) {
        for (size_t k = 0; k < volumes.size(); ++k) {
            std::remove(VolumePath(k).c_str());
            if (std::find(missing.begin(), missing.end(), k) != missing.end()) continue;
            std::FILE* f = std::fopen(VolumePath(k).c_str(), "wb");
            ASSERT_NE(nullptr, f);
            ASSERT_EQ(volumes[k].size(), std::fwrite(volumes[k].data(), 1, volumes[k].size(), f));
            std::fclose(f);
        }
    }
    // Opens the package and indexes it.
    bool Index(bool salvage = false) {
        context = PkgOpen(&host, nullptr, VolumePath(0).c_str(), 1992, 0);
        if (context == nullptr) return false;
        uint32_t length = 0;
        void* list = PkgReadEntry(context, 1, &length);
        std::vector<PkgFileItem> items;
        EXPECT_TRUE(PkgDecodeFileList(list, length, &items));
        PkgFreeBlock(list);
        PkgSetSalvage(context, salvage);
        return reader->Index(context, items);
    }
    void TearDown() override {
        reader.reset();
        PkgClose(context);
        context = nullptr;
    }
    // Every read of the table at its offset and length gives the file's bytes.
    void ExpectReads(uint32_t file, const Bytes& data, unsigned seed, int reads) {
        std::mt19937 random(seed);
        for (int i = 0; i < reads; ++i) {
            const size_t offset = random() % (data.size() + 10);
            const size_t length = random() % 80000;
            Bytes got(length);
            const int64_t n = reader->ReadAt(file, offset, got.data(), length);
            const size_t expected =
                offset >= data.size() ? 0 : std::min(length, data.size() - offset);
            ASSERT_EQ(int64_t(expected), n) << "file " << file << " at " << offset;
            ASSERT_TRUE(std::equal(got.begin(), got.begin() + n, data.begin() + offset))
                << "file " << file << " at " << offset << ", " << length << " bytes";
        }
    }
    const ScratchDirectory scratch{"random_read"};
    // Asked for anything, nobody is there.
    PosixHost host{[](const PkgMessageInfo& m, const char*, const char*, unsigned style) {
        return PkgUnansweredMessage(m, style);
    }};
    PkgContext* context = nullptr;
    std::unique_ptr<RandomReader> reader = std::make_unique<RandomReader>(size_t(64) << 10);
};

TEST_F(RandomReadTest, EveryReadGivesTheFilesBytesExpandingOnlyItsChunks) {
    const std::vector<Bytes> files = Files();
    const std::vector<Bytes> volumes = Volumes(files);
    ASSERT_EQ(3u, volumes.size());
    PutBeside(volumes);
    ASSERT_TRUE(Index());
    EXPECT_EQ(0u, reader->expansions()) << "indexing expands nothing";
    ASSERT_EQ(files.size(), reader->count());
    for (uint32_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(RandomReader::State::kWhole, reader->state(i));
        EXPECT_EQ(files[i].size(), reader->size(i));
    }
    // 4 KiB in the middle of the longest file: one chunk, or the two it
    // straddles.
    Bytes middle(4096);
    ASSERT_EQ(4096, reader->ReadAt(3, 65536 - 2048, middle.data(), middle.size()));
    EXPECT_TRUE(std::equal(middle.begin(), middle.end(), files[3].begin() + 65536 - 2048));
    EXPECT_EQ(2u, reader->expansions());
    ASSERT_EQ(4096, reader->ReadAt(3, 65536 - 2048, middle.data(), middle.size()));
    EXPECT_EQ(2u, reader->expansions()) << "the second read comes from the cache";
    for (uint32_t i = 0; i < files.size(); ++i) ExpectReads(i, files[i], i, 200);
}

TEST_F(RandomReadTest, SeveralReadersAtOnceGetTheFilesBytes) {
    const std::vector<Bytes> files = Files();
    PutBeside(Volumes(files));
    ASSERT_TRUE(Index());
    std::vector<std::thread> readers;
    for (unsigned t = 0; t < 6; ++t)
        readers.emplace_back([&, t] {
            for (uint32_t i = 0; i < files.size(); ++i) ExpectReads(i, files[i], 100 + t, 60);
        });
    for (std::thread& reader : readers) reader.join();
}

TEST_F(RandomReadTest, ReadersInOrderGetTheFilesBytesWhileTheChunksAfterAreReadAhead) {
    // Readers from the start to the end in reads of a page, of a chunk and a
    // half and of several chunks, all at once: the chunks read ahead for one
    // fill the small cache beside the others' reads and are evicted by them;
    // also while the files' layouts are learnt.
    const std::vector<Bytes> files = Files();
    for (bool shortChunks : {false, true}) {
        SCOPED_TRACE(shortChunks ? "chunks shorter than the entries say"
                                 : "chunks as the entries say");
        TearDown();
        reader = std::make_unique<RandomReader>(size_t(64) << 10);
        PutBeside(shortChunks ? ShortChunkVolumes(files) : Volumes(files));
        ASSERT_TRUE(Index());
        std::vector<std::thread> readers;
        for (size_t step : {size_t(4096), size_t(24576), size_t(70000)})
            readers.emplace_back([&, step] {
                for (int pass = 0; pass < 3; ++pass)
                    for (uint32_t i = 0; i < files.size(); ++i) {
                        Bytes got(files[i].size());
                        for (size_t at = 0; at < got.size(); at += step) {
                            const size_t n = std::min(step, got.size() - at);
                            ASSERT_EQ(int64_t(n), reader->ReadAt(i, at, got.data() + at, n))
                                << "file " << i << " at " << at;
                        }
                        EXPECT_TRUE(got == files[i]) << "file " << i << " in reads of " << step;
                    }
            });
        for (std::thread& reader : readers) reader.join();
    }
}

TEST_F(RandomReadTest, ChunksShorterThanTheEntrysChunkSizeAreLearnt) {
    const std::vector<Bytes> files = Files();
    PutBeside(ShortChunkVolumes(files));
    ASSERT_TRUE(Index());
    for (uint32_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(RandomReader::State::kWhole, reader->state(i)) << "file " << i;
        ExpectReads(i, files[i], i, 100);
    }
}

TEST_F(RandomReadTest, SalvagingKeepsWhatIsGoodOfAFileOnAMissingDisk) {
    const std::vector<Bytes> files = Files();
    PutBeside(Volumes(files), {2});
    ASSERT_FALSE(Index(false)) << "without salvage a missing disk ends the walk";
    TearDown();
    reader = std::make_unique<RandomReader>();
    PutBeside(Volumes(files), {2});
    ASSERT_TRUE(Index(true));
    // The last disk holds the end of file 3, all of file 4.
    for (uint32_t i : {0u, 1u, 2u}) EXPECT_EQ(RandomReader::State::kWhole, reader->state(i));
    EXPECT_EQ(RandomReader::State::kPartial, reader->state(3));
    EXPECT_EQ(0u, reader->size(3) % 16384);
    EXPECT_EQ(RandomReader::State::kLost, reader->state(4));
    for (uint32_t i : {0u, 1u, 2u}) ExpectReads(i, files[i], i, 50);
    ExpectReads(3, Bytes(files[3].begin(), files[3].begin() + reader->size(3)), 7, 50);
}

TEST_F(RandomReadTest, SalvagingAFileWhoseEntryEndIsDamagedIsWholeWhenItsDataAreAllThere) {
    const std::vector<Bytes> files = Files();
    std::vector<Bytes> volumes = Volumes(files);
    size_t volume, offset;
    ASSERT_TRUE(FindRecord(volumes, 4, PkgFileEntryId(0), 0, &volume, &offset));
    volumes[volume][offset + 4] = 9;  // no record type
    PutBeside(volumes);
    ASSERT_TRUE(Index(true));
    for (uint32_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(RandomReader::State::kWhole, reader->state(i)) << "file " << i;
        ExpectReads(i, files[i], i, 20);
    }
}

TEST_F(RandomReadTest, AVolumeCutShortAfterIndexingFailsTheReadsItSpoils) {
    const std::vector<Bytes> files = Files();
    PutBeside(Volumes(files));
    ASSERT_TRUE(Index());
    // The middle volume loses all but its first 1000 bytes: a read of the
    // bytes it held fails, and none gives other bytes.
    ASSERT_EQ(0, ::truncate(VolumePath(1).c_str(), 1000));
    int failed = 0;
    for (uint32_t i = 0; i < files.size(); ++i) {
        Bytes got(files[i].size());
        const int64_t n = reader->ReadAt(i, 0, got.data(), got.size());
        if (n == -1) {
            ++failed;
            continue;
        }
        EXPECT_EQ(int64_t(files[i].size()), n);
        EXPECT_TRUE(got == files[i]) << "file " << i;
    }
    EXPECT_GT(failed, 0);
}

}  // namespace
}  // namespace tavtest
