#include "app/dialogs/device/WriteOutcome.h"

#include "app/dialogs/device/DlgUtil.h"
#include "core/api/Callbacks.h"

namespace dialogs {

namespace {
constexpr unsigned IDS_READ_DONE = 48276, IDS_READ_FAILED = 48277;
constexpr unsigned IDS_NO_ANSWER = 44008, IDS_REFUSED = 44009, IDS_CANCELLED = 44025, IDS_WRITE_DONE = 48278,
                   IDS_WRITE_FAILED = 48279;
} // namespace

unsigned writeOutcomeText(const TaskOutcome& out, WriteReply reply, unsigned sentText)
{
    if (out.cancelled || out.result == COMM_E_CANCELLED)
        return IDS_CANCELLED;
    if (out.result >= 0)
        return reply == WriteReply::Confirmed ? IDS_WRITE_DONE : sentText;
    switch (out.result) {
    case COMM_E_NO_REPLY: return IDS_NO_ANSWER;
    case COMM_E_REFUSED: return IDS_REFUSED;
    default: return IDS_WRITE_FAILED;
    }
}

bool showWriteOutcome(QLabel* result, const TaskOutcome& out, WriteReply reply, unsigned sentText)
{
    if (!out.reached)
        return false;
    const bool went = !out.cancelled && out.result >= 0;
    showOutcome(result, platform::langString(writeOutcomeText(out, reply, sentText)), went);
    return went;
}

bool showReadOutcome(QLabel* result, const TaskOutcome& out, const ControllerAnswer& answer)
{
    if (!out.reached)
        return false;
    const bool read = !out.cancelled && answer.ok();
    const unsigned text = read ? IDS_READ_DONE : out.cancelled ? IDS_CANCELLED : IDS_READ_FAILED;
    showOutcome(result, platform::langString(text), read);
    return read;
}

} // namespace dialogs
