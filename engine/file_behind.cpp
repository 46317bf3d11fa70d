#include "engine/file_behind.h"

FileBehind::~FileBehind() {
    if (file_) writer_.Written([] { return false; });
}

bool FileBehind::Finish(bool quiet) {
    if (!file_) return !failed_;
    // Taken out first: a question it asks, or a message it shows, finds
    // nothing left to finish.
    const std::unique_ptr<File> file = std::move(file_);
    File* f = file.get();
    const bool written =
        quiet ? writer_.Written([] { return false; }) : writer_.Written([f] { return f->Retry(); });
    failed_ = !file->Complete(written);
    return !failed_;
}
