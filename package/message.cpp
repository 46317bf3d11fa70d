// The two message functions through which every question and error of the
// system is shown, and the host that carries them out.
#include "package/package.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

PkgHost* g_host = nullptr;

// The limits of the message buffers: a caption of 31 characters, a text and
// its formatted form of 511.
constexpr size_t kCaptionSize = 32;
constexpr size_t kTextSize = 512;

int ShowFormatted(PkgHost* host, PkgWindow owner, unsigned caption, unsigned message,
                  unsigned style, va_list values) {
    std::string captionText, format;
    if (host == nullptr || !host->StringText(caption, &captionText) ||
        !host->StringText(message, &format))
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

void PkgSetHost(PkgHost* host) { g_host = host; }
PkgHost* PkgGetHost() { return g_host; }

int PkgMessage(PkgWindow owner, unsigned caption, unsigned message, unsigned style, ...) {
    va_list values;
    va_start(values, style);
    const int button = ShowFormatted(g_host, owner, caption, message, style, values);
    va_end(values);
    return button;
}

int PkgContextMessage(PkgContext* context, unsigned message, unsigned style, ...) {
    const unsigned caption =
        context->mode == PKG_MODE_READ ? PKG_IDS_UNPACKAGE : PKG_IDS_PACKAGE;
    va_list values;
    va_start(values, style);
    const int button =
        ShowFormatted(context->host, context->ownerWindow, caption, message, style, values);
    va_end(values);
    return button;
}
