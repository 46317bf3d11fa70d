// The digests against coreutils' sha256sum, sha1sum and md5sum: the corpus's
// files, and lengths about the 64-byte block and its 56-byte mark, each fed
// whole and in uneven pieces.
#include "digest/digest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const DigestKind kKinds[] = {DigestKind::kSha256, DigestKind::kSha1, DigestKind::kMd5};

// What the coreutils tool of the kind prints for the file.
std::string ToolDigest(DigestKind kind, const std::string& path) {
    // DigestName must give the tool's name without its "sum". The quotes keep a path with spaces
    // in one argument.
    const std::string command = std::string(DigestName(kind)) + "sum '" + path + "'";
    FILE* out = ::popen(command.c_str(), "r");
    char line[256] = {};
    const bool read = out != nullptr && std::fgets(line, sizeof line, out) != nullptr;
    if (out != nullptr) ::pclose(out);
    // This text can equal no digest, so a tool that does not run fails the comparison and shows
    // its command.
    if (!read) return "(" + command + " failed)";
    return std::string(line).substr(0, std::string(line).find(' '));
}

// For an empty file the insertion sets the stream's fail bit, but str() still returns the empty
// string wanted.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Fed whole, and in pieces of 1, 7, 63, 64, 65, ... bytes in turn; SHA-256
// with the processor's instructions (where it has them) and without.
void ExpectDigests(const std::string& bytes, const std::string& path, const std::string& what) {
    for (DigestKind kind : kKinds)
        for (bool processor : {true, false}) {
            const bool used = DigestUseProcessorSha(processor);
            // When the instructions are asked for but not there, the round would only repeat the
            // next one for SHA-256, so it is skipped.
            if (processor != used && kind == DigestKind::kSha256) continue;
            const std::string expected = ToolDigest(kind, path);
            Digest whole(kind);
            whole.Update(bytes.data(), bytes.size());
            EXPECT_EQ(whole.Finish(), expected)
                << DigestName(kind) << " of " << what << (used ? " (SHA instructions)" : "");
            DigestSet pieces({kind});
            static const size_t kPieces[] = {1, 7, 63, 64, 65, 1000, 16384};
            size_t at = 0;
            // The piece sizes repeat after seven, so the first cuts fall at 1, 8, 71, 135, 200,
            // 1200 and 17584, and min trims the last piece. Empty input makes no Update call at
            // all.
            for (size_t k = 0; at < bytes.size(); ++k) {
                const size_t n = std::min(kPieces[k % 7], bytes.size() - at);
                pieces.Update(bytes.data() + at, n);
                at += n;
            }
            EXPECT_EQ(pieces.Finish().at(0), expected)
                << DigestName(kind) << " in pieces of " << what;
        }
    // The switch outlives the call and the last round left it off, so it is turned on again for
    // later tests.
    DigestUseProcessorSha(true);
}

TEST(DigestTest, TheCorpusFilesDigestAsCoreutilsDigestThem) {
    size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(TAV_CORPUS_DIR)) {
        if (!e.is_regular_file() || e.file_size() > (8u << 20)) continue;
        ExpectDigests(ReadAll(e.path().string()), e.path().string(), e.path().string());
        ++files;
    }
    // An empty corpus directory would otherwise pass without checking anything.
    EXPECT_GT(files, 0u);
}

TEST(DigestTest, LengthsAboutABlockDigestAsCoreutilsDigestThem) {
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/digest-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/bytes";
    std::string bytes;
    uint32_t x = 12345;
    // Padding takes at least 9 bytes, a marker and an 8-byte length: 55 + 9 = 64 still fills one
    // block, while 56 needs a second. 119 and 120 are the same step one block later.
    for (size_t length :
         {0, 1, 3, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 1000, 65535, 65536, 65537}) {
        // The bytes are kept from round to round, so each input begins with the one before it.
        while (bytes.size() < length) {
            x = x * 1103515245 + 12345;
            bytes += char(x >> 24);
        }
        const std::string b = bytes.substr(0, length);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the tool reads it.
        std::ofstream(path, std::ios::binary).write(b.data(), std::streamsize(b.size()));
        ExpectDigests(b, path, std::to_string(length) + " bytes");
    }
    fs::remove_all(pattern);
}

TEST(DigestTest, NamesAreTakenInAnyCase) {
    // Starts as a kind that none of the names below stands for, so a lookup that leaves it unset
    // is noticed.
    DigestKind kind = DigestKind::kMd5;
    EXPECT_TRUE(DigestByName("SHA256", &kind));
    EXPECT_EQ(kind, DigestKind::kSha256);
    EXPECT_TRUE(DigestByName("sha1", &kind));
    EXPECT_EQ(kind, DigestKind::kSha1);
    EXPECT_FALSE(DigestByName("sha512", &kind));
    EXPECT_FALSE(DigestByName("", &kind));
}

}  // namespace
