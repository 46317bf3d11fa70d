// The processors this process may run on.
#ifndef TAV_PLATFORM_PROCESSORS_H
#define TAV_PLATFORM_PROCESSORS_H

// Its affinity (as taskset or start /affinity set it), not the machine's
// count: threads beyond them only take turns. At least 1.
unsigned UsableProcessors();

#endif  // TAV_PLATFORM_PROCESSORS_H
