// Runs the built tavpkg for the tests: without a terminal (pipes and files)
// or on a pseudo-terminal that answers its questions; a scratch directory per
// test; packages of the independent test writer put into files.
#ifndef TAV_TESTS_CLI_HARNESS_H
#define TAV_TESTS_CLI_HARNESS_H

#include "tests/support/test_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tavtest {

struct RunResult {
    int status = -1;  // the exit status; -1 when it did not exit normally
    std::string out;  // standard output (on a terminal: everything shown)
    std::string err;  // standard error
};

// The program the tests run: the native build's tavpkg or, where the
// environment's TAV_TAVPKG_EXE names the Windows build's tavpkg.exe, that one
// under Wine (through scripts/wine-run), whose text output's line ends are
// then read as "\n". Cases that have no meaning on Windows skip there.
bool UnderWine();
#define TAV_SKIP_UNDER_WINE(why) \
    if (UnderWine()) GTEST_SKIP() << "no meaning on Windows: " << why
#define TAV_SKIP_UNLESS_UNDER_WINE(why) \
    if (!UnderWine()) GTEST_SKIP() << "Windows paths only: " << why
// The system's words for a file that is not there.
std::string NoSuchFileText();
// Expects `message` in a run's standard error with the system's reason for
// `error` on the line after it, as tavpkg gives it: natively strerror's
// text, under Wine Windows' own, which must be there and be text.
void ExpectSystemReason(const std::string& err, const std::string& message, int error);
// Expects a run's output, both streams, to be what a terminal and a reader
// of JSON can take whatever a package or an image holds: well-formed UTF-8
// (shortest forms of code points up to U+10FFFF, no surrogates) with no
// control character (C0, DEL, C1) but the line's end. `what` names the run.
void ExpectCleanOutput(const RunResult& run, const std::string& what);

// A path (absolute, as the test's directory is) as the program run spells it
// in its messages: under Wine the Unix root is drive Z: and the separator
// '\\'. And the same inside a JSON string, where a backslash is doubled.
std::string ProgramPath(const std::string& path);
std::string ProgramJsonPath(const std::string& path);

// Runs tavpkg with the arguments in `directory`; standard input is `input`,
// neither stream a terminal. A `fileSizeLimit` (bytes, 0 for none) makes every
// write past it fail, as on a full disk.
RunResult RunTavpkg(const std::vector<std::string>& args, const std::string& directory,
                    const std::string& input = "", size_t fileSizeLimit = 0);

// One step of a terminal session: wait until the output shows `waitFor`,
// do `first` (when given), then type `send` ("\x03" is Ctrl-C), or with
// `signal` send tavpkg that signal instead.
struct TerminalStep {
    std::string waitFor;
    std::string send;
    std::function<void()> first = nullptr;
    int signal = 0;
};
// Runs tavpkg on a pseudo-terminal; everything it shows is in `out`.
RunResult RunOnTerminal(const std::vector<std::string>& args, const std::string& directory,
                        const std::vector<TerminalStep>& steps, size_t fileSizeLimit = 0);

// Runs a tool found on PATH (bash, dpkg, man: what checks the files tavpkg
// comes with) with the arguments, through the shell, in `directory`, which
// must be writable; standard input is empty.
RunResult RunTool(const std::vector<std::string>& args, const std::string& directory);

std::string ReadFile(const std::string& path);
// The names in the directory (hidden ones too), sorted; none when it is not
// there.
std::vector<std::string> Entries(const std::string& directory);
void WriteFile(const std::string& path, const std::string& bytes);
std::string AsString(const Bytes& bytes);
Bytes AsBytes(const std::string& text);
// Text that implodes well, `n` bytes of it.
std::string SampleText(size_t n, unsigned seed = 1);
// Bytes no implode stream makes smaller: every chunk of them is stored.
std::string BinaryBytes(size_t n, uint32_t seed);

// A scratch directory for each test, removed at its end.
// How the entry of a damaged file ends: after good chunks of 16384 bytes
// for all of its content but the last chunk, a chunk whose stored bytes
// are no implode stream, or a record that no entry may have there.
enum class Damage { kStream, kRecord };

class CliTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string Path(const std::string& name) const { return dir + "/" + name; }
    // Writes the volumes: the first as `name`, the others as name.2, name.3...
    // returned in order.
    std::vector<std::string> PutVolumes(const std::string& name, const std::vector<Bytes>& volumes);
    // Moves each volume after the first into a folder of its own under
    // apart/, where none is found beside another by its header: a run has
    // them only where they are named. Their paths, the first's unchanged.
    std::vector<std::string> MoveApart(const std::vector<std::string>& volumes);
    // A package of this system holding the files, as the test writer makes it,
    // with the entry of file `damaged` damaged as `damage` says.
    std::vector<Bytes> Package(const std::vector<ListedFile>& files,
                               const std::vector<std::string>& contents, WriterOptions options = {},
                               int damaged = -1, Damage damage = Damage::kStream);
    RunResult Run(const std::vector<std::string>& args, const std::string& input = "") {
        return RunTavpkg(args, dir, input);
    }
    std::string dir;
};

}  // namespace tavtest

#endif  // TAV_TESTS_CLI_HARNESS_H
