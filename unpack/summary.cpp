// The package summary that the destination dialog shows before a run: the
// space that the package's files need, from the header block of its first
// volume (the package file of a floppy image too).
#include "floppy/floppy.h"
#include "look/look.h"
#include "unpack/internal.h"

BOOL ReadPackageSummary(HWND owner, const char* packagePath, PackageSummary* summary) {
    RegisterLookClasses();
    DriverHost host;
    // A floppy image is read as the disk it is, its package file in place.
    ImageReadingHost disks(&host);
    PkgContext* context = PkgOpen(&disks, owner, packagePath, PKG_SIGNATURE1, PKG_SIGNATURE2);
    if (!context) {
        PkgMessage(&host, owner, PKG_IDS_UNPACKAGE, PKG_IDS_CANCELLED, MB_ICONHAND);
        return FALSE;
    }
    // Zero-filled first: the bytes that a short block lacks count as zero.
    uint8_t block[PKG_HEADER_BLOCK_SIZE] = {};
    if (!PkgGetHeaderBlock(context, block, sizeof block)) {
        PkgMessage(&host, owner, PKG_IDS_UNPACKAGE, PKG_IDS_CORRUPT, MB_ICONHAND, packagePath);
        PkgClose(context);
        return FALSE;
    }
    *summary = PkgDecodeSummary(block, sizeof block);
    PkgClose(context);
    return TRUE;
}
