#pragma once
// The one road by which a settings dialog or page reads from and writes to
// its controller, and what it may say of how that went. A block the
// controller answers nothing to was only sent: "written" is said only after
// an answer that says so. Shared by every dialog and page that reads or
// writes a settings block.
#include "app/dialogs/task/TaskJob.h"

class QLabel;
class QObject;
class QWidget;

namespace dialogs {

// Whether the request waits for an answer that says the controller took it.
enum class WriteReply { None, Confirmed };

// Whether a write went out: also when a cancel came only after it had.
bool writeWent(const TaskOutcome& out);

// The string id of a write's outcome: `sentText` when it went out and
// nothing answers such a request, "Written to the controller." after an
// answer; a cancel, silence and a refusal each say so.
unsigned writeOutcomeText(const TaskOutcome& out, WriteReply reply, unsigned sentText);

// Shows that text in `result`, in the success colour when the write went
// out. True when it did; false too when the owner went meanwhile.
bool showWriteOutcome(QLabel* result, const TaskOutcome& out, WriteReply reply, unsigned sentText);

// The string id of a read's outcome: read when its block `came`, else
// cancelled or failed.
unsigned readOutcomeText(const TaskOutcome& out, bool came);

// Shows a read's outcome in `result`: read, cancelled or failed. True when
// `answer` came and the owner is still there to take it.
bool showReadOutcome(QLabel* result, const TaskOutcome& out, const ControllerAnswer& answer);

// Reads one block over `link` as a job over `owner` (the main frame, when
// given, told first) into `values`, a block the caller holds: no screen is
// written. Its outcome is shown in `result`; a failed or cancelled read
// leaves `values` as they were. True when the block came and the owner is
// still there to take it.
bool readIntoValues(CCore& core, QWidget* owner, QObject* frame, QLabel* result, const LinkSettings& link,
                    ControllerRead read, tagGlobalInfo& values);

// Sends with `send`, given only the handle to the link, as a job over
// `owner` and shows its outcome in `result` as writeOutcomeText says. True
// when it went out and the owner is still there.
bool writeToController(CCore& core, QWidget* owner, QLabel* result, LinkCall send, WriteReply reply,
                       unsigned sentText);

// How a dialog copies the fields it edits from one block into another.
using BlockFields = void (*)(const tagGlobalInfo& from, tagGlobalInfo& to);

// Before a block is sent or kept: a new size that would move or cut
// sections of `screen` says how many and asks. True to go on.
bool confirmRefit(QWidget* owner, const tagItemData* screen, const tagGlobalInfo& next);

// OK of a settings dialog: the screen takes the fields of `shown` through
// the write road. When they differ from those the controller was last sent
// or gave (`known`; null when neither happened), the operator is told that
// the controller does not have them yet. Nothing changed, nothing said.
// Says that what was kept was not sent: the controller does not have it yet.
void tellKeptNotSent(QWidget* owner);

void keepOnScreen(CCore& core, QWidget* owner, tagItemData* screen, const tagGlobalInfo& shown,
                  const tagGlobalInfo* known, BlockFields fields);

} // namespace dialogs
