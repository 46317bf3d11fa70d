// The prompter through which the package library's questions and errors
// reach the user of tavpkg: on a terminal by asking, without one by policy.
#ifndef TAV_CLI_PROMPTER_H
#define TAV_CLI_PROMPTER_H

#include "package/package.h"

#include <memory>
#include <string>
#include <vector>

class VolumeMap;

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

// The system's host with its messages answered by the prompter.
std::unique_ptr<PkgHost> HostAnsweredBy(TerminalPrompter* prompter);

#endif  // TAV_CLI_PROMPTER_H
