// tavpkg: lists, tests, extracts and creates packages, and filters raw
// implode streams.
#include "cli/commands/commands.h"
#include "package/hosts/system_host.h"

#include <cstdio>

#ifdef _WIN32
#include <cstdlib>
#include <windows.h>

namespace {

UINT consoleCodePage = 0;

// tavpkg.exe's texts are UTF-8 where its manifest is honoured: the console
// shows them as such while the run lasts, and then as it did before.
void UseUtf8Console() {
    consoleCodePage = GetConsoleOutputCP();
    if (GetACP() != CP_UTF8 || consoleCodePage == 0 || consoleCodePage == CP_UTF8) return;
    if (SetConsoleOutputCP(CP_UTF8)) std::atexit([] { SetConsoleOutputCP(consoleCodePage); });
}

}  // namespace
#endif

#ifndef TAVPKG_VERSION
#define TAVPKG_VERSION "0"
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    UseUtf8Console();
#endif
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
