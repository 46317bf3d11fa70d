/*
 * Turns each library message into text on the terminal and a button code for the library to act
 * on. The host calls back into the prompter, which prints the message and then picks the way of
 * answering by the button style and, for OK/Cancel, by the kind of message. While a package is
 * read, disk questions can also change the volume map, so the path typed is in place before the
 * library tries again. An interruption is looked for both before and after a question, because it
 * can come while the user is being asked.
 */
#include "cli/terminal/prompter.h"

#include "cli/terminal/console.h"
#include "package/hosts/system_host.h"
#include "volumes/volumes.h"

#include <cstdio>

namespace {

// The disk questions: after each the library opens the disk's volume again.
bool IsDiskQuestion(const PkgMessageInfo& message) {
    return message.kind == PKG_MSG_INSERT_DISK || message.kind == PKG_MSG_WRONG_DISK ||
           (message.kind == PKG_MSG_RETRY && message.op == PKG_OP_OPEN);
}

}  // namespace

// Any other answer asks again. When no answer can be read the result is false even if `defaultYes`
// is set: only an empty line that was really read takes the default.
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
    // File entries have ids 2, 65538, 131074, ...: id 131074 gives (131074 - 2) / 65536 = 2, the
    // third file of the list. Any other id is told by its number alone.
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
    Prompt(("Volume file of disk #" + std::to_string(disk) + " (Enter tries again, q gives up): ")
               .c_str());
    std::string answer;
    if (!ReadAnswer(&answer) || answer == "q") return PKG_IDCANCEL;
    // Disks count from 1 and the map from 0, so a path typed for disk #3 goes to index 2. It is
    // not checked here; an empty answer leaves the map as it is.
    if (!answer.empty()) volumes_->SetPath(disk - 1, answer);
    return PKG_IDOK;
}

int TerminalPrompter::Ask(const PkgMessageInfo& message, const char* text, const char*,
                          unsigned style) {
    // Without a terminal, or once the user has cancelled, the question
    // whether to abort answers itself.
    const bool abort = message.kind == PKG_MSG_ABORT;
    // The retry question is cut from a copy before printing, since "Retry?" is asked separately
    // below.
    std::string told = text;
    const bool retry = PkgCutRetryQuestion(&told);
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
        // This comes before the test for a terminal because AskForDisk has its own answer without
        // one, telling how to give the missing volume.
        if (volumes_ != nullptr && volumes_->reading() && IsDiskQuestion(message))
            return AskForDisk(message);
        if (!interactive_) return PKG_IDCANCEL;
        if (retry) {
            // No is the user's Cancel of the whole run.
            const bool again = AskYesNo("Retry?", true);
            if (!again && volumes_ != nullptr && volumes_->reading()) Cancel();
            // An interruption during the question overrides a yes.
            return again && !Interrupted() ? PKG_IDOK : PKG_IDCANCEL;
        }
        Prompt("Enter tries again, q gives up: ");
        std::string answer;
        return ReadAnswer(&answer) && answer != "q" ? PKG_IDOK : PKG_IDCANCEL;
    }
    if (buttons == PKG_MB_YESNO) {
        // Asked to abort, a run that cannot ask gives up; every other
        // question without an answer is declined.
        if (!interactive_ || Interrupted()) return PkgUnansweredMessage(message, style);
        // The question is empty because its text was printed above; Enter means yes unless the
        // style makes the second button the default.
        const bool yes = AskYesNo("", (style & PKG_MB_DEFMASK) != PKG_MB_DEFBUTTON2);
        // AskYesNo gives false when no answer is read, so an interruption must be sorted out
        // before false is taken as the user's No.
        if (Interrupted()) return PkgUnansweredMessage(message, style);
        return yes ? PKG_IDYES : PKG_IDNO;
    }
    return PKG_IDOK;
}

std::unique_ptr<PkgHost> HostAnsweredBy(TerminalPrompter* prompter) {
    // The host keeps the bare pointer, so the prompter must outlive it.
    return MakeSystemHost(
        [prompter](const PkgMessageInfo& message, const char* text, const char* caption,
                   unsigned style) { return prompter->Ask(message, text, caption, style); });
}
