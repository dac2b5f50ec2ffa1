/*
 * Tests the colour table, the popup's layout and keyboard walk, the colour button's messages to
 * its parent, the picker's face and where popups open. ButtonFixture shows a spy parent holding
 * one CColorButton and opens its popup with a click. The parent's recorded messages (id, w, l) are
 * then compared in order. Popups end by Escape, a release, an application-inactive signal or a
 * dialog answer, and after flushDeletes the popup is expected to be gone. Dialog answers come from
 * functions put in SeamScope slots, except one test that drives the real QColorDialog through
 * DialogDriver.
 */
#include "TestHelpers.h"
#include "app/controls/ColorButton.h"
#include "app/controls/ColourPicker.h"
#include "app/controls/ColourPopup.h"
#include "app/controls/PopupPlace.h"
#include "platform/LangPack.h"
#include "support/SeamScope.h"

#include <QColorDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

using namespace controls;
using namespace testing_controls;
using platform::makeColorRef;

namespace {

// COLORREF keeps red in the low byte and blue in the third, so 0xFF0000 is pure blue. It is table
// entry 13, which is why a popup opened on blue has cell 13 chosen.
constexpr platform::COLORREF kBlue = 0xFF0000; // RGB 0, 0, 255

// A shown 200×100 spy parent with one colour button at (10, 10), 60×22. Control id 6301 comes back
// as the l of each message the button sends.
struct ButtonFixture {
    ControlSpy parent;
    CColorButton* button;
    ButtonFixture()
    {
        parent.resize(200, 100);
        button = new CColorButton(&parent);
        setControlId(button, 6301);
        button->setGeometry(10, 10, 60, 22);
        parent.show();
    }
    // Clicks near the button's top-left corner and returns the popup it created as a child, or
    // null if no popup opened.
    CColourPopup* open()
    {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint{5, 5});
        return button->findChild<CColourPopup*>();
    }
};

} // namespace

// The table holds 40 entries, indices 0 to 39, and a few are pinned by index, name and value. None
// may equal kAutomaticColour, since chosenIndex maps that value to the default box rather than to
// a cell.
TEST(ColourTable, FortyNamedColoursInOrder)
{
    const auto& t = colourTable();
    EXPECT_EQ(t[0].colour, makeColorRef(0, 0, 0));
    EXPECT_STREQ(t[0].name, "Black");
    EXPECT_EQ(t[9].colour, makeColorRef(255, 104, 32));
    EXPECT_STREQ(t[9].name, "Orange");
    // In COLORREF order 0xFF0000 at 13 is blue and 0x00FFFF at 26 is red plus green. Cell 26 is
    // the one chosenIndex finds for RGB 255, 255, 0 below.
    EXPECT_EQ(t[13].colour, 0xFF0000u);
    EXPECT_EQ(t[26].colour, 0x00FFFFu);
    // The name is compared with its trailing space, as the table stores it.
    EXPECT_STREQ(t[35].name, "Pale green ");
    EXPECT_EQ(t[35].colour, makeColorRef(152, 251, 152));
    EXPECT_STREQ(t[39].name, "White");
    EXPECT_EQ(t[39].colour, 0xFFFFFFu);
    for (const auto& e : t)
        EXPECT_NE(e.colour, kAutomaticColour);
}

// Without boxes the window is 8 columns by 5 rows of 18-pixel cells inside a 2-pixel margin: 4 +
// 144 = 148 wide and 90 + 4 = 94 high. Cell 9 is row 1, column 1 (9 = 1 × 8 + 1), so its rect
// starts at 18 + 2 = 20 on both axes, and the point (21, 21) hits it.
TEST(ColourPopupLayout, GeometryAndChosenIndex)
{
    ColourPopupLayout none(false, false, 0, 0, 0);
    EXPECT_EQ(none.cellSize(), 18);
    EXPECT_EQ(none.rows(), 5);
    EXPECT_EQ(none.windowSize(), QSize(2 * 2 + 8 * 18, 5 * 18 + 2 * 2));
    EXPECT_EQ(none.cellRect(9), QRect(1 * 18 + 2, 1 * 18 + 2, 18, 18));
    EXPECT_EQ(none.hitTest({2 + 18 + 1, 2 + 18 + 1}), 9);
    // With no boxes, both a colour outside the table and the automatic value give kCellNone.
    EXPECT_EQ(none.chosenIndex(makeColorRef(1, 2, 3)), kCellNone);
    EXPECT_EQ(none.chosenIndex(kAutomaticColour), kCellNone);

    // With both boxes, automatic picks the default box, an unknown colour picks the custom box,
    // and a table colour picks its cell.
    ColourPopupLayout both(true, true, 14, 60, 90);
    EXPECT_EQ(both.chosenIndex(kAutomaticColour), kCellDefault);
    EXPECT_EQ(both.chosenIndex(makeColorRef(1, 2, 3)), kCellCustom);
    EXPECT_EQ(both.chosenIndex(makeColorRef(255, 255, 0)), 26);
    // text boxes above and below the cells, hit where they are drawn
    EXPECT_LT(both.defaultBox().bottom(), both.cellRect(0).top());
    EXPECT_GT(both.customBox().top(), both.cellRect(39).bottom());
    EXPECT_EQ(both.hitTest(both.defaultBox().center()), kCellDefault);
    EXPECT_EQ(both.hitTest(both.customBox().center()), kCellCustom);
    EXPECT_EQ(both.hitTest(both.cellRect(0).center()), 0);
    // Each box adds its own height plus 4 to the 94 of the bare grid.
    EXPECT_EQ(both.windowSize().height(),
              5 * 18 + 2 * 2 + both.defaultBox().height() + 4 + both.customBox().height() + 4);
}

// Left and Right walk a ring: default box, cells 0 to 39, custom box, then back to the default
// box. Up and Down move by 8 cells (12 to 20). Leaving the top row goes to the item before cell 0
// in the ring, and leaving the bottom row goes to the item after cell 39.
TEST(ColourPopupLayout, KeyboardWalk)
{
    ColourPopupLayout both(true, true, 14, 60, 90);
    EXPECT_EQ(both.move(39, Qt::Key_Right), kCellCustom);
    EXPECT_EQ(both.move(kCellCustom, Qt::Key_Right), kCellDefault);
    EXPECT_EQ(both.move(kCellDefault, Qt::Key_Down), 0);
    EXPECT_EQ(both.move(0, Qt::Key_Left), kCellDefault);
    EXPECT_EQ(both.move(8, Qt::Key_Left), 7);  // to the end of the row above
    EXPECT_EQ(both.move(7, Qt::Key_Right), 8); // to the start of the next
    EXPECT_EQ(both.move(3, Qt::Key_Up), kCellDefault);
    EXPECT_EQ(both.move(35, Qt::Key_Down), kCellCustom);
    EXPECT_EQ(both.move(12, Qt::Key_Down), 20);
    EXPECT_EQ(both.move(kCellDefault, Qt::Key_Left), kCellCustom);
    EXPECT_EQ(both.move(kCellCustom, Qt::Key_Up), 39);

    // Without boxes the ring is just the cells, so 39 and 0 are neighbours both ways. Up from the
    // top row wraps to 39, and Down from the bottom row wraps to 0.
    ColourPopupLayout none(false, false, 0, 0, 0);
    EXPECT_EQ(none.move(39, Qt::Key_Right), 0);
    EXPECT_EQ(none.move(0, Qt::Key_Left), 39);
    EXPECT_EQ(none.move(2, Qt::Key_Up), 39);
    EXPECT_EQ(none.move(38, Qt::Key_Down), 0);

    // With only the custom box, it sits between 39 and 0 in the ring.
    ColourPopupLayout customOnly(false, true, 14, 0, 90);
    EXPECT_EQ(customOnly.move(39, Qt::Key_Right), kCellCustom);
    EXPECT_EQ(customOnly.move(kCellCustom, Qt::Key_Right), 0);
    EXPECT_EQ(customOnly.move(0, Qt::Key_Left), kCellCustom);
}

// Escape ends the popup with DROPDOWN, CLOSEUP and SELENDCANCEL. Each carries the colour in force
// (blue) as w and the control id as l, and the button keeps blue.
TEST(ColorButton, EscapeRestoresAndSendsCloseUpThenCancel)
{
    ButtonFixture f;
    f.button->SetColour(kBlue);
    CColourPopup* popup = f.open();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(f.button->isPopupActive());
    // Blue is table cell 13, so that cell is marked chosen, while nothing counts as hovered until
    // the pointer or a key moves.
    EXPECT_EQ(popup->chosenIndex(), 13);
    EXPECT_EQ(popup->hoverIndex(), kCellNone);
    QTest::keyClick(popup, Qt::Key_Escape);
    flushDeletes();
    EXPECT_EQ(f.button->findChild<CColourPopup*>(), nullptr);
    EXPECT_EQ(f.parent.ids(), (QList<unsigned>{spine::WM_COLOUR_DROPDOWN, spine::WM_COLOUR_CLOSEUP, spine::WM_COLOUR_SELENDCANCEL}));
    for (const auto& m : f.parent.messages()) {
        EXPECT_EQ(m.w, kBlue);
        EXPECT_EQ(m.l, 6301);
    }
    EXPECT_EQ(f.button->GetColour(), kBlue);
    EXPECT_FALSE(f.button->isPopupActive());
}

// Hovering cell 16 sends SELCHANGE with red. The release then sends CLOSEUP and SELENDOK, followed
// by one more SELCHANGE as the button takes red, all carrying red.
TEST(ColorButton, ChoosingByMouseSendsHoverCloseUpEndAndChange)
{
    ButtonFixture f;
    f.button->SetColour(kBlue);
    CColourPopup* popup = f.open();
    ASSERT_NE(popup, nullptr);
    QPoint red = popup->layout().cellRect(16).center();
    support::mouseMove(popup, red);
    QTest::mouseRelease(popup, Qt::LeftButton, {}, red);
    flushDeletes();
    // In COLORREF order 0x0000FF is red, the colour of cell 16.
    const platform::COLORREF kRed = 0x0000FF;
    ASSERT_EQ(f.parent.ids(), (QList<unsigned>{spine::WM_COLOUR_DROPDOWN, spine::WM_COLOUR_SELCHANGE, spine::WM_COLOUR_CLOSEUP,
                                               spine::WM_COLOUR_SELENDOK, spine::WM_COLOUR_SELCHANGE}));
    EXPECT_EQ(f.parent.messages()[1].w, kRed);
    EXPECT_EQ(f.parent.messages()[3].w, kRed);
    EXPECT_EQ(f.parent.messages()[4].w, kRed);
    EXPECT_EQ(f.button->GetColour(), kRed);
}

// With tracking on, hovering white sets the button's colour at once. Escape puts back the starting
// colour, here automatic because SetColour was never called.
TEST(ColorButton, TrackingFollowsHover)
{
    ButtonFixture f;
    f.button->SetTrackSelection(true);
    CColourPopup* popup = f.open();
    ASSERT_NE(popup, nullptr);
    support::mouseMove(popup, popup->layout().cellRect(39).center());
    EXPECT_EQ(f.button->GetColour(), 0xFFFFFFu);
    QTest::keyClick(popup, Qt::Key_Escape);
    flushDeletes();
    EXPECT_EQ(f.button->GetColour(), kAutomaticColour); // cancel restores
}

// Starting automatic, the default box is chosen. Each hover move sends SELCHANGE with the hovered
// colour: default, then black at cell 0 (w = 0), then default again. Return then sends CLOSEUP and
// SELENDOK with kAutomaticColour, and here no SELCHANGE follows SELENDOK.
TEST(ColorButton, KeyboardChoiceOfTheAutomaticBox)
{
    ButtonFixture f; // the button starts automatic
    CColourPopup* popup = f.open();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->chosenIndex(), kCellDefault);
    QTest::keyClick(popup, Qt::Key_Right); // nothing hovered yet: the walk starts at the first box
    EXPECT_EQ(popup->hoverIndex(), kCellDefault);
    QTest::keyClick(popup, Qt::Key_Down);
    EXPECT_EQ(popup->hoverIndex(), 0);
    QTest::keyClick(popup, Qt::Key_Left);
    EXPECT_EQ(popup->hoverIndex(), kCellDefault);
    QTest::keyClick(popup, Qt::Key_Return);
    flushDeletes();
    ASSERT_EQ(f.parent.ids(), (QList<unsigned>{spine::WM_COLOUR_DROPDOWN, spine::WM_COLOUR_SELCHANGE, spine::WM_COLOUR_SELCHANGE,
                                               spine::WM_COLOUR_SELCHANGE, spine::WM_COLOUR_CLOSEUP, spine::WM_COLOUR_SELENDOK}));
    EXPECT_EQ(f.parent.messages()[2].w, 0u); // black
    EXPECT_EQ(f.parent.messages()[5].w, kAutomaticColour);
}

// Hovering the custom box sends the parent the colour the popup opened with (blue). The popup's
// current colour stays the black of the last cell hovered.
TEST(ColorButton, HoveringTheCustomBoxPreviewsTheInitialColour)
{
    ButtonFixture f;
    f.button->SetColour(kBlue);
    CColourPopup* popup = f.open();
    ASSERT_NE(popup, nullptr);
    support::mouseMove(popup, popup->layout().cellRect(0).center());
    support::mouseMove(popup, popup->layout().customBox().center());
    EXPECT_EQ(f.parent.messages().last().w, kBlue);
    EXPECT_EQ(popup->currentColour(), 0u); // still the black hovered before
    QTest::keyClick(popup, Qt::Key_Escape);
    flushDeletes();
}

// While the dialog function runs, it feeds the popup an outside release, a close and an
// application-inactive signal. The outcome must still be exactly one CLOSEUP, one SELENDOK and no
// cancel, with the popup gone and the button holding the dialog's colour.
TEST(ColorButton, ColourDialogEndsThePopupExactlyOnce)
{
    ButtonFixture f;
    f.button->SetColour(kBlue);
    CColourPopup* popup = f.open();
    ASSERT_NE(popup, nullptr);
    // While the dialog runs, a click outside, a close request and leaving
    // the application all come in; only the dialog's answer counts.
    support::SeamScope seams;
    // The dialog is offered the starting colour as a QColor: COLORREF 0xFF0000 becomes RGB 0, 0,
    // 255.
    seams->colourDialog = [popup](const QColor& initial, QWidget*) -> std::optional<QColor> {
        EXPECT_EQ(initial, QColor(0, 0, 255));
        QTest::mouseRelease(popup, Qt::LeftButton, {}, QPoint{-50, -50});
        popup->close();
        emit qApp->applicationStateChanged(Qt::ApplicationInactive);
        return QColor(10, 20, 30);
    };
    support::mouseMove(popup, popup->layout().customBox().center());
    QTest::mouseRelease(popup, Qt::LeftButton, {}, popup->layout().customBox().center());
    flushDeletes();
    QList<unsigned> ids = f.parent.ids();
    EXPECT_EQ(ids.count(spine::WM_COLOUR_SELENDOK), 1);
    EXPECT_EQ(ids.count(spine::WM_COLOUR_SELENDCANCEL), 0);
    EXPECT_EQ(ids.count(spine::WM_COLOUR_CLOSEUP), 1);
    EXPECT_EQ(f.button->GetColour(), makeColorRef(10, 20, 30));
    EXPECT_EQ(f.button->findChild<CColourPopup*>(), nullptr);
}

namespace {

// Drives the colour dialog once it is the active modal window, the way a user
// would: through its window (so input takes the path the window system gives
// it), a click into the HTML field, a typed colour and Enter. Gives up after
// two seconds and rejects the dialog, so a dialog that ignores its input fails
// the test instead of hanging it.
struct DialogDriver {
    // Set on the first step that finds the dialog, just before input is sent.
    bool found = false;
    // Set only when the dialog was still open at the time limit and was rejected.
    bool gaveUp = false;
    QString typed;
    QElapsedTimer clock;

    // The zero-delay timer fires only once control reaches an event loop, so the first step runs
    // after the release that opens the dialog. The clock bounds all later steps.
    void start(const QString& text)
    {
        typed = text;
        clock.start();
        QTimer::singleShot(0, [this] { step(); });
    }

    void step()
    {
        // Polls every 10 ms until a colour dialog is the active modal widget, for at most 30 000
        // ms from start. If none appears, found stays false.
        auto* dlg = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        if (!dlg) {
            if (clock.elapsed() < 30000)
                QTimer::singleShot(10, [this] { step(); });
            return;
        }
        if (!found) {
            found = true;
            // The HTML field is taken as a visible line edit whose text begins with '#'. If
            // several match, the last one in findChildren order wins.
            QLineEdit* html = nullptr;
            for (QLineEdit* e : dlg->findChildren<QLineEdit*>())
                if (e->isVisible() && e->text().startsWith(u'#'))
                    html = e;
            QWindow* w = dlg->windowHandle();
            if (!html || !w) {
                ADD_FAILURE() << "no HTML field or no window in the colour dialog";
                dlg->reject();
                return;
            }
            // Input goes through the dialog's QWindow at the field's centre, mapped into dialog
            // coordinates. Ctrl+A then selects the old text so the typed text replaces it.
            QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, html->mapTo(dlg, html->rect().center()));
            QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
            // Each character is sent as its Latin-1 key.
            for (QChar c : typed)
                QTest::keyClick(w, c.toLatin1());
            QTest::keyClick(w, Qt::Key_Return);
        }
        // Still open: the input went elsewhere. Wait a little, then give up.
        if (clock.elapsed() < 30000) {
            QTimer::singleShot(20, [this] { step(); });
        } else {
            gaveUp = true;
            dlg->reject();
        }
    }
};

} // namespace

// "#0a141e" is hex for 10, 20, 30 (0x0a, 0x14, 0x1e), the colour the button must hold after Enter.
// No popup may be left active.
TEST(ColorButton, MoreColoursTakesInputInTheRealDialog)
{
    ButtonFixture f;
    f.button->SetColour(kBlue);
    CColourPopup* popup = f.open();
    ASSERT_NE(popup, nullptr);
    // The driver starts before the release, so its steps run while the dialog is open.
    DialogDriver driver;
    driver.start(QStringLiteral("#0a141e"));
    support::mouseMove(popup, popup->layout().customBox().center());
    QTest::mouseRelease(popup, Qt::LeftButton, {}, popup->layout().customBox().center());
    flushDeletes();
    EXPECT_TRUE(driver.found);
    EXPECT_FALSE(driver.gaveUp) << "the dialog did not take the typed colour and Enter";
    QList<unsigned> ids = f.parent.ids();
    EXPECT_EQ(ids.count(spine::WM_COLOUR_SELENDOK), 1);
    EXPECT_EQ(ids.count(spine::WM_COLOUR_SELENDCANCEL), 0);
    EXPECT_EQ(f.button->GetColour(), makeColorRef(10, 20, 30));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// A dialog answer of nullopt gives one SELENDCANCEL and no SELENDOK, and the button keeps blue.
// Space on the hovered custom box opens the dialog as a release would.
TEST(ColorButton, CancelledColourDialogIsOneCancel)
{
    ButtonFixture f;
    f.button->SetColour(kBlue);
    CColourPopup* popup = f.open();
    ASSERT_NE(popup, nullptr);
    support::SeamScope seams;
    seams->colourDialog = [](const QColor&, QWidget*) -> std::optional<QColor> { return std::nullopt; };
    support::mouseMove(popup, popup->layout().customBox().center());
    QTest::keyClick(popup, Qt::Key_Space);
    flushDeletes();
    QList<unsigned> ids = f.parent.ids();
    EXPECT_EQ(ids.count(spine::WM_COLOUR_SELENDCANCEL), 1);
    EXPECT_EQ(ids.count(spine::WM_COLOUR_SELENDOK), 0);
    EXPECT_EQ(f.button->GetColour(), kBlue);
}

// A release at (-5, -5), outside the popup, cancels. A fresh popup is then cancelled by the
// application going inactive, with the same three messages as Escape.
TEST(ColourPopup, ReleaseOutsideOrLeavingTheApplicationCancels)
{
    ButtonFixture f;
    CColourPopup* popup = f.open();
    ASSERT_NE(popup, nullptr);
    QTest::mouseRelease(popup, Qt::LeftButton, {}, QPoint{-5, -5});
    flushDeletes();
    EXPECT_EQ(f.parent.ids().count(spine::WM_COLOUR_SELENDCANCEL), 1);

    // clear() drops the first round's messages, so the exact list below covers only the second
    // popup.
    f.parent.clear();
    popup = f.open();
    ASSERT_NE(popup, nullptr);
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    flushDeletes();
    EXPECT_EQ(f.parent.ids(), (QList<unsigned>{spine::WM_COLOUR_DROPDOWN, spine::WM_COLOUR_CLOSEUP, spine::WM_COLOUR_SELENDCANCEL}));
}

// A colour outside the table makes the custom box the chosen one. Its top edge, at the box's
// middle column, must still be a dark row over a light row.
TEST(ColourPopup, CustomBoxKeepsItsSeparator)
{
    ButtonFixture f;
    f.button->SetColour(makeColorRef(1, 2, 3)); // not in the table: the custom box is chosen
    CColourPopup* popup = f.open();
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->chosenIndex(), kCellCustom);
    QImage img = popup->grab().toImage();
    const QRect box = popup->layout().customBox();
    const int x = box.center().x();
    // The palette roles must differ, or the pixel checks could not tell the two lines from the
    // fill.
    ASSERT_NE(popup->palette().dark().color(), popup->palette().midlight().color());
    ASSERT_NE(popup->palette().light().color(), popup->palette().midlight().color());
    EXPECT_EQ(img.pixel(x, box.top()), popup->palette().dark().color().rgb());
    EXPECT_EQ(img.pixel(x, box.top() + 1), popup->palette().light().color().rgb());
    QTest::keyClick(popup, Qt::Key_Escape);
    flushDeletes();
}

// The parent sits 40 pixels above the bottom of the primary screen, too low for the popup to open
// below. The popup's bottom must therefore be at or above the button's top in global coordinates.
TEST(ColourPopup, OpensAboveAButtonAtTheBottomOfTheScreen)
{
    QRect screen = QGuiApplication::primaryScreen()->geometry();
    ControlSpy parent;
    parent.setGeometry(screen.left() + 10, screen.bottom() - 40, 100, 30);
    auto* button = new CColorButton(&parent);
    button->setGeometry(0, 0, 60, 22);
    parent.show();
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint{5, 5});
    auto* popup = button->findChild<CColourPopup*>();
    ASSERT_NE(popup, nullptr);
    EXPECT_LE(popup->geometry().bottom(), button->mapToGlobal(QPoint(0, 0)).y());
    QTest::keyClick(popup, Qt::Key_Escape);
    flushDeletes();
}

// In mode 1 the picker is 33×21. A click at x 10, on the face, only sends WM_COMMAND with id 6400
// and code 1. A click at x 27, on the arrow, opens the popup and sends DROPDOWN with the current
// colour.
TEST(ColourPicker, FaceAppliesArrowOpens)
{
    ControlSpy parent;
    auto* picker = new CColourPicker(&parent);
    setControlId(picker, 6400);
    picker->SetMode(1);
    picker->SetColour(0x0000FF);
    parent.show();
    EXPECT_EQ(picker->size(), QSize(33, 21));

    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint{10, 10});
    EXPECT_EQ(picker->findChild<CColourPopup*>(), nullptr);
    ASSERT_EQ(parent.messages().size(), 1);
    EXPECT_EQ(parent.messages()[0].id, platform::WM_COMMAND);
    EXPECT_EQ(platform::commandId(parent.messages()[0].w), 6400);
    EXPECT_EQ(platform::commandCode(parent.messages()[0].w), 1);

    parent.clear();
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint{27, 10});
    auto* popup = picker->findChild<CColourPopup*>();
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(parent.ids(), QList<unsigned>{spine::WM_COLOUR_DROPDOWN});
    EXPECT_EQ(parent.messages()[0].w, 0x0000FFu);
    QPoint white = popup->layout().cellRect(39).center();
    support::mouseMove(popup, white);
    QTest::mouseRelease(popup, Qt::LeftButton, {}, white);
    flushDeletes();
    // Only WM_COMMAND codes are compared. Choosing white gives 8, 9 and 1 in that order, and
    // Escape below gives 8 and 10 with the colour left white.
    QList<int> codes;
    for (const auto& m : parent.messages())
        if (m.id == platform::WM_COMMAND)
            codes << platform::commandCode(m.w);
    EXPECT_EQ(codes, (QList<int>{8, 9, 1}));
    EXPECT_EQ(picker->GetColour(), 0xFFFFFFu);

    parent.clear();
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint{27, 10});
    popup = picker->findChild<CColourPopup*>();
    ASSERT_NE(popup, nullptr);
    QTest::keyClick(popup, Qt::Key_Escape);
    flushDeletes();
    codes.clear();
    for (const auto& m : parent.messages())
        if (m.id == platform::WM_COMMAND)
            codes << platform::commandCode(m.w);
    EXPECT_EQ(codes, (QList<int>{8, 10}));
    EXPECT_EQ(picker->GetColour(), 0xFFFFFFu);
}

// Faces are compared as whole images. Any text but an empty one draws the same face, an empty text
// draws no face, and disabling shows the window text instead.
TEST(ColourPicker, FaceShowsTheLetterWhateverTheText)
{
    CColourPicker a, other, blank;
    for (CColourPicker* p : {&a, &other, &blank}) {
        p->SetMode(1);
        p->SetColour(0x0000FF);
    }
    other.setText("Colour");
    blank.setText("");
    QImage withA = a.grab().toImage();
    EXPECT_EQ(other.grab().toImage(), withA);
    EXPECT_NE(blank.grab().toImage(), withA); // no text: no face at all
    other.setEnabled(false); // disabled, the window text itself is shown
    EXPECT_NE(other.grab().toImage(), withA);
}

// SetTooltipFromResource takes string 33800 only when the language pack has it; with the pack
// cleared, the tooltip set before stays. The pack is cleared again at the end so later tests start
// without the string.
TEST(ColourPicker, TooltipFromLanguagePackOnlyWhenPresent)
{
    platform::clearLangPack();
    CColourPicker picker;
    picker.SetTooltipText("keep");
    picker.SetTooltipFromResource();
    EXPECT_EQ(picker.toolTip(), "keep");
    platform::setLangString(33800, "Text colour");
    picker.SetTooltipFromResource();
    EXPECT_EQ(picker.toolTip(), "Text colour");
    platform::clearLangPack();
}

TEST(ColourPicker, LetterStandsWholeOnTheColourBar)
{
    QWidget host;
    auto* picker = new CColourPicker(&host);
    picker->SetMode(1);
    picker->SetColour(makeColorRef(255, 0, 0));
    host.show();
    const QImage img = picker->grab().toImage();
    // The letter is the bluish grey of the face; the bar is pure red.
    auto isLetter = [](QRgb c) { return qBlue(c) > qRed(c) + 30 && qBlue(c) > qGreen(c) + 20; };
    // The scan covers columns 2 to 21, looking for the letter's bluish pixels and the first
    // pure-red row. The start values 100 and -1 lie outside any row of the 21-pixel image, so they
    // show that nothing was found.
    int letterTop = 100, letterBottom = -1, barTop = 100;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 2; x < 22; ++x) {
            const QRgb c = img.pixel(x, y);
            if (isLetter(c)) {
                letterTop = qMin(letterTop, y);
                letterBottom = qMax(letterBottom, y);
            }
            if (c == qRgb(255, 0, 0))
                barTop = qMin(barTop, y);
        }
    ASSERT_GE(letterBottom, 0) << "no letter drawn";
    ASSERT_LT(barTop, 100) << "no colour bar drawn";
    // The letter may be at most one pixel shorter than the tight height of a bold 18-pixel "A" in
    // Times New Roman. It must end above the bar and leave at most one blank row between them.
    QFont f(QStringLiteral("Times New Roman"));
    f.setPixelSize(18);
    f.setBold(true);
    const int glyphHeight = QFontMetrics(f).tightBoundingRect(QStringLiteral("A")).height();
    EXPECT_GE(letterBottom - letterTop + 1, glyphHeight - 1) << "the letter is clipped";
    EXPECT_LT(letterBottom, barTop);
    EXPECT_LE(barTop - letterBottom - 1, 1) << "the letter floats above the bar";
}

// The area spans x 64 to 1919 and y 30 to 1039. A popup at x 1850 would end at 2000, so it moves
// left to 1770, and one at x 10 moves right to 64. One at y 980 would end at 1080, past 1040, so
// it goes above its 22-pixel owner at 980 − 100 − 22 = 858; one at y 900 ends at 1000 and stays.
TEST(PopupPlace, KeepsToTheAvailableArea)
{
    // A desktop panel takes the top 30 and the left 64 pixels of the screen.
    const QRect area(64, 30, 1920 - 64, 1080 - 30 - 40);
    EXPECT_EQ(fitPopupInArea(QRect(1850, 200, 150, 100), area, 22), QRect(1920 - 150, 200, 150, 100));
    EXPECT_EQ(fitPopupInArea(QRect(10, 200, 150, 100), area, 22), QRect(64, 200, 150, 100));
    // past the bottom of the area (above the lower panel): opens above the owner
    EXPECT_EQ(fitPopupInArea(QRect(300, 980, 150, 100), area, 22), QRect(300, 980 - 100 - 22, 150, 100));
    EXPECT_EQ(fitPopupInArea(QRect(300, 900, 150, 100), area, 22), QRect(300, 900, 150, 100));
}
