#include "app/dialogs/groups/BulkSend.h"

#include "app/dialogs/groups/GroupInfo.h"
#include "app/spine/CallQueue.h"
#include "core/api/Core.h"
#include "core/api/ScreenCopy.h"
#include "platform/LangPack.h"

#include <QEventLoop>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <memory>

namespace dialogs {
namespace {

constexpr unsigned kStrSent = 63440;        // %1 the screens' names
constexpr unsigned kStrFailed = 63441;
constexpr unsigned kStrCancelled = 63442;
constexpr unsigned kStrNotAllSent = 63443;
constexpr unsigned kStrCounts = 63444;      // %1 sent, %2 failed, %3 cancelled
constexpr unsigned kStrAllSent = 63445;     // %1 the number of screens

void note(BulkResult& r, tagItemData* screen, BulkOutcome outcome)
{
    switch (outcome) {
    case BulkOutcome::Sent: r.sentTo.append(screen); break;
    case BulkOutcome::Failed: r.failed.append(screen); break;
    case BulkOutcome::Cancelled: r.cancelled.append(screen); break;
    case BulkOutcome::NotRun: r.ending = true; break;
    }
}

// The next screen's compile, made as a job of its own while the link waits
// on the controller for the screen being sent (its pauses between blocks):
// that screen's send then takes what it kept instead of drawing it again.
// The job is given the screen's copy alone, taken here on the interface
// thread; it has its own cancel, and its end is posted back here, where it
// is awaited with the event loop running. The copy goes when it has ended.
class CompileAhead {
public:
    ~CompileAhead() { stop(); }
    void start(tagItemData* screen, const LinkSettings& link)
    {
        stop();
        m_copy = std::make_unique<CScreenCopy>(screen);
        if (!m_copy->ok()) {
            m_copy.reset();
            return;
        }
        m_stop = false;
        m_running = true;
        m_thread.reset(QThread::create([this, copy = m_copy->screen(), swap = link.SwapRedGreen != 0] {
            CCore::CompileAhead(copy, swap, &m_stop);
            m_ends.post([this] { ended(); });
        }));
        m_thread->start();
    }
    // Until the job has ended; the window keeps answering meanwhile.
    void await()
    {
        if (!m_running)
            return;
        QEventLoop loop;
        m_loop = &loop;
        // No click may start another send meanwhile.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        m_loop = nullptr;
    }
    // Its own cancel: what it made is not kept.
    void stop()
    {
        if (!m_running)
            return;
        m_stop = true;
        await();
    }

private:
    void ended()
    {
        // It posted this as its last step: the thread is ending.
        m_thread->wait();
        m_thread.reset();
        m_copy.reset();
        m_running = false;
        if (m_loop)
            m_loop->quit();
    }

    spine::CallQueue m_ends;
    std::unique_ptr<CScreenCopy> m_copy;
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_stop{false};
    bool m_running = false;
    QEventLoop* m_loop = nullptr;
};

QString names(const QList<tagItemData*>& screens)
{
    QStringList out;
    for (const tagItemData* s : screens)
        out.append(ScreenName(s));
    return out.join(platform::langString(48281));
}

} // namespace

QString BulkSummary(const BulkResult& r)
{
    QStringList lines;
    if (!r.failed.isEmpty() || !r.cancelled.isEmpty())
        lines.append(platform::langString(kStrNotAllSent));
    if (!r.sentTo.isEmpty())
        lines.append(platform::langString(kStrSent).arg(names(r.sentTo)));
    if (!r.failed.isEmpty())
        lines.append(platform::langString(kStrFailed).arg(names(r.failed)));
    if (!r.cancelled.isEmpty())
        lines.append(platform::langString(kStrCancelled).arg(names(r.cancelled)));
    return lines.join(u'\n');
}

QString BulkStatusLine(const BulkResult& r)
{
    const qsizetype all = r.sentTo.size() + r.failed.size() + r.cancelled.size();
    if (all == 0 || platform::langString(kStrCounts).isEmpty())
        return {};
    if (r.failed.isEmpty() && r.cancelled.isEmpty())
        return platform::langString(kStrAllSent).arg(all);
    return platform::langString(kStrCounts).arg(r.sentTo.size()).arg(r.failed.size()).arg(r.cancelled.size());
}

BulkResult RunBulkSend(CCore& core, const QList<tagItemData*>& screens, const QList<int>& ticked, int mode,
                       int source, const BulkTransfer& transfer)
{
    BulkResult r;
    if (mode == 0) {
        CompileAhead ahead;
        for (int i = 0; i < screens.size(); ++i) {
            if (!ticked.contains(i))
                continue;
            ahead.await();
            for (int j = i + 1; j < screens.size(); ++j)
                if (ticked.contains(j)) {
                    ahead.start(screens[j], core.GetSendLink(screens[j]));
                    break;
                }
            note(r, screens[i], transfer(screens[i], core.GetSendLink(screens[i])));
            // Each screen's compile goes with its send: twenty screens
            // kept would hold the memory the bulk send took.
            CCore::ForgetCompiled(screens[i]);
            r.sent = true;
            if (r.ending)
                break;   // no later transfer would run
        }
        ahead.stop();
        return r;
    }
    if (source < 0 || source >= screens.size()) {
        r.noSource = true;
        return r;
    }
    tagItemData* s = screens[source];
    for (int j = 0; j < screens.size(); ++j) {
        if (!ticked.contains(j))
            continue;
        tagItemData* c = screens[j];
        r.sent = true;
        if (c->Global.Width != s->Global.Width || c->Global.Height != s->Global.Height) {
            r.mismatch = c;
            CCore::ForgetCompiled(s);
            return r;
        }
        // Where C's own send goes; a C that sends through the source goes
        // over its own link, since that is what the source stands in for.
        tagItemData* through = c->Global.TargetScreen == s ? nullptr : c->Global.TargetScreen;
        note(r, c, transfer(s, core.GetSendLink(c, through)));
    }
    // The source's compile served every target; it goes with the last.
    CCore::ForgetCompiled(s);
    return r;
}

} // namespace dialogs
