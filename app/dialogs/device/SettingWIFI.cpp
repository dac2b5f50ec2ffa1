/*
 * Edits a controller's Wi-Fi block in one of two modes: joining a network, with a name taken from
 * a scanned list plus a key, or running its own network, with a name, encryption, security and
 * key. All edits work on m_values, a copy of the screen's Global. UpdateMode and UpdateSecurity
 * refill and enable the fields from that copy, and shownValues turns the fields back into a block.
 * Read replaces the copy from the controller. Write checks the values, sends them and stores them
 * on the screen, while OK only keeps them on the screen. Without a screen the dialog disables
 * itself and rejects.
 */
#include "app/dialogs/device/SettingWIFI.h"

#include "app/spine/NodeNotice.h"
#include "app/spine/Messages.h"
#include "app/controls/MessageBox.h"
#include "app/dialogs/device/DlgUtil.h"
#include "app/dialogs/device/WifiScanner.h"
#include "app/dialogs/device/WifiSettings.h"
#include "app/dialogs/device/WriteOutcome.h"
#include "core/api/Core.h"
#include "core/api/Nodes.h"
#include "core/api/SettingLimits.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace dialogs {

namespace {
// Text ids for the field labels; the same ids name a field in warnings and in the confirmation
// list built by allowedToSend.
constexpr unsigned IDL_NETWORK = 6320, IDL_JOIN_KEY = 6321, IDL_OWN_NAME = 6322, IDL_ENCRYPTION = 6323,
                   IDL_SECURITY = 6324, IDL_OWN_KEY = 6325;
} // namespace

// A null scanner falls back to a NetworkManagerWifiScanner. The lists are filled and m_values is
// loaded only when a screen is given.
CSettingWIFI::CSettingWIFI(CCore& core, tagItemData* screen, QWidget* parent, WifiScanner* scanner)
    : QDialog(parent), m_core(core), m_screen(screen), m_frame(parent),
      m_scanner(scanner ? scanner : new NetworkManagerWifiScanner())
{
    withId(this, IDD);
    setWindowTitle(dlgText(IDD, 0));
    auto label = [this](unsigned id) { return new QLabel(dlgText(IDD, id), this); };

    m_join = withId(new QRadioButton(dlgText(IDD, IDC_MODE_JOIN), this), IDC_MODE_JOIN);
    m_own = withId(new QRadioButton(dlgText(IDD, IDC_MODE_OWN), this), IDC_MODE_OWN);
    // The two modes sit in boxes of their own, so they need a group to exclude each other.
    auto* modes = new QButtonGroup(this);
    modes->addButton(m_join);
    modes->addButton(m_own);

    m_network = withId(new QComboBox(this), IDC_NETWORK);
    m_network->setEditable(true);
    // Typed names are not added as items, so the list holds only scanned networks, whose bytes
    // shownValues looks up by exact text.
    m_network->setInsertPolicy(QComboBox::NoInsert);
    m_network->lineEdit()->setValidator(new ByteLengthValidator(kSsidMaxBytes, this));
    m_network->setMinimumContentsLength(20);
    m_rescan = withId(new QToolButton(this), IDC_RESCAN);
    m_rescan->setIcon(platform::langIcon(IDI_RESCAN));
    m_rescan->setIconSize(QSize(16, 16));
    // Shows a text glyph when the rescan icon resource cannot be loaded.
    if (m_rescan->icon().isNull())
        m_rescan->setText(QStringLiteral("\u21bb"));
    m_joinKey = withId(new QLineEdit(this), IDC_JOIN_KEY);
    m_joinKey->setValidator(new ByteLengthValidator(kWifiKeyMaxBytes, this));
    m_ownName = withId(new QLineEdit(this), IDC_OWN_NAME);
    m_ownName->setValidator(new ByteLengthValidator(kSsidMaxBytes, this));
    m_encryption = withId(new QComboBox(this), IDC_ENCRYPTION);
    m_security = withId(new QComboBox(this), IDC_SECURITY);
    m_ownKey = withId(new QLineEdit(this), IDC_OWN_KEY);
    m_ownKey->setValidator(new ByteLengthValidator(kWifiKeyMaxBytes, this));
    m_result = resultLabel(this, IDC_RESULT);

    auto* joinBox = new QGroupBox(this);
    auto* joinForm = new QFormLayout(joinBox);
    joinForm->addRow(m_join);
    auto* networkRow = new QHBoxLayout;
    networkRow->addWidget(m_network, 1);
    networkRow->addWidget(m_rescan);
    joinForm->addRow(label(IDL_NETWORK), networkRow);
    joinForm->addRow(label(IDL_JOIN_KEY), m_joinKey);
    auto* ownBox = new QGroupBox(this);
    auto* ownForm = new QFormLayout(ownBox);
    ownForm->addRow(m_own);
    ownForm->addRow(label(IDL_OWN_NAME), m_ownName);
    ownForm->addRow(label(IDL_ENCRYPTION), m_encryption);
    ownForm->addRow(label(IDL_SECURITY), m_security);
    ownForm->addRow(label(IDL_OWN_KEY), m_ownKey);

    auto* buttons = new QHBoxLayout;
    auto* read = withId(new QPushButton(dlgText(IDD, IDC_READ), this), IDC_READ);
    auto* write = withId(new QPushButton(dlgText(IDD, IDC_WRITE), this), IDC_WRITE);
    auto* ok = withId(new QPushButton(dlgText(IDD, 1), this), 1);
    auto* close = withId(new QPushButton(dlgText(IDD, 2), this), 2);
    // With no auto-default button, pressing Enter in a field does not trigger Read or Write.
    for (QPushButton* b : {read, write, ok, close}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    // The stretch at index 2 keeps Read and Write on the left and OK and Close on the right.
    buttons->insertStretch(2, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(joinBox);
    layout->addWidget(ownBox);
    layout->addWidget(m_result);
    layout->addLayout(buttons);
    setMinimumWidth(400);

    connect(read, &QPushButton::clicked, this, &CSettingWIFI::OnBnClickedRead);
    connect(write, &QPushButton::clicked, this, &CSettingWIFI::OnBnClickedWrite);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_join, &QRadioButton::clicked, this, &CSettingWIFI::UpdateMode);
    connect(m_own, &QRadioButton::clicked, this, &CSettingWIFI::UpdateMode);
    connect(m_network, qOverload<int>(&QComboBox::activated), this, &CSettingWIFI::onNetworkChosen);
    connect(m_encryption, qOverload<int>(&QComboBox::activated), this, &CSettingWIFI::UpdateSecurity);
    // Clearing the combo empties its edit text, so ScanNetworks would read an empty name; the
    // typed text is kept here and put back afterwards.
    connect(m_rescan, &QToolButton::clicked, this, [this] {
        const QString typed = m_network->currentText();
        m_network->clear();
        ScanNetworks();
        m_network->setEditText(typed);
    });

    // Without a screen, exec returns Rejected at once, and a dialog shown some other way rejects
    // itself on the next event loop turn.
    if (!m_screen) {
        // Nothing to edit: close again as soon as shown.
        setEnabled(false);
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    // The screen's Global is left untouched until OK or a successful write.
    m_values = m_screen->Global;
    const QStringList encryptions = splitPieces(platform::langString(IDS_ENCRYPTIONS));
    const QStringList securities = splitPieces(platform::langString(IDS_SECURITIES));
    // Only the first two pieces are used, with item data 1 and 2. A missing piece gives an item
    // with empty text.
    for (int i = 0; i < 2; ++i) {
        m_encryption->addItem(encryptions.value(i), i + 1);
        m_security->addItem(securities.value(i), i + 1);
    }
    // The scan must come before UpdateMode, whose findData can select the stored network only
    // among items already listed.
    ScanNetworks();
    setModeFromScreen();
    UpdateMode();
}

CSettingWIFI::~CSettingWIFI() = default;

int CSettingWIFI::exec()
{
    if (!m_screen)
        return QDialog::Rejected;
    return QDialog::exec();
}

// With neither radio checked this still counts as join mode.
bool CSettingWIFI::joinMode() const
{
    return !m_own->isChecked();
}

void CSettingWIFI::setModeFromScreen()
{
    // A stored mode other than 2 opens in mode 1.
    (m_values.WifiMode == 2 ? m_own : m_join)->setChecked(true);
}

// Adds each scanned SSID whose bytes are not already listed, keyed by those raw bytes, and never
// removes an item. It then leaves no item selected and restores the typed text, because changing
// the index replaces the edit text.
void CSettingWIFI::ScanNetworks()
{
    const QString typed = m_network->currentText();
    for (const QByteArray& ssid : m_scanner->scan()) {
        if (m_network->findData(ssid) < 0)
            m_network->addItem(DecodeWifiText(ssid), ssid);
    }
    m_network->setCurrentIndex(-1);
    m_network->setEditText(typed);
}

// Copies the item's text into the edit; its bytes are found again by that text in shownValues.
void CSettingWIFI::onNetworkChosen(int index)
{
    m_network->setEditText(m_network->itemText(index));
}

// Refills the fields from m_values rather than from what was typed, so switching modes drops any
// edits. Both modes show the same stored SSID.
void CSettingWIFI::UpdateMode()
{
    if (!m_screen)
        return;
    const bool join = joinMode();
    const tagGlobalInfo& g = m_values;
    m_network->setEnabled(join);
    m_rescan->setEnabled(join);
    m_joinKey->setEnabled(join);
    m_ownName->setEnabled(!join);
    m_ownKey->setEnabled(!join);
    m_encryption->setEnabled(!join);
    if (join) {
        // Selects the stored network if it was scanned (otherwise index -1); the next line shows
        // its decoded name either way.
        m_network->setCurrentIndex(m_network->findData(StoredSsid(g)));
        m_network->setEditText(DecodeWifiText(StoredSsid(g)));
        m_joinKey->setText(DecodeWifiText(StoredWifiKey(g)));
        m_ownName->clear();
        m_encryption->setCurrentIndex(-1);
    } else {
        m_network->setCurrentIndex(-1);
        m_network->setEditText(QString());
        m_joinKey->clear();
        m_ownName->setText(DecodeWifiText(StoredSsid(g)));
        // A kind the list lacks shows as the first, which is what a write sends.
        m_encryption->setCurrentIndex(std::max(0, m_encryption->findData(g.WifiEncryption)));
    }
    // Runs last, because it depends on the encryption index set just above.
    UpdateSecurity();
}

void CSettingWIFI::UpdateSecurity()
{
    if (!m_screen)
        return;
    // In join mode the encryption index is -1, so security and key are disabled. In own mode only
    // encryption data 2 enables them.
    const bool secured = !joinMode() && m_encryption->currentIndex() >= 0 && m_encryption->currentData().toInt() == 2;
    m_security->setEnabled(secured);
    m_ownKey->setEnabled(secured);
    if (secured) {
        m_security->setCurrentIndex(std::max(0, m_security->findData(m_values.WifiSecurity)));
        m_ownKey->setText(DecodeWifiText(StoredWifiKey(m_values)));
    } else {
        m_security->setCurrentIndex(-1);
        m_ownKey->clear();
    }
}

// An untouched field returns the exact bytes it was decoded from instead of re-encoding its text.
// For example, stored bytes shown as "Lab" stay the same bytes while the text is still "Lab".
QByteArray CSettingWIFI::bytesFor(const QString& text, const QByteArray& shownFrom) const
{
    return text == DecodeWifiText(shownFrom) ? shownFrom : EncodeWifiText(text);
}

QString CSettingWIFI::resultText() const
{
    return m_result->text();
}

// Reads into a copy so that a failed read leaves m_values as it was. On success m_known skips the
// send confirmation and gives accept a baseline.
void CSettingWIFI::OnBnClickedRead()
{
    if (!m_screen)
        return;
    tagGlobalInfo read = m_values;
    if (!readIntoValues(m_core, this, m_frame.data(), m_result, CCore::GetOwnLink(m_screen),
                        &CCore::RetrieveWifiInfo, read))
        return;
    m_values = read;
    m_known = true;
    setModeFromScreen();
    UpdateMode();
}

// Only the byte count is checked. The warning tells an empty name from a too-long one and names
// the field of the current mode, which then gets focus.
bool CSettingWIFI::nameAllowed(const QByteArray& ssid)
{
    if (WifiNameAllowed(ssid.size()))
        return true;
    QWidget* edit = joinMode() ? static_cast<QWidget*>(m_network) : m_ownName;
    const QString field = fieldName(IDD, joinMode() ? IDL_NETWORK : IDL_OWN_NAME);
    controls::MessageBox::warning(this, windowTitle(),
                                  ssid.isEmpty() ? platform::langString(IDS_NO_NAME).arg(field)
                                                 : platform::langString(IDS_NAME_TOO_LONG)
                                                       .arg(field)
                                                       .arg(ssid.size())
                                                       .arg(kSsidMaxBytes));
    edit->setFocus();
    return false;
}

bool CSettingWIFI::choicesAllowed(const tagGlobalInfo& g)
{
    // Each choice is checked against kWifiChoiceRange, and the first one out of range is reported
    // with its label and value.
    const struct {
        std::int32_t value;
        unsigned label;
    } choices[] = {{g.WifiMode, g.WifiMode == 2 ? unsigned(IDC_MODE_OWN) : unsigned(IDC_MODE_JOIN)},
                   {g.WifiEncryption, IDL_ENCRYPTION},
                   {g.WifiSecurity, IDL_SECURITY}};
    for (const auto& c : choices) {
        if (!WifiChoiceAllowed(c.value)) {
            controls::MessageBox::warning(this, windowTitle(),
                                          platform::langString(IDS_OUT_OF_RANGE)
                                              .arg(fieldName(IDD, c.label))
                                              .arg(c.value)
                                              .arg(kWifiChoiceRange.least)
                                              .arg(kWifiChoiceRange.most));
            return false;
        }
    }
    return true;
}

// When the values were never read from the controller, lists the ones about to be sent and asks
// the user, with No as the default.
bool CSettingWIFI::allowedToSend(const tagGlobalInfo& g)
{
    if (!choicesAllowed(g))
        return false;
    if (m_known)
        return true;
    const auto row = [](unsigned label, const QString& value) { return dlgText(IDD, label) + u' ' + value; };
    const bool own = g.WifiMode == 2;
    QStringList rows{dlgText(IDD, own ? IDC_MODE_OWN : IDC_MODE_JOIN),
                     row(own ? IDL_OWN_NAME : IDL_NETWORK, DecodeWifiText(StoredSsid(g)))};
    if (own) {
        rows << row(IDL_ENCRYPTION, m_encryption->itemText(m_encryption->findData(g.WifiEncryption)));
        if (g.WifiEncryption == 2)
            rows << row(IDL_SECURITY, m_security->itemText(m_security->findData(g.WifiSecurity)));
    }
    const QString text = QStringList{platform::langString(IDS_NEVER_READ), rows.join(u'\n'),
                                     platform::langString(IDS_SEND_THEM)}
                             .join(QStringLiteral("\n\n"));
    return controls::MessageBox::question(this, windowTitle(), text, QMessageBox::Yes | QMessageBox::No,
                                          QMessageBox::No)
           == QMessageBox::Yes;
}

tagGlobalInfo CSettingWIFI::shownValues(QByteArray* shownSsid) const
{
    // Starting from m_values keeps the fields this dialog does not show.
    tagGlobalInfo g = m_values;
    const QByteArray storedSsid = StoredSsid(g);
    const QByteArray storedKey = StoredWifiKey(g);
    QByteArray ssid;
    if (joinMode()) {
        // A network chosen from the list keeps the bytes it was seen with.
        const QString name = m_network->currentText();
        ssid = bytesFor(name, storedSsid);
        // A name that exactly matches a scanned item takes that item's bytes, overriding bytesFor.
        // For example, typing "Lab2" when a scanned "Lab2" exists sends the scanned bytes.
        const int seen = m_network->findText(name, Qt::MatchExactly);
        if (seen >= 0)
            ssid = m_network->itemData(seen).toByteArray();
        StoreWifiJoin(g, ssid, bytesFor(m_joinKey->text(), storedKey));
    } else {
        // -1 marks an empty choice, which choicesAllowed then checks.
        const int encryption = m_encryption->currentIndex() >= 0 ? m_encryption->currentData().toInt() : -1;
        const int security = m_security->currentIndex() >= 0 ? m_security->currentData().toInt() : -1;
        ssid = bytesFor(m_ownName->text(), storedSsid);
        StoreWifiOwn(g, ssid, encryption, security, bytesFor(m_ownKey->text(), storedKey));
    }
    // Hands the SSID bytes to OnBnClickedWrite for nameAllowed.
    if (shownSsid)
        *shownSsid = ssid;
    return g;
}

void CSettingWIFI::accept()
{
    if (m_screen) {
        // OK checks only the choices; the name length is checked only on Write.
        const tagGlobalInfo g = shownValues();
        if (!choicesAllowed(g))
            return;
        // m_values is passed only once it is known to match the controller.
        keepOnScreen(m_core, this, m_screen, g, m_known ? &m_values : nullptr, &CopyWifiFields);
    }
    QDialog::accept();
}

void CSettingWIFI::OnBnClickedWrite()
{
    if (!m_screen)
        return;
    // Resets the frame's status before the checks, which may show a warning.
    spine::StatusIdle::send(m_frame.data());
    QByteArray ssid;
    const tagGlobalInfo g = shownValues(&ssid);
    m_result->clear();
    if (!nameAllowed(ssid) || !allowedToSend(g))
        return;
    // The Wi-Fi block is not answered: one that went out was only sent.
    if (!writeToController(
            m_core, this, m_result,
            [block = g, link = CCore::GetOwnLink(m_screen)](ControllerLink& c) { return c.SendWifiInfo(block, link); },
            WriteReply::None, IDS_SENT))
        return;   // not sent: the screen stays as it was
    // The written block becomes the known baseline, so a later write or OK skips the confirmation.
    // Its fields are then copied into the screen's Global.
    m_values = g;
    m_known = true;
    spine::writeScreenBlock(m_core, m_screen, [&] { CopyWifiFields(g, m_screen->Global); });
}

} // namespace dialogs
