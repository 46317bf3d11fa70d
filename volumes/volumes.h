// Volume sets: the volumes of one package, each disk's in a file of its own
// or in a floppy image, read as the package library reads one path for every
// volume, as on a floppy drive where the user changes disks.
//
// The volume files given are placed by the disk number in their headers,
// whatever their order; a disk that nobody named is looked for beside the
// one before it, before anyone is asked: in the next disk folder (disk2/NAME
// after disk1/NAME, as tavpkg create --disk-size lays them out), then among
// the other files of its folder, by their headers. A volume in a FAT12 image
// is read in place (IMAGE, or IMAGE:NAME).
//
// Nothing here asks anyone: every message of the library, and every note of
// the volume set's own (a file left out, one given twice, an image that
// cannot be read), goes to the ShowMessage of the host the caller gives. A
// caller with nobody to ask answers PkgUnansweredMessage: a disk that is
// missing then ends the reading, and missingDisk() says which one it was.
//
//     VolumeSet set(MakeSystemHost(collect));  // collect: the texts, PkgUnansweredMessage
//     if (!set.Open({"b.img", "a.pkg"})) ... set.missingDisk() ...
//     PkgReadEntry(set.context(), ...);
#ifndef TAV_VOLUMES_VOLUMES_H
#define TAV_VOLUMES_VOLUMES_H

#include "floppy/floppy.h"
#include "package/package.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The header of a volume file given, or false after saying why it has none.
using HeaderReader = std::function<bool(const std::string& file, PkgVolumeHeader* header)>;
// Tells the program a line about the volumes given.
using VolumeNote = std::function<void(const std::string& text)>;

// Which file holds each disk's volume when reading (the package for disk 1,
// the volume files given after it placed by their numbers, paths given when
// asked) and when creating across disks (DIR/disk1/NAME, DIR/disk2/NAME, ...
// beside PKG). The package library knows one path for every volume; the map
// says which file it means.
class VolumeMap {
public:
    // Where the map's notes go (the volume host sets it to its own).
    void SetNotes(VolumeNote note) { note_ = std::move(note); }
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
    std::string CurrentFile() const;
    // The disk a volume file belongs to, for messages: the file of the disk
    // wanted when it differs from the package's own path, else empty.
    std::string WantedFileNote() const;

    // The file behind a path that the library gives: the package's path means
    // the volume wanted (or, with `current`, the one opened last).
    std::string Resolve(const char* path, bool current) const;
    // The volume wanted is opened: the library's messages are about it.
    void Opened();

private:
    // The first volume known at `index` or after it; paths_.size() for none.
    unsigned NextKnown(unsigned index) const;
    // The file of the last volume known before `index`: the disk that is
    // still in the drive when the one at `index` is wanted.
    const std::string& LastKnownBefore(unsigned index) const;
    void Note(const std::string& text) const {
        if (note_) note_(text);
    }

    std::string package_;
    std::string volumeName_;
    std::vector<std::string> paths_;  // reading: by volume index; "" for one missing
    size_t given_ = 0;                // reading: how many of them were given
    bool reading_ = true;
    bool salvage_ = false;
    bool spanning_ = false;
    unsigned current_ = 0;
    const PkgContext* context_ = nullptr;
    VolumeNote note_;
};

// The host of a volume set: the inner host's operations on the files that
// the map chooses. Every package is read as from a removable drive, so that
// the library asks for each disk; a disk known (given, or found beside the
// one before) is "inserted" without a question. Reading a volume in an image
// reads it in place; a message about the package's path names the file of
// the volume it is about.
class VolumeHost : public PkgForwardingHost {
public:
    // `inner` is the system's host (or a test's): it does the file
    // operations and shows every message and note.
    VolumeHost(std::unique_ptr<PkgHost> inner, VolumeMap* volumes);
    ~VolumeHost() override;

    // The file of the disk wanted, read in place when it is in an image;
    // the system's reason kept when one fails.
    PkgFile Open(const char* path, unsigned mode) override;
    int32_t Read(PkgFile file, void* buffer, uint32_t count) override;
    int64_t Seek(PkgFile file, int64_t offset, int origin) override;
    int Close(PkgFile file) override;
    // The system's reason kept when one fails.
    PkgFile Create(const char* path, unsigned attribute) override;
    int32_t Write(PkgFile file, const void* buffer, uint32_t count) override;
    int Truncate(PkgFile file) override;
    // The package's path means the file of the disk wanted.
    bool Exists(const char* path) override;
    int Delete(const char* path) override;
    void ClearReadOnly(const char* path) override;
    uint32_t FreeSpace(const char* path) override;
    // Every disk is asked for, as on a removable drive.
    bool IsRemovable(const char* path) override;
    // Disks known are inserted without a question; a message names the
    // volume's file.
    int ShowMessage(PkgWindow owner, const PkgMessageInfo& message, const char* text,
                    const char* caption, unsigned style) override;

    // The system's reason for a failure about to be reported (0: none); it
    // goes on the line after the next report of a failed file operation.
    void NoteFailure(int error);
    // Runs before each message is shown, for what must be said first;
    // false when the run ends meanwhile: the message is then answered as
    // nobody being there to answer it, without being shown.
    void SetBeforeMessage(std::function<bool()> first) { beforeMessage_ = std::move(first); }

    // Reading, before the package is opened: the first operand as the
    // library is to name the package, an image's as IMAGE:NAME with the
    // name found in it; the map learns the volume file's name. False when
    // an image cannot be read or holds no such file (said, naming it).
    bool NameFirstVolume(std::string* operand);
    // The header of the volume file an operand means (said when none).
    bool ReadVolumeHeader(const std::string& operand, PkgVolumeHeader* header);
    // Reading: the disk asked for last that nobody gave (1 for the first),
    // 0 when the last one asked for was given.
    unsigned missingDisk() const { return missingDisk_; }
    // Salvaging, an ImageDisk or Teledisk file whose checksums fail is read
    // all the same, and said; else it is refused.
    void SetSalvage(bool salvage) { salvage_ = salvage; }

protected:
    VolumeMap* volumes() const { return volumes_; }
    // Shows a line of the volume set's own through the inner host: `id` is
    // the string its text comes from, 0 for one of its own.
    void Note(const std::string& text, unsigned id = 0);

private:
    // Reading: the volume file an operand (or the path the map resolves
    // the package's to) means, in an image or not; PKG_FILE_ERROR with the
    // reason kept.
    PkgFile OpenForReading(const std::string& file, std::string* name = nullptr);
    // Says that the operand could not be opened, and why; false.
    bool SayOpenFailed(const std::string& operand);
    // String-table text `id` with one value.
    std::string Formatted(unsigned id, const std::string& value);
    // 1012, the request for disk `disk` of a package being read, where
    // paths have no drive letter.
    std::string InsertDiskText(unsigned disk);
    // Reading, a message of the library with the package's path in it
    // names the file of the volume it is about instead.
    std::string NamingTheVolume(const PkgMessageInfo& message, const char* text) const;
    // ShowMessage for a message that is to be shown.
    int Ask(PkgWindow owner, const PkgMessageInfo& message, const char* text, const char* caption,
            unsigned style);
    // Reading, for disk `index` + 1 that nobody named, when the disk before
    // it is known: the volume file or floppy image of the next disk folder
    // (DIR/disk<N+1>/NAME for DIR/disk<N>/NAME), or else any other file of
    // the folder of the disk before, that holds the disk by its header (its
    // number and the package's time stamp), put in the map; false, nothing
    // said, when none does.
    bool FoundBeside(unsigned index);

    VolumeMap* volumes_;
    std::map<PkgFile, ImageVolume> images_;  // the open volume files that are in images
    std::string failure_;                    // the reason of the last failure, for the next report
    unsigned missingDisk_ = 0;
    bool salvage_ = false;
    std::function<bool()> beforeMessage_;
};

// A package opened for reading from the volume files given, in any order:
// the map, the host and the open context together.
class VolumeSet {
public:
    // `inner` as for VolumeHost.
    explicit VolumeSet(std::unique_ptr<PkgHost> inner);
    ~VolumeSet();
    VolumeSet(const VolumeSet&) = delete;
    VolumeSet& operator=(const VolumeSet&) = delete;

    // Opens the package: the first file given names it (an image's as
    // IMAGE:NAME), and with others each is placed by its number. False
    // when it could not be opened (said); missingDisk() then tells whether
    // a disk was wanted that nobody gave. With `salvage`, a file given that
    // is no volume of the package is left out, and a disk missing between
    // those given passed over (the caller sets the context's salvage once
    // it has read the file list).
    bool Open(const std::vector<std::string>& given, bool salvage = false);
    PkgContext* context() const { return context_; }
    unsigned missingDisk() const { return host_.missingDisk(); }
    VolumeHost& host() { return host_; }
    VolumeMap& volumes() { return volumes_; }

private:
    VolumeMap volumes_;
    VolumeHost host_;
    PkgContext* context_ = nullptr;
};

#endif  // TAV_VOLUMES_VOLUMES_H
