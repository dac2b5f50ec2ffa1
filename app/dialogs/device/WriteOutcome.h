#pragma once
// What a settings write may say of itself. A block the controller answers
// nothing to was only sent: "written" is said only after an answer that
// says so. Shared by every dialog and page that writes a settings block.
#include "app/dialogs/task/TaskJob.h"

class QLabel;

namespace dialogs {

// Whether the request waits for an answer that says the controller took it.
enum class WriteReply { None, Confirmed };

// The string id of a write's outcome: `sentText` when it went out and
// nothing answers such a request, "Written to the controller." after an
// answer; a cancel, silence and a refusal each say so.
unsigned writeOutcomeText(const TaskOutcome& out, WriteReply reply, unsigned sentText);

// Shows that text in `result`, in the success colour when the write went
// out. True when it did; false too when the owner went meanwhile.
bool showWriteOutcome(QLabel* result, const TaskOutcome& out, WriteReply reply, unsigned sentText);

// Shows a read's outcome in `result`: read, cancelled or failed. True when
// `answer` came and the owner is still there to take it.
bool showReadOutcome(QLabel* result, const TaskOutcome& out, const ControllerAnswer& answer);

} // namespace dialogs
