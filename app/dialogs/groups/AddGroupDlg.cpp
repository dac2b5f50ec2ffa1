/*
 * This dialog lists the groups of its group file beside the open screens, which have tick boxes.
 * Clicking a group fills the name field and ticks that group's members. Add, Change and Delete
 * pass the name and the ticked rows to GroupInfoFile, which reads and rewrites the whole file on
 * each call. After a call succeeds, the group list is rebuilt from the file. Any refusal becomes a
 * warning through report. The screen list is taken once, at construction, so every position read
 * or written refers to the order of the screens open then.
 */
#include "app/dialogs/groups/AddGroupDlg.h"

#include "app/controls/MessageBox.h"
#include "app/dialogs/device/DlgUtil.h"
#include "app/dialogs/groups/ScreenList.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace dialogs {

CAddGroupDlg::CAddGroupDlg(CCore& core, QWidget* parent, QString iniPath)
    : QDialog(parent), m_core(core), m_file(std::move(iniPath))
{
    withId(this, IDD);
    setWindowTitle(dlgText(IDD, 0));
    m_list = OpenScreens(core);

    m_groups = withId(new QTreeWidget(this), IDC_GROUPS);
    m_groups->setColumnCount(1);
    m_groups->setHeaderLabels({platform::langString(63013)});
    m_groups->setRootIsDecorated(false);
    m_groups->setAllColumnsShowFocus(true);
    m_groups->setMaximumWidth(200);
    // Sections start at 1, so passing 0 fills the list with no group made current.
    reloadGroups(0);

    m_screens = withId(new QTreeWidget(this), IDC_SCREENS);
    FillScreenList(m_screens, m_list, true);

    m_name = withId(new QLineEdit(this), IDC_NAME);
    auto* nameLabel = withId(new QLabel(dlgText(IDD, IDC_NAME_LABEL), this), IDC_NAME_LABEL);
    nameLabel->setBuddy(m_name);

    auto* add = withId(new QPushButton(dlgText(IDD, IDC_ADD), this), IDC_ADD);
    auto* change = withId(new QPushButton(dlgText(IDD, IDC_CHANGE), this), IDC_CHANGE);
    auto* del = withId(new QPushButton(dlgText(IDD, IDC_DELETE), this), IDC_DELETE);
    auto* close = withId(new QPushButton(dlgText(IDD, IDC_CLOSE), this), IDC_CLOSE);
    // Add, Change and Delete do not become the default button when they take focus, so Enter does
    // not press them.
    add->setAutoDefault(false);
    change->setAutoDefault(false);
    del->setAutoDefault(false);

    auto* lists = new QHBoxLayout;
    lists->addWidget(m_groups, 1);
    lists->addWidget(m_screens, 3);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(m_name, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(change);
    buttons->addWidget(del);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(nameRow);
    layout->addLayout(buttons);
    setMinimumSize(600, 320);
    resize(720, 360);

    connect(m_groups, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { OnGroupClicked(item); });
    // A group reached with the arrow keys shows its name and members too.
    connect(m_groups, &QTreeWidget::itemSelectionChanged, this,
            [this] { OnGroupClicked(m_groups->selectedItems().value(0)); });
    connect(add, &QPushButton::clicked, this, &CAddGroupDlg::OnAdd);
    connect(change, &QPushButton::clicked, this, &CAddGroupDlg::OnChange);
    connect(del, &QPushButton::clicked, this, &CAddGroupDlg::OnDelete);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void CAddGroupDlg::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The file's problem is told on the first show only; showing the dialog again says nothing
    // more.
    if (m_problemTold)
        return;
    m_problemTold = true;
    // Once the window is up: a damaged file is named, and the groups that
    // can be used stay listed.
    QTimer::singleShot(0, this, [this] {
        if (const QString problem = m_file.problem(); !problem.isEmpty())
            controls::MessageBox::warning(this, platform::langString(63015), problem);
    });
}

void CAddGroupDlg::reloadGroups(int selected)
{
    m_groups->clear();
    for (const GroupInfoFile::Group& g : m_file.groups()) {
        auto* row = new QTreeWidgetItem(m_groups, QStringList{g.name});
        row->setData(0, Qt::UserRole, g.section);
        // Only the row whose stored section equals `selected` becomes current; with 0 or a section
        // no longer listed, none does.
        if (g.section == selected)
            m_groups->setCurrentItem(row);
    }
}

int CAddGroupDlg::selectedSection() const
{
    const QTreeWidgetItem* row = m_groups->currentItem();
    // A current row that is no longer selected counts as none. Returning 0, which is never a
    // section, lets callers test for "no group".
    return row && row->isSelected() ? row->data(0, Qt::UserRole).toInt() : 0;
}

void CAddGroupDlg::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    SizeScreenColumns(m_screens);
}

QStringList CAddGroupDlg::screenNames() const
{
    QStringList out;
    // Names are taken in list order, so the name written beside a ticked position pos is the one
    // at index pos.
    for (tagItemData* s : m_list)
        out.append(ScreenName(s));
    return out;
}

void CAddGroupDlg::report(GroupInfoFile::Result r)
{
    // Every non-Ok case either sets an id or returns, so 0 never reaches the message.
    unsigned id = 0;
    switch (r) {
    case GroupInfoFile::Ok:
        return;
    case GroupInfoFile::EmptyName:
        id = 63014;
        break;
    case GroupInfoFile::NoScreen:
        id = 63016;
        break;
    case GroupInfoFile::NameTaken:
        id = 63017;
        break;
    case GroupInfoFile::NoSelection:
        id = 63018;
        break;
    case GroupInfoFile::WriteFailed:
        id = 63000;
        break;
    case GroupInfoFile::Damaged:
        // Damaged shows the file's own problem text, naming the path and the reason, instead of a
        // fixed string.
        controls::MessageBox::warning(this, platform::langString(63015), m_file.problem());
        return;
    }
    controls::MessageBox::warning(this, platform::langString(63015), platform::langString(id));
}

void CAddGroupDlg::OnGroupClicked(QTreeWidgetItem* item)
{
    if (!item)
        return;
    m_name->setText(item->text(0));
    // members keeps only positions below the current screen count, so a recorded position past the
    // open screens ticks nothing.
    SetTickedRows(m_screens, m_file.members(item->data(0, Qt::UserRole).toInt(), int(m_list.size())));
}

void CAddGroupDlg::OnAdd()
{
    const GroupInfoFile::Result r = m_file.add(m_name->text(), TickedRows(m_screens), screenNames());
    if (r != GroupInfoFile::Ok)
        return report(r);
    // The new group is the last one and is what the dialog shows.
    const QList<GroupInfoFile::Group> all = m_file.groups();
    // An added group takes section n + 1, and groups() lists sections in order. For example, with
    // groups 1 to 3, the new one is section 4 and reloadGroups(4) makes it current.
    reloadGroups(all.isEmpty() ? 0 : all.back().section);
}

void CAddGroupDlg::OnChange()
{
    const int k = selectedSection();
    // With no group selected, Change does nothing and says nothing, while Delete warns.
    if (k == 0)
        return;
    const GroupInfoFile::Result r = m_file.change(k, m_name->text(), TickedRows(m_screens), screenNames());
    if (r != GroupInfoFile::Ok)
        return report(r);
    // A change keeps the group's section, so the same row is made current again.
    reloadGroups(k);
}

void CAddGroupDlg::OnDelete()
{
    const int k = selectedSection();
    if (k == 0)
        return report(GroupInfoFile::NoSelection);
    // The current row exists here because selectedSection returned a nonzero section only from it.
    const QString name = m_groups->currentItem()->text(0);
    if (controls::MessageBox::question(this, platform::langString(63015), platform::langString(63024).arg(name),
                                       QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // remove moves every later group down one section. Rows still holding the old numbers must
    // therefore be rebuilt before any section from them is used again.
    const GroupInfoFile::Result r = m_file.remove(k);
    if (r != GroupInfoFile::Ok)
        return report(r);
    // No group is chosen now: the list, the name and the ticks say so alike.
    reloadGroups(0);
    m_name->clear();
    SetAllTicked(m_screens, false);
}

} // namespace dialogs
