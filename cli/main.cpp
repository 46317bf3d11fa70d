// tavpkg: lists, tests, extracts and creates packages, and filters raw
// implode streams.
#include "cli/commands.h"
#include "cli/system_host.h"

#include <cstdio>

#ifndef TAVPKG_VERSION
#define TAVPKG_VERSION "0"
#endif

int main(int argc, char** argv) {
    Arguments args;
    std::string error;
    if (!ParseArguments(argc, argv, &args, &error)) return UsageError(args, error);
    if (args.version) {
        std::printf("tavpkg %s\n", TAVPKG_VERSION);
        return kExitOk;
    }
    if (args.help) {
        std::fputs(args.command ? CommandHelp(*args.command).c_str() : GeneralHelp().c_str(),
                   stdout);
        return kExitOk;
    }
    // Every name the run converts is in the code page given.
    if (args.Has("--encoding") && !SetPackageCodePage(args.Value("--encoding")))
        return UsageError(args, "unknown encoding '" + args.Value("--encoding") +
                                    "': give a code page such as 1252, 437 or 850");
    return args.command->run(args);
}
