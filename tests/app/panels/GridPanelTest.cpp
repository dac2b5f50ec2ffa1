// The table panel on a real table item: every edit through its controls is
// kept in the item's grid stream (read back with a fresh grid), the
// table-size dialog through its button, the workbook import through its
// button, and the keys the grid must get.
#include "PanelTestUtil.h"
#include "import/SheetFixtures.h"

#include "app/spine/Messages.h"
#include "app/controls/BorderButton.h"
#include "app/controls/BorderSpec.h"
#include "app/controls/ColourPicker.h"
#include "app/controls/ComboBoxes.h"
#include "app/controls/ControlMessages.h"
#include "app/controls/IconButton.h"
#include "app/controls/MessageBox.h"
#include "app/editor/GridEditor.h"
#include "app/gridwin/GridWindow.h"
#include "app/panels/PropertyGrid.h"
#include "app/panels/import/FlatSheetReader.h"
#include "app/panels/import/OfficeConversion.h"
#include "app/panels/import/SpreadsheetSource.h"
#include "core/api/Core.h"
#include "core/api/ItemRecord.h"
#include "core/api/TypeRecords.h"
#include "grid/RealGrid.h"
#include "platform/LangPack.h"
#include "platform/LogFont.h"
#include "platform/MessageEvent.h"
#include "support/ModalRunner.h"
#include "support/SeamScope.h"
#include "support/TreeBuilder.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace panels;
using support::findByControlId;

namespace {

// Conversion tests need the office program on the PATH and skip without it.
bool haveOffice() { return !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty(); }

std::span<const std::uint8_t> bytesOf(const QByteArray& a)
{
    // A view of the array's bytes without copying, valid only while the array lives.
    return {reinterpret_cast<const std::uint8_t*>(a.constData()), std::size_t(a.size())};
}

void clickButton(QAbstractButton* b)
{
    ASSERT_NE(b, nullptr);
    // Clicks 5 pixels in from the left at mid height, on the face of buttons such as the colour
    // picker and border button, where the tests rely on the click applying the button's current
    // value.
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(5, b->height() / 2));
}

// Two grid items, table and other, sit in a program-list section of one scene; nothing is loaded
// in SetUp, so each test chooses what to load.
struct GridPanel : ::testing::Test {
    CCore core;
    support::TreeBuilder tree;
    paneltest::FakeHost host;
    tagItemData* table = nullptr;
    tagItemData* other = nullptr;
    QWidget parent;
    CPropertyGrid* panel = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(paneltest::loadPack("EN"));
        tagItemData* scene = tree.scene(tree.screen(support::ScreenSpec{128, 64}));
        tagItemData* list = tree.section(scene, QRect(0, 0, 128, 64), u"list", IT_WND_PROGLIST);
        table = tree.item(list, IT_GRID, u"table");
        other = tree.item(list, IT_GRID, u"other");
        parent.resize(620, 360);
        panel = new CPropertyGrid(PanelContext{core, &host}, &parent);
        ASSERT_TRUE(panel->Create(&parent));
        panel->setGeometry(0, 0, 620, 360);
        parent.show();
    }
    void TearDown() override { platform::clearLangPack(); }

    int load(tagItemData* n)
    {
        // Returns the panel's answer to the load, 1 for a table and 0 for no node, after queued
        // work has run.
        const int r = int(platform::sendMessage(panel, spine::WM_NODE_LOAD, reinterpret_cast<platform::WPARAM>(n), 0));
        settle();
        return r;
    }
    static void settle()
    {
        // Three rounds, so events posted while handling earlier ones also run before the test
        // reads anything.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    gridwin::GridWindow* window() const { return panel->gridWindow(); }
    template <typename W>
    W* ctl(int id) const
    {
        W* w = findByControlId<W>(panel, id);
        EXPECT_NE(w, nullptr) << "control " << id;
        return w;
    }

    // The stored record read back with a fresh grid: it must hold what the
    // window shows, and the size word must count the stream.
    void expectStored(std::unique_ptr<grid::CRealGrid>* readBack = nullptr)
    {
        // TypeRecordSize must be the fixed table size plus the stream length, and a fresh grid
        // loaded from the stream must save the same bytes as the window; the fresh grid is handed
        // back through readBack for checks on single cells.
        settle();
        const ItemRecord* r = table->Item.TypeRecord;
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(table->Item.TypeRecordSize, std::uint32_t(records::table::Size + std::size_t(r->memFile().size())));
        auto fresh = std::make_unique<grid::CRealGrid>();
        ASSERT_TRUE(fresh->LoadFrom(bytesOf(r->memFile())));
        std::vector<std::uint8_t> shown, stored;
        window()->saveTo(shown);
        fresh->SaveTo(stored);
        EXPECT_EQ(stored, shown);
        if (readBack)
            *readBack = std::move(fresh);
    }
    // The cell editor now open (an ended one may linger hidden until deleted).
    QPlainTextEdit* openEditor() const
    {
        // The first visible editor child, or null when none is open.
        for (QPlainTextEdit* e : window()->findChildren<QPlainTextEdit*>())
            if (e->isVisible())
                return e;
        return nullptr;
    }
    void typeCell(int col, int row, const QString& text)
    {
        window()->moveCurrentCell(col, row);
        ASSERT_TRUE(window()->beginEdit(col, row));
        QPlainTextEdit* edit = openEditor();
        ASSERT_NE(edit, nullptr);
        // Selecting all makes the typed text replace what the cell held; endEdit commits it.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        window()->endEdit();
    }
};

// ---------------------------------------------------------------- rules

TEST(GridPanelRules, BorderPresetsAreTheTwelvePatternsWordForWord)
{
    // Every entry: style 5, width 0, yellow, not applied; then the preset's edges.
    auto pattern = [](std::initializer_list<std::pair<int, int>> solid, bool removeAll) {
        // Word 0 stays zero; edge e owns words 1 + 4e to 4 + 4e in the order style, width, colour,
        // applied, so L, T, R, B, H, V are edges 0 to 5 and the last two of the eight keep only
        // the base values.
        std::array<std::int32_t, 33> w{};
        for (int e = 0; e < 8; ++e) {
            w[std::size_t(1 + 4 * e)] = 5;
            w[std::size_t(3 + 4 * e)] = 0xFFFF;
        }
        // Removing all marks the six named edges applied while keeping style 5; a solid edge gets
        // style 0, its width and the applied flag.
        if (removeAll)
            for (int e = 0; e < 6; ++e)
                w[std::size_t(4 + 4 * e)] = 1;
        for (auto [edge, width] : solid) {
            w[std::size_t(1 + 4 * edge)] = 0;
            w[std::size_t(2 + 4 * edge)] = width;
            w[std::size_t(4 + 4 * edge)] = 1;
        }
        // 33 words of four little-endian bytes each, 132 bytes per preset.
        QByteArray bytes;
        for (std::int32_t v : w)
            for (int b = 0; b < 4; ++b)
                bytes.append(char((std::uint32_t(v) >> (8 * b)) & 0xFF));
        return bytes;
    };
    enum { L, T, R, B, H, V };
    const QByteArray expected[12] = {
        pattern({}, true),
        pattern({{B, 0}}, false),
        pattern({{L, 0}}, false),
        pattern({{T, 0}}, false),
        pattern({{R, 0}}, false),
        pattern({{B, 2}}, false),
        pattern({{T, 0}, {B, 0}}, false),
        pattern({{L, 0}, {R, 0}}, false),
        pattern({{L, 0}, {T, 0}, {R, 0}, {B, 0}, {H, 0}, {V, 0}}, false),
        pattern({{H, 0}, {V, 0}}, false),
        pattern({{L, 0}, {T, 0}, {R, 0}, {B, 0}}, false),
        pattern({{L, 0}, {T, 0}, {R, 0}, {B, 2}}, false),
    };
    for (int p = 0; p < 12; ++p) {
        SCOPED_TRACE(p);
        // Compared as hex so a mismatch shows which word differs.
        EXPECT_EQ(controls::borderPreset(p).bytes().toHex(), expected[p].toHex());
        // The grid takes the same words.
        const grid::BorderSpec g = editor::gridBorderPreset(p);
        // The grid's BorderSpec is compared byte for byte, so its layout must be exactly these 132
        // bytes.
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&g), sizeof g).toHex(), expected[p].toHex());
    }
    // Any other number removes the borders, as 0 does.
    EXPECT_EQ(controls::borderPreset(12).bytes(), expected[0]);
    EXPECT_EQ(controls::borderPreset(-1).bytes(), expected[0]);
}

TEST(GridPanelRules, FontSizesGoToPixelHeightsAndBack)
{
    // Pixel height is points * dpi / 72, negated: 12 at 96 gives 16, 9 gives 12, and 10 at 120
    // gives 16.67, rounded to 17.
    EXPECT_EQ(CPropertyGrid::fontHeightForPoints(12, 96), -16);
    EXPECT_EQ(CPropertyGrid::fontHeightForPoints(9, 96), -12);
    EXPECT_EQ(CPropertyGrid::fontHeightForPoints(10, 120), -17);
    // Back again, 16 pixels at 96 is 12 points; a dpi of 0 gives 0.
    EXPECT_EQ(CPropertyGrid::pointsForFontHeight(-16, 96), 12);
    EXPECT_EQ(CPropertyGrid::pointsForFontHeight(-13, 96), 10); // 9.75 rounds
    EXPECT_EQ(CPropertyGrid::pointsForFontHeight(-16, 0), 0);
}

// ---------------------------------------------------------------- editing

TEST_F(GridPanel, ANewTableIsStoredOnLoadWithLabelledHeaders)
{
    // No node is refused with 0; the table is accepted and stored at once, before any edit, with
    // column letters and row numbers as headers. Row 0 and column 0 are the headers, so cell (1,
    // 1) is A1.
    EXPECT_EQ(load(nullptr), 0);
    ASSERT_EQ(load(table), 1);
    std::unique_ptr<grid::CRealGrid> g;
    expectStored(&g);
    ASSERT_GE(g->ColumnCount(), 3);
    EXPECT_EQ(g->GetCellText(1, 0), u"A");
    EXPECT_EQ(g->GetCellText(2, 0), u"B");
    EXPECT_EQ(g->GetCellText(0, 1), u"1");
    EXPECT_EQ(host.repainted.size(), 1u);
    EXPECT_EQ(panel->title(), u"Table");
}

TEST_F(GridPanel, EachEditIsKeptInTheRecord)
{
    load(table);
    std::unique_ptr<grid::CRealGrid> g;

    // Cell (1, 1) is A1, so the formula in (2, 1) shows 12 * 2 = 24 as its text while the display
    // text keeps the formula, and the grid holds one formula.
    typeCell(1, 1, QStringLiteral("12"));
    typeCell(2, 1, QStringLiteral("=A1*2"));
    expectStored(&g);
    EXPECT_EQ(g->GetCellText(1, 1), u"12");
    EXPECT_EQ(g->GetCellText(2, 1), u"24");
    EXPECT_EQ(g->GetDisplayText(2, 1).substr(0, 1), u"=");
    EXPECT_EQ(g->Formulas().Size(), 1u);

    // Font face, size, bold, italic, underline and colour of one cell.
    window()->moveCurrentCell(1, 1);
    auto* face = ctl<controls::CFontComboBox>(CPropertyGrid::IdFace);
    // Needs the DejaVu Serif face installed; the ASSERT stops the test where it is missing.
    const int serif = face->findText(QStringLiteral("DejaVu Serif"));
    ASSERT_GE(serif, 0);
    paneltest::choose(face, serif);
    auto* size = ctl<controls::CSizeComboBox>(CPropertyGrid::IdSize);
    paneltest::choose(size, size->findText(QStringLiteral("20")));
    clickButton(ctl<controls::CIconButton>(CPropertyGrid::IdBold));
    clickButton(ctl<controls::CIconButton>(CPropertyGrid::IdItalic));
    clickButton(ctl<controls::CIconButton>(CPropertyGrid::IdUnderline));
    auto* colour = ctl<controls::CColourPicker>(CPropertyGrid::IdColour);
    // SetColour only sets the button's colour; the click then applies it to the current cell.
    colour->SetColour(0x0000FF);
    clickButton(colour);
    clickButton(ctl<controls::CIconButton>(CPropertyGrid::IdRight));
    expectStored(&g);
    LOGFONT f;
    ASSERT_TRUE(g->GetCellFont(1, 1, f));
    EXPECT_EQ(LogFontFaceName(f), u"DejaVu Serif");
    // The stored height is the pixel height for 20 points at the panel's own logical dpi; bold
    // gives weight 700, and right alignment is stored as 2.
    EXPECT_EQ(f.lfHeight, CPropertyGrid::fontHeightForPoints(20, panel->logicalDpiY()));
    EXPECT_EQ(f.lfWeight, 700);
    EXPECT_EQ(f.lfItalic, 1);
    EXPECT_EQ(f.lfUnderline, 1);
    EXPECT_EQ(g->GetCell(1, 1).attr.textColour, 0x0000FFu);
    EXPECT_EQ(g->GetCell(1, 1).attr.alignment, 2u);
    // The neighbour keeps its plain look.
    ASSERT_TRUE(g->GetCellFont(2, 1, f));
    EXPECT_EQ(f.lfWeight, 400);

    // Merge a 2 x 2 block, then a border preset on it.
    window()->selectRange(1, 2, 2, 3);
    clickButton(ctl<controls::CIconButton>(CPropertyGrid::IdMerge));
    expectStored(&g);
    EXPECT_TRUE(g->IsMergeAnchor(1, 2));
    EXPECT_TRUE(g->IsCovered(2, 3));
    EXPECT_EQ(ctl<controls::CIconButton>(CPropertyGrid::IdMerge)->GetCheck(), 1);

    // Preset 10 draws the four outer edges, so the top pen of the range's top-left cell and the
    // bottom pen of its bottom-right cell (4, 4) are solid, with the preset's colour word.
    window()->selectRange(3, 2, 4, 4);
    auto* border = ctl<controls::CBorderButton>(CPropertyGrid::IdBorder);
    border->SetBorder(controls::borderPreset(10));
    clickButton(border); // the face applies the button's pattern
    expectStored(&g);
    const grid::PenRecord* top = g->FindPen(g->GetCell(3, 2).pens[grid::PenTop]);
    const grid::PenRecord* bottom = g->FindPen(g->GetCell(4, 4).pens[grid::PenBottom]);
    ASSERT_TRUE(top && bottom);
    EXPECT_EQ(top->style, 0u);
    EXPECT_EQ(top->colour, 0xFFFFu);
    EXPECT_EQ(bottom->style, 0u);

    // Grid lines off.
    auto* lines = ctl<controls::CIconButton>(CPropertyGrid::IdGridLines);
    // The button's check follows the grid's current state, and a click flips it in the stored
    // grid.
    const bool shown = g->GridLinesShown();
    EXPECT_EQ(lines->GetCheck() != 0, shown);
    clickButton(lines);
    expectStored(&g);
    EXPECT_EQ(g->GridLinesShown(), !shown);
}

TEST_F(GridPanel, TheToolRowFollowsTheCurrentCell)
{
    load(table);
    // Bold and left alignment are set on (2, 2) only; moving to (1, 1) shows that cell's plain
    // font and centred alignment, and moving back shows bold and left again.
    window()->moveCurrentCell(2, 2);
    clickButton(ctl<controls::CIconButton>(CPropertyGrid::IdBold));
    clickButton(ctl<controls::CIconButton>(CPropertyGrid::IdLeft));
    window()->moveCurrentCell(1, 1);
    settle();
    EXPECT_EQ(ctl<controls::CIconButton>(CPropertyGrid::IdBold)->GetCheck(), 0);
    EXPECT_EQ(ctl<controls::CIconButton>(CPropertyGrid::IdCentre)->GetCheck(), 1);
    EXPECT_EQ(ctl<controls::CIconButton>(CPropertyGrid::IdLeft)->GetCheck(), 0);
    window()->moveCurrentCell(2, 2);
    settle();
    EXPECT_EQ(ctl<controls::CIconButton>(CPropertyGrid::IdBold)->GetCheck(), 1);
    EXPECT_EQ(ctl<controls::CIconButton>(CPropertyGrid::IdLeft)->GetCheck(), 1);
    EXPECT_EQ(ctl<controls::CIconButton>(CPropertyGrid::IdCentre)->GetCheck(), 0);
    LOGFONT f = window()->grid().GetCurrentCellFont();
    auto* size = ctl<controls::CSizeComboBox>(CPropertyGrid::IdSize);
    // The size combo shows the points of the current cell's font at the panel's dpi.
    EXPECT_EQ(size->currentText(), QString::number(CPropertyGrid::pointsForFontHeight(f.lfHeight, panel->logicalDpiY())));
    // A size the list does not offer, typed and entered.
    paneltest::typeInto(size->lineEdit(), QStringLiteral("13"));
    // Return applies the typed 13, which the list does not offer; leaving and returning to the
    // cell shows 13 again.
    QTest::keyClick(size->lineEdit(), Qt::Key_Return);
    f = window()->grid().GetCurrentCellFont();
    EXPECT_EQ(f.lfHeight, CPropertyGrid::fontHeightForPoints(13, panel->logicalDpiY()));
    window()->moveCurrentCell(1, 1);
    window()->moveCurrentCell(2, 2);
    settle();
    EXPECT_EQ(size->currentText(), u"13");
}

TEST_F(GridPanel, LoadingAnotherTableShowsItAndWritesOnlyThatOne)
{
    load(table);
    typeCell(1, 1, QStringLiteral("first"));
    settle();
    // Table's stream after its edit; editing other must not touch it, and reloading table writes
    // the same bytes again.
    const QByteArray first = table->Item.TypeRecord->memFile();
    load(other);
    EXPECT_EQ(window()->grid().GetCellText(1, 1), u"");
    typeCell(1, 1, QStringLiteral("second"));
    settle();
    EXPECT_EQ(table->Item.TypeRecord->memFile(), first);
    load(table);
    EXPECT_EQ(window()->grid().GetCellText(1, 1), u"first");
    EXPECT_EQ(table->Item.TypeRecord->memFile(), first); // a reload rewrites the same bytes

    // Text still being typed when another table is chosen stays with its own.
    window()->moveCurrentCell(2, 2);
    ASSERT_TRUE(window()->beginEdit(2, 2));
    ASSERT_NE(openEditor(), nullptr);
    // An edit still open when other is loaded is committed into table's stream, not into other's
    // cells.
    QTest::keyClicks(openEditor(), QStringLiteral("typing"));
    load(other);
    EXPECT_EQ(window()->grid().GetCellText(2, 2), u"");
    grid::CRealGrid stored;
    ASSERT_TRUE(stored.LoadFrom(bytesOf(table->Item.TypeRecord->memFile())));
    EXPECT_EQ(stored.GetCellText(2, 2), u"typing");
}

TEST_F(GridPanel, ADamagedStreamIsKeptUntilTheOperatorEdits)
{
    // 15 bytes that are no grid stream, stored as the table's record.
    const QByteArray damaged("\x01\x02\x03\x04\x05\x06\x07\x08garbage", 15);
    ASSERT_TRUE(records::SetItemTableStream(table, damaged));
    const std::uint32_t size = table->Item.TypeRecordSize;
    // Loading keeps the stream and its size as they were while showing an empty table; only the
    // first edit replaces them with a valid stream.
    load(table);
    EXPECT_EQ(table->Item.TypeRecord->memFile(), damaged);
    EXPECT_EQ(table->Item.TypeRecordSize, size);
    EXPECT_GT(window()->grid().RowCount(), 1); // an empty table to work on
    typeCell(1, 1, QStringLiteral("new"));
    std::unique_ptr<grid::CRealGrid> g;
    expectStored(&g);
    EXPECT_EQ(g->GetCellText(1, 1), u"new");
}

TEST_F(GridPanel, EnterReachesTheCellEditorAndEscapeClosesNothing)
{
    load(table);
    window()->moveCurrentCell(1, 1);
    ASSERT_TRUE(window()->beginEdit(1, 1));
    QPlainTextEdit* edit = openEditor();
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, QStringLiteral("ab"));
    // Return inside the cell editor starts a new line instead of ending the edit, and Escape sent
    // to the grid and to the panel closes neither panel nor parent.
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, QStringLiteral("cd"));
    EXPECT_EQ(edit->toPlainText(), u"ab\ncd");
    window()->endEdit();
    QTest::keyClick(window(), Qt::Key_Escape);
    QTest::keyClick(panel, Qt::Key_Escape);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(parent.isVisible());
    std::unique_ptr<grid::CRealGrid> g;
    expectStored(&g);
    EXPECT_EQ(g->GetCellText(1, 1), u"ab\ncd");
}

TEST_F(GridPanel, TheGridFillsThePanelFourPixelsShortOfItsEdges)
{
    load(table);
    // QRect::right() is left + width - 1, so right = width - 5 leaves 4 free pixels: at width 620
    // the grid ends on 615 and 616 to 619 stay empty; left is 4 as well.
    for (QSize s : {QSize(620, 360), QSize(500, 300), QSize(760, 480)}) {
        panel->resize(s);
        settle();
        const QRect g = window()->geometry();
        EXPECT_EQ(g.right(), s.width() - 5);
        EXPECT_EQ(g.bottom(), s.height() - 5);
        EXPECT_EQ(g.left(), 4);
        EXPECT_GT(g.top(), 20); // below the title and the tool row
    }
}

// ---------------------------------------------------------------- table size

TEST_F(GridPanel, TheTableSizeDialogGrowsAndShrinksTheTable)
{
    load(table);
    typeCell(1, 1, QStringLiteral("kept"));
    // Builds the modal answer: it fills the rows and columns edits, found by their control ids,
    // and presses button 1, which accepts the dialog.
    auto answer = [](const QString& rows, const QString& cols) {
        return [rows, cols](QWidget* w) {
            auto* r = findByControlId<QLineEdit>(w, 6254);
            auto* c = findByControlId<QLineEdit>(w, 6255);
            ASSERT_TRUE(r && c);
            r->selectAll();
            QTest::keyClicks(r, rows);
            c->selectAll();
            QTest::keyClicks(c, cols);
            findByControlId<QPushButton>(w, 1)->click();
        };
    };
    {
        // ModalRunner runs the answer when the dialog opens as a modal; answered confirms that it
        // did.
        support::ModalRunner runner(answer(QStringLiteral("10"), QStringLiteral("30")));
        clickButton(ctl<controls::CIconButton>(CPropertyGrid::IdTableSize));
        EXPECT_TRUE(runner.answered());
    }
    std::unique_ptr<grid::CRealGrid> g;
    expectStored(&g);
    // Ten data rows and thirty columns plus the header row and column give 11 x 31; column 27 is
    // headed AA, right after Z, and the kept text survives.
    ASSERT_EQ(g->RowCount(), 11);
    ASSERT_EQ(g->ColumnCount(), 31);
    EXPECT_EQ(g->GetCellText(1, 1), u"kept");
    EXPECT_EQ(g->GetCellText(27, 0), u"AA");
    EXPECT_EQ(g->GetCellText(0, 10), u"10");
    // Every line of the data area is drawn, new cells included.
    for (auto [c, r] : {std::pair{1, 1}, std::pair{30, 10}}) {
        const grid::PenRecord* right = g->FindPen(g->GetCell(c, r).pens[grid::PenRight]);
        const grid::PenRecord* bottom = g->FindPen(g->GetCell(c, r).pens[grid::PenBottom]);
        ASSERT_TRUE(right && bottom);
        EXPECT_EQ(right->style, 0u);
        EXPECT_EQ(bottom->colour, 0xFFFFu);
    }
    {
        support::ModalRunner runner(answer(QStringLiteral("3"), QStringLiteral("2")));
        clickButton(ctl<controls::CIconButton>(CPropertyGrid::IdTableSize));
        EXPECT_TRUE(runner.answered());
    }
    expectStored(&g);
    // Shrinking to 3 x 2 gives 4 x 3 and still keeps (1, 1).
    EXPECT_EQ(g->RowCount(), 4);
    EXPECT_EQ(g->ColumnCount(), 3);
    EXPECT_EQ(g->GetCellText(1, 1), u"kept");
    // Cancel changes nothing.
    const QByteArray before = table->Item.TypeRecord->memFile();
    {
        // Button 2 ends the dialog without a change, so the stored bytes stay as they were.
        support::ModalRunner runner([](QWidget* w) { findByControlId<QPushButton>(w, 2)->click(); });
        clickButton(ctl<controls::CIconButton>(CPropertyGrid::IdTableSize));
        EXPECT_TRUE(runner.answered());
    }
    settle();
    EXPECT_EQ(table->Item.TypeRecord->memFile(), before);
}

// ---------------------------------------------------------------- import

struct FactoryScope {
    // The factory replaces the panel's spreadsheet source for as long as the seams member lives.
    explicit FactoryScope(std::function<SpreadsheetSource*(QObject*)> f) { seams->spreadsheetSource = std::move(f); }
    support::SeamScope seams;
};

// A workbook made by the office program from a flat sheet.
QString makeWorkbook(const QTemporaryDir& dir, const QByteArray& fods, const QString& name)
{
    // Writes the flat sheet and converts it with the office program, headless, in a profile inside
    // the temporary folder; waits up to two minutes, and an empty string means the sheet could not
    // be written or no workbook came out.
    const QString source = dir.filePath(name + QStringLiteral(".fods"));
    QFile f(source);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(fods);
    f.close();
    QProcess p;
    p.start(QStringLiteral("soffice"),
            {QStringLiteral("-env:UserInstallation=") +
                 QUrl::fromLocalFile(dir.filePath(QStringLiteral("fixture-profile"))).toString(),
             QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("xls"),
             QStringLiteral("--outdir"), dir.path(), source});
    p.waitForFinished(120000);
    const QString out = dir.filePath(name + QStringLiteral(".xls"));
    return QFileInfo::exists(out) ? out : QString();
}

// The rich sheet moved to B2: an empty first row and column before it, and
// 2.75 and 12 in its last row.
QByteArray offsetSheet()
{
    // Each replace looks for markup of the rich sheet; where the text is not found nothing changes
    // and that part stays unshifted.
    QByteArray doc = sheetfixtures::richSheet();
    doc.replace("<table:table-column table:style-name=\"co1\"/>",
                "<table:table-column/><table:table-column table:style-name=\"co1\"/>");
    doc.replace("<table:table-row table:style-name=\"ro1\">",
                "<table:table-row><table:table-cell/></table:table-row><table:table-row table:style-name=\"ro1\">"
                "<table:table-cell/>");
    doc.replace("<table:table-row table:style-name=\"ro2\">", "<table:table-row table:style-name=\"ro2\"><table:table-cell/>");
    doc.replace("</table:table>",
                "<table:table-row><table:table-cell/>"
                "<table:table-cell office:value-type=\"float\" office:value=\"2.75\"><text:p>2.75</text:p></table:table-cell>"
                "<table:table-cell office:value-type=\"float\" office:value=\"12\"><text:p>12</text:p></table:table-cell>"
                "</table:table-row></table:table>");
    return doc;
}

TEST_F(GridPanel, AWorkbookIsImportedThroughTheButton)
{
    if (!haveOffice())
        GTEST_SKIP() << "no office program on this machine";
    QTemporaryDir dir;
    const QString xls = makeWorkbook(dir, offsetSheet(), QStringLiteral("book"));
    ASSERT_FALSE(xls.isEmpty());
    load(table);
    // Cleared so the repaint count below covers only the import.
    host.clear();
    support::SeamScope seams;
    seams.nextFileName(xls);
    QSignalSpy done(panel, &CPropertyGrid::importFinished);
    clickButton(ctl<controls::CIconButton>(CPropertyGrid::IdImport));
    // The conversion runs outside the panel, which stays usable meanwhile.
    EXPECT_TRUE(panel->importRunning());
    window()->moveCurrentCell(1, 1);
    ASSERT_TRUE(done.wait(120000));
    // The signal's first argument is success; on failure the last message box text is printed.
    ASSERT_EQ(done.first().first().toBool(), true) << controls::MessageBox::lastText().toStdString();
    EXPECT_FALSE(panel->importRunning());
    std::unique_ptr<grid::CRealGrid> g;
    expectStored(&g);
    EXPECT_EQ(host.repainted.size(), 1u); // one save and repaint for the whole sheet
    // The used range B2:D5 gives its four rows and three columns.
    ASSERT_EQ(g->RowCount(), 5);
    ASSERT_EQ(g->ColumnCount(), 4);
    EXPECT_EQ(g->GetCellText(1, 1), u"Title");
    EXPECT_TRUE(g->IsMergeAnchor(1, 1));
    EXPECT_TRUE(g->IsCovered(2, 2));
    EXPECT_EQ(g->GetCellText(1, 3), u"1234");
    EXPECT_EQ(g->GetCellText(1, 4), u"3");
    EXPECT_EQ(g->GetCellText(2, 4), u"12");
    LOGFONT f;
    ASSERT_TRUE(g->GetCellFont(1, 1, f));
    EXPECT_EQ(f.lfWeight, 700);
    ASSERT_TRUE(g->GetCellFont(1, 3, f));
    EXPECT_EQ(f.lfWeight, 400);
    EXPECT_EQ(f.lfItalic, 1);
    EXPECT_EQ(f.lfHeight, -14);
    EXPECT_EQ(g->GetCell(1, 3).attr.alignment, 2u);
    EXPECT_EQ(g->GetCell(2, 3).attr.alignment, 0u);
    EXPECT_EQ(g->GetCell(1, 1).attr.alignment, 1u);
    const grid::PenRecord* right = g->FindPen(g->GetCell(1, 1).pens[grid::PenRight]);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->style, 0u);
    EXPECT_EQ(g->RowHeight(1), 30);
    // The first column is 3 cm, 3 * 72 / 2.54, about 85 points, turned into characters and stored
    // in tenths within 10; the third is one inch, 72 points.
    EXPECT_NEAR(g->ColumnWidth(1), int(pointsToCharacters(3 * 72 / 2.54)) * 10, 10);
    EXPECT_NEAR(g->ColumnWidth(3), int(pointsToCharacters(72)) * 10, 10);
    EXPECT_EQ(g->GetCellText(3, 0), u"C");
    EXPECT_EQ(g->GetCellText(0, 4), u"4");
}

TEST_F(GridPanel, AFileThatCannotBeOpenedGivesTheMessageAndChangesNothing)
{
    if (!haveOffice())
        GTEST_SKIP() << "no office program on this machine";
    load(table);
    typeCell(1, 1, QStringLiteral("stays"));
    settle();
    const auto before = paneltest::snapshot(table);
    const QByteArray stream = table->Item.TypeRecord->memFile();
    host.clear();
    QTemporaryDir dir;
    // A file with the xls suffix holding the 8 given bytes and 4096 filler bytes.
    const QString bad = dir.filePath(QStringLiteral("broken.xls"));
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8) + QByteArray(4096, '\x01'));
    }
    // QPointer turns null if the source is deleted, so it can be checked after the import ends.
    QPointer<OfficeSpreadsheetSource> source;
    FactoryScope factory([&source](QObject* parent) { return source = new OfficeSpreadsheetSource(parent); });
    support::SeamScope seams;
    seams.nextFileName(bad);
    seams.nextAnswer(QMessageBox::Ok);
    QSignalSpy done(panel, &CPropertyGrid::importFinished);
    clickButton(ctl<controls::CIconButton>(CPropertyGrid::IdImport));
    ASSERT_NE(source, nullptr);
    // The conversion's work folder exists while it runs and must be gone afterwards.
    const QString work = source->conversion().workFolder();
    EXPECT_TRUE(QFileInfo::exists(work));
    ASSERT_TRUE(done.wait(120000));
    EXPECT_FALSE(done.first().first().toBool());
    // The file is named and said to be unreadable, not the converter missing.
    EXPECT_EQ(controls::MessageBox::lastText(), spreadsheetUnreadableError(bad));
    EXPECT_TRUE(controls::MessageBox::lastText().startsWith(bad + u'\n'));
    settle();
    // Nothing changed: the item snapshot, the stream, no repaint, and the typed cell still shows
    // its text.
    EXPECT_EQ(paneltest::snapshot(table), before);
    EXPECT_EQ(table->Item.TypeRecord->memFile(), stream);
    EXPECT_TRUE(host.repainted.empty());
    EXPECT_EQ(window()->grid().GetCellText(1, 1), u"stays");
    // Nothing of the conversion is left behind.
    EXPECT_FALSE(QFileInfo::exists(work));
    EXPECT_TRUE(!source || !source->conversion().isRunning());
    EXPECT_FALSE(panel->importRunning());
}

// A source that answers when the test says so.
struct HeldSource : SpreadsheetSource {
    using SpreadsheetSource::SpreadsheetSource;
    static inline HeldSource* last = nullptr;
    static inline int cancelled = 0;
    QString path;
    // open only records the path and this source; it never loads by itself, so the test decides
    // when and whether loaded is emitted.
    void open(const QString& p) override
    {
        path = p;
        last = this;
    }
    // Counts cancels over all instances; tests compare before and after.
    void cancel() override { ++cancelled; }
    ~HeldSource() override
    {
        // Clears last only when it still points here, so a newer source stays reachable.
        if (last == this)
            last = nullptr;
    }
};


SheetData smallSheet()
{
    // One row of two columns with text only in the first cell; the panel adds a header row and
    // column, hence three columns after import.
    SheetData s;
    s.rows = 1;
    s.columns = 2;
    s.rowHeights = {20};
    s.columnWidths = {8, 8};
    s.cells.resize(2);
    s.cells[0].kind = SheetValueKind::Text;
    s.cells[0].text = QStringLiteral("imported");
    return s;
}

// Without the office program the failure box stands alone: neither this
// import's progress nor that of the one it replaced shows itself again when
// its time comes (played by its show slot inside the box, not by waiting).
TEST_F(GridPanel, WithoutTheOfficeProgramTheFailureBoxStaysAlone)
{
    load(table);
    const QByteArray stream = table->Item.TypeRecord->memFile();
    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("book.xls"));
    {
        QFile f(book);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8));
    }
    int made = 0;
    FactoryScope factory([&made](QObject* parent) -> SpreadsheetSource* {
        return made++ == 0 ? new HeldSource(parent) : nullptr; // then the office program's
    });
    support::SeamScope seams;
    // The office program path names a file that does not exist, so the second import cannot
    // convert.
    seams->officeProgram = dir.filePath(QStringLiteral("no-such-office"));
    seams.nextFileName(book);
    clickButton(ctl<controls::CIconButton>(CPropertyGrid::IdImport));   // held: its progress waits
    // The first import waits on its held source, with one progress dialog.
    ASSERT_EQ(panel->findChildren<QProgressDialog*>().size(), 1);
    seams.nextFileName(book);
    const auto progressShown = [&] {
        for (QProgressDialog* p : panel->findChildren<QProgressDialog*>())
            if (p->isVisible())
                return true;
        return false;
    };
    QString said;
    bool alone = false;
    // Inside the failure box every progress dialog is told to show as its timer would, events run,
    // and the box must still stand alone: no progress visible and the box the active modal; Return
    // then closes it.
    support::ModalRunner answer([&](QWidget* modal) {
        said = qobject_cast<QMessageBox*>(modal) ? static_cast<QMessageBox*>(modal)->text() : QString();
        for (QProgressDialog* p : panel->findChildren<QProgressDialog*>())
            QMetaObject::invokeMethod(p, "forceShow");
        QCoreApplication::processEvents();
        alone = !progressShown() && QApplication::activeModalWidget() == modal;
        QTest::keyClick(modal, Qt::Key_Return);
    });
    QSignalSpy done(panel, &CPropertyGrid::importFinished);
    clickButton(ctl<controls::CIconButton>(CPropertyGrid::IdImport));
    ASSERT_TRUE(done.wait(30000));
    EXPECT_FALSE(done.first().first().toBool());
    // The factory ran twice, and the stored stream is unchanged after the failure.
    EXPECT_EQ(made, 2);
    EXPECT_TRUE(answer.answered());
    EXPECT_EQ(said, spreadsheetImportError());
    EXPECT_TRUE(alone) << "the progress showed itself over the failure";
    EXPECT_FALSE(progressShown());
    EXPECT_EQ(table->Item.TypeRecord->memFile(), stream);
}

TEST_F(GridPanel, ASheetArrivingAfterAnotherTableWasLoadedIsDropped)
{
    FactoryScope factory([](QObject* parent) { return new HeldSource(parent); });
    load(table);
    const QByteArray before = table->Item.TypeRecord->memFile();
    panel->importFile(QStringLiteral("/tmp/a.xls"));
    ASSERT_NE(HeldSource::last, nullptr);
    QPointer<HeldSource> first = HeldSource::last;
    const int cancels = HeldSource::cancelled;
    load(other);
    // Loading another table ends the import that was running for the first.
    EXPECT_EQ(HeldSource::cancelled, cancels + 1);
    EXPECT_FALSE(panel->importRunning());
    // The first source may be gone once cancelled, so the late sheet is sent only if it still
    // exists; either way it must not reach table.
    if (first)
        emit first->loaded(smallSheet());
    settle();
    EXPECT_EQ(table->Item.TypeRecord->memFile(), before);
    EXPECT_NE(window()->grid().GetCellText(1, 1), u"imported");

    // A sheet for the table shown is taken, in one save.
    QSignalSpy done(panel, &CPropertyGrid::importFinished);
    panel->importFile(QStringLiteral("/tmp/b.xls"));
    ASSERT_NE(HeldSource::last, nullptr);
    host.clear();
    // Emitting loaded on the current source applies the sheet: one finished signal with success,
    // one repaint, and three columns.
    emit HeldSource::last->loaded(smallSheet());
    settle();
    ASSERT_EQ(done.count(), 1);
    EXPECT_TRUE(done.first().first().toBool());
    EXPECT_EQ(host.repainted.size(), 1u);
    EXPECT_EQ(window()->grid().GetCellText(1, 1), u"imported");
    EXPECT_EQ(window()->grid().ColumnCount(), 3);
}

TEST_F(GridPanel, AHundredByThirtySheetImportsWithItsFormats)
{
    if (!haveOffice())
        GTEST_SKIP() << "no office program on this machine";
    QString table100;
    table100 += QStringLiteral("<table:table table:name=\"Sheet1\">");
    // 100 rows of 30 numbers, each r * 30 + c, so the last is 99 * 30 + 29 = 2999 at column 30,
    // row 100 once headers are counted.
    for (int r = 0; r < 100; ++r) {
        table100 += QStringLiteral("<table:table-row>");
        for (int c = 0; c < 30; ++c)
            table100 += QStringLiteral("<table:table-cell office:value-type=\"float\" office:value=\"%1\"><text:p>%1</text:p></table:table-cell>")
                            .arg(r * 30 + c);
        table100 += QStringLiteral("</table:table-row>");
    }
    table100 += QStringLiteral("</table:table>");
    QTemporaryDir dir;
    const QString xls = makeWorkbook(dir, sheetfixtures::flatDocument({}, table100), QStringLiteral("big"));
    ASSERT_FALSE(xls.isEmpty());

    // The clock starts when the sheet is read, before the panel applies it.
    QElapsedTimer applyClock;
    qint64 conversionMs = 0, readMs = 0;
    FactoryScope factory([&](QObject* parent) {
        auto* source = new OfficeSpreadsheetSource(parent);
        // When the source emits loaded its conversion and read times are taken and the clock
        // starts, so applyMs covers only the panel's work; it stays -1 if loaded never came.
        QObject::connect(source, &SpreadsheetSource::loaded, [&, source] {
            conversionMs = source->conversionMs();
            readMs = source->readMs();
            applyClock.start();
        });
        return source;
    });
    load(table);
    QSignalSpy done(panel, &CPropertyGrid::importFinished);
    panel->importFile(xls);
    ASSERT_TRUE(done.wait(120000));
    ASSERT_TRUE(done.first().first().toBool());
    settle(); // the save and repaint that follow the new grid
    const qint64 applyMs = applyClock.isValid() ? applyClock.elapsed() : -1;
    std::printf("[ figures ] 100 x 30 import: conversion %lld ms, reading %lld ms, applying and storing %lld ms\n",
                static_cast<long long>(conversionMs), static_cast<long long>(readMs), static_cast<long long>(applyMs));
    std::unique_ptr<grid::CRealGrid> g;
    expectStored(&g);
    EXPECT_EQ(g->RowCount(), 101);
    EXPECT_EQ(g->ColumnCount(), 31);
    EXPECT_EQ(g->GetCellText(30, 100), u"2999");
}

// ---------------------------------------------------------------- pictures

TEST(GridPanelShots, EachLanguage)
{
    // Each language builds its own core, tree, table and panel without a host; the pack is cleared
    // at the end of each round.
    for (const char* lang : {"EN", "CN", "TW"}) {
        ASSERT_TRUE(paneltest::loadPack(lang));
        CCore core;
        support::TreeBuilder tree;
        tagItemData* scene = tree.scene(tree.screen(support::ScreenSpec{128, 64}));
        tagItemData* table = tree.item(tree.section(scene, QRect(0, 0, 128, 64), u"list", IT_WND_PROGLIST), IT_GRID);
        QWidget parent;
        parent.resize(700, 300);
        auto* panel = new CPropertyGrid(PanelContext{core, nullptr}, &parent);
        ASSERT_TRUE(panel->Create(&parent));
        panel->setGeometry(0, 0, 700, 300);
        parent.show();
        platform::sendMessage(panel, spine::WM_NODE_LOAD, reinterpret_cast<platform::WPARAM>(table), 0);
        QCoreApplication::processEvents();
        gridwin::GridWindow* w = panel->gridWindow();
        const char16_t* texts[3][3] = {{u"Item", u"Qty", u"Price"}, {u"Pens", u"12", u"=B2*3"}, {u"Ink", u"4", u"=B3*7"}};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                w->setCellContent(c + 1, r + 1, texts[r][c]);
        // Row 1's three cells are made bold, then the current cell moves to (1, 2) before the
        // picture.
        w->selectRange(1, 1, 3, 1);
        clickButton(findByControlId<controls::CIconButton>(panel, CPropertyGrid::IdBold));
        w->moveCurrentCell(1, 2);
        QCoreApplication::processEvents();
        EXPECT_FALSE(panel->title().isEmpty());
        EXPECT_EQ(panel->title(), platform::langString(48238));
        // Every icon button needs a tooltip in each language.
        for (auto* b : panel->findChildren<controls::CIconButton*>())
            EXPECT_FALSE(b->toolTip().isEmpty()) << lang << " button " << controls::controlId(b);
        EXPECT_TRUE(parent.grab().save(QStringLiteral("%1/grid_%2.png").arg(paneltest::outputDir(), lang)));
        // A narrow page puts the second half of the tool row on a row of its
        // own instead of cutting it off.
        panel->setGeometry(0, 0, 340, 300);
        QCoreApplication::processEvents();
        for (QWidget* t : panel->findChildren<QWidget*>()) {
            // Only visible direct children of the panel that carry a control id are checked
            // against the narrow width.
            if (t->parentWidget() == panel && t->isVisible() && controls::controlId(t)) {
                EXPECT_LE(t->geometry().right(), 340) << lang << " control " << controls::controlId(t);
            }
        }
        EXPECT_TRUE(parent.grab().save(QStringLiteral("%1/grid_narrow_%2.png").arg(paneltest::outputDir(), lang)));
        panel->setGeometry(0, 0, 700, 300);

        // The table-size dialog as the panel opens it.
        support::ModalRunner runner([lang](QWidget* d) {
            for (QLabel* l : d->findChildren<QLabel*>())
                EXPECT_FALSE(l->text().isEmpty()) << lang;
            EXPECT_TRUE(d->grab().save(QStringLiteral("%1/grid_tablesize_%2.png").arg(paneltest::outputDir(), lang)));
            findByControlId<QPushButton>(d, 2)->click();
        });
        clickButton(findByControlId<controls::CIconButton>(panel, CPropertyGrid::IdTableSize));
        EXPECT_TRUE(runner.answered());

        // A conversion that takes long shows that it works, and Cancel ends it.
        QTemporaryDir dir;
        // The office program is replaced by a shell script that sleeps a minute, so the conversion
        // keeps running long enough for its progress to show.
        const QString slow = dir.filePath(QStringLiteral("slow-office"));
        const QString book = dir.filePath(QStringLiteral("book.xls"));
        for (const auto& [path, text] : {std::pair{slow, QByteArray("#!/bin/sh\nexec sleep 60\n")},
                                         std::pair{book, QByteArray("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8)}}) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(text);
        }
        // The script must be executable for the conversion to start it.
        QFile::setPermissions(slow, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        support::SeamScope seams;
        seams->officeProgram = slow;
        QSignalSpy done(panel, &CPropertyGrid::importFinished);
        panel->importFile(book);
        QProgressDialog* progress = nullptr;
        // The progress dialog must appear within 5 s, with the conversion label.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            progress = panel->findChild<QProgressDialog*>();
            return progress && progress->isVisible();
        }, 5000));
        EXPECT_EQ(progress->labelText(), platform::langString(48346));
        EXPECT_TRUE(progress->grab().save(QStringLiteral("%1/grid_converting_%2.png").arg(paneltest::outputDir(), lang)));
        // Clicking its one push button cancels: the finished signal has already arrived with
        // failure, the import is over, and the dialog is gone within 30 s.
        QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
        ASSERT_EQ(done.count(), 1);
        EXPECT_FALSE(done.first().first().toBool());
        EXPECT_FALSE(panel->importRunning());
        EXPECT_TRUE(QTest::qWaitFor([&] { return panel->findChild<QProgressDialog*>() == nullptr; }, 30000));
        platform::clearLangPack();
    }
}

} // namespace
