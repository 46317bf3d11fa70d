// The volumes of a package as tavpkg sees them. The package library knows one
// path for every volume of a package, as on a floppy drive where the user
// changes disks; tavpkg keeps each disk's volume in a file of its own, so its
// host hands the library's operations on that one path to the file of the
// disk wanted: when reading, the package itself for disk 1, the volumes named
// after it for disks 2, 3, ..., or a path the user typed when asked; when
// creating across disks, DIR/disk1/NAME, DIR/disk2/NAME, ... beside PKG.
// A disk that nobody named is looked for beside the one before it, before
// anyone is asked: in the next disk folder (disk2/ after disk1/), then among
// the other files of its folder, by their headers.
#ifndef TAV_CLI_VOLUME_HOST_H
#define TAV_CLI_VOLUME_HOST_H

#include "cli/media/system_host.h"
#include "cli/media/volume_map.h"
#include "floppy/floppy.h"
#include "package/package.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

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
    bool StringText(unsigned id, std::string* text) override {
        return inner_->StringText(id, text);
    }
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
    // Reading, for disk `index` + 1 that nobody named, when the disk before
    // it is known: the volume file or floppy image of the next disk folder
    // (DIR/disk<N+1>/NAME for DIR/disk<N>/NAME), or else any other file of
    // the folder of the disk before, that holds the disk by its header (its
    // number and the package's time stamp), put in the map; false, nothing
    // said, when none does.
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
    std::string failure_;                    // the reason of the last failure, for the next report
    unsigned missingDisk_ = 0;
    std::function<bool()> beforeMessage_;
};

#endif  // TAV_CLI_VOLUME_HOST_H
