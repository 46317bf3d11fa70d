// UnpackPackage under Wine on a package of about 200 MB (the benchmark
// corpus, its files repeated 70 times), with the status window shown and its
// meter moved at every block, against the baseline of the same run: the
// codec's explode alone over the very chunks that the package holds. A
// hook on the driver's thread presses OK on "Unpackage Completed." at once.
// Reported for every pass: both throughputs and their ratio (the goal is at
// least 0.5), and the process's working set after each run of the driver,
// which must not grow with the runs. Beside them: the package library's own
// reading of every entry with no window and no file, the part of the
// driver's time that is not its own.
//
//   wine build/win32/bench/unpack/unpack_bench.exe [passes]
//
// The files go to /dev/shm where there is one, so that the figure is the
// driver's and not the disk's writeback.
#include <windows.h>
#include <psapi.h>

#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "dcl/dcl.h"
#include "look/look.h"
#include "package/package.h"
#include "package/hosts/win32/win32_host.h"
#include "unpack/unpack.h"

namespace {

namespace fs = std::filesystem;

constexpr int kCopies = 70;
constexpr char kCorpus[] = TAV_CORPUS_DIR "/bench";

using Clock = std::chrono::steady_clock;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The Windows name of a Unix path, through Wine's Z: drive.
std::string WindowsPath(const std::string& unix) {
    std::string w = "Z:" + unix;
    for (char& c : w)
        if (c == '/') c = '\\';
    return w;
}

// Makes the package once: the corpus files kCopies times, each its own entry.
bool MakePackage(PkgHost* host, const std::string& path) {
    if (fs::exists(path)) return true;
    std::vector<std::string> data;
    for (const auto& e : fs::directory_iterator(WindowsPath(kCorpus)))
        if (e.is_regular_file()) data.push_back(ReadAll(e.path()));
    std::vector<PkgFileItem> items;
    uint32_t requiredKB = 0;
    for (int copy = 0; copy < kCopies; ++copy)
        for (size_t i = 0; i < data.size(); ++i) {
            PkgFileItem item = {};
            std::snprintf(item.name, sizeof item.name, "C%02dF%02u.DAT", copy, unsigned(i));
            item.date = 0x2A6F;
            item.time = 0x6C2E;
            item.size = uint32_t(data[i].size());
            requiredKB += PkgKilobytes(item.size);
            items.push_back(item);
        }
    uint8_t block[PKG_HEADER_BLOCK_SIZE] = {};
    PkgEncodeSummary(PkgSummary{uint16_t(items.size()), requiredKB}, block, sizeof block);
    PkgContext* c =
        PkgCreate(host, nullptr, path.c_str(), PKG_SIGNATURE1, PKG_SIGNATURE2, block, sizeof block);
    if (!c) return false;
    const std::vector<uint8_t> list = PkgEncodeFileList(items);
    bool ok = PkgAddEntry(c, PKG_FILE_LIST_ENTRY, 1, list.data(), uint32_t(list.size()));
    for (size_t n = 0; ok && n < items.size(); ++n) {
        const std::string& d = data[n % data.size()];
        ok = PkgAddEntry(c, PkgFileEntryId(uint32_t(n)), 1, d.data(), uint32_t(d.size()));
    }
    PkgClose(c);
    if (!ok) fs::remove(path);
    return ok;
}

// Reads every file's entry of the package in turn with `read` (between
// PkgBeginEntry and PkgEndEntry).
void ReadEveryEntry(PkgHost* host, const std::string& path,
                    const std::function<bool(PkgContext*)>& read) {
    PkgContext* c = PkgOpen(host, nullptr, path.c_str(), PKG_SIGNATURE1, PKG_SIGNATURE2);
    uint32_t length = 0;
    void* list = PkgReadEntry(c, PKG_FILE_LIST_ENTRY, &length);
    std::vector<PkgFileItem> items;
    PkgDecodeFileList(list, length, &items);
    PkgFreeBlock(list);
    for (uint32_t i = 0; i < items.size(); ++i)
        if (!PkgBeginEntry(c, PkgFileEntryId(i), 1) || !read(c) || !PkgEndEntry(c)) break;
    PkgClose(c);
}

// The chunks as the package holds them, read once through the library.
struct Chunk {
    std::string stored;
    bool imploded;
};
int KeepChunk(void* app, const char* stored, unsigned length, bool imploded) {
    static_cast<std::vector<Chunk>*>(app)->push_back({std::string(stored, length), imploded});
    return int(length);
}

// The baseline: explode alone over every chunk, into one buffer; the bytes.
uint64_t ExplodeAll(const std::vector<Chunk>& chunks, std::vector<char>& out) {
    uint64_t bytes = 0;
    for (const Chunk& k : chunks) {
        size_t n = k.stored.size();
        if (k.imploded)
            dcl::explodeBuffer(k.stored.data(), k.stored.size(), out.data(), out.size(), &n);
        else
            std::memcpy(out.data(), k.stored.data(), n);
        bytes += n;
    }
    return bytes;
}

// The package library alone: every entry read and expanded, its data taken
// and dropped. What the driver adds to it is the rest of its time.
int DropData(void*, const char*, unsigned length) { return int(length); }

// The final message is answered the moment it is shown, from a hook on the
// driver's thread: a person polling for it from a thread of their own would
// add the polling's delay (up to 20 ms a look) to the driver's time.
LRESULT CALLBACK PressOkOnTheEnd(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        const HWND window = reinterpret_cast<HWND>(wParam);
        char caption[32] = {}, className[32] = {};
        GetWindowTextA(window, caption, sizeof caption);
        GetClassNameA(window, className, sizeof className);
        if (std::strcmp(caption, "Unpackage") == 0 &&
            std::strcmp(className, "TavUnpkg.Dialog") == 0)
            PostMessageA(window, WM_COMMAND, IDOK, 0);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A run of the driver, its final message answered with OK.
bool RunDriver(HWND owner, const std::string& package, const std::string& destination) {
    const HHOOK hook = SetWindowsHookExA(WH_CBT, PressOkOnTheEnd, nullptr, GetCurrentThreadId());
    const BOOL done = UnpackPackage(owner, package.c_str(), destination.c_str());
    UnhookWindowsHookEx(hook);
    return done != FALSE;
}

size_t WorkingSetKB() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.WorkingSetSize / 1024;
}

}  // namespace

int main(int argc, char** argv) {
    const int passes = argc > 1 ? std::atoi(argv[1]) : 3;
    InitDialogLook(GetModuleHandleA(nullptr), FALSE);
    RegisterLookClasses();
    InitUnpackWindows(GetModuleHandleA(nullptr), FALSE);
    Win32Host host;

    const std::string package = WindowsPath(TAV_BENCH_DIR "/corpus70.pkg");
    if (!MakePackage(&host, package)) {
        std::fprintf(stderr, "the package could not be made\n");
        return 1;
    }
    const std::string shm = fs::exists("Z:\\dev\\shm") ? "/dev/shm" : TAV_BENCH_DIR;
    const std::string destination =
        WindowsPath(shm + "/tavunpkg-bench-" + std::to_string(GetCurrentProcessId()));
    std::vector<Chunk> chunks;
    ReadEveryEntry(&host, package,
                   [&](PkgContext* c) { return PkgReadEntryChunks(c, KeepChunk, &chunks); });
    std::vector<char> out(PKG_MAX_CHUNK);
    HWND owner = CreateWindowA("STATIC", "Unpack benchmark", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                               320, 200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    std::printf("package %s, %zu chunks\n", package.c_str(), chunks.size());

    for (int pass = 1; pass <= passes; ++pass) {
        auto t0 = Clock::now();
        const uint64_t bytes = ExplodeAll(chunks, out);
        const double explodeSeconds = std::chrono::duration<double>(Clock::now() - t0).count();

        t0 = Clock::now();
        ReadEveryEntry(&host, package,
                       [](PkgContext* c) { return PkgReadEntryData(c, DropData, nullptr); });
        const double readSeconds = std::chrono::duration<double>(Clock::now() - t0).count();

        fs::create_directories(destination);
        t0 = Clock::now();
        const bool done = RunDriver(owner, package, destination);
        const double unpackSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
        const size_t workingSet = WorkingSetKB();
        std::error_code ignored;
        fs::remove_all(destination, ignored);

        const double explodeRate = double(bytes) / explodeSeconds / 1e6;
        const double readRate = double(bytes) / readSeconds / 1e6;
        const double unpackRate = double(bytes) / unpackSeconds / 1e6;
        std::printf(
            "pass %d: %s, %.1f MB; explode %.1f MB/s, library reading %.1f MB/s, UnpackPackage "
            "%.1f MB/s, ratio %.2f (to the library's reading %.2f); working set %zu KB\n",
            pass, done ? "completed" : "FAILED", double(bytes) / 1e6, explodeRate, readRate,
            unpackRate, unpackRate / explodeRate, unpackRate / readRate, workingSet);
        std::fflush(stdout);
        if (!done) return 1;
    }
    DestroyWindow(owner);
    return 0;
}
