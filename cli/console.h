// The terminal side of tavpkg: whether there is someone to ask, the answers
// read from them, Ctrl-C, the one status line (the progress bar) on standard
// error, and the prompter through which the package library's questions and
// errors reach the user.
#ifndef TAV_CLI_CONSOLE_H
#define TAV_CLI_CONSOLE_H

#include "package/package.h"

#include <cstdio>
#include <string>
#include <vector>

class VolumeMap;

// Questions can be asked when both standard input and standard error are a
// terminal; the progress bar is drawn when standard error is one.
bool CanAsk();
bool StatusLineWanted();

// Ctrl-C (and SIGTERM, SIGHUP) asks the run to stop at its next checkpoint
// (a confirmed Cancel); Cancel does the same for an answer of the user.
void InstallInterruptHandler();
bool Interrupted();
void Cancel();

// The text with every control character (C0, DEL, C1) and every byte that
// is no UTF-8 written as \xNN, byte by byte, so that a name from a package
// or a path cannot move or recolour the terminal, nor make its output other
// than UTF-8 (where the system's texts are UTF-8; elsewhere C0 and DEL).
std::string Printable(const std::string& text);

// Standard input or output (stdin, stdout) takes bytes as they are: on
// Windows it would otherwise turn LF into CR LF, and stop input at ^Z.
void SetBinaryMode(std::FILE* stream);

// One line typed by the user, without its end; false at the end of input or
// when Ctrl-C was pressed.
bool ReadAnswer(std::string* line);

// The status line: drawn over itself with a carriage return; anything else
// written to the terminal clears it first.
void ShowStatusLine(const std::string& text);
void ClearStatusLine();

// A message of the system on standard error, "tavpkg: " before each of its
// lines, the line breaks of the string table made the terminal's.
void PrintMessage(const std::string& text);

// The answer to a message of the library that nobody answers: Cancel to a
// request, No to a question, Yes to whether to give up.
int UnansweredMessage(const PkgMessageInfo& message, unsigned style);

// Answers the package library's messages: on a terminal by asking; without
// one by policy (no Retry, give up where asked to abort, "No" otherwise).
// The disk questions (insert disk, wrong disk, not a package, wrong time
// stamp, unable to open) take the path of the disk's volume file instead.
class TerminalPrompter {
public:
    explicit TerminalPrompter(bool interactive) : interactive_(interactive) {}
    void SetVolumes(VolumeMap* volumes) { volumes_ = volumes; }
    // The package's file list, once read: a disk asked for names the file
    // whose data goes on there.
    void SetFiles(const std::vector<PkgFileItem>* files) { files_ = files; }
    // Whether the reading is inside the entry begun last (from its header
    // to its end), or between entries.
    void SetInEntry(bool inEntry) { inEntry_ = inEntry; }
    bool interactive() const { return interactive_; }

    // A message of the library: the button chosen.
    int Ask(const PkgMessageInfo& message, const char* text, const char* caption, unsigned style);

    // A yes/no question; `defaultYes` is what Enter answers.
    bool AskYesNo(const std::string& question, bool defaultYes);

private:
    int AskForDisk(const PkgMessageInfo& message);
    // Without a terminal, before a disk that was not given is asked for: the
    // volume that ends, and the entry that goes on past it.
    void SayWhereThePackageEnds();

    bool interactive_;
    VolumeMap* volumes_ = nullptr;
    const std::vector<PkgFileItem>* files_ = nullptr;
    bool inEntry_ = false;
};

#endif  // TAV_CLI_CONSOLE_H
