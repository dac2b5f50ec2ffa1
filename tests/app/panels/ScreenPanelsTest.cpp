// The screen page's panels: what the information panel shows, and how the
// communication panel reads and stores a screen's link.
#include "PanelTestUtil.h"

#include "app/spine/HostAddress.h"
#include "app/spine/Messages.h"
#include "app/panels/PropertyScreenComm.h"
#include "app/panels/PropertyScreenInfo.h"
#include "core/link/Adapters.h"
#include "core/link/SerialPorts.h"
#include "core/api/Core.h"
#include "platform/LangPack.h"
#include "support/LangPackScope.h"
#include "support/TreeBuilder.h"

#include <QCheckBox>
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QToolTip>
#include <cstring>
#include <gtest/gtest.h>

using namespace sorvane::link;

using namespace panels;
using paneltest::choose;
using paneltest::typeInto;
using support::findByControlId;

namespace {

// Tests the screen information panel and the screen communication panel by loading a screen node
// built by the tree builder, then reading labels or driving edits, combos and the by-name
// checkbox. Each check then compares the screen's Global fields with the panel. The communication
// tests swap the core's serial and adapter enumeration for fakes, so the lists hold known entries.
// They also send panel messages for node load and settings change. Refusal tips are captured per
// language pack as images. g_ports is the list the fake serial enumerator reports; a test
// reassigns it to change what the next enumeration returns.
std::vector<QString> g_ports = {"ttyS0", "ttyUSB0", "ttyUSB1"};

// Rebuilds the serial list from g_ports on each call, pairing each name with a device path under
// /dev.
void fakeSerial(std::vector<SSerInfo>& out)
{
    out.clear();
    for (const QString& p : g_ports) {
        SSerInfo s;
        s.devicePath = "/dev/" + p;
        s.portName = p;
        TidySerialRecord(s);
        out.push_back(s);
    }
}

// Reports three adapters with indexes 0 to 2. The second has an empty description, so the panel
// must fall back to its capture name. The return value matches the count added.
int fakeAdapters(CUniqueArray<pcapdevinfo>& list)
{
    list.RemoveAll();
    const char* names[] = {"eth0", "eth1", "wlan0"};
    const char* descriptions[] = {"First wired", "", "Wireless"};
    for (int i = 0; i < 3; ++i) {
        pcapdevinfo d{};
        d.index = std::uint32_t(i);
        std::strcpy(d.name, names[i]);
        std::strcpy(d.description, descriptions[i]);
        list.Add(d);
    }
    return 3;
}

// Installs the fakes for as long as it lives and clears them with nullptr on destruction, so later
// tests get the real enumerators back.
struct Enumerators {
    Enumerators()
    {
        SetSerialEnumerator(fakeSerial);
        SetAdapterEnumerator(fakeAdapters);
    }
    ~Enumerators()
    {
        SetSerialEnumerator(nullptr);
        SetAdapterEnumerator(nullptr);
    }
};

struct CommFixture : ::testing::Test {
    // Declared first so the fakes are in place before the core and panel are built. Members are
    // destroyed in reverse order, so the fakes are removed only after the core is gone.
    Enumerators enumerators;
    CCore core;
    support::TreeBuilder tree;
    tagItemData* screen = tree.screen();
    // The panel is a Qt child of parent, which deletes it. Because parent is declared after core
    // and tree, the panel is destroyed before the core and tree it refers to.
    QWidget parent;
    CPropertyScreenComm* comm = new CPropertyScreenComm(PanelContext{core, nullptr}, &parent);

    void SetUp() override
    {
        ASSERT_TRUE(comm->Create(&parent));
        comm->resize(500, 200);
        // Showing the parent is what lets isVisible report true for the panel's visible groups.
        parent.show();
    }
    // Sends the screen pointer through the node-load message, so each test can edit Global first
    // and have the panel read the new values.
    void load() { platform::sendMessage(comm, spine::WM_NODE_LOAD, reinterpret_cast<platform::WPARAM>(screen)); }
    template <typename W>
    W* ctl(int id) { return findByControlId<W>(comm, id); }
};

} // namespace

TEST(ScreenInfo, ShowsModelAddressSizeAndWorkMode)
{
    support::LangPackScope pack;
    pack.setString(48215, "unknown");
    pack.setString(47064, "mode 35");
    pack.setString(47080, "mode 64");
    CCore core;
    support::TreeBuilder tree;
    tagItemData* screen = tree.screen(support::ScreenSpec{96, 48, 35});
    screen->Global.ID = 7;
    screen->Global.HardwareId = 0;
    QWidget parent;
    auto* info = new CPropertyScreenInfo(PanelContext{core, nullptr}, &parent);
    ASSERT_TRUE(info->Create(&parent));
    auto text = [&](int id) { return findByControlId<QLabel>(info, id)->text(); };

    // Width 96, height 48 and type 35 come from the ScreenSpec. The address label shows Global.ID.
    EXPECT_EQ(info->OnNodeLoad(screen), 1);
    // With hardware id 0, the model label depends on whether firmware info exists for it;
    // otherwise it shows the fallback string.
    EXPECT_EQ(text(CPropertyScreenInfo::IdModel), CCore::GetFirmwareInfo(0) ? text(6189) : QString("unknown"));
    EXPECT_EQ(text(CPropertyScreenInfo::IdAddress), "7");
    EXPECT_EQ(text(CPropertyScreenInfo::IdWidth), "96");
    EXPECT_EQ(text(CPropertyScreenInfo::IdHeight), "48");
    EXPECT_EQ(text(CPropertyScreenInfo::IdWorkMode), "mode 35");
    screen->Global.Type = 64;
    info->OnNodeLoad(screen);
    EXPECT_EQ(text(CPropertyScreenInfo::IdWorkMode), "mode 64");
    screen->Global.Type = 5;
    info->OnNodeLoad(screen);
    // Type 5 has no registered mode string, so the label falls back to the unknown text.
    EXPECT_EQ(text(CPropertyScreenInfo::IdWorkMode), "unknown");

    // A scene or a section changes nothing.
    tagItemData* scene = tree.scene(screen);
    // Anything but a screen returns 0, including null, and leaves the labels from the last screen
    // load untouched.
    EXPECT_EQ(info->OnNodeLoad(scene), 0);
    EXPECT_EQ(info->OnNodeLoad(tree.section(scene)), 0);
    EXPECT_EQ(info->OnNodeLoad(nullptr), 0);
    EXPECT_EQ(text(CPropertyScreenInfo::IdWidth), "96");
}

TEST_F(CommFixture, ListsPortsAndAdaptersAndShowsTheLinksGroup)
{
    auto* serial = ctl<QComboBox>(CPropertyScreenComm::IdSerial);
    ASSERT_EQ(serial->count(), 3);
    auto* adapters = ctl<QComboBox>(CPropertyScreenComm::IdAdapter);
    ASSERT_EQ(adapters->count(), 3);
    // An adapter without a description shows its capture name.
    EXPECT_EQ(adapters->itemText(0), "First wired");
    EXPECT_EQ(adapters->itemText(1), "eth1");
    EXPECT_TRUE(serial->isVisible());
    // Before any load, the serial group is the one shown and the adapter list stays hidden.
    EXPECT_FALSE(adapters->isVisible());

    screen->Global.CommType = COMM_NETWORK;
    screen->Global.HostKind = 1;
    std::strcpy(screen->Global.Host, "sim.example");
    screen->Global.HostPort = 6000;
    load();
    // A network screen with HostKind 1 shows the link group numbered 2. It enables the host-name
    // edit and disables the IP edit.
    EXPECT_EQ(comm->shownLinkType(), 2);
    EXPECT_FALSE(serial->isVisible());
    EXPECT_TRUE(ctl<QLineEdit>(CPropertyScreenComm::IdHostName)->isVisible());
    EXPECT_TRUE(ctl<QLineEdit>(CPropertyScreenComm::IdHostName)->isEnabled());
    EXPECT_FALSE(ctl<QLineEdit>(CPropertyScreenComm::IdIp)->isEnabled());
    EXPECT_EQ(ctl<QLineEdit>(CPropertyScreenComm::IdHostName)->text(), "sim.example");
    EXPECT_EQ(ctl<QLineEdit>(CPropertyScreenComm::IdPort)->text(), "6000");
}

TEST_F(CommFixture, SerialAndAdapterChoicesStoreTheirNumbers)
{
    // A port the list does not hold loads as entry 0 and changes nothing.
    screen->Global.SerialPort = 4321;
    screen->Global.BaudRate = 9600;
    load();
    auto* serial = ctl<QComboBox>(CPropertyScreenComm::IdSerial);
    EXPECT_EQ(serial->currentIndex(), 0);
    // Loading only selects; it never writes the unknown number back.
    EXPECT_EQ(screen->Global.SerialPort, 4321u);
    EXPECT_EQ(ctl<QComboBox>(CPropertyScreenComm::IdBaud)->currentText(), "9600");

    choose(serial, 2);
    // The stored value is the core's number for the chosen name, and the core maps it back to the
    // same name.
    EXPECT_EQ(screen->Global.SerialPort, std::uint32_t(core.GetSerialPortNumber("ttyUSB1")));
    EXPECT_EQ(core.GetSerialPortName(int(screen->Global.SerialPort)), "ttyUSB1");
    // An entry without digits the core cannot name leaves the number as it was.
    const std::uint32_t kept = screen->Global.SerialPort;
    serial->addItem("console");
    choose(serial, serial->count() - 1);
    EXPECT_EQ(screen->Global.SerialPort, kept);

    // The link type is chosen first so the adapter choice lands on a screen of link type 1.
    choose(ctl<QComboBox>(CPropertyScreenComm::IdLinkType), 1);
    choose(ctl<QComboBox>(CPropertyScreenComm::IdAdapter), 2);
    EXPECT_EQ(screen->Global.CommType, 1u);
    EXPECT_EQ(screen->Global.AdapterIndex, 2u);
}

TEST_F(CommFixture, AHalfTypedMacIsNotStored)
{
    const std::uint8_t mac[6] = {1, 2, 3, 4, 5, 6};
    std::memcpy(screen->Global.DstMAC, mac, 6);
    screen->Global.CommType = COMM_ETHERNET;
    load();
    auto* edit = ctl<QLineEdit>(CPropertyScreenComm::IdMac);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_End);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(edit, Qt::Key_Backspace);
    // Removing four characters leaves the text incomplete, so DstMAC keeps all six original bytes.
    EXPECT_EQ(std::memcmp(screen->Global.DstMAC, mac, 6), 0);
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClicks(edit, "0102030405");
    EXPECT_EQ(std::memcmp(screen->Global.DstMAC, mac, 6), 0);
    // Only when the text is complete again is DstMAC written, and the pair cd lands in the sixth
    // byte.
    QTest::keyClicks(edit, "cd");
    const std::uint8_t want[6] = {1, 2, 3, 4, 5, 0xcd};
    EXPECT_EQ(std::memcmp(screen->Global.DstMAC, want, 6), 0);
}

TEST_F(CommFixture, PortIsClampedAndHostStaysTerminatedInItsField)
{
    screen->Global.CommType = COMM_NETWORK;
    load();
    auto* port = ctl<QLineEdit>(CPropertyScreenComm::IdPort);
    typeInto(port, "99999");
    // Values above the port range are stored as 65535, whether typed or set programmatically.
    EXPECT_EQ(screen->Global.HostPort, 65535);
    port->setText("70000");
    EXPECT_EQ(screen->Global.HostPort, 65535);
    port->setText("8001");
    EXPECT_EQ(screen->Global.HostPort, 8001);

    QTest::mouseClick(ctl<QCheckBox>(CPropertyScreenComm::IdByName), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(screen->Global.HostKind, 1);
    auto* name = ctl<QLineEdit>(CPropertyScreenComm::IdHostName);
    name->setText(QString(200, 'h'));
    // 200 characters are cut to 66 bytes in Host, with the terminator directly after them.
    EXPECT_EQ(std::strlen(screen->Global.Host), 66u);
    EXPECT_EQ(screen->Global.Host[66], '\0');

    // A cut never splits a character.
    char field[8];
    // An 8-byte field holds at most 7 bytes plus the terminator. abcdé is 4 plus 2 bytes, so it
    // fits whole.
    CPropertyScreenComm::copyHost(field, sizeof field, QString::fromUtf8("abcdé"));
    EXPECT_STREQ(field, "abcd\xc3\xa9");
    // abcdefé would need 8 bytes plus the terminator, so the two-byte é is dropped entirely rather
    // than cut in half.
    CPropertyScreenComm::copyHost(field, sizeof field, QString::fromUtf8("abcdefé"));
    EXPECT_STREQ(field, "abcdef");
}

TEST_F(CommFixture, SettingsChangedRefillsTheSerialList)
{
    load();
    g_ports = {"ttyS0", "ttyS1", "ttyUSB0", "ttyUSB1"};
    // The core must re-enumerate before the message, because the panel refills from the core's
    // list, not from the fake directly.
    core.EnumSerialPortList();
    platform::sendMessage(comm, spine::WM_SETTINGS_CHANGED, 2, 0);
    EXPECT_EQ(ctl<QComboBox>(CPropertyScreenComm::IdSerial)->count(), 4);
    g_ports = {"ttyS0", "ttyUSB0", "ttyUSB1"};
    // Another kind of settings change leaves the list alone.
    core.EnumSerialPortList();
    // With a first argument of 1, the panel keeps 4 entries even though the core now holds 3.
    platform::sendMessage(comm, spine::WM_SETTINGS_CHANGED, 1, 0);
    EXPECT_EQ(ctl<QComboBox>(CPropertyScreenComm::IdSerial)->count(), 4);
}

TEST_F(CommFixture, HostsAndPortsThatReachNothingAreRefusedAndTheStoredOnesComeBack)
{
    support::LangPackScope pack;
    pack.setString(63150, "\"%1\" is not an address.");
    pack.setString(63470, "\"%1\" holds %2 (%3 to %4).");
    screen->Global.CommType = COMM_NETWORK;
    std::strcpy(screen->Global.Host, "192.168.1.20");
    screen->Global.HostPort = 5005;
    load();
    // The window must be active so focus moves, such as the one later in this test, deliver focus
    // events to the edits.
    parent.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&parent));
    auto* ip = ctl<QLineEdit>(CPropertyScreenComm::IdIp);
    auto* port = ctl<QLineEdit>(CPropertyScreenComm::IdPort);

    // Half an address is never stored; when the edit ends the stored one is back.
    typeInto(ip, "1.2.3");
    EXPECT_STREQ(screen->Global.Host, "192.168.1.20");
    // Pressing Return on an incomplete address restores the stored host and names the typed text
    // in a tip.
    QTest::keyClick(ip, Qt::Key_Return);
    EXPECT_EQ(ip->text(), "192.168.1.20");
    EXPECT_EQ(QToolTip::text(), "\"1.2.3\" is not an address.");
    // A number above 255 cannot be typed at all.
    typeInto(ip, "999.1.1.1");
    EXPECT_EQ(ip->text(), "99.1.1.1");
    EXPECT_STREQ(screen->Global.Host, "99.1.1.1");

    typeInto(port, "0");
    EXPECT_EQ(screen->Global.HostPort, 5005);
    QTest::keyClick(port, Qt::Key_Return);
    EXPECT_EQ(port->text(), "5005");
    // The tip names the port field and states the range 1 to 65535 that 0 falls outside.
    EXPECT_EQ(QToolTip::text(), "\"" + spine::FieldName(CPropertyScreenComm::kTemplate, 6202) + "\" holds 0 (1 to 65535).");
    typeInto(port, "");
    ip->setFocus();   // leaving the emptied edit
    EXPECT_EQ(port->text(), "5005");
    EXPECT_EQ(screen->Global.HostPort, 5005);

    // By name, a text of digits and dots must still be a whole address.
    QTest::mouseClick(ctl<QCheckBox>(CPropertyScreenComm::IdByName), Qt::LeftButton, {}, QPoint(5, 5));
    auto* name = ctl<QLineEdit>(CPropertyScreenComm::IdHostName);
    typeInto(name, "ctl.example");
    EXPECT_STREQ(screen->Global.Host, "ctl.example");
    typeInto(name, "999.1.1.1");
    EXPECT_STREQ(screen->Global.Host, "ctl.example");
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(name->text(), "ctl.example");

    // With the second argument true, each of these is rejected: empty, too few or too many parts,
    // a part above 255, or all zeros.
    for (const char* bad : {"", "1.2.3", "999.1.1.1", "0.0.0.0", "1.2.3.4.5"})
        EXPECT_FALSE(CPropertyScreenComm::acceptableHost(QString::fromLatin1(bad), true)) << bad;
    EXPECT_FALSE(CPropertyScreenComm::acceptableHost("ctl.example", false));
    // A leading space makes an otherwise valid address unacceptable.
    EXPECT_FALSE(CPropertyScreenComm::acceptableHost(" 1.2.3.4", false));
    for (const char* good : {"10.0.0.1", "255.255.255.255"})
        EXPECT_TRUE(CPropertyScreenComm::acceptableHost(QString::fromLatin1(good), false)) << good;
}

class CommRefusalShots : public ::testing::TestWithParam<const char*> {
protected:
    // Clears the pack loaded by each run so the next language starts empty.
    void TearDown() override { platform::clearLangPack(); }
};

TEST_P(CommRefusalShots, TheRefusedAddressIsNamedBesideItsField)
{
    // The parameter is the language code of the pack to load and the suffix of the saved image.
    ASSERT_TRUE(paneltest::loadPack(GetParam()));
    CCore core;
    support::TreeBuilder tree;
    tagItemData* screen = tree.screen();
    screen->Global.CommType = COMM_NETWORK;
    std::strcpy(screen->Global.Host, "192.168.1.20");
    QWidget parent;
    auto* comm = new CPropertyScreenComm(PanelContext{core, nullptr}, &parent);
    ASSERT_TRUE(comm->Create(&parent));
    comm->resize(700, 150);
    parent.show();
    comm->OnNodeLoad(screen);
    auto* ip = findByControlId<QLineEdit>(comm, CPropertyScreenComm::IdIp);
    typeInto(ip, "1.2.3");
    QTest::keyClick(ip, Qt::Key_Return);
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_TRUE(QToolTip::text().contains("1.2.3"));
    // A tip that differs from the raw pack string shows that the typed text was substituted into
    // it.
    EXPECT_NE(QToolTip::text(), platform::langString(63150));   // the typed text filled in
    // The panel with the tip where it stands.
    QWidget* tip = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            tip = w;
    ASSERT_NE(tip, nullptr);
    // The tip is a separate top-level widget, so its global position is mapped into panel
    // coordinates.
    const QPoint at = comm->mapFromGlobal(tip->pos());
    // The image is sized to cover the panel and the tip together, even where the tip hangs past
    // the panel's edge.
    QImage shot(std::max(comm->width(), at.x() + tip->width()), std::max(comm->height(), at.y() + tip->height()),
                QImage::Format_RGB32);
    shot.fill(Qt::white);
    QPainter p(&shot);
    p.drawPixmap(0, 0, comm->grab());
    p.drawPixmap(at, tip->grab());
    p.end();
    EXPECT_TRUE(shot.save(QStringLiteral("%1/comm-refused_%2.png").arg(paneltest::outputDir(), GetParam())));
    // Hiding the tip keeps it from lingering into the next language's run.
    QToolTip::hideText();
}

INSTANTIATE_TEST_SUITE_P(Languages, CommRefusalShots, ::testing::Values("EN", "CN", "TW"));
