#include "cli/media/creating_host.h"

#include "cli/terminal/console.h"
#include "cli/terminal/prompter.h"
#include "engine/output_file.h"
#include "package/hosts/replace/replace.h"

CreatingHost::CreatingHost(TerminalPrompter* prompter, VolumeMap* volumes, uint32_t diskCapacity)
    : VolumeHost(HostAnsweredBy(prompter), volumes),
      prompter_(prompter),
      diskCapacity_(diskCapacity) {}

CreatingHost::~CreatingHost() {
    for (const Created& c : volumesCreated_) inner()->Delete(c.temporary.c_str());
}

bool CreatingHost::FinishCreated() {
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

void CreatingHost::RemoveVolumesFrom(unsigned first) {
    for (unsigned k = first;; ++k) {
        const std::string volume = volumes()->PathFor(k);
        if (!inner()->Exists(volume.c_str())) return;
        inner()->Delete(volume.c_str());
        RemoveEmptyDirectory(PkgDirectoryOf(volume));
    }
}

PkgFile CreatingHost::Create(const char* path, unsigned attribute) {
    const std::string file = volumes()->Resolve(path, false);
    // Each disk of a spanning package is a directory of its own.
    std::string failed;
    if (volumes()->spanning()) MakeDirectories(PkgDirectoryOf(file), &failed);
    std::string temporary;
    do temporary = TemporaryPathBeside(file);
    while (inner()->Exists(temporary.c_str()));
    created_ = VolumeHost::Create(temporary.c_str(), attribute);
    if (created_ != PKG_FILE_ERROR) volumesCreated_.push_back({temporary, file});
    return created_;
}

int CreatingHost::Close(PkgFile file) {
    if (file == created_) created_ = PKG_NO_FILE;
    return VolumeHost::Close(file);
}

uint32_t CreatingHost::Room(PkgFile file) {
    // The library writes a volume from its start to its end: where the file
    // stands is how much of the disk is used.
    return PkgDiskRoom(diskCapacity_, inner()->Seek(file, 0, PKG_SEEK_CUR));
}

int32_t CreatingHost::Write(PkgFile file, const void* buffer, uint32_t count) {
    // A disk of the given size: nothing is stored past its end.
    if (diskCapacity_ != 0 && count > Room(file)) count = Room(file);
    if (count == 0) return 0;
    return VolumeHost::Write(file, buffer, count);
}

int CreatingHost::Delete(const char* path) {
    // The library deletes only the volume it has just created.
    if (!volumesCreated_.empty() &&
        volumes()->Resolve(path, true) == volumesCreated_.back().final) {
        const int result = inner()->Delete(volumesCreated_.back().temporary.c_str());
        volumesCreated_.pop_back();
        return result;
    }
    return VolumeHost::Delete(path);
}

uint32_t CreatingHost::FreeSpace(const char* path) {
    if (diskCapacity_ != 0) return created_ != PKG_NO_FILE ? Room(created_) : diskCapacity_;
    return VolumeHost::FreeSpace(path);
}

int CreatingHost::ShowMessage(PkgWindow owner, const PkgMessageInfo& message, const char* text,
                              const char* caption, unsigned style) {
    // The next disk of a spanning package is the next directory.
    if (message.kind == PKG_MSG_INSERT_DISK) return PKG_IDOK;
    // A record written only in part at the end of a full disk is written
    // again, which finds the disk full and goes on with the next one: what a
    // user does who answers Retry there.
    if (message.kind == PKG_MSG_RETRY && message.op == PKG_OP_WRITE && diskCapacity_ != 0 &&
        created_ != PKG_NO_FILE && Room(created_) == 0)
        return PKG_IDOK;
    if (message.id != PKG_IDS_OVERWRITE_PACKAGE)
        return VolumeHost::ShowMessage(owner, message, text, caption, style);
    if (force_) return PKG_IDYES;
    const int answer = VolumeHost::ShowMessage(owner, message, text, caption, style);
    if (answer != PKG_IDYES && !prompter_->interactive())
        PrintMessage("no terminal to answer: give --force to replace it");
    return answer;
}
