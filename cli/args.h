// Command-line arguments of tavpkg: the command, its operands and its options,
// checked against the command's table of what it accepts.
#ifndef TAV_CLI_ARGS_H
#define TAV_CLI_ARGS_H

#include <map>
#include <string>
#include <vector>

struct CommandSpec;

struct Arguments {
    const CommandSpec* command = nullptr;  // null for tavpkg --help / --version
    std::vector<std::string> operands;
    // "--json" -> "", "-C" -> "DIR"; an option given again is kept again.
    std::multimap<std::string, std::string> options;
    bool help = false;
    bool version = false;

    bool Has(const char* option) const { return options.count(option) != 0; }
    // The value given last.
    std::string Value(const char* option, const char* fallback = "") const;
    // Every value given, in order (--filter A --filter B).
    std::vector<std::string> Values(const char* option) const;
};

// One command: its name, how it is run, the options it accepts and the least
// number of operands. Commands live in commands.cpp.
struct OptionSpec {
    const char* name;  // "--json", "-C", "--overwrite"
    bool takesValue;
};

struct CommandSpec {
    const char* name;
    int (*run)(const Arguments& args);
    const char* usage;    // the synopsis after "tavpkg "
    const char* summary;  // one line for the command list
    const char* details;  // the options, for COMMAND --help
    std::vector<OptionSpec> options;
    size_t minOperands;
    bool operandsAllowed;
};

const std::vector<CommandSpec>& Commands();

// Fills args from argv; false with *error set for a usage error.
bool ParseArguments(int argc, char** argv, Arguments* args, std::string* error);

// The help texts.
std::string GeneralHelp();
std::string CommandHelp(const CommandSpec& command);

#endif  // TAV_CLI_ARGS_H
