#include "cli/media/volume_host.h"

#include "cli/terminal/console.h"
#include "engine/output_file.h"
#include "cli/terminal/prompter.h"
#include "cli/media/system_host.h"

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

}  // namespace

VolumeHost::VolumeHost(TerminalPrompter* prompter, VolumeMap* volumes, uint32_t diskCapacity)
    : inner_(MakeSystemHost(
          [prompter](const PkgMessageInfo& message, const char* text, const char* caption,
                     unsigned style) { return prompter->Ask(message, text, caption, style); })),
      prompter_(prompter),
      volumes_(volumes),
      diskCapacity_(diskCapacity) {}

VolumeHost::~VolumeHost() {
    for (const Created& c : volumesCreated_) inner_->Delete(c.temporary.c_str());
}

bool VolumeHost::FinishCreated() {
    for (const Created& c : volumesCreated_) {
        if (!PutInPlace(c.temporary, c.final)) {
            PkgMessage(this, nullptr, PKG_IDS_PACKAGE, PKG_IDS_CREATE, PKG_MB_ICONHAND,
                       c.final.c_str());
            return false;
        }
    }
    volumesCreated_.clear();
    return true;
}

void VolumeHost::RemoveVolumesFrom(unsigned first) {
    for (unsigned k = first;; ++k) {
        const std::string volume = volumes_->PathFor(k);
        if (!inner_->Exists(volume.c_str())) return;
        inner_->Delete(volume.c_str());
        RemoveEmptyDirectory(PkgDirectoryOf(volume));
    }
}

PkgFile VolumeHost::OpenForReading(const std::string& file, std::string* name) {
    std::string image, inImage;
    if (!SplitImageOperand(inner_.get(), file, &image, &inImage))
        return Noted(inner_->Open(file.c_str(), PKG_OF_READ), PKG_FILE_ERROR);
    ImageVolume volume;
    // The names of the disk are in the code page of its system, as the
    // package's are: they are said, and given as IMAGE:NAME, as the
    // system spells them.
    const ImageTexts texts = {[] { return SystemErrorText(LastSystemError()); },
                              [](const std::string& n) { return FromPackageText(n.c_str()); }};
    if (!volume.Open(inner_.get(), image, inImage, volumes_->volumeName(), &failure_, texts))
        return PKG_FILE_ERROR;
    if (name != nullptr) *name = volume.name();
    images_[volume.handle()] = volume;
    return volume.handle();
}

bool VolumeHost::SayOpenFailed(const std::string& operand) {
    PrintMessage(StringTableText(PKG_IDS_OPEN, operand.c_str()) + "\r\n" + failure_);
    failure_.clear();
    return false;
}

bool VolumeHost::NameFirstVolume(std::string* operand) {
    std::string image, name;
    if (!SplitImageOperand(inner_.get(), *operand, &image, &name)) {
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
    PrintMessage(StringTableText(PKG_IDS_NOT_PACKAGE, operand.c_str()));
    return false;
}

PkgFile VolumeHost::Open(const char* path, unsigned mode) {
    const std::string missing = volumes_->MissingNote(volumes_->WantedIndex());
    if (!missing.empty()) PrintMessage(missing);
    volumes_->Opened();
    const std::string file = volumes_->Resolve(path, false);
    if (volumes_->reading() && mode == PKG_OF_READ) return OpenForReading(file);
    return Noted(inner_->Open(file.c_str(), mode), PKG_FILE_ERROR);
}

int32_t VolumeHost::Read(PkgFile file, void* buffer, uint32_t count) {
    const auto image = images_.find(file);
    if (image != images_.end()) return Noted(image->second.Read(buffer, count), -1);
    return Noted(inner_->Read(file, buffer, count), -1);
}

int64_t VolumeHost::Seek(PkgFile file, int64_t offset, int origin) {
    const auto image = images_.find(file);
    if (image == images_.end()) return Noted(inner_->Seek(file, offset, origin), int64_t(-1));
    // A position before the file's start, the one failure, has no reason
    // of the system's: none that an earlier call left goes with it.
    const int64_t at = image->second.Seek(offset, origin);
    if (at == -1) NoteFailure(0);
    return at;
}

PkgFile VolumeHost::Create(const char* path, unsigned attribute) {
    const std::string file = volumes_->Resolve(path, false);
    // Each disk of a spanning package is a directory of its own.
    std::string failed;
    if (volumes_->spanning()) MakeDirectories(PkgDirectoryOf(file), &failed);
    volumes_->Opened();
    std::string temporary;
    do temporary = TemporaryPathBeside(file);
    while (inner_->Exists(temporary.c_str()));
    created_ = Noted(inner_->Create(temporary.c_str(), attribute), PKG_FILE_ERROR);
    if (created_ != PKG_FILE_ERROR) volumesCreated_.push_back({temporary, file});
    return created_;
}

int VolumeHost::Close(PkgFile file) {
    if (file == created_) created_ = PKG_NO_FILE;
    const auto image = images_.find(file);
    if (image != images_.end()) {
        image->second.Close();
        images_.erase(image);
        return 0;
    }
    return Noted(inner_->Close(file), -1);
}

uint32_t VolumeHost::Room(PkgFile file) {
    // The library writes a volume from its start to its end: where the file
    // stands is how much of the disk is used.
    return PkgDiskRoom(diskCapacity_, inner_->Seek(file, 0, PKG_SEEK_CUR));
}

int32_t VolumeHost::Write(PkgFile file, const void* buffer, uint32_t count) {
    // A disk of the given size: nothing is stored past its end.
    if (diskCapacity_ != 0 && count > Room(file)) count = Room(file);
    if (count == 0) return 0;
    const int32_t written = inner_->Write(file, buffer, count);
    if (written < 0 || uint32_t(written) != count) NoteFailure(LastSystemError());
    return written;
}

int VolumeHost::Delete(const char* path) {
    // The library deletes only the volume it has just created.
    if (!volumes_->reading() && !volumesCreated_.empty() &&
        volumes_->Resolve(path, true) == volumesCreated_.back().final) {
        const int result = inner_->Delete(volumesCreated_.back().temporary.c_str());
        volumesCreated_.pop_back();
        return result;
    }
    return inner_->Delete(volumes_->Resolve(path, true).c_str());
}

bool VolumeHost::Exists(const char* path) {
    return inner_->Exists(volumes_->Resolve(path, false).c_str());
}

void VolumeHost::ClearReadOnly(const char* path) {
    inner_->ClearReadOnly(volumes_->Resolve(path, false).c_str());
}

bool VolumeHost::IsRemovable(const char*) { return volumes_->reading() || volumes_->spanning(); }

uint32_t VolumeHost::FreeSpace(const char* path) {
    if (diskCapacity_ != 0) return created_ != PKG_NO_FILE ? Room(created_) : diskCapacity_;
    return inner_->FreeSpace(volumes_->Resolve(path, true).c_str());
}

bool VolumeHost::FoundBeside(unsigned index) {
    const PkgContext* context = volumes_->context();
    if (context == nullptr || index == 0 || !volumes_->Known(index - 1)) return false;
    const std::string before = volumes_->PathFor(index - 1);
    std::string image, name;
    const std::string place =
        SplitImageOperand(inner_.get(), before, &image, &name) ? image : before;
    for (const std::string& file : PkgNextVolumeCandidates(inner_.get(), place)) {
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
    // next directory of a spanning package, or the next named volume.
    if (message.kind == PKG_MSG_INSERT_DISK &&
        (!volumes_->reading() || volumes_->Known(message.disk - 1) ||
         FoundBeside(message.disk - 1)))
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
        if (!goesOn) return UnansweredMessage(message, style);
    }
    if (message.id == PKG_IDS_INSERT_DISK_FILE && volumes_->context() != nullptr &&
        !HasDriveLetter(volumes_->context()->path))
        return inner_->ShowMessage(owner, message, InsertDiskText(message.disk).c_str(), caption,
                                   style);
    // A record written only in part at the end of a full disk is written
    // again, which finds the disk full and goes on with the next one: what a
    // user does who answers Retry there.
    if (message.kind == PKG_MSG_RETRY && message.op == PKG_OP_WRITE && diskCapacity_ != 0 &&
        created_ != PKG_NO_FILE && Room(created_) == 0)
        return PKG_IDOK;
    if (message.id == PKG_IDS_OVERWRITE_PACKAGE) {
        if (force_) return PKG_IDYES;
        const int answer = inner_->ShowMessage(owner, message, text, caption, style);
        if (answer != PKG_IDYES && !prompter_->interactive())
            PrintMessage("no terminal to answer: give --force to replace it");
        return answer;
    }
    // A failed file operation says the system's reason on the next line.
    const bool fileFailure = message.id >= PKG_IDS_OPEN && message.id <= PKG_IDS_SEEK_RETRY;
    if (!fileFailure || failure_.empty())
        return inner_->ShowMessage(owner, message, text, caption, style);
    // After the first line, before a question that may follow it.
    std::string told = text;
    told.insert(std::min(told.find("\r\n"), told.size()), "\r\n" + failure_);
    failure_.clear();
    return inner_->ShowMessage(owner, message, told.c_str(), caption, style);
}

std::string VolumeHost::InsertDiskText(unsigned disk) {
    // The drive is where the run looks again for the disk's volume file, as
    // a floppy drive is where the disk goes: the image, or the folder of the
    // file. The string table's words stay; its drive becomes that place.
    const std::string wanted = volumes_->PathFor(disk - 1);
    std::string image, name, drive;
    const bool inImage = SplitImageOperand(inner_.get(), wanted, &image, &name);
    drive = inImage ? image : PkgDirectoryOf(wanted);
    std::string full;
    if (inner_->FullPath(drive.c_str(), &full)) drive = full;
    std::string format;
    inner_->StringText(PKG_IDS_INSERT_DISK_FILE, &format);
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
