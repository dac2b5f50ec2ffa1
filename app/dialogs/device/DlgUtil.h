#pragma once
// Small helpers shared by the device dialogs: control ids, pack texts, the
// red result label and the ";"-ended lists of the pack's strings.
#include "app/spine/Messages.h"
#include "app/controls/ControlMessages.h"
#include "app/dialogs/task/TaskJob.h"
#include "core/api/Callbacks.h"
#include "core/api/Nodes.h"
#include "platform/LangPack.h"
#include "platform/MessageEvent.h"

#include <QLabel>
#include <QPalette>
#include <QStringList>
#include <optional>

namespace dialogs {

using controls::withId;

inline QString dlgText(unsigned templateId, unsigned controlId)
{
    return platform::langDialogText(templateId, controlId);
}

// A control's label as the name of its value in a message: no colon, no mnemonic.
inline QString fieldName(unsigned templateId, unsigned controlId)
{
    QString t = dlgText(templateId, controlId).remove(u'&').trimmed();
    while (t.endsWith(u':') || t.endsWith(u'\uFF1A'))
        t.chop(1);
    return t;
}

// Result and status texts are drawn in red.
inline void makeRed(QLabel* label)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor(0xFF, 0, 0));
    label->setPalette(p);
}

// A success is not drawn in the failure colour: dark green instead.
inline void makeSuccessColour(QLabel* label)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0x80, 0));
    label->setPalette(p);
}

// A controller's answer: the success colour when it went through, red when not.
inline void showOutcome(QLabel* label, const QString& text, bool ok)
{
    label->setText(text);
    if (ok)
        makeSuccessColour(label);
    else
        makeRed(label);
}

// The red, wrapping label in which a settings dialog shows the controller's answer.
inline QLabel* resultLabel(QWidget* parent, int id)
{
    auto* l = withId(new QLabel(parent), id);
    makeRed(l);
    l->setWordWrap(true);
    return l;
}

// What a settings dialog shows of its reads and writes.
inline constexpr unsigned kReadDoneText = 48276, kReadFailedText = 48277, kWriteDoneText = 48278,
                          kWriteFailedText = 48279, kCancelledText = 44025;
// A block the controller answers nothing to went out: it was sent, no more.
inline constexpr unsigned kSettingsSentText = 63324;

// Shows how a read ended: read, cancelled or failed. True when it was read.
inline bool showReadOutcome(QLabel* result, const TaskOutcome& out)
{
    const bool read = !out.cancelled && out.result >= 0;
    const unsigned text = read ? kReadDoneText : out.cancelled ? kCancelledText : kReadFailedText;
    showOutcome(result, platform::langString(text), read);
    return read;
}

// Reads one block of settings from the controller as a job over `owner`
// (the main frame told first) and shows the outcome in `result`; a cancelled
// or failed read leaves the screen's block as it was. What was read is
// stored and announced by the write road. True when the block came and the
// owner is still there to show it.
inline bool readFromController(CCore& core, QWidget* owner, QObject* frame, QLabel* result, tagItemData* screen,
                               ControllerRead retrieve)
{
    spine::StatusIdle::send(frame);
    result->clear();
    const TaskOutcome out = RunReadJob(core, owner, screen, retrieve);
    return out.reached && showReadOutcome(result, out);
}

// The same read over `link` into `values`, a block the dialog holds: no
// screen is written. True when the block came and the owner is still there.
inline bool readIntoValues(CCore& core, QWidget* owner, QObject* frame, QLabel* result, const LinkSettings& link,
                           ControllerRead retrieve, tagGlobalInfo& values)
{
    spine::StatusIdle::send(frame);
    result->clear();
    ControllerAnswer answer;
    const TaskOutcome out = RunReadJob(core, owner, link, retrieve, answer);
    if (!out.reached || !showReadOutcome(result, out) || !answer.ok())
        return false;
    CCore::StoreAnswer(answer, values);
    return true;
}

// Sends with `send` as a job over `owner` and shows the outcome in
// `result`: `doneText` when it went through, "Cancelled." for a cancel that
// stopped it. The call's result, or none when the owner went meanwhile; a
// cancel counts as a failure unless the block had already gone.
inline std::optional<int> writeToController(CCore& core, QWidget* owner, QLabel* result,
                                            std::function<int(CCore&)> send, unsigned doneText = kWriteDoneText)
{
    result->clear();
    const TaskOutcome out = RunTaskJob(core, owner, WriteJob(std::move(send)));
    if (!out.reached)
        return std::nullopt;
    const int rc = out.cancelled && out.result < 0 ? int(COMM_E_CANCELLED) : out.result;
    const unsigned text = rc >= 0 ? doneText : out.cancelled ? kCancelledText : kWriteFailedText;
    showOutcome(result, platform::langString(text), rc >= 0);
    return rc;
}

// The pieces of a text in which every piece is ended by ";".
inline QStringList splitPieces(const QString& text)
{
    QStringList pieces = text.split(u';');
    if (!pieces.isEmpty() && pieces.last().isEmpty())
        pieces.removeLast();
    return pieces;
}

} // namespace dialogs
