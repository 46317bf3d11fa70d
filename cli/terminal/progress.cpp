#include "cli/terminal/progress.h"

#include "cli/terminal/console.h"

void Progress::Add(uint32_t kilobytes) {
    doneKB_ += kilobytes;
    if (!shown_) return;
    constexpr unsigned kWidth = 30;
    const uint32_t done = doneKB_ < totalKB_ ? doneKB_ : totalKB_;
    const unsigned filled = totalKB_ == 0 ? kWidth : unsigned(uint64_t(done) * kWidth / totalKB_);
    std::string bar = "[" + std::string(filled, '#') + std::string(kWidth - filled, ' ') + "] " +
                      std::to_string(doneKB_) + " of " + std::to_string(totalKB_) + " KB";
    // Redrawn only when it changes, and at most 20 times a second (but the
    // bar that reaches the end always), so that a terminal is not flooded.
    const auto now = std::chrono::steady_clock::now();
    if (bar == drawn_ || (done < totalKB_ && now - drawnAt_ < std::chrono::milliseconds(50)))
        return;
    drawn_ = bar;
    drawnAt_ = now;
    ShowStatusLine(bar);
}
