#pragma once
// The controller Wi-Fi settings dialog of one screen: mode 1 joins a network
// (chosen from those this computer sees, or typed), mode 2 opens the
// controller's own. Read and write show their results in red. The dialog
// holds what it reads and edits as a value: the screen takes it when the
// controller was sent it, or on OK (which says when the controller does not
// have it); Cancel drops the rest. A write of values never read from the
// controller asks first. Without a screen the dialog closes itself.
#include "core/api/Nodes.h"

#include <QByteArray>

#include <QDialog>
#include <QPointer>
#include <memory>

class CCore;
struct tagItemData;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace dialogs {

class WifiScanner;

class CSettingWIFI : public QDialog {
    Q_OBJECT
public:
    enum {
        IDD = 6282,
        IDC_MODE_JOIN = 6305, IDC_MODE_OWN = 6306,
        IDC_NETWORK = 6311, IDC_RESCAN = 6312, IDC_JOIN_KEY = 6308,
        IDC_OWN_NAME = 6304, IDC_ENCRYPTION = 6303, IDC_SECURITY = 6310, IDC_OWN_KEY = 6307,
        IDC_RESULT = 6309, IDC_READ = 6288, IDC_WRITE = 6289,
    };
    enum : unsigned { IDS_ENCRYPTIONS = 48274, IDS_SECURITIES = 48275, IDS_READ_DONE = 48276,
                      IDS_READ_FAILED = 48277, IDS_WRITE_DONE = 48278, IDS_WRITE_FAILED = 48279,
                      IDS_NEVER_READ = 63320, IDS_SEND_THEM = 63323, IDS_SENT = 63324, IDS_OUT_OF_RANGE = 63325,
                      IDS_NO_NAME = 63471, IDS_NAME_TOO_LONG = 63472,
                      IDI_RESCAN = 6059 };

    // A null scanner asks NetworkManager on the system bus; the dialog keeps it.
    CSettingWIFI(CCore& core, tagItemData* screen, QWidget* parent = nullptr, WifiScanner* scanner = nullptr);
    ~CSettingWIFI() override;
    void setMainFrame(QObject* frame) { m_frame = frame; }

    int exec() override;

    void ScanNetworks();
    void UpdateMode();
    void UpdateSecurity();
    void OnBnClickedRead();
    void OnBnClickedWrite();
    QString resultText() const;
    // The block the dialog holds: the controller's values once read.
    const tagGlobalInfo& values() const { return m_values; }
    // Keeps what the dialog shows on the screen (see keepOnScreen).
    void accept() override;

private:
    bool joinMode() const;
    void setModeFromScreen();
    void onNetworkChosen(int index);
    // The bytes to store for a text: those it was shown from, else the text encoded.
    QByteArray bytesFor(const QString& text, const QByteArray& shownFrom) const;
    // Refuses a name the controller cannot use, saying why.
    bool nameAllowed(const QByteArray& ssid);
    // Refuses a choice outside the controller's range; asks before sending values never read.
    bool allowedToSend(const tagGlobalInfo& g);
    // Refuses, said, a mode, encryption or security out of the controller's range.
    bool choicesAllowed(const tagGlobalInfo& g);
    // The block with what the dialog shows; `shownSsid` gets the name as
    // shown, before the block's bound cuts it.
    tagGlobalInfo shownValues(QByteArray* shownSsid = nullptr) const;

    CCore& m_core;
    tagItemData* m_screen;
    QPointer<QObject> m_frame;
    tagGlobalInfo m_values{};
    bool m_known = false;   // m_values holds what the controller holds
    std::unique_ptr<WifiScanner> m_scanner;
    QRadioButton* m_join;
    QRadioButton* m_own;
    QComboBox* m_network;
    QToolButton* m_rescan;
    QLineEdit* m_joinKey;
    QLineEdit* m_ownName;
    QComboBox* m_encryption;
    QComboBox* m_security;
    QLineEdit* m_ownKey;
    QLabel* m_result;
};

} // namespace dialogs
