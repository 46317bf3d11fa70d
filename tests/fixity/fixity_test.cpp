// The fixity writers: a manifest whose names hold a space, a backslash or a
// line break passes sha256sum -c where the files are; one whose files are
// not all whole names them on comment lines it passes over; the DFXML
// report of names with XML's marks and control characters parses.
#include "digest/digest.h"
#include "fixity/fixity.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Runs a shell command in `directory`; its status.
int Shell(const std::string& command, const std::string& directory, std::string* out) {
    // The quotes let the directory hold spaces but not a single quote. A failed cd skips the
    // command and gives its own nonzero status, and stderr is joined to the output so that a
    // failing test can show it.
    FILE* p = ::popen(("cd '" + directory + "' && " + command + " 2>&1").c_str(), "r");
    if (p == nullptr) return -1;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out->append(buffer, n);
    const int status = ::pclose(p);
    // A command ended by a signal has no exit status, so it gives -1, as a failed popen does.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class FixityWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/fixity-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }
    // A file of the destination, with its record.
    FixityFile Put(const std::string& path, const std::string& bytes, const char* state) {
        // The temporary stream is closed at the end of this statement, so the bytes are on disk
        // before a shell command reads them.
        std::ofstream(dir_ + "/" + path, std::ios::binary) << bytes;
        Digest d(DigestKind::kSha256);
        d.Update(bytes.data(), bytes.size());
        FixityFile f;
        f.name = path;
        f.path = path;
        f.size = bytes.size();
        f.bytes = bytes.size();
        f.state = state;
        f.digests = {{"sha256", d.Finish()}};
        return f;
    }
    std::string dir_;
};

TEST_F(FixityWriterTest, AManifestOfAnyNamesPassesSha256sumCheck) {
    std::vector<FixityFile> files = {
        Put("plain.txt", "one", "whole"), Put("with space.txt", "two", "whole"),
        Put("back\\slash.txt", "three", "whole"), Put("line\nbreak.txt", "four", "whole"),
        Put("cut.bin.partial", "fiv", "partial")};
    // Only the expected size grows: three bytes stay on disk and in the digest, which gives "3 of
    // 5 bytes" and still lets the partial file pass the check.
    files.back().size = 5;
    // This record has no path, no digest and no file on disk; a checksum line for it would make
    // sha256sum fail.
    FixityFile lost;
    lost.name = "GONE.TXT";
    lost.size = 9;
    lost.state = "lost";
    lost.why = "not found past the damage";
    files.push_back(lost);
    const std::string text = ManifestText(files);
    EXPECT_NE(text.find("# partial: cut.bin.partial (3 of 5 bytes)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("# lost: GONE.TXT (0 of 9 bytes; not found past the damage)\n"),
              std::string::npos)
        << text;
    std::ofstream(dir_ + "/manifest.txt", std::ios::binary) << text;
    std::string out;
    EXPECT_EQ(Shell("sha256sum -c manifest.txt", dir_, &out), 0) << out;
    size_t checked = 0;
    // Stepping one past each match keeps find from returning it again. Five are due: the four
    // whole files and the partial one.
    for (size_t at = 0; (at = out.find(": OK\n", at)) != std::string::npos; ++at) ++checked;
    EXPECT_EQ(checked, 5u) << out;
}

TEST_F(FixityWriterTest, TheReportOfAnyNamesParses) {
    FixityFile f = Put("a&b<c>\"'.txt", "x", "whole");
    // Only the record takes the control character; the file on disk keeps the name Put gave it.
    f.name = f.path = std::string("a&b<c>\"'\x01.txt");
    f.mtime = "2000-01-01T12:00:00";
    f.runs = {{1, 311, 302, 0, 579}};
    const std::string xml = DfxmlText({"tavpkg", "1.0", "tavpkg x <y>"},
                                      {{1, "disk&1.pkg", 3500, {{"sha256", "00"}}}}, {f});
    std::ofstream(dir_ + "/report.xml", std::ios::binary) << xml;
    std::string out;
    // A parse error or an element not found raises an exception in Python, which gives a nonzero
    // status.
    EXPECT_EQ(Shell("python3 -c \"import xml.etree.ElementTree as E, sys; r = "
                    "E.parse('report.xml').getroot(); D = "
                    "'{http://www.forensicswiki.org/wiki/Category:Digital_Forensics_XML}'; "
                    "print(r.find(D + 'fileobject/' + D + 'filename').text, "
                    "r.find(D + 'source/' + D + 'image_filename').text)\"",
                    dir_, &out),
              0)
        << out << xml;
    // XML 1.0 cannot hold the character 0x01 even as a reference, so U+FFFD, here in its UTF-8
    // bytes, stands in its place; the marks come back unescaped.
    EXPECT_EQ(out, "a&b<c>\"'\xEF\xBF\xBD.txt disk&1.pkg\n");
}

}  // namespace
