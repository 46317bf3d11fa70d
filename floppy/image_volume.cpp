// Volume files inside floppy images, read in place through the host that
// reads the image: nothing is copied out.
#include "floppy/floppy.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <list>
#include <mutex>

namespace {

bool HasExtension(const std::string& name, const char* extension) {
    const size_t n = std::char_traits<char>::length(extension);
    if (name.size() <= n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(name[name.size() - n + i])) != extension[i])
            return false;
    return true;
}

// An image by its boot sector, or unless it begins as a package's volume
// does (a volume someone named .img is still a volume) by a container's
// first bytes or by its name.
bool IsImage(PkgHost* host, const std::string& path, uint64_t size) {
    const PkgFile file = host->Open(path.c_str(), PKG_OF_READ);
    if (file == PKG_FILE_ERROR) return false;
    uint8_t sector[kBootSectorSize];
    const int32_t read = host->Read(file, sector, sizeof sector);
    host->Close(file);
    const size_t got = read > 0 ? size_t(read) : 0;
    if (IsFloppyBootSector(sector, got, size)) return true;
    PkgVolumeHeader header;
    return !PkgIsVolumeHeader(sector, got, &header) &&
           (ContainerOf(sector, got, path) != ImageContainer::kRaw || HasExtension(path, ".IMG") ||
            HasExtension(path, ".IMA") || HasExtension(path, ".VFD"));
}

// The containers decoded last, their bytes with the raw image of each.
struct Decoded {
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    bool salvage;
    std::shared_ptr<const SectorImage> image;
};
constexpr size_t kDecodedKept = 4;
std::mutex decodedLock;
std::list<Decoded> decoded;  // the latest first

// Those of `size` bytes decoded with or without salvage, the latest first.
std::vector<Decoded> DecodedOfSize(uint64_t size, bool salvage) {
    const std::lock_guard<std::mutex> hold(decodedLock);
    std::vector<Decoded> found;
    for (const Decoded& d : decoded)
        if (d.salvage == salvage && d.bytes->size() == size) found.push_back(d);
    return found;
}

// Keeps `d` as the latest, whether it was kept already or not.
void KeepDecoded(const Decoded& d) {
    const std::lock_guard<std::mutex> hold(decodedLock);
    const auto kept = std::find_if(decoded.begin(), decoded.end(),
                                   [&](const Decoded& k) { return k.image == d.image; });
    if (kept != decoded.end()) {
        decoded.splice(decoded.begin(), decoded, kept);
        return;
    }
    decoded.push_front(d);
    if (decoded.size() > kDecodedKept) decoded.pop_back();
}

}  // namespace

bool SplitImageOperand(PkgHost* host, const std::string& operand, std::string* image,
                       std::string* name) {
    uint64_t size = 0;
    if (host->FileSize(operand.c_str(), &size)) {
        if (!IsImage(host, operand, size)) return false;
        *image = operand;
        name->clear();
        return true;
    }
    const size_t colon = operand.find_last_of(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == operand.size() ||
        operand.find_first_of("/\\", colon) != std::string::npos ||
        !host->FileSize(operand.substr(0, colon).c_str(), &size))
        return false;
    *image = operand.substr(0, colon);
    *name = operand.substr(colon + 1);
    return true;
}

bool ImageVolume::ReadImage(uint32_t offset, void* buffer, uint32_t count) {
    if (sectors_) return sectors_->Read(offset, buffer, count);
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
    imageAt_ += got;
    return uint32_t(got) == count;
}

bool ImageVolume::FindPackage(const FloppyImage& image, const std::string& packageName,
                              std::string* found, std::string* error) {
    std::vector<std::string> packages, named;
    for (const std::string& n : image.Names()) {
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
        if (following >= sizeof raw && ReadImage(at, raw, sizeof raw) &&
            PkgIsVolumeHeader(raw, sizeof raw, &header))
            packages.push_back(n);
    }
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
                       const std::string& packageName, std::string* error,
                       const ImageTexts& texts) {
    host_ = host;
    position_ = 0;
    imageAt_ = -1;
    uint64_t size = 0;
    handle_ = host->FileSize(image.c_str(), &size) ? host->Open(image.c_str(), PKG_OF_READ)
                                                   : PKG_FILE_ERROR;
    if (handle_ == PKG_FILE_ERROR) {
        handle_ = PKG_NO_FILE;
        *error = image + ": " + (texts.systemError ? texts.systemError() : "it cannot be read");
        return false;
    }
    imageAt_ = 0;
    sectors_.reset();
    uint8_t first[kBootSectorSize];
    const uint32_t firstBytes = uint32_t(std::min<uint64_t>(size, sizeof first));
    const ImageContainer container = ReadImage(0, first, firstBytes)
                                         ? ContainerOf(first, firstBytes, image)
                                         : ImageContainer::kRaw;
    std::string why;
    FloppyImage floppy;
    const auto read = [this](uint32_t offset, void* buffer, uint32_t count) {
        return ReadImage(offset, buffer, count);
    };
    // What decoding notes is said of the image, as its errors are.
    DecodeOptions decoding = texts.decoding;
    if (texts.decoding.note)
        decoding.note = [&](const std::string& note) { texts.decoding.note(image + ": " + note); };
    bool found = container == ImageContainer::kRaw || Decode(container, size, decoding, &why);
    if (found && sectors_) size = sectors_->size();
    if (!found) {
        why = std::string("a damaged ") + ContainerName(container) + " image: " + why;
    } else if (!floppy.Load(size, read, &why, texts.spell)) {
        found = false;
        why = "no FAT12 floppy image: " + why;
    } else {
        // A volume of the package that is named otherwise on this disk is
        // still the one package there.
        std::string chosen = named;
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

bool ImageVolume::Decode(ImageContainer container, uint64_t size, const DecodeOptions& options,
                         std::string* error) {
    // Nothing is read, or kept, past what the largest container can be.
    if (size > kLargestContainer) {
        *error = std::to_string(size) + " bytes: more than an image of a floppy";
        return false;
    }
    // A run opens a volume several times (for its header, to find the next
    // ones beside it, to read it): a container whose bytes are those of one
    // decoded lately is not decoded again. They are compared as they are
    // read, a piece at a time, so that opening it again allocates nothing.
    // A salvaging decode is kept apart, since a checksum that fails decodes
    // only under salvage.
    std::vector<Decoded> lately = DecodedOfSize(size, options.salvage);
    uint8_t piece[16 * 1024];
    for (uint32_t at = 0, n = 0; at < size && !lately.empty(); at += n) {
        n = uint32_t(std::min<uint64_t>(sizeof piece, size - at));
        if (!ReadImage(at, piece, n)) {
            lately.clear();
            break;
        }
        lately.erase(std::remove_if(lately.begin(), lately.end(),
                                    [&](const Decoded& d) {
                                        return std::memcmp(d.bytes->data() + at, piece, n) != 0;
                                    }),
                     lately.end());
    }
    if (!lately.empty()) {
        KeepDecoded(lately.front());
        sectors_ = lately.front().image;
        return true;
    }
    auto bytes = std::make_shared<std::vector<uint8_t>>(size_t(size));
    if (!ReadImage(0, bytes->data(), uint32_t(size))) {
        *error = "it cannot be read whole";
        return false;
    }
    auto sectors = std::make_shared<SectorImage>();
    if (!DecodeContainer(container, bytes->data(), bytes->size(), options, sectors.get(), error))
        return false;
    sectors_ = std::move(sectors);
    KeepDecoded({std::move(bytes), options.salvage, sectors_});
    return true;
}

void ImageVolume::Close() {
    if (handle_ != PKG_NO_FILE) host_->Close(handle_);
    handle_ = PKG_NO_FILE;
}

int32_t ImageVolume::Read(void* buffer, uint32_t count) {
    auto* out = static_cast<char*>(buffer);
    uint32_t done = 0;
    // Piece by piece of the file as it lies in the image; none past its size.
    while (done < count && position_ < int64_t(file_.size)) {
        uint32_t following = 0;
        const uint32_t at = file_.ImageOffset(uint32_t(position_), &following);
        uint32_t n = std::min(count - done, following);
        // Of a container, the bytes up to a sector that cannot be read; the
        // next read fails there.
        if (sectors_) n = sectors_->Readable(at, n);
        if (n == 0) return done > 0 ? int32_t(done) : -1;
        if (!ReadImage(at, out + done, n)) return done > 0 ? int32_t(done) : -1;
        done += n;
        position_ += n;
    }
    return int32_t(done);
}

int64_t ImageVolume::Seek(int64_t offset, int origin) {
    const int64_t target = (origin == PKG_SEEK_CUR ? position_ : 0) + offset;
    if (target < 0) return -1;
    position_ = target;
    return target;
}

ImageReadingHost::~ImageReadingHost() {
    for (auto& open : images_) open.second.Close();
}

std::string ImageReadingHost::Place(const char* path) {
    std::string image, name;
    return SplitImageOperand(inner(), path, &image, &name) ? image : std::string(path);
}

bool ImageReadingHost::Exists(const char* path) { return inner()->Exists(Place(path).c_str()); }

bool ImageReadingHost::IsRemovable(const char* path) {
    return inner()->IsRemovable(Place(path).c_str());
}

uint32_t ImageReadingHost::FreeSpace(const char* path) {
    return inner()->FreeSpace(Place(path).c_str());
}

PkgFile ImageReadingHost::Open(const char* path, unsigned mode) {
    std::string image, name;
    if (mode != PKG_OF_READ || !SplitImageOperand(inner(), path, &image, &name))
        return inner()->Open(path, mode);
    ImageVolume volume;
    std::string error;
    if (!volume.Open(inner(), image, name, std::string(), &error, texts_)) return PKG_FILE_ERROR;
    images_[volume.handle()] = volume;
    return volume.handle();
}

int ImageReadingHost::Close(PkgFile file) {
    const auto image = images_.find(file);
    if (image == images_.end()) return inner()->Close(file);
    image->second.Close();
    images_.erase(image);
    return 0;
}

int32_t ImageReadingHost::Read(PkgFile file, void* buffer, uint32_t count) {
    const auto image = images_.find(file);
    return image != images_.end() ? image->second.Read(buffer, count)
                                  : inner()->Read(file, buffer, count);
}

int64_t ImageReadingHost::Seek(PkgFile file, int64_t offset, int origin) {
    const auto image = images_.find(file);
    return image != images_.end() ? image->second.Seek(offset, origin)
                                  : inner()->Seek(file, offset, origin);
}

bool ImageReadingHost::FullPath(const char* given, std::string* full) {
    std::string image, name;
    if (!SplitImageOperand(inner(), given, &image, &name) || name.empty())
        return inner()->FullPath(given, full);
    if (!inner()->FullPath(image.c_str(), full)) return false;
    *full += ":" + name;
    return true;
}
