// Any volumes given to the package reader end in a message and a result,
// within the buffers: the volumes on disks of the test host (a removable
// drive, one disk each, or a fixed drive), every disk question answered as
// the input says, the files of the list read or skipped as it says, and
// when it says so salvaging: after each failure the reading goes on with
// the next file that the search finds.
#include "fuzz/package_reader_input.h"
#include "tests/support/test_host.h"

#include <cstdlib>

namespace {

constexpr const char* kPaths[] = {"C:\\PKG\\DEMO.PKG", "A:\\DEMO.PKG"};
// Past this many questions every one is given up, so that no input asks for
// ever; and the most files of a list that are read.
constexpr size_t kMostQuestions = 64;
constexpr uint32_t kMostFiles = 16;

int Collect(void* app, const char*, unsigned length) {
    *static_cast<uint64_t*>(app) += length;
    return int(length);
}

// Salvaging: the files from `from` on are wanted.
bool IsWanted(void* app, uint32_t entryId) {
    return (entryId & 0xFFFF) == 2 && entryId >> 16 >= *static_cast<uint32_t*>(app) &&
           entryId >> 16 < kMostFiles;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzzinput::ReaderInput in = fuzzinput::Decode(data, size);
    if (in.volumes.empty()) return 0;
    tavtest::TestHost host;
    const char* path = kPaths[in.removable];
    const char drive = path[0];
    const std::string name = path + 2;
    std::vector<tavtest::DiskPtr> disks;
    for (const auto& v : in.volumes) {
        disks.push_back(tavtest::TestHost::NewDisk());
        disks.back()->files[name].data = v;
    }
    host.Insert(drive, disks.front());
    size_t asked = 0;
    host.fallback = [&](const tavtest::Message& m) {
        if (++asked > kMostQuestions) return tavtest::TestHost::DefaultAnswer(m);
        if (m.kind == PKG_MSG_INSERT_DISK || m.kind == PKG_MSG_WRONG_DISK) {
            const unsigned choice = asked <= 8 ? (in.answers >> (2 * (asked - 1))) & 3 : 0;
            if (choice == 2) return int(PKG_IDCANCEL);
            const size_t wanted = m.disk - 1;
            const size_t put = choice == 1 ? (wanted + 1) % disks.size() : wanted;
            host.Insert(drive, put < disks.size() ? disks[put] : tavtest::TestHost::NewDisk());
            return int(PKG_IDOK);
        }
        // One try again of anything else, then the way out.
        return asked % 2 == 1 && (m.style & PKG_MB_TYPEMASK) == PKG_MB_OKCANCEL
                   ? int(PKG_IDOK)
                   : tavtest::TestHost::DefaultAnswer(m);
    };

    PkgContext* c = PkgOpen(&host, nullptr, path, PKG_SIGNATURE1, PKG_SIGNATURE2);
    if (c == nullptr) return 0;
    uint32_t listLength = 0;
    void* list = PkgReadEntry(c, PKG_FILE_LIST_ENTRY, &listLength);
    std::vector<PkgFileItem> files;
    const bool decoded = list != nullptr && PkgDecodeFileList(list, listLength, &files);
    PkgFreeBlock(list);
    const uint32_t count = decoded ? uint32_t(files.size()) : 4;
    PkgSetSalvage(c, in.salvage);
    bool begun = false;  // by the salvage search
    for (uint32_t i = 0; i < count && i < kMostFiles;) {
        if (!begun && i < 8 && (in.readMask >> i & 1) == 0) {
            ++i;  // skipped by the next search
            continue;
        }
        uint64_t bytes = 0;
        // After a failure the next search starts wherever the reading stopped.
        const bool read = (begun || PkgBeginEntry(c, PkgFileEntryId(i), 1)) &&
                          PkgReadEntryData(c, Collect, &bytes) && PkgEndEntry(c);
        begun = false;
        uint32_t from = i + 1;
        PkgEntryHeader found;
        if (read || !in.salvage) {
            i = from;
        } else if (PkgSalvageNext(c, IsWanted, &from, &found)) {
            if (found.entryId >> 16 < from) std::abort();  // the search goes forward only
            i = found.entryId >> 16;
            begun = true;
        } else {
            break;
        }
    }
    PkgClose(c);
    if (host.OpenFiles() != 0) std::abort();  // every volume file is closed again
    return 0;
}
