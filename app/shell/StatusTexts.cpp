/*
 * Turns core callback events into a status-bar pane and a text from the language pack, and decides
 * which events begin a transfer and when two pieces of news belong to the same job. Communication
 * events go through a per-command table of done and result texts. File events are keyed on the
 * program-list file codes. An empty text always becomes an empty StatusText, so a missing string
 * or a silent case leaves the panes as they are.
 */
#include "app/shell/StatusTexts.h"

#include "app/spine/ProgressStrings.h"

#include "core/api/Callbacks.h"
#include "platform/LangPack.h"

namespace shell {
namespace {

// File-callback events of the program-list files (the USB-file writer uses 1 and 11 alike).
enum : unsigned { kFileOpenFailed = 1, kFileBadMagic = 2, kFileNewer = 3, kFileTruncated = 4, kFileLoaded = 8, kFileWritten = 11 };

QString S(unsigned id)
{
    return platform::langString(id);
}

QString F(unsigned id, const QString& value)
{
    const QString s = S(id);
    // A missing string stays empty instead of being formatted, and at() then turns it into no
    // news.
    return s.isEmpty() ? s : s.arg(value);
}

QString F(unsigned id, const QString& a, const QString& b)
{
    const QString s = S(id);
    return s.isEmpty() ? s : s.arg(a, b);
}

QString F(unsigned id, std::uintptr_t value)
{
    // Pointer-sized values are printed as unsigned decimal numbers.
    return F(id, QString::number(static_cast<qulonglong>(value)));
}

// Commands of the controller the frame sends itself (clear programs, display on and off).
enum : unsigned { kCmdClearPrograms = 193, kCmdSwitch = 240 };

// Done text (progress 100) and result text (done) by command.
struct CmdTexts {
    unsigned cmd;
    unsigned done;
    unsigned result;
};
// An entry of 0 means that phase has no text. For example, command 16 shows its done text at
// progress 100 and nothing at CBE_DONE.
constexpr CmdTexts kCmdTexts[] = {
    {0, 44018, 44017}, {1, 44000, 44019}, {16, 44001, 0}, {18, 44002, 0}, {19, 44003, 44004},
    {20, 44013, 44005}, {CBC_UPGRADE_STREAM, 0, 44012},
    // Clearing the programs and switching the display would otherwise end without a word.
    {kCmdClearPrograms, 44018, 0}, {kCmdSwitch, 44018, 0},
};

const CmdTexts* textsFor(unsigned cmd)
{
    // A linear scan that returns the first entry for the command, or null when the command is not
    // listed, which leaves both texts empty.
    for (const CmdTexts& t : kCmdTexts)
        if (t.cmd == cmd)
            return &t;
    return nullptr;
}

StatusText at(int pane, const QString& text)
{
    return text.isEmpty() ? StatusText{} : StatusText{pane, text};
}

} // namespace

StatusText commStatusText(const spine::CoreEvent& e)
{
    const CmdTexts* t = textsFor(e.cmd);
    QString doneText, resultText;
    // The done text appears only at exactly 100 percent. Other progress values give an empty text
    // and therefore no news.
    if (e.event == CBE_PROGRESS && e.value == 100 && t && t->done)
        doneText = S(t->done);
    if (e.event == CBE_DONE) {
        if (e.cmd == CBC_PROBE)
            resultText = F(44015, e.value);
        else if (t && t->result)
            resultText = S(t->result);
    }

    switch (e.event) {
    case CBE_START:
        // Only a firmware stream announces its start. Every other command starts silently.
        return e.cmd == CBC_UPGRADE_STREAM ? at(kPaneTransfer, S(spine::kStrFirmwareSending)) : StatusText{};
    case CBE_OPEN_FAILED:
        return at(kPaneLink, F(spine::openFailedText(e.cmd), e.text));
    case CBE_PROGRESS:
        return at(kPaneLink, doneText);
    case CBE_DONE:
        return at(kPaneTransfer, resultText);
    case CBE_RETRY:
        return at(kPaneLink, F(spine::kStrRetry, e.value));
    case CBE_RESEND_FAILED:
        return at(kPaneLink, S(spine::kStrResendFailed));
    case CBE_REFUSED:
        return at(kPaneLink, S(spine::kStrRefused));
    case CBE_LINK_LOST:
        return at(kPaneLink, S(spine::kStrLinkLost));
    case CBE_PORT_LOST:
        return at(kPaneLink, F(spine::kStrPortLost, e.text));
    case CBE_ANSWER_REFUSED:
        return at(kPaneLink, S(spine::kStrAnswerRefused));
    case CBE_NO_REPLY:
        // A missing reply to command 1 is not reported.
        if (e.cmd == 1)
            return {};
        if (e.cmd == CBC_PROBE)
            return at(kPaneLink, F(spine::kStrNoControllerAt, e.value));
        if (e.cmd == CBC_SEARCH_CANDIDATE)
            return at(kPaneLink, S(44014));
        return at(kPaneLink, e.text.isEmpty() ? S(spine::kStrNoReply) : F(spine::kStrNoReplyOn, e.text));
    case CBE_NO_LINK:
        return at(kPaneLink, S(spine::kStrNoLink));
    case CBE_BAD_IMAGE:
    case CBE_UNREADABLE_IMAGE:
        return at(kPaneLink, F(spine::badImageText(e.event), e.text));
    case CBE_SOCKET_FAILED:
        return at(kPaneLink, S(spine::kStrSocketFailed));
    case CBE_HOST_FAILED:
    {
        // The event text is split into a host and a port, which fill the two placeholders.
        const auto [host, port] = spine::hostAndPort(e.text);
        return at(kPaneLink, F(spine::kStrHostFailed, host, port));
    }
    default:
        return {};
    }
}

StatusText fileStatusText(const spine::CoreEvent& e)
{
    switch (e.event) {
    case kFileOpenFailed:
        if (e.cmd == CBC_PICTURE_FILE)
            return at(kPaneTransfer, F(spine::kStrUndrawableItem, e.text));
        // Without a path in the event there is nothing to name, so nothing is shown.
        return e.text.isEmpty() ? StatusText{} : at(kPaneTransfer, F(44500, e.text));
    case UFE_NOT_COMPILED:
        return at(kPaneTransfer, S(spine::kStrUsbNotCompiled));
    case kFileBadMagic:
        return at(kPaneTransfer, S(kStrNotAProgramList));
    case kFileNewer:
        return at(kPaneTransfer, S(kStrNewerVersion));
    case kFileTruncated:
        return at(kPaneTransfer, S(kStrIncomplete));
    case kFileLoaded:
        return e.cmd == CBC_LOAD_PL ? at(kPaneTransfer, S(44503)) : StatusText{};
    case kFileWritten:
        // Only these two commands report a written file. The same event from any other command
        // shows nothing.
        return e.cmd == 1 || e.cmd == CBC_SAVE_PL ? at(kPaneTransfer, S(44504)) : StatusText{};
    default:
        return {};
    }
}

bool beginsTransfer(const spine::CoreEvent& e)
{
    // These are the events that can open a job: its start, a failure while the link is being set
    // up, and the first progress report at value 0.
    switch (e.event) {
    case CBE_START:
    case CBE_OPEN_FAILED:
    case CBE_SOCKET_FAILED:
    case CBE_HOST_FAILED:
    case CBE_NO_LINK: return true;
    case CBE_PROGRESS: return e.value == 0;
    default: return false;
    }
}

bool sameJob(const PaneNews& shown, const PaneNews& incoming)
{
    // Both pieces of news must come from communication and carry the same transfer flag. Anything
    // that is not communication never counts as the same job.
    return shown.comm && incoming.comm && shown.transfer == incoming.transfer;
}

} // namespace shell
