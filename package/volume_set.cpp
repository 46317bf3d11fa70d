// The volumes of a package found beside each other: the next disk's folder
// (disk1/, disk2/, ...) and the other files of a volume's folder, each known
// by its volume header.
#include "package/internal.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// The longest number a disk folder's name ends in that is taken for one.
constexpr size_t kMostDigits = 5;

bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// DIR/disk<N+1> for DIR/disk<N>; empty when the folder's name ends in no number.
std::string NextDiskFolder(const std::string& folder) {
    const std::string name = PkgNameOf(folder);
    size_t digits = name.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) --digits;
    if (digits == name.size() || name.size() - digits > kMostDigits) return std::string();
    const unsigned long n = std::stoul(name.substr(digits));
    return PkgPathIn(PkgDirectoryOf(folder), name.substr(0, digits) + std::to_string(n + 1));
}

}  // namespace

std::vector<std::string> PkgNextVolumeCandidates(PkgHost* host, const std::string& path) {
    std::vector<std::string> candidates;
    const std::string folder = PkgDirectoryOf(path);
    const std::string name = PkgNameOf(path);
    const std::string next = NextDiskFolder(folder);
    if (!next.empty()) candidates.push_back(PkgPathIn(next, name));
    std::vector<std::string> names;
    if (host->ListFiles(folder.c_str(), &names)) {
        std::sort(names.begin(), names.end());
        for (const std::string& n : names)
            if (!SameName(n, name)) candidates.push_back(PkgPathIn(folder, n));
    }
    return candidates;
}

bool PkgHoldsVolume(PkgHost* host, const std::string& file, uint32_t signature1,
                    uint32_t signature2, unsigned index, uint32_t timeStamp) {
    const PkgFile f = host->Open(file.c_str(), PKG_OF_READ);
    if (f == PKG_FILE_ERROR) return false;
    uint8_t raw[PKG_VOLUME_HEADER_SIZE];
    const int32_t got = host->Read(f, raw, sizeof raw);
    host->Close(f);
    if (got != int32_t(sizeof raw)) return false;
    const PkgVolumeHeader h = PkgGetVolumeHeader(raw);
    return h.headerMark == PKG_HEADER_MARK && h.signature1 == signature1 &&
           h.signature2 == signature2 && h.volumeNumber == index && h.timeStamp == timeStamp;
}

bool PkgNextFixedVolume(PkgContext* c) {
    // Volume 65535 has no next; and a path that would not fit is no candidate.
    if (c->volumeNumber == 0) return false;
    for (const std::string& file : PkgNextVolumeCandidates(c->host, c->path)) {
        if (file.size() >= PKG_PATH_SIZE ||
            !PkgHoldsVolume(c->host, file, c->signature1, c->signature2, c->volumeNumber,
                            c->timeStamp))
            continue;
        if (c->fileHandle != PKG_NO_FILE && PkgCloseFile(c, true) == -1) return false;
        std::memcpy(c->path, file.c_str(), file.size() + 1);
        return PkgOpenVolume(c);
    }
    return false;
}
