// Bulk sending: the walk in both modes, the link each transfer is lent with
// no screen written, and two simulated controllers reached through the real
// task dialog.
#include "app/dialogs/wizard/WizardTestUtil.h"

#include "app/dialogs/groups/BulkSend.h"
#include "app/dialogs/groups/GroupInfo.h"
#include "app/dialogs/groups/ScreenList.h"
#include "app/dialogs/groups/SettingBulkProgram.h"
#include "platform/Clock.h"
#include "app/dialogs/groups/AddGroupDlg.h"
#include "support/ModalRunner.h"
#include "support/SeamScope.h"
#include "support/TaskRunners.h"
#include "support/SimController.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

using namespace dialogs;

namespace {

// One record per transfer in the mode-one test. The link's mode, address and host port, and the
// screen's name, are copied at the moment of the call, so the later checks see what each send
// carried and not what the screen holds once the run is over.
struct Seen {
    tagItemData* screen;
    std::uint32_t comm;
    std::uint8_t id;
    std::uint16_t port;
    QString name;
};

// Gives a screen a TCP link bound to the given port and sets its ID. Its IPv4 address ends in that
// same id, so id 7 gives 10.0.0.7. It also turns the DHCP flag on and writes the device name
// "dev". Every screen set up this way differs from the others only by id and port, which is what
// the checks read back.
void fillLink(tagItemData* s, std::uint8_t id, std::uint16_t port)
{
    devicetest::bindTcp(s, port);
    s->Global.ID = id;
    s->Global.IpAddr = Ipv4(10, 0, 0, id);
    s->Global.DhcpFlag = 1;
    devicetest::setText(s->Global.DeviceName, sizeof s->Global.DeviceName, "dev");
}

} // namespace

// Mode 0 walks the ticked rows in the order given and hands each screen to the transfer callback.
// Ticks {0, 2, 3} over a, b, c, d must therefore reach the callback as a, c, d, with b skipped.
TEST(BulkSend, ModeZeroSendsEveryTickedScreenInOrder)
{
    CCore core;
    QList<tagItemData*> screens;
    for (const char16_t* n : {u"a", u"b", u"c", u"d"})
        screens.append(wiztest::addScreen(core, n));
    QList<tagItemData*> sent;
    // A callback that reports every request as Sent and does nothing, for the runs where only the
    // result flags are checked.
    const auto none = [](const spine::TaskRequest&) { return BulkOutcome::Sent; };
    // After the tick list come the mode (0) and the source index (1). The lambda appends each
    // request's screen, so the list keeps the call order.
    const BulkResult r = RunBulkSend(core, screens, {0, 2, 3}, 0, 1, [&](const spine::TaskRequest& send) {
        sent.append(send.screen);
        return BulkOutcome::Sent;
    });
    EXPECT_TRUE(r.sent);
    EXPECT_EQ(sent, (QList<tagItemData*>{screens[0], screens[2], screens[3]}));
    // An empty tick list sends nothing. With mode 1 and source index -1 there is no source, so the
    // run reports noSource instead of walking the ticks.
    EXPECT_FALSE(RunBulkSend(core, screens, {}, 0, -1, none).sent);
    EXPECT_TRUE(RunBulkSend(core, screens, {0}, 1, -1, none).noSource);
}

// Mode 1 sends the source screen once for each ticked row, over the link that row resolves to. The
// callback checks, during every send, that the source's Global block is byte-for-byte as before
// the run, so the lent link never lands in the screen's own settings.
TEST(BulkSend, ModeOneLendsTheSourceEachLinkAndWritesNoScreen)
{
    CCore core;
    // Four screens: s is the source, c1 is on the network, c2 is serial, and odd is 64 by 48, a
    // size different from the others.
    tagItemData* s = wiztest::addScreen(core, u"source");
    tagItemData* c1 = wiztest::addScreen(core, u"first");
    tagItemData* c2 = wiztest::addScreen(core, u"serial");
    tagItemData* odd = wiztest::addScreen(core, u"tall", 64, 48);
    fillLink(s, 1, 4001);
    fillLink(c1, 7, 4007);
    c1->Global.TargetScreen = s;   // sends through the source: the source then takes c1's own link
    c2->Global.CommType = COMM_SERIAL;
    c2->Global.ID = 9;
    c2->Global.BaudRate = 115200;
    c2->Global.SerialPort = 3;
    // The source itself sends through c2. When the source is ticked, its own transfer therefore
    // uses c2's serial link, address 9.
    s->Global.TargetScreen = c2;
    // This byte image is taken after all the setup above. Every check below, inside the callback
    // and after the run, compares the source against it.
    const std::vector<std::uint8_t> before = devicetest::image(s->Global);
    const QList<tagItemData*> screens{s, c1, c2, odd};

    QList<Seen> seen;
    const auto record = [&](const spine::TaskRequest& send) {
        tagItemData* x = send.screen;
        // The mode, address and host port recorded are those of the link lent with the request,
        // not those stored on the screen.
        const LinkSettings& link = *send.link();
        seen.append({x, link.Mode, link.Address, link.HostPort, ScreenName(x)});
        // This check runs in the middle of the transfer, so even a link written briefly and
        // restored afterwards would fail it.
        EXPECT_EQ(devicetest::image(x->Global), before);
        return BulkOutcome::Sent;
    };
    // Ticks 0, 1, 2 in mode 1 with source 0 give three sends of s. Tick 0 is s itself, through c2:
    // serial, id 9. Tick 1 is c1, which sends through s, so it gets c1's own link: network, id 7,
    // port 4007. Tick 2 is c2: serial, id 9.
    BulkResult r = RunBulkSend(core, screens, {0, 1, 2}, 1, 0, record);
    EXPECT_TRUE(r.sent);
    EXPECT_EQ(r.mismatch, nullptr);
    ASSERT_EQ(seen.size(), 3);
    // The source ticked itself: its own send, through c2.
    EXPECT_EQ(seen[0].comm, std::uint32_t(COMM_SERIAL));
    EXPECT_EQ(seen[0].id, 9);
    EXPECT_EQ(seen[1].screen, s);
    EXPECT_EQ(seen[1].comm, std::uint32_t(COMM_NETWORK));
    EXPECT_EQ(seen[1].id, 7);
    EXPECT_EQ(seen[1].port, 4007);
    EXPECT_EQ(seen[1].name, "source");
    EXPECT_EQ(seen[2].comm, std::uint32_t(COMM_SERIAL));
    EXPECT_EQ(seen[2].id, 9);
    EXPECT_EQ(devicetest::image(s->Global), before);
    // The source's own target stays c2 after three sends lent other links.
    EXPECT_EQ(s->Global.TargetScreen, c2);

    // Another size stops the run after the ones before it.
    seen.clear();
    // c1 is appended again at index 4, so the ticks are c1, odd, c1. c1 is sent (id 7). odd's size
    // stops the run there and is reported as the mismatch, so the second c1 is never sent and seen
    // holds one entry.
    r = RunBulkSend(core, screens + QList<tagItemData*>{c1}, {1, 3, 4}, 1, 0, record);
    EXPECT_EQ(r.mismatch, odd);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].id, 7);
    EXPECT_EQ(devicetest::image(s->Global), before);
    EXPECT_EQ(ScreenName(s), "source");
}

namespace {

// Two simulated controllers, each behind its own TCP peer, and a core with the screens alpha (id
// 1, one section) and beta (id 2, two sections), each linked to its peer's port. The peers take
// their controllers by reference and make binds their ports, so the declaration order ensures the
// controllers and peers exist before the constructor runs. The constructor installs the scaled
// clock as the platform clock and the destructor removes it.
struct TwoControllers {
    platform::ScaledClock clock{5};   // an answer still has a second
    sim::SimController ctrlA, ctrlB;
    sim::TcpPeer peerA{ctrlA}, peerB{ctrlB};
    CCore core;
    tagItemData* a;
    tagItemData* b;

    TwoControllers()
    {
        platform::setClock(&clock);
        // ctrlB answers at address 2, the id that beta's link is given below.
        ctrlB.setAddress(2);
        a = make(u"alpha", 1, peerA.port(), 1);
        b = make(u"beta", 2, peerB.port(), 2);
    }
    ~TwoControllers() { platform::setClock(nullptr); }

    // Adds a screen with the given name, sets its Type and ScanMode, binds its link, then adds a
    // scene with `sections` text windows. Each window is 32 wide and placed side by side at x =
    // i*32 (0, then 32), and each holds a table. One section for alpha and two for beta make their
    // programs differ.
    tagItemData* make(const char16_t* name, std::uint8_t id, std::uint16_t port, int sections)
    {
        tagItemData* s = wiztest::addScreen(core, name);
        s->Global.Type = 17;
        s->Global.ScanMode = 4;
        fillLink(s, id, port);
        tagItemData* scene = core.AddItem(IT_SCENE, u"scene", s, nullptr);
        tagItemData* after = nullptr;
        for (int i = 0; i < sections; ++i) {
            // `after` starts null and then holds the previous section, so the sections keep their
            // creation order under the scene. The concurrency test relies on this when it reaches
            // beta's second section as FirstChild->NextSibling.
            tagItemData* section = core.AddItem(IT_WND_TEXT, u"section", scene, after);
            core.ChangeItemRect(section, i * 32, 0, 32, 32);
            core.AddItem(IT_GRID, u"table", section, nullptr);
            after = section;
        }
        return s;
    }
};

// The payload of every block a controller received, in order, so two runs can be compared by
// content.
QList<sim::Bytes> data(const sim::SimController& c)
{
    QList<sim::Bytes> out;
    for (const sim::Block& b : c.blocks())
        out.append(b.data);
    return out;
}

} // namespace

// Drives the real bulk dialog, with the task-dialog runner, against both controllers in turn. Mode
// 0 sends each screen its own program. Mode 1 with no source chosen is refused with a message.
// With the first source chosen, alpha's program reaches both controllers. With nothing ticked,
// Send is refused with another message.
TEST(SettingBulkProgram, BothModesReachTwoSimulatedControllers)
{
    devicetest::PackScope packs;
    ASSERT_TRUE(devicetest::loadPack("UI_EN.rcc"));
    support::SeamScope seams;
    QTemporaryDir dir;
    TwoControllers sim;
    const std::vector<std::uint8_t> beforeA = devicetest::image(sim.a->Global);

    CSettingBulkProgram dlg(sim.core, nullptr, dir.filePath("groupinfo.ini"), support::taskDialogRunner(sim.core));
    dlg.show();
    // Both rows start ticked, so Send in the default mode sends alpha and beta, each to its own
    // controller.
    ASSERT_EQ(TickedRows(dlg.targetList()), (QList<int>{0, 1}));
    QTest::mouseClick(support::findByControlId<QPushButton>(&dlg, CSettingBulkProgram::IDC_SEND), Qt::LeftButton);
    ASSERT_EQ(sim.ctrlA.blocks().size(), 4u);
    ASSERT_EQ(sim.ctrlB.blocks().size(), 4u);
    // Each controller's own program is kept so the mode-one run can be compared against it.
    const QList<sim::Bytes> ownA = data(sim.ctrlA), ownB = data(sim.ctrlB);
    EXPECT_NE(ownA, ownB);   // the two screens hold different programs
    sim.ctrlA.clearRecords();
    sim.ctrlB.clearRecords();

    // Mode 1 without a source says so.
    devicetest::click(support::findByControlId<QRadioButton>(&dlg, CSettingBulkProgram::IDC_MODE1));
    EXPECT_TRUE(dlg.sourceList()->isEnabled());
    // The next message box returns Ok at once, so the refusal closes without a user.
    seams.nextAnswer(QMessageBox::Ok);
    QTest::mouseClick(support::findByControlId<QPushButton>(&dlg, CSettingBulkProgram::IDC_SEND), Qt::LeftButton);
    EXPECT_EQ(controls::MessageBox::lastText(), platform::langString(63019));

    // Alpha's programs go to both controllers.
    devicetest::click(support::findByControlId<QRadioButton>(&dlg, CSettingBulkProgram::IDC_FIRST_SOURCE));
    QTest::mouseClick(support::findByControlId<QPushButton>(&dlg, CSettingBulkProgram::IDC_SEND), Qt::LeftButton);
    EXPECT_EQ(data(sim.ctrlA), ownA);
    // Beta's controller now holds exactly alpha's blocks, while alpha's settings image and name
    // show the lent link left no trace.
    EXPECT_EQ(data(sim.ctrlB), ownA);
    ASSERT_FALSE(sim.ctrlB.blocks().empty());
    EXPECT_EQ(devicetest::image(sim.a->Global), beforeA);
    EXPECT_EQ(ScreenName(sim.a), "alpha");
    devicetest::saveShot(dlg, "bulksend_en");

    // Nothing ticked.
    devicetest::click(support::findByControlId<QCheckBox>(&dlg, CSettingBulkProgram::IDC_ALL));
    EXPECT_TRUE(TickedRows(dlg.targetList()).isEmpty());
    seams.nextAnswer(QMessageBox::Ok);
    QTest::mouseClick(support::findByControlId<QPushButton>(&dlg, CSettingBulkProgram::IDC_SEND), Qt::LeftButton);
    EXPECT_EQ(controls::MessageBox::lastText(), platform::langString(63021));
}

// The next screen's copy is made while the one before is sent; a write to
// that screen meanwhile must not send what it was.
TEST(BulkSend, ACopyMadeAheadIsSentOnlyWhileItsScreenIsUnchanged)
{
    TwoControllers sim;
    // The runner is called with no parent. `alone` sends beta by itself over its own link and
    // returns what ctrlB received: the reference that the bulk run must match.
    const auto run = support::taskDialogRunner(sim.core);
    const auto alone = [&] {
        sim.ctrlB.clearRecords();
        EXPECT_EQ(run(nullptr, spine::TaskRequest::send(sim.b, sim.core.GetSendLink(sim.b))), BulkOutcome::Sent);
        return data(sim.ctrlB);
    };
    QList<bool> madeAhead;
    bool write = false;
    // Records whether each request arrived with a copy made ahead, then runs it. When `write` is
    // on, after alpha's send it narrows beta's second section from 32 to 16 wide. The change
    // therefore falls after beta's copy was made and before beta is sent.
    const auto transfer = [&](const spine::TaskRequest& send) {
        madeAhead.append(send.copy != nullptr);
        const BulkOutcome o = run(nullptr, send);
        if (write && send.screen == sim.a)
            sim.core.ChangeItemRect(sim.b->FirstChild->FirstChild->NextSibling, 32, 0, 16, 32);
        return o;
    };
    QList<QList<sim::Bytes>> sent;
    // Two runs of alpha then beta. madeAhead must read false then true, because beta's copy is
    // built while alpha is sent. In both runs ctrlB must receive what a fresh lone send of beta
    // gives at that moment. In the written run that is the narrowed program, so the two runs
    // differ, which shows the stale copy was not sent.
    for (const bool written : {false, true}) {
        SCOPED_TRACE(written ? "written" : "unchanged");
        write = written;
        madeAhead.clear();
        sim.ctrlB.clearRecords();
        EXPECT_EQ(RunBulkSend(sim.core, {sim.a, sim.b}, {0, 1}, 0, -1, transfer).sentTo.size(), 2);
        EXPECT_EQ(madeAhead, (QList<bool>{false, true}));
        const QList<sim::Bytes> bulk = data(sim.ctrlB);
        ASSERT_EQ(bulk.size(), 4);
        EXPECT_EQ(bulk, alone());
        sent.append(bulk);
    }
    EXPECT_NE(sent[0], sent[1]);
}

// Beta is made 64 tall so its size no longer matches alpha's. Mode 1 with alpha as the source
// sends to alpha's own controller (four blocks) and then stops at beta. The message shown starts
// with alpha's name, ctrlB receives nothing, and alpha's settings and name are unchanged.
TEST(SettingBulkProgram, ASizeMismatchStopsAndTheSourceStaysWhole)
{
    devicetest::PackScope packs;
    ASSERT_TRUE(devicetest::loadPack("UI_EN.rcc"));
    support::SeamScope seams;
    QTemporaryDir dir;
    TwoControllers sim;
    sim.b->Global.Height = 64;
    const std::vector<std::uint8_t> beforeA = devicetest::image(sim.a->Global);
    CSettingBulkProgram dlg(sim.core, nullptr, dir.filePath("groupinfo.ini"), support::taskDialogRunner(sim.core));
    dlg.show();
    devicetest::click(support::findByControlId<QRadioButton>(&dlg, CSettingBulkProgram::IDC_MODE1));
    devicetest::click(support::findByControlId<QRadioButton>(&dlg, CSettingBulkProgram::IDC_FIRST_SOURCE));
    seams.nextAnswer(QMessageBox::Ok);
    QTest::mouseClick(support::findByControlId<QPushButton>(&dlg, CSettingBulkProgram::IDC_SEND), Qt::LeftButton);
    EXPECT_EQ(controls::MessageBox::lastText(), "alpha" + platform::langString(63020));
    EXPECT_EQ(sim.ctrlA.blocks().size(), 4u);
    EXPECT_TRUE(sim.ctrlB.blocks().empty());
    EXPECT_EQ(devicetest::image(sim.a->Global), beforeA);
    EXPECT_EQ(ScreenName(sim.a), "alpha");
}

// A saved group "Ends" of rows 0 and 2 must tick exactly those rows in the bulk dialog, under each
// language pack. The tick-all box then ticks all three rows, and Send passes each of them to the
// callback. The expected total of 9 is three screens for each of three packs.
TEST(SettingBulkProgram, AGroupTicksItsRowsAndTheGroupDialogReloadsTheNames)
{
    devicetest::PackScope packs;
    QTemporaryDir dir;
    const QString path = dir.filePath("groupinfo.ini");
    CCore core;
    QList<tagItemData*> screens;
    for (const char16_t* n : {u"a", u"b", u"c"})
        screens.append(wiztest::addScreen(core, n));
    GroupInfoFile file(path);
    // The third argument is the names of the open screens, which are written beside each member's
    // position.
    ASSERT_EQ(file.add("Ends", {0, 2}, {"a", "b", "c"}), GroupInfoFile::Ok);
    int seenRuns = 0;
    for (const char* pack : devicetest::kPacks) {
        ASSERT_TRUE(devicetest::loadPack(pack));
        CSettingBulkProgram dlg(core, nullptr, path, [&](QWidget*, const spine::TaskRequest&) {
            ++seenRuns;
            return BulkOutcome::Sent;
        });
        dlg.show();
        auto* group = support::findByControlId<QComboBox>(&dlg, CSettingBulkProgram::IDC_GROUP);
        ASSERT_EQ(group->count(), 1);
        group->setCurrentIndex(0);
        // setCurrentIndex does not emit activated, which Qt sends only on a user's pick. The test
        // emits it so the dialog's handler runs.
        emit group->activated(0);
        EXPECT_EQ(TickedRows(dlg.targetList()), (QList<int>{0, 2}));
        devicetest::saveShot(dlg, "bulksend_" + devicetest::packTag(pack));
        // The group left one screen out, so the tick-all box is clear; it
        // overrides the group.
        auto* all = support::findByControlId<QCheckBox>(&dlg, CSettingBulkProgram::IDC_ALL);
        EXPECT_FALSE(all->isChecked());
        devicetest::click(all);
        EXPECT_EQ(TickedRows(dlg.targetList()), (QList<int>{0, 1, 2}));
        QTest::mouseClick(support::findByControlId<QPushButton>(&dlg, CSettingBulkProgram::IDC_SEND), Qt::LeftButton);
    }
    // One dialog per pack, each counted through the shared seenRuns.
    EXPECT_EQ(seenRuns, 9);
    // A second group added in the group dialog shows up after it closes.
    CSettingBulkProgram dlg(core, nullptr, path, [](QWidget*, const spine::TaskRequest&) { return BulkOutcome::Sent; });
    dlg.show();
    support::ModalRunner answer([&](QWidget* modal) {
        auto* groups = qobject_cast<QDialog*>(modal);
        ASSERT_NE(groups, nullptr);
        ASSERT_EQ(GroupInfoFile(path).add("Mid", {1}, {"a", "b", "c"}), GroupInfoFile::Ok);
        QTest::mouseClick(support::findByControlId<QPushButton>(groups, CAddGroupDlg::IDC_CLOSE), Qt::LeftButton);
    });
    QTest::mouseClick(support::findByControlId<QPushButton>(&dlg, CSettingBulkProgram::IDC_GROUPS), Qt::LeftButton);
    EXPECT_TRUE(answer.answered());
    EXPECT_EQ(support::findByControlId<QComboBox>(&dlg, CSettingBulkProgram::IDC_GROUP)->count(), 2);
}

// A group count no file can hold: the window opens at once, names the file
// as damaged, shows no group and leaves the file as it was.
TEST(SettingBulkProgram, AnImpossibleGroupCountIsNamedAndNotLoopedOver)
{
    devicetest::PackScope packs;
    QTemporaryDir dir;
    const QString path = dir.filePath("groupinfo.ini");
    // num claims 2147483647 groups while the file holds one section.
    const QByteArray damaged = "[GroupInfo]\r\nnum=2147483647\r\n[Group1]\r\nGroupName1=Ends\r\nid1=0\r\n";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(damaged);
    }
    CCore core;
    for (const char16_t* n : {u"a", u"b"})
        wiztest::addScreen(core, n);
    // For each pack, the damage box must appear within 30 seconds. Its text must name the file's
    // path and carry the message's second line. The combo must list no group, add and remove must
    // both report Damaged, and the file's bytes must stay as written.
    for (const char* pack : devicetest::kPacks) {
        ASSERT_TRUE(devicetest::loadPack(pack));
        QString told;
        CSettingBulkProgram dlg(core, nullptr, path, [](QWidget*, const spine::TaskRequest&) { return BulkOutcome::Sent; });
        support::ModalRunner answer([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            told = box->text();
            devicetest::saveShot(*box, "bulksend_damaged_groups_" + devicetest::packTag(pack));
            QTest::keyClick(box, Qt::Key_Return);
        });
        dlg.show();
        // A loop over the count would never come this far.
        QTRY_VERIFY_WITH_TIMEOUT(answer.answered(), 30000);
        EXPECT_TRUE(told.contains(path)) << told.toStdString();
        // section(u'\n', 1) keeps only the second line of the pack's message, so only that line is
        // required in the box.
        EXPECT_TRUE(told.contains(platform::langString(63022).section(u'\n', 1))) << told.toStdString();
        EXPECT_EQ(support::findByControlId<QComboBox>(&dlg, CSettingBulkProgram::IDC_GROUP)->count(), 0);
        // The group dialog refuses to change it.
        EXPECT_EQ(GroupInfoFile(path).add("New", {1}, {"a", "b"}), GroupInfoFile::Damaged);
        EXPECT_EQ(GroupInfoFile(path).remove(1), GroupInfoFile::Damaged);
        EXPECT_EQ(wiztest::fileBytes(path), damaged);
    }
}
