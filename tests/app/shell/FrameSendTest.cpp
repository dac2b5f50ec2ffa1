// The send road from the frame: the questions before a send (overlaps,
// nothing to send, an item too large), the link a send goes over, and the
// wizard's starter program sent at once.
#include "FrameTestUtil.h"
#include "OperatorRoad.h"

#include "app/spine/Messages.h"
#include "app/spine/NodeNotice.h"
#include "app/controls/IconButton.h"
#include "app/controls/StaticSplitter.h"
#include "app/editor/ChildFrame.h"
#include "app/panels/PanelProperty.h"
#include "app/panels/PropertyScreenComm.h"
#include "app/shell/AppHelpers.h"
#include "app/shell/Thumbnail.h"
#include "app/tooltips/HtmlToolTip.h"
#include "core/api/Callbacks.h"
#include "core/api/UsbFile.h"
#include "core/model/Geometry.h"
#include "app/dialogs/task/TaskDlg.h"
#include "support/Heartbeat.h"
#include "support/ModalRunner.h"
#include "support/ModalScript.h"
#include "support/Screenshots.h"
#include "support/SeamScope.h"
#include "support/SimController.h"
#include "support/Widgets.h"
#include "support/SentBefore.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QFile>
#include <QScrollArea>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStatusBar>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <atomic>

using namespace shell;

using frametest::countRuns;
using frametest::FrameHarness;
using frametest::S;
using frametest::tipText;
using operatorroad::press;

namespace {

// Clicks Send with the screen selected in the tree, the message box it
// brings answered by `answer`; none may come without one.
void clickSend(FrameHarness& h, tagItemData* screen, std::function<void(QWidget*)> answer = {})
{
    // The tree selection comes first, because the Send tool button acts on the screen selected
    // there; the dialog asked for appears inside the toolButton call, so `box` or `none` must be
    // alive across that call.
    ASSERT_TRUE(operatorroad::clickInTree(*h.frame, screen));
    if (answer) {
        // The runner lives only inside this block, so it answers what the press raises and nothing
        // that comes after.
        support::ModalRunner box(std::move(answer));
        ASSERT_TRUE(operatorroad::toolButton(*h.frame, ID_SEND_PROGRAMS));
    } else {
        // A script with no expectations; it is destroyed once the press has returned.
        support::ModalScript none;
        ASSERT_TRUE(operatorroad::toolButton(*h.frame, ID_SEND_PROGRAMS));
    }
}

// Chooses the screen's context-menu entry of `command`, or with `other` the
// entry naming that screen in the `index`-th link submenu.
void chooseInTree(FrameHarness& h, tagItemData* screen, unsigned command, const tagItemData* other = nullptr,
                  int index = 0)
{
    // The menu is built for `screen`. With `other`, the entry is looked up by the other screen's
    // name in link submenu `index`, and `command` serves only in the failure message.
    QMenu* menu = operatorroad::treeMenu(*h.frame, screen);
    QAction* entry = other ? operatorroad::linkEntry(menu, index, QString::fromUtf16(other->Name))
                           : operatorroad::menuEntry(menu, command);
    // An ASSERT in a void helper returns only from the helper, so the calling test goes on past a
    // failure here unless it checks for one.
    ASSERT_NE(entry, nullptr) << command;
    ASSERT_TRUE(operatorroad::clickInMenu(menu, entry));
}

} // namespace

// The table can hold 6 rows but reports 7 overlaps: the message lists the six stored rows, then
// names both numbers.
TEST(SendPrograms, TheOverlapQuestionListsAtMostTheTablesRowsAndNamesBothCounts)
{
    FrameHarness h;
    _tableOverlap table{};
    table.Capacity = 6;
    // Count is one above Capacity, so a message that counted the listed rows would say 6 where 7
    // is wanted.
    table.Count = 7;
    for (int i = 0; i < 6; ++i) {
        // The names run from "scene/a0" to "scene/a5"; u'0' + i is one digit since i stays below
        // 10.
        const std::u16string a = u"scene/a" + std::u16string(1, char16_t(u'0' + i));
        std::copy(a.begin(), a.end(), table.Rows[i].First);
        std::copy(a.begin(), a.end(), table.Rows[i].Second);
        table.Rows[i].Kind = std::uint16_t(i % 2);
    }
    const QString text = shell::FrameCommands::overlapMessage(table);
    QString want = S(32854);
    for (int i = 0; i < 6; ++i) {
        const QString p = QStringLiteral("scene/a%1").arg(i);
        // Each row gives the same path twice, then one of two kind words chosen by i % 2, as Kind
        // was set above: rows 0, 2 and 4 take S(32855), rows 1, 3 and 5 take S(32856).
        want += S(32857) + p + S(32858) + p + S(32859) + S(i % 2 ? 32856 : 32855) + u'\n';
    }
    // arg(7) fills the first placeholder with the count and arg(6) the second with the capacity,
    // so the order of the two numbers is checked too.
    want += S(32860).arg(7).arg(6) + S(32861);
    EXPECT_EQ(text, want);
    // A coarser check: both counts appear somewhere in the text.
    EXPECT_TRUE(text.contains(u'7') && text.contains(u'6'));
}

TEST(SendPrograms, OverlappingSectionsAskAndCancelStopsWhileOkGoesOn)
{
    // The expectations below read `runs` as the number of sends that went ahead through the
    // frame's seams.
    int runs = 0;
    support::SeamScope seams;
    countRuns(seams.frame(), runs);
    FrameHarness h("UI_EN.rcc");
    tagItemData* screen = h.core.GetScreen(0);
    tagItemData* scene = h.core.AddItem(IT_SCENE, u"scene", screen, nullptr);
    tagItemData* s1 = h.core.AddItem(IT_WND_TEXT, u"one", scene, nullptr);
    tagItemData* s2 = h.core.AddItem(IT_WND_TEXT, u"two", scene, s1);
    // With x, y, width, height, s1 covers 0..32 by 0..16 and s2 covers 8..40 by 8..24: they share
    // the 24 by 8 area from (8,8) to (32,16), which is what makes Send ask.
    h.core.ChangeItemRect(s1, 0, 0, 32, 16);
    h.core.ChangeItemRect(s2, 8, 8, 32, 16);
    h.core.AddItem(IT_TEXT, u"t", s1, nullptr);
    // The screen goes into the tree panel before the frame is shown, so clickInTree can find it.
    h.frame->Panel()->InsertItemTree(screen);
    ASSERT_TRUE(operatorroad::showFrame(*h.frame));

    // Cancel stops before any run; the message begins with the same header that overlapMessage
    // puts first.
    clickSend(h, screen, press(QMessageBox::Cancel));
    EXPECT_TRUE(controls::MessageBox::lastText().startsWith(S(32854)));
    EXPECT_EQ(runs, 0);
    // OK lets the send go on, once.
    clickSend(h, screen, press(QMessageBox::Ok));
    EXPECT_EQ(runs, 1);
    // Without overlap no question is asked.
    h.core.ChangeItemRect(s2, 40, 0, 16, 16);
    // s2 now spans x 40..56, clear of s1's 0..32, so Send is clicked with no answer and runs a
    // second time.
    clickSend(h, screen);
    EXPECT_EQ(runs, 2);
}

TEST(SendPrograms, AScreenWithoutProgramsAsksToClearAndNoSendsNothing)
{
    int runs = 0;
    support::SeamScope seams;
    countRuns(seams.frame(), runs);
    FrameHarness h("UI_EN.rcc");
    sim::SimController controller;
    sim::TcpPeer peer(controller);
    tagItemData* screen = h.core.GetScreen(0);
    // The screen's link points at the simulated controller, so what a send puts out really reaches
    // it.
    frametest::bindTcp(screen, peer.port());
    ASSERT_TRUE(operatorroad::showFrame(*h.frame));

    // No: the question's text is checked, then what the controller got over the screen's own link
    // is read back.
    clickSend(h, screen, press(QMessageBox::No));
    EXPECT_EQ(controls::MessageBox::lastText(), S(57356));
    const auto sent = support::blocksSentBefore(h.core, CCore::GetOwnLink(screen), controller);
    // A result that is present but empty means nothing reached the controller after the No.
    ASSERT_TRUE(sent.has_value());
    EXPECT_TRUE(sent->empty());

    // Yes: at least one block reaches the controller and it counts one clear, while `runs` stays
    // 0, so the clear does not go through the counted send run.
    clickSend(h, screen, press(QMessageBox::Yes));
    ASSERT_TRUE(controller.waitForBlocks(1));
    EXPECT_EQ(controller.clears(), 1);
    EXPECT_EQ(runs, 0);
}

TEST(SendPrograms, AnItemTooLargeForAControllerIsNamedAndNothingGoesOut)
{
    int runs = 0;
    int exports = 0;
    QTemporaryDir dir;
    support::SeamScope seams;
    countRuns(seams.frame(), runs);
    // The export seam counts its calls, points the export at the temporary directory with options
    // 1, and returns 1.
    seams.frame().usbExport = [&](QWidget*, tagItemData*, spine::UsbExportChoice& choice) {
        ++exports;
        choice.folder = dir.path();
        choice.options = 1;
        return 1;
    };
    FrameHarness h("UI_EN.rcc");
    tagItemData* screen = h.core.GetScreen(0);
    tagItemData* scene = h.core.AddItem(IT_SCENE, u"scene", screen, nullptr);
    tagItemData* section = h.core.AddItem(IT_WND_TEXT, u"w", scene, nullptr);
    h.core.ChangeItemRect(section, 0, 0, 64, 32);
    tagItemData* ticker = h.core.AddItem(IT_SINGLELINE, u"Long ticker", section, nullptr);
    // Far more than the 65,535 columns a controller can be told of.
    records::SetItemText(ticker, QString(12000, u'W'));
    // Paint is called after each text change and before any send or export checks the item.
    h.core.Paint(ticker);
    h.frame->Panel()->InsertItemTree(screen);
    ASSERT_TRUE(operatorroad::showFrame(*h.frame));

    // OK answers the warning, which names the item by its tree name; no send run starts.
    clickSend(h, screen, press(QMessageBox::Ok));
    EXPECT_EQ(controls::MessageBox::lastText(), S(63030).arg(QStringLiteral("Long ticker")));
    EXPECT_EQ(runs, 0);

    {
        support::ModalRunner box(press(QMessageBox::Ok));
        // The USB export of the same screen reaches its dialog once, then stops with the same
        // warning and writes no program.dat.
        ASSERT_TRUE(operatorroad::chooseFromMenuBar(*h.frame, ID_EXPORT_USB2));
    }
    EXPECT_EQ(exports, 1);
    EXPECT_EQ(controls::MessageBox::lastText(), S(63030).arg(QStringLiteral("Long ticker")));
    EXPECT_FALSE(QFile::exists(dir.filePath("program.dat")));

    // Once it fits, the send goes on.
    records::SetItemText(ticker, QStringLiteral("short"));
    h.core.Paint(ticker);
    // With the short text no box is expected, and the send runs.
    clickSend(h, screen);
    EXPECT_EQ(runs, 1);
}

// A pipe where the USB-stick file goes is refused, named and left as it is.
TEST(SendPrograms, AUsbFileOverAPipeIsRefusedWithItsReason)
{
    QTemporaryDir dir;
    const QString pipe = dir.filePath("program.dat");
    // A FIFO with mode 0644 sits at the very path the export writes to, so the job meets a pipe,
    // not a missing file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    support::SeamScope seams;
    seams.frame().usbExport = [&](QWidget*, tagItemData*, spine::UsbExportChoice& choice) {
        choice.folder = dir.path();
        choice.options = 2;
        return 1;
    };
    FrameHarness h("UI_EN.rcc");
    tagItemData* screen = h.core.GetScreen(0);
    h.frame->Panel()->InsertItemTree(screen);
    ASSERT_TRUE(operatorroad::showFrame(*h.frame));
    {
        // The file is written as a job; its dialog ends by itself, then the refusal is named.
        support::ModalScript script;
        // The job's task dialog may come and go unscripted; exactly one message box is expected
        // and answered with OK.
        script.allow(QStringLiteral("dialogs::CTaskDlg"));
        script.expect(QStringLiteral("QMessageBox"), press(QMessageBox::Ok));
        ASSERT_TRUE(operatorroad::chooseFromMenuBar(*h.frame, ID_EXPORT_USB2));
        // Nothing pending means the refusal box did appear.
        EXPECT_EQ(script.pending(), 0);
    }
    EXPECT_EQ(controls::MessageBox::lastText(), S(48348).arg(pipe));
    struct stat st {};
    // lstat, not stat, so the check sees the entry at the path itself; S_ISFIFO shows the pipe is
    // still there and was not replaced by a file.
    ASSERT_EQ(::lstat(QFile::encodeName(pipe).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// Scenes the compiler refuses (a scan the work mode does not take): the
// warning says so, and no file is written.
TEST(SendPrograms, AUsbFileOfScenesThatCannotBeCompiledSaysSo)
{
    QTemporaryDir dir;
    support::SeamScope seams;
    seams.frame().usbExport = [&](QWidget*, tagItemData*, spine::UsbExportChoice& choice) {
        choice.folder = dir.path();
        choice.options = 3;
        return 1;
    };
    FrameHarness h("UI_EN.rcc");
    tagItemData* screen = h.core.GetScreen(0);
    tagItemData* section = h.core.AddItem(IT_WND_TEXT, u"w", h.core.AddItem(IT_SCENE, u"scene", screen, nullptr), nullptr);
    h.core.ChangeItemRect(section, 0, 0, 64, 32);
    records::SetItemText(h.core.AddItem(IT_SINGLELINE, u"t", section, nullptr), QStringLiteral("Hello"));
    screen->Global.Type = 17;
    screen->Global.ScanMode = 5;
    h.frame->Panel()->InsertItemTree(screen);
    ASSERT_TRUE(operatorroad::showFrame(*h.frame));
    {
        support::ModalScript script;
        script.allow(QStringLiteral("dialogs::CTaskDlg"));
        script.expect(QStringLiteral("QMessageBox"), press(QMessageBox::Ok));
        ASSERT_TRUE(operatorroad::chooseFromMenuBar(*h.frame, ID_EXPORT_USB2));
        EXPECT_EQ(script.pending(), 0);
    }
    EXPECT_EQ(controls::MessageBox::lastText(), S(63344));
    // The compile failure is reported and nothing was left in the folder.
    EXPECT_FALSE(QFile::exists(dir.filePath("program.dat")));
}

// The file is for the model chosen in the export dialog when its firmware
// is asked for, else for the screen's own; the screen keeps its model.
namespace {

// What each send run is handed: the link, and the screen's own send-through
// setting while the run goes on.
struct SendWatch {
    // The callback given to countRuns records the screen's TargetScreen at the moment of the run
    // and copies the link when one is passed.
    explicit SendWatch(support::SeamScope& seams)
    {
        countRuns(seams.frame(), runs, [this](tagItemData* s, const LinkSettings* link) {
            during = s->Global.TargetScreen;
            if (link)
                seen = *link;
        });
    }
    // Empty until a run is handed a link; kept by value, so it can be read after the run has
    // returned.
    std::optional<LinkSettings> seen;
    tagItemData* during = nullptr;
    int runs = 0;
};

// The harness's first screen, given a scene with a text window and a text.
tagItemData* screenWithText(FrameHarness& h)
{
    tagItemData* screen = h.core.GetScreen(0);
    tagItemData* scene = h.core.AddItem(IT_SCENE, u"scene", screen, nullptr);
    tagItemData* wnd = h.core.AddItem(IT_WND_TEXT, u"w", scene, nullptr);
    h.core.AddItem(IT_TEXT, u"t", wnd, nullptr);
    return screen;
}

} // namespace

TEST(SendPrograms, ToEveryControllerTheScreenKeepsItsOwnSetting)
{
    support::SeamScope seams;
    SendWatch watch(seams);
    // A non-null marker, so the later check that `during` is null proves the run overwrote it.
    watch.during = reinterpret_cast<tagItemData*>(1);
    FrameHarness h("UI_EN.rcc");
    tagItemData* screen = screenWithText(h);
    ASSERT_TRUE(operatorroad::showFrame(*h.frame));
    // Sending to all can finish later than the click, hence the wait on `runs`.
    chooseInTree(h, screen, 32954);   // send scenes, to all
    EXPECT_TRUE(QTest::qWaitFor([&] { return watch.runs == 1; }, 30000));
    EXPECT_EQ(watch.runs, 1);
    ASSERT_TRUE(watch.seen);
    EXPECT_EQ(watch.seen->Address, 255);
    // The link keeps the screen's own link type, with only the address changed.
    EXPECT_EQ(watch.seen->Mode, screen->Global.CommType);
    EXPECT_EQ(watch.during, nullptr);
    // The send to all did not change what the screen stores.
    EXPECT_EQ(screen->Global.TargetScreen, nullptr);
}

TEST(SendPrograms, ThroughAnotherScreenTheScreenKeepsItsOwnSetting)
{
    support::SeamScope seams;
    SendWatch watch(seams);
    FrameHarness h("UI_EN.rcc");
    tagItemData* screen = screenWithText(h);
    tagItemData* other = h.core.AddItem(IT_SCREEN, u"Other", nullptr, screen);
    other->Global.CommType = COMM_NETWORK;
    other->Global.ID = 7;
    other->Global.HostPort = 4321;
    h.list()->InsertItemTree(other);
    ASSERT_TRUE(operatorroad::showFrame(*h.frame));
    // Stored with broadcast, and saved so.
    screen->Global.TargetScreen = TARGET_SCREEN_NONE;
    CPanelView* panel = static_cast<CEditorScreenPanel*>(h.list())->View();
    // Saving first leaves the screen unmodified, so the last check shows the send through another
    // screen did not mark it changed.
    ASSERT_TRUE(panel->SaveScreen(screen, true));
    ASSERT_EQ(panel->IsScreenModified(screen), 0);
    // Link submenu 0, the entry named "Other".
    chooseInTree(h, screen, 0, other);   // send scenes, through the other screen
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.runs == 1; }, 30000));
    ASSERT_TRUE(watch.seen);
    EXPECT_EQ(watch.seen->Mode, std::uint32_t(COMM_NETWORK));
    EXPECT_EQ(watch.seen->Address, 7);
    EXPECT_EQ(watch.seen->HostPort, 4321);
    // During the run the screen still held its stored setting, while the link came from the other
    // screen's ID and port.
    EXPECT_EQ(watch.during, TARGET_SCREEN_NONE);
    EXPECT_EQ(screen->Global.TargetScreen, TARGET_SCREEN_NONE);
    EXPECT_EQ(panel->IsScreenModified(screen), 0);
}

// A runner that keeps its requests (a queue, a log) still holds each lent
// link after the command that lent it has returned and the next one ran.
TEST(SendPrograms, AKeptRequestHoldsItsLinkAfterTheCommandReturned)
{
    support::SeamScope seams;
    std::vector<spine::TaskRequest> kept;
    // Every request is copied into `kept`, to be read after its command returns.
    seams.frame().runTask = [&kept](QWidget*, const spine::TaskRequest& request) {
        kept.push_back(request);
        return 1;
    };
    FrameHarness h("UI_EN.rcc");
    tagItemData* screen = screenWithText(h);
    screen->Global.ID = 3;
    tagItemData* other = h.core.AddItem(IT_SCREEN, u"Other", nullptr, screen);
    other->Global.CommType = COMM_NETWORK;
    other->Global.ID = 7;
    other->Global.HostPort = 4321;
    h.list()->InsertItemTree(other);
    ASSERT_TRUE(operatorroad::showFrame(*h.frame));
    chooseInTree(h, screen, 0, other);   // send scenes, through the other screen
    ASSERT_TRUE(QTest::qWaitFor([&] { return kept.size() == 1; }, 30000));
    // The second command runs after the first has returned, so the first request's link must
    // outlive that command.
    chooseInTree(h, screen, 32953);   // then through its own link
    ASSERT_TRUE(QTest::qWaitFor([&] { return kept.size() == 2; }, 30000));
    ASSERT_EQ(kept.size(), 2u);
    ASSERT_NE(kept[0].link(), nullptr);
    ASSERT_NE(kept[1].link(), nullptr);
    EXPECT_EQ(kept[0].screen, screen);
    // The first request is still for `screen` but carries the other screen's address 7 and port
    // 4321.
    EXPECT_EQ(kept[0].link()->Address, 7);
    EXPECT_EQ(kept[0].link()->HostPort, 4321);
    // The second carries the screen's own ID 3 and link type.
    EXPECT_EQ(kept[1].link()->Address, 3);
    EXPECT_EQ(kept[1].link()->Mode, screen->Global.CommType);
}

TEST(MainFrame, TheWizardsStarterProgramSplitsTheScreenIntoTwoTextWindows)
{
    FrameHarness h;
    tagItemData* header = h.core.CreateItemHeader();
    tagItemData* screen = h.core.AddItem(IT_SCREEN, u"new", header, nullptr);
    screen->Global.Width = 64;
    screen->Global.Height = 32;
    // The screen is passed as the WPARAM with a last argument of 1, and the message returns 0.
    EXPECT_EQ(platform::sendMessage(h.frame.get(), spine::WM_WIZARD_FINISH, reinterpret_cast<platform::WPARAM>(screen), 1), 0);
    // One more screen than the harness starts with.
    EXPECT_EQ(h.screenCount(), 2);
    ASSERT_NE(screen->FirstChild, nullptr);
    tagItemData* scene = screen->FirstChild;
    EXPECT_EQ(scene->Scene.TypeCode, IT_SCENE);
    tagItemData* a = scene->FirstChild;
    ASSERT_TRUE(a && a->NextSibling);
    tagItemData* b = a->NextSibling;
    EXPECT_EQ(a->Section.WndKind, IT_WND_TEXT);
    // The 64 columns are split 48 and 16: a starts at x 0 with width 48, b at x 48 with width 16,
    // and both take the full height of 32, so together they fill 64 by 32 exactly.
    EXPECT_EQ(QRect(a->Section.RectX, a->Section.RectY, a->Section.RectW, a->Section.RectH), QRect(0, 0, 48, 32));
    EXPECT_EQ(QRect(b->Section.RectX, b->Section.RectY, b->Section.RectW, b->Section.RectH), QRect(48, 0, 16, 32));
    ASSERT_TRUE(a->FirstChild && b->FirstChild);
    EXPECT_EQ(a->FirstChild->Item.TypeCode, IT_TEXT);
    EXPECT_EQ(a->FirstChild->InEffect, 3);
    EXPECT_EQ(b->FirstChild->InEffect, 1);
    // The new screen has an item window in the frame.
    EXPECT_NE(h.frame->FindItemWindow(screen), nullptr);
    h.core.DeleteItem(header);
}
