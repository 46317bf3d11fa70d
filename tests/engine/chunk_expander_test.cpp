// The chunk expander: whatever the number of helper threads, the sink gets
// every chunk's data in the order taken, an expansion that fails stops the
// entry after the chunks before it, and the expander serves the next entry
// after a failure.
#include "engine/pipeline.h"
#include "dcl/dcl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#ifdef __linux__
#include <sched.h>
#endif

#include <string>
#include <system_error>
#include <vector>

namespace {

struct Chunk {
    std::string stored;
    bool imploded;
    std::string data;  // what it expands to
};

// 150 chunks, many times the slots: chunk i is text of a length that varies
// from chunk to chunk (some empty, and every 23rd longer than the 16 KiB
// chunks of this system's packages, as other writers' may be, so that a
// slot's block must grow), mostly imploded, every fifth one stored as it is.
const std::vector<Chunk>& Chunks() {
    static std::vector<Chunk> chunks;
    if (!chunks.empty()) return chunks;
    const size_t count = 150;
    std::vector<char> work(dcl::kImplodeWorkSize);
    for (size_t i = 0; i < count; ++i) {
        std::string data;
        const size_t wanted = i % 23 == 22 ? 16384 + (i * 7919) % 40000 : (i * 7919) % 6000;
        for (size_t k = 0; data.size() < wanted; ++k)
            data += "chunk " + std::to_string(i) + " line " + std::to_string(k) + "\n";
        if (i % 5 == 4) {
            chunks.push_back({data, false, data});
            continue;
        }
        std::string stored(dcl::implodeBound(data.size()), '\0');
        size_t length = 0;
        EXPECT_EQ(dcl::kOk, dcl::implodeBuffer(data.data(), data.size(), &stored[0], stored.size(),
                                               &length, work.data(), dcl::kBinary, 4096));
        stored.resize(length);
        chunks.push_back({stored, true, data});
    }
    return chunks;
}

std::string Joined(const std::vector<Chunk>& chunks, size_t count) {
    std::string all;
    for (size_t i = 0; i < count; ++i) all += chunks[i].data;
    return all;
}

// Takes the chunks and finishes; false at the first failure. `diskOf`, when
// given, says which disk chunk i was read from.
bool Feed(ChunkExpander& expander, const std::vector<Chunk>& chunks,
          const ChunkExpander::Sink& sink,
          const std::function<unsigned(size_t)>& diskOf = nullptr) {
    for (size_t i = 0; i < chunks.size(); ++i) {
        const Chunk& c = chunks[i];
        if (!expander.Take(c.stored.data(), unsigned(c.stored.size()), c.imploded, sink,
                           diskOf ? diskOf(i) : 0))
            return false;
    }
    return expander.Finish(sink);
}

// The system's write for the ring, into a string.
WriteBehind::SystemWrite AppendingTo(std::string* file) {
    return [file](int, const char* data, size_t length) {
        file->append(data, length);
        return long(length);
    };
}

const WriteBehind::Retry kNever = [] { return false; };

// Feed, each chunk's data given to the ring.
bool FeedTo(WriteBehind& writer, ChunkExpander& expander, const std::vector<Chunk>& chunks) {
    return Feed(expander, chunks, [&](const char* data, unsigned length) {
        return writer.Write(data, length, kNever);
    });
}

class ChunkExpanderTest : public ::testing::TestWithParam<unsigned> {};

TEST_P(ChunkExpanderTest, PassesEveryChunkInOrder) {
    HelperThreads helpers(GetParam());
    ChunkExpander expander(helpers, GetParam() != 0);
    const std::vector<Chunk>& chunks = Chunks();
    std::string got;
    EXPECT_TRUE(Feed(expander, chunks, [&](const char* data, unsigned length) {
        got.append(data, length);
        return true;
    }));
    EXPECT_EQ(PKG_IDS_OK, expander.error());
    EXPECT_EQ(Joined(chunks, chunks.size()), got);
}

TEST_P(ChunkExpanderTest, StopsAtADamagedChunkAfterTheOnesBeforeIt) {
    HelperThreads helpers(GetParam());
    ChunkExpander expander(helpers, GetParam() != 0);
    std::vector<Chunk> chunks = Chunks();
    chunks[37] = {std::string("\x07\x06\x55\x55\x55\x55", 6), true, ""};  // no such literal mode
    std::string got;
    EXPECT_FALSE(Feed(expander, chunks, [&](const char* data, unsigned length) {
        got.append(data, length);
        return true;
    }));
    EXPECT_EQ(PKG_IDS_EXPAND_ERROR, expander.error());
    EXPECT_EQ(Joined(chunks, 37), got);
    expander.Drop();
}

// The chunks after a damaged one are read ahead of its expansion, here from
// the next disk: the disk said is the damaged chunk's.
TEST_P(ChunkExpanderTest, SaysTheDiskOfTheDamagedChunk) {
    HelperThreads helpers(GetParam());
    ChunkExpander expander(helpers, GetParam() != 0);
    std::vector<Chunk> chunks = Chunks();
    chunks[41] = {std::string("\x07\x06\x55\x55\x55\x55", 6), true, ""};
    const auto diskOf = [](size_t i) { return i < 40 ? 1u : i < 43 ? 2u : 3u; };
    EXPECT_FALSE(Feed(
        expander, chunks, [](const char*, unsigned) { return true; }, diskOf));
    EXPECT_EQ(2u, expander.failedDisk());
    expander.Drop();
}

TEST_P(ChunkExpanderTest, ServesTheNextEntryAfterTheSinkRefused) {
    HelperThreads helpers(GetParam());
    ChunkExpander expander(helpers, GetParam() != 0);
    const std::vector<Chunk>& chunks = Chunks();
    unsigned calls = 0;
    EXPECT_FALSE(Feed(expander, chunks, [&](const char*, unsigned) { return ++calls < 21; }));
    EXPECT_EQ(21u, calls);
    EXPECT_EQ(PKG_IDS_OK, expander.error());
    expander.Drop();

    std::string got;
    EXPECT_TRUE(Feed(expander, chunks, [&](const char* data, unsigned length) {
        got.append(data, length);
        return true;
    }));
    EXPECT_EQ(Joined(chunks, chunks.size()), got);
}

// No helper threads that expand: each chunk is expanded as it comes, on the
// caller's thread.
INSTANTIATE_TEST_SUITE_P(Workers, ChunkExpanderTest, ::testing::Values(0u, 1u, 3u, 6u));

// The expander and the write-behind ring on the same helper thread, as
// extract has them: every chunk's data reaches the file in order; and once
// the ring has left the helpers (stopping them), the expander starts them
// again for its next entry.
TEST(SharedHelpersTest, ExpandAndWriteOnOneThreadAndGoOnWhenOneLeaves) {
    HelperThreads helpers(1);
    ChunkExpander expander(helpers, true);
    const std::vector<Chunk>& chunks = Chunks();
    std::string file;
    {
        WriteBehind writer(helpers, AppendingTo(&file));
        writer.Begin(3);
        EXPECT_TRUE(FeedTo(writer, expander, chunks));
        EXPECT_TRUE(writer.Finish(kNever));
    }
    EXPECT_EQ(Joined(chunks, chunks.size()), file);

    std::string got;
    EXPECT_TRUE(Feed(expander, chunks, [&](const char* data, unsigned length) {
        got.append(data, length);
        return true;
    }));
    EXPECT_EQ(Joined(chunks, chunks.size()), got);
}

// Many short files one after another, as a package of small files gives
// them: at each file's start and end the helpers run out of work and sleep,
// and are woken, and the caller waits for them, thousands of times. A wait
// that could miss its wake-up would hang here (a count of files, no time),
// also with several helpers, that wake one another.
TEST(SharedHelpersTest, ManyShortFilesEachPutTheHelpersToSleepAndWakeThem) {
    const std::vector<Chunk>& chunks = Chunks();
    for (unsigned threads : {1u, 2u, ChunkExpander::kMostWorkers}) {
        SCOPED_TRACE(threads);
        HelperThreads helpers(threads);
        ChunkExpander expander(helpers, true);
        std::string file;
        WriteBehind writer(helpers, AppendingTo(&file));
        for (int f = 0; f < 400; ++f) {
            const size_t n = 1 + f % 40, first = size_t(f * 7) % (chunks.size() - n);
            const std::vector<Chunk> some(chunks.begin() + first, chunks.begin() + first + n);
            file.clear();
            writer.Begin(3);
            ASSERT_TRUE(FeedTo(writer, expander, some));
            writer.End();
            ASSERT_TRUE(writer.Written(kNever));
            ASSERT_EQ(Joined(some, n), file) << "file " << f;
        }
        EXPECT_TRUE(writer.Finish(kNever));
    }
}

// When the system starts fewer helper threads than asked (a limit on the
// process's threads), or none, the caller does what no helper takes: the
// file still gets every chunk in order, and a thread that could not be
// started is not asked for again at every chunk.
TEST(SharedHelpersTest, GoOnWithTheThreadsTheSystemStarts) {
    for (unsigned started : {0u, 1u}) {
        SCOPED_TRACE(started);
        unsigned asked = 0;
        HelperThreads helpers(2, [&](std::function<void()> run) {
            if (++asked > started)
                throw std::system_error(
                    std::make_error_code(std::errc::resource_unavailable_try_again));
            return std::thread(std::move(run));
        });
        ChunkExpander expander(helpers, true);
        const std::vector<Chunk>& chunks = Chunks();
        std::string file;
        WriteBehind writer(helpers, AppendingTo(&file));
        for (int fd : {3, 4}) {
            file.clear();
            writer.Begin(fd);
            EXPECT_TRUE(FeedTo(writer, expander, chunks));
            EXPECT_TRUE(writer.Finish(kNever));
            EXPECT_EQ(Joined(chunks, chunks.size()), file);
        }
        EXPECT_EQ(started + 1, asked);
    }
}

#ifdef __linux__
// The helpers that expand come from the processors the process may run on:
// under taskset -c 4 one processor leaves none to spare.
TEST(SpareProcessorsTest, FollowTheAffinity) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &all)) cpus.push_back(c);
    for (size_t n : {size_t(1), size_t(2), size_t(3), size_t(5), cpus.size()}) {
        if (n > cpus.size()) continue;
        cpu_set_t some;
        CPU_ZERO(&some);
        for (size_t i = 0; i < n; ++i) CPU_SET(cpus[i], &some);
        ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
        EXPECT_EQ(ChunkExpander::SpareProcessors(),
                  n > 1 ? std::min(unsigned(n) - 1, ChunkExpander::kMostWorkers) : 0)
            << n << " processors";
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
}
#endif

}  // namespace
