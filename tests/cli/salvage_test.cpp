// test and extract --salvage on packages damaged as old disks are: a chunk
// overwritten, a volume missing from the middle of three or no volume of the
// package at all, the last volume cut short. Each file's fate is checked:
// test names it, extract writes a whole file under its name, a partial one
// as far as it is good under its name plus ".partial", and nothing else.
#include "tests/cli/harness.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sys/stat.h>

namespace tavtest {
namespace {

namespace fs = std::filesystem;

std::string LowerCase(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

enum class Fate { kWhole, kPartial, kLost };
constexpr Fate W = Fate::kWhole, P = Fate::kPartial, L = Fate::kLost;

const char* const kNames[] = {"ONE.TXT", "TWO.BIN", "THREE.TXT", "FOUR.BIN", "FIVE.TXT"};

// Five files over three volumes of 30000 bytes: TWO.BIN runs from the first
// into the second, FOUR.BIN from the second into the third.
std::vector<std::string> Contents() {
    return {SampleText(40000, 1), BinaryBytes(30000, 2), SampleText(100, 3), BinaryBytes(30000, 4),
            SampleText(5000, 5)};
}

// Where the n-th chunk header of file `index` stands: volume and offset.
std::pair<size_t, size_t> ChunkHeader(const std::vector<Bytes>& volumes, uint32_t index, int n) {
    std::pair<size_t, size_t> at;
    if (!FindRecord(volumes, 3, index * 65536 + 2, n, &at.first, &at.second))
        ADD_FAILURE() << "no chunk header";
    return at;
}

struct SalvageCase {
    const char* name;
    // Damages the volumes; returns the volume files given (of those put).
    std::function<std::vector<size_t>(std::vector<Bytes>*)> damage;
    std::vector<Fate> fates;
    std::vector<size_t> partialBytes;  // of the partial files, in order
    std::vector<std::string> told;     // on standard error
};

std::vector<size_t> All(std::vector<Bytes>*) { return {0, 1, 2}; }

const SalvageCase kCases[] = {
    {"sound", All, {W, W, W, W, W}, {}, {}},
    // The implode stream of ONE.TXT's second chunk: its first chunk is good.
    {"chunk overwritten",
     [](std::vector<Bytes>* v) {
         const auto [vol, at] = ChunkHeader(*v, 0, 1);
         std::fill_n((*v)[vol].begin() + at + 24 + 28 + 28, 60, 0xFF);
         return All(v);
     },
     {P, W, W, W, W},
     {16384},
     {"Error occured uncompressing file."}},
    // The chunk header of TWO.BIN's second chunk and what follows it: the
    // records are searched for the next file.
    {"records overwritten",
     [](std::vector<Bytes>* v) {
         const auto [vol, at] = ChunkHeader(*v, 1, 1);
         std::fill_n((*v)[vol].begin() + at, 100, 0x00);
         return All(v);
     },
     {W, P, W, W, W},
     {16384},
     {}},
    // THREE.TXT's entry header names another entry: its records are sound,
    // and the next file follows them.
    {"entry id overwritten",
     [](std::vector<Bytes>* v) {
         size_t vol = 0, at = 0;
         EXPECT_TRUE(FindRecord(*v, 2, 2 * 65536 + 2, 0, &vol, &at));
         std::fill_n((*v)[vol].begin() + at + 8, 4, 0xEE);
         return All(v);
     },
     {W, W, L, W, W},
     {},
     {}},
    {"middle volume missing",
     [](std::vector<Bytes>*) {
         return std::vector<size_t>{0, 2};
     },
     {W, P, L, L, W},
     {16384},
     {"disk #2 is missing: going on with demo.pkg.3"}},
    // Given, but no volume of the package: the same.
    {"middle volume unreadable",
     [](std::vector<Bytes>* v) {
         (*v)[1].assign(500, 'j');
         return All(v);
     },
     {W, P, L, L, W},
     {16384},
     {"File demo.pkg.2 is not a valid Tavrin package file.", "demo.pkg.2 is left out",
      "disk #2 is missing: going on with demo.pkg.3"}},
    // The last volume ends inside FOUR.BIN's second chunk.
    {"cut short",
     [](std::vector<Bytes>* v) {
         v->back().resize(v->back().size() / 3);
         return All(v);
     },
     {W, W, W, P, L},
     {16384},
     {"demo.pkg.3 ends before the package's data does"}},
};

// The package of the five files, by their names or by others.
class FiveFilesTest : public CliTest {
protected:
    std::vector<Bytes> Volumes(const char* const* names = kNames) {
        const std::vector<std::string> contents = Contents();
        std::vector<ListedFile> files;
        for (size_t i = 0; i < contents.size(); ++i)
            files.push_back({names[i], 0x2A21, 0x6000, uint32_t(contents[i].size())});
        WriterOptions options;
        options.volumeSize = 30000;
        std::vector<Bytes> volumes = Package(files, contents, options);
        EXPECT_EQ(3u, volumes.size());
        return volumes;
    }
};

class SalvageTest : public FiveFilesTest, public ::testing::WithParamInterface<SalvageCase> {
protected:
    // The volumes of the case, put as demo.pkg, demo.pkg.2, ...; the
    // operands that name those given.
    std::vector<std::string> Put() {
        std::vector<Bytes> volumes = Volumes();
        const std::vector<size_t> given = GetParam().damage(&volumes);
        const std::vector<std::string> paths = PutVolumes("demo.pkg", volumes);
        std::vector<std::string> operands;
        for (size_t v : given) operands.push_back(paths[v]);
        return operands;
    }
    // The summary expected with -q, a line for each file not whole, with
    // what became of it, and the counts, for files shown as `shown` gives
    // them. Every file lost here is one that the search for the next file
    // passed over.
    std::string Summary(const std::function<std::string(size_t, Fate)>& shown) const {
        std::string out;
        unsigned counts[3] = {};
        size_t partial = 0;
        for (size_t i = 0; i < GetParam().fates.size(); ++i) {
            const Fate f = GetParam().fates[i];
            ++counts[int(f)];
            if (f == W) continue;
            out += (f == P ? "partial: " : "   lost: ") + shown(i, f);
            if (f == P)
                out += " (" + std::to_string(GetParam().partialBytes[partial++]) + " of " +
                       std::to_string(Contents()[i].size()) + " bytes)";
            else
                out += " (not found past the damage)";
            out += "\n";
        }
        return out + "Salvaged: " + std::to_string(counts[0]) + " whole, " +
               std::to_string(counts[1]) + " partial, " + std::to_string(counts[2]) + " lost.\n";
    }
    bool AnythingLost() const {
        const auto& f = GetParam().fates;
        return std::find_if(f.begin(), f.end(), [](Fate x) { return x != W; }) != f.end();
    }
};

TEST_P(SalvageTest, TestNamesEachFilesFate) {
    std::vector<std::string> args = {"test", "--salvage", "-q"};
    const std::vector<std::string> operands = Put();
    args.insert(args.end(), operands.begin(), operands.end());
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, AnythingLost() ? 1 : 0) << r.err;
    EXPECT_EQ(r.out,
              AnythingLost() ? Summary([](size_t i, Fate) { return kNames[i]; }) : std::string());
    for (const std::string& text : GetParam().told)
        EXPECT_NE(r.err.find(text), std::string::npos) << text << "\n" << r.err;
    // Salvaging is never cancelled by the damage.
    EXPECT_EQ(r.err.find("cancelled"), std::string::npos) << r.err;
}

TEST_P(SalvageTest, ExtractWritesWholeAndPartialFilesOnly) {
    std::vector<std::string> args = {"extract", "--salvage", "-q", "-C", "out"};
    const std::vector<std::string> operands = Put();
    args.insert(args.end(), operands.begin(), operands.end());
    ::mkdir(Path("out").c_str(), 0777);
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, AnythingLost() ? 1 : 0) << r.err;
    const std::vector<std::string> contents = Contents();
    std::vector<std::string> expected;
    size_t partial = 0;
    // The counts line agrees with the summary: the partial files apart,
    // their kilobytes with those written.
    unsigned counts[3] = {};
    size_t kilobytes = 0;
    for (size_t i = 0; i < contents.size(); ++i) {
        const std::string name = kNames[i];
        const Fate f = GetParam().fates[i];
        ++counts[int(f)];
        if (f == W) {
            expected.push_back(name);
            EXPECT_EQ(ReadFile(Path("out/" + name)), contents[i]) << name;
            kilobytes += (contents[i].size() + 1023) / 1024;
        } else if (f == P) {
            expected.push_back(name + ".partial");
            const size_t kept = GetParam().partialBytes[partial++];
            EXPECT_EQ(ReadFile(Path("out/" + name + ".partial")), contents[i].substr(0, kept))
                << name;
            kilobytes += (kept + 1023) / 1024;
        }
    }
    std::vector<std::string> written;
    for (const auto& e : fs::directory_iterator(Path("out")))
        written.push_back(e.path().filename());
    std::sort(expected.begin(), expected.end());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, expected);
    const std::string summary =
        Summary([](size_t i, Fate f) {
            return "out/" + std::string(kNames[i]) + (f == P ? ".partial" : "");
        }) +
        std::to_string(counts[0]) + (counts[0] == 1 ? " file" : " files") + " written, " +
        std::to_string(counts[1]) + " partial, 0 skipped, " + std::to_string(counts[2]) +
        " lost, " + std::to_string(kilobytes) + " KB written.\n";
    if (AnythingLost())
        EXPECT_NE(r.out.find(summary), std::string::npos) << r.out;
    else
        EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(Damage, SalvageTest, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
});

// With the second volume missing: --json gives each file's fate as its
// status, --filter has only the files taken read and searched for, and
// --pipe takes no --salvage.
TEST_F(FiveFilesTest, SalvageWithTheOtherOptions) {
    std::vector<Bytes> volumes = Volumes();
    PutVolumes("demo.pkg", volumes);
    const RunResult test = Run({"test", "--salvage", "--json", "demo.pkg", "demo.pkg.3"});
    EXPECT_EQ(test.status, 1);
    EXPECT_EQ(test.out,
              "{\"files\":[{\"name\":\"ONE.TXT\",\"size\":40000,\"status\":\"ok\",\"bytes\":40000},"
              "{\"name\":\"TWO.BIN\",\"size\":30000,\"status\":\"partial\",\"bytes\":16384},"
              "{\"name\":\"THREE.TXT\",\"size\":100,\"status\":\"lost\",\"bytes\":0},"
              "{\"name\":\"FOUR.BIN\",\"size\":30000,\"status\":\"lost\",\"bytes\":0},"
              "{\"name\":\"FIVE.TXT\",\"size\":5000,\"status\":\"ok\",\"bytes\":5000}],"
              "\"complete\":false}\n");

    const RunResult extract =
        Run({"extract", "--salvage", "--json", "demo.pkg", "demo.pkg.3", "-C", "out", "--yes"});
    EXPECT_EQ(extract.status, 1);
    EXPECT_NE(extract.out.find("{\"name\":\"TWO.BIN\",\"size\":30000,\"status\":\"partial\","
                               "\"path\":\"out/TWO.BIN.partial\"},"
                               "{\"name\":\"THREE.TXT\",\"size\":100,\"status\":\"lost\","
                               "\"path\":\"out/THREE.TXT\"},"),
              std::string::npos)
        << extract.out;
    EXPECT_NE(extract.out.find("\"written\":2,\"partial\":1,\"skipped\":0,\"failed\":2,"),
              std::string::npos)
        << extract.out;

    const RunResult filtered =
        Run({"test", "--salvage", "-q", "--filter", "F*", "demo.pkg", "demo.pkg.3"});
    EXPECT_EQ(filtered.status, 1);
    EXPECT_EQ(filtered.out,
              "   lost: FOUR.BIN (not found past the damage)\n"
              "Salvaged: 1 whole, 0 partial, 1 lost.\n");

    EXPECT_EQ(Run({"extract", "--salvage", "--pipe", "demo.pkg"}).status, 2);
}

// A file whose name names no file in the destination, lost, is named as the
// list gives it, never by a path built from its name (out/../../x names a
// place outside the destination): passed over after damage (here the middle
// volume is missing), or reached and refused.
TEST_F(FiveFilesTest, ALostFileWhoseNameIsNoFileNameIsNamedByIt) {
    const char* const names[] = {"ONE.TXT", "TWO.BIN", "../../x", "/etc/pwd", "..\\X.BAT"};
    PutVolumes("demo.pkg", Volumes(names));
    const struct {
        bool json;
        std::string lost;
    } runs[] = {{false,
                 "   lost: ../../x (not a valid file name; not found past the damage)\n"
                 "   lost: /etc/pwd (not a valid file name; not found past the damage)\n"
                 "   lost: ..\\X.BAT (its name is refused)\n"},
                {true,
                 "{\"name\":\"../../x\",\"size\":100,\"status\":\"lost\"},"
                 "{\"name\":\"/etc/pwd\",\"size\":30000,\"status\":\"lost\"},"
                 "{\"name\":\"..\\\\X.BAT\",\"size\":5000,\"status\":\"lost\"}]"}};
    for (const auto& run : runs) {
        fs::remove_all(Path("out"));
        std::vector<std::string> args = {"extract", "--salvage", "demo.pkg", "demo.pkg.3",
                                         "-C",      "out",       "--yes"};
        if (run.json) args.push_back("--json");
        const RunResult r = Run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find(run.lost), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("out/.."), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("out//"), std::string::npos) << r.out;
        EXPECT_EQ(Entries(Path("out")), (std::vector<std::string>{"ONE.TXT", "TWO.BIN.partial"}));
    }
}

// A disk of another package given beside the package's own of that number,
// before or after it, is left out, and the package is read whole.
TEST_F(FiveFilesTest, AnotherPackagesDiskBesideItsOwnIsLeftOut) {
    PutVolumes("demo.pkg", Volumes());
    ::mkdir(Path("other").c_str(), 0777);
    WriterOptions options;
    options.volumeSize = 30000;
    options.timeStamp = 0x12345679;
    ASSERT_EQ(2u, PutVolumes("other/demo.pkg",
                             Package({{"X.BIN", 0, 0, 40000}}, {BinaryBytes(40000, 9)}, options))
                      .size());
    for (const auto& order : {std::vector<std::string>{"other/demo.pkg.2", "demo.pkg.2"},
                              std::vector<std::string>{"demo.pkg.2", "other/demo.pkg.2"}}) {
        std::vector<std::string> args = {"test", "--salvage", "-q", "demo.pkg", "demo.pkg.3"};
        args.insert(args.end(), order.begin(), order.end());
        const RunResult r = Run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("other/demo.pkg.2 is a volume of another package than demo.pkg "
                             "(their time stamps differ)\ntavpkg: other/demo.pkg.2 is left out"),
                  std::string::npos)
            << r.err;
    }
}

// The last file runs over four volumes and the second is missing: the
// reading ends inside the file on the third, so the fourth, given, is not a
// volume beyond the package's end, whichever command salvages.
TEST_F(CliTest, AVolumeAfterTheDamageOfTheLastFileIsNotUnread) {
    WriterOptions options;
    options.volumeSize = 20000;
    const std::vector<Bytes> volumes =
        Package({{"LAST.BIN", 0x2A21, 0x6000, 70000}}, {BinaryBytes(70000, 7)}, options);
    ASSERT_EQ(4u, volumes.size());
    PutVolumes("demo.pkg", volumes);
    const std::vector<std::vector<std::string>> runs = {
        {"test", "--salvage", "-q", "demo.pkg", "demo.pkg.3", "demo.pkg.4"},
        {"extract", "--salvage", "-q", "demo.pkg", "demo.pkg.3", "demo.pkg.4", "-C", "out",
         "--yes"}};
    for (const std::vector<std::string>& args : runs) {
        const std::string& command = args[0];
        const RunResult r = Run(args);
        EXPECT_EQ(r.status, 1) << command;
        EXPECT_NE(r.err.find("disk #2 is missing: going on with demo.pkg.3"), std::string::npos)
            << command << "\n"
            << r.err;
        EXPECT_EQ(r.err.find("was not read"), std::string::npos) << command << "\n" << r.err;
    }
    EXPECT_TRUE(fs::exists(Path("out/LAST.BIN.partial")));
}

// A file whose bytes do not add up to the size the list gives it: short, it
// is partial with all it has; long, the chunk that goes past the size is not
// kept. The next file is read all the same.
TEST_F(CliTest, AFileWhoseBytesDoNotAddUpIsPartial) {
    struct Case {
        uint32_t listed;
        std::string content;
        const char* summary;
        size_t kept;  // bytes of out/DAMAGED.TXT.partial; 0: no such file
    };
    const std::string text = SampleText(40000);
    const Case cases[] = {
        {100, text.substr(0, 90), "partial: out/DAMAGED.TXT.partial (90 of 100 bytes)\n", 90},
        {20000, text, "partial: out/DAMAGED.TXT.partial (16384 of 20000 bytes)\n", 16384},
        {1, text, "   lost: out/DAMAGED.TXT (nothing of it could be had)\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listed);
        fs::remove_all(Path("out"));
        PutVolumes("demo.pkg", Package({{"DAMAGED.TXT", 0, 0, c.listed}, {"RIGHT.TXT", 0, 0, 5}},
                                       {c.content, "right"}));
        const RunResult r = Run({"extract", "--salvage", "demo.pkg", "-C", "out", "--yes"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find(std::string(c.summary) + "  whole: out/RIGHT.TXT\n"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(ReadFile(Path("out/RIGHT.TXT")), "right");
        EXPECT_FALSE(fs::exists(Path("out/DAMAGED.TXT")));
        EXPECT_EQ(fs::exists(Path("out/DAMAGED.TXT.partial")), c.kept != 0);
        if (c.kept != 0) {
            EXPECT_EQ(ReadFile(Path("out/DAMAGED.TXT.partial")), text.substr(0, c.kept));
        }
    }
}

// A file written in part never takes the place of a file of the run: where
// NAME.partial is one of the list's (before the damaged file or after it,
// with --lowercase in lower case, on Windows in any case), the part goes to
// the first NAME.n.partial free, said, and each file has its own path in
// the JSON.
class PartialPlaceTest : public CliTest {
protected:
    // `names` with the damaged one last, and with `damagedFirst` first.
    void Extract(std::vector<std::string> names, bool damagedFirst, bool lowercase,
                 const std::string& partial) {
        const std::string damagedName = names.back();
        if (damagedFirst) std::rotate(names.begin(), names.end() - 1, names.end());
        const std::string damaged = SampleText(30000);
        std::vector<ListedFile> files;
        std::vector<std::string> contents;
        int index = -1;
        for (const std::string& name : names) {
            if (name == damagedName) index = int(files.size());
            contents.push_back(name == damagedName ? damaged : "whole " + name);
            files.push_back({name.c_str(), 0, 0, uint32_t(contents.back().size())});
        }
        fs::remove_all(Path("out"));
        PutVolumes("demo.pkg", Package(files, contents, {}, index));
        std::vector<std::string> args = {"extract", "--salvage", "--overwrite=always",
                                         "--json",  "demo.pkg",  "-C",
                                         "out",     "--yes"};
        if (lowercase) args.push_back("--lowercase");
        const RunResult r = Run(args);
        EXPECT_EQ(r.status, 1);
        const auto placed = [&](const std::string& name) {
            return lowercase ? LowerCase(name) : name;
        };
        std::vector<std::string> expected = {partial};
        for (size_t i = 0; i < files.size(); ++i) {
            const std::string path = placed(names[i]);
            const std::string record = "{\"name\":\"" + names[i] +
                                       "\",\"size\":" + std::to_string(contents[i].size()) +
                                       ",\"status\":";
            if (int(i) == index) {
                EXPECT_EQ(ReadFile(Path("out/" + partial)), damaged.substr(0, 16384));
                EXPECT_NE(r.out.find(record + "\"partial\",\"path\":\"out/" + partial + "\"}"),
                          std::string::npos)
                    << r.out;
                continue;
            }
            expected.push_back(path);
            EXPECT_EQ(ReadFile(Path("out/" + path)), contents[i]) << path;
            EXPECT_NE(r.out.find(record + "\"written\",\"path\":\"out/" + path + "\"}"),
                      std::string::npos)
                << r.out;
        }
        const std::string first = placed(damagedName + ".partial");
        if (partial != first) {
            EXPECT_NE(r.err.find("out/" + first + " is a file of this run: the part of out/" +
                                 placed(damagedName) + " read is kept as out/" + partial),
                      std::string::npos)
                << r.err;
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Entries(Path("out")), expected);
    }
};

TEST_F(PartialPlaceTest, IsNoneOfTheRunsFiles) {
    struct Case {
        std::vector<std::string> names;  // the last is damaged
        bool lowercase;
        std::string partial;  // where its part goes, in out/
    };
    const Case cases[] = {
        {{"A.TXT.partial", "A.TXT"}, false, "A.TXT.2.partial"},
        {{"A.TXT.PARTIAL", "A.TXT"}, true, "a.txt.2.partial"},
        {{"A.partial", "A.2.partial", "A"}, false, "A.3.partial"},
        {{"A.TXT.PARTIAL", "A.TXT"}, false, UnderWine() ? "A.TXT.2.partial" : "A.TXT.partial"},
    };
    for (const Case& c : cases) {
        for (const bool damagedFirst : {false, true}) {
            SCOPED_TRACE(c.names[0] + (c.lowercase ? ", --lowercase" : "") +
                         (damagedFirst ? ", damaged first" : ""));
            Extract(c.names, damagedFirst, c.lowercase, c.partial);
        }
    }
}

// A file written in part goes beside an existing file of its name, never
// over it; an existing ".partial" file is replaced only with
// --overwrite=always.
TEST_F(CliTest, APartialFileLeavesExistingFilesAsTheyWere) {
    const std::string content = SampleText(30000);
    PutVolumes("demo.pkg", Package({{"BIG.DAT", 0, 0, 30000}}, {content}, {}, 0));
    ::mkdir(Path("out").c_str(), 0777);
    WriteFile(Path("out/BIG.DAT.partial"), "old partial");
    const RunResult kept =
        Run({"extract", "--salvage", "--overwrite=never", "demo.pkg", "-C", "out"});
    EXPECT_EQ(kept.status, 1);
    EXPECT_EQ(ReadFile(Path("out/BIG.DAT.partial")), "old partial");
    EXPECT_FALSE(fs::exists(Path("out/BIG.DAT")));
    EXPECT_NE(kept.out.find("   lost: out/BIG.DAT (out/BIG.DAT.partial exists)\n"),
              std::string::npos)
        << kept.out;

    WriteFile(Path("out/BIG.DAT"), "old");
    const RunResult again =
        Run({"extract", "--salvage", "--overwrite=always", "demo.pkg", "-C", "out"});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(ReadFile(Path("out/BIG.DAT")), "old");
    EXPECT_EQ(ReadFile(Path("out/BIG.DAT.partial")), content.substr(0, 16384));
    EXPECT_NE(again.out.find("partial: out/BIG.DAT.partial (16384 of 30000 bytes)"),
              std::string::npos)
        << again.out;
}

}  // namespace
}  // namespace tavtest
