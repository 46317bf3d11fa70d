// tavpkg on a pseudo-terminal: the progress bar, the overwrite question with
// its four answers, the question for a disk's volume file, the destination
// question, and Ctrl-C.
#include "tests/cli/harness.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/mount.h>
#include <csignal>
#include <sys/stat.h>

namespace tavtest {
namespace {

constexpr const char* kOverwrite = "Would you like to overwrite this file?";

class TerminalTest : public CliTest {
protected:
    // Three files, each existing in out/ with old content.
    void PutExisting() {
        ::mkdir(Path("out").c_str(), 0777);
        for (const char* name : {"A", "B", "C"}) WriteFile(Path("out/") + name, "old");
        PutVolumes("demo.pkg", Package({{"A", 0, 0, 3}, {"B", 0, 0, 3}, {"C", 0, 0, 3}},
                                       {"new", "new", "new"}));
    }
    std::string Contents() {
        return ReadFile(Path("out/A")) + "," + ReadFile(Path("out/B")) + "," +
               ReadFile(Path("out/C"));
    }
    // A package of four volumes made by create on 2000-byte disks.
    void PutSpanning() {
        ::mkdir(Path("in").c_str(), 0777);
        std::string noise(5000, 0);
        uint32_t state = 3;
        for (char& c : noise) c = char((state = state * 1103515245u + 12345u) >> 23);
        WriteFile(Path("in/NOISE.BIN"), noise);
        ASSERT_EQ(Run({"create", "pkg/demo.pkg", "in/NOISE.BIN", "--disk-size", "2000"}).status, 0);
    }
    // Moves the disks of pkg/ each into a folder of its own that is no disk
    // folder (pkg/disk1/ to apart/a/, pkg/disk2/ to apart/b/, ...): none is
    // found beside another, so that each is asked for.
    void MoveDisksApart() {
        ::mkdir(Path("apart").c_str(), 0777);
        for (char k = '1'; k <= '9'; ++k)
            if (std::rename(Path(std::string("pkg/disk") + k).c_str(),
                            Path(std::string("apart/") + char('a' + (k - '1'))).c_str()) != 0)
                return;
    }
};

TEST_F(TerminalTest, TheProgressBarIsDrawnOnlyOnATerminal) {
    PutVolumes("demo.pkg", Package({{"A.TXT", 0, 0, 40000}}, {SampleText(40000)}));
    const RunResult shown = RunOnTerminal({"extract", "demo.pkg", "-C", "t", "--yes"}, dir, {});
    EXPECT_EQ(shown.status, 0) << shown.out;
    EXPECT_NE(shown.out.find("] 0 of 40 KB"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("] 40 of 40 KB"), std::string::npos) << shown.out;

    const RunResult piped = Run({"extract", "demo.pkg", "-C", "p", "--yes"});
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.err.find("KB"), std::string::npos) << piped.err;
    EXPECT_EQ((piped.out + piped.err).find('\r'), std::string::npos);

    const RunResult quiet =
        RunOnTerminal({"extract", "demo.pkg", "-C", "q", "--yes", "-q"}, dir, {});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out.find("KB"), std::string::npos) << quiet.out;
}

// create shows the bar of extract: kilobytes read of the total. Both redraw
// it at most 20 times a second, however many chunks go by (here 512, and
// a bar whose figures change with each).
TEST_F(TerminalTest, CreateShowsTheProgressBarAtMost20TimesASecond) {
    ::mkdir(Path("in").c_str(), 0777);
    WriteFile(Path("in/BIG.TXT"), SampleText(8 << 20));
    for (const bool create : {true, false}) {
        const std::vector<std::string> args =
            create ? std::vector<std::string>{"create", "big.pkg", "in/BIG.TXT", "--stored"}
                   : std::vector<std::string>{"extract", "big.pkg", "-C", "out", "--yes"};
        const auto start = std::chrono::steady_clock::now();
        const RunResult r = RunOnTerminal(args, dir, {});
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r.status, 0) << r.out.substr(0, 2000);
        EXPECT_NE(r.out.find("] 0 of 8192 KB"), std::string::npos) << create;
        EXPECT_NE(r.out.find("] 8192 of 8192 KB"), std::string::npos) << create;
        size_t draws = 0;
        for (size_t at = 0; (at = r.out.find("\r[", at)) != std::string::npos; ++at) ++draws;
        EXPECT_LE(double(draws), 20 * seconds + 2) << create << ": " << draws << " in " << seconds;
    }
}

// The answers typed at each question, and what the files hold then.
struct AnswerCase {
    std::vector<std::string> answers;
    std::string contents;
    size_t questions;  // files asked about
};

class OverwriteAnswerTest : public TerminalTest,
                            public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(OverwriteAnswerTest, AsTheFourButtons) {
    PutExisting();
    std::vector<TerminalStep> steps;
    for (const std::string& a : GetParam().answers) steps.push_back({"(Enter: no): ", a + "\n"});
    const RunResult r = RunOnTerminal({"extract", "demo.pkg", "-C", "out"}, dir, steps);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(Contents(), GetParam().contents);
    // A "to all" answer stands: no further question.
    size_t questions = 0;
    for (size_t at = 0; (at = r.out.find(kOverwrite, at)) != std::string::npos; ++at) ++questions;
    EXPECT_EQ(questions, GetParam().questions) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Answers, OverwriteAnswerTest,
                         ::testing::Values(AnswerCase{{"y", "n", "yes"}, "new,old,new", 3},
                                           AnswerCase{{"", "no", "y"}, "old,old,new", 3},
                                           AnswerCase{{"s"}, "new,new,new", 1},
                                           AnswerCase{{"o"}, "old,old,old", 1},
                                           AnswerCase{{"n", "all"}, "old,new,new", 2},
                                           // Not one of the answers: asked again.
                                           AnswerCase{{"maybe", "y", "none"}, "new,old,old", 2}));

TEST_F(TerminalTest, CtrlCEndsTheRunAsCancelled) {
    PutExisting();
    const RunResult r =
        RunOnTerminal({"extract", "demo.pkg", "-C", "out"}, dir, {{kOverwrite, "\x03"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Unpackaging of files was cancelled."), std::string::npos) << r.out;
    EXPECT_EQ(Contents(), "old,old,old");
}

// Ctrl-C while a file is written: that file stops, the old one stays as it
// was, no temporary file is left, and the run ends as cancelled.
TEST_F(TerminalTest, CtrlCWhileWritingStopsTheFile) {
    ::mkdir(Path("in").c_str(), 0777);
    ::mkdir(Path("out").c_str(), 0777);
    WriteFile(Path("in/BIG.DAT"), SampleText(40 << 20));
    WriteFile(Path("out/BIG.DAT"), "old");
    ASSERT_EQ(Run({"create", "big.pkg", "in/BIG.DAT", "--stored"}).status, 0);
    const RunResult r = RunOnTerminal({"extract", "big.pkg", "-C", "out", "--overwrite=always"},
                                      dir, {{" writing: ", "\x03"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Unpackaging of files was cancelled."), std::string::npos);
    EXPECT_EQ(r.out.find("Unpackage Completed."), std::string::npos);
    EXPECT_EQ(ReadFile(Path("out/BIG.DAT")), "old");
    for (const auto& e : std::filesystem::directory_iterator(Path("out")))
        EXPECT_EQ(e.path().filename(), "BIG.DAT");
}

// Ending the run from outside, as Ctrl-C does: SIGTERM and SIGHUP while a
// file is extracted or a package created. The temporary files go, the file
// or package that stood there stays, a new file does not take its name (with
// --salvage, what was written of it is kept beside it, said), and the run
// fails.
enum class Stopped { kCreate, kReplace, kNew, kSalvage };

struct SignalCase {
    const char* what;
    int signal;  // 0: Ctrl-C typed
    Stopped run;
};

class SignalTest : public TerminalTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(SignalTest, EndsTheRunLikeCtrlC) {
    const SignalCase& c = GetParam();
    const bool create = c.run == Stopped::kCreate;
    ::mkdir(Path("in").c_str(), 0777);
    ::mkdir(Path("out").c_str(), 0777);
    const std::string content = SampleText(40 << 20);
    WriteFile(Path("in/BIG.DAT"), content);
    std::vector<std::string> args;
    std::string kept, waitFor;
    if (create) {
        WriteFile(Path("out/big.pkg"), "the old package");
        kept = "out/big.pkg";
        args = {"create", "out/big.pkg", "in/BIG.DAT", "--stored", "--force"};
        waitFor = "] 0 of ";
    } else {
        ASSERT_EQ(Run({"create", "big.pkg", "in/BIG.DAT", "--stored"}).status, 0);
        args = {"extract", "big.pkg", "-C", "out", "--overwrite=always"};
        if (c.run == Stopped::kReplace) {
            WriteFile(Path("out/BIG.DAT"), "old");
            kept = "out/BIG.DAT";
        }
        if (c.run == Stopped::kSalvage) args.push_back("--salvage");
        waitFor = " writing: ";
    }
    const RunResult r = RunOnTerminal(args, dir, {{waitFor, "\x03", nullptr, c.signal}});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(create ? "the package was not made: the run was cancelled"
                                : "Unpackaging of files was cancelled."),
              std::string::npos)
        << r.out;
    if (!kept.empty()) {
        EXPECT_EQ(ReadFile(Path(kept)), create ? "the old package" : "old");
    }
    // Salvaging, the part written stays: all of it good, and said. (The run
    // may have been stopped before a byte was written: then nothing stays.)
    if (c.run == Stopped::kSalvage && std::filesystem::exists(Path("out/BIG.DAT.partial"))) {
        kept = "out/BIG.DAT.partial";
        const std::string part = ReadFile(Path(kept));
        EXPECT_FALSE(part.empty());
        EXPECT_EQ(part, content.substr(0, part.size()));
        EXPECT_NE(
            r.out.find("out/BIG.DAT.partial keeps the " + std::to_string(part.size()) + " of " +
                       std::to_string(content.size()) + " bytes written before the run stopped"),
            std::string::npos)
            << r.out;
    }
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(Path("out")))
        left.push_back("out/" + e.path().filename().string());
    EXPECT_EQ(left, kept.empty() ? std::vector<std::string>{} : std::vector<std::string>{kept});
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest,
                         ::testing::Values(SignalCase{"extract_term", SIGTERM, Stopped::kReplace},
                                           SignalCase{"extract_hup", SIGHUP, Stopped::kReplace},
                                           SignalCase{"new_ctrl_c", 0, Stopped::kNew},
                                           SignalCase{"new_term", SIGTERM, Stopped::kNew},
                                           SignalCase{"new_hup", SIGHUP, Stopped::kNew},
                                           SignalCase{"salvage_ctrl_c", 0, Stopped::kSalvage},
                                           SignalCase{"salvage_term", SIGTERM, Stopped::kSalvage},
                                           SignalCase{"create_term", SIGTERM, Stopped::kCreate},
                                           SignalCase{"create_hup", SIGHUP, Stopped::kCreate},
                                           SignalCase{"create_ctrl_c", 0, Stopped::kCreate}),
                         [](const auto& info) { return std::string(info.param.what); });

// Ctrl-C at any question answers it as Cancel and ends the run as cancelled,
// on a line of its own after the question, with no question after it.
struct PromptCase {
    const char* what;
    std::vector<std::string> args;
    std::string question;
};

class CtrlCAtAPromptTest : public TerminalTest, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(CtrlCAtAPromptTest, IsCancel) {
    PutSpanning();
    MoveDisksApart();
    const RunResult r = RunOnTerminal(GetParam().args, dir, {{GetParam().question, "\x03"}});
    EXPECT_EQ(r.status, 1) << r.out;
    const size_t asked = r.out.find(GetParam().question);
    ASSERT_NE(asked, std::string::npos) << r.out;
    // The terminal echoes the Ctrl-C as "^C" when it sends the signal, which
    // may reach the screen after the program's own new line: the message is
    // looked for at the start of a line with that echo taken out.
    std::string shown = r.out;
    for (size_t at; (at = shown.find("^C")) != std::string::npos;) shown.erase(at, 2);
    const size_t told = shown.find("\ntavpkg: Unpackaging of files was cancelled.", asked);
    EXPECT_NE(told, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Are you sure you want to abort?"), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Prompts, CtrlCAtAPromptTest,
    ::testing::Values(PromptCase{"disk", {"test", "apart/a/demo.pkg"}, "Volume file of disk #2"},
                      PromptCase{"destination",
                                 {"extract", "apart/a/demo.pkg", "-C", "new"},
                                 "Would you like the directory to be created?"}),
    [](const auto& info) { return std::string(info.param.what); });

// A full disk: the write that failed is asked about with the system's
// reason, and tried again with Enter (Retry? [Y/n]). Once room is made, the
// rest of the file is written after it, whole; given up with n, the run ends
// as cancelled, and the file does not take its name (nor does a temporary
// file stay). The file is longer than what is written behind the expansion,
// so that the expansion has waited on the failed write when it is asked
// about.
struct FullDiskCase {
    bool makeRoom;
    int status;
};

class FullDiskTest : public TerminalTest, public ::testing::WithParamInterface<FullDiskCase> {
protected:
    void SetUp() override {
        TerminalTest::SetUp();
        ::mkdir(Path("out").c_str(), 0777);
        if (::mount("tmpfs", Path("out").c_str(), "tmpfs", 0, "size=2m") != 0)
            GTEST_SKIP() << "mounting a 2 MiB tmpfs was refused: " << std::strerror(errno);
        mounted_ = true;
    }
    void TearDown() override {
        if (mounted_) ::umount2(Path("out").c_str(), MNT_DETACH);
        TerminalTest::TearDown();
    }
    bool mounted_ = false;
};

TEST_P(FullDiskTest, AsksAgainUntilThereIsRoomOrTheUserGivesUp) {
    const std::string content = SampleText(1500000);
    WriteFile(Path("out/FILLER"), std::string(1800000, 'f'));
    PutVolumes("demo.pkg", Package({{"BIG.DAT", 0, 0, 1500000}}, {content}));
    const std::string question = "Error occured when writing to file out/BIG.DAT.";
    const auto makeRoom = [this] { std::remove(Path("out/FILLER").c_str()); };
    const RunResult r =
        RunOnTerminal({"extract", "demo.pkg", "-C", "out", "--yes"}, dir,
                      {{"Retry? [Y/n] ", "\n"},  // still full: asked again
                       GetParam().makeRoom ? TerminalStep{"Retry? [Y/n] ", "\n", makeRoom}
                                           : TerminalStep{"Retry? [Y/n] ", "n\n"}});
    EXPECT_EQ(r.status, GetParam().status) << r.out;
    EXPECT_NE(r.out.find(question + "\r\ntavpkg: No space left on device\r\nRetry? [Y/n] "),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("Unpackaging of files was cancelled.") != std::string::npos,
              !GetParam().makeRoom)
        << r.out;
    size_t asked = 0;
    for (size_t at = 0; (at = r.out.find(question, at)) != std::string::npos; ++at) ++asked;
    EXPECT_EQ(asked, 2u) << r.out;
    if (GetParam().makeRoom)
        EXPECT_EQ(ReadFile(Path("out/BIG.DAT")), content);
    else
        EXPECT_EQ(Entries(Path("out")), std::vector<std::string>{"FILLER"});
}

INSTANTIATE_TEST_SUITE_P(Answers, FullDiskTest,
                         ::testing::Values(FullDiskCase{true, 0}, FullDiskCase{false, 1}));

TEST_F(TerminalTest, AskedForTheDisksThatWereNotNamed) {
    PutSpanning();
    MoveDisksApart();
    const RunResult r =
        RunOnTerminal({"test", "apart/a/demo.pkg"}, dir,
                      {{"Volume file of disk #2", "apart/c/demo.pkg\n"},  // the wrong disk first
                       {"Please insert disk #2.", ""},
                       {"Volume file of disk #2", "apart/b/demo.pkg\n"},
                       {"Volume file of disk #3", "\n"},  // Enter: the same file again
                       {"Volume file of disk #3", "apart/c/demo.pkg\n"},
                       {"Volume file of disk #4", "apart/d/demo.pkg\n"}});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Insert disk #2 containing file "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("You have inserted disk #3 containing file "), std::string::npos);
    EXPECT_NE(r.out.find("NOISE.BIN: OK"), std::string::npos) << r.out;
}

TEST_F(TerminalTest, GivingUpOnADiskAsksWhetherToAbort) {
    PutSpanning();
    MoveDisksApart();
    const RunResult r = RunOnTerminal({"test", "apart/a/demo.pkg"}, dir,
                                      {{"Volume file of disk #2", "q\n"},
                                       {"Are you sure you want to abort?", "n\n"},
                                       {"Volume file of disk #2", "q\n"},
                                       {"Are you sure you want to abort?", "y\n"}});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("NOISE.BIN: FAILED"), std::string::npos) << r.out;
}

// Salvaging, a disk that is not there is passed over by giving the next one
// when it is asked for; the reading goes on with the file found there.
TEST_F(TerminalTest, SalvagingTakesALaterDiskForAMissingOne) {
    PutSpanning();
    WriteFile(Path("in/LAST.TXT"), SampleText(300));
    ASSERT_EQ(Run({"create", "pkg/demo.pkg", "in/NOISE.BIN", "in/LAST.TXT", "--disk-size", "2000",
                   "--force"})
                  .status,
              0);
    MoveDisksApart();
    const RunResult r = RunOnTerminal({"test", "--salvage", "apart/a/demo.pkg"}, dir,
                                      {{"Volume file of disk #2", "apart/c/demo.pkg\n"},
                                       {"Volume file of disk #4", "apart/d/demo.pkg\n"}});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("   lost: NOISE.BIN (nothing of it could be had)\r\n  whole: LAST.TXT\r\n"
                         "Salvaged: 1 whole, 0 partial, 1 lost."),
              std::string::npos)
        << r.out;
}

// A creation that fails halfway (here: the user keeps the old second disk)
// leaves the old package's volumes as they were and no temporary file.
TEST_F(TerminalTest, AFailedCreationKeepsTheOldPackage) {
    PutSpanning();
    const std::string disk1 = ReadFile(Path("pkg/disk1/demo.pkg"));
    const std::string disk2 = ReadFile(Path("pkg/disk2/demo.pkg"));
    WriteFile(Path("in/OTHER.TXT"), SampleText(6000));
    const char* question = "[y/N] ";
    const RunResult r = RunOnTerminal(
        {"create", "pkg/demo.pkg", "in/OTHER.TXT", "in/NOISE.BIN", "--disk-size", "2000"}, dir,
        {{question, "y\n"}, {question, "n\n"}});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("(disk #2 is the file "), std::string::npos) << r.out;
    EXPECT_TRUE(ReadFile(Path("pkg/disk1/demo.pkg")) == disk1);
    EXPECT_TRUE(ReadFile(Path("pkg/disk2/demo.pkg")) == disk2);
    for (const char* d : {"pkg/disk1", "pkg/disk2"})
        for (const auto& e : std::filesystem::directory_iterator(Path(d)))
            EXPECT_EQ(e.path().filename(), "demo.pkg") << d;

    // Agreed to every question, the new package replaces the old.
    const RunResult yes =
        RunOnTerminal({"create", "pkg/demo.pkg", "in/OTHER.TXT", "--disk-size", "2000"}, dir,
                      {{question, "y\n"}, {question, "y\n"}, {question, "y\n"}, {question, "y\n"}});
    EXPECT_EQ(yes.status, 0) << yes.out;
    EXPECT_FALSE(ReadFile(Path("pkg/disk1/demo.pkg")) == disk1);
}

TEST_F(TerminalTest, TheDestinationIsMadeWhenTheUserAgrees) {
    PutVolumes("demo.pkg", Package({{"A", 0, 0, 3}}, {"new"}));
    const RunResult no = RunOnTerminal({"extract", "demo.pkg", "-C", "new/dir"}, dir,
                                       {{"Would you like the directory to be created?", "n\n"}});
    EXPECT_EQ(no.status, 1) << no.out;
    const RunResult yes = RunOnTerminal({"extract", "demo.pkg", "-C", "new/dir"}, dir,
                                        {{"Would you like the directory to be created?", "\n"}});
    EXPECT_EQ(yes.status, 0) << yes.out;
    EXPECT_EQ(ReadFile(Path("new/dir/A")), "new");
}

}  // namespace
}  // namespace tavtest
