// The test patterns: their pictures, what reaches the simulated controller,
// and that the scratch tree they are built in leaves nothing behind.
#include "FrameTestUtil.h"
#include "OperatorRoad.h"

#include "app/shell/SmallDialogs.h"
#include "app/shell/TestPatterns.h"
#include "platform/Clock.h"
#include "support/ModalRunner.h"
#include "support/ModalScript.h"
#include "support/SeamScope.h"
#include "support/SimController.h"
#include "support/TreeBuilder.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace shell;

using frametest::FrameHarness;

namespace {

// Colours carry full alpha so that they compare directly with pixel() on RGB32 images, which reads
// alpha as 0xFF.
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kGreen = 0xFF00FF00;
constexpr QRgb kYellow = 0xFFFFFF00;
constexpr QRgb kBlack = 0xFF000000;

using Rule = std::function<QRgb(int x, int y)>;

// Renders the picture a rule describes, pixel by pixel, in the RGB32 format the pictures under
// test use, so countDiffering can compare the two exactly.
QImage expected(int w, int h, const Rule& rule)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, rule(x, y));
    return img;
}

// The grid cell: both diagonals of an 8 x 8 cell, the end points left out.
bool gridCell(int x, int y)
{
    // Folding both coordinates into one 8 by 8 cell makes the rule tile the whole picture.
    x %= 8;
    y %= 8;
    // x == y gives the main diagonal. x + y == 8 can only hold for x from 1 to 7 inside the cell,
    // e.g. (1,7) and (7,1), so the corners (0,8) and (8,0) never appear. (0,7) is on neither
    // diagonal.
    return x == y || x + y == 8;
}

Rule gridShifted(int k, QRgb colour)
{
    // Moves the grid down by k rows: pixel row y reads cell row (y - k) mod 8. The + 8 keeps the
    // left operand non-negative when y < k; y 0 with k 3 reads cell row 5.
    return [k, colour](int x, int y) { return gridCell(x, (y - k + 8) % 8) ? colour : kBlack; };
}

// Returns -1 on a size mismatch, so a wrong size can never count as zero differences.
int countDiffering(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += (a.pixel(x, y) | 0xFF000000) != (b.pixel(x, y) | 0xFF000000);
    return n;
}

// What a pattern command puts in front of the send road, seen at the send.
struct SentPicture {
    // The picture is copied because the scratch tree that holds it is freed once the task has run.
    QImage image;
    // These node values are kept so that referenceBlocks can rebuild the same nodes in a tree of
    // its own.
    int playTime;
    int inEffect;
    int inSpeed;
};

// A frame whose task runner records the scratch screen's pictures, sends
// them for real, and marks the scratch tree to see that it is freed.
class PatternHarness {
public:
    PatternHarness()
    {
        // The seam sees every task the frame hands out. It records the scratch tree's shape and
        // pictures, then runs the task through the frame's own jobs, so the simulated controller
        // receives real blocks.
        seams.frame().runTask = [this](QWidget*, const spine::TaskRequest& request) {
            tagItemData* screen = request.screen;
            ++runs;
            // True only when the scratch screen hangs under a node at LEVEL_HEADER; a screen with
            // no parent gives false.
            scratchParentIsHeader = screen->Parent && screen->Parent->Level == LEVEL_HEADER;
            // The scratch tree is read as screen, then scene, then section; the section's children
            // are the pictures.
            tagItemData* section = screen->FirstChild->FirstChild;
            sectionKind = section->Section.WndKind;
            sectionRect = QRect(section->Section.RectX, section->Section.RectY, section->Section.RectW,
                                section->Section.RectH);
            // Pictures are recorded in sibling order, which is the play order later compared with
            // the reference.
            for (tagItemData* p = section->FirstChild; p; p = p->NextSibling)
                sent.push_back({GetNodePicture(p).copy(), p->PlayTime, p->InEffect, p->InSpeed});
            const int r = h->frame->Jobs().RunTask(request);
            // The parent is marked only after the task has returned, so the probe then tracks
            // whether that scratch tree is freed.
            probe.mark(screen->Parent);
            return r;
        };
        h = std::make_unique<FrameHarness>("UI_EN.rcc");
        // The operator's screen is set to 64 by 32 and bound to the simulated peer, matching the
        // sizes every expected picture uses.
        screen = h->core.GetScreen(0);
        screen->Global.Width = 64;
        screen->Global.Height = 32;
        frametest::bindTcp(screen, peer.port());
        // Showing the frame and selecting the screen in the tree gives the pattern commands a
        // screen to act on. The last test clears that selection to cover the case with none.
        EXPECT_TRUE(operatorroad::showFrame(*h->frame));
        EXPECT_TRUE(operatorroad::clickInTree(*h->frame, screen));
    }

    // The controller's blocks for the same pictures sent from a tree built apart.
    std::vector<sim::Block> referenceBlocks()
    {
        // A separate controller and peer keep the reference blocks apart from the blocks under
        // test.
        sim::SimController ref;
        sim::TcpPeer refPeer(ref);
        CCore core;
        tagItemData* s = core.AddItem(IT_SCREEN, u"ref", nullptr, nullptr);
        // Copying Global gives the reference screen the same size and settings as the screen under
        // test.
        s->Global = screen->Global;
        frametest::bindTcp(s, refPeer.port());
        tagItemData* scene = core.AddItem(IT_SCENE, nullptr, s, nullptr);
        tagItemData* section = core.AddItem(IT_WND_CONTENTLIST, nullptr, scene, nullptr);
        core.ChangeItemRect(section, 0, 0, 64, 32);
        tagItemData* after = nullptr;
        // Each recorded picture becomes an image node chained after the previous one, in the same
        // order. The casts narrow the stored ints back to the node field types.
        for (const SentPicture& p : sent) {
            after = core.AddItem(IT_IMAGE, nullptr, section, after);
            SetNodePicture(after, p.image);
            after->PlayTime = p.playTime;
            after->InEffect = std::uint8_t(p.inEffect);
            after->InSpeed = std::uint16_t(p.inSpeed);
        }
        core.SendPrograms(s);
        // Waits for the four blocks that expectSentAsBuilt requires from each side.
        ref.waitForBlocks(4);
        return ref.blocks();
    }

    void expectSentAsBuilt()
    {
        // Stops the test if four blocks do not arrive, before blocks() is read.
        ASSERT_TRUE(controller.waitForBlocks(4));
        const std::vector<sim::Block> got = controller.blocks();
        const std::vector<sim::Block> want = referenceBlocks();
        ASSERT_EQ(got.size(), 4u);
        ASSERT_EQ(want.size(), 4u);
        // Only each block's header command and its data are compared.
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(got[i].header.command, want[i].header.command);
            EXPECT_EQ(got[i].data, want[i].data) << "block " << i;
        }
    }

    void expectNothingLeft()
    {
        // No marked scratch node may still be alive, only one screen may exist, and the operator's
        // screen must still have no children.
        EXPECT_FALSE(probe.anyAlive());
        EXPECT_EQ(h->screenCount(), 1);
        EXPECT_EQ(screen->FirstChild, nullptr);   // the operator's screen is untouched
    }

    platform::ScopedClockScale paced{5};   // every answer still has a second
    sim::SimController controller;
    sim::TcpPeer peer{controller};
    // Members are destroyed in reverse order, so h (the frame) goes before seams, controller and
    // peer.
    support::SeamScope seams;   // outlives the frame
    std::unique_ptr<FrameHarness> h;
    tagItemData* screen = nullptr;
    support::LiveNodeProbe probe;
    std::vector<SentPicture> sent;
    // Counts tasks that reached the seam; 0 shows that a refused or cancelled command never
    // started a send.
    int runs = 0;
    bool scratchParentIsHeader = false;
    int sectionKind = 0;
    QRect sectionRect;
};

// Fills a pattern dialog in as the operator does: the radio buttons
// `radios` clicked, `number` typed over the number field `field`; then OK
// clicked, or Enter pressed in the field.
enum class Close { Ok, Enter };
support::ModalRunner::Answer fillIn(std::vector<int> radios, int field, int number, Close close)
{
    // The answer captures its arguments by value because the runner calls it later, once the
    // dialog is open.
    return [=](QWidget* dialog) {
        for (int id : radios) {
            auto* radio = support::findByControlId<QRadioButton>(dialog, id);
            // A missing control records a failure and returns without typing or closing anything.
            if (!radio) {
                ADD_FAILURE() << "no radio button " << id;
                return;
            }
            support::click(radio);
            EXPECT_TRUE(radio->isChecked()) << id;
        }
        auto* edit = support::findByControlId<QLineEdit>(dialog, field);
        // The OK button is found by control id 1.
        auto* ok = support::findByControlId<QPushButton>(dialog, 1);
        if (!edit || !ok) {
            ADD_FAILURE() << "no number field or OK";
            return;
        }
        QTest::mouseClick(edit, Qt::LeftButton);
        // Ctrl+A selects the old text, so the typed number replaces it instead of being appended.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, QString::number(number));
        if (close == Close::Enter)
            QTest::keyClick(edit, Qt::Key_Return);
        else
            support::click(ok);
    };
}

void choose(PatternHarness& t, unsigned id)
{
    // An ASSERT inside a helper only returns from the helper; the calling test goes on.
    ASSERT_TRUE(operatorroad::chooseFromMenuBar(*t.h->frame, id)) << id;
}

} // namespace

TEST(TestPatterns, ScanLinesOnA64By32ScreenAreFiveRowsOrNineColumns)
{
    QImage rows(64, 32, QImage::Format_RGB32);
    rows.fill(Qt::black);
    // Direction 0 draws a line every 8 rows and direction 1 every 8 columns. On 64 by 32 that is
    // rows 0, 8, 16, 24 and columns 0 to 56.
    shell::drawScanPattern(rows, 64, 32, Qt::red, 0);
    EXPECT_EQ(countDiffering(rows, expected(64, 32, [](int, int y) { return y % 8 == 0 ? kRed : kBlack; })), 0);
    QImage cols(64, 32, QImage::Format_RGB32);
    cols.fill(Qt::black);
    shell::drawScanPattern(cols, 64, 32, Qt::green, 1);
    EXPECT_EQ(countDiffering(cols, expected(64, 32, [](int x, int) { return x % 8 == 0 ? kGreen : kBlack; })), 0);
    // The ninth column and fifth row (x 64, y 32) lie just outside: drawing there is harmless.
    QImage big(72, 40, QImage::Format_RGB32);
    big.fill(Qt::black);
    shell::drawScanPattern(big, 64, 32, Qt::red, 0);
    EXPECT_EQ(big.pixel(0, 32), kRed);
    EXPECT_EQ(big.pixel(0, 40 - 1), kBlack);
}

TEST(TestPatterns, GridPicturesMoveDownRowByRowAndTheOddOnesShowTheSecondColour)
{
    // Eight pictures come back, with picture i moved down i rows. Even shifts are red and odd
    // shifts green in the expected images.
    const QList<QImage> pics = shell::gridPictures(64, 32, 2);
    ASSERT_EQ(pics.size(), 8);
    // Play order: moved by 0, 1, 2, ..., 7 rows.
    const int shifts[] = {0, 1, 2, 3, 4, 5, 6, 7};
    for (int i = 0; i < 8; ++i) {
        const int k = shifts[i];
        EXPECT_EQ(countDiffering(pics[i], expected(64, 32, gridShifted(k, k % 2 ? kGreen : kRed))), 0) << "picture " << i;
    }
    // Play order of the images: 0, 1, then 2 from the first, 3 from the second ...
    const QList<QImage> one = shell::gridPictures(64, 32, 1);
    // With 1 passed, picture 3 is still expected green, the same as with 2.
    EXPECT_EQ(countDiffering(one[3], expected(64, 32, gridShifted(3, kGreen))), 0);
}

TEST(TestPatterns, TheScanTestSendsTwoPicturesAndLeavesNoScratchNode)
{
    PatternHarness t;
    // Picks the second colour radio and the first direction, types speed 77, and closes with OK.
    support::ModalRunner runner(fillIn({CTestScan::IDC_COLOUR + 1, CTestScan::IDC_DIRECTION}, CTestScan::IDC_SPEED,
                                       77, Close::Ok));
    choose(t, ID_TEST_SCAN);
    EXPECT_TRUE(runner.answered());
    ASSERT_EQ(t.runs, 1);
    EXPECT_TRUE(t.scratchParentIsHeader);
    EXPECT_EQ(t.sectionKind, IT_WND_CONTENTLIST);
    EXPECT_EQ(t.sectionRect, QRect(0, 0, 64, 32));
    ASSERT_EQ(t.sent.size(), 2u);
    // Both pictures show green rows every 8 pixels. Only the second enters with effect 3 at speed
    // 77, and neither has a play time.
    const QImage want = expected(64, 32, [](int, int y) { return y % 8 == 0 ? kGreen : kBlack; });
    EXPECT_EQ(countDiffering(t.sent[0].image, want), 0);
    EXPECT_EQ(countDiffering(t.sent[1].image, want), 0);
    EXPECT_EQ(t.sent[0].playTime, 0);
    EXPECT_EQ(t.sent[1].playTime, 0);
    EXPECT_EQ(t.sent[1].inEffect, 3);
    EXPECT_EQ(t.sent[1].inSpeed, 77);
    t.expectSentAsBuilt();
    t.expectNothingLeft();
}

// Every road to OK (the button, Enter) holds the speed to its range: the
// dialog stays open with the range named, and nothing is stored or sent.
TEST(TestPatterns, AnEntrySpeedOutOfItsRangeIsRefusedAndNothingIsSent)
{
    PatternHarness t;
    // The stored speed is read first, so the end can check that the refused entries did not
    // overwrite it.
    const int stored = TestScanSettings().speed;
    const int speeds[] = {-5, 0, 65536};
    // In one dialog, -5 is tried with Enter, and 0 and 65536 with OK. Each must raise a box naming
    // the range 1 to 65535 and leave the dialog open.
    support::ModalRunner runner([&](QWidget* dialog) {
        auto* edit = support::findByControlId<QLineEdit>(dialog, CTestScan::IDC_SPEED);
        auto* ok = support::findByControlId<QPushButton>(dialog, 1);
        ASSERT_TRUE(edit && ok);
        for (const int speed : speeds) {
            QTest::mouseClick(edit, Qt::LeftButton);
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(edit, QString::number(speed));
            // The box runner is set up before the press, so it is ready to answer the modal box
            // that the press opens.
            support::ModalRunner box(operatorroad::press(QMessageBox::Ok));
            if (speed < 0)
                QTest::keyClick(edit, Qt::Key_Return);
            else
                support::click(ok);
            EXPECT_TRUE(box.answered()) << speed;
            EXPECT_EQ(controls::MessageBox::lastText(), platform::langString(63300).arg(1).arg(65535)) << speed;
            EXPECT_TRUE(dialog->isVisible()) << speed;
        }
        // Escape ends the dialog, so the command finishes without a task.
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    choose(t, ID_TEST_SCAN);
    EXPECT_TRUE(runner.answered());
    EXPECT_EQ(t.runs, 0);
    EXPECT_TRUE(t.peer.received().empty());
    EXPECT_EQ(TestScanSettings().speed, stored);
}

TEST(TestPatterns, DiagonalScansEnterFromTheSide)
{
    PatternHarness t;
    // Third colour radio and fourth direction, closed with Enter. The first picture is yellow
    // lines where x % 8 + y % 8 == 7, and the second enters with effect 1.
    support::ModalRunner runner(fillIn({CTestScan::IDC_COLOUR + 2, CTestScan::IDC_DIRECTION + 3},
                                       CTestScan::IDC_SPEED, 120, Close::Enter));
    choose(t, ID_TEST_SCAN);
    ASSERT_EQ(t.sent.size(), 2u);
    EXPECT_EQ(countDiffering(t.sent[0].image,
                             expected(64, 32, [](int x, int y) { return x % 8 + y % 8 == 7 ? kYellow : kBlack; })),
              0);
    EXPECT_EQ(t.sent[1].inEffect, 1);
    t.expectNothingLeft();
}

TEST(TestPatterns, TheGridTestSendsEightPicturesWithTheStayTime)
{
    PatternHarness t;
    // Third colour radio and stay 450. All eight pictures must carry play time 450 and the same
    // shifts and colours as gridPictures.
    support::ModalRunner runner(fillIn({CTestGrid::IDC_COLOUR + 2}, CTestGrid::IDC_STAY, 450, Close::Enter));
    choose(t, ID_TEST_GRID);
    ASSERT_EQ(t.sent.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(countDiffering(t.sent[std::size_t(i)].image, expected(64, 32, gridShifted(i, i % 2 ? kGreen : kRed))), 0)
            << i;
        EXPECT_EQ(t.sent[std::size_t(i)].playTime, 450);
    }
    t.expectSentAsBuilt();
    t.expectNothingLeft();
}

TEST(TestPatterns, ColourFillsAskFirstAndNoSendsNothing)
{
    PatternHarness t;
    {
        // The block scope ends the runner right after the command, so the next command meets a
        // fresh runner.
        support::ModalRunner box(operatorroad::press(QMessageBox::No));
        choose(t, ID_TEST_RED);
    }
    // Answering No must leave no task, nothing on the wire and still one screen.
    EXPECT_EQ(controls::MessageBox::lastText(), platform::langString(57360));
    EXPECT_EQ(t.runs, 0);
    EXPECT_TRUE(t.peer.received().empty());
    EXPECT_EQ(t.h->screenCount(), 1);

    const unsigned ids[] = {ID_TEST_BLACK, ID_TEST_RED, ID_TEST_GREEN, ID_TEST_YELLOW};
    const QRgb colours[] = {kBlack, kRed, kGreen, kYellow};
    for (int i = 0; i < 4; ++i) {
        // Records are cleared, so each colour's blocks are compared with a reference send of just
        // that colour.
        t.sent.clear();
        t.controller.clearRecords();
        {
            // Each fill answered Yes sends one single-colour picture, black, red, green and yellow
            // in turn.
            support::ModalRunner box(operatorroad::press(QMessageBox::Yes));
            choose(t, ids[i]);
        }
        ASSERT_EQ(t.sent.size(), 1u) << ids[i];
        EXPECT_EQ(countDiffering(t.sent[0].image, expected(64, 32, [&](int, int) { return colours[i]; })), 0);
        t.expectSentAsBuilt();
    }
    t.expectNothingLeft();
}

TEST(TestPatterns, CancellingTheDialogOrHavingNoScreenSendsNothing)
{
    PatternHarness t;
    {
        // Escape cancels the grid dialog before any task.
        support::ModalRunner runner([](QWidget* m) { QTest::keyClick(m, Qt::Key_Escape); });
        choose(t, ID_TEST_GRID);
    }
    EXPECT_EQ(t.runs, 0);
    // Clearing the tree selection leaves the green fill without a screen. The command runs under
    // an empty ModalScript and must start no task.
    t.h->list()->SelectNode(nullptr);
    {
        support::ModalScript none;
        choose(t, ID_TEST_GREEN);
    }
    EXPECT_EQ(t.runs, 0);
    EXPECT_EQ(t.h->screenCount(), 1);
}
