#include "engine/output_file.h"

#include "engine/file_system.h"

bool MakeDirectories(const std::string& path, std::string* failed) {
    // Walk the components from the first one below the root, as far as they
    // exist, then make the rest in turn.
    size_t at = path.find_first_not_of("/\\");
    if (at == std::string::npos) at = path.size();
    while (at <= path.size()) {
        size_t end = path.find_first_of("/\\", at);
        if (end == std::string::npos) end = path.size();
        const std::string partial = path.substr(0, end);
        // A drive ("C:") is there or not; it is not made.
        const bool drive = partial.size() == 2 && partial[1] == ':';
        if (!drive && !IsDirectory(partial, true) && !MakeDirectory(partial)) {
            *failed = partial;
            return false;
        }
        at = end + 1;
    }
    return true;
}

void RemoveNewFile(int file, const std::string& path) {
    CloseFile(file);
    RemoveKeepingReason(path);
}

bool OutputFile::Make(const std::string& path, bool replacing) {
    Abandon();
    path_ = path;
    replacing_ = replacing;
    inPlace_ = !replacing && rule_ == NewFile::kInPlace;
    begun_ = ended_ = false;
    if (inPlace_) {
        file_ = CreateNewFile(path);
        return file_ >= 0;
    }
    for (int attempt = 0; attempt < 100 && file_ < 0; ++attempt) {
        temp_ = TemporaryPathBeside(path);
        bool taken = false;
        file_ = CreateNewFile(temp_, &taken);
        if (file_ < 0 && !taken) break;
    }
    if (file_ < 0) {
        temp_.clear();
        return false;
    }
    if (replacing) KeepMode(path, file_);
    return true;
}

void OutputFile::Adopt(int file, const std::string& path) {
    Abandon();
    file_ = file;
    path_ = path;
    replacing_ = begun_ = ended_ = false;
    inPlace_ = true;
}

uint64_t OutputFile::Length() const { return FileLength(file_); }

bool OutputFile::Commit(std::time_t modified) {
    // A date that cannot be set is left as it is, as the unpack run does.
    if (modified != std::time_t(-1)) SetModified(file_, modified);
    const bool closed = CloseFile(file_);
    file_ = -1;
    if (inPlace_) return closed;
    const bool placed = closed && (replacing_ ? PutInPlace(temp_, path_) : PutNew(temp_, path_));
    if (!placed) RemoveKeepingReason(temp_);
    temp_.clear();
    return placed;
}

void OutputFile::Close(bool keep) {
    if (file_ < 0) return;
    // The thread is done with the file before it is closed, and it is
    // removed once closed: Windows removes no open file.
    StopWriting();
    CloseFile(file_);
    file_ = -1;
    if (!inPlace_)
        RemoveKeepingReason(temp_);
    else if (!keep)
        RemoveKeepingReason(path_);
    temp_.clear();
}

void OutputFile::Abandon() { Close(true); }

void OutputFile::Discard() { Close(false); }

bool FileStands(const std::string& path, bool taken) {
    return !IsDirectory(path, false) && (taken || PathExists(path));
}
