// The package library: the .pkg format, the volume files of a package on one
// or more disks, the messages through which every question and error of the
// system is shown, reading entries (with explode) and creating packages (with
// implode).
//
// The library is portable C++ and touches the outside world only through a
// PkgHost (below) that the program supplies: volume file operations, drive
// queries, full paths, string texts, message boxes and the clock. The retry
// loops, disk prompts and message choices live here, above that seam.
//
// Which host: the caller gives it to PkgOpen and PkgCreate, and every context
// keeps the host it was made with, so that packages read through different
// hosts, on different threads, never meet. PkgMessage and PkgIsRemovableDrive,
// which have no context, take the host too. The host outlives its contexts.
//
// Conventions: operations report success with true / a nonzero value, and
// failure with false, -1 or null, after the user has been told (where the
// message was shown is where it happened; callers add no further message).
// Integers in the package are little-endian. Texts and paths are in the
// Windows character set (code page 1252); the host converts for its system.
#ifndef TAV_PACKAGE_PACKAGE_H
#define TAV_PACKAGE_PACKAGE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "resources/string_ids.h"

// ---------------------------------------------------------------------------
// Message box styles and results: the values of the Windows message box, so a
// Win32 host hands them on unchanged.

constexpr unsigned PKG_MB_OK = 0x0000;
constexpr unsigned PKG_MB_OKCANCEL = 0x0001;
constexpr unsigned PKG_MB_YESNO = 0x0004;
constexpr unsigned PKG_MB_ICONHAND = 0x0010;
constexpr unsigned PKG_MB_ICONQUESTION = 0x0020;
constexpr unsigned PKG_MB_ICONASTERISK = 0x0040;
constexpr unsigned PKG_MB_DEFBUTTON2 = 0x0100;
// The parts of a style: which buttons, which icon, which button is the default.
constexpr unsigned PKG_MB_TYPEMASK = 0x000F;
constexpr unsigned PKG_MB_ICONMASK = 0x00F0;
constexpr unsigned PKG_MB_DEFMASK = 0x0F00;

constexpr int PKG_IDOK = 1;
constexpr int PKG_IDCANCEL = 2;
constexpr int PKG_IDYES = 6;
constexpr int PKG_IDNO = 7;

// ---------------------------------------------------------------------------
// The texts the package library shows are named PKG_IDS_... beside their
// numbers in resources/strings.inc; the unpacking windows and tavpkg use the
// same names for their messages.

// What a message of the library is, so that a host that answers by itself
// (a command line, a test) needs neither its number nor its text.
enum PkgMessageKind : unsigned {
    PKG_MSG_ERROR,        // something failed or is told; its answer changes nothing
    PKG_MSG_QUESTION,     // a yes/no question (overwrite the package?)
    PKG_MSG_ABORT,        // "Are you sure you want to abort?" after a Cancel: Yes gives up
    PKG_MSG_INSERT_DISK,  // put disk `disk` in the drive: OK when it is there, Cancel stops
    PKG_MSG_WRONG_DISK,   // the drive does not hold disk `disk` of this package: OK looks again
    PKG_MSG_RETRY,        // operation `op` on disk `disk` failed: OK tries it again
    PKG_MSG_DISK_FULL,    // no room for a volume on disk `disk`: OK when another is in
};

// The file operations whose failures are reported in the package's words.
enum PkgFileOp { PKG_OP_OPEN, PKG_OP_CREATE, PKG_OP_CLOSE, PKG_OP_READ, PKG_OP_WRITE, PKG_OP_SEEK };

// One message as the library shows it: its string number and its kind; the
// disk it is about (1 for the first): the open volume's, or while none is open
// the one wanted next (0 for a message of no package); for PKG_MSG_RETRY, the
// operation that failed.
struct PkgMessageInfo {
    unsigned id;
    PkgMessageKind kind;
    unsigned disk;
    PkgFileOp op;
};
// The kind and operation of message `id` as the library shows it (disk 0).
PkgMessageInfo PkgDescribeMessage(unsigned id);
// The answer to a message that nobody is there to answer: Cancel to a
// request, No to a question, Yes to whether to give up (so that a disk
// nobody gives ends the reading).
int PkgUnansweredMessage(const PkgMessageInfo& message, unsigned style);
// A message's text without the line "Retry?" that the string table ends its
// questions with (the line an answer replaces, or that nobody is there to
// answer); false when the text has none.
bool PkgCutRetryQuestion(std::string* text);

// ---------------------------------------------------------------------------
// The package format's numbers.

constexpr uint16_t PKG_HEADER_MARK = 1;
constexpr uint32_t PKG_VOLUME_HEADER_SIZE = 26;
constexpr uint32_t PKG_LONG_RECORD_SIZE = 28;   // entry header, data start, piece, end
constexpr uint32_t PKG_SHORT_RECORD_SIZE = 24;  // chunk header, entry end
constexpr uint16_t PKG_CHUNK_SIZE = 16384;      // data bytes per chunk that this system writes
constexpr uint32_t PKG_MAX_CHUNK = 65535;       // longest chunk a 16-bit length can carry
constexpr size_t PKG_PATH_SIZE = 128;           // a path field, with its terminating zero

enum PkgRecordType : uint16_t {
    PKG_REC_ENTRY_HEADER = 2,
    PKG_REC_CHUNK_HEADER = 3,
    PKG_REC_ENTRY_END = 4,
    PKG_REC_DATA_START = 5,
    PKG_REC_DATA_PIECE = 6,
    PKG_REC_DATA_END = 7,
};

constexpr uint16_t PKG_CHUNK_STORED =
    0x0001;  // chunk flag: stored although the entry is compressed

// Signatures and entry ids of this system's packages.
constexpr uint32_t PKG_SIGNATURE1 = 1992;
constexpr uint32_t PKG_SIGNATURE2 = 0;
constexpr uint32_t PKG_FILE_LIST_ENTRY = 1;
constexpr uint32_t PkgFileEntryId(uint32_t index) { return index * 65536u + 2u; }

// File open modes (PkgOpenFile, PkgHost::Open), as OpenFile's.
constexpr unsigned PKG_OF_READ = 0;
constexpr unsigned PKG_OF_WRITE = 1;
constexpr unsigned PKG_OF_READWRITE = 2;

// Seek origins.
constexpr int PKG_SEEK_SET = 0;
constexpr int PKG_SEEK_CUR = 1;

// Progress notification: the library is still working (sent while skipping).
constexpr uint16_t PKG_PROGRESS_WORKING = 1;

// ---------------------------------------------------------------------------
// Host seam.

// An owner window, as the host knows it (an HWND on Win32); may be null.
using PkgWindow = void*;
// A volume file handle. Hosts never give out 0; -1 means failure.
using PkgFile = intptr_t;
constexpr PkgFile PKG_NO_FILE = 0;
constexpr PkgFile PKG_FILE_ERROR = -1;

class PkgHost {
public:
    virtual ~PkgHost() = default;

    // Volume files; single operations, no prompts. Paths are full paths as
    // FullPath made them. Results: a handle or -1; 0 or -1; bytes or -1.
    virtual PkgFile Open(const char* path, unsigned mode) = 0;
    virtual PkgFile Create(const char* path, unsigned attribute) = 0;
    virtual int Close(PkgFile file) = 0;
    virtual int32_t Read(PkgFile file, void* buffer, uint32_t count) = 0;
    virtual int32_t Write(PkgFile file, const void* buffer, uint32_t count) = 0;
    virtual int64_t Seek(PkgFile file, int64_t offset, int origin) = 0;  // new position or -1
    virtual int Truncate(PkgFile file) = 0;    // cut the file at its current position; 0 or -1
    virtual int Delete(const char* path) = 0;  // 0 or -1
    virtual bool Exists(const char* path) = 0;
    virtual void ClearReadOnly(const char* path) = 0;  // nothing when there is no such file

    // The names of the plain files in a directory (not its subdirectories),
    // in any order; false when it cannot be listed. A host without it finds
    // no volume beside another.
    virtual bool ListFiles(const char* directory, std::vector<std::string>* names) {
        (void)directory;
        (void)names;
        return false;
    }

    // The size of the plain file at the path; false when there is none (or
    // it is a directory). A host without it reads no floppy image.
    virtual bool FileSize(const char* path, uint64_t* size) {
        (void)path;
        (void)size;
        return false;
    }

    // Drives: the drive that holds the path.
    virtual bool IsRemovable(const char* path) = 0;
    virtual uint32_t FreeSpace(const char* path) = 0;  // bytes, 32 bits (capped); 0 on failure

    // The full path of a given one (OpenFile with OF_PARSE), in the Windows
    // character set; false when the given text is not a valid file name.
    virtual bool FullPath(const char* given, std::string* full) = 0;

    // Messages. StringText: false when the string table has no such number.
    // ShowMessage gets what the message is too, for hosts that answer by it.
    virtual bool StringText(unsigned id, std::string* text) = 0;
    virtual int ShowMessage(PkgWindow owner, const PkgMessageInfo& message, const char* text,
                            const char* caption, unsigned style) = 0;
    virtual void RepaintOwner(PkgWindow owner) = 0;

    // Seconds since the start of 1970 (the package time stamp).
    virtual uint32_t Now() = 0;
};

// A host over another that hands every operation to it, for a host that
// changes a few of them (reading floppy images in place, finding a
// package's volumes, a test's faults): it overrides those alone. It owns
// the inner host when given one to own; otherwise the inner host outlives it.
class PkgForwardingHost : public PkgHost {
public:
    explicit PkgForwardingHost(PkgHost* inner) : inner_(inner) {}
    explicit PkgForwardingHost(std::unique_ptr<PkgHost> inner)
        : owned_(std::move(inner)), inner_(owned_.get()) {}

    PkgFile Open(const char* path, unsigned mode) override { return inner_->Open(path, mode); }
    PkgFile Create(const char* path, unsigned attribute) override {
        return inner_->Create(path, attribute);
    }
    int Close(PkgFile file) override { return inner_->Close(file); }
    int32_t Read(PkgFile file, void* buffer, uint32_t count) override {
        return inner_->Read(file, buffer, count);
    }
    int32_t Write(PkgFile file, const void* buffer, uint32_t count) override {
        return inner_->Write(file, buffer, count);
    }
    int64_t Seek(PkgFile file, int64_t offset, int origin) override {
        return inner_->Seek(file, offset, origin);
    }
    int Truncate(PkgFile file) override { return inner_->Truncate(file); }
    int Delete(const char* path) override { return inner_->Delete(path); }
    bool Exists(const char* path) override { return inner_->Exists(path); }
    void ClearReadOnly(const char* path) override { inner_->ClearReadOnly(path); }
    bool ListFiles(const char* directory, std::vector<std::string>* names) override {
        return inner_->ListFiles(directory, names);
    }
    bool FileSize(const char* path, uint64_t* size) override {
        return inner_->FileSize(path, size);
    }
    bool IsRemovable(const char* path) override { return inner_->IsRemovable(path); }
    uint32_t FreeSpace(const char* path) override { return inner_->FreeSpace(path); }
    bool FullPath(const char* given, std::string* full) override {
        return inner_->FullPath(given, full);
    }
    bool StringText(unsigned id, std::string* text) override {
        return inner_->StringText(id, text);
    }
    int ShowMessage(PkgWindow owner, const PkgMessageInfo& message, const char* text,
                    const char* caption, unsigned style) override {
        return inner_->ShowMessage(owner, message, text, caption, style);
    }
    void RepaintOwner(PkgWindow owner) override { inner_->RepaintOwner(owner); }
    uint32_t Now() override { return inner_->Now(); }

protected:
    PkgHost* inner() const { return inner_; }

private:
    std::unique_ptr<PkgHost> owned_;
    PkgHost* inner_;
};

// ---------------------------------------------------------------------------
// Records.

struct PkgVolumeHeader {
    uint16_t headerMark;
    uint32_t signature1;
    uint32_t signature2;
    uint16_t volumeNumber;
    uint16_t headerBlockSize;
    uint32_t timeStamp;
};
// The header from the first PKG_VOLUME_HEADER_SIZE bytes of a volume file
// (a program placing the volumes it was given by their numbers).
PkgVolumeHeader PkgGetVolumeHeader(const uint8_t* in);
// Whether the bytes begin with a volume header of this system's packages
// (header mark and signatures); *header is what they hold.
bool PkgIsVolumeHeader(const uint8_t* raw, size_t length, PkgVolumeHeader* header);

struct PkgEntryHeader {
    uint16_t reserved;  // repeated in the entry's chunk headers and entry end
    uint32_t entryId;
    uint16_t compressed;
    uint16_t chunkSize;
};

// One file of the file list (entry 1).
struct PkgFileItem {
    char name[15];  // at most 14 characters, zero-terminated
    uint16_t date;  // MS-DOS file date
    uint16_t time;  // MS-DOS file time
    uint32_t size;
};

// The longest name of the file list: 14 bytes with the terminating zero.
constexpr size_t PKG_LONGEST_LIST_NAME = 13;

// The package summary that the header block gives the destination dialog.
struct PkgSummary {
    uint16_t headerValue;  // not interpreted when read; this system writes the file count
    uint32_t requiredKB;   // the space the package's files need
};
// The header block this system writes: the summary and zeros.
constexpr uint16_t PKG_HEADER_BLOCK_SIZE = 28;

// The file list's decoding: false when the list is shorter than its count
// says (12 + 28 * n bytes); the caller reports that as corrupt (1036).
bool PkgDecodeFileList(const void* list, uint32_t length, std::vector<PkgFileItem>* items);
// The file list of these files (at most 65535; a name is cut at 14 bytes).
std::vector<uint8_t> PkgEncodeFileList(const std::vector<PkgFileItem>& items);
// The summary from the first bytes of a header block. Bytes that a short block
// lacks count as zero, so a block shorter than 16 bytes gives requiredKB 0
// (or the part of it that is there); nothing past the block is read.
PkgSummary PkgDecodeSummary(const void* block, size_t length);
// Writes the summary into a header block of `length` bytes: the fields, or
// the parts of them, that the block has room for.
void PkgEncodeSummary(const PkgSummary& summary, void* block, size_t length);

// ---------------------------------------------------------------------------
// Paths and names, as the system spells them: separated by '/', and on
// Windows by '\\' too.

// What comes before the last separator: "." when there is none, the root
// itself for a name in the root ("/" or "\\"); on Windows "C:." for C:NAME,
// a name in the current directory of drive C.
std::string PkgDirectoryOf(const std::string& path);
// What comes after the last separator (or after the drive of C:NAME).
std::string PkgNameOf(const std::string& path);
// The path of `name` in `directory`, with the directory's own separator (its
// last; '/' when it has none); nothing between them when the directory ends
// in one or, on Windows, is a drive alone ("C:").
std::string PkgPathIn(const std::string& directory, const std::string& name);
// The path of the same name in folder `folder` beside it: DIR/folder/NAME for
// DIR/NAME, with the path's own separator.
std::string PkgPathInFolder(const std::string& path, const std::string& folder);
// A name of the file list that names a file inside its destination, as
// itself, on every system: not empty, no dot or space at its end (Windows
// drops them: so neither "." nor "..", nor "A." that would be made as A), no
// drive colon or path separator, no control character (0x7F too), none of
// <>"|?*, and no name that Windows takes for a device (below). (That it
// converts to the system's characters and back is the host's to say.)
bool PkgIsPlainName(const std::string& name);
// A name that Windows opens as a device whatever the directory: CON, PRN,
// AUX, NUL, CONIN$, CONOUT$, COM1-COM9, LPT1-LPT9 and COM or LPT with a
// superscript 1, 2 or 3 (in code page 1252 or in UTF-8), in any case, with
// an extension or not.
bool PkgIsDeviceName(const std::string& name);
// A byte count in kilobytes as progress and the required space count it:
// every started kilobyte whole, (b + 1023) / 1024, without wrapping near
// the top of 32 bits.
constexpr uint32_t PkgKilobytes(uint32_t bytes) {
    return uint32_t((uint64_t(bytes) + 1023) / 1024);
}
// A disk of `capacity` bytes simulated on a larger one (a package cut into
// volumes of a given size): what is left of it when `used` bytes are taken; 0
// when it is full or `used` is unknown (negative).
uint32_t PkgDiskRoom(uint32_t capacity, int64_t used);

// ---------------------------------------------------------------------------
// The context: one per open package, from PkgOpen or PkgCreate to PkgClose.

struct PkgContext;
class PkgWriteQueue;

// Progress callback: code PKG_PROGRESS_WORKING with four zero values while the
// library skips entries; nonzero stops the search for an entry (no message).
using PkgProgressFn = int32_t (*)(PkgContext* context, uint16_t code, uint16_t v1, uint16_t v2,
                                  uint16_t v3, uint16_t v4);
// Data callback of PkgReadEntryData: one chunk's data (length <= 65535); any
// result but the length stops the reading (the callback reports the problem).
using PkgDataFn = int (*)(void* app, const char* data, unsigned length);
// Read callback of PkgWriteEntryData: fill at most `largest` bytes; the count,
// 0 at the end of the entry's data, or -1 on a failure it has reported.
using PkgReadFn = int (*)(void* app, char* buffer, unsigned largest);

// Chunk place callback (PkgSetChunkPlaceCallback): where a chunk of the
// entry being read stands, as its header is read: the volume (0 for the
// first), the offset of its chunk header in that volume file, and the
// bytes it holds in the package (its pieces may go on into the next volume).
using PkgChunkReadPlaceFn = void (*)(void* app, uint16_t volume, int64_t offset,
                                     uint32_t storedLength);

// Hosts read a context only through the accessors below.
struct PkgContext {
    PkgWindow ownerWindow;
    char path[PKG_PATH_SIZE];  // full path, the same for every volume
    uint32_t signature1;
    uint32_t signature2;
    PkgFile fileHandle;     // PKG_NO_FILE when no volume file is open
    uint16_t mode;          // PKG_MODE_CREATE or PKG_MODE_READ
    uint16_t volumeNumber;  // the next volume to open or create; k + 1 while volume k is open
    bool removable;
    PkgEntryHeader currentEntry;
    uint8_t* headerBlock;  // owned; null when there is none
    uint16_t headerBlockSize;
    uint32_t timeStamp;
    PkgProgressFn progressCallback;
    void* progressData;
    PkgHost* host;  // the host that PkgOpen or PkgCreate was given
    // Reading: where the stream stands, and the salvage state (below).
    uint8_t readState;  // PKG_READ_AT_ENTRY, PKG_READ_IN_ENTRY or PKG_READ_LOST
    bool salvage;
    bool volumeSkipped;       // salvage: a later volume was taken for the one wanted
    bool volumesEnded;        // no further volume could be had
    uint32_t lastRecordSize;  // of the record read last on the open volume (0: none yet)
    // Creating: what waits to be written while other threads implode its
    // chunks (PkgSetWriteThreads); owned, null when each chunk is imploded in turn.
    PkgWriteQueue* writeQueue;
    PkgChunkReadPlaceFn chunkPlaceCallback;  // see PkgSetChunkPlaceCallback; null: none
    void* chunkPlaceData;
};

// Where a package being read stands: before an entry header (after opening,
// after an entry's end), inside an entry at a record (after its header, after
// a chunk its callback refused), or lost after a failure.
constexpr uint8_t PKG_READ_AT_ENTRY = 0;
constexpr uint8_t PKG_READ_IN_ENTRY = 1;
constexpr uint8_t PKG_READ_LOST = 2;

constexpr uint16_t PKG_MODE_CREATE = 0;
constexpr uint16_t PKG_MODE_READ = 1;

// ---------------------------------------------------------------------------
// Volume sets: where each disk of a package was copied to a folder of its own,
// or the volumes were put beside each other, on a drive where no disk is
// changed.

// The files that may hold the volume after the one at `path`, in the order
// to try them: DIR/disk<N+1>/NAME for DIR/disk<N>/NAME (any folder name
// ending in a number, as tavpkg create --disk-size lays the disks out), then
// every other file in the folder of `path`, by name.
std::vector<std::string> PkgNextVolumeCandidates(PkgHost* host, const std::string& path);
// Whether the file holds volume `index` (0 for disk 1) of the package with
// these signatures and time stamp, by its volume header.
bool PkgHoldsVolume(PkgHost* host, const std::string& file, uint32_t signature1,
                    uint32_t signature2, unsigned index, uint32_t timeStamp);

// ---------------------------------------------------------------------------
// Messages: load the caption and the message by number, format the message
// with the values that follow (const char* for %s, unsigned for %u, int for %c,
// unsigned long for %lu), show them and return the button pressed. A caption
// or text that cannot be loaded shows nothing and counts as PKG_IDCANCEL.

int PkgMessage(PkgHost* host, PkgWindow owner, unsigned caption, unsigned message, unsigned style,
               ...);
// Owner and caption from the context: 1002 "Unpackage" when reading, 1001
// "Package" when creating.
int PkgContextMessage(PkgContext* context, unsigned message, unsigned style, ...);

// ---------------------------------------------------------------------------
// Volume file operations on the context's path / open volume file. With retry
// set a failure is reported (OK repeats it on a removable drive); with retry
// clear the raw result comes back silently.

PkgFile PkgOpenFile(PkgContext* context, unsigned mode, bool retry);
PkgFile PkgCreateFile(PkgContext* context, unsigned attribute, bool retry);
int PkgCloseFile(PkgContext* context, bool retry);
int PkgDeleteFile(PkgContext* context);  // never reports
int32_t PkgRead(PkgContext* context, void* buffer, uint32_t count, bool retry);
int32_t PkgWrite(PkgContext* context, const void* buffer, uint32_t count, bool retry);
int64_t PkgSeek(PkgContext* context, int64_t offset, int origin, bool retry);
// Cuts the volume file at its current position (a zero-byte write on the
// original platform); reported as a failed write.
int PkgTruncate(PkgContext* context, bool retry);

bool PkgIsRemovableDrive(PkgHost* host, const char* path);
uint32_t PkgFreeSpace(PkgContext* context);
// Closes the open volume file and asks for the next disk (volumeNumber + 1).
bool PkgNextDisk(PkgContext* context);
// Opens, validates and positions the next volume of a package being read.
bool PkgOpenVolume(PkgContext* context);

// ---------------------------------------------------------------------------
// Reading.

PkgContext* PkgOpen(PkgHost* host, PkgWindow owner, const char* path, uint32_t signature1,
                    uint32_t signature2);
// A null context is ignored. Creating: false when what waited to be written
// could not be (said).
bool PkgClose(PkgContext* context);

void PkgSetProgressCallback(PkgContext* context, PkgProgressFn callback, void* data);
// Tells `callback` where each chunk read from now on stands (for a fixity
// report: the byte runs of a file), as the reading of its data passes it;
// null stops it. Called on the thread that reads, in the order of the
// chunks. (PkgLocateEntryChunks, chunk_places.h, finds the places of an
// entry's chunks without reading their data, for reading them later.)
void PkgSetChunkPlaceCallback(PkgContext* context, PkgChunkReadPlaceFn callback, void* data);
void* PkgGetProgressData(PkgContext* context);
// The volume that the next Open or Create of the context's path is for (0 for
// disk 1); while volume k is open, k + 1. It moves only when a volume has been
// opened and found good, or created: so during a host's Open or Create, and
// every message before it, it is the volume wanted.
unsigned PkgGetVolumeIndex(const PkgContext* context);
bool PkgIsRemovable(PkgContext* context);
const char* PkgGetPath(PkgContext* context);
PkgHost* PkgGetHost(const PkgContext* context);
char PkgGetDriveLetter(PkgContext* context);
// Copies min(headerBlockSize, largest) bytes; true when at least one was copied.
bool PkgGetHeaderBlock(PkgContext* context, void* buffer, uint16_t largest);

// Reading: find the entry (skipping those before it). Creating: write its
// entry header. Entries are taken in the order in which they stand.
bool PkgBeginEntry(PkgContext* context, uint32_t entryId, uint16_t compressed);
bool PkgReadEntryData(PkgContext* context, PkgDataFn callback, void* app);
// PkgReadEntryData in two halves, for a caller that expands the chunks
// elsewhere (on threads of its own, say). PkgReadEntryChunks hands over each
// chunk's stored bytes as the package holds them, saying whether they are
// imploded; its callback's result but the stored length stops the reading.
using PkgChunkFn = int (*)(void* app, const char* stored, unsigned length, bool imploded);
bool PkgReadEntryChunks(PkgContext* context, PkgChunkFn callback, void* app);
// The output of PkgExpandChunk: one block kept from chunk to chunk, grown as
// it must be. Free `bytes` with PkgFreeBlock.
struct PkgChunkBlock {
    uint8_t* bytes = nullptr;
    uint32_t capacity = 0;
    uint32_t length = 0;  // what the last expansion gave
};
// Expands imploded chunk bytes into the block: PKG_IDS_OK, or the message
// to show (1042 for damaged data, 1020 when memory runs out). It touches no
// context and no host, so it may run on any thread.
unsigned PkgExpandChunk(const void* stored, uint32_t length, PkgChunkBlock* block);
bool PkgEndEntry(PkgContext* context);
// The whole data of an entry in one new block (free it with PkgFreeBlock), its
// length in *length when given; null on failure or for an entry with no data.
void* PkgReadEntry(PkgContext* context, uint32_t entryId, uint32_t* length = nullptr);
void PkgFreeBlock(void* block);

// ---------------------------------------------------------------------------
// Salvage: reading on past damage, for a program that recovers what a damaged
// package still holds. With salvage set on a context being read:
// - damage is not reported (no 1036): the read that meets it fails, and the
//   caller says what became of the entry;
// - a chunk whose pieces do not add up to its stored length is damage: not
//   all of its bytes are there;
// - where the volume wanted cannot be had but a later volume of the package
//   (the same time stamp) is offered in its place, that one is taken: the
//   volumes between are missing, and the read that needed them fails.
// File operations that fail and disk prompts are reported as ever.
void PkgSetSalvage(PkgContext* context, bool salvage);

// Which entries a salvaging reader still wants.
using PkgWantedFn = bool (*)(void* app, uint32_t entryId);
// After a failure, or after an entry that the caller gives up: moves on to
// the next entry that `wanted` accepts and begins it (its header in *found;
// read it with PkgReadEntryData or PkgReadEntryChunks, end it with
// PkgEndEntry). Where the records are sound (inside an entry after a chunk
// that its callback refused, or between entries) they are followed, entries
// not wanted passed over. Where the stream is lost, it is searched byte by
// byte, on this volume and the next ones, for an entry header that stands
// whole and is followed by a whole entry end of the same entry, or by a whole
// chunk header of it and that chunk's data start (as far as its volume goes);
// a volume that cannot be read further is left for the next. False, without
// a message, when the package ends first (no further volume to be had) or
// the progress callback asks to stop.
bool PkgSalvageNext(PkgContext* context, PkgWantedFn wanted, void* app, PkgEntryHeader* found);

// ---------------------------------------------------------------------------
// Creation.

// A header block of size 0 means none: the volumes carry block size 0.
PkgContext* PkgCreate(PkgHost* host, PkgWindow owner, const char* path, uint32_t signature1,
                      uint32_t signature2, const void* headerBlock, uint16_t headerBlockSize);
bool PkgWriteEntryData(PkgContext* context, PkgReadFn callback, void* app);
bool PkgAddEntry(PkgContext* context, uint32_t entryId, uint16_t compressed, const void* data,
                 uint32_t length);
// Creating with chunks imploded on up to `threads` threads (1, the default:
// each in turn on the caller's); the number the system started, or 1. The
// package is the same bytes either way. The records are still written on
// the caller's thread, in their order, but later than they are given: a
// failed write (said, as ever) fails a later call, PkgFlush or PkgClose.
unsigned PkgSetWriteThreads(PkgContext* context, unsigned threads);
// Writes everything that waits to be written; false when a write failed.
bool PkgFlush(PkgContext* context);

#endif  // TAV_PACKAGE_PACKAGE_H
