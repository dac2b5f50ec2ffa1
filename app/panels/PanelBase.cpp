/*
 * Base of the property panels: it keeps the node being edited, its type record and the loading
 * flag, and routes every write through the spine so other windows hear of it. A node-load event
 * reaches OnNodeLoad only after any held edit is flushed to the node shown so far. The load
 * prologues (beginLoad, beginLoadOf) set m_node and m_record and return a LoadScope that holds the
 * loading flag up while controls are filled, so their change signals write nothing. Deletion
 * notices, hiding and the spine's flush notice all keep a held edit or a dangling node from
 * outliving its node.
 */
#include "app/panels/PanelBase.h"

#include "app/panels/FontChoice.h"
#include "app/spine/Messages.h"
#include "core/api/Core.h"
#include "core/api/ItemRecord.h"
#include "core/api/Nodes.h"
#include "platform/LangPack.h"
#include "platform/ProfileIni.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QProgressDialog>

namespace panels {

CPanelBase::CPanelBase(unsigned templateId, PanelContext ctx, QWidget* parent)
    : controls::CPropertyPanel(templateId), m_ctx(ctx)
{
    setParent(parent);
    // The main frame finds a panel by its template id.
    setObjectName(QString::number(templateId));
    // Each flush notice from the spine writes the held edit at once, so a reader of the tree never
    // sees it missing.
    connect(&spine::notices(), &spine::NodeNotices::pendingEditsFlushed, this, [this] { flushPendingEdit(); });
}

void CPanelBase::hideEvent(QHideEvent* e)
{
    // Flushed before hiding, so the held edit still goes to the node it was typed for.
    flushPendingEdit();
    controls::CPropertyPanel::hideEvent(e);
}

void CPanelBase::OnNodeDeleting(tagItemData* node)
{
    // Lets go when the loaded node is the one deleted or any node under it; deleting a scene that
    // holds the loaded section clears both pointers.
    if (node && m_node && isSameOrBelow(m_node, node)) {
        m_node = nullptr;
        m_record = nullptr;
    }
}

CPanelBase::LoadScope CPanelBase::beginLoad(tagItemData* node, std::initializer_list<std::uint16_t> kinds)
{
    // A null node changes nothing: the previous node and record stay, and the empty scope tests
    // false so the caller returns early.
    if (!node)
        return LoadScope();
    m_node = node;
    // Only a program-level item whose type code is in `kinds` brings its record; with `kinds`
    // empty no node ever does.
    const bool item = node->Level == LEVEL_PROGRAM && std::find(kinds.begin(), kinds.end(), node->Item.TypeCode) != kinds.end();
    m_record = item ? node->Item.TypeRecord : nullptr;
    return LoadScope(*this);
}

CPanelBase::LoadScope CPanelBase::beginLoadOf(tagItemData* node, bool (*fits)(tagItemData*))
{
    // The record is always dropped here; panels of this kind edit the node itself.
    m_record = nullptr;
    if (!node || !fits(node)) {
        m_node = nullptr;
        return LoadScope();
    }
    m_node = node;
    return LoadScope(*this);
}

FaceNames CPanelBase::faceNames() const
{
    return faceNamesFor(core().GetCurLang());
}

bool CPanelBase::chooseRecordFont(records::Font font, records::U32 colour)
{
    if (!canWrite())
        return false;
    LOGFONT f = m_record->get(font);
    platform::COLORREF c = m_record->get(colour);
    // Nothing is stored when the dialog is cancelled; on acceptance the font and the colour are
    // both written.
    if (!chooseFontAndColour(this, f, c))
        return false;
    m_record->set(font, f);
    m_record->set(colour, c);
    return true;
}

bool CPanelBase::event(QEvent* e)
{
    // The dispatcher returns true only for the node-load event, which is then consumed here.
    if (spine::NodeLoad::dispatch(e, [this](tagItemData* node) {
            flushPendingEdit();   // an edit held for the node shown so far goes to that node
            return OnNodeLoad(node);
        }))
        return true;
    const bool done = controls::CPropertyPanel::event(e);
    // Controls shown or hidden change the panel's minimum: the pages have no
    // layout, so tell them and the pane up to the scroll area holding it.
    if (e->type() == QEvent::LayoutRequest)
        for (QWidget* w = this; w && !w->isWindow(); w = w->parentWidget()) {
            w->updateGeometry();
            // Stops once the widget's grandparent is a scroll area, so the update goes no higher
            // than the widget that area holds.
            if (w->parentWidget() && qobject_cast<QAbstractScrollArea*>(w->parentWidget()->parentWidget()))
                break;
        }
    return done;
}

QProgressDialog* CPanelBase::makeImportProgress(unsigned labelId, int maximum)
{
    auto* progress = new QProgressDialog(platform::langString(labelId), platform::langString(48333), 0, maximum, this);
    progress->setWindowTitle(title());
    progress->setWindowModality(Qt::WindowModal);
    // Reaching the maximum neither hides nor resets the dialog; dropImportProgress takes it down.
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    // It appears only if the import is still running after 1000 ms.
    progress->setMinimumDuration(1000);
    progress->setValue(0);
    return progress;
}

void CPanelBase::dropImportProgress(QPointer<QProgressDialog>& progress)
{
    QProgressDialog* p = progress;
    // The caller's pointer is cleared before teardown, so code running inside cancel() or a nested
    // loop finds it null.
    progress = nullptr;
    if (!p)
        return;
    // Hiding alone leaves its minimum-duration timer running, which shows
    // it again; once cancelled it stays down. cancel() emits nothing.
    p->cancel();
    p->hide();
    p->deleteLater();
}

bool CPanelBase::writeBinding(const FieldBinding& b, qint64 value)
{
    // Refuses while loading, without a node, without the record a record binding needs, or for a
    // display-only binding with no write.
    if (!canEdit() || (b.needsRecord && !m_record) || !b.write)
        return false;
    // The announced changes come from changesOf, which a panel may override.
    spine::writeNode(core(), m_node, changesOf(b), [&] { b.write(*m_node, value); }, this);
    return true;
}

void CPanelBase::announce(spine::NodeChanges what)
{
    spine::announce(core(), m_node, what, this);
}

QString CPanelBase::dialogText(unsigned controlId) const
{
    return platform::langDialogText(templateId(), controlId);
}

QLabel* CPanelBase::makeLabel(int controlId)
{
    return withId(new QLabel(dialogText(static_cast<unsigned>(controlId)), this), controlId);
}

void CPanelBase::setPanelMargins(QLayout* layout)
{
    layout->setContentsMargins(8, 24, 8, 4);
    layout->setSpacing(4);
    if (auto* grid = qobject_cast<QGridLayout*>(layout))
        grid->setHorizontalSpacing(6);
}

bool isGlobalScene(tagItemData* node)
{
    return node && CCore::IsGlobalScene(node) == 1;
}

bool isOwnScene(tagItemData* node)
{
    // True for any non-null node that is not the global scene, not only for scenes; callers test
    // the level themselves.
    return node && !isGlobalScene(node);
}

bool isScreen(tagItemData* node)
{
    return CCore::IsRoot(node) == 1;
}

ItemRecord& recordOf(const tagItemData& node)
{
    // Dereferences the record without a check; bindings reach it only while the panel holds one.
    return *node.Item.TypeRecord;
}

namespace detail {
qint64 readRecord(const ItemRecord& r, records::U8 f) { return r.get(f); }
qint64 readRecord(const ItemRecord& r, records::U16 f) { return r.get(f); }
qint64 readRecord(const ItemRecord& r, records::U32 f) { return r.get(f); }
void writeRecord(ItemRecord& r, records::U8 f, std::uint8_t v) { r.set(f, v); }
void writeRecord(ItemRecord& r, records::U16 f, std::uint16_t v) { r.set(f, v); }
void writeRecord(ItemRecord& r, records::U32 f, std::uint32_t v) { r.set(f, v); }
} // namespace detail

bool isSameOrBelow(const tagItemData* node, const tagItemData* root)
{
    // Walks the parent chain from `node`; a section under a scene under a screen is below each of
    // them.
    for (const tagItemData* n = node; n; n = n->Parent)
        if (n == root)
            return true;
    return false;
}

} // namespace panels
