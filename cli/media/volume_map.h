// The volumes of a package as tavpkg places them: which file holds each
// disk's volume when reading (the package for disk 1, the volume files given
// after it placed by their numbers, paths typed when asked) and when creating
// across disks (DIR/disk1/NAME, DIR/disk2/NAME, ... beside PKG). The package
// library knows one path for every volume; the map says which file it means.
#ifndef TAV_CLI_VOLUME_MAP_H
#define TAV_CLI_VOLUME_MAP_H

#include "package/package.h"

#include <functional>
#include <string>
#include <vector>

// The header of a volume file given, or false after saying why it has none.
using HeaderReader = std::function<bool(const std::string& file, PkgVolumeHeader* header)>;

class VolumeMap {
public:
    // Reading: `package` is the full path of the first volume given, and
    // `given` every volume file given, that one first, in any order. With
    // more than one, each is placed by the number in its header; false when
    // one is no volume of the package, a number is given twice or disk #1 is
    // not given (said, naming the files). A disk between those given that is
    // missing is asked for only when the reading comes to it. Salvaging, a
    // file that is no volume of the package is left out (said), and a volume
    // missing after the first is passed over.
    bool SetReading(const std::string& package, const std::vector<std::string>& given,
                    const HeaderReader& readHeader, bool salvage = false);
    // The name the package's volume file has on every disk ("DEMO.PKG"):
    // what a floppy image given without a name is searched for.
    void SetVolumeName(const std::string& name) { volumeName_ = name; }
    const std::string& volumeName() const { return volumeName_; }
    // A volume file given that the reading did not reach, when `opened`
    // volumes were read; empty when every one was read.
    std::string Unread(unsigned opened) const;
    // Creating across disks: volume k goes to DIR/disk<k+1>/NAME for the
    // package's full path DIR/NAME.
    void SetCreating(const std::string& package, bool spanning);
    // The open context: from then on it says which disk is wanted.
    void Attach(const PkgContext* context) { context_ = context; }
    const PkgContext* context() const { return context_; }

    bool spanning() const { return spanning_; }
    bool reading() const { return reading_; }
    // The volume the library wants next (0 for disk 1), and the file of one.
    unsigned WantedIndex() const;
    // Whether the volume at `index` is known (salvaging, one at or after it:
    // a volume missing stands for the next one given).
    bool Known(unsigned index) const;
    // Salvaging, for a volume between those given that is not there: which
    // disks are missing and which volume file stands for them; else "".
    std::string MissingNote(unsigned index) const;
    std::string PathFor(unsigned index) const;
    void SetPath(unsigned index, const std::string& path);
    // Reading: whether volume files of more than one disk are given (or
    // were typed).
    bool SeveralGiven() const { return paths_.size() > 1; }
    // The file of the volume opened last, which the library's messages are
    // about: it names the package's path for every volume.
    std::string CurrentFile() const { return PathFor(current_); }
    // The disk a volume file belongs to, for messages: the file of the disk
    // wanted when it differs from the package's own path, else empty.
    std::string WantedFileNote() const;

    // The file behind a path that the library gives: the package's path means
    // the volume wanted (or, with `current`, the one opened last).
    std::string Resolve(const char* path, bool current) const;
    void Opened() { current_ = WantedIndex(); }

private:
    // The first volume known at `index` or after it; paths_.size() for none.
    unsigned NextKnown(unsigned index) const;
    // The file of the last volume known before `index`: the disk that is
    // still in the drive when the one at `index` is wanted.
    const std::string& LastKnownBefore(unsigned index) const;

    std::string package_;
    std::string volumeName_;
    std::vector<std::string> paths_;  // reading: by volume index; "" for one missing
    size_t given_ = 0;                // reading: how many of them were given
    bool reading_ = true;
    bool salvage_ = false;
    bool spanning_ = false;
    unsigned current_ = 0;
    const PkgContext* context_ = nullptr;
};

#endif  // TAV_CLI_VOLUME_MAP_H
