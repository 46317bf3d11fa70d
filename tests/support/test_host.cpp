/*
 * Serves file calls from maps in memory: a path is split into drive and name, the drive gives its
 * current disk, and the disk gives the file. Open and Create hand out numbered handles that
 * remember disk, name and position, and each later call looks the file up again, so swapping a
 * disk or deleting a file takes effect at once. Injected faults wait in one queue per operation
 * and are used up by the calls they hit. Messages are recorded first, then answered from the
 * script, the fallback or the default, in that order.
 */
#include "tests/support/test_host.h"

#include "resources/string_table.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace tavtest {

// Counts data bytes alone, with no rounding to clusters and no cost for a directory entry. The sum
// is made anew on each call, so tests may change the files directly.
uint64_t SimDisk::Used() const {
    uint64_t used = 0;
    for (const auto& f : files) used += f.second.data.size();
    return used;
}

// Each letter gets a disk here, so a drive letter that Split accepts always has an entry in the
// map.
TestHost::TestHost() {
    for (char d = 'A'; d <= 'Z'; ++d) drives_[d] = NewDisk();
    removable_ = {'A', 'B'};
}

void TestHost::SetRemovable(char drive, bool removable) {
    if (removable)
        removable_.insert(drive);
    else
        removable_.erase(drive);
}

// Handles opened on the disk taken out keep it alive, but fail until that same disk is back in the
// same drive.
DiskPtr TestHost::Insert(char drive, DiskPtr disk) { return drives_[drive] = std::move(disk); }
DiskPtr TestHost::DiskIn(char drive) const { return drives_.at(drive); }

void TestHost::Inject(Op op, int32_t result, int times, int after) {
    faults_[op].push_back(Fault{result, times, after});
}

void TestHost::Script(std::vector<Answer> answers) {
    for (auto& a : answers) script_.push_back(std::move(a));
}

void TestHost::Then(unsigned expectId, int button, std::function<void()> action) {
    script_.push_back(Answer{expectId, button, std::move(action)});
}

std::vector<unsigned> TestHost::MessageIds() const {
    std::vector<unsigned> ids;
    for (const Message& m : messages) ids.push_back(m.id);
    return ids;
}

// Only the front fault of the queue counts down, so a second one starts its own `after` when the
// first is used up. With after 2 and times 1, two calls go through, the third gets the result and
// the fault is dropped.
std::optional<int32_t> TestHost::DueFault(Op op) {
    auto it = faults_.find(op);
    if (it == faults_.end() || it->second.empty()) return std::nullopt;
    Fault& f = it->second.front();
    if (f.after > 0) {
        --f.after;
        return std::nullopt;
    }
    // Copied first, since the pop below destroys the fault that f refers to.
    const int32_t result = f.result;
    if (--f.times <= 0) it->second.pop_front();
    return result;
}

// The name keeps its leading backslash: "A:\NAME.PKG" gives drive A and "\NAME.PKG", the form of
// the keys in SimDisk::files. The outputs are set only on success, and a lower-case drive letter
// is refused.
bool TestHost::Split(const char* path, char* drive, std::string* name) const {
    if (std::strlen(path) < 3 || path[1] != ':' ||
        !std::isupper(static_cast<unsigned char>(path[0])))
        return false;
    *drive = path[0];
    *name = path + 2;
    return true;
}

// The file a handle names, if its disk is still in the drive and holds it.
SimDisk::File* TestHost::FileOf(Handle& h) {
    // Disks are compared by identity, so another disk holding a file of the same name does not
    // satisfy the handle.
    if (drives_[h.drive] != h.disk) return nullptr;
    auto it = h.disk->files.find(h.name);
    return it == h.disk->files.end() ? nullptr : &it->second;
}

// A due fault is used up before the path is looked at, and its result is returned in place of a
// handle.
PkgFile TestHost::Open(const char* path, unsigned) {
    if (auto fault = DueFault(Op::Open)) return *fault;
    char drive;
    std::string name;
    if (!Split(path, &drive, &name) || drives_[drive]->files.count(name) == 0)
        return PKG_FILE_ERROR;
    handles_[nextHandle_] = Handle{drive, drives_[drive], name};
    return nextHandle_++;
}

PkgFile TestHost::Create(const char* path, unsigned) {
    if (auto fault = DueFault(Op::Create)) return *fault;
    char drive;
    std::string name;
    if (!Split(path, &drive, &name)) return PKG_FILE_ERROR;
    // Adds an empty file when the name is new; an existing one is emptied below unless it is
    // read-only.
    SimDisk::File& file = drives_[drive]->files[name];
    if (file.readOnly) return PKG_FILE_ERROR;
    file.data.clear();
    handles_[nextHandle_] = Handle{drive, drives_[drive], name};
    return nextHandle_++;
}

int TestHost::Close(PkgFile file) {
    if (auto fault = DueFault(Op::Close)) return *fault;  // the file stays open
    return handles_.erase(file) > 0 ? 0 : -1;
}

// The handle is checked before the faults, so a call on a closed file or a swapped disk uses none
// up. A position at or past the end reads 0 bytes.
int32_t TestHost::Read(PkgFile file, void* buffer, uint32_t count) {
    auto it = handles_.find(file);
    if (it == handles_.end()) return -1;
    Handle& h = it->second;
    SimDisk::File* f = FileOf(h);
    if (f == nullptr) return -1;
    uint32_t n = h.position < f->data.size()
                     ? std::min<uint32_t>(count, uint32_t(f->data.size()) - h.position)
                     : 0;
    // A negative fault leaves the position alone; another shortens the read. With 20 bytes left
    // and a fault of 5, 5 bytes are copied and the position moves by 5.
    if (auto fault = DueFault(Op::Read)) {
        if (*fault < 0) return *fault;
        n = std::min<uint32_t>(n, uint32_t(*fault));
    }
    if (n > 0) std::memcpy(buffer, f->data.data() + h.position, n);
    h.position += n;
    bytesRead += n;
    return int32_t(n);
}

int32_t TestHost::Write(PkgFile file, const void* buffer, uint32_t count) {
    auto it = handles_.find(file);
    if (it == handles_.end()) return -1;
    Handle& h = it->second;
    SimDisk::File* f = FileOf(h);
    if (f == nullptr) return -1;
    // Only what the disk has room for is stored; a seek past the end is
    // filled with zeros that take room too.
    const uint64_t size = f->data.size();
    // Widened to 64 bits so that position plus count cannot wrap.
    const uint64_t end = uint64_t(h.position) + count;
    const uint64_t used = h.disk->Used();
    const uint64_t room = h.disk->capacity > used ? h.disk->capacity - used : 0;
    uint64_t n = count;
    // Overwriting takes no room, only growth does. With a size of 300, room for 100 and a position
    // of 350, a write of 200 stores 50 bytes, as the gap of zeros takes the other 50.
    if (end > size && end - size > room)
        n = size + room > h.position ? size + room - h.position : 0;
    if (auto fault = DueFault(Op::Write)) {
        if (*fault < 0) return *fault;
        n = std::min<uint64_t>(n, uint32_t(*fault));
    }
    // Leaves before the resize, so a write that stores nothing does not fill the gap either.
    if (n == 0) return 0;
    if (h.position + n > size) f->data.resize(h.position + n);
    std::memcpy(f->data.data() + h.position, buffer, n);
    h.position += uint32_t(n);
    return int32_t(n);
}

int64_t TestHost::Seek(PkgFile file, int64_t offset, int origin) {
    if (auto fault = DueFault(Op::Seek)) return *fault;
    auto it = handles_.find(file);
    if (it == handles_.end() || FileOf(it->second) == nullptr) return -1;
    // Any origin but PKG_SEEK_CUR counts from the start of the file. A position past the end is
    // allowed and does not change the file by itself.
    const int64_t at = (origin == PKG_SEEK_CUR ? int64_t(it->second.position) : 0) + offset;
    // The files are in memory, their positions 32 bits.
    if (at < 0 || at > INT32_MAX) return -1;
    it->second.position = uint32_t(at);
    return at;
}

int TestHost::Truncate(PkgFile file) {
    if (auto fault = DueFault(Op::Truncate)) return *fault;
    auto it = handles_.find(file);
    SimDisk::File* f = it == handles_.end() ? nullptr : FileOf(it->second);
    if (f == nullptr) return -1;
    // The handle's position becomes the size: a longer file is cut, a shorter one is filled with
    // zeros.
    f->data.resize(it->second.position);
    return 0;
}

// Handles to the file stay in the table; their reads and writes then fail, but they can still be
// closed.
int TestHost::Delete(const char* path) {
    if (auto fault = DueFault(Op::Delete)) return *fault;
    char drive;
    std::string name;
    if (!Split(path, &drive, &name)) return -1;
    return drives_[drive]->files.erase(name) > 0 ? 0 : -1;
}

bool TestHost::Exists(const char* path) {
    char drive;
    std::string name;
    return Split(path, &drive, &name) && drives_[drive]->files.count(name) > 0;
}

bool TestHost::ListFiles(const char* directory, std::vector<std::string>* names) {
    char drive;
    std::string folder;
    if (!Split(directory, &drive, &folder)) return false;
    // The closing backslash keeps "\PKG" from matching "\PKGS\X". Names with a further backslash
    // lie in a subdirectory and are left out. Matches are appended to what the caller's list
    // already holds.
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    for (const auto& [name, file] : drives_[drive]->files)
        if (name.compare(0, folder.size(), folder) == 0 &&
            name.find('\\', folder.size()) == std::string::npos)
            names->push_back(name.substr(folder.size()));
    return true;
}

void TestHost::ClearReadOnly(const char* path) {
    char drive;
    std::string name;
    if (!Split(path, &drive, &name)) return;
    auto it = drives_[drive]->files.find(name);
    if (it != drives_[drive]->files.end()) it->second.readOnly = false;
}

// Looks at the first character alone, so the path must not be empty and its letter must be upper
// case.
bool TestHost::IsRemovable(const char* path) { return removable_.count(path[0]) > 0; }

uint32_t TestHost::FreeSpace(const char* path) {
    char drive;
    std::string name;
    if (!Split(path, &drive, &name)) return 0;
    const SimDisk& disk = *drives_[drive];
    const uint64_t used = disk.Used();
    // Tests may lower the capacity or fill a disk beyond it; the comparison keeps the difference
    // from wrapping.
    return used < disk.capacity ? uint32_t(disk.capacity - used) : 0;
}

// Upper case, backslashes, a drive (C: when none is given) and a root
// directory; wildcards and the characters MS-DOS forbids are refused.
bool TestHost::FullPath(const char* given, std::string* full) {
    std::string path(given);
    if (path.empty() || path.find_first_of("*?\"<>|") != std::string::npos) return false;
    for (char& ch : path) {
        ch = char(std::toupper(static_cast<unsigned char>(ch)));
        if (ch == '/') ch = '\\';
    }
    // The drive must come first, as the root is inserted behind it: "x.pkg" becomes "C:X.PKG",
    // then "C:\X.PKG".
    if (path.size() < 2 || path[1] != ':') path = "C:" + path;
    if (path.size() < 3 || path[2] != '\\') path.insert(2, "\\");
    // A bare root or a closing backslash names no file. `full` is written only after this last
    // check.
    if (path.size() < 4 || path.back() == '\\') return false;
    *full = path;
    return true;
}

bool TestHost::StringText(unsigned id, std::string* text) {
    const char* s = missingStrings.count(id) ? nullptr : TavStringText(id);
    if (s == nullptr) return false;
    *text = s;
    return true;
}

// The message is recorded before it is answered, so an action or the fallback already finds it in
// `messages`.
int TestHost::ShowMessage(PkgWindow, const PkgMessageInfo& message, const char* text,
                          const char* caption, unsigned style) {
    const unsigned messageId = message.id;
    messages.push_back(
        Message{messageId, text, caption, style, message.kind, message.disk, message.op});
    if (!script_.empty()) {
        // Taken off the script before its action runs, so that the action may itself add answers
        // or cause another message.
        Answer a = std::move(script_.front());
        script_.pop_front();
        // A mismatch is only noted: the answer is still used, and the test must look at
        // scriptErrors.
        if (a.expectId != 0 && a.expectId != messageId)
            scriptErrors.push_back("expected message " + std::to_string(a.expectId) + ", got " +
                                   std::to_string(messageId) + ": " + text);
        if (a.action) a.action();
        return a.button;
    }
    return fallback ? fallback(messages.back()) : DefaultAnswer(messages.back());
}

// The abort question is told by its kind and comes first, since its answer must not depend on the
// style of the box.
int TestHost::DefaultAnswer(const Message& m) {
    if (m.kind == PKG_MSG_ABORT) return PKG_IDYES;
    if ((m.style & PKG_MB_TYPEMASK) == PKG_MB_OKCANCEL) return PKG_IDCANCEL;
    if ((m.style & PKG_MB_TYPEMASK) == PKG_MB_YESNO) return PKG_IDNO;
    return PKG_IDOK;
}

void TestHost::RepaintOwner(PkgWindow owner) { repainted.push_back(owner); }

}  // namespace tavtest
