/*
 * Decides, apart from the task dialog's widgets, what each task kind sends on the link handle and
 * which text it starts with, runs a read-hardware pass through caller-given hooks, and turns
 * relayed core events into dialog changes. ReportFrom copies what an event carries into a
 * CommReport; ProgressFor then reads that report, together with the cancel and link state, into a
 * ProgressAction. All texts come from the language pack, and setStatus drops empty ones, so a
 * missing pack entry leaves the current status untouched. The adapter-description helpers borrow
 * the core's adapter list and hand it back before returning.
 */
#include "app/dialogs/task/TaskProgress.h"

#include "app/spine/ProgressStrings.h"

#include "core/api/Records.h"
#include "core/api/Callbacks.h"
#include "core/api/Core.h"
#include "core/api/Nodes.h"
#include "platform/CodePage.h"
#include "platform/LangPack.h"

#include <algorithm>
#include <cstring>
#include <vector>
#include <string_view>

namespace dialogs {
namespace {

constexpr unsigned kSending = 44020;
// Not "Upgrade request accepted.": nothing has been accepted when it starts.
constexpr unsigned kUpgrading = 44011;
constexpr unsigned kSearching = 44021;
constexpr unsigned kReadingHardware = 44031;
constexpr unsigned kDeviceError = 57357;
constexpr unsigned kSerialSilent = 48167;
constexpr unsigned kAdapterSilent = 48168;
constexpr unsigned kUnknownAdapter = 48169;
constexpr unsigned kNetworkSilent = 48273;
constexpr int kMaxWide = 260;

// At most `limit` bytes are read (strnlen), so a buffer with no terminator stays bounded; the
// bytes are decoded with the system ANSI code page, and a null text gives an empty string.
QString copyNarrow(const char* text, std::size_t limit)
{
    if (!text)
        return {};
    const std::size_t n = strnlen(text, limit);
    return QString::fromStdU16String(platform::decodeBytes(std::string_view(text, n), platform::ansiCodePage()));
}

// The text a command shows when its transfer reached exactly 100 %.
unsigned completionText(unsigned cmd)
{
    // Any other command gives 0, which ProgressFor takes as "leave the status as it is".
    switch (cmd) {
    case 0: return 44018;
    case 1: return 44000;
    case 16: return 44001;
    case 18: return 44002;
    case 19: return 44003;
    case 20: return 44013;
    case 24: return 44024;
    default: return 0;
    }
}

// An empty text leaves `status` unset, which keeps ProgressAction::status non-empty, so a missing
// pack string changes nothing on the dialog.
void setStatus(ProgressAction& a, const QString& text)
{
    if (!text.isEmpty())
        a.status = text;
}

void setStatus(ProgressAction& a, unsigned id)
{
    setStatus(a, platform::langString(id));
}

// Formats a pack text; an empty pack text stays empty (and changes nothing).
QString format(unsigned id, const QString& a)
{
    const QString t = platform::langString(id);
    return t.isEmpty() ? t : t.arg(a);
}

QString format(unsigned id, const QString& a, const QString& b)
{
    const QString t = platform::langString(id);
    return t.isEmpty() ? t : t.arg(a, b);
}

// The candidate's form picks the text: 0 shows port name and baud rate, 1 the adapter description
// or the unknown-adapter text when it is not listed, 2 the network port; any other form leaves the
// status alone.
void candidateText(ProgressAction& a, const CommReport& r)
{
    switch (r.form) {
    case 0:
        setStatus(a, format(kSerialSilent, r.portName, QString::number(r.baudRate)));
        break;
    case 1:
        setStatus(a, format(kAdapterSilent, r.adapterDescription ? *r.adapterDescription
                                                                  : platform::langString(kUnknownAdapter)));
        break;
    case 2:
        setStatus(a, format(kNetworkSilent, QString::number(r.networkPort)));
        break;
    default:
        break;
    }
}

} // namespace

unsigned StartTextId(int kind)
{
    // Kinds not listed, the reads among them, return 0 and keep whatever text the dialog already
    // shows.
    switch (kind) {
    case TASK_SEND_PROGRAMS: return kSending;
    case TASK_UPGRADE:
    case TASK_UPGRADE_IMAGE: return kUpgrading;
    case TASK_FIND_SCREEN:
    case TASK_SEARCH: return kSearching;
    case TASK_ADJUST_TIME:
    case TASK_DISPLAY_ON:
    case TASK_DISPLAY_OFF: return kSending;
    default: return 0;
    }
}

unsigned ReadStepTextId()
{
    return kReadingHardware;
}

// Example: total 3 and read(1) returns nullopt: step(0..2,3) and three reads still happen, then
// step(3,3), and the result is 0. A cancel seen before a read, or after the last one, returns -1
// without the final step. With total 0 only step(0,0) runs and the result is 1.
int ReadHardwarePass(int total, int pauseMs, const ReadPassHooks& hooks)
{
    const auto cancelled = [&] { return hooks.cancelled && hooks.cancelled(); };
    bool failed = false;
    for (int i = 0; i < total && !cancelled(); ++i) {
        if (hooks.step)
            hooks.step(i, total);
        // A missing read hook counts as a failed read, as does any negative code.
        const std::optional<int> rc = hooks.read ? hooks.read(i) : std::nullopt;
        if (!rc || *rc < 0)
            failed = true;
        // The pause also follows the last screen, and it is skipped once a cancel is seen, so a
        // cancelled pass never waits.
        if (hooks.pause && !cancelled())
            hooks.pause(pauseMs);
    }
    if (cancelled())
        return -1;
    if (hooks.step)
        hooks.step(total, total);
    return failed ? 0 : 1;
}

std::optional<int> RunTaskCall(spine::ControllerLink& handle, const TaskRequest& request)
{
    // Both are null for a node that is not a screen; each case below then returns 0 instead of
    // calling the handle, and the unlisted kinds return nullopt, meaning no call was made.
    const LinkSettings* link = request.link();
    const ScreenValues* values = request.values();
    switch (request.kind) {
    // A node that is not a screen has no values and sends nothing.
    case TASK_SEND_PROGRAMS:
        return link ? handle.SendPrograms(*link) : 0;
    case TASK_UPGRADE:
        return values ? handle.SendUpgrade(values->block, values->link) : 0;
    case TASK_UPGRADE_IMAGE:
        return values ? handle.SendUpgrade2(values->block, values->link) : 0;
    case TASK_ADJUST_TIME:
        return link ? handle.SendAdjustTime(*link) : 0;
    case TASK_DISPLAY_ON:
    case TASK_DISPLAY_OFF: {
        // The two display kinds share one call and differ only in this flag: 1 for on, 0 for off.
        const unsigned on = request.kind == TASK_DISPLAY_ON ? 1 : 0;
        return link ? handle.SendSwitch(on, *link) : 0;
    }
    default:
        return std::nullopt;
    }
}

bool NothingToSend(CCore& core, const TaskRequest& request)
{
    // True only for a programs send on a node whose IsRoot is exactly 1 and whose valid-child
    // count is 0; the caller can then treat the core's answer of 1 as having sent nothing.
    return request.kind == TASK_SEND_PROGRAMS && request.screen && CCore::IsRoot(request.screen) == 1
        && core.GetValidChildNum(request.screen) == 0;
}

CommReport ReportFrom(const spine::CoreEvent& e, const CCore* core)
{
    CommReport r;
    r.cmd = e.cmd;
    r.event = e.event;
    // A candidate event returns from this branch whatever it carries, so it never fills `text` or
    // `number`, and hasCandidate is set only when both conditions hold.
    if (e.cmd == CBC_SEARCH_CANDIDATE) {
        // Only a candidate that did not answer is shown.
        if (e.event != CBE_NO_REPLY || !e.candidate)
            return r;
        const spine::CandidateCopy& c = *e.candidate;
        r.hasCandidate = true;
        r.form = c.form;
        r.portName = c.portName.left(kMaxWide);
        r.baudRate = c.baudRate;
        // The description is looked up only for form 1 with a core; a null device id passes
        // nullptr, which yields none and later the unknown-adapter text.
        if (c.form == 1 && core)
            r.adapterDescription = FindAdapterDescription(*core, c.deviceId.isNull() ? nullptr : c.deviceId.constData());
        r.networkPort = c.port;
        return r;
    }
    // An event either names something (text, cut to 260 characters) or carries a value, which is
    // kept as a plain number.
    if (spine::reportNamesSomething(e.cmd, e.event))
        r.text = e.text.left(kMaxWide);
    else
        r.number = e.value;
    return r;
}

ProgressAction ProgressFor(const CommReport& r, bool cancelled, bool linkShown)
{
    ProgressAction a;
    // Commands 2, 3 and 4 reset the bar on every report; the reset is applied before any bar value
    // from the same report.
    if (r.cmd == 2 || r.cmd == 3 || r.cmd == 4)
        a.resetBar = true;
    // A search pass may wait seconds for its first answer (the network's
    // does): it can be cancelled from its start.
    if ((r.cmd == CBC_SEARCH_CANDIDATE || r.cmd == CBC_PROBE) && r.event == CBE_SEARCH_PHASE && !cancelled
        && !linkShown)
        a.link = ProgressAction::Link::Show;
    // Candidate reports end here whatever their event, so the event switch below never sees them.
    if (r.cmd == CBC_SEARCH_CANDIDATE) {
        if (r.event == CBE_NO_REPLY && r.hasCandidate)
            candidateText(a, r);
        return a;
    }
    switch (r.event) {
    case CBE_START:
        if (r.cmd >= 1 && r.cmd <= 4)
            setStatus(a, kSending);
        else if (r.cmd == CBC_UPGRADE_STREAM)
            setStatus(a, spine::kStrFirmwareSending);
        break;
    case CBE_OPEN_FAILED:
        setStatus(a, format(spine::openFailedText(r.cmd), r.text));
        break;
    case CBE_PROGRESS: {
        // Example: 150 gives bar 100 and hides the link but sets no completion text, because that
        // needs exactly 100; 100 gives bar 100, hides the link and sets the command's completion
        // text if it has one; 40 gives bar 40 and shows the link unless the job was cancelled, the
        // command is the upgrade stream or the link already shows.
        const std::uintptr_t percent = r.number;
        a.bar = percent > 100 ? 100 : static_cast<int>(percent);
        if (percent >= 100)
            a.link = ProgressAction::Link::Hide;
        else if (!cancelled && r.cmd != CBC_UPGRADE_STREAM && !linkShown)
            a.link = ProgressAction::Link::Show;
        if (percent == 100)
            if (const unsigned id = completionText(r.cmd))
                setStatus(a, id);
        break;
    }
    case CBE_RETRY:
        setStatus(a, format(spine::kStrRetry, QString::number(r.number)));
        break;
    case CBE_RESEND_FAILED:
        setStatus(a, spine::kStrResendFailed);
        break;
    case CBE_REFUSED:
        setStatus(a, spine::kStrRefused);
        break;
    case CBE_LINK_LOST:
        setStatus(a, spine::kStrLinkLost);
        break;
    case CBE_PORT_LOST:
        setStatus(a, format(spine::kStrPortLost, r.text));
        break;
    case CBE_ANSWER_REFUSED:
        setStatus(a, spine::kStrAnswerRefused);
        break;
    case CBE_NO_REPLY:
        // The program data, the last block sent, says so too: nothing after
        // it would replace "Sending..." on a dialog that stays open.
        if (r.cmd == CBC_PROBE)
            setStatus(a, format(spine::kStrNoControllerAt, QString::number(r.number)));
        else
            setStatus(a, r.text.isEmpty() ? platform::langString(spine::kStrNoReply) : format(spine::kStrNoReplyOn, r.text));
        break;
    case CBE_NO_LINK:
        setStatus(a, spine::kStrNoLink);
        break;
    case CBE_BAD_IMAGE:
    case CBE_UNREADABLE_IMAGE:
        setStatus(a, format(spine::badImageText(r.event), r.text));
        break;
    case CBE_DEVICE_ERROR:
        setStatus(a, kDeviceError);
        break;
    case CBE_SOCKET_FAILED:
        setStatus(a, spine::kStrSocketFailed);
        break;
    case CBE_HOST_FAILED:
    {
        // The text is split into host and port, which fill the two placeholders of the failure
        // text.
        const auto [host, port] = spine::hostAndPort(r.text);
        setStatus(a, format(spine::kStrHostFailed, host, port));
        break;
    }
    default:
        break;
    }
    return a;
}

// A null name returns none without touching the adapter list. Names are compared over at most the
// whole field, and both fields are copied into zero-filled buffers one byte longer, so a field
// that fills its array still ends terminated before it is decoded.
std::optional<QString> FindAdapterDescription(const CCore& core, const char* deviceName)
{
    if (!deviceName)
        return std::nullopt;
    CUniqueArray<pcapdevinfo>* list = core.GetAdapterList();
    if (!list)
        return std::nullopt;
    std::optional<QString> found;
    for (const pcapdevinfo& d : list->items()) {
        if (strncmp(d.name, deviceName, sizeof d.name) == 0) {
            char name[sizeof d.name + 1] = {};
            char description[sizeof d.description + 1] = {};
            std::memcpy(name, d.name, sizeof d.name);
            std::memcpy(description, d.description, sizeof d.description);
            found = AnsiToWideOrDefault(description, name);
            break;
        }
    }
    // Released whether or not a match was found; the early return above has no list to release.
    CCore::ReleaseAdapterList(list);
    return found;
}

QString GetAdapterDescription(const CCore& core, const char* deviceName)
{
    if (std::optional<QString> d = FindAdapterDescription(core, deviceName))
        return *d;
    return platform::langString(kUnknownAdapter);
}

QString AnsiToWideOrDefault(const char* text, const char* fallback)
{
    // A null or empty text falls back to the name; copyNarrow reads up to 4096 bytes and the
    // result is then cut to 260 characters.
    const char* from = text && *text ? text : fallback;
    return copyNarrow(from, 4096).left(kMaxWide);
}

} // namespace dialogs
