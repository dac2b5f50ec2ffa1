/*
 * Builds and runs the program's main window. Menus, toolbars and the item-kind bar are made from
 * the language pack's templates, and each command id gets one shared QAction whose trigger comes
 * back to OnCommand. buildPanes nests two splitters around the screen panel, the MDI area and the
 * property pane, then creates FrameCommands, which takes every command and request the frame does
 * not handle itself. FrameServices is the port the tree, canvases, panels and commands use to
 * reach the frame, its status bar, its job runner and the thumbnail. OnCreate must build bars and
 * panes before it subscribes to the core and reopens the last session's screens, and the
 * destructor removes every holder of the port before the port goes.
 */
#include "app/shell/MainFrame.h"

#include "app/editor/KindTable.h"
#include "app/spine/Messages.h"
#include "app/spine/NodeNotice.h"
#include "app/controls/ControlMessages.h"
#include "app/controls/IconButton.h"
#include "app/controls/MessageBox.h"
#include "app/controls/StaticSplitter.h"
#include "app/shell/AppHelpers.h"
#include "app/shell/MainApp.h"
#include "app/editor/ChildFrame.h"
#include "app/editor/FramePort.h"
#include "app/editor/Editor.h"
#include "app/editor/ScreenLed.h"
#include "app/panels/PanelProperty.h"
#include "app/panels/PropertyPages.h"
#include "app/panels/PropertyProgList.h"
#include "app/panels/PropertySection.h"
#include "app/shell/EditorPanel.h"
#include "app/shell/FrameDialogs.h"
#include "app/shell/FrameJobs.h"
#include "app/shell/FrameStatus.h"
#include "app/shell/StatusTexts.h"
#include "app/shell/Thumbnail.h"
#include "app/shell/UiHelpers.h"
#include "app/tooltips/HtmlToolTip.h"
#include "core/api/Core.h"
#include "core/api/Nodes.h"
#include "platform/LangPack.h"
#include "platform/Languages.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTextEdit>
#include <QThread>

#include <algorithm>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace shell {

namespace {

// Icon set on each screen window that OpenScreenWindow opens.
constexpr unsigned kIconScreen = 6238;

// Handed out in order to the main toolbar's command buttons; separators take none, and buttons
// past the end of the list get no icon here.
const QList<unsigned> kMainToolBarIcons = {6007, 6008, 6009, 6040, 6032, 6059, 6004, 6012, 6011, 6104, 6096};

// The Language menu's entries: automatic, then one per language.
QList<unsigned> languageCommands()
{
    // Automatic comes first, then the languages in platform order; buildMenus and
    // setUpLanguageMenu both walk this list, so both see the same ids.
    QList<unsigned> ids{platform::kLangAutomaticCommand};
    for (const platform::Language& l : platform::languages())
        ids << l.menuCommand;
    return ids;
}

// The part of a command's string a toolbar button shows: after the first line feed.
QString buttonText(unsigned id)
{
    const QString s = platform::langString(id);
    // For "Open a file\nOpen" the button shows "Open"; a string with no line feed is shown whole.
    const int nl = s.indexOf(u'\n');
    return nl < 0 ? s : s.mid(nl + 1);
}

// The first line of a command's string, used as its status tip and tooltip; a string without a
// line feed is returned whole.
QString promptText(unsigned id)
{
    return platform::langString(id).section(u'\n', 0, 0);
}

// True for widgets where Delete edits text: line, text and plain-text edits, spin boxes, and combo
// boxes only when editable. Null gives false.
bool isTextInput(const QWidget* w)
{
    if (!w)
        return false;
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w)
        || qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w))
        return true;
    if (const auto* combo = qobject_cast<const QComboBox*>(w))
        return combo->isEditable();
    return false;
}

} // namespace

// The frame's port: what the tree, the canvases, the panels and the commands
// ask of the frame, each service once.
class FrameServices : public editor::FramePort {
public:
    // Only a reference: the frame owns this object through m_port, so it never outlives the frame.
    explicit FrameServices(CMainFrame& frame) : m_frame(frame) {}

    editor::CScreenLed* FindItemWindow(tagItemData* node) override { return m_frame.FindItemWindow(node); }
    // The frame answers 1 both when it opened the window and when one was already open.
    bool OpenScreenWindow(tagItemData* screen) override { return m_frame.OpenScreenWindow(screen) == 1; }
    // Set by closeEvent while a close that ends the process is under way.
    bool processEnding() override { return m_frame.m_ending; }

    QWidget* owner() override { return &m_frame; }
    void notice(const QString& text) override { m_frame.Status().ShowTip(text); }
    void inform(const QString& text) override
    {
        controls::MessageBox::information(&m_frame, m_frame.windowTitle(), text);
    }
    void warn(const QString& text) override { controls::MessageBox::warning(&m_frame, m_frame.windowTitle(), text); }
    bool ask(const QString& caption, const QString& text) override
    {
        return controls::MessageBox::question(&m_frame, caption, text) == QMessageBox::Yes;
    }
    // Ok is the default button; only a Cancel answer counts as a refusal.
    bool confirm(const QString& caption, const QString& text) override
    {
        return controls::MessageBox::question(&m_frame, caption, text, QMessageBox::Ok | QMessageBox::Cancel,
                                              QMessageBox::Ok)
            != QMessageBox::Cancel;
    }
    void resetStatus() override { m_frame.Status().Reset(); }
    void setStatus(int pane, const QString& text) override
    {
        // A pane index the status bar does not have gives null, and the text is dropped.
        if (QLabel* label = m_frame.Status().Pane(pane))
            label->setText(text);
    }

    // The task and job calls pass straight to the frame's FrameJobs.
    int runTask(const spine::TaskRequest& request) override { return m_frame.Jobs().runTask(request); }
    spine::TaskRunOutcome runTaskFor(const spine::TaskRequest& request) override
    {
        return m_frame.Jobs().runTaskFor(request);
    }
    spine::JobOutcome runJob(spine::LinkCall call) override { return m_frame.Jobs().runJob(std::move(call)); }
    spine::JobOutcome runFileJob(std::shared_ptr<const CScreenCopy> copy, spine::FileCall call) override
    {
        return m_frame.Jobs().runFileJob(std::move(copy), std::move(call));
    }

    // Every thumbnail call goes through the QPointer: once the widget is destroyed they do
    // nothing, and this reports false.
    bool thumbnailShown() override { return m_thumbnail && m_thumbnail->isVisible(); }
    void showThumbnail(int w, int h, editor::CLed* canvas) override
    {
        if (m_thumbnail)
            m_thumbnail->showThumbnail(w, h, canvas);
    }
    void hideThumbnail() override
    {
        if (m_thumbnail)
            m_thumbnail->hide();
    }
    void resizeThumbnail(int w, int h) override
    {
        if (m_thumbnail)
            m_thumbnail->Resize(w, h);
    }
    void setThumbnailView(const QRect& leds) override
    {
        if (m_thumbnail)
            m_thumbnail->SetViewRect(leds);
    }
    QObject* thumbnailReceiver() override { return m_thumbnail.data(); }

    // Public so that buildPanes can set it and the frame's destructor can clear it before the
    // screen area is deleted.
    QPointer<CThumbnail> m_thumbnail;

private:
    CMainFrame& m_frame;
};

editor::FramePort& CMainFrame::Port()
{
    // m_port is made in the constructor, so this reference is valid for the frame's whole life.
    return *m_port;
}

QMainWindow* CreateMainFrame(CMainApp& app)
{
    // The frame stays owned here until OnCreate succeeds; on failure it is destroyed and null
    // returned, otherwise the caller takes it.
    auto frame = std::make_unique<CMainFrame>(app);
    return frame->OnCreate() ? frame.release() : nullptr;
}

// The port is made in the initialiser list, before any pane exists, because every pane buildPanes
// makes is handed *m_port.
CMainFrame::CMainFrame(CMainApp& app, std::unique_ptr<ScreenPanelPort> panel, QWidget* parent)
    : QMainWindow(parent), m_app(app), m_core(app.Core()), m_port(std::make_unique<FrameServices>(*this)),
      m_panel(std::move(panel))
{
    // Scroll bars go to the MDI area; the title is the program's name.
    setWindowTitle(GetExeBaseName());
    // A provisional size; OnCreate centres the frame on the primary screen later.
    resize(kInitialWidth, kInitialHeight);
    setWindowIcon(platform::langIcon(128));
}

CMainFrame::~CMainFrame()
{
    // First, so that no event of the teardown reaches eventFilter while members are going.
    qApp->removeEventFilter(this);
    // Stops the core's reports before m_status, which they feed, is destroyed.
    m_relay.reset();
    m_status.destroyTip();
    // The tree, the screen windows and the panels hold the port: they go
    // before it. The thumbnail goes with the screen area, so the canvases
    // lose it first.
    m_port->m_thumbnail = nullptr;
    // Deletes the splitters with the MDI area, every screen window, the tree and the property pane
    // while the port is still alive.
    delete takeCentralWidget();
    m_panel.reset();
}

// Menus come before toolbars so buttons reuse the menu's actions, and the language group comes
// after both so its actions already have their text.
bool CMainFrame::OnCreate()
{
    buildMenus();
    buildToolBars();
    buildItemKindBar();
    m_status.buildBar();
    buildPanes();
    m_status.buildTip();
    setUpLanguageMenu();

    // Reports come in batches; the Comm channel goes to the link pane's progress, every other
    // channel to file progress.
    m_relay = std::make_unique<spine::CoreSubscription>(
        m_core, this, [this](const std::vector<spine::CoreReport>& reports) {
            for (const spine::CoreReport& r : reports) {
                if (r.channel == spine::CoreChannel::Comm)
                    m_status.OnCommProgress(r.event);
                else
                    m_status.OnFileProgress(r.event);
            }
        });
    // Application-wide, so that Delete presses, quit requests and status events of any widget pass
    // through eventFilter.
    qApp->installEventFilter(this);

    // Relative paths opened while the screens load resolve against the program's folder.
    QDir::setCurrent(m_app.AppFolder());
    reopenScreens();

    // With no primary screen the frame keeps its default position.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    return true;
}

// ---- bars ----

QAction* CMainFrame::commandAction(unsigned id)
{
    // One action per id in the frame's table; menu items, toolbar buttons and the language group
    // all get the same object, so text, check state and shortcut are shared.
    if (QAction* a = m_actions.find(kFrameMenu, id))
        return a;
    auto* a = new QAction(this);
    a->setProperty("commandId", id);
    a->setStatusTip(promptText(id));
    // The id is captured, so every place that shows the action runs the same command.
    connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    m_actions.add(kFrameMenu, id, a);
    return a;
}

// Walks the template recursively: separators, popups as submenus, items with a command as actions;
// an item with none of these is skipped. A command listed twice keeps the last text and shortcut.
void CMainFrame::addMenuItems(QMenu* menu, const QList<platform::LangMenuItem>& items)
{
    for (const platform::LangMenuItem& item : items) {
        if (item.separator) {
            menu->addSeparator();
        } else if (item.isPopup()) {
            addMenuItems(menu->addMenu(item.text), item.submenu);
        } else if (item.command) {
            QAction* a = commandAction(item.command);
            a->setText(item.text);
            if (!item.shortcut.isEmpty())
                a->setShortcut(item.shortcut);
            menu->addAction(a);
        }
    }
}

void CMainFrame::buildMenus()
{
    // Cleared first, so rebuilding does not add the menus twice.
    menuBar()->clear();
    // Without a template the menu bar stays empty, but the actions below are still made.
    const std::optional<platform::LangMenu> menu = platform::langMenu(kFrameMenu);
    if (menu) {
        for (const platform::LangMenuItem& top : menu->items) {
            // Only popups are placed at the top level; a plain command there gets no menu entry.
            if (top.isPopup())
                addMenuItems(menuBar()->addMenu(top.text), top.submenu);
        }
    }
    // Every command of the frame has an action, in a menu or not.
    QList<unsigned> ids{ID_NEW_SCREEN, ID_OPEN_FILE, ID_SAVE_FILE, ID_SAVE_FILE_AS,
                        ID_EXPORT_USB, ID_EXPORT_USB2, ID_FIND_SCREEN, ID_SEARCH,
                        ID_READ_HARDWARE, ID_SEND_PROGRAMS, ID_ADJUST_TIME, ID_DISPLAY_ON,
                        ID_DISPLAY_OFF, ID_HARDWARE_SETTINGS, ID_NETWORK_SETTINGS,
                        ID_WIFI_SETTINGS, ID_SOFTWARE_SETTINGS, ID_WIZARD, ID_BULK_SEND,
                        ID_PREVIEW};
    ids << languageCommands();
    ids << QList<unsigned>{ID_TEST_SCAN, ID_TEST_GRID, ID_TEST_BLACK, ID_TEST_RED,
                           ID_TEST_GREEN, ID_TEST_YELLOW, ID_CHECK_UPDATE, ID_UPDATE,
                           ID_VIEW_TOOLBAR, ID_APP_ABOUT, ID_APP_EXIT};
    // A command the menu already named keeps that text; any other gets the button's short text, so
    // shortcut-less and hidden commands still have a label.
    for (unsigned id : ids) {
        QAction* a = commandAction(id);
        if (a->text().isEmpty())
            a->setText(buttonText(id));
    }
    // Starts checked because every bar starts visible; OnViewToolbar keeps the two in step.
    QAction* view = commandAction(ID_VIEW_TOOLBAR);
    view->setCheckable(true);
    view->setChecked(true);
}

QToolBar* CMainFrame::buildToolBar(unsigned templateId, const QList<unsigned>& icons)
{
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("toolbar%1").arg(templateId));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setIconSize(QSize(32, 31));
    // A missing template gives an empty bar that is still added.
    const std::optional<platform::LangToolBar> tb = platform::langToolBar(templateId);
    int icon = 0;
    for (unsigned id : tb ? tb->ids : QList<unsigned>{}) {
        // Id 0 marks a separator and uses up no icon from the list.
        if (id == 0) {
            bar->addSeparator();
            continue;
        }
        QAction* a = commandAction(id);
        auto* button = new QToolButton(bar);
        // The default action makes the button share trigger, enabled state and check state with
        // the menu item.
        button->setDefaultAction(a);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(32, 31));
        button->setObjectName(QString::number(id));
        controls::setControlId(button, int(id));
        // The icon goes on the shared action, so the menu entry shows it as well.
        if (icon < icons.size())
            a->setIcon(platform::langIcon(icons[icon++]));
        // The button shows the short text; the menu keeps its own.
        button->setText(buttonText(id));
        button->setToolTip(promptText(id));
        bar->addWidget(button);
        // The find button gets a drop-down with a search entry: the main part still runs find, the
        // arrow offers search, after which focus returns to the button.
        if (id == ID_FIND_SCREEN) {
            auto* drop = new QMenu(button);
            QAction* search = drop->addAction(platform::langString(57348));
            connect(search, &QAction::triggered, this, [this] {
                OnCommand(ID_SEARCH);
                if (m_findButton)
                    m_findButton->setFocus();
            });
            button->setMenu(drop);
            button->setPopupMode(QToolButton::MenuButtonPopup);
            m_findButton = button;
        }
    }
    addToolBar(Qt::TopToolBarArea, bar);
    return bar;
}

void CMainFrame::buildToolBars()
{
    // The main bar takes the icon list; the second bar gets a single icon.
    m_mainBar = buildToolBar(kMainToolBar, kMainToolBarIcons);
    m_secondBar = buildToolBar(kSecondToolBar, {6044});
}

void CMainFrame::buildItemKindBar()
{
    m_kindBar = new QToolBar(this);
    m_kindBar->setObjectName(QString::number(kItemKindBar));
    controls::setControlId(m_kindBar, int(kItemKindBar));
    m_kindBar->setMovable(false);
    m_kindBar->setWindowTitle(platform::langDialogText(kItemKindBar, 0));
    // Nine buttons, ids ID_KIND_FIRST to ID_KIND_FIRST + 8; kindByButton finds no row for the last
    // one, which takes the fixed icon.
    for (int i = 0; i < 9; ++i) {
        const unsigned id = ID_KIND_FIRST + unsigned(i);
        auto* b = new controls::CIconButton(m_kindBar);
        b->setObjectName(QString::number(id));
        controls::setControlId(b, int(id));
        const editor::KindRow* kind = editor::kindByButton(id);
        b->AssignIcons(kind ? kind->buttonIcon : 6205u);   // the last button deletes
        b->SetFlat(true);
        b->setText(buttonText(id));
        b->setToolTip(promptText(id));
        b->setStatusTip(promptText(id));
        b->setMinimumHeight(40);
        // These buttons call OnCommand directly and have no QAction, so CommandAction returns null
        // for the kind ids.
        connect(b, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
        m_kindButtons << b;
        m_kindBar->addWidget(b);
    }
    // A row of its own, so that no kind is pushed into the overflow.
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, m_kindBar);
}

void CMainFrame::buildPanes()
{
    // m_outer will hold m_inner above the property pane; m_inner holds the screen panel beside the
    // MDI area.
    m_outer = new controls::CStaticSplitterWnd(this, false);
    m_outer->setObjectName(QStringLiteral("outerSplitter"));
    m_inner = new controls::CStaticSplitterWnd(m_outer, true);
    m_inner->setObjectName(QStringLiteral("innerSplitter"));

    m_mdi = new QMdiArea(m_inner);
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Kept in a QPointer and filtered so that each resize of the viewport moves the thumbnail back
    // to its corner.
    m_mdiViewport = m_mdi->viewport();
    m_mdiViewport->installEventFilter(this);
    // Hidden until a maximised screen window no longer fits; the canvases reach it through the port.
    auto* thumbnail = new CThumbnail(m_mdi->viewport());
    m_thumbnail = thumbnail;
    // Frame and port point to the same thumbnail widget.
    m_port->m_thumbnail = thumbnail;

    // Set before the panel is made, since the panel is built with the port.
    m_port->mainFrame = this;
    // An injected panel is kept as is, and the port's item tree stays unset, so startPanelWidth
    // falls back to kPanelWidth and Delete skips the label-editor case.
    if (!m_panel) {
        auto panel = std::make_unique<CEditorScreenPanel>(m_core, m_app.Settings(), m_app.AppFolder(), *m_port, m_inner);
        m_port->itemTree = panel->Editor();
        m_panel = std::move(panel);
    }
    // The panel's notices are shown through the status bar.
    m_panel->SetNoticeCallback([this](int code, const QString& text) { m_status.OnEditorNotice(code, text); });
    QWidget* panelWidget = m_panel->widget();
    // Reparented into the inner splitter whether the panel was made here or injected.
    panelWidget->setParent(m_inner);
    panelWidget->resize(kPanelWidth, 300);

    m_property = new QWidget(m_outer);
    m_property->setObjectName(QStringLiteral("propertyPane"));
    m_property->resize(870, kPropertyHeight);
    auto* lay = new QVBoxLayout(m_property);
    lay->setContentsMargins(0, 0, 0, 0);
    auto* pane = new panels::CPanelProperty(panels::PanelContext{m_core, m_port.get()});
    lay->addWidget(panels::makePaneScroller(pane, m_property));
    m_port->propertyPane = pane;
    // The tree's "Add ..." commands and its item selections go to the items pane.
    m_port->itemListPanel = pane->windowPage()->progList();

    m_outer->SetPanes(m_inner, m_property);
    m_inner->SetPanes(panelWidget, m_mdi);
    // Marks the panes as wired; the first showEvent sees 1 and places the splitters at the real
    // size.
    m_layoutReady = 1;
    m_outer->SetFixedPane(m_property, kPropertyHeight);
    m_inner->SetFixedPane(panelWidget, kPanelWidth);
    m_outer->SetResizeFlags(controls::SplitterModel::KeepSecond);
    m_inner->SetResizeFlags(0);
    setCentralWidget(m_outer);
    panelWidget->show();
    m_property->show();

    // Made last, once the panel, port and property pane exist; until then OnCommand returns false
    // for these commands and event passes other windows' requests on.
    m_cmds = std::make_unique<FrameCommands>(m_core, *m_panel, *m_port,
                                                    ownFrameDialogs(m_core, m_app, this, m_property, m_port.get()),
                                                    m_app.AppFolder());
}

void CMainFrame::SetThumbnail(QWidget* thumbnail)
{
    // Only the frame's pointer changes here; the port keeps the thumbnail buildPanes gave it. Null
    // just clears the pointer.
    m_thumbnail = thumbnail;
    if (thumbnail) {
        thumbnail->setParent(m_mdi->viewport());
        thumbnail->show();
        PlaceThumbnail();
    }
}

void CMainFrame::PlaceThumbnail()
{
    if (!m_thumbnail || !m_mdi)
        return;
    const QRect area = m_mdi->viewport()->rect();
    // Puts the thumbnail flush in the bottom-right corner: in an 800×600 viewport, bottomRight is
    // (799,599), and a 160×120 thumbnail moves to (640,480).
    m_thumbnail->move(area.bottomRight() - QPoint(m_thumbnail->width() - 1, m_thumbnail->height() - 1));
    // Raised over the screen windows, which would otherwise cover it.
    m_thumbnail->raise();
}

void CMainFrame::setUpLanguageMenu()
{
    // Exclusive, so checking one language unchecks the rest; OnLanguage relies on this when it
    // puts the old check back.
    m_langGroup = new QActionGroup(this);
    m_langGroup->setExclusive(true);
    for (unsigned id : languageCommands()) {
        QAction* a = commandAction(id);
        const int code = platform::languageSettingOfCommand(id);
        a->setCheckable(true);
        a->setChecked(false);
        // The action's data holds the setting code, which OnLanguage compares when it rolls back.
        a->setData(code);
        m_langGroup->addAction(a);
        // If the saved setting matches no command, no language is checked.
        if (code == m_app.Settings().language)
            a->setChecked(true);
    }
}

// ---- start-up: the screens of the last session ----

void CMainFrame::reopenScreens()
{
    // The lists run in parallel, indexed by screen; savePath sets how many there are.
    const OpenScreenLists& lists = m_app.Settings().screens;
    // No saved screens: the session starts with one new screen, which the panel takes as its
    // starter.
    if (lists.savePath.isEmpty()) {
        if (tagItemData* screen = m_panel->AddNewItem(IT_SCREEN)) {
            m_panel->InsertItemTree(screen);
            m_panel->TakeStarterScreen(screen);
        }
        return;
    }
    tagItemData* last = nullptr;
    // Held while screens are added so the tree does not select each new one; released after the
    // loop.
    m_panel->HoldSelection(true);
    for (int i = 0; i < lists.savePath.size(); ++i) {
        const QString path = ResolveScreenPath(lists.savePath[i], m_app.AppFolder());
        // A file named twice gets one screen: two would each save over the other.
        if (m_panel->IsFileOpen(path))
            continue;
        const std::u16string name = GetFileTitlePart(path).toStdU16String();
        // Each screen goes after the last one that loaded, so the saved order holds; screens that
        // fail to load are not used as the anchor.
        tagItemData* screen = m_core.AddItem(IT_SCREEN, name.c_str(), nullptr, last);
        if (!screen)
            continue;
        tagGlobalInfo& g = screen->Global;
        // A shorter list leaves the core's defaults: with three paths and two baud rates, the
        // third screen keeps its default rate.
        const auto has = [](const auto& list, int i) { return i < int(list.size()); };
        if (has(lists.commMode, i))
            g.CommType = std::uint32_t(lists.commMode[i]);
        if (has(lists.serialPort, i))
            g.SerialPort = std::uint32_t(lists.serialPort[i]);
        if (has(lists.baudRate, i))
            g.BaudRate = std::uint32_t(lists.baudRate[i]);
        if (has(lists.adapter, i))
            g.AdapterIndex = std::uint32_t(lists.adapter[i]);
        if (has(lists.mac, i))
            CCore::ConvertStrToMAC(wide(lists.mac[i]), g.DstMAC);
        if (has(lists.dhcpEnable, i))
            g.DhcpFlag = lists.dhcpEnable[i];
        if (has(lists.useDomain, i))
            g.HostKind = lists.useDomain[i];
        if (has(lists.addr, i)) {
            // Cut to one byte less than Host, and Host is zeroed first, so the copy always ends in
            // a terminator.
            const QByteArray host = lists.addr[i].toLocal8Bit().left(int(sizeof g.Host) - 1);
            std::fill(std::begin(g.Host), std::end(g.Host), '\0');
            std::copy(host.begin(), host.end(), g.Host);
        }
        if (has(lists.port, i))
            g.HostPort = lists.port[i];
        if (const int rc = m_panel->LoadScreenFile(screen, path); rc != 0)
            m_panel->SetAsideScreen(screen, path, rc);   // told once the window shows
        else
            last = screen;
    }
    m_panel->HoldSelection(false);
}

// ---- screen windows ----

int CMainFrame::OpenScreenWindow(tagItemData* screen)
{
    // Only a root node (a screen) gets a window; null, non-root and failure give 0.
    if (!screen || CCore::IsRoot(screen) != 1)
        return 0;
    if (FindItemWindow(screen))
        return 1;
    auto* child = new editor::CChildFrame(m_core, m_port.get());
    // During start-up reopening the MDI area is not shown yet, so the window's first show stays
    // quiet.
    if (!m_mdi->isVisible())
        child->quietFirstShow();
    // Added before OpenScreen; deleting the child on failure also takes it out of the area.
    m_mdi->addSubWindow(child);
    if (!child->OpenScreen(screen)) {
        delete child;
        return 0;
    }
    child->setWindowTitle(QString::fromUtf16(screen->Name));
    child->setWindowIcon(platform::langIcon(kIconScreen));
    // Shown for the tree's selection, which may lie below the screen: the
    // activation that comes with showing it does not select the screen over it.
    child->clearActivationFlag();
    child->show();
    child->setActivationFlag();
    // Laid out after show, when its size is known.
    child->relayout();
    return 1;
}

editor::CScreenLed* CMainFrame::FindItemWindow(tagItemData* node)
{
    if (!node || !m_mdi)
        return nullptr;
    // Any node maps to its screen's window: a section inside a screen finds that screen's canvas.
    tagItemData* root = CCore::GetCurRoot(node);
    // One look at each window: this runs for every screen a start opens.
    for (QMdiSubWindow* w : m_mdi->subWindowList())
        if (auto* child = qobject_cast<editor::CChildFrame*>(w); child && child->canvas()
            && child->canvas()->boundItem() == root)
            return child->canvas();
    return nullptr;
}

QList<editor::CScreenLed*> CMainFrame::canvases() const
{
    // The active window first, then the others.
    QList<QMdiSubWindow*> order;
    // Null when no window is active; then the area's own order is used.
    QMdiSubWindow* active = m_mdi->activeSubWindow();
    if (active)
        order << active;
    for (QMdiSubWindow* w : m_mdi->subWindowList())
        if (w != active)
            order << w;
    QList<editor::CScreenLed*> out;
    for (QMdiSubWindow* w : order)
        if (auto* child = qobject_cast<editor::CChildFrame*>(w); child && child->canvas())
            out << child->canvas();
    return out;
}

// ---- commands ----

bool CMainFrame::OnCommand(unsigned id)
{
    // Every command may read the tree (save, send, preview, quit): typing a
    // panel still holds back goes into it first.
    spine::notices().flushPendingEdits();
    // Language commands are matched by their setting code before the switch, since their ids are
    // not fixed cases.
    if (platform::languageSettingOfCommand(id) >= 0) {
        OnLanguage(id);
        return true;
    }
    switch (id) {
    case ID_VIEW_TOOLBAR: OnViewToolbar(); return true;
    case ID_APP_ABOUT: m_app.OnAppAbout(); return true;
    case ID_APP_EXIT: close(); return true;
    // Unknown ids, or any id before the commands exist, give false.
    default: return m_cmds && m_cmds->run(id);
    }
}

void CMainFrame::OnLanguage(unsigned id)
{
    const int code = platform::languageSettingOfCommand(id);
    ShellSettings& settings = m_app.Settings();
    const int old = settings.language;
    // A non-language id or the language already set does nothing.
    if (code < 0 || code == old)
        return;
    const int user = m_app.UserLangId();
    // Both settings resolve to the same UI language (for example automatic, already showing the
    // user's language): only the setting changes, with no restart.
    if (ChooseUiLanguage(old, user) == ChooseUiLanguage(code, user)) {
        settings.language = code;
        return;
    }
    // The restart closes every screen by the quitting road: what would be
    // lost is asked about there, and a Cancel keeps the language.
    settings.language = code;
    m_app.SetRestart(true, false);
    // closeEvent resets this to 0 when the screens refuse to close.
    m_app.m_closeAccepted = 1;
    close();
    // A refusal, or a close held back by a running job that leaves the window shown, rolls back
    // the setting, the restart and the checked language.
    if (!m_app.m_closeAccepted || isVisible()) {
        settings.language = old;
        m_app.SetRestart(false, false);
        for (QAction* a : m_langGroup->actions())
            a->setChecked(a->data().toInt() == old);
    }
}

void CMainFrame::OnViewToolbar()
{
    // The main bar's state decides for all three bars, so they toggle together.
    const bool show = !m_mainBar->isVisible();
    for (QToolBar* bar : {m_mainBar, m_secondBar, m_kindBar})
        bar->setVisible(show);
    if (QAction* a = CommandAction(ID_VIEW_TOOLBAR))
        a->setChecked(show);
}

void CMainFrame::OnSettingsChanged(std::uintptr_t what)
{
    // Any other value of what is ignored.
    if (what != 8)
        return;
    for (editor::CScreenLed* canvas : canvases())
        canvas->ApplyWorkMode();
}

// ---- events ----

bool CMainFrame::event(QEvent* e)
{
    using namespace spine;
    // Consumed after writing pane 0, so tips go to the frame's prompt pane instead of
    // QMainWindow's default handling.
    if (e->type() == QEvent::StatusTip) {
        if (QLabel* prompt = m_status.Pane(0))
            prompt->setText(static_cast<QStatusTipEvent*>(e)->tip());
        return true;
    }
    // Each dispatch returns true only when the event is of its type and was handled; the first
    // match ends the chain.
    if (Command::dispatch(e, [this](CommandWord c, QObject*) { OnCommand(unsigned(c.id)); })
        || StatusIdle::dispatch(e, [this] { m_status.Reset(); })
        || SettingsChanged::dispatch(e, [this](std::uintptr_t what, std::intptr_t) { OnSettingsChanged(what); }))
        return true;
    // The other windows' requests go to the commands, once there are any.
    if (m_cmds) {
        FrameCommands& c = *m_cmds;
        if (ScreenChanged::dispatch(e, [&c](tagItemData* s) { c.screenChanged(s); })
            || SearchScreens::dispatch(e, [&c](int replace, int readHw) { c.searchScreens(replace, readHw); })
            || SendPrograms::dispatch(e, [&c](tagItemData* s, tagItemData* link) {
                   // Pending panel edits are written before sending, as OnCommand does.
                   notices().flushPendingEdits();
                   c.sendProgramsThrough(s, link);
               })
            || WizardFinish::dispatch(e, [&c](tagItemData* s, std::intptr_t flags) { c.wizardFinish(s, flags); })
            || ScreenReconnect::dispatch(e, [this, &c](tagItemData* s) {
                   // The status panes are cleared before the screen reconnects.
                   m_status.Reset();
                   c.reconnectScreen(s);
               })
            || ItemMoved::dispatch(e, [&c](tagItemData* s) { c.itemMoved(s); }))
            return true;
    }
    return QMainWindow::event(e);
}

void CMainFrame::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // Files of the last session that did not open are told over the window,
    // once it is up.
    if (!m_setAsideTold && m_panel) {
        m_setAsideTold = true;
        QTimer::singleShot(0, this, [this] {
            if (m_panel)
                m_panel->TellSetAsideFiles();
        });
    }
    // The splitters are placed once their real size is known.
    if (m_layoutReady == 1) {
        m_layoutReady = 2;
        m_inner->SetSplitterPos(startPanelWidth());
        // With an outer height of 700 and a bar width of 4 the bar goes to 700 - 192 - 4 = 504,
        // never below 0.
        m_outer->SetSplitterPos(std::max(0, m_outer->height() - kPropertyHeight - m_outer->model().barWidth));
    }
}

int CMainFrame::startPanelWidth() const
{
    // The tree's names are not cut at start: the pane takes what its widest
    // row needs, up to a third of the frame.
    auto* tree = qobject_cast<QAbstractItemView*>(m_port->itemTree.data());
    if (!tree)
        return kPanelWidth;
    const int rows = tree->sizeHintForColumn(0);
    const int chrome = 2 * tree->frameWidth() + tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
    // Rows 180, frame 1 and scroll bar 16 give 180 + 22 = 202, inside [140, 292] for a frame 876
    // wide. The max keeps the range valid: frames under 420 wide give 140.
    return std::clamp(rows + chrome, int(kPanelWidth), std::max(int(kPanelWidth), width() / 3));
}

void CMainFrame::closeEvent(QCloseEvent* e)
{
    // Edits still pending in a panel are written into the tree before the screens are asked to
    // close.
    spine::notices().flushPendingEdits();
    // Closing now would pull the screens from under the running job: keep
    // the request and act on it when the job has ended.
    if (m_jobs.running()) {
        m_jobs.deferClose(false);
        e->ignore();
        return;
    }
    // Set before CloseAllScreens, so screen windows asking processEnding during the close see it.
    m_ending = m_app.EndsAtOnce();
    // A panel answer of 0 (a screen refused, for example by a Cancel) or no panel cancels the
    // close and resets both flags.
    if (!m_panel || m_panel->CloseAllScreens() == 0) {
        m_ending = false;
        m_app.m_closeAccepted = 0;
        // The jobs are told the close was refused.
        m_jobs.closeRefused();
        e->ignore();
        return;
    }
    e->accept();
}

bool CMainFrame::deleteKeyRelayed(QObject* watched, QEvent* e)
{
    // Only Delete key presses are considered; every other event passes on.
    if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(e)->key() != Qt::Key_Delete)
        return false;
    auto* w = qobject_cast<QWidget*>(watched);
    // Only for widgets in this frame, and never while a modal dialog is open.
    if (!w || w->window() != this || QApplication::activeModalWidget())
        return false;
    // Delete in a text field edits the text; only elsewhere does it delete
    // the selected scene or section. The tree's label editor opens by itself
    // a moment after a click into the selected row: until something is typed
    // there, Delete still deletes that row's node.
    QWidget* focus = QApplication::focusWidget();
    auto* label = qobject_cast<QLineEdit*>(focus);
    auto* tree = qobject_cast<QWidget*>(m_port->itemTree.data());
    if (label && tree && !label->isModified() && tree->isAncestorOf(label))
        tree->setFocus();   // closes the label editor with the name unchanged
    else if (isTextInput(focus) || isTextInput(w))
        return false;
    // The key is consumed even without a panel.
    if (m_panel)
        m_panel->DeleteSelectedItem();
    return true;
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* e)
{
    // Compared against the stored pointer; false lets the viewport handle its own resize too.
    if (m_mdiViewport && watched == m_mdiViewport && e->type() == QEvent::Resize) {
        PlaceThumbnail();
        return false;
    }
    // A quit while a job runs is swallowed and deferred, like a close in closeEvent.
    if (e->type() == QEvent::Quit && m_jobs.running()) {
        m_jobs.deferClose(true);
        return true;
    }
    // Every other event goes to the status bar's relay, then to the Delete check, whose answer
    // decides whether the event is consumed.
    m_status.relay(watched, e);
    return deleteKeyRelayed(watched, e);
}

} // namespace shell
