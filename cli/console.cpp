#include "cli/console.h"

#include "cli/system_host.h"
#include "cli/volume_host.h"
#include "platform/utf8/utf8.h"

#include <csignal>
#include <cstdio>
#include <unistd.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#define isatty _isatty
#else
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#endif

namespace {

volatile std::sig_atomic_t g_interrupted = 0;
size_t g_statusShown = 0;  // the length of the status line drawn, 0 for none

#ifdef _WIN32
void OnInterrupt(int) { g_interrupted = 1; }
#else
// Written by the handler, so that a question waiting for its answer wakes
// even when the signal comes between its check and its wait.
int g_wake[2] = {-1, -1};

void OnInterrupt(int) {
    g_interrupted = 1;
    const char c = 0;
    if (g_wake[1] >= 0 && ::write(g_wake[1], &c, 1) < 0) {}
}

// Until standard input has a byte or the run is interrupted.
void WaitForInput() {
    struct pollfd fds[2] = {{0, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
    while (!g_interrupted && ::poll(fds, g_wake[0] >= 0 ? 2 : 1, -1) < 0 && errno == EINTR) {}
}
#endif

// The text as lines of the terminal, each "tavpkg: " first (an empty one
// "tavpkg:"), so that every line a message takes says whose it is: the line
// breaks of the string table ("\r\n", which tavpkg's own texts use too) end
// lines, and every other control byte is escaped: a name from a package may
// hold any.
std::string TerminalLines(const std::string& text) {
    std::string out;
    for (size_t start = 0;;) {
        const size_t end = text.find("\r\n", start);
        const std::string line = Printable(text.substr(start, end - start));
        out += (line.empty() ? "tavpkg:" : "tavpkg: " + line) + "\n";
        if (end == std::string::npos) return out;
        start = end + 2;
    }
}

// A question's text ends in a line "Retry?" that its answer replaces: the
// text without it, and whether it had it.
bool CutRetry(std::string* text) {
    static const std::string kRetry = "\r\nRetry?";
    if (text->size() < kRetry.size() ||
        text->compare(text->size() - kRetry.size(), kRetry.size(), kRetry) != 0)
        return false;
    text->resize(text->size() - kRetry.size());
    return true;
}

// The disk questions: after each the library opens the disk's volume again.
bool IsDiskQuestion(const PkgMessageInfo& message) {
    return message.kind == PKG_MSG_INSERT_DISK || message.kind == PKG_MSG_WRONG_DISK ||
           (message.kind == PKG_MSG_RETRY && message.op == PKG_OP_OPEN);
}

void Prompt(const char* text) {
    ClearStatusLine();
    std::fputs(text, stderr);
    std::fflush(stderr);
}

}  // namespace

bool CanAsk() { return isatty(0) && isatty(2); }
bool StatusLineWanted() { return isatty(2); }

void InstallInterruptHandler() {
#ifdef _WIN32
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
#else
    // No SA_RESTART: a question waiting for its answer ends at Ctrl-C. Being
    // told to end (SIGTERM) or losing the terminal (SIGHUP) is a Ctrl-C too:
    // the run stops at its next checkpoint and cleans up.
    if (g_wake[0] < 0 && ::pipe(g_wake) == 0) {
        for (int fd : g_wake) {
            ::fcntl(fd, F_SETFL, O_NONBLOCK);
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
#endif
}

bool Interrupted() { return g_interrupted != 0; }
void Cancel() { g_interrupted = 1; }

std::string Printable(const std::string& text) {
    // Where the system's texts are in a code page of one byte a character,
    // every byte from 0x80 is a character of it.
    const bool utf8 = SystemTextIsUtf8();
    std::string out;
    bool wellFormed = true;
    for (size_t at = 0, n = 1; at < text.size(); at += n) {
        n = utf8 ? Utf8PieceAt(text, at, &wellFormed) : 1;
        if (wellFormed && !Utf8IsControl(text, at, n)) {
            out.append(text, at, n);
            continue;
        }
        for (size_t k = at; k < at + n; ++k) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(text[k]));
            out += escaped;
        }
    }
    return out;
}

bool ReadAnswer(std::string* line) {
    line->clear();
    for (;;) {
        char c;
#ifndef _WIN32
        WaitForInput();
#endif
        const auto n = g_interrupted ? 0 : ::read(0, &c, 1);
        if (n <= 0 || g_interrupted) {
            // The prompt's line is ended, so what follows starts a line.
            std::fputc('\n', stderr);
            return false;
        }
        if (c == '\n') break;
        if (c != '\r') *line += c;
    }
    return !g_interrupted;
}

// Drawn over with spaces rather than a terminal's escape sequence, so that
// every console (Windows' too) shows it the same.
void ShowStatusLine(const std::string& text) {
    const size_t pad = g_statusShown < text.size() ? 0 : g_statusShown - text.size();
    std::fprintf(stderr, "\r%s%*s", text.c_str(), int(pad), "");
    std::fflush(stderr);
    g_statusShown = text.size();
}

void ClearStatusLine() {
    if (g_statusShown == 0) return;
    std::fprintf(stderr, "\r%*s\r", int(g_statusShown), "");
    std::fflush(stderr);
    g_statusShown = 0;
}

void SetBinaryMode(std::FILE* stream) {
#ifdef _WIN32
    _setmode(_fileno(stream), _O_BINARY);
#else
    (void)stream;
#endif
}

void PrintMessage(const std::string& text) {
    ClearStatusLine();
    std::fputs(TerminalLines(text).c_str(), stderr);
    std::fflush(stderr);
}

bool TerminalPrompter::AskYesNo(const std::string& question, bool defaultYes) {
    for (;;) {
        Prompt((question + (question.empty() ? "" : " ") + (defaultYes ? "[Y/n] " : "[y/N] "))
                   .c_str());
        std::string answer;
        if (!ReadAnswer(&answer)) return false;
        if (answer.empty()) return defaultYes;
        if (answer == "y" || answer == "Y" || answer == "yes") return true;
        if (answer == "n" || answer == "N" || answer == "no") return false;
    }
}

void TerminalPrompter::SayWhereThePackageEnds() {
    const PkgContext* context = volumes_->context();
    if (context == nullptr) return;
    // Between entries, the entry read last is whole: none is named.
    std::string entry;
    if (inEntry_) {
        const uint32_t id = context->currentEntry.entryId;
        entry = ", in entry " + std::to_string(id);
        if (id == PKG_FILE_LIST_ENTRY) {
            entry += " (the file list)";
        } else if (files_ != nullptr && id >= 2 && (id - 2) % 65536 == 0 &&
                   (id - 2) / 65536 < files_->size()) {
            entry += " (" + FromPackageText((*files_)[(id - 2) / 65536].name) + ")";
        }
    }
    PrintMessage(volumes_->PathFor(PkgGetVolumeIndex(context) - 1) +
                 " ends before the package's data does" + entry);
}

int TerminalPrompter::AskForDisk(const PkgMessageInfo& message) {
    // The question named the file of the disk it is about already.
    const unsigned disk = message.disk;
    if (!interactive_) {
        if (message.kind == PKG_MSG_INSERT_DISK)
            PrintMessage("disk #" + std::to_string(disk) +
                         " is needed: give its volume file on the command line, after the "
                         "package's");
        return PKG_IDCANCEL;
    }
    Prompt(("Volume file of disk #" + std::to_string(disk) +
            " (Enter tries again, q gives up): ").c_str());
    std::string answer;
    if (!ReadAnswer(&answer) || answer == "q") return PKG_IDCANCEL;
    if (!answer.empty()) volumes_->SetPath(disk - 1, answer);
    return PKG_IDOK;
}

int UnansweredMessage(const PkgMessageInfo& message, unsigned style) {
    const unsigned buttons = style & PKG_MB_TYPEMASK;
    if (buttons == PKG_MB_OKCANCEL) return PKG_IDCANCEL;
    if (buttons == PKG_MB_YESNO) return message.kind == PKG_MSG_ABORT ? PKG_IDYES : PKG_IDNO;
    return PKG_IDOK;
}

int TerminalPrompter::Ask(const PkgMessageInfo& message, const char* text, const char*,
                          unsigned style) {
    // Without a terminal, or once the user has cancelled, the question
    // whether to abort answers itself.
    const bool abort = message.kind == PKG_MSG_ABORT;
    std::string told = text;
    const bool retry = CutRetry(&told);
    if (!abort || (interactive_ && !Interrupted())) {
        if (volumes_ != nullptr && volumes_->reading() && message.kind == PKG_MSG_INSERT_DISK &&
            !interactive_)
            SayWhereThePackageEnds();
        PrintMessage(told);
    }
    if (volumes_ != nullptr && !volumes_->reading() && message.kind == PKG_MSG_QUESTION &&
        !volumes_->WantedFileNote().empty())
        PrintMessage("(disk #" + std::to_string(message.disk) + " is the file " +
                     volumes_->WantedFileNote() + ")");
    const unsigned buttons = style & PKG_MB_TYPEMASK;
    if (buttons == PKG_MB_OKCANCEL) {
        if (Interrupted()) return PKG_IDCANCEL;
        if (volumes_ != nullptr && volumes_->reading() && IsDiskQuestion(message))
            return AskForDisk(message);
        if (!interactive_) return PKG_IDCANCEL;
        if (retry) {
            // No is the user's Cancel of the whole run.
            const bool again = AskYesNo("Retry?", true);
            if (!again && volumes_ != nullptr && volumes_->reading()) Cancel();
            return again && !Interrupted() ? PKG_IDOK : PKG_IDCANCEL;
        }
        Prompt("Enter tries again, q gives up: ");
        std::string answer;
        return ReadAnswer(&answer) && answer != "q" ? PKG_IDOK : PKG_IDCANCEL;
    }
    if (buttons == PKG_MB_YESNO) {
        // Asked to abort, a run that cannot ask gives up; every other
        // question without an answer is declined.
        if (!interactive_ || Interrupted()) return UnansweredMessage(message, style);
        const bool yes = AskYesNo("", (style & PKG_MB_DEFMASK) != PKG_MB_DEFBUTTON2);
        if (Interrupted()) return UnansweredMessage(message, style);
        return yes ? PKG_IDYES : PKG_IDNO;
    }
    return PKG_IDOK;
}
