// The item tree through the real widget: context menu, adding, the section
// limit, renaming, dragging a section into another scene and deleting.
#include "EditorTestUtil.h"

#include "app/editor/Editor.h"

#include "support/SeamScope.h"
#include "support/SentBefore.h"
#include "support/SimController.h"
#include "support/Widgets.h"

#include <QApplication>
#include <cstring>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QPainter>
#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <thread>

using namespace editor;
using namespace editortest;

namespace {

// Adds to the World fixture a spy standing in for the screen panel, the tree under test, an MDI
// area for child frames, and every notice the tree raises, in the order raised, as parallel lists
// of codes and texts.
struct TreeWorld : World {
    support::MessageSpy host;   // the screen panel: the tree's parent
    CEditor* tree;
    QMdiArea area;
    QList<int> codes;
    QStringList texts;

    TreeWorld()
    {
        // The screen's name as it stood when the panel was asked, and the name proposed.
        host.watch(spine::WM_ITEM_RENAME, [](const platform::MessageEvent& m) {
            const auto* node = reinterpret_cast<const tagItemData*>(m.wParam());
            const auto* name = reinterpret_cast<const QString*>(m.lParam());
            return std::any(QStringList{QString::fromUtf16(node->Name), name ? *name : QString()});
        });
        host.resize(260, 420);
        tree = new CEditor(core, &port, &host);
        tree->setGeometry(0, 0, 260, 420);
        // Every refusal adds a code and a text; tests mostly read the latest through codes.back().
        tree->setNoticeCallback([this](int code, const QString& text) {
            codes << code;
            texts << text;
        });
        area.resize(900, 500);
    }

    // Centre of the node's row in viewport coordinates; only nodes with a row qualify, since items
    // under sections have none.
    QPoint rowCenter(const tagItemData* node) const
    {
        return tree->visualItemRect(tree->itemOf(node)).center();
    }

    // Presses on `at` and holds the button until a move is a drag: the tree
    // takes a move soon after the press for a click that slipped.
    void pressToDrag(QPoint at)
    {
        QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, at);
        QElapsedTimer held;
        held.start();
        // Waits until kSlippedClickMs has passed since the press, so the next move is taken as a
        // drag.
        support::waitOut(held, CEditor::kSlippedClickMs);
    }

    // Returns the popup that the right click opened, or null if none did; callers check it before
    // use.
    QMenu* rightClick(const tagItemData* node)
    {
        QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, rowCenter(node));
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }

    // Finds the action by its object name, the command number as text; the ASSERTs end only this
    // helper, not the calling test.
    void choose(QMenu* menu, unsigned command)
    {
        ASSERT_NE(menu, nullptr);
        QAction* a = menu->findChild<QAction*>(QString::number(command));
        ASSERT_NE(a, nullptr) << command;
        QMenu* holder = menu;
        // The first submenu that holds the action becomes the one to click in; otherwise the
        // action sits in the top menu.
        for (QMenu* sub : menu->findChildren<QMenu*>()) {
            if (sub->actions().contains(a)) {
                holder = sub;
                break;
            }
        }
        if (holder != menu) {
            // Open the submenu from its entry first, as the mouse would.
            menu->setActiveAction(holder->menuAction());
            QTest::keyClick(menu, Qt::Key_Right);
            QTRY_VERIFY(holder->isVisible());
        }
        // The click lands in the middle of the action's own rectangle within whichever menu holds
        // it.
        QTest::mouseClick(holder, Qt::LeftButton, {}, holder->actionGeometry(a).center());
    }

    void click(const tagItemData* node) { QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rowCenter(node)); }
};

QString nameOf(const tagItemData* n)
{
    return nodeName(n);
}

} // namespace

class TreeEditor : public ::testing::Test {
protected:
    // Every test starts with the English pack, so expected texts built with langString come from
    // that pack.
    void SetUp() override { ASSERT_TRUE(loadPack("UI_EN.rcc")); }
};

TEST_F(TreeEditor, BuildsAScreenFromTheContextMenuAndHitsTheSectionLimit)
{
    TreeWorld w;
    tagItemData* screen = w.screen(96, 32, u"Main");
    w.open(w.area, screen);
    // The limit source ignores its argument and always allows 3 sections.
    w.tree->setSectionLimitSource([](unsigned) { return 3; });
    w.host.show();
    // Inserting the tree selects the screen.
    w.tree->InsertItemTree(screen);
    EXPECT_EQ(w.tree->selectedNode(), screen);

    w.choose(w.rightClick(screen), 32883);   // add a scene
    tagItemData* scene = screen->FirstChild;
    ASSERT_NE(scene, nullptr);
    // The new scene gets the pack's default scene name with the number 1 appended.
    EXPECT_EQ(nameOf(scene), platform::langString(41001) + QStringLiteral("1"));
    EXPECT_EQ(w.tree->selectedNode(), scene);

    // The screen panel's buttons add sections to the selected scene.
    w.click(scene);
    // Each new section is inserted after the selected one and then becomes selected itself, which
    // is why the three end up in the order text, clock, counter.
    tagItemData* text = w.tree->AddNewItem(IT_WND_TEXT);
    tagItemData* clock = w.tree->AddNewItem(IT_WND_CLOCKSIMUL);
    tagItemData* counter = w.tree->AddNewItem(IT_WND_COUNT);
    ASSERT_TRUE(text && clock && counter);
    EXPECT_EQ(text->Parent, scene);
    EXPECT_EQ(clock->PrevSibling, text);   // after the selected section
    EXPECT_EQ(counter->PrevSibling, clock);
    EXPECT_EQ(text->FirstChild->Item.TypeCode, IT_TEXT);
    EXPECT_EQ(clock->FirstChild->Item.TypeCode, IT_CLOCKSIMUL);
    EXPECT_EQ(counter->FirstChild->Item.TypeCode, IT_COUNT);
    EXPECT_EQ(w.tree->itemOf(text->FirstChild), nullptr);   // items are not rows
    // Five rows: screen, scene and three sections; the three items inside the sections get no row.
    EXPECT_EQ(w.tree->mappedCount(), 5);
    // The canvas shows the new section.
    ASSERT_NE(w.port.FindItemWindow(screen), nullptr);
    EXPECT_NE(w.port.FindItemWindow(screen)->sectionCanvas(counter), nullptr);

    // A fourth section is refused: null comes back, one notice is raised with its text filled from
    // 3, 4, 0 and 4, and the scene keeps 3 sections.
    EXPECT_EQ(w.tree->AddNewItem(IT_WND_TEXT), nullptr);
    ASSERT_EQ(w.codes.size(), 1);
    EXPECT_EQ(w.codes[0], kNoticeSectionLimit);
    EXPECT_EQ(w.texts[0], platform::langString(48216).arg(3).arg(4).arg(0).arg(4));
    EXPECT_EQ(sectionCount(scene), 3);

    // A second global scene is refused.
    w.choose(w.rightClick(screen), 32882);
    // The global scene is put first under the screen; a second one is refused and the screen's
    // first row still matches that first child.
    ASSERT_TRUE(isGlobalScene(screen->FirstChild));
    w.tree->AddNewItem(IT_GLOBALSCENE);
    EXPECT_EQ(w.codes.back(), kNoticeGlobalSceneExists);
    EXPECT_EQ(w.tree->itemOf(screen)->child(0), w.tree->itemOf(screen->FirstChild));
}

TEST_F(TreeEditor, RenamesThroughTheLabelEditorAndRefusesASiblingsName)
{
    TreeWorld w;
    tagItemData* screen = w.screen(64, 32, u"Main");
    tagItemData* scene = w.scene(screen, u"Scene1");
    tagItemData* a = w.section(scene, QRect(0, 0, 8, 8), IT_WND_TEXT, u"a");
    tagItemData* b = w.section(scene, QRect(10, 0, 8, 8), IT_WND_TEXT, u"b");
    w.host.show();
    w.tree->InsertItemTree(screen);

    // The rename command opens a QLineEdit inside the tree; the new name is checked with QTRY
    // because it may be written only after further events.
    w.choose(w.rightClick(a), 32901);
    auto* edit = w.tree->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("Clock"));
    QTest::keyClick(edit, Qt::Key_Return);
    QTRY_COMPARE(nameOf(a), QStringLiteral("Clock"));
    EXPECT_EQ(w.tree->itemOf(a)->text(0), QStringLiteral("Clock"));

    w.click(b);
    QTest::keyClick(w.tree, Qt::Key_F2);
    edit = w.tree->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("Clock"));
    QTest::keyClick(edit, Qt::Key_Return);
    // The name is already used by a sibling, so the notice is raised, b keeps its name and the
    // editor opens again, to be closed with Escape.
    QTRY_VERIFY(w.codes.contains(kNoticeNameTaken));
    EXPECT_EQ(nameOf(b), QStringLiteral("b"));
    QTRY_VERIFY(w.tree->findChild<QLineEdit*>() && w.tree->findChild<QLineEdit*>()->isVisible());   // the edit opens again
    QTest::keyClick(w.tree->findChild<QLineEdit*>(), Qt::Key_Escape);

    // The screen panel is asked before the name is written; a refusal keeps
    // the old name and the typed one in the editor.
    w.host.setAnswer(spine::WM_ITEM_RENAME, 1);
    w.click(screen);
    QTest::keyClick(w.tree, Qt::Key_F2);
    edit = w.tree->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("Other"));
    QTest::keyClick(edit, Qt::Key_Return);
    QTRY_COMPARE(w.host.count(spine::WM_ITEM_RENAME), 1);
    EXPECT_EQ(support::payloadOf<QStringList>(w.host.messages().last()), (QStringList{"Main", "Other"}));
    EXPECT_EQ(nameOf(screen), QStringLiteral("Main"));
    QTRY_VERIFY(w.tree->findChild<QLineEdit*>() && w.tree->findChild<QLineEdit*>()->isVisible());
    EXPECT_EQ(w.tree->findChild<QLineEdit*>()->text(), QStringLiteral("Other"));
    EXPECT_EQ(w.tree->itemOf(screen)->text(0), QStringLiteral("Main"));
    w.host.setAnswer(spine::WM_ITEM_RENAME, 0);
    // With the answer back at 0, Return in the reopened editor writes the new name; the panel has
    // then been asked twice.
    QTest::keyClick(w.tree->findChild<QLineEdit*>(), Qt::Key_Return);
    QTRY_COMPARE(nameOf(screen), QStringLiteral("Other"));
    EXPECT_EQ(w.tree->itemOf(screen)->text(0), QStringLiteral("Other"));
    EXPECT_EQ(w.host.count(spine::WM_ITEM_RENAME), 2);
}

TEST_F(TreeEditor, DragsASectionIntoAnotherSceneWithTheMouse)
{
    TreeWorld w;
    tagItemData* screen = w.screen(64, 32, u"Main");
    tagItemData* s1 = w.scene(screen, u"one");
    tagItemData* s2 = w.scene(screen, u"two");
    tagItemData* a = w.section(s1, QRect(0, 0, 8, 8), IT_WND_TEXT, u"a");
    tagItemData* b = w.section(s2, QRect(10, 0, 8, 8), IT_WND_TEXT, u"b");
    w.open(w.area, screen);
    w.host.show();
    w.tree->InsertItemTree(screen);

    const QPoint from = w.rowCenter(a);
    // The button is held past the slipped-click time and then moved 14 pixels, which starts the
    // drag.
    w.pressToDrag(from);
    QTest::mouseMove(w.tree->viewport(), from + QPoint(0, 14));
    ASSERT_TRUE(w.tree->isDragging());
    QTest::mouseMove(w.tree->viewport(), w.rowCenter(b));
    EXPECT_EQ(w.tree->nodeOf(w.tree->dropTarget()), b);
    // Dropping on section b moves a into b's scene right after b: it becomes the second row of s2,
    // s1 is left empty, a stays selected and the row count stays 5.
    QTest::mouseRelease(w.tree->viewport(), Qt::LeftButton, {}, w.rowCenter(b));
    EXPECT_FALSE(w.tree->isDragging());
    EXPECT_EQ(a->Parent, s2);
    EXPECT_EQ(a->PrevSibling, b);
    EXPECT_EQ(s1->FirstChild, nullptr);
    EXPECT_EQ(w.tree->itemOf(a)->parent(), w.tree->itemOf(s2));
    EXPECT_EQ(w.tree->itemOf(s2)->indexOfChild(w.tree->itemOf(a)), 1);
    EXPECT_EQ(w.tree->selectedNode(), a);
    EXPECT_EQ(w.tree->mappedCount(), 5);

    // Dropped near the left edge: no target, refused.
    const QPoint again = w.rowCenter(a);
    w.pressToDrag(again);
    QTest::mouseMove(w.tree->viewport(), again + QPoint(0, 14));
    // At x = 5 the pointer is on no row, so the drop has no target; it is refused with the notice
    // and a stays in s2.
    QTest::mouseMove(w.tree->viewport(), QPoint(5, w.rowCenter(s1).y()));
    QTest::mouseRelease(w.tree->viewport(), Qt::LeftButton, {}, QPoint(5, w.rowCenter(s1).y()));
    EXPECT_EQ(w.codes.back(), kNoticeDropOtherScreen);
    EXPECT_EQ(a->Parent, s2);
}

TEST_F(TreeEditor, DeletesWithConfirmationButNeverAScreen)
{
    TreeWorld w;
    // The seam scope lets each test answer the next confirmation in advance.
    support::SeamScope seams;
    tagItemData* screen = w.screen(64, 32, u"Main");
    tagItemData* scene = w.scene(screen, u"one");
    tagItemData* a = w.section(scene, QRect(0, 0, 8, 8), IT_WND_TEXT, u"a");
    CChildFrame* frame = w.open(w.area, screen);
    w.host.show();
    w.tree->InsertItemTree(screen);
    w.click(a);
    ASSERT_NE(frame->canvas()->sectionCanvas(a), nullptr);

    // Answering No keeps the section in place.
    seams.nextAnswer(QMessageBox::No);
    w.choose(w.rightClick(a), 32902);
    EXPECT_EQ(scene->FirstChild, a);

    // Answering Yes deletes it: the question names the section, its canvas on the open frame is
    // closed and only the screen and scene rows remain.
    seams.nextAnswer(QMessageBox::Yes);
    w.choose(w.rightClick(a), 32902);
    EXPECT_EQ(controls::MessageBox::lastText(), platform::langString(48172).arg(QStringLiteral("a")));
    EXPECT_EQ(scene->FirstChild, nullptr);
    EXPECT_EQ(frame->canvas()->openSectionCount(), 0);
    EXPECT_EQ(w.tree->mappedCount(), 2);

    // The Del key asks too; a screen is not deleted from the tree.
    tagItemData* b = w.tree->AddNewItem(IT_WND_TEXT);
    ASSERT_NE(b, nullptr);
    seams.nextAnswer(QMessageBox::Yes);
    QTest::keyClick(w.tree, Qt::Key_Delete);
    EXPECT_EQ(scene->FirstChild, nullptr);
    w.click(screen);
    // A selected screen is not deleted: the key raises the notice and DeleteSelectedItem returns
    // 0; with no current item it returns 0 too, with its own notice.
    QTest::keyClick(w.tree, Qt::Key_Delete);
    EXPECT_EQ(w.codes.back(), kNoticeDeleteScreen);
    EXPECT_EQ(w.tree->DeleteSelectedItem(), 0);
    w.tree->setCurrentItem(nullptr);
    EXPECT_EQ(w.tree->DeleteSelectedItem(), 0);
    EXPECT_EQ(w.codes.back(), kNoticeDeleteNoSelection);

    // Without asking, the screen goes with its window, and the pane hears of no selection.
    w.pane.clear();
    w.tree->DeleteItem(screen);
    EXPECT_EQ(w.tree->topLevelItemCount(), 0);
    EXPECT_EQ(w.tree->mappedCount(), 0);
    // The subwindow list is checked only after pending deletions have been flushed.
    support::flushDeletes();
    EXPECT_TRUE(w.area.subWindowList().isEmpty());
    ASSERT_FALSE(w.pane.messages().isEmpty());
    EXPECT_EQ(w.pane.messages().back().w, 0u);
}

TEST_F(TreeEditor, MenuCommandsReachThePanelsAndTheMainFrame)
{
    TreeWorld w;
    tagItemData* screen = w.screen(64, 32, u"Main");
    tagItemData* other = w.screen(32, 16, u"Second");
    tagItemData* scene = w.scene(screen, u"one");
    tagItemData* list = w.section(scene, QRect(0, 0, 8, 8), IT_WND_PROGLIST, u"list");
    w.host.show();
    w.tree->InsertItemTree(screen);
    w.tree->InsertItemTree(other);

    w.choose(w.rightClick(list), 32937);   // add a picture
    // This command sends the screen's programs with −1 as lParam; the entry for the other screen
    // in the first submenu sends them with that screen's node.
    w.choose(w.rightClick(screen), 32954);  // send to all
    QMenu* menu = w.rightClick(screen);
    ASSERT_NE(menu, nullptr);
    QMenu* send = menu->actions().first()->menu();
    ASSERT_NE(send, nullptr);
    QAction* through = send->actions().last();
    EXPECT_EQ(through->text(), QStringLiteral("Second"));
    through->trigger();
    menu->close();
    // Events are processed so that messages sent from the triggered action are delivered before
    // they are counted.
    QCoreApplication::processEvents();

    const auto created = w.itemList.messages();
    ASSERT_EQ(w.itemList.count(spine::WM_ITEM_CREATE), 1);
    for (const auto& m : created)
        if (m.id == spine::WM_ITEM_CREATE) {
            EXPECT_EQ(m.w, reinterpret_cast<platform::WPARAM>(list));
            EXPECT_EQ(m.l, IT_IMAGE);
        }
    QList<platform::LPARAM> links;
    for (const auto& m : w.frame.messages())
        if (m.id == spine::WM_SEND_PROGRAMS) {
            EXPECT_EQ(m.w, reinterpret_cast<platform::WPARAM>(screen));
            links << m.l;
        }
    // The order shows the all-controllers command first, then the one through the screen named
    // Second.
    EXPECT_EQ(links, (QList<platform::LPARAM>{-1, reinterpret_cast<platform::LPARAM>(other)}));
}

TEST_F(TreeEditor, ScreenshotsOfTheTreeWithItsMenu)
{
    // Each pack gets a fresh world, so default names come from that pack; an empty screen name is
    // replaced with the pack's default screen name and 1.
    for (int lang = 0; lang < 3; ++lang) {
        ASSERT_TRUE(loadPack(kPacks[lang]));
        TreeWorld w;
        tagItemData* screen = w.screen(96, 32, u"");
        w.tree->InsertItemTree(screen);
        w.host.show();
        // The global scene is added first; the screen is then reselected so the ordinary scene and
        // the three sections are added in order, and the last one added stays selected.
        w.tree->AddNewItem(IT_GLOBALSCENE);
        w.tree->setCurrentItem(w.tree->itemOf(screen));
        w.tree->AddNewItem(IT_SCENE);
        w.tree->AddNewItem(IT_WND_TEXT);
        w.tree->AddNewItem(IT_WND_CLOCKDIGIT);
        w.tree->AddNewItem(IT_WND_PROGLIST);
        tagItemData* section = w.tree->selectedNode();
        EXPECT_EQ(nameOf(screen), platform::langString(41012) + QStringLiteral("1"));
        // The section's popup, and the screen's (where display off and close sit together).
        for (auto [node, name] : {std::pair{section, "tree_menu"}, std::pair{screen, "tree_screen_menu"}}) {
            QMenu* menu = w.rightClick(node);
            ASSERT_NE(menu, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
            // The tree and a grab of the menu are painted into one white 560 × 420 image, the menu
            // placed where it stands relative to the tree.
            QImage shot(560, 420, QImage::Format_RGB32);
            shot.fill(Qt::white);
            {
                QPainter p(&shot);
                w.tree->render(&p);
                p.drawPixmap(w.tree->mapFromGlobal(menu->pos()), menu->grab());
            }
            menu->close();
            EXPECT_TRUE(shot.save(outputDir() + QStringLiteral("/%1_%2.png").arg(QLatin1String(name),
                                                                                 QLatin1String(kPackTags[lang]))));
        }
    }
    // The loop leaves the last pack loaded, so English is loaded again afterwards.
    ASSERT_TRUE(loadPack("UI_EN.rcc"));
}

TEST_F(TreeEditor, ALongNameInANarrowPanelScrollsInsteadOfBeingCut)
{
    TreeWorld w;
    tagItemData* screen = w.screen(96, 32, u"screen");
    tagItemData* section = w.section(w.scene(screen), QRect(0, 0, 8, 8), IT_WND_TEXT,
                                     u"A text window with a long descriptive name");
    w.tree->InsertItemTree(screen);
    w.host.show();
    // The panel is narrowed to 140 pixels after the tree is filled; the column must still be as
    // wide as the row's indent plus the full text, and the horizontal scroll bar takes the rest.
    w.tree->setGeometry(0, 0, 140, 300);
    QCoreApplication::processEvents();
    const QRect row = w.tree->visualItemRect(w.tree->itemOf(section));
    const int text = w.tree->fontMetrics().horizontalAdvance(nameOf(section));
    EXPECT_GE(w.tree->columnWidth(0), row.left() + text);
    EXPECT_GT(w.tree->horizontalScrollBar()->maximum(), 0);
}

TEST_F(TreeEditor, DraggingNearTheBottomScrollsAndHoveringExpands)
{
    TreeWorld w;
    tagItemData* screen = w.screen(64, 32, u"Main");
    std::vector<tagItemData*> scenes;
    // Thirty scenes are more rows than the 420-pixel tree can show, so there is room to scroll.
    for (int i = 0; i < 30; ++i)
        scenes.push_back(w.scene(screen, u"scene"));
    tagItemData* moving = w.section(scenes[0], QRect(0, 0, 8, 8), IT_WND_TEXT, u"moving");
    w.section(scenes[1], QRect(0, 0, 8, 8), IT_WND_TEXT, u"inside");
    w.host.show();
    w.tree->InsertItemTree(screen);
    // The second scene is collapsed and the view scrolled to the top before the drag starts.
    w.tree->itemOf(scenes[1])->setExpanded(false);
    w.tree->scrollToTop();

    const QPoint from = w.rowCenter(moving);
    w.pressToDrag(from);
    QTest::mouseMove(w.tree->viewport(), from + QPoint(0, 14));
    ASSERT_TRUE(w.tree->isDragging());
    // Resting on a collapsed scene opens it.
    QTest::mouseMove(w.tree->viewport(), w.rowCenter(scenes[1]));
    QTRY_VERIFY_WITH_TIMEOUT(w.tree->itemOf(scenes[1])->isExpanded(), 2000);
    // Past the bottom edge the tree scrolls, and the last visible row is the target.
    const int bottom = w.tree->viewport()->height();
    // Holding the pointer 30 pixels below the viewport scrolls the tree by more than two steps
    // within 2 s, and there is still a drop target when the button is released there.
    QTest::mouseMove(w.tree->viewport(), QPoint(60, bottom + 30));
    QTRY_VERIFY_WITH_TIMEOUT(w.tree->verticalScrollBar()->value() > 2, 2000);
    EXPECT_NE(w.tree->dropTarget(), nullptr);
    QTest::mouseRelease(w.tree->viewport(), Qt::LeftButton, {}, QPoint(60, bottom + 30));
    EXPECT_FALSE(w.tree->isDragging());
}

TEST_F(TreeEditor, ControllerCommandsGoThroughTheChosenLinkAndLeaveTheScreensOwn)
{
    sim::SimController own, other;
    sim::TcpPeer ownPeer(own), otherPeer(other);
    TreeWorld w;
    tagItemData* screen = w.screen(64, 32, u"Main");
    tagItemData* relay = w.screen(32, 16, u"Relay");
    // Points a screen at a simulated controller over the network: the host buffer is zeroed before
    // the address is copied in, and the port and id come from the peer and the controller.
    auto bind = [](tagItemData* s, const sim::SimController& c, const sim::TcpPeer& peer) {
        tagGlobalInfo& g = s->Global;
        g.CommType = COMM_NETWORK;
        std::memset(g.Host, 0, sizeof g.Host);
        std::strcpy(g.Host, "127.0.0.1");
        g.HostKind = 0;
        g.HostPort = peer.port();
        g.ID = c.address();
    };
    bind(screen, own, ownPeer);
    bind(relay, other, otherPeer);
    w.tree->InsertItemTree(screen);
    w.tree->InsertItemTree(relay);
    // The commands come as jobs; these run on a thread of their own, as on
    // the task dialog's worker, with the screen's own setting in place when
    // the job is handed over.
    int jobs = 0;
    // Each command handed over counts as one job; the screen's target must be NONE at that moment,
    // and the call runs on a new thread with its own link, which is joined before the callback
    // returns.
    w.port.jobs = [&](spine::LinkCall call) {
        ++jobs;
        EXPECT_EQ(screen->Global.TargetScreen, TARGET_SCREEN_NONE);
        std::thread worker([&] {
            spine::ControllerLink link(w.core);
            call(link);
        });
        worker.join();
    };
    screen->Global.TargetScreen = TARGET_SCREEN_NONE;

    // Reset through the screen's own link.
    w.tree->OnMenuCommand(32967, screen);
    ASSERT_TRUE(own.waitForBlocks(1));
    QTRY_COMPARE(own.resets(), 1);
    EXPECT_EQ(other.resets(), 0);

    EXPECT_EQ(screen->Global.TargetScreen, TARGET_SCREEN_NONE);

    // Switch on through the other screen, from its entry of the submenu; the
    // screen's own setting (send to every controller) comes back afterwards.
    w.host.show();
    QMenu* menu = w.rightClick(screen);
    ASSERT_NE(menu, nullptr);
    // The fourth entry of the screen's menu holds a submenu whose last entry is the other screen,
    // Relay.
    QMenu* on = menu->actions().at(3)->menu();
    ASSERT_NE(on, nullptr);
    ASSERT_EQ(on->actions().last()->text(), QStringLiteral("Relay"));
    on->actions().last()->trigger();
    menu->close();
    // The controller may take the block a moment after the link is done with it.
    ASSERT_TRUE(other.waitForBlocks(1));
    QTRY_COMPARE(other.switchValue(), 1u);
    // Nothing answers a switch: a read over the screen's own link, answered
    // only once all sent there before it is in, shows that none came there.
    const auto ownGot = support::blocksSentBefore(w.core, CCore::GetOwnLink(screen), own);
    ASSERT_TRUE(ownGot.has_value());
    for (const sim::Block& b : *ownGot)
        EXPECT_NE(b.header.command, sorvane::link::TOS_SWITCH);
    EXPECT_EQ(own.switchValue(), 0u);
    EXPECT_EQ(screen->Global.TargetScreen, TARGET_SCREEN_NONE);
    // The reset and the switch each went through exactly one job.
    EXPECT_EQ(jobs, 2);
}
