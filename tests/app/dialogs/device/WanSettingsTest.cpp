// The network settings: addresses, the suggested mask, storing and the
// reconnect rules, and the dialog against the simulated controller.
#include "DeviceTestUtil.h"

#include "app/spine/Messages.h"
#include "app/controls/MessageBox.h"
#include "app/dialogs/device/SettingWan.h"
#include "app/dialogs/device/WanSettings.h"
#include "app/dialogs/device/WriteOutcome.h"
#include "core/link/Commands.h"
#include "support/MessageSpy.h"
#include "support/ModalRunner.h"
#include "support/Screenshots.h"
#include "support/NoticeSpy.h"
#include "support/SeamScope.h"
#include "support/SentBefore.h"
#include "support/SimController.h"

#include <QLabel>
#include <QMessageBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <memory>

using namespace sorvane::link;
using namespace sorvane::model;

using namespace dialogs;
using devicetest::kSuccessColour;
using devicetest::resultColour;
using devicetest::image;

TEST(WanValues, SuggestedMaskFollowsTheAddressClass)
{
    EXPECT_EQ(SuggestMask("10.1.2.3", "1.1.1.1"), "255.0.0.0");
    EXPECT_EQ(SuggestMask("172.16.0.9", ""), "255.255.0.0");
    EXPECT_EQ(SuggestMask("192.168.1.3", "255.0.0.0"), "255.255.255.0");
    for (const char* kept : {"127.0.0.1", "224.0.0.1", "0.1.2.3", "255.1.1.1", "not an address", "", "300.1.1.1"})
        EXPECT_EQ(SuggestMask(QString::fromLatin1(kept), "9.9.9.9"), "9.9.9.9") << kept;
}

TEST(WanValues, OnlyStrictDottedQuadsAreAddresses)
{
    // Ipv4 packs four octets into one integer, and ParseIpv4 returns an optional of it, so an
    // equal value means a successful parse.
    EXPECT_EQ(ParseIpv4("192.168.1.3"), Ipv4(192, 168, 1, 3));
    EXPECT_EQ(ParseIpv4(" 0.0.0.0 "), 0u);
    EXPECT_EQ(FormatIpv4(Ipv4(10, 0, 0, 254)), "10.0.0.254");
    // Rejected: too few or too many parts, an octet over 255, an empty part, letters, a sign, and
    // a four-digit octet even if it is only leading zeros.
    for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "1.2.3.256", "1..3.4", "a.b.c.d", "1.2.3.-4", "1.2.3.0004"})
        EXPECT_FALSE(ParseIpv4(QString::fromLatin1(bad)).has_value()) << bad;
    // This depends on the test machine having an IPv4 address; the dialog shows the same text
    // read-only in IDC_LOCAL_IP.
    EXPECT_NE(LocalIpv4Address(), QString());
    EXPECT_TRUE(ParseIpv4(LocalIpv4Address()).has_value());
}

// StoreWanValues either stores every field or stores none of them, and reports the index of the
// text it could not parse.
TEST(WanValues, AFixedAddressThatDoesNotParseLeavesTheBlockAsItWas)
{
    tagGlobalInfo g;
    InitGlobalInfo(g);
    // image takes the block's bytes, so any changed field, padding included, makes the comparison
    // fail.
    const auto before = image(g);
    WanValues v;
    v.address[0] = "10.0.0.5";
    v.address[1] = "255.0.0.0";
    v.address[2] = "10.0.0.1";
    v.address[3] = "8.8.8.8";
    // The fifth text has an octet of 300, so it is the one reported.
    v.address[4] = "10.0.0.300";
    v.port = 5005;
    int bad = -1;
    // The out parameter gets 4, the index into address[], and the block must still equal the
    // snapshot byte for byte.
    EXPECT_FALSE(StoreWanValues(v, g, &bad));
    EXPECT_EQ(bad, 4);
    EXPECT_EQ(image(g), before);

    v.address[4] = "1.2.3.4";
    // 70000 does not fit in 16 bits; the expected block below shows it stored as 65535, not
    // wrapped to 4464.
    v.port = 70000;
    ASSERT_TRUE(StoreWanValues(v, g));
    tagGlobalInfo expected;
    InitGlobalInfo(expected);
    // The texts map in order: address[0] to IpAddr, [1] to SubnetMask, [2] to Gateway, [3] to
    // Address4 and [4] to NetWord. A fixed address clears DhcpFlag.
    expected.DhcpFlag = 0;
    expected.IpAddr = Ipv4(10, 0, 0, 5);
    expected.SubnetMask = Ipv4(255, 0, 0, 0);
    expected.Gateway = Ipv4(10, 0, 0, 1);
    expected.Address4 = Ipv4(8, 8, 8, 8);
    expected.NetWord = Ipv4(1, 2, 3, 4);
    expected.DevicePort = 65535;
    EXPECT_EQ(image(g), image(expected));

    // Automatic: the flag and port change, the addresses stay whatever the texts say.
    v.dhcp = true;
    // With dhcp set, the address texts are not parsed, so "garbage" is no failure and the stored
    // addresses keep their values.
    v.address[0] = "garbage";
    v.port = 8080;
    ASSERT_TRUE(StoreWanValues(v, g));
    expected.DhcpFlag = 1;
    expected.DevicePort = 8080;
    EXPECT_EQ(image(g), image(expected));
}

// ApplyWanReconnect compares the block before a write with the one after, points the link's host
// fields at the new place, and returns whether anything moved.
TEST(WanValues, ReconnectRules)
{
    tagGlobalInfo g;
    InitGlobalInfo(g);
    devicetest::setText(g.Host, sizeof g.Host, "controller.local");
    g.HostKind = 1;
    g.DevicePort = g.HostPort = 5200;
    tagGlobalInfo before = g;
    // With nothing changed it returns false and leaves every byte of g alone.
    EXPECT_FALSE(ApplyWanReconnect(before, g));
    EXPECT_EQ(image(g), image(before));

    // A port change alone copies DevicePort into HostPort and keeps the host name with its kind.
    g.DevicePort = 5300;   // the port alone
    EXPECT_TRUE(ApplyWanReconnect(before, g));
    EXPECT_EQ(g.HostPort, 5300);
    EXPECT_STREQ(g.Host, "controller.local");

    before = g;
    // A new IpAddr replaces the host with its dotted text and sets HostKind to 0, an address
    // rather than a name.
    g.IpAddr = Ipv4(10, 9, 8, 7);
    EXPECT_TRUE(ApplyWanReconnect(before, g));
    EXPECT_STREQ(g.Host, "10.9.8.7");
    EXPECT_EQ(g.HostKind, 0);

    before = g;
    // A gateway change still returns true, but the host stays the address set above.
    g.Gateway = Ipv4(10, 9, 8, 1);
    EXPECT_TRUE(ApplyWanReconnect(before, g));
    EXPECT_STREQ(g.Host, "10.9.8.7");
}

// How every settings write ends, for every dialog: "written" only after an
// answer that says so, the dialog's sent text for a block nobody answers; a
// block that went out before a cancel is kept as sent, not called cancelled.
TEST(WriteOutcome, SaysWrittenOnlyAfterAnAnswerAndKeepsABlockThatWentOut)
{
    // The caller supplies the id of its own "sent" text; writeOutcomeText returns it for a block
    // that went out without a confirming answer.
    constexpr unsigned kSent = 63324;
    const struct {
        int result;
        bool cancelled;
        WriteReply reply;
        unsigned text;
    } rows[] = {
        {1, false, WriteReply::None, kSent},
        {0, false, WriteReply::None, kSent},
        {1, false, WriteReply::Confirmed, 48278},
        {1, true, WriteReply::None, kSent},
        {1, true, WriteReply::Confirmed, 48278},
        {COMM_E_CANCELLED, true, WriteReply::None, 44025},
        {COMM_E_NO_REPLY, true, WriteReply::Confirmed, 44025},
        {COMM_E_NO_REPLY, false, WriteReply::None, 44008},
        {COMM_E_NO_REPLY, false, WriteReply::Confirmed, 44008},
        {COMM_E_REFUSED, false, WriteReply::Confirmed, 44009},
        {COMM_E_OPEN, false, WriteReply::None, 48279},
        {COMM_E_LINK_LOST, false, WriteReply::Confirmed, 48279},
    };
    // Each row is read as follows. A non-negative result without a reply gives the sent text.
    // Confirmed gives 48278. A cancel after a positive result keeps the block as sent.
    // COMM_E_CANCELLED, or NO_REPLY with a cancel, gives 44025 even if confirmed. NO_REPLY alone
    // gives 44008, REFUSED gives 44009, and OPEN or LINK_LOST gives 48279.
    for (const auto& r : rows) {
        const TaskOutcome out{r.result, r.cancelled, true};
        EXPECT_EQ(writeOutcomeText(out, r.reply, kSent), r.text) << r.result << ' ' << r.cancelled;
        // writeWent must agree with the text: true exactly for the sent text and for 48278, so a
        // confirmed write and an unconfirmed one both count as gone out.
        EXPECT_EQ(writeWent(out), r.text == kSent || r.text == 48278) << r.result << ' ' << r.cancelled;
    }
}

// WanStartValues picks the values the dialog opens with; WanWriteMoves classifies how a write from
// one block to another changes where the controller is reached.
TEST(WanValues, StartsFromTheLinksAddressAndAsksWhenAWriteMovesTheController)
{
    tagGlobalInfo g;
    InitGlobalInfo(g);
    // Over the network with a numeric host, the start address is the host parsed, and the start
    // port is HostPort, not the stored DevicePort.
    g.CommType = COMM_NETWORK;
    devicetest::setText(g.Host, sizeof g.Host, "10.0.0.9");
    g.HostPort = 5005;
    const tagGlobalInfo start = WanStartValues(g);
    EXPECT_EQ(start.IpAddr, Ipv4(10, 0, 0, 9));
    EXPECT_EQ(start.DevicePort, 5005);
    g.HostKind = 1;   // a name: the stored address stays
    EXPECT_EQ(WanStartValues(g).IpAddr, g.IpAddr);
    g.HostKind = 0;
    // Over a serial link nothing is taken from the link, and the block comes back byte for byte.
    g.CommType = COMM_SERIAL;
    EXPECT_EQ(image(WanStartValues(g)), image(g));

    // move is the kind of change WanWriteMoves must report for the edited copy.
    struct Row {
        const char* what;
        void (*edit)(tagGlobalInfo&);
        WanMove move;
    } rows[] = {
        {"nothing", [](tagGlobalInfo&) {}, WanMove::None},
        {"mask and gateway", [](tagGlobalInfo& t) { t.SubnetMask = Ipv4(255, 0, 0, 0); t.Gateway = 0; }, WanMove::None},
        {"address", [](tagGlobalInfo& t) { t.IpAddr = Ipv4(10, 0, 0, 10); }, WanMove::Address},
        {"port", [](tagGlobalInfo& t) { t.DevicePort = 5006; }, WanMove::Address},
        {"link elsewhere", [](tagGlobalInfo& t) { t.HostPort = 6000; }, WanMove::Address},
        {"automatic", [](tagGlobalInfo& t) { t.DhcpFlag = 1; }, WanMove::Automatic},
        {"automatic, port", [](tagGlobalInfo& t) { t.DhcpFlag = 1; t.DevicePort = 1; }, WanMove::Address},
        {"automatic, address", [](tagGlobalInfo& t) { t.DhcpFlag = 1; t.IpAddr = 1; }, WanMove::Automatic},
    };
    // The baseline is fixed, with HostPort equal to the start port 5005, so only the row's edit
    // can make a move.
    tagGlobalInfo from = start;
    from.DhcpFlag = 0;
    from.HostPort = 5005;
    for (const Row& row : rows) {
        tagGlobalInfo to = from;
        row.edit(to);
        EXPECT_EQ(WanWriteMoves(from, to), row.move) << row.what;
    }
}

namespace {

class WanDialog : public ::testing::Test {
protected:
    // Each dialog test starts on the English pack, with a screen whose link goes to the simulated
    // controller over TCP and a spy that records only the idle and reconnect messages.
    void SetUp() override
    {
        devicetest::loadPack("UI_EN.rcc");
        screen = devicetest::newScreen(core);
        devicetest::bindTcp(screen, tcp->port());
        frame.watch(spine::WM_STATUS_IDLE).watch(spine::WM_SCREEN_RECONNECT);
    }
    // The block becomes the controller's answer to TOS_IPREADCFG, so a Read in the dialog shows
    // g's values.
    void seed(const tagGlobalInfo& g)
    {
        std::vector<std::uint8_t> block(kIpBlockSize);
        BuildIpBlock(g, block.data());
        controller.setAnswer(TOS_IPREADCFG, block);
    }
    QLineEdit* edit(QWidget* dlg, int id) { return support::findByControlId<QLineEdit>(dlg, id); }
    // selectAll and then real key clicks replace the whole text through the edit's own input path,
    // not through setText.
    void type(QWidget* dlg, int id, const QString& text)
    {
        edit(dlg, id)->selectAll();
        QTest::keyClicks(edit(dlg, id), text);
    }
    void click(QWidget* dlg, int id) { devicetest::click(support::findByControlId<QAbstractButton>(dlg, id)); }
    QString result(QWidget* dlg) { return support::findByControlId<QLabel>(dlg, CSettingWan::IDC_RESULT)->text(); }

    devicetest::PackScope packs;
    support::SeamScope seams;
    // Answers are awaited at a fifth: a second, room for a loaded machine.
    platform::ScopedClockScale paced{5};
    CCore core;
    sim::SimController controller;
    // The peer is held by pointer so a test can destroy it mid-test (reset at 757) to take the
    // controller off the network while the controller object lives on.
    std::unique_ptr<sim::TcpPeer> tcp = std::make_unique<sim::TcpPeer>(controller);
    tagItemData* screen = nullptr;
    // The spy is passed to the dialog as its frame and collects the messages it posts.
    support::MessageSpy frame;
};

} // namespace

TEST_F(WanDialog, ReadShowsTheControllersAddressesAndWriteSendsTheBlock)
{
    // The seeded port equals the TCP port, and HostPort is set to it below, so the values read
    // describe exactly where the link already goes.
    tagGlobalInfo g = screen->Global;
    g.DhcpFlag = 0;
    g.IpAddr = Ipv4(192, 168, 1, 50);
    g.SubnetMask = Ipv4(255, 255, 255, 0);
    g.Gateway = Ipv4(192, 168, 1, 1);
    g.DevicePort = tcp->port();
    seed(g);
    screen->Global.HostPort = tcp->port();
    CSettingWan dlg(core, screen, &frame);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    // The local address field is read-only and shows this machine's address, which must parse.
    EXPECT_FALSE(edit(&dlg, CSettingWan::IDC_LOCAL_IP)->isEnabled());
    EXPECT_TRUE(ParseIpv4(edit(&dlg, CSettingWan::IDC_LOCAL_IP)->text()).has_value());

    click(&dlg, CSettingWan::IDC_READ);
    // A Read posts only the idle message, never a reconnect.
    EXPECT_EQ(frame.ids(), (QList<unsigned>{spine::WM_STATUS_IDLE}));
    EXPECT_EQ(result(&dlg), platform::langString(48276));
    EXPECT_EQ(resultColour(&dlg), kSuccessColour);
    EXPECT_EQ(edit(&dlg, CSettingWan::IDC_IP)->text(), "192.168.1.50");
    EXPECT_TRUE(support::findByControlId<QRadioButton>(&dlg, CSettingWan::IDC_FIXED)->isChecked());
    EXPECT_TRUE(edit(&dlg, CSettingWan::IDC_MASK)->isEnabled());

    // The mask follows the address when it gets the focus (the window is
    // active again once the read's task dialog has gone).
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    type(&dlg, CSettingWan::IDC_IP, "10.1.2.3");
    edit(&dlg, CSettingWan::IDC_MASK)->setFocus();
    EXPECT_EQ(edit(&dlg, CSettingWan::IDC_MASK)->text(), "255.0.0.0");

    // Same IP, port and addresses as the link uses: written without a reconnect.
    type(&dlg, CSettingWan::IDC_IP, "192.168.1.50");
    type(&dlg, CSettingWan::IDC_MASK, "255.255.255.0");
    frame.clear();
    click(&dlg, CSettingWan::IDC_WRITE);
    EXPECT_EQ(result(&dlg), platform::langString(CSettingWan::IDS_SENT));
    EXPECT_EQ(resultColour(&dlg), kSuccessColour);
    std::vector<std::uint8_t> want(kIpBlockSize);
    BuildIpBlock(screen->Global, want.data());
    // waitForBlocks counts cumulatively over the test: 2 here, then 3 after the next write.
    ASSERT_TRUE(controller.waitForBlocks(2));
    EXPECT_EQ(controller.ipSettings(), want);
    EXPECT_EQ(screen->Global.IpAddr, Ipv4(192, 168, 1, 50));
    EXPECT_TRUE(frame.isEmpty());

    // A new address moves the link there, once the operator agrees.
    type(&dlg, CSettingWan::IDC_IP, "127.0.0.1");
    // The queued Yes answers the question that a new address raises.
    seams.nextAnswer(QMessageBox::Yes);
    click(&dlg, CSettingWan::IDC_WRITE);
    // The question names the new address.
    EXPECT_TRUE(controls::MessageBox::lastText().contains("127.0.0.1"));
    EXPECT_EQ(frame.ids(), (QList<unsigned>{spine::WM_SCREEN_RECONNECT}));
    EXPECT_STREQ(screen->Global.Host, "127.0.0.1");
    BuildIpBlock(screen->Global, want.data());
    ASSERT_TRUE(controller.waitForBlocks(3));
    EXPECT_EQ(controller.ipSettings(), want);
}

// A screen whose controller's settings were never read: the dialog starts
// from the address and port its link reaches the controller at, and a Write
// asks first, naming the values; No sends nothing and leaves the link.
TEST_F(WanDialog, AWriteOfValuesNeverReadOrThatMoveTheControllerAsksFirst)
{
    // This snapshot proves below that a No leaves the screen's block untouched.
    const auto opened = image(screen->Global);
    CSettingWan dlg(core, screen, &frame);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    // Never read, the dialog starts from the link's host and port, as WanStartValues does.
    EXPECT_EQ(edit(&dlg, CSettingWan::IDC_IP)->text(), "127.0.0.1");
    EXPECT_EQ(edit(&dlg, CSettingWan::IDC_PORT)->text(), QString::number(tcp->port()));
    // The other port is chosen to differ from the peer's port, whichever it is.
    const QString other = QString::number(tcp->port() == 5005 ? 5006 : 5005);
    struct Row {
        const char* what;
        QString port;            // typed first; empty: as shown
        bool escape;             // answered by Escape, else by a click on No
        unsigned said;           // a text the question holds besides "never read"
    } rows[] = {
        {"at once", {}, false, CSettingWan::IDS_SEND_THEM},
        {"another port", other, true, CSettingWan::IDS_MOVES},
    };
    for (const Row& row : rows) {
        if (!row.port.isEmpty())
            type(&dlg, CSettingWan::IDC_PORT, row.port);
        QString asked;
        // ModalRunner handles the message box the Write raises, recording its text and answering
        // it as the row says.
        support::ModalRunner answer([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            asked = box->text();
            if (row.escape)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
        });
        click(&dlg, CSettingWan::IDC_WRITE);
        ASSERT_TRUE(answer.answered()) << row.what;
        EXPECT_TRUE(asked.contains(platform::langString(CSettingWan::IDS_NEVER_READ))) << row.what;
        const QString said = platform::langString(row.said);
        // The texts hold a % placeholder, so only the part before the first % is looked for.
        EXPECT_TRUE(asked.contains(said.left(said.indexOf(u'%')))) << row.what;
        EXPECT_TRUE(asked.contains("127.0.0.1")) << row.what;
        // The question names the values: the address, and either the typed port or the shown one.
        EXPECT_TRUE(asked.contains(row.port.isEmpty() ? QString::number(tcp->port()) : row.port)) << row.what;
        // No block went out on the screen's own link, and the screen block and result text stay as
        // they were.
        const auto sent = support::blocksSentBefore(core, CCore::GetOwnLink(screen), controller);
        ASSERT_TRUE(sent.has_value()) << row.what;
        EXPECT_TRUE(sent->empty()) << row.what;
        EXPECT_EQ(image(screen->Global), opened) << row.what;
        EXPECT_TRUE(result(&dlg).isEmpty()) << row.what;
    }
    EXPECT_EQ(frame.count(spine::WM_SCREEN_RECONNECT), 0);
}

// The question before a write of values never read, in each language: the
// screen named as the packs name it everywhere else.
TEST_F(WanDialog, TheWriteQuestionSpeaksEachLanguage)
{
    // The same question is checked in each pack, with a screenshot named from the two letters
    // after "UI_".
    for (const char* pack : {"UI_EN.rcc", "UI_CN.rcc", "UI_TW.rcc"}) {
        SCOPED_TRACE(pack);
        ASSERT_TRUE(devicetest::loadPack(pack));
        CSettingWan dlg(core, screen, &frame);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        QString asked;
        support::ModalRunner answer([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            asked = box->text();
            EXPECT_TRUE(support::saveTitledScreenshot(*box, QStringLiteral("dialogs"),
                                                      QStringLiteral("network_write_question_") +
                                                          QString::fromLatin1(pack).mid(3, 2).toLower()));
            QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
        });
        click(&dlg, CSettingWan::IDC_WRITE);
        ASSERT_TRUE(answer.answered());
        EXPECT_TRUE(asked.contains(platform::langString(CSettingWan::IDS_NEVER_READ))) << asked.toStdString();
        // The question must not use this Chinese term for the screen; the check is the same in
        // every pack.
        EXPECT_FALSE(asked.contains(QStringLiteral("屏幕"))) << asked.toStdString();
        const auto sent = support::blocksSentBefore(core, CCore::GetOwnLink(screen), controller);
        ASSERT_TRUE(sent.has_value());
        EXPECT_TRUE(sent->empty());
    }
}

// The IP block has no answer: a write to a controller that takes the
// connection and reads nothing says the settings were sent, never written;
// a Read cancelled says it was cancelled and keeps what the dialog shows.
TEST_F(WanDialog, AnUnansweredWriteSaysSentAndACancelledReadSaysCancelled)
{
    // neverRead makes the controller take the connection but read nothing, so the IP block is
    // never answered.
    sim::Faults stopped;
    stopped.neverRead = true;
    controller.setFaults(stopped);
    CSettingWan dlg(core, screen, &frame);
    dlg.show();
    {
        // The time-out is scaled down so the silence is waited out quickly.
        platform::ScopedClockScale fast(100);   // the write's silence is waited out
        // Yes answers the never-read question, so the write goes ahead.
        seams.nextAnswer(QMessageBox::Yes);
        click(&dlg, CSettingWan::IDC_WRITE);
    }
    // The block went out but nothing answered it, so the sent text is shown, never the written
    // one.
    EXPECT_EQ(result(&dlg), platform::langString(CSettingWan::IDS_SENT));
    EXPECT_NE(result(&dlg), platform::langString(CSettingWan::IDS_WRITE_DONE));

    controller.setFaults(sim::Faults{.silent = true});
    // At real time the cancel from cancelNextTask lands well before the read would time out.
    platform::ScopedClockScale real(1);   // the cancel comes long before the time-out
    const auto before = image(screen->Global);
    const QString ip = edit(&dlg, CSettingWan::IDC_IP)->text();
    const auto cancel = devicetest::cancelNextTask();
    click(&dlg, CSettingWan::IDC_READ);
    EXPECT_TRUE(cancel->answered());
    // 44025 is the same text the outcome table gives a cancelled run, not the read-failed text.
    EXPECT_EQ(result(&dlg), platform::langString(44025));
    EXPECT_NE(result(&dlg), platform::langString(CSettingWan::IDS_READ_FAILED));
    // A cancelled read keeps both the dialog's fields and the screen block.
    EXPECT_EQ(edit(&dlg, CSettingWan::IDC_IP)->text(), ip);
    EXPECT_EQ(image(screen->Global), before);
}

TEST_F(WanDialog, AutomaticAddressSendsTheOldAddressesWithTheFlag)
{
    screen->Global.IpAddr = Ipv4(10, 0, 0, 7);
    screen->Global.DevicePort = screen->Global.HostPort;
    CSettingWan dlg(core, screen, &frame);
    dlg.show();
    click(&dlg, CSettingWan::IDC_DHCP);
    EXPECT_FALSE(edit(&dlg, CSettingWan::IDC_IP)->isEnabled());
    seams.nextAnswer(QMessageBox::Yes);   // never read, and the controller's address goes automatic
    click(&dlg, CSettingWan::IDC_WRITE);
    const QString automatic = platform::langString(CSettingWan::IDS_GOES_AUTOMATIC);
    // Only the part of the automatic text before its placeholder is checked.
    EXPECT_TRUE(controls::MessageBox::lastText().contains(automatic.left(automatic.indexOf(u'%'))));
    ASSERT_TRUE(controller.waitForBlocks(1));
    EXPECT_EQ(screen->Global.DhcpFlag, 1);
    EXPECT_EQ(screen->Global.IpAddr, Ipv4(127, 0, 0, 1));   // the link's address, where the dialog started
    std::vector<std::uint8_t> want(kIpBlockSize);
    BuildIpBlock(screen->Global, want.data());
    EXPECT_EQ(controller.ipSettings(), want);
    // An Automatic move posts no reconnect.
    EXPECT_TRUE(frame.isEmpty());
}

TEST_F(WanDialog, ABadAddressRefusesTheWriteAndNoControllerGivesTheRedFailure)
{
    CSettingWan dlg(core, screen, &frame);
    dlg.show();
    // Choosing fixed enables the address fields so the gateway can be typed.
    click(&dlg, CSettingWan::IDC_FIXED);
    const auto before = image(screen->Global);
    type(&dlg, CSettingWan::IDC_GATEWAY, "10.0.0.256");
    // Ok closes the box that names the bad gateway.
    seams.nextAnswer(QMessageBox::Ok);
    click(&dlg, CSettingWan::IDC_WRITE);
    EXPECT_TRUE(controls::MessageBox::lastText().contains("10.0.0.256"));
    EXPECT_EQ(image(screen->Global), before);
    // The refusal comes before any block is sent, and no result text is shown.
    const auto sent = support::blocksSentBefore(core, CCore::GetOwnLink(screen), controller);
    ASSERT_TRUE(sent.has_value());
    EXPECT_TRUE(sent->empty());
    EXPECT_TRUE(result(&dlg).isEmpty());

    sim::Faults silent;
    silent.silent = true;
    controller.setFaults(silent);
    // From here nothing answers, so the read fails with 48277 and the screen block is left as it
    // was.
    platform::ScopedClockScale fast(100);   // nothing answers from here on
    click(&dlg, CSettingWan::IDC_READ);
    EXPECT_EQ(result(&dlg), platform::langString(48277));
    EXPECT_EQ(image(screen->Global), before);

    // Destroying the peer leaves nothing listening, so the write cannot connect.
    tcp.reset();
    // A valid gateway and a new port pass validation and raise the move question, answered Yes.
    type(&dlg, CSettingWan::IDC_GATEWAY, "10.0.0.1");
    type(&dlg, CSettingWan::IDC_PORT, "6000");
    frame.clear();
    seams.nextAnswer(QMessageBox::Yes);
    click(&dlg, CSettingWan::IDC_WRITE);
    // The failed connect gives 48279, as COMM_E_OPEN does in the outcome table.
    EXPECT_EQ(result(&dlg), platform::langString(48279));
    EXPECT_NE(result(&dlg), platform::langString(48278));
    EXPECT_EQ(image(screen->Global), before);   // not taken: as it was
    // The dialog keeps the typed port after the failure.
    EXPECT_EQ(edit(&dlg, CSettingWan::IDC_PORT)->text(), "6000");
    EXPECT_EQ(frame.count(spine::WM_SCREEN_RECONNECT), 0);
}

// The same dialog over a pseudo-terminal link: the values read are shown, and a new port is
// carried into the link.
TEST(WanDialogSerial, ReadAndWriteOverAPseudoTerminalWithThePortRule)
{
    devicetest::PackScope packs;
    devicetest::loadPack("UI_EN.rcc");
    platform::ScopedClockScale paced(5);   // the answers come within a second
    CCore core;
    sim::SimController controller;
    sim::PtyPeer pty(controller);
    tagItemData* screen = devicetest::newScreen(core);
    devicetest::bindPty(core, screen, pty.slavePath());
    tagGlobalInfo g = screen->Global;
    g.DhcpFlag = 0;
    g.IpAddr = Ipv4(172, 16, 0, 9);
    g.SubnetMask = Ipv4(255, 255, 0, 0);
    g.DevicePort = 5200;
    std::vector<std::uint8_t> block(kIpBlockSize);
    BuildIpBlock(g, block.data());
    // The seeded port equals HostPort, so after the read only the port typed below is a move.
    controller.setAnswer(TOS_IPREADCFG, block);
    screen->Global.HostPort = 5200;
    support::MessageSpy frame;
    frame.watch(spine::WM_SCREEN_RECONNECT);
    support::SeamScope seams;

    CSettingWan dlg(core, screen, &frame);
    dlg.show();
    devicetest::click(support::findByControlId<QAbstractButton>(&dlg, CSettingWan::IDC_READ));
    EXPECT_EQ(dlg.resultText(), platform::langString(48276));
    EXPECT_TRUE(support::findByControlId<QRadioButton>(&dlg, CSettingWan::IDC_FIXED)->isChecked());
    EXPECT_TRUE(support::findByControlId<QLineEdit>(&dlg, CSettingWan::IDC_IP)->isEnabled());
    EXPECT_EQ(support::findByControlId<QLineEdit>(&dlg, CSettingWan::IDC_IP)->text(), "172.16.0.9");

    // A changed port alone: the link's port follows, the host text stays.
    auto* port = support::findByControlId<QLineEdit>(&dlg, CSettingWan::IDC_PORT);
    port->selectAll();
    QTest::keyClicks(port, "5300");
    // The host text is copied now to prove the write leaves it alone.
    const std::string host = screen->Global.Host;
    seams.nextAnswer(QMessageBox::Yes);   // the port moves the controller
    devicetest::click(support::findByControlId<QAbstractButton>(&dlg, CSettingWan::IDC_WRITE));
    EXPECT_EQ(dlg.resultText(), platform::langString(CSettingWan::IDS_SENT));
    // One reconnect, with HostPort following the typed 5300.
    EXPECT_EQ(frame.count(spine::WM_SCREEN_RECONNECT), 1);
    EXPECT_EQ(screen->Global.HostPort, 5300);
    EXPECT_EQ(std::string(screen->Global.Host), host);
    BuildIpBlock(screen->Global, block.data());
    // The block the controller holds equals one built from the screen's block after the write.
    ASSERT_TRUE(controller.waitForBlocks(2));
    EXPECT_EQ(controller.ipSettings(), block);
}

// The dialog holds what it reads: Read then Cancel leaves the screen as it
// was and tells nobody; a write that went out is the one write of the screen.
TEST_F(WanDialog, ReadThenCancelLeavesTheScreenUntouchedAndASentWriteStays)
{
    tagGlobalInfo g = screen->Global;
    g.DhcpFlag = 0;
    g.IpAddr = Ipv4(192, 168, 1, 50);
    g.SubnetMask = Ipv4(255, 255, 255, 0);
    g.DevicePort = tcp->port();
    seed(g);
    // This snapshot is the screen block before any read.
    const auto opened = devicetest::image(screen->Global);
    {
        CSettingWan dlg(core, screen, &frame);
        dlg.show();
        support::NoticeSpy told;
        click(&dlg, CSettingWan::IDC_READ);
        ASSERT_EQ(result(&dlg), platform::langString(CSettingWan::IDS_READ_DONE));
        EXPECT_EQ(edit(&dlg, CSettingWan::IDC_IP)->text(), "192.168.1.50");
        // A read fills only the dialog; the screen's block keeps its opening bytes.
        EXPECT_EQ(devicetest::image(screen->Global), opened);
        // Escape closes the dialog without applying what was read, and no change notice is sent.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(devicetest::image(screen->Global), opened);
        EXPECT_TRUE(told.changes().empty());
    }
    CSettingWan dlg(core, screen, &frame);
    dlg.show();
    click(&dlg, CSettingWan::IDC_READ);
    support::NoticeSpy told;
    // The write sends the values just read, so the screen takes them.
    click(&dlg, CSettingWan::IDC_WRITE);
    ASSERT_EQ(result(&dlg), platform::langString(CSettingWan::IDS_SENT));
    // Exactly one Hardware change notice is sent, for this screen.
    EXPECT_EQ(told.count(spine::NodeChange::Hardware, screen), 1);
    EXPECT_EQ(screen->Global.IpAddr, Ipv4(192, 168, 1, 50));
    const auto written = devicetest::image(screen->Global);
    QTest::keyClick(&dlg, Qt::Key_Escape);
    // Escape after a write that went out does not undo it.
    EXPECT_EQ(devicetest::image(screen->Global), written);
}
