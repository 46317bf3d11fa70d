#include "package/hosts/win32/win32_host.h"

#include "platform/utf8/utf8.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <vector>

namespace {

HFILE Hfile(PkgFile file) { return HFILE(file); }
PkgFile Result(HFILE h) { return h == HFILE_ERROR ? PKG_FILE_ERROR : PkgFile(h); }

// The root directory of the path's drive, "X:\", or empty without a letter.
std::string RootOf(const char* path) {
    if (path[0] == '\0' || path[1] != ':') return std::string();
    return std::string(1, path[0]) + ":\\";
}

// UTF-16 of the text in the code page; bytes that are no character of it
// (which Windows gives as U+FFFD, a private-use character or a C1 control)
// become '?'. In UTF-8 that is one '?' for each character meant, as on
// other systems: Windows's own count of U+FFFD differs between versions.
std::wstring Widen(const char* given, UINT codePage) {
    const std::string text = codePage == CP_UTF8 ? WellFormedUtf8(given, "?") : std::string(given);
    const int length = int(text.size());
    if (length == 0) return std::wstring();
    const int n = MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
    std::wstring wide(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(codePage, 0, text.data(), length, &wide[0], n);
    for (wchar_t& c : wide)
        if ((c >= 0x80 && c <= 0x9F) || (c >= 0xE000 && c <= 0xF8FF) || c == 0xFFFD) c = L'?';
    return wide;
}

// The text in the code page; a character it lacks becomes '?', never its
// nearest look-alike (which may be a separator or a dot).
std::string Narrow(const std::wstring& wide, UINT codePage) {
    if (wide.empty()) return std::string();
    // UTF-8 and some others take no flags and no default character.
    DWORD flags = WC_NO_BEST_FIT_CHARS;
    const char* fallback = "?";
    int n = WideCharToMultiByte(codePage, flags, wide.data(), int(wide.size()), nullptr, 0,
                                fallback, nullptr);
    if (n <= 0) {
        flags = 0;
        fallback = nullptr;
        n = WideCharToMultiByte(codePage, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr,
                                nullptr);
    }
    if (n <= 0) return std::string();
    std::string text(size_t(n), '\0');
    WideCharToMultiByte(codePage, flags, wide.data(), int(wide.size()), &text[0], n, fallback,
                        nullptr);
    return text;
}

// The number of at most five digits that follows the prefix and ends the
// text; 0 for none.
unsigned NumberAfter(const std::string& text, const char* prefix) {
    const size_t at = std::strlen(prefix);
    if (text.compare(0, at, prefix) != 0 || text.size() == at || text.size() > at + 5 ||
        text.find_first_not_of("0123456789", at) != std::string::npos)
        return 0;
    return unsigned(std::stoul(text.substr(at)));
}

// One read at a file position, as the shared buffer asks for it: a move
// there and a read. (ReadFile with the position in an OVERLAPPED structure
// would be one call, but under Wine it made passing over the entries of
// the benchmark package slower than reading every record unbuffered, where
// these two calls make it about twice as fast.) The end of the file is 0
// bytes, as _hread gives it.
int32_t ReadAt(PkgFile file, char* out, uint32_t count, int64_t at) {
    QuietErrorMode quiet;
    const HANDLE handle = HANDLE(intptr_t(file));
    LARGE_INTEGER where;
    where.QuadPart = at;
    DWORD got = 0;
    if (!SetFilePointerEx(handle, where, nullptr, FILE_BEGIN) ||
        !ReadFile(handle, out, count, &got, nullptr))
        return -1;
    return int32_t(got);
}

}  // namespace

std::string Win32FromPackageText(const char* text, unsigned codePage) {
    return Narrow(Widen(text, codePage), CP_ACP);
}

std::string Win32ToPackageText(const char* text, unsigned codePage) {
    return Narrow(Widen(text, CP_ACP), codePage);
}

unsigned Win32CodePageOf(const std::string& name) {
    std::string key;
    for (char c : name) key += char(std::toupper(static_cast<unsigned char>(c)));
    static const struct {
        const char* name;
        unsigned codePage;
    } kNamed[] = {{"UTF-8", CP_UTF8},    {"UTF8", CP_UTF8},  {"KOI8-R", 20866},
                  {"KOI8-U", 21866},     {"SHIFT_JIS", 932}, {"SJIS", 932},
                  {"GBK", 936},          {"BIG5", 950},      {"ISO-8859-13", 28603},
                  {"ISO-8859-15", 28605}};
    unsigned codePage = 0;
    for (const auto& n : kNamed)
        if (key == n.name) codePage = n.codePage;
    // ISO-8859-1 to -9 are 28591 to 28599.
    const unsigned iso = codePage == 0 ? NumberAfter(key, "ISO-8859-") : 0;
    if (iso >= 1 && iso <= 9) codePage = 28590 + iso;
    // A number, alone or after a prefix that names the family.
    for (const char* prefix : {"", "CP", "IBM", "WINDOWS-"})
        if (codePage == 0) codePage = NumberAfter(key, prefix);
    return codePage != 0 && IsValidCodePage(codePage) ? codePage : 0;
}

struct SystemHost::Native {
    HINSTANCE strings = GetModuleHandleA(nullptr);
    Win32Host::MessageBoxFn showMessage = MessageBoxA;
};

SystemHost::SystemHost(MessageAnswer answer)
    : answer_(std::move(answer)), native_(std::make_unique<Native>()), reads_(ReadAt) {}

SystemHost::~SystemHost() = default;

Win32Host::Win32Host(HINSTANCE strings) {
    if (strings != nullptr) native().strings = strings;
}

void Win32Host::SetMessageBox(MessageBoxFn show) { native().showMessage = show; }

PkgFile SystemHost::Open(const char* path, unsigned mode) {
    QuietErrorMode quiet;
    const PkgFile file = Result(_lopen(path, int(mode)));
    if (file != PKG_FILE_ERROR && mode == PKG_OF_READ) reads_.Add(file);
    return file;
}

PkgFile SystemHost::Create(const char* path, unsigned attribute) {
    QuietErrorMode quiet;
    return Result(_lcreat(path, int(attribute)));
}

int SystemHost::Close(PkgFile file) {
    QuietErrorMode quiet;
    reads_.Drop(file);
    return _lclose(Hfile(file)) == HFILE_ERROR ? -1 : 0;
}

int32_t SystemHost::Read(PkgFile file, void* buffer, uint32_t count) {
    if (count > INT32_MAX) return -1;
    if (reads_.Holds(file)) return reads_.Read(file, buffer, count);
    QuietErrorMode quiet;
    return int32_t(_hread(Hfile(file), buffer, LONG(count)));
}

// A full disk gives a short count, as MS-DOS's write does, rather than the
// -1 of _hwrite: the package writer tells a full disk from a failure by it.
int32_t SystemHost::Write(PkgFile file, const void* buffer, uint32_t count) {
    QuietErrorMode quiet;
    if (count > INT32_MAX) return -1;
    // A write that takes part of the bytes is followed by one for the rest,
    // which says why it takes none (a disk full, a file too large): under
    // Wine a short write is a success that gives no reason.
    uint32_t done = 0;
    while (done < count) {
        DWORD written = 0;
        if (!WriteFile(HANDLE(intptr_t(file)), static_cast<const char*>(buffer) + done,
                       count - done, &written, nullptr)) {
            const DWORD error = GetLastError();
            return done > 0 || error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL
                       ? int32_t(done)
                       : -1;
        }
        if (written == 0) break;
        done += written;
    }
    return int32_t(done);
}

// _llseek's positions are 32 bits: a volume past 2 GiB needs the wider call.
int64_t SystemHost::Seek(PkgFile file, int64_t offset, int origin) {
    // The read buffer takes the library's origins as they are.
    static_assert(BufferedReads::kFromStart == PKG_SEEK_SET &&
                  BufferedReads::kFromHere == PKG_SEEK_CUR);
    if (reads_.Holds(file)) return reads_.Seek(file, offset, origin);
    QuietErrorMode quiet;
    LARGE_INTEGER move, at;
    move.QuadPart = offset;
    return SetFilePointerEx(HANDLE(intptr_t(file)), move, &at,
                            origin == PKG_SEEK_CUR ? FILE_CURRENT : FILE_BEGIN)
               ? int64_t(at.QuadPart)
               : -1;
}

// A zero-byte write no longer cuts a file in Win32; SetEndOfFile does.
int SystemHost::Truncate(PkgFile file) {
    QuietErrorMode quiet;
    return SetEndOfFile(HANDLE(intptr_t(file))) ? 0 : -1;
}

int SystemHost::Delete(const char* path) {
    QuietErrorMode quiet;
    OFSTRUCT of;
    return OpenFile(path, &of, OF_DELETE) == HFILE_ERROR ? -1 : 0;
}

bool SystemHost::ListFiles(const char* directory, std::vector<std::string>* names) {
    QuietErrorMode quiet;
    WIN32_FIND_DATAA found;
    const HANDLE find = FindFirstFileA(PkgPathIn(directory, "*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return false;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            names->push_back(found.cFileName);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return true;
}

bool SystemHost::FileSize(const char* path, uint64_t* size) {
    QuietErrorMode quiet;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    *size = uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    return true;
}

bool SystemHost::Exists(const char* path) {
    QuietErrorMode quiet;
    OFSTRUCT of;
    return OpenFile(path, &of, OF_EXIST) != HFILE_ERROR;
}

// Win32 takes the path in the Windows character set; no OEM form is needed.
void SystemHost::ClearReadOnly(const char* path) {
    QuietErrorMode quiet;
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesA(path, attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
}

bool SystemHost::IsRemovable(const char* path) {
    const std::string root = RootOf(path);
    return !root.empty() && GetDriveTypeA(root.c_str()) == DRIVE_REMOVABLE;
}

uint32_t SystemHost::FreeSpace(const char* path) {
    QuietErrorMode quiet;
    const std::string root = RootOf(path);
    DWORD sectorsPerCluster, bytesPerSector, freeClusters, clusters;
    if (root.empty() || !GetDiskFreeSpaceA(root.c_str(), &sectorsPerCluster, &bytesPerSector,
                                           &freeClusters, &clusters))
        return 0;
    const unsigned long long bytes =
        (unsigned long long)freeClusters * sectorsPerCluster * bytesPerSector;
    return bytes > UINT32_MAX ? UINT32_MAX : uint32_t(bytes);
}

// What OpenFile with OF_PARSE does, without its 128-byte buffer (which would
// cut a long path short): the full path of the name, refused when the name
// holds a character that no file name may hold.
bool SystemHost::FullPath(const char* given, std::string* full) {
    if (given[0] == '\0' || std::strpbrk(given, "*?\"<>|") != nullptr) return false;
    for (const char* p = given; *p; ++p)
        if (static_cast<unsigned char>(*p) < 32) return false;
    char buffer[MAX_PATH * 2];
    char* name = nullptr;
    const DWORD n = GetFullPathNameA(given, sizeof buffer, buffer, &name);
    if (n == 0 || n >= sizeof buffer || name == nullptr) return false;
    *full = buffer;
    return true;
}

bool SystemHost::StringText(unsigned id, std::string* text) {
    char buffer[512];
    const int n = LoadStringA(native_->strings, id, buffer, sizeof buffer);
    if (n <= 0) return false;
    text->assign(buffer, size_t(n));
    return true;
}

int SystemHost::ShowMessage(PkgWindow owner, const PkgMessageInfo& message, const char* text,
                            const char* caption, unsigned style) {
    if (answer_) return answer_(message, text, caption, style);
    return native_->showMessage(HWND(owner), text, caption, style);
}

void SystemHost::RepaintOwner(PkgWindow owner) { UpdateWindow(HWND(owner)); }

// The clock after the run time has read the time-zone setting.
uint32_t SystemHost::Now() {
    _tzset();
    return uint32_t(std::time(nullptr));
}
