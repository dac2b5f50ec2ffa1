/*
 * Implements the preview players, each driven by messages on its own loop. CPlayElement runs a
 * per-item state machine: loopStarted calls BeginItem and posts PlayBegin, PlayBegin calls
 * BeginPhase and arms the timer, each timer fire posts PlayTick to draw one step, and after the
 * last step a stay timer leads to PlayDone. PlayDone moves on to the exit phase, the next page,
 * the next item or the first item again, and otherwise reports to the controller with the
 * attachment's generation. CPlayBorder cycles a frame's elements, and CPlayProgram plays a
 * section's items or a scene's background and owns a border player. CPlayControl fills section
 * players from the global scene and the current scene, counts their finished notices and advances
 * scenes. Every drawing step writes the canvas back buffer under the canvas mutex.
 */
#include "app/preview/Players.h"

#include "app/preview/PreviewCanvas.h"
#include "app/preview/RandomSource.h"
#include "core/api/Core.h"
#include "core/api/Nodes.h"
#include "core/api/TextCartoon.h"

#include <QPainter>
#include <QRegion>

#include <algorithm>

namespace preview {
namespace {

// Shared by all players, so each Attach gets a generation no other attachment holds; it is
// pre-incremented, so the first generation is 1 and 0 is left for a detached player.
std::atomic<std::uint32_t> g_generation{0};

// RECT edges are exclusive on the right and bottom: left 10, right 30 gives width 20.
QRect toQRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// An empty QRect when the core cannot give the node's rectangle, so callers' intersections and
// regions come out empty.
QRect nodeRect(CCore& core, tagItemData* node)
{
    RECT r;
    return core.GetRect(node, &r) ? toQRect(r) : QRect();
}

QRect nodeClientRect(CCore& core, tagItemData* node)
{
    RECT r;
    return core.GetClientRect(node, &r) ? toQRect(r) : QRect();
}

// Only scene and section nodes carry a frame; any other level gives null, which makes
// CPlayBorder::Attach fail.
DynFrame* frameOf(tagItemData* node)
{
    if (!node)
        return nullptr;
    if (node->Level == LEVEL_SCENE)
        return node->Scene.Frame;
    if (node->Level == LEVEL_SECTION)
        return node->Section.Frame;
    return nullptr;
}

// The size of an item's picture: its content, at least its client area.
QSize pictureSizeOf(const QImage& picture, const tagItemData* item, const QRect& client)
{
    // Without a picture the content size is used, capped at 4096 and never below the client size:
    // client 128 wide with ContentW 500 gives 500, and ContentW 10000 gives 4096.
    if (!picture.isNull())
        return picture.size();
    return {std::max<int>(client.width(), static_cast<int>(std::min<std::uint32_t>(item->Item.ContentW, 4096))),
            std::max<int>(client.height(), static_cast<int>(std::min<std::uint32_t>(item->Item.ContentH, 4096)))};
}

// Copies `src` (whose origin sits at `srcOrigin` in back-buffer coordinates)
// into the back buffer through `clip`.
void copyThrough(QImage& back, const QImage& src, QPoint srcOrigin, const QRegion& clip)
{
    // A null source copies nothing and leaves the back buffer as it was.
    if (src.isNull())
        return;
    for (const QRect& r : clip) {
        // Each clip rectangle is cut to both images: the back buffer, and the source moved to its
        // place in back-buffer coordinates. A rectangle outside either gives an empty d, and the
        // row loop then does not run.
        const QRect d = r.intersected(back.rect()).intersected(src.rect().translated(srcOrigin));
        for (int y = d.top(); y <= d.bottom(); ++y) {
            // Rows are read and written as 32-bit pixels, so both images are taken to be 32-bit
            // formats. Shifting the row pointer by -srcOrigin.x lets back-buffer x index the
            // source: with origin (10,20), back row 25 reads source row 5, and back x 12 reads
            // source x 2.
            const QRgb* s = reinterpret_cast<const QRgb*>(src.constScanLine(y - srcOrigin.y())) - srcOrigin.x();
            QRgb* o = reinterpret_cast<QRgb*>(back.scanLine(y));
            std::copy(s + d.left(), s + d.right() + 1, o + d.left());
        }
    }
}

// The rectangles of the sections of a scene.
QRegion sectionsOf(CCore& core, tagItemData* scene)
{
    // A null scene (for example no global scene) gives an empty region, so nothing is subtracted.
    QRegion region;
    if (!scene)
        return region;
    for (tagItemData* s = scene->FirstChild; s; s = s->NextSibling)
        region += nodeRect(core, s);
    return region;
}

std::uint32_t recordU32(const tagItemData* item, records::U32 field)
{
    // 0 for an item without a type record, which the callers read as "not stored".
    return item->Item.TypeRecord ? item->Item.TypeRecord->get(field) : 0;
}

// Bounds the delay table index in DrawEntryStep.
constexpr std::size_t kGifMaxDelays = records::picture::Delays.Count;

} // namespace

// ---- timer ----
void CMultimediaTimer::Arm(unsigned delay, bool oneShot)
{
    // The delay is stored even when the timer is already armed, but only an idle timer is started.
    // Callers therefore Kill before Arm to apply a new delay, and Rearm uses the latest one.
    m_delay = EffectiveDelay(delay);
    if (!m_idle)
        return;
    m_loop.setTimer(m_delay, !oneShot);
    m_idle = false;
    m_rearm = false;
    m_periodic = !oneShot;
}

void CMultimediaTimer::Kill()
{
    // Firing does not make a one-shot idle; only Kill does. That is why every re-arm in this file
    // is preceded by Kill.
    if (m_idle)
        return;
    m_loop.killTimer();
    m_idle = true;
    m_rearm = false;
    m_periodic = false;
}

void CMultimediaTimer::Suspend()
{
    // m_idle is left false, so an Arm during the pause is ignored, and Rearm restarts the full
    // delay rather than what remained of it.
    m_loop.killTimer();
    if (!m_idle)
        m_rearm = true;
}

void CMultimediaTimer::Rearm()
{
    // Only a timer that was armed at Suspend is restarted, with its stored delay and periodic
    // flag.
    if (!m_rearm)
        return;
    m_loop.setTimer(m_delay, m_periodic);
    m_idle = false;
    m_rearm = false;
}

// ---- base ----
CPlayBase::CPlayBase(PlayHost& host, PlayLoopClient& client, const char* name) : m_loop(host.makeLoop(client, name)) {}

CPlayBase::~CPlayBase() = default;

// ---- element ----
CPlayElement::CPlayElement(CCore& core, PlayHost& host, const char* name, RandomSource& random)
    : CPlayBase(host, *this, name), m_core(core), m_random(random)
{
}

void CPlayElement::NewGeneration() { m_generation = ++g_generation; }

// The timer is made per run on the loop that owns it. The first phase is started by posting
// PlayBegin, so it goes through the same handler as every later phase.
void CPlayElement::loopStarted()
{
    OnRunStart();
    m_timer = std::make_unique<CMultimediaTimer>(*m_loop);
    m_itemIndex = 0;
    BeginItem();
    m_loop->post(preview::PlayBegin::make());
}

void CPlayElement::OnTimer()
{
    // Counts every fire; DroppedTicks counts the fires that came while a tick was still queued.
    m_fired.fetch_add(1, std::memory_order_relaxed);
    int expected = 0;
    // At most one PlayTick is pending: the flag goes 0→1 here and back to 0 when the tick is
    // handled, and a fire in between is dropped rather than queued.
    if (!m_tickPending.compare_exchange_strong(expected, 1)) {
        m_dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // After the last step only the stay timer is armed, so its fire finds m_stepIndex at
    // m_stepCount and posts PlayDone instead of another tick.
    m_loop->post(m_stepIndex >= m_stepCount ? preview::PlayDone::make() : preview::PlayTick::make());
}

bool CPlayElement::loopMessage(const preview::PlayMessage& m)
{
    switch (m.id) {
    case preview::TM_PLAY_BEGIN:
        // Kill first: Arm ignores a timer that is not idle, and the previous phase's timer may
        // still be armed.
        m_timer->Kill();
        BeginPhase();
        m_stepIndex = 0;
        m_stepsRemaining = m_stepCount;
        m_tickPending.store(0);
        // A phase with no steps finishes at once, without waiting out any stay.
        if (m_stepCount > 0)
            m_timer->Arm(m_period, !m_periodic);
        else
            m_loop->post(preview::PlayDone::make());
        return true;
    case preview::TM_PLAY_TICK: {
        int one = 1;
        // Releases the pending flag so the next fire can post a tick; the exchange only clears a
        // 1.
        m_tickPending.compare_exchange_strong(one, 0);
        if (m_stepIndex >= m_stepCount)
            return true;
        DrawStep();
        ++m_stepIndex;
        --m_stepsRemaining;
        // With stepCount 3: ticks draw steps 0, 1 and 2, and after the third m_stepsRemaining is
        // 0, so the stay timer is armed or PlayDone is posted.
        if (m_stepsRemaining > 0) {
            if (!m_periodic) {
                m_timer->Kill();
                // One-shot re-arming picks up any m_period that DrawStep changed, such as a GIF's
                // next frame delay.
                m_timer->Arm(m_period, true);
            }
        } else {
            m_timer->Kill();
            if (m_stay == 0)
                m_loop->post(preview::PlayDone::make());
            else
                m_timer->Arm(m_stay, true);
        }
        return true;
    }
    case preview::TM_PLAY_DONE:
        m_tickPending.store(0);
        m_timer->Kill();
        // An entry plan that asked for an exit phase replays PlayBegin with phase 1, so BeginPhase
        // builds the exit instead of moving on.
        if (m_exitPending) {
            m_exitPending = false;
            m_phase = 1;
            m_loop->post(preview::PlayBegin::make());
            return true;
        }
        // The pages are 0 to m_pageCount-1, and each one replays the entry phase: m_pageCount 3
        // plays pages 0, 1 and 2.
        if (m_pageIndex < m_pageCount - 1) {
            ++m_pageIndex;
            m_phase = 0;
            m_loop->post(preview::PlayBegin::make());
            return true;
        }
        EndItem();
        ++m_itemIndex;
        if (m_itemIndex < m_itemCount) {
            BeginItem();
            m_loop->post(preview::PlayBegin::make());
            return true;
        }
        // A looping player with items never reaches the controller notice below; it restarts at
        // item 0 for as long as it runs.
        if (m_loopFlag && m_itemCount > 0) {
            m_itemIndex = 0;
            BeginItem();
            m_loop->post(preview::PlayBegin::make());
            return true;
        }
        if (m_controller)
            m_controller->Post(preview::PlayDone::make(m_generation, this));
        // The only false return, reached once the run has nothing left to play.
        return false;
    default:
        OnMessage(m);
        return true;
    }
}

void CPlayElement::loopPauseBegin()
{
    // No timer exists before loopStarted or after loopEnded.
    if (m_timer)
        m_timer->Suspend();
}

void CPlayElement::loopPauseEnd()
{
    if (m_timer)
        m_timer->Rearm();
}

void CPlayElement::loopEnded()
{
    if (m_timer)
        m_timer->Kill();
    // The timer is killed before OnRunEnd and destroyed after it.
    OnRunEnd();
    m_timer.reset();
}

// ---- border ----
CPlayBorder::CPlayBorder(CCore& core, PlayHost& host, RandomSource& random)
    : CPlayElement(core, host, "border", random)
{
    // A border always cycles through its elements.
    m_loopFlag = true;
}

CPlayBorder::~CPlayBorder()
{
    Stop();
    // Colour tables fetched in BeginPhase are kept per element for the player's life and released
    // only here.
    for (auto& entry : m_colours)
        CCore::ReleaseFrameElementColors(entry.second);
}

bool CPlayBorder::Attach(tagItemData* node)
{
    // A second Attach is refused until Detach; a node without a frame is refused as well.
    if (m_node || !node)
        return false;
    m_frame = frameOf(node);
    if (!m_frame)
        return false;
    m_node = node;
    m_itemIndex = 0;
    int n = 0;
    for (DynFrameElement* e = m_frame->First; e; e = e->Next)
        ++n;
    m_itemCount = n;   // the list, not a stored count that may disagree with it
    NewGeneration();
    return true;
}

tagItemData* CPlayBorder::Detach()
{
    // Stopping first ends the loop before the frame and element it reads are cleared.
    Stop();
    tagItemData* node = m_node;
    m_frame = nullptr;
    m_element = nullptr;
    m_node = nullptr;
    return node;
}

DynFrameElement* CPlayBorder::elementAt(int index) const
{
    DynFrameElement* e = m_frame ? m_frame->First : nullptr;
    // Walks the list; an index past the end gives null.
    for (int i = 0; e && i < index; ++i)
        e = e->Next;
    return e;
}

unsigned CPlayBorder::StepsFor(int mode, int perimeter, int patternLength, int* bandLength)
{
    // Examples: mode 0 takes 1 step and mode 1 takes 16 steps. In modes 4 and 5 with P=100 and
    // L=20, the band is 30 and the gaps 80, 60, 40 and 20 each add min(g,30), which gives
    // 100+120=220 steps.
    const int P = std::max(0, perimeter), L = patternLength;
    // bandLength is set only for modes 4 and 5 and is 0 for every other mode.
    if (bandLength)
        *bandLength = 0;
    switch (mode) {
    case 0: return 1;
    case 1: return 16;
    case 4:
    case 5: {
        const int band = L * 3 / 2;
        if (bandLength)
            *bandLength = band;
        unsigned steps = static_cast<unsigned>(P);
        if (L > 0)
            for (int g = P - L; g > 0; g -= L)
                steps += static_cast<unsigned>(std::min(g, band));
        return steps;
    }
    default:
        if (L <= 0)
            return 1;   // a pattern of no length cannot move
        // The perimeter is rounded up to whole patterns: P=100 and L=30 give 30×4=120 steps. A
        // perimeter of 0 gives 0 steps, and the phase ends at once.
        return static_cast<unsigned>(L * ((P + L - 1) / L));
    }
}

void CPlayBorder::BeginItem()
{
    // A border has one page and no exit phase; each element is one item.
    m_pageIndex = 0;
    m_pageCount = 1;
    m_exitPending = false;
    m_phase = 0;
}

void CPlayBorder::BeginPhase()
{
    // The item index selects the element, in list order.
    m_element = elementAt(m_itemIndex);
    m_stepCount = 0;
    m_stay = 0;
    if (!m_element || !m_frame) {
        m_stay = 2000;   // nothing to draw: wait, never spin
        return;
    }
    // Inserts a null entry on first use. Without a canvas the colours are not fetched and stay
    // null for the painter.
    std::uint32_t*& colours = m_colours[m_element];
    if (!colours && m_canvas) {
        // The core's border caches are shared: its painting runs under the canvas lock.
        std::lock_guard lock(m_canvas->mutex());
        CCore::GetFrameElementColors(colours, m_frame->Width, m_element);
    }
    // The node's rectangle is re-read each phase, so the border follows it.
    m_rect = nodeRect(m_core, m_node);
    int mode = m_element->Motion;
    if (mode == 255)
        mode = randomBorderMode(m_random);
    m_periodic = true;
    m_period = m_element->Speed;
    m_stay = m_element->Duration;
    const int fw = m_frame->Width;
    // The perimeter of the rectangle inset by the frame width on every side: 200×100 with width 4
    // gives 2×(192+92)=568.
    const int P = 2 * ((m_rect.width() - 2 * fw) + (m_rect.height() - 2 * fw));
    int band = 0;
    m_stepCount = StepsFor(mode, P, m_element->Period, &band);
    // The painter's state is cleared per element. Slot 1 gets the step index in DrawStep, and
    // slots 2, 4 and 5 hold the band, perimeter and mode.
    std::fill(std::begin(m_state), std::end(m_state), 0);
    m_state[2] = band;
    m_state[3] = 0;
    m_state[4] = P;
    m_state[5] = mode;
}

void CPlayBorder::DrawStep()
{
    if (!m_canvas || !m_element || !m_frame)
        return;
    m_state[1] = static_cast<std::int32_t>(m_stepIndex);
    std::lock_guard lock(m_canvas->mutex());
    // The painter draws only the band inside the rectangle.
    CCore::PaintDynFrame(&m_canvas->backBuffer(), &m_rect, m_frame, m_state, m_element, m_colours[m_element]);
    // The update covers the rectangle, with the frame width passed along.
    m_canvas->updateRect(m_rect, m_frame->Width);
}

// ---- program ----
CPlayProgram::CPlayProgram(CCore& core, PlayHost& host, RandomSource& random, const char* name)
    : CPlayElement(core, host, name, random), m_border(core, host, random)
{
}

CPlayProgram::~CPlayProgram() { Stop(); }

void CPlayProgram::SetCanvas(PreviewCanvas* canvas)
{
    // The border shares the canvas, so both players draw into one back buffer under one lock.
    m_canvas = canvas;
    m_border.SetCanvas(canvas);
}

bool CPlayProgram::Start()
{
    // The border is started and stopped with this player only when it plays a moving border,
    // always before this player's own loop.
    if (m_hasMovingBorder)
        m_border.Start();
    return CPlayBase::Start();
}

bool CPlayProgram::Pause()
{
    if (m_hasMovingBorder)
        m_border.Pause();
    return CPlayBase::Pause();
}

bool CPlayProgram::Resume()
{
    if (m_hasMovingBorder)
        m_border.Resume();
    return CPlayBase::Resume();
}

bool CPlayProgram::Stop()
{
    if (m_hasMovingBorder)
        m_border.Stop();
    return CPlayBase::Stop();
}

bool CPlayProgram::Attach(tagItemData* node)
{
    // The checks come before any state is reset, so a refused Attach leaves the player unchanged.
    if (m_node || !node)
        return false;
    m_itemIndex = 0;
    m_itemCount = 0;
    m_phase = 0;
    m_exitPending = false;
    m_node = node;
    // A scene plays one item (its background); a section plays each of its children in turn; any
    // other level has no items.
    if (node->Level == LEVEL_SCENE)
        m_itemCount = 1;
    else if (node->Level == LEVEL_SECTION)
        m_itemCount = CCore::GetChildNum(node);
    // The border attaches the same node and reads its frame.
    if (m_hasMovingBorder)
        m_border.Attach(node);
    NewGeneration();
    return true;
}

tagItemData* CPlayProgram::Detach()
{
    // The border is detached first, so its loop stops before this player's own.
    if (m_hasMovingBorder)
        m_border.Detach();
    Stop();
    m_hasMovingBorder = false;
    tagItemData* node = m_node;
    m_node = nullptr;
    m_item = nullptr;
    m_page = QImage();
    // With the node cleared, a PlayDone notice still queued from this attachment fails the
    // controller's check.
    m_generation = 0;
    return node;
}

void CPlayProgram::SetBackgroundHoles(const QRegion& holes) { m_holes = holes; }

void CPlayProgram::BeginItem()
{
    m_phase = 0;
    m_exitPending = false;
    m_pageIndex = 0;
    m_pageCount = 1;
    m_item = nullptr;
    // Clearing before the early return leaves no picture from the previous item.
    m_page = QImage();
    m_cartoon.reset();
    if (!m_node || !m_canvas)
        return;
    const QRect rect = nodeRect(m_core, m_node);
    const QRect client = nodeClientRect(m_core, m_node);
    // A static border is copied once per item as the ring between the rectangle and the client
    // area. With a moving border the border player draws that ring.
    if (!m_hasMovingBorder && rect != client && !rect.isEmpty()) {
        std::lock_guard lock(m_canvas->mutex());
        // A section's border is drawn afresh (a small picture); a scene's is
        // the screen's size and is taken as the editor painted it, carried
        // by the copy, made here only when it never was.
        if (m_node->Level == LEVEL_SECTION)
            m_core.Paint(m_node);
        const QRegion ring = QRegion(rect).subtracted(QRegion(client));
        // A scene's picture is in screen coordinates; a section's starts at its own top-left
        // corner.
        const QPoint origin = m_node->Level == LEVEL_SCENE ? QPoint(0, 0) : rect.topLeft();
        copyThrough(m_canvas->backBuffer(), GetNodePicture(m_node), origin, ring);
        // The second argument is the border's width, taken as the client area's left inset.
        m_canvas->updateRect(rect, client.left() - rect.left());
    }
    if (m_node->Level != LEVEL_SECTION)
        return;
    tagItemData* item = m_node->FirstChild;
    for (int i = 0; item && i < m_itemIndex; ++i)
        item = item->NextSibling;
    // Only program-level children play; any other child leaves m_item null, and the phase has no
    // steps.
    if (!item || item->Level != LEVEL_PROGRAM)
        return;
    m_item = item;
    {
        // Made before the pages are counted: making it brings the content size up to date.
        std::lock_guard lock(m_canvas->mutex());
        m_page = GetNodePicture(item);
    }
    m_client = nodeClientRect(m_core, item);
    // 255 draws a random entry code.
    m_entryCode = item->InEffect == 255 ? randomEntryCode(m_random) : item->InEffect;
    const int W = std::max(1, m_client.width()), H = std::max(1, m_client.height());
    // A damaged size must not wrap the page arithmetic.
    auto pages = [](std::uint32_t content, int size) {
        // Content is rounded up to whole client sizes: ContentW 300 with W 128 gives
        // (300+127)/128=3 pages. Content 0 gives 0, which is clamped to 1.
        const std::int64_t n = (static_cast<std::int64_t>(content) + size - 1) / size;
        return static_cast<int>(std::clamp<std::int64_t>(n, 1, 4096));
    };
    m_hPages = pages(item->Item.ContentW, W);
    m_vPages = pages(item->Item.ContentH, H);
    // How horizontal and vertical pages combine into entry runs depends on the entry code.
    m_pageCount = pageCountFor(m_entryCode, m_hPages, m_vPages);
}

ItemFacts CPlayProgram::FactsOf(tagItemData* item) const
{
    ItemFacts f;
    f.width = m_client.width();
    f.height = m_client.height();
    // Content sizes are capped at 2^20 before the narrowing cast.
    f.contentWidth = static_cast<int>(std::min<std::uint32_t>(item->Item.ContentW, 1u << 20));
    f.contentHeight = static_cast<int>(std::min<std::uint32_t>(item->Item.ContentH, 1u << 20));
    f.stay = item->PlayTime;
    f.inSpeed = item->InSpeed;
    f.outSpeed = item->Item.OutSpeed;
    f.outCode = item->Item.OutEffect;
    // GIFs give a frame count and first delay; text GIFs give a frame count, repeat and interval.
    // Any other type leaves these fields at their defaults.
    if (item->Item.TypeCode == IT_GIF) {
        f.frameCount = recordU32(item, records::picture::FrameCount);
        f.firstDelay = recordU32(item, records::picture::Delays[0]);
    } else if (item->Item.TypeCode == IT_TEXTGIF && item->Item.TypeRecord) {
        f.frameCount = recordU32(item, records::textgif::FrameCount);
        f.repeat = item->Item.TypeRecord->get(records::textgif::Repeat);
        f.frameInterval = recordU32(item, records::textgif::Delay);
    }
    return f;
}

void CPlayProgram::BeginPhase()
{
    // Phase 0 is set by BeginItem and by a new page; phase 1 is set by PlayDone when an exit is
    // pending.
    if (m_phase == 0)
        BeginEntryPhase();
    else
        BeginExitPhase();
}

void CPlayProgram::BeginEntryPhase()
{
    m_periodic = true;
    m_exitPending = false;
    if (!m_node || m_node->Level == LEVEL_SCENE || !m_item) {
        // The scene's one step draws its background; a non-item draws nothing.
        m_stepCount = m_node && m_node->Level == LEVEL_SCENE ? 1 : 0;
        m_period = 0;
        m_stay = 0;
        return;
    }
    ItemFacts facts = FactsOf(m_item);
    if (m_entryCode == kTextEffectCode) {
        // The engine gives the frame count when the record does not hold it yet.
        const QSize size = pictureSizeOf(m_page, m_item, m_client);
        // The cartoon is sized to the item's picture and never below 1×1.
        m_cartoon = std::make_unique<render::TextCartoon>(std::max(1, size.width()), std::max(1, size.height()));
        if (m_item->Item.TypeRecord) {
            std::lock_guard lock(m_canvas->mutex());
            m_cartoon->SetText(m_item->Item.TypeRecord->text());
            m_cartoon->SetEffect(m_item->Item.TypeRecord->get(records::textgif::Effect));
        }
        if (facts.frameCount == 0)
            facts.frameCount = static_cast<std::uint32_t>(std::max(0, m_cartoon->FrameCount()));
        if (facts.frameInterval == 0)
            facts.frameInterval = 100;
    }
    // Kept for the step drawing, which uses it to wrap animation and text frames.
    m_frameCount = facts.frameCount;
    const PhasePlan plan = planEntry(m_entryCode, facts);
    m_effect = plan.code;
    m_stepCount = plan.steps;
    m_period = plan.period;
    m_periodic = plan.periodic;
    m_stay = plan.stay;
    m_exitPending = plan.exitPending;
    // Effect state starts fresh each entry phase.
    m_effectState = EffectState{};
    // Content that shows the time is drawn as of now; every other item
    // shows the picture the editor painted, carried by the copy (taken above).
    const std::uint16_t kind = m_item->Item.TypeCode;
    const bool showsTime = kind == IT_CLOCKSIMUL || kind == IT_CLOCKDIGIT || kind == IT_COUNT || kind == IT_COUNT2;
    // Time-showing items under entry code 0, and every live-scroll code, repaint at the start of
    // entry so the picture is current.
    if (m_canvas && ((m_entryCode == 0 && showsTime) || isLiveScrollCode(m_entryCode))) {
        std::lock_guard lock(m_canvas->mutex());
        m_core.Paint(m_item);
        m_page = GetNodePicture(m_item);
    }
}

void CPlayProgram::BeginExitPhase()
{
    m_exitPending = false;
    if (!m_item) {
        m_stepCount = 0;
        m_stay = 0;
        return;
    }
    int code = m_item->Item.OutEffect;
    // 255 draws a random exit code.
    if (code == 255)
        code = randomExitCode(m_random);
    const PhasePlan plan = planExit(code, FactsOf(m_item));
    m_effect = plan.code;
    m_stepCount = plan.steps;
    m_period = plan.period;
    m_periodic = plan.periodic;
    // No stay after an exit: PlayDone follows the last exit step directly, and with m_exitPending
    // cleared it moves on to the next page or item.
    m_stay = 0;
}

void CPlayProgram::DrawStep()
{
    if (!m_canvas || !m_node)
        return;
    if (m_node->Level == LEVEL_SCENE) {
        // The scene player's single step is its background.
        DrawSceneBackground();
        return;
    }
    if (!m_item)
        return;
    if (m_phase == 0)
        DrawEntryStep();
    else
        DrawExitStep();
}

void CPlayProgram::DrawEntryStep()
{
    std::lock_guard lock(m_canvas->mutex());
    QImage& back = m_canvas->backBuffer();
    StepTarget t;
    t.back = &back;
    t.page = &m_page;
    t.area = m_client;
    // Each page starts at its own offset into the picture.
    const QPoint origin = pageOrigin(m_entryCode, m_pageIndex, m_hPages, m_client.width(), m_client.height());
    t.px = origin.x();
    t.py = origin.y();
    t.k = static_cast<int>(m_stepIndex);
    t.n = static_cast<int>(m_stepCount);
    t.state = &m_effectState;
    const int code = m_effect;
    if (isLiveCode(code)) {
        // Live codes repaint and re-take the picture on every step.
        m_core.Paint(m_item);
        m_page = GetNodePicture(m_item);
        drawWholeFromOrigin(t);
    } else if (isLiveScrollCode(code)) {
        // Live scroll uses step function 1 from the picture's origin instead of the page origin.
        t.px = t.py = 0;
        entryStepFunction(1)(t);
    } else if (code == kAnimationCode) {
        const ItemRecord* rec = m_item->Item.TypeRecord;
        if (rec) {
            const QString path = rec->get(records::picture::Path);
            // Reads animation frame k from the file into the client area.
            CCore::ReadImageToDCEx(&back, m_client, reinterpret_cast<const char16_t*>(path.utf16()),
                                   rec->get(records::picture::Mode), t.k);
            // The delay of the next frame, never past the last one stored.
            const std::size_t last = std::min<std::size_t>(std::max(1u, m_frameCount), kGifMaxDelays) - 1;
            const std::size_t next = std::min<std::size_t>(static_cast<std::size_t>(t.k) + 1, last);
            // The new period matters only to a one-shot timer, which PlayTick re-arms with it.
            m_period = rec->get(records::picture::Delays[next]);
        }
    } else if (code == kTextEffectCode) {
        if (m_cartoon && m_frameCount > 0) {
            const QSize size = pictureSizeOf(m_page, m_item, m_client);
            QImage frame(std::max(1, size.width()), std::max(1, size.height()), QImage::Format_RGB32);
            frame.fill(Qt::black);
            // Frames are 1-based and wrap: frameCount 4 with k=5 draws frame 2.
            m_cartoon->DrawFrame(frame, static_cast<int>(static_cast<unsigned>(t.k) % m_frameCount) + 1);
            t.page = &frame;
            drawWholeFromOrigin(t);
        }
        const std::uint32_t interval = recordU32(m_item, records::textgif::Delay);
        // A record interval of 0 (or no record) gives 100 ms.
        m_period = interval ? interval : 100;
    } else if (code >= 0 && code <= 43) {
        // Codes 0 to 43 have step functions; any other code draws the whole page at once.
        entryStepFunction(code)(t);
    } else {
        drawWholeFromOrigin(t);
    }
    m_canvas->updateRect(m_client, 0);
}

void CPlayProgram::DrawExitStep()
{
    std::lock_guard lock(m_canvas->mutex());
    StepTarget t;
    t.back = &m_canvas->backBuffer();
    t.page = &m_page;
    t.area = m_client;
    t.k = static_cast<int>(m_stepIndex);
    t.n = static_cast<int>(m_stepCount);
    t.state = &m_effectState;
    exitStepFunction(m_effect)(t);
    m_canvas->updateRect(m_client, 0);
}

void CPlayProgram::DrawSceneBackground()
{
    tagItemData* scene = m_node;
    QRect area = nodeRect(m_core, scene);
    // With a moving border only the client area is filled, because the ring is the border
    // player's.
    if (m_hasMovingBorder)
        area = nodeClientRect(m_core, scene);
    // Global sections (the holes) and the scene's own sections are never painted over.
    QRegion region = QRegion(area).subtracted(m_holes);
    region = region.subtracted(sectionsOf(m_core, scene));
    std::lock_guard lock(m_canvas->mutex());
    // The scene's picture is the size of the screen, in screen coordinates:
    // the one the editor painted, carried by the copy, not made again (it
    // changes with nothing the preview plays); made only when it never was.
    copyThrough(m_canvas->backBuffer(), GetNodePicture(scene), QPoint(0, 0), region);
    m_canvas->updateRect(nodeRect(m_core, scene), 0);
}

// ---- controller ----
CPlayControl::CPlayControl(CCore& core, PlayHost& host, RandomSource& random)
    : CPlayBase(host, *this, "control"), m_core(core)
{
    // One program player per section window; a separate player plays the scene background.
    for (std::size_t i = 0; i < m_players.size(); ++i)
        m_players[i] = std::make_unique<CPlayProgram>(core, host, random, "section");
    m_scenePlayer = std::make_unique<CPlayProgram>(core, host, random, "scene");
}

CPlayControl::~CPlayControl() { Stop(); }

void CPlayControl::SetCanvas(PreviewCanvas* canvas)
{
    m_canvas = canvas;
    for (auto& p : m_players)
        p->SetCanvas(canvas);
    m_scenePlayer->SetCanvas(canvas);
}

bool CPlayControl::Stop()
{
    // The base Stop comes first; stopping a player that is not running is left to its own Stop.
    const bool ok = CPlayBase::Stop();
    // The loop detaches its players when it ends; these are for a loop that never ran.
    for (auto& p : m_players)
        p->Stop();
    m_scenePlayer->Stop();
    return ok;
}

void CPlayControl::DetachPlayer(CPlayProgram& player)
{
    // Only a player holding a node and a moving border counts against the quota; max keeps the
    // count from going below 0.
    const bool hadBorder = player.HasMovingBorder() && player.Node();
    player.Detach();
    if (hadBorder)
        m_bordersInUse = std::max(0, m_bordersInUse - 1);
}

bool CPlayControl::AttachSection(CPlayProgram& player, tagItemData* section, bool loop)
{
    // Only kBorderQuota moving borders play at once; any further section plays its border as a
    // static ring.
    const bool border = m_core.HasMotiveBorder(section) && m_bordersInUse < kBorderQuota;
    player.SetMovingBorder(border);
    if (!player.Attach(section)) {
        // The flag is cleared on failure so DetachPlayer does not release a quota slot this player
        // never took.
        player.SetMovingBorder(false);
        return false;
    }
    if (border)
        ++m_bordersInUse;
    player.SetLoop(loop);
    return true;
}

void CPlayControl::loopStarted()
{
    m_timer = std::make_unique<CMultimediaTimer>(*m_loop);
    // Leftovers from an earlier run are detached before new nodes are attached.
    for (auto& p : m_players)
        DetachPlayer(*p);
    DetachPlayer(*m_scenePlayer);
    for (auto& p : m_players)
        p->SetController(this);
    m_scenePlayer->SetController(this);

    m_globalPlayers = 0;
    m_inUse = 0;
    tagItemData* global = CCore::GetGlobalScene(m_sceneRef);
    if (global) {
        // Global sections fill the first slots and always loop; sections with no valid children
        // get no player.
        for (tagItemData* s = global->FirstChild; s && m_globalPlayers < kPlayers; s = s->NextSibling) {
            if (m_core.GetValidChildNum(s) == 0)
                continue;
            if (AttachSection(*m_players[static_cast<std::size_t>(m_globalPlayers)], s, true))
                ++m_globalPlayers;
        }
    }
    m_inUse = m_globalPlayers;
    // Without a first scene only the global sections play.
    if (m_current)
        BeginScene(m_current);
    if (m_scenePlayer->Node())
        m_scenePlayer->Start();
    // Players start only after every attachment is made: the scene player first, then the global
    // sections, then the scene's sections.
    for (int i = 0; i < m_globalPlayers; ++i)
        m_players[static_cast<std::size_t>(i)]->Start();
    StartSceneSections();
}

void CPlayControl::StartSceneSections()
{
    // The scene's sections sit in the slots after the global ones.
    for (int i = m_globalPlayers; i < m_inUse; ++i)
        m_players[static_cast<std::size_t>(i)]->Start();
}

void CPlayControl::BeginScene(tagItemData* scene)
{
    // A scene timer of the scene before must never cut this one short.
    m_timer->Kill();
    // The new generation makes any PlayNextScene still queued for the scene before fail its check.
    ++m_sceneGeneration;
    m_sceneEndPosted = false;
    ++m_scenesBegun;
    tagItemData* global = CCore::GetGlobalScene(m_sceneRef);
    const QRegion globalSections = sectionsOf(m_core, global);
    // Bit 1 of the display option clears the scene to black, except where the global sections are.
    if ((scene->Scene.DisplayOption & 1) && m_canvas) {
        RECT r;
        m_core.GetRect(scene, &r);
        const QRect rect = toQRect(r);
        std::lock_guard lock(m_canvas->mutex());
        QImage& back = m_canvas->backBuffer();
        QPainter painter(&back);
        painter.setClipRegion(QRegion(rect).subtracted(globalSections));
        painter.fillRect(rect, Qt::black);
        painter.end();
        m_canvas->updateRect(rect, 0);
    }
    const bool border = m_core.HasMotiveBorder(scene) && m_bordersInUse < kBorderQuota;
    m_scenePlayer->SetMovingBorder(border);
    // The scene background must not cover the global sections.
    m_scenePlayer->SetBackgroundHoles(globalSections);
    if (m_scenePlayer->Attach(scene)) {
        if (border)
            ++m_bordersInUse;
    } else {
        m_scenePlayer->SetMovingBorder(false);
    }
    m_scenePlayer->SetLoop(false);

    const std::int32_t mode = scene->PlayTime;
    // The value the code calls once plays the sections without looping and arms no scene timer,
    // and so does -1. Any other value is the delay of a one-shot scene timer, sent as a message to
    // this loop (l==1 asks for one-shot).
    const bool once = static_cast<std::uint32_t>(mode) == 0xFFFF0000u;
    if (!once && mode != -1)
        m_loop->post(preview::PlayArmTimer::make(static_cast<std::uint32_t>(mode), 1));

    m_inUse = m_globalPlayers;
    // Scene sections fill the slots after the global ones, up to kPlayers; when the slots run out,
    // the rest are not played.
    for (tagItemData* s = scene->FirstChild; s && m_inUse < kPlayers; s = s->NextSibling) {
        if (m_core.GetValidChildNum(s) == 0)
            continue;
        if (AttachSection(*m_players[static_cast<std::size_t>(m_inUse)], s, !once))
            ++m_inUse;
    }
    m_finished = 0;
}

void CPlayControl::PostSceneEnd()
{
    // One PlayNextScene per scene generation, however many triggers arrive.
    if (m_sceneEndPosted)
        return;
    m_sceneEndPosted = true;
    m_loop->post(preview::PlayNextScene::make(m_sceneGeneration));
}

void CPlayControl::CheckSceneOver()
{
    // The scene is over when every scene-section player has finished: 2 global players with
    // m_inUse 5 need 3 notices. With no scene sections, the scene player's own notice ends it.
    if (m_finished >= m_inUse - m_globalPlayers)
        PostSceneEnd();
}

bool CPlayControl::loopMessage(const preview::PlayMessage& m)
{
    switch (m.id) {
    case preview::TM_PLAY_ARMTIMER: {
        const auto arm = preview::PlayArmTimer::read(m);
        m_timer->Kill();
        // A delay of 0 only cancels the timer.
        if (arm->w)
            m_timer->Arm(arm->w, arm->l == 1);
        return true;
    }
    case preview::TM_PLAY_DONE: {
        const auto done = preview::PlayDone::read(m);
        const CPlayElement* from = done->l;
        // A notice from a player detached since (an earlier scene) is stale.
        if (!from || from->Generation() != done->w || !from->Node())
            return true;
        if (from == m_scenePlayer.get()) {
            CheckSceneOver();
            return true;
        }
        // Only the scene's sections count; notices from global sections are ignored.
        for (int i = m_globalPlayers; i < m_inUse; ++i) {
            if (m_players[static_cast<std::size_t>(i)].get() == from) {
                ++m_finished;
                CheckSceneOver();
                break;
            }
        }
        return true;
    }
    case preview::TM_PLAY_SCENEEND:
        PostSceneEnd();
        return true;
    case preview::TM_PLAY_NEXTSCENE: {
        // Ignored when there is no current scene or the message is from an earlier scene
        // generation.
        if (!m_current || preview::PlayNextScene::read(m)->w != m_sceneGeneration)
            return true;
        // Every slot after the global ones is cleared, the unused ones included; the global
        // players keep playing.
        for (int i = m_globalPlayers; i < kPlayers; ++i)
            DetachPlayer(*m_players[static_cast<std::size_t>(i)]);
        DetachPlayer(*m_scenePlayer);
        tagItemData* next = m_current->NextSibling;
        // After the last scene, the first child of the parent is next. Only one global scene is
        // skipped, and if it has no following sibling the current scene plays again.
        if (!next && m_current->Parent)
            next = m_current->Parent->FirstChild;
        if (next && CCore::IsGlobalScene(next) == 1)
            next = next->NextSibling;
        if (!next)
            next = m_current;   // the only normal scene plays again
        m_current = next;
        BeginScene(m_current);
        if (m_scenePlayer->Node())
            m_scenePlayer->Start();
        StartSceneSections();
        return true;
    }
    default:
        return true;
    }
}

void CPlayControl::loopTimer()
{
    // The one-shot scene timer: the scene is over.
    m_timer->Kill();
    PostSceneEnd();
}

void CPlayControl::loopPauseBegin()
{
    // The scene timer is suspended first and rearmed last, so it does not run while the players
    // are paused.
    if (m_timer)
        m_timer->Suspend();
    for (int i = 0; i < m_inUse; ++i)
        m_players[static_cast<std::size_t>(i)]->Pause();
    m_scenePlayer->Pause();
}

void CPlayControl::loopPauseEnd()
{
    for (int i = 0; i < m_inUse; ++i)
        m_players[static_cast<std::size_t>(i)]->Resume();
    m_scenePlayer->Resume();
    if (m_timer)
        m_timer->Rearm();
}

void CPlayControl::loopEnded()
{
    for (auto& p : m_players)
        DetachPlayer(*p);
    DetachPlayer(*m_scenePlayer);
    m_inUse = m_globalPlayers = 0;
    if (m_timer)
        m_timer->Kill();
    m_timer.reset();
}

}
