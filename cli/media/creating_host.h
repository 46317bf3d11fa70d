// The volume host as tavpkg creates a package with it: each volume written
// beside its place and put there only once the whole package is written,
// across disks DIR/disk1/NAME, DIR/disk2/NAME, ... beside PKG when it spans
// them.
#ifndef TAV_CLI_CREATING_HOST_H
#define TAV_CLI_CREATING_HOST_H

#include "volumes/volumes.h"

#include <string>
#include <vector>

class TerminalPrompter;

// A package is created on "removable" disks only when it spans them, disks
// of `diskCapacity` bytes (0: the file system's own space).
class CreatingHost : public VolumeHost {
public:
    CreatingHost(TerminalPrompter* prompter, VolumeMap* volumes, uint32_t diskCapacity = 0);
    // A package being created that was not finished is removed.
    ~CreatingHost() override;

    // Every volume is written to a temporary file beside its place and put
    // there only when the whole package is written, so that a failed
    // creation loses no file that stood there and leaves nothing behind.
    // False when a volume could not be put in its place (it was said).
    bool FinishCreated();
    // Creating across disks: removes the volumes of disks `first` + 1 on
    // that an older package left, and their directories once empty.
    void RemoveVolumesFrom(unsigned first);
    // An existing package is replaced without asking.
    void SetForce(bool force) { force_ = force; }

    PkgFile Create(const char* path, unsigned attribute) override;
    int Close(PkgFile file) override;
    int32_t Write(PkgFile file, const void* buffer, uint32_t count) override;
    int Delete(const char* path) override;
    uint32_t FreeSpace(const char* path) override;
    int ShowMessage(PkgWindow owner, const PkgMessageInfo& message, const char* text,
                    const char* caption, unsigned style) override;

private:
    // What is left on the disk of the volume being written.
    uint32_t Room(PkgFile file);

    TerminalPrompter* prompter_;
    bool force_ = false;
    uint32_t diskCapacity_;
    PkgFile created_ = PKG_NO_FILE;  // the volume being written
    struct Created {
        std::string temporary, final;
    };
    std::vector<Created> volumesCreated_;
};

#endif  // TAV_CLI_CREATING_HOST_H
