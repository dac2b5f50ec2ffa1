// The set-up wizard: navigation and button states, each page's store, the
// work-mode classes, and a walk of all five pages against the simulated
// controller, with the failure panel and a retry.
#include "WizardTestUtil.h"

#include "app/spine/Messages.h"
#include "app/dialogs/device/UnitSpinEdit.h"
#include "app/dialogs/wizard/ModelCatalogue.h"
#include "app/dialogs/wizard/Wizard.h"
#include "app/dialogs/wizard/WizardPages.h"
#include "app/dialogs/wizard/WorkModeClass.h"
#include "core/link/Commands.h"
#include "platform/Clock.h"
#include "support/ModalScript.h"
#include "support/MessageSpy.h"
#include "support/SimController.h"
#include "support/SeamScope.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

using namespace dialogs;

namespace {

// Stands in for the frame: takes the screen into the tree, builds a starter
// program and sends settings and programs as the flags ask.
class Frame : public support::MessageSpy {
public:
    // Holds a reference to the core, so the core must outlive the frame; every test here declares
    // the core before the frame.
    explicit Frame(CCore& core) : m_core(core) {}
    // Stays null until a finish message arrives, so a non-null value shows that Finish reached the
    // frame.
    tagItemData* taken = nullptr;
    // Copied when the message arrives, so later changes to the screen do not hide which model
    // Finish handed over.
    std::uint32_t hardwareAtFinish = 0;
    // Stays at its starting value unless both the settings send and the programs send run; the
    // tests check it only with "greater than 0".
    int programsResult = -100;

protected:
    // Handles only WM_WIZARD_FINISH and passes every other event to QWidget. wParam carries the
    // screen, the low 16 bits of lParam ask for a starter program, and the high 16 bits ask for a
    // send. For example, 0x10001 does both, and 0 does neither.
    bool event(QEvent* e) override
    {
        auto* m = platform::asMessage(e, spine::WM_WIZARD_FINISH);
        if (!m)
            return QWidget::event(e);
        // Recorded first, so count() and messages() see the message whatever the flags ask for.
        record(spine::WM_WIZARD_FINISH, m->wParam(), m->lParam());
        taken = reinterpret_cast<tagItemData*>(m->wParam());
        hardwareAtFinish = taken->Global.HardwareId;
        // After this call the tests find the taken screen as core.GetScreen(0), which is how the
        // screen outlives the wizard that made it.
        m_core.ModifyItemPos(taken, nullptr, m_core.GetScreen(0));
        if (m->lParam() & 0xFFFF) {
            // The starter program is a scene holding one text window the size of the whole screen,
            // with a grid inside that window.
            tagItemData* scene = m_core.AddItem(IT_SCENE, u"scene", taken, nullptr);
            tagItemData* section = m_core.AddItem(IT_WND_TEXT, u"section", scene, nullptr);
            m_core.ChangeItemRect(section, 0, 0, taken->Global.Width, taken->Global.Height);
            m_core.AddItem(IT_GRID, u"table", section, nullptr);
        }
        if ((m->lParam() >> 16) & 0xFFFF) {
            // Programs go out only when the settings send returns a positive value; otherwise
            // programsResult keeps its starting value.
            if (m_core.SendHardwareInfo(taken, 0) > 0)
                programsResult = m_core.SendPrograms(taken);
        }
        // Returning true consumes the message so no default handling follows.
        return true;
    }

private:
    CCore& m_core;
};

// Returns null when no child of w carries that control id.
template <typename T>
T* byId(QWidget* w, int id)
{
    return support::findByControlId<T>(w, id);
}

// Asserts that the button exists and is enabled before clicking it, because clicking a disabled
// button would do nothing and the test would only fail later, far from the cause.
void press(CWizard& w, int id)
{
    auto* b = byId<QPushButton>(&w, id);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->isEnabled()) << id;
    QTest::mouseClick(b, Qt::LeftButton);
}

// Page 1 on the first model with a serial and a network link, so the link
// page offers each kind; its place in the list.
int chooseModelWithEveryLink(CWizard& w)
{
    // Each combo item's data is a hardware id, and that id is looked up in the core's firmware
    // table.
    auto* model = byId<QComboBox>(w.page(1), CWizardSelModel::IDC_MODEL);
    for (int i = 0; i < model->count(); ++i) {
        const FirmwareInfo* info = CCore::GetFirmwareInfo(model->itemData(i).toUInt());
        // All three tests must hold: bits 0x01 and 0x04 must both be set, and at least one of the
        // two bits in 0x18 must be set. For example, 0x0D passes and 0x05 fails.
        if (info && (info->featureBits & 0x01) && (info->featureBits & 0x04) && (info->featureBits & 0x18)) {
            model->setCurrentIndex(i);
            return i;
        }
    }
    // Falls back to index 0 after recording the failure, so the caller still runs on with the
    // first model.
    ADD_FAILURE() << "no model with every link";
    return 0;
}

// The enabled state of Back, Next and Finish; the defaulted == lets one EXPECT_EQ compare all
// three.
struct Buttons {
    bool back, next, finish;
    bool operator==(const Buttons&) const = default;
};

// Does no null checks, so all three buttons must exist on the wizard.
Buttons buttons(CWizard& w)
{
    return {byId<QPushButton>(&w, CWizard::IDC_BACK)->isEnabled(), byId<QPushButton>(&w, CWizard::IDC_NEXT)->isEnabled(),
            byId<QPushButton>(&w, CWizard::IDC_FINISH)->isEnabled()};
}

// Create always returns false, so adding this page shows what the wizard does when a page cannot
// be built.
class BrokenPage : public CPage {
public:
    bool Create(CWizard*) override { return false; }
};

// Installs a replacement for the wizard's search through a SeamScope that lives as long as this
// object. In these tests a runner result of 1 shows the result panel and 2 shows the failure
// panel.
class RunnerScope {
public:
    explicit RunnerScope(std::function<int(QWidget*, CCore&, tagItemData*)> r) { m_seams->wizardSearch = std::move(r); }

private:
    support::SeamScope m_seams;
};

} // namespace

TEST(WizardWorkModes, ClassesByCodeAndByPosition)
{
    // WorkModeClassOf takes either a mode code or a table position. These asserts fix 0 and
    // position 13 to the 16-scan class; code 17 to a maximum and preset of 4 with the first option
    // set; and 22, which has no row, to a maximum of 4.
    EXPECT_EQ(WorkModeClassOf(0).maxScan, 16);
    EXPECT_EQ(WorkModeClassOf(13).maxScan, 16);   // row 13 read as a position
    const WorkModeClass byCode17 = WorkModeClassOf(17);
    EXPECT_EQ(byCode17.maxScan, 4);
    EXPECT_EQ(byCode17.presetScan, 4);
    EXPECT_TRUE(byCode17.firstOption);
    EXPECT_EQ(WorkModeClassOf(22).maxScan, 4);    // no row
    // Code 8 gives a class whose preset of 4 differs from its maximum of 8, so preset and maximum
    // are separate fields.
    EXPECT_EQ(WorkModeClassOf(8).presetScan, 4);
    EXPECT_EQ(WorkModeClassOf(8).maxScan, 8);
    EXPECT_EQ(WorkModeClassOf(64).maxScan, 2);
}

TEST(Wizard, APageThatCannotBeMadeEndsTheWizard)
{
    // Only the model page and the broken page are added, so the failure happens on the second
    // page.
    CCore core;
    CWizard w(core);
    w.AddPage(new CWizardSelModel);
    w.AddPage(new BrokenPage);
    support::ModalScript bound(5000);   // a wizard that stays up fails instead of hanging
    // Only the wizard's own class may come up as a modal window under the script.
    bound.allow(QString::fromLatin1(CWizard::staticMetaObject.className()));
    // Rejected comes from the broken page, not from a button press; no button is pressed in this
    // test.
    EXPECT_EQ(w.exec(), QDialog::Rejected);
    EXPECT_FALSE(w.isVisible());
}

TEST(Wizard, NavigationButtonsAndCancelLeaveTheTreeAsItWas)
{
    devicetest::PackScope packs;
    ASSERT_TRUE(devicetest::loadPack("UI_EN.rcc"));
    // Every search reports a failure without touching any link, so paging through page 3 stays
    // quick.
    RunnerScope search([](QWidget*, CCore&, tagItemData*) { return 2; });
    CCore core;
    // A screen that exists beforehand, used to check that Cancel leaves the tree exactly as it
    // was.
    tagItemData* old = wiztest::addScreen(core, u"old");
    Frame frame(core);
    frame.watch(spine::WM_WIZARD_FINISH);
    {
        CWizard w(core, &frame);
        w.AddStandardPages();
        ASSERT_TRUE(w.InitDialog());
        w.show();
        EXPECT_EQ(w.GetCurrentPage(), 1);
        // On the first page only Back is off; Finish is available from the start.
        EXPECT_EQ(buttons(w), (Buttons{false, true, true}));
        // Enter in a page's edit neither finishes nor closes.
        w.GoToPage(2);
        auto* port = byId<QLineEdit>(w.page(2), CWizardSelComm::IDC_PORT);
        // Choosing the network link enables the port edit, which must happen before the edit can
        // take focus.
        devicetest::click(byId<QRadioButton>(w.page(2), CWizardSelComm::IDC_NETWORK));
        port->setFocus();
        QTest::keyClick(port, Qt::Key_Return);
        QTest::keyClick(port, Qt::Key_Escape);
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.GetCurrentPage(), 2);
        EXPECT_EQ(buttons(w), (Buttons{true, true, true}));
        // The frame keeps one size and its buttons one place on every page.
        const QSize size = w.size();
        const QPoint nextAt = byId<QPushButton>(&w, CWizard::IDC_NEXT)->pos();
        // Walks every page in order, so afterwards the current page is 5, which the button check
        // below relies on.
        for (int page = 1; page <= 5; ++page) {
            w.GoToPage(page);
            QCoreApplication::processEvents();
            EXPECT_EQ(w.size(), size) << page;
            EXPECT_EQ(byId<QPushButton>(&w, CWizard::IDC_NEXT)->pos(), nextAt) << page;
        }
        // On the last page Next is off while Back and Finish stay on.
        EXPECT_EQ(buttons(w), (Buttons{true, false, true}));
        w.OnNext();   // nothing past the last page
        EXPECT_EQ(w.GetCurrentPage(), 5);
        w.GoToPage(1);
        w.OnBack();
        EXPECT_EQ(w.GetCurrentPage(), 1);
        // A page number past the last one returns 0.
        EXPECT_EQ(w.GoToPage(9), 0);
        QTest::mouseClick(byId<QPushButton>(&w, CWizard::IDC_CANCEL), Qt::LeftButton);
        EXPECT_EQ(w.result(), QDialog::Rejected);
    }
    // No finish message came, the old screen is still the only one, and its node count of 1 shows
    // nothing was added under it.
    EXPECT_TRUE(frame.isEmpty());
    EXPECT_EQ(core.GetScreen(0), old);
    EXPECT_EQ(core.GetScreen(1), nullptr);
    EXPECT_EQ(wiztest::nodeCount(core.GetScreen(0)), 1);

    // OK closes as accepted on any page, without finishing.
    {
        // The same core and frame are reused, so a stray finish from this block would show up as a
        // second message.
        CWizard w(core, &frame);
        w.AddStandardPages();
        ASSERT_TRUE(w.InitDialog());
        w.show();
        w.GoToPage(3);
        auto* ok = byId<QPushButton>(&w, CWizard::IDC_OK);
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(ok->isVisible());
        // The OK button's text comes from the loaded language pack, under the wizard's dialog id.
        EXPECT_EQ(ok->text(), platform::langDialogText(CWizard::IDD, CWizard::IDC_OK));
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(frame.isEmpty());
    EXPECT_EQ(core.GetScreen(1), nullptr);
}

TEST(Wizard, ModelAndLinkPagesStoreWhatWasChosen)
{
    devicetest::PackScope packs;
    ASSERT_TRUE(devicetest::loadPack("UI_EN.rcc"));
    // At least two models are needed, so that choosing one is different from the default.
    const QList<ModelEntry> models = OfferedModels();
    ASSERT_GE(models.size(), 2);
    RunnerScope search([](QWidget*, CCore&, tagItemData*) { return 2; });
    CCore core;
    Frame frame(core);
    frame.watch(spine::WM_WIZARD_FINISH);
    {
        // An unknown id opens with the first model; keeping the id stores nothing.
        CWizard w(core, &frame);
        w.AddStandardPages();
        ASSERT_TRUE(w.InitDialog());
        // Setting the id and calling ShowPage again makes the page reread it, so the page opens
        // from that id.
        w.screen()->Global.HardwareId = 0;
        w.page(1)->ShowPage();
        auto* model = byId<QComboBox>(w.page(1), CWizardSelModel::IDC_MODEL);
        EXPECT_EQ(model->currentIndex(), 0);
        // Even the fallback model has a description filled in.
        EXPECT_FALSE(byId<QTextEdit>(w.page(1), CWizardSelModel::IDC_DESCRIPTION)->toPlainText().isEmpty());
        // Ticking Keep disables the combo, and the following Next leaves HardwareId untouched.
        devicetest::click(byId<QCheckBox>(w.page(1), CWizardSelModel::IDC_KEEP));
        EXPECT_FALSE(model->isEnabled());
        w.OnNext();
        EXPECT_EQ(w.screen()->Global.HardwareId, 0u);
        // Network with port 9000 through Next; Finish from the link page stores the kind only.
        devicetest::click(byId<QRadioButton>(w.page(2), CWizardSelComm::IDC_NETWORK));
        auto* port = byId<QLineEdit>(w.page(2), CWizardSelComm::IDC_PORT);
        EXPECT_TRUE(port->isEnabled());
        // The port is typed before Next, and Next is what stores both the port and the link kind.
        port->setText("9000");
        w.OnNext();   // on to the search page, which finds nothing here
        EXPECT_EQ(w.screen()->Global.HostPort, 9000);
        EXPECT_EQ(w.screen()->Global.CommType, std::uint32_t(COMM_NETWORK));
    }
    {
        CWizard w(core, &frame);
        w.AddStandardPages();
        ASSERT_TRUE(w.InitDialog());
        // Saved because Finish from the link page stores the kind but not the typed 7000, so the
        // port must still equal this value.
        const std::uint16_t portBefore = w.screen()->Global.HostPort;
        const int chosen = chooseModelWithEveryLink(w);
        w.OnNext();
        // Relies on the combo listing models in the same order as OfferedModels.
        EXPECT_EQ(w.screen()->Global.HardwareId, models[chosen].id);
        devicetest::click(byId<QRadioButton>(w.page(2), CWizardSelComm::IDC_SERIAL));
        EXPECT_FALSE(byId<QLineEdit>(w.page(2), CWizardSelComm::IDC_PORT)->isEnabled());
        // With the serial link chosen the port edit is off and the hint shows the serial text from
        // the pack.
        EXPECT_EQ(byId<QLabel>(w.page(2), CWizardSelComm::IDC_HINT)->text(), platform::langString(48165));
        devicetest::click(byId<QRadioButton>(w.page(2), CWizardSelComm::IDC_NETWORK));
        byId<QLineEdit>(w.page(2), CWizardSelComm::IDC_PORT)->setText("7000");
        tagItemData* made = w.screen();
        w.OnFinish();
        ASSERT_EQ(frame.count(spine::WM_WIZARD_FINISH), 1);
        EXPECT_EQ(frame.taken, made);
        // An lParam of 0 asks for neither a starter program nor a send.
        EXPECT_EQ(frame.messages()[0].l, 0);
        EXPECT_EQ(made->Global.CommType, std::uint32_t(COMM_NETWORK));
        EXPECT_EQ(made->Global.HostPort, portBefore);
    }
    EXPECT_EQ(core.GetScreen(0), frame.taken);   // the frame's screen outlives the wizard
}

TEST(Wizard, SearchResultPanelPresetsAndClasses)
{
    devicetest::PackScope packs;
    ASSERT_TRUE(devicetest::loadPack("UI_EN.rcc"));
    CCore core;
    CWizard w(core);
    w.AddStandardPages();
    ASSERT_TRUE(w.InitDialog());
    // The result panel belongs to page 3 and fills itself from the screen through LoadFromScreen.
    auto* panel = static_cast<CWizardRetrieve*>(w.page(3))->resultPanel();
    // A controller reporting full colour with a scan its mode cannot take:
    // the scan comes within the mode's range, so the programs still compile.
    w.screen()->Global.Type = 17;
    // Scan 8 is above the class maximum of 4 for code 17, so the panel shows 4: 8 is greater than
    // 4, so the value becomes 4.
    w.screen()->Global.ScanMode = 8;
    panel->LoadFromScreen(w.screen());
    auto* scanSpin = byId<CSpinButtons>(panel, CWizardHwForm::IDC_SCAN_SPIN);
    auto* mode = byId<QComboBox>(panel, CWizardHwForm::IDC_WORKMODE);
    EXPECT_TRUE(byId<QRadioButton>(panel, CWizardRetrieveSuccess::IDC_PRESET_COLOUR)->isChecked());
    // A preset full-colour controller locks the mode combo.
    EXPECT_FALSE(mode->isEnabled());
    EXPECT_EQ(scanSpin->maximum(), 4);    // class of code 17
    EXPECT_EQ(scanSpin->position(), 4);
    // A mode of a wider class keeps a scan within its range.
    w.screen()->Global.Type = 0;
    w.screen()->Global.ScanMode = 8;
    // In the 16-scan class 8 lies within range, so it is kept as it is.
    panel->LoadFromScreen(w.screen());
    EXPECT_EQ(scanSpin->maximum(), 16);
    EXPECT_EQ(scanSpin->position(), 8);
    w.screen()->Global.Type = 17;
    panel->LoadFromScreen(w.screen());
    // Choosing Own unlocks the mode combo so the mode can be picked by hand.
    devicetest::click(byId<QRadioButton>(panel, CWizardRetrieveSuccess::IDC_OWN));
    ASSERT_TRUE(mode->isEnabled());
    mode->setCurrentIndex(13);
    // setCurrentIndex does not emit activated, because QComboBox sends that signal only on user
    // interaction, so it is emitted here by hand to run the page's handler.
    emit mode->activated(13);
    EXPECT_EQ(scanSpin->maximum(), 4);    // class of code 17
    EXPECT_EQ(scanSpin->position(), 4);
    // The first option follows the class's firstOption flag for code 17.
    EXPECT_TRUE(byId<QCheckBox>(panel, CWizardHwForm::IDC_OPTION0)->isChecked());
    // Type 99 matches no entry: the combo shows nothing, Own is picked, and the range falls back
    // to a maximum of 4.
    w.screen()->Global.Type = 99;
    panel->LoadFromScreen(w.screen());
    EXPECT_EQ(mode->currentIndex(), -1);
    EXPECT_EQ(scanSpin->maximum(), 4);    // position 22
    EXPECT_TRUE(byId<QRadioButton>(panel, CWizardRetrieveSuccess::IDC_OWN)->isChecked());
}

namespace {

// Members are built in declaration order: the controller comes before the peer that takes it, and
// the core before the frame. The clock is set in the constructor and cleared in the destructor
// body, which runs before the members are destroyed, so the clock is never left pointing at a
// destroyed object.
struct SimWizard {
    // Waits pass five times faster: an answer still has a second, room
    // for a loaded machine.
    platform::ScaledClock clock{5};
    sim::SimController controller;
    sim::TcpPeer peer{controller};
    CCore core;
    Frame frame{core};

    SimWizard()
    {
        platform::setClock(&clock);
        frame.watch(spine::WM_WIZARD_FINISH);
        // The simulated controller answers at address 1.
        controller.setAddress(1);
    }
    ~SimWizard() { platform::setClock(nullptr); }
};

} // namespace

TEST(WizardSim, AllFivePagesAgainstTheSimulatedController)
{
    devicetest::PackScope packs;
    ASSERT_TRUE(devicetest::loadPack("UI_EN.rcc"));
    SimWizard sim;
    CWizard w(sim.core, &sim.frame);
    w.AddStandardPages();
    ASSERT_TRUE(w.InitDialog());
    w.show();
    tagItemData* screen = w.screen();
    // The loopback host lets the network link reach the simulated TCP peer.
    devicetest::setText(screen->Global.Host, sizeof screen->Global.Host, "127.0.0.1");
    sim::Bytes dim = sim.controller.hardware();
    dim[22] = 11;   // brightness, which the result panel does not show
    sim.controller.setHardware(dim);

    chooseModelWithEveryLink(w);
    press(w, CWizard::IDC_NEXT);
    devicetest::click(byId<QRadioButton>(w.page(2), CWizardSelComm::IDC_NETWORK));
    // The peer's port is only known at run time, so it is typed from the peer itself.
    byId<QLineEdit>(w.page(2), CWizardSelComm::IDC_PORT)->setText(QString::number(sim.peer.port()));
    QCoreApplication::processEvents();
    // The size is taken before the search, so the check after it shows the result panel did not
    // grow the frame.
    const QSize size = w.size();
    press(w, CWizard::IDC_NEXT);   // searches through the task dialog
    ASSERT_EQ(w.GetCurrentPage(), 3);
    auto* search = static_cast<CWizardRetrieve*>(w.page(3));
    EXPECT_TRUE(search->failurePanel()->isHidden());
    ASSERT_FALSE(search->resultPanel()->isHidden());
    QCoreApplication::processEvents();
    EXPECT_EQ(w.size(), size);   // the result panel had its room already
    // The status label carries the success text from the pack after a search that finds the
    // controller.
    EXPECT_EQ(byId<QLabel>(search, CWizardRetrieve::IDC_STATUS)->text(), platform::langString(48163));

    // Write on the result panel: settings sent with the brightness read, then the display off and on.
    sim.controller.clearRecords();
    auto* width = byId<QLineEdit>(search->resultPanel(), CWizardHwForm::IDC_WIDTH);
    width->selectAll();
    QTest::keyClicks(width, "90");
    QTest::mouseClick(byId<QPushButton>(search->resultPanel(), CWizardRetrieveSuccess::IDC_WRITE), Qt::LeftButton);
    // The typed 90 is stored as 96, so the form adjusts the width rather than storing it exactly
    // as typed.
    EXPECT_EQ(screen->Global.Width, 96);
    // The brightness 11 comes from the earlier read of the controller, not from the panel, which
    // does not show it.
    EXPECT_EQ(screen->Global.Lum, 11);
    // No answer is due: the block may still be on its way to the controller.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sim.controller.blocks().empty(); }, 20000));
    EXPECT_EQ(sim.controller.blocks()[0].data.at(22), 11);
    // A switch value of 1 at the end shows the display was turned off and back on after the send.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sim.controller.switchValue() == 1u; }, 30000));

    press(w, CWizard::IDC_NEXT);
    ASSERT_EQ(w.GetCurrentPage(), 4);
    auto* lum = byId<QLineEdit>(w.page(4), CWizardHwForm::IDC_LUM);
    // Page 4 shows the brightness that was read from the controller.
    EXPECT_EQ(lum->text(), "11");
    auto* address = byId<QLineEdit>(w.page(4), CWizardHwForm::IDC_ADDRESS);
    address->selectAll();
    QTest::keyClicks(address, "0");
    // Typing 0 leaves the spin at 1, so 0 is not taken as an address.
    EXPECT_EQ(byId<CSpinButtons>(w.page(4), CWizardHwForm::IDC_ADDRESS_SPIN)->position(), 1);
    address->selectAll();
    QTest::keyClicks(address, "1");
    lum->selectAll();
    QTest::keyClicks(lum, "300");
    // Full colour: the work mode sets its own scan range and preset.
    auto* mode = byId<QComboBox>(w.page(4), CWizardHwForm::IDC_WORKMODE);
    // Index 13 is the full-colour mode, which sets Type 17 and puts the scan at the class preset
    // of 4.
    mode->setCurrentIndex(13);
    emit mode->activated(13);
    EXPECT_EQ(byId<QLineEdit>(w.page(4), CWizardHwForm::IDC_SCAN)->text(), "4");
    sim.controller.clearRecords();
    press(w, CWizard::IDC_NEXT);
    ASSERT_EQ(w.GetCurrentPage(), 5);
    // The 300 typed into the brightness field is stored unchanged.
    EXPECT_EQ(screen->Global.Lum, 300);
    EXPECT_EQ(screen->Global.Type, 17);
    EXPECT_EQ(screen->Global.ScanMode, 4);
    // Next sent the settings, which nothing answers: they may still be on their way.
    std::vector<std::uint8_t> sentHardware(sorvane::link::kHardwareBlockSize);
    sorvane::link::BuildHardwareBlock(screen->Global, sentHardware.data());
    (void)QTest::qWaitFor([&] { return sim.controller.hardware() == sentHardware; }, 20000);
    EXPECT_EQ(sim.controller.hardware(), sentHardware);

    // Ticking both boxes sets both halves of lParam, giving the 0x10001 checked below.
    devicetest::click(byId<QCheckBox>(w.page(5), CWizardEditProgram::IDC_STARTER));
    devicetest::click(byId<QCheckBox>(w.page(5), CWizardEditProgram::IDC_SEND));
    sim.controller.clearRecords();
    press(w, CWizard::IDC_FINISH);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    ASSERT_EQ(sim.frame.count(spine::WM_WIZARD_FINISH), 1);
    EXPECT_EQ(sim.frame.messages()[0].l, platform::LPARAM(0x10001));
    EXPECT_EQ(sim.frame.taken, screen);
    EXPECT_EQ(sim.core.GetScreen(0), screen);
    // Settings, then the four program blocks.
    EXPECT_GT(sim.frame.programsResult, 0);
    // Five blocks arrive: one for the settings and four for the programs.
    EXPECT_TRUE(sim.controller.waitForBlocks(5));
}

TEST(WizardSim, TheLinkPageOffersAPortAddedByItsPathAndTheSearchFindsTheControllerThere)
{
    devicetest::PackScope packs;
    ASSERT_TRUE(devicetest::loadPack("UI_EN.rcc"));
    // The clock runs paced so the search's probe gets its answer in time.
    platform::ScopedClockScale paced(5);   // the search's probe is answered
    sim::SimController controller;
    sim::PtyPeer peer(controller);
    const QString pty = QString::fromStdString(peer.slavePath());
    CCore core;
    // The pseudo-terminal's path is registered as a user serial port, so the link page lists it.
    core.AddUserSerialPort(reinterpret_cast<const char16_t*>(pty.utf16()));
    Frame frame(core);
    CWizard w(core, &frame);
    w.AddStandardPages();
    ASSERT_TRUE(w.InitDialog());
    w.show();
    chooseModelWithEveryLink(w);
    press(w, CWizard::IDC_NEXT);
    auto* ports = byId<QComboBox>(w.page(2), CWizardSelComm::IDC_SERIAL_PORT);
    ASSERT_NE(ports, nullptr);
    devicetest::click(byId<QRadioButton>(w.page(2), CWizardSelComm::IDC_NETWORK));
    // The network link disables the port list and the serial link enables it again.
    EXPECT_FALSE(ports->isEnabled());
    devicetest::click(byId<QRadioButton>(w.page(2), CWizardSelComm::IDC_SERIAL));
    EXPECT_TRUE(ports->isEnabled());
    const int at = ports->findText(pty);
    ASSERT_GE(at, 0);
    ports->setFocus();
    // Moves with the arrow keys, as a user would, so the page's own change handling runs.
    while (ports->currentIndex() != at)
        QTest::keyClick(ports, ports->currentIndex() < at ? Qt::Key_Down : Qt::Key_Up);
    press(w, CWizard::IDC_NEXT);   // searches, the chosen port first
    ASSERT_EQ(w.GetCurrentPage(), 3);
    auto* search = static_cast<CWizardRetrieve*>(w.page(3));
    EXPECT_FALSE(search->resultPanel()->isHidden());
    tagItemData* screen = w.screen();
    EXPECT_EQ(screen->Global.CommType, std::uint32_t(COMM_SERIAL));
    // The stored port index maps back to the pseudo-terminal's name through the core.
    EXPECT_EQ(core.GetSerialPortName(int(screen->Global.SerialPort)), pty);
    ASSERT_FALSE(controller.blocks().empty());
    EXPECT_EQ(controller.blocks()[0].header.command, 21);
}

TEST(WizardSim, TheFailurePanelAndARetry)
{
    devicetest::PackScope packs;
    ASSERT_TRUE(devicetest::loadPack("UI_EN.rcc"));
    SimWizard sim;
    int searches = 0;
    bool reachable = false;
    // Counts every search and reports success only when reachable is set and the connection is
    // actually retrieved.
    RunnerScope runner([&](QWidget*, CCore& core, tagItemData* s) {
        ++searches;
        return reachable && core.RetrieveConnection(s) > 0 ? 1 : 2;
    });
    CWizard w(sim.core, &sim.frame);
    w.AddStandardPages();
    ASSERT_TRUE(w.InitDialog());
    w.show();
    tagItemData* screen = w.screen();
    // Points the screen at the simulated peer, so the retry can really reach it.
    devicetest::bindTcp(screen, sim.peer.port());
    // Going to page 3 runs the search once, as the count of 1 shows.
    w.GoToPage(3);
    auto* search = static_cast<CWizardRetrieve*>(w.page(3));
    EXPECT_EQ(searches, 1);
    ASSERT_FALSE(search->failurePanel()->isHidden());
    EXPECT_TRUE(search->resultPanel()->isHidden());
    EXPECT_EQ(byId<QLabel>(search, CWizardRetrieve::IDC_STATUS)->text(), platform::langString(48164));
    const auto statusColour = [&] {
        return byId<QLabel>(search, CWizardRetrieve::IDC_STATUS)->palette().color(QPalette::WindowText);
    };
    const QColor failure = statusColour();
    // A failed search paints the status label in pure red.
    EXPECT_EQ(failure, QColor(0xFF, 0, 0));

    // Only the retry below sees the controller as reachable.
    reachable = true;
    QTest::mouseClick(byId<QPushButton>(search, CWizardRetrieve::IDC_RETRY), Qt::LeftButton);
    EXPECT_EQ(searches, 2);
    EXPECT_FALSE(search->resultPanel()->isHidden());
    EXPECT_TRUE(search->failurePanel()->isHidden());
    // A found controller is not reported in the failure colour.
    EXPECT_EQ(byId<QLabel>(search, CWizardRetrieve::IDC_STATUS)->text(), platform::langString(48163));
    EXPECT_NE(statusColour(), failure);

    // Back from the hardware page searches again.
    press(w, CWizard::IDC_NEXT);
    ASSERT_EQ(w.GetCurrentPage(), 4);
    press(w, CWizard::IDC_BACK);
    EXPECT_EQ(w.GetCurrentPage(), 3);
    EXPECT_EQ(searches, 3);
}

TEST(WizardSim, TheDisplayRestartsOnlyAfterATakenHardwareSend)
{
    devicetest::PackScope packs;
    ASSERT_TRUE(devicetest::loadPack("UI_EN.rcc"));
    SimWizard sim;
    CWizard w(sim.core, &sim.frame);
    w.AddStandardPages();
    ASSERT_TRUE(w.InitDialog());
    // The runner is installed after InitDialog and before GoToPage, so crossing page 3 fails at
    // once instead of searching.
    RunnerScope runner([](QWidget*, CCore&, tagItemData*) { return 2; });
    w.GoToPage(4);
    auto* page = static_cast<CWizardHwConfig*>(w.page(4));
    // Nobody listens: the send fails and no switch follows.
    const sim::ClosedTcpPort closed;
    devicetest::bindTcp(w.screen(), closed.port());
    // A snapshot of the settings, taken to show that failed writes leave the screen as it was.
    const auto unsent = devicetest::image(w.screen()->Global);
    EXPECT_FALSE(page->OnWrite());
    auto* panel = static_cast<CWizardRetrieve*>(w.page(3))->resultPanel();
    EXPECT_FALSE(panel->OnWrite());
    EXPECT_EQ(sim.controller.switchValue(), 0u);
    // What did not go out is not the screen's (the panel's brightness 500 included).
    EXPECT_EQ(devicetest::image(w.screen()->Global), unsent);
    // A stopped controller reads nothing: the settings went out, nothing says written.
    {
        // This controller never reads what it is sent: the settings go out, but no written answer
        // comes back, and the result label shows that text.
        sim::SimController stopped;
        sim::Faults still;
        still.neverRead = true;
        stopped.setFaults(still);
        sim::TcpPeer peer(stopped);
        devicetest::bindTcp(w.screen(), peer.port());
        QTest::mouseClick(byId<QPushButton>(page, CWizardHwConfig::IDC_WRITE), Qt::LeftButton);
        EXPECT_EQ(byId<QLabel>(page, CWizardHwConfig::IDC_RESULT)->text(), platform::langString(44001));
    }
    // Taken: off, then on again.
    devicetest::bindTcp(w.screen(), sim.peer.port());
    QTest::mouseClick(byId<QPushButton>(page, CWizardHwConfig::IDC_WRITE), Qt::LeftButton);
    // Waits until the peer has received three items and the display is on again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sim.peer.received().size() == 3u; }, 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return sim.controller.switchValue() == 1u; }, 30000));
    sim.controller.clearRecords();
    // Records are cleared before the panel write, so blocks[0] is the panel's settings.
    EXPECT_TRUE(panel->OnWrite());
    // No answer is due: the block may still be on its way to the controller.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sim.controller.blocks().empty(); }, 20000));
    const std::vector<sim::Block> blocks = sim.controller.blocks();
    ASSERT_FALSE(blocks.empty());
    const sim::Bytes& sent = blocks[0].data;
    // Bytes 22 and 23 hold a little-endian value. For example, 0xF4 | 0x01 << 8 is 500, the
    // panel's brightness sent unread.
    EXPECT_EQ(sent.at(22) | sent.at(23) << 8, 500);   // nothing was read
}

TEST(WizardSim, AControllerGoneAfterTheSearchIsSaidOnThePageAndThePageStays)
{
    devicetest::PackScope packs;
    ASSERT_TRUE(devicetest::loadPack("UI_EN.rcc"));
    SimWizard sim;
    // Held by unique_ptr so that reset() can remove the pseudo-terminal in the middle of the test.
    auto pty = std::make_unique<sim::PtyPeer>(sim.controller);
    // A search succeeds exactly when the core retrieves the connection.
    RunnerScope runner([](QWidget*, CCore& core, tagItemData* s) { return core.RetrieveConnection(s) > 0 ? 1 : 2; });
    CWizard w(sim.core, &sim.frame);
    w.AddStandardPages();
    ASSERT_TRUE(w.InitDialog());
    w.show();
    devicetest::bindPty(sim.core, w.screen(), pty->slavePath());
    w.GoToPage(3);
    auto* search = static_cast<CWizardRetrieve*>(w.page(3));
    ASSERT_FALSE(search->resultPanel()->isHidden());
    auto* found = byId<QLabel>(search->resultPanel(), CWizardRetrieveSuccess::IDC_RESULT);
    EXPECT_EQ(found->text(), platform::langString(48276));

    // Unplugged: its pseudo-terminal is gone.
    pty.reset();
    // The screen is bound to no device, so every read and write fails.
    devicetest::bindNoDevice(sim.core, w.screen());
    const QString readFailed = platform::langString(48277), writeFailed = platform::langString(48279);
    // A failed write shows the write text in red on the result panel.
    QTest::mouseClick(byId<QPushButton>(search->resultPanel(), CWizardRetrieveSuccess::IDC_WRITE), Qt::LeftButton);
    EXPECT_EQ(found->text(), writeFailed);
    EXPECT_EQ(found->palette().color(QPalette::WindowText), QColor(0xFF, 0, 0));
    QTest::mouseClick(byId<QPushButton>(search->resultPanel(), CWizardRetrieveSuccess::IDC_READ), Qt::LeftButton);
    EXPECT_EQ(found->text(), readFailed);
    // The label is cleared so that the text after Next is known to come from Next's own write.
    found->clear();
    press(w, CWizard::IDC_NEXT);
    EXPECT_EQ(w.GetCurrentPage(), 3);
    // Next tries to write again, fails, stays on page 3 and shows the write failure.
    EXPECT_EQ(found->text(), writeFailed);
    devicetest::saveShot(w, QStringLiteral("wizard3_write_failed_en"));
    // Finish after a failed write neither closes the wizard nor posts a finish message.
    press(w, CWizard::IDC_FINISH);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(sim.frame.count(spine::WM_WIZARD_FINISH), 0);

    // The hardware page the same: its answer shown, Next keeps it.
    w.GoToPage(4);
    auto* page = w.page(4);
    auto* answer = byId<QLabel>(page, CWizardHwConfig::IDC_RESULT);
    QTest::mouseClick(byId<QPushButton>(page, CWizardHwConfig::IDC_READ), Qt::LeftButton);
    EXPECT_EQ(answer->text(), readFailed);
    QTest::mouseClick(byId<QPushButton>(page, CWizardHwConfig::IDC_WRITE), Qt::LeftButton);
    EXPECT_EQ(answer->text(), writeFailed);
    answer->clear();
    press(w, CWizard::IDC_NEXT);
    EXPECT_EQ(w.GetCurrentPage(), 4);
    EXPECT_EQ(answer->text(), writeFailed);
    devicetest::saveShot(w, QStringLiteral("wizard4_write_failed_en"));
    // No send succeeded, so the display was never switched.
    EXPECT_EQ(sim.controller.switchValue(), 0u);

    // Back on the controller: the page goes on.
    devicetest::bindTcp(w.screen(), sim.peer.port());
    press(w, CWizard::IDC_NEXT);
    EXPECT_EQ(w.GetCurrentPage(), 5);
    EXPECT_EQ(answer->text(), platform::langString(44001));   // sent: nothing answers the block
}

TEST(Wizard, ScreenshotsOfEveryPage)
{
    devicetest::PackScope packs;
    // Every search succeeds, so page 3 is shot with its result panel showing.
    RunnerScope runner([](QWidget*, CCore&, tagItemData*) { return 1; });
    // A fast clock keeps waits short while every page is shot for every pack.
    platform::ScaledClock clock(1000);
    platform::setClock(&clock);
    CCore core;
    // A long serial path shows how the port list copes with long names.
    core.AddUserSerialPort(u"/dev/serial/by-id/usb-Maker_Serial_0001-if00-port0");
    // Each pack gets a new wizard so that its texts are loaded from the start.
    for (const char* pack : devicetest::kPacks) {
        ASSERT_TRUE(devicetest::loadPack(pack));
        CWizard w(core);
        w.AddStandardPages();
        ASSERT_TRUE(w.InitDialog());
        w.show();
        for (int p = 1; p <= 5; ++p) {
            w.GoToPage(p);
            EXPECT_EQ(w.GetCurrentPage(), p);
            devicetest::saveShot(w, QStringLiteral("wizard%1_").arg(p) + devicetest::packTag(pack));
        }
        auto* search = static_cast<CWizardRetrieve*>(w.page(3));
        // A failing runner in an inner scope makes the retry show the failure panel for the last
        // shot.
        RunnerScope failing([](QWidget*, CCore&, tagItemData*) { return 2; });
        search->OnRetry();
        // Going to page 3 again redraws it before the shot.
        w.GoToPage(3);
        devicetest::saveShot(w, QStringLiteral("wizard3fail_") + devicetest::packTag(pack));
    }
    platform::setClock(nullptr);
}

TEST(Wizard, AModelWithSerialOnlyOffersSerialOnlyAndNamesNoPanelsItLacks)
{
    devicetest::PackScope packs;
    ASSERT_TRUE(devicetest::loadPack("UI_EN.rcc"));
    RunnerScope search([](QWidget*, CCore&, tagItemData*) { return 2; });
    CCore core;
    Frame frame(core);
    CWizard w(core, &frame);
    w.AddStandardPages();
    ASSERT_TRUE(w.InitDialog());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto* model = byId<QComboBox>(w.page(1), CWizardSelModel::IDC_MODEL);
    // Looks the serial-only model up by its name in the combo.
    const int serialOnly = model->findText(QStringLiteral("VPA-E"));
    ASSERT_GE(serialOnly, 0);
    model->setFocus();
    // Home and then Down keys move the selection as a user would, so the page updates its
    // description.
    QTest::keyClick(model, Qt::Key_Home);
    for (int i = 0; i < serialOnly; ++i)
        QTest::keyClick(model, Qt::Key_Down);
    ASSERT_EQ(model->currentIndex(), serialOnly);
    // No full-colour panels: no line for them, empty or not.
    const QString text = byId<QTextEdit>(w.page(1), CWizardSelModel::IDC_DESCRIPTION)->toPlainText();
    // The description starts with one line from the pack and must not contain the full-colour
    // panel line.
    EXPECT_TRUE(text.startsWith(platform::langString(48252).trimmed())) << text.toStdString();
    EXPECT_FALSE(text.contains(platform::langString(48254).trimmed())) << text.toStdString();
    press(w, CWizard::IDC_NEXT);
    auto* serial = byId<QRadioButton>(w.page(2), CWizardSelComm::IDC_SERIAL);
    auto* network = byId<QRadioButton>(w.page(2), CWizardSelComm::IDC_NETWORK);
    // The radio with the id after IDC_SERIAL is the third link kind.
    auto* ethernet = byId<QRadioButton>(w.page(2), CWizardSelComm::IDC_SERIAL + 1);
    EXPECT_TRUE(serial->isChecked());
    EXPECT_TRUE(serial->isEnabled());
    EXPECT_FALSE(network->isEnabled());
    EXPECT_FALSE(ethernet->isEnabled());
    // Clicking a disabled radio leaves the serial link checked.
    QTest::mouseClick(network, Qt::LeftButton);
    EXPECT_TRUE(serial->isChecked());
    press(w, CWizard::IDC_FINISH);
    ASSERT_NE(frame.taken, nullptr);
    // The hardware at Finish is the serial-only model that was chosen.
    EXPECT_EQ(frame.hardwareAtFinish, model->itemData(serialOnly).toUInt());
    EXPECT_EQ(frame.taken->Global.CommType, std::uint32_t(COMM_SERIAL));
}

// Over the network, a model unlike the controller's: the searches and reads
// of pages 3 and 4 bring the controller's model back, and the chosen one
// stands unless "Keep the model read from the controller" is ticked.
TEST(WizardSim, TheChosenModelStandsOverTheNetworkUnlessTheReadOneIsKept)
{
    devicetest::PackScope packs;
    ASSERT_TRUE(devicetest::loadPack("UI_EN.rcc"));
    // Runs once without Keep and once with it, each run on a fresh simulated controller.
    for (const bool keep : {false, true}) {
        SimWizard sim;
        CWizard w(sim.core, &sim.frame);
        w.AddStandardPages();
        ASSERT_TRUE(w.InitDialog());
        w.show();
        devicetest::setText(w.screen()->Global.Host, sizeof w.screen()->Global.Host, "127.0.0.1");
        auto* model = byId<QComboBox>(w.page(1), CWizardSelModel::IDC_MODEL);
        const int chosen = model->findText(QStringLiteral("VQ-6N"));
        const int other = model->findText(QStringLiteral("VPC-B"));
        ASSERT_GE(chosen, 0);
        ASSERT_GE(other, 0);
        const std::uint32_t controllers = model->itemData(other).toUInt();
        // The controller reports another model's id, so every read brings back a model that
        // differs from the chosen one.
        sim.controller.setVersion(controllers, 0x01000000, 0);
        model->setFocus();
        QTest::keyClick(model, Qt::Key_Home);
        for (int i = 0; i < chosen; ++i)
            QTest::keyClick(model, Qt::Key_Down);
        ASSERT_EQ(model->currentIndex(), chosen);
        if (keep)
            devicetest::click(byId<QCheckBox>(w.page(1), CWizardSelModel::IDC_KEEP));
        press(w, CWizard::IDC_NEXT);
        devicetest::click(byId<QRadioButton>(w.page(2), CWizardSelComm::IDC_NETWORK));
        auto* port = byId<QLineEdit>(w.page(2), CWizardSelComm::IDC_PORT);
        port->selectAll();
        QTest::keyClicks(port, QString::number(sim.peer.port()));
        press(w, CWizard::IDC_NEXT);   // searches, then reads
        ASSERT_EQ(w.GetCurrentPage(), 3);
        auto* search = static_cast<CWizardRetrieve*>(w.page(3));
        ASSERT_FALSE(search->resultPanel()->isHidden());
        QTest::mouseClick(byId<QPushButton>(search->resultPanel(), CWizardRetrieveSuccess::IDC_READ), Qt::LeftButton);
        press(w, CWizard::IDC_NEXT);
        ASSERT_EQ(w.GetCurrentPage(), 4);
        QTest::mouseClick(byId<QPushButton>(w.page(4), CWizardHwConfig::IDC_READ), Qt::LeftButton);
        press(w, CWizard::IDC_FINISH);
        ASSERT_NE(sim.frame.taken, nullptr) << keep;
        // Without Keep the chosen model stands; with Keep the model read from the controller is
        // the one handed over.
        EXPECT_EQ(sim.frame.hardwareAtFinish, keep ? controllers : model->itemData(chosen).toUInt()) << keep;
    }
}
