// Choosing files and where they go: --filter on list, test and extract, the
// bytes to standard output with --pipe, names in lower case with
// --lowercase, and what test and extract say with --json.
#include "tests/cli/harness.h"

#include <filesystem>
#include <sys/stat.h>

namespace tavtest {
namespace {

namespace fs = std::filesystem;

// The names of the files of a `list --json`, in order.
std::vector<std::string> ListedNames(const std::string& json) {
    std::vector<std::string> names;
    for (size_t at = json.find("\"name\":\""); at != std::string::npos;
         at = json.find("\"name\":\"", at + 1)) {
        const size_t start = at + 8;
        names.push_back(json.substr(start, json.find('"', start) - start));
    }
    return names;
}

class SelectTest : public CliTest {};

// The names of an MS-DOS package: 8.3 names, some without an extension, one
// with two dots, one of mixed case, letters beyond ASCII in both cases
// (code page 1252: 0xC9 is E acute, 0xE9 e acute).
const std::vector<ListedFile> kNames = {
    {"README.TXT", 0, 0, 1},  {"READ.ME", 0, 0, 1},     {"README", 0, 0, 1}, {"SETUP.EXE", 0, 0, 1},
    {"DATA1.DAT", 0, 0, 1},   {"DATA10.DAT", 0, 0, 1},  {"A.B.C", 0, 0, 1},  {"Mixed.Txt", 0, 0, 1},
    {"CAF\xC9.DOC", 0, 0, 1}, {"caf\xE9.txt", 0, 0, 1},
};

struct FilterCase {
    std::vector<std::string> patterns;
    std::vector<std::string> listed;  // as UTF-8
    int status;
};

class FilterTest : public SelectTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(FilterTest, ListsTheNamesThatMatch) {
    PutVolumes("demo.pkg", Package(kNames, std::vector<std::string>(kNames.size(), "x")));
    std::vector<std::string> args = {"list", "demo.pkg", "--json"};
    for (const std::string& p : GetParam().patterns) {
        args.push_back("--filter");
        args.push_back(p);
    }
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, GetParam().status) << r.err;
    EXPECT_EQ(ListedNames(r.out), GetParam().listed) << r.out;
}

const std::vector<std::string> kAll = {"README.TXT",      "READ.ME",        "README", "SETUP.EXE",
                                       "DATA1.DAT",       "DATA10.DAT",     "A.B.C",  "Mixed.Txt",
                                       "CAF\xC3\x89.DOC", "caf\xC3\xA9.txt"};

INSTANTIATE_TEST_SUITE_P(
    Patterns, FilterTest,
    ::testing::Values(FilterCase{{}, kAll, 0}, FilterCase{{"*"}, kAll, 0},
                      FilterCase{{"*.*"}, kAll, 0},
                      FilterCase{{"*.TXT"}, {"README.TXT", "Mixed.Txt", "caf\xC3\xA9.txt"}, 0},
                      FilterCase{{"*.txt"}, {"README.TXT", "Mixed.Txt", "caf\xC3\xA9.txt"}, 0},
                      FilterCase{{"readme"}, {"README"}, 0},
                      FilterCase{{"README.*"}, {"README.TXT", "README"}, 0},
                      FilterCase{{"read*"}, {"README.TXT", "READ.ME", "README"}, 0},
                      FilterCase{{"DATA?.DAT"}, {"DATA1.DAT"}, 0},
                      FilterCase{{"DATA*.DAT"}, {"DATA1.DAT", "DATA10.DAT"}, 0},
                      FilterCase{{"??????"}, {"README"}, 0}, FilterCase{{"*.?"}, {"A.B.C"}, 0},
                      // Several stars, each taking what the others leave.
                      FilterCase{{"*A*1*"}, {"DATA1.DAT", "DATA10.DAT"}, 0},
                      FilterCase{{"*E*.*X*"}, {"README.TXT", "SETUP.EXE", "Mixed.Txt"}, 0},
                      FilterCase{{"**.M?"}, {"READ.ME"}, 0},
                      FilterCase{{"*e"}, {"READ.ME", "README", "SETUP.EXE"}, 0},
                      // Letters past ASCII fold too, and ? is one of them.
                      FilterCase{{"caf\xC3\xA9.*"}, {"CAF\xC3\x89.DOC", "caf\xC3\xA9.txt"}, 0},
                      FilterCase{{"CAF?.DOC"}, {"CAF\xC3\x89.DOC"}, 0},
                      // Given again: the files that match any, in the list's order.
                      FilterCase{{"*.EXE", "*.ME"}, {"READ.ME", "SETUP.EXE"}, 0},
                      FilterCase{{"DATA*", "*.DAT"}, {"DATA1.DAT", "DATA10.DAT"}, 0},
                      // A pattern that matches nothing is an error after the rest are listed.
                      FilterCase{{"*.ZIP"}, {}, 1},
                      FilterCase{{"*.EXE", "*.ZIP"}, {"SETUP.EXE"}, 1},
                      FilterCase{{"README.TX"}, {}, 1}, FilterCase{{"?README"}, {}, 1}));

// The unmatched pattern is named, for every command, and what matched is
// done all the same.
TEST_F(SelectTest, APatternThatMatchesNothingIsNamed) {
    PutVolumes("demo.pkg", Package({{"A.TXT", 0, 0, 3}}, {"abc"}));
    for (const std::string command : {"list", "test", "extract"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> args = {command, "demo.pkg", "--filter",
                                         "*.TXT", "--filter", "*.DOC"};
        if (command == "extract") args.insert(args.end(), {"-C", "out", "--yes"});
        const RunResult r = Run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("tavpkg: no file of the package matches *.DOC\n"), std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("*.TXT"), std::string::npos) << r.err;
    }
    EXPECT_EQ(ReadFile(Path("out/A.TXT")), "abc");
    const RunResult none = Run({"test", "demo.pkg", "--filter", "B*"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "");
}

TEST_F(SelectTest, FilesNotMatchedAreNeverRead) {
    // A damaged file that is not taken is neither read nor expanded...
    PutVolumes("demo.pkg",
               Package({{"BAD.DAT", 0, 0, 30000}, {"GOOD.TXT", 0, 0, 5}, {"LAST.TXT", 0, 0, 4}},
                       {SampleText(30000), "fine.", "last"}, {}, 0));
    const RunResult test = Run({"test", "demo.pkg", "--filter", "*.TXT"});
    EXPECT_EQ(test.status, 0) << test.err;
    EXPECT_EQ(test.out, "GOOD.TXT: OK\nLAST.TXT: OK\nAll 2 files are OK.\n");
    EXPECT_EQ(test.err, "");
    const RunResult extract =
        Run({"extract", "demo.pkg", "-C", "out", "--yes", "-q", "--filter", "good.txt"});
    EXPECT_EQ(extract.status, 0) << extract.err;
    EXPECT_EQ(Entries(Path("out")), std::vector<std::string>{"GOOD.TXT"});

    // ...and the disks after the last file taken are never asked for.
    WriterOptions options;
    options.volumeSize = 700;
    std::vector<std::string> contents = {"first", BinaryBytes(3000, 1), BinaryBytes(3000, 2)};
    const std::vector<std::string> volumes = MoveApart(PutVolumes(
        "span.pkg",
        Package({{"FIRST.TXT", 0, 0, 5}, {"SECOND.BIN", 0, 0, 3000}, {"THIRD.BIN", 0, 0, 3000}},
                contents, options)));
    ASSERT_GE(volumes.size(), 4u);
    const RunResult first = Run({"test", "span.pkg", "--filter", "FIRST.TXT"});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "FIRST.TXT: OK\nThe 1 file is OK.\n");
    // Every volume given is still checked to belong to the package.
    const RunResult given = Run({"test", "span.pkg", volumes[2], volumes[1], "--filter", "F*"});
    EXPECT_EQ(given.status, 0) << given.err;
    const RunResult wanted = Run({"test", "span.pkg", "--filter", "THIRD.BIN"});
    EXPECT_EQ(wanted.status, 1);
    EXPECT_NE(wanted.err.find("disk #2 is needed"), std::string::npos) << wanted.err;
}

// A run that never reaches the package's end uses fewer volumes than were
// given, and that is no error: every file kept by --overwrite=never, or the
// last ones passed over by --filter. Passing over crosses disks as reading
// does: a file whose data lies on a disk not given needs that disk.
TEST_F(SelectTest, ARunThatStopsBeforeTheEndUsesFewerVolumes) {
    WriterOptions options;
    options.volumeSize = 700;
    const std::vector<std::string> volumes = MoveApart(
        PutVolumes("span.pkg", Package({{"ONE.BIN", 0, 0, 2000}, {"TWO.BIN", 0, 0, 2000}},
                                       {BinaryBytes(2000, 7), BinaryBytes(2000, 8)}, options)));
    ASSERT_GE(volumes.size(), 3u);
    std::vector<std::string> args = {"extract"};
    args.insert(args.end(), volumes.begin(), volumes.end());
    args.insert(args.end(), {"-C", "out", "--yes", "-q"});
    ASSERT_EQ(Run(args).status, 0);
    for (const char* extra : {"--overwrite=never", "--filter=ONE.BIN"}) {
        SCOPED_TRACE(extra);
        std::vector<std::string> again = args;
        again.push_back(extra);
        again.push_back("--overwrite=never");
        const RunResult r = Run(again);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
    }
    const RunResult one = Run({"test", "span.pkg", volumes[1], "--filter", "TWO.BIN"});
    EXPECT_EQ(one.status, 1);
    EXPECT_NE(one.err.find("disk #3 is needed"), std::string::npos) << one.err;
}

// --pipe: the files' bytes one after another on standard output, binary and
// of several blocks, nothing else there and no file written.
TEST_F(SelectTest, PipeWritesTheBytesAlone) {
    const std::vector<std::string> contents = {BinaryBytes(70000, 3), SampleText(50000, 4), "",
                                               std::string("\r\n\x1A\0\n", 5)};
    PutVolumes("demo.pkg", Package({{"STORED.BIN", 0, 0, 70000},
                                    {"TEXT.TXT", 0, 0, 50000},
                                    {"EMPTY", 0, 0, 0},
                                    {"CTRL.BIN", 0, 0, 5}},
                                   contents));
    const RunResult all = Run({"extract", "demo.pkg", "--pipe"});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.out, contents[0] + contents[1] + contents[2] + contents[3]);
    EXPECT_EQ(all.err, "");
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"demo.pkg"});

    const RunResult some = Run({"extract", "demo.pkg", "--pipe", "--filter", "*.bin"});
    EXPECT_EQ(some.status, 0) << some.err;
    EXPECT_EQ(some.out, contents[0] + contents[3]);

    // A damaged file: the bytes before the damage, then the run ends, said
    // on standard error.
    PutVolumes("bad.pkg", Package({{"FIRST", 0, 0, 3}, {"BIG.DAT", 0, 0, 40000}, {"NEXT", 0, 0, 4}},
                                  {"one", SampleText(40000, 5), "next"}, {}, 1));
    const RunResult bad = Run({"extract", "bad.pkg", "--pipe"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, "one" + SampleText(40000, 5).substr(0, 32768));
    EXPECT_NE(bad.err.find("BIG.DAT is incomplete: 32768 of 40000 bytes"), std::string::npos)
        << bad.err;
    // A file whose entry the package lacks is said as test says it.
    PutVolumes("short.pkg", Package({{"FIRST", 0, 0, 3}, {"GONE", 0, 0, 5}}, {"one"}));
    const RunResult gone = Run({"extract", "short.pkg", "--pipe"});
    EXPECT_EQ(gone.status, 1);
    EXPECT_EQ(gone.out, "one");
    EXPECT_NE(gone.err.find("GONE is incomplete: 0 of 5 bytes"), std::string::npos) << gone.err;
    EXPECT_EQ(Entries(dir), (std::vector<std::string>{"bad.pkg", "demo.pkg", "short.pkg"}));
}

// --lowercase: the names as written in lower case; a name that is then one
// written before it in the run is refused with the 1021 text, and the file
// before it stays as it was.
TEST_F(SelectTest, LowercaseNamesAndTheirClashes) {
    PutVolumes("demo.pkg",
               Package({{"README.TXT", 0, 0, 5}, {"CAF\xC9.DOC", 0, 0, 4}, {"Mixed.Txt", 0, 0, 3}},
                       {"first", "cafe", "mix"}));
    const RunResult r = Run({"extract", "demo.pkg", "-C", "out", "--yes", "--lowercase"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(" writing: out/caf\xC3\xA9.doc\n"), std::string::npos) << r.out;
    EXPECT_EQ(Entries(Path("out")),
              (std::vector<std::string>{"caf\xC3\xA9.doc", "mixed.txt", "readme.txt"}));
    EXPECT_EQ(ReadFile(Path("out/readme.txt")), "first");

    const struct {
        const char* second;  // the name that clashes with README.TXT
    } clashes[] = {{"readme.txt"}, {"ReadMe.Txt"}, {"README.TXT"}};
    for (const auto& c : clashes) {
        SCOPED_TRACE(c.second);
        fs::remove_all(Path("out"));
        PutVolumes("clash.pkg",
                   Package({{"README.TXT", 0, 0, 5}, {c.second, 0, 0, 6}, {"LATER.TXT", 0, 0, 5}},
                           {"first", "second", "later"}));
        const RunResult clash = Run(
            {"extract", "clash.pkg", "-C", "out", "--yes", "--lowercase", "--overwrite=always"});
        EXPECT_EQ(clash.status, 1);
        EXPECT_NE(clash.err.find("tavpkg: File name readme.txt is not a valid file name.\n"),
                  std::string::npos)
            << clash.err;
        EXPECT_NE(clash.err.find(std::string(c.second) + " is readme.txt in lower case"),
                  std::string::npos)
            << clash.err;
        EXPECT_EQ(Entries(Path("out")), std::vector<std::string>{"readme.txt"});
        EXPECT_EQ(ReadFile(Path("out/readme.txt")), "first");
        EXPECT_NE(clash.out.find("1 file written, 0 skipped, 1 failed"), std::string::npos)
            << clash.out;
    }
    // Without --lowercase, names differing in case are two files where the
    // file system tells them apart; on Windows the second is the first.
    if (UnderWine()) return;
    fs::remove_all(Path("out"));
    PutVolumes("clash.pkg",
               Package({{"README.TXT", 0, 0, 5}, {"readme.txt", 0, 0, 6}}, {"first", "second"}));
    EXPECT_EQ(Run({"extract", "clash.pkg", "-C", "out", "--yes", "-q"}).status, 0);
    EXPECT_EQ(Entries(Path("out")), (std::vector<std::string>{"README.TXT", "readme.txt"}));
}

// --json on test and extract: one record for each file reached, with what
// became of it, and nothing but the JSON on standard output.
TEST_F(SelectTest, JsonSaysWhatBecameOfEachFile) {
    PutVolumes("demo.pkg",
               Package({{"A.TXT", 0, 0, 3}, {"B\".TXT", 0, 0, 20000}, {"C.TXT", 0, 0, 1}},
                       {"abc", SampleText(20000), "c"}, {}, 1));
    const RunResult test = Run({"test", "demo.pkg", "--json"});
    EXPECT_EQ(test.status, 1);
    EXPECT_EQ(
        test.out,
        "{\"files\":[{\"name\":\"A.TXT\",\"size\":3,\"status\":\"ok\"},"
        "{\"name\":\"B\\\".TXT\",\"size\":20000,\"status\":\"failed\"}],\"complete\":false}\n");
    const RunResult filtered = Run({"test", "demo.pkg", "--json", "--filter", "a.*"});
    EXPECT_EQ(filtered.status, 0) << filtered.err;
    EXPECT_EQ(
        filtered.out,
        "{\"files\":[{\"name\":\"A.TXT\",\"size\":3,\"status\":\"ok\"}],\"complete\":true}\n");

    ::mkdir(Path("out").c_str(), 0777);
    WriteFile(Path("out/a.txt"), "old");
    PutVolumes("good.pkg",
               Package({{"A.TXT", 0, 0, 3}, {"C.TXT", 0, 0, 2000}}, {"abc", SampleText(2000)}));
    const RunResult extract =
        Run({"extract", "good.pkg", "-C", "out", "--json", "--lowercase", "--overwrite=never"});
    EXPECT_EQ(extract.status, 0) << extract.err;
    EXPECT_EQ(
        extract.out,
        "{\"files\":[{\"name\":\"A.TXT\",\"size\":3,\"status\":\"skipped\",\"path\":\"out/a.txt\"},"
        "{\"name\":\"C.TXT\",\"size\":2000,\"status\":\"written\",\"path\":\"out/c.txt\"}],"
        "\"written\":1,\"skipped\":1,\"failed\":0,\"writtenKB\":2,\"complete\":true}\n");
    EXPECT_EQ(ReadFile(Path("out/a.txt")), "old");

    // A damaged file is failed and ends the run; a refused name is failed too.
    for (const char* name : {"B.TXT", "B\".TXT"}) {
        SCOPED_TRACE(name);
        fs::remove_all(Path("out"));
        const bool damaged = name[1] == '.';
        PutVolumes("bad.pkg", Package({{"A.TXT", 0, 0, 3}, {name, 0, 0, 20000}, {"C.TXT", 0, 0, 1}},
                                      {"abc", SampleText(20000), "c"}, {}, damaged ? 1 : -1));
        const RunResult failed = Run({"extract", "bad.pkg", "-C", "out", "--yes", "--json"});
        EXPECT_EQ(failed.status, 1);
        EXPECT_EQ(failed.out,
                  "{\"files\":[{\"name\":\"A.TXT\",\"size\":3,\"status\":\"written\",\"path\":"
                  "\"out/A.TXT\"},"
                  "{\"name\":" +
                      std::string(damaged ? "\"B.TXT\"" : "\"B\\\".TXT\"") +
                      ",\"size\":20000,\"status\":\"failed\"" +
                      (damaged ? ",\"path\":\"out/B.TXT\"" : "") +
                      "}],\"written\":1,\"skipped\":0,\"failed\":1,\"writtenKB\":1,\"complete\":"
                      "false}\n");
        if (damaged) {
            EXPECT_NE(failed.err.find(
                          "out/B.TXT is not written: the package holds only 16384 of 20000 bytes"),
                      std::string::npos)
                << failed.err;
        }
    }
}

// An option given twice counts as given last, as before --filter could be
// given again.
TEST_F(SelectTest, AnOptionGivenAgainCountsAsGivenLast) {
    ::mkdir(Path("out").c_str(), 0777);
    WriteFile(Path("out/A.TXT"), "old");
    PutVolumes("demo.pkg", Package({{"A.TXT", 0, 0, 3}}, {"abc"}));
    EXPECT_EQ(
        Run({"extract", "demo.pkg", "-C", "out", "--overwrite=always", "--overwrite=never"}).status,
        0);
    EXPECT_EQ(ReadFile(Path("out/A.TXT")), "old");
    EXPECT_EQ(
        Run({"extract", "demo.pkg", "-C", "out", "--overwrite=never", "--overwrite=always"}).status,
        0);
    EXPECT_EQ(ReadFile(Path("out/A.TXT")), "abc");
}

struct UsageCase {
    std::vector<std::string> args;
    std::string shown;
};

class SelectUsageTest : public SelectTest, public ::testing::WithParamInterface<UsageCase> {};

// Options that cannot go together, or with a command, are wrong usage
// (status 2) before anything is read or written.
TEST_P(SelectUsageTest, IsRefused) {
    PutVolumes("demo.pkg", Package({{"A.TXT", 0, 0, 3}}, {"abc"}));
    const RunResult r = Run(GetParam().args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(GetParam().shown), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"demo.pkg"});
}

INSTANTIATE_TEST_SUITE_P(
    Options, SelectUsageTest,
    ::testing::Values(
        UsageCase{{"extract", "demo.pkg", "--pipe", "-C", "out"}, "--pipe writes no file"},
        UsageCase{{"extract", "demo.pkg", "--pipe", "--json"}, "--pipe writes no file"},
        UsageCase{{"extract", "demo.pkg", "--pipe", "--lowercase"}, "--pipe writes no file"},
        UsageCase{{"extract", "demo.pkg", "--pipe", "--overwrite=never"}, "--pipe writes no file"},
        UsageCase{{"list", "demo.pkg", "--filter"}, "option '--filter' needs a value"},
        UsageCase{{"list", "demo.pkg", "--lowercase"}, "unknown option '--lowercase' for list"},
        UsageCase{{"test", "demo.pkg", "--pipe"}, "unknown option '--pipe' for test"}));

}  // namespace
}  // namespace tavtest
