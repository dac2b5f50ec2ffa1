// Every device dialog laid out in each language, left as pictures for
// review in test-output/dialogs; each must show its own title and fit its texts.
#include "DeviceTestUtil.h"

#include "app/dialogs/access/AuthorityDlg.h"
#include "app/dialogs/device/SettingHW.h"
#include "app/dialogs/device/SettingRetrieveDlg.h"
#include "app/dialogs/device/SettingSW.h"
#include "app/dialogs/device/SettingWIFI.h"
#include "app/dialogs/device/SettingWan.h"
#include "app/dialogs/device/WifiScanner.h"

#include "platform/LangPack.h"
#include "support/SimController.h"
#include "support/Widgets.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QTest>
#include <optional>

using namespace dialogs;

namespace {

// Gives the Wi-Fi dialog two scanned networks to list; the second holds non-ASCII bytes.
class Networks : public WifiScanner {
public:
    QList<QByteArray> scan() override { return {"Office", "\xE5\x85\xAC\xE5\x8F\xB8-5G"}; }
};

// No label or button of the dialog cuts its text short.
void expectNothingClipped(QWidget& dlg)
{
    // Visible buttons with text must be at least as wide as their size hint, allowing one pixel.
    for (QAbstractButton* b : dlg.findChildren<QAbstractButton*>()) {
        if (b->isVisible() && !b->text().isEmpty()) {
            EXPECT_GE(b->width(), b->sizeHint().width() - 1) << b->objectName().toStdString();
        }
    }
    for (QLabel* l : dlg.findChildren<QLabel*>()) {
        // Word-wrapped labels are skipped, since they may rightly be narrower than their one-line
        // hint.
        if (l->isVisible() && !l->wordWrap() && !l->text().isEmpty()) {
            EXPECT_GE(l->width(), l->sizeHint().width() - 1) << l->text().toStdString();
        }
    }
}

// Writes to the controller, then shoots the dialog with its answer. A
// dialog that `asks` before sending values never read is answered Yes, its
// question shot too.
void shootWritten(QDialog& dlg, tagItemData* screen, int writeId, const QString& name, const char* pack,
                  bool asks = false)
{
    // A controller and peer made for this write alone; the screen is bound to them before the
    // click, and they end when the function returns.
    sim::SimController controller;
    sim::TcpPeer tcp(controller);
    devicetest::bindTcp(screen, tcp.port());
    // The runner is made only when a question is expected, and before the click, so it is in place
    // when the box opens.
    std::optional<support::ModalRunner> answer;
    if (asks) {
        answer.emplace([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            devicetest::saveShot(*box, name + "_question_" + devicetest::packTag(pack));
            QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
        });
    }
    devicetest::click(support::findByControlId<QAbstractButton>(&dlg, writeId));
    if (answer)
        EXPECT_TRUE(answer->answered()) << name.toStdString();
    // The dialog's result colour must show success, with the question, if any, answered.
    EXPECT_EQ(devicetest::resultColour(&dlg), devicetest::kSuccessColour) << name.toStdString();
    devicetest::saveShot(dlg, name + u'_' + devicetest::packTag(pack));
}

// A write refused before anything is asked: the box that says why.
void shootRefused(QDialog& dlg, int writeId, const QString& name, const char* pack)
{
    // A refusal is a notice: it must have no Yes button, and Return closes it.
    support::ModalRunner answer([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->button(QMessageBox::Yes), nullptr) << name.toStdString();
        devicetest::saveShot(*box, name + u'_' + devicetest::packTag(pack));
        QTest::keyClick(box, Qt::Key_Return);
    });
    devicetest::click(support::findByControlId<QAbstractButton>(&dlg, writeId));
    EXPECT_TRUE(answer.answered()) << name.toStdString();
}

void shoot(QDialog& dlg, const QString& name, const char* pack)
{
    // Shown before adjustSize, so widths are final when the clipping checks and the shot run.
    dlg.show();
    dlg.adjustSize();
    EXPECT_FALSE(dlg.windowTitle().isEmpty()) << name.toStdString();
    expectNothingClipped(dlg);
    devicetest::saveShot(dlg, name + u'_' + devicetest::packTag(pack));
}

// The work-mode list dropped down over the hardware dialog.
void shootWorkModes(CSettingHW& dlg, const char* pack)
{
    auto* modes = support::findByControlId<QComboBox>(&dlg, CSettingHW::IDC_WORKMODE);
    ASSERT_NE(modes, nullptr);
    modes->showPopup();
    QWidget* list = modes->view()->window();
    // Waits up to 30 s for the drop-down window to appear before grabbing it.
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }, 30000));
    const QRect dialog = dlg.frameGeometry();
    const QRect popup = list->geometry();
    // The sheet covers both the dialog's frame and the popup. Each grab is drawn at its offset
    // from the sheet's top-left, and any uncovered area stays black.
    QImage sheet(dialog.united(popup).size(), QImage::Format_RGB32);
    sheet.fill(Qt::black);
    QPainter p(&sheet);
    const QPoint origin = dialog.united(popup).topLeft();
    p.drawPixmap(dlg.geometry().topLeft() - origin, dlg.grab());
    p.drawPixmap(popup.topLeft() - origin, list->grab());
    p.end();
    // Closed before saving, so the dialog is left as it was for the rest of the loop.
    modes->hidePopup();
    const QString dir = QString::fromLocal8Bit(qgetenv("TAVRELO_TEST_OUTPUT")) + "/dialogs";
    EXPECT_TRUE(sheet.save(dir + "/hardware_workmodes_" + devicetest::packTag(pack) + ".png"));
    // Every row shows whole.
    for (int row = 0; row < modes->count(); ++row)
        EXPECT_LE(modes->view()->fontMetrics().horizontalAdvance(modes->itemText(row)), modes->view()->width())
            << devicetest::packTag(pack).toStdString() << " " << modes->itemText(row).toStdString();
}

} // namespace

TEST(DeviceShots, EveryDialogInEveryLanguage)
{
    devicetest::PackScope packs;
    devicetest::RightsScope rights(RIGHT_DEVICE_SETTINGS | RIGHT_UPGRADE);
    CCore core;
    tagItemData* screen = devicetest::newScreen(core);
    // Set once before the loop, so every language shoots the same screen values.
    screen->Global.RemoteVersion = 0x01000000;
    screen->Global.HardwareId = 0x0E010100;
    screen->Global.WifiMode = 2;
    screen->Global.WifiEncryption = 2;
    screen->Global.WifiSecurity = 2;
    for (const char* pack : devicetest::kPacks) {
        ASSERT_TRUE(devicetest::loadPack(pack));
        // Qt's own buttons (Yes, No) speak the window's language, as in the program.
        const QString tag = devicetest::packTag(pack);
        // Qt's translations follow the pack tag: cn and tw get Chinese, and every other tag gets
        // English.
        platform::installQtTranslations(unsigned(tag == u"cn"   ? platform::kLangSimplifiedChinese
                                                 : tag == u"tw" ? platform::kLangTraditionalChinese
                                                                : platform::kLangEnglish));
        {
            CAuthorityDlg dlg;
            shoot(dlg, "access", pack);
        }
        {
            CSettingHW dlg(core, screen);
            shoot(dlg, "hardware", pack);
            shootWritten(dlg, screen, CSettingHW::IDC_SEND, "hardware_written", pack);
            shootWorkModes(dlg, pack);
        }
        {
            CSettingWan dlg(core, screen);
            shoot(dlg, "network", pack);
            shootWritten(dlg, screen, CSettingWan::IDC_WRITE, "network_written", pack, true);
        }
        {
            // With no network name stored, the first write is refused; a name is typed before the
            // write that succeeds.
            screen->Global.WifiSsid[0] = 0;   // no network named yet
            CSettingWIFI dlg(core, screen, nullptr, new Networks);
            shoot(dlg, "wifi", pack);
            shootRefused(dlg, CSettingWIFI::IDC_WRITE, "wifi_no_name", pack);
            QTest::keyClicks(support::findByControlId<QLineEdit>(&dlg, CSettingWIFI::IDC_OWN_NAME), "Lobby");
            shootWritten(dlg, screen, CSettingWIFI::IDC_WRITE, "wifi_written", pack, true);
        }
        {
            core.SetSingleScreen(0);
            CSettingRetrieveDlg dlg(core);
            shoot(dlg, "search_scope", pack);
        }
        {
            // The single-screen setting changes the scope dialog, and it is set back to 0 for the
            // next language.
            core.SetSingleScreen(1);
            CSettingRetrieveDlg dlg(core);
            shoot(dlg, "search_scope_single", pack);
            core.SetSingleScreen(0);
        }
        {
            // Ports added by number and by path; a path typed is shown without "COM".
            for (const char16_t* port : {u"COM7", u"/dev/pts/3", u"/dev/serial/by-id/usb-Maker_Serial_0001-if00-port0"})
                core.AddUserSerialPort(port);
            CSettingSW dlg(core, SoftwareOptions{true, false, true, true});
            shoot(dlg, "software", pack);
            auto* edit = support::findByControlId<QLineEdit>(&dlg, CSettingSW::IDC_PORT_EDIT);
            ASSERT_NE(edit, nullptr);
            // A path set directly, shot to show how the edit holds it.
            edit->setText(QStringLiteral("/dev/ttyUSB1"));
            shoot(dlg, "software_path", pack);
            // Ports are removed so the next language adds the same three again.
            core.RemoveAllUserSerialPort();
        }
    }
    // English is restored once all packs are done.
    platform::installQtTranslations(unsigned(platform::kLangEnglish));
}
