// The two message functions through which every question and error of the
// system is shown, and what each message is.
#include "package/package.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

// The limits of the message buffers: a caption of 31 characters, a text and
// its formatted form of 511.
constexpr size_t kCaptionSize = 32;
constexpr size_t kTextSize = 512;

// The messages that are not plain errors. A Retry question on a fixed drive
// (1023, 1025, ...) only informs, so it counts as an error.
struct KindOf {
    unsigned id;
    PkgMessageKind kind;
    PkgFileOp op;
};
constexpr KindOf kKinds[] = {
    {PKG_IDS_ABORT, PKG_MSG_ABORT, PKG_OP_OPEN},
    {PKG_IDS_INSERT_DISK, PKG_MSG_INSERT_DISK, PKG_OP_OPEN},
    {PKG_IDS_INSERT_DISK_FILE, PKG_MSG_INSERT_DISK, PKG_OP_OPEN},
    {PKG_IDS_OVERWRITE_PACKAGE, PKG_MSG_QUESTION, PKG_OP_OPEN},
    {PKG_IDS_OPEN_RETRY, PKG_MSG_RETRY, PKG_OP_OPEN},
    {PKG_IDS_CREATE_RETRY, PKG_MSG_RETRY, PKG_OP_CREATE},
    {PKG_IDS_CLOSE_RETRY, PKG_MSG_RETRY, PKG_OP_CLOSE},
    {PKG_IDS_READ_RETRY, PKG_MSG_RETRY, PKG_OP_READ},
    {PKG_IDS_WRITE_RETRY, PKG_MSG_RETRY, PKG_OP_WRITE},
    {PKG_IDS_SEEK_RETRY, PKG_MSG_RETRY, PKG_OP_SEEK},
    {PKG_IDS_NOT_PACKAGE_RETRY, PKG_MSG_WRONG_DISK, PKG_OP_OPEN},
    {PKG_IDS_WRONG_DISK, PKG_MSG_WRONG_DISK, PKG_OP_OPEN},
    {PKG_IDS_BAD_TIME_STAMP, PKG_MSG_WRONG_DISK, PKG_OP_OPEN},
    {PKG_IDS_DISK_TOO_FULL, PKG_MSG_DISK_FULL, PKG_OP_OPEN},
};

// The disk a context's message is about: the open volume's, or while none is
// open the one wanted next.
unsigned DiskOf(const PkgContext* c) {
    return c->fileHandle != PKG_NO_FILE ? c->volumeNumber : c->volumeNumber + 1u;
}

int ShowFormatted(PkgHost* host, PkgWindow owner, unsigned caption, const PkgMessageInfo& message,
                  unsigned style, va_list values) {
    std::string captionText, format;
    if (host == nullptr || !host->StringText(caption, &captionText) ||
        !host->StringText(message.id, &format))
        return PKG_IDCANCEL;
    if (captionText.size() >= kCaptionSize) captionText.resize(kCaptionSize - 1);
    if (format.size() >= kTextSize) format.resize(kTextSize - 1);

    char output[kTextSize];
    if (std::vsnprintf(output, sizeof output, format.c_str(), values) < 0) output[0] = '\0';

    const int button = host->ShowMessage(owner, message, output, captionText.c_str(), style);
    // Repaint the owner at once so the window under the closed box is whole
    // again before long work goes on.
    if (owner != nullptr) host->RepaintOwner(owner);
    return button;
}

}  // namespace

PkgMessageInfo PkgDescribeMessage(unsigned id) {
    for (const KindOf& k : kKinds)
        if (k.id == id) return PkgMessageInfo{id, k.kind, 0, k.op};
    return PkgMessageInfo{id, PKG_MSG_ERROR, 0, PKG_OP_OPEN};
}

int PkgUnansweredMessage(const PkgMessageInfo& message, unsigned style) {
    const unsigned buttons = style & PKG_MB_TYPEMASK;
    if (buttons == PKG_MB_OKCANCEL) return PKG_IDCANCEL;
    if (buttons == PKG_MB_YESNO) return message.kind == PKG_MSG_ABORT ? PKG_IDYES : PKG_IDNO;
    return PKG_IDOK;
}

bool PkgCutRetryQuestion(std::string* text) {
    static const std::string kRetry = "\r\nRetry?";
    if (text->size() < kRetry.size() ||
        text->compare(text->size() - kRetry.size(), kRetry.size(), kRetry) != 0)
        return false;
    text->resize(text->size() - kRetry.size());
    return true;
}

int PkgMessage(PkgHost* host, PkgWindow owner, unsigned caption, unsigned message, unsigned style,
               ...) {
    va_list values;
    va_start(values, style);
    const int button =
        ShowFormatted(host, owner, caption, PkgDescribeMessage(message), style, values);
    va_end(values);
    return button;
}

int PkgContextMessage(PkgContext* context, unsigned message, unsigned style, ...) {
    const unsigned caption = context->mode == PKG_MODE_READ ? PKG_IDS_UNPACKAGE : PKG_IDS_PACKAGE;
    PkgMessageInfo info = PkgDescribeMessage(message);
    info.disk = DiskOf(context);
    va_list values;
    va_start(values, style);
    const int button =
        ShowFormatted(context->host, context->ownerWindow, caption, info, style, values);
    va_end(values);
    return button;
}
