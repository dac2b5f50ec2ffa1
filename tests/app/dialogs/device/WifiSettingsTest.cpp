// The Wi-Fi settings: storing both modes, byte limits, the networks from a
// NetworkManager stand-in on a private bus, and the dialog against the
// simulated controller over TCP and a pseudo-terminal.
#include "DeviceTestUtil.h"

#include "app/spine/Messages.h"
#include "app/dialogs/device/SettingWIFI.h"
#include "app/dialogs/device/WifiScanner.h"
#include "app/dialogs/device/WifiSettings.h"
#include "core/link/Commands.h"
#include "support/ModalScript.h"
#include "support/MessageSpy.h"
#include "support/NoticeSpy.h"
#include "support/SeamScope.h"
#include "support/SentBefore.h"
#include "support/SimController.h"

#include <QComboBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <future>
#include <memory>

using namespace sorvane::link;
using namespace sorvane::model;

using namespace dialogs;
using devicetest::kSuccessColour;
using devicetest::resultColour;
using devicetest::image;

namespace {

// Tests the Wi-Fi settings code at three levels: the store functions and byte validator on a plain
// tagGlobalInfo, NetworkManagerWifiScanner against a private dbus-daemon, and the CSettingWIFI
// dialog driven through its controls. PrivateBus runs its own daemon and, when asked, serves
// NetworkManagerStandIn from a worker thread, so the scanner's blocking calls from the test thread
// get replies. The WifiDialog fixture runs every dialog test twice, over a TCP peer and a
// pseudo-terminal peer of one SimController, and gives each dialog a FakeScanner with three fixed
// names. Dialog tests compare the screen's Global block, and the block the controller stored, with
// a block built by BuildWifiBlock, and set the next message-box answer through seams before each
// Write.
const QByteArray kOffice("Office");
// A name whose byte count differs from its character count, which the byte-limit and round-trip
// checks rely on.
const QByteArray kCompany("\xE5\x85\xAC\xE5\x8F\xB8-5G");   // 公司-5G in UTF-8
const QByteArray kLobby("Lobby");

// Returns the names given at construction on every scan, so the dialog's network list is fixed and
// no bus is needed.
class FakeScanner : public WifiScanner {
public:
    explicit FakeScanner(QList<QByteArray> names) : m_names(std::move(names)) {}
    QList<QByteArray> scan() override { return m_names; }

private:
    QList<QByteArray> m_names;
};

} // namespace

// Encryption and security start at 2 so the two stores can be told apart: the store with a key
// leaves them at 2 and changes only mode, name and key, as the whole-image comparison checks byte
// for byte, while the store with an empty key sets both to 1.
TEST(WifiValues, JoinModeStoresBytesAndAnEmptyKeyMeansAnOpenNetwork)
{
    tagGlobalInfo g;
    InitGlobalInfo(g);
    g.WifiEncryption = 2;
    g.WifiSecurity = 2;
    tagGlobalInfo expected = g;
    StoreWifiJoin(g, kCompany, "secret-key");
    expected.WifiMode = 1;
    // The raw bytes are copied, since the stored name must equal kCompany's bytes.
    std::memcpy(expected.WifiSsid, kCompany.constData(), kCompany.size());
    devicetest::setText(expected.WifiKey, sizeof expected.WifiKey, "secret-key");
    EXPECT_EQ(image(g), image(expected));

    StoreWifiJoin(g, kOffice, QByteArray());
    EXPECT_STREQ(g.WifiSsid, "Office");
    EXPECT_STREQ(g.WifiKey, "");
    EXPECT_EQ(g.WifiEncryption, 1);
    EXPECT_EQ(g.WifiSecurity, 1);
    EXPECT_EQ(StoredSsid(g), kOffice);
}

TEST(WifiValues, OwnNetworkTakesTheDefaultKeyAndFirstSecurityWhenNoneIsGiven)
{
    tagGlobalInfo g;
    InitGlobalInfo(g);
    StoreWifiOwn(g, "LED-01", 1, -1, QByteArray());
    EXPECT_EQ(g.WifiMode, 2);
    EXPECT_STREQ(g.WifiSsid, "LED-01");
    EXPECT_EQ(g.WifiEncryption, 1);
    EXPECT_EQ(g.WifiSecurity, 1);
    EXPECT_STREQ(g.WifiKey, "7305918264");
    // A second store with a key and security 2 replaces the defaults chosen by the first.
    StoreWifiOwn(g, "LED-01", 2, 2, "pass phrase");
    EXPECT_EQ(g.WifiSecurity, 2);
    EXPECT_STREQ(g.WifiKey, "pass phrase");
    // Fields never run past their ends, and the rest of the block stays.
    const QByteArray longName(40, 'n');
    const auto before = image(g);
    // A 40-byte name and an 80-byte key are cut to 32 and 64 bytes, the lengths StoredSsid and
    // StoredWifiKey return afterwards.
    StoreWifiOwn(g, longName, 2, 2, QByteArray(80, 'k'));
    EXPECT_EQ(StoredSsid(g), QByteArray(32, 'n'));
    EXPECT_EQ(StoredWifiKey(g), QByteArray(64, 'k'));
    // WifiWord is compared with a value-initialised block's, to show the long writes did not spill
    // into the next field.
    EXPECT_EQ(g.WifiWord, tagGlobalInfo().WifiWord);
    EXPECT_EQ(image(g).size(), before.size());
}

TEST(WifiValues, TextIsLimitedByItsBytes)
{
    // The limit is 32 bytes, counted in UTF-8 rather than in characters.
    ByteLengthValidator v(32, nullptr);
    int pos = 0;
    QString ascii(32, u'a');
    EXPECT_EQ(v.validate(ascii, pos), QValidator::Acceptable);
    QString longer(33, u'a');
    EXPECT_EQ(v.validate(longer, pos), QValidator::Invalid);
    // That is 33 bytes, one past the 32-byte limit, so Invalid; after chop(1) it is 10 characters
    // and 30 bytes, so Acceptable.
    QString chinese = QString::fromUtf8(kCompany).left(2).repeated(5) + QString::fromUtf8("公");   // 11 × 3 bytes
    EXPECT_EQ(v.validate(chinese, pos), QValidator::Invalid);
    chinese.chop(1);
    EXPECT_EQ(v.validate(chinese, pos), QValidator::Acceptable);
    // Names are kept as UTF-8 bytes in the block and shown as text in the dialog; these two
    // convert between them without loss.
    EXPECT_EQ(DecodeWifiText(kCompany), QString::fromUtf8("公司-5G"));
    EXPECT_EQ(EncodeWifiText(QString::fromUtf8("公司-5G")), kCompany);
    // A name the controller can join or open: neither empty nor longer than its field.
    EXPECT_FALSE(WifiNameAllowed(0));
    // WifiNameAllowed takes a byte count, checked at 0, 1, the maximum and one past it.
    EXPECT_TRUE(WifiNameAllowed(1) && WifiNameAllowed(kSsidMaxBytes));
    EXPECT_FALSE(WifiNameAllowed(kSsidMaxBytes + 1));
}

// ---- NetworkManager stand-in on a private bus ----

namespace {

// Answers the few calls the scanner makes, for two Wi-Fi devices and one wired.
class NetworkManagerStandIn : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    // Dispatches on member name and object path; any other call gets an UnknownMethod error reply,
    // so the scanner sees a failure instead of waiting for a reply that never comes.
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override
    {
        const QString path = m.path();
        const QString base = QStringLiteral("/org/freedesktop/NetworkManager");
        // Turns path suffixes into object paths under base, wrapped so the reply carries an array
        // of object paths.
        auto paths = [&](std::initializer_list<const char*> list) {
            QList<QDBusObjectPath> out;
            for (const char* p : list)
                out.append(QDBusObjectPath(base + QLatin1String(p)));
            return QVariant::fromValue(out);
        };
        QVariantList reply;
        if (m.member() == "GetDevices" && path == base) {
            reply << paths({"/Devices/1", "/Devices/2", "/Devices/3"});
        } else if (m.member() == "GetAllAccessPoints" && path.endsWith("/Devices/1")) {
            reply << paths({"/AccessPoint/1", "/AccessPoint/2", "/AccessPoint/3"});
        } else if (m.member() == "GetAllAccessPoints" && path.endsWith("/Devices/3")) {
            reply << paths({"/AccessPoint/4", "/AccessPoint/5"});
        } else if (m.member() == "Get" && m.arguments().value(1).toString() == "DeviceType") {
            // Device 2 reports type 1 and the others type 2, so only devices 1 and 3 are treated
            // as Wi-Fi devices.
            reply << QVariant::fromValue(QDBusVariant(QVariant(path.endsWith("/Devices/2") ? 1u : 2u)));
        } else if (m.member() == "Get" && m.arguments().value(1).toString() == "Ssid") {
            static const QMap<QString, QByteArray> ssids{{"1", kOffice},  {"2", QByteArray()}, {"3", kCompany},
                                                         {"4", kLobby},   {"5", kOffice}};
            // The access point's number is the last path segment, e.g. .../AccessPoint/3 gives "3"
            // and so kCompany.
            reply << QVariant::fromValue(QDBusVariant(QVariant(ssids.value(path.section(u'/', -1)))));
        } else {
            bus.send(m.createErrorReply(QDBusError::UnknownMethod, m.member()));
            // Returning true marks the call as handled after the error reply is sent.
            return true;
        }
        bus.send(m.createReply(reply));
        return true;
    }
};

// A dbus-daemon of the test's own, and the stand-in served from a thread of
// its own so that blocking calls from the test's thread are answered.
class PrivateBus {
public:
    // Starts dbus-daemon in the foreground so QProcess owns it, and reads the address it prints on
    // stdout; if it does not start or print within three seconds, the address stays empty and up()
    // is false.
    explicit PrivateBus(bool withService)
    {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=/usr/share/dbus-1/session.conf"), QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(3000) || !m_daemon.waitForReadyRead(3000))
            return;
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        if (!withService)
            return;
        // ready is a local of the constructor; the thread touches it only up to set_value, and
        // get() below returns only after that, so tests never call before registration is done.
        std::promise<bool> ready;
        m_thread.reset(QThread::create([this, &ready] {
            QDBusConnection bus = QDBusConnection::connectToBus(m_address, QStringLiteral("nm-standin-service"));
            // The object and the event loop live in this thread; the loop keeps the thread, and so
            // the registration, alive until quit().
            NetworkManagerStandIn standIn;
            const bool ok = bus.registerService(QStringLiteral("org.freedesktop.NetworkManager"))
                && bus.registerVirtualObject(QStringLiteral("/org/freedesktop/NetworkManager"), &standIn,
                                             QDBusConnection::SubPath);
            ready.set_value(ok);
            QEventLoop loop;   // ended by quit()
            loop.exec();
            // Unregisters before standIn goes out of scope at the end of the lambda, so the bus
            // keeps no pointer to a destroyed object.
            bus.unregisterObject(QStringLiteral("/org/freedesktop/NetworkManager"), QDBusConnection::UnregisterTree);
        }));
        m_thread->start();
        m_serving = ready.get_future().get();
    }
    // The serving thread is stopped first, then both named connections are dropped, and only then
    // is the daemon killed.
    ~PrivateBus()
    {
        if (m_thread) {
            m_thread->quit();
            m_thread->wait();
            QDBusConnection::disconnectFromBus(QStringLiteral("nm-standin-service"));
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("nm-standin-client"));
        m_daemon.kill();
        m_daemon.waitForFinished(3000);
    }
    bool up() const { return !m_address.isEmpty(); }
    bool serving() const { return m_serving; }
    // connectToBus with an open name returns that connection, so every call here shares the one
    // the destructor drops.
    QDBusConnection client() const { return QDBusConnection::connectToBus(m_address, QStringLiteral("nm-standin-client")); }

private:
    QProcess m_daemon;
    QString m_address;
    std::unique_ptr<QThread> m_thread;
    bool m_serving = false;
};

} // namespace

// Five access points on devices 1 and 3 give three names: the empty name of access point 2 and the
// repeated kOffice of access point 5 are dropped, and device 2 adds none.
TEST(WifiScan, NetworkManagerDevicesAreListedOnceEachInOrderWithTheirBytes)
{
    PrivateBus bus(true);
    ASSERT_TRUE(bus.up());
    ASSERT_TRUE(bus.serving());
    NetworkManagerWifiScanner scanner(bus.client());
    EXPECT_EQ(scanner.scan(), (QList<QByteArray>{kOffice, kCompany, kLobby}));
}

TEST(WifiScan, NoServiceOnTheBusOrNoBusGivesAnEmptyList)
{
    PrivateBus bus(false);
    ASSERT_TRUE(bus.up());
    // With no service registered, the scan given 500 as its second argument returns an empty list.
    EXPECT_TRUE(NetworkManagerWifiScanner(bus.client(), 500).scan().isEmpty());
    // No socket exists at this path, so the connection never opens and the scan still returns
    // empty.
    EXPECT_TRUE(NetworkManagerWifiScanner(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                                        QStringLiteral("nm-nowhere")))
                    .scan()
                    .isEmpty());
    // Drops the named connection so the name does not outlive the test.
    QDBusConnection::disconnectFromBus(QStringLiteral("nm-nowhere"));
}

// ---- the dialog ----

namespace {

enum class Link { Tcp, Pty };

class WifiDialog : public ::testing::TestWithParam<Link> {
protected:
    // Loads the English pack, creates a screen in core and binds it to the controller by the link
    // under test; the spy records WM_STATUS_IDLE, which the join test compares against.
    void SetUp() override
    {
        devicetest::loadPack("UI_EN.rcc");
        screen = devicetest::newScreen(core);
        if (GetParam() == Link::Tcp) {
            tcp = std::make_unique<sim::TcpPeer>(controller);
            devicetest::bindTcp(screen, tcp->port());
        } else {
            pty = std::make_unique<sim::PtyPeer>(controller);
            devicetest::bindPty(core, screen, pty->slavePath());
        }
        frame.watch(spine::WM_STATUS_IDLE);
    }
    // Each dialog gets a new FakeScanner, so its network box lists the three names in this order.
    std::unique_ptr<CSettingWIFI> open()
    {
        auto dlg = std::make_unique<CSettingWIFI>(core, screen, &frame,
                                                  new FakeScanner({kOffice, kCompany, kLobby}));
        dlg->show();
        return dlg;
    }
    template <typename T = QWidget>
    T* control(QWidget* dlg, int id)
    {
        return support::findByControlId<T>(dlg, id);
    }
    void click(QWidget* dlg, int id) { devicetest::click(control<QAbstractButton>(dlg, id)); }
    QString result(QWidget* dlg) { return control<QLabel>(dlg, CSettingWIFI::IDC_RESULT)->text(); }
    // Builds what the controller should have stored from the screen's current Global block.
    std::vector<std::uint8_t> sentBlock()
    {
        std::vector<std::uint8_t> want(kWifiBlockSize);
        BuildWifiBlock(screen->Global, want.data());
        return want;
    }

    // Members are destroyed in reverse order, so the peers go before the controller and core, and
    // the clock scale and seams outlast them all.
    devicetest::PackScope packs;
    support::SeamScope seams;
    // Answers are awaited at a fifth: a second, room for a loaded machine.
    platform::ScopedClockScale paced{5};
    CCore core;
    sim::SimController controller;
    std::unique_ptr<sim::TcpPeer> tcp;
    std::unique_ptr<sim::PtyPeer> pty;
    tagItemData* screen = nullptr;
    support::MessageSpy frame;
};

} // namespace

TEST_P(WifiDialog, JoinANetworkSeenByThisComputerKeepsItsBytes)
{
    auto dlg = open();
    EXPECT_TRUE(control<QAbstractButton>(dlg.get(), CSettingWIFI::IDC_MODE_JOIN)->isChecked());   // stored mode 0
    auto* networks = control<QComboBox>(dlg.get(), CSettingWIFI::IDC_NETWORK);
    ASSERT_EQ(networks->count(), 3);
    EXPECT_EQ(networks->itemText(1), QString::fromUtf8("公司-5G"));
    EXPECT_FALSE(control(dlg.get(), CSettingWIFI::IDC_OWN_NAME)->isEnabled());

    networks->setFocus();
    // Starts at item 0 and moves down by key, so the choice of item 1 arrives as a user would make
    // it.
    networks->setCurrentIndex(0);
    QTest::keyClick(networks, Qt::Key_Down);
    EXPECT_EQ(networks->currentText(), QString::fromUtf8("公司-5G"));
    QTest::keyClicks(control<QLineEdit>(dlg.get(), CSettingWIFI::IDC_JOIN_KEY), "k3y");
    seams.nextAnswer(QMessageBox::Yes);   // never read from the controller
    click(dlg.get(), CSettingWIFI::IDC_WRITE);
    EXPECT_TRUE(controls::MessageBox::lastText().contains(QString::fromUtf8("公司-5G")));
    // Only the idle status reaches the frame.
    EXPECT_EQ(frame.ids(), (QList<unsigned>{spine::WM_STATUS_IDLE}));
    EXPECT_EQ(result(dlg.get()), platform::langString(CSettingWIFI::IDS_SENT));
    EXPECT_EQ(resultColour(dlg.get()), kSuccessColour);
    EXPECT_EQ(StoredSsid(screen->Global), kCompany);
    EXPECT_STREQ(screen->Global.WifiKey, "k3y");
    EXPECT_EQ(screen->Global.WifiMode, 1);
    ASSERT_TRUE(controller.waitForBlocks(1));
    // The controller's block equals one built from the saved screen, so what was sent is what was
    // saved.
    EXPECT_EQ(controller.wifiSettings(), sentBlock());
}

TEST_P(WifiDialog, OwnNetworkWithoutEncryptionWritesTheDefaultKeyAndReadSwitchesMode)
{
    auto dlg = open();
    click(dlg.get(), CSettingWIFI::IDC_MODE_OWN);
    auto* name = control<QLineEdit>(dlg.get(), CSettingWIFI::IDC_OWN_NAME);
    ASSERT_TRUE(name->isEnabled());
    // Forty keystrokes against a 32-byte limit: each one past the 32nd is rejected, leaving 32
    // ASCII characters.
    QTest::keyClicks(name, QString(40, u'x'));
    EXPECT_EQ(name->text().size(), 32);   // the field's bytes
    auto* encryption = control<QComboBox>(dlg.get(), CSettingWIFI::IDC_ENCRYPTION);
    encryption->setFocus();
    encryption->setCurrentIndex(0);
    QTest::keyClick(encryption, Qt::Key_Down);   // data 2: secured
    EXPECT_TRUE(control(dlg.get(), CSettingWIFI::IDC_SECURITY)->isEnabled());
    QTest::keyClick(encryption, Qt::Key_Up);     // data 1: open
    EXPECT_FALSE(control(dlg.get(), CSettingWIFI::IDC_SECURITY)->isEnabled());
    EXPECT_FALSE(control(dlg.get(), CSettingWIFI::IDC_OWN_KEY)->isEnabled());
    // With the open choice the security box has no selection, yet the write below still stores
    // security 1.
    EXPECT_EQ(control<QComboBox>(dlg.get(), CSettingWIFI::IDC_SECURITY)->currentIndex(), -1);
    seams.nextAnswer(QMessageBox::Yes);
    click(dlg.get(), CSettingWIFI::IDC_WRITE);
    EXPECT_EQ(result(dlg.get()), platform::langString(CSettingWIFI::IDS_SENT));
    EXPECT_EQ(screen->Global.WifiMode, 2);
    EXPECT_EQ(screen->Global.WifiEncryption, 1);
    EXPECT_EQ(screen->Global.WifiSecurity, 1);
    EXPECT_STREQ(screen->Global.WifiKey, "7305918264");
    EXPECT_EQ(StoredSsid(screen->Global), QByteArray(32, 'x'));
    ASSERT_TRUE(controller.waitForBlocks(1));
    EXPECT_EQ(controller.wifiSettings(), sentBlock());

    // The controller reports mode 1 with a network: the dialog follows.
    tagGlobalInfo g = screen->Global;
    // The read's answer is built from a copy of Global set to join mode with kLobby and key abc.
    StoreWifiJoin(g, kLobby, "abc");
    std::vector<std::uint8_t> block(kWifiBlockSize);
    BuildWifiBlock(g, block.data());
    controller.setAnswer(TOS_WIFIREADCFG, block);
    click(dlg.get(), CSettingWIFI::IDC_READ);
    EXPECT_EQ(result(dlg.get()), platform::langString(48276));
    EXPECT_EQ(resultColour(dlg.get()), kSuccessColour);
    EXPECT_TRUE(control<QAbstractButton>(dlg.get(), CSettingWIFI::IDC_MODE_JOIN)->isChecked());
    EXPECT_EQ(control<QComboBox>(dlg.get(), CSettingWIFI::IDC_NETWORK)->currentText(), "Lobby");
    EXPECT_EQ(control<QLineEdit>(dlg.get(), CSettingWIFI::IDC_JOIN_KEY)->text(), "abc");
    // After the read the own-network name field is empty, though it held 32 characters before.
    EXPECT_TRUE(control<QLineEdit>(dlg.get(), CSettingWIFI::IDC_OWN_NAME)->text().isEmpty());
}

TEST_P(WifiDialog, TheEncryptionBoxShowsWhatWasReadOrWhatAWriteSends)
{
    auto dlg = open();
    auto* encryption = control<QComboBox>(dlg.get(), CSettingWIFI::IDC_ENCRYPTION);
    auto* security = control<QComboBox>(dlg.get(), CSettingWIFI::IDC_SECURITY);
    // A screen never read holds no kind: its own network shows the first,
    // which is what a write then sends.
    click(dlg.get(), CSettingWIFI::IDC_MODE_OWN);
    EXPECT_EQ(encryption->currentIndex(), 0);
    EXPECT_FALSE(encryption->currentText().isEmpty());

    // The controller's own network, open; then secured.
    click(dlg.get(), CSettingWIFI::IDC_READ);
    ASSERT_EQ(result(dlg.get()), platform::langString(48276));
    EXPECT_TRUE(control<QAbstractButton>(dlg.get(), CSettingWIFI::IDC_MODE_OWN)->isChecked());
    EXPECT_EQ(encryption->currentData().toInt(), 1);
    EXPECT_FALSE(security->isEnabled());
    tagGlobalInfo g = screen->Global;
    // The second answer is own mode with encryption and security 2, so the security box gets a
    // value and the own key field shows the key.
    StoreWifiOwn(g, "simnet", 2, 2, "k3y-k3y-k3y");
    std::vector<std::uint8_t> block(kWifiBlockSize);
    BuildWifiBlock(g, block.data());
    controller.setAnswer(TOS_WIFIREADCFG, block);
    click(dlg.get(), CSettingWIFI::IDC_READ);
    ASSERT_EQ(result(dlg.get()), platform::langString(48276));
    EXPECT_EQ(encryption->currentData().toInt(), 2);
    EXPECT_EQ(security->currentData().toInt(), 2);
    EXPECT_EQ(control<QLineEdit>(dlg.get(), CSettingWIFI::IDC_OWN_KEY)->text(), "k3y-k3y-k3y");
}

TEST_P(WifiDialog, AControllerThatDoesNotAnswerGivesTheRedFailureTexts)
{
    auto dlg = open();
    sim::Faults silent;
    silent.silent = true;
    controller.setFaults(silent);
    platform::ScopedClockScale fast(100);   // nothing answers from here on
    const auto before = image(screen->Global);
    click(dlg.get(), CSettingWIFI::IDC_READ);
    EXPECT_EQ(result(dlg.get()), platform::langString(48277));
    // A failed read leaves Global unchanged, byte for byte.
    EXPECT_EQ(image(screen->Global), before);
    // Under TCP this drops the peer; under the pty link tcp is null, so the pty peer is dropped
    // and the screen bound to no device.
    tcp.reset();
    if (pty) {
        pty.reset();
        devicetest::bindNoDevice(core, screen);
    }
    QTest::keyClicks(control<QComboBox>(dlg.get(), CSettingWIFI::IDC_NETWORK)->lineEdit(), "Office");
    seams.nextAnswer(QMessageBox::Yes);
    click(dlg.get(), CSettingWIFI::IDC_WRITE);
    EXPECT_EQ(result(dlg.get()), platform::langString(48279));
    // The failure text is drawn in red.
    EXPECT_EQ(control<QLabel>(dlg.get(), CSettingWIFI::IDC_RESULT)->palette().color(QPalette::WindowText),
              QColor(Qt::red));
}

// The dialog holds what it reads and edits: without a read a Write asks
// and No sends nothing; Read then Cancel leaves the screen untold; a write
// nothing answers says sent; a cancelled Read says cancelled.
TEST_P(WifiDialog, HoldsItsValuesAsksBeforeSendingUnreadOnesAndSaysWhatHappened)
{
    // Taken before any dialog opens, so Read followed by Escape can be shown to leave Global as it
    // was.
    const auto opened = image(screen->Global);
    support::NoticeSpy told;
    {
        auto dlg = open();
        QTest::keyClicks(control<QComboBox>(dlg.get(), CSettingWIFI::IDC_NETWORK)->lineEdit(), "Office");
        QTest::keyClicks(control<QLineEdit>(dlg.get(), CSettingWIFI::IDC_JOIN_KEY), "k3y");
        seams.nextAnswer(QMessageBox::No);
        click(dlg.get(), CSettingWIFI::IDC_WRITE);
        EXPECT_TRUE(controls::MessageBox::lastText().contains(platform::langString(CSettingWIFI::IDS_NEVER_READ)));
        // The list of blocks the controller received is checked as present and empty: answering No
        // sent nothing.
        const auto sent = support::blocksSentBefore(core, CCore::GetOwnLink(screen), controller);
        ASSERT_TRUE(sent.has_value());
        EXPECT_TRUE(sent->empty());
        click(dlg.get(), CSettingWIFI::IDC_READ);
        ASSERT_EQ(result(dlg.get()), platform::langString(CSettingWIFI::IDS_READ_DONE));
        // Escape closes the dialog, and the checks show the read's values are neither copied into
        // the screen nor announced.
        QTest::keyClick(dlg.get(), Qt::Key_Escape);
        EXPECT_EQ(image(screen->Global), opened);
        EXPECT_TRUE(told.changes().empty());
    }
    auto dlg = open();
    // This part runs only under the TCP link.
    if (tcp) {
        platform::ScopedClockScale fast(100);   // the write's silence is waited out
        // The controller takes the write but never answers it; the dialog still reports sent and
        // one hardware change notice goes out for the screen.
        controller.setFaults(sim::Faults{.neverRead = true});
        QTest::keyClicks(control<QComboBox>(dlg.get(), CSettingWIFI::IDC_NETWORK)->lineEdit(), "Office");
        QTest::keyClicks(control<QLineEdit>(dlg.get(), CSettingWIFI::IDC_JOIN_KEY), "k3y");
        seams.nextAnswer(QMessageBox::Yes);
        click(dlg.get(), CSettingWIFI::IDC_WRITE);
        EXPECT_EQ(result(dlg.get()), platform::langString(CSettingWIFI::IDS_SENT));
        EXPECT_EQ(told.count(spine::NodeChange::Hardware, screen), 1);
    }
    controller.setFaults(sim::Faults{.silent = true});
    platform::ScopedClockScale real(1);   // the cancel comes long before the time-out
    // Taken after the earlier write, so only the cancelled read is checked for changes.
    const auto before = image(screen->Global);
    const auto cancel = devicetest::cancelNextTask();
    click(dlg.get(), CSettingWIFI::IDC_READ);
    EXPECT_TRUE(cancel->answered());
    EXPECT_EQ(result(dlg.get()), platform::langString(44025));
    EXPECT_EQ(image(screen->Global), before);
}

// What the controller cannot take is named and nothing is sent, not even a
// question asked: a choice outside its range (a screen block from
// elsewhere), and in either mode a network it could neither join nor open.
TEST_P(WifiDialog, WhatTheControllerCannotTakeIsRefusedBeforeTheQuestion)
{
    // Each case gives the stored encryption, the mode to pick, the name to type and a text the
    // message box must contain.
    const struct {
        int encryption;
        int mode;
        const char* name;
        QString says;
    } cases[] = {
        {7, CSettingWIFI::IDC_MODE_JOIN, "Office", QStringLiteral("7")},
        {1, CSettingWIFI::IDC_MODE_JOIN, "", platform::langString(CSettingWIFI::IDS_NO_NAME).arg("Network")},
        {1, CSettingWIFI::IDC_MODE_OWN, "", platform::langString(CSettingWIFI::IDS_NO_NAME).arg("Network name")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says.toStdString());
        // Set before open() so the dialog starts from this stored encryption.
        screen->Global.WifiEncryption = c.encryption;
        const auto opened = image(screen->Global);
        auto dlg = open();
        click(dlg.get(), c.mode);
        const bool own = c.mode == CSettingWIFI::IDC_MODE_OWN;
        auto* name = own ? control<QLineEdit>(dlg.get(), CSettingWIFI::IDC_OWN_NAME)
                         : control<QComboBox>(dlg.get(), CSettingWIFI::IDC_NETWORK)->lineEdit();
        // Select all and Backspace clear what the dialog put in the field before the case's name
        // is typed.
        name->selectAll();
        QTest::keyClick(name, Qt::Key_Backspace);
        QTest::keyClicks(name, c.name);
        QTest::keyClicks(control<QLineEdit>(dlg.get(), own ? CSettingWIFI::IDC_OWN_KEY : CSettingWIFI::IDC_JOIN_KEY),
                         "k3y");
        // Ok dismisses the refusal; the next checks show it was not the never-read question.
        seams.nextAnswer(QMessageBox::Ok);
        click(dlg.get(), CSettingWIFI::IDC_WRITE);
        EXPECT_TRUE(controls::MessageBox::lastText().contains(c.says)) << controls::MessageBox::lastText().toStdString();
        EXPECT_FALSE(controls::MessageBox::lastText().contains(platform::langString(CSettingWIFI::IDS_NEVER_READ)));
        const auto sent = support::blocksSentBefore(core, CCore::GetOwnLink(screen), controller);
        ASSERT_TRUE(sent.has_value());
        EXPECT_TRUE(sent->empty());
        // A refused write leaves Global as it was before the dialog opened.
        EXPECT_EQ(image(screen->Global), opened);
    }
}

// Names the two runs of each dialog test Tcp and Pty.
INSTANTIATE_TEST_SUITE_P(Links, WifiDialog, ::testing::Values(Link::Tcp, Link::Pty),
                         [](const auto& info) { return info.param == Link::Tcp ? "Tcp" : "Pty"; });

// Without a screen, exec() returns Rejected, Write and Read leave no result text, and show() ends
// with the dialog hidden and rejected.
TEST(WifiDialogNoScreen, ClosesItselfInsteadOfEndingTheProgram)
{
    CCore core;
    CSettingWIFI dlg(core, nullptr, nullptr, new FakeScanner({}));
    support::ModalScript bound(5000);   // a dialog that stays up fails instead of hanging
    bound.allow(QString::fromLatin1(CSettingWIFI::staticMetaObject.className()));
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    dlg.OnBnClickedWrite();   // nothing to write to
    dlg.OnBnClickedRead();
    EXPECT_TRUE(dlg.resultText().isEmpty());
    dlg.show();
    // QTRY_VERIFY polls while events are processed, giving the dialog's close time to run.
    QTRY_VERIFY(!dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

// Uses the NetworkManager scanner on the private bus: the box holds three names with their bytes
// as item data, and Rescan rebuilds the list while keeping the typed text.
TEST(WifiDialogScan, ListsTheStandInsNetworksAndScansAgainOnTheButton)
{
    PrivateBus bus(true);
    ASSERT_TRUE(bus.serving());
    CCore core;
    tagItemData* screen = devicetest::newScreen(core);
    CSettingWIFI dlg(core, screen, nullptr, new NetworkManagerWifiScanner(bus.client()));
    dlg.show();
    auto* networks = support::findByControlId<QComboBox>(&dlg, CSettingWIFI::IDC_NETWORK);
    ASSERT_EQ(networks->count(), 3);
    EXPECT_EQ(networks->itemData(1).toByteArray(), kCompany);
    // Text typed into the editable box before Rescan, which the rebuilt list must not replace.
    networks->setEditText("typed");
    QTest::mouseClick(support::findByControlId<QAbstractButton>(&dlg, CSettingWIFI::IDC_RESCAN), Qt::LeftButton);
    EXPECT_EQ(networks->count(), 3);
    EXPECT_EQ(networks->currentText(), "typed");
}
