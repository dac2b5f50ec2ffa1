/*
 * Shows the open screens twice, as ticked targets and as a one-choice source list, and sends
 * programs to the ticked ones through RunBulkSend. A group picked from the combo box ticks that
 * group's members as read from the ini file, and the group editor refreshes the combo box when it
 * is accepted. Each screen's transfer goes through the injected runner, and the combined result
 * becomes a status-line signal plus warnings. The dialog stays open after a send, so sends can be
 * repeated with other ticks or modes.
 */
#include "app/dialogs/groups/SettingBulkProgram.h"

#include "app/controls/MessageBox.h"
#include "app/dialogs/device/DlgUtil.h"
#include "app/dialogs/groups/AddGroupDlg.h"
#include "app/dialogs/groups/ScreenList.h"
#include "app/dialogs/task/TaskDlg.h"
#include "app/dialogs/task/TaskProgress.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace dialogs {

CSettingBulkProgram::CSettingBulkProgram(CCore& core, QWidget* parent, QString iniPath, TaskRunner runner)
    : QDialog(parent), m_core(core), m_iniPath(std::move(iniPath)), m_runner(std::move(runner))
{
    withId(this, IDD);
    setWindowTitle(dlgText(IDD, 0));
    m_list = OpenScreens(core);

    m_targets = withId(new QTreeWidget(this), IDC_TARGETS);
    FillScreenList(m_targets, m_list, true);
    // All targets start ticked to match the All box, which is checked below.
    SetAllTicked(m_targets, true);
    m_sources = withId(new QTreeWidget(this), IDC_SOURCES);
    FillScreenList(m_sources, m_list, false);
    // The source list is only used by the second mode, and OnMode turns it on.
    m_sources->setEnabled(false);
    m_sourceButtons = new QButtonGroup(this);
    for (int row = 0; row < m_list.size(); ++row) {
        auto* radio = withId(new QRadioButton(m_sources), IDC_FIRST_SOURCE + row);
        // The button id is the row, so checkedId() indexes m_list directly; it is -1 while no
        // source is picked.
        m_sourceButtons->addButton(radio, row);
        m_sources->setItemWidget(m_sources->topLevelItem(row), 0, radio);
    }

    m_all = withId(new QCheckBox(dlgText(IDD, IDC_ALL), this), IDC_ALL);
    m_all->setChecked(true);
    m_mode0 = withId(new QRadioButton(dlgText(IDD, IDC_MODE0), this), IDC_MODE0);
    m_mode1 = withId(new QRadioButton(dlgText(IDD, IDC_MODE1), this), IDC_MODE1);
    m_mode0->setChecked(true);
    m_group = withId(new QComboBox(this), IDC_GROUP);
    m_group->setMinimumContentsLength(12);
    auto* groupLabel = withId(new QLabel(dlgText(IDD, IDC_GROUP_LABEL), this), IDC_GROUP_LABEL);
    groupLabel->setBuddy(m_group);
    auto* sourceLabel = withId(new QLabel(dlgText(IDD, IDC_SOURCE_LABEL), this), IDC_SOURCE_LABEL);
    auto* groups = withId(new QPushButton(dlgText(IDD, IDC_GROUPS), this), IDC_GROUPS);
    auto* send = withId(new QPushButton(dlgText(IDD, IDC_SEND), this), IDC_SEND);
    auto* close = withId(new QPushButton(dlgText(IDD, IDC_CLOSE), this), IDC_CLOSE);
    groups->setAutoDefault(false);
    send->setDefault(true);

    auto* top = new QHBoxLayout;
    top->addWidget(m_all);
    top->addStretch(1);
    top->addWidget(groupLabel);
    top->addWidget(m_group);
    top->addWidget(groups);
    auto* modes = new QHBoxLayout;
    modes->addWidget(m_mode0);
    modes->addWidget(m_mode1);
    modes->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(send);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_targets, 1);
    layout->addLayout(modes);
    layout->addWidget(sourceLabel);
    layout->addWidget(m_sources, 1);
    layout->addLayout(buttons);
    setMinimumSize(640, 420);
    resize(760, 480);

    connect(m_all, &QCheckBox::clicked, this, &CSettingBulkProgram::OnTickAll);
    connect(m_mode0, &QRadioButton::clicked, this, [this] { OnMode(0); });
    connect(m_mode1, &QRadioButton::clicked, this, [this] { OnMode(1); });
    connect(m_group, &QComboBox::activated, this, &CSettingBulkProgram::OnGroupChosen);
    connect(groups, &QPushButton::clicked, this, &CSettingBulkProgram::OnGroups);
    connect(send, &QPushButton::clicked, this, &CSettingBulkProgram::OnSend);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // This must run after m_group exists, since it refills the combo box from the ini file.
    reloadGroups();
}

void CSettingBulkProgram::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // Both trees size their columns again after every resize.
    SizeScreenColumns(m_targets);
    SizeScreenColumns(m_sources);
}

void CSettingBulkProgram::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The file problem is only reported once, not on every re-show.
    if (m_problemTold)
        return;
    m_problemTold = true;
    // Once the window is up: a file that cannot be used is named, and the
    // window works on without groups.
    QTimer::singleShot(0, this, [this] {
        const QString problem = GroupInfoFile(m_iniPath).problem();
        if (!problem.isEmpty())
            controls::MessageBox::warning(this, platform::langString(63015), problem);
    });
}

void CSettingBulkProgram::reloadGroups()
{
    m_group->clear();
    for (const GroupInfoFile::Group& g : GroupInfoFile(m_iniPath).groups())
        m_group->addItem(g.name, g.section);
    // No group shows as chosen, so picking any group, even the first, fires activated.
    m_group->setCurrentIndex(-1);
}

void CSettingBulkProgram::OnTickAll() { SetAllTicked(m_targets, m_all->isChecked()); }

void CSettingBulkProgram::OnMode(int mode)
{
    m_targets->setEnabled(true);
    // Targets stay usable in both modes; only mode 1 also takes a source screen.
    m_sources->setEnabled(mode == 1);
}

void CSettingBulkProgram::OnGroupChosen()
{
    // Each item's data is its ini section. Data that is missing or not a number converts to 0 and
    // is ignored here.
    const int section = m_group->currentData().toInt();
    if (section < 1)
        return;
    // Members are given the screen count, so rows beyond the open screens are not ticked.
    SetTickedRows(m_targets, GroupInfoFile(m_iniPath).members(section, int(m_list.size())));
    // With 5 open screens, 3 ticked rows clear All, and 5 ticked rows check it.
    m_all->setChecked(TickedRows(m_targets).size() == m_list.size());
}

void CSettingBulkProgram::OnGroups()
{
    CAddGroupDlg dlg(m_core, this, m_iniPath);
    // Only an accepted group dialog refills the list, which also clears the current choice.
    if (dlg.exec() == QDialog::Accepted)
        reloadGroups();
}

void CSettingBulkProgram::OnSend()
{
    // The operator sent from this window: its messages carry its title.
    const QString caption = windowTitle();
    const int mode = m_mode1->isChecked() ? 1 : 0;
    const BulkResult r = RunBulkSend(m_core, m_list, TickedRows(m_targets), mode, m_sourceButtons->checkedId(),
                                     [this](const spine::TaskRequest& send) {
                                         // Without a runner, every screen's send reports NotRun.
                                         return m_runner ? m_runner(this, send) : BulkOutcome::NotRun;
                                     });
    // The program is ending: nothing more is shown.
    if (r.ending)
        return;
    // The signal is only emitted when there is a non-empty status line.
    if (const QString line = BulkStatusLine(r); !line.isEmpty())
        emit sendEnded(line);
    // Each screen's task dialog showed its own end; a screen not sent is
    // named again here, so none is lost among the others.
    const auto tellNotSent = [&] {
        if (!r.failed.isEmpty() || !r.cancelled.isEmpty())
            controls::MessageBox::warning(this, caption, BulkSummary(r));
    };
    // A missing source stops here; the not-sent summary is not shown.
    if (r.noSource) {
        controls::MessageBox::warning(this, caption, platform::langString(63019));
        return;
    }
    if (r.mismatch) {
        // QList::value gives null for an id outside the list, such as -1.
        const tagItemData* source = m_list.value(m_sourceButtons->checkedId());
        controls::MessageBox::warning(this, caption, ScreenName(source) + platform::langString(63020));
        tellNotSent();
        return;
    }
    // Nothing reached any screen; failed or cancelled screens are still listed below.
    if (!r.sent)
        controls::MessageBox::warning(this, caption, platform::langString(63021));
    tellNotSent();
}

} // namespace dialogs
