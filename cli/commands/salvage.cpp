/*
 * Gathers one entry per file through Note, in call order, and works out both the verdict and the
 * printed summary from that list, which printing leaves unchanged.
 */
#include "cli/commands/salvage.h"

#include "cli/terminal/console.h"

#include <cstdio>

void SalvageReport::Note(const std::string& shown, Fate fate, uint64_t bytes, uint32_t size,
                         const std::string& why) {
    files_.push_back({shown, fate, bytes, size, why});
}

bool SalvageReport::AnythingLost() const {
    for (const Noted& f : files_)
        if (f.fate != Fate::kWhole) return true;
    return false;
}

void SalvageReport::Print(bool damagedOnly) const {
    // Indexed by Fate, as kWords is, so both depend on the enum's order: whole 0, partial 1, lost
    // 2.
    unsigned counts[3] = {};
    ClearStatusLine();
    for (const Noted& f : files_) {
        // Counted before the skip, so the totals include whole files whose lines damagedOnly
        // hides.
        ++counts[int(f.fate)];
        if (damagedOnly && f.fate == Fate::kWhole) continue;
        static const char* const kWords[] = {"  whole: ", "partial: ", "   lost: "};
        std::string line = kWords[int(f.fate)] + f.shown;
        if (f.fate == Fate::kPartial)
            line += " (" + std::to_string(f.bytes) + " of " + std::to_string(f.size) + " bytes)";
        else if (f.fate == Fate::kLost && !f.why.empty())
            line += " (" + f.why + ")";
        std::printf("%s\n", Printable(line).c_str());
    }
    std::printf("Salvaged: %u whole, %u partial, %u lost.\n", counts[0], counts[1], counts[2]);
    std::fflush(stdout);
}
