// The flat-spreadsheet reader and the one-pass application of a sheet to a grid.
#include "SheetFixtures.h"
#include "app/panels/import/FlatSheetReader.h"
#include "app/panels/import/SheetToGrid.h"
#include "grid/RealGrid.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>
#include <cstdio>

using namespace panels;
using sheetfixtures::flatDocument;

namespace {

// Builds the XML of one table cell. When the whole value parses as a double, such as "12", it
// becomes a float cell whose office:value and paragraph carry the same text. Anything else, such
// as "B2", becomes a string cell. The value is inserted into the markup as it stands.
QString cellXml(const QString& value)
{
    // The parsed double is thrown away; only the success flag picks the cell type.
    bool isNumber = false;
    value.toDouble(&isNumber);
    if (isNumber)
        return QStringLiteral("<table:table-cell office:value-type=\"float\" office:value=\"%1\"><text:p>%1</text:p></table:table-cell>").arg(value);
    return QStringLiteral("<table:table-cell office:value-type=\"string\"><text:p>%1</text:p></table:table-cell>").arg(value);
}

// Grid coordinates run (column, row), with row 0 and column 0 holding headers. So sheet cell at(r,
// c) is read here as text(g, c + 1, r + 1).
std::u16string text(const grid::CRealGrid& g, int col, int row) { return g.GetCellText(col, row); }

} // namespace

// The reader must trim to the cells that hold values. The empty row 1, the empty column A and the
// trailing repeated empties all lie outside B2:D5. So the sheet is 4 rows by 3 columns, with
// zero-based offsets 1 and 1.
TEST(FlatSheetReader, ReadsTheUsedRangeNotTheCellsFromA1)
{
    // Values in B2:D5; everything left of and above them is empty.
    QString table = QStringLiteral("<table:table table:name=\"S\"><table:table-row><table:table-cell table:number-columns-repeated=\"5\"/></table:table-row>");
    // Rows 2 to 5 each open with one empty cell for column A. Three string cells follow, each
    // holding its own address, e.g. "C3" from QChar(u'B' + 1) and row 3.
    for (int r = 2; r <= 5; ++r) {
        table += QStringLiteral("<table:table-row><table:table-cell/>");
        for (int c = 0; c < 3; ++c)
            table += cellXml(QStringLiteral("%1%2").arg(QChar(u'B' + c)).arg(r));
        // A repeated empty run closes each row; it widens nothing because none of its cells holds
        // a value.
        table += QStringLiteral("<table:table-cell table:number-columns-repeated=\"1019\"/></table:table-row>");
    }
    // Over a million repeated rows of 1024 empty cells follow; the used range must still end at
    // row 5.
    table += QStringLiteral("<table:table-row table:number-rows-repeated=\"1048570\"><table:table-cell table:number-columns-repeated=\"1024\"/></table:table-row></table:table>");
    QString error;
    const auto sheet = readFlatSpreadsheet(flatDocument({}, table), &error);
    ASSERT_TRUE(sheet) << error.toStdString();
    // rows and columns count only the used range; firstRow and firstColumn are its zero-based
    // offset in the document.
    EXPECT_EQ(sheet->rows, 4);
    EXPECT_EQ(sheet->columns, 3);
    EXPECT_EQ(sheet->firstRow, 1);
    EXPECT_EQ(sheet->firstColumn, 1);
    EXPECT_EQ(sheet->at(0, 0).text, u"B2");
    EXPECT_EQ(sheet->at(3, 2).text, u"D5");

    // The grid is reset to its defaults before the sheet is applied, as in every grid test here.
    grid::CRealGrid g;
    g.ResetToDefault();
    applySheetToGrid(*sheet, g);
    // Counts include the header row and column: 4 data rows + 1 = 5, and 3 data columns + 1 = 4.
    // The used range starts at the grid's first data cell, not at its document offset, so B2 lands
    // at (1, 1).
    EXPECT_EQ(g.RowCount(), 5);
    EXPECT_EQ(g.ColumnCount(), 4);
    EXPECT_EQ(text(g, 1, 1), u"B2");
    EXPECT_EQ(text(g, 3, 4), u"D5");
}

// The rich fixture is a 3 × 3 sheet whose first cell is a bold, centred, bordered title merged
// over 2 rows and 2 columns. The cell it covers, at(1, 1), stays in the sheet flagged as covered.
TEST(FlatSheetReader, TakesEveryPropertyOfEachCell)
{
    QString error;
    const auto sheet = readFlatSpreadsheet(sheetfixtures::richSheet(), &error);
    ASSERT_TRUE(sheet) << error.toStdString();
    ASSERT_EQ(sheet->rows, 3);
    ASSERT_EQ(sheet->columns, 3);
    const SheetCell& title = sheet->at(0, 0);
    EXPECT_EQ(title.text, u"Title");
    EXPECT_EQ(title.rowSpan, 2);
    EXPECT_EQ(title.colSpan, 2);
    EXPECT_TRUE(title.font.bold);
    EXPECT_FALSE(title.font.italic);
    EXPECT_EQ(title.align, SheetAlign::Centre);
    EXPECT_EQ(title.left, SheetLine::Continuous);
    EXPECT_EQ(title.bottom, SheetLine::Continuous);
    EXPECT_EQ(title.font.face, u"Liberation Sans");
    EXPECT_TRUE(sheet->at(1, 1).covered);
    // at(row, column): at(2, 0) is the first cell of the third row, a number whose shown text is
    // checked through sheetCellText.
    const SheetCell& number = sheet->at(2, 0);
    EXPECT_EQ(number.kind, SheetValueKind::Number);
    EXPECT_EQ(sheetCellText(number), u"1234");
    EXPECT_TRUE(number.font.italic);
    EXPECT_EQ(number.font.size, 14.0);
    EXPECT_EQ(number.font.face, u"DejaVu Serif");
    EXPECT_EQ(number.align, SheetAlign::Right);
    EXPECT_EQ(sheet->at(2, 1).align, SheetAlign::Left);
    EXPECT_EQ(sheet->at(2, 1).bottom, SheetLine::Double);
    EXPECT_TRUE(sheet->at(0, 2).font.underline);
    EXPECT_TRUE(sheet->at(0, 2).font.strikeOut);
    EXPECT_EQ(sheet->at(0, 2).align, SheetAlign::General);
    // Row heights are in points; 30 arrives unchanged.
    EXPECT_DOUBLE_EQ(sheet->rowHeights[0], 30.0);
    // Column widths are in characters. A 3 cm width is 3 × 72 / 2.54 ≈ 85.04 points before
    // pointsToCharacters converts it. The third column is expected at (96 − 5) / 7 = 13
    // characters.
    EXPECT_NEAR(sheet->columnWidths[0], pointsToCharacters(3 * 72 / 2.54), 1e-9);
    EXPECT_NEAR(sheet->columnWidths[2], (96.0 - 5) / 7, 1e-9);
}

TEST(FlatSheetReader, FormatsValuesAsTheImportShowsThem)
{
    // Numbers show rounded to whole: 2.75 gives "3" and -0.6 gives "-1". Each value from -0.5 up
    // to -0.0 gives "0", never "-0".
    SheetCell c;
    c.kind = SheetValueKind::Number;
    c.number = 2.75;
    EXPECT_EQ(sheetCellText(c), u"3");
    c.number = 12;
    EXPECT_EQ(sheetCellText(c), u"12");
    for (double nearZero : {-0.005, -0.4, -0.5, -0.0}) {
        c.number = nearZero;
        EXPECT_EQ(sheetCellText(c), u"0") << nearZero;
    }
    c.number = -0.6;
    EXPECT_EQ(sheetCellText(c), u"-1");
    // A whole number shows no digit that did not arrive.
    const struct {
        const char* value;
        const char16_t* shown;
    } arrived[] = {{"9.00719925474099E+015", u"9.00719925474099E+15"}, {"9007199254740992", u"9007199254740992"},
                   {"-1.23456789012346E+017", u"-1.23456789012346E+17"}, {"1.5E+020", u"1.5E+20"},
                   {"1200", u"1200"}, {"0.30000000000000004", u"0"}, {"1E-300", u"0"}};
    for (const auto& a : arrived) {
        c.number = QByteArray(a.value).toDouble();
        // Without this count the double alone would decide the digits, and could print ones its
        // text never gave.
        c.digits = significantDigits(QString::fromLatin1(a.value));
        EXPECT_EQ(sheetCellText(c), a.shown) << a.value;
    }
    // digits is cleared so the last number's count does not travel into the date cases.
    c.digits = 0;
    c.kind = SheetValueKind::Date;
    c.date = QDate(2024, 2, 29);
    EXPECT_EQ(sheetCellText(c), u"2024-02-29");
    // Any year shows as the workbook holds it, none as another real date.
    // Before the Gregorian calendar, the Julian day of the time.
    for (const auto& [date, shown] : {std::pair{QDate(1850, 1, 1), u"1850-01-01"}, {QDate(1582, 10, 15), u"1582-10-15"},
                                      {QDate(1582, 10, 14), u"1582-10-04"}, {QDate(1, 1, 1), u"0001-01-03"},
                                      {QDate(10000, 1, 1), u"10000-01-01"}}) {
        // QDate counts in the proleptic Gregorian calendar. Its 1582-10-14 must show as 1582-10-04
        // and its 0001-01-01 as 0001-01-03, while 1582-10-15 and later show unchanged. Year 10000
        // prints all five digits.
        c.date = date;
        EXPECT_EQ(sheetCellText(c), shown);
    }
    // Date values as the office program writes them: the day, whatever the
    // year's length; a day that does not exist is no date.
    const struct {
        const char* value;
        const char16_t* shown; // nullptr: not a date
    } written[] = {{"1800-01-01", u"1800-01-01"},       {"1899-12-29T00:00:00", u"1899-12-29"},
                   {"1000-06-30", u"1000-06-24"},       {"1582-10-15", u"1582-10-15"},
                   {"10000-01-01", u"10000-01-01"},     {"-0044-03-15T12:00:00", u"-0044-03-17"},
                   {"2023-02-29", nullptr},             {"99-01-01", nullptr},
                   {"2024-1-01", nullptr},              {"2024-01-01x", nullptr},
                   {"", nullptr}};
    // Each written value goes into the office:date-value of a one-cell sheet. A value that names
    // no real day leaves the cell's kind Other instead of failing the read.
    for (const auto& w : written) {
        const QString table = QStringLiteral("<table:table table:name=\"S\"><table:table-row><table:table-cell "
                                             "office:value-type=\"date\" office:date-value=\"%1\"><text:p>d</text:p>"
                                             "</table:table-cell></table:table-row></table:table>")
                                  .arg(QLatin1StringView(w.value));
        const auto sheet = readFlatSpreadsheet(flatDocument({}, table));
        ASSERT_TRUE(sheet) << w.value;
        // "2023-02-29" is refused because 2023 has no 29 February. "99-01-01" and "2024-1-01" are
        // refused for a short field, and "2024-01-01x" for its trailing character. "1000-06-30"
        // shows 1000-06-24, and "-0044-03-15T12:00:00" shows -0044-03-17 with its time dropped.
        EXPECT_EQ(sheet->at(0, 0).kind, w.shown ? SheetValueKind::Date : SheetValueKind::Other) << w.value;
        if (w.shown)
            EXPECT_EQ(sheetCellText(sheet->at(0, 0)), w.shown);
    }
    // A cell of kind Other shows no text at all.
    c.kind = SheetValueKind::Other;
    EXPECT_EQ(sheetCellText(c), u"");
    // lengthInPoints takes a number with a unit: 1 in is 72 points and 2 pc is 24, at 12 points
    // each. An unknown unit or a negative length gives -1.
    EXPECT_DOUBLE_EQ(lengthInPoints(u"1in"), 72.0);
    EXPECT_DOUBLE_EQ(lengthInPoints(u"2pc"), 24.0);
    EXPECT_EQ(lengthInPoints(u"12 furlongs"), -1);
    EXPECT_EQ(lengthInPoints(u"-3pt"), -1);
}

TEST(FlatSheetReader, ReadsTheActiveSheetAndSkipsNotes)
{
    // The ActiveTable item of the view settings names the sheet to read. So "Second" is read
    // although "First" comes first in the body.
    const QString settings = QStringLiteral(
        "<office:settings><config:config-item-set config:name=\"ooo:view-settings\">"
        "<config:config-item config:name=\"ActiveTable\" config:type=\"string\">Second</config:config-item>"
        "</config:config-item-set></office:settings>");
    const QString table = QStringLiteral(
        "<table:table table:name=\"First\"><table:table-row>%1</table:table-row></table:table>"
        "<table:table table:name=\"Second\"><table:table-row><table:table-cell office:value-type=\"string\">"
        "<office:annotation><text:p>a note</text:p></office:annotation><text:p>two<text:s text:c=\"2\"/>words</text:p><text:p>line</text:p>"
        "</table:table-cell></table:table-row></table:table>")
                              .arg(cellXml(QStringLiteral("first")));
    // flatDocument takes styles, then tables, then settings.
    const auto sheet = readFlatSpreadsheet(flatDocument({}, table, settings));
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->rows, 1);
    // The annotation adds nothing to the cell's text. text:s with text:c="2" gives two spaces, and
    // each text:p after the first starts a new line.
    EXPECT_EQ(sheet->at(0, 0).text, u"two  words\nline");
}

TEST(FlatSheetReader, RefusesDamagedAndForeignDocuments)
{
    const QByteArray good = sheetfixtures::richSheet();
    QString error;
    // A document that is no flat spreadsheet is refused and fills error with a message.
    EXPECT_FALSE(readFlatSpreadsheet(QByteArray("<html><body/></html>"), &error));
    EXPECT_FALSE(error.isEmpty());
    // Empty input is refused too; the error pointer may be left out.
    EXPECT_FALSE(readFlatSpreadsheet(QByteArray()));
    // Every cut of the document inside its body is refused.
    const int body = int(good.indexOf("<office:body>"));
    for (int n = body; n < good.size() - 20; n += 7)
        EXPECT_FALSE(readFlatSpreadsheet(good.left(n))) << "prefix " << n;
    // A styled row repeated without end is too large, not a memory hog.
    const QString huge = QStringLiteral(
        "<table:table table:name=\"S\"><table:table-row table:number-rows-repeated=\"1000000\">"
        "<table:table-cell table:style-name=\"b\" table:number-columns-repeated=\"1000\"/></table:table-row></table:table>");
    // The style gives every cell a border, so none of the 1,000,000 × 1000 repeated cells counts
    // as empty. The range cannot shrink, and the reader must refuse the sheet.
    const QString border = QStringLiteral("<style:style style:name=\"b\" style:family=\"table-cell\"><style:table-cell-properties fo:border=\"1pt solid #000000\"/></style:style>");
    EXPECT_FALSE(readFlatSpreadsheet(flatDocument(border, huge), &error));
    // A negative repeat count is refused as well.
    EXPECT_FALSE(readFlatSpreadsheet(flatDocument({}, QStringLiteral("<table:table table:name=\"S\"><table:table-row table:number-rows-repeated=\"-4\"/></table:table>"))));
}

TEST(SheetToGrid, AppliesMergesFontsAlignmentBordersAndSizesInOnePass)
{
    const auto sheet = readFlatSpreadsheet(sheetfixtures::richSheet());
    ASSERT_TRUE(sheet);
    grid::CRealGrid g;
    g.ResetToDefault();
    applySheetToGrid(*sheet, g);
    // The 3 × 3 sheet plus one header row and one header column.
    ASSERT_EQ(g.RowCount(), 4);
    ASSERT_EQ(g.ColumnCount(), 4);
    // The merged area once, although three covered cells report it too.
    EXPECT_TRUE(g.IsMergeAnchor(1, 1));
    // (2, 2) lies inside the 2 × 2 merge anchored at (1, 1); (3, 1) is beside it and stays free.
    EXPECT_TRUE(g.IsCovered(2, 2));
    EXPECT_FALSE(g.IsCovered(3, 1));
    EXPECT_EQ(text(g, 1, 1), u"Title");
    EXPECT_EQ(text(g, 1, 3), u"1234");
    // LOGFONT weights: 700 for bold and 400 for regular.
    LOGFONT f;
    ASSERT_TRUE(g.GetCellFont(1, 1, f));
    EXPECT_EQ(f.lfWeight, 700);
    ASSERT_TRUE(g.GetCellFont(1, 3, f));
    EXPECT_EQ(f.lfWeight, 400); // a plain cell after a bold one
    EXPECT_EQ(f.lfItalic, 1);
    // A 14-point size comes out as lfHeight -14.
    EXPECT_EQ(f.lfHeight, -14);
    EXPECT_EQ(LogFontFaceName(f), u"DejaVu Serif");
    ASSERT_TRUE(g.GetCellFont(3, 1, f));
    EXPECT_EQ(f.lfUnderline, 1);
    EXPECT_EQ(f.lfStrikeOut, 1);
    // Alignment codes as the grid stores them: Right gives 2, Left gives 0 and General gives 1.
    EXPECT_EQ(g.GetCell(1, 3).attr.alignment, 2u);
    EXPECT_EQ(g.GetCell(2, 3).attr.alignment, 0u);
    EXPECT_EQ(g.GetCell(3, 1).attr.alignment, 1u); // general stays centred
    // The row height in points carries over as 30. Column width is the character width truncated
    // to an int and multiplied by 10.
    EXPECT_EQ(g.RowHeight(1), 30);
    EXPECT_EQ(g.ColumnWidth(1), int(pointsToCharacters(3 * 72 / 2.54)) * 10);
    EXPECT_EQ(g.ColumnWidth(3), int((96.0 - 5) / 7) * 10);
    // Borders: the merged title is boxed; the double bottom under "left" is thick.
    const grid::Cell& title = g.GetCell(1, 1);
    // Cells hold pen keys, and FindPen resolves a key to its record; null means no pen on that
    // side.
    const grid::PenRecord* right = g.FindPen(title.pens[grid::PenRight]);
    ASSERT_NE(right, nullptr);
    // style 0 is the continuous line. The Double bottom of grid cell (2, 3) becomes one pen of
    // width 2.
    EXPECT_EQ(right->style, 0u);
    const grid::PenRecord* thick = g.FindPen(g.GetCell(2, 3).pens[grid::PenBottom]);
    ASSERT_NE(thick, nullptr);
    EXPECT_EQ(thick->width, 2u);
    // Header cells are labelled: the letter "A" over column 1 and the number "3" beside row 3.
    EXPECT_EQ(text(g, 1, 0), u"A");
    EXPECT_EQ(text(g, 0, 3), u"3");
}

TEST(SheetToGrid, AppliesToAStreamOrKeepsADamagedOne)
{
    const auto sheet = readFlatSpreadsheet(sheetfixtures::richSheet());
    ASSERT_TRUE(sheet);
    grid::CRealGrid g;
    g.ResetToDefault();
    // A default grid is saved so applySheetToStream starts from a valid stream; its result must
    // load back with the sheet applied.
    std::vector<std::uint8_t> stream;
    g.SaveTo(stream);
    const auto out = applySheetToStream(*sheet, stream);
    grid::CRealGrid back;
    ASSERT_TRUE(back.LoadFrom(out));
    EXPECT_EQ(back.GetCellText(1, 1), u"Title");
    // Half of a valid stream does not load, so the call returns an empty vector rather than a
    // partly applied one.
    const std::vector<std::uint8_t> cut(stream.begin(), stream.begin() + std::ptrdiff_t(stream.size() / 2));
    EXPECT_TRUE(applySheetToStream(*sheet, cut).empty());
    // A sheet whose parts disagree changes nothing.
    SheetData bad = *sheet;
    // With one cell removed, cells no longer fits rows × columns, and nothing is produced.
    bad.cells.pop_back();
    EXPECT_TRUE(applySheetToStream(bad, stream).empty());
    bad = *sheet;
    // A span of 9 columns reaches past the 3-column sheet. applySheetToGrid returns false, and the
    // grid's saved bytes compare equal before and after, so nothing was applied.
    bad.at(0, 0).colSpan = 9;
    grid::CRealGrid kept;
    kept.ResetToDefault();
    std::vector<std::uint8_t> before;
    kept.SaveTo(before);
    EXPECT_FALSE(applySheetToGrid(bad, kept));
    std::vector<std::uint8_t> after;
    kept.SaveTo(after);
    EXPECT_EQ(before, after);
}

TEST(SheetToGrid, AHundredByThirtySheetIsReadAndApplied)
{
    // The one style makes every cell bold and bordered, so all 3000 cells carry font and pen work.
    const QString border = QStringLiteral(
        "<style:style style:name=\"b\" style:family=\"table-cell\"><style:table-cell-properties fo:border=\"0.74pt solid #000000\"/>"
        "<style:text-properties fo:font-weight=\"bold\"/></style:style>");
    QString table = QStringLiteral("<table:table table:name=\"S\">");
    for (int r = 0; r < 100; ++r) {
        table += QStringLiteral("<table:table-row>");
        for (int c = 0; c < 30; ++c)
            table += QStringLiteral("<table:table-cell table:style-name=\"b\" office:value-type=\"float\" office:value=\"%1\"><text:p>%1</text:p></table:table-cell>")
                         .arg(r * 30 + c);
        table += QStringLiteral("</table:table-row>");
    }
    table += QStringLiteral("</table:table>");
    const QByteArray doc = flatDocument(border, table);
    // The clock first times the read alone, then read, apply and save together; both times are
    // printed, not checked.
    QElapsedTimer clock;
    clock.start();
    const auto sheet = readFlatSpreadsheet(doc);
    const qint64 read = clock.elapsed();
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->rows, 100);
    ASSERT_EQ(sheet->columns, 30);
    grid::CRealGrid g;
    g.ResetToDefault();
    applySheetToGrid(*sheet, g);
    std::vector<std::uint8_t> stream;
    g.SaveTo(stream);
    const qint64 total = clock.elapsed();
    std::printf("[ figures ] 100 x 30 sheet: read %lld ms, read + applied + saved %lld ms\n",
                static_cast<long long>(read), static_cast<long long>(total));
    // The last cell, row index 99 and column 29, holds 99 × 30 + 29 = 2999 and sits at grid (30,
    // 100) past the headers.
    EXPECT_EQ(g.GetCellText(30, 100), u"2999");
}
