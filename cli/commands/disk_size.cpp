#include "cli/commands/disk_size.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace {

// The floppies people name, by the space a freshly formatted disk of each
// kind offers its files (MS-DOS's layout, as mkfs.fat makes it): a volume
// of that size fits on the disk it was made for.
struct Floppy {
    const char* name;
    uint32_t bytes;
};
constexpr Floppy kFloppies[] = {
    {"360K", 362496},   {"720K", 730112},   {"1200K", 1213952}, {"1.2M", 1213952},
    {"1440K", 1457664}, {"1.44M", 1457664}, {"2880K", 2931712}, {"2.88M", 2931712},
};

}  // namespace

bool ParseDiskSize(std::string text, uint32_t* bytes) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (text.size() > 2 && text.compare(text.size() - 2, 2, "KB") == 0) text.pop_back();
    if (text.size() > 2 && text.compare(text.size() - 2, 2, "MB") == 0) text.pop_back();
    for (const Floppy& f : kFloppies) {
        if (text == f.name) {
            *bytes = f.bytes;
            return true;
        }
    }
    const bool kilo = !text.empty() && text.back() == 'K';
    if (kilo) text.pop_back();
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    const unsigned long long n = std::strtoull(text.c_str(), nullptr, 10);
    const unsigned long long value = kilo ? n * 1024 : n;
    if (errno != 0 || value < kSmallestDisk || value > UINT32_MAX) return false;
    *bytes = uint32_t(value);
    return true;
}
