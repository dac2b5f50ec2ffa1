/*
 * Runs controller reads and writes as jobs, shows their outcome in a result label, and decides
 * what a dialog keeps on the screen. readIntoValues and writeToController clear the label, run the
 * job, and return true only when the answer came or the block went out; callers change their
 * values only after that. keepOnScreen writes a dialog's fields into the screen block, and shows a
 * message when those fields differ from what the controller is known to hold.
 */
#include "app/dialogs/device/WriteOutcome.h"

#include "app/dialogs/device/DlgUtil.h"
#include "app/spine/Messages.h"
#include "app/controls/MessageBox.h"
#include "app/spine/NodeNotice.h"
#include "core/api/Core.h"
#include "platform/LangPack.h"

#include <QWidget>
#include <cstring>
#include "core/api/Callbacks.h"

namespace dialogs {

namespace {
constexpr unsigned IDS_READ_DONE = 48276, IDS_READ_FAILED = 48277;
constexpr unsigned IDS_NO_ANSWER = 44008, IDS_REFUSED = 44009, IDS_CANCELLED = 44025, IDS_WRITE_DONE = 48278,
                   IDS_WRITE_FAILED = 48279;
constexpr unsigned IDS_KEPT_NOT_SENT = 63026, IDS_REFIT = 63027;
} // namespace

// A non-negative result counts as sent even when the job was cancelled afterwards.
bool writeWent(const TaskOutcome& out)
{
    // A cancel that came after the block went out does not call it back:
    // the controller holds it, and the screen is to follow.
    return out.result >= 0;
}

unsigned writeOutcomeText(const TaskOutcome& out, WriteReply reply, unsigned sentText)
{
    if (writeWent(out))
        return reply == WriteReply::Confirmed ? IDS_WRITE_DONE : sentText;
    // A cancel is reported before the switch, so a cancelled job never shows the no-answer or
    // refused text.
    if (out.cancelled || out.result == COMM_E_CANCELLED)
        return IDS_CANCELLED;
    switch (out.result) {
    case COMM_E_NO_REPLY: return IDS_NO_ANSWER;
    case COMM_E_REFUSED: return IDS_REFUSED;
    default: return IDS_WRITE_FAILED;
    }
}

bool showWriteOutcome(QLabel* result, const TaskOutcome& out, WriteReply reply, unsigned sentText)
{
    // An outcome not marked reached shows nothing and returns false.
    if (!out.reached)
        return false;
    const bool went = writeWent(out);
    showOutcome(result, platform::langString(writeOutcomeText(out, reply, sentText)), went);
    return went;
}

unsigned readOutcomeText(const TaskOutcome& out, bool came)
{
    return out.cancelled ? IDS_CANCELLED : came ? IDS_READ_DONE : IDS_READ_FAILED;
}

bool showReadOutcome(QLabel* result, const TaskOutcome& out, const ControllerAnswer& answer)
{
    if (!out.reached)
        return false;
    // A read counts only when it was not cancelled and the answer is ok.
    const bool read = !out.cancelled && answer.ok();
    showOutcome(result, platform::langString(readOutcomeText(out, read)), read);
    return read;
}

bool readIntoValues(CCore& core, QWidget* owner, QObject* frame, QLabel* result, const LinkSettings& link,
                    ControllerRead read, tagGlobalInfo& values)
{
    // The main frame is told first, when there is one.
    if (frame)
        spine::StatusIdle::send(frame);
    result->clear();
    ControllerAnswer answer;
    const TaskOutcome out = RunReadJob(core, owner, link, read, answer);
    if (!showReadOutcome(result, out, answer))
        return false;
    // The answer goes into the caller's block only after the label showed success.
    CCore::StoreAnswer(answer, values);
    return true;
}

bool writeToController(CCore& core, QWidget* owner, QLabel* result, LinkCall send, WriteReply reply,
                       unsigned sentText)
{
    result->clear();
    const TaskOutcome out = RunTaskJob(core, owner, WriteJob(std::move(send)));
    return showWriteOutcome(result, out, reply, sentText);
}

bool confirmRefit(QWidget* owner, const tagItemData* screen, const tagGlobalInfo& next)
{
    // A block of the same width and height never asks.
    if (!screen || (next.Width == screen->Global.Width && next.Height == screen->Global.Height))
        return true;
    const int moved = CCore::CountSectionsRefitted(screen, next.Width, next.Height);
    // If a new size refits no sections, the new size is taken without a question.
    if (moved == 0)
        return true;
    return controls::MessageBox::question(owner, owner->windowTitle(),
                                          platform::langString(IDS_REFIT).arg(next.Width).arg(next.Height).arg(moved),
                                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

void keepOnScreen(CCore& core, QWidget* owner, tagItemData* screen, const tagGlobalInfo& shown,
                  const tagGlobalInfo* known, BlockFields fields)
{
    if (!screen)
        return;
    tagGlobalInfo kept = screen->Global;
    fields(shown, kept);
    // When the dialog's fields already match the screen, there is no write and no message.
    if (std::memcmp(&kept, &screen->Global, sizeof kept) == 0)
        return;
    bool inController = false;
    if (known) {
        // given is the screen block with the known controller values in the same fields, so equal
        // bytes mean the controller already holds what is kept.
        tagGlobalInfo given = screen->Global;
        fields(*known, given);
        inController = std::memcmp(&kept, &given, sizeof kept) == 0;
    }
    spine::writeScreenBlock(core, screen, [&] { screen->Global = kept; });
    if (!inController)
        tellKeptNotSent(owner);
}

void tellKeptNotSent(QWidget* owner)
{
    // The title comes from the owner's top-level window, so a child widget as owner still gives
    // the dialog's title.
    controls::MessageBox::information(owner, owner->window()->windowTitle(), platform::langString(IDS_KEPT_NOT_SENT));
}

} // namespace dialogs
