// Copies of a screen for jobs and players (core/api/ScreenCopy.h).
#include "core/api/ScreenCopy.h"
#include "core/api/ItemRecord.h"
#include "core/model/DynFrame.h"
#include "core/model/ItemData.h"
#include "core/model/NodePictures.h"
#include "core/model/Tree.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

using namespace sorvane::model;

namespace {

// The screens of the copies alive, with the live screen each stands for.
std::mutex g_copiesLock;
std::unordered_map<const tagItemData*, std::uintptr_t>& copies()
{
    static std::unordered_map<const tagItemData*, std::uintptr_t> m;
    return m;
}

// One node with its values and owned parts (no "_copy" name, no repaint:
// not CopyNode), linked behind `after` under `parent`. Linked before
// anything that may fail is made, so freeing the copy's screen frees a
// half-made node too.
tagItemData* copyOne(const tagItemData& s, tagItemData* parent, tagItemData* after)
{
    auto* n = new tagItemData;
    n->Level = s.Level;
    n->Parent = parent;
    if (parent)
        LinkNode(n, after, parent);
    CopyNodeValues(s, *n);
    n->Revision = s.Revision;
    // The copy reaches no live screen; "send to every controller" stays.
    if (s.Level == LEVEL_ROOT && n->Global.TargetScreen != TARGET_SCREEN_NONE)
        n->Global.TargetScreen = nullptr;
    NodePictures::carry(&s, n);
    return n;
}

void copyChildren(const tagItemData& from, tagItemData* to)
{
    tagItemData* last = nullptr;
    for (const tagItemData* c = from.FirstChild; c; c = c->NextSibling) {
        last = copyOne(*c, to, last);
        copyChildren(*c, last);
    }
}

} // namespace

CScreenCopy::CScreenCopy(const tagItemData* screen)
{
    if (!screen || screen->Level != LEVEL_ROOT)
        return;
    tagItemData* made = nullptr;
    try {
        made = copyOne(*screen, nullptr, nullptr);
        copyChildren(*screen, made);
        const std::uintptr_t origin = OriginOf(screen);
        {
            const std::lock_guard lock(g_copiesLock);
            copies().emplace(made, origin);
        }
        m_source = screen;
        m_screen = made;
        m_origin = origin;
        m_revision = screen->Revision;
    } catch (...) {
        // Out of memory: no copy, and nothing half-made is left.
        DestroyNode(made);
    }
}

CScreenCopy::~CScreenCopy()
{
    if (!m_screen)
        return;
    {
        const std::lock_guard lock(g_copiesLock);
        copies().erase(m_screen);
    }
    DestroyNode(m_screen);
    // A large screen's copy is many pieces: give them back.
    ReturnFreedMemory();
}

tagItemData* CScreenCopy::NodeFor(const tagItemData* live) const
{
    if (!live || !m_screen)
        return nullptr;
    // The place of the node: its index among its siblings at each level.
    std::vector<int> path;
    const tagItemData* n = live;
    for (; n && n != m_source; n = n->Parent) {
        int i = 0;
        for (const tagItemData* p = n->PrevSibling; p; p = p->PrevSibling)
            ++i;
        path.push_back(i);
    }
    if (n != m_source)
        return nullptr;
    tagItemData* c = m_screen;
    for (auto it = path.rbegin(); it != path.rend() && c; ++it) {
        c = c->FirstChild;
        for (int i = 0; i < *it && c; ++i)
            c = c->NextSibling;
    }
    return c;
}

std::uintptr_t CScreenCopy::OriginOf(const tagItemData* screen)
{
    if (!screen)
        return 0;
    {
        const std::lock_guard lock(g_copiesLock);
        const auto it = copies().find(screen);
        if (it != copies().end())
            return it->second;
    }
    return reinterpret_cast<std::uintptr_t>(screen);
}

bool CScreenCopy::IsCopy(const tagItemData* node)
{
    const tagItemData* screen = GetScreenOf(node);
    if (!screen)
        return false;
    const std::lock_guard lock(g_copiesLock);
    return copies().count(screen) != 0;
}
