#include "cli/media/session.h"

#include "cli/commands/name_pattern.h"
#include "package/hosts/system_host.h"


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

ReadSession::ReadSession() : prompter_(CanAsk()), host_(HostAnsweredBy(&prompter_), &volumes_) {
    prompter_.SetVolumes(&volumes_);
    EntryReader::Listener listener;
    listener.inEntry = [this](bool in) { prompter_.SetInEntry(in); };
    // The expander's message names no disk: of a package on several disks,
    // the one the damage is on is said.
    listener.failedDisk = [this](unsigned disk) {
        if (volumes_.SeveralGiven() || PkgGetVolumeIndex(context_) > 1)
            PrintMessage("the chunk that does not expand was read from disk #" +
                         std::to_string(disk) + ", " + volumes_.PathFor(disk - 1));
    };
    reader_.SetListener(std::move(listener));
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
    if (!volumes_.SetReading(full, volumes, readHeader, salvage())) return false;
    context_ = PkgOpen(&host_, nullptr, package.c_str(), PKG_SIGNATURE1, PKG_SIGNATURE2);
    if (context_ == nullptr) return false;
    volumes_.Attach(context_);
    reader_.Attach(context_);
    PkgSetProgressCallback(context_, StopWhenInterrupted, nullptr);
    return true;
}

bool ReadSession::ReadEntry(uint32_t entryId, const ChunkSink& sink) {
    return reader_.Begin(entryId) && reader_.ReadData(sink);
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
    const bool read = reader_.Begin(PKG_FILE_LIST_ENTRY) &&
                      PkgReadEntryData(context_, PassChunk, const_cast<ChunkSink*>(&keep)) &&
                      reader_.End();
    if (!read) return false;
    if (!PkgDecodeFileList(list.data(), uint32_t(list.size()), files)) {
        PkgContextMessage(context_, PKG_IDS_CORRUPT, PKG_MB_ICONHAND, PkgGetPath(context_));
        return false;
    }
    prompter_.SetFiles(files);
    // Without the list there is nothing to salvage: damage to it is said and
    // ends the run.
    PkgSetSalvage(context_, salvage());
    return true;
}

bool ReadSession::EveryVolumeRead() {
    const std::string unread = volumes_.Unread(PkgGetVolumeIndex(context_));
    if (unread.empty()) return true;
    PrintMessage(unread + " was not read: the package ends on disk #" +
                 std::to_string(PkgGetVolumeIndex(context_)));
    return false;
}
