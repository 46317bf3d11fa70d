/*
 * Starts the program under test as a child process, natively or through Wine, and returns its exit
 * status and output for the test cases to judge. The pipe and terminal launchers fork and let the
 * child turn into the program, while the parent gathers output and reaps the child. Piped runs go
 * through scratch files in the run's directory; terminal runs are read from the pseudo-terminal as
 * they proceed. One environment check decides how the program is launched, how paths are spelled
 * and which system texts are expected. The rest builds test data, scratch directories and
 * packages, whole or with one entry damaged.
 */
#include "tests/cli/harness.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavtest {
namespace {

const char* WindowsProgram() { return std::getenv("TAV_TAVPKG_EXE"); }

// Runs in the forked child. _exit keeps the child from flushing stdio buffers or running exit
// handlers copied from the test process; a failed chdir, setrlimit or execv shows up as status
// 127.
[[noreturn]] void Exec(const std::vector<std::string>& args, const std::string& directory,
                       size_t fileSizeLimit) {
    if (::chdir(directory.c_str()) != 0) _exit(127);
    if (fileSizeLimit != 0) {
        // Past the limit a write fails with EFBIG instead of the signal,
        // which stays ignored in the program run.
        const struct rlimit limit = {rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
        // The limit survives execv and also holds for the .stdout and .stderr files that RunOnce
        // redirects to.
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
        ::signal(SIGXFSZ, SIG_IGN);
    }
    static const std::string wineRun = std::string(TAV_SOURCE_DIR) + "/scripts/wine-run";
    // The pointers borrow from args, wineRun and the environment, which outlive the execv call.
    // The closing null pointer is how execv finds the end of the list.
    std::vector<char*> argv;
    if (UnderWine()) {
        argv.push_back(const_cast<char*>(wineRun.c_str()));
        argv.push_back(const_cast<char*>(WindowsProgram()));
    } else {
        argv.push_back(const_cast<char*>(TAVPKG_PATH));
    }
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    _exit(127);
}

int ExitStatus(pid_t pid) {
    int status = 0;
    // A signal reaching the test process can interrupt the wait, which is then taken up again.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal, such as the SIGKILL after a terminal timeout, has no exit status
    // and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Windows text streams end their lines in "\r\n".
std::string UnixLines(const std::string& text) {
    std::string out;
    // "a\r\nb" becomes "a\nb", but a lone '\r', even as the last byte, stays, so that
    // ExpectCleanOutput still reports it.
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] != '\r' || i + 1 >= text.size() || text[i + 1] != '\n') out += text[i];
    return out;
}

// Where the text is not well-formed UTF-8 or holds a control character
// but '\n'; npos when nowhere. Each sequence is decoded to its code point,
// which is then checked against the forms the lead byte may take.
size_t FirstUncleanByte(const std::string& text) {
    for (size_t at = 0; at < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        // The top bits of the lead byte give the length: 0xC3 >> 5 is 6, so two bytes. A stray
        // continuation byte, or 0xF8 and above, fits no form and gets 0.
        const size_t length = lead < 0x80         ? 1
                              : lead >> 5 == 0x6  ? 2
                              : lead >> 4 == 0xE  ? 3
                              : lead >> 3 == 0x1E ? 4
                                                  : 0;
        if (length == 0 || at + length > text.size()) return at;
        // The mask keeps the lead's payload bits, 0x1F for two bytes. 0xC3 0xA9 gives 3, then 3 <<
        // 6 | 0x29, which is 0xE9.
        uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            const unsigned char c = static_cast<unsigned char>(text[at + k]);
            if ((c & 0xC0) != 0x80) return at;
            code = code << 6 | (c & 0x3F);
        }
        // Indexed by length: the smallest code point that needs so many bytes. 0xC0 0xAF decodes
        // to 0x2F, below 0x80, and is refused as overlong.
        static const uint32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kShortest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
            (code < 0x20 && code != '\n') || (code >= 0x7F && code <= 0x9F))
            return at;
        at += length;
    }
    return std::string::npos;
}

}  // namespace

void ExpectCleanOutput(const RunResult& run, const std::string& what) {
    for (const std::string* stream : {&run.out, &run.err}) {
        const size_t at = FirstUncleanByte(*stream);
        EXPECT_EQ(at, std::string::npos)
            << what << (stream == &run.out ? ": standard output" : ": standard error")
            << " is not clean UTF-8 at byte " << at << ":\n"
            << *stream;
    }
}

bool UnderWine() { return WindowsProgram() != nullptr && *WindowsProgram() != '\0'; }

std::string NoSuchFileText() {
    return UnderWine() ? "File not found" : "No such file or directory";
}

void ExpectSystemReason(const std::string& err, const std::string& message, int error) {
    const size_t at = err.find(message);
    ASSERT_NE(at, std::string::npos) << message << "\n" << err;
    // The prefix is skipped by length, not compared, so `message` must reach right up to it, line
    // end included.
    const size_t from = at + message.size() + std::strlen("tavpkg: ");
    const std::string reason = err.substr(from, err.find('\n', from) - from);
    // The wording under Wine is not compared; the reason must only be there and hold no "\x".
    if (UnderWine())
        EXPECT_TRUE(!reason.empty() && reason.find("\\x") == std::string::npos) << err;
    else
        EXPECT_EQ(reason, std::strerror(error)) << err;
}

std::string ProgramPath(const std::string& path) {
    if (!UnderWine()) return path;
    // `path` must be absolute: "/tmp/x" becomes "Z:\tmp\x".
    std::string windows = "Z:" + path;
    for (char& c : windows)
        if (c == '/') c = '\\';
    return windows;
}

std::string ProgramJsonPath(const std::string& path) {
    std::string json;
    // Backslashes alone are escaped, so the path must hold no quote or control character.
    for (char c : ProgramPath(path)) json += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return json;
}

std::string ReadFile(const std::string& path) {
    // A file that cannot be opened reads as empty, the same as one without bytes.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> Entries(const std::string& directory) {
    std::vector<std::string> names;
    if (!std::filesystem::is_directory(directory)) return names;
    for (const auto& e : std::filesystem::directory_iterator(directory))
        names.push_back(e.path().filename());
    // The directory iterator promises no order; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    // The temporary stream is closed at the end of the statement, so a program started next finds
    // the bytes written.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string AsString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

std::string BinaryBytes(size_t n, uint32_t seed) {
    std::string bytes(n, '\0');
    for (char& c : bytes) {
        // The unsigned arithmetic wraps, so a seed gives the same bytes on each run. The high bits
        // are taken because the low bits of such a generator repeat after a few steps.
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 23);
    }
    return bytes;
}

std::string SampleText(size_t n, unsigned seed) {
    static const char* const words[] = {"disk ",   "package ", "file ",   "chunk ",
                                        "volume ", "list ",    "Tavrin ", "record\n"};
    std::string text;
    unsigned state = seed;
    while (text.size() < n) {
        state = state * 1103515245u + 12345u;
        text += words[(state >> 16) % 8];
    }
    // The last word may overshoot `n` and is cut, even in its middle.
    text.resize(n);
    return text;
}

namespace {

RunResult RunOnce(const std::vector<std::string>& args, const std::string& directory,
                  const std::string& input, size_t fileSizeLimit) {
    // Files instead of pipes let the program write any amount while the parent waits. They lie in
    // the program's own directory during the run and are removed before returning.
    const std::string outPath = directory + "/.stdout", errPath = directory + "/.stderr";
    int in[2];
    if (::pipe(in) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::close(in[0]);
        ::close(in[1]);
        // Opened before Exec changes directory, so a relative path names the same file here and in
        // the parent.
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(err, 2);
        Exec(args, directory, fileSizeLimit);
    }
    ::close(in[0]);
    // The write end is closed in both processes, or a program reading to end of file would wait
    // forever.
    if (!input.empty() && ::write(in[1], input.data(), input.size()) < 0) {
    }
    ::close(in[1]);
    RunResult r;
    // The files are complete only once the child has ended, so the wait comes before reading them.
    r.status = ExitStatus(pid);
    r.out = ReadFile(outPath);
    r.err = ReadFile(errPath);
    // The filters' standard output, and the files' bytes that extract --pipe
    // writes there, are binary on every system.
    const bool binary =
        !args.empty() && (args[0] == "implode" || args[0] == "explode" ||
                          std::find(args.begin(), args.end(), "--pipe") != args.end());
    // In binary output "\r\n" may be data, so it is left as it came.
    if (UnderWine()) {
        if (!binary) r.out = UnixLines(r.out);
        r.err = UnixLines(r.err);
    }
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return r;
}

}  // namespace

RunResult RunTavpkg(const std::vector<std::string>& args, const std::string& directory,
                    const std::string& input, size_t fileSizeLimit) {
    RunResult r = RunOnce(args, directory, input, fileSizeLimit);
    // tavpkg says why whenever it fails (no run of the native tests ends
    // otherwise), so status 1 with nothing on either stream is Wine that
    // did not start the program, as one started while the Wine server ends
    // may not be (seen once in many thousand runs): it is run again, and
    // said.
    if (UnderWine() && r.status == 1 && r.out.empty() && r.err.empty()) {
        std::fprintf(stderr, "tavpkg.exe did not start under Wine: run again\n");
        // The second result stands whatever it is; input is sent afresh and the scratch files are
        // truncated.
        r = RunOnce(args, directory, input, fileSizeLimit);
    }
    return r;
}

RunResult RunOnTerminal(const std::vector<std::string>& args, const std::string& directory,
                        const std::vector<TerminalStep>& steps, size_t fileSizeLimit) {
    int master = -1;
    // The child gets the terminal as all three standard streams, so `err` stays empty.
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) Exec(args, directory, fileSizeLimit);
    RunResult r;
    size_t step = 0, searched = 0;
    for (;;) {
        // Steps are tried before reading more, since one read may bring several prompts.
        // `searched` lies past the last match: 4 bytes found at 10 move it to 14, so an old prompt
        // cannot answer a later step.
        if (step < steps.size() && r.out.find(steps[step].waitFor, searched) != std::string::npos) {
            searched = r.out.find(steps[step].waitFor, searched) + steps[step].waitFor.size();
            // Runs while the program still awaits its answer, so a test can change files between
            // question and reply.
            if (steps[step].first) steps[step].first();
            if (steps[step].signal != 0)
                ::kill(pid, steps[step].signal);
            else if (::write(master, steps[step].send.data(), steps[step].send.size()) < 0) {
            }
            ++step;
            continue;
        }
        struct pollfd p = {master, POLLIN, 0};
        // A run that waits for an answer that never comes ends the test.
        if (::poll(&p, 1, 20000) <= 0) {
            ::kill(pid, SIGKILL);
            break;
        }
        char buffer[4096];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        // Linux reports EIO here, not end of file, once the program's side is closed; both end the
        // session normally.
        if (n <= 0) break;
        r.out.append(buffer, size_t(n));
    }
    ::close(master);
    r.status = ExitStatus(pid);
    return r;
}

namespace {

// `text` as one word of the shell.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    // Inside single quotes the shell treats nothing else as special: it's becomes 'it'\''s'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

RunResult RunTool(const std::vector<std::string>& args, const std::string& directory) {
    // popen carries standard output alone, so errors take a file. `directory` must be absolute, as
    // the shell opens this path after its cd.
    const std::string errPath = directory + "/.stderr-tool";
    std::string command = "cd " + Quoted(directory) + " &&";
    for (const std::string& a : args) command += " " + Quoted(a);
    command += " </dev/null 2>" + Quoted(errPath);
    RunResult r;
    FILE* out = ::popen(command.c_str(), "r");
    if (out == nullptr) return r;
    char buffer[4096];
    // Output is drained before pclose waits, or a tool filling the pipe could not finish.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) r.out.append(buffer, n);
    const int status = ::pclose(out);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = ReadFile(errPath);
    std::remove(errPath.c_str());
    return r;
}

void CliTest::SetUp() {
    char pattern[] = "/tmp/tavpkg-test-XXXXXX";
    // mkdtemp fills in the X's in place, hence a writable array.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
}

void CliTest::TearDown() {
    std::error_code ignored;
    // A test may have taken rights from the directory, without which its entries could not be
    // removed.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(dir, ignored);
}

std::vector<std::string> CliTest::PutVolumes(const std::string& name,
                                             const std::vector<Bytes>& volumes) {
    std::vector<std::string> paths;
    for (size_t i = 0; i < volumes.size(); ++i) {
        paths.push_back(i == 0 ? name : name + "." + std::to_string(i + 1));
        WriteFile(Path(paths.back()), AsString(volumes[i]));
    }
    return paths;
}

std::vector<std::string> CliTest::MoveApart(const std::vector<std::string>& volumes) {
    ::mkdir(Path("apart").c_str(), 0777);
    // `volumes` must not be empty. The paths are relative to the scratch directory.
    std::vector<std::string> paths = {volumes.front()};
    for (size_t i = 1; i < volumes.size(); ++i) {
        // Folders a, b, c...: a name ending in a number would be a disk folder.
        const std::string folder = "apart/" + std::string(1, char('a' + i % 26));
        ::mkdir(Path(folder).c_str(), 0777);
        // "disk2/SET.PKG" as second volume becomes "apart/b/SET.PKG"; without a slash npos + 1
        // wraps to 0 and the whole name is kept.
        paths.push_back(folder + "/" + volumes[i].substr(volumes[i].find_last_of('/') + 1));
        EXPECT_EQ(std::rename(Path(volumes[i]).c_str(), Path(paths.back()).c_str()), 0)
            << volumes[i];
    }
    return paths;
}

std::vector<Bytes> CliTest::Package(const std::vector<ListedFile>& files,
                                    const std::vector<std::string>& contents, WriterOptions options,
                                    int damaged, Damage damage) {
    if (options.headerBlock.empty()) options.headerBlock.assign(28, 0);
    TestWriter writer(options);
    writer.AddEntry(1, true, MakeFileList(files));
    for (size_t i = 0; i < contents.size(); ++i) {
        // The index sits in the high half: file 0 gets 2, file 1 gets 65538. Contents pair with
        // `files` by position.
        const uint32_t id = uint32_t(i) * 65536 + 2;
        // The default -1 equals no index, so every entry is then written whole.
        if (int(i) != damaged) {
            writer.AddEntry(id, true, AsBytes(contents[i]));
            continue;
        }
        Bytes header = TestWriter::Record(2, 0, id, 1 | (16384u << 16), 0, 28);
        writer.AddRecord(header);
        const auto addChunk = [&](const Bytes& stored) {
            writer.AddRecord(TestWriter::Record(3, 0, id, uint32_t(stored.size()), 0, 24));
            writer.AddRecord(TestWriter::Record(5, 0, 0, uint32_t(stored.size()), 0, 28));
            writer.AddPiece(stored);
            writer.AddRecord(TestWriter::Record(7, 0, 0, 0, 0, 28));
        };
        // The strict comparison leaves out the last chunk even when it is full: 40000 bytes give
        // good chunks at 0 and 16384, and the damage replaces the last 7232.
        for (size_t at = 0; at + 16384 < contents[i].size(); at += 16384)
            addChunk(StormImplode(AsBytes(contents[i].substr(at, 16384))));
        if (damage == Damage::kStream)
            addChunk({7, 6, 0x55, 0x55, 0x55, 0x55});  // literal mode 7 does not exist
        else
            writer.AddRecord(TestWriter::Record(7, 0, 0, 0, 0, 24));  // a data end for a chunk
        // Written after either damage, so the entry is closed and later files follow as usual.
        writer.AddRecord(TestWriter::Record(4, 0, id, 0, 0, 24));
    }
    return writer.Volumes();
}

}  // namespace tavtest
