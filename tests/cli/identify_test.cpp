// The descriptions that name a package's volumes to the tools an archive
// identifies files with (packaging/): file(1) with the magic source, the
// shared MIME database as a file manager reads it (gio), and the DROID
// signature file, applied as DROID applies a BOF byte sequence. Every disk
// of packages made by `tavpkg create` and by the independent test writer
// is named, whatever the file is called; files that merely end in .pkg
// are not.
#include "tests/cli/harness.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>

namespace {

using tavtest::Bytes;
using tavtest::CliTest;
using tavtest::RunResult;
using tavtest::RunTool;

constexpr char kMagic[] = TAV_SOURCE_DIR "/packaging/magic/tavrin-package";
constexpr char kMime[] = TAV_SOURCE_DIR "/packaging/mime/tavrin-package.xml";
constexpr char kSignature[] = TAV_SOURCE_DIR "/packaging/pronom/tavrin-package-signature.xml";

// Prints "MATCH" or "NO" for each file named after the signature file: its
// BOF sequences (a Sequence at SubSeqMinOffset, each RightFragment at
// MinOffset..MaxOffset after it) read from the file as DROID reads them.
constexpr char kDroid[] = R"(
import sys, xml.etree.ElementTree as ET
ns = {'s': 'http://www.nationalarchives.gov.uk/pronom/SignatureFile'}
root = ET.parse(sys.argv[1]).getroot()
def matches(data, sub):
    at = int(sub.get('SubSeqMinOffset'))
    seq = bytes.fromhex(sub.find('s:Sequence', ns).text)
    if data[at:at + len(seq)] != seq: return False
    at += len(seq)
    for frag in sub.findall('s:RightFragment', ns):
        part = bytes.fromhex(frag.text)
        if not any(data[at + gap:at + gap + len(part)] == part
                   for gap in range(int(frag.get('MinOffset')), int(frag.get('MaxOffset')) + 1)):
            return False
        at += int(frag.get('MinOffset')) + len(part)
    return True
sigs = root.findall('.//s:InternalSignature', ns)
assert sigs and all(s.find('s:ByteSequence', ns).get('Reference') == 'BOFoffset' for s in sigs)
formats = root.findall('.//s:FileFormat', ns)
assert [f.get('MIMEType') for f in formats] == ['application/x-tavrin-package']
for path in sys.argv[2:]:
    data = open(path, 'rb').read(4096)
    ok = any(all(matches(data, sub) for sub in s.findall('.//s:SubSequence', ns)) for s in sigs)
    print('MATCH' if ok else 'NO')
)";

// The date as file(1) prints a ledate: asctime's form, in UTC.
std::string FileDate(uint32_t stamp) {
    const std::time_t t = stamp;
    char text[64];
    std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", std::gmtime(&t));
    return text;
}

class IdentifyTest : public CliTest {
protected:
    // The volumes to name, with what file(1) must print of each (empty: not
    // a volume), and the files that are not volumes.
    struct Named {
        std::string path;
        std::string description;
    };

    // What each tool makes of every file: file(1)'s description and MIME
    // type, the shared MIME database's type, the DROID signature's match.
    void Expect(const std::vector<Named>& files) {
        std::vector<std::string> args = {"file", "-b", "-m", kMagic};
        std::vector<std::string> mime = {"file", "-b", "--mime-type", "-m", kMagic};
        std::vector<std::string> droid = {"python3", "-c", kDroid, kSignature};
        std::vector<std::string> described, types, matched, shared;
        const std::string xdg = Path("xdg");
        std::filesystem::create_directories(xdg + "/mime/packages");
        std::filesystem::copy_file(kMime, xdg + "/mime/packages/tavrin-package.xml");
        const RunResult update = RunTool({"update-mime-database", xdg + "/mime"}, dir);
        ASSERT_EQ(update.status, 0) << update.err;
        for (const Named& f : files) {
            args.push_back(f.path);
            mime.push_back(f.path);
            droid.push_back(f.path);
            const bool volume = !f.description.empty();
            described.push_back(volume ? f.description : "");
            types.push_back(volume ? "application/x-tavrin-package" : "");
            matched.push_back(volume ? "MATCH" : "NO");
            const RunResult gio =
                RunTool({"env", "XDG_DATA_HOME=" + xdg, "XDG_DATA_DIRS=/usr/share", "gio", "info",
                         "-a", "standard::content-type", f.path},
                        dir);
            ASSERT_EQ(gio.status, 0) << gio.err;
            const bool ours = gio.out.find("application/x-tavrin-package") != std::string::npos;
            EXPECT_EQ(ours, volume) << f.path << ": " << gio.out;
        }
        const RunResult byFile = RunTool(args, dir);
        ASSERT_EQ(byFile.status, 0) << byFile.err;
        const RunResult byType = RunTool(mime, dir);
        const RunResult byDroid = RunTool(droid, dir);
        ASSERT_EQ(byDroid.status, 0) << byDroid.err;
        std::istringstream d(byFile.out), t(byType.out), m(byDroid.out);
        for (size_t i = 0; i < files.size(); ++i) {
            std::string line, type, match;
            std::getline(d, line);
            std::getline(t, type);
            std::getline(m, match);
            const bool volume = !files[i].description.empty();
            if (volume) {
                EXPECT_EQ(line, described[i]) << files[i].path;
                EXPECT_EQ(type, types[i]) << files[i].path;
            } else {
                EXPECT_EQ(line.find("Tavrin"), std::string::npos) << files[i].path << ": " << line;
                EXPECT_NE(type, "application/x-tavrin-package") << files[i].path;
            }
            EXPECT_EQ(match, matched[i]) << files[i].path;
        }
    }
};

std::string Description(unsigned disk, unsigned blockSize, uint32_t stamp) {
    return "Tavrin presentation package volume, disk " + std::to_string(disk) + ", header block " +
           std::to_string(blockSize) + " bytes, made " + FileDate(stamp);
}

TEST_F(IdentifyTest, EveryDiskOfAPackageMadeByTavpkgIsNamed) {
    tavtest::WriteFile(Path("DATA.BIN"), tavtest::BinaryBytes(40000, 7));
    const RunResult made = Run({"create", "SET.PKG", "DATA.BIN", "--disk-size", "3000"});
    ASSERT_EQ(made.status, 0) << made.err;
    std::vector<Named> files;
    for (unsigned disk = 1;; ++disk) {
        const std::string path = Path("disk" + std::to_string(disk) + "/SET.PKG");
        if (!std::filesystem::exists(path)) break;
        const std::string bytes = tavtest::ReadFile(path);
        ASSERT_GE(bytes.size(), 26u);
        uint32_t stamp = 0;
        for (int k = 3; k >= 0; --k) stamp = stamp << 8 | uint8_t(bytes[14 + k]);
        files.push_back({path, Description(disk, 28, stamp)});
    }
    ASSERT_GE(files.size(), 12u);
    Expect(files);
}

TEST_F(IdentifyTest, EveryDiskOfTheTestWritersPackageIsNamedWhateverItsName) {
    tavtest::WriterOptions options;
    options.volumeSize = 600;
    options.timeStamp = 0x2F3A1B00;
    options.headerBlock.assign(16, 0);
    const std::vector<Bytes> volumes =
        Package({{"A.TXT", 0x2821, 0, 9000}}, {tavtest::BinaryBytes(9000, 3)}, options);
    ASSERT_GE(volumes.size(), 10u);
    std::vector<Named> files;
    for (size_t i = 0; i < volumes.size(); ++i) {
        const std::string path = Path("volume" + std::to_string(i) + (i % 2 ? ".bin" : ""));
        tavtest::WriteFile(path, tavtest::AsString(volumes[i]));
        files.push_back({path, Description(unsigned(i + 1), 16, options.timeStamp)});
    }
    Expect(files);
}

TEST_F(IdentifyTest, FilesThatMerelyEndInPkgAreNotNamed) {
    // What a volume header would be with one field wrong, and what else
    // goes by the name: text, nothing, a header cut short.
    std::string volume = tavtest::AsString(Package({{"A.TXT", 0x2821, 0, 10}}, {"0123456789"})[0]);
    std::string markTwo = volume, otherSignature = volume, secondSignature = volume;
    markTwo[0] = 2;
    otherSignature[2] = char(0xC9);
    secondSignature[6] = 1;
    const std::vector<std::pair<std::string, std::string>> others = {
        {"text.pkg", "A package of presentations\n"},
        {"empty.pkg", ""},
        {"cut.pkg", volume.substr(0, 17)},
        {"mark2.pkg", markTwo},
        {"signature1993.pkg", otherSignature},
        {"signature2.pkg", secondSignature},
    };
    std::vector<Named> files;
    for (const auto& [name, bytes] : others) {
        tavtest::WriteFile(Path(name), bytes);
        files.push_back({Path(name), ""});
    }
    Expect(files);
}

}  // namespace
