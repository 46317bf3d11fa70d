// The volumes of a package as tavpkg sees them. The package library knows one
// path for every volume of a package, as on a floppy drive where the user
// changes disks; tavpkg keeps each disk's volume in a file of its own, so its
// host hands the library's operations on that one path to the file of the
// disk wanted: when reading, the package itself for disk 1, the volumes named
// after it for disks 2, 3, ..., or a path the user typed when asked; when
// creating across disks, DIR/disk1/NAME, DIR/disk2/NAME, ... beside PKG.
// Without a terminal, a disk that nobody named is looked for in the next
// disk folder after the one before it (disk2/ after disk1/).
// A volume file read may stand in a floppy image (cli/image_volume.h): the
// map keeps the operand, the host opens the file in the image.
#ifndef TAV_CLI_VOLUME_HOST_H
#define TAV_CLI_VOLUME_HOST_H

#include "cli/image_volume.h"
#include "cli/system_host.h"
#include "package/package.h"

#include <functional>
#include <map>
#include <memory>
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

class TerminalPrompter;

// The host: the system host's operations on the files that the map chooses.
// Every package is read as from a removable drive; a package is created on
// "removable" disks only when it spans them, disks of `diskCapacity` bytes
// (0: the file system's own space).
class VolumeHost : public PkgHost {
public:
    VolumeHost(TerminalPrompter* prompter, VolumeMap* volumes, uint32_t diskCapacity = 0);
    // A package being created that was not finished is removed.
    ~VolumeHost() override;

    // Creating: every volume is written to a temporary file beside its place
    // and put there only when the whole package is written, so that a failed
    // creation loses no file that stood there and leaves nothing behind.
    // False when a volume could not be put in its place (it was said).
    bool FinishCreated();
    // Creating across disks: removes the volumes of disks `first` + 1 on
    // that an older package left, and their directories once empty.
    void RemoveVolumesFrom(unsigned first);
    // An existing package is replaced without asking.
    void SetForce(bool force) { force_ = force; }

    PkgFile Open(const char* path, unsigned mode) override;
    PkgFile Create(const char* path, unsigned attribute) override;
    int Close(PkgFile file) override;
    int32_t Read(PkgFile file, void* buffer, uint32_t count) override;
    int32_t Write(PkgFile file, const void* buffer, uint32_t count) override;
    int64_t Seek(PkgFile file, int64_t offset, int origin) override;
    int Truncate(PkgFile file) override { return Noted(inner_->Truncate(file), -1); }
    int Delete(const char* path) override;
    bool Exists(const char* path) override;
    void ClearReadOnly(const char* path) override;
    bool IsRemovable(const char* path) override;
    uint32_t FreeSpace(const char* path) override;
    bool FullPath(const char* given, std::string* full) override {
        return inner_->FullPath(given, full);
    }
    bool StringText(unsigned id, std::string* text) override { return inner_->StringText(id, text); }
    int ShowMessage(PkgWindow owner, const PkgMessageInfo& message, const char* text,
                    const char* caption, unsigned style) override;
    void RepaintOwner(PkgWindow owner) override { inner_->RepaintOwner(owner); }
    uint32_t Now() override { return inner_->Now(); }

    // The system's reason for a failure about to be reported (0: none); it
    // goes on the line after the next report of a failed file operation.
    void NoteFailure(int error) { failure_ = error != 0 ? SystemErrorText(error) : std::string(); }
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

private:
    // A result of the system host: the system's reason is kept when it is
    // `failed`.
    template <typename T>
    T Noted(T result, T failed) {
        if (result == failed) NoteFailure(LastSystemError());
        return result;
    }
    // Reading: the volume file an operand (or the path the map resolves
    // the package's to) means, in an image or not; PKG_FILE_ERROR with the
    // reason kept.
    PkgFile OpenForReading(const std::string& file, std::string* name = nullptr);
    // Says that the operand could not be opened, and why; false.
    bool SayOpenFailed(const std::string& operand);
    // 1012, the request for disk `disk` of a package being read, where
    // paths have no drive letter.
    std::string InsertDiskText(unsigned disk);
    // Reading, a message of the library with the package's path in it
    // names the file of the volume it is about instead.
    std::string NamingTheVolume(const PkgMessageInfo& message, const char* text) const;
    // ShowMessage for a message that is to be shown.
    int Ask(PkgWindow owner, const PkgMessageInfo& message, const char* text, const char* caption,
            unsigned style);
    // What is left on the disk of the volume being written.
    uint32_t Room(PkgFile file);
    // Reading without a terminal to ask, for disk `index` + 1 that nobody
    // named, when the disk before it is known: the volume file or floppy image of the next disk folder
    // (DIR/disk<N+1>/NAME for DIR/disk<N>/NAME) when it holds the disk by its
    // header, put in the map; false, nothing said, when it does not.
    bool FoundBeside(unsigned index);

    std::unique_ptr<PkgHost> inner_;
    TerminalPrompter* prompter_;
    VolumeMap* volumes_;
    bool force_ = false;
    uint32_t diskCapacity_;
    PkgFile created_ = PKG_NO_FILE;  // the volume being written
    struct Created {
        std::string temporary, final;
    };
    std::vector<Created> volumesCreated_;
    std::map<PkgFile, ImageVolume> images_;  // the open volume files that are in images
    std::string failure_;  // the reason of the last failure, for the next report
    unsigned missingDisk_ = 0;
    std::function<bool()> beforeMessage_;
};

#endif  // TAV_CLI_VOLUME_HOST_H
