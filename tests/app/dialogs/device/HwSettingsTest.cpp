// The hardware settings: values to and from the screen block, the unit
// spins, version texts and task kinds, and the dialog against the simulated
// controller over TCP and a pseudo-terminal.
#include "DeviceTestUtil.h"

#include "app/spine/Messages.h"
#include "app/spine/NodeNotice.h"
#include "app/controls/ComboBoxes.h"
#include "app/dialogs/device/HwSettings.h"
#include "app/dialogs/task/TaskProgress.h"
#include "app/spine/WorkModeCaptions.h"
#include "app/dialogs/device/SettingHW.h"
#include "app/dialogs/device/UnitSpinEdit.h"
#include "core/link/Commands.h"
#include "app/controls/StaticLink.h"
#include "app/dialogs/task/TaskDlg.h"
#include "support/Heartbeat.h"
#include "support/MessageSpy.h"
#include "support/ModalRunner.h"
#include "support/NoticeSpy.h"
#include "support/Screenshots.h"
#include "support/SeamScope.h"
#include "support/SimController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <memory>
#include <optional>

using namespace sorvane::link;
using namespace sorvane::model;

using namespace dialogs;
using devicetest::kSuccessColour;
using devicetest::resultColour;
using devicetest::image;
using devicetest::RightsScope;

namespace {

// Starts each test from the bytes InitGlobalInfo writes, so a block has a known content before any
// field is set on it.
tagGlobalInfo newBlock()
{
    tagGlobalInfo g;
    InitGlobalInfo(g);
    return g;
}

// Every value here lies inside its control's range. Setting option 0 and option 2 gives OptionBits
// 0x05. weekDays 0x41 passes through to WeekSD as it is.
HwSettingsValues someValues()
{
    HwSettingsValues v;
    v.address = 9;
    v.width = 64;
    v.height = 32;
    v.type = 33;
    v.scan = 4;
    v.rowDecode = 2;
    v.refresh = 120;
    v.lum = 500;
    v.option[0] = v.option[2] = true;
    v.fastSerial = true;
    v.linkBit1 = true;
    v.autoSwitch = true;
    v.onHour = 7;
    v.onMinute = 5;
    v.offHour = 23;
    v.offMinute = 45;
    v.weekDays = 0x41;
    return v;
}

} // namespace

// expected is a copy of g taken before the store, so every byte StoreHwValues does not own must
// come out equal. OptionBits2 0xF3 is the kept 0xF0 with its two low bits set from fastSerial and
// linkBit1 on this serial link.
TEST(HwValues, StoredFieldByFieldWithOtherBytesKept)
{
    tagGlobalInfo g = newBlock();
    g.CommType = COMM_SERIAL;
    // The baud rate is set to 57600 so that, when the block is read back below, fastSerial comes
    // out true and the serial speed bit is stored again unchanged.
    g.BaudRate = 57600;   // the speed check follows the baud rate on load
    g.OptionBits2 = 0xF0;
    tagGlobalInfo expected = g;
    // The second argument bounds the scan: ScanMode 4 is kept under 16, and the next test shows 9
    // cut to 4 under 4.
    StoreHwValues(someValues(), 16, g);
    expected.ID = 9;
    expected.Width = 64;
    expected.Height = 32;
    expected.Type = 33;
    expected.ScanMode = 4;
    expected.RowDecode = 2;
    expected.ReFreq = 120;
    expected.Lum = 500;
    expected.OptionBits = 0x05;
    expected.OptionBits2 = 0xF3;
    expected.AutoS = 1;
    expected.HourSU = 7;
    expected.MinSU = 5;
    expected.HourSD = 23;
    expected.MinSD = 45;
    expected.WeekSD = 0x41;
    EXPECT_EQ(image(g), image(expected));

    // Read back and stored again: not a byte moves.
    const auto before = image(g);
    // Reading the block into values and storing them again reproduces it exactly. This holds only
    // because BaudRate 57600 makes HwValuesFromScreen report fastSerial, which stores bit 0x01
    // back.
    StoreHwValues(HwValuesFromScreen(g), 16, g);
    EXPECT_EQ(image(g), before);
}

// Each field is held to its range rather than cast. Address 300 becomes 254 and 0 becomes 1. Width
// is rounded up to a multiple of 8 within 8..4096, so 70 gives 72, 1 gives 8 and 100000 gives
// 4096. Height stays within 8..512. Refresh -3 becomes 0 and lum 5000 becomes 990.
TEST(HwValues, EveryNumberIsClampedToItsControlsRangeBeforeItIsStored)
{
    tagGlobalInfo g = newBlock();
    g.Type = 17;
    HwSettingsValues v = someValues();
    v.address = 300;      // a byte would wrap it to 44
    v.width = 100000;     // beyond the 16-bit field
    v.height = 5;
    // With type -1 the block keeps its Type of 17 rather than storing a code.
    v.type = -1;          // no row selected
    v.scan = 9;
    v.refresh = -3;
    v.lum = 5000;
    StoreHwValues(v, 4, g);
    EXPECT_EQ(g.ID, 254);
    EXPECT_EQ(g.Width, 4096);
    EXPECT_EQ(g.Height, 8);
    EXPECT_EQ(g.Type, 17);
    EXPECT_EQ(g.ScanMode, 4);
    EXPECT_EQ(g.ReFreq, 0);
    EXPECT_EQ(g.Lum, 990);
    v.address = 0;
    v.width = 1;
    v.height = 513;
    StoreHwValues(v, 4, g);
    EXPECT_EQ(g.ID, 1);
    EXPECT_EQ(g.Width, 8);
    EXPECT_EQ(g.Height, 512);
    v.width = 70;
    StoreHwValues(v, 4, g);
    EXPECT_EQ(g.Width, 72);
}

// Over the network the speed bit belongs to no one, so the preset 0x01 survives. On a serial link
// both false flags clear the two low bits. When read back, fastSerial comes from the baud rate:
// 9600 gives false and 57600 gives true.
TEST(HwValues, SerialSpeedBitIsTakenOnlyForSerialLinks)
{
    tagGlobalInfo g = newBlock();
    g.CommType = COMM_NETWORK;
    g.OptionBits2 = 0x01;
    HwSettingsValues v = someValues();
    v.fastSerial = false;
    v.linkBit1 = false;
    StoreHwValues(v, 16, g);
    EXPECT_EQ(g.OptionBits2, 0x01);
    g.CommType = COMM_SERIAL;
    StoreHwValues(v, 16, g);
    EXPECT_EQ(g.OptionBits2, 0x00);
    g.BaudRate = 9600;
    EXPECT_FALSE(HwValuesFromScreen(g).fastSerial);
    g.BaudRate = 57600;
    EXPECT_TRUE(HwValuesFromScreen(g).fastSerial);
}

// Only a new ID or a flip of OptionBits2 bit 0x01 calls for a reconnect. A new brightness or a
// flip of bit 0x02 does not.
TEST(HwValues, ReconnectOnlyForANewAddressOrSerialSpeed)
{
    tagGlobalInfo a = newBlock();
    tagGlobalInfo b = a;
    b.Lum = 3;
    b.OptionBits2 ^= 2;
    EXPECT_FALSE(HwNeedsReconnect(a, b));
    b.ID = static_cast<std::uint8_t>(a.ID + 1);
    EXPECT_TRUE(HwNeedsReconnect(a, b));
    b = a;
    b.OptionBits2 ^= 1;
    EXPECT_TRUE(HwNeedsReconnect(a, b));
}

TEST(HwVersion, StatusTextsByComparison)
{
    // PackScope clears the two strings set here, so that "older" and "newer" do not leak into
    // other tests.
    devicetest::PackScope packs;
    platform::setLangString(43000, "older");
    platform::setLangString(43001, "newer");
    // A first argument of 0xFFFFFFFF gives four empty texts and a hidden status.
    VersionTexts t = MakeVersionTexts(0xFFFFFFFF, 0x0E010100, 5, 0x01020304);
    EXPECT_TRUE(t.version.isEmpty() && t.hardwareId.isEmpty() && t.word.isEmpty() && t.status.isEmpty());
    EXPECT_FALSE(t.statusShown);
    // A version below the fourth argument is shown as eight lowercase hex digits, with "older" and
    // the fourth argument in angle brackets. A zero word gives an empty text.
    t = MakeVersionTexts(0x01000000, 0x0E010100, 0, 0x01020304);
    EXPECT_EQ(t.version, "01000000");
    EXPECT_EQ(t.hardwareId, "0e010100");
    EXPECT_TRUE(t.word.isEmpty());
    EXPECT_EQ(t.status, "older< 01020304 >");
    EXPECT_TRUE(t.statusShown);
    // An equal version hides the status. A nonzero word is padded to eight hex digits, so 0xAB
    // gives "000000ab".
    t = MakeVersionTexts(0x01020304, 0x0E010100, 0xAB, 0x01020304);
    EXPECT_EQ(t.word, "000000ab");
    EXPECT_FALSE(t.statusShown);
    EXPECT_TRUE(t.status.isEmpty());
    // Compared as unsigned, 0x80000000 is above 0x01020304 and reads "newer". Compared signed, it
    // would have been older.
    t = MakeVersionTexts(0x80000000, 1, 0, 0x01020304);   // compared unsigned
    EXPECT_EQ(t.status, "newer");
}

TEST(HwUpgrade, TaskKindAndPermission)
{
    // The kind depends on all three arguments together. For example, 0x0E060512 over serial gives
    // TASK_UPGRADE with 0x01030400 but TASK_UPGRADE_IMAGE with 0x01030500.
    EXPECT_EQ(UpgradeTaskKind(0x0E0101FF, 0x02000000, COMM_NETWORK), TASK_UPGRADE);
    EXPECT_EQ(UpgradeTaskKind(0x0E050712, 0, COMM_SERIAL), TASK_UPGRADE);
    EXPECT_EQ(UpgradeTaskKind(0x0E060512, 0x01030400, COMM_SERIAL), TASK_UPGRADE);
    EXPECT_EQ(UpgradeTaskKind(0x0E060512, 0x01030500, COMM_SERIAL), TASK_UPGRADE_IMAGE);
    EXPECT_EQ(UpgradeTaskKind(0x0E070700, 0x01000000, COMM_ETHERNET), TASK_UPGRADE_IMAGE);
    EXPECT_EQ(UpgradeTaskKind(0x0E070700, 0x01000000, COMM_NETWORK), TASK_UPGRADE_IMAGE);
    EXPECT_EQ(UpgradeTaskKind(0x0E990000, 0x01030001, COMM_SERIAL), TASK_UPGRADE_IMAGE);
    EXPECT_EQ(UpgradeTaskKind(0x0E990000, 0x01030000, COMM_NETWORK), TASK_UPGRADE);
    // With 1 against 2 no right is needed. Equal values are refused even with the device-settings
    // and upgrade rights. 3 against 2 needs RIGHT_ANY_VERSION.
    EXPECT_TRUE(UpgradeAllowed(1, 2, 0));
    EXPECT_FALSE(UpgradeAllowed(2, 2, RIGHT_DEVICE_SETTINGS | RIGHT_UPGRADE));
    EXPECT_FALSE(UpgradeAllowed(3, 2, 0));
    EXPECT_TRUE(UpgradeAllowed(3, 2, RIGHT_ANY_VERSION));
}

TEST(UnitSpin, TypedSizesMoveTheSpinAndStepsWriteWholeUnits)
{
    // The position is the size in units of 8, rounded up and held to 1..512. So 70 gives 9, 0
    // gives 1, and 4100 (513 units) gives 512. INT_MAX also gives 512, with no overflow.
    EXPECT_EQ(unitPositionFor(70, 8, 1, 512), 9);
    EXPECT_EQ(unitPositionFor(0, 8, 1, 512), 1);
    EXPECT_EQ(unitPositionFor(4100, 8, 1, 512), 512);
    EXPECT_EQ(unitPositionFor(2147483647, 8, 1, 512), 512);
    EXPECT_EQ(roundUpTo(5, 4), 8);
    EXPECT_EQ(roundUpTo(4096, 8), 4096);

    // Unit 8 on a spin of 1..512, so the largest value is 512 × 8 = 4096.
    CUnitSpinEdit w(6019, 6036, 8);
    w.setRange(1, 512);
    w.show();
    QTest::keyClicks(w.edit(), "4100");
    EXPECT_EQ(w.edit()->text(), "4100");   // the text stays as typed
    EXPECT_EQ(w.position(), 512);
    // The typed text is kept, but clampedValue reports 512 × 8.
    EXPECT_EQ(w.clampedValue(), 4096);
    w.edit()->clear();
    QTest::keyClicks(w.edit(), "70");
    EXPECT_EQ(w.position(), 9);
    QTest::keyClick(w.edit(), Qt::Key_Up);
    // From position 9, Up writes whole units: 10 × 8 = 80. Two steps down then give 8 × 8 = 64.
    EXPECT_EQ(w.edit()->text(), "80");
    QTest::mouseClick(w.spin()->downButton(), Qt::LeftButton);
    QTest::mouseClick(w.spin()->downButton(), Qt::LeftButton);
    EXPECT_EQ(w.edit()->text(), "64");
    w.setPosition(1);
    QTest::keyClick(w.edit(), Qt::Key_Down);   // at the minimum already
    // Down at position 1 cannot move, but it still rewrites the text as 1 × 8.
    EXPECT_EQ(w.edit()->text(), "8");
}

// ---- the dialog against the simulated controller ----

namespace {

enum class Link { Tcp, Pty };

// Each TEST_P runs twice, once over TCP and once over a pseudo-terminal. SetUp binds the screen to
// whichever peer the parameter picks.
class HwDialog : public ::testing::TestWithParam<Link> {
protected:
    void SetUp() override
    {
        // The English pack makes langString return the texts the dialog shows, so results can be
        // compared by id.
        devicetest::loadPack("UI_EN.rcc");
        screen = devicetest::newScreen(core);
        if (GetParam() == Link::Tcp) {
            tcp = std::make_unique<sim::TcpPeer>(controller);
            devicetest::bindTcp(screen, tcp->port());
        } else {
            pty = std::make_unique<sim::PtyPeer>(controller);
            devicetest::bindPty(core, screen, pty->slavePath());
        }
        // The tests compare lists of the messages the frame records, and they check these two ids.
        frame.watch(spine::WM_STATUS_IDLE).watch(spine::WM_SCREEN_RECONNECT);
    }

    // What the controller answers a read with: a known block.
    tagGlobalInfo seedController()
    {
        // Starts from the screen's own block, so the ID, link and unchanged fields match. A read
        // then differs only in the fields set here.
        tagGlobalInfo g = screen->Global;
        g.Width = 96;
        g.Height = 48;
        g.Type = 17;
        g.ScanMode = 4;
        g.RowDecode = 1;
        g.ReFreq = 180;
        g.Lum = 77;
        g.OptionBits = 0x02;
        g.OptionBits2 = 0x02;
        g.HourSU = 6;
        g.MinSU = 30;
        g.HourSD = 22;
        g.MinSD = 15;
        g.WeekSD = 0x3E;
        g.AutoS = 1;
        // The controller answers TOS_HWREADCFG with exactly these encoded bytes.
        std::vector<std::uint8_t> block(kHardwareBlockSize);
        BuildHardwareBlock(g, block.data());
        controller.setAnswer(TOS_HWREADCFG, block);
        // The version set here is what the dialog shows after a read, as "01000000".
        controller.setVersion(0x0E010100, 0x01000000, 0);
        return g;
    }

    // A missing control is reported with its id as a non-fatal failure, and null is returned.
    template <typename T = QWidget>
    T* control(QWidget* dlg, int id)
    {
        T* w = support::findByControlId<T>(dlg, id);
        EXPECT_NE(w, nullptr) << id;
        return w;
    }
    void type(QWidget* dlg, int id, const char* text)
    {
        // Selecting everything first makes the typing replace the text rather than append to it.
        auto* e = control<QLineEdit>(dlg, id);
        e->selectAll();
        QTest::keyClicks(e, text);
    }
    void click(QWidget* dlg, int id) { devicetest::click(control<QAbstractButton>(dlg, id)); }

    devicetest::PackScope packs;
    // Answers are awaited at a fifth: a second, room for a loaded machine.
    platform::ScopedClockScale paced{5};
    // Members are destroyed in reverse order. The peers go before the controller they were built
    // on, and the core goes before the clock scale and packs.
    CCore core;
    sim::SimController controller;
    std::unique_ptr<sim::TcpPeer> tcp;
    std::unique_ptr<sim::PtyPeer> pty;
    tagItemData* screen = nullptr;
    support::MessageSpy frame;
};

} // namespace

TEST_P(HwDialog, ReadChangeAndSendReachTheControllerByteForByte)
{
    RightsScope rights(RIGHT_DEVICE_SETTINGS);
    const tagGlobalInfo seeded = seedController();
    CSettingHW dlg(core, screen, &frame);
    dlg.show();
    // RIGHT_DEVICE_SETTINGS alone does not show the upgrade button.
    EXPECT_FALSE(control(&dlg, CSettingHW::IDC_UPGRADE)->isVisible());   // no upgrade right

    QSignalSpy told(&spine::notices(), &spine::NodeNotices::nodeChanged);
    const auto unread = image(screen->Global);
    click(&dlg, CSettingHW::IDC_READ);
    // The read is held by the dialog: the screen is written by a send or OK.
    EXPECT_EQ(told.count(), 0);
    EXPECT_EQ(image(screen->Global), unread);
    EXPECT_EQ(dlg.heldBlock().Width, 96);
    // A read posts the idle status and no reconnect.
    ASSERT_EQ(frame.ids(), (QList<unsigned>{spine::WM_STATUS_IDLE}));
    EXPECT_EQ(control<QLineEdit>(&dlg, CSettingHW::IDC_WIDTH)->text(), "96");
    EXPECT_EQ(control<QLineEdit>(&dlg, CSettingHW::IDC_LUM)->text(), "77");
    EXPECT_EQ(control<QComboBox>(&dlg, CSettingHW::IDC_WORKMODE)->currentData().toInt(), 17);
    EXPECT_EQ(control<QTimeEdit>(&dlg, CSettingHW::IDC_TIME_OFF)->time(), QTime(22, 15));
    // WeekSD 0x3E has bit 1 set and bit 0 clear, so day 1 is ticked and day 0 is not.
    EXPECT_TRUE(control<controls::CCheckComboBox>(&dlg, CSettingHW::IDC_WEEKDAYS)->GetCheck(1));
    EXPECT_FALSE(control<controls::CCheckComboBox>(&dlg, CSettingHW::IDC_WEEKDAYS)->GetCheck(0));
    EXPECT_EQ(control<QLabel>(&dlg, CSettingHW::IDC_VERSION)->text(), "01000000");
    EXPECT_EQ(dlg.resultText(), platform::langString(CSettingHW::IDS_READ_DONE));
    EXPECT_EQ(resultColour(&dlg), kSuccessColour);
    // Cleared so that only the send's messages are compared below.
    frame.clear();

    // Change: address, width typed off the unit, work mode 33 by keyboard, one option.
    type(&dlg, CSettingHW::IDC_ADDRESS, "300");
    type(&dlg, CSettingHW::IDC_WIDTH, "70");
    auto* modes = control<QComboBox>(&dlg, CSettingHW::IDC_WORKMODE);
    // Starting one row above mode 33 and pressing Down changes the mode by keyboard, which runs
    // the same handlers an operator's choice does.
    modes->setCurrentIndex(spine::workModeCaptionRow(33) - 1);
    modes->setFocus();
    QTest::keyClick(modes, Qt::Key_Down);
    ASSERT_EQ(modes->currentData().toInt(), 33);
    click(&dlg, CSettingHW::IDC_OPTION2);
    click(&dlg, CSettingHW::IDC_AUTOSWITCH);   // off
    EXPECT_FALSE(control(&dlg, CSettingHW::IDC_TIME_ON)->isEnabled());
    // Counted beforehand so that the wait below is for exactly the one block the send adds.
    const std::size_t blocksBefore = controller.blocks().size();
    support::NoticeSpy sendTold;
    click(&dlg, CSettingHW::IDC_SEND);

    unsigned short maxScan = 0, defaultScan = 0;
    int firstOption = 0;
    // Changing the mode resets the scan to the mode's default and sets OptionBits bit 0 from its
    // firstOption. Both are taken from the core so the expected block follows its table.
    CCore::ParseLEDWorkMode(33, maxScan, defaultScan, firstOption);
    tagGlobalInfo expected = seeded;
    // The typed 300 is stored as 254, and 70 as 72.
    expected.ID = 254;
    expected.Width = 72;
    expected.Type = 33;
    expected.ScanMode = defaultScan;
    expected.OptionBits = static_cast<std::uint8_t>((firstOption ? 1 : 0) | 0x04 | 0x08);
    expected.AutoS = 0;
    // Over TCP, OptionBits2 keeps the seeded 0x02.
    if (GetParam() == Link::Pty)
        expected.OptionBits2 = 0x03;   // 57600 baud: the speed bit comes from the check
    ASSERT_TRUE(controller.waitForBlocks(blocksBefore + 1));
    const sim::Block sent = controller.blocks().back();
    EXPECT_EQ(sent.header.command, TOS_HWCONFIG);
    // The block goes to the ID the controller still answers at. The new ID 254 applies only after
    // the reconnect below.
    EXPECT_EQ(sent.header.address, seeded.ID);   // the address it had before
    std::vector<std::uint8_t> want(kHardwareBlockSize);
    BuildHardwareBlock(expected, want.data());
    EXPECT_EQ(sent.data, want);
    EXPECT_EQ(controller.hardware(), want);
    // Written and told by the write road, then the controller found again.
    EXPECT_TRUE(sendTold.told(screen) & spine::NodeChange::Geometry);
    // The ID changed, so the send asks the frame for a reconnect.
    EXPECT_EQ(frame.ids(), (QList<unsigned>{spine::WM_SCREEN_RECONNECT}));
    EXPECT_EQ(image(screen->Global), image(dlg.heldBlock()));
    // Nothing answers a hardware block: it was sent, not known written.
    EXPECT_EQ(dlg.resultText(), platform::langString(CSettingHW::IDS_HARDWARE_SENT));
    EXPECT_EQ(resultColour(&dlg), kSuccessColour);

    // Sent again unchanged: no reconnect.
    frame.clear();
    click(&dlg, CSettingHW::IDC_SEND);
    // The same block again changes neither the ID nor the speed bit, so no reconnect is asked for.
    EXPECT_TRUE(frame.ids().isEmpty());

    click(&dlg, CSettingHW::IDC_RESET);
    EXPECT_EQ(controller.resets(), 1);
}

TEST_P(HwDialog, TheControllerKeepsWhatItIsSentAndRefusesAScanItsModeCannotTake)
{
    CSettingHW dlg(core, screen, &frame);
    dlg.show();
    auto* modes = control<QComboBox>(&dlg, CSettingHW::IDC_WORKMODE);
    // One row past mode 0 and then Up lands on code 0 by keyboard.
    modes->setCurrentIndex(spine::workModeCaptionRow(0) + 1);
    modes->setFocus();
    QTest::keyClick(modes, Qt::Key_Up);   // code 0, which takes 16 scans
    ASSERT_EQ(modes->currentData().toInt(), 0);
    type(&dlg, CSettingHW::IDC_SCAN, "8");
    click(&dlg, CSettingHW::IDC_SEND);
    ASSERT_EQ(dlg.resultText(), platform::langString(CSettingHW::IDS_HARDWARE_SENT));
    // Scan 2 is typed but not sent, so the read must replace it with the 8 the controller kept.
    type(&dlg, CSettingHW::IDC_SCAN, "2");
    click(&dlg, CSettingHW::IDC_READ);
    ASSERT_EQ(dlg.resultText(), platform::langString(CSettingHW::IDS_READ_DONE));
    EXPECT_EQ(control<QLineEdit>(&dlg, CSettingHW::IDC_SCAN)->text(), "8");
    EXPECT_EQ(modes->currentData().toInt(), 0);

    // Scan 8 in a mode that takes 4 (sent as a damaged file might hold it):
    // the controller keeps what it had, and a read says so.
    const std::vector<std::uint8_t> kept = controller.hardware();
    // Written straight through the core, which bypasses the dialog's clamping of the scan to the
    // mode.
    screen->Global.Type = 17;
    screen->Global.ScanMode = 8;
    ASSERT_GE(core.SendHardwareInfo(screen, 0), 0);
    ASSERT_TRUE(controller.waitForBlocks(4));
    // The controller drops the bad block, so its stored bytes stay as they were after the dialog's
    // send.
    EXPECT_EQ(controller.hardware(), kept);
    click(&dlg, CSettingHW::IDC_READ);
    EXPECT_EQ(modes->currentData().toInt(), 0);
    EXPECT_EQ(control<QLineEdit>(&dlg, CSettingHW::IDC_SCAN)->text(), "8");
}

TEST_P(HwDialog, ASilentControllerChangesNothingAndAsksForNoReconnect)
{
    seedController();
    CSettingHW dlg(core, screen, &frame);
    dlg.show();
    // Stopped: over TCP it reads nothing, over the serial line it answers nothing.
    sim::Faults silent;
    // Over TCP the controller does not even read the request. Over the pty the request is read but
    // not answered.
    silent.silent = true;
    silent.neverRead = GetParam() == Link::Tcp;
    controller.setFaults(silent);
    // Waits are shortened further, so the failed read times out quickly.
    platform::ScopedClockScale fast(100);   // nothing answers from here on
    const auto before = image(screen->Global);
    const QString width = control<QLineEdit>(&dlg, CSettingHW::IDC_WIDTH)->text();
    click(&dlg, CSettingHW::IDC_READ);
    EXPECT_EQ(frame.ids(), (QList<unsigned>{spine::WM_STATUS_IDLE}));
    // A failed read leaves the screen, the fields and the held block untouched, and it shows its
    // result in red.
    EXPECT_EQ(image(screen->Global), before);
    EXPECT_EQ(control<QLineEdit>(&dlg, CSettingHW::IDC_WIDTH)->text(), width);
    EXPECT_EQ(dlg.resultText(), platform::langString(CSettingHW::IDS_READ_FAILED));
    EXPECT_EQ(resultColour(&dlg), QColor(Qt::red));

    // A write is not answered: it goes out, and is said to be sent, never written.
    click(&dlg, CSettingHW::IDC_SEND);
    // Nothing answers a hardware block, so a silent controller still counts as sent, and the
    // screen takes the held block.
    EXPECT_EQ(dlg.resultText(), platform::langString(CSettingHW::IDS_HARDWARE_SENT));
    EXPECT_NE(dlg.resultText(), platform::langString(CSettingHW::IDS_WRITE_DONE));
    EXPECT_EQ(image(screen->Global), image(dlg.heldBlock()));

    // With no controller on the link at all it fails.
    frame.clear();
    // The TCP listener is closed. The pty is rebound to a path no device has.
    tcp.reset();
    if (pty) {
        pty.reset();
        devicetest::bindNoDevice(core, screen);
    }
    const auto unsent = image(screen->Global);
    type(&dlg, CSettingHW::IDC_ADDRESS, "5");
    support::NoticeSpy told;
    click(&dlg, CSettingHW::IDC_SEND);
    // Not sent: the screen is not written; the dialog keeps the edit for another try.
    EXPECT_EQ(told.count(spine::NodeChange::Hardware, screen), 0);
    EXPECT_TRUE(frame.ids().isEmpty());
    EXPECT_EQ(image(screen->Global), unsent);
    EXPECT_EQ(control<QLineEdit>(&dlg, CSettingHW::IDC_ADDRESS)->text(), "5");
    EXPECT_EQ(dlg.resultText(), platform::langString(CSettingHW::IDS_WRITE_FAILED));
}

// The dialog holds what it reads and edits: a read then Cancel, and a send
// that did not go out, leave the block and every section as they were.
TEST_P(HwDialog, ReadThenCancelAndAFailedSendLeaveTheScreenAndItsSections)
{
    tagItemData* scene = core.AddItem(IT_SCENE, nullptr, screen, nullptr);
    tagItemData* section = core.AddItem(IT_WND_CONTENTLIST, nullptr, scene, nullptr);
    // The new screen is 64 wide, so a section at x 32 and 32 wide fits exactly, but not in 40.
    ASSERT_EQ(screen->Global.Width, 64);
    core.ChangeItemRect(section, 32, 1, 32, 8);
    const auto rect = [&] {
        const auto& r = section->Section;
        return QRect(r.RectX, r.RectY, r.RectW, r.RectH);
    };
    ASSERT_EQ(rect(), QRect(32, 1, 32, 8));
    // The read answer is the seeded block with Width 40.
    tagGlobalInfo narrow = seedController();
    narrow.Width = 40;
    std::vector<std::uint8_t> block(kHardwareBlockSize);
    BuildHardwareBlock(narrow, block.data());
    controller.setAnswer(TOS_HWREADCFG, block);
    const auto before = image(screen->Global);
    support::NoticeSpy told;
    {
        CSettingHW dlg(core, screen, &frame);
        dlg.show();
        click(&dlg, CSettingHW::IDC_READ);
        ASSERT_EQ(control<QLineEdit>(&dlg, CSettingHW::IDC_WIDTH)->text(), "40");
        click(&dlg, 2);   // Cancel
        EXPECT_FALSE(dlg.isVisible());
    }
    // The read held 40 in the dialog only, so Cancel leaves both the screen's block and the
    // section's rectangle.
    EXPECT_EQ(image(screen->Global), before);
    EXPECT_EQ(rect(), QRect(32, 1, 32, 8));
    {
        CSettingHW dlg(core, screen, &frame);
        dlg.show();
        type(&dlg, CSettingHW::IDC_WIDTH, "40");
        tcp.reset();
        if (pty) {
            pty.reset();
            devicetest::bindNoDevice(core, screen);
        }
        // Taken after the rebinding, because bindNoDevice itself changes the block's serial port.
        const auto unbound = image(screen->Global);
        // The section does not fit 40 LEDs: asked first, and let go on.
        support::SeamScope seams;
        // The fit question is answered Yes, so the send goes ahead to the link that is not there.
        seams.nextAnswer(QMessageBox::Yes);
        click(&dlg, CSettingHW::IDC_SEND);
        EXPECT_EQ(dlg.resultText(), platform::langString(CSettingHW::IDS_WRITE_FAILED));
        EXPECT_EQ(image(screen->Global), unbound);
        EXPECT_EQ(rect(), QRect(32, 1, 32, 8));
        click(&dlg, 2);
        // Cancel after the failed send still leaves the block as it was bound.
        EXPECT_EQ(image(screen->Global), unbound);
    }
    EXPECT_EQ(rect(), QRect(32, 1, 32, 8));
    // Neither dialog told anyone that the screen's geometry changed.
    EXPECT_EQ(told.count(spine::NodeChange::Geometry, screen), 0);
}

INSTANTIATE_TEST_SUITE_P(Links, HwDialog, ::testing::Values(Link::Tcp, Link::Pty),
                         [](const auto& info) { return info.param == Link::Tcp ? "Tcp" : "Pty"; });

namespace {

// A screen on a controller whose every reply comes 150 ms late, waited for
// at the real pace.
struct LateController {
    CCore core;
    sim::SimController controller;
    // Members are built in declaration order. The peer needs the controller above it, and the
    // screen needs the core.
    sim::TcpPeer tcp{controller};
    tagItemData* screen = devicetest::newScreen(core);
    support::MessageSpy frame;

    LateController()
    {
        // The screen is bound here, where the peer already has its port.
        devicetest::bindTcp(screen, tcp.port());
        sim::Faults late;
        late.lateMs = 150;
        controller.setFaults(late);
        controller.setVersion(0x0E010100, 0x01000000, 0);
        answerWidth(96);
    }
    void answerWidth(int width)
    {
        // The screen's current block with only the width changed, so a read's answer differs from
        // the screen in that field.
        tagGlobalInfo g = screen->Global;
        g.Width = std::uint16_t(width);
        std::vector<std::uint8_t> block(kHardwareBlockSize);
        BuildHardwareBlock(g, block.data());
        controller.setAnswer(TOS_HWREADCFG, block);
    }
};

// The check is non-fatal, so the ModalRunner callbacks can test for null rather than abort.
CTaskDlg* taskDialog(QWidget* modal)
{
    auto* task = qobject_cast<CTaskDlg*>(modal);
    EXPECT_NE(task, nullptr);
    return task;
}

// The task dialog drawn over the middle of the dialog that runs it.
bool saveTaskOver(QWidget& under, QWidget& task, const QString& name)
{
    // The task dialog is a separate window, so the two grabs are composed by hand.
    QPixmap picture = under.grab();
    const QPixmap top = task.grab();
    QPainter p(&picture);
    // The top picture is centred on the one below. For example, 400×300 under 200×100 places it at
    // (100, 100).
    const QRect at(QPoint((picture.width() - top.width()) / 2, (picture.height() - top.height()) / 2), top.size());
    p.drawPixmap(at.topLeft(), top);
    p.setPen(Qt::darkGray);
    // The rectangle is drawn one pixel up and left, so its 1-pixel outline surrounds the pasted
    // picture.
    p.drawRect(at.adjusted(-1, -1, 0, 0));   // the window's edge, which grab() leaves out
    p.end();
    const QString dir = qEnvironmentVariable("TAVRELO_TEST_OUTPUT") + QStringLiteral("/dialogs");
    QDir().mkpath(dir);
    return picture.save(dir + u'/' + name + QStringLiteral(".png"));
}

} // namespace

// Read runs as a job: the window keeps answering while the late replies are
// waited for, the answer shows in the dialog's label, and a cancel puts the
// screen's block back as it was before the read.
TEST(HwDialogJob, AReadKeepsTheWindowAnsweringAndACancelPutsTheScreenBack)
{
    devicetest::PackScope packs;
    devicetest::loadPack("UI_EN.rcc");
    LateController late;
    CSettingHW dlg(late.core, late.screen, &late.frame);
    dlg.show();
    auto* read = support::findByControlId<QAbstractButton>(&dlg, CSettingHW::IDC_READ);
    {
        // Measured while the request runs, from the task dialog's showing to its end.
        std::optional<support::Heartbeat> heartbeat;
        // The heartbeat runs from the task dialog's appearance until it finishes, which covers the
        // span of the late replies.
        support::ModalRunner watch([&](QWidget* modal) {
            if (CTaskDlg* task = taskDialog(modal)) {
                heartbeat.emplace();
                QObject::connect(task, &QDialog::finished, [&] { heartbeat->stop(); });
            }
        });
        devicetest::click(read);
        // A heartbeat exists only if a task dialog appeared, which shows that the read ran as a
        // job.
        ASSERT_TRUE(heartbeat.has_value());
        RECORD_ANSWER_GAPS(*heartbeat);
    }
    EXPECT_EQ(dlg.resultText(), platform::langString(CSettingHW::IDS_READ_DONE));
    EXPECT_EQ(dlg.heldBlock().Width, 96);
    EXPECT_EQ(dlg.heldBlock().HardwareId, 0x0E010100u);
    // After the read no task dialog is left live.
    EXPECT_EQ(CTaskDlg::LiveTaskDialog(), nullptr);

    // A new width and version, so a read that slipped through the cancel would be visible in the
    // screen or in the held block.
    late.answerWidth(128);
    late.controller.setVersion(0x0E020200, 0x02000000, 0);
    const auto before = image(late.screen->Global);
    const auto held = image(dlg.heldBlock());
    support::ModalRunner cancel([](QWidget* modal) {
        if (CTaskDlg* task = taskDialog(modal)) {
            auto* link = support::findByControlId<controls::CStaticLink>(task, CTaskDlg::IDC_CANCEL_TASK);
            ASSERT_TRUE(link && link->isVisible());
            QTest::mouseClick(link, Qt::LeftButton);
        }
    });
    devicetest::click(read);
    EXPECT_TRUE(cancel.answered());
    EXPECT_EQ(image(late.screen->Global), before);
    EXPECT_EQ(image(dlg.heldBlock()), held);
    EXPECT_EQ(dlg.resultText(), platform::langString(44025));   // "Cancelled."
    EXPECT_EQ(support::findByControlId<QLineEdit>(&dlg, CSettingHW::IDC_WIDTH)->text(), "96");
    // OK writes what was read into the screen.
    devicetest::click(support::findByControlId<QAbstractButton>(&dlg, 1));
    EXPECT_EQ(late.screen->Global.Width, 96);
    EXPECT_EQ(late.screen->Global.HardwareId, 0x0E010100u);
}

TEST(HwDialogJob, ScreenshotsOfTheReadInEachLanguage)
{
    devicetest::PackScope packs;
    for (const char* pack : devicetest::kPacks) {
        ASSERT_TRUE(devicetest::loadPack(pack));
        // A new controller and dialog for each pack. Only the loaded language differs between the
        // pictures.
        LateController late;
        CSettingHW dlg(late.core, late.screen, &late.frame);
        dlg.show();
        bool saved = false;
        support::ModalRunner shoot([&](QWidget* modal) {
            if (CTaskDlg* task = taskDialog(modal))
                saved = saveTaskOver(dlg, *task, QStringLiteral("hardware_reading_%1").arg(QLatin1String(pack, 5)));
        });
        devicetest::click(support::findByControlId<QAbstractButton>(&dlg, CSettingHW::IDC_READ));
        EXPECT_TRUE(saved) << pack;
        EXPECT_EQ(dlg.resultText(), platform::langString(CSettingHW::IDS_READ_DONE)) << pack;
    }
}

TEST(HwDialogLoad, AWorkModeOutsideTheTableShowsNoRowAndKeepsItsCode)
{
    CCore core;
    tagItemData* screen = devicetest::newScreen(core);
    // Type 5 is outside the work-mode table, and RowDecode 9 is beyond its entries.
    screen->Global.Type = 5;
    screen->Global.ScanMode = 2;
    screen->Global.RowDecode = 9;   // beyond the row-decoding entries
    CSettingHW dlg(core, screen);
    EXPECT_EQ(support::findByControlId<QComboBox>(&dlg, CSettingHW::IDC_WORKMODE)->currentIndex(), -1);
    EXPECT_EQ(dlg.values().type, -1);
    tagGlobalInfo g = screen->Global;
    // A type of -1 and a scan limit of 2 store nothing new, so the unknown codes 5 and 9 survive a
    // store.
    StoreHwValues(dlg.values(), 2, g);
    EXPECT_EQ(g.Type, 5);
    EXPECT_EQ(g.RowDecode, 9);
}
