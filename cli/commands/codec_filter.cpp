// implode and explode: one raw implode stream, standard input to standard
// output, through the codec's callback forms (memory does not grow with the
// stream).
#include "cli/commands/commands.h"
#include "cli/terminal/console.h"
#include "dcl/dcl.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

unsigned ReadInput(char* buffer, unsigned* size, void*) {
    return unsigned(std::fread(buffer, 1, *size, stdin));
}

void WriteOutput(char* buffer, unsigned* size, void*) { std::fwrite(buffer, 1, *size, stdout); }

void BinaryStreams() {
    SetBinaryMode(stdin);
    SetBinaryMode(stdout);
}

// The end of a filter run: the codec's result, then whether both streams
// held up. Messages in the string table's words where it has them.
int Finish(unsigned result, unsigned failure) {
    const bool flushed = std::fflush(stdout) == 0 && !std::ferror(stdout);
    std::string text;
    if (result != dcl::kOk) {
        text = TavStringText(failure);
    } else if (std::ferror(stdin) || !flushed) {
        const bool input = std::ferror(stdin) != 0;
        char formatted[256];
        std::snprintf(formatted, sizeof formatted,
                      TavStringText(input ? PKG_IDS_READ : PKG_IDS_WRITE),
                      input ? "standard input" : "standard output");
        text = formatted;
    } else {
        return kExitOk;
    }
    std::fprintf(stderr, "tavpkg: %s\n", text.c_str());
    return kExitFailed;
}

}  // namespace

int RunImplode(const Arguments& args) {
    unsigned type = args.Has("--ascii") ? dcl::kAscii : dcl::kBinary;
    const std::string dict = args.Value("--dict", "4096");
    if (dict != "1024" && dict != "2048" && dict != "4096")
        return UsageError(args, "--dict takes 1024, 2048 or 4096");
    unsigned dictSize = unsigned(std::stoul(dict));
    BinaryStreams();
    std::vector<char> work(dcl::kImplodeWorkSize);
    const unsigned result =
        dcl::implode(ReadInput, WriteOutput, work.data(), nullptr, &type, &dictSize);
    return Finish(result, PKG_IDS_COMPRESS_ERROR);
}

int RunExplode(const Arguments&) {
    BinaryStreams();
    std::vector<char> work(dcl::kExplodeWorkSize);
    const unsigned result = dcl::explode(ReadInput, WriteOutput, work.data(), nullptr);
    return Finish(result, PKG_IDS_EXPAND_ERROR);
}
