/*
 * Compiles one of two sets of the same five functions, for Windows or for POSIX. In both,
 * MakeSystemHost returns a host whose messages end in TerminalPrompter::Ask, by way of a lambda on
 * Windows and of an adapter object elsewhere. Either way only a plain pointer to the terminal
 * prompter is kept, so it must outlive the host. LastSystemError has to be read straight after the
 * failure, before another system call replaces the code, and its result goes to SystemErrorText.
 */
#include "cli/system_host.h"

#include "cli/console.h"

#ifdef _WIN32
#include "platform/win32/win32_host.h"

std::unique_ptr<PkgHost> MakeSystemHost(TerminalPrompter* prompter) {
    auto host = std::make_unique<Win32Host>();
    host->SetAnswerer([prompter](const PkgMessageInfo& message, const char* text,
                                 const char* caption, unsigned style) {
        return prompter->Ask(message, text, caption, style);
    });
    return host;
}

std::string FromPackageText(const char* text) { return text; }
std::string ToPackageText(const char* text) { return text; }

int LastSystemError() { return int(GetLastError()); }

std::string SystemErrorText(int error) {
    char text[256] = "";
    // No insert values are passed, so the flag leaves marks such as %1 in the text as they stand.
    // For a code without a text n is 0, and the result is an empty string.
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, DWORD(error), 0, text, sizeof text, nullptr);
    std::string out(text, n);
    // The system's text ends in a full stop and a line break.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == '.'))
        out.pop_back();
    return out;
}

#else
#include "platform/posix/posix_host.h"

#include <cerrno>
#include <cstring>

namespace {

// The POSIX host's prompter, handing on to the terminal's.
class Prompter : public PosixPrompter {
public:
    explicit Prompter(TerminalPrompter* terminal) : terminal_(terminal) {}
    int Ask(const PkgMessageInfo& message, const char* text, const char* caption,
            unsigned style) override {
        return terminal_->Ask(message, text, caption, style);
    }

private:
    TerminalPrompter* terminal_;
};

// The host with the prompter it owns.
class Host : public PosixHost {
public:
    // The base is built before the member, so get() reads the pointer before the move empties the
    // parameter; the move changes the owner, not the object's address.
    explicit Host(std::unique_ptr<Prompter> prompter)
        : PosixHost(prompter.get()), prompter_(std::move(prompter)) {}

private:
    std::unique_ptr<Prompter> prompter_;
};

}  // namespace

std::unique_ptr<PkgHost> MakeSystemHost(TerminalPrompter* prompter) {
    return std::make_unique<Host>(std::make_unique<Prompter>(prompter));
}

std::string FromPackageText(const char* text) { return PosixFromPackageText(text); }
std::string ToPackageText(const char* text) { return PosixToPackageText(text); }

int LastSystemError() { return errno; }
std::string SystemErrorText(int error) { return std::strerror(error); }

#endif
