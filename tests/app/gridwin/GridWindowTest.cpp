// The grid window driven with QTest on the offscreen platform: a default
// 6 x 6 table (columns 60 wide, rows 24 high, one header row and column).
#include "app/gridwin/GridWindow.h"

#include <QDir>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QToolTip>
#include <QHelpEvent>
#include <QPainter>
#include "platform/LangPack.h"
#include "support/LangPackScope.h"
#include <gtest/gtest.h>
#include <type_traits>

using namespace gridwin;
using grid::GridSelection;

namespace {

// Builds the window every test drives: it applies the default borders, resizes, shows, and then
// calls layoutChanged so the grid geometry and scroll bars match the final size. Tests that check
// `verticalBar()->isVisible()` straight after this call depend on that last step.
std::unique_ptr<GridWindow> Window(int w = 400, int h = 200)
{
    auto win = std::make_unique<GridWindow>();
    win->applyDefaultBorders();
    win->resize(w, h);
    win->show();
    win->layoutChanged();
    return win;
}

// Sends exactly one move between the press and the release. Code that reacts once per move event,
// such as the edge scrolling tested below, therefore takes a single step per `Drag`.
void Drag(QWidget* w, QPoint from, QPoint to)
{
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(w, to);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, to);
}

// The shown editor; closed ones are hidden until their deferred deletion.
QPlainTextEdit* OpenEditor(GridWindow& w)
{
    // `findChildren` still returns editors that were closed but are not yet deleted, so visibility
    // is the only test that picks out the live one. Returns null when no editor is shown.
    for (QPlainTextEdit* e : w.findChildren<QPlainTextEdit*>())
        if (e->isVisible())
            return e;
    return nullptr;
}

} // namespace

// The header column spans x 0..59 and column c spans 60c..60c+59, so column 1's right edge is at
// x=120. With column 2 at width 0, its edge lies on the same x.
TEST(GridWindowMouse, ResizingOutwardShowsHiddenColumnsInwardHidesThem)
{
    auto w = Window();
    // Hiding column 2 makes its right edge coincide with column 1's. The 30-pixel drag then goes
    // to the hidden column, not to column 1.
    w->setColumnWidth(2, 0);
    QSignalSpy rect(w.get(), &GridWindow::clientRectChanged);
    Drag(w.get(), {120, 10}, {150, 10});    // column 1's edge, column 2 hidden after it
    EXPECT_EQ(w->grid().ColumnWidth(1), 60);
    EXPECT_EQ(w->grid().ColumnWidth(2), 30);  // the hidden one reappears
    // The rect change is only counted after the event loop runs. The count of 1 shows that the
    // whole drag is signalled once.
    QCoreApplication::processEvents();
    EXPECT_EQ(rect.count(), 1);

    auto v = Window();
    // Column 3 spans 180..239, so its edge is at 240. Dragging to 130 moves it 110 pixels left:
    // column 3 gives up all 60, and the other 50 come from column 2, leaving 60 - 50 = 10.
    Drag(v.get(), {240, 10}, {130, 10});    // column 3's edge into column 2
    EXPECT_EQ(v->grid().ColumnWidth(3), 0);
    EXPECT_EQ(v->grid().ColumnWidth(2), 10);
    // Far past the left side, every data column to the left collapses to 0, and the header column
    // keeps its 60.
    Drag(v.get(), {130, 10}, {-50, 10});    // stops at the header
    for (int c = 1; c < 4; ++c)
        EXPECT_EQ(v->grid().ColumnWidth(c), 0) << c;
    EXPECT_EQ(v->grid().ColumnWidth(0), 60);

    // Rows: the first column's band, the bottom edge of row 2.
    Drag(v.get(), {30, 72}, {30, 90});
    // Row 2 spans y 48..71, so its edge is at 72. An 18-pixel drag in the header column's band
    // gives 24 + 18 = 42.
    EXPECT_EQ(v->grid().RowHeight(2), 42);
}

TEST(GridWindowMouse, EdgesAreGrabbedOnlyNearbyAndInTheBand)
{
    auto w = Window();
    // Column 1's edge is at x=120. x=126 is still grabbed and x=127 is not, so the grab zone
    // reaches six pixels past the edge here.
    EXPECT_TRUE(ResizeHitTest(w->grid(), 126, 10).active);
    EXPECT_FALSE(ResizeHitTest(w->grid(), 127, 10).active);
    // y=40 lies in row 1, outside the 24-pixel header band, so no edge is grabbed however near it
    // is in x.
    EXPECT_FALSE(ResizeHitTest(w->grid(), 120, 40).active);   // below the header band
    const ResizeTracker t = ResizeHitTest(w->grid(), 121, 10);
    EXPECT_TRUE(t.column);
    EXPECT_EQ(t.index, 1);
    // The minimum is 60, the left edge of column 1, so the resize line can never cross the start
    // of the column being resized.
    EXPECT_EQ(t.minimum, 60);
    // `ClampResizeLine` keeps the line between the tracker's minimum and the given maximum: 10
    // rises to 60, and 900 falls to 400.
    EXPECT_EQ(ClampResizeLine(t, 10, 400), 60);
    EXPECT_EQ(ClampResizeLine(t, 900, 400), 400);
    // A plain click is a selection, not a resize.
    QTest::mouseClick(w.get(), Qt::LeftButton, Qt::NoModifier, {150, 60});
    // Column 2 keeps its default width of 60 after the click.
    EXPECT_EQ(w->grid().ColumnWidth(2), 60);
}

TEST(GridWindowMouse, CornerHeaderAndBodySelection)
{
    auto w = Window();
    QSignalSpy sel(w.get(), &GridWindow::selChanged);
    // (30,10) is the corner cell and selects every data cell. The `GridSelection` values read as
    // {top row, left column, bottom row, right column}.
    QTest::mouseClick(w.get(), Qt::LeftButton, Qt::NoModifier, {30, 10});
    EXPECT_EQ(w->grid().Selection(), (GridSelection{1, 1, 5, 5}));
    EXPECT_EQ(sel.count(), 1);
    // Clicking the corner again leaves the same selection, and the spy count stays 1.
    QTest::mouseClick(w.get(), Qt::LeftButton, Qt::NoModifier, {30, 10});
    EXPECT_EQ(sel.count(), 1);   // unchanged: no notification
    // The header of column 2 selects rows 1..5 of that column.
    QTest::mouseClick(w.get(), Qt::LeftButton, Qt::NoModifier, {150, 10});
    EXPECT_EQ(w->grid().Selection(), (GridSelection{1, 2, 5, 2}));
    // y=80 lies in row 3 (72..95), so the row header click selects row 3 across columns 1..5.
    QTest::mouseClick(w.get(), Qt::LeftButton, Qt::NoModifier, {30, 80});
    EXPECT_EQ(w->grid().Selection(), (GridSelection{3, 1, 3, 5}));
    QTest::mouseClick(w.get(), Qt::LeftButton, Qt::NoModifier, {150, 60});
    EXPECT_EQ(w->grid().Selection(), (GridSelection{2, 2, 2, 2}));
    // Four distinct selections give four signals; the repeated corner click added none. The body
    // click also sets the current cell.
    EXPECT_EQ(sel.count(), 4);
    EXPECT_EQ(w->grid().CurrentCol(), 2);
    EXPECT_EQ(w->grid().CurrentRow(), 2);
}

TEST(GridWindowMouse, DraggingIntoABlockTakesTheWholeBlock)
{
    auto w = Window();
    w->mergeRange({2, 2, 4, 4});
    // The drag starts in the cell at row 1, column 1 and ends inside the merged block. The
    // selection grows to cover the whole block, not just the cell under the pointer.
    Drag(w.get(), {90, 35}, {150, 60});
    EXPECT_EQ(w->grid().Selection(), (GridSelection{1, 1, 3, 3}));
}

TEST(GridWindowMouse, DraggingPastTheEdgeScrollsOneStepPerMove)
{
    // At 120 pixels high, not all six rows fit, so there is a vertical range to scroll.
    auto w = Window(200, 120);
    ASSERT_TRUE(w->verticalBar()->isVisible());
    const int top = w->grid().TopRow();
    QTest::mousePress(w.get(), Qt::LeftButton, Qt::NoModifier, {90, 35});
    // A move far below the view scrolls by one row only, whatever the distance.
    QTest::mouseMove(w.get(), {90, 300});
    EXPECT_EQ(w->grid().TopRow(), top + 1);
    // A second move of just one pixel scrolls one more row, so the step counts move events, not
    // distance.
    QTest::mouseMove(w.get(), {90, 301});
    EXPECT_EQ(w->grid().TopRow(), top + 2);
    QTest::mouseRelease(w.get(), Qt::LeftButton, Qt::NoModifier, {90, 301});
}

TEST(GridWindowKeys, TabEnterAndArrowsMoveTheCurrentCell)
{
    auto w = Window();
    w->setFocus();
    // Before any click there is no current cell, reported as column -1, and Tab has nothing to
    // move.
    QTest::keyClick(w.get(), Qt::Key_Tab);   // no current cell: nothing
    EXPECT_EQ(w->grid().CurrentCol(), -1);
    QTest::mouseClick(w.get(), Qt::LeftButton, Qt::NoModifier, {90, 35});
    QSignalSpy sel(w.get(), &GridWindow::selChanged);
    // The spy is made after the click, so it counts only the keyboard moves that follow.
    QTest::keyClick(w.get(), Qt::Key_Tab);
    EXPECT_EQ(w->grid().CurrentCol(), 2);
    QTest::keyClick(w.get(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(w->grid().CurrentCol(), 1);
    // Shift+Return moves down a row, from row 1 to row 2, while plain Return below needs an open
    // editor.
    QTest::keyClick(w.get(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(w->grid().CurrentRow(), 2);
    QTest::keyClick(w.get(), Qt::Key_Return);   // without an editor: nothing
    EXPECT_EQ(w->grid().CurrentRow(), 2);
    // Column 1 is the first data column, and Left stops there instead of entering the header
    // column.
    QTest::keyClick(w.get(), Qt::Key_Left);     // into the header: nothing
    EXPECT_EQ(w->grid().CurrentCol(), 1);
    QTest::keyClick(w.get(), Qt::Key_Down);
    EXPECT_EQ(w->grid().CurrentRow(), 3);
    EXPECT_EQ(w->grid().Selection(), (GridSelection{3, 1, 3, 1}));
    // Four signals, one each for Tab, Shift+Tab, Shift+Return and Down. The ignored Return and
    // Left emit nothing.
    EXPECT_EQ(sel.count(), 4);
    // Past a merged block in one step.
    w->mergeRange({2, 3, 4, 4});
    QTest::keyClick(w.get(), Qt::Key_Right);
    EXPECT_EQ(w->grid().CurrentCol(), 2);
    // The second Right jumps from column 2 to column 4, passing the merged block in one key press.
    QTest::keyClick(w.get(), Qt::Key_Right);
    EXPECT_EQ(w->grid().CurrentCol(), 4);
}

TEST(GridWindowKeys, WheelStepsOneRowPerNotch)
{
    // 120 pixels high leaves a vertical range, which the wheel needs.
    auto w = Window(300, 120);
    ASSERT_TRUE(w->verticalBar()->isVisible());
    const int top = w->grid().TopRow();
    // An angle delta of 120 is one standard wheel notch; negative y scrolls down. The pixel delta
    // is left empty.
    QWheelEvent down({100, 60}, w->mapToGlobal(QPoint(100, 60)), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(w.get(), &down);
    EXPECT_EQ(w->grid().TopRow(), top + 1);
    QWheelEvent up({100, 60}, w->mapToGlobal(QPoint(100, 60)), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(w.get(), &up);
    EXPECT_EQ(w->grid().TopRow(), top);
    // Without a vertical range the wheel does nothing.
    auto big = Window();
    QWheelEvent none({100, 60}, big->mapToGlobal(QPoint(100, 60)), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(big.get(), &none);
    EXPECT_EQ(big->grid().TopRow(), 1);
}

TEST(GridWindowEditing, EditInPlaceAndCommitThroughTheValidator)
{
    auto w = Window();
    QSignalSpy changed(w.get(), &GridWindow::cellChanged);
    // (90,35) is row 1, column 1. A double-click opens the in-place editor there.
    QTest::mouseDClick(w.get(), Qt::LeftButton, Qt::NoModifier, {90, 35});
    QPlainTextEdit* ed = OpenEditor(*w);
    ASSERT_NE(ed, nullptr);
    // The cell spans x 60..119 and y 24..47. A 59 x 23 editor leaves the cell's right and bottom
    // pixel line, where its borders are drawn, uncovered.
    EXPECT_EQ(ed->geometry(), QRect(60, 24, 59, 23));   // inside the borders
    QTest::keyClicks(ed, "=2+3");
    QTest::keyClick(ed, Qt::Key_Left);                  // the caret moves; the cell stays
    EXPECT_EQ(w->grid().CurrentCol(), 1);
    QTest::keyClick(ed, Qt::Key_Tab);   // closes the editor from inside its own key event
    // The cell's editor pointer is cleared at once, although the widget is only hidden until its
    // deferred deletion.
    EXPECT_EQ(w->grid().GetCell(1, 1).editor, nullptr);
    EXPECT_EQ(OpenEditor(*w), nullptr);
    // Flushing `DeferredDelete` destroys the hidden editor; only then is the child list empty.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w->findChildren<QPlainTextEdit*>().isEmpty());
    // `GetCellText` holds the evaluated result and `GetDisplayText` the source as typed.
    EXPECT_EQ(w->grid().GetCellText(1, 1), u"5");
    EXPECT_EQ(w->grid().GetDisplayText(1, 1), u"=2+3");
    // The Tab that committed the edit also moved the current cell on to column 2.
    EXPECT_EQ(w->grid().CurrentCol(), 2);
    QCoreApplication::processEvents();
    EXPECT_GE(changed.count(), 1);

    // The arguments go column first: (2,1) is the cell under (150,35), that is column 2, row 1.
    w->setCellValidator(2, 1, grid::FindValidator("Int0_100"));
    QTest::mouseDClick(w.get(), Qt::LeftButton, Qt::NoModifier, {150, 35});
    ed = OpenEditor(*w);
    ASSERT_NE(ed, nullptr);
    QTest::keyClicks(ed, "abc");
    // (270,100) is column 4, row 4. Clicking outside the editor commits what was typed.
    QTest::mouseClick(w.get(), Qt::LeftButton, Qt::NoModifier, {270, 100});   // elsewhere: commits
    // A value the validator rejects is still stored as typed, and the cell gets a non-empty
    // message explaining it.
    EXPECT_EQ(w->grid().GetCellText(2, 1), u"abc");
    EXPECT_FALSE(w->grid().GetCell(2, 1).message.empty());

    // Ctrl+Right opens the last editable cell of the row.
    QTest::mouseClick(w.get(), Qt::LeftButton, Qt::NoModifier, {90, 35});
    // Ctrl+Right from column 1 goes to column 5, the last column of the row, and opens its editor
    // as well.
    QTest::keyClick(w.get(), Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(w->grid().CurrentCol(), 5);
    EXPECT_NE(OpenEditor(*w), nullptr);
}

TEST(GridWindowEditing, AValueEndedWithEnterIsDrawnAsAnyOther)
{
    auto w = Window();
    // y=59 lies in row 2 (48..71) and y=83 in row 3 (72..95). The same value is committed in both,
    // once by Tab and once by a click after Enter.
    QTest::mouseDClick(w.get(), Qt::LeftButton, Qt::NoModifier, {90, 59});   // row 2
    ASSERT_NE(OpenEditor(*w), nullptr);
    QTest::keyClicks(OpenEditor(*w), "42");
    QTest::keyClick(OpenEditor(*w), Qt::Key_Tab);
    QTest::mouseDClick(w.get(), Qt::LeftButton, Qt::NoModifier, {90, 83});   // row 3
    ASSERT_NE(OpenEditor(*w), nullptr);
    QTest::keyClicks(OpenEditor(*w), "42");
    QTest::keyClick(OpenEditor(*w), Qt::Key_Return);   // stays in the editor
    ASSERT_NE(OpenEditor(*w), nullptr);
    QTest::mouseClick(w.get(), Qt::LeftButton, Qt::NoModifier, {270, 130});   // elsewhere: commits
    ASSERT_EQ(OpenEditor(*w), nullptr);
    QCoreApplication::processEvents();
    const QImage shot = w->grab().toImage();
    // Each crop starts one pixel inside the cell and is 58 x 22, so the borders stay out of the
    // comparison. The two cells must then match pixel for pixel.
    const QImage typed = shot.copy(61, 49, 58, 22), entered = shot.copy(61, 73, 58, 22);
    EXPECT_EQ(entered, typed);
    // Row 4, column 1 is empty. Its crop differing from the typed one proves the value was drawn
    // at all.
    EXPECT_NE(typed, shot.copy(61, 97, 58, 22));   // the value is drawn at all
}

// Enter starts a new line in the editor: the line typed stays in sight
// instead of scrolling away and leaving an empty white cell.
TEST(GridWindowEditing, AfterEnterTheEditorStillShowsWhatWasTyped)
{
    auto w = Window();
    QTest::mouseDClick(w.get(), Qt::LeftButton, Qt::NoModifier, {90, 35});   // row 1
    QPlainTextEdit* edit = OpenEditor(*w);
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, "=A1+A2");
    // Dark pixels of the editor's first line, where the operator looks.
    const auto inked = [&] {
        const QImage shot = edit->grab().toImage();
        int n = 0;
        // The `std::min` keeps the scan inside an editor that is shorter than 20 pixels.
        for (int y = 0; y < std::min(shot.height(), 20); ++y)
            for (int x = 0; x < shot.width(); ++x)
                n += qGray(shot.pixel(x, y)) < 128;
        return n;
    };
    const int typed = inked();
    // Without enough ink before Enter, the later half-of-typed comparison would prove nothing.
    ASSERT_GT(typed, 10);
    QTest::keyClick(edit, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(OpenEditor(*w), edit);
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("=A1+A2\n"));
    // At least half the ink must remain on the top line, so the first line has not scrolled out of
    // the editor.
    EXPECT_GT(inked(), typed / 2);   // the caret has gone to the next line
    EXPECT_GT(edit->height(), 24);   // a second line for the caret below it
    EXPECT_LE(edit->geometry().bottom(), w->height());
    // Ended by a click elsewhere the editor goes and the cell is a cell again.
    QTest::mouseClick(w.get(), Qt::LeftButton, Qt::NoModifier, {270, 130});
    EXPECT_EQ(OpenEditor(*w), nullptr);

    // In the last row shown it grows upwards, staying in the view.
    auto low = Window(400, 150);
    QTest::mouseDClick(low.get(), Qt::LeftButton, Qt::NoModifier, {90, 132});   // row 5
    // `inked` captured `edit` by reference, so after this assignment it measures the new window's
    // editor.
    edit = OpenEditor(*low);
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, "=A1+A2");
    QTest::keyClick(edit, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_GT(edit->height(), 24);
    // `bottom()` of a QRect is its last pixel, so this keeps the editor within the window's 150
    // rows of pixels.
    EXPECT_LE(edit->geometry().bottom(), low->height() - 1);
    EXPECT_GT(inked(), typed / 2);
}

TEST(GridWindowMenu, InsertAndDeleteWithGreying)
{
    auto w = Window();
    // (30,60) is the header of row 2, which selects the whole row and gives the menu its row
    // items.
    QTest::mouseClick(w.get(), Qt::LeftButton, Qt::NoModifier, {30, 60});   // row 2 by its header
    std::unique_ptr<QMenu> menu(w->buildContextMenu({30, 60}));
    QList<QAction*> actions = menu->actions();
    // A row or column selection gets insert, delete, a separator and the four edit items, seven
    // actions in all.
    ASSERT_EQ(actions.size(), 7);   // insert, delete, separator, cut, copy, paste, clear
    // Each action carries its `GridCommand` in `data()`, which is how the test tells the items
    // apart without reading their labels.
    EXPECT_EQ(actions[0]->data().toInt(), int(grid::GridCommand::InsertRows));
    EXPECT_TRUE(actions[0]->isEnabled());
    EXPECT_TRUE(actions[1]->isEnabled());
    actions[0]->trigger();
    // Inserting adds one row to the default six.
    EXPECT_EQ(w->grid().RowCount(), 7);
    // `pens` holds an index that `FindPen` resolves. The check reads the right pen of a cell near
    // the insertion to see that it still has its border pen.
    EXPECT_EQ(w->grid().FindPen(w->grid().GetCell(3, 2).pens[grid::PenRight])->colour, 0x00FFFFu);

    // With a column selected, the second item becomes `DeleteColumns`; triggering it takes the
    // column count from 6 to 5.
    QTest::mouseClick(w.get(), Qt::LeftButton, Qt::NoModifier, {90, 10});   // column 1 by its header
    menu.reset(w->buildContextMenu({90, 10}));
    actions = menu->actions();
    EXPECT_EQ(actions[1]->data().toInt(), int(grid::GridCommand::DeleteColumns));
    actions[1]->trigger();
    EXPECT_EQ(w->grid().ColumnCount(), 5);

    // Everything selected: delete is greyed.
    QTest::mouseClick(w.get(), Qt::LeftButton, Qt::NoModifier, {30, 10});
    // With every cell selected, delete is disabled, so the table cannot be emptied of all its
    // rows.
    menu.reset(w->buildContextMenu({30, 60}));
    EXPECT_FALSE(menu->actions()[1]->isEnabled());
    // A menu opened on a body cell drops insert, delete and the separator, leaving the four edit
    // items.
    menu.reset(w->buildContextMenu({100, 60}));   // a body cell: only the edit items
    EXPECT_EQ(menu->actions().size(), 4);
}

// Fills a larger window with values, formulas, a merged block, borders, grid lines and a rejected
// value. It then drags a selection and saves the picture as a PNG.
TEST(GridWindowPicture, ScreenshotForReview)
{
    auto w = Window(460, 220);
    GridWindow& g = *w;
    // Inserting two rows at index 6 takes the table from 6 to 8 rows, so the merged block and the
    // later cells have room.
    g.insertRows(6, 2);
    g.setCellContent(1, 1, u"12");
    g.setCellContent(2, 1, u"30");
    g.setCellContent(3, 1, u"=A1+B1");
    g.setCellContent(1, 2, u"=SUM(A1:B1)*2");
    g.mergeRange({4, 1, 6, 3});
    g.setCellText(4, 1, u"merged", false);
    grid::BorderSpec spec{};
    spec.items[2] = {grid::PS_SOLID, 3, 0x0000FF, 1};
    spec.items[3] = {grid::PS_SOLID, 1, 0x00FF00, 1};
    g.setRangeBorders(1, 3, 3, 4, spec, false);
    g.showGridLines(true);
    g.setCellValidator(2, 4, grid::FindValidator("Int0_100"));
    g.setCellText(2, 4, u"x", false);
    // Called again after the edits so the saved picture uses the final geometry.
    w->layoutChanged();
    QTest::mousePress(w.get(), Qt::LeftButton, Qt::NoModifier, {90, 35});
    QTest::mouseMove(w.get(), {200, 85});
    QTest::mouseRelease(w.get(), Qt::LeftButton, Qt::NoModifier, {200, 85});
    const QImage shot = w->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // The output directory comes from the environment, and the test fails when it is unset or
    // empty.
    const QString dir = qEnvironmentVariable("TAVRELO_TEST_OUTPUT");
    ASSERT_FALSE(dir.isEmpty());
    QDir().mkpath(dir);
    const QString file = dir + "/grid-window.png";
    ASSERT_TRUE(shot.save(file));
    // Reading the file back checks that a real image of the same size was written.
    EXPECT_EQ(QImage(file).size(), shot.size());
}

TEST(GridWindowTips, AMessageShowsAsATooltipAndGoesOnAKey)
{
    auto w = Window();
    // Setting "abc" through the validator for column 2, row 2 gives that cell a message.
    w->setCellValidator(2, 2, grid::FindValidator("Int0_100"));
    w->setCellText(2, 2, u"abc", false);
    // A `ToolTip` help event at (150,60), over column 2, row 2, shows the cell's message as the
    // tip text.
    QHelpEvent over(QEvent::ToolTip, {150, 60}, w->mapToGlobal(QPoint(150, 60)));
    QApplication::sendEvent(w.get(), &over);
    EXPECT_EQ(QToolTip::text(), QString::fromStdU16String(w->grid().GetCell(2, 2).message));
    EXPECT_TRUE(QToolTip::isVisible());
    // A key press hides the tip. It may fade out, so the wait allows up to 30 seconds.
    QTest::keyClick(w.get(), Qt::Key_A);   // the tip fades out shortly after
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 30000));
    // (210,60) is column 3, row 2, which has no message, so no tip is shown.
    QHelpEvent plain(QEvent::ToolTip, {210, 60}, w->mapToGlobal(QPoint(210, 60)));
    QApplication::sendEvent(w.get(), &plain);
    EXPECT_FALSE(QToolTip::isVisible());
}

// Formulas typed and kept as text say why in the window's language.
TEST(GridWindowTips, AFormulaKeptAsTextSaysWhyInEachLanguage)
{
    // The scope starts with no language pack loaded, so the strings read below come only from the
    // packs this loop loads.
    support::LangPackScope restore(support::LangPackScope::Start::Empty);
    for (const char* code : {"EN", "CN", "TW"}) {
        QString error;
        // The pack file name joins a build-time directory with the language code.
        ASSERT_TRUE(platform::loadLangPack(QStringLiteral(TAVRELO_SHELL_PACK_DIR "/UI_%1.rcc").arg(code), &error))
            << error.toStdString();
        auto w = Window(420, 200);
        // Opens the cell's editor, types the text and commits it with Tab. An ASSERT failure
        // inside the lambda returns only from the lambda.
        const auto type = [&](QPoint cell, const char* text) {
            QTest::mouseDClick(w.get(), Qt::LeftButton, Qt::NoModifier, cell);
            QPlainTextEdit* ed = OpenEditor(*w);
            ASSERT_NE(ed, nullptr);
            QTest::keyClicks(ed, text);
            QTest::keyClick(ed, Qt::Key_Tab);
        };
        type({150, 60}, "=B2+1");                                      // B2 reads itself
        type({90, 84}, "=COUNTIF(A1:A2,\"EQ(COUNTIF(A1:A2,\"EQ(1)\"))\")"); // A3
        type({90, 60}, "=2*-3");                                       // A2: a sign after an operator
        // The self-referencing formula is kept verbatim as text, not evaluated.
        ASSERT_EQ(w->grid().GetCellText(2, 2), u"=B2+1");
        // The expected strings are in the order of the points visited below: B2, A3, A2.
        const QStringList expected = {platform::langString(63241), platform::langString(63242),
                                      platform::langString(63400)};
        // An empty string here would mean the pack gave nothing, and every comparison below would
        // be meaningless.
        ASSERT_FALSE(expected[0].isEmpty());
        int shown = 0;
        for (const QPoint at : {QPoint(150, 60), QPoint(90, 84), QPoint(90, 60)}) {
            // The pointer is moved there first so the tip is shown at, and for, that cell.
            QTest::mouseMove(w.get(), at);
            QHelpEvent over(QEvent::ToolTip, at, w->mapToGlobal(at));
            QApplication::sendEvent(w.get(), &over);
            ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 30000));
            EXPECT_EQ(QToolTip::text(), expected[shown]) << code;
            // The window with its tip, as the operator sees it.
            QWidget* tip = nullptr;
            // Qt shows its tooltip as a top-level widget of class QTipLabel. It is found by class
            // name because there is no public accessor.
            for (QWidget* t : QApplication::topLevelWidgets())
                if (t->inherits("QTipLabel") && t->isVisible())
                    tip = t;
            ASSERT_NE(tip, nullptr);
            // The tip's offset from the window's top-left corner, in global coordinates, places it
            // on the combined picture.
            const QPoint offset = tip->mapToGlobal(QPoint()) - w->mapToGlobal(QPoint());
            // The image is grown to hold both the window and a tip that may stick out to the right
            // or below.
            QImage shot(QSize(qMax(w->width(), offset.x() + tip->width()), qMax(w->height(), offset.y() + tip->height())),
                        QImage::Format_RGB32);
            shot.fill(Qt::white);
            QPainter p(&shot);
            p.drawImage(0, 0, w->grab().toImage());
            p.drawImage(offset, tip->grab().toImage());
            p.end();
            const QString dir = qEnvironmentVariable("TAVRELO_TEST_OUTPUT") + QStringLiteral("/gridwin");
            QDir().mkpath(dir);
            EXPECT_TRUE(shot.save(dir + QStringLiteral("/formula_kept_as_text_%1_%2.png").arg(shown).arg(code)));
            ++shown;
            // The tip is hidden and the test waits until it is gone, so the next point's
            // visibility wait is not satisfied by this tip.
            QToolTip::hideText();
            ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 30000));
        }
    }
}

// Every reason a formula stays text reads in each language as its own text.
TEST(GridWindowTips, EveryReasonAFormulaStaysTextHasItsWordsInEachLanguage)
{
    // Each formula reason, mapped through `CellMessageText`, must differ from the stored form, so
    // it comes from the pack. It must also contain the word for text in one of the three
    // languages.
    support::LangPackScope restore(support::LangPackScope::Start::Empty);
    for (const char* code : {"EN", "CN", "TW"}) {
        QString error;
        ASSERT_TRUE(platform::loadLangPack(QStringLiteral(TAVRELO_SHELL_PACK_DIR "/UI_%1.rcc").arg(code), &error))
            << error.toStdString();
        QSet<QString> seen;
        // The loop covers every value from `Cycle` through `Unreadable` inclusive.
        for (int m = int(grid::FormulaMessage::Cycle); m <= int(grid::FormulaMessage::Unreadable); ++m) {
            const std::u16string stored = grid::FormulaMessageText(grid::FormulaMessage(m));
            const QString shown = gridwin::CellMessageText(stored);
            SCOPED_TRACE(std::string(code) + " reason " + std::to_string(m));
            EXPECT_NE(shown, QString::fromStdU16String(stored)) << "not from the pack";
            EXPECT_TRUE(shown.contains(QRegularExpression(QStringLiteral("text|文本|文字")))) << shown.toStdString();
            seen.insert(shown);
        }
        // All translations must be distinct. `int(Unreadable)` equals the number of reasons only
        // when `Cycle` is 1.
        EXPECT_EQ(seen.size(), int(grid::FormulaMessage::Unreadable)) << code;
    }
}

TEST(GridWindowKeys, MovesScrollTheCurrentCellIntoView)
{
    // 110 pixels high fits the header and about three data rows, so moving down to row 5 has to
    // scroll.
    auto w = Window(200, 110);   // header plus about three data rows
    ASSERT_TRUE(w->verticalBar()->isVisible());
    QTest::mouseClick(w.get(), Qt::LeftButton, Qt::NoModifier, {90, 35});
    for (int k = 0; k < 4; ++k)
        QTest::keyClick(w.get(), Qt::Key_Down);
    EXPECT_EQ(w->grid().CurrentRow(), 5);
    EXPECT_GT(w->grid().TopRow(), 1);
    const grid::PixelRect r = grid::GridGeometry(w->grid()).CellRect(1, 5, false);
    // The `bool` from `isVisible()` becomes 0 or 1, so the scroll bar's height is subtracted only
    // while it is shown.
    EXPECT_LE(r.bottom, 110 - w->horizontalBar()->height() * w->horizontalBar()->isVisible());
    for (int k = 0; k < 4; ++k)
        QTest::keyClick(w.get(), Qt::Key_Up);
    // Moving back up to row 1 scrolls the view all the way back to the top.
    EXPECT_EQ(w->grid().TopRow(), 1);
}

// The model is read-only from outside; edits go through the window.
static_assert(std::is_const_v<std::remove_reference_t<decltype(std::declval<GridWindow&>().grid())>>);

TEST(GridWindowEdits, InsertingRowsThroughTheWindowBringsTheScrollBar)
{
    auto w = Window(400, 200);
    // All six default rows fit in 200 pixels, so there is no vertical bar until rows are added.
    ASSERT_FALSE(w->verticalBar()->isVisible());
    // Inserting 20 rows at index 6 gives 26 rows, too many to fit, so the bar appears.
    w->insertRows(6, 20);
    EXPECT_EQ(w->grid().RowCount(), 26);
    EXPECT_TRUE(w->verticalBar()->isVisible());
    QSignalSpy cell(w.get(), &GridWindow::cellChanged);
    EXPECT_TRUE(w->mergeRange({1, 1, 3, 3}));
    EXPECT_TRUE(w->grid().IsMergeAnchor(1, 1));
    EXPECT_TRUE(w->splitRange({1, 1, 3, 3}));
    EXPECT_FALSE(w->grid().IsMergeAnchor(1, 1));
    // Merge and split each return true and are each signalled once. The signals may come later,
    // hence the wait for a count of 2.
    EXPECT_TRUE(QTest::qWaitFor([&] { return cell.count() == 2; }, 30000));
}

TEST(GridWindowEdits, ADamagedStreamLeavesTheTableAsItWas)
{
    auto w = Window();
    w->setCellText(1, 1, u"kept", false);
    const std::uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8};   // longer than a missing stream
    // `loadFrom` reports failure, and the cell text set before it is still in place.
    EXPECT_FALSE(w->loadFrom(junk));
    EXPECT_EQ(w->grid().GetCellText(1, 1), u"kept");
}
