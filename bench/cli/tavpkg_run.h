// What the benchmarks of tavpkg share: running the built program, measured
// as a whole process; the corpus's files; their scratch directories.
#ifndef TAV_BENCH_CLI_TAVPKG_RUN_H
#define TAV_BENCH_CLI_TAVPKG_RUN_H

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tavbench {

struct Run {
    int status;
    double seconds;     // elapsed
    double cpuSeconds;  // user and system
    long peakKB;
};

// Runs tavpkg with its output thrown away; the time and the child's peak
// resident memory.
inline Run RunTavpkg(const std::vector<std::string>& args) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::vector<char*> argv = {const_cast<char*>(TAVPKG_PATH)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(TAVPKG_PATH, argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage = {};
    ::wait4(pid, &status, 0, &usage);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, took.count(), cpu, usage.ru_maxrss};
}

// A file's bytes.
inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The benchmark corpus's files, in name order.
inline std::vector<std::filesystem::path> CorpusFiles() {
    std::vector<std::filesystem::path> corpus;
    for (const auto& e : std::filesystem::directory_iterator(TAV_CORPUS_DIR "/bench"))
        if (e.is_regular_file() && e.path().extension() != ".sha256") corpus.push_back(e.path());
    std::sort(corpus.begin(), corpus.end());
    return corpus;
}

// Links to the corpus's files, `copies` times over, in `in`, named
// F<copy>_<file>.DAT: their paths added to `args` (tavpkg create's), their
// names to `names`; the bytes they hold.
inline uint64_t LinkCorpusCopies(const std::filesystem::path& in, int copies,
                                 std::vector<std::string>* args,
                                 std::vector<std::string>* names) {
    uint64_t bytes = 0;
    const std::vector<std::filesystem::path> corpus = CorpusFiles();
    for (int copy = 0; copy < copies; ++copy)
        for (size_t f = 0; f < corpus.size(); ++f) {
            char name[32];
            std::snprintf(name, sizeof name, "F%02d_%02u.DAT", copy, unsigned(f));
            std::filesystem::create_symlink(corpus[f], in / name);
            names->push_back(name);
            args->push_back((in / name).string());
            bytes += std::filesystem::file_size(corpus[f]);
        }
    return bytes;
}

// A benchmark's scratch directories, removed at its end: `dir` (with
// `dir`/in) for its package, `out` for what is extracted, in /dev/shm where
// there is one, so that the figure is tavpkg's and not the disk's writeback.
struct Scratch {
    std::filesystem::path dir, out;
    explicit Scratch(const std::string& name) {
        namespace fs = std::filesystem;
        const std::string pid = std::to_string(::getpid());
        dir = fs::temp_directory_path() / (name + "-" + pid);
        fs::create_directories(dir / "in");
        const fs::path shm = "/dev/shm";
        out = (fs::is_directory(shm) ? shm : dir) / (name + "-out-" + pid);
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
        std::filesystem::remove_all(out, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
};

}  // namespace tavbench

#endif  // TAV_BENCH_CLI_TAVPKG_RUN_H
