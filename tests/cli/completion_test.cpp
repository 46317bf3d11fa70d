// The bash completion of tavpkg (cli/tavpkg.bash), run in bash with
// bash-completion as a person's shell runs it, against the built program's
// own help: every command that `tavpkg --help` lists and every option that
// `tavpkg COMMAND --help` lists is offered, and the values its synopsis gives.
#include "tests/cli/harness.h"

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

namespace {

using tavtest::CliTest;
using Words = std::set<std::string>;

constexpr char kBashCompletion[] = "/usr/share/bash-completion/bash_completion";
constexpr char kCompletion[] = TAV_SOURCE_DIR "/cli/tavpkg.bash";

// Sets up what bash sets before it calls a completion function: the line,
// its words (split as readline splits them, '=' a word of its own) and the
// word at the cursor; then prints what the function offers, one a line,
// and the options it sets for the reply, which bash takes only during a
// real completion ("-o nospace": no space typed after it; "-o filenames":
// names, a slash after a directory's).
constexpr char kDriver[] = R"(
source "$1" || exit 90
source "$2" || exit 91
compopt() { local IFS=' '; replyOptions="compopt $*"; }
COMP_LINE=$3
COMP_POINT=${#COMP_LINE}
shift 3
COMP_WORDS=("$@")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
_tavpkg tavpkg "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}" ${replyOptions:+"$replyOptions"}
)";

class CompletionTest : public CliTest {
protected:
    // What the completion offers at the end of `line`, in the scratch
    // directory.
    Words Complete(const std::string& line) {
        std::vector<std::string> args = {"bash",          "-c",        kDriver, "bash",
                                         kBashCompletion, kCompletion, line};
        std::string word;
        for (char c : line) {
            if (c == ' ' || c == '=') {
                if (!word.empty()) args.push_back(word);
                if (c == '=') args.push_back("=");
                word.clear();
            } else {
                word += c;
            }
        }
        args.push_back(word);  // the word at the cursor, empty after a space
        const tavtest::RunResult r = tavtest::RunTool(args, dir);
        EXPECT_EQ(r.status, 0) << line << "\n" << r.err;
        EXPECT_EQ(r.err, "") << line;
        Words offered;
        std::istringstream lines(r.out);
        for (std::string l; std::getline(lines, l);)
            if (!l.empty()) offered.insert(l);
        return offered;
    }
    std::string Help(const std::vector<std::string>& args) {
        const tavtest::RunResult r = Run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }
    // The commands of `tavpkg --help`: the lines under "Commands:".
    std::vector<std::string> HelpCommands() {
        std::vector<std::string> commands;
        std::istringstream lines(Help({"--help"}));
        std::string l;
        while (std::getline(lines, l) && l != "Commands:") {
        }
        std::smatch m;
        while (std::getline(lines, l) && std::regex_match(l, m, std::regex("  ([a-z]+) +.*")))
            commands.push_back(m[1]);
        return commands;
    }
};

TEST_F(CompletionTest, OffersEveryCommandOfTheHelp) {
    const std::vector<std::string> commands = HelpCommands();
    ASSERT_GE(commands.size(), 7u) << Help({"--help"});
    Words expected(commands.begin(), commands.end());
    expected.insert({"help", "--help", "--version"});
    EXPECT_EQ(Complete("tavpkg "), expected);
    EXPECT_EQ(Complete("tavpkg ex"), (Words{"extract", "explode"}));
}

// Each option of a command's help, at the start of a line of its own
// ("  -C DIR", "  --overwrite=always"), is offered after "-".
TEST_F(CompletionTest, OffersEveryOptionOfEachCommandsHelp) {
    for (const std::string& command : HelpCommands()) {
        SCOPED_TRACE(command);
        const std::string help = Help({command, "--help"});
        const Words offered = Complete("tavpkg " + command + " -");
        EXPECT_TRUE(offered.count("--help"));
        std::istringstream lines(help);
        std::smatch m;
        for (std::string l; std::getline(lines, l);) {
            if (!std::regex_match(l, m, std::regex(" +(-[A-Za-z]|--[a-z-]+)([ =].*)?"))) continue;
            const std::string option = m[1];
            EXPECT_TRUE(offered.count(option) || offered.count(option + "="))
                << option << " of the help is not offered";
        }
    }
}

// Where a synopsis gives an option's values ("--dict 1024|2048|4096",
// "--overwrite=ask|always|never"), those are what is offered for it, after a
// space and after '='.
TEST_F(CompletionTest, OffersTheValuesOfEachSynopsis) {
    const std::regex alternatives("(--[a-z-]+)[ =]([0-9A-Za-z.]+(\\|[0-9A-Za-z.]+)+)");
    int found = 0;
    for (const std::string& command : HelpCommands()) {
        const std::string usage = Help({command, "--help"});
        for (std::sregex_iterator m(usage.begin(), usage.end(), alternatives), end; m != end; ++m) {
            SCOPED_TRACE(command + " " + (*m)[0].str());
            Words values;
            std::istringstream split((*m)[2].str());
            for (std::string v; std::getline(split, v, '|');) values.insert(v);
            const std::string option = (*m)[1];
            EXPECT_EQ(Complete("tavpkg " + command + " " + option + "="), values);
            EXPECT_EQ(Complete("tavpkg " + command + " " + option + " "), values);
            ++found;
        }
    }
    EXPECT_GE(found, 2) << "no synopsis gives an option's values";
}

// Operands and the values no synopsis lists: files where a command takes
// them, directories for -C, nothing to offer for a pattern or after the
// implode filters.
TEST_F(CompletionTest, OffersFilesDirectoriesAndValues) {
    std::filesystem::create_directory(Path("disk1"));
    tavtest::WriteFile(Path("disk1/sample.pkg"), "");
    tavtest::WriteFile(Path("show.pkg"), "");
    tavtest::WriteFile(Path("-odd"), "");
    const char* const kNames = "compopt -o filenames";
    const struct {
        const char* line;
        Words offered;
    } cases[] = {
        {"tavpkg list s", {"show.pkg", kNames}},
        {"tavpkg extract show.pkg d", {"disk1", kNames}},
        {"tavpkg extract show.pkg -C ", {"disk1", kNames}},
        {"tavpkg extract -- -", {"-odd", kNames}},
        {"tavpkg test --filter ", {}},
        {"tavpkg implode ", {}},
        {"tavpkg create NEW.PKG show.pkg --disk-size 1.", {"1.2M", "1.44M"}},
        {"tavpkg list --encoding 85", {"850", "852", "855", "857"}},
        {"tavpkg extract --over", {"--overwrite=", "compopt -o nospace"}},
        {"tavpkg bogus -", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Complete(c.line), c.offered) << c.line;
}

// Every code page offered for --encoding is one that tavpkg takes.
TEST_F(CompletionTest, OffersOnlyEncodingsThatAreTaken) {
    const Words offered = Complete("tavpkg list --encoding ");
    EXPECT_GE(offered.size(), 20u);
    for (const std::string& encoding : offered) {
        const tavtest::RunResult r = Run({"list", "none.pkg", "--encoding", encoding});
        EXPECT_EQ(r.status, 1) << encoding << "\n" << r.err;
        EXPECT_EQ(r.err.find("unknown encoding"), std::string::npos) << encoding << "\n" << r.err;
    }
}

}  // namespace
