#pragma once
// Sending programs to many controllers: each ticked screen its own, or the
// programs of one source screen to every ticked screen's controller, over
// the link that screen's own send would take, lent for the one transfer.
#include <QList>
#include <QString>
#include <functional>

#include "app/spine/JobOutcome.h"
#include "app/spine/TaskRequest.h"
#include "core/api/Nodes.h"

class CCore;
struct LinkSettings;
struct tagItemData;

namespace dialogs {

// How one transfer of a bulk send ended. NotRun: no transfer was started
// (the program is ending).
enum class BulkOutcome { Sent, Failed, Cancelled, NotRun };

struct BulkResult {
    bool sent = false;           // any transfer was run
    bool noSource = false;       // mode 1 without a source
    tagItemData* mismatch = nullptr;   // the screen of another size that stopped the run
    // The screens whose controllers each transfer was for (in mode 1 the
    // ticked screen, not the source), by how it ended, in list order.
    QList<tagItemData*> sentTo, failed, cancelled;
    bool ending = false;         // a transfer was not run: the program is ending
};

// Runs one transfer, a send request (the task dialog): the screen's programs
// over the link, with the screen's copy when one was made ahead.
using BulkTransfer = std::function<BulkOutcome(const spine::TaskRequest& send)>;

// A send task's end as one transfer of a bulk send.
inline BulkOutcome BulkOutcomeOf(const spine::TaskRunOutcome& o)
{
    return !o.reached                        ? BulkOutcome::NotRun
           : o.end == spine::TASK_END_DONE   ? BulkOutcome::Sent
           : o.cancelled                     ? BulkOutcome::Cancelled
                                             : BulkOutcome::Failed;
}

// mode 0: every ticked screen sends its own over its send link; mode 1: the
// source's programs go to every ticked screen in list order, stopping at one
// of another size. No screen is written.
BulkResult RunBulkSend(CCore& core, const QList<tagItemData*>& screens, const QList<int>& ticked, int mode,
                       int source, const BulkTransfer& transfer);

// What the end of a bulk send says: the screens sent, failed and cancelled
// by name, one kind a line (none when no transfer was run).
QString BulkSummary(const BulkResult& r);
// The same in one line of counts, for the status bar.
QString BulkStatusLine(const BulkResult& r);

} // namespace dialogs
