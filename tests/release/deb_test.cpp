// The Debian package of tavpkg as a person installing it meets it: made by
// CPack from this tree, read with dpkg-deb, checked by lintian, and unpacked
// into a scratch root with dpkg -x, where its tavpkg lists and extracts the
// sample package, man renders its page and bash finds its completion.
#include "tests/cli/harness.h"

#include <filesystem>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using tavtest::ReadFile;
using tavtest::RunResult;
using tavtest::RunTool;

constexpr char kSample[] = TAV_SOURCE_DIR "/examples";
const char* const kSampleFiles[] = {"README.TXT", "AGENDA.TXT", "NOTES.TXT", "PRICES.TXT"};

// The value of a field of dpkg-deb --info (" Field: value"), "" without it.
std::string Field(const std::string& info, const std::string& name) {
    std::istringstream lines(info);
    const std::string prefix = " " + name + ": ";
    for (std::string l; std::getline(lines, l);)
        if (l.rfind(prefix, 0) == 0) return l.substr(prefix.size());
    return "";
}

class DebTest : public tavtest::CliTest {
protected:
    // One package for all the cases, made as scripts/package makes it.
    static void SetUpTestSuite() {
        const std::string out = TAV_BINARY_DIR "/tests/release/deb";
        fs::remove_all(out);
        fs::create_directories(out);
        const RunResult made = RunTool({TAV_CPACK, "--config", TAV_CPACK_CONFIG, "-B", out}, out);
        made_ = made.out + made.err;
        arch_ = RunTool({"dpkg", "--print-architecture"}, out).out;
        while (!arch_.empty() && arch_.back() == '\n') arch_.pop_back();
        const std::string deb = out + "/tavpkg_" TAV_VERSION "_" + arch_ + ".deb";
        if (made.status == 0 && fs::exists(deb)) deb_ = deb;
    }
    void SetUp() override {
        CliTest::SetUp();
        ASSERT_FALSE(deb_.empty()) << "no tavpkg_" TAV_VERSION "_" << arch_ << ".deb:\n" << made_;
    }
    static std::string deb_, arch_, made_;
};
std::string DebTest::deb_, DebTest::arch_, DebTest::made_;

TEST_F(DebTest, ItsControlFieldsAreTavpkgsWithTheDependenciesFound) {
    const RunResult info = RunTool({"dpkg-deb", "--info", deb_}, dir);
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(Field(info.out, "Package"), "tavpkg");
    EXPECT_EQ(Field(info.out, "Version"), TAV_VERSION);
    EXPECT_EQ(Field(info.out, "Architecture"), arch_);
    EXPECT_EQ(Field(info.out, "Section"), "utils");
    EXPECT_NE(Field(info.out, "Maintainer").find('@'), std::string::npos);
    // What dpkg-shlibdeps found the program linked against, with versions.
    const std::string depends = Field(info.out, "Depends");
    EXPECT_NE(depends.find("libc6 (>= "), std::string::npos) << depends;
    EXPECT_NE(depends.find("libstdc++6 (>= "), std::string::npos) << depends;
    EXPECT_EQ(Field(info.out, "Description"),
              "list, test, extract and create Tavrin presentation packages");
}

// Errors fail; the warnings and notes are shown, for the record.
TEST_F(DebTest, LintianFindsNoError) {
    const RunResult lintian = RunTool({"lintian", "--display-info", deb_}, dir);
    std::cout << "lintian:\n" << lintian.out;
    EXPECT_EQ(lintian.status, 0) << lintian.out << lintian.err;
    EXPECT_EQ(lintian.out.find("E: "), std::string::npos) << lintian.out;
}

TEST_F(DebTest, UnpackedItListsAndExtractsTheSampleAndShowsItsPage) {
    const std::string root = Path("root");
    const RunResult unpacked = RunTool({"dpkg", "-x", deb_, root}, dir);
    ASSERT_EQ(unpacked.status, 0) << unpacked.err;
    const std::string tavpkg = root + "/usr/bin/tavpkg";
    const std::string page = root + "/usr/share/man/man1/tavpkg.1.gz";
    const std::string completion = root + "/usr/share/bash-completion/completions/tavpkg";
    for (const std::string& file :
         {tavpkg, page, completion, root + "/usr/share/doc/tavpkg/copyright",
          root + "/usr/share/doc/tavpkg/changelog.gz"})
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
    ASSERT_TRUE((fs::status(tavpkg).permissions() & fs::perms::others_exec) != fs::perms::none);

    RunResult r = RunTool({tavpkg, "--version"}, dir);
    EXPECT_EQ(r.out, "tavpkg " TAV_VERSION "\n");
    const std::vector<std::string> disks = {std::string(kSample) + "/disk1/sample.pkg",
                                            std::string(kSample) + "/disk2/sample.pkg"};
    r = RunTool({tavpkg, "list", disks[0], disks[1]}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : kSampleFiles) EXPECT_NE(r.out.find(name), std::string::npos) << r.out;
    r = RunTool({tavpkg, "extract", disks[1], disks[0], "-C", Path("out"), "--yes", "-q"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : kSampleFiles)
        EXPECT_EQ(ReadFile(Path("out/") + name), ReadFile(std::string(kSample) + "/files/" + name))
            << name;

    // man reads the compressed page as it is installed; groff's warnings
    // (a bad request, a line it cannot set) go to standard error.
    r = RunTool({"env", "MANWIDTH=80", "man", "--warnings", "-l", page}, dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("tavpkg - list, test, extract and create Tavrin presentation packages"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("SYNOPSIS"), std::string::npos);

    // The completion, loaded as bash-completion loads it on first use.
    r = RunTool({"bash", "-c",
                 "source /usr/share/bash-completion/bash_completion && source \"$1\" && "
                 "COMP_WORDS=(tavpkg ex) COMP_CWORD=1 COMP_LINE='tavpkg ex' COMP_POINT=9 && "
                 "_tavpkg tavpkg ex tavpkg && echo \"${COMPREPLY[*]}\"",
                 "bash", completion},
                dir);
    EXPECT_EQ(r.out, "extract explode\n") << r.err;
}

// The descriptions of a volume stand where the tools read them, or where
// the README points them: file(1) names both disks of the sample by the
// installed magic.
TEST_F(DebTest, ItInstallsWhatNamesAVolumeToTheTools) {
    const std::string root = Path("root");
    ASSERT_EQ(RunTool({"dpkg", "-x", deb_, root}, dir).status, 0);
    const std::string magic = root + "/usr/share/tavpkg/magic/tavrin-package";
    for (const std::string& file :
         {magic, root + "/usr/share/mime/packages/tavrin-package.xml",
          root + "/usr/share/tavpkg/pronom/tavrin-package-signature.xml"})
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
    const RunResult r = RunTool({"file", "-b", "--mime-type", "-m", magic,
                                 std::string(kSample) + "/disk1/sample.pkg",
                                 std::string(kSample) + "/disk2/sample.pkg"},
                                dir);
    EXPECT_EQ(r.out, "application/x-tavrin-package\napplication/x-tavrin-package\n") << r.err;
}

}  // namespace
