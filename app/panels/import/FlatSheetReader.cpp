/*
 * Parses a flat OpenDocument spreadsheet (one XML stream) into a SheetData grid for a single
 * sheet. Reader::run walks the top-level elements once: settings give the active sheet's name,
 * font-face declarations and styles fill lookup tables, and the spreadsheet body reads one sheet's
 * column and row runs and its cells into a sparse map keyed by (row, column). After the stream
 * ends, the used range is measured and a dense grid is filled with values, resolved fonts,
 * alignments, borders, row heights and column widths in characters. Only the first error is kept,
 * and any error turns the result into std::nullopt with that message. resolve() caches by style
 * name, so styles read after a name's first lookup do not change it.
 */
#include "app/panels/import/FlatSheetReader.h"

#include <QCalendar>
#include <QHash>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

namespace panels {

namespace {

// A date value's day: "yyyy-mm-dd", where the year may be longer than four
// digits ("10000-01-01") or carry a minus sign, and a time may follow a 'T'.
QDate dateValue(QStringView v)
{
    // Worked example: "2024-03-05T10:00:00" is cut to "2024-03-05"; dash is 4, the size is 4 + 6 =
    // 10 and v[7] is '-', so it yields 2024, 3, 5.
    if (const qsizetype t = v.indexOf(u'T'); t >= 0)
        v = v.left(t);
    const bool negative = v.startsWith(u'-');
    if (negative)
        v = v.mid(1);
    const qsizetype dash = v.indexOf(u'-');
    // The year part must be 4 to 9 digits, followed by exactly "-mm-dd". Any other shape gives a
    // null date, which the caller turns into an Other value.
    if (dash < 4 || dash > 9 || v.size() != dash + 6 || v[dash + 3] != u'-')
        return {};
    for (qsizetype i = 0; i < v.size(); ++i)
        if (i != dash && i != dash + 3 && !v[i].isDigit())
            return {};
    const int year = v.left(dash).toInt();
    // A month or day out of range, such as "2024-13-01", makes QDate invalid rather than rolling
    // over.
    return QDate(negative ? -year : year, v.mid(dash + 1, 2).toInt(), v.mid(dash + 4, 2).toInt());
}

// Namespace URIs the element and attribute names are matched against in is() and attr().
constexpr auto kOffice = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr auto kStyle = "urn:oasis:names:tc:opendocument:xmlns:style:1.0";
constexpr auto kTable = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr auto kText = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr auto kFo = "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0";
constexpr auto kSvg = "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0";
constexpr auto kConfig = "urn:oasis:names:tc:opendocument:xmlns:config:1.0";

// The sheet's size limits: no spreadsheet has more.
constexpr long long kMaxRows = 1 << 20;
// Used twice: as the clamp of the final used range and, times four, as the limit on positions
// while parsing.
constexpr long long kMaxColumns = 1 << 14;

// Cell-style properties as written; unset ones come from the parent style.
struct CellStyle {
    // Only the properties a style sets carry a value. resolve() fills the rest from the parent
    // chain and then from the document's default cell style.
    QString parent;
    std::optional<bool> bold, italic, underline, strikeOut;
    std::optional<double> size;
    std::optional<QString> fontName;   // a font-face declaration
    std::optional<QString> fontFamily; // a family given directly
    std::optional<SheetAlign> align;
    // Set from style:text-align-source. When it resolves to true, the cell's alignment stays
    // General whatever text-align says.
    std::optional<bool> alignFromValue;
    std::optional<SheetLine> left, top, right, bottom;
};

// The outcome of walking a cell style's chain: every property has a concrete value.
struct ResolvedStyle {
    SheetFont font;
    SheetAlign align = SheetAlign::General;
    SheetLine left = SheetLine::None, top = SheetLine::None, right = SheetLine::None, bottom = SheetLine::None;
    bool hasBorder() const
    {
        return left != SheetLine::None || top != SheetLine::None || right != SheetLine::None || bottom != SheetLine::None;
    }
};

// A run of equal rows or columns with its size in points (-1: default).
struct Run {
    long long start = 0;
    long long count = 0;
    double size = -1;
    QString cellStyle; // columns: the default style of their cells
};

// hasStyle tells a missing table:style-name from one present but empty. Only a present one
// overrides the column's default cell style.
struct RawCell {
    SheetCell cell;
    QString style;
    bool hasStyle = false;
};

// Matches on words, so "0.06pt solid #000000" gives Continuous. "none" or "hidden" anywhere wins
// over a line style, and a style other than double or solid (for example "dashed") gives Other.
SheetLine lineOf(QStringView border)
{
    const QString b = border.toString().toLower();
    if (b.isEmpty() || b == u"none" || b == u"hidden")
        return SheetLine::None;
    const QStringList parts = b.split(u' ', Qt::SkipEmptyParts);
    if (parts.contains(u"none"_qs) || parts.contains(u"hidden"_qs))
        return SheetLine::None;
    if (parts.contains(u"double"_qs))
        return SheetLine::Double;
    if (parts.contains(u"solid"_qs))
        return SheetLine::Continuous;
    return SheetLine::Other;
}

// Strips one pair of matching quotes after trimming, so "'Sans'" becomes Sans. A lone or
// mismatched quote is kept.
QString unquote(QString s)
{
    s = s.trimmed();
    if (s.size() >= 2 && (s.front() == u'\'' || s.front() == u'"') && s.back() == s.front())
        s = s.mid(1, s.size() - 2);
    return s;
}

// Single-use, forward-only reader: each read* method consumes the stream up to the end of its own
// element, so the calls must follow the document order.
class Reader {
public:
    explicit Reader(const QByteArray& xml) : m_xml(xml) {}

    std::optional<SheetData> run(QString* error);

private:
    // Keeps only the first message. Later failures do not replace it, and the loops stop once
    // m_error is set.
    bool fail(const QString& why)
    {
        if (m_error.isEmpty())
            m_error = why;
        return false;
    }
    QStringView attr(QLatin1StringView ns, QLatin1StringView name) const
    {
        return m_xml.attributes().value(QLatin1StringView(ns), name);
    }
    bool is(const char* ns, const char* name) const
    {
        return m_xml.namespaceUri() == QLatin1StringView(ns) && m_xml.name() == QLatin1StringView(name);
    }
    // A missing count means 1. Text that is not an integer, or a value below 1, gives -1, which
    // the callers treat as out of range.
    static long long repeat(QStringView v)
    {
        if (v.isEmpty())
            return 1;
        bool ok = false;
        const long long n = v.toLongLong(&ok);
        return ok && n >= 1 ? n : -1;
    }

    void readSettings();
    void readFontFaces();
    void readStyles(bool isDefault);
    void readStyleProperties(CellStyle& style, double* rowColumnSize, const QString& family);
    bool readBody();
    bool readTable();
    bool readColumns(long long& column);
    bool readRow(long long& row);
    bool readCell(RawCell& raw, bool covered, long long& spanRows, long long& spanCols, long long& repeats);
    QString readCellText();
    ResolvedStyle resolve(const QString& name);

    QXmlStreamReader m_xml;
    QString m_error;
    // Set from settings. When it stays empty, readBody takes the first sheet.
    QString m_activeTable;
    // Set once a sheet has been read. Later sheets are skipped, and run() reports an error if it
    // is never set.
    bool m_tableDone = false;
    QHash<QString, QString> m_fontFaces;
    QHash<QString, CellStyle> m_cellStyles;
    std::optional<CellStyle> m_defaultCellStyle;
    QHash<QString, double> m_rowHeights;
    QHash<QString, double> m_columnWidths;
    // Cache for resolve(), keyed by the name as asked (an empty name too). It is never cleared.
    QHash<QString, ResolvedStyle> m_resolved;
    double m_defaultRowHeight = 12.8;
    double m_defaultColumnWidth = 64.0;
    // Runs in document order. sizeAt takes the first run covering an index.
    std::vector<Run> m_rowRuns;
    std::vector<Run> m_columnRuns;
    // Only the cells readRow decided to keep, after row and column repeats are laid out. A later
    // entry at the same position replaces an earlier one.
    std::map<std::pair<long long, long long>, RawCell> m_cells; // (row, column)
};

// The settings must come before the spreadsheet element for the active sheet to be honoured:
// otherwise the first sheet is read.
std::optional<SheetData> Reader::run(QString* error)
{
    bool sawDocument = false;
    bool sawBody = false;
    while (!m_xml.atEnd() && m_error.isEmpty()) {
        if (m_xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (is(kOffice, "document")) {
            sawDocument = true;
        } else if (!sawDocument) {
            fail(QStringLiteral("not a flat spreadsheet document"));
        } else if (is(kOffice, "settings")) {
            readSettings();
        } else if (is(kOffice, "font-face-decls")) {
            readFontFaces();
        } else if (is(kOffice, "styles")) {
            readStyles(true);
        } else if (is(kOffice, "automatic-styles")) {
            readStyles(false);
        } else if (is(kOffice, "spreadsheet")) {
            sawBody = true;
            // Its result is not needed here: a failure inside shows up in m_error, which ends the
            // loop.
            readBody();
        }
    }
    // Checked in order, so an XML error is reported before "no spreadsheet" or "no sheet".
    if (m_error.isEmpty() && m_xml.hasError())
        m_error = QStringLiteral("damaged document: %1 (line %2)").arg(m_xml.errorString()).arg(m_xml.lineNumber());
    if (m_error.isEmpty() && !sawBody)
        m_error = QStringLiteral("the document holds no spreadsheet");
    if (m_error.isEmpty() && !m_tableDone)
        m_error = QStringLiteral("the spreadsheet holds no sheet");
    if (!m_error.isEmpty()) {
        if (error)
            *error = m_error;
        return std::nullopt;
    }

    // The used range: every cell with a value, a text, a merge or a border.
    long long top = LLONG_MAX, left = LLONG_MAX, bottom = -1, right = -1;
    // Example: a cell at (2, 3) with colSpan 2 and a value makes left 3 and right 4. A cell with
    // only a style and no border is left out of the range.
    for (auto& [pos, raw] : m_cells) {
        const ResolvedStyle rs = resolve(raw.style);
        const bool used = raw.cell.kind != SheetValueKind::Empty || !raw.cell.text.isEmpty() || raw.cell.rowSpan > 1
                          || raw.cell.colSpan > 1 || rs.hasBorder();
        if (!used)
            continue;
        top = std::min(top, pos.first);
        left = std::min(left, pos.second);
        bottom = std::max(bottom, pos.first + raw.cell.rowSpan - 1);
        right = std::max(right, pos.second + raw.cell.colSpan - 1);
    }
    SheetData sheet;
    if (bottom < 0) {
        // An empty sheet still has its first cell, as spreadsheets report it.
        top = left = bottom = right = 0;
    }
    // Parsing allows positions up to four times the limits, so the range is trimmed here to the
    // sheet's real size.
    bottom = std::min(bottom, kMaxRows - 1);
    right = std::min(right, kMaxColumns - 1);
    const long long rows = bottom - top + 1, cols = right - left + 1;
    // The grid is dense, so its size is rows times columns, checked before anything is allocated.
    if (rows * cols > kMaxSheetCells) {
        if (error)
            *error = QStringLiteral("the sheet's used range (%1 x %2 cells) is too large").arg(rows).arg(cols);
        return std::nullopt;
    }
    sheet.rows = int(rows);
    sheet.columns = int(cols);
    sheet.firstRow = int(top);
    sheet.firstColumn = int(left);
    sheet.cells.resize(std::size_t(rows * cols));

    // Gives the first covering run's size, the fallback when that run has none (-1), and the
    // fallback past every run.
    auto sizeAt = [](const std::vector<Run>& runs, long long i, double fallback) {
        for (const Run& r : runs)
            if (i >= r.start && i < r.start + r.count)
                return r.size >= 0 ? r.size : fallback;
        return fallback;
    };
    for (long long r = 0; r < rows; ++r)
        sheet.rowHeights.push_back(sizeAt(m_rowRuns, top + r, m_defaultRowHeight));
    // Widths arrive in points, and pointsToCharacters turns them into character units.
    for (long long c = 0; c < cols; ++c)
        sheet.columnWidths.push_back(pointsToCharacters(sizeAt(m_columnRuns, left + c, m_defaultColumnWidth)));

    // Cells without an element of their own take their column's default
    // style, then the document's default.
    auto columnStyle = [this](long long c) {
        for (const Run& r : m_columnRuns)
            if (c >= r.start && c < r.start + r.count)
                return r.cellStyle;
        return QString();
    };
    for (long long r = 0; r < rows; ++r)
        for (long long c = 0; c < cols; ++c) {
            SheetCell& out = sheet.at(int(r), int(c));
            auto it = m_cells.find({top + r, left + c});
            // A kept cell with its own style attribute overrides the column's default. A cell with
            // no entry in the map still gets the column's style, so borders and fonts apply to
            // empty cells too.
            QString style = columnStyle(left + c);
            if (it != m_cells.end()) {
                out = it->second.cell;
                if (it->second.hasStyle)
                    style = it->second.style;
            }
            const ResolvedStyle rs = resolve(style);
            out.font = rs.font;
            out.align = rs.align;
            out.left = rs.left;
            out.top = rs.top;
            out.right = rs.right;
            out.bottom = rs.bottom;
            // A merge reaching past the used range ends at its edge.
            out.rowSpan = int(std::min<long long>(out.rowSpan, rows - r));
            out.colSpan = int(std::min<long long>(out.colSpan, cols - c));
        }
    return sheet;
}

// Takes the first config-item named ActiveTable. readElementText consumes that item up to its end,
// so the loop carries on after it.
void Reader::readSettings()
{
    while (!m_xml.atEnd()) {
        const auto t = m_xml.readNext();
        if (t == QXmlStreamReader::EndElement && is(kOffice, "settings"))
            return;
        if (t == QXmlStreamReader::StartElement && is(kConfig, "config-item")
            && attr(QLatin1StringView(kConfig), QLatin1StringView("name")) == u"ActiveTable" && m_activeTable.isEmpty())
            m_activeTable = m_xml.readElementText();
    }
}

// Maps each style:name to its unquoted svg:font-family. resolve() looks style:font-name values up
// here.
void Reader::readFontFaces()
{
    while (!m_xml.atEnd()) {
        const auto t = m_xml.readNext();
        if (t == QXmlStreamReader::EndElement && is(kOffice, "font-face-decls"))
            return;
        if (t == QXmlStreamReader::StartElement && is(kStyle, "font-face"))
            m_fontFaces.insert(attr(QLatin1StringView(kStyle), QLatin1StringView("name")).toString(),
                               unquote(attr(QLatin1StringView(kSvg), QLatin1StringView("font-family")).toString()));
    }
}

// The parameter picks which closing element ends the section: office:styles or
// office:automatic-styles. Both sections fill the same tables, so an automatic style with an
// existing name replaces the earlier one.
void Reader::readStyles(bool common)
{
    const char* end = common ? "styles" : "automatic-styles";
    while (!m_xml.atEnd() && m_error.isEmpty()) {
        const auto t = m_xml.readNext();
        if (t == QXmlStreamReader::EndElement && is(kOffice, end))
            return;
        if (t != QXmlStreamReader::StartElement)
            continue;
        const bool isDefault = is(kStyle, "default-style");
        if (!isDefault && !is(kStyle, "style")) {
            continue;
        }
        const QString family = attr(QLatin1StringView(kStyle), QLatin1StringView("family")).toString();
        const QString name = attr(QLatin1StringView(kStyle), QLatin1StringView("name")).toString();
        CellStyle style;
        style.parent = attr(QLatin1StringView(kStyle), QLatin1StringView("parent-style-name")).toString();
        double size = -1;
        readStyleProperties(style, &size, family);
        // Cell styles are stored whole. Row and column styles are stored only when their
        // properties gave a size. A default-style has no name, so its result goes into the default
        // fields instead.
        if (family == u"table-cell") {
            if (isDefault)
                m_defaultCellStyle = style;
            else
                m_cellStyles.insert(name, style);
        } else if (family == u"table-row" && size >= 0) {
            if (isDefault)
                m_defaultRowHeight = size;
            else
                m_rowHeights.insert(name, size);
        } else if (family == u"table-column" && size >= 0) {
            if (isDefault)
                m_defaultColumnWidth = size;
            else
                m_columnWidths.insert(name, size);
        }
    }
}

// Reads the children of one style or default-style element up to its end tag. Row and column sizes
// are taken only when the family matches, so a cell style's properties never set *size.
void Reader::readStyleProperties(CellStyle& s, double* size, const QString& family)
{
    const QLatin1StringView fo(kFo), st(kStyle);
    while (!m_xml.atEnd()) {
        const auto t = m_xml.readNext();
        if (t == QXmlStreamReader::EndElement && (is(kStyle, "style") || is(kStyle, "default-style")))
            return;
        if (t != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = m_xml.attributes();
        if (is(kStyle, "table-row-properties") && family == u"table-row") {
            const double h = lengthInPoints(a.value(st, QLatin1StringView("row-height")));
            if (h >= 0)
                *size = h;
        } else if (is(kStyle, "table-column-properties") && family == u"table-column") {
            const double w = lengthInPoints(a.value(st, QLatin1StringView("column-width")));
            if (w >= 0)
                *size = w;
        } else if (is(kStyle, "table-cell-properties")) {
            // The fo:border shorthand sets all four sides first, and the per-side attributes read
            // after it override single sides.
            if (a.hasAttribute(fo, QLatin1StringView("border"))) {
                const SheetLine all = lineOf(a.value(fo, QLatin1StringView("border")));
                s.left = s.top = s.right = s.bottom = all;
            }
            auto side = [&](const char* n, std::optional<SheetLine>& out) {
                if (a.hasAttribute(fo, QLatin1StringView(n)))
                    out = lineOf(a.value(fo, QLatin1StringView(n)));
            };
            side("border-left", s.left);
            side("border-top", s.top);
            side("border-right", s.right);
            side("border-bottom", s.bottom);
            // Only the value "value-type" counts as true; any other value stores false explicitly,
            // which also hides a parent's true.
            if (a.hasAttribute(st, QLatin1StringView("text-align-source")))
                s.alignFromValue = a.value(st, QLatin1StringView("text-align-source")) == u"value-type";
        } else if (is(kStyle, "paragraph-properties")) {
            if (a.hasAttribute(fo, QLatin1StringView("text-align"))) {
                const QStringView v = a.value(fo, QLatin1StringView("text-align"));
                if (v == u"start" || v == u"left")
                    s.align = SheetAlign::Left;
                else if (v == u"center")
                    s.align = SheetAlign::Centre;
                else if (v == u"end" || v == u"right")
                    s.align = SheetAlign::Right;
                else
                    s.align = SheetAlign::General;
            }
        } else if (is(kStyle, "text-properties")) {
            if (a.hasAttribute(fo, QLatin1StringView("font-weight"))) {
                const QStringView w = a.value(fo, QLatin1StringView("font-weight"));
                bool ok = false;
                const int n = w.toInt(&ok);
                // "bold" or a numeric weight of 600 or more counts as bold. "normal", "500" or
                // "lighter" do not.
                s.bold = w == u"bold" || (ok && n >= 600);
            }
            if (a.hasAttribute(fo, QLatin1StringView("font-style")))
                s.italic = a.value(fo, QLatin1StringView("font-style")) != u"normal";
            if (a.hasAttribute(st, QLatin1StringView("text-underline-style")))
                s.underline = a.value(st, QLatin1StringView("text-underline-style")) != u"none"
                              && a.value(st, QLatin1StringView("text-underline-type")) != u"double";
            if (a.hasAttribute(st, QLatin1StringView("text-line-through-style")))
                s.strikeOut = a.value(st, QLatin1StringView("text-line-through-style")) != u"none";
            if (a.hasAttribute(fo, QLatin1StringView("font-size"))) {
                // lengthInPoints gives -1 for a percentage such as "120%", so relative sizes are
                // ignored and the parent's size applies.
                const double pt = lengthInPoints(a.value(fo, QLatin1StringView("font-size")));
                if (pt > 0)
                    s.size = pt;
            }
            if (a.hasAttribute(st, QLatin1StringView("font-name")))
                s.fontName = a.value(st, QLatin1StringView("font-name")).toString();
            if (a.hasAttribute(fo, QLatin1StringView("font-family")))
                s.fontFamily = unquote(a.value(fo, QLatin1StringView("font-family")).toString());
        }
    }
}

// Builds the chain from the nearest style outwards, then picks each property from the first style
// in it that sets it. Example: "ce1" sets size 12 and has the parent "Default", which sets bold,
// so the result is bold at 12 points.
ResolvedStyle Reader::resolve(const QString& name)
{
    auto cached = m_resolved.constFind(name);
    if (cached != m_resolved.constEnd())
        return *cached;
    // The chain from the style up to the default; a loop ends it.
    std::vector<const CellStyle*> chain;
    // An empty name is looked up as "Default", the named style that cells without their own style
    // fall back to.
    QString n = name.isEmpty() ? QStringLiteral("Default") : name;
    QStringList seen;
    while (!n.isEmpty() && !seen.contains(n) && chain.size() < 64) {
        seen << n;
        auto it = m_cellStyles.constFind(n);
        if (it == m_cellStyles.constEnd())
            break;
        chain.push_back(&*it);
        n = it->parent;
    }
    // The document's default-style comes last, after the whole named chain.
    if (m_defaultCellStyle)
        chain.push_back(&*m_defaultCellStyle);
    ResolvedStyle r;
    // Returns the member's optional type, so an empty optional means no style in the chain set it
    // and the value_or default applies.
    auto pick = [&chain](auto member) -> std::remove_cvref_t<decltype(CellStyle{}.*member)> {
        for (const CellStyle* s : chain)
            if ((s->*member).has_value())
                return s->*member;
        return {};
    };
    r.font.bold = pick(&CellStyle::bold).value_or(false);
    r.font.italic = pick(&CellStyle::italic).value_or(false);
    r.font.underline = pick(&CellStyle::underline).value_or(false);
    r.font.strikeOut = pick(&CellStyle::strikeOut).value_or(false);
    r.font.size = pick(&CellStyle::size).value_or(10.0);
    // The nearer of a face declaration and a plain family wins.
    for (const CellStyle* s : chain) {
        // A font-name that has no declaration is used as the face name itself.
        if (s->fontName) {
            r.font.face = m_fontFaces.value(*s->fontName, *s->fontName);
            break;
        }
        if (s->fontFamily) {
            r.font.face = *s->fontFamily;
            break;
        }
    }
    // When alignment follows the value type, r.align keeps its General default.
    if (!pick(&CellStyle::alignFromValue).value_or(false))
        r.align = pick(&CellStyle::align).value_or(SheetAlign::General);
    r.left = pick(&CellStyle::left).value_or(SheetLine::None);
    r.top = pick(&CellStyle::top).value_or(SheetLine::None);
    r.right = pick(&CellStyle::right).value_or(SheetLine::None);
    r.bottom = pick(&CellStyle::bottom).value_or(SheetLine::None);
    // Stored under the name as asked, not the "Default" substitute.
    m_resolved.insert(name, r);
    return r;
}

// Returns false only when reading the chosen sheet fails. Every other sheet is skipped whole,
// nested content included.
bool Reader::readBody()
{
    while (!m_xml.atEnd() && m_error.isEmpty()) {
        const auto t = m_xml.readNext();
        if (t == QXmlStreamReader::EndElement && is(kOffice, "spreadsheet"))
            return true;
        if (t != QXmlStreamReader::StartElement || !is(kTable, "table"))
            continue;
        const QString name = attr(QLatin1StringView(kTable), QLatin1StringView("name")).toString();
        // The active sheet, or the first when none is named.
        if (!m_tableDone && (m_activeTable.isEmpty() || name == m_activeTable)) {
            if (!readTable())
                return false;
            // Set after the sheet is read, so a second sheet with the same name is skipped.
            m_tableDone = true;
        } else {
            m_xml.skipCurrentElement();
        }
    }
    return m_error.isEmpty();
}

// Rows and columns are numbered from 0 in document order. Repeats advance the counters, so a later
// row's number includes every repeated row before it.
bool Reader::readTable()
{
    long long row = 0, column = 0;
    while (!m_xml.atEnd() && m_error.isEmpty()) {
        const auto t = m_xml.readNext();
        if (t == QXmlStreamReader::EndElement && is(kTable, "table"))
            return true;
        if (t != QXmlStreamReader::StartElement)
            continue;
        if (is(kTable, "table-column")) {
            if (!readColumns(column))
                return false;
        } else if (is(kTable, "table-row")) {
            if (!readRow(row))
                return false;
        } else if (is(kTable, "table-header-rows") || is(kTable, "table-rows") || is(kTable, "table-row-group")
                   || is(kTable, "table-header-columns") || is(kTable, "table-columns")
                   || is(kTable, "table-column-group")) {
            // The group element is not skipped, so the loop goes on to its child rows and columns.
            continue; // groups only wrap rows and columns
        } else {
            m_xml.skipCurrentElement();
        }
    }
    // Reached only when the stream ends before the table's end tag.
    return fail(QStringLiteral("the sheet ends early"));
}

// Records a run of n columns starting at the current column and moves the counter past it.
// Example: column 2 with a repeat of 3 covers columns 2 to 4 and leaves column at 5.
bool Reader::readColumns(long long& column)
{
    const long long n = repeat(attr(QLatin1StringView(kTable), QLatin1StringView("number-columns-repeated")));
    if (n < 0 || column + n > kMaxColumns * 4)
        return fail(QStringLiteral("a column repeat count is out of range"));
    Run run;
    run.start = column;
    run.count = n;
    const QString style = attr(QLatin1StringView(kTable), QLatin1StringView("style-name")).toString();
    run.size = m_columnWidths.value(style, -1);
    run.cellStyle = attr(QLatin1StringView(kTable), QLatin1StringView("default-cell-style-name")).toString();
    m_columnRuns.push_back(run);
    column += n;
    // A column element has no content this reader needs.
    m_xml.skipCurrentElement();
    return true;
}

// Reads one row element. Its cells are gathered once and then copied to each of the n rows it
// repeats, and the row counter moves on by n.
bool Reader::readRow(long long& row)
{
    const long long n = repeat(attr(QLatin1StringView(kTable), QLatin1StringView("number-rows-repeated")));
    if (n < 0 || row + n > kMaxRows * 4)
        return fail(QStringLiteral("a row repeat count is out of range"));
    const QString style = attr(QLatin1StringView(kTable), QLatin1StringView("style-name")).toString();
    // The run is recorded before the cells, so a row with no kept cells still keeps its height.
    m_rowRuns.push_back(Run{row, n, m_rowHeights.value(style, -1), {}});

    // The cells of one row; they are laid out n times when the row repeats.
    std::vector<std::pair<long long, RawCell>> cells;
    long long column = 0;
    while (!m_xml.atEnd() && m_error.isEmpty()) {
        const auto t = m_xml.readNext();
        if (t == QXmlStreamReader::EndElement && is(kTable, "table-row"))
            break;
        if (t != QXmlStreamReader::StartElement)
            continue;
        const bool covered = is(kTable, "covered-table-cell");
        if (!covered && !is(kTable, "table-cell")) {
            m_xml.skipCurrentElement();
            continue;
        }
        RawCell raw;
        long long spanRows = 1, spanCols = 1, repeats = 1;
        if (!readCell(raw, covered, spanRows, spanCols, repeats))
            return false;
        if (column + repeats > kMaxColumns * 4)
            return fail(QStringLiteral("a row is too long"));
        // A style alone counts only when it draws a border: formats of empty
        // cells run to the sheet's end in many files.
        const bool keep = raw.cell.kind != SheetValueKind::Empty || !raw.cell.text.isEmpty() || spanRows > 1
                          || spanCols > 1 || covered || (raw.hasStyle && resolve(raw.style).hasBorder());
        if (keep) {
            // Checked per cell before copying, since a cell repeated across columns of a repeated
            // row yields repeats × n entries.
            if (repeats * n > kMaxSheetCells)
                return fail(QStringLiteral("too many repeated cells"));
            for (long long k = 0; k < repeats; ++k)
                cells.emplace_back(column + k, raw);
        }
        column += repeats;
    }
    if (!m_error.isEmpty())
        return false;
    if (!cells.empty()) {
        // The limit on the sparse map is twice the grid limit, since cells outside the final range
        // are kept until run() trims them.
        if (static_cast<long long>(m_cells.size()) + n * static_cast<long long>(cells.size()) > kMaxSheetCells * 2)
            return fail(QStringLiteral("the sheet has too many cells"));
        // Example: a row repeated 3 times holding one value repeated over 2 columns at column 0
        // adds 6 entries, at rows row..row+2 and columns 0 and 1.
        for (long long k = 0; k < n; ++k)
            for (auto& [c, raw] : cells)
                m_cells[{row + k, c}] = raw;
    }
    row += n;
    return true;
}

// Reads one cell element through its end tag and reports its repeat and spans through the out
// parameters, even for a covered cell.
bool Reader::readCell(RawCell& raw, bool covered, long long& spanRows, long long& spanCols, long long& repeats)
{
    const QLatin1StringView tb(kTable), of(kOffice);
    // The attributes are copied before readCellText moves the stream on, since the reader's
    // current attributes change with each token.
    const QXmlStreamAttributes a = m_xml.attributes();
    repeats = repeat(a.value(tb, QLatin1StringView("number-columns-repeated")));
    spanRows = repeat(a.value(tb, QLatin1StringView("number-rows-spanned")));
    spanCols = repeat(a.value(tb, QLatin1StringView("number-columns-spanned")));
    if (repeats < 0 || spanRows < 0 || spanCols < 0 || spanRows > kMaxRows || spanCols > kMaxColumns)
        return fail(QStringLiteral("a cell's repeat or span is out of range"));
    raw.hasStyle = a.hasAttribute(tb, QLatin1StringView("style-name"));
    raw.style = a.value(tb, QLatin1StringView("style-name")).toString();
    SheetCell& cell = raw.cell;
    cell.covered = covered;
    // A covered cell lies under another cell's merge, so its own span attributes are not used.
    if (!covered) {
        cell.rowSpan = int(spanRows);
        cell.colSpan = int(spanCols);
    }
    const QStringView type = a.value(of, QLatin1StringView("value-type"));
    if (type == u"float" || type == u"percentage" || type == u"currency") {
        bool ok = false;
        const QStringView value = a.value(of, QLatin1StringView("value"));
        cell.number = value.toDouble(&ok);
        // Counted from the value as written. sheetCellText uses it to avoid showing more digits
        // than arrived.
        cell.digits = significantDigits(value);
        cell.kind = ok && std::isfinite(cell.number) ? SheetValueKind::Number : SheetValueKind::Other;
    } else if (type == u"date") {
        const QStringView v = a.value(of, QLatin1StringView("date-value"));
        cell.date = dateValue(v);
        cell.kind = cell.date.isValid() ? SheetValueKind::Date : SheetValueKind::Other;
    } else if (type == u"time") {
        // A time of day is a fraction of a day, as a number.
        const QString v = a.value(of, QLatin1StringView("time-value")).toString();
        int h = 0, m = 0;
        double s = 0;
        cell.kind = SheetValueKind::Number;
        // Example: "PT01H30M00S" gives (3600 + 1800 + 0) / 86400 = 0.0625.
        if (std::sscanf(v.toLatin1().constData(), "PT%dH%dM%lfS", &h, &m, &s) == 3)
            cell.number = (h * 3600 + m * 60 + s) / 86400.0;
    } else if (type == u"string") {
        cell.kind = SheetValueKind::Text;
    } else if (!type.isEmpty()) {
        cell.kind = SheetValueKind::Other;
    }
    const bool hasStringValue = a.hasAttribute(of, QLatin1StringView("string-value"));
    const QString stringValue = a.value(of, QLatin1StringView("string-value")).toString();
    cell.text = readCellText();
    if (!m_error.isEmpty())
        return false;
    // A string-value attribute replaces the text read from the paragraphs.
    if (hasStringValue)
        cell.text = stringValue;
    // A cell without a value type but with text counts as text. Any kind other than Text drops the
    // text, so only one of number, date or text is shown.
    if (cell.kind == SheetValueKind::Empty && !cell.text.isEmpty())
        cell.kind = SheetValueKind::Text;
    if (cell.kind != SheetValueKind::Text)
        cell.text.clear();
    return true;
}

// depth counts the child elements open inside the cell. Text is taken only inside them, so
// whitespace directly in the cell element is ignored.
QString Reader::readCellText()
{
    QString text;
    int paragraphs = 0;
    int depth = 0;
    while (!m_xml.atEnd()) {
        const auto t = m_xml.readNext();
        if (t == QXmlStreamReader::EndElement) {
            // An end tag at depth 0 is the cell's own, and the stream then stands on it for
            // readRow's loop.
            if (depth == 0)
                return text; // the cell's own end
            --depth;
            continue;
        }
        if (t == QXmlStreamReader::Characters && depth > 0) {
            text += m_xml.text();
            continue;
        }
        if (t != QXmlStreamReader::StartElement)
            continue;
        // skipCurrentElement consumes the annotation through its end tag, so depth stays as it
        // was.
        if (is(kOffice, "annotation")) {
            m_xml.skipCurrentElement();
            continue;
        }
        if (is(kText, "p") || is(kText, "h")) {
            // Only paragraphs directly in the cell are separated: a second paragraph adds a
            // newline before its text.
            if (depth == 0 && paragraphs++ > 0)
                text += u'\n';
        } else if (is(kText, "s")) {
            const long long n = repeat(m_xml.attributes().value(QLatin1StringView(kText), QLatin1StringView("c")));
            // text:c gives the count of spaces. A missing count gives 1, an invalid one (-1) is
            // raised to 1, and large counts are capped at 1024.
            text += QString(int(std::clamp<long long>(n, 1, 1024)), u' ');
        } else if (is(kText, "tab")) {
            text += u'\t';
        } else if (is(kText, "line-break")) {
            text += u'\n';
        }
        // Every child opens a level, including spans and other unknown elements, whose text is
        // therefore kept.
        ++depth;
    }
    fail(QStringLiteral("a cell ends early"));
    return text;
}

} // namespace

// Counts the digits before any exponent, skipping the sign, the decimal point and leading zeros.
// Example: "0.00120" gives 3, and "1.50E3" gives 3.
int significantDigits(QStringView number)
{
    int digits = 0;
    bool leading = true;
    for (QChar c : number) {
        if (c == u'e' || c == u'E')
            break;
        if (!c.isDigit())
            continue;
        leading = leading && c == u'0';
        digits += leading ? 0 : 1;
    }
    return digits;
}

// Each unit is two letters, so chopped(2) leaves the number. Example: "2.54cm" gives 72 and
// "0.5in" gives 36. An unknown unit, a percentage, a negative value or unparsable text gives -1.
double lengthInPoints(QStringView text)
{
    const QString t = text.trimmed().toString();
    static const struct {
        const char* unit;
        double points;
    } units[] = {{"cm", 72.0 / 2.54}, {"mm", 72.0 / 25.4}, {"in", 72.0}, {"pt", 1.0}, {"pc", 12.0}, {"px", 0.75}};
    for (const auto& u : units) {
        if (!t.endsWith(QLatin1StringView(u.unit)))
            continue;
        bool ok = false;
        const double v = QStringView(t).chopped(2).toDouble(&ok);
        return ok && std::isfinite(v) && v >= 0 ? v * u.points : -1;
    }
    return -1;
}

// Points become pixels at 96 per inch, then the result is mapped to characters and held at 0 or
// more. Example: 64 pt is 85.33 px, and (85.33 - 5) / 7 is about 11.48.
double pointsToCharacters(double points)
{
    const double pixels = points * 96.0 / 72.0;
    return std::max(0.0, (pixels - 5.0) / 7.0);
}

// Numbers are rounded to whole values, dates are written as the day held, text is returned as is,
// and Empty or Other cells give an empty string.
QString sheetCellText(const SheetCell& cell)
{
    switch (cell.kind) {
    case SheetValueKind::Number: {
        char buf[400];
        // "%0.0f" writes the full integer part with no exponent, rounding to the nearest whole
        // number, so 2.7 gives "3".
        std::snprintf(buf, sizeof buf, "%0.0f", cell.number);
        // A value that rounds to zero shows no sign.
        if (std::strcmp(buf, "-0") == 0)
            return QStringLiteral("0");
        // Digits beyond those that arrived would be made up: the digits
        // that did, and the power of ten.
        const qsizetype whole = qsizetype(std::strlen(buf)) - (buf[0] == '-' ? 1 : 0);
        // Example: 1.5e20 arrived as "1.5E20" with 2 digits, but "%0.0f" writes 21, so it is shown
        // as QString::number(1.5e20, 'E', 1), which is "1.5E+20".
        if (cell.digits > 0 && whole > cell.digits)
            return QString::number(cell.number, 'E', cell.digits - 1);
        return QString::fromLatin1(buf);
    }
    case SheetValueKind::Date: {
        // The day the workbook holds, whatever its year: one before 1900
        // has no serial number, but a stand-in would be a wrong date. Days
        // before the Gregorian calendar began are written in the Julian one
        // in use then, as spreadsheets show them.
        const QCalendar calendar(cell.date < QDate(1582, 10, 15) ? QCalendar::System::Julian
                                                                 : QCalendar::System::Gregorian);
        const QCalendar::YearMonthDay day = calendar.partsFromDate(cell.date);
        // The year is padded to four digits with its sign written first, so year -44 becomes
        // "-0044-03-15" rather than "00-44".
        return QStringLiteral("%1%2-%3-%4")
            .arg(day.year < 0 ? QStringLiteral("-") : QString())
            .arg(std::abs(day.year), 4, 10, QChar(u'0'))
            .arg(day.month, 2, 10, QChar(u'0'))
            .arg(day.day, 2, 10, QChar(u'0'));
    }
    // Text cells already hold the string-value or the joined paragraph text chosen in readCell.
    case SheetValueKind::Text:
        return cell.text;
    default:
        return {};
    }
}

// Each call builds a new Reader, since a Reader reads its stream only once.
std::optional<SheetData> readFlatSpreadsheet(const QByteArray& xml, QString* error)
{
    Reader reader(xml);
    return reader.run(error);
}

} // namespace panels
