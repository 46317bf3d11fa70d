#include "engine/entry_reader.h"

#include <algorithm>
#include <system_error>

namespace {

// The starter of a reader without threads: the system starts none, and the
// helpers' work is done by the caller.
std::thread NoThread(std::function<void()>) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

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

EntryReader::EntryReader(bool threads)
    : spare_(threads ? ChunkExpander::SpareProcessors() : 0),
      helpers_(spare_, threads ? ThreadStarter(StartThread) : ThreadStarter(NoThread)),
      expander_(helpers_, spare_ != 0) {}

bool EntryReader::Begin(uint32_t entryId) {
    // Looking for it, the reading is between entries.
    InEntry(false);
    const bool begun = PkgBeginEntry(context_, entryId, 1);
    InEntry(begun);
    return begun;
}

bool EntryReader::End() {
    if (!PkgEndEntry(context_)) return false;
    InEntry(false);
    return true;
}

size_t EntryReader::BeginWanted(size_t from) {
    if (from >= wanted_.size()) return wanted_.size();
    // A file found already that is one of these stays; one before them
    // (passed over after all: kept by --overwrite=never, say) is left.
    if (!foundBegun_ || begun_ < wanted_[from]) {
        foundBegun_ = false;
        const StillWanted still{&wanted_, from};
        PkgEntryHeader found;
        InEntry(false);
        if (!PkgSalvageNext(context_, IsStillWanted, const_cast<StillWanted*>(&still), &found))
            return wanted_.size();
        InEntry(true);
        begun_ = found.entryId >> 16;
        foundBegun_ = true;
    }
    return size_t(std::lower_bound(wanted_.begin() + from, wanted_.end(), begun_) -
                  wanted_.begin());
}

bool EntryReader::BeginFile(uint32_t index) {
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

size_t EntryReader::SalvageNext(size_t failed) {
    // A file whose entry was begun is lost from the damage on; one never
    // begun may stand further on.
    const bool begun = !foundBegun_ && begun_ == wanted_[failed];
    return BeginWanted(begun ? failed + 1 : failed);
}

bool EntryReader::ReadChunks(const ChunkExpander::Sink& sink,
                             const std::function<void()>& meanwhile) {
    const bool whole = expander_.Read(context_, sink, meanwhile);
    // The expander's message names no file nor disk: the program may say
    // which disk the damage is on (where the chunk's end was read).
    const unsigned disk = expander_.failedDisk();
    if (!whole && disk != 0 && listener_.failedDisk) listener_.failedDisk(disk);
    return whole;
}

bool EntryReader::ReadData(const ChunkExpander::Sink& sink, bool* dataWhole) {
    const bool whole = ReadChunks(sink);
    if (dataWhole != nullptr) *dataWhole = whole;
    return whole && End();
}
