// mount and unmount on Windows, which has no FUSE: said, and nothing done.
#include "cli/commands/commands.h"
#include "cli/terminal/console.h"

namespace {

int NotAvailable() {
    PrintMessage("mount and unmount are not available on Windows: extract the files instead");
    return kExitFailed;
}

}  // namespace

int RunMount(const Arguments&) { return NotAvailable(); }
int RunUnmount(const Arguments&) { return NotAvailable(); }
