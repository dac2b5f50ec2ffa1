/*
 * Keeps a tree view of the core's screens, scenes and sections in step with the core. Each row
 * stores its node pointer, and m_map maps each node back to its row, so every add, delete, move
 * and rename goes to the core first and then adjusts the rows and the map together. Selection
 * changes flow out through the port to the screen windows and the property pane. Selections posted
 * by windows come back through event() and OnNodeSelect, where m_echo keeps them from being sent
 * back. A label edit is decided after its editor closes, the context menu is built from the
 * language pack's menu and routed to OnMenuCommand, and a hand-run mouse drag moves rows with
 * planDrop and the core's ModifyItemPos.
 */
#include "app/editor/Editor.h"

#include "app/spine/Messages.h"
#include "app/spine/NodeNotice.h"
#include "app/controls/MessageBox.h"
#include "app/editor/ChildFrame.h"
#include "app/editor/FramePort.h"
#include "app/editor/EditorStrings.h"
#include "app/editor/KindTable.h"
#include "app/editor/ScreenLed.h"

#include "core/api/Core.h"
#include "core/api/Nodes.h"
#include "platform/LangPack.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <algorithm>
#include <utility>

namespace editor {

namespace {

// Column 0 of each row holds its node pointer as a quintptr under kNodeRole; kDropRole is set true
// only on the row under a drag, and the delegate paints that row as selected.
constexpr int kNodeRole = Qt::UserRole;
constexpr int kDropRole = Qt::UserRole + 1;
// Set for both the active and the inactive palette groups, so the selected row keeps this blue
// when the tree loses focus.
const QColor kSelectedBack(0x31, 0x6A, 0xC5);

// Paints the selection (and the drop target) white on blue while the tree is
// enabled, and hands a finished label edit to the tree instead of the model.
class TreeDelegate : public QStyledItemDelegate {
public:
    // The tree is the QObject parent, so the delegate is deleted with it; m_tree is the same
    // pointer, kept typed for the calls below.
    explicit TreeDelegate(CEditor* tree) : QStyledItemDelegate(tree), m_tree(tree) {}

    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The drop flag becomes the selected state before the colour check below, so a drop target
        // gets the same white-on-blue as the current row.
        if (index.data(kDropRole).toBool())
            option->state |= QStyle::State_Selected;
        // A disabled tree keeps the style's own highlight colours.
        if ((option->state & QStyle::State_Selected) && m_tree->isEnabled()) {
            for (auto group : {QPalette::Active, QPalette::Inactive}) {
                option->palette.setColor(group, QPalette::Highlight, kSelectedBack);
                option->palette.setColor(group, QPalette::HighlightedText, Qt::white);
            }
        }
    }

    // A refused name comes back into the editor as it was typed.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // editorText gives the row's label, except while editAgain is running, when it gives the
        // text the operator had typed.
        if (auto* edit = qobject_cast<QLineEdit*>(editor))
            edit->setText(m_tree->editorText(m_tree->itemFromIndex(index)));
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }

    // The model is never written here: endLabelEdit writes the name to the core, and the row's
    // label follows when the constructor's handler sees a Name change.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        auto* edit = qobject_cast<QLineEdit*>(editor);
        if (!edit)
            return;
        // The persistent index follows the row if other rows are inserted or removed before the
        // timer fires, and turns invalid if the row itself is deleted.
        const QPersistentModelIndex row(index);
        const QString text = edit->text();
        // The tree decides after the editor has closed, so it may reopen it;
        // the row may be gone by then.
        QTimer::singleShot(0, m_tree, [tree = m_tree, row, text] {
            if (row.isValid())
                tree->endLabelEdit(tree->itemFromIndex(row), text);
        });
    }

protected:
    // Tab in the label editor ends the edit and leaves the tree, as Tab does
    // in the tree itself: the view's own road would select the next row and
    // open its editor, so the pane and the commands would follow another node.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* editor = qobject_cast<QWidget*>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Backtab is Shift+Tab, so both directions leave the tree the same way.
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
                // The text is committed before the editor closes, so setModelData still receives
                // it and queues endLabelEdit.
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                // A new event with the same key and modifiers is sent to the tree itself, so focus
                // moves on exactly as a Tab pressed in the tree would move it.
                QKeyEvent again(QEvent::KeyPress, key->key(), key->modifiers());
                QCoreApplication::sendEvent(m_tree, &again);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    CEditor* m_tree;
};

// Null when n is null or has no children; callers use the result as the "after" node, so a new
// child lands at the end.
tagItemData* lastChildOf(tagItemData* n)
{
    tagItemData* c = n ? n->FirstChild : nullptr;
    while (c && c->NextSibling)
        c = c->NextSibling;
    return c;
}

} // namespace

CEditor::CEditor(CCore& core, FramePort* port, QWidget* parent)
    : QTreeWidget(parent)
    , m_core(core)
    , m_port(port)
    , m_limitSource(catalogueSectionLimit())
{
    // Room for 1024 nodes up front, so filling large sessions does not rehash repeatedly.
    m_map.reserve(1024);
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Editing starts only by clicking a row that is already selected or by the platform's edit
    // key; double clicks do not open the editor.
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    // Qt's own drag is off: the mouse handlers below run the drag themselves.
    setDragEnabled(false);
    setIconSize(QSize(16, 16));
    setItemDelegate(new TreeDelegate(this));
    // Long names scroll sideways in the narrow panel instead of being cut.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // m_clock times each left press; beginDrag compares against it to refuse a drag that starts
    // too soon after the press.
    m_clock.start();
    m_hoverTimer.setSingleShot(true);
    // Single-shot and restarted by every mouse move, so it fires only after the pointer has rested
    // 800 ms during a drag.
    m_hoverTimer.setInterval(800);
    // Each tick is 40 ms; autoScrollFor's period counts ticks, so a period of 3 scrolls once every
    // 120 ms.
    m_scrollTimer.setInterval(40);
    connect(&m_hoverTimer, &QTimer::timeout, this, &CEditor::onHoverTimer);
    connect(&m_scrollTimer, &QTimer::timeout, this, &CEditor::onScrollTimer);
    // Every change of the current row, from code or the operator, goes through onCurrentChanged.
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { onCurrentChanged(current); });
    // A row follows its node's name, whoever renamed it.
    connect(&spine::notices(), &spine::NodeNotices::nodeChanged, this,
            [this](tagItemData* node, spine::NodeChanges what) {
                // Only a name change touches the row; other changes to the node leave the label as
                // it is.
                if (what & spine::NodeChange::Name)
                    UpdateItemText(node);
            });
}

CEditor::~CEditor() = default;

void CEditor::notice(int code, const QString& text)
{
    // With no handler set, notices are dropped without a trace.
    if (m_notice)
        m_notice(code, text);
}

tagItemData* CEditor::nodeOf(const QTreeWidgetItem* item) const
{
    // A row made by makeItem always carries a pointer; a null row gives a null node.
    return item ? reinterpret_cast<tagItemData*>(item->data(0, kNodeRole).value<quintptr>()) : nullptr;
}

QTreeWidgetItem* CEditor::makeItem(tagItemData* node)
{
    auto* item = new QTreeWidgetItem;
    item->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(node)));
    item->setText(0, nodeName(node));
    item->setIcon(0, platform::langIcon(treeIconOf(kindCodeOf(node))));
    // Every row is editable, but the edit triggers above decide when an editor actually opens.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    // The map is the only way from node to row; forget must take the node out again before its row
    // is deleted.
    m_map.insert(node, item);
    return item;
}

void CEditor::insertChildItem(QTreeWidgetItem* parent, QTreeWidgetItem* item, tagItemData* afterNode)
{
    // The after row is looked up through the map; a node without a row counts as no after row.
    QTreeWidgetItem* after = afterNode ? itemOf(afterNode) : nullptr;
    if (!parent) {
        // Top level: just after the after row, or at the end when there is none; for example an
        // after row at index 2 puts the new row at index 3.
        const int at = after ? indexOfTopLevelItem(after) + 1 : topLevelItemCount();
        insertTopLevelItem(at, item);
        return;
    }
    // Under a parent, only an after row with that same parent is used; otherwise, including a null
    // afterNode, the row goes to the front at index 0.
    const int at = after && after->parent() == parent ? parent->indexOfChild(after) + 1 : 0;
    parent->insertChild(at, item);
}

QString CEditor::defaultName(const tagItemData* node) const
{
    // Screen names are checked against m_screenNameTaken; scenes and sections use a
    // default-constructed NameTaken.
    return defaultNameFor(node, node && node->Level == LEVEL_ROOT ? m_screenNameTaken : NameTaken());
}

void CEditor::giveDefaultName(tagItemData* node)
{
    const QString name = defaultName(node);
    // The UTF-16 pointer belongs to `name`, which lives until ChangeItemName has returned.
    m_core.ChangeItemName(node, reinterpret_cast<const char16_t*>(name.utf16()));
}

// Takes the whole subtree's nodes out of m_map, children first, and leaves the rows alone: each
// caller deletes them itself.
void CEditor::forget(QTreeWidgetItem* item)
{
    if (!item)
        return;
    for (int i = 0; i < item->childCount(); ++i)
        forget(item->child(i));
    m_map.remove(nodeOf(item));
}

// Rebuilds the screen row's children from the core. Scenes are read while the Level is
// LEVEL_SCENE, then each scene's sections; the walk stops at the first child of another level.
void CEditor::fillSubtree(QTreeWidgetItem* screenItem, tagItemData* screen)
{
    // Deleting a child detaches it from the parent, so child 0 is taken again until none are left.
    while (screenItem->childCount() > 0) {
        QTreeWidgetItem* c = screenItem->child(0);
        forget(c);
        delete c;
    }
    for (tagItemData* scene = screen->FirstChild; scene && scene->Level == LEVEL_SCENE; scene = scene->NextSibling) {
        // An unnamed node is named first, so makeItem shows the default name.
        if (!scene->Name[0])
            giveDefaultName(scene);
        QTreeWidgetItem* sceneItem = makeItem(scene);
        screenItem->addChild(sceneItem);
        for (tagItemData* s = scene->FirstChild; s && s->Level == LEVEL_SECTION; s = s->NextSibling) {
            if (!s->Name[0])
                giveDefaultName(s);
            sceneItem->addChild(makeItem(s));
        }
    }
}

void CEditor::InsertItemTree(tagItemData* screen)
{
    // Only screens are accepted; anything else is ignored.
    if (!screen || screen->Level != LEVEL_ROOT)
        return;
    // An existing row is reused: only its label and children are rebuilt.
    QTreeWidgetItem* item = itemOf(screen);
    if (!item) {
        if (!screen->Name[0])
            giveDefaultName(screen);
        item = makeItem(screen);
        // The row takes the screen's place in the core's list, so the tree,
        // the sends and the screen windows keep one order.
        tagItemData* before = screen->PrevSibling;
        // Walks back to the nearest earlier sibling that has a row; with screens A, B (no row yet)
        // and C, C's row goes after A's.
        while (before && !itemOf(before))
            before = before->PrevSibling;
        if (before)
            insertChildItem(nullptr, item, before);
        else
            insertTopLevelItem(0, item);
    }
    item->setText(0, nodeName(screen));
    fillSubtree(item, screen);

    // A window already open learns what the screen now holds from the
    // change notice its caller sends; a screen gets its window when it is
    // first shown (selected), so a session of many screens costs what is seen.
    item->setExpanded(true);
    // A std::function lets the lambda call itself; every descendant row is expanded.
    std::function<void(QTreeWidgetItem*)> expandAll = [&](QTreeWidgetItem* i) {
        for (int k = 0; k < i->childCount(); ++k) {
            i->child(k)->setExpanded(true);
            expandAll(i->child(k));
        }
    };
    expandAll(item);
    // Top-level rows after this one are expanded too, but not their children.
    for (int k = indexOfTopLevelItem(item) + 1; k < topLevelItemCount(); ++k)
        topLevelItem(k)->setExpanded(true);
    // While held, only the last screen inserted is kept; HoldSelection(false) selects it then.
    if (m_holdSelection) {
        m_heldSelection = screen;
        return;
    }
    selectScreenRow(item, screen);
}

void CEditor::selectScreenRow(QTreeWidgetItem* item, tagItemData* screen)
{
    // setCurrentItem emits currentItemChanged only when the row changes; an already-current row
    // gets its window and the pane refreshed here instead.
    if (currentItem() != item) {
        setCurrentItem(item);
    } else {
        shownCanvas(screen);
        sendToPane(screen);
    }
}

// Returns the window already showing the node, or else opens the node's screen window and looks
// again. Null with no port, a null node, or when opening fails.
CScreenLed* CEditor::shownCanvas(tagItemData* node)
{
    if (!m_port || !node)
        return nullptr;
    if (CScreenLed* canvas = m_port->FindItemWindow(node))
        return canvas;
    tagItemData* screen = screenOf(node);
    return screen && m_port->OpenScreenWindow(screen) ? m_port->FindItemWindow(node) : nullptr;
}

void CEditor::HoldSelection(bool hold)
{
    m_holdSelection = hold;
    // The held screen is cleared in both cases: holding again forgets any screen remembered
    // earlier.
    tagItemData* held = std::exchange(m_heldSelection, nullptr);
    if (hold)
        return;
    // A screen dropped meanwhile has left the map with its row.
    if (QTreeWidgetItem* item = m_map.value(held))
        selectScreenRow(item, held);
}

tagItemData* CEditor::GetSelectedScreen() const
{
    tagItemData* node = selectedNode();
    return node ? screenOf(node) : nullptr;
}

tagItemData* CEditor::AddNewItem(int kind)
{
    tagItemData* selected = selectedNode();
    // Kinds that do not fit 16 bits are refused before the narrowing cast below.
    if (kind < 0 || kind > 0xFFFF)
        return nullptr;
    switch (LevelOfType(static_cast<std::uint16_t>(kind))) {
    case LEVEL_ROOT: {
        // With nothing selected, after is null, and insertChildItem puts the row at the end of the
        // top level.
        tagItemData* after = GetSelectedScreen();
        tagItemData* screen = m_core.AddItem(IT_SCREEN, nullptr, nullptr, after);
        if (!screen)
            return nullptr;
        giveDefaultName(screen);
        QTreeWidgetItem* item = makeItem(screen);
        insertChildItem(nullptr, item, after);
        setCurrentItem(item);
        return screen;
    }
    case LEVEL_SCENE:
        if (kind == IT_GLOBALSCENE) {
            tagItemData* screen = GetSelectedScreen();
            if (!screen) {
                notice(kNoticeAddNoScreen);
                return nullptr;
            }
            // Each screen gets at most one global scene, kept as its first child: the check reads
            // FirstChild and the row goes in at index 0.
            if (isGlobalScene(screen->FirstChild)) {
                notice(kNoticeGlobalSceneExists);
                return nullptr;
            }
            tagItemData* scene = m_core.AddItem(IT_GLOBALSCENE, nullptr, screen, nullptr);
            if (!scene)
                return nullptr;
            giveDefaultName(scene);
            QTreeWidgetItem* item = makeItem(scene);
            itemOf(screen)->insertChild(0, item);
            setCurrentItem(item);
            return scene;
        }
        {
            if (!selected) {
                notice(kNoticeAddNoScreen);
                return nullptr;
            }
            tagItemData* screen = screenOf(selected);
            // With the screen selected, the scene goes after the screen's last child; otherwise
            // after the selected node's own scene.
            tagItemData* after = selected->Level == LEVEL_ROOT ? lastChildOf(screen) : sceneOf(selected);
            tagItemData* scene = m_core.AddItem(IT_SCENE, nullptr, screen, after);
            if (!scene)
                return nullptr;
            giveDefaultName(scene);
            QTreeWidgetItem* item = makeItem(scene);
            insertChildItem(itemOf(screen), item, after);
            setCurrentItem(item);
            return scene;
        }
    case LEVEL_SECTION:
        return addSection(kind, selected);
    default:
        return nullptr;
    }
}

tagItemData* CEditor::addSection(int kind, tagItemData* selected)
{
    if (!selected) {
        notice(kNoticeAddNoScreen);
        return nullptr;
    }
    // The limit is checked before anything is created, so a refused add leaves the core untouched.
    const LimitCheck check = checkSectionLimit(selected, sectionLimitOf(selected, m_limitSource));
    if (!check.allowed) {
        // The counts the add would make: one more in the scene it goes to.
        const bool intoGlobal = selected->Level != LEVEL_ROOT && isGlobalScene(sceneOf(selected));
        notice(kNoticeSectionLimit, editorString(kStrSectionLimit)
                                        .arg(check.limit)
                                        .arg(check.total + 1)
                                        .arg(check.global + (intoGlobal ? 1 : 0))
                                        .arg(check.scene + (intoGlobal ? 0 : 1)));
        return nullptr;
    }
    tagItemData* parent = nullptr;
    tagItemData* after = nullptr;
    if (selected->Level == LEVEL_ROOT) {
        tagItemData* first = selected->FirstChild;
        // A selected screen takes its first ordinary scene, skipping a leading global one; with
        // none, AddNewItem makes a scene, which also selects that scene's row.
        parent = isGlobalScene(first) ? first->NextSibling : first;
        if (!parent) {
            parent = AddNewItem(IT_SCENE);
            if (!parent)
                return nullptr;
        }
        after = lastChildOf(parent);
    } else if (selected->Level == LEVEL_SCENE) {
        parent = selected;
        after = lastChildOf(parent);
    } else {
        // For a section or a program, sectionOf climbs to the section; the new one goes right
        // after it in the same scene.
        tagItemData* section = sectionOf(selected);
        parent = section->Parent;
        after = section;
    }
    tagItemData* section = m_core.AddItem(static_cast<unsigned short>(kind), nullptr, parent, after);
    if (!section)
        return nullptr;
    giveDefaultName(section);
    // Each new section gets its kind's first item as a child; if the core refuses, the section
    // stays without it.
    if (tagItemData* item = m_core.AddItem(kindRow(unsigned(kind)).firstItem, nullptr, section, nullptr))
        giveDefaultName(item);
    QTreeWidgetItem* item = makeItem(section);
    insertChildItem(itemOf(parent), item, after);
    // The parent is expanded so that the new current row is visible.
    itemOf(parent)->setExpanded(true);
    setCurrentItem(item);
    return section;
}

int CEditor::DeleteSelectedItem()
{
    tagItemData* node = selectedNode();
    if (!node) {
        notice(kNoticeDeleteNoSelection);
        return 0;
    }
    // Screens are never deleted here; DeleteScreens and DeleteItem remove them.
    if (node->Level == LEVEL_ROOT) {
        notice(kNoticeDeleteScreen);
        return 0;
    }
    const auto answer = controls::MessageBox::question(this, editorString(kStrDeleteCaption),
                                                       editorString(kStrDeleteQuestion).arg(nodeName(node)));
    // Any answer other than Yes keeps the node.
    if (answer != QMessageBox::Yes)
        return 0;
    dropNode(node);
    return 1;
}

void CEditor::DeleteItem(tagItemData* node)
{
    if (node)
        dropNode(node);
}

void CEditor::DeleteScreens(const std::vector<tagItemData*>& screens)
{
    // One by one, each row's removal walks every row still expanded, and
    // each row made current in turn shows its screen and activates its window.
    QTreeWidgetItem* was = currentItem();
    std::vector<QTreeWidgetItem*> rows;
    {
        // Signals are blocked, so no row made current while screens go announces a selection; the
        // one announcement comes after the block.
        const QSignalBlocker quiet(this);
        for (tagItemData* screen : screens) {
            if (!screen || screen->Level != LEVEL_ROOT)
                continue;
            QTreeWidgetItem* item = itemOf(screen);
            // forget on a null row does nothing, so a screen without a row is still removed from
            // the core.
            forget(item);
            // When the current row is being deleted, was is cleared, so whatever row is current
            // afterwards counts as a change below.
            if (item == was)
                was = nullptr;
            // The notice goes out before the core deletes the node, so windows let go of it while
            // it is still valid.
            spine::notices().deleting(screen);
            m_core.DeleteItem(screen);
            if (item)
                rows.push_back(item);
        }
        // When every top-level row goes, clear() removes them in one step rather than one by one.
        if (std::size_t(topLevelItemCount()) == rows.size()) {
            clear();
        } else {
            for (QTreeWidgetItem* item : rows)
                delete item;
        }
    }
    // Nothing left or nothing current empties the pane; otherwise a current row that changed while
    // signals were blocked is announced once.
    if (topLevelItemCount() == 0 || !currentItem())
        sendToPane(nullptr);
    else if (currentItem() != was)
        onCurrentChanged(currentItem());
}

void CEditor::dropNode(tagItemData* node)
{
    // The core first: the row's deletion selects a neighbour, which must no
    // longer see the node. The windows showing it (a screen's own among them)
    // let go of it on the notice.
    QTreeWidgetItem* item = itemOf(node);
    // The map entries go before the node is deleted; nothing may look the node up afterwards.
    forget(item);
    // The level is read now, because the node is gone after DeleteItem.
    const bool screen = node->Level == LEVEL_ROOT;
    spine::notices().deleting(node);
    m_core.DeleteItem(node);
    delete item;
    // Deleting the current row moves the current row elsewhere; when none is left, the pane is
    // told to show nothing.
    if (topLevelItemCount() == 0 || !currentItem())
        sendToPane(nullptr);
    if (screen) {
        // The area activates some window of its own once the closed one is
        // gone; the one shown is that of the screen the tree now selects.
        activateWindowOf(selectedNode());
        // The activation is made again on the next event loop turn, after the area has picked a
        // window of its own.
        QTimer::singleShot(0, this, [this] { activateWindowOf(selectedNode()); });
    }
}

void CEditor::ClearPrograms(tagItemData* screen)
{
    if (!screen || screen->Level != LEVEL_ROOT)
        return;
    // Rows and windows let go of the scenes before the core clears them.
    ReleasePrograms(screen);
    m_core.ClearPrograms(screen);
}

void CEditor::ReleasePrograms(tagItemData* screen)
{
    if (!screen || screen->Level != LEVEL_ROOT)
        return;
    QTreeWidgetItem* was = currentItem();
    {
        // A selection moving to the screen now would open the windows of
        // scenes that are about to go: it is announced once they are gone.
        const QSignalBlocker quiet(this);
        // Every child of the screen is walked, whatever its level; children without a row are
        // skipped.
        for (tagItemData* scene = screen->FirstChild; scene; scene = scene->NextSibling) {
            if (QTreeWidgetItem* item = itemOf(scene)) {
                if (item == was)
                    was = nullptr;
                forget(item);
                delete item;
            }
        }
    }
    // The windows let go of the scenes (the canvas of their sections) too.
    for (tagItemData* scene = screen->FirstChild; scene; scene = scene->NextSibling)
        spine::notices().deleting(scene);
    // Announced once, outside the block, and only when the current row actually changed.
    if (currentItem() != was)
        onCurrentChanged(currentItem());
}

// Returns 1 when a row was relabelled and 0 when the node has no row.
int CEditor::UpdateItemText(tagItemData* node)
{
    QTreeWidgetItem* item = itemOf(node);
    if (!item)
        return 0;
    item->setText(0, nodeName(node));
    return 1;
}

void CEditor::sendToPane(tagItemData* node)
{
    if (m_port)
        spine::NodeSelect::send(m_port->propertyPane, node);
}

void CEditor::onCurrentChanged(QTreeWidgetItem* current)
{
    tagItemData* node = nodeOf(current);
    if (!node)
        return;
    // This may open the screen's window when it is not open yet.
    CScreenLed* canvas = shownCanvas(node);
    // m_echo is false only for a change made by OnNodeSelect: then the window is not activated and
    // the node is not sent back to it; the flag is reset for the next change.
    if (canvas && m_echo)
        activateWindowOf(node);
    if (!m_echo)
        m_echo = true;
    else if (canvas)
        spine::NodeSelect::send(canvas, node);
    sendToPane(node);
}

void CEditor::activateWindowOf(tagItemData* node)
{
    CScreenLed* canvas = node && m_port ? m_port->FindItemWindow(node) : nullptr;
    // Any link in the chain missing, or the frame already active, means nothing is done.
    CChildFrame* frame = canvas ? CChildFrame::ofCanvas(canvas) : nullptr;
    QMdiArea* area = frame ? frame->mdiArea() : nullptr;
    if (!area || area->activeSubWindow() == frame)
        return;
    // The flag is cleared before the activation this method makes itself, and set again below only
    // when the area refuses it.
    frame->clearActivationFlag();
    // The window comes up, the keys stay with the row chosen here (F2, Delete, the arrows).
    const bool keys = hasFocus();
    // setActiveSubWindow can take focus away from the tree; it is returned below when the tree had
    // it.
    area->setActiveSubWindow(frame);
    if (keys && !hasFocus())
        setFocus(Qt::OtherFocusReason);
    // Refused (the area still tearing down a closed window): the flag must
    // not swallow the operator's own next click on this window.
    if (area->activeSubWindow() != frame)
        frame->setActivationFlag();
}

bool CEditor::knows(const tagItemData* node) const
{
    // Compares pointers only: a node posted before its deletion must not be read.
    if (m_map.contains(const_cast<tagItemData*>(node)))
        return true;
    // Recursive through std::function; it walks every node under every section row, so the cost
    // grows with the number of items.
    const std::function<bool(const tagItemData*)> below = [&](const tagItemData* n) {
        for (const tagItemData* c = n->FirstChild; c; c = c->NextSibling)
            if (c == node || below(c))
                return true;
        return false;
    };
    for (auto it = m_map.cbegin(); it != m_map.cend(); ++it)
        if (it.key()->Level == LEVEL_SECTION && below(it.key()))
            return true;
    return false;
}

int CEditor::OnNodeSelect(tagItemData* node)
{
    // Selections are also posted (a window activated, a canvas click); the
    // node may have been deleted since.
    if (!node || !knows(node))
        return 1;
    // Program-level items have no rows: they are shown through their section's row and passed on
    // to the item list panel.
    const bool isItem = node->Level == LEVEL_PROGRAM;
    tagItemData* shown = isItem ? sectionOf(node) : node;
    QTreeWidgetItem* item = itemOf(shown);
    if (item && item != currentItem()) {
        // Cleared so that onCurrentChanged does not send the selection back to the window it came
        // from.
        m_echo = false;
        setCurrentItem(item);
    }
    // Posted rather than sent, so the item list panel selects the item on a later turn of the
    // event loop.
    if (isItem && m_port)
        spine::NodeSelect::post(m_port->itemListPanel, node);
    return 1;
}

bool CEditor::event(QEvent* e)
{
    // dispatch returns true only for a NodeSelect event, which is then consumed here.
    if (spine::NodeSelect::dispatch(e, [this](tagItemData* node) { return OnNodeSelect(node); }))
        return true;
    return QTreeWidget::event(e);
}

// ---- renaming ----

void CEditor::endLabelEdit(QTreeWidgetItem* item, const QString& text)
{
    tagItemData* node = nodeOf(item);
    // An empty text or a row without a node keeps the old name; nothing is reopened.
    if (!node || text.isEmpty())
        return;
    // The check is case-sensitive: "Scene" and "scene" may stand side by side.
    if (siblingNames(node).contains(text, Qt::CaseSensitive)) {
        notice(kNoticeNameTaken);
        editAgain(item, text);
        return;
    }
    // A screen's file is renamed first; the name is written once, when the
    // panel has taken it, so nothing ever sees a name it refused.
    if (node->Level == LEVEL_ROOT && spine::ItemRename::send(parentWidget(), node, &text)) {
        editAgain(item, text);
        return;
    }
    // The core call runs inside writeNode, which is given the Name change for this node.
    spine::writeNode(m_core, node, spine::NodeChange::Name,
                     [&] { m_core.ChangeItemName(node, reinterpret_cast<const char16_t*>(text.utf16())); });
}

void CEditor::editAgain(QTreeWidgetItem* item, const QString& typed)
{
    // m_retyped is set only while editItem runs; setEditorData reads it during that call.
    m_retyped = {item, typed};
    editItem(item);
    m_retyped = {};
}

QString CEditor::editorText(const QTreeWidgetItem* item) const
{
    return item && item == m_retyped.item ? m_retyped.text : item ? item->text(0) : QString();
}

// ---- context menu ----

QMenu* CEditor::buildContextMenu(tagItemData* node)
{
    // Each node level picks its own popup from the language pack's menu; a negative index means no
    // menu.
    const int popup = contextPopupIndex(node);
    const std::optional<platform::LangMenu> menu = platform::langMenu(kTreeMenuId);
    // A missing menu or an index past its popups shows nothing.
    if (popup < 0 || !menu || popup >= menu->items.size())
        return nullptr;
    auto* m = new QMenu(this);
    // The menu is named by its id and each action by its command number.
    m->setObjectName(QString::number(kTreeMenuId));
    std::function<void(QMenu*, const QList<platform::LangMenuItem>&, int)> fill =
        [&](QMenu* into, const QList<platform::LangMenuItem>& items, int depth) {
            int popupIndex = 0;
            for (const platform::LangMenuItem& it : items) {
                if (it.separator) {
                    into->addSeparator();
                    continue;
                }
                if (it.isPopup()) {
                    QMenu* sub = into->addMenu(it.text);
                    fill(sub, it.submenu, depth + 1);
                    // The screen's five link submenus list the other screens.
                    if (popup == 0 && depth == 0 && popupIndex < 5) {
                        // The submenu's position, 0 to 4, becomes the offset OnMenuCommand
                        // switches on.
                        const int offset = popupIndex;
                        for (int k = 0; k < topLevelItemCount(); ++k) {
                            tagItemData* other = nodeOf(topLevelItem(k));
                            if (!other || other == node)
                                continue;
                            QAction* a = sub->addAction(nodeName(other));
                            // The menu can outlive rows; the action runs only if both screens
                            // still have rows when it is triggered.
                            connect(a, &QAction::triggered, this, [this, node, other, offset] {
                                if (itemOf(node) && itemOf(other))
                                    OnMenuCommand(0, node, other, offset);
                            });
                        }
                    }
                    ++popupIndex;
                    continue;
                }
                QAction* a = into->addAction(it.text);
                a->setShortcut(it.shortcut);
                a->setObjectName(QString::number(it.command));
                const unsigned cmd = it.command;
                connect(a, &QAction::triggered, this, [this, node, cmd] {
                    if (itemOf(node))
                        OnMenuCommand(cmd, node);
                });
            }
        };
    // Only the chosen popup's submenu is filled, at depth 0.
    fill(m, menu->items[popup].submenu, 0);
    return m;
}

void CEditor::contextMenuAt(QPoint pos)
{
    QTreeWidgetItem* item = itemAt(pos);
    if (!item)
        return;
    // The clicked row becomes current before the menu opens, so the commands act on it.
    setCurrentItem(item);
    QMenu* menu = buildContextMenu(nodeOf(item));
    if (!menu)
        return;
    // popup() does not block; WA_DeleteOnClose frees the menu when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(viewport()->mapToGlobal(pos));
}

void CEditor::contextMenuEvent(QContextMenuEvent* e)
{
    // Mouse clicks open the menu on release; the keyboard's menu key opens it here.
    if (e->reason() == QContextMenuEvent::Keyboard && currentItem())
        contextMenuAt(visualItemRect(currentItem()).center());
    // Always accepted: right mouse clicks open the menu through mouseReleaseEvent instead.
    e->accept();
}

void CEditor::sendThrough(tagItemData* screen, tagItemData* link,
                          int (*call)(spine::ControllerLink&, const LinkSettings&))
{
    // IsRoot must return exactly 1, so only a screen sends.
    if (!m_port || CCore::IsRoot(screen) != 1)
        return;
    // The link is taken here, for the one call: the screen keeps its own,
    // and the worker reaches no node.
    m_port->runJob([over = m_core.GetSendLink(screen, link), call](spine::ControllerLink& c) { return call(c, over); });
}

namespace {
// These four adapt the ControllerLink calls to the one signature sendThrough takes; displayOn and
// displayOff pass 1 and 0 to SendSwitch.
int adjustTime(spine::ControllerLink& c, const LinkSettings& link) { return c.SendAdjustTime(link); }
int resetController(spine::ControllerLink& c, const LinkSettings& link) { return c.SendReset(link); }
int displayOn(spine::ControllerLink& c, const LinkSettings& link) { return c.SendSwitch(1, link); }
int displayOff(spine::ControllerLink& c, const LinkSettings& link) { return c.SendSwitch(0, link); }
} // namespace

void CEditor::OnMenuCommand(unsigned command, tagItemData* node, tagItemData* other, int offset)
{
    if (!node)
        return;
    // Save, close and send read the screen: what a panel holds back goes in first.
    spine::notices().flushPendingEdits();
    // The node's row becomes current, so the panels follow the node the command acts on.
    if (QTreeWidgetItem* item = itemOf(node); item && currentItem() != item)
        setCurrentItem(item);
    tagItemData* screen = screenOf(node);
    // The link to send through: null the screen's own, TARGET_SCREEN_NONE none.
    auto sendPrograms = [this, screen](tagItemData* link) {
        // Posted to the main frame, which sends the screen's programs through the given link.
        if (m_port)
            spine::SendPrograms::post(m_port->mainFrame, screen, link);
    };
    // other is set only by the link submenus; offset is the submenu's position.
    if (other) {
        switch (offset) {
        case 0: sendPrograms(other); break;
        case 1: sendThrough(screen, other, adjustTime); break;
        case 2: sendThrough(screen, other, resetController); break;
        case 3: sendThrough(screen, other, displayOn); break;
        case 4: sendThrough(screen, other, displayOff); break;
        default: break;
        }
        return;
    }
    switch (command) {
    // Each of these commands opens the label editor on the node's row.
    case 32885:
    case 32891:
    case 32894:
    case 32901:
    case 32944:
        if (QTreeWidgetItem* item = itemOf(node))
            editItem(item);
        return;
    // Handed to the owner through m_screenCommand, and only for screens.
    case 32888:
    case 32889:
        if (node->Level == LEVEL_ROOT && m_screenCommand)
            m_screenCommand(static_cast<int>(command), node);
        return;
    case 32892:
    case 32895:
    case 32902:
    // Asks for confirmation on the current row, which was set to node above.
    case 32945: DeleteSelectedItem(); return;
    // Each pair below uses null for the screen's own link and TARGET_SCREEN_NONE for none.
    case 32953: sendPrograms(nullptr); return;
    case 32954: sendPrograms(TARGET_SCREEN_NONE); return;
    case 32959: sendThrough(screen, nullptr, adjustTime); return;
    case 32960: sendThrough(screen, TARGET_SCREEN_NONE, adjustTime); return;
    case 32963: sendThrough(screen, nullptr, displayOn); return;
    case 32964: sendThrough(screen, TARGET_SCREEN_NONE, displayOn); return;
    case 32965: sendThrough(screen, nullptr, displayOff); return;
    case 32966: sendThrough(screen, TARGET_SCREEN_NONE, displayOff); return;
    case 32967: sendThrough(screen, nullptr, resetController); return;
    case 32968: sendThrough(screen, TARGET_SCREEN_NONE, resetController); return;
    default:
        // Any other command is looked up in the kind table: screens, scenes and sections are added
        // here, and program items go to the item list panel by a posted message.
        if (const KindRow* kind = kindByCommand(command)) {
            if (LevelOfType(kind->type) != LEVEL_PROGRAM)
                AddNewItem(kind->type);
            else if (m_port)
                spine::ItemCreate::post(m_port->itemListPanel, node, kind->type);
        }
        return;
    }
}

void CEditor::keyPressEvent(QKeyEvent* e)
{
    // The context menu names Del as the key of its delete commands.
    if (e->key() == Qt::Key_Delete && e->modifiers() == Qt::NoModifier && state() != EditingState) {
        DeleteSelectedItem();
        e->accept();
        return;
    }
    QTreeWidget::keyPressEvent(e);
}

// ---- drag and drop ----

void CEditor::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        // The press time and position are kept for the drag's time and distance checks.
        m_pressTick = m_clock.elapsed();
        m_pressPos = e->position().toPoint();
        // Only a press on a row can start a drag.
        m_dragCandidate = itemAt(m_pressPos) != nullptr;
    }
    // A right press skips the view, so the current row does not move on press; the menu opens on
    // release.
    if (e->button() == Qt::RightButton) {
        e->accept();
        return;
    }
    QTreeWidget::mousePressEvent(e);
}

void CEditor::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    m_lastPoint = pos;
    // Restarted on every move, so the hover action waits for the pointer to rest.
    m_hoverTimer.start();
    if (m_dragging) {
        if (m_dragImage)
            m_dragImage->move(pos - QPoint(8, 8));
        // Within 20 pixels of the viewport's left edge there is no drop target.
        setDropTarget(pos.x() < 20 ? nullptr : itemAt(pos));
        e->accept();
        return;
    }
    // The drag starts once the pointer has moved at least the platform's drag distance (Manhattan
    // length) from the press with the left button held.
    if (m_dragCandidate && (e->buttons() & Qt::LeftButton)
        && (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        m_dragCandidate = false;
        beginDrag(itemAt(m_pressPos));
        if (m_dragging) {
            e->accept();
            return;
        }
    }
    // Moves with the left button down that start no drag are swallowed.
    if (e->buttons() & Qt::LeftButton) {
        e->accept();   // no rubber-band or auto-scroll of the view's own
        return;
    }
    QTreeWidget::mouseMoveEvent(e);
}

void CEditor::mouseReleaseEvent(QMouseEvent* e)
{
    m_dragCandidate = false;
    if (e->button() == Qt::RightButton) {
        contextMenuAt(e->position().toPoint());
        e->accept();
        return;
    }
    if (m_dragging && e->button() == Qt::LeftButton) {
        endDrag(e->position().toPoint());
        e->accept();
        return;
    }
    QTreeWidget::mouseReleaseEvent(e);
}

void CEditor::beginDrag(QTreeWidgetItem* item)
{
    // A move that comes sooner after the press than kSlippedClickMs starts no drag.
    if (!item || m_clock.elapsed() - m_pressTick < kSlippedClickMs)
        return;
    if (!canDrag(nodeOf(item)))
        return;
    m_dragging = true;
    m_dragItem = item;
    m_dropTarget = nullptr;
    // The floating label is made once and reused by later drags.
    if (!m_dragImage) {
        m_dragImage = new QLabel(viewport());
        m_dragImage->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_dragImage->setStyleSheet(QStringLiteral("background: rgba(255,255,255,180); border: 1px dotted gray;"));
    }
    m_dragImage->setText(item->text(0));
    m_dragImage->adjustSize();
    m_dragImage->move(m_pressPos - QPoint(8, 8));
    m_dragImage->show();
    // The mouse grab keeps moves and the release coming to the tree even outside it, so endDrag
    // always runs.
    grabMouse();
    m_scrollTicks = 0;
    m_scrollTimer.start();
}

void CEditor::setDropTarget(QTreeWidgetItem* item)
{
    if (item == m_dropTarget)
        return;
    // The old target's flag is cleared only while its row is still in the view.
    if (m_dropTarget && indexFromItem(m_dropTarget).isValid())
        m_dropTarget->setData(0, kDropRole, false);
    m_dropTarget = item;
    if (item)
        item->setData(0, kDropRole, true);
}

void CEditor::onHoverTimer()
{
    if (!m_dragging)
        return;
    if (QTreeWidgetItem* item = itemAt(m_lastPoint)) {
        // After a rest over a row during a drag, the row is selected and expanded so its children
        // can take the drop.
        setCurrentItem(item);
        item->setExpanded(true);
    }
}

void CEditor::onScrollTimer()
{
    if (!m_dragging)
        return;
    ++m_scrollTicks;
    const QRect client = viewport()->rect();
    // Computed from the pointer's height against the viewport's top and bottom; the direction's
    // sign gives up or down, and the period counts ticks.
    const AutoScroll a = autoScrollFor(m_lastPoint.y(), client.top(), client.bottom() + 1);
    // With a period of 2, the view scrolls on ticks 2, 4, 6 and so on, once every 80 ms.
    if (a.direction == 0 || a.period <= 0 || m_scrollTicks % a.period != 0)
        return;
    QScrollBar* bar = verticalScrollBar();
    // One single step per scroll; the drop target then becomes the row at the edge just uncovered.
    bar->setValue(bar->value() + a.direction * bar->singleStep());
    if (a.direction < 0)
        setDropTarget(itemAt(QPoint(client.center().x(), client.top() + 1)));
    else
        setDropTarget(itemAt(QPoint(client.center().x(), client.bottom() - 1)));
}

void CEditor::endDrag(QPoint pos)
{
    Q_UNUSED(pos);
    m_dragging = false;
    if (m_dragImage)
        m_dragImage->hide();
    releaseMouse();
    m_scrollTimer.stop();
    m_hoverTimer.stop();
    // The target is kept before setDropTarget(nullptr) forgets it and clears its flag.
    QTreeWidgetItem* target = m_dropTarget;
    setDropTarget(nullptr);
    QTreeWidgetItem* dragged = m_dragItem;
    m_dragItem = nullptr;
    // A drop back on the dragged row changes nothing.
    if (!dragged || target == dragged)
        return;
    tagItemData* node = nodeOf(dragged);
    // planDrop gives the new parent and the node to follow; only a Move result changes anything.
    const DropPlan plan = planDrop(node, nodeOf(target), sectionLimitOf(node, m_limitSource));
    if (plan.result == DropPlan::OtherScreen) {
        notice(kNoticeDropOtherScreen);
        return;
    }
    if (plan.result == DropPlan::OverLimit) {
        notice(kNoticeDropOverLimit);
        return;
    }
    if (plan.result != DropPlan::Move)
        return;
    target->setExpanded(true);

    // The row moves with its labels, icons, node links and children; only the
    // expanded state has to be carried over by hand.
    QHash<QTreeWidgetItem*, bool> expanded;
    std::function<void(QTreeWidgetItem*)> note = [&](QTreeWidgetItem* i) {
        expanded.insert(i, i->isExpanded());
        for (int k = 0; k < i->childCount(); ++k)
            note(i->child(k));
    };
    note(dragged);
    QTreeWidgetItem* oldParent = dragged->parent();
    {
        // Signals are blocked during the move, so taking the row out does not announce a
        // selection; it is announced once at the end.
        const QSignalBlocker block(this);
        oldParent->removeChild(dragged);
        // The row is taken out before the core is asked; when the core refuses, fillSubtree
        // rebuilds the screen's rows from the core, whose order is unchanged.
        if (!m_core.ModifyItemPos(node, plan.parent, plan.after)) {
            // The core kept the node where it was: so does the tree.
            oldParent->insertChild(0, dragged);
            fillSubtree(itemOf(screenOf(node)), screenOf(node));
            return;
        }
        // The row lands after plan.after's row under plan.parent's row, or at the front when that
        // row is elsewhere.
        insertChildItem(itemOf(plan.parent), dragged, plan.after);
        for (auto it = expanded.begin(); it != expanded.end(); ++it)
            it.key()->setExpanded(it.value());
        // A section takes its place in the other scene: the windows showing it follow.
        if (node->Level == LEVEL_SECTION)
            spine::notices().changed(node, spine::NodeChange::Geometry, this);
        setCurrentItem(dragged);
    }
    // Called outside the blocker, so the windows and the pane learn of the moved row once.
    onCurrentChanged(dragged);
}

} // namespace editor
