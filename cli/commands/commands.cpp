// The table of commands: names, synopses and the options each accepts. These
// names and flags are fixed: scripts use them.
#include "cli/commands/commands.h"

#include <cstdio>

// The option that list, test and extract share.
#define TAV_FILTER_HELP                                                               \
    "  --filter PATTERN     only the files whose names match PATTERN, in any case;\n" \
    "                       * stands for any characters, ? for one (*.* and\n"        \
    "                       NAME.* take names without an extension too); given\n"     \
    "                       again, the files that match any. Other files are\n"       \
    "                       passed over unread. A pattern that matches no file\n"     \
    "                       is an error (status 1), after the files that match.\n"

// The code page of the names, for the commands that read them.
#define TAV_ENCODING_HELP                                                            \
    "  --encoding NAME      the code page the package's names are in: 1252 (the\n"   \
    "                       default), 437, 850, 1250, 1251, 1253, or another that\n" \
    "                       the system converts (CP866, ISO-8859-5, KOI8-R)\n"

// The fixity records of test and extract.
#define TAV_FIXITY_USAGE "[--hash ALG[,ALG]] [--manifest FILE] [--dfxml FILE]"
// Goes last in the help of test and extract, after TAV_ENCODING_HELP. It joins that text by the
// concatenation of adjacent string literals, so every piece must end with its own newline or the
// next option would run on in the same line. This is text only: what is accepted comes from
// TAV_FIXITY_OPTIONS, and the synopsis from TAV_FIXITY_USAGE, so an option added, renamed or
// removed must change in all three. Each line but the last needs its closing backslash, and a //
// comment between them would swallow the rest of the macro.
#define TAV_FIXITY_HELP                                                              \
    "  --hash ALG[,ALG]     the digests of each file's bytes (sha256, sha1, md5),\n" \
    "                       on its line and in its --json record\n"                  \
    "  --manifest FILE      write FILE in sha256sum's form (the first ALG; sha256\n" \
    "                       unless told), paths relative to the destination, so\n"   \
    "                       that sha256sum -c passes there; files not whole are\n"   \
    "                       named on comment lines with their state\n"               \
    "  --dfxml FILE         write a DFXML report: the volumes read with their\n"     \
    "                       digests, each file with its size, date, digests,\n"      \
    "                       state and the byte runs of its chunks in the volumes\n"
// clang-format off
#define TAV_FIXITY_OPTIONS {"--hash", true}, {"--manifest", true}, {"--dfxml", true}
// clang-format on

const std::vector<CommandSpec>& Commands() {
    // A table: one command a row, laid out by hand.
    // clang-format off
    static const std::vector<CommandSpec> commands = {
        {"list", RunList, "list PKG [VOLUME...] [--filter PATTERN]... [--json] [--encoding NAME]",
         "list the files of a package with their sizes, dates and times",
         TAV_FILTER_HELP
         "  --json               one JSON object: files (name, size, modified),\n"
         "                       requiredKB, headerValue\n" TAV_ENCODING_HELP,
         {{"--filter", true}, {"--json", false}, {"--encoding", true}}, 1, true},
        {"info", RunInfo, "info PKG [VOLUME...] [--json] [--encoding NAME]",
         "show the volume header, header block, volumes and entries of a package",
         "  --json      one JSON object\n" TAV_ENCODING_HELP,
         {{"--json", false}, {"--encoding", true}}, 1, true},
        {"test", RunTest,
         "test PKG [VOLUME...] [--filter PATTERN]... [--salvage] [-q] [--json] [--encoding NAME]\n"
         "            " TAV_FIXITY_USAGE,
         "read and expand every file of a package, one line per file",
         TAV_FILTER_HELP
         "  --salvage            go on past damage (a damaged chunk, a file whose\n"
         "                       bytes do not add up, a volume missing or\n"
         "                       unreadable) with the next file the package still\n"
         "                       holds; the summary names each file whole, partial\n"
         "                       or lost (status 1 if any is not whole; with --json\n"
         "                       the status is ok, partial or lost, with the bytes)\n"
         "  -q                   only the files that fail, and why\n"
         "  --json               one JSON object instead of the lines: files (name,\n"
         "                       size, status: ok or failed) as far as the test\n"
         "                       went, complete\n" TAV_ENCODING_HELP TAV_FIXITY_HELP,
         {{"--filter", true}, {"--salvage", false}, {"-q", false}, {"--json", false},
          {"--encoding", true}, TAV_FIXITY_OPTIONS},
         1, true},
        {"extract", RunExtract,
         "extract PKG [VOLUME...] [--filter PATTERN]... [-C DIR] [--overwrite=ask|always|never]\n"
         "               [--yes] [--lowercase] [--salvage] [-q] [--json] [--encoding NAME]\n"
         "               " TAV_FIXITY_USAGE "\n"
         "       tavpkg extract PKG [VOLUME...] [--filter PATTERN]... --pipe [-q]\n"
         "               [--encoding NAME]",
         "unpack the files of a package into a directory",
         TAV_FILTER_HELP
         "  -C DIR               the destination (default: the current directory)\n"
         "  --overwrite=ask      ask before replacing an existing file (the default;\n"
         "                       y yes, n no, s yes to all, o no to all)\n"
         "  --overwrite=always   replace existing files without asking\n"
         "  --overwrite=never    keep existing files\n"
         "  --yes                create a missing destination without asking\n"
         "  --lowercase          write the names in lower case (README.TXT as\n"
         "                       readme.txt); a name that is then the same as one\n"
         "                       before it is refused, never written over it\n"
         "  --salvage            go on past damage (a damaged chunk, a file whose\n"
         "                       bytes do not add up, a volume missing or\n"
         "                       unreadable): a file good only in part is written\n"
         "                       as far as it is good as NAME.partial (replacing one\n"
         "                       only with --overwrite=always); the summary names\n"
         "                       each file whole, partial or lost (status 1 if any\n"
         "                       is not whole; with --json the status is written,\n"
         "                       partial or lost); the counts are then of files\n"
         "                       written whole, partial (in --json too), skipped\n"
         "                       and lost, and the KB written of the first two\n"
         "  --pipe               write the files' bytes to standard output, one\n"
         "                       after another, and no file (messages go to\n"
         "                       standard error)\n"
         "  -q                   no progress bar, file lines or summary\n"
         "  --json               one JSON object instead of the lines: files (name,\n"
         "                       size, path, status: written, skipped or failed),\n"
         "                       written, skipped, failed, writtenKB, complete\n" TAV_ENCODING_HELP
         TAV_FIXITY_HELP,
         {{"--filter", true}, {"-C", true}, {"--overwrite", true}, {"--yes", false},
          {"--lowercase", false}, {"--salvage", false}, {"--pipe", false}, {"-q", false},
          {"--json", false}, {"--encoding", true}, TAV_FIXITY_OPTIONS},
         1, true},
        {"create", RunCreate,
         "create PKG FILE|DIR... [--short-names] [--disk-size SIZE] [--stored] [--force] [-j N]",
         "make a package of the files, in the order given (a directory's own, by name)",
         "  --short-names      give a file whose name is no MS-DOS short name (8.3)\n"
         "                     one that is, printed: libLLVM-17.so as LIBLLV~1.SO\n"
         "  --disk-size SIZE   spread the package over disks of SIZE: a floppy\n"
         "                     (360K, 720K, 1.2M, 1.44M, 2.88M, also 1440K or\n"
         "                     1.44MB: what the formatted disk holds), a number\n"
         "                     of kilobytes (10K) or of bytes (2000):\n"
         "                     PKG's directory gets disk1/, disk2/, ... each with\n"
         "                     one volume named like PKG\n"
         "  --stored           store the files without compressing them\n"
         "  --force            replace an existing package without asking\n"
         "  -j N               implode on N threads (default: as many as the\n"
         "                     processors it may use); the package is the same\n"
         "                     bytes on any number\n"
         "SOURCE_DATE_EPOCH, when set, is the package's time stamp\n",
         {{"--short-names", false}, {"--disk-size", true}, {"--stored", false},
          {"--force", false}, {"-j", true}},
         2, true},
        {"implode", RunImplode, "implode [--ascii] [--dict 1024|2048|4096]",
         "compress standard input to standard output as one implode stream",
         "  --ascii      the ASCII literal mode (default: binary)\n"
         "  --dict SIZE  the dictionary size (default: 4096)\n",
         {{"--ascii", false}, {"--dict", true}}, 0, false},
        {"explode", RunExplode, "explode",
         "expand one implode stream from standard input to standard output", "", {}, 0, false},
        {"mount", RunMount,
         "mount PKG [VOLUME|IMAGE...] MOUNTPOINT [--lowercase] [--salvage] [-f]\n"
         "               [-o OPTIONS] [--encoding NAME]",
         "show the files of a package, read-only, in a directory (FUSE)",
         "  --lowercase   show the names in lower case; a name that is then the\n"
         "                same as one before it is not shown (said)\n"
         "  --salvage     mount a package with a missing disk or damage: the whole\n"
         "                files, and what is good of the others as NAME.partial\n"
         "  -f            stay in the foreground until unmounted (default: return\n"
         "                once the mount stands, serving it in the background)\n"
         "  -o OPTIONS    mount options for FUSE, as mount(8) takes them\n"
         "                (allow_other, say)\n"
         "Names that extract refuses are not shown (said). Nothing can be written.\n"
         "SIGTERM unmounts. A file whose volume has gone gives I/O errors.\n"
         TAV_ENCODING_HELP,
         {{"--lowercase", false}, {"--salvage", false}, {"-f", false}, {"-o", true},
          {"--encoding", true}},
         2, true},
        {"unmount", RunUnmount, "unmount MOUNTPOINT",
         "end a mount of tavpkg mount (as fusermount3 -u does)", "", {}, 1, true},
        {"scan", RunScan, "scan FILE... [--json] [--extract DIR]",
         "find the package volumes inside any files: blobs, disk dumps, floppy images",
         "  --json          one JSON object: volumes (file, offset, disk, timestamp,\n"
         "                  name, end; name and end null where unknown)\n"
         "  --extract DIR   carve each volume found into a file of its own in DIR,\n"
         "                  TIMESTAMP-diskN.pkg, which tavpkg reads as a set\n",
         {{"--json", false}, {"--extract", true}}, 1, true},
    };
    // clang-format on
    return commands;
}

// Called by the commands themselves for values that the table cannot judge, since a row says only
// whether an option takes a value. RunImplode rejects a --dict other than 1024, 2048 or 4096
// before it reads any input, and RunCreate rejects a bad --disk-size or -j, or more than 65535
// files, before it creates the package. Calling it that early matters: it only prints and returns,
// and undoes nothing that the command has already done. The message comes without a program name
// or a final newline, as both are added here.
int UsageError(const Arguments& args, const std::string& message) {
    // Both lines start with the program's name, so each can be told apart when standard error is
    // mixed with other output. For -j 0 in create they read "tavpkg: -j takes a number of threads
    // from 1 to 64" and "tavpkg: Try 'tavpkg create --help'." The message is passed as an argument
    // and not as the format, so a percent sign in it prints as it is. When the command is null,
    // the empty string leaves 'tavpkg --help'; otherwise the space after the name separates it
    // from --help, and the temporary string lasts until the call returns.
    std::fprintf(stderr, "tavpkg: %s\ntavpkg: Try 'tavpkg %s--help'.\n", message.c_str(),
                 args.command ? (std::string(args.command->name) + " ").c_str() : "");
    // Always the same status, whatever the message, so that a command can write "return
    // UsageError(...)" and be done. RunCreate also returns kExitUsage by itself for a
    // SOURCE_DATE_EPOCH that is no fitting number: that is wrong usage too, but it comes from the
    // environment, and there the hint is not printed.
    return kExitUsage;
}
