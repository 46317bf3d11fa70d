// The terminal side of tavpkg: whether there is someone to ask, the answers
// read from them, Ctrl-C, the one status line (the progress bar) on standard
// error, and the prompter through which the package library's questions and
// errors reach the user.
#ifndef TAV_CLI_CONSOLE_H
#define TAV_CLI_CONSOLE_H

#include "package/package.h"

#include <string>

class VolumeMap;

// Questions can be asked when both standard input and standard error are a
// terminal; the progress bar is drawn when standard error is one.
bool CanAsk();
bool StatusLineWanted();

// Ctrl-C asks the run to stop at its next checkpoint (a confirmed Cancel).
void InstallInterruptHandler();
bool Interrupted();

// One line typed by the user, without its end; false at the end of input or
// when Ctrl-C was pressed.
bool ReadAnswer(std::string* line);

// The status line: drawn over itself with a carriage return; anything else
// written to the terminal clears it first.
void ShowStatusLine(const std::string& text);
void ClearStatusLine();

// A message of the system on standard error, "tavpkg: " before it, the
// line breaks of the string table made the terminal's.
void PrintMessage(const std::string& text);

// Answers the package library's messages: on a terminal by asking; without
// one by policy (no Retry, give up where asked to abort, "No" otherwise).
// The disk questions (insert disk, wrong disk, not a package, wrong time
// stamp, unable to open) take the path of the disk's volume file instead.
class TerminalPrompter {
public:
    explicit TerminalPrompter(bool interactive) : interactive_(interactive) {}
    void SetVolumes(VolumeMap* volumes) { volumes_ = volumes; }
    bool interactive() const { return interactive_; }

    // A message of the library: the button chosen.
    int Ask(const PkgMessageInfo& message, const char* text, const char* caption, unsigned style);

    // A yes/no question; `defaultYes` is what Enter answers.
    bool AskYesNo(const std::string& question, bool defaultYes);

private:
    int AskForDisk(const PkgMessageInfo& message);

    bool interactive_;
    VolumeMap* volumes_ = nullptr;
};

#endif  // TAV_CLI_CONSOLE_H
