/*
 * CRealGrid keeps a spreadsheet-like grid: rows of cells, per-column attributes, font and pen
 * tables shared by id with reference counts, a formula set, merged blocks and a selection. Typed
 * text goes from a cell editor through CommitEditorText to SetCellContent, which installs or drops
 * a formula, marks dependents dirty and lets Recalculate write results back with SetCellText. Each
 * cell holds one reference on its font and one on each of its four side pens, and ReleaseFont and
 * ReleasePen erase a record when its last reference goes. A merged block is stored in mergeCol and
 * mergeRow: the anchor keeps the block's exclusive right and bottom, covered cells keep the
 * anchor's column and row, and an unmerged cell keeps col+1 and row+1. Changes that affect drawing
 * are reported to the observer as CellChanged.
 */
#include "grid/RealGrid.h"

#include "grid/Parser.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace grid {

namespace {

// Why a typed formula stays text, as the cell's message stores it.
const std::pair<FormulaMessage, const char16_t*> kFormulaMessages[] = {
    {FormulaMessage::Cycle, u"单元格公式存在依赖环。"},
    {FormulaMessage::SelfReference, u"单元格公式引用了其所在的单元格。"},
    {FormulaMessage::CriterionInCriterion, u"条件中不能再含条件。"},
    {FormulaMessage::TooDeep, u"公式嵌套太深。"},
    {FormulaMessage::SignAfterOperator, u"运算符后不能紧跟正负号。"},
    {FormulaMessage::UnknownCharacter, u"公式含有公式不用的字符。"},
    {FormulaMessage::BadNumber, u"公式中的数字写法有误。"},
    {FormulaMessage::UnknownName, u"公式中的名称既不是函数也不是单元格。"},
    {FormulaMessage::BadRange, u"区域不是从左上单元格到右下单元格。"},
    {FormulaMessage::ValueMissing, u"公式缺少数值。"},
    {FormulaMessage::BracketNotClosed, u"括号没有闭合。"},
    {FormulaMessage::OperatorMissing, u"两个数值之间缺少运算符或逗号。"},
    {FormulaMessage::BadCall, u"函数的参数有误。"},
    {FormulaMessage::BadCriterion, u"条件的写法有误。"},
    {FormulaMessage::Unreadable, u"无法读取公式。"},
};

// CellTextAt returns a reference, so the empty text it gives for invalid or typeless cells must
// outlive the call; a temporary would dangle.
const std::u16string kEmpty;

// Only an exact DT_LEFT or DT_RIGHT maps to its edit style; every other value, including combined
// flags, becomes ES_CENTER.
std::uint32_t EditAlignBits(std::uint32_t alignment)
{
    if (alignment == DT_LEFT)
        return ES_LEFT;
    if (alignment == DT_RIGHT)
        return ES_RIGHT;
    return ES_CENTER;
}

// Only these six ASCII whitespace characters count as blank; any other space character stays part
// of the input.
bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

// Only a to z are changed, so the parser sees ASCII letters in upper case and every other
// character unchanged.
std::u16string UpperAscii(std::u16string_view s)
{
    std::u16string u(s);
    for (auto& c : u)
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - u'a' + u'A');
    return u;
}

// Attributes that ResetToDefault gives each data column: edit type, kChildVisibleStyle, text
// colour 0xFFFFFF on background 0, centred, no extra attribute bits.
CellAttributes DataColumnAttributes()
{
    CellAttributes a;
    a.type = EditType();
    a.editStyle = kChildVisibleStyle;
    a.textColour = 0xFFFFFF;
    a.background = 0;
    a.alignment = DT_CENTER;
    a.attributes = 0;
    a.formatter = SameFormator();
    return a;
}

}   // namespace

// Linear search of the message table; a kind with no entry yields an empty string, which
// SetCellContent treats as no message.
std::u16string FormulaMessageText(FormulaMessage m)
{
    for (const auto& [kind, text] : kFormulaMessages)
        if (kind == m)
            return text;
    return {};
}

// Inverse of FormulaMessageText; it matches the stored text exactly, so any text not in the table,
// such as a validator's message, gives None.
FormulaMessage FormulaMessageOf(std::u16string_view message)
{
    for (const auto& [kind, text] : kFormulaMessages)
        if (message == text)
            return kind;
    return FormulaMessage::None;
}

// The new grid has no rows, columns, fonts or pens; ResetToDefault builds the default sheet.
CRealGrid::CRealGrid() = default;

CRealGrid::~CRealGrid()
{
    // Drops editors and formula pointers before the containers themselves are destroyed.
    ClearAll();
}

void CRealGrid::Notify(GridMessage m, bool posted)
{
    // Without an observer the message is dropped; posted is passed through unchanged.
    if (observer_)
        observer_->GridNotify(m, posted);
}

// ---------------------------------------------------------------- set-up

void CRealGrid::ClearAll()
{
    // Editors are destroyed and formula pointers cleared while the cells still exist, so no cell
    // is left pointing into the formula set that formulas_.Clear empties below.
    for (auto& row : rows_)
        for (auto& cell : row->cells) {
            cell.editor.reset();
            cell.formula = nullptr;
        }
    rows_.clear();
    columns_.clear();
    fonts_.clear();
    pens_.clear();
    // Ids restart at 0, so the next AddFont and AddPen calls hand out 0, 1 and 2 in order, which
    // ResetToDefault depends on.
    nextFontId_ = 0;
    nextPenId_ = 0;
    formulas_.Clear();
    // -1 means no current or pressed cell; ClearSelectionAndEdit and GetFocusCell test for it.
    currentRow_ = currentCol_ = -1;
    selection_ = GridSelection{};
    downRow_ = downCol_ = -1;
}

void CRealGrid::AddDefaultFont()
{
    // As the first font after a clear this gets id 0, the font InitCell gives every cell and
    // GetCurrentCellFont falls back to.
    AddFont(DefaultLogFont());
}

void CRealGrid::AddDefaultPens()
{
    // With an empty table the PS_NULL shortcut in AddPen does not apply, so this creates id 0, the
    // grid-line pen that ShowGridLines edits in place.
    AddPen(PS_NULL, 0, 0);
    // Id 1 is the header pen InitCell gives fixed cells; id 2 is the border pen
    // ApplyDefaultBorders uses.
    AddPen(PS_SOLID, 0, 0xC0C0C0);
    AddPen(PS_SOLID, 0, 0x00FFFF);
}

void CRealGrid::ResetToDefault()
{
    // The defaults must take ids 0 to 2, so whatever is still there goes first.
    if (!rows_.empty() || !columns_.empty() || !fonts_.empty() || !pens_.empty() || formulas_.Size())
        ClearAll();
    AddDefaultFont();
    AddDefaultPens();
    // One fixed header row and column, with the scroll origin on the first data row and column.
    fixedRows_ = fixedCols_ = topRow_ = leftCol_ = 1;
    defaultRowHeight_ = 24;
    defaultColumnWidth_ = 60;
    // Six columns; column 0 is turned into a read-only header column below.
    columns_.resize(6);
    for (int c = 0; c < 6; ++c) {
        Column& col = columns_[c];
        col.attr = DataColumnAttributes();
        col.width = defaultColumnWidth_;
        if (c == 0) {
            col.attr.type = ReadonlyType();
            col.attr.textColour = 0;
            col.attr.background = kButtonFaceColour;
        }
    }
    for (int r = 0; r < 6; ++r) {
        // The row is pushed before its cells are initialised because InitCell goes through CellAt,
        // which checks RowCount.
        auto row = std::make_unique<Row>();
        row->height = defaultRowHeight_;
        row->cells.resize(6);
        rows_.push_back(std::move(row));
        for (int c = 0; c < 6; ++c)
            InitCell(c, r);
    }
}

void CRealGrid::ApplyDefaultBorders()
{
    // ResetToDefault already clears a non-empty grid, so this clear only makes the reset
    // unconditional.
    ClearAll();
    ResetToDefault();
    // Only data cells get borders; header cells keep pen 1.
    for (int r = fixedRows_; r < RowCount(); ++r)
        for (int c = fixedCols_; c < ColumnCount(); ++c) {
            Cell& cell = CellAt(c, r);
            for (int side = 0; side < 4; ++side) {
                // SetCellPen takes over the reference it is given, so one reference on pen 2 is
                // added per side; the pen 0 reference InitCell took for that side is released
                // inside SetCellPen.
                ++pens_[2].refCount;
                SetCellPen(cell, side, 2);
            }
        }
}

// ---------------------------------------------------------------- dimensions

int CRealGrid::RowHeight(int row) const
{
    // at() throws std::out_of_range for a bad index; a negative row becomes a huge size_t and
    // throws as well.
    return rows_.at(std::size_t(row))->height;
}

int CRealGrid::ColumnWidth(int col) const
{
    return columns_.at(std::size_t(col)).width;
}

const Column& CRealGrid::GetColumn(int col) const
{
    return columns_.at(std::size_t(col));
}

// Returns true only when the height really changed. Rows scrolled out of view between the fixed
// rows and topRow_ are refused; with fixedRows_ 1 and topRow_ 3, rows 1 and 2 return false.
// Negative heights become 0.
bool CRealGrid::SetRowHeight(int row, int height)
{
    if (row < 0 || row >= RowCount())
        return false;
    if (row >= fixedRows_ && row < topRow_)
        return false;
    height = std::max(height, 0);
    if (rows_[row]->height == height)
        return false;
    rows_[row]->height = height;
    return true;
}

// Same rules as SetRowHeight for columns: scrolled-out columns are refused, negatives become 0,
// and true means changed.
bool CRealGrid::SetColumnWidth(int col, int width)
{
    if (col < 0 || col >= ColumnCount())
        return false;
    if (col >= fixedCols_ && col < leftCol_)
        return false;
    width = std::max(width, 0);
    if (columns_[col].width == width)
        return false;
    columns_[col].width = width;
    return true;
}

// ---------------------------------------------------------------- cells

bool CRealGrid::IsValidCell(int col, int row) const
{
    // Also checks the row's own cell vector, so a row with fewer cells than ColumnCount reports
    // the missing cells invalid instead of indexing past them.
    return row >= 0 && row < RowCount() && col >= 0 && col < ColumnCount()
           && std::size_t(col) < rows_[row]->cells.size();
}

Cell& CRealGrid::CellAt(int col, int row)
{
    // Throws instead of returning a dummy; methods that must not throw test IsValidCell first.
    if (!IsValidCell(col, row))
        throw std::out_of_range("grid cell index out of range");
    return rows_[row]->cells[col];
}

const Cell& CRealGrid::GetCell(int col, int row) const
{
    if (!IsValidCell(col, row))
        throw std::out_of_range("grid cell index out of range");
    return rows_[row]->cells[col];
}

void CRealGrid::InitCell(int col, int row)
{
    // Assumes the cell holds no font or pen references yet: the old ids are overwritten, not
    // released.
    Cell& c = CellAt(col, row);
    const Column& column = columns_[col];
    c.font = 0;
    // A missing font 0 leaves the cell with id 0 but no reference held.
    if (auto it = fonts_.find(0); it != fonts_.end())
        ++it->second.refCount;
    // col+1 and row+1 mark the cell as unmerged, as IsRangeUnmerged and SplitBlock expect.
    c.mergeCol = col + 1;
    c.mergeRow = row + 1;
    c.attr.alignment = column.attr.alignment;
    c.attr.attributes = column.attr.attributes;
    c.attr.editStyle = column.attr.editStyle;
    c.editor.reset();
    c.validator = PassAlwaysValidator();
    c.formula = nullptr;
    c.sharedEdges = 1;
    // 0 in the fifth or sixth pen slot means no pen and no reference, which ReleaseCell relies on.
    c.pen5 = c.pen6 = 0;
    // Fixed cells get pen 1 and the read-only header look; data cells get pen 0 and their column's
    // type, colours and formatter, with edit type and SameFormator filling null column values.
    const bool header = col < fixedCols_ || row < fixedRows_;
    const std::uint32_t pen = header ? 1 : 0;
    c.pens.fill(pen);
    // Four references, one for each side the fill above set.
    if (auto it = pens_.find(pen); it != pens_.end())
        it->second.refCount += 4;
    if (header) {
        c.attr.type = ReadonlyType();
        c.attr.textColour = 0;
        c.attr.background = kButtonFaceColour;
        c.attr.formatter = SameFormator();
    } else {
        c.attr.type = column.attr.type ? column.attr.type : EditType();
        c.attr.textColour = column.attr.textColour;
        c.attr.background = column.attr.background;
        c.attr.formatter = column.attr.formatter ? column.attr.formatter : SameFormator();
    }
}

void CRealGrid::CopyCell(Cell& target, Cell& source)
{
    // Copying a cell onto itself returns early; otherwise the editor move below would empty it.
    if (&target == &source)
        return;
    target.attr = source.attr;
    target.text = source.text;
    // The source font gains its reference before the target's old one is released; if both use
    // font 3 with one reference, the count goes to 2 then back to 1 and the record survives.
    if (auto it = fonts_.find(source.font); it != fonts_.end())
        ++it->second.refCount;
    ReleaseFont(target.font);
    target.font = source.font;
    for (int side = 0; side < 4; ++side) {
        // Same order per side as for the font, so a shared pen is never erased in between.
        if (auto it = pens_.find(source.pens[side]); it != pens_.end())
            ++it->second.refCount;
        ReleasePen(target.pens[side]);
        target.pens[side] = source.pens[side];
    }
    target.mergeCol = source.mergeCol;
    target.mergeRow = source.mergeRow;
    target.message = source.message;
    target.validator = source.validator;
    target.sharedEdges = source.sharedEdges;
    // The editor moves, so the source cell is left without one.
    target.editor = std::move(source.editor);
}

void CRealGrid::CopyCell(int targetCol, int targetRow, int sourceCol, int sourceRow)
{
    // Both cells are looked up with CellAt, so an invalid index on either side throws.
    CopyCell(CellAt(targetCol, targetRow), CellAt(sourceCol, sourceRow));
}

void CRealGrid::SetCellAttributes(int col, int row, const CellAttributes& attr)
{
    CellAt(col, row).attr = attr;
}

void CRealGrid::SetCellValidator(int col, int row, const Validator* validator)
{
    CellAt(col, row).validator = validator;
}

void CRealGrid::SetCellSharedEdges(int col, int row, bool shared)
{
    CellAt(col, row).sharedEdges = shared ? 1 : 0;
}

void CRealGrid::ReleaseCell(Cell& cell)
{
    // Drops every reference the cell holds; the ids themselves are left in place.
    ReleaseFont(cell.font);
    for (std::uint32_t p : cell.pens)
        ReleasePen(p);
    // The fifth and sixth pens hold a reference only when set.
    if (cell.pen5)
        ReleasePen(cell.pen5);
    if (cell.pen6)
        ReleasePen(cell.pen6);
    cell.editor.reset();
}

// The id already carries the reference the cell takes over.
void CRealGrid::SetCellPen(Cell& cell, int side, std::uint32_t id)
{
    // The old pen is released before the new id is stored; when both ids are equal, the extra
    // reference the caller brought keeps the record alive.
    ReleasePen(cell.pens[side]);
    cell.pens[side] = id;
}

void CRealGrid::SetCellFont(Cell& cell, std::uint32_t id)
{
    // Same contract as SetCellPen: id must already carry the reference the cell takes over.
    ReleaseFont(cell.font);
    cell.font = id;
}

bool CRealGrid::IsCovered(int col, int row) const
{
    return CellAt(col, row).IsCovered(col, row);
}

bool CRealGrid::IsMergeAnchor(int col, int row) const
{
    const Cell& c = CellAt(col, row);
    // True only for a block of at least two cells. Anchor (2,3) with mergeCol 4 and mergeRow 4
    // gives 2 x 1 = 2; an unmerged cell gives 1 x 1 and is not an anchor. The product is widened
    // to long long before the multiply.
    return c.mergeCol > col && c.mergeRow > row && (c.mergeCol - col) * (long long)(c.mergeRow - row) >= 2;
}

void CRealGrid::AnchorOf(int col, int row, int& anchorCol, int& anchorRow) const
{
    const Cell& c = CellAt(col, row);
    // A covered cell's merge fields hold its anchor's column and row; any other cell is its own
    // anchor.
    if (c.IsCovered(col, row)) {
        anchorCol = c.mergeCol;
        anchorRow = c.mergeRow;
    } else {
        anchorCol = col;
        anchorRow = row;
    }
}

// ---------------------------------------------------------------- fonts and pens

std::uint32_t CRealGrid::AddFont(const LOGFONT& font)
{
    // Deduplicates by comparing whole LOGFONT values; a match gains one reference and its id is
    // returned.
    for (auto& [id, rec] : fonts_)
        if (rec.font == font) {
            ++rec.refCount;
            return id;
        }
    std::uint32_t id = nextFontId_;
    while (fonts_.count(id))   // the counter may have wrapped onto a record in use
        ++id;
    // The returned id carries the one reference the new record starts with.
    nextFontId_ = id + 1;
    fonts_.emplace(id, FontRecord{1, font});
    return id;
}

std::uint32_t CRealGrid::AddPen(std::uint32_t style, std::uint32_t width, std::uint32_t colour)
{
    // A pen equal in style, width and colour is shared, and the caller gets one more reference on
    // it.
    for (auto& [id, rec] : pens_)
        if (rec.style == style && rec.width == width && rec.colour == colour) {
            ++rec.refCount;
            return id;
        }
    // Once any pen exists, every PS_NULL request maps to id 0 whatever width, colour or current
    // style pen 0 has.
    if (style == PS_NULL && !pens_.empty()) {
        // "No line" is the grid-line pen; the caller holds a reference like any other.
        if (auto it = pens_.find(0); it != pens_.end())
            ++it->second.refCount;
        return 0;
    }
    std::uint32_t id = nextPenId_;
    // Skips ids still in use after the counter passes them, as AddFont does.
    while (pens_.count(id))
        ++id;
    nextPenId_ = id + 1;
    pens_.emplace(id, PenRecord{1, style, width, colour});
    return id;
}

void CRealGrid::ReleaseFont(std::uint32_t id)
{
    // An unknown id is ignored, so releasing 0 or a stale id is harmless.
    auto it = fonts_.find(id);
    if (it == fonts_.end())
        return;
    // A count of 1 or less erases the record instead of reaching zero.
    if (it->second.refCount <= 1)
        fonts_.erase(it);
    else
        --it->second.refCount;
}

void CRealGrid::ReleasePen(std::uint32_t id)
{
    // Same rules as ReleaseFont.
    auto it = pens_.find(id);
    if (it == pens_.end())
        return;
    if (it->second.refCount <= 1)
        pens_.erase(it);
    else
        --it->second.refCount;
}

const FontRecord* CRealGrid::FindFont(std::uint32_t id) const
{
    auto it = fonts_.find(id);
    // Returns null for an unknown id instead of throwing.
    return it == fonts_.end() ? nullptr : &it->second;
}

const PenRecord* CRealGrid::FindPen(std::uint32_t id) const
{
    auto it = pens_.find(id);
    return it == pens_.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------- content

const std::u16string& CRealGrid::CellTextAt(int col, int row) const
{
    // An invalid cell or a cell with no type reads as empty text.
    if (!IsValidCell(col, row))
        return kEmpty;
    const Cell& c = rows_[row]->cells[col];
    return c.attr.type ? c.text : kEmpty;
}

std::u16string CRealGrid::GetCellText(int col, int row) const
{
    // Returns a copy of CellTextAt's text.
    return CellTextAt(col, row);
}

std::u16string CRealGrid::GetDisplayText(int col, int row) const
{
    const Cell& c = CellAt(col, row);
    // A formula cell shows "=" plus the parse tree's text, not the computed result in text;
    // editors load this, so the user edits the formula.
    if (c.formula)
        return u"=" + c.formula->root->ToString();
    return c.text;
}

std::u16string CRealGrid::GetFormattedText(int col, int row) const
{
    const Cell& c = CellAt(col, row);
    // Formats the stored text, which for a formula cell is its last computed result.
    return FormatForDisplay(c.attr.formatter, c.text);
}

// Replaces the text and reruns the validator but leaves any formula in place; Recalculate writes
// results through here.
void CRealGrid::SetCellText(int col, int row, const std::u16string& text, bool notify)
{
    if (!IsValidCell(col, row))
        return;
    Cell& c = CellAt(col, row);
    c.text = text;
    // The message is cleared first so only the validator's verdict remains.
    c.message.clear();
    RunValidator(c.validator, c.text, c.message);
    if (notify)
        Notify(GridMessage::CellChanged);
}

// Returns 1 when a formula was installed and 0 when the input stays text. Any earlier formula is
// removed first, so plain text always ends a formula cell.
int CRealGrid::SetCellInput(int col, int row, const std::u16string& text)
{
    if (!IsValidCell(col, row))
        return 0;
    Cell& c = CellAt(col, row);
    if (c.formula) {
        formulas_.RemoveFormula(c.formula);
        c.formula = nullptr;
    }
    std::size_t start = 0;
    while (start < text.size() && IsBlank(text[start]))
        ++start;
    // Only input whose first non-blank character is '=' is tried as a formula.
    if (start < text.size() && text[start] == u'=') {
        // The multi-line editor leaves a line end after a formula ended with
        // Enter; blanks around the formula do not make it text.
        std::size_t begin = start + 1, end = text.size();
        while (begin < end && IsBlank(text[begin]))
            ++begin;
        while (end > begin && IsBlank(text[end - 1]))
            --end;
        // Starts as Unreadable so a parse failure that sets no reason still leaves a message.
        FormulaMessage why = FormulaMessage::Unreadable;
        // Only the formula body is uppercased and parsed; "  = a1+1\n" is parsed as "A1+1" while
        // the raw input is what is kept as text on failure.
        NodePtr root = ParseFormula(UpperAscii(std::u16string_view(text).substr(begin, end - begin)), &why);
        // A formula kept as text always says why.
        if (!root)
            c.message = FormulaMessageText(why);
        if (root) {
            // Note the order of arguments: row first, then column.
            if (root->RefersTo(row, col)) {
                c.text = text;
                c.message = FormulaMessageText(FormulaMessage::SelfReference);
                return 0;
            }
            // A null result from AddFormula is reported as a dependency cycle and the input stays
            // text.
            CellFormula* f = formulas_.AddFormula(std::make_unique<CellFormula>(col, row, std::move(root)));
            if (f) {
                c.formula = f;
                // The cell's text is not set here; it holds a value until Recalculate writes the
                // formula's result.
                return 1;
            }
            c.text = text;
            c.message = FormulaMessageText(FormulaMessage::Cycle);
            return 0;
        }
    }
    // Plain input, or a formula that failed to parse, is stored as typed, blanks included.
    c.text = text;
    return 0;
}

bool CRealGrid::SetCellContent(int col, int row, const std::u16string& text)
{
    if (!IsValidCell(col, row))
        return false;
    Cell& c = CellAt(col, row);
    // Cleared before SetCellInput so a formula message it sets survives to the check below.
    c.message.clear();
    bool formula = SetCellInput(col, row, text) != 0;
    // Dependents are marked and recalculated even when the cell became plain text, so formulas
    // reading it see the new value.
    MarkDependentsDirty(col, row);
    Recalculate();
    // A formula message takes precedence; the validator runs only when there is none.
    if (c.message.empty())
        RunValidator(c.validator, c.text, c.message);
    return formula;
}

void CRealGrid::Recalculate()
{
    // TakeDirty hands over the dirty list; entries no longer flagged dirty are skipped. Each
    // result is written with a notification.
    for (CellFormula* f : formulas_.TakeDirty()) {
        if (!f->dirty)
            continue;
        std::u16string result = EvaluateFormula(*f, *this);
        SetCellText(f->column, f->row, result, true);
    }
}

// ---------------------------------------------------------------- editors

CellEditor* CRealGrid::CreateCellEditor(int col, int row)
{
    if (!IsValidCell(col, row))
        return nullptr;
    Cell& c = CellAt(col, row);
    // An existing editor is returned instead of creating a second one.
    if (c.editor)
        return c.editor.get();
    // No editor without a type, a type that creates editors, and a factory.
    if (!c.attr.type || !c.attr.type->createsEditor || !editorFactory_)
        return nullptr;
    EditorRequest req;
    req.row = row;
    req.column = col;
    req.style = c.attr.editStyle;
    if (c.attr.type == EditType())
        req.style = (req.style & ~3u) | EditAlignBits(c.attr.alignment) | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
    // Control id is the cell's row-major index; with 6 columns, cell (2,3) gets 2 + 3*6 = 20.
    // RenumberEditors recomputes these when ColumnCount changes.
    req.controlId = col + row * ColumnCount();
    req.fontId = c.font;
    // Formula cells open with their formula, not their result.
    req.text = GetDisplayText(col, row);
    c.editor = editorFactory_->CreateEditor(req);
    return c.editor.get();
}

void CRealGrid::LoadEditorText(int col, int row)
{
    if (!IsValidCell(col, row))
        return;
    Cell& c = CellAt(col, row);
    // Resets an open editor to the cell's display text, throwing away any typing.
    if (c.editor)
        c.editor->SetText(GetDisplayText(col, row));
}

void CRealGrid::CommitEditorText(int col, int row)
{
    if (!IsValidCell(col, row))
        return;
    Cell& c = CellAt(col, row);
    if (!c.editor)
        return;
    std::u16string typed = c.editor->Text();
    // Unchanged text is not committed, so leaving an untouched formula cell does not reparse it or
    // start a recalculation.
    if (typed == GetDisplayText(col, row))
        return;
    SetCellContent(col, row, typed);
}

void CRealGrid::EndEdit(int col, int row)
{
    if (!IsValidCell(col, row))
        return;
    Cell& c = CellAt(col, row);
    if (!c.editor)
        return;
    // Commit first, while the editor still holds the typed text, then destroy the editor and
    // report the change.
    CommitEditorText(col, row);
    c.editor.reset();
    Notify(GridMessage::CellChanged);
}

void CRealGrid::RenumberEditors()
{
    // Uses the same row-major formula as CreateCellEditor.
    for (int r = 0; r < RowCount(); ++r)
        for (int c = 0; c < ColumnCount(); ++c)
            if (auto& e = rows_[r]->cells[c].editor)
                e->SetControlId(c + r * ColumnCount());
}

void CRealGrid::ClearSelectionAndEdit()
{
    // Ends any edit on the current cell before the selection is dropped.
    if (currentRow_ >= 0 && currentCol_ >= 0)
        EndEdit(currentCol_, currentRow_);
    selection_ = GridSelection{};
}

// ---------------------------------------------------------------- merging

bool CRealGrid::ValidRange(const GridRange& r) const
{
    // right and bottom are exclusive, so the range must hold at least one cell and end inside the
    // grid.
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= ColumnCount()
           && r.bottom <= RowCount();
}

bool CRealGrid::MergeRange(const GridRange& range)
{
    if (!ValidRange(range))
        return false;
    // A block that reaches into the range would be cut in two; split it first.
    if (!IsRangeUnmerged(range)) {
        // The set holds each block once, ordered by row then column.
        std::set<std::pair<int, int>> anchors;
        for (int r = range.top; r < range.bottom; ++r)
            for (int c = range.left; c < range.right; ++c) {
                int ac, ar;
                AnchorOf(c, r, ac, ar);
                if (IsMergeAnchor(ac, ar))
                    anchors.insert({ar, ac});
            }
        for (auto [ar, ac] : anchors) {
            const Cell& a = CellAt(ac, ar);
            // The whole block is split, including any part lying outside the range.
            SplitBlock(ac, ar, a.mergeCol, a.mergeRow);
        }
    }
    // Every cell first points at the top-left cell, then the anchor is given the exclusive bounds.
    // Range left 1, top 2, right 3, bottom 4 sets all cells to (1,2) and the anchor to (3,4). A
    // one-cell range ends with the anchor at (left+1, top+1), that is, unmerged.
    for (int r = range.top; r < range.bottom; ++r)
        for (int c = range.left; c < range.right; ++c) {
            Cell& cell = CellAt(c, r);
            cell.mergeCol = range.left;
            cell.mergeRow = range.top;
            cell.editor.reset();
        }
    Cell& anchor = CellAt(range.left, range.top);
    anchor.mergeCol = range.right;
    anchor.mergeRow = range.bottom;
    Notify(GridMessage::CellChanged);
    return true;
}

// Clamps the block to the grid and returns every cell to its own unmerged values; editors in it
// are dropped.
void CRealGrid::SplitBlock(int left, int top, int right, int bottom)
{
    top = std::max(top, 0);
    left = std::max(left, 0);
    bottom = std::min(bottom, RowCount());
    right = std::min(right, ColumnCount());
    for (int r = top; r < bottom; ++r)
        for (int c = left; c < right; ++c) {
            Cell& cell = CellAt(c, r);
            cell.mergeCol = c + 1;
            cell.mergeRow = r + 1;
            cell.editor.reset();
        }
}

bool CRealGrid::SplitRange(const GridRange& range)
{
    if (!ValidRange(range))
        return false;
    // Each block reaching into the range is recorded once and split as a whole, even past the
    // range. The method reports a change and returns true even when nothing was merged.
    std::vector<std::pair<int, int>> anchors;
    for (int r = range.top; r < range.bottom; ++r)
        for (int c = range.left; c < range.right; ++c) {
            int ac, ar;
            AnchorOf(c, r, ac, ar);
            if (IsValidCell(ac, ar) && IsMergeAnchor(ac, ar)
                && std::find(anchors.begin(), anchors.end(), std::pair{ar, ac}) == anchors.end())
                anchors.push_back({ar, ac});
        }
    for (auto [ar, ac] : anchors) {
        const Cell& a = CellAt(ac, ar);
        SplitBlock(ac, ar, a.mergeCol, a.mergeRow);
    }
    Notify(GridMessage::CellChanged);
    return true;
}

bool CRealGrid::IsRangeUnmerged(const GridRange& range) const
{
    // The range is clamped to the grid, so a range wholly outside it counts as unmerged.
    for (int r = std::max(range.top, 0); r < std::min(range.bottom, RowCount()); ++r)
        for (int c = std::max(range.left, 0); c < std::min(range.right, ColumnCount()); ++c) {
            const Cell& cell = CellAt(c, r);
            if (cell.mergeCol != c + 1 || cell.mergeRow != r + 1)
                return false;
        }
    return true;
}

bool CRealGrid::ToggleMerge(const GridRange& range)
{
    // Merges when nothing in the range is merged, otherwise splits every block that touches it.
    if (IsRangeUnmerged(range))
        return MergeRange(range);
    return SplitRange(range);
}

// ---------------------------------------------------------------- selection

void CRealGrid::SetSelection(int col1, int row1, int col2, int row2, bool extend)
{
    // Stored bounds are inclusive and normalised, so the two corners may be given in either order.
    GridSelection s{std::min(row1, row2), std::min(col1, col2), std::max(row1, row2), std::max(col1, col2)};
    // With extend, edges grow until no merged block crosses them; the loop repeats because
    // widening one edge can pull in a new block.
    if (extend && s.top >= 0 && s.left >= 0 && s.bottom < RowCount() && s.right < ColumnCount()) {
        bool changed = true;
        while (changed) {
            changed = false;
            for (int r = s.top; r <= s.bottom; ++r) {
                int ac, ar;
                AnchorOf(s.left, r, ac, ar);
                if (ac < s.left) { s.left = ac; changed = true; }
                AnchorOf(s.right, r, ac, ar);
                // The anchor's exclusive right minus one is the block's last column. Selecting
                // (2,2) inside a block anchored at (1,1) with bounds (4,3) grows to columns 1 to 3
                // and rows 1 to 2.
                int end = CellAt(ac, ar).mergeCol - 1;
                if (end > s.right && end < ColumnCount()) { s.right = end; changed = true; }
            }
            for (int c = s.left; c <= s.right; ++c) {
                int ac, ar;
                AnchorOf(c, s.top, ac, ar);
                if (ar < s.top) { s.top = ar; changed = true; }
                AnchorOf(c, s.bottom, ac, ar);
                int end = CellAt(ac, ar).mergeRow - 1;
                if (end > s.bottom && end < RowCount()) { s.bottom = end; changed = true; }
            }
        }
    }
    selection_ = s;
}

GridRange CRealGrid::GetSelectionRect() const
{
    GridRange r;
    // Converts the inclusive selection to an exclusive range clipped to the scroll origin and at
    // least one cell wide and high; selection columns 0 to 2 with leftCol_ 1 give left 1, right 3.
    r.left = std::max(selection_.left, leftCol_);
    r.top = std::max(selection_.top, topRow_);
    r.right = std::max(std::min(selection_.right + 1, ColumnCount()), leftCol_ + 1);
    r.bottom = std::max(std::min(selection_.bottom + 1, RowCount()), topRow_ + 1);
    return r;
}

bool CRealGrid::GetFocusCell(int& col, int& row) const
{
    row = col = -1;
    // The focus cell is derived from the pressed cell, not from the selection.
    if (!IsValidCell(downCol_, downRow_))
        return false;
    const bool headerRow = downRow_ < fixedRows_;
    const bool headerCol = downCol_ < fixedCols_;
    // A press on the corner header focuses the first data cell, if the grid has one.
    if (headerRow && headerCol) {
        if (RowCount() > fixedRows_ && ColumnCount() > fixedCols_) {
            row = fixedRows_;
            col = fixedCols_;
            return true;
        }
        return false;
    }
    if (headerRow || headerCol) {
        // Walk along the data cells for the first one that is one cell wide
        // (column header) or one cell high (row header).
        int r = headerRow ? topRow_ : downRow_;
        int c = headerRow ? downCol_ : leftCol_;
        while (IsValidCell(c, r)) {
            const Cell& cell = CellAt(c, r);
            int ac, ar;
            AnchorOf(c, r, ac, ar);
            const Cell& anchor = CellAt(ac, ar);
            if (!cell.IsCovered(c, r)) {
                if (headerRow ? cell.mergeCol == c + 1 : cell.mergeRow == r + 1) {
                    row = r;
                    col = c;
                    return true;
                }
            }
            // Jumps past the whole block using the anchor's exclusive bound; max ensures at least
            // one step, so the walk ends at the grid edge.
            int next = headerRow ? anchor.mergeRow : anchor.mergeCol;
            if (headerRow)
                r = std::max(next, r + 1);
            else
                c = std::max(next, c + 1);
        }
        return false;
    }
    // A data cell resolves to its block's anchor.
    AnchorOf(downCol_, downRow_, col, row);
    return true;
}

std::uint32_t CRealGrid::GetCurrentCellColor() const
{
    int r, c;
    // Header presses or no focus cell give the default 0xFFFFFF.
    if (!GetFocusCell(c, r) || r < fixedRows_ || c < fixedCols_)
        return 0xFFFFFF;
    return CellAt(c, r).attr.textColour;
}

bool CRealGrid::GetCellFont(int col, int row, LOGFONT& font) const
{
    if (!IsValidCell(col, row))
        return false;
    const FontRecord* f = FindFont(CellAt(col, row).font);
    if (!f)
        return false;
    font = f->font;
    return true;
}

LOGFONT CRealGrid::GetCurrentCellFont() const
{
    LOGFONT font;
    int r, c;
    // Falls back to font 0 when there is no data focus cell or its font record is missing.
    if (GetFocusCell(c, r) && r >= fixedRows_ && c >= fixedCols_ && GetCellFont(c, r, font))
        return font;
    if (const FontRecord* f = FindFont(0))
        return f->font;
    return font;
}

std::uint32_t CRealGrid::GetCurrentCellAlignment() const
{
    int r, c;
    if (!GetFocusCell(c, r) || r < fixedRows_ || c < fixedCols_)
        return kDefaultAlignment;
    return CellAt(c, r).attr.alignment;
}

bool CRealGrid::SelectionEditable() const
{
    const GridSelection& s = selection_;
    // Editable only when the selection lies wholly in the grid, past the scroll origin, with
    // ordered bounds.
    return s.IsSet() && s.left >= leftCol_ && s.top >= topRow_ && s.right < ColumnCount() && s.bottom < RowCount()
           && s.left <= s.right && s.top <= s.bottom;
}

template <typename F>
void CRealGrid::ForSelectedCells(F change)
{
    // change returns whether it altered the cell; covered cells are skipped, so each block is
    // changed once through its anchor, and one notification covers the whole call.
    if (!SelectionEditable())
        return;
    bool any = false;
    for (int r = selection_.top; r <= selection_.bottom; ++r)
        for (int c = selection_.left; c <= selection_.right; ++c) {
            Cell& cell = CellAt(c, r);
            if (!cell.IsCovered(c, r) && change(cell))
                any = true;
        }
    if (any)
        Notify(GridMessage::CellChanged);
}

void CRealGrid::ChangeSelectionFont(void (*edit)(LOGFONT&, const void*), const void* arg)
{
    ForSelectedCells([&](Cell& cell) {
        // A cell whose font id has no record starts from the default font.
        LOGFONT font = DefaultLogFont();
        if (const FontRecord* f = FindFont(cell.font))
            font = f->font;
        edit(font, arg);
        // AddFont hands back a reference; if the edit left the font as it was, that extra
        // reference is dropped at once. Otherwise SetCellFont releases the old font, so two cells
        // moving from font 2 to the same bold font end up sharing one new id with two references.
        std::uint32_t id = AddFont(font);
        if (id == cell.font) {
            ReleaseFont(id);
            return false;
        }
        SetCellFont(cell, id);
        return true;
    });
}

void CRealGrid::SetSelectionFontName(std::u16string_view face)
{
    // The lambdas capture nothing so they convert to the function pointer; each casts arg back to
    // the type its caller passed.
    ChangeSelectionFont([](LOGFONT& f, const void* a) { SetLogFontFaceName(f, *static_cast<const std::u16string_view*>(a)); }, &face);
}

void CRealGrid::SetSelectionFontHeight(std::int32_t height)
{
    ChangeSelectionFont([](LOGFONT& f, const void* a) { f.lfHeight = *static_cast<const std::int32_t*>(a); }, &height);
}

void CRealGrid::SetSelectionFontWeight(std::int32_t weight)
{
    ChangeSelectionFont([](LOGFONT& f, const void* a) { f.lfWeight = *static_cast<const std::int32_t*>(a); }, &weight);
}

void CRealGrid::SetSelectionFontItalic(bool italic)
{
    std::uint8_t v = italic ? 1 : 0;
    ChangeSelectionFont([](LOGFONT& f, const void* a) { f.lfItalic = *static_cast<const std::uint8_t*>(a); }, &v);
}

void CRealGrid::SetSelectionFontUnderline(bool underline)
{
    std::uint8_t v = underline ? 1 : 0;
    ChangeSelectionFont([](LOGFONT& f, const void* a) { f.lfUnderline = *static_cast<const std::uint8_t*>(a); }, &v);
}

void CRealGrid::SetSelectionFont(const LOGFONT& font)
{
    ChangeSelectionFont([](LOGFONT& f, const void* a) { f = *static_cast<const LOGFONT*>(a); }, &font);
}

void CRealGrid::SetSelectionColor(std::uint32_t colour)
{
    ForSelectedCells([&](Cell& cell) {
        if (cell.attr.textColour == colour)
            return false;
        cell.attr.textColour = colour;
        return true;
    });
}

void CRealGrid::SetSelectionAlignment(std::uint32_t alignment)
{
    ForSelectedCells([&](Cell& cell) {
        if (cell.attr.alignment == alignment)
            return false;
        cell.attr.alignment = alignment;
        // An open edit control is realigned at once instead of waiting for it to be recreated.
        if (cell.attr.type == EditType() && cell.editor)
            cell.editor->SetAlignmentStyle(EditAlignBits(alignment));
        return true;
    });
}

// ---------------------------------------------------------------- lines and borders

bool CRealGrid::GridLinesShown() const
{
    const PenRecord* p = FindPen(0);
    // Grid lines are shown when pen 0 exists and draws a line.
    return p && p->style != PS_NULL;
}

void CRealGrid::ShowGridLines(bool show)
{
    if (GridLinesShown() == show)
        return;
    auto it = pens_.find(0);
    if (it == pens_.end()) {
        // A missing pen 0 is created, and the counter is kept above 0 so new pens start past it.
        it = pens_.emplace(0, PenRecord{1, PS_NULL, 0, 0}).first;
        nextPenId_ = std::max(nextPenId_, 1u);
    }
    // Pen 0 is changed in place, so every cell using it changes at once and no reference count
    // moves.
    it->second.style = show ? PS_SOLID : PS_NULL;
    it->second.width = 0;
    it->second.colour = show ? 0xC0C0C0 : 0;
    Notify(GridMessage::CellChanged);
}

void CRealGrid::SetRangeBorders(int left, int top, int right, int bottom, const BorderSpec& spec, bool notify)
{
    // Bounds are inclusive and must lie in the data area and inside the grid; otherwise nothing is
    // changed.
    if (top < fixedRows_ || bottom < fixedRows_ || left < fixedCols_ || right < fixedCols_)
        return;
    if (top > bottom || left > right || bottom >= RowCount() || right >= ColumnCount())
        return;
    // Each call hands over a new reference, which SetCellPen then takes over.
    auto penFor = [&](const BorderItem& item) {
        return AddPen(std::uint32_t(item.style), std::uint32_t(item.width), item.colour);
    };
    auto setSide = [&](int col, int row, int side, const BorderItem& item) {
        SetCellPen(CellAt(col, row), side, penFor(item));
    };
    const BorderItem* items = spec.items;
    if (items[0].apply) {
        for (int r = top; r <= bottom; ++r)
            for (int c = left - 1; c <= right - 1; ++c) {
                if (c < 0)
                    continue;
                const Cell& cell = CellAt(c, r);
                if (!cell.IsCovered(c, r))
                    setSide(c, r, PenRight, items[0]);
                else if (cell.mergeCol >= fixedCols_)
                    setSide(cell.mergeCol, r, PenRight, items[0]);
            }
    }
    // Only the row above the range is touched: its bottom pens, with covered cells passing to the
    // cell in their anchor's row and the same column.
    if (items[1].apply && top - 1 >= 0) {
        const int r = top - 1;
        for (int c = left; c <= right; ++c) {
            const Cell& cell = CellAt(c, r);
            if (!cell.IsCovered(c, r))
                setSide(c, r, PenBottom, items[1]);
            else if (cell.mergeRow >= fixedRows_)
                setSide(c, cell.mergeRow, PenBottom, items[1]);
        }
    }
    // Items 2 and 3 set right and bottom pens across the range; a covered cell passes the pen to
    // its anchor only when the block ends on the range's right or bottom edge.
    for (int side : {PenRight, PenBottom}) {
        const BorderItem& item = items[side == PenRight ? 2 : 3];
        if (!item.apply)
            continue;
        for (int r = top; r <= bottom; ++r)
            for (int c = left; c <= right; ++c) {
                const Cell& cell = CellAt(c, r);
                if (!cell.IsCovered(c, r)) {
                    setSide(c, r, side, item);
                    continue;
                }
                const Cell& anchor = CellAt(cell.mergeCol, cell.mergeRow);
                const bool endsAtEdge = side == PenRight ? anchor.mergeCol - 1 == right : anchor.mergeRow - 1 == bottom;
                if (endsAtEdge)
                    setSide(cell.mergeCol, cell.mergeRow, side, item);
            }
    }
    // Items 6 and 7 fill the fifth and sixth pens of uncovered cells whose block fits inside the
    // range.
    for (int k : {6, 7}) {
        if (!items[k].apply)
            continue;
        for (int r = top; r <= bottom; ++r)
            for (int c = left; c <= right; ++c) {
                Cell& cell = CellAt(c, r);
                if (cell.IsCovered(c, r) || cell.mergeCol - 1 > right || cell.mergeRow - 1 > bottom)
                    continue;
                std::uint32_t id = penFor(items[k]);
                // A fifth or sixth pen holds a reference only when it is not 0.
                if (id == 0)
                    ReleasePen(0);
                // The slot's old pen is released only when set, matching ReleaseCell.
                std::uint32_t& slot = k == 6 ? cell.pen5 : cell.pen6;
                if (slot)
                    ReleasePen(slot);
                slot = id;
            }
    }
    // notify false lets callers batch several border changes into one message.
    if (notify)
        Notify(GridMessage::CellChanged);
}

// ---------------------------------------------------------------- model swap

void CRealGrid::SwapModel(CRealGrid& o)
{
    // Swaps the model only: fonts, pens, their counters, rows with their cells and editors,
    // columns, layout and formulas. Observer, editor factory, current cell, pressed cell and
    // selection stay with each object.
    fonts_.swap(o.fonts_);
    std::swap(nextFontId_, o.nextFontId_);
    pens_.swap(o.pens_);
    std::swap(nextPenId_, o.nextPenId_);
    rows_.swap(o.rows_);
    columns_.swap(o.columns_);
    std::swap(fixedRows_, o.fixedRows_);
    std::swap(fixedCols_, o.fixedCols_);
    std::swap(topRow_, o.topRow_);
    std::swap(leftCol_, o.leftCol_);
    std::swap(defaultRowHeight_, o.defaultRowHeight_);
    std::swap(defaultColumnWidth_, o.defaultColumnWidth_);
    formulas_.Swap(o.formulas_);
}

}   // namespace grid
