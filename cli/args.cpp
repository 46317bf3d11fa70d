/*
 * Turns the command line into an Arguments and builds the help texts, both from the table that
 * Commands() returns. ParseArguments settles the command first, because the options and operands
 * it accepts depend on it, then sorts the remaining arguments into operands and options. Value and
 * Values later read the options it stored.
 */
#include "cli/args.h"

#include <cstring>
#include <iterator>

// upper_bound lands just past the entries equal to option, and a multimap keeps equal keys in
// insertion order, so the entry before it is the last one given: "--dict 1024 --dict 4096" yields
// "4096". The fallback is for an absent option only; one stored with an empty value yields "".
std::string Arguments::Value(const char* option, const char* fallback) const {
    const auto it = options.upper_bound(option);
    if (it == options.begin() || std::prev(it)->first != option) return fallback;
    return std::prev(it)->second;
}

std::vector<std::string> Arguments::Values(const char* option) const {
    std::vector<std::string> values;
    const auto range = options.equal_range(option);
    for (auto it = range.first; it != range.second; ++it) values.push_back(it->second);
    return values;
}

namespace {

// The pointer returned goes into the table itself and is kept in Arguments, so the table must
// outlive it and stay unchanged.
const CommandSpec* FindCommand(const std::string& name) {
    for (const CommandSpec& c : Commands())
        if (name == c.name) return &c;
    return nullptr;
}

const OptionSpec* FindOption(const CommandSpec& command, const std::string& name) {
    for (const OptionSpec& o : command.options)
        if (name == o.name) return &o;
    return nullptr;
}

}  // namespace

bool ParseArguments(int argc, char** argv, Arguments* args, std::string* error) {
    if (argc < 2) {
        *error = "no command given";
        return false;
    }
    const std::string first = argv[1];
    if (first == "--help" || first == "-h" || first == "help") {
        args->help = true;
        return true;
    }
    if (first == "--version") {
        args->version = true;
        return true;
    }
    args->command = FindCommand(first);
    if (args->command == nullptr) {
        *error = "unknown command '" + first + "'";
        return false;
    }

    bool optionsEnded = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // A lone "-" or an empty argument is shorter than two characters and so counts as an
        // operand.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            args->operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Returns before the operand counts are checked, so help works without the operands the
        // command needs.
        if (arg == "--help" || arg == "-h") {
            args->help = true;
            return true;
        }
        // "--name=value" or "--name value" (and "-C DIR").
        const size_t equals = arg.find('=');
        // With no '=', equals is npos and substr takes the whole argument. Only the first '='
        // splits: "--filter=a=b" gives "--filter" and "a=b".
        const std::string name = arg.substr(0, equals);
        const OptionSpec* option = FindOption(*args->command, name);
        if (option == nullptr) {
            *error = "unknown option '" + name + "' for " + args->command->name;
            return false;
        }
        std::string value;
        if (option->takesValue) {
            if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
            } else if (i + 1 < argc) {
                // The next argument is taken whatever it looks like, even with a leading '-';
                // advancing i keeps the loop from reading it again.
                value = argv[++i];
            } else {
                *error = "option '" + name + "' needs a value";
                return false;
            }
        } else if (equals != std::string::npos) {
            *error = "option '" + name + "' takes no value";
            return false;
        }
        args->options.emplace(name, value);
    }

    // Operands and options may be mixed, so the counts are known only after the loop.
    const CommandSpec& c = *args->command;
    if (!c.operandsAllowed && !args->operands.empty()) {
        *error = std::string(c.name) + " takes no operands";
        return false;
    }
    if (args->operands.size() < c.minOperands) {
        *error = std::string("missing operand for ") + c.name;
        return false;
    }
    return true;
}

std::string GeneralHelp() {
    std::string text =
        "Usage: tavpkg COMMAND [ARGUMENTS]\n"
        "Lists, tests, extracts and creates Tavrin presentation packages (.pkg),\n"
        "and filters raw implode streams.\n\nCommands:\n";
    for (const CommandSpec& c : Commands()) {
        std::string name = c.name;
        // Pads the name to ten characters so that the summaries line up; a longer name would be
        // cut.
        name.resize(10, ' ');
        text += "  " + name + c.summary + "\n";
    }
    text +=
        "\n  tavpkg COMMAND --help   the command's arguments and options\n"
        "  tavpkg --version        the version\n"
        "\nPKG and the volumes named after it are the disks of a package that spans\n"
        "disks, given in any order: each is placed by the number in its header.\n"
        "Each may be a FAT12 floppy image (.img, .ima, .vfd, or any file whose boot\n"
        "sector is one), read in place: IMAGE:NAME is the file NAME in its root\n"
        "directory, IMAGE alone the file named like the package or its one package.\n"
        "Exit status: 0 success, 1 a package, file or disk operation failed or was\n"
        "cancelled, 2 wrong usage.\n";
    return text;
}

std::string CommandHelp(const CommandSpec& command) {
    // details may be empty but not null, since its first character is read.
    return std::string("Usage: tavpkg ") + command.usage + "\n" + command.summary + "\n" +
           (command.details[0] != '\0' ? std::string("\n") + command.details : std::string());
}
