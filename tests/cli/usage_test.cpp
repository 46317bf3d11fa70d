// Wrong usage ends with status 2 and a hint; help and version with 0.
#include "tests/cli/harness.h"

namespace tavtest {
namespace {

// Runs the program once for each row of a table of command lines and checks how it exits and what
// it prints. A row holds the arguments, the exit status and a piece of text; the one test body
// runs the arguments and compares both results, so a new check needs only a new row. Rows are
// filled by position, and the text must not be empty, since an empty string is found in any
// output.
struct UsageCase {
    std::vector<std::string> args;
    int status;
    // A substring is enough: "takes no value" matches whatever stands around it.
    std::string shown;  // in standard output or standard error
};

// CliTest is already a test fixture, so the parameter comes from WithParamInterface; TestWithParam
// would bring in testing::Test a second time.
class UsageTest : public CliTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(UsageTest, ExitStatusAndMessage) {
    const UsageCase& c = GetParam();
    const RunResult r = Run(c.args);
    // EXPECT rather than ASSERT, so that a wrong status does not hide a wrong message.
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    // The two outputs are joined, so a row does not fix which stream carries its text.
    EXPECT_NE((r.out + r.err).find(c.shown), std::string::npos) << r.out << r.err;
}

// No name generator is given, so cases are named by their position from 0, and a row put in the
// middle renumbers those after it. The body creates no package: rows with x.pkg that expect 2 need
// the arguments refused before the file is opened, as a package that can't be opened gives 1 (see
// missing.pkg).
INSTANTIATE_TEST_SUITE_P(
    Commands, UsageTest,
    ::testing::Values(
        UsageCase{{}, 2, "no command given"},
        UsageCase{{"unpack", "x.pkg"}, 2, "unknown command 'unpack'"},
        UsageCase{{"list"}, 2, "missing operand for list"},
        UsageCase{{"list", "x.pkg", "--verbose"}, 2, "unknown option '--verbose' for list"},
        UsageCase{{"extract", "x.pkg", "--overwrite=maybe"}, 2, "ask, always or never"},
        UsageCase{{"extract", "x.pkg", "-C"}, 2, "option '-C' needs a value"},
        UsageCase{{"extract", "x.pkg", "--yes=1"}, 2, "takes no value"},
        UsageCase{{"create", "x.pkg"}, 2, "missing operand for create"},
        UsageCase{{"create", "x.pkg", "a", "--disk-size", "12"}, 2, "--disk-size takes"},
        UsageCase{{"create", "x.pkg", "a", "--disk-size=1.3M"}, 2, "--disk-size takes"},
        UsageCase{{"create", "x.pkg", "a", "--disk-size=1440KiB"}, 2, "--disk-size takes"},
        UsageCase{{"create", "x.pkg", "a", "-j", "0"}, 2, "-j takes a number of threads from 1"},
        UsageCase{{"create", "x.pkg", "a", "-j", "65"}, 2, "-j takes a number of threads from 1"},
        UsageCase{{"create", "x.pkg", "a", "-j", "2x"}, 2, "-j takes a number of threads from 1"},
        UsageCase{{"implode", "--dict", "512"}, 2, "--dict takes 1024, 2048 or 4096"},
        // A code page that the system does not convert, or whose ASCII is not
        // ASCII, for each command that reads names.
        UsageCase{{"list", "x.pkg", "--encoding", "nosuch"}, 2, "unknown encoding 'nosuch'"},
        UsageCase{{"test", "x.pkg", "--encoding=99999"}, 2, "unknown encoding '99999'"},
        UsageCase{{"extract", "x.pkg", "--encoding", "UTF-16"}, 2, "unknown encoding 'UTF-16'"},
        UsageCase{{"list", "x.pkg", "--encoding", "1200"}, 2, "unknown encoding '1200'"},
        UsageCase{{"extract", "x.pkg", "--encoding="}, 2, "unknown encoding ''"},
        UsageCase{{"list", "x.pkg", "--encoding"}, 2, "option '--encoding' needs a value"},
        UsageCase{{"create", "x.pkg", "a", "--encoding", "437"},
                  2,
                  "unknown option '--encoding' for create"},
        UsageCase{{"explode", "file"}, 2, "explode takes no operands"},
        UsageCase{{"--help"}, 0, "Usage: tavpkg COMMAND"},
        UsageCase{{"extract", "--help"}, 0, "--overwrite=never"},
        UsageCase{{"create", "--help"}, 0, "--disk-size SIZE"},
        UsageCase{{"test", "--help"}, 0, "--encoding NAME"},
        UsageCase{{"--version"}, 0, "tavpkg " TAV_VERSION "\n"},
        // A failed operation is status 1, in the string table's words.
        UsageCase{{"list", "missing.pkg"}, 1, "Unable to open file"},
        UsageCase{{"test", "missing.pkg"}, 1, "Unable to open file"}));

}  // namespace
}  // namespace tavtest
