/*
 * Dialog that sets what a USB file holds and where it is written. The constructor builds the
 * controls from m_content's kind and flags, picks a model entry for the hardware id, fills the
 * destination list from the m_drives query and starts a 1500 ms poll that refreshes it. The check
 * boxes and radio buttons write back into m_content, and updateEnables derives which controls are
 * usable from the kind and the clock box. rebuildDestinations and OnDestinationChosen keep
 * m_destination and m_lastIndex in line with the combo, and accept checks the model and the folder
 * before it closes.
 */
#include "app/dialogs/usb/UFileConfigDlg.h"

#include "app/controls/Edits.h"
#include "app/controls/MessageBox.h"
#include "app/dialogs/device/DlgUtil.h"
#include "app/dialogs/wizard/ModelCatalogue.h"
#include "core/api/Records.h"
#include "core/api/Core.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <climits>

namespace dialogs {

namespace {
constexpr unsigned kStrNoFolder = 105;
constexpr unsigned kStrChooseFolder = 63383;
constexpr unsigned kStrFolderGone = 63384;
constexpr unsigned kStrFolderReadOnly = 63385;
} // namespace

// Returns an empty string only for an existing, writable directory; otherwise the refusal text
// names the folder with native separators, so "C:/out" shows as "C:\out" on Windows.
QString DestinationProblem(const QString& folder)
{
    if (folder.isEmpty())
        return platform::langString(kStrNoFolder);
    const QFileInfo info(folder);
    const QString shown = QDir::toNativeSeparators(folder);
    if (!info.isDir())
        return platform::langString(kStrFolderGone).arg(shown);
    if (!info.isWritable())
        return platform::langString(kStrFolderReadOnly).arg(shown);
    return {};
}

CUFileConfigDlg::CUFileConfigDlg(std::uint32_t hardwareId, bool screenSelected, DriveQuery drives, QWidget* parent)
    : QDialog(parent), m_model(hardwareId), m_screenSelected(screenSelected), m_drives(std::move(drives))
{
    withId(this, IDD);
    setWindowTitle(dlgText(IDD, 0));

    for (int k = 0; k < 4; ++k) {
        m_kinds[k] = withId(new QRadioButton(dlgText(IDD, IDC_KIND0 + k), this), IDC_KIND0 + k);
        // Each radio button passes its own index k, 0 to 3, to OnKind.
        connect(m_kinds[k], &QRadioButton::clicked, this, [this, k] { OnKind(k); });
    }
    m_clock = withId(new QCheckBox(dlgText(IDD, IDC_CLOCK), this), IDC_CLOCK);
    m_hardware = withId(new QCheckBox(dlgText(IDD, IDC_HARDWARE), this), IDC_HARDWARE);
    m_programs = withId(new QCheckBox(dlgText(IDD, IDC_PROGRAMS), this), IDC_PROGRAMS);
    m_offsetEdit = withId(new controls::CRangeEdit(this), IDC_OFFSET);
    m_offsetEdit->setNumeric(true);
    m_offsetEdit->SetRange(0, INT_MAX);
    m_offsetEdit->SetSuffixFromResource(58110);
    m_offsetEdit->SetValue(m_offset);
    m_destCombo = withId(new QComboBox(this), IDC_DESTINATION);
    m_destCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_destCombo->setMinimumContentsLength(24);
    m_modelCombo = withId(new QComboBox(this), IDC_MODEL);

    // Flags to controls.
    const unsigned f = m_content.flags();
    m_clock->setChecked(f & USB_CLOCK);
    m_hardware->setChecked(f & USB_HARDWARE);
    m_programs->setChecked(f & USB_PROGRAMS);
    // The kind indexes m_kinds directly, so m_content.kind() must lie in 0..3.
    m_kinds[m_content.kind()]->setChecked(true);

    // Models: the one with this hardware id, else the first whose name its
    // model's name begins, else "any model".
    const QList<ModelEntry> models = OfferedModels();
    for (const ModelEntry& m : models)
        m_modelCombo->addItem(m.name, qulonglong(m.id));
    // This entry with id 0 always comes last; accept refuses firmware content while it is the
    // chosen model.
    m_modelCombo->addItem(platform::langString(107), qulonglong(0));
    int pick = m_modelCombo->findData(qulonglong(hardwareId));
    // Example: an id with no entry, or id 0, selects the last entry unless the firmware's model
    // name begins one of the listed names, compared case-insensitively; the loop stops before the
    // last entry, so the id-0 entry is never matched by name.
    if (pick < 0 || hardwareId == 0) {
        pick = m_modelCombo->count() - 1;
        const FirmwareInfo* info = CCore::GetFirmwareInfo(hardwareId);
        if (info && !info->modelName.isEmpty()) {
            for (int i = 0; i + 1 < m_modelCombo->count(); ++i) {
                if (m_modelCombo->itemText(i).startsWith(info->modelName, Qt::CaseInsensitive)) {
                    pick = i;
                    break;
                }
            }
        }
    }
    m_modelCombo->setCurrentIndex(pick);
    m_model = std::uint32_t(m_modelCombo->currentData().toULongLong());

    auto* kindBox = new QGroupBox(this);
    auto* kindLayout = new QGridLayout(kindBox);
    kindLayout->addWidget(m_kinds[0], 0, 0, 1, 3);
    kindLayout->addWidget(m_clock, 1, 1);
    kindLayout->addWidget(m_offsetEdit, 1, 2);
    kindLayout->addWidget(m_hardware, 2, 1);
    kindLayout->addWidget(m_programs, 3, 1);
    kindLayout->setColumnMinimumWidth(0, 16);
    kindLayout->addWidget(m_kinds[1], 4, 0, 1, 3);
    kindLayout->addWidget(m_kinds[2], 5, 0, 1, 3);
    kindLayout->addWidget(m_kinds[3], 6, 0, 1, 3);
    auto* form = new QGridLayout;
    auto* destLabel = withId(new QLabel(dlgText(IDD, IDC_LABEL_DESTINATION), this), IDC_LABEL_DESTINATION);
    destLabel->setBuddy(m_destCombo);
    auto* modelLabel = withId(new QLabel(dlgText(IDD, IDC_LABEL_MODEL), this), IDC_LABEL_MODEL);
    modelLabel->setBuddy(m_modelCombo);
    form->addWidget(destLabel, 0, 0);
    form->addWidget(m_destCombo, 0, 1);
    form->addWidget(modelLabel, 1, 0);
    form->addWidget(m_modelCombo, 1, 1);
    form->setColumnStretch(1, 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = withId(buttons->addButton(dlgText(IDD, 1), QDialogButtonBox::AcceptRole), 1);
    withId(buttons->addButton(dlgText(IDD, 2), QDialogButtonBox::RejectRole), 2);
    ok->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(kindBox);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(ok, &QPushButton::clicked, this, &CUFileConfigDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Only the clock box updates the enables, because the offset edit depends on it; the hardware
    // and programs boxes change only their bits.
    connect(m_clock, &QCheckBox::toggled, this, [this](bool on) {
        m_content.setBit(USB_CLOCK, on);
        updateEnables();
    });
    connect(m_hardware, &QCheckBox::toggled, this, [this](bool on) { m_content.setBit(USB_HARDWARE, on); });
    connect(m_programs, &QCheckBox::toggled, this, [this](bool on) { m_content.setBit(USB_PROGRAMS, on); });
    // The offset is tracked on each edit and read again in accept.
    connect(m_offsetEdit, &QLineEdit::textChanged, this, [this] { m_offset = m_offsetEdit->GetValue(); });
    connect(m_modelCombo, &QComboBox::currentIndexChanged, this,
            [this] { m_model = std::uint32_t(m_modelCombo->currentData().toULongLong()); });
    connect(m_destCombo, &QComboBox::activated, this, &CUFileConfigDlg::OnDestinationChosen);

    updateEnables();
    m_list.setDrives(SplitDrives(m_drives ? m_drives() : QString()));
    // The last drive listed starts out chosen, or nothing at all when there is no drive.
    rebuildDestinations(m_list.drives().isEmpty() ? -1 : int(m_list.drives().size()) - 1);

    // Volumes come and go while the dialog is open.
    m_poll = new QTimer(this);
    m_poll->setInterval(1500);
    connect(m_poll, &QTimer::timeout, this, &CUFileConfigDlg::OnDeviceChange);
    m_poll->start();
}

void CUFileConfigDlg::setPollInterval(int ms) { m_poll->setInterval(ms); }

// The sub-options belong to kind 0, hardware and programs also need a selected screen, the offset
// needs the clock box checked, and the model applies only to kind 3.
void CUFileConfigDlg::updateEnables()
{
    const int kind = m_content.kind();
    m_clock->setEnabled(kind == 0);
    m_hardware->setEnabled(kind == 0 && m_screenSelected);
    m_programs->setEnabled(kind == 0 && m_screenSelected);
    m_offsetEdit->setEnabled(kind == 0 && m_clock->isChecked());
    m_modelCombo->setEnabled(kind == 3);
}

void CUFileConfigDlg::OnKind(int kind)
{
    // The hardware and programs boxes count only when a screen is selected, whatever their checked
    // state.
    m_content.chooseKind(kind, m_clock->isChecked(), m_hardware->isChecked() && m_screenSelected,
                         m_programs->isChecked() && m_screenSelected);
    updateEnables();
}

void CUFileConfigDlg::rebuildDestinations(int select)
{
    // The blocker keeps clear, addItems and setCurrentIndex from emitting `activated` or index
    // signals back into this dialog.
    QSignalBlocker block(m_destCombo);
    m_destCombo->clear();
    m_destCombo->addItems(m_list.entries(platform::langString(63001)));
    m_destCombo->setCurrentIndex(select);
    m_lastIndex = select;
    // An index of -1, or one at or after the picker entry, leaves no destination chosen.
    m_destination = select >= 0 && select < m_list.pickerIndex() ? m_destCombo->itemText(select) : QString();
}

void CUFileConfigDlg::OnDeviceChange()
{
    // Both calls report whether the list changed; the folders call runs even when the drives
    // changed, so it is never skipped.
    const bool drives = m_list.setDrives(SplitDrives(m_drives ? m_drives() : QString()));
    // A picked folder removed meanwhile is no choice any more.
    const bool folders = m_list.dropGoneFolders();
    // A change that leaves drives listed chooses the last drive again; with no change in drives or
    // folders the combo is left as it is.
    if (drives && !m_list.drives().isEmpty())
        return rebuildDestinations(int(m_list.drives().size()) - 1);
    if (!drives && !folders)
        return;
    // Otherwise a destination still listed stays chosen; a gone one leaves none chosen.
    const int at = m_destination.isEmpty() ? -1 : int(m_list.entries(QString()).indexOf(m_destination));
    rebuildDestinations(at < m_list.pickerIndex() ? at : -1);
}

void CUFileConfigDlg::OnDestinationChosen(int index)
{
    // Any entry other than the picker is a plain choice and is remembered as the one to return to.
    if (index != m_list.pickerIndex()) {
        m_lastIndex = index;
        m_destination = m_destCombo->itemText(index);
        return;
    }
    // A folder is asked for: the file in it is always "program.dat".
    const QString start = m_destination.isEmpty() ? QDir::homePath() : m_destination;
    // The folder browser starts in the current destination, or in the home folder when there is
    // none.
    const QString folder = controls::FileDialog::getExistingDirectory(this, platform::langString(kStrChooseFolder), start);
    // An empty result, or a negative index from addFolder, is handled like a cancelled pick.
    const int at = folder.isEmpty() ? -1 : m_list.addFolder(folder);
    if (at < 0) {
        // A cancelled pick keeps what was chosen before.
        QSignalBlocker block(m_destCombo);
        // The combo has already moved to the picker entry; it is put back without signals so the
        // restore does not count as a new choice.
        m_destCombo->setCurrentIndex(m_lastIndex);
        return;
    }
    rebuildDestinations(at);
}

void CUFileConfigDlg::accept()
{
    // Firmware content needs a real model; the id-0 entry is refused and the dialog stays open.
    if ((m_content.flags() & USB_FIRMWARE) && m_model == 0) {
        controls::MessageBox::warning(this, platform::langString(110), platform::langString(103));
        return;
    }
    // Said here, the folder can still be chosen: the dialog stays open.
    const QString refusal = DestinationProblem(m_destination);
    if (!refusal.isEmpty()) {
        controls::MessageBox::warning(this, platform::langString(110), refusal);
        // The list is refreshed so that a folder which has vanished drops out before the user
        // picks again.
        OnDeviceChange();
        return;
    }
    // Read once more so the value returned matches the edit's final text.
    m_offset = m_offsetEdit->GetValue();
    QDialog::accept();
}

} // namespace dialogs
