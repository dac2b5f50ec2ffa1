// The main frame itself: its layout and ids, the screens of the last
// session and how closing keeps them, notices, the Delete relay, the
// language, the toolbars, the thumbnail and the status panes.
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
#include "app/shell/ShellLang.h"
#include "app/tooltips/HtmlToolTip.h"
#include "core/api/Callbacks.h"
#include "core/model/Geometry.h"
#include "app/dialogs/task/TaskDlg.h"
#include "support/Heartbeat.h"
#include "support/ModalRunner.h"
#include "support/Screenshots.h"
#include "app/editor/ScreenLed.h"
#include "support/SeamScope.h"
#include "support/SimController.h"
#include "support/Widgets.h"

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
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <gtest/gtest.h>

#include <atomic>

using namespace shell;

using frametest::countRuns;
using frametest::FrameHarness;
using frametest::S;
using frametest::tipText;

TEST(MainFrame, StartsAt876By618WithFixedPanesToolbarsAndLanguageEntries)
{
    // Checks the frame's starting size and title, then the status panes, the fixed splitter panes
    // before and after a resize, the toolbar buttons, the language actions, and how the status bar
    // takes a prompt and an over-long link text.
    FrameHarness h;
    CMainFrame& f = *h.frame;
    EXPECT_EQ(f.size(), QSize(876, 618));
    EXPECT_EQ(f.windowTitle(), GetExeBaseName());
    // The pane and splitter widths below come from layout, so they are read only once the window
    // is shown and exposed.
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));

    // Panes 0 and 1 have fixed widths of 120 and 125; pane 2 takes what is left, so at the
    // 876-wide start it only has to be wider than 300.
    EXPECT_EQ(f.Status().Pane(0)->width(), 120);
    EXPECT_EQ(f.Status().Pane(1)->width(), 125);
    EXPECT_GT(f.Status().Pane(2)->width(), 300);
    EXPECT_EQ(f.Status().Text(1), S(59150));
    EXPECT_EQ(f.Status().Text(2), S(59151));

    // Fixed panes: the screen panel's width and the property pane's height.
    EXPECT_EQ(f.InnerSplitter()->paneRect(0).width(), CMainFrame::kPanelWidth);
    EXPECT_EQ(f.OuterSplitter()->paneRect(1).height(), CMainFrame::kPropertyHeight);
    // The size the panels are laid out for is the one the pane starts with.
    auto* scroller = f.PropertyPane()->findChild<QScrollArea*>(QStringLiteral("propertyScroller"));
    ASSERT_NE(scroller, nullptr);
    EXPECT_EQ(scroller->size(), panels::kPaneDefaultSize);
    // Grows the frame so the check below shows that the panel width and property height stay fixed
    // while the other panes take the extra room.
    f.resize(1000, 700);
    // The frame at its new size, its layout redone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.size() == QSize(1000, 700); }, 5000));
    // Flushes the pending layout requests so the splitters have laid themselves out for the new
    // size; without this they could still report the old pane rectangles.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(f.InnerSplitter()->paneRect(0).width(), CMainFrame::kPanelWidth);
    EXPECT_EQ(f.OuterSplitter()->paneRect(1).height(), CMainFrame::kPropertyHeight);

    // Toolbar buttons show the text after the line feed; find has its drop-down.
    auto* send = support::findByControlId<QToolButton>(f.MainToolBar(), ID_SEND_PROGRAMS);
    ASSERT_NE(send, nullptr);
    // The command's string holds the tip before the line feed and the button label after it;
    // section(u'\n', 1) keeps everything from the second field on.
    EXPECT_EQ(send->text(), S(ID_SEND_PROGRAMS).section(u'\n', 1));
    auto* find = support::findByControlId<QToolButton>(f.MainToolBar(), ID_FIND_SCREEN);
    ASSERT_NE(find, nullptr);
    ASSERT_NE(find->menu(), nullptr);
    EXPECT_EQ(find->menu()->actions().value(0)->text(), S(57348));
    ASSERT_NE(support::findByControlId<QToolButton>(f.SecondToolBar(), ID_PREVIEW), nullptr);
    // Walks every id from ID_KIND_FIRST to ID_KIND_DELETE inclusive, so each id in between must
    // have its own button; the id is streamed into any failure message.
    for (int id = ID_KIND_FIRST; id <= ID_KIND_DELETE; ++id)
        EXPECT_NE(support::findByControlId<controls::CIconButton>(f.ItemKindBar(), id), nullptr) << id;

    // Language entries carry their codes; the setting's is checked.
    const int codes[] = {255, 4, 0x7C04, 9};
    for (unsigned id = shelltest::kAutoLanguageCommand; id <= shelltest::kEnglishCommand; ++id) {
        QAction* a = f.CommandAction(id);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->data().toInt(), codes[id - shelltest::kAutoLanguageCommand]);
        // Only the English entry is checked because the harness's language setting is English
        // here.
        EXPECT_EQ(a->isChecked(), id == shelltest::kEnglishCommand);
    }
    // A status prompt lands in pane 0, the others keep their texts.
    QStatusTipEvent tip(QStringLiteral("prompt"));
    QCoreApplication::sendEvent(&f, &tip);
    EXPECT_EQ(f.Status().Text(0), QStringLiteral("prompt"));
    EXPECT_EQ(f.Status().Text(2), S(59151));
    // A link text longer than its pane widens the pane rather than being cut.
    QLabel* link = f.Status().Pane(1);
    // Fills the link text with a long device path so it is far wider than the pane's 125 pixels.
    link->setText(S(44010).arg(QStringLiteral("/dev/serial/by-id/usb-controller-port0")));
    // The pane widens only after a deferred relayout, so this waits up to 30 s for its width to
    // reach its size hint.
    EXPECT_TRUE(QTest::qWaitFor([link] { return link->width() >= link->sizeHint().width(); }, 30000));
    EXPECT_GT(link->width(), 125);
    // The transfer pane gives up room to the link but still keeps more than 100 pixels.
    EXPECT_GT(f.Status().Pane(2)->width(), 100);
}

TEST(MainFrame, WithoutRememberedScreensItStartsWithOneNewScreenWithoutAFile)
{
    // With no remembered screens, the harness's frame makes a single screen of its own.
    FrameHarness h;
    ASSERT_EQ(h.screenCount(), 1);
    tagItemData* screen = h.core.GetScreen(0);
    // A new screen has no file yet, so the list maps it to an empty path.
    EXPECT_TRUE(h.list()->ScreenFile(screen).isEmpty());
    EXPECT_NE(h.frame->FindItemWindow(screen), nullptr);
}

TEST(MainFrame, RemembersScreensSkipsAFileThatNoLongerLoadsAndPlacesTheNextAfterTheLastLoaded)
{
    // The harness is built with false, and OnCreate is called by hand below once the remembered
    // lists are filled in.
    FrameHarness h("UI_EN.rcc", false);
    const QString a = h.writeProgramList(QStringLiteral("A"));
    const QString c = h.writeProgramList(QStringLiteral("C"), 32, 16);
    const QString b = h.folder + QStringLiteral("userdata/B.pl");
    // B's file holds plain text rather than a program list, so loading it fails and the screen is
    // skipped.
    ASSERT_TRUE(shelltest::writeFile(b, "not a program list"));
    OpenScreenLists& lists = h.app->Settings().screens;
    // A is given relative to the program folder and resolved against it; B and C are absolute.
    lists.savePath = {QStringLiteral("userdata/A.pl"), b, c};
    // The link lists have one entry each, so only the first screen that loads gets these values.
    lists.port = {8123};
    lists.commMode = {2};
    lists.addr = {QStringLiteral("10.1.2.3")};
    ASSERT_TRUE(h.frame->OnCreate());

    // B drops out, leaving A then C in their remembered order.
    ASSERT_EQ(h.screenCount(), 2);
    tagItemData* first = h.core.GetScreen(0);
    tagItemData* second = h.core.GetScreen(1);
    EXPECT_EQ(QString::fromUtf16(first->Name), QStringLiteral("A"));
    EXPECT_EQ(QString::fromUtf16(second->Name), QStringLiteral("C"));
    // C was written with 32 as its width, which shows its own file was loaded.
    EXPECT_EQ(second->Global.Width, 32);
    // Link settings of the first entry only; the others keep a new screen's.
    EXPECT_EQ(first->Global.HostPort, 8123);
    EXPECT_EQ(first->Global.CommType, 2u);
    EXPECT_STREQ(first->Global.Host, "10.1.2.3");
    EXPECT_NE(second->Global.HostPort, 8123);
    // The remembered relative path maps back to the absolute path the harness wrote.
    EXPECT_EQ(h.list()->ScreenFile(first), a);
    // The failed file named its path in the transfer pane.
    EXPECT_TRUE(h.frame->Status().Text(2).contains(S(44501)) || h.frame->Status().Text(2) == S(44503));
}

// StoredScreenPath drops the program folder only when it is a whole leading directory, with or
// without a trailing slash; ResolveScreenPath puts the folder back in front of a relative path and
// leaves an absolute one unchanged.
TEST(AppHelpers, AScreenFileIsStoredRelativeOnlyInsideTheProgramFolder)
{
    EXPECT_EQ(StoredScreenPath("/opt/tv/userdata/a.pl", "/opt/tv/"), "userdata/a.pl");
    EXPECT_EQ(StoredScreenPath("/opt/tv/userdata/a.pl", "/opt/tv"), "userdata/a.pl");
    // The folder's text elsewhere in the path, or a longer sibling name, is no prefix.
    EXPECT_EQ(StoredScreenPath("/home/u/opt/tv/a.pl", "/opt/tv/"), "/home/u/opt/tv/a.pl");
    // "/opt/tvx" begins with the same letters as "/opt/tv" but names another directory, so the
    // path is kept whole.
    EXPECT_EQ(StoredScreenPath("/opt/tvx/a.pl", "/opt/tv/"), "/opt/tvx/a.pl");
    // An empty path stays empty rather than turning into the folder.
    EXPECT_EQ(StoredScreenPath("", "/opt/tv/"), "");
    EXPECT_EQ(ResolveScreenPath("userdata/a.pl", "/opt/tv/"), "/opt/tv/userdata/a.pl");
    EXPECT_EQ(ResolveScreenPath("/x/a.pl", "/opt/tv/"), "/x/a.pl");
}

TEST(MainFrame, ClosingRemembersEachScreensFileAndLink)
{
    FrameHarness h;
    const QString path = h.writeProgramList(QStringLiteral("Shop"));
    // A second screen beside the harness's own is loaded from the Shop file, so closing has two
    // screens to remember.
    tagItemData* screen = h.core.AddItem(IT_SCREEN, u"x", nullptr, nullptr);
    ASSERT_EQ(h.frame->Panel()->LoadScreenFile(screen, path), 0);
    // Gives the loaded screen a TCP link on port 9000, so the port list has a value to record.
    frametest::bindTcp(screen, 9000);
    // Cleared here; the later test sets it to 1 before closing and then finds a renamed node
    // written to the file.
    h.app->Settings().isSaveLED = 0;
    EXPECT_TRUE(h.frame->close());
    const OpenScreenLists& lists = h.app->Settings().screens;
    // One entry per screen, the new screen's included; Shop's path is stored relative to the
    // program folder.
    ASSERT_EQ(lists.savePath.size(), 2);
    EXPECT_TRUE(lists.savePath.contains(QStringLiteral("userdata/Shop.pl")));
    EXPECT_EQ(lists.port.size(), 2u);
    // Closing removes every screen from the core.
    EXPECT_EQ(h.screenCount(), 0);
}

// A screen's window comes with its first showing, whatever in it the tree
// selects; a quit that ends the process writes every file and leaves the
// windows to go with it, each let go of its screen.
TEST(MainFrame, AScreensWindowComesWithItsFirstShowingAndGoesWithTheProcess)
{
    FrameHarness h("UI_EN.rcc", false, 0x0409, [](int) {});
    QStringList& paths = h.app->Settings().screens.savePath;
    // Each written list is appended to the remembered paths in order, so the screens load as A, B,
    // C.
    for (const char* name : {"A", "B", "C"})
        paths << h.writeProgramList(QString::fromLatin1(name));
    ASSERT_TRUE(h.frame->OnCreate());
    h.frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(h.frame.get()));
    QMdiArea* area = h.frame->MdiArea();
    tagItemData* a = h.core.GetScreen(0);
    tagItemData* c = h.core.GetScreen(2);
    // Only the selected screen gets a window at start; here that is C, the last one loaded, while
    // A has none yet.
    ASSERT_EQ(area->subWindowList().size(), 1);
    EXPECT_NE(h.frame->FindItemWindow(c), nullptr);
    EXPECT_EQ(h.frame->FindItemWindow(a), nullptr);

    editor::CEditor* tree = h.tree();
    tagItemData* section = a->FirstChild->FirstChild;
    // Clicks the centre of the row for the first section in A's first scene; showing that node
    // opens A's window as a second sub-window and activates it.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->itemOf(section)).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return area->subWindowList().size() == 2; }, 5000));
    editor::CScreenLed* canvas = h.frame->FindItemWindow(section);
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(area->activeSubWindow(), editor::CChildFrame::ofCanvas(canvas));
    // The selection stays on the clicked section and does not move to the screen whose window was
    // opened.
    EXPECT_EQ(h.list()->GetSelectedItem(), section);   // not the screen its window's showing names

    // With the setting at 1 and the section renamed, the close below has to write A's file.
    h.app->Settings().isSaveLED = 1;
    h.core.ChangeItemName(section, u"moved");
    EXPECT_TRUE(h.frame->close());
    EXPECT_EQ(h.screenCount(), 0);
    EXPECT_EQ(h.app->Settings().screens.savePath.size(), 3);
    // A fresh core reloads A's file from disk, so the check sees what the close actually wrote.
    CCore saved;
    tagItemData* again = saved.AddItem(IT_SCREEN, u"A", nullptr, nullptr);
    const QString file = h.folder + QStringLiteral("userdata/A.pl");
    ASSERT_EQ(saved.LoadPL(again, reinterpret_cast<const char16_t*>(file.utf16())), 0);
    EXPECT_EQ(QString::fromUtf16(again->FirstChild->FirstChild->Name), QStringLiteral("moved"));
    // The windows outlive the close, both still in the area, but each canvas has let go of its
    // screen and points at no item.
    ASSERT_EQ(area->subWindowList().size(), 2);
    for (QMdiSubWindow* w : area->subWindowList())
        EXPECT_EQ(static_cast<editor::CChildFrame*>(w)->canvas()->boundItem(), nullptr);
}

TEST(MainFrame, NoticesAreTipsAtTheCursorAndCommandsWithoutAScreenSayNoScreen)
{
    support::SeamScope rights;
    // The access check always allows here, so each command reaches its no-screen check rather than
    // being stopped earlier.
    rights.frame().accessGate = [](int, QWidget*) { return true; };
    FrameHarness h("UI_EN.rcc");
    h.frame->show();
    // Clears the selection so no screen is selected for the commands below.
    h.list()->SelectNode(nullptr);
    for (unsigned id : {ID_EXPORT_USB, ID_EXPORT_USB2, ID_SAVE_FILE, ID_SAVE_FILE_AS, ID_SEND_PROGRAMS, ID_ADJUST_TIME,
                        ID_DISPLAY_ON, ID_DISPLAY_OFF, ID_READ_HARDWARE, ID_HARDWARE_SETTINGS}) {
        // The tip is reset to "-" before each command so an earlier tip cannot pass for the new
        // one.
        h.frame->Status().ShowTip(QStringLiteral("-"));
        // Each of these ids counts as handled even when all it does is show the notice; an unknown
        // id returns false, as the last check shows.
        EXPECT_TRUE(h.frame->OnCommand(id));
        EXPECT_EQ(tipText(*h.frame), S(48170)) << id;
    }
    // Indexed by notice code 1 to 8; slots 0 and 5 are unused because code 5 shows the text passed
    // with it instead of a fixed string.
    const unsigned notices[] = {0, 48218, 48219, 48220, 48221, 0, 48222, 48223, 48224};
    for (int code = 1; code <= 8; ++code) {
        h.frame->Status().OnEditorNotice(code, QStringLiteral("given"));
        EXPECT_EQ(tipText(*h.frame), code == 5 ? QStringLiteral("given") : S(notices[code])) << code;
    }
    EXPECT_FALSE(h.frame->OnCommand(12345));
}

// Ten sections with content: the preview command names the sections it
// leaves black as the editor names those it shows no window for.
TEST(MainFrame, ThePreviewNamesTheSectionsItDoesNotPlayAsTheEditorDoes)
{
    support::SeamScope seams;
    int previews = 0;
    // The preview seam counts its calls, so the test can check the command starts exactly one
    // preview.
    seams.frame().preview = [&](QWidget*, tagItemData*, int, int) { return ++previews; };
    FrameHarness h("UI_EN.rcc");
    h.frame->show();
    tagItemData* screen = h.core.GetScreen(0);
    ASSERT_NE(screen, nullptr);
    tagItemData* scene = h.core.AddItem(IT_SCENE, nullptr, screen, nullptr);
    // Ten text sections 6 wide, placed side by side at x = 0, 6, 12 and so on, each given a text
    // item so it has content.
    for (int i = 0; i < 10; ++i) {
        tagItemData* s = h.core.AddItem(IT_WND_TEXT, nullptr, scene, nullptr);
        h.core.ChangeItemRect(s, i * 6, 0, 6, 8);
        h.core.AddItem(IT_TEXT, nullptr, s, nullptr);
    }
    h.list()->SelectNode(scene);
    h.frame->Status().ShowTip(QStringLiteral("-"));
    EXPECT_TRUE(h.frame->OnCommand(ID_PREVIEW));
    EXPECT_EQ(previews, 1);
    // The tip takes two counts: the sections shown, kPoolSize, and those left black, 10 -
    // kPoolSize; a pool of 8 would give 8 and 2.
    EXPECT_EQ(tipText(*h.frame), S(48226).arg(editor::CScreenLed::kPoolSize).arg(10 - editor::CScreenLed::kPoolSize));
}

TEST(MainFrame, ANoticeGivenWhileTheCursorIsAwayShowsOverTheWindow)
{
    FrameHarness h("UI_EN.rcc");
    h.frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(h.frame.get()));
    const QRect frame = h.frame->frameGeometry();
    // Puts the cursor first at the frame's centre, then 300 pixels right of and 100 above the
    // frame, well outside it; in both cases the tip must overlap the frame.
    for (const QPoint cursor : {frame.center(), QPoint(frame.right() + 300, frame.top() - 100)}) {
        QCursor::setPos(cursor);
        // Some platforms ignore cursor moves, and the check would then prove nothing, so the test
        // is skipped.
        if (QCursor::pos() != cursor)
            GTEST_SKIP() << "the platform cannot move the cursor";
        h.frame->OnCommand(ID_CHECK_UPDATE);   // no updater beside the test: a notice
        ASSERT_EQ(tipText(*h.frame), S(48290));
        QWidget* tip = h.frame->Status().ToolTip();
        // The tip window appears later than the notice text is set, so this waits up to 30 s for
        // it.
        ASSERT_TRUE(QTest::qWaitFor([tip] { return tip->isVisible(); }, 30000));
        EXPECT_TRUE(frame.intersects(tip->geometry())) << cursor.x() << "," << cursor.y();
        // Hidden before the next round so the visibility wait sees the new showing rather than
        // this one.
        tip->hide();
    }
}

TEST(MainFrame, DeleteInATextFieldEditsTheTextAndElsewhereDeletesTheSelectedScene)
{
    FrameHarness h;
    support::SeamScope seams;
    tagItemData* screen = h.core.GetScreen(0);
    tagItemData* scene = h.core.AddItem(IT_SCENE, u"scene", screen, nullptr);
    h.frame->Panel()->InsertItemTree(screen);
    ASSERT_TRUE(h.list()->SelectNode(scene));
    // A line edit is added to the property pane to give the frame a text field that can hold
    // focus.
    auto* edit = new QLineEdit(QStringLiteral("abc"), h.frame->PropertyPane());
    h.frame->PropertyPane()->layout()->addWidget(edit);
    h.frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(h.frame.get()));
    QApplication::setActiveWindow(h.frame.get());

    edit->setFocus();
    edit->setCursorPosition(0);
    // With the cursor at the start, Delete removes "a"; the scene is still there, so the key went
    // to the field and not to the delete relay.
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(edit->text(), QStringLiteral("bc"));
    EXPECT_EQ(screen->FirstChild, scene);

    h.tree()->setFocus();
    // The next message box answers No, so the tree's Delete asks about the scene, by name, and
    // then leaves it in place.
    seams.nextAnswer(QMessageBox::No);
    QTest::keyClick(h.tree(), Qt::Key_Delete);
    EXPECT_EQ(controls::MessageBox::lastText(), S(48172).arg(QStringLiteral("scene")));
    EXPECT_EQ(screen->FirstChild, scene);

    // In the tree's label editor: untouched, Delete asks about the scene;
    // once something is typed, it edits the name.
    h.tree()->editItem(h.tree()->itemOf(scene));
    // editItem opens the tree's label editor and gives it focus, which is how it is found here.
    auto* label = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(label, nullptr);
    seams.nextAnswer(QMessageBox::No);
    // Nothing has been typed into the label yet, so Delete still goes to the scene question.
    QTest::keyClick(label, Qt::Key_Delete);
    EXPECT_EQ(controls::MessageBox::lastText(), S(48172).arg(QStringLiteral("scene")));
    EXPECT_EQ(QString::fromUtf16(scene->Name), QStringLiteral("scene"));
    h.tree()->editItem(h.tree()->itemOf(scene));
    label = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(label, nullptr);
    // End, typing "2", Home and Delete turn "scene" into "scene2" and then "cene2", so after a
    // change the key edits the name.
    QTest::keyClick(label, Qt::Key_End);
    QTest::keyClicks(label, "2");
    QTest::keyClick(label, Qt::Key_Home);
    QTest::keyClick(label, Qt::Key_Delete);
    EXPECT_EQ(label->text(), QStringLiteral("cene2"));
    // Escape drops the edit, so the name stays "scene"; focus then goes back to the tree for the
    // last Delete.
    QTest::keyClick(label, Qt::Key_Escape);
    h.tree()->setFocus();

    // This time the answer is Yes, so the scene is deleted and the screen is left with no child.
    seams.nextAnswer(QMessageBox::Yes);
    QTest::keyClick(h.tree(), Qt::Key_Delete);
    EXPECT_EQ(screen->FirstChild, nullptr);
}

TEST(MainFrame, FindItemWindowFindsTheWindowOfANodesScreen)
{
    FrameHarness h;
    tagItemData* a = h.core.GetScreen(0);
    // B is added after A and its tree inserted into the panel; a scene under B must then map to
    // B's window, not A's.
    tagItemData* b = h.core.AddItem(IT_SCREEN, u"B", nullptr, a);
    h.frame->Panel()->InsertItemTree(b);
    tagItemData* scene = h.core.AddItem(IT_SCENE, u"scene", b, nullptr);
    QWidget* wa = h.frame->FindItemWindow(a);
    QWidget* wb = h.frame->FindItemWindow(scene);
    ASSERT_NE(wa, nullptr);
    ASSERT_NE(wb, nullptr);
    EXPECT_NE(wa, wb);
    // A null node has no screen and so no window.
    EXPECT_EQ(h.frame->FindItemWindow(nullptr), nullptr);
    // OpenScreenWindow returns 0 when given a scene and 1 when given a screen; the area ends with
    // two sub-windows, one per screen.
    EXPECT_EQ(h.frame->OpenScreenWindow(scene), 0);
    EXPECT_EQ(h.frame->OpenScreenWindow(b), 1);
    EXPECT_EQ(h.frame->MdiArea()->subWindowList().size(), 2);
}

TEST(MainFrame, LanguageChangeRestartsOnlyWhenThePackChangesAndARefusedCloseKeepsTheOld)
{
    {
        FrameHarness h("UI_EN.rcc", true, 0x0804);
        // Starts from setting 4, which the automatic choice resolves to the same pack, per the
        // comment below.
        h.app->Settings().language = 4;
        h.frame->show();
        h.frame->OnCommand(shelltest::kAutoLanguageCommand);   // automatic is Simplified Chinese here too
        EXPECT_EQ(h.app->Settings().language, 255);
        // The pack is unchanged, so no restart is asked for and the frame stays visible.
        EXPECT_FALSE(h.app->Restart());
        EXPECT_TRUE(h.frame->isVisible());

        h.frame->OnCommand(shelltest::kEnglishCommand);
        EXPECT_EQ(h.app->Settings().language, 9);
        // English needs another pack, so a restart is asked for and the frame is closed.
        EXPECT_TRUE(h.app->Restart());
        EXPECT_FALSE(h.frame->isVisible());
    }
    {
        FrameHarness h;
        h.frame->show();
        // The operator keeps the screens open when asked.
        h.app->Settings().isQuitNote = 1;
        // Rejects that dialog, and the refusal leaves the setting at 9, no restart, and English
        // still checked.
        support::ModalRunner keep([](QWidget* m) { static_cast<QDialog*>(m)->reject(); });
        h.frame->OnCommand(shelltest::kSimplifiedCommand);
        EXPECT_TRUE(keep.answered());
        EXPECT_EQ(h.app->Settings().language, 9);
        EXPECT_FALSE(h.app->Restart());
        EXPECT_TRUE(h.frame->isVisible());
        EXPECT_TRUE(h.frame->CommandAction(shelltest::kEnglishCommand)->isChecked());
    }
}

TEST(MainFrame, TheToolbarsCommandHidesAndShowsTheBars)
{
    FrameHarness h;
    h.frame->show();
    // The first toolbar command hides the bars and unchecks the action; the second brings them
    // back, which the item kind bar's visibility shows.
    h.frame->OnCommand(ID_VIEW_TOOLBAR);
    EXPECT_FALSE(h.frame->MainToolBar()->isVisible());
    EXPECT_FALSE(h.frame->CommandAction(ID_VIEW_TOOLBAR)->isChecked());
    h.frame->OnCommand(ID_VIEW_TOOLBAR);
    EXPECT_TRUE(h.frame->ItemKindBar()->isVisible());
}

TEST(MainFrame, ItemKindButtonsAddScenesAndSectionsToTheSelection)
{
    FrameHarness h;
    h.frame->show();
    tagItemData* screen = h.core.GetScreen(0);
    h.list()->SelectNode(screen);
    // With the screen selected, the button with id 6122 gives it a scene as its first child.
    QTest::mouseClick(support::findByControlId<QWidget>(h.frame->ItemKindBar(), 6122), Qt::LeftButton);
    ASSERT_NE(screen->FirstChild, nullptr);
    EXPECT_EQ(screen->FirstChild->Scene.TypeCode, IT_SCENE);
    // The button with id 6124 then adds a text section under that scene.
    QTest::mouseClick(support::findByControlId<QWidget>(h.frame->ItemKindBar(), 6124), Qt::LeftButton);
    ASSERT_NE(screen->FirstChild->FirstChild, nullptr);
    EXPECT_EQ(screen->FirstChild->FirstChild->Section.WndKind, IT_WND_TEXT);
}

TEST(MainFrame, ScreenshotsWithTwoScreensOpenInEachLanguage)
{
    const char* packs[] = {"UI_EN.rcc", "UI_CN.rcc", "UI_TW.rcc"};
    const char* names[] = {"en", "cn", "tw"};
    // The application font is saved because useInterfaceFace changes it, and it is put back after
    // the loop so later tests are not affected.
    const QFont interfaceFont = QApplication::font();
    for (int i = 0; i < 3; ++i) {
        FrameHarness h(packs[i], false);
        useInterfaceFace();   // as the program does at start, with the pack's face where it is installed
        const QString a = h.writeProgramList(QStringLiteral("Lobby"));
        // The second list is written 96 wide and with its own text, so the two windows look
        // different in the shot.
        const QString b = h.writeProgramList(QStringLiteral("Window"), 96, 16, u"Program-list window");
        h.app->Settings().screens.savePath = {a, b};
        ASSERT_TRUE(h.frame->OnCreate());
        ASSERT_EQ(h.screenCount(), 2);
        // Fills each screen's first scene preview with solid red so its picture area shows up in
        // the screenshot.
        for (tagItemData* s = h.core.GetScreen(0); s; s = s->NextSibling)
            if (s->FirstChild) {
                QImage red(PreviewSizeOf(s->FirstChild), QImage::Format_RGB32);
                red.fill(QColor(200, 40, 40));
                SetNodePicture(s->FirstChild, red);
            }
        h.frame->resize(1000, 700);
        h.frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(h.frame.get()));
        // The selected screen's window alone is made at start; the other's
        // comes with its first showing.
        EXPECT_EQ(h.frame->MdiArea()->subWindowList().size(), 1);
        editor::CEditor* tree = h.tree();
        // At start the tree's pane shows its rows whole.
        EXPECT_GE(tree->viewport()->width(), tree->columnWidth(0)) << names[i];
        // Clicking the first top-level row shows the other screen, which opens its window.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->topLevelItem(0)).center());
        // The other screen's window comes with its first showing.
        ASSERT_TRUE(QTest::qWaitFor([&] { return h.frame->MdiArea()->subWindowList().size() == 2; }, 5000));
        // Tiling sets both windows side by side before the frame is grabbed.
        h.frame->MdiArea()->tileSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Labelled in the pack's language.
        auto* send = support::findByControlId<QToolButton>(h.frame->MainToolBar(), ID_SEND_PROGRAMS);
        ASSERT_NE(send, nullptr);
        EXPECT_EQ(send->text(), S(ID_SEND_PROGRAMS).section(u'\n', 1));
        EXPECT_FALSE(send->text().isEmpty());
        EXPECT_EQ(h.frame->Status().Text(1), S(59150)) << names[i];
        EXPECT_EQ(h.frame->MdiArea()->subWindowList().size(), 2);
        // The shots go into a "shell" folder under the output folder named by the environment,
        // created if it is missing.
        const QString dir = QString::fromLocal8Bit(qgetenv("TAVRELO_TEST_OUTPUT")) + QStringLiteral("/shell");
        QDir().mkpath(dir);
        EXPECT_TRUE(h.frame->grab().save(dir + QStringLiteral("/mainframe_%1.png").arg(QLatin1String(names[i]))));
    }
    QApplication::setFont(interfaceFont);
}

TEST(MainFrame, TheThumbnailKeepsToTheBottomRightCorner)
{
    FrameHarness h;
    h.frame->show();
    // Any widget can serve as the thumbnail; the frame is expected to move it but never resize it.
    auto* thumb = new QWidget;
    thumb->resize(100, 80);
    h.frame->SetThumbnail(thumb);
    for (QSize size : {QSize(900, 650), QSize(1100, 760)}) {
        h.frame->resize(size);
        const auto viewport = [&] { return h.frame->MdiArea()->viewport()->rect(); };
        // After each resize the thumbnail's bottom-right corner must reach the viewport's, within
        // 5 s, while its size stays 100 by 80.
        EXPECT_TRUE(QTest::qWaitFor([&] { return thumb->geometry().bottomRight() == viewport().bottomRight(); }, 5000))
            << size.width();
        EXPECT_EQ(thumb->size(), QSize(100, 80));
    }
}

TEST(MainFrame, TheThumbnailSitsHiddenInTheScreenAreaAndIsTheCanvasesThumbnail)
{
    FrameHarness h;
    h.frame->show();
    // The frame makes its own thumbnail inside the screen area's viewport and gives it to the port
    // as its receiver.
    auto* thumb = h.frame->MdiArea()->viewport()->findChild<shell::CThumbnail*>();
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(h.frame->Port().thumbnailReceiver(), thumb);
    EXPECT_FALSE(thumb->isVisible());
    h.frame->resize(1000, 700);
    // It follows the corner even while hidden, so it is already in place when first shown.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return thumb->geometry().bottomRight() == h.frame->MdiArea()->viewport()->rect().bottomRight(); }, 5000));
    // Showing a thumbnail is what makes it visible.
    thumb->showThumbnail(64, 32, nullptr);
    EXPECT_TRUE(thumb->isVisible());
}

TEST(MainFrame, AStatusTextLongerThanItsPaneEndsInAnEllipsisAndShowsWholeAsATip)
{
    FrameHarness h;
    h.frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(h.frame.get()));
    QLabel* pane = h.frame->Status().Pane(1);
    ASSERT_NE(pane, nullptr);
    // Longer than the whole bar: the pane widens as far as the bar allows,
    // and what still does not fit ends in an ellipsis.
    const QString whole = QStringLiteral("Hardware settings sent to the controller at address 12. ").repeated(8);
    pane->setText(whole);
    QCoreApplication::processEvents();
    EXPECT_GE(pane->width(), 125);
    // The pane widens to at least its normal 125 pixels but never past the bar's right edge.
    EXPECT_LE(pane->geometry().right(), h.frame->statusBar()->width());
    // Text() returns the whole text, not the shortened one that is drawn.
    EXPECT_EQ(h.frame->Status().Text(1), whole);
    // Sends a tooltip help event at the pane's centre, as a hover would, and returns the tip text
    // if a tip is visible, else an empty string.
    const auto tipOver = [pane] {
        QHelpEvent tip(QEvent::ToolTip, pane->rect().center(), pane->mapToGlobal(pane->rect().center()));
        QCoreApplication::sendEvent(pane, &tip);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tipOver(), whole);
    // What is drawn is the start of the text with an ellipsis, where a
    // label would put it.
    const QImage drawn = pane->grab().toImage();
    // Works out the room a label leaves for text: the contents width minus both margins and an
    // indent of half the width of an "x", then shortens the text to fit that room.
    const int indent = pane->fontMetrics().horizontalAdvance(u'x') / 2;
    const int room = pane->contentsRect().width() - 2 * pane->margin() - indent;
    const QString cut = pane->fontMetrics().elidedText(whole, Qt::ElideRight, room);
    EXPECT_TRUE(cut.endsWith(QChar(0x2026)));
    // Setting the shortened text must draw the same pixels, which shows the pane draws exactly the
    // start of the text plus an ellipsis.
    pane->setText(cut);
    EXPECT_EQ(pane->grab().toImage(), drawn);
    // A text that fits needs no tip.
    pane->setText(QStringLiteral("Ready"));
    tipOver();
    // A text that fits shows no tip; the wait lets the earlier tip disappear.
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 30000));
}

// Moving the keyboard focus selects nothing: Tab and Shift+Tab from the
// communication panel's Port field walk past the other screen's window
// without activating it, so the tree stays on this screen and the next send
// goes to its controller.
TEST(MainFrame, TabFromThePortFieldKeepsTheSelectedScreen)
{
    FrameHarness h;
    h.frame->show();
    // Keys go to the focus widget only in an active window, so the frame is activated and the test
    // waits for that.
    h.frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(h.frame.get()));
    tagItemData* first = h.core.GetScreen(0);
    tagItemData* second = h.core.AddItem(IT_SCREEN, u"Screen2", nullptr, first);
    // Gives the second screen a TCP link before it is selected.
    frametest::bindTcp(second, 9000);
    h.frame->Panel()->InsertItemTree(second);
    ASSERT_TRUE(h.list()->SelectNode(second));
    QCoreApplication::processEvents();
    auto* comm = h.frame->PropertyPane()->findChild<panels::CPropertyScreenComm*>();
    ASSERT_NE(comm, nullptr);
    auto* port = support::findByControlId<QLineEdit>(comm, panels::CPropertyScreenComm::IdPort);
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(port->isVisible());
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        QTest::mouseClick(port, Qt::LeftButton);
        ASSERT_TRUE(port->hasFocus());
        // Twelve presses each way move the focus over the other screen's window; after every press
        // the selected screen must still be the second.
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(QApplication::focusWidget(), key);
            QCoreApplication::processEvents();
            ASSERT_EQ(h.list()->GetSelectedScreen(), second) << "key " << key << " press " << i;
        }
    }
    // The communication panel still shows the second screen's settings.
    EXPECT_EQ(comm->node(), second);
}

TEST(MainFrame, ScreenshotsOfTheToolbarTipsAndTheFindDropDown)
{
    const char* packs[] = {"UI_EN.rcc", "UI_CN.rcc", "UI_TW.rcc"};
    const char* names[] = {"en", "cn", "tw"};
    for (int i = 0; i < 3; ++i) {
        FrameHarness h(packs[i]);
        h.frame->resize(1000, 700);
        h.frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(h.frame.get()));
        QToolBar* bar = h.frame->MainToolBar();
        // One row per button: the bar with the tip a hover shows under it.
        QList<QImage> rows;
        // One row is added per button: the bar drawn with the tip that a hover shows, placed under
        // it.
        for (unsigned id : {ID_FIND_SCREEN, ID_SEARCH, ID_ADJUST_TIME, ID_DISPLAY_ON, ID_DISPLAY_OFF}) {
            auto* button = support::findByControlId<QToolButton>(bar, int(id));
            ASSERT_NE(button, nullptr) << id;
            const QPoint at = button->rect().center();
            QHelpEvent hover(QEvent::ToolTip, at, button->mapToGlobal(at));
            QCoreApplication::sendEvent(button, &hover);
            ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 30000)) << id;
            // The tip is the part of the command string before the first line feed.
            EXPECT_EQ(QToolTip::text(), S(id).section(u'\n', 0, 0)) << names[i] << " " << id;
            QWidget* tip = nullptr;
            // Finds the visible tip window among the top-level widgets so its image can be
            // grabbed.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->inherits("QTipLabel") && w->isVisible())
                    tip = w;
            ASSERT_NE(tip, nullptr);
            // Each row is the bar's height plus the tip's, plus 8 pixels: 4 above the tip and 4
            // below it.
            QImage row(bar->width(), bar->height() + tip->height() + 8, QImage::Format_RGB32);
            row.fill(Qt::white);
            {
                QPainter p(&row);
                bar->render(&p);
                // The tip's x in bar coordinates is clamped so the whole tip stays inside the row.
                p.drawPixmap(QPoint(std::clamp(bar->mapFromGlobal(tip->pos()).x(), 0, row.width() - tip->width()),
                                    bar->height() + 4),
                             tip->grab());
            }
            rows << row;
            // Hides the tip so the next button's wait sees a new one.
            QToolTip::hideText();
        }
        // The Find button's drop-down.
        auto* find = support::findByControlId<QToolButton>(bar, ID_FIND_SCREEN);
        ASSERT_TRUE(find && find->menu());
        // Pops the drop-down up just under the Find button, where a click would put it.
        find->menu()->popup(find->mapToGlobal(QPoint(0, find->height())));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(find->menu()));
        EXPECT_EQ(find->menu()->actions().value(0)->text(), S(57348));
        QImage drop(bar->width(), bar->height() + find->menu()->height() + 8, QImage::Format_RGB32);
        drop.fill(Qt::white);
        {
            QPainter p(&drop);
            bar->render(&p);
            // The menu is drawn at the button's bottom-left corner in bar coordinates.
            p.drawPixmap(find->mapTo(bar, QPoint(0, find->height())), find->menu()->grab());
        }
        find->menu()->close();
        rows << drop;
        // The rows are stacked top to bottom into one image as tall as all of them together.
        int height = 0;
        for (const QImage& r : rows)
            height += r.height();
        QImage shot(bar->width(), height, QImage::Format_RGB32);
        shot.fill(Qt::white);
        {
            QPainter p(&shot);
            int y = 0;
            for (const QImage& r : rows) {
                p.drawImage(0, y, r);
                y += r.height();
            }
        }
        const QString dir = QString::fromLocal8Bit(qgetenv("TAVRELO_TEST_OUTPUT")) + QStringLiteral("/shell");
        QDir().mkpath(dir);
        EXPECT_TRUE(shot.save(dir + QStringLiteral("/toolbar_tips_%1.png").arg(QLatin1String(names[i]))));
    }
}
