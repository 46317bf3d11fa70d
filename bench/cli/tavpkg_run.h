// Runs the built tavpkg for the benchmarks and measures it as a whole process.
#ifndef TAV_BENCH_CLI_TAVPKG_RUN_H
#define TAV_BENCH_CLI_TAVPKG_RUN_H

#include <chrono>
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

}  // namespace tavbench

#endif  // TAV_BENCH_CLI_TAVPKG_RUN_H
