// Which file holds each disk's volume.
#include "volumes/volumes.h"

#include <algorithm>
#include <cstdint>

bool VolumeMap::SetReading(const std::string& package, const std::vector<std::string>& given,
                           const HeaderReader& readHeader, bool salvage) {
    reading_ = true;
    salvage_ = salvage;
    package_ = package;
    // The first file given is known by the package's full path, as the
    // library names it.
    paths_ = given;
    paths_[0] = package;
    given_ = given.size();
    // One volume is the package as it stands: the library checks it.
    if (given.size() < 2) return true;
    std::vector<PkgVolumeHeader> headers(given.size());
    std::vector<bool> usable(given.size(), true);
    for (size_t i = 0; i < given.size(); ++i) {
        if (readHeader(given[i], &headers[i])) continue;
        if (!salvage) return false;
        Note(given[i] + " is left out");
        usable[i] = false;
    }
    constexpr size_t kNone = SIZE_MAX;
    std::vector<size_t> byNumber;  // the file given for each volume number
    for (size_t i = 0; i < given.size(); ++i) {
        if (!usable[i]) continue;
        const unsigned number = headers[i].volumeNumber;
        if (number >= byNumber.size()) byNumber.resize(number + 1, kNone);
        if (byNumber[number] != kNone) {
            const size_t before = byNumber[number];
            if (headers[i].timeStamp == headers[before].timeStamp) {
                Note(given[before] + " and " + given[i] + " are both disk #" +
                     std::to_string(number + 1) + " of a package");
                return false;
            }
            // Of two disks of that number, the one whose time stamp is not
            // the package's (the first file given) is another package's.
            const bool laterIsOther = headers[i].timeStamp != headers[0].timeStamp;
            const size_t other = laterIsOther ? i : before;
            Note(given[other] + " is a volume of another package than " + given[0] +
                 " (their time stamps differ)");
            if (!salvage) return false;
            Note(given[other] + " is left out");
            if (laterIsOther) continue;
        }
        byNumber[number] = i;
    }
    if (byNumber.empty() || byNumber[0] == kNone) {
        Note("no volume file of disk #1 is given");
        return false;
    }
    const size_t first = byNumber[0];
    std::vector<std::string> files;
    for (size_t i : byNumber) {
        if (i != kNone && headers[i].timeStamp != headers[first].timeStamp) {
            Note(given[i] + " is a volume of another package than " + given[first] +
                 " (their time stamps differ)");
            if (!salvage) return false;
            Note(given[i] + " is left out");
            i = kNone;
        }
        files.push_back(i == kNone ? std::string() : paths_[i]);
    }
    // The last volumes may all have been left out.
    while (files.back().empty()) files.pop_back();
    paths_ = files;
    given_ = paths_.size();
    return true;
}

std::string VolumeMap::Unread(unsigned opened) const {
    return opened < given_ ? paths_[NextKnown(opened)] : std::string();
}

unsigned VolumeMap::NextKnown(unsigned index) const {
    while (index < paths_.size() && paths_[index].empty()) ++index;
    return index < paths_.size() ? index : unsigned(paths_.size());
}

void VolumeMap::SetCreating(const std::string& package, bool spanning) {
    reading_ = false;
    spanning_ = spanning;
    package_ = package;
    paths_.clear();
}

unsigned VolumeMap::WantedIndex() const { return context_ ? PkgGetVolumeIndex(context_) : 0; }

bool VolumeMap::Known(unsigned index) const {
    if (salvage_) return NextKnown(index) < paths_.size();
    return index < paths_.size() && !paths_[index].empty();
}

const std::string& VolumeMap::LastKnownBefore(unsigned index) const {
    unsigned k = std::min(index, unsigned(paths_.size()));
    while (k > 1 && paths_[k - 1].empty()) --k;
    return paths_[k > 0 ? k - 1 : 0];
}

std::string VolumeMap::MissingNote(unsigned index) const {
    if (!reading_ || !salvage_ || index >= paths_.size() || !paths_[index].empty())
        return std::string();
    const unsigned next = NextKnown(index);
    const std::string disks = next == index + 1 ? "disk #" + std::to_string(index + 1) + " is"
                                                : "disks #" + std::to_string(index + 1) + " to #" +
                                                      std::to_string(next) + " are";
    return disks + " missing: going on with " + paths_[next];
}

std::string VolumeMap::PathFor(unsigned index) const {
    if (!reading_) {
        if (!spanning_) return package_;
        return PkgPathInFolder(package_, "disk" + std::to_string(index + 1));
    }
    // A disk nobody has named yet: the one before it, still in the drive,
    // which the library then finds to be the wrong disk and says so.
    // Salvaging, a disk missing between those given: the next one given,
    // which the reader takes for it.
    if (Known(index)) return paths_[NextKnown(index)];
    return LastKnownBefore(index);
}

void VolumeMap::SetPath(unsigned index, const std::string& path) {
    if (index >= paths_.size()) paths_.resize(index + 1);
    paths_[index] = path;
}

std::string VolumeMap::CurrentFile() const { return PathFor(current_); }

void VolumeMap::Opened() { current_ = WantedIndex(); }

std::string VolumeMap::WantedFileNote() const {
    const std::string file = PathFor(WantedIndex());
    return file == package_ ? std::string() : file;
}

std::string VolumeMap::Resolve(const char* path, bool current) const {
    if (package_ != path) return path;
    return PathFor(current ? current_ : WantedIndex());
}
