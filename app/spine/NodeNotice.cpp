#include "app/spine/NodeNotice.h"

#include "core/api/Core.h"
#include "core/api/Nodes.h"
#include "core/api/OwnerThread.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <array>
#include <cstring>

namespace spine {

bool NodeNotices::onOwnThread() const
{
    if (QThread::currentThread() == thread())
        return true;
    // A worker's write is announced by whoever waited for the job, once it ended.
    qWarning("spine: a node notice asked for off the interface thread was refused");
    return false;
}

namespace {

tagItemData* screenOfNode(tagItemData* node)
{
    return node && node->Level <= LEVEL_PROGRAM ? AncestorAtLevel(node, LEVEL_ROOT) : nullptr;
}

} // namespace

template <class Call>
void NodeNotices::tellFollowers(tagItemData* screen, Call&& call)
{
    const auto found = screen ? m_followers.find(screen) : m_followers.end();
    if (found == m_followers.end())
        return;
    // Copied: a call may add or end followings, this screen's among them.
    const std::vector<Follower> followers = found->second;
    for (const Follower& f : followers) {
        const auto still = m_followed.find(f.who.data());
        if (f.who && still != m_followed.end() && still->second == screen)
            call(f.what);
    }
}

void NodeNotices::changed(tagItemData* node, NodeChanges what, const QObject* origin)
{
    if (node && what && onOwnThread()) {
        CCore::NoteWritten(node);
        emit nodeChanged(node, what, origin);
        tellFollowers(screenOfNode(node), [&](const ScreenFollower& f) {
            if (f.changed)
                f.changed(node, what, origin);
        });
    }
}

void NodeNotices::deleting(tagItemData* node)
{
    if (!node || !onOwnThread())
        return;
    emit nodeDeleting(node);
    tagItemData* screen = screenOfNode(node);
    tellFollowers(screen, [&](const ScreenFollower& f) {
        if (f.deleting)
            f.deleting(node);
    });
    // A screen at the same address later is another screen.
    if (screen && screen == node) {
        if (const auto found = m_followers.find(screen); found != m_followers.end()) {
            for (const Follower& f : found->second)
                if (const auto at = m_followed.find(f.who.data()); at != m_followed.end() && at->second == screen)
                    m_followed.erase(at);
            m_followers.erase(found);
        }
    }
}

void NodeNotices::follow(tagItemData* screen, QObject* follower, ScreenFollower what)
{
    if (!follower || !onOwnThread())
        return;
    unfollow(follower);
    if (!screen)
        return;
    std::vector<Follower>& list = m_followers[screen];
    // Entries of followers gone meanwhile are dropped here, so a list cannot grow without end.
    list.erase(std::remove_if(list.begin(), list.end(), [](const Follower& f) { return !f.who; }), list.end());
    list.push_back({follower, std::move(what)});
    m_followed[follower] = screen;
}

void NodeNotices::unfollow(QObject* follower)
{
    const auto at = m_followed.find(follower);
    if (at == m_followed.end())
        return;
    if (const auto found = m_followers.find(at->second); found != m_followers.end()) {
        std::vector<Follower>& list = found->second;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [follower](const Follower& f) { return !f.who || f.who.data() == follower; }),
                   list.end());
        if (list.empty())
            m_followers.erase(found);
    }
    m_followed.erase(at);
}

void NodeNotices::flushPendingEdits()
{
    if (onOwnThread())
        emit pendingEditsFlushed();
}

NodeNotices& notices()
{
    static NodeNotices* n = [] {
        auto* made = new NodeNotices;
        // Made on first use, perhaps before the application: it belongs to the
        // interface thread either way.
        if (QCoreApplication* app = QCoreApplication::instance())
            made->moveToThread(app->thread());
        return made;
    }();
    return *n;
}

// The write roads end here: a write made off the interface thread stops a
// debug or sanitizer build before it is told.
void announce(CCore& core, tagItemData* node, NodeChanges what, const QObject* origin)
{
    SORVANE_ASSERT_OWNER(core);
    // Also a write no other window shows (a stay time) is one to save.
    CCore::NoteWritten(node);
    if (!node || !what)
        return;
    if (what & NodeChange::Content)
        core.Paint(node);
    notices().changed(node, what, origin);
}

NodeChanges screenBlockChanges(const tagGlobalInfo& before, const tagGlobalInfo& after)
{
    NodeChanges c;
    if (before.Width != after.Width || before.Height != after.Height)
        c |= NodeChange::Geometry;
    if (before.Type != after.Type)
        c |= NodeChange::WorkMode;
    const bool sameLink = before.CommType == after.CommType && before.SerialPort == after.SerialPort
                       && before.BaudRate == after.BaudRate && before.AdapterIndex == after.AdapterIndex
                       && std::equal(std::begin(before.DstMAC), std::end(before.DstMAC), std::begin(after.DstMAC))
                       && before.HostKind == after.HostKind && before.HostPort == after.HostPort
                       && std::strncmp(before.Host, after.Host, sizeof before.Host) == 0
                       && before.TargetScreen == after.TargetScreen;
    if (!sameLink)
        c |= NodeChange::Link;
    // Every other field counts through the block's stored image.
    std::array<std::uint8_t, GLOBALINFO_SIZE> a{}, b{};
    WriteGlobalInfo(before, a.data());
    WriteGlobalInfo(after, b.data());
    if (a != b)
        c |= NodeChange::Hardware;
    return c;
}

void announceScreenBlock(CCore& core, tagItemData* screen, const tagGlobalInfo& before)
{
    SORVANE_ASSERT_OWNER(core);
    if (CCore::IsRoot(screen) != 1)
        return;
    const NodeChanges what = screenBlockChanges(before, screen->Global);
    if (what)
        CCore::NoteWritten(screen);
    if (what & NodeChange::Geometry) {
        // The block holds the new size already: each scene fits its sections to it.
        const int w = screen->Global.Width, h = screen->Global.Height;
        for (tagItemData* scene = screen->FirstChild; scene; scene = scene->NextSibling)
            core.ChangeItemRect(scene, 0, 0, w, h);
    }
    notices().changed(screen, what);
}

} // namespace spine
