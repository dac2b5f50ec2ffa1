// The frame's commands that open dialogs: the rights check, the settings,
// wizard, new-screen, bulk-send, USB and software dialogs, the updater, and
// a file opened into a screen.
#include "FrameTestUtil.h"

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
#include "core/model/Geometry.h"
#include "app/dialogs/task/TaskDlg.h"
#include "app/dialogs/device/SettingRetrieveDlg.h"
#include "app/dialogs/device/SettingWan.h"
#include "app/dialogs/wizard/Wizard.h"
#include "app/dialogs/wizard/WizardPages.h"
#include "app/spine/HostAddress.h"
#include "support/Heartbeat.h"
#include "support/ModalRunner.h"
#include "support/Screenshots.h"
#include "support/SeamScope.h"
#include "support/SimController.h"
#include "support/Widgets.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QFile>
#include <QScrollArea>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>

using namespace shell;

using frametest::countRuns;
using frametest::FrameHarness;
using frametest::S;
using frametest::tipText;

TEST(MainFrame, TheUpdaterGetsVersionTitleAndTheCheckOnlyFlag)
{
    QStringList started;
    support::SeamScope s;
    // Each start is recorded as the program and its arguments joined by '|', so one string
    // compares the whole call; returning true reports the start as done, and nothing is actually
    // started.
    s.frame().startDetached = [&started](const QString& program, const QStringList& args) {
        started << program + u'|' + args.join(u'|');
        return true;
    };
    FrameHarness h("UI_EN.rcc");
    h.frame->OnCommand(ID_CHECK_UPDATE);
    h.frame->OnCommand(ID_UPDATE);
    // Two commands give exactly two starts, so neither command may start twice or be swallowed.
    ASSERT_EQ(started.size(), 2);
    // The expected call is the upgrade program in the application's directory with one argument:
    // the file version and the window title joined by ';'. Because arguments are joined by '|',
    // the check command's ';-ONLYCHECK' sits inside that same argument rather than forming a
    // second one.
    const QString prefix = QCoreApplication::applicationDirPath() + QStringLiteral("/upgrade|") + GetFileVersionText()
                         + u';' + h.frame->windowTitle();
    EXPECT_EQ(started[0], prefix + QStringLiteral(";-ONLYCHECK"));
    EXPECT_EQ(started[1], prefix);
}

// The access gate is called with each guarded command's id, and its refusal must stop the dialog;
// the dialog seams only record which command opened its dialog.
TEST(MainFrame, SettingsCommandsPassTheRightsCheckFirst)
{
    bool allow = false;
    QList<int> asked, opened;
    support::SeamScope s;
    s.frame().accessGate = [&](int id, QWidget*) {
        asked << id;
        return allow;
    };
    // The hardware settings seam receives a screen, so the first screen is selected before any
    // command runs.
    s.frame().hardwareSettings = [&](QWidget*, tagItemData*) { opened << ID_HARDWARE_SETTINGS; return 1; };
    s.frame().wizard = [&](QWidget*) { opened << ID_WIZARD; return 1; };
    s.frame().softwareSettings = [&](QWidget*) { opened << ID_SOFTWARE_SETTINGS; return 1; };
    FrameHarness h("UI_EN.rcc");
    h.list()->SelectNode(h.core.GetScreen(0));
    h.frame->OnCommand(ID_HARDWARE_SETTINGS);
    h.frame->OnCommand(ID_WIZARD);
    // With allow false, both commands asked the gate, in command order, and neither dialog opened.
    EXPECT_EQ(asked, (QList<int>{ID_HARDWARE_SETTINGS, ID_WIZARD}));
    EXPECT_TRUE(opened.isEmpty());
    allow = true;
    h.frame->OnCommand(ID_HARDWARE_SETTINGS);
    h.frame->OnCommand(ID_WIZARD);
    EXPECT_EQ(opened, (QList<int>{ID_HARDWARE_SETTINGS, ID_WIZARD}));
    // The software settings need no rights.
    h.frame->OnCommand(ID_SOFTWARE_SETTINGS);
    // Four asks, two refused and two allowed; the software settings command added none.
    EXPECT_EQ(asked.size(), 4);
    // value(2) reads the third opening and yields 0 instead of failing when fewer than three were
    // recorded.
    EXPECT_EQ(opened.value(2), ID_SOFTWARE_SETTINGS);
}

// Each dialog of the frame writes a screen's block by the write road.
TEST(MainFrame, ThePaneFollowsALinkThatADialogOfTheFrameChanged)
{
    support::SeamScope s;
    s.frame().accessGate = [](int, QWidget*) { return true; };
    // The seams capture core and target by reference and only run inside OnCommand, by which time
    // both point into the harness built below.
    CCore* core = nullptr;
    s.frame().networkSettings = [&core](QWidget*, tagItemData* screen) {
        spine::writeScreenBlock(*core, screen, [screen] { frametest::bindTcp(screen, 9000); });
        return 1;
    };
    tagItemData* target = nullptr;
    s.frame().wizard = [&core, &target](QWidget*) {
        spine::writeScreenBlock(*core, target, [&target] { target->Global.CommType = COMM_SERIAL; });
        return 1;
    };
    FrameHarness h("UI_EN.rcc");
    core = &h.core;
    target = h.core.GetScreen(0);
    ASSERT_TRUE(h.list()->SelectNode(target));
    auto* comm = h.frame->PropertyPane()->findChild<panels::CPropertyScreenComm*>();
    ASSERT_NE(comm, nullptr);
    auto* linkType = support::findByControlId<QComboBox>(comm, panels::CPropertyScreenComm::IdLinkType);
    ASSERT_NE(linkType, nullptr);
    // The first screen starts on a serial link, so the switch to network and back is visible in
    // the pane.
    ASSERT_EQ(comm->shownLinkType(), COMM_SERIAL);
    h.frame->OnCommand(ID_NETWORK_SETTINGS);
    EXPECT_EQ(comm->shownLinkType(), COMM_NETWORK);
    // The combo box's index is compared with the COMM value itself, so its entries follow the
    // order of those values.
    EXPECT_EQ(linkType->currentIndex(), COMM_NETWORK);
    auto* port = support::findByControlId<QLineEdit>(comm, panels::CPropertyScreenComm::IdPort);
    ASSERT_NE(port, nullptr);
    // The port that bindTcp wrote into the block shows in the pane's port field without
    // reselecting the screen.
    EXPECT_EQ(port->text(), QStringLiteral("9000"));
    // The wizard then changes the link the other way, so the pane must follow a change from a
    // second dialog too.
    h.frame->OnCommand(ID_WIZARD);
    EXPECT_EQ(comm->shownLinkType(), COMM_SERIAL);
    EXPECT_EQ(linkType->currentIndex(), COMM_SERIAL);
}

namespace {

// A port typed into a road and confirmed as a person would: the text the
// road refused it with, or nothing when it was taken.
struct PortRoad {
    const char* name;
    // The template and label whose field name the refusal text must begin with.
    unsigned templateId, labelId;
    // Types the port into the road, confirms it, and returns the refusal text, or nullopt when the
    // port was taken.
    std::function<std::optional<QString>(FrameHarness&, const QString&)> type;
};

// Select-all then Backspace clears the field by keys, so an empty string leaves the field empty
// and every character reaches the field's validation as typed.
void typeOver(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// Set once per language pack in the loop below and read by the wizard road when it names its
// screenshot.
QString g_packTag;   // the language a road runs in, for its pictures

std::optional<QString> refusedBox(bool taken)
{
    // A refused port is reported with the text of the last message box shown, so the road must
    // have raised its box after the typing.
    return taken ? std::nullopt : std::optional<QString>(controls::MessageBox::lastText());
}

const PortRoad kPortRoads[] = {
    {"network dialog", dialogs::CSettingWan::IDD, 6326,
     [](FrameHarness& h, const QString& typed) {
         support::SeamScope seams;
         dialogs::CSettingWan dlg(h.core, h.core.GetScreen(0), h.frame.get());
         dlg.show();
         typeOver(support::findByControlId<QLineEdit>(&dlg, dialogs::CSettingWan::IDC_PORT), typed);
         // The network dialog counts as having taken the port when its last box is the one about
         // sending the values; any other box text is the refusal.
         seams.nextAnswer(QMessageBox::No);   // the question before values never read
         QTest::mouseClick(support::findByControlId<QPushButton>(&dlg, dialogs::CSettingWan::IDC_WRITE),
                           Qt::LeftButton);
         return refusedBox(controls::MessageBox::lastText().contains(S(dialogs::CSettingWan::IDS_SEND_THEM)));
     }},
    {"wizard link page", dialogs::CWizardSelComm::IDD, dialogs::CWizardSelComm::IDC_PORT_LABEL,
     [](FrameHarness& h, const QString& typed) {
         support::SeamScope seams;
         // The search seam returns at once, so moving through the wizard starts no device search.
         seams->wizardSearch = [](QWidget*, CCore&, tagItemData*) { return 2; };
         dialogs::CWizard w(h.core, h.frame.get());
         w.AddStandardPages();
         EXPECT_TRUE(w.InitDialog());
         w.screen()->Global.HardwareId = 0;   // a model the catalogue does not know offers every link
         w.show();
         EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
         // Page 2 is the link page; the wizard reaches page 3 only when that page accepts the
         // port.
         w.GoToPage(2);
         auto* network = support::findByControlId<QRadioButton>(w.page(2), dialogs::CWizardSelComm::IDC_NETWORK);
         QTest::mouseClick(network, Qt::LeftButton, {}, QPoint(6, network->height() / 2));   // on its circle
         typeOver(support::findByControlId<QLineEdit>(w.page(2), dialogs::CWizardSelComm::IDC_PORT), typed);
         std::optional<support::ModalRunner> box;
         // Only port 0 is refused through a runner that saves the box's picture and presses
         // Return; for the other values an Ok is queued for any box that comes.
         if (typed == QLatin1String("0")) {
             // The refusal as the operator sees it, once per language.
             box.emplace([](QWidget* m) {
                 support::saveScreenshot(*m, QStringLiteral("shell"), QStringLiteral("port_refused_wizard_") + g_packTag);
                 QTest::keyClick(m, Qt::Key_Return);
             });
         } else {
             seams.nextAnswer(QMessageBox::Ok);
         }
         QTest::mouseClick(support::findByControlId<QPushButton>(&w, dialogs::CWizard::IDC_NEXT), Qt::LeftButton);
         const bool taken = w.GetCurrentPage() == 3;
         // When the wizard moves on, the screen's host port must equal the typed number; when it
         // refuses, the port must differ from it.
         EXPECT_EQ(taken, w.screen()->Global.HostPort == spine::TypedNumber(typed));
         return refusedBox(taken);
     }},
    {"search dialog", dialogs::CSettingRetrieveDlg::IDD, 6502,
     [](FrameHarness& h, const QString& typed) {
         support::SeamScope seams;
         h.core.EnableWan(1);
         dialogs::CSettingRetrieveDlg dlg(h.core, h.frame.get());
         dlg.show();
         typeOver(support::findByControlId<QLineEdit>(&dlg, dialogs::CSettingRetrieveDlg::IDC_PORT_EDIT), typed);
         seams.nextAnswer(QMessageBox::Ok);
         QTest::mouseClick(support::findByControlId<QToolButton>(&dlg, dialogs::CSettingRetrieveDlg::IDC_PORT_ADD),
                           Qt::LeftButton);
         CUniqueArray<unsigned short>* ports = h.core.GetPortList();
         bool taken = false;
         // Taken when any port in the core's list equals the typed number; the list is released
         // after reading.
         for (int i = 0; ports && i < ports->GetSize(); ++i)
             taken = taken || (*ports)[i] == spine::TypedNumber(typed);
         CCore::ReleasePortList(ports);
         return refusedBox(taken);
     }},
    {"communication panel", panels::CPropertyScreenComm::kTemplate, 6202,
     [](FrameHarness& h, const QString& typed) {
         tagItemData* screen = h.core.GetScreen(0);
         screen->Global.CommType = COMM_NETWORK;
         screen->Global.HostPort = 5005;
         // Selecting nothing and then the screen again makes the pane show the network link and
         // port just written to the block.
         h.list()->SelectNode(nullptr);
         EXPECT_TRUE(h.list()->SelectNode(screen));
         auto* comm = h.frame->PropertyPane()->findChild<panels::CPropertyScreenComm*>();
         auto* port = support::findByControlId<QLineEdit>(comm, panels::CPropertyScreenComm::IdPort);
         typeOver(port, typed);
         QTest::keyClick(port, Qt::Key_Return);
         const bool taken = screen->Global.HostPort == spine::TypedNumber(typed);
         // This road refuses by tooltip, not by message box, so the tooltip's text is the refusal.
         return taken ? std::nullopt : std::optional<QString>(QToolTip::text());
     }},
};

} // namespace

// Every road that takes a port asks the one table of limits, and refuses
// in the network dialog's words, in every language.
TEST(MainFrame, EveryRoadThatTakesAPortAsksTheLimitsAndRefusesInOneWording)
{
    support::SeamScope rights;
    rights.frame().accessGate = [](int, QWidget*) { return true; };
    for (const char* pack : {"UI_EN.rcc", "UI_CN.rcc", "UI_TW.rcc"}) {
        FrameHarness h(pack);
        // The two letters after "UI_", lower-cased: "UI_EN.rcc" gives "en", "UI_TW.rcc" gives
        // "tw".
        g_packTag = QString::fromLatin1(pack).mid(3, 2).toLower();
        h.frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(h.frame.get()));
        for (const PortRoad& road : kPortRoads) {
            // Which of these four texts must be refused is not listed here; it follows from
            // kDevicePortRange applied to the number TypedNumber reads from the text.
            for (const QString typed : {QStringLiteral("0"), QString(), QStringLiteral("1"), QStringLiteral("65535")}) {
                SCOPED_TRACE(std::string(pack) + ", " + road.name + ", \"" + typed.toStdString() + "\"");
                const std::int64_t value = spine::TypedNumber(typed);
                const std::optional<QString> refused = road.type(h, typed);
                // A road refuses exactly when the range does not hold the value, so every road
                // keeps the same limits.
                ASSERT_EQ(refused.has_value(), !kDevicePortRange.holds(value));
                if (refused) {
                    // The refusal must begin with the limits text for the field named by the
                    // road's template and label, with the typed value and the range; startsWith
                    // lets a road add words after it.
                    const QString why = spine::OutOfLimitsText(spine::FieldName(road.templateId, road.labelId), value,
                                                               kDevicePortRange);
                    EXPECT_TRUE(refused->startsWith(why)) << refused->toStdString() << " / " << why.toStdString();
                }
            }
        }
    }
}

TEST(MainFrame, TheSoftwareSettingsDialogOpensFromItsCommandAndAppliesItsOptions)
{
    FrameHarness h;
    // The option starts cleared, so a 1 afterwards can only come from the dialog.
    h.app->Settings().isQuitNote = 0;
    support::ModalRunner runner([](QWidget* m) {
        // Tick "ask before quitting", then OK.
        auto* quitNote = support::findByControlId<QCheckBox>(m, 6313);
        ASSERT_NE(quitNote, nullptr);
        quitNote->setChecked(true);
        QTest::mouseClick(support::findByControlId<QPushButton>(m, 6276), Qt::LeftButton);
    });
    h.frame->OnCommand(ID_SOFTWARE_SETTINGS);
    // answered shows the dialog opened and was handled by the runner; the option then reads 1.
    EXPECT_TRUE(runner.answered());
    EXPECT_EQ(h.app->Settings().isQuitNote, 1);
}

TEST(MainFrame, TheWizardNewScreenBulkSendAndUsbCommandsOpenTheirDialogs)
{
    support::SeamScope rights;
    rights.frame().accessGate = [](int, QWidget*) { return true; };
    FrameHarness h("UI_EN.rcc");
    h.frame->show();
    ASSERT_TRUE(h.list()->SelectNode(h.core.GetScreen(0)));
    // Each command must open a modal dialog of the listed class, compared by its full class name
    // with namespace; the runner closes it at once.
    const struct {
        unsigned command;
        const char* dialog;
    } cases[] = {{ID_NEW_SCREEN, "dialogs::CNewScreenDlg"},
                 {ID_WIZARD, "dialogs::CWizard"},
                 {ID_BULK_SEND, "dialogs::CSettingBulkProgram"},
                 {ID_EXPORT_USB, "dialogs::CUFileConfigDlg"},
                 {ID_EXPORT_USB2, "dialogs::CUFileConfigDlg"}};
    for (const auto& c : cases) {
        // The tip is reset before each command, so a tip left by an earlier command cannot hide a
        // failure; afterwards it must not be string 48290.
        h.frame->Status().ShowTip(QStringLiteral("-"));
        support::ModalRunner runner([](QWidget* m) { m->close(); });
        EXPECT_TRUE(h.frame->OnCommand(c.command));
        EXPECT_TRUE(runner.answered()) << c.command;
        EXPECT_EQ(runner.answeredClass(), QLatin1String(c.dialog)) << c.command;
        EXPECT_NE(tipText(*h.frame), S(48290)) << c.command;
    }
    // The new-screen dialog was cancelled: no screen was added.
    EXPECT_EQ(h.screenCount(), 1);
}

TEST(MainFrame, OpeningAFileIntoAScreenRetitlesItsWindowAndFitsItToTheNewSize)
{
    FrameHarness h;
    support::SeamScope seams;
    tagItemData* first = h.core.GetScreen(0);
    // A second screen is added after the first, put into the tree and given its own window, so the
    // open can be checked against the right window.
    tagItemData* second = h.core.AddItem(IT_SCREEN, u"Screen2", nullptr, first);
    h.frame->Panel()->InsertItemTree(second);
    ASSERT_EQ(h.frame->OpenScreenWindow(second), 1);
    // A program list named Lobby, 128 by 16, for the open command to read into the selected
    // screen.
    const QString path = h.writeProgramList(QStringLiteral("Lobby"), 128, 16);
    ASSERT_TRUE(h.list()->SelectNode(second));
    auto* child = editor::CChildFrame::ofCanvas(h.frame->FindItemWindow(second));
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(support::waitAtRest());   // the new window fits its view
    const QSize before = child->size();
    // Counts only the relayout events the child window receives from here on.
    support::EventCount relayouts(child, QEvent::Type(spine::WM_VIEW_RELAYOUT));

    seams.nextFileName(path);
    seams.nextAnswer(QMessageBox::No);   // the new screen was never saved
    h.frame->OnCommand(ID_OPEN_FILE);
    // The file loaded into the selected second screen, so it takes the file's name while the first
    // screen's window keeps its own title.
    ASSERT_EQ(QString::fromUtf16(second->Name), QStringLiteral("Lobby"));
    EXPECT_EQ(child->windowTitle(), QStringLiteral("Lobby"));
    EXPECT_NE(editor::CChildFrame::ofCanvas(h.frame->FindItemWindow(first))->windowTitle(), QStringLiteral("Lobby"));
    // The canvas takes the file's 128 by 16 size.
    EXPECT_EQ(h.frame->FindItemWindow(second)->contentSize(), QSize(128, 16));
    // The window is laid out once, from the change notice the load sends.
    QTRY_VERIFY(child->size() != before);
    ASSERT_TRUE(support::waitAtRest());   // any further relayout posted meanwhile has come
    EXPECT_EQ(relayouts.count(), 1);
}
