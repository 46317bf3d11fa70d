// Volume files inside floppy images, as tavpkg reads them. A volume operand
// may be a raw image of a FAT12 floppy: IMAGE:NAME is the file NAME in the
// image's root directory, IMAGE alone the file named like the package, or
// where there is none (as for the first volume) the one package file there. The file is read in place,
// through the host that reads the image, nothing copied out.
#ifndef TAV_CLI_IMAGE_VOLUME_H
#define TAV_CLI_IMAGE_VOLUME_H

#include "cli/disk_image.h"
#include "package/package.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Whether the bytes begin with a volume header of this system's packages
// (header mark and signatures); *header is what they hold.
bool IsPackageVolumeHeader(const uint8_t* raw, size_t length, PkgVolumeHeader* header);

// The image and the name in it that a volume operand means; false for a
// plain file (or for a path where nothing is). A file that exists is an
// image when its boot sector is a FAT12 floppy's, or its name ends in .img,
// .ima or .vfd and it does not begin as a package's volume; otherwise a colon before a plain name splits IMAGE:NAME
// when IMAGE is a file that exists (so that a drive letter stays a path's).
// `name` is empty when none is given.
bool SplitImageOperand(const std::string& operand, std::string* image, std::string* name);

// One volume file in an image, open for reading through `host`.
class ImageVolume {
public:
    // Opens the image and finds a file in its root directory: `named`
    // when it is given (IMAGE:NAME), else the one named `packageName`, else
    // the one package file there. False with *error saying why, the image
    // named in it; nothing stays open then.
    bool Open(PkgHost* host, const std::string& image, const std::string& named,
              const std::string& packageName, std::string* error);
    void Close();
    PkgFile handle() const { return handle_; }
    const std::string& name() const { return file_.name; }

    // As a file's: bytes or -1; the new position or -1.
    int32_t Read(void* buffer, uint32_t count);
    int64_t Seek(int64_t offset, int origin);

private:
    bool ReadImage(uint32_t offset, void* buffer, uint32_t count);
    // The file of the root directory that begins with a package's volume
    // header, or the one named *.PKG when none does.
    // `packageName` is the name looked for first, for the message.
    bool FindPackage(const FloppyImage& image, const std::string& packageName, std::string* found,
                     std::string* error);

    PkgHost* host_ = nullptr;
    PkgFile handle_ = PKG_NO_FILE;
    FloppyFile file_;
    int64_t position_ = 0;      // in the file
    int64_t imageAt_ = -1;      // where the image handle stands, -1 when unknown
};

#endif  // TAV_CLI_IMAGE_VOLUME_H
