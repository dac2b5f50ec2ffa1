/*
 * Puts a tree editor (CEditor) inside a panel view (CPanelView) and offers the pair to the main
 * frame as a ScreenPanelPort. The constructor creates the editor first and passes it to the view
 * through an EditorTree adapter, so the view drives the tree through ScreenTree calls. It then
 * wires two editor callbacks back to the view: the screen-name check and the tree menu's save and
 * close commands. Tree and selection calls go to the editor, and screen-file calls go to the view.
 * Both are held as QPointer, so each forwarder checks for null and returns a fixed value once its
 * object is gone.
 */
#include "app/shell/EditorPanel.h"

#include "app/editor/Editor.h"
#include "app/editor/TreeRules.h"
#include "app/shell/PanelView.h"
#include "core/api/Core.h"

namespace shell {

namespace {

// The tree editor in the panel's place for the tree.
class EditorTree : public ScreenTree {
public:
    explicit EditorTree(editor::CEditor* e) : m_editor(e) {}
    // The view places the editor itself where its tree goes. The adapter keeps only a raw pointer
    // and never deletes the editor.
    QWidget* widget() override { return m_editor; }
    void InsertItemTree(tagItemData* screen) override { m_editor->InsertItemTree(screen); }
    void DeleteItem(tagItemData* node) override { m_editor->DeleteItem(node); }
    void DeleteScreens(const std::vector<tagItemData*>& screens) override { m_editor->DeleteScreens(screens); }
    void ReleasePrograms(tagItemData* screen) override { m_editor->ReleasePrograms(screen); }

private:
    editor::CEditor* m_editor;
};

} // namespace

CEditorScreenPanel::CEditorScreenPanel(CCore& core, ShellSettings& settings, const QString& appFolder,
                                       editor::FramePort& port, QWidget* parent)
{
    // The editor is made without a parent here. It must exist before the view, which receives it
    // inside the adapter.
    m_editor = new editor::CEditor(core, &port);
    m_view = new CPanelView(core, settings, appFolder, std::make_unique<EditorTree>(m_editor), parent);
    // The lambda checks m_view because the QPointer is null once the view is destroyed. With no
    // view, every name counts as free.
    m_editor->setScreenNameTaken([this](const QString& name) { return m_view && m_view->FileNameTaken(name); });
    // Save and close of a screen from the tree's menu belong to the panel.
    m_editor->setScreenCommand([this](int command, tagItemData* screen) {
        if (!m_view)
            return;
        // Any other command number is ignored. For 32888, false is passed as the second argument,
        // the same as SaveScreen below passes.
        if (command == 32888)
            m_view->SaveScreen(screen, false);
        else if (command == 32889)
            m_view->CloseScreen(screen);
    });
}

CEditorScreenPanel::~CEditorScreenPanel()
{
    // Not yet placed in a window: nobody else frees it.
    if (m_view && !m_view->parentWidget())
        delete m_view.data();
}

QWidget* CEditorScreenPanel::widget()
{
    return m_view;
}

tagItemData* CEditorScreenPanel::GetSelectedScreen()
{
    return m_editor ? m_editor->GetSelectedScreen() : nullptr;
}

tagItemData* CEditorScreenPanel::GetSelectedItem()
{
    return m_editor ? m_editor->selectedNode() : nullptr;
}

bool CEditorScreenPanel::SelectNode(tagItemData* node)
{
    if (!m_editor)
        return false;
    // A null node clears the selection and counts as success. A node with no tree item leaves the
    // selection as it was and returns false.
    if (!node) {
        m_editor->setCurrentItem(nullptr);
        return true;
    }
    QTreeWidgetItem* item = m_editor->itemOf(node);
    if (item)
        m_editor->setCurrentItem(item);
    return item != nullptr;
}

tagItemData* CEditorScreenPanel::AddNewItem(int kind)
{
    return m_editor ? m_editor->AddNewItem(kind) : nullptr;
}

void CEditorScreenPanel::HoldSelection(bool hold)
{
    if (m_editor)
        m_editor->HoldSelection(hold);
}

void CEditorScreenPanel::InsertItemTree(tagItemData* screen)
{
    if (m_editor)
        m_editor->InsertItemTree(screen);
}

int CEditorScreenPanel::DeleteSelectedItem()
{
    return m_editor ? m_editor->DeleteSelectedItem() : 0;
}

QString CEditorScreenPanel::DefaultItemName(tagItemData* node)
{
    return m_editor ? m_editor->defaultName(node) : QString();
}

// With the view gone this reports 1, and SettleAllScreens below reports true, so
// FrameCommands::searchScreens does not stop on a missing view.
int CEditorScreenPanel::CloseAllScreens()
{
    return m_view ? m_view->CloseAllScreens() : 1;
}

bool CEditorScreenPanel::SettleAllScreens()
{
    return !m_view || m_view->SettleAllScreens();
}

void CEditorScreenPanel::CloseSettledScreens(const std::vector<tagItemData*>& screens)
{
    if (m_view)
        m_view->CloseSettledScreens(screens);
}

void CEditorScreenPanel::SetAsideScreen(tagItemData* screen, const QString& path, int code)
{
    if (m_view)
        m_view->SetAsideScreen(screen, path, code);
}

void CEditorScreenPanel::TellSetAsideFiles()
{
    if (m_view)
        m_view->TellSetAsideFiles();
}

int CEditorScreenPanel::LoadScreenFile(tagItemData* screen, const QString& path)
{
    // With no view the result is 1. FrameCommands::openFile takes any nonzero result as a failure,
    // removes the new screen and shows the failure message with code 1.
    return m_view ? m_view->LoadScreenFile(screen, path) : 1;
}

void CEditorScreenPanel::RemoveScreen(tagItemData* screen)
{
    if (m_view)
        m_view->RemoveScreen(screen);
}

void CEditorScreenPanel::ForgetScreenFile(tagItemData* screen)
{
    if (m_view)
        m_view->ForgetScreenFile(screen);
}

void CEditorScreenPanel::TakeStarterScreen(tagItemData* screen)
{
    if (m_view)
        m_view->TakeStarterScreen(screen);
}

QString CEditorScreenPanel::ScreenFile(tagItemData* screen)
{
    return m_view ? m_view->ScreenFile(screen) : QString();
}

int CEditorScreenPanel::OpenScreen(tagItemData* screen)
{
    // The result is 1 whatever the view does, and also when there is no view.
    if (m_view)
        m_view->OpenScreen(screen);
    return 1;
}

int CEditorScreenPanel::SaveScreen(tagItemData* screen)
{
    // The view's bool becomes 1 or 0, and 0 also when the view is gone.
    return m_view && m_view->SaveScreen(screen, false) ? 1 : 0;
}

int CEditorScreenPanel::SaveScreenAs(tagItemData* screen)
{
    return m_view && m_view->SaveScreenAs(screen) ? 1 : 0;
}

bool CEditorScreenPanel::IsFileOpen(const QString& path)
{
    return m_view && m_view->IsFileOpen(path) != 0;
}

void CEditorScreenPanel::SetNoticeCallback(std::function<void(int, const QString&)> callback)
{
    if (m_editor)
        m_editor->setNoticeCallback(std::move(callback));
}

} // namespace shell
