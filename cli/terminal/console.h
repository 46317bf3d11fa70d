// The terminal side of tavpkg: whether there is someone to ask, the answers
// read from them, Ctrl-C, the one status line (the progress bar) on standard
// error.
#ifndef TAV_CLI_CONSOLE_H
#define TAV_CLI_CONSOLE_H

#include "package/package.h"

#include <cstdio>
#include <string>
#include <vector>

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

// A question's text on standard error, the status line cleared first.
void Prompt(const char* text);

#endif  // TAV_CLI_CONSOLE_H
