/*
 * Implements the hardware settings dialog of one screen. The constructor builds the widgets, sets
 * their ranges and fills the lists from pack strings. It then loads m_block, a copy of the
 * screen's Global block, into the controls through setValues. values reads the controls back, and
 * StoreHwValues folds them into a copy of m_block for Send and OK. Read and Upgrade update m_block
 * from the controller, while Send and OK write the screen only after confirmRefit agrees. m_known
 * keeps the block last exchanged with the controller and is handed to keepOnScreen on OK. Without
 * a screen the whole dialog is disabled, and every button handler returns at once.
 */
#include "app/dialogs/device/SettingHW.h"

#include "app/spine/Messages.h"
#include "app/controls/ComboBoxes.h"
#include "app/controls/MessageBox.h"
#include "app/dialogs/access/AccessRights.h"
#include "app/spine/Seams.h"
#include "app/dialogs/device/DlgUtil.h"
#include "app/dialogs/task/TaskDlg.h"
#include "app/spine/WorkModeCaptions.h"
#include "app/dialogs/device/UnitSpinEdit.h"
#include "app/dialogs/device/WriteOutcome.h"
#include "app/spine/NodeNotice.h"
#include "core/api/Core.h"
#include "core/api/Nodes.h"
#include "core/api/ItemTypes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <memory>

namespace dialogs {

namespace {
// Pack string ids, looked up with platform::langString.
constexpr unsigned IDS_TIME_FORMAT = 43002;
constexpr unsigned IDS_WEEKDAYS = 48268;
constexpr unsigned IDS_ROW_DECODE = 48269;
constexpr unsigned kChooseImage = 44036;
// Labels of the controls, which have no ids of their own.
constexpr unsigned IDL_ADDRESS = 6050, IDL_WIDTH = 6051, IDL_HEIGHT = 6052, IDL_WORKMODE = 6053, IDL_SCAN = 6054,
                   IDL_ROWDECODE = 6055, IDL_REFRESH = 6056, IDL_LUM = 6057, IDL_TIME_ON = 6058,
                   IDL_TIME_OFF = 6059, IDL_WEEKDAYS = 6060, IDL_VERSION = 6061, IDL_HARDWARE_ID = 6062,
                   IDL_VERSION_WORD = 6063, IDL_OPTIONS = 6064, IDL_DISPLAY = 6065, IDL_CONTROLLER = 6066;
} // namespace

CSettingHW::CSettingHW(CCore& core, tagItemData* screen, QWidget* parent)
    : QDialog(parent), m_core(core), m_screen(screen), m_frame(parent)
{
    // With no screen, m_block stays value-initialised and is never shown.
    if (m_screen)
        m_block = m_screen->Global;
    withId(this, IDD);
    buildLayout();
    // Initial state of the dialog, before the screen is loaded.
    m_address->setRange(kAddressMin, kAddressMax);
    // The width and height ranges count units, not raw values: setValues divides by kWidthUnit and
    // kHeightUnit.
    m_width->setRange(kWidthUnitsMin, kWidthUnitsMax);
    m_height->setRange(kHeightUnitsMin, kHeightUnitsMax);
    m_scan->setRange(1, kScanMaxBeforeMode);
    m_refresh->setRange(kRefreshMin, kRefreshMax);
    m_lum->setRange(kLumMin, kLumMax);
    QString format = platform::langString(IDS_TIME_FORMAT);
    // An empty pack format falls back to a 24-hour hour and minute.
    if (format.isEmpty())
        format = QStringLiteral("HH:mm");
    m_timeOn->setDisplayFormat(format);
    m_timeOff->setDisplayFormat(format);
    for (const spine::WorkModeCaption& row : spine::kWorkModeCaptions)
        m_workMode->addItem(platform::langString(row.nameId), row.code);
    m_workMode->setCurrentIndex(0);
    // splitPieces drops the empty piece after the last ";", so there is no blank row. A row's
    // index is the rowDecode value it stands for.
    m_rowDecode->addItems(splitPieces(platform::langString(IDS_ROW_DECODE)));
    for (const QString& day : splitPieces(platform::langString(IDS_WEEKDAYS)))
        m_weekDays->addItemChecked(day, false);
    if (!AccessRights::has(RIGHT_UPGRADE))
        m_upgrade->hide();
    if (m_screen)
        LoadFromScreen();
    else
        setEnabled(false);
}

void CSettingHW::buildLayout()
{
    setWindowTitle(dlgText(IDD, 0));
    // Labels get no ids; only the controls they name do.
    auto label = [this](unsigned id) { return new QLabel(dlgText(IDD, id), this); };
    auto check = [this](int id) {
        auto* c = withId(new QCheckBox(dlgText(IDD, id), this), id);
        return c;
    };

    // Width and height step in kWidthUnit and kHeightUnit; the other spin edits step by 1.
    m_address = new CUnitSpinEdit(IDC_ADDRESS, IDC_ADDRESS_SPIN, 1, this);
    m_width = new CUnitSpinEdit(IDC_WIDTH, IDC_WIDTH_SPIN, kWidthUnit, this);
    m_height = new CUnitSpinEdit(IDC_HEIGHT, IDC_HEIGHT_SPIN, kHeightUnit, this);
    m_scan = new CUnitSpinEdit(IDC_SCAN, IDC_SCAN_SPIN, 1, this);
    m_refresh = new CUnitSpinEdit(IDC_REFRESH, IDC_REFRESH_SPIN, 1, this);
    m_lum = new CUnitSpinEdit(IDC_LUM, IDC_LUM_SPIN, 1, this);
    m_workMode = withId(new QComboBox(this), IDC_WORKMODE);
    m_rowDecode = withId(new QComboBox(this), IDC_ROWDECODE);

    auto* display = new QGroupBox(dlgText(IDD, IDL_DISPLAY), this);
    auto* form = new QFormLayout(display);
    form->addRow(label(IDL_ADDRESS), m_address);
    form->addRow(label(IDL_WIDTH), m_width);
    form->addRow(label(IDL_HEIGHT), m_height);
    form->addRow(label(IDL_WORKMODE), m_workMode);
    form->addRow(label(IDL_SCAN), m_scan);
    form->addRow(label(IDL_ROWDECODE), m_rowDecode);
    form->addRow(label(IDL_REFRESH), m_refresh);
    form->addRow(label(IDL_LUM), m_lum);

    auto* options = new QGroupBox(dlgText(IDD, IDL_OPTIONS), this);
    auto* optLayout = new QVBoxLayout(options);
    // m_option[i] matches IDC_OPTIONi. OnCbnSelchangeWorkMode sets options 0, 1 and 3 by these
    // indexes.
    const int optionIds[4] = {IDC_OPTION0, IDC_OPTION1, IDC_OPTION2, IDC_OPTION3};
    for (int i = 0; i < 4; ++i) {
        m_option[i] = check(optionIds[i]);
        optLayout->addWidget(m_option[i]);
    }
    m_fastSerial = check(IDC_FAST_SERIAL);
    m_linkBit1 = check(IDC_LINK_BIT1);
    optLayout->addWidget(m_fastSerial);
    optLayout->addWidget(m_linkBit1);
    m_autoSwitch = check(IDC_AUTOSWITCH);
    m_weekDays = withId(new controls::CCheckComboBox(this), IDC_WEEKDAYS);
    m_timeOn = withId(new QTimeEdit(this), IDC_TIME_ON);
    m_timeOff = withId(new QTimeEdit(this), IDC_TIME_OFF);
    auto* sw = new QFormLayout;
    sw->addRow(m_autoSwitch);
    sw->addRow(label(IDL_WEEKDAYS), m_weekDays);
    sw->addRow(label(IDL_TIME_ON), m_timeOn);
    sw->addRow(label(IDL_TIME_OFF), m_timeOff);
    optLayout->addLayout(sw);
    optLayout->addStretch(1);

    auto* controller = new QGroupBox(dlgText(IDD, IDL_CONTROLLER), this);
    auto* ctl = new QGridLayout(controller);
    m_version = withId(new QLabel(this), IDC_VERSION);
    m_hardwareId = withId(new QLabel(this), IDC_HARDWARE_ID);
    m_word = withId(new QLabel(this), IDC_VERSION_WORD);
    m_status = withId(new QLabel(this), IDC_VERSION_STATUS);
    m_status->setWordWrap(true);
    // The status line is red and wraps, and ShowVersionInfo shows it only when its text asks for
    // it.
    makeRed(m_status);
    ctl->addWidget(label(IDL_VERSION), 0, 0);
    ctl->addWidget(m_version, 0, 1);
    ctl->addWidget(label(IDL_HARDWARE_ID), 0, 2);
    ctl->addWidget(m_hardwareId, 0, 3);
    ctl->addWidget(label(IDL_VERSION_WORD), 0, 4);
    ctl->addWidget(m_word, 0, 5);
    // The empty stretching column 6 keeps the version fields to the left. The status row below
    // spans all seven columns.
    ctl->setColumnStretch(6, 1);
    ctl->addWidget(m_status, 1, 0, 1, 7);

    m_result = resultLabel(this, IDC_RESULT);

    auto* buttons = new QHBoxLayout;
    auto button = [&](int id) {
        auto* b = withId(new QPushButton(dlgText(IDD, id), this), id);
        // No button here is auto-default, so Enter in a field presses none of Read, Send, Reset or
        // Upgrade.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    connect(button(IDC_READ), &QPushButton::clicked, this, &CSettingHW::OnBnClickedRead);
    connect(button(IDC_SEND), &QPushButton::clicked, this, &CSettingHW::OnBnClickedSend);
    connect(button(IDC_RESET), &QPushButton::clicked, this, &CSettingHW::OnBnClickedReset);
    m_upgrade = button(IDC_UPGRADE);
    connect(m_upgrade, &QPushButton::clicked, this, &CSettingHW::OnBnClickedUpgrade);
    buttons->addStretch(1);
    auto* close = new QDialogButtonBox(this);
    // OK and Cancel carry the ids 1 and 2, and take their texts from the pack under those ids.
    withId(close->addButton(dlgText(IDD, 1), QDialogButtonBox::AcceptRole), 1)->setAutoDefault(false);
    withId(close->addButton(dlgText(IDD, 2), QDialogButtonBox::RejectRole), 2)->setAutoDefault(false);
    connect(close, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    buttons->addWidget(close);

    auto* top = new QHBoxLayout;
    top->addWidget(display, 1);
    top->addWidget(options, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(controller);
    layout->addWidget(m_result);
    layout->addLayout(buttons);

    // clicked and activated fire only on the user's action. setValues therefore calls
    // OnBnClickedAutoSwitch itself, and its setCurrentIndex leaves the scan and the options as
    // stored.
    connect(m_autoSwitch, &QCheckBox::clicked, this, &CSettingHW::OnBnClickedAutoSwitch);
    connect(m_workMode, qOverload<int>(&QComboBox::activated), this, &CSettingHW::OnCbnSelchangeWorkMode);
}

QObject* CSettingHW::frameTarget() const
{
    // m_frame is a QPointer, so this is null once the frame is destroyed.
    return m_frame.data();
}

void CSettingHW::setValues(const HwSettingsValues& v)
{
    m_address->setValue(v.address);
    // Integer division, so any part of a width or height that is not a whole unit is dropped from
    // the display.
    m_width->setPosition(v.width / kWidthUnit);
    m_height->setPosition(v.height / kHeightUnit);
    // A negative type selects no row.
    const int row = v.type >= 0 ? spine::workModeCaptionRow(v.type) : -1;
    m_workMode->setCurrentIndex(row);
    // With no row, the scan keeps the range it had before a mode was known.
    unsigned short maxScan = kScanMaxBeforeMode, defaultScan = 1;
    int firstOption = 0;
    if (row >= 0) {
        // Only maxScan is used here. defaultScan and firstOption are not applied, so the stored
        // scan and options stay as loaded.
        CCore::ParseLEDWorkMode(spine::kWorkModeCaptions[static_cast<std::size_t>(row)].code, maxScan, defaultScan,
                                firstOption);
    }
    m_scan->setRange(1, maxScan);
    // Set after the range, so a scan above the mode's maximum is limited to it.
    m_scan->setValue(v.scan);
    // A decode index past the list selects no row, and values then reports -1.
    m_rowDecode->setCurrentIndex(v.rowDecode < m_rowDecode->count() ? v.rowDecode : -1);
    m_refresh->setValue(v.refresh);
    m_lum->setValue(v.lum);
    for (int i = 0; i < 4; ++i)
        m_option[i]->setChecked(v.option[i]);
    m_fastSerial->setChecked(v.fastSerial);
    m_linkBit1->setChecked(v.linkBit1);
    m_autoSwitch->setChecked(v.autoSwitch);
    // setChecked emits no clicked, so the schedule controls are enabled here by hand.
    OnBnClickedAutoSwitch();
    // The remainders keep QTime valid: a stored 25:70 shows as 01:10.
    m_timeOn->setTime(QTime(v.onHour % 24, v.onMinute % 60));
    m_timeOff->setTime(QTime(v.offHour % 24, v.offMinute % 60));
    for (int i = 0; i < m_weekDays->count(); ++i)
        m_weekDays->SetCheck(i, i < 8 && ((v.weekDays >> i) & 1));
}

HwSettingsValues CSettingHW::values() const
{
    HwSettingsValues v;
    v.address = m_address->value();
    v.width = m_width->value();
    v.height = m_height->value();
    // With no row selected, the type is -1.
    v.type = m_workMode->currentIndex() >= 0 ? m_workMode->currentData().toInt() : -1;
    v.scan = m_scan->value();
    v.rowDecode = m_rowDecode->currentIndex();
    v.refresh = m_refresh->value();
    v.lum = m_lum->value();
    for (int i = 0; i < 4; ++i)
        v.option[i] = m_option[i]->isChecked();
    v.fastSerial = m_fastSerial->isChecked();
    v.linkBit1 = m_linkBit1->isChecked();
    v.autoSwitch = m_autoSwitch->isChecked();
    v.onHour = m_timeOn->time().hour();
    v.onMinute = m_timeOn->time().minute();
    v.offHour = m_timeOff->time().hour();
    v.offMinute = m_timeOff->time().minute();
    v.weekDays = 0;
    // Each checked day among the first eight sets its bit. For example, days 0 and 6 checked give
    // 0x41, which is 65.
    for (int i = 0; i < m_weekDays->count() && i < 8; ++i) {
        if (m_weekDays->GetCheck(i))
            v.weekDays = static_cast<std::uint8_t>(v.weekDays | (1u << i));
    }
    return v;
}

void CSettingHW::LoadFromScreen()
{
    if (!m_screen)
        return;
    // With no row selected the stored code stays; the list then shows none.
    setValues(HwValuesFromScreen(m_block));
    // The fast serial option shows only for a serial link.
    m_fastSerial->setVisible(m_block.CommType == COMM_SERIAL);
    ShowVersionInfo();
}

void CSettingHW::ShowVersionInfo()
{
    // The version labels compare the controller's version with the upgrade version known for its
    // hardware id.
    const tagGlobalInfo& g = m_block;
    const VersionTexts t =
        MakeVersionTexts(g.RemoteVersion, g.HardwareId, g.VersionWord, CCore::GetUpgradeVersion(g.HardwareId));
    m_version->setText(t.version);
    m_hardwareId->setText(t.hardwareId);
    m_word->setText(t.word);
    m_status->setText(t.status);
    m_status->setVisible(t.statusShown);
}

void CSettingHW::OnBnClickedAutoSwitch()
{
    const bool on = m_autoSwitch->isChecked();
    m_weekDays->setEnabled(on);
    m_timeOn->setEnabled(on);
    m_timeOff->setEnabled(on);
}

// Runs when the user picks a mode: the scan range and its default follow the mode, and so do
// options 0, 1 and 3. Option 2 is left as it is.
void CSettingHW::OnCbnSelchangeWorkMode()
{
    if (m_workMode->currentIndex() < 0)
        return;
    const int code = m_workMode->currentData().toInt();
    unsigned short maxScan = 0, defaultScan = 0;
    int firstOption = 0;
    CCore::ParseLEDWorkMode(code, maxScan, defaultScan, firstOption);
    m_scan->setRange(1, maxScan);
    m_scan->setPosition(defaultScan);
    m_option[0]->setChecked(firstOption != 0);
    // Codes 33 to 35 check option 3, and codes 34 and 35 also check option 1. For example, code 33
    // checks option 3 and unchecks option 1.
    m_option[3]->setChecked(code == 33 || code == 34 || code == 35);
    m_option[1]->setChecked(code == 34 || code == 35);
}

void CSettingHW::OnBnClickedRead()
{
    if (!m_screen)
        return;
    // The controller it answers at now; what it says is held here until OK.
    if (readIntoValues(m_core, this, frameTarget(), m_result, CCore::GetOwnLinkTo(m_screen, m_block.ID),
                       &CCore::RetrieveHardwareInfo, m_block)) {
        // m_known is set only after a read that succeeded, and then the controls show the answer.
        m_known = m_block;
        LoadFromScreen();
    }
}

QString CSettingHW::resultText() const
{
    return m_result->text();
}

// Read and Upgrade change this block, and Send changes it after a send that went out.
const tagGlobalInfo& CSettingHW::heldBlock() const
{
    return m_block;
}

void CSettingHW::OnBnClickedSend()
{
    if (!m_screen)
        return;
    tagGlobalInfo next = m_block;
    // The scan maximum of the current mode goes along with the values.
    StoreHwValues(values(), m_scan->maximum(), next);
    // Sent, the screen follows at once: a size that moves sections asks first.
    if (!confirmRefit(this, m_screen, next))
        return;
    // The controller still answers at the address it had before the change.
    // The job gets the block and the link as values: it reaches no screen.
    // Not sent, or cancelled before it went: the screen and the held block
    // stay as they were, and the dialog keeps the edit for another try.
    // A hardware block is not answered: one that went out was only sent.
    if (!writeToController(
            m_core, this, m_result,
            [block = next, link = CCore::GetOwnLinkTo(m_screen, m_block.ID)](ControllerLink& c) {
                return c.SendHardwareInfo(block, link);
            },
            WriteReply::None, IDS_HARDWARE_SENT))
        return;
    // The old block is kept to tell whether the change needs a reconnect.
    const tagGlobalInfo old = m_block;
    // m_block and m_known move only once the write went out.
    m_block = next;
    m_known = next;
    spine::writeScreenBlock(m_core, m_screen, [&] { m_screen->Global = next; });
    if (HwNeedsReconnect(old, next)) {
        spine::ScreenReconnect::send(frameTarget(), m_screen);
        // The link it found is the controller's too.
        m_block = m_screen->Global;
        m_known = m_block;
    }
}

void CSettingHW::accept()
{
    // What the dialog shows is kept, by the one road; a size that moves
    // sections asks first, and No leaves the dialog open.
    if (m_screen) {
        tagGlobalInfo next = m_block;
        StoreHwValues(values(), m_scan->maximum(), next);
        if (!confirmRefit(this, m_screen, next))
            return;
        // A null m_known means the controller was never read or sent to in this dialog. The lambda
        // copies the whole block.
        keepOnScreen(m_core, this, m_screen, next, m_known ? &*m_known : nullptr,
                     [](const tagGlobalInfo& from, tagGlobalInfo& to) { to = from; });
    }
    // Reached with no screen, or once the refit was confirmed.
    QDialog::accept();
}

void CSettingHW::OnBnClickedReset()
{
    // Reset goes over the screen's send link, not the own link used by Read, Send and Upgrade, and
    // passes 0 as its message.
    if (!m_screen)
        return;
    // Its answer shown like the other requests of this dialog; a reset is answered.
    writeToController(
        m_core, this, m_result, [link = m_core.GetSendLink(m_screen)](ControllerLink& c) { return c.SendReset(link); },
        WriteReply::Confirmed, 0);
}

void CSettingHW::OnBnClickedUpgrade()
{
    if (!m_screen)
        return;
    m_result->clear();
    // The version read is held as Read holds its block.
    ControllerAnswer answer;
    // The read job may run events while it waits, which can destroy the dialog, so alive is
    // checked before any member is touched.
    const QPointer<CSettingHW> alive(this);
    const TaskOutcome version =
        RunReadJob(m_core, this, CCore::GetOwnLinkTo(m_screen, m_block.ID), &CCore::RetrieveRemoteVer, answer);
    // A request that never reached the controller returns with the result already cleared.
    if (!alive || !version.reached)
        return;
    if (version.cancelled || version.result < 0 || !answer.ok()) {
        // No version, no upgrade: said, not left as if nothing was tried.
        showOutcome(m_result, platform::langString(readOutcomeText(version, false)), false);
        return;
    }
    // Only a version that was answered is stored in m_block and shown.
    CCore::StoreAnswer(answer, m_block);
    ShowVersionInfo();
    const tagGlobalInfo& g = m_block;
    // Without permission the upgrade stops here with no message of its own.
    if (!UpgradeAllowed(g.RemoteVersion, CCore::GetUpgradeVersion(g.HardwareId), AccessRights::value()))
        return;
    // The upgrade goes by the screen's board: the version it found reaches
    // the screen by the write road before the upgrade reads it there.
    spine::writeScreenBlock(m_core, m_screen, [&] {
        m_screen->Global.HardwareId = g.HardwareId;
        m_screen->Global.RemoteVersion = g.RemoteVersion;
        m_screen->Global.VersionWord = g.VersionWord;
    });
    // The task kind depends on the hardware id, the version and the link type.
    const int kind = UpgradeTaskKind(g.HardwareId, g.RemoteVersion, g.CommType);
    const QPointer<CSettingHW> self(this);
    // A firmwareUpgrade seam, when set, takes the place of the task dialog.
    if (const auto upgrade = spine::seams().firmwareUpgrade) {
        upgrade(m_core, m_screen, kind, this);
    } else {
        // The upgrade runs again each time the task reports a missing image and the user names a
        // file. The loop stops on any other outcome, on an empty choice or when the dialog is
        // gone.
        for (;;) {
            // On the heap: a dialog destroyed meanwhile takes it along.
            QPointer<CTaskDlg> task = new CTaskDlg(m_core, this);
            task->SetTask(kind, m_screen);
            task->exec();
            const bool missed = task && task->MissedFirmwareImage();
            // If the dialog already took the task along, task.data() is null and the delete does
            // nothing.
            delete task.data();
            if (!self || !missed)
                break;
            // No image beside the program: the operator may name its file.
            const QString chosen = controls::FileDialog::getOpenFileName(this, platform::langString(kChooseImage), QString(),
                                                                         controls::FileDialog::firmwareFilter());
            if (!self || chosen.isEmpty())
                break;
            // The chosen file is set as the image, and the next pass retries with it.
            CCore::SetFirmwareImageFile(reinterpret_cast<const char16_t*>(chosen.utf16()));
        }
    }
    if (self)
        takeVersion();
}

void CSettingHW::takeVersion()
{
    // Only the three version fields are taken; the rest of m_block keeps the user's edits.
    const tagGlobalInfo& g = m_screen->Global;
    m_block.HardwareId = g.HardwareId;
    m_block.RemoteVersion = g.RemoteVersion;
    m_block.VersionWord = g.VersionWord;
    ShowVersionInfo();
}

} // namespace dialogs
