// test and extract's fixity records (--hash, --manifest, --dfxml): the
// digests of each file's bytes as they pass, where its chunks stood, and
// what became of it; at the run's end the manifest and the DFXML report
// (fixity/fixity.h). tavpkg's observer of the unpack run tells it three
// things: a chunk's bytes passed (Data), a file's data read to its end or
// as far as it went (DataEnd), and the file's outcome; the package library
// where each chunk stands as its header is read. All on the run's thread,
// the one that reads the package.
#ifndef TAV_CLI_COMMANDS_FIXITY_RUN_H
#define TAV_CLI_COMMANDS_FIXITY_RUN_H

#include "cli/args.h"
#include "cli/terminal/json.h"
#include "digest/digest.h"
#include "fixity/fixity.h"
#include "package/package.h"

#include <map>
#include <string>
#include <vector>

class FixityRecorder {
public:
    // The options of the run; false with *error for a usage error (an
    // algorithm unknown, --manifest or --dfxml with --pipe).
    bool Configure(const Arguments& args, std::string* error);
    bool wanted() const { return !kinds_.empty(); }

    // Once the package is open: where each chunk stands is noted from now on.
    void Attach(PkgContext* context, const std::vector<PkgFileItem>& files);
    // A chunk of the file being read passed on, in order.
    void Chunk(const char* data, unsigned length);
    // The data of file `index` read as far as it went: its digests are those
    // of the bytes passed since the data before.
    void DataRead(uint32_t index);
    // What became of a file (the status of its --json record); `path` where
    // its bytes went, "" where none did.
    void Outcome(const PkgFileItem& item, const std::string& path, const char* status);
    // The file's digests added to its --json record, and as the text of its
    // line ("sha256 HEX"); nothing when none were asked for or read.
    JsonObject AddDigests(JsonObject record, const PkgFileItem& item) const;
    std::string DigestText(const PkgFileItem& item) const;
    // At the run's end: the manifest and the report written, paths relative
    // to `destination`, the volumes looked for among the run's operands and
    // beside them; false when one could not be (said).
    bool Write(const std::string& destination, const Arguments& args);

private:
    static void Place(void* app, uint16_t volume, int64_t offset, uint32_t stored);
    uint32_t IndexOf(const PkgFileItem& item) const;

    std::vector<DigestKind> kinds_;
    std::string manifest_, dfxml_;
    const PkgFileItem* files_ = nullptr;
    size_t fileCount_ = 0;
    PkgContext* context_ = nullptr;
    DigestSet digests_{{}};
    uint64_t passed_ = 0;            // bytes of the file being read
    std::vector<uint32_t> lengths_;  // of its chunks passed
    std::vector<FixityRun> places_;  // of its chunks read
    struct Read {
        std::vector<NamedDigest> digests;
        std::vector<FixityRun> runs;
        uint64_t bytes;
    };
    std::map<uint32_t, Read> read_;
    std::vector<FixityFile> outcomes_;
};

#endif  // TAV_CLI_COMMANDS_FIXITY_RUN_H
