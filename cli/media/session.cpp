#include "cli/media/session.h"

#include "cli/commands/name_pattern.h"
#include "package/hosts/system_host.h"

#include <algorithm>

namespace {

// The most of the file list that is kept: a list of 65535 files (the count
// is 16 bits); bytes of the entry past it are read, not kept.
constexpr size_t kLargestFileList = 12 + 28 * size_t(65535);

int32_t StopWhenInterrupted(PkgContext*, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t) {
    return Interrupted() ? 1 : 0;
}

int PassChunk(void* app, const char* data, unsigned length) {
    return (*static_cast<const ChunkSink*>(app))(data, length) ? int(length) : -1;
}

}  // namespace

std::vector<uint32_t> TakenFiles(const std::vector<PkgFileItem>& files, NameFilter& filter) {
    std::vector<uint32_t> taken;
    taken.reserve(files.size());
    // Without patterns every file is taken, and no name need be converted.
    for (uint32_t i = 0; i < files.size(); ++i)
        if (!filter.filtering() || filter.Takes(FromPackageText(files[i].name))) taken.push_back(i);
    return taken;
}

ReadSession::ReadSession()
    : prompter_(CanAsk()),
      host_(HostAnsweredBy(&prompter_), &volumes_),
      helpers_(spare_),
      expander_(helpers_, spare_ != 0) {
    prompter_.SetVolumes(&volumes_);
}

ReadSession::~ReadSession() { PkgClose(context_); }

bool ReadSession::Open(const std::vector<std::string>& given) {
    // A first volume in a floppy image names the package as IMAGE:NAME.
    std::vector<std::string> volumes = given;
    if (!host_.NameFirstVolume(&volumes.front())) return false;
    const std::string& package = volumes.front();
    std::string full;
    if (!host_.FullPath(package.c_str(), &full)) full = package;
    const auto readHeader = [this](const std::string& file, PkgVolumeHeader* header) {
        return host_.ReadVolumeHeader(file, header);
    };
    if (!volumes_.SetReading(full, volumes, readHeader, salvage_)) return false;
    context_ = PkgOpen(&host_, nullptr, package.c_str(), PKG_SIGNATURE1, PKG_SIGNATURE2);
    if (context_ == nullptr) return false;
    volumes_.Attach(context_);
    PkgSetProgressCallback(context_, StopWhenInterrupted, nullptr);
    return true;
}

bool ReadSession::Begin(uint32_t entryId) {
    // Looking for it, the reading is between entries.
    prompter_.SetInEntry(false);
    const bool begun = PkgBeginEntry(context_, entryId, 1);
    prompter_.SetInEntry(begun);
    return begun;
}

bool ReadSession::End() {
    if (!PkgEndEntry(context_)) return false;
    prompter_.SetInEntry(false);
    return true;
}

bool ReadSession::ReadEntry(uint32_t entryId, const ChunkSink& sink) {
    return Begin(entryId) && ReadData(sink);
}

namespace {

// The entries of the files still wanted: those from `from` on.
struct StillWanted {
    const std::vector<uint32_t>* wanted;
    size_t from;
};

bool IsStillWanted(void* app, uint32_t entryId) {
    const auto* w = static_cast<const StillWanted*>(app);
    if ((entryId & 0xFFFF) != PkgFileEntryId(0)) return false;
    return std::binary_search(w->wanted->begin() + w->from, w->wanted->end(), entryId >> 16);
}

}  // namespace

size_t ReadSession::BeginWanted(size_t from) {
    if (from >= wanted_.size()) return wanted_.size();
    // A file found already that is one of these stays; one before them
    // (passed over after all: kept by --overwrite=never, say) is left.
    if (!foundBegun_ || begun_ < wanted_[from]) {
        foundBegun_ = false;
        const StillWanted still{&wanted_, from};
        PkgEntryHeader found;
        prompter_.SetInEntry(false);
        if (!PkgSalvageNext(context_, IsStillWanted, const_cast<StillWanted*>(&still), &found))
            return wanted_.size();
        prompter_.SetInEntry(true);
        begun_ = found.entryId >> 16;
        foundBegun_ = true;
    }
    return size_t(std::lower_bound(wanted_.begin() + from, wanted_.end(), begun_) -
                  wanted_.begin());
}

bool ReadSession::BeginFile(uint32_t index) {
    if (!salvage_) {
        if (!Begin(PkgFileEntryId(index))) return false;
        begun_ = index;
        return true;
    }
    // Even between sound entries, an entry may be missing or not be the one
    // its place says (its id damaged): the first file wanted is taken.
    const size_t at =
        size_t(std::lower_bound(wanted_.begin(), wanted_.end(), index) - wanted_.begin());
    if (BeginWanted(at) != at) return false;
    foundBegun_ = false;
    return true;
}

size_t ReadSession::SalvageNext(size_t failed) {
    // A file whose entry was begun is lost from the damage on; one never
    // begun may stand further on.
    const bool begun = !foundBegun_ && begun_ == wanted_[failed];
    return BeginWanted(begun ? failed + 1 : failed);
}

bool ReadSession::ReadData(const ChunkSink& sink, bool* dataWhole) {
    const bool whole = expander_.Read(context_, sink);
    // The expander's message names no file: of a package on several disks,
    // the one the damage is on is said (where the chunk's end was read).
    const unsigned disk = expander_.failedDisk();
    if (!whole && disk != 0 && (volumes_.SeveralGiven() || PkgGetVolumeIndex(context_) > 1))
        PrintMessage("the chunk that does not expand was read from disk #" + std::to_string(disk) +
                     ", " + volumes_.PathFor(disk - 1));
    if (dataWhole != nullptr) *dataWhole = whole;
    return whole && End();
}

bool ReadSession::ReadFileList(std::vector<PkgFileItem>* files) {
    // A few chunks at most: the library expands them as it reads, and list
    // starts no threads.
    std::vector<char> list;
    const ChunkSink keep = [&](const char* data, unsigned length) {
        const size_t room = kLargestFileList - list.size();
        list.insert(list.end(), data, data + (length < room ? length : room));
        return true;
    };
    const bool read = Begin(PKG_FILE_LIST_ENTRY) &&
                      PkgReadEntryData(context_, PassChunk, const_cast<ChunkSink*>(&keep)) && End();
    if (!read) return false;
    if (!PkgDecodeFileList(list.data(), uint32_t(list.size()), files)) {
        PkgContextMessage(context_, PKG_IDS_CORRUPT, PKG_MB_ICONHAND, PkgGetPath(context_));
        return false;
    }
    prompter_.SetFiles(files);
    // Without the list there is nothing to salvage: damage to it is said and
    // ends the run.
    PkgSetSalvage(context_, salvage_);
    return true;
}

bool ReadSession::EveryVolumeRead() {
    const std::string unread = volumes_.Unread(PkgGetVolumeIndex(context_));
    if (unread.empty()) return true;
    PrintMessage(unread + " was not read: the package ends on disk #" +
                 std::to_string(PkgGetVolumeIndex(context_)));
    return false;
}
