/*
 * Drives the canvas of one screen node. It paints the selected scene's background picture into its
 * own content and shows the scene's sections on a fixed pool of section canvases built once as
 * children. A hash maps each shown section, and the screen itself, to the canvas showing it;
 * sectionCanvas trusts an entry only while that canvas is open and still bound to that section.
 * After AttachItem follows the screen, spine notices about its nodes are routed to layout, content
 * or work-mode updates. SelectItem ties these together: it closes the old scene's windows, opens
 * the new ones and moves the selected section's highlight.
 */
#include "app/editor/ScreenLed.h"

#include "app/spine/Messages.h"
#include "app/editor/FramePort.h"
#include "app/editor/EditorStrings.h"

#include "core/api/Core.h"
#include "core/api/Nodes.h"

#include <QPainter>

namespace editor {

// ---- node helpers ----

tagItemData* screenOf(const tagItemData* node)
{
    // Levels past LEVEL_PROGRAM give null rather than a screen.
    return node && node->Level <= LEVEL_PROGRAM ? AncestorAtLevel(const_cast<tagItemData*>(node), LEVEL_ROOT)
                                                : nullptr;
}

tagItemData* sceneOf(const tagItemData* node)
{
    return node && node->Level >= LEVEL_SCENE && node->Level <= LEVEL_PROGRAM
               ? AncestorAtLevel(const_cast<tagItemData*>(node), LEVEL_SCENE)
               : nullptr;
}

tagItemData* sectionOf(const tagItemData* node)
{
    // Only a section or a program maps to a section; a scene or the screen gives null, which
    // callers use to tell section-level selections apart.
    return node && (node->Level == LEVEL_SECTION || node->Level == LEVEL_PROGRAM)
               ? AncestorAtLevel(const_cast<tagItemData*>(node), LEVEL_SECTION)
               : nullptr;
}

bool isGlobalScene(const tagItemData* node)
{
    return node && node->Level == LEVEL_SCENE && node->Scene.TypeCode == IT_GLOBALSCENE;
}

tagItemData* globalSceneOf(const tagItemData* node)
{
    tagItemData* screen = screenOf(node);
    // Only the screen's first child is examined, so a global scene in any other place is not
    // found.
    tagItemData* first = screen ? screen->FirstChild : nullptr;
    return isGlobalScene(first) ? first : nullptr;
}

QRect nodeRect(CCore& core, tagItemData* node)
{
    RECT r;
    // When the core cannot give the rectangle, GetNodeRect provides it. RECT right and bottom are
    // exclusive, so width is right minus left.
    if (!node || !core.GetRect(node, &r))
        r = GetNodeRect(node);
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

QRect nodeClientRect(CCore& core, tagItemData* node)
{
    RECT r;
    if (!node || !core.GetClientRect(node, &r))
        r = GetNodeClientRect(node);
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// ---- the screen canvas ----

CScreenLed::CScreenLed(CCore& core, FramePort* port, QWidget* parent)
    : CLedEx(core, parent)
    , m_port(port)
{
    // Every pool canvas is made up front as a child of this canvas and reused afterwards; Qt
    // parentage owns them.
    for (auto& c : m_pool)
        c = new CSectionLed(core, *this, this);
    m_map.reserve(1024);
}

CScreenLed::~CScreenLed()
{
    // Stops the spine from delivering notices to a canvas being destroyed.
    spine::notices().unfollow(this);
}

void CScreenLed::OnNodeChanged(tagItemData* node, spine::NodeChanges what)
{
    using spine::NodeChange;
    // Change bits are tested one by one, so a single notice can apply the work mode, re-lay and
    // refresh content, in that order.
    if (!ownsNode(node))
        return;
    if (what & NodeChange::WorkMode)
        ApplyWorkMode();
    // A screen's new size or programs, a section's new rectangle.
    if (what & (NodeChange::Geometry | NodeChange::Programs))
        UpdateItemRect(node);
    if (what & NodeChange::Content)
        RefreshItem(node);
}

void CScreenLed::OnNodeDeleting(tagItemData* node)
{
    // Deleting the bound screen detaches everything. Any other node of the screen is taken off the
    // canvases, and the thumbnail is pointed at the screen again.
    if (!m_item || !node)
        return;
    if (node == m_item) {
        DetachItem();
        return;
    }
    if (!ownsNode(node))
        return;
    RemoveItem(node);
    announceThumbnail(m_item);
}

bool CScreenLed::ownsNode(const tagItemData* node) const
{
    // False while unbound, so every entry point that checks it does nothing before AttachItem.
    return m_item && node && screenOf(node) == m_item;
}

int CScreenLed::openSectionCount() const
{
    int n = 0;
    for (CSectionLed* c : m_pool)
        n += c->isWindowOpen() ? 1 : 0;
    return n;
}

CSectionLed* CScreenLed::sectionCanvas(tagItemData* section) const
{
    auto* c = static_cast<CSectionLed*>(m_map.value(section));
    // The map entry alone is not trusted: it may be the screen itself, a closed canvas, or a
    // canvas now bound to another section.
    return c && c != static_cast<const CLedEx*>(this) && c->isWindowOpen() && c->boundItem() == section ? c : nullptr;
}

int CScreenLed::AttachItem(tagItemData* screen)
{
    // Only a root node can be attached; the base class also refuses when already bound.
    if (!screen || screen->Level != LEVEL_ROOT)
        return 0;
    if (!CLedEx::AttachItem(screen))
        return 0;
    setWindowOpen(true);
    // The map starts over with the screen mapped to itself, which the section lookups screen out.
    m_map.clear();
    m_map.insert(screen, this);
    // The notices of this screen's nodes, no other's.
    spine::notices().follow(screen, this,
                            {[this](tagItemData* node, spine::NodeChanges what, const QObject* origin) {
                                 // A change the canvas made itself (a section dragged) it shows already.
                                 if (origin != this)
                                     OnNodeChanged(node, what);
                             },
                             [this](tagItemData* node) { OnNodeDeleting(node); }});
    // Takes the screen's size, relays the parent and places any open sections.
    UpdateItemRect(screen);
    return 1;
}

tagItemData* CScreenLed::DetachItem()
{
    // Every pool canvas is closed and unbound and the notices are dropped before the screen itself
    // is unbound.
    for (CSectionLed* c : m_pool) {
        if (tagItemData* s = c->boundItem())
            removeSection(s);
        c->DetachItem();
    }
    m_map.remove(m_item);
    m_sel = nullptr;
    spine::notices().unfollow(this);
    return CLedEx::DetachItem();
}

int CScreenLed::Resize(int w, int h, bool redraw)
{
    // The thumbnail follows only a successful resize, taking w and h as passed.
    const int r = CLed::Resize(w, h, redraw);
    if (r && m_port && m_port->thumbnailShown())
        m_port->resizeThumbnail(w, h);
    return r;
}

void CScreenLed::placeSection(CSectionLed* canvas, tagItemData* section)
{
    // The section canvas takes the section's size in LEDs without a repaint, then is positioned
    // from the same rectangle.
    const QRect r = nodeRect(m_core, section);
    canvas->Resize(r.width(), r.height(), false);
    canvas->PlaceWindow(r);
}

int CScreenLed::showSection(tagItemData* section)
{
    // Nothing to do when a window is already open for this section. A mapped canvas is reused only
    // if it is a pool canvas that is free or bound to this section. Otherwise the first pool
    // canvas neither bound nor open is taken, and 0 is returned when there is none.
    if (sectionCanvas(section))
        return 1;
    CSectionLed* canvas = static_cast<CSectionLed*>(m_map.value(section));
    if (canvas == static_cast<CLedEx*>(this) || (canvas && canvas->boundItem() && canvas->boundItem() != section))
        canvas = nullptr;
    if (!canvas) {
        for (CSectionLed* c : m_pool) {
            if (!c->boundItem() && !c->isWindowOpen()) {
                canvas = c;
                break;
            }
        }
    }
    if (!canvas)
        return 0;
    m_map.insert(section, canvas);
    // Detaching first lets AttachItem, which refuses while bound, succeed. The screen's dot size
    // is copied before attaching, and raise puts the new window on top.
    canvas->DetachItem();
    canvas->SetDotSize(dotWidth(), dotHeight(), false);
    canvas->setWindowOpen(true);
    canvas->AttachItem(section);
    placeSection(canvas, section);
    canvas->raise();
    canvas->show();
    return 1;
}

int CScreenLed::ShowItem(tagItemData* node)
{
    if (!ownsNode(node))
        return 0;
    if (node->Level == LEVEL_SCENE) {
        // Every section child is tried even after a refusal; one notice then reports the pool size
        // and the number refused.
        int refused = 0;
        for (tagItemData* s = node->FirstChild; s; s = s->NextSibling) {
            if (s->Level == LEVEL_SECTION && !showSection(s))
                ++refused;
        }
        if (refused && m_port)
            m_port->notice(editorString(kStrNoSectionWindow).arg(kPoolSize).arg(refused));
        return refused ? 0 : 1;
    }
    tagItemData* section = sectionOf(node);
    if (!section)
        return 0;
    if (showSection(section))
        return 1;
    if (m_port)
        m_port->notice(editorString(kStrNoSectionWindow).arg(kPoolSize).arg(1));
    return 0;
}

void CScreenLed::removeSection(tagItemData* section)
{
    // The screen's own entry is never removed here. The window closes only if the canvas still
    // shows this section; a canvas already reused elsewhere stays open, but the entry goes either
    // way.
    auto it = m_map.find(section);
    if (it == m_map.end() || it.value() == static_cast<CLedEx*>(this))
        return;
    auto* canvas = static_cast<CSectionLed*>(it.value());
    m_map.erase(it);
    if (canvas->boundItem() == section)
        canvas->closeWindow();
}

int CScreenLed::RemoveItem(tagItemData* node)
{
    if (!ownsNode(node))
        return 0;
    switch (node->Level) {
    case LEVEL_SCENE:
        // Each section window of the scene closes. If the selection lay in that scene it is
        // cleared and the background is repainted from no selection.
        for (tagItemData* s = node->FirstChild; s; s = s->NextSibling)
            removeSection(s);
        if (m_sel && sceneOf(m_sel) == node) {
            m_sel = nullptr;
            paintBackground();
        }
        break;
    case LEVEL_SECTION:
        removeSection(node);
        if (m_sel && sectionOf(m_sel) == node)
            m_sel = nullptr;
        break;
    case LEVEL_PROGRAM: {
        // The section switches to the previous sibling, else the next, else null. A removed
        // selected program hands the selection to that neighbour, or to its section.
        tagItemData* neighbour = node->PrevSibling ? node->PrevSibling : node->NextSibling;
        tagItemData* section = sectionOf(node);
        if (CSectionLed* c = sectionCanvas(section); c && c->currentItem() == node)
            c->SetItem(neighbour, true);
        if (m_sel == node)
            m_sel = neighbour ? neighbour : section;
        break;
    }
    default:
        break;
    }
    return 1;
}

int CScreenLed::UpdateItemRect(tagItemData* node)
{
    if (!ownsNode(node))
        return 0;
    if (node->Level == LEVEL_ROOT) {
        // A screen change resizes from the node's own Width and Height, asks the parent to
        // relayout and re-places every open section window. Levels other than root and section
        // return 0 without OnItemChanged.
        Resize(node->Global.Width, node->Global.Height, false);
        spine::ViewRelayout::send(parentWidget());
        for (CSectionLed* c : m_pool) {
            if (c->boundItem() && c->isWindowOpen())
                placeSection(c, c->boundItem());
        }
    } else if (node->Level == LEVEL_SECTION) {
        CSectionLed* c = sectionCanvas(node);
        if (c)
            placeSection(c, node);
    } else {
        return 0;
    }
    OnItemChanged(node);
    return 1;
}

int CScreenLed::RefreshItem(tagItemData* node)
{
    if (!ownsNode(node))
        return 0;
    if (node->Level == LEVEL_ROOT || node->Level == LEVEL_SCENE) {
        // Open section windows are re-placed from their current rectangles before the change is
        // shown.
        for (CSectionLed* c : m_pool) {
            if (c->boundItem() && c->isWindowOpen())
                placeSection(c, c->boundItem());
        }
    }
    OnItemChanged(node);
    return 1;
}

void CScreenLed::paintBackground()
{
    // Example: content 64x32, scene rect (0,0,64,32) and a 64x32 picture clear nothing. A 60x32
    // picture, or a rect (0,0,48,32), clears first, so nothing of the old content stays outside
    // the blit.
    tagItemData* scene = m_sel ? sceneOf(m_sel) : nullptr;
    const QImage picture = GetNodePicture(scene);
    const QRect r = picture.isNull() ? QRect() : nodeRect(m_core, scene);
    // A scene picture that covers the whole content leaves nothing to clear.
    if (!r.contains(QRect(QPoint(0, 0), contentSize())) || picture.width() < r.width() || picture.height() < r.height())
        ClearContent(false);
    if (!r.isEmpty())
        BlitToContent(picture, {0, 0}, r, false);
    update();
}

void CScreenLed::OnItemChanged(tagItemData* node)
{
    if (!ownsNode(node))
        return;
    // A root change repaints the background only when something other than the screen is selected.
    // A scene change repaints when it is the selected scene or the global one. Lower levels redraw
    // their open section window.
    switch (node->Level) {
    case LEVEL_ROOT:
        if (m_sel && m_sel != node)
            paintBackground();
        break;
    case LEVEL_SCENE:
        if (m_sel && (sceneOf(m_sel) == node || isGlobalScene(node)))
            paintBackground();
        break;
    default:
        if (CSectionLed* c = sectionCanvas(sectionOf(node)))
            c->redrawContent(true);
        break;
    }
    announceThumbnail(node);
}

tagItemData* CScreenLed::SelectItem(tagItemData* node, bool redraw)
{
    tagItemData* previous = m_sel;
    if (node && !ownsNode(node))
        return previous;
    // shownScene is the previous selection's non-global scene, whose windows are open. globalShown
    // holds whenever something below the screen was selected, since that opened the global scene's
    // windows.
    tagItemData* shownScene = previous && previous->Level != LEVEL_ROOT && !isGlobalScene(sceneOf(previous))
                                  ? sceneOf(previous)
                                  : nullptr;
    tagItemData* global = globalSceneOf(m_item);
    const bool globalShown = previous && previous->Level != LEVEL_ROOT;

    // Null or the screen: both scenes' windows close and the content clears. m_sel takes node, so
    // selecting the screen stores the screen.
    if (!node || node->Level == LEVEL_ROOT) {
        if (global)
            RemoveItem(global);
        if (shownScene)
            RemoveItem(shownScene);
        ClearContent(redraw);
        m_sel = node;
        return previous;
    }

    tagItemData* prevSection = sectionOf(previous);
    tagItemData* section = sectionOf(node);
    tagItemData* scene = sceneOf(node);
    // The old section loses its highlight only when the section changes.
    if (prevSection && prevSection != section) {
        if (CSectionLed* c = sectionCanvas(prevSection))
            c->SetSelected(false, true);
    }
    if (shownScene && shownScene != scene)
        RemoveItem(shownScene);
    // Within the global scene, once its windows are up, only the node's own section needs showing.
    if (isGlobalScene(scene)) {
        ShowItem(globalShown ? node : scene);
    } else {
        // The global scene's sections open before the target scene's, so newly opened target
        // windows are raised above them.
        if (global && !globalShown)
            ShowItem(global);
        ShowItem(shownScene == scene ? node : scene);
    }
    const bool sectionChanged = section != prevSection;
    // A program is shown in its section; the repaint is skipped only when the section changed and
    // redraw is false.
    if (node->Level == LEVEL_PROGRAM) {
        if (CSectionLed* c = sectionCanvas(section))
            c->SetItem(node, !sectionChanged || redraw);
    }
    if (sectionChanged && section) {
        if (CSectionLed* c = sectionCanvas(section))
            c->SetSelected(true, redraw);
    }
    m_sel = node;
    // A new scene goes through OnItemChanged, which repaints the background and announces the
    // thumbnail; otherwise only the thumbnail is re-announced.
    if (scene != shownScene)
        OnItemChanged(scene);
    else
        announceThumbnail(node);
    return previous;
}

void CScreenLed::ClearSections()
{
    // Closes each bound pool canvas through its map entry and drops the selection.
    m_sel = nullptr;
    for (CSectionLed* c : m_pool) {
        if (tagItemData* s = c->boundItem())
            removeSection(s);
    }
}

int CScreenLed::SetDotSize(int dotW, int dotH)
{
    // The origin is saved in display pixels and divided by the old dot size to get LEDs, which
    // ScrollTo scales by the new one. Example: origin (60,30) at dot 3 is LED (20,10), and at dot
    // 2 the origin becomes (40,20).
    const QPoint oldOrigin = scrollOrigin();
    const int oldW = dotWidth(), oldH = dotHeight();
    if (!CLed::SetDotSize(dotW, dotH, true))
        return 0;
    ScrollTo(oldOrigin.x() / oldW, oldOrigin.y() / oldH);
    // Pool canvases take the new scale whether open or not, so a window opened later matches.
    for (CSectionLed* c : m_pool) {
        c->SetDotSize(dotWidth(), dotHeight(), false);
        if (c->isWindowOpen() && c->boundItem())
            c->PlaceWindow(nodeRect(m_core, c->boundItem()));
    }
    return 1;
}

void CScreenLed::ApplyWorkMode()
{
    // Thresholds go to the screen and every pool canvas without repaints, then all of them repaint
    // once.
    const int mode = workModeOf(m_item);
    if (mode < 0)
        return;
    SetWorkMode(mode, false);
    for (CSectionLed* c : m_pool)
        c->SetWorkMode(mode, false);
    update();
    for (CSectionLed* c : m_pool)
        c->update();
}

CSectionLed* CScreenLed::selectedSectionCanvas() const
{
    return m_sel ? sectionCanvas(sectionOf(m_sel)) : nullptr;
}

void CScreenLed::updateSectionWindows()
{
    for (CSectionLed* c : m_pool)
        if (c->isWindowOpen())
            c->update();
}

int CScreenLed::NextPage()
{
    CSectionLed* c = selectedSectionCanvas();
    return c ? c->NextPage() : -1;
}

int CScreenLed::PrevPage()
{
    CSectionLed* c = selectedSectionCanvas();
    return c ? c->PrevPage() : -1;
}

int CScreenLed::NextItem()
{
    CSectionLed* c = selectedSectionCanvas();
    // -1 when there is no selected section window, or, for item steps, when it has no current
    // item.
    return c && c->currentItem() ? c->NextItem() : -1;
}

int CScreenLed::PrevItem()
{
    CSectionLed* c = selectedSectionCanvas();
    return c && c->currentItem() ? c->PrevItem() : -1;
}

bool CScreenLed::paintContentTo(QPainter& p)
{
    // The screen content goes first, and each open section canvas paints over it.
    p.drawImage(0, 0, m_content);
    // children() keeps the stacking order, bottom first.
    for (QObject* o : children()) {
        auto* c = qobject_cast<CSectionLed*>(o);
        if (c && c->isWindowOpen())
            c->paintContentTo(p);
    }
    return true;
}

void CScreenLed::announceThumbnail(tagItemData* node)
{
    // Screen and scene nodes point the thumbnail at this canvas; lower nodes point it at their
    // open section window. Nothing is posted when neither applies.
    if (!m_port || !m_port->thumbnailShown())
        return;
    QWidget* source = nullptr;
    if (node && (node->Level == LEVEL_ROOT || node->Level == LEVEL_SCENE))
        source = this;
    else if (CSectionLed* c = sectionCanvas(sectionOf(node)))
        source = c;
    if (source)
        spine::ThumbSetSource::post(m_port->thumbnailReceiver(), source);
}

bool CScreenLed::event(QEvent* e)
{
    // Each dispatch returns true only for its own kind of event; everything else goes to the base
    // class.
    if (spine::NodeSelect::dispatch(e, [this](tagItemData* node) {
            SelectItem(node, true);
            return 1;
        }))
        return true;
    if (spine::CanvasPaintTo::dispatch(e, [this](QPainter* p) { return p && paintContentTo(*p); }))
        return true;
    return CLedEx::event(e);
}

} // namespace editor
