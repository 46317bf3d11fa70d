// The file behind the reader: handed over whole, it is completed before a
// byte of the next file would wait for the writer's full ring, so that a
// write of it that fails is asked about as its own, never as the next
// file's; once it failed, the run ends (every Finish after says so). With
// no helper thread started, nothing is written until the caller waits, and
// the ring fills at a known byte.
#include "engine/file_behind.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr size_t kBlock = 16 * 1024;

std::thread NoThread(std::function<void()>) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

// What was asked and done, in order.
using Log = std::vector<std::string>;

class LoggedFile : public FileBehind::File {
public:
    LoggedFile(Log& log, std::string name, bool retry)
        : log_(log), name_(std::move(name)), retry_(retry) {}
    bool Retry() override {
        log_.push_back(name_ + " retry?");
        return retry_;
    }
    bool Complete(bool written) override {
        log_.push_back(name_ + (written ? " complete" : " cut short"));
        return written;
    }

private:
    Log& log_;
    std::string name_;
    bool retry_;
};

struct Case {
    const char* name;
    int failingWrites;  // of the first file's, from its first on (a slot is written twice
                        // before anyone is asked)
    bool retry;         // the first file's answer
    Log log;            // asked and done before the second file's bytes wait no more
    bool runGoesOn;     // what every Finish after gives
};

class FileBehindTest : public testing::TestWithParam<Case> {};

TEST_P(FileBehindTest, TheFileBehindIsAskedAboutAsItsOwn) {
    const Case& c = GetParam();
    int failing = c.failingWrites;
    size_t secondWritten = 0;  // bytes of the second file written when the first completes
    Log log;
    HelperThreads helpers(1, NoThread);
    WriteBehind writer(helpers, [&](int fd, const char*, size_t length) -> long {
        if (fd == 1 && failing > 0) {
            --failing;
            errno = ENOSPC;
            return -1;
        }
        if (fd == 2) secondWritten += length;
        return long(length);
    });
    FileBehind behind(writer);
    const std::string block(kBlock, 'x');
    const auto never = [&log] {
        log.push_back("second retry?");
        return false;
    };
    writer.Begin(1);
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(writer.Write(block.data(), block.size(), never));
    writer.End();
    behind.Take(std::make_unique<LoggedFile>(log, "first", c.retry));
    writer.Begin(2);
    bool goesOn = true;
    // More than a ring: the second file's bytes come to wait.
    bool completed = false;
    for (int i = 0; i < 80 && goesOn; ++i) {
        goesOn = behind.BeforeWrite(block.size());
        if (!completed && !log.empty()) {
            completed = true;
            EXPECT_EQ(secondWritten, 0u) << "the first file completed after the second was written";
        }
        if (goesOn) goesOn = writer.Write(block.data(), block.size(), never);
    }
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(goesOn, c.runGoesOn);
    EXPECT_EQ(behind.Finish(), c.runGoesOn);
    if (c.runGoesOn) {
        EXPECT_TRUE(writer.Finish(never));
    }
    EXPECT_EQ(log, c.log);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileBehindTest,
    testing::Values(Case{"written", 0, false, {"first complete"}, true},
                    Case{"retried", 2, true, {"first retry?", "first complete"}, true},
                    Case{"given_up", 100, false, {"first retry?", "first cut short"}, false}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
