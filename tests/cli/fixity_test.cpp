// test and extract's fixity records: --hash gives each file's digests (on
// its line and in its --json record) as coreutils makes them of the bytes
// written; --manifest passes sha256sum -c in the destination; --dfxml is a
// DFXML report whose byte runs point at the chunks of each file in the
// volumes; a damaged file is in all three with its state.
#include "tests/cli/harness.h"

#include <filesystem>

namespace {

using tavtest::BinaryBytes;
using tavtest::CliTest;
using tavtest::RunResult;
using tavtest::RunTool;

// Checks the report's shape with python3's XML parser and prints, one a
// line: each source "SOURCE disk path sha256"; each fileobject "FILE
// filename filesize mtime sha256 state bytes runs", and after it whether
// each byte run's img_offset in its volume is a chunk header (type 3) of
// the file's entry, and that the runs' uncompressed lengths follow one
// another from 0.
constexpr char kDfxml[] = R"(
import sys, re, struct, xml.etree.ElementTree as ET
D = '{http://www.forensicswiki.org/wiki/Category:Digital_Forensics_XML}'
T = '{urn:x-tavrin-unpackage:fixity}'
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == D + 'dfxml', root.tag
assert root.find(D + 'creator/' + D + 'program').text == 'tavpkg'
volumes = {}
for s in root.findall(D + 'source'):
    disk = s.find(T + 'disk').text
    path = s.find(D + 'image_filename').text
    volumes[disk] = open(path, 'rb').read()
    sha = [h.text for h in s.findall(D + 'hashdigest') if h.get('type') == 'sha256']
    print('SOURCE', disk, path, sha[0])
for index, f in enumerate(root.findall(D + 'fileobject')):
    mtime = f.find(D + 'mtime').text
    assert re.fullmatch(r'\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d', mtime), mtime
    sha = [h.text for h in f.findall(D + 'hashdigest') if h.get('type') == 'sha256']
    runs = f.findall(D + 'byte_runs/' + D + 'byte_run')
    state = f.find(T + 'state').text
    bytes_ = f.find(T + 'bytes')
    at = 0
    for r in runs:
        v = volumes[r.get(T + 'disk')]
        o = int(r.get('img_offset'))
        size, kind, _, entry = struct.unpack_from('<IHHI', v, o)
        assert (size, kind, entry) == (24, 3, index * 65536 + 2), (size, kind, entry)
        assert int(r.get('file_offset')) == at
        at += int(r.get('uncompressed_len'))
    print('FILE', f.find(D + 'filename').text, f.find(D + 'filesize').text, mtime,
          sha[0] if sha else '-', state, bytes_.text if bytes_ is not None else at, len(runs))
)";

class FixityTest : public CliTest {
protected:
    std::string Tool(const std::string& tool, const std::string& file) {
        const RunResult r = RunTool({tool, file}, dir);
        return r.out.substr(0, r.out.find(' '));
    }
};

// Three files over four disks of the test writer (a chunk's pieces on two
// of them), each digest as coreutils has it, the manifest checked by
// sha256sum -c in the destination, the report's runs at the chunks.
TEST_F(FixityTest, EveryFileIsRecordedWithItsDigestsManifestAndRuns) {
    tavtest::WriterOptions options;
    options.volumeSize = 20000;
    options.pieceSize = 5000;
    const std::vector<std::string> contents = {BinaryBytes(40000, 1), "tiny",
                                               BinaryBytes(16385, 2)};
    const std::vector<std::string> volumes =
        PutVolumes("demo.pkg", Package({{"BIG.BIN", 0x2821, 0x6000, 40000},
                                        {"TINY.TXT", 0x2821, 0x6000, 4},
                                        {"EDGE.BIN", 0x2821, 0x6000, 16385}},
                                       contents, options));
    ASSERT_GE(volumes.size(), 3u);
    std::vector<std::string> args = {
        "extract",         "-C",         "out",          "--yes",   "--json",    "--hash",
        "sha256,sha1,md5", "--manifest", "manifest.txt", "--dfxml", "report.xml"};
    args.insert(args.end(), volumes.begin(), volumes.end());
    const RunResult r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const char* names[] = {"BIG.BIN", "TINY.TXT", "EDGE.BIN"};
    std::string manifest;
    for (const char* name : names) {
        const std::string file = Path(std::string("out/") + name);
        const std::string sha256 = Tool("sha256sum", file);
        for (const char* tool : {"sha256sum", "sha1sum", "md5sum"}) {
            const std::string key = std::string(tool).substr(0, std::string(tool).size() - 3);
            EXPECT_NE(r.out.find("\"" + key + "\":\"" + Tool(tool, file) + "\""), std::string::npos)
                << name << " " << tool << "\n"
                << r.out;
        }
        manifest += sha256 + "  " + name + "\n";
    }
    EXPECT_EQ(tavtest::ReadFile(Path("manifest.txt")), manifest);
    const RunResult check = RunTool({"sha256sum", "-c", Path("manifest.txt")}, Path("out"));
    EXPECT_EQ(check.status, 0) << check.out << check.err;

    const RunResult report = RunTool({"python3", "-c", kDfxml, Path("report.xml")}, dir);
    ASSERT_EQ(report.status, 0) << report.err;
    std::string sources;
    for (size_t k = 0; k < volumes.size(); ++k)
        sources += "SOURCE " + std::to_string(k + 1) + " " + volumes[k] + " " +
                   Tool("sha256sum", volumes[k]) + "\n";
    EXPECT_EQ(report.out.substr(0, sources.size()), sources) << report.out;
    const std::string files = report.out.substr(std::min(sources.size(), report.out.size()));
    EXPECT_EQ(files, "FILE BIG.BIN 40000 2000-01-01T12:00:00 " +
                         Tool("sha256sum", Path("out/BIG.BIN")) +
                         " whole 40000 3\n"
                         "FILE TINY.TXT 4 2000-01-01T12:00:00 " +
                         Tool("sha256sum", Path("out/TINY.TXT")) +
                         " whole 4 1\n"
                         "FILE EDGE.BIN 16385 2000-01-01T12:00:00 " +
                         Tool("sha256sum", Path("out/EDGE.BIN")) + " whole 16385 2\n");

    // test gives the same digests on each file's line.
    std::vector<std::string> test = {"test", "--hash", "md5"};
    test.insert(test.end(), volumes.begin(), volumes.end());
    const RunResult tested = Run(test);
    ASSERT_EQ(tested.status, 0) << tested.err;
    EXPECT_NE(tested.out.find("TINY.TXT: OK md5 " + Tool("md5sum", Path("out/TINY.TXT"))),
              std::string::npos)
        << tested.out;
}

// Salvaging a package whose second file is damaged: the part written and
// its state are in the JSON, the manifest (a comment line, which
// sha256sum -c passes over) and the report.
TEST_F(FixityTest, ADamagedFileIsRecordedWithItsState) {
    const std::vector<std::string> contents = {"first", BinaryBytes(40000, 3), "third"};
    PutVolumes(
        "demo.pkg",
        Package({{"A.TXT", 0x2821, 0, 5}, {"B.BIN", 0x2821, 0, 40000}, {"C.TXT", 0x2821, 0, 5}},
                contents, {}, 1));
    const RunResult r = Run({"extract", "demo.pkg", "-C", "out", "--yes", "--salvage", "--json",
                             "--manifest", "manifest.txt", "--dfxml", "report.xml"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("\"status\":\"partial\",\"path\":\"out/B.BIN.partial\",\"sha256\":\"" +
                         Tool("sha256sum", Path("out/B.BIN.partial")) + "\""),
              std::string::npos)
        << r.out;
    const std::string manifest = tavtest::ReadFile(Path("manifest.txt"));
    EXPECT_NE(manifest.find(Tool("sha256sum", Path("out/B.BIN.partial")) +
                            "  B.BIN.partial\n"
                            "# partial: B.BIN.partial (32768 of 40000 bytes)\n"),
              std::string::npos)
        << manifest;
    const RunResult check = RunTool({"sha256sum", "-c", Path("manifest.txt")}, Path("out"));
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    const RunResult report = RunTool({"python3", "-c", kDfxml, Path("report.xml")}, dir);
    ASSERT_EQ(report.status, 0) << report.err;
    EXPECT_NE(report.out.find("FILE B.BIN.partial 40000"), std::string::npos) << report.out;
    EXPECT_NE(report.out.find(" partial 32768 2\n"), std::string::npos) << report.out;
}

// A file whose disk is missing is lost: named with its state in all three,
// with no digest (not that of nothing, an empty file's).
TEST_F(FixityTest, ALostFileIsRecordedWithoutADigest) {
    tavtest::WriterOptions options;
    options.volumeSize = 3000;
    const std::vector<std::string> volumes =
        PutVolumes("demo.pkg", Package({{"A.TXT", 0x2821, 0, 5}, {"Z.BIN", 0x2821, 0, 9000}},
                                       {"first", BinaryBytes(9000, 4)}, options));
    ASSERT_GE(volumes.size(), 3u);
    MoveApart(volumes);
    const RunResult r = Run({"extract", volumes[0], "-C", "out", "--yes", "--salvage", "--json",
                             "--manifest", "manifest.txt", "--dfxml", "report.xml"});
    EXPECT_EQ(r.status, 1) << r.err;
    const size_t lost = r.out.find("\"name\":\"Z.BIN\"");
    ASSERT_NE(lost, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("sha256", lost), std::string::npos) << r.out;
    EXPECT_NE(tavtest::ReadFile(Path("manifest.txt")).find("# lost: Z.BIN (0 of 9000 bytes)"),
              std::string::npos);
    const RunResult report = RunTool({"python3", "-c", kDfxml, Path("report.xml")}, dir);
    ASSERT_EQ(report.status, 0) << report.err;
    EXPECT_NE(report.out.find("FILE Z.BIN 9000 2000-01-01T00:00:00 - lost 0 0\n"),
              std::string::npos)
        << report.out;
}

TEST_F(FixityTest, WrongFixityOptionsAreUsageErrors) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"test", "x.pkg", "--hash", "sha512"},
          {"test", "x.pkg", "--hash", "sha256,"},
          {"extract", "x.pkg", "--pipe", "--hash", "md5"},
          {"extract", "x.pkg", "--manifest", ""}}) {
        const RunResult r = Run(args);
        EXPECT_EQ(r.status, 2) << args[3] << "\n" << r.err;
    }
}

}  // namespace
