/*
 * Builds the new-screen wizard's pages (model, link kind, controller search, hardware block,
 * closing choices), the hardware form shared by two of them, and the panel shown after a
 * successful search. Each page fills its widgets from the wizard's screen block in ShowPage and
 * writes back in OnNext or OnFinish; -1 from these keeps the page. Reads and writes to the
 * controller go through readHardware and sendHardware, which replace the screen's block only when
 * they succeed. The model chosen on page 1 reaches later reads through the wizard's chosen model,
 * where it overrides the one the controller reports.
 */
#include "app/dialogs/wizard/WizardPages.h"

#include "app/dialogs/device/DlgUtil.h"
#include "app/dialogs/device/HwSettings.h"
#include "app/spine/WorkModeCaptions.h"
#include "app/dialogs/device/UnitSpinEdit.h"
#include "app/dialogs/device/WriteOutcome.h"
#include "app/dialogs/task/TaskDlg.h"
#include "app/dialogs/task/TaskJob.h"
#include "app/dialogs/task/TaskProgress.h"
#include "app/dialogs/wizard/ModelCatalogue.h"
#include "app/dialogs/wizard/WorkModeClass.h"
#include "app/spine/HostAddress.h"
#include "app/spine/NodeNotice.h"
#include "app/spine/Seams.h"
#include "app/controls/MessageBox.h"
#include "core/api/Records.h"
#include "core/api/Core.h"
#include "core/api/Nodes.h"
#include "core/api/ItemTypes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QRadioButton>
#include <QStyle>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace dialogs {

namespace {

// Labels shared with the hardware settings dialog.
constexpr unsigned hwTemplate = 6019;
// Label ids looked up in the hwTemplate dialog's texts for the form's rows.
constexpr unsigned IDL_ADDRESS = 6050, IDL_WIDTH = 6051, IDL_HEIGHT = 6052, IDL_WORKMODE = 6053, IDL_SCAN = 6054,
                   IDL_ROWDECODE = 6055, IDL_REFRESH = 6056, IDL_LUM = 6057;
constexpr unsigned IDS_ROW_DECODE = 48269;

// A page heading: text 0 of dialog idd, bold and 1.2 times the label's font size.
QLabel* title(QWidget* page, unsigned idd)
{
    auto* l = new QLabel(dlgText(idd, 0), page);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    l->setFont(f);
    return l;
}

// The language's icon when it has one, else the style's standard pixmap, always at 32 by 32.
QPixmap statusIcon(QWidget* w, unsigned id, QStyle::StandardPixmap fallback)
{
    QIcon icon = platform::langIcon(id);
    if (icon.isNull())
        icon = w->style()->standardIcon(fallback);
    return icon.pixmap(32, 32);
}

// The right-aligned read and write buttons under a hardware form; their texts
// are the owner's own, so each page keeps its own shortcut letters.
template <typename Owner>
QHBoxLayout* readWriteRow(Owner* owner, int readId, int writeId, void (Owner::*onRead)(), bool (Owner::*onWrite)())
{
    auto* read = withId(new QPushButton(dlgText(Owner::IDD, readId), owner), readId);
    auto* write = withId(new QPushButton(dlgText(Owner::IDD, writeId), owner), writeId);
    // Without auto-default, a focused read or write button does not take over the Enter key.
    read->setAutoDefault(false);
    write->setAutoDefault(false);
    QObject::connect(read, &QPushButton::clicked, owner, onRead);
    QObject::connect(write, &QPushButton::clicked, owner, onWrite);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(read);
    buttons->addWidget(write);
    return buttons;
}

// A hardware block is not answered: a write that went out was only sent.
constexpr unsigned IDS_HARDWARE_SENT = 44001;

// A read of the controller as a job; the page shows its outcome in
// `result`. The wizard's screen is its own, in no tree yet: what came is
// stored into its block here. The controller answers with its own model;
// the one the operator chose stands over it unless none was (the read one
// is to be kept). A failed or cancelled read leaves the screen as it was.
bool readHardware(CCore& core, QWidget* owner, QLabel* result, tagItemData* screen,
                  std::optional<std::uint32_t> model)
{
    // Anything other than 1 from IsRoot ends the read with false before any job runs.
    if (CCore::IsRoot(screen) != 1)
        return false;
    // The read goes into a copy, so a failed read leaves screen->Global untouched.
    tagGlobalInfo block = screen->Global;
    if (!readIntoValues(core, owner, nullptr, result, CCore::GetOwnLink(screen), &CCore::RetrieveHardwareInfo, block))
        return false;
    if (model)
        block.HardwareId = *model;
    screen->Global = block;
    return true;
}

// Sends `block`, the screen's block with what the operator chose, to the
// wizard's controller, and with `restart` restarts its display; the screen
// takes the block only when it went out. True then.
bool sendHardware(CCore& core, QWidget* owner, QLabel* result, tagItemData* screen, const tagGlobalInfo& block,
                  bool restart)
{
    if (CCore::IsRoot(screen) != 1 || !confirmRefit(owner, screen, block))
        return false;
    // The links as the screen will have them: the address is the one chosen.
    LinkSettings own = CCore::GetOwnLink(screen);
    LinkSettings over = core.GetSendLink(screen);
    // The send link follows the new address only when it matched the own one: own 1, send 1, ID 5
    // gives 5 for both; own 1, send 3 keeps 3.
    if (over.Address == own.Address)
        over.Address = block.ID;
    own.Address = block.ID;
    // The values taken here: the job reaches no node.
    const auto send = [block, own, over, restart](ControllerLink& c) {
        const int sent = c.SendHardwareInfo(block, own);
        // The display restarts only with settings that went out.
        if (restart && sent > 0) {
            c.SendSwitch(0, over);
            c.SendSwitch(1, over);
        }
        return sent;
    };
    // On failure the screen keeps its old block and false is returned.
    if (!writeToController(core, owner, result, send, WriteReply::None, IDS_HARDWARE_SENT))
        return false;
    screen->Global = block;
    return true;
}

} // namespace

// ---- page 1 ----

bool CWizardSelModel::Create(CWizard* wizard)
{
    CPage::Create(wizard);
    // Each entry carries its model id as item data, which ShowPage and store use to find and save
    // the model.
    m_model = withId(new QComboBox(this), IDC_MODEL);
    for (const ModelEntry& m : OfferedModels())
        m_model->addItem(m.name, qulonglong(m.id));
    m_label = withId(new QLabel(dlgText(IDD, IDC_MODEL_LABEL), this), IDC_MODEL_LABEL);
    m_label->setBuddy(m_model);
    m_description = withId(new QTextEdit(this), IDC_DESCRIPTION);
    m_description->setReadOnly(true);
    m_keep = withId(new QCheckBox(dlgText(IDD, IDC_KEEP), this), IDC_KEEP);
    auto* row = new QHBoxLayout;
    row->addWidget(m_label);
    row->addWidget(m_model, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title(this, IDD));
    layout->addLayout(row);
    layout->addWidget(m_description, 1);
    layout->addWidget(m_keep);
    connect(m_model, &QComboBox::currentIndexChanged, this, &CWizardSelModel::OnModelChanged);
    connect(m_keep, &QCheckBox::toggled, this, &CWizardSelModel::OnKeep);
    return true;
}

int CWizardSelModel::ShowPage()
{
    wizard()->SetButtons(false, true, true);
    // The screen's model is selected, or the first entry when it is not offered.
    const int at = m_model->findData(qulonglong(screen()->Global.HardwareId));
    m_model->setCurrentIndex(at >= 0 ? at : 0);
    // Called directly because setCurrentIndex emits nothing when the index does not change, which
    // would leave the description empty.
    OnModelChanged();
    return CPage::ShowPage();
}

void CWizardSelModel::OnModelChanged()
{
    const auto id = unsigned(m_model->currentData().toULongLong());
    // With an empty combo (index -1) the description is cleared.
    m_description->setPlainText(m_model->currentIndex() < 0 ? QString() : ModelDescription(CCore::GetFirmwareInfo(id)));
}

void CWizardSelModel::OnKeep()
{
    // A ticked keep box disables the model choice; the widgets are enabled only when it is clear.
    const bool on = !m_keep->isChecked();
    m_label->setEnabled(on);
    m_model->setEnabled(on);
    m_description->setEnabled(on);
}

void CWizardSelModel::store()
{
    // With keep ticked, or no model to pick, the chosen model is cleared so later reads keep the
    // model the controller reports; otherwise the screen and the wizard both take the picked id.
    if (!m_keep->isChecked() && m_model->currentIndex() >= 0) {
        screen()->Global.HardwareId = std::uint32_t(m_model->currentData().toULongLong());
        wizard()->setChosenModel(screen()->Global.HardwareId);
    } else {
        wizard()->setChosenModel(std::nullopt);
    }
}

int CWizardSelModel::OnNext()
{
    store();
    return 0;
}

int CWizardSelModel::OnFinish()
{
    store();
    // Finish stores the choice, ends the wizard with no extra flags and returns 1.
    sendFinish(0);
    return 1;
}

// ---- page 2 ----

bool CWizardSelComm::Create(CWizard* wizard)
{
    CPage::Create(wizard);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title(this, IDD));
    for (int i = 0; i < 3; ++i) {
        // Button i has id IDC_SERIAL + i, so its index is the mode number mode() returns.
        m_modes[i] = withId(new QRadioButton(dlgText(IDD, IDC_SERIAL + i), this), IDC_SERIAL + i);
        connect(m_modes[i], &QRadioButton::clicked, this, &CWizardSelComm::UpdateHint);
    }
    // Each kind's own field stands under its choice.
    auto indented = [](QLabel* label, QWidget* field) {
        auto* row = new QHBoxLayout;
        row->addSpacing(20);
        row->addWidget(label);
        row->addWidget(field);
        row->addStretch(1);
        return row;
    };
    m_serialPort = withId(new QComboBox(this), IDC_SERIAL_PORT);
    m_serialPort->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_serialPort->setMinimumContentsLength(16);
    auto* serialLabel = withId(new QLabel(dlgText(IDD, IDC_SERIAL_PORT_LABEL), this), IDC_SERIAL_PORT_LABEL);
    serialLabel->setBuddy(m_serialPort);
    m_port = withId(new QLineEdit(QStringLiteral("8080"), this), IDC_PORT);
    // The validator's lower bound is 0, so values below the device range can be typed and are
    // refused in OnNext.
    m_port->setValidator(new QIntValidator(0, int(kDevicePortRange.most), m_port));
    m_port->setMaximumWidth(100);
    auto* portLabel = withId(new QLabel(dlgText(IDD, IDC_PORT_LABEL), this), IDC_PORT_LABEL);
    portLabel->setBuddy(m_port);
    layout->addWidget(m_modes[0]);
    layout->addLayout(indented(serialLabel, m_serialPort));
    layout->addWidget(m_modes[1]);
    layout->addWidget(m_modes[2]);
    layout->addLayout(indented(portLabel, m_port));
    m_hint = withId(new QLabel(this), IDC_HINT);
    m_hint->setWordWrap(true);
    layout->addSpacing(8);
    layout->addWidget(m_hint);
    layout->addStretch(1);
    return true;
}

int CWizardSelComm::mode() const
{
    // The checked button's index; with none checked, COMM_SERIAL.
    for (int i = 0; i < 3; ++i) {
        if (m_modes[i]->isChecked())
            return i;
    }
    return COMM_SERIAL;
}

int CWizardSelComm::port() const { return int(spine::TypedNumber(m_port->text())); }

void CWizardSelComm::fillSerialPorts()
{
    // Found ports and those added by hand in the software settings.
    m_serialPort->clear();
    // The names are copied and the list handed back with ReleaseSerialPortList; a null list leaves
    // the combo empty.
    if (CUniqueArray<QString>* list = core().GetSerialPortList()) {
        for (const QString& name : *list)
            m_serialPort->addItem(name);
        CCore::ReleaseSerialPortList(list);
    }
    // The screen's port number is turned into a name; an unknown name selects the first port, or
    // nothing when none exist.
    const int at = m_serialPort->findText(core().GetSerialPortName(int(screen()->Global.SerialPort)));
    m_serialPort->setCurrentIndex(at >= 0 ? at : (m_serialPort->count() ? 0 : -1));
}

void CWizardSelComm::storeSerialPort()
{
    // Only in serial mode with a selection; a name the core does not number (negative) leaves the
    // screen's port.
    if (mode() != COMM_SERIAL || m_serialPort->currentIndex() < 0)
        return;
    const int n = core().GetSerialPortNumber(m_serialPort->currentText());
    if (n >= 0)
        screen()->Global.SerialPort = std::uint32_t(n);
}

int CWizardSelComm::ShowPage()
{
    wizard()->SetButtons(true, true, true);
    // Only the links the model has; a model the catalogue does not know offers all.
    const FirmwareInfo* model = CCore::GetFirmwareInfo(screen()->Global.HardwareId);
    // No feature bits means all three kinds are offered; bits 0x05 offer the first two but not the
    // third, which needs 0x08 or 0x10.
    const int bits = model ? model->featureBits : 0;
    const bool offered[3] = {!bits || (bits & 0x01) != 0, !bits || (bits & 0x04) != 0, !bits || (bits & 0x18) != 0};
    // A stored kind above 2 counts as 2.
    int chosen = int(std::min<std::uint32_t>(screen()->Global.CommType, 2));
    if (!offered[chosen])
        chosen = int(std::find(std::begin(offered), std::end(offered), true) - std::begin(offered)) % 3;
    for (int i = 0; i < 3; ++i)
        m_modes[i]->setEnabled(offered[i]);
    m_modes[chosen]->setChecked(true);
    fillSerialPorts();
    UpdateHint();
    // The screen's port replaces the "8080" the field was built with.
    m_port->setText(QString::number(screen()->Global.HostPort));
    return CPage::ShowPage();
}

void CWizardSelComm::UpdateHint()
{
    const int m = mode();
    m_serialPort->setEnabled(m == COMM_SERIAL);
    m_port->setEnabled(m == COMM_NETWORK);
    // The hint text is the serial one for serial mode, and one shared text for the two others.
    m_hint->setText(platform::langString(m == COMM_SERIAL ? 48165 : 48166));
}

int CWizardSelComm::OnNext()
{
    // A port no controller listens on is refused, and the page stays.
    if (mode() == COMM_NETWORK && !kDevicePortRange.holds(port())) {
        controls::MessageBox::warning(
            this, wizard()->windowTitle(),
            spine::OutOfLimitsText(fieldName(IDD, IDC_PORT_LABEL), port(), kDevicePortRange));
        m_port->setFocus();
        m_port->selectAll();
        return -1;
    }
    // The host port is stored only in network mode and the serial port only in serial mode, so the
    // other kind's value stays on the screen.
    screen()->Global.CommType = std::uint32_t(mode());
    storeSerialPort();
    if (mode() == COMM_NETWORK)
        screen()->Global.HostPort = std::uint16_t(port());
    return 0;
}

int CWizardSelComm::OnFinish()
{
    // Finish stores the kind and serial port only: the port range check and HostPort are not taken
    // here.
    screen()->Global.CommType = std::uint32_t(mode());
    // The port chosen is the one the screen is to use, finished here or not.
    storeSerialPort();
    sendFinish(0);
    return 1;
}

// ---- shared hardware form ----

CWizardHwForm::CWizardHwForm(bool full, int maxWidthUnits, int maxHeightUnits, QWidget* parent)
    : QWidget(parent), m_full(full)
{
    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    const auto label = [this](unsigned id) { return new QLabel(dlgText(hwTemplate, id), this); };
    // The full form adds the address, refresh and brightness rows; without them those pointers
    // stay null and load and store skip them.
    if (full) {
        m_address = new CUnitSpinEdit(IDC_ADDRESS, IDC_ADDRESS_SPIN, 1, this);
        m_address->setRange(kAddressMin, kAddressMax);
        form->addRow(label(IDL_ADDRESS), m_address);
    }
    m_width = new CUnitSpinEdit(IDC_WIDTH, IDC_WIDTH_SPIN, 8, this);
    m_width->setRange(1, maxWidthUnits);
    m_height = new CUnitSpinEdit(IDC_HEIGHT, IDC_HEIGHT_SPIN, 4, this);
    m_height->setRange(1, maxHeightUnits);
    form->addRow(label(IDL_WIDTH), m_width);
    form->addRow(label(IDL_HEIGHT), m_height);
    m_mode = withId(new QComboBox(this), IDC_WORKMODE);
    // Items carry the work mode code as data, in the caption table's row order.
    for (const spine::WorkModeCaption& row : spine::kWorkModeCaptions)
        m_mode->addItem(platform::langString(row.nameId), int(row.code));
    m_mode->setCurrentIndex(0);
    form->addRow(label(IDL_WORKMODE), m_mode);
    m_scan = new CUnitSpinEdit(IDC_SCAN, IDC_SCAN_SPIN, 1, this);
    m_scan->setRange(1, 2);
    form->addRow(label(IDL_SCAN), m_scan);
    m_rowDecode = withId(new QComboBox(this), IDC_ROWDECODE);
    m_rowDecode->addItems(splitPieces(platform::langString(IDS_ROW_DECODE)));
    form->addRow(label(IDL_ROWDECODE), m_rowDecode);
    if (full) {
        m_refresh = new CUnitSpinEdit(IDC_REFRESH, IDC_REFRESH_SPIN, 1, this);
        m_refresh->setRange(kRefreshMin, kRefreshMax);
        m_lum = new CUnitSpinEdit(IDC_LUM, IDC_LUM_SPIN, 1, this);
        m_lum->setRange(kLumMin, kLumMax);
        form->addRow(label(IDL_REFRESH), m_refresh);
        form->addRow(label(IDL_LUM), m_lum);
    }
    auto* options = new QGridLayout;
    const int ids[4] = {IDC_OPTION0, IDC_OPTION1, IDC_OPTION2, IDC_OPTION3};
    for (int i = 0; i < 4; ++i) {
        m_options[i] = withId(new QCheckBox(dlgText(hwTemplate, ids[i]), this), ids[i]);
        options->addWidget(m_options[i], i / 2, i % 2);
    }
    form->addRow(options);
    // activated fires only on the operator's choice, so the setCurrentIndex in loadFromScreen does
    // not reset scan and option 0; selectWorkModeRow calls the handler itself.
    connect(m_mode, &QComboBox::activated, this, &CWizardHwForm::OnWorkModeChanged);
}

int CWizardHwForm::workModeRow() const { return m_mode->currentIndex(); }

void CWizardHwForm::selectWorkModeRow(int row)
{
    // Choosing the row already shown does nothing, so a preset click does not reset the scan or
    // first option.
    if (m_mode->currentIndex() == row)
        return;
    m_mode->setCurrentIndex(row);
    OnWorkModeChanged();
}

void CWizardHwForm::OnWorkModeChanged()
{
    if (m_mode->currentIndex() < 0)
        return;
    // The mode's class sets the scan range, its preset scan and the first option box.
    const WorkModeClass c = WorkModeClassOf(m_mode->currentData().toInt());
    m_scan->setRange(1, c.maxScan);
    m_scan->setPosition(c.presetScan);
    m_options[0]->setChecked(c.firstOption);
}

void CWizardHwForm::setOwnChoiceEnabled(bool on)
{
    m_scan->setEnabled(on);
    m_mode->setEnabled(on);
    m_rowDecode->setEnabled(on);
    for (QCheckBox* c : m_options)
        c->setEnabled(on);
}

void CWizardHwForm::loadFromScreen(const tagGlobalInfo& g)
{
    if (m_address)
        m_address->setPosition(g.ID);
    // Positions are set in units: a width of 128 shows as 16, a height of 32 as 8.
    m_width->setPosition(g.Width / 8);
    m_height->setPosition(g.Height / 4);
    const int row = spine::workModeCaptionRow(g.Type);
    m_mode->setCurrentIndex(row);
    // The range is the work mode's own (as in the hardware settings): a scan
    // beyond it cannot be compiled, and every later send would fail.
    m_scan->setRange(1, WorkModeClassOf(row < 0 ? 22 : int(g.Type)).maxScan);
    m_scan->setPosition(g.ScanMode);
    // A row decode past the list shows no selection, which store then writes as 0.
    m_rowDecode->setCurrentIndex(g.RowDecode < m_rowDecode->count() ? g.RowDecode : -1);
    if (m_refresh)
        m_refresh->setPosition(g.ReFreq);
    if (m_lum)
        m_lum->setPosition(g.Lum);
    for (int i = 0; i < 4; ++i)
        m_options[i]->setChecked(g.OptionBits & (1 << i));
}

void CWizardHwForm::store(tagGlobalInfo& g, int lum) const
{
    if (m_address)
        g.ID = std::uint8_t(m_address->clampedValue());
    // The values are rounded up to multiples of 8 and 4.
    g.Width = std::uint16_t(roundUpTo(m_width->clampedValue(), 8));
    g.Height = std::uint16_t(roundUpTo(m_height->clampedValue(), 4));
    // With no mode selected, the block's type is left as it was.
    if (m_mode->currentIndex() >= 0)
        g.Type = std::uint16_t(m_mode->currentData().toInt());
    g.ScanMode = std::uint16_t(m_scan->clampedValue());
    g.RowDecode = std::uint8_t(std::max(0, m_rowDecode->currentIndex()));
    if (m_refresh)
        g.ReFreq = std::uint16_t(m_refresh->clampedValue());
    // Without a brightness row, the caller's value is written.
    g.Lum = std::uint16_t(m_lum ? m_lum->clampedValue() : lum);
    std::uint8_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= m_options[i]->isChecked() ? (1 << i) : 0;
    // Only the low four option bits are replaced: 0xA3 with boxes 0 and 2 ticked becomes 0xA5.
    g.OptionBits = std::uint8_t((g.OptionBits & 0xF0) | bits);
}

// ---- search result panel ----

CWizardRetrieveSuccess::CWizardRetrieveSuccess(CCore& core, std::function<tagItemData*()> screen,
                                               std::function<std::optional<std::uint32_t>()> model, QWidget* parent)
    : QWidget(parent), m_core(core), m_screen(std::move(screen)), m_model(std::move(model))
{
    withId(this, IDD);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const int ids[3] = {IDC_PRESET_COLOUR, IDC_PRESET_MONO, IDC_OWN};
    for (int i = 0; i < 3; ++i) {
        m_presets[i] = withId(new QRadioButton(dlgText(IDD, ids[i]), this), ids[i]);
        layout->addWidget(m_presets[i]);
        const int id = ids[i];
        // Each button passes its own id, captured per iteration.
        connect(m_presets[i], &QRadioButton::clicked, this, [this, id] { OnPreset(id); });
    }
    m_form = new CWizardHwForm(false, kWidthUnitsMax, kHeightUnitsMax, this);
    // The own-choice fields stay disabled until the own preset is picked or loaded.
    m_form->setOwnChoiceEnabled(false);
    layout->addWidget(m_form);
    layout->addLayout(
        readWriteRow(this, IDC_READ, IDC_WRITE, &CWizardRetrieveSuccess::OnRead, &CWizardRetrieveSuccess::OnWrite));
    m_result = resultLabel(this, IDC_RESULT);
    layout->addWidget(m_result);
}

void CWizardRetrieveSuccess::OnPreset(int id)
{
    // The colour preset selects work mode row 13 and the mono one row 0; LoadFromScreen maps those
    // rows back to the presets.
    m_form->setOwnChoiceEnabled(id == IDC_OWN);
    if (id != IDC_OWN)
        m_form->selectWorkModeRow(id == IDC_PRESET_COLOUR ? 13 : 0);
}

void CWizardRetrieveSuccess::LoadFromScreen(tagItemData* screen)
{
    m_form->loadFromScreen(screen->Global);
    const int row = spine::workModeCaptionRow(screen->Global.Type);
    const int preset = row == 0 ? 1 : row == 13 ? 0 : 2;
    m_presets[preset]->setChecked(true);
    m_form->setOwnChoiceEnabled(preset == 2);
}

bool CWizardRetrieveSuccess::Apply(tagItemData* screen)
{
    return sendHardware(m_core, this, m_result, screen, chosen(screen), false);
}

tagGlobalInfo CWizardRetrieveSuccess::chosen(const tagItemData* screen) const
{
    // The panel shows no brightness: the controller keeps the one it has;
    // the preset only for a controller nothing was read from.
    tagGlobalInfo block = screen->Global;
    // The form passed in here has no brightness row, so the lum argument is what gets stored.
    m_form->store(block, m_read ? block.Lum : 500);
    return block;
}

bool CWizardRetrieveSuccess::Read(tagItemData* screen)
{
    // self turns null if the panel is destroyed while readHardware runs, so no member is touched
    // then.
    const QPointer<CWizardRetrieveSuccess> self(this);
    const bool read = readHardware(m_core, this, m_result, screen, m_model ? m_model() : std::nullopt);
    if (read && self) {
        m_read = true;
        LoadFromScreen(screen);
    }
    return read;
}

void CWizardRetrieveSuccess::OnRead()
{
    // A null screen from the wizard means no read.
    if (tagItemData* s = m_screen())
        Read(s);
}

bool CWizardRetrieveSuccess::OnWrite()
{
    tagItemData* s = m_screen();
    // Unlike Apply, the write button restarts the display after a send that went out.
    return s && sendHardware(m_core, this, m_result, s, chosen(s), true);
}

// ---- page 3 ----

bool CWizardRetrieve::Create(CWizard* wizard)
{
    CPage::Create(wizard);
    m_icon = withId(new QLabel(this), IDC_ICON);
    m_status = withId(new QLabel(this), IDC_STATUS);
    m_status->setWordWrap(true);
    makeRed(m_status);
    // Its first icon and text from the start, so the frame has the room for them.
    m_icon->setPixmap(statusIcon(this, 6215, QStyle::SP_BrowserReload));
    m_status->setText(platform::langString(48162));
    m_success = new CWizardRetrieveSuccess(
        wizard->core(), [wizard] { return wizard->screen(); }, [wizard] { return wizard->chosenModel(); }, this);
    m_fail = withId(new QWidget(this), FAIL_IDD);
    auto* retry = withId(new QPushButton(dlgText(FAIL_IDD, IDC_RETRY), m_fail), IDC_RETRY);
    retry->setAutoDefault(false);
    auto* failLayout = new QHBoxLayout(m_fail);
    failLayout->addWidget(retry, 0, Qt::AlignTop);
    failLayout->addStretch(1);
    connect(retry, &QPushButton::clicked, this, &CWizardRetrieve::OnRetry);
    auto* head = new QHBoxLayout;
    head->addWidget(m_icon);
    head->addWidget(m_status, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title(this, IDD));
    layout->addLayout(head);
    // The outcome panels share one place that is as large as the larger,
    // so a finished search does not grow the wizard.
    auto* outcome = new QWidget(this);
    // The stacked layout is sized to its largest panel.
    m_outcome = new QStackedLayout(outcome);
    m_outcome->setContentsMargins(0, 0, 0, 0);
    m_pending = new QWidget(outcome);
    m_outcome->addWidget(m_pending);
    m_outcome->addWidget(m_success);
    m_outcome->addWidget(m_fail);
    layout->addWidget(outcome);
    layout->addStretch(1);
    // The first ShowPage after creation searches.
    m_searched = false;
    return true;
}

int CWizardRetrieve::ShowPage()
{
    wizard()->SetButtons(true, true, true);
    // An already searched page is only shown again.
    if (m_searched)
        return CPage::ShowPage();
    CPage::ShowPage();
    m_icon->setPixmap(statusIcon(this, 6215, QStyle::SP_BrowserReload));
    m_status->setText(platform::langString(48162));
    makeRed(m_status);
    m_outcome->setCurrentWidget(m_pending);
    // A result other than 1, including a search that never set it, shows the failure panel.
    int r = 2;
    const QPointer<CWizardRetrieve> self(this);
    // A search seam, when set, replaces the task dialog.
    if (const auto search = spine::seams().wizardSearch) {
        r = search(wizard(), core(), screen());
    } else {
        // On the heap: a wizard destroyed meanwhile takes it along.
        QPointer<CTaskDlg> task = new CTaskDlg(core(), wizard());
        task->SetTask(TASK_WIZARD_FIND, screen());
        r = task->exec();
        std::optional<FoundConnection> found;
        if (task) {
            found = task->FoundAgain();
            // Deleted here while the wizard lives; if the wizard went first, the QPointer is null
            // and nothing is deleted twice.
            delete task.data();
        }
        // The connection found is the page's to store, once, on this thread.
        if (self && found)
            spine::writeScreenBlock(core(), screen(), [&] { CCore::StoreConnection(*found, screen()->Global); });
    }
    // If the page was destroyed during the search, return without touching its members.
    if (!self)
        return 0;
    if (r == 1) {
        m_icon->setPixmap(statusIcon(this, 6106, QStyle::SP_DialogApplyButton));
        m_status->setText(platform::langString(48163));
        makeSuccessColour(m_status);
        m_outcome->setCurrentWidget(m_success);
        // What the search found stays on the panel when the read fails.
        m_success->LoadFromScreen(screen());
        // The read may destroy the page too, hence the second check.
        m_success->Read(screen());
        if (!self)
            return 0;
    } else {
        m_icon->setPixmap(statusIcon(this, 6105, QStyle::SP_MessageBoxWarning));
        m_status->setText(platform::langString(48164));
        makeRed(m_status);
        m_outcome->setCurrentWidget(m_fail);
    }
    return 1;
}

void CWizardRetrieve::OnRetry()
{
    // Clearing the flag makes ShowPage search again.
    m_searched = false;
    ShowPage();
}

bool CWizardRetrieve::applyShown()
{
    // A hidden panel (pending or failed search) has nothing to send and passes.
    return m_success->isHidden() || m_success->Apply(screen());
}

int CWizardRetrieve::OnBack()
{
    m_searched = false;
    return 0;
}

int CWizardRetrieve::OnNext()
{
    // Settings the controller did not take keep the page, with its answer.
    if (!applyShown())
        return -1;
    // Set only after the shown settings went out.
    m_searched = true;
    return 0;
}

int CWizardRetrieve::OnFinish()
{
    if (!applyShown())
        return -1;
    sendFinish(0);
    return 1;
}

// ---- page 4 ----

bool CWizardHwConfig::Create(CWizard* wizard)
{
    CPage::Create(wizard);
    // The full form, with width and height capped at 256 and 64 units.
    m_form = new CWizardHwForm(true, 256, 64, this);
    auto* note = withId(new QLabel(dlgText(IDD, IDC_NOTE), this), IDC_NOTE);
    note->setWordWrap(true);
    makeRed(note);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title(this, IDD));
    layout->addWidget(m_form);
    layout->addWidget(note);
    layout->addLayout(readWriteRow(this, IDC_READ, IDC_WRITE, &CWizardHwConfig::OnRead, &CWizardHwConfig::OnWrite));
    m_result = resultLabel(this, IDC_RESULT);
    layout->addWidget(m_result);
    layout->addStretch(1);
    return true;
}

int CWizardHwConfig::ShowPage()
{
    wizard()->SetButtons(true, true, true);
    CPage::ShowPage();
    // After a successful Next the form keeps what was shown; OnBack clears the flag so a later
    // show reloads from the screen.
    if (!m_stored)
        m_form->loadFromScreen(screen()->Global);
    return 1;
}

void CWizardHwConfig::store() { screen()->Global = chosen(); }

tagGlobalInfo CWizardHwConfig::chosen() const
{
    tagGlobalInfo block = screen()->Global;
    // The full form has a brightness row, so the 0 passed is not used.
    m_form->store(block, 0);
    return block;
}

void CWizardHwConfig::OnRead()
{
    const QPointer<CWizardHwConfig> self(this);
    if (readHardware(core(), this, m_result, screen(), wizard()->chosenModel()) && self)
        m_form->loadFromScreen(screen()->Global);
}

bool CWizardHwConfig::OnWrite()
{
    return sendHardware(core(), this, m_result, screen(), chosen(), true);
}

int CWizardHwConfig::OnBack()
{
    m_stored = false;
    // The search page looks again for the controller.
    if (auto* search = qobject_cast<CWizardRetrieve*>(wizard()->page(wizard()->GetCurrentPage() - 1)))
        search->clearSearched();
    return 0;
}

int CWizardHwConfig::OnNext()
{
    // Settings that did not go out keep the page, with its answer.
    if (!sendHardware(core(), this, m_result, screen(), chosen(), false))
        return -1;
    m_stored = true;
    return 0;
}

int CWizardHwConfig::OnFinish()
{
    // Finish keeps the page as shown without sending it, as OK does.
    const tagGlobalInfo next = chosen();
    if (!confirmRefit(this, screen(), next))
        return -1;
    // A byte difference from the current block means the shown settings were never sent, which
    // tellKeptNotSent then reports.
    const bool unsent = std::memcmp(&next, &screen()->Global, sizeof next) != 0;
    store();
    if (unsent)
        tellKeptNotSent(this);
    sendFinish(0);
    return 1;
}

// ---- page 5 ----

bool CWizardEditProgram::Create(CWizard* wizard)
{
    CPage::Create(wizard);
    m_starter = withId(new QCheckBox(dlgText(IDD, IDC_STARTER), this), IDC_STARTER);
    m_send = withId(new QCheckBox(dlgText(IDD, IDC_SEND), this), IDC_SEND);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title(this, IDD));
    layout->addWidget(m_starter);
    layout->addWidget(m_send);
    layout->addStretch(1);
    return true;
}

int CWizardEditProgram::ShowPage()
{
    wizard()->SetButtons(true, false, true);
    // Both boxes start cleared each time the page shows.
    m_starter->setChecked(false);
    m_send->setChecked(false);
    return CPage::ShowPage();
}

int CWizardEditProgram::OnFinish()
{
    // Sending goes in bit 16 and the starter in bit 0: both ticked give 0x10001.
    sendFinish((m_send->isChecked() ? 1u << 16 : 0u) | (m_starter->isChecked() ? 1u : 0u));
    return 1;
}

} // namespace dialogs
