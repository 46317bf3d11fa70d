#include "cli/terminal/console.h"

#include "package/hosts/system_host.h"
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
    if (g_wake[1] >= 0 && ::write(g_wake[1], &c, 1) < 0) {
    }
}

// Until standard input has a byte or the run is interrupted.
void WaitForInput() {
    struct pollfd fds[2] = {{0, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
    while (!g_interrupted && ::poll(fds, g_wake[0] >= 0 ? 2 : 1, -1) < 0 && errno == EINTR) {
    }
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

}  // namespace

void Prompt(const char* text) {
    ClearStatusLine();
    std::fputs(text, stderr);
    std::fflush(stderr);
}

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
