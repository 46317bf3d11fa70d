/*
 * Gathers fixity data while a package is read and writes it out at the end. Configure comes first,
 * then Attach; for each file, Place and Chunk collect positions and lengths, DataRead folds them
 * with the digests into read_ under the file's index, and Outcome joins that record to the file's
 * fate in outcomes_. AddDigests and DigestText look into read_, and Write turns outcomes_ into the
 * manifest and the report. With no digest kinds chosen, Chunk, DataRead and Outcome return at
 * once.
 */
#include "cli/commands/fixity_run.h"

#include "engine/dos_time.h"
#include "package/hosts/system_host.h"
#include "cli/terminal/console.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// The digests of a whole file, read in blocks; false when it cannot be read.
bool FileDigests(const std::string& path, const std::vector<DigestKind>& kinds,
                 std::vector<NamedDigest>* digests, uint64_t* size) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) return false;
    DigestSet set(kinds);
    std::vector<char> buffer(1 << 20);
    *size = 0;
    for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0; *size += n)
        set.Update(buffer.data(), n);
    // fread gives 0 at the end and on an error alike, and ferror tells which. The digests are
    // appended either way, so a caller must drop them on false, as Write does.
    const bool ok = std::ferror(in) == 0;
    std::fclose(in);
    const std::vector<std::string> hex = set.Finish();
    for (size_t k = 0; k < kinds.size(); ++k) digests->push_back({DigestName(kinds[k]), hex[k]});
    return ok;
}

bool WriteText(const std::string& path, const std::string& text) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // Buffered bytes may reach the file only in fclose, so its result counts too; it stands first
    // so that the file is closed even after a short write.
    return std::fclose(out) == 0 && ok;
}

// The path relative to the destination, as the files were written there.
std::string Relative(const std::string& destination, const std::string& path) {
    if (path.empty() || destination == ".") return path.rfind("./", 0) == 0 ? path.substr(2) : path;
    // The slash keeps a destination from matching a longer name: with "out", "out/A.TXT" becomes
    // "A.TXT" but "outer/A.TXT" stays as it is.
    const std::string prefix = destination.back() == '/' ? destination : destination + "/";
    return path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : path;
}

// Reduces a status to the states the records use; one not named here becomes "failed". For
// "partial", "lost" and "skipped" the result points into `status` itself, so it must be used
// before that string goes: Outcome passes a temporary, which lasts to the end of its statement.
const char* StateOf(const std::string& status) {
    if (status == "ok" || status == "written") return "whole";
    if (status == "partial" || status == "lost" || status == "skipped") return status.c_str();
    return "failed";
}

}  // namespace

bool FixityRecorder::Configure(const Arguments& args, std::string* error) {
    manifest_ = args.Value("--manifest");
    dfxml_ = args.Value("--dfxml");
    if ((args.Has("--manifest") && manifest_.empty()) || (args.Has("--dfxml") && dfxml_.empty())) {
        *error = "--manifest and --dfxml need a file";
        return false;
    }
    const bool records = args.Has("--manifest") || args.Has("--dfxml");
    // --manifest or --dfxml without --hash means sha256; an explicit --hash replaces that default.
    const std::string names = args.Value("--hash", records ? "sha256" : "");
    if (args.Has("--hash") && names.empty()) {
        *error = "--hash takes sha256, sha1 or md5, or several joined by commas";
        return false;
    }
    // For "sha256,md5" the names start at 0 and 7, and `at` ends at 11, past the size of 10. The
    // test is <= so that a trailing comma hands DigestByName an empty name instead of being passed
    // over.
    for (size_t at = 0; !names.empty() && at <= names.size();) {
        const size_t comma = std::min(names.find(',', at), names.size());
        DigestKind kind;
        if (!DigestByName(names.substr(at, comma - at), &kind)) {
            *error = "--hash takes sha256, sha1 or md5, or several joined by commas";
            return false;
        }
        kinds_.push_back(kind);
        at = comma + 1;
    }
    // By now kinds_ is filled if any of the three options was given, so this one test covers them
    // all.
    if (!kinds_.empty() && args.Has("--pipe")) {
        *error = "--pipe records no fixity: it takes no --hash, --manifest or --dfxml";
        return false;
    }
    digests_ = DigestSet(kinds_);
    return true;
}

// Keeps a pointer into `files` and hands `this` to the callback: the vector must neither go nor
// reallocate, and the recorder must stay where it is, while the run lasts.
void FixityRecorder::Attach(PkgContext* context, const std::vector<PkgFileItem>& files) {
    files_ = files.data();
    fileCount_ = files.size();
    context_ = context;
    if (wanted()) PkgSetChunkPlaceCallback(context, Place, this);
}

void FixityRecorder::Place(void* app, uint16_t volume, int64_t offset, uint32_t stored) {
    auto* self = static_cast<FixityRecorder*>(app);
    // Volumes count from 0 here and disks from 1 in the records. The chunk's place in the file and
    // its unpacked length are not known yet; DataRead fills them in.
    self->places_.push_back({volume + 1u, uint64_t(offset), stored, 0, 0});
}

void FixityRecorder::Chunk(const char* data, unsigned length) {
    if (kinds_.empty()) return;
    digests_.Update(data, length);
    lengths_.push_back(length);
}

void FixityRecorder::DataRead(uint32_t index) {
    if (kinds_.empty()) return;
    Read r;
    const std::vector<std::string> hex = digests_.Finish();
    for (size_t k = 0; k < kinds_.size(); ++k) r.digests.push_back({DigestName(kinds_[k]), hex[k]});
    uint64_t at = 0;
    // The k-th place belongs to the k-th length, so both lists must start empty for each file.
    // Chunks of 8 and 4 bytes get file offsets 0 and 8, and 12 bytes in all. A chunk whose header
    // was read but whose bytes never passed has no length and makes no run.
    for (size_t k = 0; k < lengths_.size() && k < places_.size(); ++k) {
        places_[k].fileOffset = at;
        places_[k].length = lengths_[k];
        at += lengths_[k];
        r.runs.push_back(places_[k]);
    }
    places_.clear();
    r.bytes = at;
    lengths_.clear();
    read_[index] = std::move(r);
}

// Valid only for an item that is an element of the vector given to Attach, not for a copy of one.
uint32_t FixityRecorder::IndexOf(const PkgFileItem& item) const { return uint32_t(&item - files_); }

void FixityRecorder::Outcome(const PkgFileItem& item, const std::string& path, const char* status) {
    if (kinds_.empty()) return;
    FixityFile f;
    f.name = FromPackageText(item.name);
    f.path = path;
    f.size = item.size;
    f.mtime = DosTimeText(item.date, item.time, 'T');
    f.state = StateOf(status);
    const auto r = read_.find(IndexOf(item));
    // A file skipped or lost holds no bytes of this run: it has no digest
    // (that of nothing would pass for an empty file's).
    if (r != read_.end() && (f.state == "skipped" || f.state == "lost")) {
        // Erased rather than just left out of `f`, so that AddDigests and DigestText find nothing
        // for this file afterwards either.
        read_.erase(r);
    } else if (r != read_.end()) {
        f.digests = r->second.digests;
        f.runs = r->second.runs;
        f.bytes = r->second.bytes;
    }
    outcomes_.push_back(std::move(f));
}

JsonObject FixityRecorder::AddDigests(JsonObject record, const PkgFileItem& item) const {
    const auto r = read_.find(IndexOf(item));
    if (r != read_.end())
        for (const NamedDigest& d : r->second.digests) record.Add(d.first.c_str(), d.second);
    return record;
}

// Each digest brings its own leading space, so the text can be put straight after a line, and is
// empty when there is nothing to add.
std::string FixityRecorder::DigestText(const PkgFileItem& item) const {
    std::string text;
    const auto r = read_.find(IndexOf(item));
    if (r != read_.end())
        for (const NamedDigest& d : r->second.digests) text += " " + d.first + " " + d.second;
    return text;
}

bool FixityRecorder::Write(const std::string& destination, const Arguments& args) {
    const std::vector<std::string>& operands = args.operands;
    bool ok = true;
    std::vector<FixityFile> files = outcomes_;
    for (FixityFile& f : files) f.path = Relative(destination, f.path);
    if (!manifest_.empty() && !WriteText(manifest_, ManifestText(files))) {
        PrintMessage(StringTableText(PKG_IDS_CREATE, manifest_.c_str()));
        ok = false;
    }
    if (dfxml_.empty()) return ok;
    // The volumes read: each disk's file, among those named or beside the
    // disk before it, by its header.
    // The disk open last, the last read (see PkgContext::volumeNumber).
    unsigned disks = context_ != nullptr ? std::max(1u, unsigned(context_->volumeNumber)) : 1;
    for (const FixityFile& f : outcomes_)
        for (const FixityRun& r : f.runs) disks = std::max(disks, r.disk);
    std::unique_ptr<PkgHost> host = MakeSystemHost();
    std::vector<FixityVolume> volumes;
    std::string before;
    // Without a context, when Attach was never called, the report gets no volumes.
    for (unsigned disk = 1; disk <= disks && context_ != nullptr; ++disk) {
        std::vector<std::string> candidates = operands;
        if (!before.empty())
            for (const std::string& c : PkgNextVolumeCandidates(host.get(), before))
                candidates.push_back(c);
        for (const std::string& c : candidates) {
            // The volume number in the header counts from 0, hence disk - 1; the time stamp ties
            // the file to the package that was read.
            if (!PkgHoldsVolume(host.get(), c, PKG_SIGNATURE1, PKG_SIGNATURE2, disk - 1,
                                context_->timeStamp))
                continue;
            FixityVolume v{disk, c, 0, {}};
            if (FileDigests(c, kinds_, &v.digests, &v.size)) volumes.push_back(v);
            // Set even when the digests failed, so that the next disk can still be looked for
            // beside this one. If a disk is not found, `before` stays at the last one that was.
            before = c;
            break;
        }
    }
    // The command and what it was given (the options in the order of their
    // names).
    std::string commandLine = std::string("tavpkg ") + args.command->name;
    for (const std::string& o : operands) commandLine += " " + o;
    for (const auto& [option, value] : args.options)
        commandLine += " " + option + (value.empty() ? "" : " " + value);
    const FixityCreator creator{"tavpkg", TAVPKG_VERSION, commandLine};
    if (!WriteText(dfxml_, DfxmlText(creator, volumes, files))) {
        PrintMessage(StringTableText(PKG_IDS_CREATE, dfxml_.c_str()));
        ok = false;
    }
    return ok;
}
