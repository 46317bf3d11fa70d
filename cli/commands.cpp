// The table of commands: names, synopses and the options each accepts. These
// names and flags are fixed: scripts use them.
#include "cli/commands.h"

#include <cstdio>

// Describes the program's subcommands as data and gives them a shared way to report wrong usage.
// Each row ties a command's name to the function that runs it, its help texts, the options it
// accepts and how many operands it needs, so a new command is a new row plus its function. The two
// functions meet in the parsed arguments: their command pointer, when set, supplies the name that
// the usage message puts into its hint.
const std::vector<CommandSpec>& Commands() {
    // Built once, on the first call, and const from then on. In an option's pair, true marks an
    // option that takes a value (-C DIR) and false a plain flag (--json). The number after the
    // options matches the operands the synopsis requires: 2 for create (PKG and one FILE), 0 for
    // implode, which reads standard input.
    static const std::vector<CommandSpec> commands = {
        {"list", RunList, "list PKG [VOLUME...] [--json]",
         "list the files of a package with their sizes, dates and times",
         "  --json      one JSON object: files (name, size, modified), requiredKB,\n"
         "              headerValue\n",
         {{"--json", false}}, 1, true},
        {"info", RunInfo, "info PKG [VOLUME...] [--json]",
         "show the volume header, header block, volumes and entries of a package",
         "  --json      one JSON object\n", {{"--json", false}}, 1, true},
        {"test", RunTest, "test PKG [VOLUME...] [--salvage] [-q]",
         "read and expand every file of a package, one line per file",
         "  --salvage   go on past damage (a damaged chunk, a file whose bytes do\n"
         "              not add up, a volume missing or unreadable) with the next\n"
         "              file the package still holds; the summary names each\n"
         "              file whole, partial or lost (status 1 if any is not whole)\n"
         "  -q          only the files that fail, and why\n",
         {{"--salvage", false}, {"-q", false}}, 1, true},
        {"extract", RunExtract,
         "extract PKG [VOLUME...] [-C DIR] [--overwrite=ask|always|never] [--yes]\n"
         "               [--salvage] [-q]",
         "unpack the files of a package into a directory",
         "  -C DIR               the destination (default: the current directory)\n"
         "  --overwrite=ask      ask before replacing an existing file (the default;\n"
         "                       y yes, n no, s yes to all, o no to all)\n"
         "  --overwrite=always   replace existing files without asking\n"
         "  --overwrite=never    keep existing files\n"
         "  --yes                create a missing destination without asking\n"
         "  --salvage            go on past damage (a damaged chunk, a file whose\n"
         "                       bytes do not add up, a volume missing or\n"
         "                       unreadable): a file good only in part is written\n"
         "                       as far as it is good as NAME.partial (replacing one\n"
         "                       only with --overwrite=always); the summary names\n"
         "                       each file whole, partial or lost (status 1 if any\n"
         "                       is not whole)\n"
         "  -q                   no progress bar, file lines or summary\n",
         {{"-C", true}, {"--overwrite", true}, {"--yes", false}, {"--salvage", false},
          {"-q", false}},
         1, true},
        {"create", RunCreate, "create PKG FILE... [--disk-size SIZE] [--stored] [--force]",
         "make a package of the files, in the order given",
         "  --disk-size SIZE   spread the package over disks of SIZE: a floppy\n"
         "                     (360K, 720K, 1.2M, 1.44M, 2.88M, also 1440K or\n"
         "                     1.44MB: what the formatted disk holds), a number\n"
         "                     of kilobytes (10K) or of bytes (2000):\n"
         "                     PKG's directory gets disk1/, disk2/, ... each with\n"
         "                     one volume named like PKG\n"
         "  --stored           store the files without compressing them\n"
         "  --force            replace an existing package without asking\n",
         {{"--disk-size", true}, {"--stored", false}, {"--force", false}}, 2, true},
        {"implode", RunImplode, "implode [--ascii] [--dict 1024|2048|4096]",
         "compress standard input to standard output as one implode stream",
         "  --ascii      the ASCII literal mode (default: binary)\n"
         "  --dict SIZE  the dictionary size (default: 4096)\n",
         {{"--ascii", false}, {"--dict", true}}, 0, false},
        {"explode", RunExplode, "explode",
         "expand one implode stream from standard input to standard output", "", {}, 0, false},
    };
    // The reference stays good until the program exits, and the table never grows, so pointers to
    // its rows hold too.
    return commands;
}

// Ends a command that was called wrongly; a command can return the result directly as its own
// status.
int UsageError(const Arguments& args, const std::string& message) {
    // The name carries its own trailing space, so the hint reads 'tavpkg list --help' for list and
    // 'tavpkg --help' when the command is null. The temporary string lives until fprintf returns,
    // which keeps its c_str() valid.
    std::fprintf(stderr, "tavpkg: %s\nTry 'tavpkg %s--help'.\n", message.c_str(),
                 args.command ? (std::string(args.command->name) + " ").c_str() : "");
    // Status 2 keeps a wrong call apart from an operation that failed.
    return kExitUsage;
}
