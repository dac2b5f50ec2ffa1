// Screen groups: "groupinfo.ini" after every add, change and delete, and
// the group dialog driven through its widgets.
#include "app/dialogs/wizard/WizardTestUtil.h"

#include "app/controls/MessageBox.h"
#include "app/dialogs/groups/AddGroupDlg.h"
#include "app/dialogs/groups/GroupInfo.h"
#include "app/dialogs/groups/ScreenList.h"
#include "app/dialogs/groups/SettingBulkProgram.h"
#include "platform/ProfileIni.h"
#include "support/ModalRunner.h"
#include "support/SeamScope.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

using namespace dialogs;

namespace {

// Holds a temporary directory, the group file path inside it, a GroupInfoFile on that path, and
// four screen names s0 to s3 passed as the open screens. dir, path and file are built in
// declaration order, each from the one before. bytes() reads the file raw, so the tests compare
// the exact text, including CRLF line ends.
struct GroupFixture {
    QTemporaryDir dir;
    QString path = dir.filePath("groupinfo.ini");
    GroupInfoFile file{path};
    QStringList names{"s0", "s1", "s2", "s3"};
    QByteArray bytes() const { return wiztest::fileBytes(path); }
};

} // namespace

TEST(GroupInfo, AddWritesTheFirstGroupWithItsMembers)
{
    GroupFixture f;
    // No file exists yet, and count(-1) gives -1.
    EXPECT_EQ(f.file.count(-1), -1);
    // add writes the header with num=1 and a [Group1] section. The section's name key carries the
    // group number, and there is one id/name pair per ticked position, numbered from 1. Positions
    // 0 and 2 become id1=0/name1=s0 and id2=2/name2=s2.
    EXPECT_EQ(f.file.add("Hall", {0, 2}, f.names), GroupInfoFile::Ok);
    EXPECT_EQ(f.bytes(), QByteArray("[GroupInfo]\r\nnum=1\r\n[Group1]\r\nGroupName1=Hall\r\n"
                                    "id1=0\r\nname1=s0\r\nid2=2\r\nname2=s2\r\n"));
    EXPECT_EQ(f.file.groups(), (QList<GroupInfoFile::Group>{{1, "Hall"}}));
    // members(group, screenCount) reads the positions back. With four screens, both 0 and 2 come
    // back.
    EXPECT_EQ(f.file.members(1, 4), (QList<int>{0, 2}));
    // Positions past the screens open now are ignored.
    EXPECT_EQ(f.file.members(1, 2), (QList<int>{0}));
}

// Each refusal returns its own code and leaves the file byte-identical to the two groups written
// before.
TEST(GroupInfo, RefusalsChangeNothing)
{
    GroupFixture f;
    ASSERT_EQ(f.file.add("Hall", {1}, f.names), GroupInfoFile::Ok);
    ASSERT_EQ(f.file.add("Door", {2}, f.names), GroupInfoFile::Ok);
    const QByteArray before = f.bytes();
    EXPECT_EQ(f.file.add("", {1}, f.names), GroupInfoFile::EmptyName);
    EXPECT_EQ(f.file.add("Gate", {}, f.names), GroupInfoFile::NoScreen);
    EXPECT_EQ(f.file.add("Hall", {2}, f.names), GroupInfoFile::NameTaken);
    // A name holding a line break is refused with the same code as an empty name.
    EXPECT_EQ(f.file.add("two\nlines", {2}, f.names), GroupInfoFile::EmptyName);
    EXPECT_EQ(f.file.change(1, "", {1}, f.names), GroupInfoFile::EmptyName);
    EXPECT_EQ(f.file.change(1, "x", {}, f.names), GroupInfoFile::NoScreen);
    // Change refuses another group's name as Add does.
    EXPECT_EQ(f.file.change(2, "Hall", {2}, f.names), GroupInfoFile::NameTaken);
    // Group numbers count from 1, so 3 in change and 0 and 3 in remove fall outside the two
    // groups.
    EXPECT_EQ(f.file.change(3, "Gate", {2}, f.names), GroupInfoFile::NoSelection);
    EXPECT_EQ(f.file.remove(0), GroupInfoFile::NoSelection);
    EXPECT_EQ(f.file.remove(3), GroupInfoFile::NoSelection);
    EXPECT_EQ(f.bytes(), before);
}

// change rewrites the name and replaces the four pairs id1 to id4 with exactly id1=1 and id2=3.
// Keys 3 and 4 of the old group must not survive under the new ones.
TEST(GroupInfo, ChangeKeepsExactlyTheTickedMembersEvenPastTheScreenCount)
{
    GroupFixture f;
    ASSERT_EQ(f.file.add("Hall", {0, 1, 2, 3}, f.names), GroupInfoFile::Ok);
    // Only two screens are open now: keys 3 and 4 must still go.
    EXPECT_EQ(f.file.change(1, "Lobby", {1, 3}, {"s0", "s1", "s2", "s3"}), GroupInfoFile::Ok);
    EXPECT_EQ(f.bytes(), QByteArray("[GroupInfo]\r\nnum=1\r\n[Group1]\r\nGroupName1=Lobby\r\n"
                                    "id1=1\r\nname1=s1\r\nid2=3\r\nname2=s3\r\n"));
    // A group file written elsewhere with more members than screens.
    platform::ProfileFile extra;
    extra.load(f.path);
    extra.setValue("Group1", "id9", "7");
    extra.setValue("Group1", "name9", "far");
    ASSERT_TRUE(extra.save(f.path));
    // Changing to position 0 with two names leaves one pair. The stray id9/name9 goes too, so
    // change removes every old member key, not just those up to the new count.
    EXPECT_EQ(f.file.change(1, "Lobby", {0}, {"s0", "s1"}), GroupInfoFile::Ok);
    EXPECT_EQ(f.bytes(), QByteArray("[GroupInfo]\r\nnum=1\r\n[Group1]\r\nGroupName1=Lobby\r\n"
                                    "id1=0\r\nname1=s0\r\n"));
}

// Deleting group 1 of A, B and C renumbers the rest. B moves to [Group1] with GroupName1, C moves
// to [Group2] with GroupName2, num falls to 2, and every id/name key moves with its group. A
// second delete leaves C alone as Group1 with num=1.
TEST(GroupInfo, DeleteMovesLaterGroupsDownWithAllTheirKeys)
{
    GroupFixture f;
    ASSERT_EQ(f.file.add("A", {0}, f.names), GroupInfoFile::Ok);
    ASSERT_EQ(f.file.add("B", {1, 3}, f.names), GroupInfoFile::Ok);
    ASSERT_EQ(f.file.add("C", {2}, f.names), GroupInfoFile::Ok);
    EXPECT_EQ(f.file.remove(1), GroupInfoFile::Ok);
    EXPECT_EQ(f.bytes(), QByteArray("[GroupInfo]\r\nnum=2\r\n"
                                    "[Group1]\r\nGroupName1=B\r\nid1=1\r\nname1=s1\r\nid2=3\r\nname2=s3\r\n"
                                    "[Group2]\r\nGroupName2=C\r\nid1=2\r\nname1=s2\r\n"));
    // Members recorded past the screens open now move too.
    EXPECT_EQ(f.file.remove(1), GroupInfoFile::Ok);
    EXPECT_EQ(f.bytes(), QByteArray("[GroupInfo]\r\nnum=1\r\n[Group1]\r\nGroupName1=C\r\nid1=2\r\nname1=s2\r\n"));
    EXPECT_EQ(f.file.groups(), (QList<GroupInfoFile::Group>{{1, "C"}}));
}

// An older file may hold two groups of one name: each keeps its own members.
TEST(GroupInfo, EachGroupTicksItsOwnSectionsMembers)
{
    // Group 2 is renamed to "A" by editing the file, so two groups share a name. groups() lists
    // both by number, and members() looks up the numbered section, not the name: group 1 gives
    // {0}, group 2 gives {3}, and group 3, past the count, gives nothing.
    GroupFixture f;
    ASSERT_EQ(f.file.add("A", {0}, f.names), GroupInfoFile::Ok);
    ASSERT_EQ(f.file.add("B", {3}, f.names), GroupInfoFile::Ok);
    platform::ProfileFile older;
    older.load(f.path);
    older.setValue("Group2", "GroupName2", "A");
    ASSERT_TRUE(older.save(f.path));
    EXPECT_EQ(f.file.groups(), (QList<GroupInfoFile::Group>{{1, "A"}, {2, "A"}}));
    EXPECT_EQ(f.file.members(1, 4), QList<int>{0});
    EXPECT_EQ(f.file.members(2, 4), QList<int>{3});
    EXPECT_TRUE(f.file.members(3, 4).isEmpty());
}

// A screen's row reads name, width, height, a link-kind label from the language pack, and a detail
// column. Serial shows the baud rate followed by ",n,8,1". Ethernet shows a mac string. After
// bindTcp, the row shows the TCP label with IP and port 5005.
TEST(GroupInfo, RowTextsByLinkKind)
{
    devicetest::PackScope packs;
    ASSERT_TRUE(devicetest::loadPack("UI_EN.rcc"));
    CCore core;
    tagItemData* s = wiztest::addScreen(core, u"Gate", 128, 48);
    s->Global.CommType = COMM_SERIAL;
    s->Global.BaudRate = 57600;
    EXPECT_EQ(ScreenRowTexts(s),
              (QStringList{"Gate", "128", "48", platform::langString(48258), "57600,n,8,1"}));
    s->Global.CommType = COMM_ETHERNET;
    EXPECT_EQ(ScreenRowTexts(s).mid(3), (QStringList{platform::langString(48280), "mac:ff-ff-ff-ff-ff-ff"}));
    devicetest::bindTcp(s, 5005);
    EXPECT_EQ(ScreenRowTexts(s).mid(3), (QStringList{platform::langString(48271), "IP:127.0.0.1, 5005"}));
}

// For each pack, starting from no file, the dialog's widgets take the group through these steps.
// Add is refused without ticks, and with rows 0 and 2 ticked it writes the group. The same name is
// refused. Clicking the group loads its name and ticks. Change writes s1 alone as South. Delete
// asks first, removes the group on Yes, and clears the name and ticks. Delete with nothing
// selected is refused, and Close accepts the dialog.
TEST(AddGroupDlg, AddChangeAndDeleteThroughTheWidgets)
{
    devicetest::PackScope packs;
    support::SeamScope seams;
    QTemporaryDir dir;
    const QString path = dir.filePath("groupinfo.ini");
    CCore core;
    for (const char16_t* n : {u"s0", u"s1", u"s2"})
        wiztest::addScreen(core, n);
    for (const char* pack : devicetest::kPacks) {
        // Each pack starts from no file rather than from the previous pack's groups.
        QFile::remove(path);
        ASSERT_TRUE(devicetest::loadPack(pack));
        CAddGroupDlg dlg(core, nullptr, path);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        auto* screens = dlg.screenList();
        auto* groups = dlg.groupList();
        auto* name = support::findByControlId<QLineEdit>(&dlg, CAddGroupDlg::IDC_NAME);
        auto* add = support::findByControlId<QPushButton>(&dlg, CAddGroupDlg::IDC_ADD);
        ASSERT_EQ(screens->topLevelItemCount(), 3);
        // Column 0 carries the check box and column 1 the screen's name.
        EXPECT_EQ(screens->topLevelItem(1)->text(1), "s1");

        // No ticks: refused with its message.
        QTest::keyClicks(name, "North");
        seams.nextAnswer(QMessageBox::Ok);
        QTest::mouseClick(add, Qt::LeftButton);
        EXPECT_EQ(controls::MessageBox::lastText(), platform::langString(63016));
        EXPECT_EQ(groups->topLevelItemCount(), 0);

        screens->topLevelItem(0)->setCheckState(0, Qt::Checked);
        screens->topLevelItem(2)->setCheckState(0, Qt::Checked);
        QTest::mouseClick(add, Qt::LeftButton);
        ASSERT_EQ(groups->topLevelItemCount(), 1);
        EXPECT_EQ(wiztest::fileBytes(path).toStdString(), std::string("[GroupInfo]\r\nnum=1\r\n[Group1]\r\nGroupName1=North\r\n"
                                                       "id1=0\r\nname1=s0\r\nid2=2\r\nname2=s2\r\n"));
        // The same name again is refused.
        seams.nextAnswer(QMessageBox::Ok);
        QTest::mouseClick(add, Qt::LeftButton);
        EXPECT_EQ(controls::MessageBox::lastText(), platform::langString(63017));

        // Clicking the group ticks its members; change it to s1 alone.
        SetAllTicked(screens, false);
        name->clear();
        const QRect r = groups->visualItemRect(groups->topLevelItem(0));
        // The click lands at the row's visual centre in the viewport, as a user's would, so the
        // selection handler runs.
        QTest::mouseClick(groups->viewport(), Qt::LeftButton, {}, r.center());
        EXPECT_EQ(name->text(), "North");
        EXPECT_EQ(TickedRows(screens), (QList<int>{0, 2}));
        devicetest::saveShot(dlg, "groups_" + devicetest::packTag(pack));
        SetAllTicked(screens, false);
        screens->topLevelItem(1)->setCheckState(0, Qt::Checked);
        name->setText("South");
        QTest::mouseClick(support::findByControlId<QPushButton>(&dlg, CAddGroupDlg::IDC_CHANGE), Qt::LeftButton);
        EXPECT_EQ(groups->topLevelItem(0)->text(0), "South");
        EXPECT_EQ(wiztest::fileBytes(path), QByteArray("[GroupInfo]\r\nnum=1\r\n[Group1]\r\nGroupName1=South\r\n"
                                                       "id1=1\r\nname1=s1\r\n"));

        // Delete asks first; No keeps the group.
        auto* del = support::findByControlId<QPushButton>(&dlg, CAddGroupDlg::IDC_DELETE);
        seams.nextAnswer(QMessageBox::No);
        QTest::mouseClick(del, Qt::LeftButton);
        EXPECT_EQ(controls::MessageBox::lastText(), platform::langString(63024).arg("South"));
        EXPECT_EQ(groups->topLevelItemCount(), 1);
        seams.nextAnswer(QMessageBox::Yes);
        QTest::mouseClick(del, Qt::LeftButton);
        EXPECT_EQ(groups->topLevelItemCount(), 0);
        EXPECT_TRUE(name->text().isEmpty());
        EXPECT_TRUE(TickedRows(screens).isEmpty());
        // With the last group gone, the file keeps its header with num=0.
        EXPECT_EQ(wiztest::fileBytes(path), QByteArray("[GroupInfo]\r\nnum=0\r\n"));
        // Nothing selected now: delete says so.
        seams.nextAnswer(QMessageBox::Ok);
        QTest::mouseClick(support::findByControlId<QPushButton>(&dlg, CAddGroupDlg::IDC_DELETE), Qt::LeftButton);
        EXPECT_EQ(controls::MessageBox::lastText(), platform::langString(63018));

        QTest::mouseClick(support::findByControlId<QPushButton>(&dlg, CAddGroupDlg::IDC_CLOSE), Qt::LeftButton);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
}

// A section past "num" left by an older file: a group added through the
// dialog holds only the screen ticked, in the file and in the bulk dialog.
TEST(AddGroupDlg, ANewGroupTakesNothingFromASectionLeftOver)
{
    // The file claims num=1 but leaves a [Group2] with three members. Adding NEW through the
    // dialog takes slot 2 and writes only the member ticked, so no leftover id2/id3 keys remain.
    // The bulk dialog then lists both groups, and NEW ticks row 0 alone.
    devicetest::PackScope packs;
    support::SeamScope seams;
    ASSERT_TRUE(devicetest::loadPack("UI_EN.rcc"));
    QTemporaryDir dir;
    const QString path = dir.filePath("groupinfo.ini");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[GroupInfo]\r\nnum=1\r\n[Group1]\r\nGroupName1=Front\r\nid1=0\r\nname1=A\r\n"
                "[Group2]\r\nGroupName2=Old\r\nid1=0\r\nname1=A\r\nid2=1\r\nname2=B\r\nid3=2\r\nname3=C\r\n");
    }
    CCore core;
    for (const char16_t* n : {u"A", u"B", u"C"})
        wiztest::addScreen(core, n);
    {
        CAddGroupDlg dlg(core, nullptr, path);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        // Only one row: the section past num is not listed as a group.
        EXPECT_EQ(dlg.groupList()->topLevelItemCount(), 1);
        auto* name = support::findByControlId<QLineEdit>(&dlg, CAddGroupDlg::IDC_NAME);
        QTest::keyClicks(name, "NEW");
        // Screen A ticked with the space bar, as from the keyboard.
        QTreeWidget* screens = dlg.screenList();
        screens->setFocus();
        screens->setCurrentItem(screens->topLevelItem(0));
        // Space toggles the current item's tick, as a key press would.
        QTest::keyClick(screens, Qt::Key_Space);
        ASSERT_EQ(TickedRows(screens), QList<int>{0});
        QTest::mouseClick(support::findByControlId<QPushButton>(&dlg, CAddGroupDlg::IDC_ADD), Qt::LeftButton);
        EXPECT_EQ(dlg.groupList()->topLevelItemCount(), 2);
    }
    EXPECT_EQ(wiztest::fileBytes(path).toStdString(),
              std::string("[GroupInfo]\r\nnum=2\r\n[Group1]\r\nGroupName1=Front\r\nid1=0\r\nname1=A\r\n"
                          "[Group2]\r\nGroupName2=NEW\r\nid1=0\r\nname1=A\r\n"));
    CSettingBulkProgram bulk(core, nullptr, path, [](QWidget*, const spine::TaskRequest&) { return BulkOutcome::Sent; });
    bulk.show();
    auto* group = support::findByControlId<QComboBox>(&bulk, CSettingBulkProgram::IDC_GROUP);
    ASSERT_EQ(group->count(), 2);
    group->setFocus();
    QTest::keyClick(group, Qt::Key_Down);   // from no group, or the first
    QTest::keyClick(group, Qt::Key_Down);
    ASSERT_EQ(group->currentText(), "NEW");
    EXPECT_EQ(TickedRows(bulk.targetList()), QList<int>{0});
}

// A section inside the count without a name is named as damage and shifts no
// group: each row keeps its own section through Add, Delete and Change, in
// the file and in the bulk dialog's ticks.
TEST(AddGroupDlg, ANamelessSectionIsNamedAndEachRowKeepsItsOwnSection)
{
    // num=3, but [Group2] has no name. A box naming the path and "Group2" appears as the dialog
    // opens, and only G1 and G3 are listed. Each row keeps its own section number: a new group
    // goes to [Group4], and changing G3 touches only [Group3].
    devicetest::PackScope packs;
    support::SeamScope seams;
    QTemporaryDir dir;
    const QString path = dir.filePath("groupinfo.ini");
    const QByteArray older = "[GroupInfo]\r\nnum=3\r\n[Group1]\r\nGroupName1=G1\r\nid1=0\r\nname1=A\r\n"
                             "[Group2]\r\nid1=1\r\nname1=B\r\n"
                             "[Group3]\r\nGroupName3=G3\r\nid1=2\r\nname1=C\r\n";
    CCore core;
    for (const char16_t* n : {u"A", u"B", u"C", u"D"})
        wiztest::addScreen(core, n);
    for (const char* pack : devicetest::kPacks) {
        ASSERT_TRUE(devicetest::loadPack(pack));
        {
            QFile f(path);
            // The file is truncated and rewritten, so each pack begins from the original bytes
            // after the previous pass changed [Group3].
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(older);
        }
        CAddGroupDlg dlg(core, nullptr, path);
        QString told;
        support::ModalRunner damage([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            told = box->text();
            devicetest::saveShot(*box, "groups_nameless_" + devicetest::packTag(pack));
            QTest::keyClick(box, Qt::Key_Return);
        });
        dlg.show();
        QTRY_VERIFY_WITH_TIMEOUT(damage.answered(), 30000);
        EXPECT_TRUE(told.contains(path)) << told.toStdString();
        EXPECT_TRUE(told.contains("Group2")) << told.toStdString();
        QTreeWidget* groups = dlg.groupList();
        QTreeWidget* screens = dlg.screenList();
        auto* name = support::findByControlId<QLineEdit>(&dlg, CAddGroupDlg::IDC_NAME);
        const auto button = [&](int id) { return support::findByControlId<QPushButton>(&dlg, id); };
        const auto clickRow = [&](int row) {
            QTest::mouseClick(groups->viewport(), Qt::LeftButton, {},
                              groups->visualItemRect(groups->topLevelItem(row)).center());
        };
        // A screen's tick turned with the space bar.
        const auto toggle = [&](int row) {
            screens->setFocus();
            screens->setCurrentItem(screens->topLevelItem(row));
            QTest::keyClick(screens, Qt::Key_Space);
        };
        ASSERT_EQ(groups->topLevelItemCount(), 2);
        EXPECT_EQ(groups->topLevelItem(1)->text(0), "G3");
        clickRow(1);
        EXPECT_EQ(TickedRows(screens), QList<int>{2});

        // Added as [Group4], deleted as [Group4]: the file is as it was.
        name->clear();
        QTest::keyClicks(name, "NEW");
        // Clicking G3 left C ticked. Toggling rows 2 and 3 unticks C and ticks D, leaving only row
        // 3.
        toggle(2);
        toggle(3);
        ASSERT_EQ(TickedRows(screens), QList<int>{3});
        QTest::mouseClick(button(CAddGroupDlg::IDC_ADD), Qt::LeftButton);
        ASSERT_EQ(groups->topLevelItemCount(), 3);
        // num rises from 3 to 4, and the group goes into a new [Group4] rather than into the
        // nameless [Group2].
        EXPECT_EQ(wiztest::fileBytes(path), QByteArray(older).replace("num=3", "num=4") +
                                                 "[Group4]\r\nGroupName4=NEW\r\nid1=3\r\nname1=D\r\n");
        clickRow(2);
        seams.nextAnswer(QMessageBox::Yes);
        QTest::mouseClick(button(CAddGroupDlg::IDC_DELETE), Qt::LeftButton);
        // Deleting row 2 removes [Group4] and sets num back to 3, giving the original bytes
        // exactly.
        EXPECT_EQ(wiztest::fileBytes(path), older);
        // The list, the name and the ticks agree: no group is chosen.
        ASSERT_EQ(groups->topLevelItemCount(), 2);
        EXPECT_TRUE(groups->selectedItems().isEmpty());
        EXPECT_TRUE(name->text().isEmpty());
        EXPECT_TRUE(TickedRows(screens).isEmpty());
        devicetest::saveShot(dlg, "groups_after_delete_" + devicetest::packTag(pack));

        // G3 cannot take G1's name; changed, it keeps its own section.
        clickRow(1);
        // The whole name is selected so the typed text replaces it.
        name->selectAll();
        QTest::keyClicks(name, "G1");
        seams.nextAnswer(QMessageBox::Ok);
        QTest::mouseClick(button(CAddGroupDlg::IDC_CHANGE), Qt::LeftButton);
        EXPECT_EQ(controls::MessageBox::lastText(), platform::langString(63017));
        EXPECT_EQ(wiztest::fileBytes(path), older);
        name->selectAll();
        QTest::keyClicks(name, "G3");
        // G3 already ticks row 2, so toggling D adds id2=3/name2=D.
        toggle(3);
        QTest::mouseClick(button(CAddGroupDlg::IDC_CHANGE), Qt::LeftButton);
        // Everything before [Group3] stays as it was, and only G3's section gains D.
        const QByteArray changed = older.sliced(0, older.indexOf("[Group3]")) +
                                   "[Group3]\r\nGroupName3=G3\r\nid1=2\r\nname1=C\r\nid2=3\r\nname2=D\r\n";
        EXPECT_EQ(wiztest::fileBytes(path), changed);
        QTest::mouseClick(button(CAddGroupDlg::IDC_CLOSE), Qt::LeftButton);

        // The bulk dialog ticks each group's own members, and "All screens"
        // no longer claims all.
        seams.nextAnswer(QMessageBox::Ok);
        CSettingBulkProgram bulk(core, nullptr, path,
                                 [](QWidget*, const spine::TaskRequest&) { return BulkOutcome::Sent; });
        bulk.show();
        QTRY_VERIFY_WITH_TIMEOUT(controls::MessageBox::lastText().contains("Group2"), 30000);
        auto* group = support::findByControlId<QComboBox>(&bulk, CSettingBulkProgram::IDC_GROUP);
        auto* all = support::findByControlId<QCheckBox>(&bulk, CSettingBulkProgram::IDC_ALL);
        ASSERT_EQ(group->count(), 2);
        // Before any group is picked, every row is ticked and the tick-all box is checked.
        ASSERT_TRUE(all->isChecked());
        group->setFocus();
        // The combo may start with no group or on G1, so one or two Down presses reach G3.
        QTest::keyClick(group, Qt::Key_Down);
        if (group->currentText() != "G3")
            QTest::keyClick(group, Qt::Key_Down);
        ASSERT_EQ(group->currentText(), "G3");
        EXPECT_EQ(TickedRows(bulk.targetList()), (QList<int>{2, 3}));
        // G3's rows {2, 3} leave out rows 0 and 1, so the tick-all box clears.
        EXPECT_FALSE(all->isChecked());
        // Up reaches G1, whose only member is row 0.
        QTest::keyClick(group, Qt::Key_Up);
        EXPECT_EQ(TickedRows(bulk.targetList()), QList<int>{0});
    }
}
