// The test host of the package library: drives A: to Z: whose disks live in
// memory and can be swapped, each disk of a given capacity; faults injected
// into single file operations; scripted answers to messages; and a record of
// every message shown (number, formatted text, caption, style).
//
// Paths are MS-DOS-like: "A:\NAME.PKG". Drives A: and B: are removable, the
// others fixed, unless SetRemovable says otherwise. Every drive starts with an
// empty disk of unlimited capacity.
#ifndef TAV_TESTS_SUPPORT_TEST_HOST_H
#define TAV_TESTS_SUPPORT_TEST_HOST_H

#include "package/package.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavtest {

// One disk: files by name (the path after the drive letter and colon).
struct SimDisk {
    struct File {
        std::vector<uint8_t> data;
        bool readOnly = false;
    };
    explicit SimDisk(uint32_t capacity = UINT32_MAX) : capacity(capacity) {}
    uint64_t Used() const;
    uint32_t capacity;
    std::map<std::string, File> files;
};
using DiskPtr = std::shared_ptr<SimDisk>;

struct Message {
    unsigned id;
    std::string text;
    std::string caption;
    unsigned style;
    // What the library said the message is (not compared: a test that
    // wants it looks at it).
    PkgMessageKind kind = PKG_MSG_ERROR;
    unsigned disk = 0;
    PkgFileOp op = PKG_OP_OPEN;
    bool operator==(const Message& o) const {
        return id == o.id && text == o.text && caption == o.caption && style == o.style;
    }
};

// The operations into which faults can be injected.
enum class Op { Open, Create, Close, Read, Write, Seek, Truncate, Delete };

class TestHost : public PkgHost {
public:
    TestHost();

    // --- Drives and disks --------------------------------------------------
    void SetRemovable(char drive, bool removable);
    // Puts a disk into the drive (the one there is taken out) and returns it.
    DiskPtr Insert(char drive, DiskPtr disk);
    DiskPtr DiskIn(char drive) const;
    static DiskPtr NewDisk(uint32_t capacity = UINT32_MAX) {
        return std::make_shared<SimDisk>(capacity);
    }

    // --- Faults ------------------------------------------------------------
    // After `after` calls of op that go through, the next `times` calls do not
    // reach the disk and give `result`. For Read and Write a result of 0 or
    // more transfers that many bytes (at most the count) and returns it.
    void Inject(Op op, int32_t result, int times = 1, int after = 0);

    // --- Answers -----------------------------------------------------------
    // Scripted answers are used in order. An answer may name the message it
    // expects (0: any) and run an action first, such as changing the disk.
    struct Answer {
        unsigned expectId;
        int button;
        std::function<void()> action;
    };
    void Script(std::vector<Answer> answers);
    void Then(unsigned expectId, int button, std::function<void()> action = nullptr);
    // Answers messages that no script answers; when not set, DefaultAnswer.
    std::function<int(const Message&)> fallback;
    // The box's way out: Cancel, else No, else OK; but Yes to "Are you sure
    // you want to abort?", so that an unscripted test never asks forever.
    static int DefaultAnswer(const Message& m);
    // Messages whose scripted answer expected another number.
    std::vector<std::string> scriptErrors;

    std::vector<Message> messages;
    std::vector<unsigned> MessageIds() const;
    std::vector<PkgWindow> repainted;

    // Strings the table seems not to have.
    std::set<unsigned> missingStrings;
    // Bytes that reads have taken from disks.
    uint64_t bytesRead = 0;
    uint32_t now = 1000000000u;

    // --- PkgHost -----------------------------------------------------------
    PkgFile Open(const char* path, unsigned mode) override;
    PkgFile Create(const char* path, unsigned attribute) override;
    int Close(PkgFile file) override;
    int32_t Read(PkgFile file, void* buffer, uint32_t count) override;
    int32_t Write(PkgFile file, const void* buffer, uint32_t count) override;
    int64_t Seek(PkgFile file, int64_t offset, int origin) override;
    int Truncate(PkgFile file) override;
    int Delete(const char* path) override;
    bool Exists(const char* path) override;
    void ClearReadOnly(const char* path) override;
    bool ListFiles(const char* directory, std::vector<std::string>* names) override;
    bool IsRemovable(const char* path) override;
    uint32_t FreeSpace(const char* path) override;
    bool FullPath(const char* given, std::string* full) override;
    bool StringText(unsigned id, std::string* text) override;
    int ShowMessage(PkgWindow owner, const PkgMessageInfo& message, const char* text,
                    const char* caption, unsigned style) override;
    void RepaintOwner(PkgWindow owner) override;
    uint32_t Now() override { return now; }

    int OpenFiles() const { return int(handles_.size()); }

private:
    struct Handle {
        char drive;
        DiskPtr disk;
        std::string name;
        uint32_t position = 0;
    };
    struct Fault {
        int32_t result;
        int times;
        int after;
    };
    // The result of a fault due for this call of op, if one is.
    std::optional<int32_t> DueFault(Op op);
    SimDisk::File* FileOf(Handle& h);
    bool Split(const char* path, char* drive, std::string* name) const;

    std::map<char, DiskPtr> drives_;
    std::set<char> removable_;
    std::map<PkgFile, Handle> handles_;
    PkgFile nextHandle_ = 1;
    std::map<Op, std::deque<Fault>> faults_;
    std::deque<Answer> script_;
};

}  // namespace tavtest

#endif  // TAV_TESTS_SUPPORT_TEST_HOST_H
