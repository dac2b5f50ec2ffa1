// Navigation, copying and moving of nodes, and CCore's tree exports.
#include "core/model/Tree.h"
#include "core/api/OwnerThread.h"
#include "core/model/NodePictures.h"
#include "core/api/Core.h"
#include "core/model/Geometry.h"
#include "core/model/Guard.h"

#include <vector>

using namespace sorvane::model;

namespace {

// Null-safe, so chains such as firstChild(firstChild(x)) stop at the first missing level and yield
// null instead of dereferencing it.
tagItemData* firstChild(const tagItemData* node) { return node ? node->FirstChild : nullptr; }

// The type code a node is created with.
std::uint16_t creationCode(const tagItemData* node)
{
    // A section's type code is its WndKind. Every level other than root, scene and section is read
    // through the Item block.
    switch (node->Level) {
    case LEVEL_ROOT: return node->Global.TypeCode;
    case LEVEL_SCENE: return node->Scene.TypeCode;
    case LEVEL_SECTION: return node->Section.WndKind;
    default: return node->Item.TypeCode;
    }
}

// Fills in the parent from "after" when only that is given; a node given
// neither goes under `root` (the core's, for a screen).
tagItemData* parentFor(tagItemData* parent, tagItemData* after, tagItemData* root = nullptr)
{
    // An explicit parent wins; otherwise the parent of `after`; otherwise `root`, which may itself
    // be null. For example, AddItem(IT_SCREEN, name, null, null) ends up under m_root, while any
    // other type given neither yields null.
    tagItemData* given = parent ? parent : after ? after->Parent : nullptr;
    return given ? given : root;
}

} // namespace

namespace sorvane::model {

// Gives the target frame the source's header values and a copy of each element, in order.
void CopyFrame(const DynFrame* source, DynFrame* target)
{
    // If either frame is null, nothing is done. Each element is created behind the previous copy,
    // so the source order is kept. If CreateFrameElement returns null, copying stops and the
    // target keeps only the elements copied so far.
    if (!source || !target)
        return;
    target->Version = source->Version;
    target->Size = source->Size;
    target->Width = source->Width;
    target->CornerStyle = source->CornerStyle;
    target->DefaultIndex = source->DefaultIndex;
    target->Raw = source->Raw;
    DynFrameElement* last = nullptr;
    for (const DynFrameElement* e = source->First; e; e = e->Next) {
        DynFrameElement* c = CreateFrameElement(e->Type, e->Name, target, last);
        if (!c)
            break;
        c->Version = e->Version;
        c->Motion = e->Motion;
        c->Speed = e->Speed;
        c->Duration = e->Duration;
        c->Period = e->Period;
        c->MarginLeft = e->MarginLeft;
        c->MarginTop = e->MarginTop;
        c->MarginRight = e->MarginRight;
        c->MarginBottom = e->MarginBottom;
        c->Raw = e->Raw;
        SetFrameElementData(c, e->Data());
        last = c;
    }
}

tagItemData* GetScreenOf(const tagItemData* node)
{
    // Levels above LEVEL_PROGRAM have no screen. Otherwise the loop takes one Parent step for each
    // level between the node's and LEVEL_ROOT, giving null if a parent is missing. A node at or
    // below LEVEL_ROOT is returned unchanged.
    if (!node || node->Level > LEVEL_PROGRAM)
        return nullptr;
    const tagItemData* n = node;
    for (std::uint32_t l = node->Level; l > LEVEL_ROOT && n; --l)
        n = n->Parent;
    return const_cast<tagItemData*>(n);
}

tagItemData* GetSceneOf(const tagItemData* node)
{
    if (!node)
        return nullptr;
    switch (node->Level) {
    // From a screen, the first scene is the answer. From an item, it is the grandparent; null if
    // the item has no parent.
    case LEVEL_ROOT: return node->FirstChild;
    case LEVEL_SCENE: return const_cast<tagItemData*>(node);
    case LEVEL_SECTION: return node->Parent;
    case LEVEL_PROGRAM: return node->Parent ? node->Parent->Parent : nullptr;
    default: return nullptr;
    }
}

tagItemData* GetSectionOf(const tagItemData* node)
{
    if (!node)
        return nullptr;
    switch (node->Level) {
    // firstChild absorbs a screen with no scenes, so this returns null rather than faulting.
    case LEVEL_ROOT: return firstChild(node->FirstChild);
    case LEVEL_SCENE: return node->FirstChild;
    case LEVEL_SECTION: return const_cast<tagItemData*>(node);
    case LEVEL_PROGRAM: return node->Parent;
    default: return nullptr;
    }
}

tagItemData* GetItemOf(const tagItemData* node)
{
    if (!node)
        return nullptr;
    switch (node->Level) {
    case LEVEL_ROOT: return firstChild(firstChild(node->FirstChild));
    case LEVEL_SCENE: return firstChild(node->FirstChild);
    case LEVEL_SECTION: return node->FirstChild;
    case LEVEL_PROGRAM: return const_cast<tagItemData*>(node);
    default: return nullptr;
    }
}

tagItemData* GetFirstSceneOf(const tagItemData* node) { return firstChild(GetScreenOf(node)); }

bool IsGlobalSceneNode(const tagItemData* node)
{
    return node && node->Level == LEVEL_SCENE && node->Scene.TypeCode == IT_GLOBALSCENE;
}

// Only the screen's first scene can count as its global scene. If that scene is of another type,
// there is none.
tagItemData* GetGlobalSceneOf(const tagItemData* node)
{
    tagItemData* first = GetFirstSceneOf(node);
    return IsGlobalSceneNode(first) ? first : nullptr;
}

std::uint16_t CountChildren(const tagItemData* node)
{
    std::uint16_t n = 0;
    for (const tagItemData* c = firstChild(node); c; c = c->NextSibling)
        ++n;
    return n;
}

// Each level counts differently. A section counts all its items. A scene counts only sections
// holding at least one item. A screen counts only scenes with such a section. For example, a scene
// whose sections hold 2 and 0 items gives 1.
std::uint16_t CountValidChildren(const tagItemData* node)
{
    if (!node)
        return 0;
    switch (node->Level) {
    case LEVEL_SECTION:
        return CountChildren(node);
    case LEVEL_ROOT:
    case LEVEL_SCENE: {
        std::uint16_t n = 0;
        for (const tagItemData* c = node->FirstChild; c; c = c->NextSibling)
            if (CountValidChildren(c) != 0)
                ++n;
        return n;
    }
    default:
        return 0;
    }
}

// The walk is pre-order: each node is visited before its children. The next sibling is saved
// before recursing, so a routine that unlinks the node it is given does not cut the walk short.
void ForEachNode(tagItemData* node, const std::function<void(tagItemData*)>& routine)
{
    if (!node)
        return;
    routine(node);
    for (tagItemData* c = node->FirstChild; c;) {
        tagItemData* next = c->NextSibling;
        ForEachNode(c, routine);
        c = next;
    }
}

// A node counts as inside its own subtree. Copy and move use this to refuse putting a node under
// itself or under one of its own descendants.
bool IsInSubtree(const tagItemData* node, const tagItemData* root)
{
    for (const tagItemData* n = node; n; n = n->Parent)
        if (n == root)
            return true;
    return false;
}

// Only the sibling links are cleared. Parent is left as it was, so callers that relink must set
// it. The parent's FirstChild is advanced only when the node has no previous sibling.
void UnlinkNode(tagItemData* node)
{
    if (!node)
        return;
    if (node->NextSibling)
        node->NextSibling->PrevSibling = node->PrevSibling;
    if (node->PrevSibling)
        node->PrevSibling->NextSibling = node->NextSibling;
    else if (node->Parent && node->Parent->FirstChild == node)
        node->Parent->FirstChild = node->NextSibling;
    node->PrevSibling = node->NextSibling = nullptr;
}

namespace {

// A border of its own with the source's values and elements, or none.
void copyBorder(const DynFrame* from, tagItemData& to)
{
    // With no source border, the target's own frame is destroyed. Otherwise the target gets a
    // frame of its own, and the source's values are copied into it, so no frame is shared.
    if (!from) {
        DestroyFrame(&to);
        return;
    }
    CreateFrame(&to);
    CopyFrame(from, *FrameSlotOf(&to));
}

} // namespace

// Copies the level, header and level-specific values. Tree links, Revision and the picture are not
// copied. Global is copied at every level, whatever the node's level.
void CopyNodeValues(const tagItemData& from, tagItemData& to)
{
    to.Level = from.Level;
    to.RecordVersion = from.RecordVersion;
    to.RecordSize = from.RecordSize;
    to.KeptWord44 = from.KeptWord44;
    to.KeptWord48 = from.KeptWord48;
    std::copy(std::begin(from.Name), std::end(from.Name), std::begin(to.Name));
    to.PlayTime = from.PlayTime;
    to.InEffect = from.InEffect;
    to.InSpeed = from.InSpeed;
    to.BlockSize = from.BlockSize;
    to.Global = from.Global;
    to.Raw = from.Raw;
    switch (from.Level) {
    case LEVEL_SCENE: {
        const SceneBlock& a = from.Scene;
        SceneBlock& b = to.Scene;
        b.TypeCode = a.TypeCode;
        b.PicturePresent = a.PicturePresent;
        b.PictureMode = a.PictureMode;
        b.DisplayOption = a.DisplayOption;
        b.OwnedBlock = a.OwnedBlock;
        std::copy(std::begin(a.PicturePath), std::end(a.PicturePath), std::begin(b.PicturePath));
        b.Schedule = a.Schedule;
        b.ScheduleDate = a.ScheduleDate;
        b.ScheduleWeekdays = a.ScheduleWeekdays;
        b.StartTime = a.StartTime;
        b.EndTime = a.EndTime;
        b.Raw = a.Raw;
        // The border goes through copyBorder before FrameSize is set, so the target ends up with
        // the source's frame, or with none.
        copyBorder(a.Frame, to);
        b.FrameSize = a.FrameSize;
        break;
    }
    case LEVEL_SECTION: {
        const SectionBlock& a = from.Section;
        SectionBlock& b = to.Section;
        b.WndKind = a.WndKind;
        b.RectX = a.RectX;
        b.RectY = a.RectY;
        b.RectW = a.RectW;
        b.RectH = a.RectH;
        b.Raw = a.Raw;
        copyBorder(a.Frame, to);
        b.FrameSize = a.FrameSize;
        break;
    }
    case LEVEL_PROGRAM: {
        const ItemBlock& a = from.Item;
        ItemBlock& b = to.Item;
        b.TypeCode = a.TypeCode;
        b.TypeRecordSize = a.TypeRecordSize;
        b.ContentW = a.ContentW;
        b.ContentH = a.ContentH;
        b.OutEffect = a.OutEffect;
        b.OutSpeed = a.OutSpeed;
        b.Raw = a.Raw;
        // The record with its text or memory file, by value: nothing owned
        // becomes shared.
        if (!a.TypeRecord) {
            delete std::exchange(b.TypeRecord, nullptr);
        } else if (b.TypeRecord && b.TypeRecord->type() == a.TypeRecord->type()) {
            *b.TypeRecord = *a.TypeRecord;
        } else {
            auto* record = new ItemRecord(*a.TypeRecord);
            delete std::exchange(b.TypeRecord, record);
        }
        break;
    }
    default:
        break;
    }
}

// The copy is created linked behind `after`, with an empty name and no painting. If copying values
// throws, the half-made node is unlinked and destroyed, and the exception is passed on. Only a
// finished copy is renamed, resized and painted. For example, "Clock" becomes "Clock_copy".
tagItemData* CopyNode(tagItemData* parent, const tagItemData* source, tagItemData* after)
{
    if (!source || !parent || source->Level > LEVEL_PROGRAM)
        return nullptr;
    tagItemData* copy = CreateNodeUnpainted(after, creationCode(source), u"", parent);
    if (!copy)
        return nullptr;
    try {
        CopyNodeValues(*source, *copy);
    } catch (...) {
        UnlinkNode(copy);
        DestroyNode(copy);
        throw;
    }
    std::u16string name(source->Name);
    name += u"_copy";
    SetNodeName(copy, name.c_str());
    ResizeNodeBitmap(copy);
    PaintNode(copy);
    return copy;
}

// Refusing a parent inside the source keeps the walk from meeting its own fresh copies. Each
// child's copy goes behind the last one that succeeded, so a child that fails is skipped and the
// rest keep their order.
tagItemData* CopyBranchRecursive(const tagItemData* source, tagItemData* parent, tagItemData* after)
{
    if (!source || !parent || IsInSubtree(parent, source))
        return nullptr;
    tagItemData* copy = CopyNode(parent, source, after);
    if (!copy)
        return nullptr;
    tagItemData* previous = nullptr;
    for (const tagItemData* c = source->FirstChild; c; c = c->NextSibling)
        if (tagItemData* child = CopyBranchRecursive(c, copy, previous))
            previous = child;
    return copy;
}

bool MoveNode(tagItemData* node, tagItemData* after, tagItemData* parent)
{
    // All checks happen before anything is unlinked. `after` must already be a child of `parent`.
    // The node may not be `after` itself, and may not be moved under its own branch. A refused
    // move leaves the tree unchanged.
    if (!node || !parent || after == node || (after && after->Parent != parent) || IsInSubtree(parent, node))
        return false;
    UnlinkNode(node);
    // Parent is set by hand because UnlinkNode keeps the old one.
    node->Parent = parent;
    LinkNode(node, after, parent);
    // After the move, a section passes its own rectangle to ChangeRectRecursive.
    if (node->Level == LEVEL_SECTION)
        ChangeRectRecursive(node, node->Section.RectX, node->Section.RectY, node->Section.RectW, node->Section.RectH);
    return true;
}

} // namespace sorvane::model

// ---- CCore exports ----

namespace {
// The node behind which a new one is linked: behind "after", or at the head.
tagItemData* slotAfter(tagItemData* parent, tagItemData* after)
{
    // The node that currently follows `after`, or the parent's first child. A creation links its
    // node into exactly this slot.
    return after ? after->NextSibling : parent ? parent->FirstChild : nullptr;
}

// A creation that failed half way has linked its node (with what it made
// so far) where `before` stood: take it out again.
tagItemData* dropHalfMade(tagItemData* parent, tagItemData* after, tagItemData* before)
{
    // If the node in the slot now differs from the one recorded beforehand, the failed make linked
    // it there, and it is removed. The null return becomes the failed call's result.
    tagItemData* made = slotAfter(parent, after);
    if (made && made != before) {
        UnlinkNode(made);
        DestroyNode(made);
    }
    return nullptr;
}

// Links what `make` makes behind `after` in `parent`; a make that fails half
// way leaves the tree as it was.
template <class Make>
tagItemData* makeGuarded(tagItemData* parent, tagItemData* after, Make make)
{
    // `before` must be read before `make` runs. The screen's revision is raised even when the make
    // then fails.
    tagItemData* const before = slotAfter(parent, after);
    CCore::NoteWritten(parent);
    return GuardedCall(make, [&] { return dropHalfMade(parent, after, before); });
}
} // namespace

tagItemData* CCore::AddItem(unsigned short type, const char16_t* name, tagItemData* parent, tagItemData* after)
{
    SORVANE_ASSERT_OWNER(*this);
    // Only a new screen falls back to the core's root when neither parent nor after is given.
    parent = parentFor(parent, after, type == IT_SCREEN ? m_root : nullptr);
    return makeGuarded(parent, after, [&] { return CreateNode(after, type, name, parent); });
}

int CCore::DeleteItem(tagItemData*& node)
{
    SORVANE_ASSERT_OWNER(*this);
    // The core's own root stays: deleting it would leave the core without a tree.
    if (!node || node == m_root)
        return 0;
    // The parent's screen is noted before unlinking.
    NoteWritten(node->Parent);
    UnlinkNode(node);
    // Targets are cleared while the branch is still alive, so its screens can be found and
    // compared by address before the memory is freed and possibly reused.
    ForgetTargets(node);
    // A trim walks the whole heap: worth it for a screen or scene of many
    // pieces or pictures, not for each of many small screens closed in a row.
    constexpr int kManyNodes = 64;
    constexpr std::int64_t kManyBytes = std::int64_t(1) << 20;
    // A header always trims. A screen or scene trims if it has at least 64 nodes, or if destroying
    // it lowers the held picture bytes by at least 1 MiB. Sections and items never trim.
    bool large = node->Level == LEVEL_HEADER;
    const bool big = large || node->Level <= LEVEL_SCENE;
    if (big && !large) {
        int nodes = 0;
        ForEachNode(node, [&nodes](tagItemData*) { ++nodes; });
        large = nodes >= kManyNodes;
    }
    // bytesHeld is read before destruction, so the difference below is what releasing the branch's
    // pictures freed.
    const std::int64_t pictures = big ? NodePictures::bytesHeld() : 0;
    DestroyNode(node);
    if (large || (big && pictures - NodePictures::bytesHeld() >= kManyBytes))
        ReturnFreedMemory();
    return 1;
}

void CCore::ClearPrograms(tagItemData* node)
{
    SORVANE_ASSERT_OWNER(*this);
    if (!node)
        return;
    NoteWritten(node);
    // Every child of the node is removed, whatever its level. Unlinking first advances FirstChild,
    // so the loop ends once it is null. Memory is always given back afterwards.
    while (tagItemData* child = node->FirstChild) {
        UnlinkNode(child);
        ForgetTargets(child);
        DestroyNode(child);
    }
    node->FirstChild = nullptr;
    ReturnFreedMemory();
}

void CCore::ForgetTargets(const tagItemData* removed)
{
    // Screens that sent through a removed screen use their own link again,
    // also when a new screen later takes the same address.
    if (!m_root || !removed)
        return;
    // The screens inside the removed branch are collected first. This includes the branch itself
    // when it is a screen.
    std::vector<const tagItemData*> gone;
    ForEachNode(const_cast<tagItemData*>(removed), [&gone](tagItemData* n) {
        if (n->Level == LEVEL_ROOT)
            gone.push_back(n);
    });
    // Only the direct children of the core's root are checked. Each screen whose target is gone
    // gets its own link back, and its revision is raised.
    for (tagItemData* s = m_root->FirstChild; s; s = s->NextSibling)
        for (const tagItemData* g : gone)
            if (s->Global.TargetScreen == g) {
                s->Global.TargetScreen = nullptr;
                NoteWritten(s);
            }
}

tagItemData* CCore::CopyItem(tagItemData* source, tagItemData* parent, tagItemData* after)
{
    SORVANE_ASSERT_OWNER(*this);
    // Only a screen being copied falls back to the core's root.
    parent = parentFor(parent, after, source && source->Level == LEVEL_ROOT ? m_root : nullptr);
    return makeGuarded(parent, after, [&] { return CopyNode(parent, source, after); });
}

tagItemData* CCore::CopyBranch(tagItemData* source, tagItemData* parent, tagItemData* after)
{
    SORVANE_ASSERT_OWNER(*this);
    parent = parentFor(parent, after, source && source->Level == LEVEL_ROOT ? m_root : nullptr);
    return makeGuarded(parent, after, [&] { return CopyBranchRecursive(source, parent, after); });
}

int CCore::ModifyItemPos(tagItemData* node, tagItemData* parent, tagItemData* after)
{
    SORVANE_ASSERT_OWNER(*this);
    parent = parentFor(parent, after, node && node->Level == LEVEL_ROOT ? m_root : nullptr);
    // Both screens, the one it leaves and the one it joins.
    if (node)
        NoteWritten(node->Parent);
    NoteWritten(parent);
    return MoveNode(node, after, parent) ? 1 : 0;
}

int CCore::ChangeItemName(tagItemData* node, const char16_t* name)
{
    SORVANE_ASSERT_OWNER(*this);
    if (!node)
        return 0;
    SetNodeName(node, name);
    NoteWritten(node);
    return 1;
}

// Counting starts at zero: n = 0 is the first screen. Going past the last screen gives null.
tagItemData* CCore::GetScreen(unsigned n)
{
    tagItemData* s = firstChild(m_root);
    for (; s && n > 0; --n)
        s = s->NextSibling;
    return s;
}

unsigned short CCore::GetChildNum(tagItemData* node) { return CountChildren(node); }
unsigned short CCore::GetValidChildNum(tagItemData* node) { return CountValidChildren(node); }
tagItemData* CCore::GetCurRoot(tagItemData* node) { return GetScreenOf(node); }
tagItemData* CCore::GetCurScene(tagItemData* node) { return GetSceneOf(node); }
tagItemData* CCore::GetCurSection(tagItemData* node) { return GetSectionOf(node); }
tagItemData* CCore::GetCurProgram(tagItemData* node) { return GetItemOf(node); }
tagItemData* CCore::GetGlobalScene(tagItemData* node) { return GetGlobalSceneOf(node); }

// Like the other Is* exports, this gives -1 for a null node and 1 or 0 otherwise.
int CCore::IsRoot(tagItemData* node) { return node ? (node->Level == LEVEL_ROOT ? 1 : 0) : -1; }

// Every write through these exports raises the owning screen's Revision. CScreenCopy records that
// value when it is made, so a copy can be compared with its live screen later.
void CCore::NoteWritten(tagItemData* node)
{
    if (tagItemData* screen = AncestorAtLevel(node, LEVEL_ROOT))
        ++screen->Revision;
}
int CCore::IsSection(tagItemData* node) { return node ? (node->Level == LEVEL_SECTION ? 1 : 0) : -1; }
int CCore::IsProgram(tagItemData* node) { return node ? (node->Level == LEVEL_PROGRAM ? 1 : 0) : -1; }
int CCore::IsGlobalScene(tagItemData* node) { return node ? (IsGlobalSceneNode(node) ? 1 : 0) : -1; }
