// Fixity records of the files a run read or wrote, in the forms an archive
// ingests: a manifest in the form sha256sum -c checks (BagIt's
// manifest-<alg>.txt is the same), and a Digital Forensics XML report. The
// writers take what the run recorded and make the text; they know nothing
// of packages or of how the digests were made.
#ifndef TAV_FIXITY_FIXITY_H
#define TAV_FIXITY_FIXITY_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A digest: its algorithm's name ("sha256") and its value in hex.
using NamedDigest = std::pair<std::string, std::string>;

// Where a piece of a file's data stood: in which volume, at which offset of
// it (the chunk's header), how many bytes it held there, and the data it
// gave, from `fileOffset` of the file.
struct FixityRun {
    unsigned disk;  // 1 for the first
    uint64_t volumeOffset;
    uint32_t stored;
    uint64_t fileOffset;
    uint32_t length;
};

// What became of one file.
struct FixityFile {
    std::string name;  // as the package lists it
    // Where its bytes went, relative to the destination ("" where none
    // did: lost, or only tested).
    std::string path;
    uint64_t size = 0;   // as listed
    uint64_t bytes = 0;  // read (written, for a partial file)
    std::string mtime;   // ISO 8601
    // "whole", "partial", "lost", "skipped" (extract kept a file there),
    // "failed" (the run stopped at it).
    std::string state;
    std::string why;                   // for a file not whole, where known
    std::vector<NamedDigest> digests;  // of `bytes`
    std::vector<FixityRun> runs;
};

// A volume file read, with the digests of its bytes.
struct FixityVolume {
    unsigned disk;
    std::string path;
    uint64_t size;
    std::vector<NamedDigest> digests;
};

// The manifest: one line a file whose bytes stand at a path, with the first
// digest ("HEX  PATH", or "\HEX  PATH" with the path escaped where it holds
// a backslash or a line break, as sha256sum writes it); a file not whole, or
// not written, is named on a comment line with its state, which sha256sum
// -c passes over.
std::string ManifestText(const std::vector<FixityFile>& files);

// What made the report, for its creator element.
struct FixityCreator {
    std::string program, version, commandLine;
};

// The DFXML report: the creator, the source volumes with their digests,
// then a fileobject for each file: filename, filesize, mtime, hashdigest
// for each digest, byte_runs (img_offset, len, file_offset and
// uncompressed_len, with the volume's disk and path as attributes of the
// report's own namespace), and the file's state in that namespace.
std::string DfxmlText(const FixityCreator& creator, const std::vector<FixityVolume>& volumes,
                      const std::vector<FixityFile>& files);

#endif  // TAV_FIXITY_FIXITY_H
