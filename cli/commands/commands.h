// The commands of tavpkg. Each returns the exit status: 0 success, 1 a
// package, file or disk operation failed or the run was cancelled, 2 wrong
// usage.
#ifndef TAV_CLI_COMMANDS_H
#define TAV_CLI_COMMANDS_H

#include "cli/args.h"

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

int RunList(const Arguments& args);
int RunInfo(const Arguments& args);
int RunTest(const Arguments& args);
int RunExtract(const Arguments& args);
int RunCreate(const Arguments& args);
int RunImplode(const Arguments& args);
int RunExplode(const Arguments& args);
// A package as a read-only file system (FUSE), on POSIX systems.
int RunMount(const Arguments& args);
int RunUnmount(const Arguments& args);
// The archives' commands: package volumes found inside any file.
int RunScan(const Arguments& args);

// A usage error of the command: said on standard error, status 2.
int UsageError(const Arguments& args, const std::string& message);

#endif  // TAV_CLI_COMMANDS_H
