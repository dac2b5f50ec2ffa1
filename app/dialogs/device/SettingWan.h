#pragma once
// The controller network settings dialog of one screen: automatic or fixed
// addresses and the controller's port, read from and written to the
// controller. The dialog holds what it reads and edits as a value: the
// screen takes it when the controller was sent it, or on OK (which says
// when the controller does not have it); Cancel drops the rest and has
// nothing to undo. A write of values never read from the controller, or
// one that moves it, asks first; a fixed address that is not a dotted IPv4
// address refuses the write.
#include "core/api/Nodes.h"

#include <QDialog>
#include <QPointer>

class CCore;
struct tagItemData;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace dialogs {

class CUnitSpinEdit;

class CSettingWan : public QDialog {
    Q_OBJECT
public:
    enum {
        IDD = 6277,
        IDC_LOCAL_IP = 6276, IDC_DHCP = 6278, IDC_FIXED = 6279,
        IDC_IP = 6274, IDC_MASK = 6282, IDC_GATEWAY = 6285, IDC_ADDRESS4 = 6286, IDC_ADDRESS5 = 6287,
        IDC_PORT = 6275, IDC_PORT_SPIN = 6190, IDC_RESULT = 6309, IDC_READ = 6288, IDC_WRITE = 6289,
    };
    enum : unsigned { IDS_READ_DONE = 48276, IDS_READ_FAILED = 48277, IDS_WRITE_DONE = 48278,
                      IDS_WRITE_FAILED = 48279, IDS_NOT_AN_ADDRESS = 63150, IDS_NEVER_READ = 63320,
                      IDS_MOVES = 63321, IDS_GOES_AUTOMATIC = 63322, IDS_SEND_THEM = 63323, IDS_SENT = 63324,
                      IDS_OUT_OF_RANGE = 63325 };

    CSettingWan(CCore& core, tagItemData* screen, QWidget* parent = nullptr);
    void setMainFrame(QObject* frame) { m_frame = frame; }

    void LoadFromScreen();
    void SuggestMask();
    void OnBnClickedRead();
    void OnBnClickedWrite();
    QString resultText() const;
    // The block the dialog holds: the controller's values once read.
    const tagGlobalInfo& values() const { return m_values; }
    // Keeps what the dialog shows on the screen (see keepOnScreen).
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void enableAddresses();
    // Asks before sending values never read or that move the controller.
    bool confirmWrite(const tagGlobalInfo& edited);
    // The block with what the dialog shows; false, said, when a field is refused.
    bool shownValues(tagGlobalInfo& edited);
    QString valueList(const tagGlobalInfo& g) const;

    CCore& m_core;
    tagItemData* m_screen;
    QPointer<QObject> m_frame;
    tagGlobalInfo m_values{};
    bool m_known = false;   // m_values holds what the controller holds
    QLineEdit* m_local;
    QRadioButton* m_dhcp;
    QRadioButton* m_fixed;
    QLineEdit* m_address[5];
    CUnitSpinEdit* m_port;
    QLabel* m_result;
};

} // namespace dialogs
