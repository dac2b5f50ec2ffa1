/*
 * Paints each kind of node and item into the Painting's own picture for a preview, and draws long
 * content again window by window. Every item painter keeps the same order: measure the content,
 * store that size in the painting's values, grow the picture to the preview size those values
 * give, clear it to black, and draw at the origin. All item painters but the table's then cut the
 * stored height to the last lit row. Scenes and sections measure nothing and get only their
 * border, and scenes also a picture. PagedContent builds the rich-text layout or table drawer
 * once, from an item and the values a painter stored, and then draws any window of that content
 * into a target image.
 */
#include "core/render/Painters.h"
#include "core/api/TextCartoon.h"
#include "core/model/CoreState.h"
#include "core/model/ItemData.h"
#include "core/model/ItemKinds.h"
#include "core/model/NodePictures.h"
#include "core/model/Utilities.h"
#include "core/render/AnalogClock.h"
#include "core/render/ClockPaint.h"
#include "core/render/FrameRender.h"
#include "core/render/ImageEx.h"
#include "core/render/NodeArea.h"
#include "core/render/TableItem.h"
#include "platform/Colour.h"
#include "platform/FontMap.h"
#include "platform/RtfReader.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>

using namespace sorvane::model;

namespace sorvane::render {

namespace {

using namespace records;

// A painter draws into the painting's own picture and sets its values; the
// node is only read.
void clearBlack(Painting& p)
{
    // The blank flag is set by grow when GrowPicture returns true, and it skips this fill once.
    // The flag is reset either way, so the next clear in the same painting does fill.
    if (!p.picture.isNull() && !p.blank)
        p.picture.fill(Qt::black);
    p.blank = false;
}

// The picture grown for the node as its values now say.
void grow(Painting& p)
{
    // The size comes from the node and the values, so contentW and contentH must be set before
    // this call; prepareContent sets them first.
    const QSize size = PreviewSizeFor(p.node, p.values);
    if (GrowPicture(p.picture, size.width(), size.height()))
        p.blank = true;
}

// A content taller than the item is cut to its last lit row. A picture too
// small for the content (past the preview bound) cannot tell where that is:
// the measured height stays, so that the compile draws every row.
void trimContentHeight(Painting& p)
{
    const QRect r = sorvane::render::NodeRect(p.node);
    // There is nothing to trim when the item is at least as tall as the content: a 16-pixel item
    // with a contentH of 16 or less keeps its measure.
    if (static_cast<std::uint32_t>(r.height()) >= p.values.contentH || p.picture.isNull())
        return;
    if (static_cast<std::uint32_t>(p.picture.width()) < p.values.contentW
        || static_cast<std::uint32_t>(p.picture.height()) < p.values.contentH)
        return;
    // A used height of 0 leaves contentH as measured instead of setting it to zero.
    const int used = GetBitmapUsedHeight(p.picture);
    if (used > 0)
        p.values.contentH = static_cast<std::uint32_t>(used);
}

// A scene's or section's border over its own picture, first frame.
void paintBorder(Painting& p, const DynFrame* frame)
{
    // A missing frame, or one of zero width, draws nothing.
    if (!frame || frame->Width == 0 || p.picture.isNull())
        return;
    // The border covers the node's full size placed at the picture's origin, not at the node's
    // position in its parent.
    const QRect whole(QPoint(0, 0), sorvane::render::NodeRect(p.node).size());
    sorvane::render::PaintDynFrame(p.picture, whole, *frame, nullptr, nullptr, nullptr);
}

// Content size, picture grown, cleared.
void prepareContent(Painting& p, QSize size)
{
    // Negative measured sizes are clamped to 0 before the unsigned store, so a width of -5 becomes
    // 0 instead of wrapping to a huge value.
    p.values.contentW = static_cast<std::uint32_t>(std::max(0, size.width()));
    p.values.contentH = static_cast<std::uint32_t>(std::max(0, size.height()));
    grow(p);
    clearBlack(p);
}

// The rich text laid out as its painter lays it out: wrapped at the client
// width or not at all. Returns the content size.
QSize layoutRichText(const ItemRecord& rec, int clientWidth, QTextDocument& doc)
{
    const bool wrap = rec.get(richtext::Wrap) != 0;
    doc.setDocumentMargin(0);
    // The default font is set before the text is loaded, so any text the reader leaves without a
    // font of its own takes this one.
    doc.setDefaultFont(platform::FontFromLogFont(LOGFONT{-12, 0, 0, 0, 400, 0, 0, 0, 1, 0, 0, 0, 16, {}}));
    SetRichEditText(rec.text(), doc);
    QTextOption option = doc.defaultTextOption();
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    doc.setDefaultTextOption(option);
    // A text width of -1 lets each paragraph lay out at its natural width, so the measured width
    // is that of the widest line.
    doc.setTextWidth(wrap ? clientWidth : -1);
    const QSizeF natural = doc.documentLayout()->documentSize();
    int w = static_cast<int>(std::ceil(natural.width()));
    const int h = static_cast<int>(std::ceil(natural.height()));
    // When wrapping, the reported width is the client width even if the text is narrower: a client
    // of 120 with text 80 wide gives {120, h}. The height is still the laid-out height, rounded
    // up.
    if (wrap)
        w = clientWidth;
    return {w, h};
}

// The layout leaves a tab's gap empty: a stop's leader fills the gap of
// each tab that reaches it, in the tab's own font and colour, ending at the
// stop as the word processors draw it.
void drawTabLeaders(QTextDocument& doc, QPainter& p, const QRectF& clip)
{
    // Leader kinds index this table; kind 0, and any kind outside the table, draws nothing.
    static const char16_t kLeader[] = {0, u'.', 0xB7, u'-', u'_', u'_', u'='};
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        // The leaders are a list parallel to the block's tab stops, held in a block property. A
        // block without that property, or one outside the clip, is skipped.
        const QVariantList leaders = b.blockFormat().property(platform::RtfTabLeaders).toList();
        const QTextLayout* layout = b.layout();
        if (leaders.isEmpty() || !layout || !doc.documentLayout()->blockBoundingRect(b).intersects(clip))
            continue;
        const QList<QTextOption::Tab> stops = b.blockFormat().tabPositions();
        const QString text = b.text();
        for (qsizetype i = text.indexOf(u'\t'); i >= 0; i = text.indexOf(u'\t', i + 1)) {
            const QTextLine line = layout->lineForTextPosition(int(i));
            if (!line.isValid())
                continue;
            // from and to are the x positions where the tab starts and ends on its line, so to -
            // from is the gap the layout left empty.
            const qreal from = line.cursorToX(int(i)), to = line.cursorToX(int(i) + 1);
            // The stop the tab reached: the first at or beyond where it began.
            qsizetype stop = 0;
            // The 0.5 tolerance lets a tab that starts on a stop match that stop. A stop at 100
            // matches a tab starting at 100.3, but not one starting at 100.6.
            while (stop < stops.size() && stops[stop].position + 0.5 < from)
                ++stop;
            const int kind = leaders.value(stop).toInt();
            // A tab past the last stop, a kind outside the table, or a gap under one pixel gets no
            // leader.
            if (stop >= stops.size() || kind <= 0 || kind >= int(std::size(kLeader)) || to - from < 1)
                continue;
            QTextCursor at(&doc);
            // A cursor's format is that of the character before it, so position i + 1 yields the
            // tab's own format.
            at.setPosition(b.position() + int(i) + 1);
            const QTextCharFormat f = at.charFormat();
            const QFontMetricsF metrics(f.font());
            const QString one = QString(QChar(kLeader[kind]));
            const qreal width = metrics.horizontalAdvance(one);
            // Only whole leader characters fit: a 50-pixel gap with 6-pixel dots gives 8 of them.
            const int count = width > 0 ? int((to - from) / width) : 0;
            if (count <= 0)
                continue;
            p.save();
            p.setClipRect(clip, Qt::IntersectClip);
            p.setFont(f.font());
            // Without a foreground brush, the pen colour already set stays.
            p.setPen(f.foreground().style() != Qt::NoBrush ? f.foreground().color() : p.pen().color());
            // The run is right-aligned to the gap's end. With to at 150 and 8 dots of 6, it starts
            // at x 102, offset by the layout's position, on the baseline at the line's top plus
            // its ascent.
            const QPointF origin = layout->position() + QPointF(to - count * width, line.y() + line.ascent());
            p.drawText(origin, one.repeated(count));
            p.restore();
        }
    }
}

// Only the blocks that meet `window` (content coordinates) are drawn.
void drawRichText(QTextDocument& doc, QPainter& p, QSize size, const QRect& window)
{
    p.setRenderHint(QPainter::TextAntialiasing, false);
    // The clip is the content rectangle cut to the window, so a window past the content draws
    // nothing, and the leaders share the same clip.
    const QRectF clip(QRect(QPoint(0, 0), size).intersected(window));
    doc.drawContents(&p, clip);
    drawTabLeaders(doc, p, clip);
}

} // namespace

QSize MeasureSingleLineText(const ItemRecord& record, const QRect& rect)
{
    // The width is the text's advance in the record's font; the height is the rect's, not the
    // font's.
    const QFontMetrics fm(platform::FontFromLogFont(record.get(singleline::TextFont)));
    return {fm.horizontalAdvance(record.text()), rect.height()};
}

void DrawSingleLineText(const ItemRecord& record, QPainter& dc, const QRect& rect)
{
    dc.save();
    dc.setFont(platform::FontFromLogFont(record.get(singleline::TextFont)));
    dc.setPen(platform::toQColor(record.get(singleline::Colour)));
    dc.setBackgroundMode(Qt::TransparentMode);
    // TextDontClip lets text run past the rect instead of being cut at its edge.
    dc.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, record.text());
    dc.restore();
}

bool SetRichEditText(const QString& text, QTextDocument& doc)
{
    platform::EnsureFontSubstitutions();
    // Text of 5 characters or fewer is never read as RTF. RTF that fails to read falls back to
    // plain text, so every path returns true.
    if (text.size() > 5 && platform::looksLikeRtf(text)) {
        if (platform::readRtf(text, &doc))
            return true;
    }
    doc.setPlainText(text);
    return true;
}

int PaintSceneNode(Painting& p)
{
    // Unlike the item painters, no content size is stored before growing.
    grow(p);
    clearBlack(p);
    paintBorder(p, p.node->Scene.Frame);
    const auto image = SharedFirstFrame(WidePathField(p.node->Scene.PicturePath, 260));
    // picturePresent is 1 when the picture yielded at least one frame, otherwise 0. Nothing is
    // drawn when it is 0 or when the client area is empty.
    p.values.picturePresent = image->count >= 1 ? 1 : 0;
    const QRect client = sorvane::render::LocalClientRect(p.node);
    if (p.values.picturePresent && !client.isEmpty())
        ImageEx::DrawPictureInMode(image->frame, p.picture, client, p.node->Scene.PictureMode);
    return 1;
}

int PaintSectionNode(Painting& p)
{
    grow(p);
    clearBlack(p);
    paintBorder(p, p.node->Section.Frame);
    return 1;
}

int PaintSingleLineItem(Painting& p)
{
    const ItemRecord* rec = p.record;
    // Without a type record nothing is painted and 0 is returned; every other path returns 1.
    if (!rec)
        return 0;
    const QRect client = sorvane::render::LocalClientRect(p.node);
    const QSize size = MeasureSingleLineText(*rec, client);
    prepareContent(p, size);
    if (!p.picture.isNull()) {
        QPainter dc(&p.picture);
        // The text is drawn at the origin over the measured size, so it starts at column 0 of the
        // picture whatever the client's offset.
        DrawSingleLineText(*rec, dc, QRect(0, 0, size.width(), size.height()));
    }
    trimContentHeight(p);
    return 1;
}

int PaintRichTextItem(Painting& p)
{
    const ItemRecord* rec = p.record;
    if (!rec)
        return 0;
    QTextDocument doc;
    // Wrapping uses the client width, so a wrapped text is exactly as wide as its client.
    const QSize size = layoutRichText(*rec, sorvane::render::LocalClientRect(p.node).width(), doc);
    prepareContent(p, size);
    if (!p.picture.isNull()) {
        QPainter dc(&p.picture);
        // The window is the whole content, so every block is drawn.
        drawRichText(doc, dc, size, QRect(QPoint(0, 0), size));
    }
    trimContentHeight(p);
    return 1;
}

int PaintPictureItem(Painting& p)
{
    const ItemRecord* rec = p.record;
    if (!rec)
        return 0;
    const QRect client = sorvane::render::LocalClientRect(p.node);
    // The content is the client size, and the picture is fitted into it by the record's mode.
    prepareContent(p, client.size());
    // The preview shows frame 0 only.
    const auto image = SharedFirstFrame(PictureRecordPath(*rec));
    ImageEx::DrawPictureInMode(image->frame, p.picture, QRect(0, 0, client.width(), client.height()),
                               rec->get(picture::Mode));
    trimContentHeight(p);
    return 1;
}

int PaintTableItem(Painting& p)
{
    const ItemRecord* rec = p.record;
    if (!rec)
        return 0;
    const QByteArray& stream = rec->memFile();
    // The table renders itself from the record's memory file and reports its own content size. Its
    // image is then copied unscaled at the origin.
    const sorvane::render::TableItemPicture table = sorvane::render::RenderTableItem(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(stream.constData()), static_cast<std::size_t>(stream.size())));
    prepareContent(p, QSize(table.contentWidth, table.contentHeight));
    // A table that rendered no image leaves the cleared picture black.
    if (!p.picture.isNull() && !table.image.isNull()) {
        QPainter dc(&p.picture);
        dc.drawImage(0, 0, table.image);
    }
    // A table keeps its whole height: no trim.
    return 1;
}

int PaintTextGifItem(Painting& p)
{
    const ItemRecord* rec = p.record;
    if (!rec)
        return 0;
    const QRect client = sorvane::render::LocalClientRect(p.node);
    prepareContent(p, client.size());
    ::render::TextCartoon cartoon(client.width(), client.height());
    cartoon.SetText(rec->text());
    cartoon.SetEffect(rec->get(textgif::Effect));
    // The frame count is stored in the values even when there is no picture to draw into.
    p.values.frameCount = static_cast<std::uint32_t>(cartoon.FrameCount());
    // The preview shows where the effect ends.
    if (!p.picture.isNull())
        cartoon.DrawFrame(p.picture, cartoon.FrameCount());
    trimContentHeight(p);
    return 1;
}

int PaintAnalogClockItem(Painting& p)
{
    const ItemRecord* rec = p.record;
    if (!rec)
        return 0;
    const QRect client = sorvane::render::LocalClientRect(p.node);
    prepareContent(p, client.size());
    if (!p.picture.isNull() && !client.isEmpty()) {
        // One time sample feeds both the face and the hands, so they show the same moment.
        const sorvane::render::ClockNow now = sorvane::render::LocalClockNow();
        const int w = client.width(), h = client.height();
        sorvane::render::DrawAnalogFace(p.picture, *rec, 0, 0, w, h, false, now, CurrentLanguage());
        QPainter dc(&p.picture);
        // The hands are drawn after the face so that they lie over it.
        sorvane::render::DrawClockHands(dc, *rec, 0, 0, w, h, now);
    }
    trimContentHeight(p);
    return 1;
}

namespace {

// What the digital clock and the counter share: the text measured at the
// current time in the record's font, drawn into the content picture.
template <typename FontField, typename Measure, typename Draw>
int paintTimedText(Painting& p, FontField fontField, Measure measure, Draw draw)
{
    // Each kind supplies a measure and a draw callable. Draw receives the client and the measured
    // size as well, so each kind picks which rectangle it fills.
    const ItemRecord* rec = p.record;
    if (!rec)
        return 0;
    const QRect client = sorvane::render::LocalClientRect(p.node);
    // One time sample serves both measure and draw, so the drawn text matches the measured size
    // even across a second boundary.
    const sorvane::render::ClockNow now = sorvane::render::LocalClockNow();
    const int lang = CurrentLanguage();
    const QFont font = platform::FontFromLogFont(rec->get(fontField));
    const QSize size = measure(client, *rec, font, now, lang);
    prepareContent(p, size);
    if (!p.picture.isNull())
        draw(p.picture, client, size, *rec, font, now, lang);
    trimContentHeight(p);
    return 1;
}

} // namespace

int PaintDigitalClockItem(Painting& p)
{
    return paintTimedText(p, sorvane::render::clockdigit::TextFont, sorvane::render::MeasureDigitalClock,
                          [](QImage& picture, const QRect&, QSize size, const ItemRecord& rec, const QFont& font,
                             const sorvane::render::ClockNow& now, int lang) {
                              // The digital clock fills exactly its measured size.
                              sorvane::render::DrawDigitalClock(picture, QRect(QPoint(0, 0), size), rec, font, now, lang,
                                                       false);
                          });
}

int PaintCounterItem(Painting& p)
{
    // The counter is drawn over the whole client area, whatever it measured.
    return paintTimedText(p, sorvane::render::counter::TextFont, sorvane::render::MeasureCounter,
                          [](QImage& picture, const QRect& client, QSize, const ItemRecord& rec, const QFont& font,
                             const sorvane::render::ClockNow& now, int lang) {
                              sorvane::render::DrawCounter(picture, QRect(QPoint(0, 0), client.size()), rec, font, now, lang,
                                                  false);
                          });
}

// Holds what draw needs between calls: the paged drawing kind, the record, the content size taken
// from the painter's values, and the rich-text document or table drawer built once for that kind.
struct PagedContent::Impl {
    sorvane::model::PagedDraw draw = sorvane::model::PagedDraw::None;
    const ItemRecord* rec = nullptr;
    QSize size;
    std::unique_ptr<QTextDocument> doc;
    std::unique_ptr<TableItemDrawer> table;
};

// Delegates with the painted values stored for the item.
PagedContent::PagedContent(const tagItemData* item) : PagedContent(item, PaintedValuesOf(item)) {}

PagedContent::PagedContent(const tagItemData* item, const PaintedValues& painted) : m(std::make_unique<Impl>())
{
    m->draw = sorvane::model::itemKind(item->Item.TypeCode).paged;
    m->rec = item->Item.TypeRecord;
    // The unsigned content size is capped at 0x7FFFFFFF before the cast, so 0xFFFFFFFF becomes
    // 2147483647 instead of a negative int.
    m->size = QSize(static_cast<int>(std::min<std::uint32_t>(painted.contentW, 0x7FFFFFFF)),
                    static_cast<int>(std::min<std::uint32_t>(painted.contentH, 0x7FFFFFFF)));
    // Without a record, neither the document nor the drawer is built, so ok() is false for every
    // kind.
    if (!m->rec)
        return;
    if (m->draw == sorvane::model::PagedDraw::RichText) {
        m->doc = std::make_unique<QTextDocument>();
        // Laid out again as the painter did; the painter's measure stands.
        layoutRichText(*m->rec, LocalClientRect(item).width(), *m->doc);
    } else if (m->draw == sorvane::model::PagedDraw::Table) {
        const QByteArray& stream = m->rec->memFile();
        // The drawer is built from the record's memory file, the same stream PaintTableItem
        // renders.
        m->table = std::make_unique<TableItemDrawer>(std::span<const std::uint8_t>(
            reinterpret_cast<const std::uint8_t*>(stream.constData()), static_cast<std::size_t>(stream.size())));
    }
}

PagedContent::~PagedContent() = default;

bool PagedContent::ok() const
{
    // Ready only when the part this kind draws with exists; None is never ready.
    switch (m->draw) {
    case sorvane::model::PagedDraw::SingleLine:
        return m->rec != nullptr;
    case sorvane::model::PagedDraw::RichText:
        return m->doc != nullptr;
    case sorvane::model::PagedDraw::Table:
        return m->table != nullptr;
    case sorvane::model::PagedDraw::None:
        break;
    }
    return false;
}

void PagedContent::draw(QImage& target, const QRect& window) const
{
    if (!ok() || target.isNull())
        return;
    QPainter p(&target);
    // The clip is the window's size at the target's origin, and the translation maps content
    // (window.x, window.y) to target (0, 0). A window at (0, 40) draws content row 40 as target
    // row 0.
    p.setClipRect(QRect(QPoint(0, 0), window.size()));
    p.translate(-window.x(), -window.y());
    switch (m->draw) {
    case sorvane::model::PagedDraw::SingleLine:
        // Single-line text is drawn over its whole content rectangle and left to the clip.
        DrawSingleLineText(*m->rec, p, QRect(QPoint(0, 0), m->size));
        break;
    case sorvane::model::PagedDraw::RichText:
        // Rich text also receives the window, so only the blocks that meet it are drawn.
        drawRichText(*m->doc, p, m->size, window);
        break;
    case sorvane::model::PagedDraw::Table:
        m->table->draw(p);
        break;
    case sorvane::model::PagedDraw::None:
        break;
    }
}

} // namespace sorvane::render
