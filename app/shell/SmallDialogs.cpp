/*
 * Builds the shell's small modal dialogs in code and takes their titles and control texts from the
 * language pack by template id and control id. Every control gets a numeric id, and applyTexts
 * later walks the children by that id, so texts can be set again after a language change. The quit
 * question ends with a result code chosen by the button pressed. The two test dialogs share a base
 * that lays out radio groups and number edits, reads the shared settings on opening and writes
 * them back only when every number passes its range check.
 */
#include "app/shell/SmallDialogs.h"

#include "app/controls/ControlMessages.h"
#include "app/controls/MessageBox.h"
#include "app/shell/ShellLang.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <climits>

namespace shell {

namespace {

constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdMessage = 65535;   // the template's static text
constexpr unsigned kStringNotInteger = 61712;
constexpr unsigned kStringOutOfRange = 63300;

void tagControl(QWidget* w, int id)
{
    // The id is stored twice: once as the control id that applyTexts reads, and once as the object
    // name.
    controls::setControlId(w, id);
    w->setObjectName(QString::number(id));
}

// Texts of one template onto its controls; buttons without a text keep Qt's own.
void applyTexts(QWidget* dialog, int templateId)
{
    dialog->setWindowTitle(packDialogText(templateId, 0));
    // Children with no id (layouts' helpers, untagged widgets) come back as 0 or less and are
    // skipped.
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        const int id = controls::controlId(w);
        if (id <= 0)
            continue;
        const QString text = packDialogText(templateId, id);
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            // An empty text clears a radio button or group label but leaves a push button alone,
            // so the button box's OK and Cancel keep Qt's captions when the pack has none.
            if (!text.isEmpty() || !qobject_cast<QPushButton*>(w))
                b->setText(text);
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            l->setText(text);
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            g->setTitle(text);
        }
    }
}

} // namespace

// ---- quit question ----

CQuerySaveDlg::CQuerySaveDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(IDD));
    auto* layout = new QVBoxLayout(this);
    auto* message = new QLabel(this);
    message->setWordWrap(true);
    tagControl(message, kIdMessage);
    layout->addWidget(message);
    auto* row = new QHBoxLayout;
    row->addStretch();
    // Seven buttons are created, one for each id from IDC_FIRST to IDC_LAST inclusive.
    for (int id = IDC_FIRST; id <= IDC_LAST; ++id) {
        auto* b = new QPushButton(this);
        tagControl(b, id);
        // With auto-default off, pressing Enter triggers only the Quit button, whichever button
        // has the focus.
        b->setAutoDefault(false);
        if (id == IDC_QUIT)
            b->setDefault(true);
        // The button's id is captured by value, so each lambda maps its own button through
        // ResultForButton.
        connect(b, &QPushButton::clicked, this, [this, id] { done(ResultForButton(id)); });
        row->addWidget(b);
        // The template's seven commands stay, but the operator is shown one
        // way to quit and one way back; the others end it as Cancel does.
        if (id != IDC_QUIT && id != IDC_CANCEL)
            b->hide();
    }
    layout->addLayout(row);
    // A fixed-size constraint makes the dialog take its layout's size, which shrinks to fit the
    // two visible buttons.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    retranslate();
}

void CQuerySaveDlg::retranslate()
{
    applyTexts(this, IDD);
}

int CQuerySaveDlg::ResultForButton(int controlId)
{
    // Any other id in the button range, including IDC_CANCEL, gives RESULT_OTHER. Only ids outside
    // the range give RESULT_CANCEL, and so does reject() when Escape is pressed or the window is
    // closed.
    if (controlId == IDC_QUIT)
        return RESULT_QUIT;
    if (controlId >= IDC_FIRST && controlId <= IDC_LAST)
        return RESULT_OTHER;
    return RESULT_CANCEL;
}

void CQuerySaveDlg::reject()
{
    done(RESULT_CANCEL);
}

// ---- test dialogs ----

TestScanValues& TestScanSettings()
{
    // A function-local static gives one instance, made on first use. load reads it and store
    // writes it, so each opening shows the values last confirmed with OK.
    static TestScanValues v;
    return v;
}

TestGridValues& TestGridSettings()
{
    static TestGridValues v;
    return v;
}

CTestDialogBase::CTestDialogBase(int templateId, QWidget* parent) : QDialog(parent), m_templateId(templateId)
{
    setObjectName(QString::number(templateId));
    m_body = new QVBoxLayout(this);
}

QButtonGroup* CTestDialogBase::addRadioGroup(int firstId, int count, int labelId)
{
    auto* box = new QGroupBox(this);
    tagControl(box, labelId);
    auto* col = new QVBoxLayout(box);
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < count; ++i) {
        auto* r = new QRadioButton(box);
        tagControl(r, firstId + i);
        // Group ids run from 0 to count-1, so checkedId() matches the stored index directly. With
        // no button checked it returns -1, and that is what store would save.
        group->addButton(r, i);
        col->addWidget(r);
    }
    m_body->addWidget(box);
    return group;
}

QLineEdit* CTestDialogBase::addNumberEdit(int id, int labelId, ValueRange range)
{
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(this);
    tagControl(label, labelId);
    auto* edit = new QLineEdit(this);
    tagControl(edit, id);
    // The validator only limits what can be typed to integers. It still allows an empty field or a
    // lone sign, so accept checks the conversion itself.
    edit->setValidator(new QIntValidator(INT_MIN, INT_MAX, edit));
    label->setBuddy(edit);
    m_numbers.emplace_back(edit, range);
    row->addWidget(label);
    row->addWidget(edit, 1);
    m_body->addLayout(row);
    return edit;
}

// Subclass constructors call this after adding their controls, because retranslate needs the
// tagged children. At that point load, which is virtual, also runs the subclass's version.
void CTestDialogBase::finishLayout()
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    tagControl(buttons->button(QDialogButtonBox::Ok), kIdOk);
    tagControl(buttons->button(QDialogButtonBox::Cancel), kIdCancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_body->addWidget(buttons);
    m_body->setSizeConstraint(QLayout::SetFixedSize);
    retranslate();
    load();
}

void CTestDialogBase::retranslate()
{
    applyTexts(this, m_templateId);
}

void CTestDialogBase::setChecked(QButtonGroup* group, int index)
{
    if (QAbstractButton* b = group->button(index))
        b->setChecked(true);
}

void CTestDialogBase::accept()
{
    // A number that does not convert, or one the pattern cannot be sent
    // with, keeps the dialog open: nothing out of its range is stored or sent.
    for (const auto& [e, range] : m_numbers) {
        bool ok = false;
        // The text is parsed as a 64-bit value, so a large number still converts and is judged by
        // range.holds instead of being reported as not an integer.
        const qlonglong value = e->text().trimmed().toLongLong(&ok);
        QString text;
        if (!ok) {
            text = packString(kStringNotInteger);
            // When the language pack has no such string, the built-in English text is used.
            if (text.isEmpty())
                text = QStringLiteral("Please enter an integer.");
        } else if (!range.holds(value)) {
            text = packString(kStringOutOfRange);
            if (text.isEmpty())
                text = QStringLiteral("Enter a whole number from %1 to %2.");
            // For example, a range of 1 to 255 fills %1 and %2 to give "from 1 to 255".
            text = text.arg(range.least).arg(range.most);
        }
        if (!text.isEmpty()) {
            controls::MessageBox::notice(this, text, QMessageBox::Warning);
            // Only the first edit that fails is reported. It gets the focus with its text
            // selected, and store is not reached.
            e->setFocus();
            e->selectAll();
            return;
        }
    }
    store();
    QDialog::accept();
}

CTestScan::CTestScan(QWidget* parent) : CTestDialogBase(IDD, parent)
{
    m_colour = addRadioGroup(IDC_COLOUR, 4, 6256);
    m_direction = addRadioGroup(IDC_DIRECTION, 4, 6257);
    m_speed = addNumberEdit(IDC_SPEED, 6254, kEntrySpeedRange);
    finishLayout();
}

void CTestScan::load()
{
    const TestScanValues& v = TestScanSettings();
    setChecked(m_colour, v.colour);
    setChecked(m_direction, v.direction);
    m_speed->setText(QString::number(v.speed));
}

void CTestScan::store()
{
    TestScanValues& v = TestScanSettings();
    v.colour = m_colour->checkedId();
    v.direction = m_direction->checkedId();
    // The trimmed text passed the check in accept, so toInt here gets the same value.
    v.speed = m_speed->text().trimmed().toInt();
}

CTestGrid::CTestGrid(QWidget* parent) : CTestDialogBase(IDD, parent)
{
    m_colour = addRadioGroup(IDC_COLOUR, 3, 6256);
    m_stay = addNumberEdit(IDC_STAY, 6258, kStayTimeRange);
    finishLayout();
}

void CTestGrid::load()
{
    const TestGridValues& v = TestGridSettings();
    setChecked(m_colour, v.colour);
    m_stay->setText(QString::number(v.stay));
}

void CTestGrid::store()
{
    TestGridValues& v = TestGridSettings();
    v.colour = m_colour->checkedId();
    v.stay = m_stay->text().trimmed().toInt();
}

} // namespace shell
