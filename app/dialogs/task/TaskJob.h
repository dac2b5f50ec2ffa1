#pragma once
// One road for a single controller request: the call runs on the task
// dialog's worker, modal over its owner, with progress and a cancel link, so
// the window keeps answering while a silent controller is waited for.
#include "app/spine/ControllerLink.h"
#include "app/spine/JobOutcome.h"
#include "core/api/Core.h"

#include <functional>

class QWidget;
struct tagItemData;

namespace dialogs {

using spine::ControllerLink;
using spine::ControllerRead;
using spine::FileCall;
using spine::FilePort;
using spine::JobCall;
using spine::LinkCall;

struct TaskJob {
    // Runs on the worker and touches no widget. It writes no node: what it
    // brings back is stored by the caller on the interface thread. It is
    // given the link handle or the file port with its screen copy, never
    // the core, so it reads no live screen.
    JobCall call;
    // String id of the text the dialog starts with; 0: "Please wait...".
    unsigned startText = 0;
    // Ends by itself on any outcome, for an owner that shows the answer in
    // its own label; otherwise a failure stays open with its text.
    bool endAlways = false;
};

using TaskOutcome = spine::JobOutcome;

// String id of "Sending...", the start text of a write.
inline constexpr unsigned kSendingText = 44020;

// One controller request, given only the narrow handle to the link, for an
// owner that shows the answer in a label of its own: the dialog ends by
// itself on any outcome.
TaskJob WriteJob(LinkCall call);

// Runs the job modally over `owner` (GUI thread) and waits for its end. The
// call writes no node: what it brings back is stored by the caller, here.
TaskOutcome RunTaskJob(CCore& core, QWidget* owner, TaskJob job);

// A read of the controller of `screen` over its own link, as a job that
// ends by itself. The worker only reads; what it accepted is stored into the
// screen here, on the interface thread, through the write road, unless the
// job was cancelled or failed.
TaskOutcome RunReadJob(CCore& core, QWidget* owner, tagItemData* screen, ControllerRead read);
// The same over `link`, storing nothing: what was accepted comes back in
// `answer` (empty after a failure or a cancel), for a dialog that holds it.
TaskOutcome RunReadJob(CCore& core, QWidget* owner, const LinkSettings& link, ControllerRead read,
                       ControllerAnswer& answer);

} // namespace dialogs
