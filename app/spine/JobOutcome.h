#pragma once
// How a job of the task dialog ended, as the windows that start one through
// the main frame see it (the frame's commands, the tree, the device dialogs).
#include "core/api/FoundControllers.h"

#include <optional>

namespace spine {

// How the task dialog's modal run ended.
enum TaskEnd : int {
    TASK_END_OPEN = 0,       // not ended: the dialog stays open with its text
    TASK_END_DONE = 1,       // the task succeeded
    TASK_END_NOT_DONE = 2,   // failed, cancelled or closed
};

// A job of the caller's (a link call or a file written): what its call returned.
struct JobOutcome {
    int result = 0;           // what the call returned
    bool cancelled = false;
    // False when the owner was closed or destroyed while the job ran: the
    // caller then touches nothing of it.
    bool reached = false;
};

// A task of the dialog's own kinds (a send, a search...): how its run ended.
struct TaskRunOutcome {
    int end = TASK_END_OPEN;   // a TaskEnd; none when no task was run
    bool cancelled = false;
    bool reached = false;          // false: no task was run (the program is ending)
    // A find-again's connection, for its command to store (none: no search).
    std::optional<FoundConnection> foundAgain;
};

} // namespace spine
