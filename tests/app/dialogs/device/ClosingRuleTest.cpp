// How the hardware, network and Wi-Fi dialogs and the wizard close, as one
// table against the simulated controller: the screen holds what was last
// sent to its controller or kept with OK (Finish); OK says when the
// controller does not have it yet; Cancel drops only what was neither; a
// size that moves sections says how many and asks before anything goes.
#include "DeviceTestUtil.h"
#include "app/dialogs/device/SettingHW.h"
#include "app/dialogs/device/SettingWIFI.h"
#include "app/dialogs/device/SettingWan.h"
#include "app/dialogs/device/WifiScanner.h"
#include "app/dialogs/device/WifiSettings.h"
#include "app/dialogs/wizard/Wizard.h"
#include "app/dialogs/wizard/WizardPages.h"
#include "app/spine/Messages.h"
#include "core/link/Commands.h"
#include "support/MessageSpy.h"
#include "support/ModalRunner.h"
#include "support/SeamScope.h"
#include "support/SentBefore.h"
#include "support/SimController.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <functional>

using namespace sorvane::link;
using namespace sorvane::model;
using namespace dialogs;

namespace {

class NoNetworks : public WifiScanner {
public:
    QList<QByteArray> scan() override { return {}; }
};

// A 64 x 32 screen on the simulated controller with one section at (32, 1).
struct Bench {
    // Order matters here: the pack is loaded before any dialog so that notSent() and refit() read
    // the same texts the dialogs show. The screen is bound to the peer's port before the section
    // is placed. The section is at x 32 and 32 wide, so it ends exactly at the 64-wide edge;
    // narrowing the screen to 40 is what makes it move.
    Bench()
    {
        devicetest::loadPack("UI_EN.rcc");
        screen = devicetest::newScreen(core);
        devicetest::bindTcp(screen, tcp.port());
        tagItemData* scene = core.AddItem(IT_SCENE, nullptr, screen, nullptr);
        section = core.AddItem(IT_WND_CONTENTLIST, nullptr, scene, nullptr);
        core.ChangeItemRect(section, 32, 1, 32, 8);
        // Every dialog and wizard here gets &frame as its frame, and the spy records these three
        // messages from them.
        frame.watch(spine::WM_STATUS_IDLE).watch(spine::WM_SCREEN_RECONNECT).watch(spine::WM_WIZARD_FINISH);
        // Every box is noted; a question takes the next scripted answer, Yes without one.
        seams->messageBox = [this](const spine::MessageRequest& r) {
            // The text is recorded before answering, so a row can compare the whole sequence of
            // boxes, notices and questions alike.
            told << r.text;
            if (!answers.isEmpty())
                return answers.takeFirst();
            // With nothing scripted, a question is accepted and a notice closes with Ok. This is
            // why a second OK in a row goes through without setting answers.
            return r.buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
        };
    }
    // The section's stored rectangle is copied into a QRect so rows can compare it in one
    // expectation.
    QRect sectionRect() const
    {
        const auto& r = section->Section;
        return {r.RectX, r.RectY, r.RectW, r.RectH};
    }
    // Focus and select-all come before the key clicks, so the typed text replaces the field's
    // current value instead of being appended to it.
    static void type(QWidget* dlg, int id, const QString& text)
    {
        auto* e = support::findByControlId<QLineEdit>(dlg, id);
        ASSERT_NE(e, nullptr) << id;
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
    }
    // Nothing reached the controller: a read sent after anything the row sent
    // is answered only once all of it is in.
    void expectNothingSent()
    {
        // An empty optional fails the row. An empty list means no block reached the controller.
        const auto sent = support::blocksSentBefore(core, CCore::GetOwnLink(screen), controller);
        ASSERT_TRUE(sent.has_value());
        EXPECT_TRUE(sent->empty());
    }
    // A button by id; a missing one fails the row.
    static void click(QWidget* dlg, int id)
    {
        // Rows pass 1 for OK and 2 for Cancel.
        auto* b = support::findByControlId<QAbstractButton>(dlg, id);
        ASSERT_NE(b, nullptr) << id;
        devicetest::click(b);
    }

    // Members are built in declaration order before the constructor body, so packs and seams exist
    // before the body loads a pack and sets the message-box seam. They are destroyed last.
    devicetest::PackScope packs;
    support::SeamScope seams;
    // Answers are awaited at a fifth: a second, room for a loaded machine.
    platform::ScopedClockScale paced{5};
    CCore core;
    // The controller is declared before tcp, so tcp{controller} is given an already constructed
    // controller.
    sim::SimController controller;
    sim::TcpPeer tcp{controller};
    tagItemData* screen = nullptr;
    tagItemData* section = nullptr;
    support::MessageSpy frame;
    // The texts of every message box, in the order they appeared.
    QStringList told;
    // Scripted answers, consumed from the front, one per question asked.
    QList<QMessageBox::StandardButton> answers;
};

// The notice shown when OK or Finish keeps values the controller does not have, read from the
// loaded pack.
QString notSent() { return platform::langString(63026); }
// Asks for screens 0, 1, 2 and so on until one is null. With two screens, GetScreen(2) is the
// first null, giving 2. This relies on indices having no gaps.
int screenCount(CCore& core)
{
    int n = 0;
    while (core.GetScreen(unsigned(n)))
        ++n;
    return n;
}
// The size question with width, height and number of moved sections filled in, e.g. refit(40, 32,
// 1) for the bench's single section.
QString refit(int w, int h, int n) { return platform::langString(63027).arg(w).arg(h).arg(n); }

// name labels a failure through SCOPED_TRACE; run gets its own fresh Bench.
struct Row {
    const char* name;
    std::function<void(Bench&)> run;
};

// The wizard's own screen, bound to the bench's controller, on its hardware page.
void onHardwarePage(Bench& b, CWizard& w)
{
    // Pages are added before InitDialog, and the wizard's screen is bound to the bench's peer
    // after show. This way its writes reach the same simulated controller the row checks.
    w.AddStandardPages();
    ASSERT_TRUE(w.InitDialog());
    w.show();
    devicetest::bindTcp(w.screen(), b.tcp.port());
    w.GoToPage(4);
    ASSERT_EQ(w.GetCurrentPage(), 4);
}

} // namespace

// Ten rows, each run on a new Bench, so no value, answer or sent block carries from one row into
// the next.
TEST(ClosingRule, TheFourPlacesCloseByOneRule)
{
    const Row rows[] = {
        {"hardware: typed, then OK keeps it and says it was not sent",
         [](Bench& b) {
             CSettingHW dlg(b.core, b.screen, &b.frame);
             dlg.show();
             // OK with a typed value and no Send: the value is kept on the screen, and exactly one
             // notice says the controller lacks it.
             b.type(&dlg, CSettingHW::IDC_LUM, "300");
             b.click(&dlg, 1);
             EXPECT_FALSE(dlg.isVisible());
             EXPECT_EQ(b.screen->Global.Lum, 300);
             EXPECT_EQ(b.told, QStringList{notSent()});
             b.expectNothingSent();
         }},
        {"hardware: sent, then Cancel leaves the screen with what was sent",
         [](Bench& b) {
             {
                 CSettingHW dlg(b.core, b.screen, &b.frame);
                 dlg.show();
                 b.type(&dlg, CSettingHW::IDC_LUM, "300");
                 // Send, then Cancel. The dialog is destroyed at the end of this block, so the
                 // checks below see what is left after it has gone.
                 b.click(&dlg, CSettingHW::IDC_SEND);
                 b.click(&dlg, 2);
             }
             EXPECT_EQ(b.screen->Global.Lum, 300);
             // The expected block is built from the screen's values with the same builder, so the
             // controller's copy is compared byte for byte.
             std::vector<std::uint8_t> want(kHardwareBlockSize);
             BuildHardwareBlock(b.screen->Global, want.data());
             // No answer is due: the controller may still be taking the block in.
             (void)QTest::qWaitFor([&] { return b.controller.hardware() == want; }, 20000);
             EXPECT_EQ(b.controller.hardware(), want);
             // A brightness change moves no section, so Send asks nothing and the sent value
             // leaves nothing to report.
             EXPECT_TRUE(b.told.isEmpty());
         }},
        {"hardware: a size that moves a section asks before Send and before OK",
         [](Bench& b) {
             CSettingHW dlg(b.core, b.screen, &b.frame);
             dlg.show();
             b.type(&dlg, CSettingHW::IDC_WIDTH, "40");
             // No to the size question: nothing may be sent and neither width nor section may
             // change.
             b.answers = {QMessageBox::No};
             b.click(&dlg, CSettingHW::IDC_SEND);
             // The width is 40, the height stays 32, and the one section moves.
             EXPECT_EQ(b.told, QStringList{refit(40, 32, 1)});
             b.expectNothingSent();
             EXPECT_EQ(b.screen->Global.Width, 64);
             EXPECT_EQ(b.sectionRect(), QRect(32, 1, 32, 8));
             // No on OK keeps the dialog open and the screen as it was.
             b.answers = {QMessageBox::No};
             b.click(&dlg, 1);
             EXPECT_TRUE(dlg.isVisible());
             EXPECT_EQ(b.sectionRect(), QRect(32, 1, 32, 8));
             // No answer is scripted for this OK, so the question is taken as Yes.
             b.told.clear();
             b.click(&dlg, 1);
             // Question first, then the notice, because the declined Send left the controller
             // without the new width.
             EXPECT_EQ(b.told, (QStringList{refit(40, 32, 1), notSent()}));
             EXPECT_EQ(b.screen->Global.Width, 40);
             // The section moves from x 32 to x 8, so its 32 width now ends at the new 40 edge.
             EXPECT_EQ(b.sectionRect(), QRect(8, 1, 32, 8));
         }},
        {"network: typed, then OK keeps it and says it was not sent",
         [](Bench& b) {
             CSettingWan dlg(b.core, b.screen, &b.frame);
             dlg.show();
             b.type(&dlg, CSettingWan::IDC_PORT, "5123");
             b.click(&dlg, 1);
             EXPECT_FALSE(dlg.isVisible());
             EXPECT_EQ(b.screen->Global.DevicePort, 5123);
             EXPECT_EQ(b.told, QStringList{notSent()});
             b.expectNothingSent();
         }},
        {"network: sent, then Cancel leaves the screen with what was sent",
         [](Bench& b) {
             {
                 CSettingWan dlg(b.core, b.screen, &b.frame);
                 dlg.show();
                 b.type(&dlg, CSettingWan::IDC_PORT, "5123");
                 b.click(&dlg, CSettingWan::IDC_WRITE);   // asked: never read, and it moves
                 b.click(&dlg, 2);
             }
             EXPECT_EQ(b.screen->Global.DevicePort, 5123);
             std::vector<std::uint8_t> want(kIpBlockSize);
             BuildIpBlock(b.screen->Global, want.data());
             // No answer is due: the controller may still be taking the block in.
             (void)QTest::qWaitFor([&] { return b.controller.ipSettings() == want; }, 20000);
             EXPECT_EQ(b.controller.ipSettings(), want);
             // The write also asks a question, so the row only requires that the not-sent notice
             // is absent.
             EXPECT_FALSE(b.told.contains(notSent()));
         }},
        {"Wi-Fi: typed, then OK keeps it and says it was not sent",
         [](Bench& b) {
             // No scanned networks, so the name has to be typed into the combo's own line edit.
             CSettingWIFI dlg(b.core, b.screen, &b.frame, new NoNetworks);
             dlg.show();
             auto* network = support::findByControlId<QComboBox>(&dlg, CSettingWIFI::IDC_NETWORK);
             ASSERT_NE(network, nullptr);
             network->setFocus();
             // Select-all on the line edit makes "Depot" replace any current text.
             network->lineEdit()->selectAll();
             QTest::keyClicks(network, "Depot");
             b.click(&dlg, 1);
             EXPECT_FALSE(dlg.isVisible());
             EXPECT_EQ(StoredSsid(b.screen->Global), QByteArray("Depot"));
             EXPECT_EQ(b.told, QStringList{notSent()});
             b.expectNothingSent();
         }},
        {"Wi-Fi: sent, then Cancel leaves the screen with what was sent",
         [](Bench& b) {
             {
                 CSettingWIFI dlg(b.core, b.screen, &b.frame, new NoNetworks);
                 dlg.show();
                 auto* network = support::findByControlId<QComboBox>(&dlg, CSettingWIFI::IDC_NETWORK);
                 ASSERT_NE(network, nullptr);
                 network->lineEdit()->selectAll();
                 QTest::keyClicks(network, "Depot");
                 b.click(&dlg, CSettingWIFI::IDC_WRITE);   // asked: never read
                 b.click(&dlg, 2);
             }
             EXPECT_EQ(StoredSsid(b.screen->Global), QByteArray("Depot"));
             std::vector<std::uint8_t> want(kWifiBlockSize);
             BuildWifiBlock(b.screen->Global, want.data());
             // No answer is due: the controller may still be taking the block in.
             (void)QTest::qWaitFor([&] { return b.controller.wifiSettings() == want; }, 20000);
             EXPECT_EQ(b.controller.wifiSettings(), want);
             EXPECT_FALSE(b.told.contains(notSent()));
         }},
        {"wizard: typed, then Finish keeps it and says it was not sent",
         [](Bench& b) {
             // A null screen: the wizard works on its own screen, reached through w.screen().
             CWizard w(b.core, nullptr, &b.frame);
             onHardwarePage(b, w);
             b.type(w.page(4), CWizardHwForm::IDC_LUM, "300");
             b.click(&w, CWizard::IDC_FINISH);
             EXPECT_EQ(w.result(), QDialog::Accepted);
             EXPECT_EQ(w.screen()->Global.Lum, 300);
             EXPECT_EQ(b.told, QStringList{notSent()});
             b.expectNothingSent();
         }},
        {"wizard: sent, then Cancel: no screen is made; the controller keeps what it was sent",
         [](Bench& b) {
             // Counted before the wizard exists, so Cancel can be shown to leave the number of
             // screens unchanged.
             const int before = screenCount(b.core);
             CWizard w(b.core, nullptr, &b.frame);
             onHardwarePage(b, w);
             b.type(w.page(4), CWizardHwForm::IDC_LUM, "300");
             // The write button belongs to the hardware page, not to the wizard's button row.
             b.click(w.page(4), CWizardHwConfig::IDC_WRITE);
             std::vector<std::uint8_t> want(kHardwareBlockSize);
             BuildHardwareBlock(w.screen()->Global, want.data());
             EXPECT_EQ(w.screen()->Global.Lum, 300);
             // No answer is due: the controller may still be taking the block in.
             (void)QTest::qWaitFor([&] { return b.controller.hardware() == want; }, 20000);
             EXPECT_EQ(b.controller.hardware(), want);
             b.click(&w, CWizard::IDC_CANCEL);
             EXPECT_EQ(w.result(), QDialog::Rejected);
             // The screen the wizard worked on is not added to the core, even though its block
             // went out.
             EXPECT_EQ(screenCount(b.core), before);
             EXPECT_FALSE(b.told.contains(notSent()));
         }},
        {"wizard: its new screen has no section, so a new size asks nothing",
         [](Bench& b) {
             CWizard w(b.core, nullptr, &b.frame);
             onHardwarePage(b, w);
             b.type(w.page(4), CWizardHwForm::IDC_WIDTH, "40");
             b.click(&w, CWizard::IDC_FINISH);
             EXPECT_EQ(w.screen()->Global.Width, 40);
             // Only the notice appears; without a section there is nothing to move, so there is no
             // size question.
             EXPECT_EQ(b.told, QStringList{notSent()});
         }},
    };
    // A fresh Bench for each row; a failure inside run is reported under the row's name.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Bench b;
        row.run(b);
    }
}

// The size question as the operator sees it, in each language: No sends nothing.
TEST(ClosingRule, TheSizeQuestionInEachLanguage)
{
    devicetest::PackScope packs;
    platform::ScopedClockScale paced{5};
    // Each pack is loaded in turn, with its own core, controller and screen.
    for (const char* pack : devicetest::kPacks) {
        ASSERT_TRUE(devicetest::loadPack(pack));
        CCore core;
        sim::SimController controller;
        sim::TcpPeer tcp(controller);
        tagItemData* screen = devicetest::newScreen(core);
        devicetest::bindTcp(screen, tcp.port());
        tagItemData* scene = core.AddItem(IT_SCENE, nullptr, screen, nullptr);
        // Two sections, at x 0 and x 32, each 32 wide. A width of 24 moves both, so the question
        // reads refit(24, 32, 2).
        for (int x : {0, 32})
            core.ChangeItemRect(core.AddItem(IT_WND_CONTENTLIST, nullptr, scene, nullptr), x, 0, 32, 16);
        support::MessageSpy frame;
        CSettingHW dlg(core, screen, &frame);
        dlg.show();
        Bench::type(&dlg, CSettingHW::IDC_WIDTH, "24");
        QString asked;
        // Handles the box that Send opens modally: it records its text and shoots it, then Escape
        // closes it without Yes.
        support::ModalRunner answer([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            asked = box->text();
            devicetest::saveShot(*box, "hw_size_question_" + devicetest::packTag(pack));
            QTest::keyClick(box, Qt::Key_Escape);
        });
        Bench::click(&dlg, CSettingHW::IDC_SEND);
        EXPECT_TRUE(answer.answered());
        EXPECT_EQ(asked, refit(24, 32, 2));
        // Nothing sent, and the width still at the new screen's 64, show that escaping the
        // question is treated as No.
        const auto sent = support::blocksSentBefore(core, CCore::GetOwnLink(screen), controller);
        ASSERT_TRUE(sent.has_value());
        EXPECT_TRUE(sent->empty());   // nothing went out
        EXPECT_EQ(screen->Global.Width, 64);
    }
}
