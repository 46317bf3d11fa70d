// The progress bar of extract and create: kilobytes done of the total, counted as the
// unpack run counts them (every started kilobyte of a block or of a skipped
// file counts whole). Drawn on the status line only when there is a terminal.
#ifndef TAV_CLI_PROGRESS_H
#define TAV_CLI_PROGRESS_H

#include "package/package.h"

#include <chrono>
#include <cstdint>
#include <string>

// A byte count in kilobytes, every started kilobyte whole: the package
// library's count.
inline constexpr auto& Kilobytes = PkgKilobytes;

class Progress {
public:
    Progress(uint32_t totalKB, bool shown) : totalKB_(totalKB), shown_(shown) {}
    void Add(uint32_t kilobytes);
    uint32_t doneKB() const { return doneKB_; }

private:
    uint32_t totalKB_;
    uint32_t doneKB_ = 0;
    bool shown_;
    std::string drawn_;
    std::chrono::steady_clock::time_point drawnAt_;
};

#endif  // TAV_CLI_PROGRESS_H
