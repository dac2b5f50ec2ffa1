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
#include <utility>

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

// The next screen's copy and compile, made while the screen before it is
// sent (its pauses between blocks), so that between one screen's last block
// and the next one's first there is little more than the hand-over: the
// next send takes the copy, and its compile finds what the job kept.
// The copy is taken on the interface thread once the transfer before it is
// under way, and so is the last screen's let go: neither stands between two
// transfers. The job is given the copy alone; it has its own cancel, and its
// end is posted back here, where it is awaited with the event loop running.
class SendAhead {
public:
    explicit SendAhead(CCore& core) : m_core(core) {}
    ~SendAhead()
    {
        stop();
        letGo();
    }
    // The copy made ahead for `screen`'s send, once its compile has ended;
    // none when none was made for it (the send then copies it itself).
    std::shared_ptr<const CScreenCopy> take(tagItemData* screen)
    {
        if (m_next != screen)
            stop();   // a start the event loop did not reach in time
        else
            await();
        m_next = nullptr;
        return std::exchange(m_made, nullptr);
    }
    // Once the transfer about to run is under way (its modal run turns the
    // event loop): the copy of `screen` is made and its compile started,
    // and the screen sent before, with its copy, is let go.
    void startSoon(tagItemData* screen)
    {
        stop();
        m_next = screen;
        m_soon.post([this, screen] {
            if (m_next == screen && !m_made)
                start(screen);
            letGo();
        });
    }
    // What a transfer ended with: its screen's compile and copy, let go with
    // the next transfer under way.
    void spent(tagItemData* screen, std::shared_ptr<const CScreenCopy> copy)
    {
        letGo();
        m_spentScreen = screen;
        m_spentCopy = std::move(copy);
    }
    // Its own cancel: what it made is not kept.
    void stop()
    {
        if (m_running) {
            m_stop = true;
            await();
        }
        if (m_made || m_next) {
            // Made for a send that does not come.
            if (m_next)
                CCore::ForgetCompiled(m_next);
            m_made.reset();
            m_next = nullptr;
        }
    }

private:
    void start(tagItemData* screen)
    {
        auto copy = std::make_shared<CScreenCopy>(screen);
        if (!copy->ok())
            return;
        m_made = copy;
        m_stop = false;
        m_running = true;
        m_thread.reset(QThread::create([this, copy, swap = m_core.GetSendLink(screen).SwapRedGreen != 0] {
            CCore::CompileAhead(copy->screen(), swap, &m_stop);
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
    void ended()
    {
        // It posted this as its last step: the thread is ending.
        m_thread->wait();
        m_thread.reset();
        m_running = false;
        // Stopped: what it made is not used.
        if (m_stop)
            m_made.reset();
        if (m_loop)
            m_loop->quit();
    }
    void letGo()
    {
        // Each screen's compile goes with its send: twenty screens kept
        // would hold the memory the bulk send took.
        if (m_spentScreen)
            CCore::ForgetCompiled(std::exchange(m_spentScreen, nullptr));
        m_spentCopy.reset();
    }

    CCore& m_core;
    spine::CallQueue m_ends;
    spine::CallQueue m_soon;
    tagItemData* m_next = nullptr;   // the screen whose copy is (to be) made ahead
    std::shared_ptr<const CScreenCopy> m_made;
    tagItemData* m_spentScreen = nullptr;
    std::shared_ptr<const CScreenCopy> m_spentCopy;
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
        SendAhead ahead(core);
        for (int i = 0; i < screens.size(); ++i) {
            if (!ticked.contains(i))
                continue;
            spine::TaskRequest send =
                spine::TaskRequest::send(screens[i], core.GetSendLink(screens[i]), ahead.take(screens[i]));
            for (int j = i + 1; j < screens.size(); ++j)
                if (ticked.contains(j)) {
                    ahead.startSoon(screens[j]);
                    break;
                }
            note(r, screens[i], transfer(send));
            ahead.spent(screens[i], std::move(send.copy));
            r.sent = true;
            if (r.ending)
                break;   // no later transfer would run
        }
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
        note(r, c, transfer(spine::TaskRequest::send(s, core.GetSendLink(c, through))));
    }
    // The source's compile served every target; it goes with the last.
    CCore::ForgetCompiled(s);
    return r;
}

} // namespace dialogs
