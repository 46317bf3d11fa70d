/*
 * Turns a volume operand into an image path and a name, then serves one file of that image's root
 * directory as if it were an ordinary file. Open must succeed first: it loads the disk's layout,
 * chooses the file and keeps its runs in file_, which Read uses to turn a file position into image
 * offsets. Two positions are kept apart: position_ is the caller's place in the file, imageAt_ the
 * place of the host's handle in the image. All reading of the opened image goes through ReadImage,
 * so that imageAt_ stays true.
 */
#include "cli/image_volume.h"

#include "cli/system_host.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sys/stat.h>

namespace {

// The size of the regular file at the path; false when there is none.
bool RegularFileSize(const std::string& path, uint64_t* size) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || (st.st_mode & S_IFMT) != S_IFREG) return false;
    *size = uint64_t(st.st_size);
    return true;
}

// `extension` must be given in upper case with its dot, since only the name's side is folded. A
// name that is nothing but the extension does not match.
bool HasExtension(const std::string& name, const char* extension) {
    const size_t n = std::char_traits<char>::length(extension);
    if (name.size() <= n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(name[name.size() - n + i])) != extension[i])
            return false;
    return true;
}

// An image by its boot sector, or by its name unless it begins as a
// package's volume does (a volume someone named .img is still a volume).
bool IsImage(const std::string& path, uint64_t size) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    uint8_t sector[kBootSectorSize];
    const size_t got = std::fread(sector, 1, sizeof sector, file);
    std::fclose(file);
    if (IsFloppyBootSector(sector, got, size)) return true;
    PkgVolumeHeader header;
    return (HasExtension(path, ".IMG") || HasExtension(path, ".IMA") ||
            HasExtension(path, ".VFD")) &&
           !IsPackageVolumeHeader(sector, got, &header);
}

}  // namespace

bool IsPackageVolumeHeader(const uint8_t* raw, size_t length, PkgVolumeHeader* header) {
    if (length < PKG_VOLUME_HEADER_SIZE) return false;
    *header = PkgGetVolumeHeader(raw);
    return header->headerMark == PKG_HEADER_MARK && header->signature1 == PKG_SIGNATURE1 &&
           header->signature2 == PKG_SIGNATURE2;
}

bool SplitImageOperand(const std::string& operand, std::string* image, std::string* name) {
    uint64_t size = 0;
    // An existing file is taken whole before any colon is looked at, so a file with a colon in its
    // own name is not split.
    if (RegularFileSize(operand, &size)) {
        if (!IsImage(operand, size)) return false;
        *image = operand;
        name->clear();
        return true;
    }
    // The last colon splits, so "C:\d\one.img:A.PKG" gives "C:\d\one.img" and "A.PKG". In
    // "C:\d\a.pkg" a backslash follows the only colon, so nothing is split.
    const size_t colon = operand.find_last_of(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == operand.size() ||
        operand.find_first_of("/\\", colon) != std::string::npos ||
        !RegularFileSize(operand.substr(0, colon), &size))
        return false;
    *image = operand.substr(0, colon);
    *name = operand.substr(colon + 1);
    return true;
}

bool ImageVolume::ReadImage(uint32_t offset, void* buffer, uint32_t count) {
    // Consecutive reads need no seek. After a failure imageAt_ is -1, which equals no unsigned
    // offset, so the next call is bound to seek.
    if (imageAt_ != int64_t(offset)) {
        if (host_->Seek(handle_, offset, PKG_SEEK_SET) != int64_t(offset)) {
            imageAt_ = -1;
            return false;
        }
        imageAt_ = offset;
    }
    const int32_t got = host_->Read(handle_, buffer, count);
    if (got < 0) {
        imageAt_ = -1;
        return false;
    }
    // A short read still moves the handle, so its place is recorded before the call reports
    // failure.
    imageAt_ += got;
    return uint32_t(got) == count;
}

bool ImageVolume::FindPackage(const FloppyImage& image, const std::string& packageName,
                              std::string* found, std::string* error) {
    std::vector<std::string> packages, named;
    for (const std::string& n : image.Names()) {
        // Noted before the chain is followed: a damaged .PKG file can still be chosen by name, and
        // Open's own Find then says what is wrong with it.
        if (HasExtension(n, ".PKG")) named.push_back(n);
        FloppyFile file;
        std::string why;
        if (!image.Find(n, &file, &why, PKG_VOLUME_HEADER_SIZE) ||
            file.size < PKG_VOLUME_HEADER_SIZE)
            continue;
        uint32_t following = 0;
        const uint32_t at = file.ImageOffset(0, &following);
        uint8_t raw[PKG_VOLUME_HEADER_SIZE];
        PkgVolumeHeader header;
        // One ReadImage call covers one run, so the header has to lie unbroken in the image.
        if (following >= sizeof raw && ReadImage(at, raw, sizeof raw) &&
            IsPackageVolumeHeader(raw, sizeof raw, &header))
            packages.push_back(n);
    }
    // Content outranks the name: with two .PKG files of which one begins with a volume header,
    // that one is the sole candidate.
    const std::vector<std::string>& candidates = packages.empty() ? named : packages;
    if (candidates.size() == 1) {
        *found = candidates.front();
        return true;
    }
    if (candidates.empty()) {
        *error = packageName.empty() ? "its root directory holds no package file"
                                     : "its root directory holds no file " + packageName;
    } else {
        *error = "its root directory holds more than one package file:";
        for (const std::string& n : candidates) *error += " " + n;
        *error += "; name one as IMAGE:NAME";
    }
    return false;
}

bool ImageVolume::Open(PkgHost* host, const std::string& image, const std::string& named,
                       const std::string& packageName, std::string* error) {
    host_ = host;
    position_ = 0;
    imageAt_ = -1;
    uint64_t size = 0;
    handle_ = RegularFileSize(image, &size) ? host->Open(image.c_str(), PKG_OF_READ)
                                            : PKG_FILE_ERROR;
    if (handle_ == PKG_FILE_ERROR) {
        // Close tests for PKG_NO_FILE alone, so the host's error value must not stay in handle_.
        handle_ = PKG_NO_FILE;
        *error = image + ": " + SystemErrorText(LastSystemError());
        return false;
    }
    imageAt_ = 0;
    FloppyImage floppy;
    const auto read = [this](uint32_t offset, void* buffer, uint32_t count) {
        return ReadImage(offset, buffer, count);
    };
    std::string why;
    // The names of the disk are in the code page of its system, as the
    // package's are: they are said, and given as IMAGE:NAME, as the
    // system spells them.
    const auto spell = [](const std::string& name) { return FromPackageText(name.c_str()); };
    bool found = floppy.Load(size, read, &why, spell);
    if (!found) {
        why = "no FAT12 floppy image: " + why;
    } else {
        // A volume of the package that is named otherwise on this disk is
        // still the one package there.
        std::string chosen = named;
        // A name given by the user is never replaced: if the disk lacks it, Find fails and no
        // other file is tried.
        if (chosen.empty() && floppy.Holds(packageName)) chosen = packageName;
        found = (!chosen.empty() || FindPackage(floppy, packageName, &chosen, &why)) &&
                floppy.Find(chosen, &file_, &why);
    }
    if (!found) {
        *error = image + ": " + why;
        Close();
        return false;
    }
    return true;
}

void ImageVolume::Close() {
    if (handle_ != PKG_NO_FILE) host_->Close(handle_);
    handle_ = PKG_NO_FILE;
}

// With a 1200-byte file whose first run ends at 512, reading 1000 bytes from position 400 takes
// 112, then 688, and returns 800 at the file's end.
int32_t ImageVolume::Read(void* buffer, uint32_t count) {
    auto* out = static_cast<char*>(buffer);
    uint32_t done = 0;
    // Piece by piece of the file as it lies in the image; none past its size.
    while (done < count && position_ < int64_t(file_.size)) {
        uint32_t following = 0;
        const uint32_t at = file_.ImageOffset(uint32_t(position_), &following);
        const uint32_t n = std::min(count - done, following);
        // Bytes already delivered are reported first; position_ stands after them, so the next
        // call meets the failing place again.
        if (!ReadImage(at, out + done, n)) return done > 0 ? int32_t(done) : -1;
        done += n;
        position_ += n;
    }
    return int32_t(done);
}

// Only position_ changes; the host's handle follows at the next read. A negative target leaves the
// position as it was, and one past the end is accepted, where Read returns 0.
int64_t ImageVolume::Seek(int64_t offset, int origin) {
    const int64_t target = (origin == PKG_SEEK_CUR ? position_ : 0) + offset;
    if (target < 0) return -1;
    position_ = target;
    return target;
}
