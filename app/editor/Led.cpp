/*
 * Keeps a content picture at one pixel per LED and shows it enlarged through the dot renderer. The
 * enlarged picture either is kept as a retained display picture that is redrawn only on request,
 * or is rendered at each paint for just the exposed area into a shared scratch picture. Dot
 * geometry, thresholds and scroll origin decide how content LEDs map to client pixels. Content,
 * dot-size and threshold changes re-render the retained picture when there is one and ask Qt for a
 * repaint when redraw is set. Resize and dot-size changes roll back when the new display picture
 * cannot be made. CLedEx adds the bond to one node and a window-open flag.
 */
#include "app/editor/Led.h"

#include "core/api/Core.h"
#include "core/api/Nodes.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace editor {

namespace {
int g_defaultDot = 3;
// What the canvases paint goes through one picture, kept between paints:
// showing a scene paints many canvases, each a fresh picture of megabytes
// otherwise. Canvases paint on the interface thread only.
QImage g_paintArea;
}

void CLed::setDefaultDotSize(int dot)
{
    // Clamped to 1..3, so a request of 5 stores 3 and one of 0 stores 1. Canvases already built
    // keep their geometry; only later constructors read this value.
    g_defaultDot = std::clamp(dot, 1, 3);
}

int CLed::defaultDotSize()
{
    return g_defaultDot;
}

CLed::CLed(QWidget* parent)
    : QWidget(parent)
    , m_geometry(dotGeometry(g_defaultDot, g_defaultDot))
{
    // paintEvent fills every exposed pixel itself, so Qt need not erase the background before each
    // paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Starts with a 1x1 black content so every later path has a non-null content picture to size
    // from. m_retained is still false here, so rebuildDisplay only clears the display.
    m_content = QImage(1, 1, QImage::Format_RGB32);
    m_content.fill(0xFF000000u);
    rebuildDisplay();
}

void CLed::setRetainedDisplay(bool retained)
{
    m_retained = retained;
    rebuildDisplay();
}

bool CLed::rebuildDisplay()
{
    // Returns false only when the display picture cannot be allocated, leaving m_display as it was
    // so callers can restore the content or geometry it still matches. Without retention it drops
    // the picture and always succeeds.
    if (!m_retained) {
        m_display = QImage();
        return true;
    }
    const QSize s = displaySize(m_content.size(), m_geometry);
    QImage display(s, QImage::Format_RGB32);
    if (display.isNull())
        return false;
    display.fill(0xFF000000u);
    m_display = std::move(display);
    renderDots(m_content, m_display, m_content.rect(), 0, m_geometry, m_thresholds);
    return true;
}

CLed::Pictures CLed::releasePictures()
{
    // Moves both pictures out with the geometry and thresholds they were rendered for, so
    // resizeWith can check they still match; the canvas is left with a fresh 1x1 black content and
    // no display.
    Pictures p{std::exchange(m_content, QImage()), std::exchange(m_display, QImage()), m_geometry, m_thresholds};
    m_content = QImage(1, 1, QImage::Format_RGB32);
    m_content.fill(0xFF000000u);
    return p;
}

bool CLed::resizeWith(Pictures& kept)
{
    // Kept pictures are refused unless this canvas retains its display, the geometry and
    // thresholds are the same, and the kept display is exactly the size this geometry gives for
    // the kept content.
    if (!m_retained || kept.content.isNull() || kept.geometry != m_geometry || kept.thresholds != m_thresholds
        || kept.display.size() != displaySize(kept.content.size(), m_geometry))
        return false;
    // Already in memory: blacked out in place, no new pages to fault in.
    m_content = std::exchange(kept.content, QImage());
    m_display = std::exchange(kept.display, QImage());
    m_content.fill(0xFF000000u);
    m_display.fill(0xFF000000u);
    renderDots(m_content, m_display, m_content.rect(), 0, m_geometry, m_thresholds);
    return true;
}

QImage CLed::display() const
{
    if (m_retained)
        return m_display;
    // Without retention every call renders the whole display area into a new picture.
    return renderDisplayArea(m_content, QRect(QPoint(0, 0), GetDisplaySize()), m_geometry, m_thresholds);
}

void CLed::Draw(QPainter& p, const QRect& clip)
{
    // Adding the scroll origin turns client coordinates into display-picture coordinates, clamped
    // to the picture. Example: origin (30,0) and clip (0,0,100,50) read display pixels
    // (30,0,100,50), drawn back at client (0,0).
    const QRect src = clip.translated(m_origin).intersected(QRect(QPoint(0, 0), GetDisplaySize()));
    if (src.isEmpty())
        return;
    if (m_retained) {
        if (!m_display.isNull())
            p.drawImage(src.topLeft() - m_origin, m_display, src);
        return;
    }
    // Only the exposed rectangle is rendered, into the shared scratch picture with src.topLeft()
    // at its (0,0), hence the source rectangle drawn from the origin.
    if (renderDisplayAreaInto(m_content, src, m_geometry, m_thresholds, g_paintArea))
        p.drawImage(src.topLeft() - m_origin, g_paintArea, QRect(QPoint(0, 0), src.size()));
}

void CLed::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    // What lies past the picture (a canvas larger than its display) stays dark.
    p.fillRect(e->rect(), Qt::black);
    Draw(p, e->rect());
}

int CLed::Resize(int w, int h, bool redraw)
{
    // Sizes below 1 become 1, so a 0x0 node still gets a 1x1 picture.
    w = std::max(w, 1);
    h = std::max(h, 1);
    if (m_content.width() == w && m_content.height() == h)
        return 1;
    // No node has a picture larger than this; a damaged size must not claim gigabytes.
    if (std::int64_t(w) * h > MAX_PREVIEW_PIXELS)
        return 0;
    QImage content(w, h, QImage::Format_RGB32);
    if (content.isNull())
        return 0;
    content.fill(0xFF000000u);
    // The old content is kept until the new display picture exists; on failure it comes back, and
    // the retained display, untouched by the failed rebuild, still matches it.
    QImage oldContent = std::move(m_content);
    m_content = std::move(content);
    if (!rebuildDisplay()) {
        m_content = std::move(oldContent);
        return 0;
    }
    if (redraw)
        update();
    return 1;
}

int CLed::SetDotSize(int dotW, int dotH, bool redraw)
{
    const DotGeometry g = dotGeometry(dotW, dotH);
    // Compares the geometry dotGeometry derives, not the raw arguments.
    if (g.dotW == m_geometry.dotW && g.dotH == m_geometry.dotH)
        return 0;
    const DotGeometry old = m_geometry;
    m_geometry = g;
    if (!rebuildDisplay()) {
        m_geometry = old;
        return 0;
    }
    if (redraw)
        update();
    return 1;
}

void CLed::SetWorkMode(int workMode, bool redraw)
{
    SetThresholds(thresholdsForWorkMode(workMode), redraw);
}

void CLed::SetThresholds(const Thresholds& t, bool redraw)
{
    // Equal thresholds return early, so repeating the same work mode skips a full re-render.
    if (t == m_thresholds)
        return;
    m_thresholds = t;
    if (m_retained)
        renderDots(m_content, m_display, m_content.rect(), 0, m_geometry, m_thresholds);
    if (redraw)
        update();
}

void CLed::UpdateRect(const QRect& leds, int ring, bool redraw)
{
    if (m_retained)
        renderDots(m_content, m_display, leds, ring, m_geometry, m_thresholds);
    if (!redraw)
        return;
    // LED units become pixels through the dot size, widened by the left and top gaps. Example:
    // dots 3x3, leds (2,1,4,2), gapLeft 1, gapTop 1 give (6,3,13,7) before the scroll shift.
    const int dw = m_geometry.dotW, dh = m_geometry.dotH;
    const QRect r(leds.left() * dw, leds.top() * dh, leds.width() * dw + m_geometry.gapLeft,
                  leds.height() * dh + m_geometry.gapTop);
    const QRect shown = r.translated(-m_origin);
    if (ring <= 0) {
        update(shown);
        return;
    }
    // With ring > 0 only four edge bands ring dots deep are invalidated: top, bottom, left and
    // right strips.
    const int kw = ring * dw, kh = ring * dh;
    update(QRect(shown.left(), shown.top(), shown.width(), kh));
    update(QRect(shown.left(), shown.bottom() - kh + 1, shown.width(), kh));
    update(QRect(shown.left(), shown.top(), kw, shown.height()));
    update(QRect(shown.right() - kw + 1, shown.top(), kw, shown.height()));
}

void CLed::BlitToContent(const QImage& source, QPoint from, const QRect& dest, bool redraw)
{
    if (source.isNull() || dest.isEmpty())
        return;
    {
        // The painter is scoped so it ends before the blitted area is rendered. Source composition
        // copies the source pixels as they are instead of blending them over the old content.
        QPainter p(&m_content);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(dest.topLeft(), source, QRect(from, dest.size()));
    }
    UpdateRect(dest, 0, redraw);
}

void CLed::ClearContent(bool redraw)
{
    m_content.fill(0xFF000000u);
    if (m_retained)
        renderDots(m_content, m_display, m_content.rect(), 0, m_geometry, m_thresholds);
    if (redraw)
        update();
}

void CLed::ScrollTo(int x, int y)
{
    // LED coordinates become display pixels, and each axis is then clamped against the picture and
    // widget sizes. The widget shifts by old origin minus new and is repainted in full.
    QPoint target(x * m_geometry.dotW, y * m_geometry.dotH);
    const QSize shown = GetDisplaySize();
    target.setX(clampScrollAxis(target.x(), shown.width(), width(), m_geometry.dotW));
    target.setY(clampScrollAxis(target.y(), shown.height(), height(), m_geometry.dotH));
    if (target == m_origin)
        return;
    const QPoint delta = m_origin - target;
    m_origin = target;
    scroll(delta.x(), delta.y());
    update();
}

// ---- CLedEx ----

int workModeOf(const tagItemData* node)
{
    // A null node or one without a root ancestor gives -1, which callers read as leaving the work
    // mode alone.
    const tagItemData* screen = node ? AncestorAtLevel(const_cast<tagItemData*>(node), LEVEL_ROOT) : nullptr;
    return screen ? screen->Global.Type : -1;
}

CLedEx::CLedEx(CCore& core, QWidget* parent)
    : CLed(parent)
    , m_core(core)
{
}

int CLedEx::AttachItem(tagItemData* node)
{
    // Attaching while bound is refused, so callers detach first.
    if (m_item || !node)
        return 0;
    m_item = node;
    const int mode = workModeOf(node);
    if (mode >= 0)
        SetWorkMode(mode, false);
    RECT r;
    m_core.GetRect(node, &r);
    Resize(r.right - r.left, r.bottom - r.top, true);
    return 1;
}

tagItemData* CLedEx::DetachItem()
{
    tagItemData* node = m_item;
    m_item = nullptr;
    return node;
}

void CLedEx::closeWindow()
{
    // Unbinds through the virtual DetachItem so subclasses release what they tied to the node; the
    // widget is only hidden, not deleted.
    if (m_item)
        DetachItem();
    m_open = false;
    hide();
}

} // namespace editor
