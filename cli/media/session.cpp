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

ReadSession::ReadSession() : prompter_(CanAsk()), set_(HostAnsweredBy(&prompter_)) {
    prompter_.SetVolumes(&set_.volumes());
    EntryReader::Listener listener;
    listener.inEntry = [this](bool in) { prompter_.SetInEntry(in); };
    // The expander's message names no disk: of a package on several disks,
    // the one the damage is on is said.
    listener.failedDisk = [this](unsigned disk) {
        if (set_.volumes().SeveralGiven() || PkgGetVolumeIndex(set_.context()) > 1)
            PrintMessage("the chunk that does not expand was read from disk #" +
                         std::to_string(disk) + ", " + set_.volumes().PathFor(disk - 1));
    };
    reader_.SetListener(std::move(listener));
}

bool ReadSession::Open(const std::vector<std::string>& given) {
    if (!set_.Open(given, salvage())) return false;
    reader_.Attach(set_.context());
    PkgSetProgressCallback(set_.context(), StopWhenInterrupted, nullptr);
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
                      PkgReadEntryData(set_.context(), PassChunk, const_cast<ChunkSink*>(&keep)) &&
                      reader_.End();
    if (!read) return false;
    if (!PkgDecodeFileList(list.data(), uint32_t(list.size()), files)) {
        PkgContextMessage(set_.context(), PKG_IDS_CORRUPT, PKG_MB_ICONHAND, PkgGetPath(set_.context()));
        return false;
    }
    prompter_.SetFiles(files);
    // Without the list there is nothing to salvage: damage to it is said and
    // ends the run.
    PkgSetSalvage(set_.context(), salvage());
    return true;
}

bool ReadSession::EveryVolumeRead() {
    const std::string unread = set_.volumes().Unread(PkgGetVolumeIndex(set_.context()));
    if (unread.empty()) return true;
    PrintMessage(unread + " was not read: the package ends on disk #" +
                 std::to_string(PkgGetVolumeIndex(set_.context())));
    return false;
}
