/*
 * Builds and runs the network settings dialog. The constructor lays out this computer's address,
 * the automatic or fixed choice, five address edits and the port, then shows m_values, which is
 * the screen block as adjusted by WanStartValues. Read fills a copy through readIntoValues, and
 * only on success replaces m_values and sets m_known. Write and OK both build the edited block
 * with shownValues, which starts from m_values and takes the link from the screen. Write then asks
 * through confirmWrite, sends, and on success moves the link with ApplyWanReconnect and copies the
 * network fields to the screen; OK hands the block to keepOnScreen.
 */
#include "app/dialogs/device/SettingWan.h"

#include "app/spine/NodeNotice.h"
#include "app/spine/Messages.h"
#include "app/controls/MessageBox.h"
#include "app/dialogs/device/DlgUtil.h"
#include "app/dialogs/device/UnitSpinEdit.h"
#include "app/dialogs/device/WanSettings.h"
#include "app/dialogs/device/WriteOutcome.h"
#include "core/api/Core.h"
#include "core/api/Nodes.h"
#include "core/api/SettingLimits.h"

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstring>

namespace dialogs {

namespace {
constexpr unsigned IDL_LOCAL = 6320, IDL_IP = 6321, IDL_MASK = 6322, IDL_GATEWAY = 6323, IDL_ADDRESS4 = 6324,
                   IDL_ADDRESS5 = 6325, IDL_WAN_PORT = 6326, IDL_WAN_CONTROLLER = 6327;
// Index i of kAddressIds and kAddressLabels is the same field, in the order of WanValues::address
// and of the block's five address fields: IP, mask, gateway, fourth, fifth.
constexpr int kAddressIds[5] = {CSettingWan::IDC_IP, CSettingWan::IDC_MASK, CSettingWan::IDC_GATEWAY,
                                CSettingWan::IDC_ADDRESS4, CSettingWan::IDC_ADDRESS5};
constexpr unsigned kAddressLabels[5] = {IDL_IP, IDL_MASK, IDL_GATEWAY, IDL_ADDRESS4, IDL_ADDRESS5};
} // namespace

CSettingWan::CSettingWan(CCore& core, tagItemData* screen, QWidget* parent)
    : QDialog(parent), m_core(core), m_screen(screen), m_frame(parent)
{
    withId(this, IDD);
    // The title is looked up under id 0 of the dialog's texts, and every other text under its
    // control's id.
    setWindowTitle(dlgText(IDD, 0));
    auto label = [this](unsigned id) { return new QLabel(dlgText(IDD, id), this); };

    m_local = withId(new QLineEdit(this), IDC_LOCAL_IP);
    // This computer's address is shown for reference only; it is filled once, at the end of the
    // constructor.
    m_local->setEnabled(false);
    auto* top = new QFormLayout;
    top->addRow(label(IDL_LOCAL), m_local);

    auto* group = new QGroupBox(dlgText(IDD, IDL_WAN_CONTROLLER), this);
    auto* form = new QFormLayout(group);
    m_dhcp = withId(new QRadioButton(dlgText(IDD, IDC_DHCP), this), IDC_DHCP);
    m_fixed = withId(new QRadioButton(dlgText(IDD, IDC_FIXED), this), IDC_FIXED);
    form->addRow(m_dhcp);
    form->addRow(m_fixed);
    for (int i = 0; i < 5; ++i) {
        m_address[i] = withId(new QLineEdit(this), kAddressIds[i]);
        m_address[i]->setMaxLength(15);
        form->addRow(label(kAddressLabels[i]), m_address[i]);
    }
    m_port = new CUnitSpinEdit(IDC_PORT, IDC_PORT_SPIN, 1, this);
    // The spin box keeps to the shared limits, but shownValues still checks the port itself before
    // a write or OK.
    m_port->setRange(kDevicePortMin, kDevicePortMax);
    m_port->setValue(kDevicePortDefault);
    form->addRow(label(IDL_WAN_PORT), m_port);

    m_result = resultLabel(this, IDC_RESULT);

    auto* buttons = new QHBoxLayout;
    auto* read = withId(new QPushButton(dlgText(IDD, IDC_READ), this), IDC_READ);
    auto* write = withId(new QPushButton(dlgText(IDD, IDC_WRITE), this), IDC_WRITE);
    auto* ok = withId(new QPushButton(dlgText(IDD, 1), this), 1);
    auto* cancel = withId(new QPushButton(dlgText(IDD, 2), this), 2);
    for (QPushButton* b : {read, write, ok, cancel}) {
        // No button becomes the default on focus, so Enter does not press Read or Write just
        // because it has the focus.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    // Index 2 puts the stretch after Read and Write, which pushes OK and Cancel to the right.
    buttons->insertStretch(2, 1);
    connect(read, &QPushButton::clicked, this, &CSettingWan::OnBnClickedRead);
    connect(write, &QPushButton::clicked, this, &CSettingWan::OnBnClickedWrite);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_dhcp, &QRadioButton::clicked, this, &CSettingWan::enableAddresses);
    connect(m_fixed, &QRadioButton::clicked, this, &CSettingWan::enableAddresses);
    // A focus-in on the mask edit reaches eventFilter, which rewrites the mask from the IP.
    m_address[1]->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(group);
    layout->addWidget(m_result);
    layout->addLayout(buttons);
    setMinimumWidth(380);

    m_local->setText(LocalIpv4Address());
    // Without a screen the whole dialog is disabled, and Read, Write and OK do nothing with a
    // block.
    if (m_screen) {
        m_values = WanStartValues(m_screen->Global);
        LoadFromScreen();
    }
    else
        setEnabled(false);
}

// Shows the block the dialog holds.
void CSettingWan::LoadFromScreen()
{
    // Shows m_values rather than screen->Global, so after a read the edits show the controller's
    // values, not the screen's.
    const WanValues v = WanValuesFromScreen(m_values);
    (v.dhcp ? m_dhcp : m_fixed)->setChecked(true);
    for (int i = 0; i < 5; ++i)
        m_address[i]->setText(v.address[i]);
    m_port->setValue(v.port);
    enableAddresses();
}

void CSettingWan::enableAddresses()
{
    // The addresses can be edited only in fixed mode; in automatic mode they stay visible but
    // disabled.
    for (QLineEdit* e : m_address)
        e->setEnabled(m_fixed->isChecked());
}

bool CSettingWan::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_address[1] && e->type() == QEvent::FocusIn)
        SuggestMask();
    // The base filter still runs, so the focus event is not swallowed.
    return QDialog::eventFilter(watched, e);
}

void CSettingWan::SuggestMask()
{
    m_address[1]->setText(dialogs::SuggestMask(m_address[0]->text(), m_address[1]->text()));
}

QString CSettingWan::resultText() const
{
    return m_result->text();
}

void CSettingWan::OnBnClickedRead()
{
    if (!m_screen)
        return;
    // The read goes into a copy so a failed or cancelled read leaves m_values and m_known as they
    // were.
    tagGlobalInfo read = m_values;
    if (!readIntoValues(m_core, this, m_frame.data(), m_result, CCore::GetOwnLink(m_screen), &CCore::RetrieveIpInfo,
                        read))
        return;
    m_values = read;
    m_known = true;
    LoadFromScreen();
}

QString CSettingWan::valueList(const tagGlobalInfo& g) const
{
    const auto row = [](unsigned label, const QString& value) { return dlgText(IDD, label) + u' ' + value; };
    // In automatic mode the list holds only the mode line and the port.
    QStringList rows{dlgText(IDD, g.DhcpFlag ? IDC_DHCP : IDC_FIXED)};
    if (!g.DhcpFlag) {
        const std::uint32_t addresses[5] = {g.IpAddr, g.SubnetMask, g.Gateway, g.Address4, g.NetWord};
        for (int i = 0; i < 5; ++i)
            rows << row(kAddressLabels[i], FormatIpv4(addresses[i]));
    }
    rows << row(IDL_WAN_PORT, QString::number(g.DevicePort));
    return rows.join(u'\n');
}

bool CSettingWan::confirmWrite(const tagGlobalInfo& edited)
{
    const WanMove move = WanWriteMoves(m_values, edited);
    // Only a known block that the write does not move goes out without a question.
    if (m_known && move == WanMove::None)
        return true;
    QStringList parts;
    if (!m_known)
        parts << platform::langString(IDS_NEVER_READ);
    if (move == WanMove::Address) {
        // With automatic addresses the new IP is not known, so the message names the host the link
        // already uses.
        const QString to = edited.DhcpFlag ? LinkHost(edited) : FormatIpv4(edited.IpAddr);
        parts << platform::langString(IDS_MOVES).arg(to).arg(edited.DevicePort);
    } else if (move == WanMove::Automatic) {
        parts << platform::langString(IDS_GOES_AUTOMATIC).arg(LinkHost(edited)).arg(edited.HostPort);
    }
    parts << valueList(edited) << platform::langString(IDS_SEND_THEM);
    return controls::MessageBox::question(this, windowTitle(), parts.join(QStringLiteral("\n\n")),
                                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

bool CSettingWan::shownValues(tagGlobalInfo& edited)
{
    WanValues v;
    v.dhcp = m_dhcp->isChecked();
    for (int i = 0; i < 5; ++i)
        v.address[i] = m_address[i]->text();
    v.port = m_port->value();
    int bad = 0;
    // Fields the dialog does not edit come from m_values, the block that was read or that the
    // dialog started from.
    edited = m_values;
    // The link as the screen holds it now: the write moves it from there.
    edited.HostKind = m_screen->Global.HostKind;
    std::memcpy(edited.Host, m_screen->Global.Host, sizeof edited.Host);
    edited.HostPort = m_screen->Global.HostPort;
    // If a fixed address fails to parse, for example a gateway of "1.2.3", bad is 2 and the
    // gateway edit is focused and selected.
    if (!StoreWanValues(v, edited, &bad)) {
        // A text that is not an address would reach the controller as 255.255.255.255.
        controls::MessageBox::warning(this, windowTitle(),
                                      platform::langString(IDS_NOT_AN_ADDRESS).arg(v.address[bad]));
        m_address[bad]->setFocus();
        m_address[bad]->selectAll();
        return false;
    }
    // The port as typed: one outside the limits is refused, not moved into them.
    if (!kDevicePortRange.holds(v.port) || !AddressSourceAllowed(edited.DhcpFlag)) {
        // The port is checked first, so when both are out of range the message names the port and
        // its range.
        const bool port = !kDevicePortRange.holds(v.port);
        const ValueRange& range = port ? kDevicePortRange : kAddressSourceRange;
        controls::MessageBox::warning(
            this, windowTitle(),
            platform::langString(IDS_OUT_OF_RANGE)
                .arg(fieldName(IDD, port ? int(IDL_WAN_PORT) : int(IDC_DHCP)))
                .arg(port ? v.port : int(edited.DhcpFlag))
                .arg(range.least)
                .arg(range.most));
        return false;
    }
    return true;
}

void CSettingWan::accept()
{
    tagGlobalInfo edited;
    // Without a screen, OK only closes the dialog.
    if (m_screen) {
        if (!shownValues(edited))
            return;
        // When nothing was read there are no known values to compare against, so keepOnScreen says
        // the kept values were not sent if they change the screen.
        keepOnScreen(m_core, this, m_screen, edited, m_known ? &m_values : nullptr, &CopyWanFields);
    }
    QDialog::accept();
}

void CSettingWan::OnBnClickedWrite()
{
    if (!m_screen)
        return;
    m_result->clear();
    tagGlobalInfo edited;
    // A refused field or a No answer stops the write before anything is sent.
    if (!shownValues(edited) || !confirmWrite(edited))
        return;
    // The network block is not answered: one that went out was only sent.
    if (!writeToController(
            m_core, this, m_result,
            [block = edited, link = CCore::GetOwnLink(m_screen)](ControllerLink& c) { return c.SendIpInfo(block, link); },
            WriteReply::None, IDS_SENT))
        return;   // not sent: the screen stays as it was
    // This must run before m_values is replaced, since it compares the edited block with the one
    // the controller held.
    const bool moved = ApplyWanReconnect(m_values, edited);
    m_values = edited;
    m_known = true;
    spine::writeScreenBlock(m_core, m_screen, [&] { CopyWanFields(edited, m_screen->Global); });
    // Only a write that moved the address or the port asks the main frame to reconnect the screen.
    if (moved)
        spine::ScreenReconnect::send(m_frame.data(), m_screen);
}

} // namespace dialogs
