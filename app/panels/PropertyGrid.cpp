/*
 * The table item's panel: a tool row of font, size, colour, style, alignment, merge, border,
 * grid-line, table-size and import controls above a grid window that edits the table. Loading
 * reads the item's stored stream into the grid, and each change writes the grid's stream back
 * through SetItemTableStream and announces it. A stored stream that cannot be read leaves an empty
 * table shown and sets m_keepDamaged, which blocks every save until a cell edit, committed edit,
 * size change or import clears it. Imports run through an asynchronous spreadsheet source with a
 * progress dialog, and a result counts only while its source is still m_source and the same node
 * is loaded.
 */
#include "app/panels/PropertyGrid.h"

#include "app/controls/BorderButton.h"
#include "app/controls/ColourPicker.h"
#include "app/controls/ComboBoxes.h"
#include "app/controls/ControlMessages.h"
#include "app/controls/IconButton.h"
#include "app/controls/MessageBox.h"
#include "app/spine/Seams.h"
#include "app/editor/GridEditor.h"
#include "app/gridwin/GridWindow.h"
#include "app/panels/TextControls.h"
#include "app/panels/import/SheetToGrid.h"
#include "app/panels/import/SpreadsheetSource.h"
#include "core/api/ItemRecord.h"
#include "core/api/Nodes.h"
#include "core/api/TypeRecords.h"
#include "platform/LangPack.h"
#include "platform/LogFont.h"
#include "platform/MessageEvent.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressDialog>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace panels {
namespace {

// The folder the import dialog opens in: the current folder of the first
// import, kept for the program's run.
QString& importFolder()
{
    static QString folder;
    return folder;
}

// A 24×22 icon button with the given id, icon and tooltip resource, used for the table-size and
// import buttons.
controls::CIconButton* makeButton(QWidget* parent, int id, unsigned icon, unsigned tip)
{
    auto* b = withId(new controls::CIconButton(parent), id);
    b->AssignIcons(icon);
    b->SetTooltipFromResource(tip);
    b->setFixedSize(24, 22);
    return b;
}

} // namespace


// Gives a LOGFONT-style height, negative so that it means the character height in device pixels;
// for example 12 points at 96 dpi is lround(12 × 96 / 72) = 16, returned as -16.
std::int32_t CPropertyGrid::fontHeightForPoints(double points, int dpiY)
{
    return -static_cast<std::int32_t>(std::lround(points * dpiY / 72.0));
}

// The inverse of fontHeightForPoints: -16 at 96 dpi gives lround(16 × 72 / 96) = 12. A dpi of zero
// or less gives 0 rather than dividing by it.
int CPropertyGrid::pointsForFontHeight(std::int32_t height, int dpiY)
{
    if (dpiY <= 0)
        return 0;
    return int(std::lround(-double(height) * 72.0 / dpiY));
}

CPropertyGrid::CPropertyGrid(PanelContext ctx, QWidget* parent) : CPanelBase(kTemplate, ctx, parent) {}

// Ends a running import so its source and progress dialog do not outlive the panel.
CPropertyGrid::~CPropertyGrid() { endImport(); }

bool CPropertyGrid::OnInitDialog()
{
    SetTitleFromResource(48238, false);
    auto* column = new QVBoxLayout(this);
    // Below the title bar; the grid ends 4 pixels short of the right and
    // bottom edges whatever the panel's size.
    column->setContentsMargins(4, 24, 4, 4);
    column->setSpacing(3);
    // The page decides the panel's size; the tool row flows to fit it.
    column->setSizeConstraint(QLayout::SetNoConstraint);
    auto* row = new QHBoxLayout;
    row->setSpacing(2);

    m_face = makeFontCombo(this, IdFace);
    m_size = makeSizeCombo(this, IdSize);
    m_colour = makeColourPicker(this, IdColour);
    m_bold = makeToggle(this, IdBold, 6230, 32841);
    m_italic = makeToggle(this, IdItalic, 6232, 32842);
    m_underline = makeToggle(this, IdUnderline, 6225, 32843);
    m_align[0] = makeToggle(this, IdLeft, 6227, 32844);
    m_align[1] = makeToggle(this, IdCentre, 6226, 32845);
    m_align[2] = makeToggle(this, IdRight, 6228, 32846);
    m_merge = makeToggle(this, IdMerge, 6233, 33806);
    m_border = withId(new controls::CBorderButton(this), IdBorder);
    m_border->setToolTip(platform::langString(33807));
    m_border->setFixedSize(m_border->sizeHint());
    m_gridLines = makeToggle(this, IdGridLines, 6231, 33808);
    m_tableSize = makeButton(this, IdTableSize, 6053, 57358);
    m_import = makeButton(this, IdImport, 6008, 32829);

    // m_first and m_second are the widget groups that flowToolRow places; m_rows[0] always takes
    // the first group, and the second group joins it or goes to m_rows[1].
    m_rows[0] = row;
    m_rows[1] = new QHBoxLayout;
    m_rows[1]->setSpacing(2);
    m_first = {m_face, m_size, m_colour, m_bold, m_italic, m_underline};
    m_second = {m_align[0], m_align[1], m_align[2], m_merge, m_border, m_gridLines, m_tableSize, m_import};
    column->addLayout(m_rows[0]);
    column->addLayout(m_rows[1]);
    // Forced, so the rows are filled even when the width test matches m_oneRow's starting value.
    flowToolRow(true);

    m_grid = withId(new gridwin::GridWindow(this), IdGrid);
    m_grid->setMinimumSize(40, 40);
    column->addWidget(m_grid, 1);
    // A grid that holds nothing yet shows the default table.
    m_grid->loadFrom({});

    connect(m_grid, &gridwin::GridWindow::selChanged, this, &CPropertyGrid::refreshToolRow);
    // A cell edit clears the damaged flag, so the operator's table replaces the unreadable stored
    // bytes.
    connect(m_grid, &gridwin::GridWindow::cellChanged, this, [this] {
        m_keepDamaged = false;
        save();
    });
    connect(m_grid, &gridwin::GridWindow::clientRectChanged, this, &CPropertyGrid::save);
    connect(m_grid, &gridwin::GridWindow::dimChanged, this, &CPropertyGrid::onDimChanged);

    connect(m_face, &QComboBox::activated, this, &CPropertyGrid::onFace);
    connect(m_size, &QComboBox::activated, this, &CPropertyGrid::onSize);
    // A size typed that the list does not hold (the list's own come as activated).
    connect(m_size->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (m_size->findText(m_size->currentText()) < 0)
            onSize(-1);
    });
    connect(m_colour, &controls::CColourPicker::command, this, &CPropertyGrid::onColour);
    for (controls::CIconButton* b : {m_bold, m_italic, m_underline})
        connect(b, &QAbstractButton::clicked, this, [this, b] { onStyle(b); });
    for (int i = 0; i < 3; ++i)
        connect(m_align[std::size_t(i)], &QAbstractButton::clicked, this, [this, i] { onAlign(i); });
    connect(m_merge, &QAbstractButton::clicked, this, &CPropertyGrid::onMerge);
    connect(m_gridLines, &QAbstractButton::clicked, this, &CPropertyGrid::onGridLines);
    connect(m_tableSize, &QAbstractButton::clicked, this, &CPropertyGrid::onTableSize);
    connect(m_import, &QAbstractButton::clicked, this, &CPropertyGrid::onImport);
    // Sets the toggles and combos from the default table's current cell.
    refreshToolRow();
    return true;
}

// Sums the layout's side margins and, for each tool widget, the larger of its minimum width and
// minimum size hint plus 2 pixels for row spacing.
int CPropertyGrid::oneRowWidth() const
{
    const QMargins m = layout()->contentsMargins();
    int w = m.left() + m.right();
    for (const auto* group : {&m_first, &m_second})
        for (QWidget* t : *group)
            w += std::max(t->minimumWidth(), t->minimumSizeHint().width()) + 2;
    return w;
}

void CPropertyGrid::flowToolRow(bool force)
{
    // One row when the panel is wide enough, else the alignment, merge,
    // border and table buttons go on a second row rather than being cut off.
    const bool one = width() >= oneRowWidth();
    // Without force, the rows are rebuilt only when the one-row decision changes, not on every
    // resize.
    if (!force && one == m_oneRow)
        return;
    m_oneRow = one;
    for (QWidget* t : m_first)
        m_rows[0]->removeWidget(t);
    for (QWidget* t : m_second) {
        m_rows[0]->removeWidget(t);
        m_rows[1]->removeWidget(t);
    }
    // Deletes the layout items left once the widgets are removed, such as the stretch from a
    // two-row layout, so both rows start empty.
    while (QLayoutItem* item = m_rows[0]->takeAt(0))
        delete item;
    while (QLayoutItem* item = m_rows[1]->takeAt(0))
        delete item;
    // The face combo takes three parts of the spare width to the size combo's one.
    m_rows[0]->addWidget(m_face, 3);
    m_rows[0]->addWidget(m_size, 1);
    for (std::size_t i = 2; i < m_first.size(); ++i)
        m_rows[0]->addWidget(m_first[i]);
    QHBoxLayout* second = one ? m_rows[0] : m_rows[1];
    for (QWidget* t : m_second)
        second->addWidget(t);
    if (!one)
        second->addStretch(1);
}

void CPropertyGrid::resizeEvent(QResizeEvent* e)
{
    CPanelBase::resizeEvent(e);
    // Resizes that come before OnInitDialog has built the widgets are ignored.
    if (m_grid)
        flowToolRow(false);
}

bool CPropertyGrid::event(QEvent* e)
{
    // Takes the border button's end-of-selection event; a null pattern applies nothing but still
    // counts as handled.
    if (controls::BorderSelEndOk::dispatch(e, [this](const controls::BorderSpec* pattern, int) {
            if (pattern)
                onBorder(*pattern);
        }))
        return true;
    return CPanelBase::event(e);
}

int CPropertyGrid::OnNodeLoad(tagItemData* node)
{
    // A null node is refused with 0 and leaves the panel as it was.
    if (!node)
        return 0;
    if (node != m_node) {
        endImport(); // a running import belongs to the table it started on
        // Text still in a cell editor belongs to the table shown so far.
        const grid::CRealGrid& g = m_grid->grid();
        // Only a valid current cell with an open editor is committed and saved to the outgoing
        // node.
        if (g.IsValidCell(g.CurrentCol(), g.CurrentRow()) && g.GetCell(g.CurrentCol(), g.CurrentRow()).editor) {
            m_grid->endEdit();
            m_keepDamaged = false;
            save();
        }
    }
    const LoadScope loading = beginLoad(node, {IT_GRID});
    // A record not held as a memory file is dropped, and the grid is not reloaded from it.
    if (m_record && m_record->owned() != ItemRecord::Owned::MemFile)
        m_record = nullptr;
    // Each load starts undamaged; only an unreadable stream below sets the flag again.
    m_keepDamaged = false;
    if (m_record) {
        const QByteArray& file = m_record->memFile();
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(file.constData()),
                                                  std::size_t(file.size()));
        if (const grid::GridLoadResult r = m_grid->loadFrom(bytes); !r) {
            // Show an empty table but keep the stored bytes until the
            // operator changes the table.
            qWarning("table item: grid stream not readable (%s)", r.message.c_str());
            m_keepDamaged = true;
            m_grid->loadFrom({});
        }
    }
    refreshToolRow();
    return 1;
}

void CPropertyGrid::OnNodeDeleting(tagItemData* node)
{
    CPanelBase::OnNodeDeleting(node);
    // Runs only when the base has cleared m_node, that is when the loaded node is the one going:
    // its record and any import on it are dropped.
    if (!m_node) {
        m_record = nullptr;
        endImport();
    }
}

// ---------------------------------------------------------------- saving

std::vector<std::uint8_t> CPropertyGrid::currentStream()
{
    std::vector<std::uint8_t> out;
    m_grid->saveTo(out);
    return out;
}

void CPropertyGrid::flushPendingEdit()
{
    // Saves only when the panel may write and the grid actually had an open edit to commit.
    if (m_grid && canWrite() && m_grid->commitEdit()) {
        m_keepDamaged = false;
        save();
    }
}

void CPropertyGrid::save()
{
    // Read-only panels and a table whose stored bytes were unreadable write nothing.
    if (!canWrite() || m_keepDamaged)
        return;
    const std::vector<std::uint8_t> stream = currentStream();
    const QByteArray bytes(reinterpret_cast<const char*>(stream.data()), qsizetype(stream.size()));
    // On failure nothing is announced, so the stored stream stays as before.
    if (!records::SetItemTableStream(m_node, bytes)) {
        qWarning("table item: the grid stream does not fit the record");
        return;
    }
    announce();
}

void CPropertyGrid::onDimChanged()
{
    // Relabelling runs through a copy: the window's model changes only
    // through the window.
    const grid::CRealGrid& g = m_grid->grid();
    // Row 0 holds the column headers from columnHeaderName and column 0 holds the row numbers 1,
    // 2, 3…; only cells whose text differs are rewritten.
    for (int c = 1; c < g.ColumnCount(); ++c)
        if (const std::u16string name = editor::columnHeaderName(c); g.GetCellText(c, 0) != name)
            m_grid->setCellText(c, 0, name, false);
    for (int r = 1; r < g.RowCount(); ++r)
        if (const std::u16string n = QString::number(r).toStdU16String(); g.GetCellText(0, r) != n)
            m_grid->setCellText(0, r, n, false);
    if (m_keepDamaged) {
        // This is the load's own notice; the damaged bytes stay stored.
        return;
    }
    save();
}

// ---------------------------------------------------------------- tool row

void CPropertyGrid::refreshToolRow()
{
    if (!m_grid)
        return;
    // Set while the controls are updated from the grid's current cell.
    m_refreshing = true;
    const grid::CRealGrid& g = m_grid->grid();
    const grid::GridRange sel = g.GetSelectionRect();
    // The merge toggle is down when any part of the selection is merged.
    m_merge->SetCheck(!g.IsRangeUnmerged(sel) ? 1 : 0);
    const LOGFONT font = g.GetCurrentCellFont();
    const QString face = shownFaceName(QString::fromStdU16String(LogFontFaceName(font)), faceNames());
    if (m_face->currentText() != face)
        selectOrShow(m_face, face);
    // The size shown is the current cell's font height turned back into points at the panel's
    // vertical dpi.
    const QString size = QString::number(pointsForFontHeight(font.lfHeight, logicalDpiY()));
    if (m_size->currentText() != size)
        selectOrShow(m_size, size);
    const std::uint32_t colour = g.GetCurrentCellColor();
    if (m_colour->GetColour() != colour)
        m_colour->SetColour(colour);
    // A weight of 700 or more shows as bold.
    m_bold->SetCheck(font.lfWeight >= 700 ? 1 : 0);
    m_italic->SetCheck(font.lfItalic ? 1 : 0);
    m_underline->SetCheck(font.lfUnderline ? 1 : 0);
    m_gridLines->SetCheck(g.GridLinesShown() ? 1 : 0);
    const std::uint32_t align = g.GetCurrentCellAlignment();
    // Alignment code 1 lights the centre button, 2 the right, and any other value the left.
    const int which = align == 1 ? 1 : align == 2 ? 2 : 0;
    for (int i = 0; i < 3; ++i)
        m_align[std::size_t(i)]->SetCheck(i == which ? 1 : 0);
    m_refreshing = false;
}

void CPropertyGrid::onFace(int index)
{
    // An index of -1 means typed text; an empty face is ignored.
    const QString face = index >= 0 ? m_face->itemText(index) : m_face->currentText();
    if (!face.isEmpty())
        m_grid->setSelectionFontName(face.toStdU16String());
}

void CPropertyGrid::onSize(int index)
{
    bool ok = false;
    const double points = (index >= 0 ? m_size->itemText(index) : m_size->currentText()).toDouble(&ok);
    // Only sizes above 0 and up to 1638 points are applied, so text such as "abc" or "0" leaves
    // the selection as it was.
    if (ok && points > 0 && points <= 1638)
        m_grid->setSelectionFontHeight(fontHeightForPoints(points, logicalDpiY()));
}

void CPropertyGrid::onColour(int code)
{
    if (code == controls::CColourPicker::ColourChanged)
        m_grid->setSelectionColor(m_colour->GetColour());
}

void CPropertyGrid::onStyle(controls::CIconButton* b)
{
    const bool down = b->GetCheck() != 0;
    // Bold is set as weight 700 and cleared as 400, the same threshold refreshToolRow reads back.
    if (b == m_bold)
        m_grid->setSelectionFontWeight(down ? 700 : 400);
    else if (b == m_italic)
        m_grid->setSelectionFontItalic(down);
    else
        m_grid->setSelectionFontUnderline(down);
}

void CPropertyGrid::onAlign(int which)
{
    // One of three, as a radio group: a second click keeps it down.
    for (int i = 0; i < 3; ++i)
        m_align[std::size_t(i)]->SetCheck(i == which ? 1 : 0);
    m_grid->setSelectionAlignment(std::uint32_t(which));
}

void CPropertyGrid::onMerge()
{
    const grid::GridRange sel = m_grid->grid().GetSelectionRect();
    // Only a non-empty range, right past left and bottom past top, is merged or split; otherwise
    // the tool row is just refreshed.
    if (sel.right > sel.left && sel.bottom > sel.top) {
        m_grid->toggleMerge(sel);
        // Merging tells the parent nothing; the table must still be kept.
        save();
    }
    refreshToolRow();
}

void CPropertyGrid::onBorder(const controls::BorderSpec& pattern)
{
    const grid::GridRange sel = m_grid->grid().GetSelectionRect();
    if (sel.right > sel.left && sel.bottom > sel.top)
        m_grid->setRangeBorders(sel.left, sel.top, sel.right - 1, sel.bottom - 1, editor::toGridBorder(pattern), true);
}

void CPropertyGrid::onGridLines()
{
    m_grid->showGridLines(m_gridLines->GetCheck() != 0);
}

// ---------------------------------------------------------------- table size

bool CPropertyGrid::replaceGrid(const std::vector<std::uint8_t>& stream)
{
    // An empty stream is refused without touching the grid or the damaged flag.
    if (stream.empty())
        return false;
    m_keepDamaged = false;
    return bool(m_grid->loadFrom(stream));
}

void CPropertyGrid::onTableSize()
{
    // Closes any open cell edit first so its text is in the stream the dialog works from.
    m_grid->endEdit();
    // The dialog works on a copy read from the current stream; a copy that does not read, or a
    // cancelled dialog, leaves the table as it is.
    grid::CRealGrid g;
    if (!g.LoadFrom(currentStream()))
        return;
    editor::CGridEditor dialog(this);
    dialog.setSize(editor::gridSizeOf(g));
    if (dialog.exec() != QDialog::Accepted)
        return;
    editor::applyGridSize(g, dialog.result());
    std::vector<std::uint8_t> stream;
    g.SaveTo(stream);
    replaceGrid(stream);
}

// ---------------------------------------------------------------- import

void CPropertyGrid::onImport()
{
    // Seeds the folder once; afterwards the same folder is offered for the rest of the run.
    if (importFolder().isEmpty())
        importFolder() = QDir::currentPath();
    const QString path = controls::FileDialog::getOpenFileName(this, QString(), importFolder(),
                                                               controls::FileDialog::workbookFilter());
    // An empty path means the file dialog was cancelled.
    if (path.isEmpty())
        return;
    importFile(path);
}

void CPropertyGrid::importFile(const QString& path)
{
    // Any earlier import is cancelled first, so only one source is ever m_source.
    endImport();
    SpreadsheetSource* source = madeBySeam<SpreadsheetSource>(spine::seams().spreadsheetSource, this);
    if (!source)
        source = new OfficeSpreadsheetSource(this);
    m_source = source;
    // The node is captured now so that a sheet arriving after another node has loaded is discarded
    // in onSheetLoaded.
    tagItemData* target = m_node;
    // The office program says nothing of its progress: the bar shows that
    // it works, and Cancel ends it.
    m_progress = makeImportProgress(48346, 0);
    connect(m_progress, &QProgressDialog::canceled, this, [this] {
        endImport();
        emit importFinished(false);
    });
    connect(source, &SpreadsheetSource::loaded, this, [this, source, target, path](const SheetData& sheet) {
        // Signals from a source that has since been ended or replaced are ignored.
        if (source != m_source)
            return;
        onSheetLoaded(sheet, target, path);
    });
    connect(source, &SpreadsheetSource::failed, this, [this, source](const QString& message) {
        if (source != m_source)
            return;
        // Cleared before the message box runs, so a later cancel or endImport does not cancel this
        // source again.
        m_source = nullptr;
        source->deleteLater();
        dropImportProgress(m_progress);
        controls::MessageBox::warning(this, title(), message);
        emit importFinished(false);
    });
    source->open(path);
}

void CPropertyGrid::onSheetLoaded(const SheetData& sheet, tagItemData* target, const QString& path)
{
    // Releases the source and the progress dialog before the checks below, so every outcome ends
    // the import.
    SpreadsheetSource* source = m_source;
    m_source = nullptr;
    if (source)
        source->deleteLater();
    dropImportProgress(m_progress);
    // Another table loaded meanwhile, or none: the sheet is not meant for it.
    if (m_node != target || !canWrite()) {
        emit importFinished(false);
        return;
    }
    m_grid->endEdit();
    // The whole sheet goes into a copy first, so a sheet the grid refuses
    // leaves the table as it was; the window then takes the result at once.
    const std::vector<std::uint8_t> stream = applySheetToStream(sheet, currentStream());
    // An empty or unloadable result stream leaves the table unchanged and warns with the file's
    // path.
    if (!replaceGrid(stream)) {
        controls::MessageBox::warning(this, title(), spreadsheetUnreadableError(path));
        emit importFinished(false);
        return;
    }
    emit importFinished(true);
}

void CPropertyGrid::endImport()
{
    dropImportProgress(m_progress);
    // m_source is cleared before cancel, so a loaded or failed signal the source still sends is
    // dropped by the source != m_source checks; with no import running, only the progress dialog
    // is dropped.
    if (SpreadsheetSource* s = m_source) {
        m_source = nullptr;
        s->cancel();
        s->deleteLater();
    }
}

} // namespace panels
