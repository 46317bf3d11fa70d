// The volume set's host: the library's operations on the package's one path
// handed to the file of the disk wanted.
#include "volumes/volumes.h"

#include "package/hosts/system_host.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>

namespace {

// Whether a path begins with a drive letter, as every full path on Windows
// does; elsewhere a volume's place is a directory or an image.
bool HasDriveLetter(const char* path) {
    return std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

// A result of the inner host: the system's reason is kept when it is
// `failed`.
template <typename T>
T Noted(VolumeHost* host, T result, T failed) {
    if (result == failed) host->NoteFailure(LastSystemError());
    return result;
}

}  // namespace

VolumeHost::VolumeHost(std::unique_ptr<PkgHost> inner, VolumeMap* volumes)
    : PkgForwardingHost(std::move(inner)), volumes_(volumes) {
    volumes_->SetNotes([this](const std::string& text) { Note(text); });
}

VolumeHost::~VolumeHost() {
    for (auto& open : images_) open.second.Close();
    volumes_->SetNotes(nullptr);
}

void VolumeHost::NoteFailure(int error) {
    failure_ = error != 0 ? SystemErrorText(error) : std::string();
}

void VolumeHost::Note(const std::string& text, unsigned id) {
    PkgMessageInfo info = PkgDescribeMessage(id);
    std::string caption;
    inner()->StringText(PKG_IDS_UNPACKAGE, &caption);
    inner()->ShowMessage(nullptr, info, text.c_str(), caption.c_str(), PKG_MB_OK | PKG_MB_ICONHAND);
}

std::string VolumeHost::Formatted(unsigned id, const std::string& value) {
    std::string format;
    if (!inner()->StringText(id, &format)) return std::string();
    char text[1024];
    if (std::snprintf(text, sizeof text, format.c_str(), value.c_str()) < 0) text[0] = '\0';
    return text;
}

PkgFile VolumeHost::OpenForReading(const std::string& file, std::string* name) {
    std::string image, inImage;
    if (!SplitImageOperand(inner(), file, &image, &inImage))
        return Noted(this, inner()->Open(file.c_str(), PKG_OF_READ), PKG_FILE_ERROR);
    ImageVolume volume;
    // The names of the disk are in the code page of its system, as the
    // package's are: they are said, and given as IMAGE:NAME, as the
    // system spells them.
    const ImageTexts texts = {[] { return SystemErrorText(LastSystemError()); },
                              [](const std::string& n) { return FromPackageText(n.c_str()); },
                              {salvage_, [this, image](const std::string& t) { Note(image + ": " + t); }}};
    if (!volume.Open(inner(), image, inImage, volumes_->volumeName(), &failure_, texts))
        return PKG_FILE_ERROR;
    if (name != nullptr) *name = volume.name();
    images_[volume.handle()] = volume;
    return volume.handle();
}

bool VolumeHost::SayOpenFailed(const std::string& operand) {
    Note(Formatted(PKG_IDS_OPEN, operand) + "\r\n" + failure_, PKG_IDS_OPEN);
    failure_.clear();
    return false;
}

bool VolumeHost::NameFirstVolume(std::string* operand) {
    std::string image, name;
    if (!SplitImageOperand(inner(), *operand, &image, &name)) {
        volumes_->SetVolumeName(PkgNameOf(*operand));
        return true;
    }
    const PkgFile file = OpenForReading(*operand, &name);
    if (file == PKG_FILE_ERROR) return SayOpenFailed(*operand);
    Close(file);
    volumes_->SetVolumeName(name);
    // An image named by one letter alone would read as a drive where paths
    // have drive letters ("F:DEMO.PKG", a file in drive F's current
    // directory): it is named in the current directory instead.
    if (image.size() == 1) image = PkgPathIn(".", image);
    *operand = image + ":" + name;
    return true;
}

bool VolumeHost::ReadVolumeHeader(const std::string& operand, PkgVolumeHeader* header) {
    const PkgFile file = OpenForReading(operand);
    if (file == PKG_FILE_ERROR) return SayOpenFailed(operand);
    uint8_t raw[PKG_VOLUME_HEADER_SIZE];
    const int32_t got = Read(file, raw, sizeof raw);
    Close(file);
    if (got >= 0 && PkgIsVolumeHeader(raw, size_t(got), header)) return true;
    Note(Formatted(PKG_IDS_NOT_PACKAGE, operand), PKG_IDS_NOT_PACKAGE);
    return false;
}

PkgFile VolumeHost::Open(const char* path, unsigned mode) {
    const std::string missing = volumes_->MissingNote(volumes_->WantedIndex());
    if (!missing.empty()) Note(missing);
    volumes_->Opened();
    const std::string file = volumes_->Resolve(path, false);
    if (volumes_->reading() && mode == PKG_OF_READ) return OpenForReading(file);
    return Noted(this, inner()->Open(file.c_str(), mode), PKG_FILE_ERROR);
}

PkgFile VolumeHost::Create(const char* path, unsigned attribute) {
    const std::string file = volumes_->Resolve(path, false);
    volumes_->Opened();
    return Noted(this, inner()->Create(file.c_str(), attribute), PKG_FILE_ERROR);
}

int32_t VolumeHost::Read(PkgFile file, void* buffer, uint32_t count) {
    const auto image = images_.find(file);
    if (image != images_.end()) return Noted(this, image->second.Read(buffer, count), -1);
    return Noted(this, inner()->Read(file, buffer, count), -1);
}

int32_t VolumeHost::Write(PkgFile file, const void* buffer, uint32_t count) {
    const int32_t written = inner()->Write(file, buffer, count);
    if (written < 0 || uint32_t(written) != count) NoteFailure(LastSystemError());
    return written;
}

int64_t VolumeHost::Seek(PkgFile file, int64_t offset, int origin) {
    const auto image = images_.find(file);
    if (image == images_.end())
        return Noted(this, inner()->Seek(file, offset, origin), int64_t(-1));
    // A position before the file's start, the one failure, has no reason
    // of the system's: none that an earlier call left goes with it.
    const int64_t at = image->second.Seek(offset, origin);
    if (at == -1) NoteFailure(0);
    return at;
}

int VolumeHost::Truncate(PkgFile file) { return Noted(this, inner()->Truncate(file), -1); }

int VolumeHost::Close(PkgFile file) {
    const auto image = images_.find(file);
    if (image != images_.end()) {
        image->second.Close();
        images_.erase(image);
        return 0;
    }
    return Noted(this, inner()->Close(file), -1);
}

int VolumeHost::Delete(const char* path) {
    return inner()->Delete(volumes_->Resolve(path, true).c_str());
}

bool VolumeHost::Exists(const char* path) {
    return inner()->Exists(volumes_->Resolve(path, false).c_str());
}

void VolumeHost::ClearReadOnly(const char* path) {
    inner()->ClearReadOnly(volumes_->Resolve(path, false).c_str());
}

bool VolumeHost::IsRemovable(const char*) { return volumes_->reading() || volumes_->spanning(); }

uint32_t VolumeHost::FreeSpace(const char* path) {
    return inner()->FreeSpace(volumes_->Resolve(path, true).c_str());
}

bool VolumeHost::FoundBeside(unsigned index) {
    const PkgContext* context = volumes_->context();
    if (context == nullptr || index == 0 || !volumes_->Known(index - 1)) return false;
    const std::string before = volumes_->PathFor(index - 1);
    std::string image, name;
    const std::string place = SplitImageOperand(inner(), before, &image, &name) ? image : before;
    for (const std::string& file : PkgNextVolumeCandidates(inner(), place)) {
        const PkgFile f = OpenForReading(file);
        if (f == PKG_FILE_ERROR) continue;
        uint8_t raw[PKG_VOLUME_HEADER_SIZE];
        const int32_t got = Read(f, raw, sizeof raw);
        Close(f);
        PkgVolumeHeader header;
        if (got < 0 || !PkgIsVolumeHeader(raw, size_t(got), &header) ||
            header.volumeNumber != index || header.timeStamp != context->timeStamp)
            continue;
        failure_.clear();
        volumes_->SetPath(index, file);
        return true;
    }
    // What the files tried left is no reason of the disk asked for.
    failure_.clear();
    return false;
}

std::string VolumeHost::NamingTheVolume(const PkgMessageInfo& message, const char* text) const {
    std::string told = text;
    const PkgContext* context = volumes_->context();
    // The request for a disk names the file the disk holds, as it is named
    // on every disk.
    if (!volumes_->reading() || context == nullptr || message.kind == PKG_MSG_INSERT_DISK)
        return told;
    const std::string package = context->path, file = volumes_->CurrentFile();
    if (file == package) return told;
    for (size_t at = told.find(package); at != std::string::npos;
         at = told.find(package, at + file.size()))
        told.replace(at, package.size(), file);
    return told;
}

int VolumeHost::ShowMessage(PkgWindow owner, const PkgMessageInfo& message, const char* shown,
                            const char* caption, unsigned style) {
    // A disk that is known already is "inserted" without a question: the
    // next named volume, or one found beside the one before.
    if (message.kind == PKG_MSG_INSERT_DISK &&
        (volumes_->Known(message.disk - 1) || FoundBeside(message.disk - 1)))
        return PKG_IDOK;
    const std::string named = NamingTheVolume(message, shown);
    const char* text = named.c_str();
    if (message.kind == PKG_MSG_INSERT_DISK) {
        const int answer = Ask(owner, message, text, caption, style);
        missingDisk_ = answer == PKG_IDOK ? 0 : message.disk;
        return answer;
    }
    return Ask(owner, message, text, caption, style);
}

int VolumeHost::Ask(PkgWindow owner, const PkgMessageInfo& message, const char* text,
                    const char* caption, unsigned style) {
    if (beforeMessage_) {
        // What it says may be a failure with its reason noted already.
        std::string noted = std::move(failure_);
        failure_.clear();
        const bool goesOn = beforeMessage_();
        failure_ = std::move(noted);
        if (!goesOn) return PkgUnansweredMessage(message, style);
    }
    if (message.id == PKG_IDS_INSERT_DISK_FILE && volumes_->context() != nullptr &&
        !HasDriveLetter(volumes_->context()->path))
        return inner()->ShowMessage(owner, message, InsertDiskText(message.disk).c_str(), caption,
                                    style);
    // A failed file operation says the system's reason on the next line.
    const bool fileFailure = message.id >= PKG_IDS_OPEN && message.id <= PKG_IDS_SEEK_RETRY;
    if (!fileFailure || failure_.empty())
        return inner()->ShowMessage(owner, message, text, caption, style);
    // After the first line, before a question that may follow it.
    std::string told = text;
    told.insert(std::min(told.find("\r\n"), told.size()), "\r\n" + failure_);
    failure_.clear();
    return inner()->ShowMessage(owner, message, told.c_str(), caption, style);
}

std::string VolumeHost::InsertDiskText(unsigned disk) {
    // The drive is where the run looks again for the disk's volume file, as
    // a floppy drive is where the disk goes: the image, or the folder of the
    // file. The string table's words stay; its drive becomes that place.
    const std::string wanted = volumes_->PathFor(disk - 1);
    std::string image, name, drive;
    const bool inImage = SplitImageOperand(inner(), wanted, &image, &name);
    drive = inImage ? image : PkgDirectoryOf(wanted);
    std::string full;
    if (inner()->FullPath(drive.c_str(), &full)) drive = full;
    std::string format;
    inner()->StringText(PKG_IDS_INSERT_DISK_FILE, &format);
    const std::string place = inImage ? "the image %s" : "the folder %s";
    const size_t letter = format.find("drive %c");
    if (letter != std::string::npos)
        format.replace(letter, 8, place);
    else if (format.find("%c") != std::string::npos)
        format.replace(format.find("%c"), 2, "%s");
    char text[1024];
    if (std::snprintf(text, sizeof text, format.c_str(), disk, volumes_->volumeName().c_str(),
                      drive.c_str()) < 0)
        text[0] = '\0';
    return text;
}
