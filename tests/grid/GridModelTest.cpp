/*
 * Exercises the grid model through its public calls: the default layout, the font and pen records
 * that cells share by reference count, cell text with validators and formatters, formula parsing,
 * cycle refusal and recalculation, merged blocks, selection-wide style setters, borders, and row
 * and column sizing. Most tests start from DefaultGrid() and enter text through the helper
 * Type(grid, row, column, text). The grid's own calls, such as GetCell, SetCellValidator,
 * SetCellContent and CreateCellEditor, take the column first. GridSpy, attached with SetObserver,
 * records the notifications the grid sends, and FakeFactory records each editor the grid asks it
 * to build. Several tests end with ExpectReferencesBalanced, which checks that every record's
 * count matches the cells that point at it.
 */
#include "GridTestUtil.h"

#include "grid/Registry.h"

#include <set>

using namespace grid;
using namespace gridtest;

namespace {

// Every cell holds one font and four pen references (and one for a fifth or
// sixth pen when set); the default records keep one more from their creation.
void ExpectReferencesBalanced(const CRealGrid& g)
{
    // Tallies how many references the cells hold for each font id and each pen id. Each cell adds
    // one font and its four pens, plus pen5 and pen6 when they are non-zero.
    std::map<std::uint32_t, std::uint32_t> fonts, pens;
    for (int r = 0; r < g.RowCount(); ++r)
        for (int c = 0; c < g.ColumnCount(); ++c) {
            const Cell& cell = g.GetCell(c, r);
            ++fonts[cell.font];
            for (auto p : cell.pens)
                ++pens[p];
            if (cell.pen5)
                ++pens[cell.pen5];
            if (cell.pen6)
                ++pens[cell.pen6];
        }
    // Font 0 and pens 0 to 2 keep one reference from their creation that no cell accounts for,
    // hence the +1. In the default grid, font 0 is 36 cells plus 1, which gives 37.
    for (auto& [id, rec] : g.Fonts())
        EXPECT_EQ(rec.refCount, fonts[id] + (id == 0 ? 1 : 0)) << "font " << id;
    for (auto& [id, rec] : g.Pens())
        EXPECT_EQ(rec.refCount, pens[id] + (id <= 2 ? 1 : 0)) << "pen " << id;
    // Every pen id that a cell holds must still have a record, so no cell may point at a released
    // pen.
    for (auto& [id, n] : pens)
        EXPECT_TRUE(g.FindPen(id) != nullptr || n == 0) << "pen " << id << " used but missing";
}

}   // namespace

TEST(GridModel, DefaultTable)
{
    // DefaultGrid gives 6 x 6 cells with one fixed header row and one fixed header column,
    // scrolled so the first data row and column show first.
    auto g = DefaultGrid();
    ASSERT_EQ(g->RowCount(), 6);
    ASSERT_EQ(g->ColumnCount(), 6);
    EXPECT_EQ(g->FixedRows(), 1);
    EXPECT_EQ(g->FixedCols(), 1);
    EXPECT_EQ(g->TopRow(), 1);
    EXPECT_EQ(g->LeftCol(), 1);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(g->ColumnWidth(i), 60);
        EXPECT_EQ(g->RowHeight(i), 24);
    }
    // Header cells (row 0 or column 0) are read-only, use pen 1 and have the button-face
    // background. The 25 data cells are editable and use pen 2. Each cell starts as its own
    // one-by-one block, so mergeCol and mergeRow are one past its own column and row.
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c) {
            const Cell& cell = g->GetCell(c, r);
            const bool header = r == 0 || c == 0;
            EXPECT_EQ(cell.pens[0], header ? 1u : 2u);
            EXPECT_EQ(cell.pens[3], header ? 1u : 2u);
            EXPECT_EQ(cell.attr.type, header ? ReadonlyType() : EditType());
            EXPECT_EQ(cell.attr.textColour, header ? 0u : 0xFFFFFFu);
            EXPECT_EQ(cell.attr.background, header ? kButtonFaceColour : 0u);
            EXPECT_EQ(cell.attr.alignment, DT_CENTER);
            EXPECT_EQ(cell.attr.formatter, SameFormator());
            EXPECT_EQ(cell.validator, PassAlwaysValidator());
            EXPECT_EQ(cell.mergeCol, c + 1);
            EXPECT_EQ(cell.mergeRow, r + 1);
            EXPECT_EQ(cell.sharedEdges, 1u);
            EXPECT_EQ(cell.font, 0u);
        }
    // Pen 2 holds 25 data cells x 4 pens + 1 creation = 101. Pen 1 holds 11 header cells x 4 + 1 =
    // 45. Font 0 holds 36 cells + 1 = 37.
    EXPECT_EQ(g->FindPen(2)->refCount, 101u);
    EXPECT_EQ(g->FindPen(1)->refCount, 45u);
    EXPECT_EQ(g->FindPen(0)->refCount, 1u);   // the data cells gave theirs back
    EXPECT_EQ(g->FindFont(0)->refCount, 37u);
    EXPECT_EQ(g->FindFont(0)->font, DefaultLogFont());
    EXPECT_EQ(LogFontFaceName(g->FindFont(0)->font), u"宋体");
    ExpectReferencesBalanced(*g);
}

TEST(GridModel, ResetGivesDataCellsTheGridLinePen)
{
    CRealGrid g;
    // ResetToDefault alone leaves the data cells on pen 0, the grid-line pen, giving 25 x 4 + 1 =
    // 101 references, while pen 2 holds only its creation's reference. The previous test shows the
    // default grid's data cells on pen 2 instead.
    g.ResetToDefault();
    EXPECT_EQ(g.GetCell(2, 2).pens, (std::array<std::uint32_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(g.FindPen(0)->refCount, 101u);
    EXPECT_EQ(g.FindPen(0)->style, PS_NULL);
    EXPECT_EQ(g.FindPen(1)->colour, 0xC0C0C0u);
    EXPECT_EQ(g.FindPen(2)->colour, 0x00FFFFu);
    EXPECT_EQ(g.FindPen(2)->refCount, 1u);   // only its own creation
    // Grid lines start hidden and pen 0 has the PS_NULL style. Showing them recolours pen 0 in
    // place to pen 1's colour without changing any cell's reference, so the count stays at 101.
    EXPECT_FALSE(g.GridLinesShown());
    g.ShowGridLines(true);
    EXPECT_TRUE(g.GridLinesShown());
    EXPECT_EQ(g.FindPen(0)->colour, 0xC0C0C0u);
    EXPECT_EQ(g.FindPen(0)->refCount, 101u);
}

TEST(GridModel, FontsAndPensShareRecords)
{
    // A fresh grid has no records, so the first font added gets id 0.
    CRealGrid g;
    LOGFONT f = DefaultLogFont();
    f.lfWeight = 700;
    // Fonts are matched on their whole LOGFONT bytes. The same font again returns the same id and
    // raises refCount, while a font differing only in bytes past the face name's terminator gets a
    // new record.
    EXPECT_EQ(g.AddFont(f), 0u);
    EXPECT_EQ(g.AddFont(f), 0u);
    EXPECT_EQ(g.FindFont(0)->refCount, 2u);
    LOGFONT other = f;
    other.lfFaceName[20] = u'x';   // differs only after the terminator: bytewise different
    EXPECT_EQ(g.AddFont(other), 1u);
    // Two releases drop font 0 to zero, which removes the record. The next add takes id 2, so ids
    // are not reused once a record is gone.
    g.ReleaseFont(0);
    g.ReleaseFont(0);
    EXPECT_EQ(g.FindFont(0), nullptr);
    EXPECT_EQ(g.AddFont(f), 2u);

    // On an empty pen map, a PS_NULL request creates a real record with id 0.
    EXPECT_EQ(g.AddPen(PS_NULL, 0, 0), 0u);   // empty map: a real record
    EXPECT_EQ(g.AddPen(PS_SOLID, 1, 0xFF), 1u);
    EXPECT_EQ(g.AddPen(PS_SOLID, 1, 0xFF), 1u);
    EXPECT_EQ(g.FindPen(1)->refCount, 2u);
    // Any other "no line" request is the grid-line pen, with a reference.
    EXPECT_EQ(g.AddPen(PS_NULL, 3, 0xFF), 0u);
    // Pen 0 now counts its creation plus this request, so it holds 2.
    EXPECT_EQ(g.FindPen(0)->refCount, 2u);
    // Releasing id 7, which was never created, leaves the map with its two records.
    g.ReleasePen(7);   // unknown ids are ignored
    EXPECT_EQ(g.Pens().size(), 2u);
}

TEST(GridModel, FormattersAndValidators)
{
    // Percent scales the parsed value by 100 and adds a percent sign, and text that does not parse
    // shows as 0%. RMB prefixes the currency sign, and Same returns the text as is.
    EXPECT_EQ(FormatForDisplay(FindFormator("Percent"), u"0.5"), u"50%");
    EXPECT_EQ(FormatForDisplay(FindFormator("Percent"), u"abc"), u"0%");
    EXPECT_EQ(FormatForDisplay(FindFormator("RMB"), u"12.5"), u"￥12.5");
    EXPECT_EQ(FormatForDisplay(FindFormator("Same"), u"12.5"), u"12.5");
    // Lookup by name is case-sensitive.
    EXPECT_EQ(FindFormator("same"), nullptr);
    // createsEditor decides whether CreateCellEditor builds an editor. Header cells use Readonly,
    // and a later test gets null for them.
    EXPECT_EQ(FindCellType("Edit")->createsEditor, true);
    EXPECT_EQ(FindCellType("Readonly")->createsEditor, false);

    // Runs one validator on one text and returns the message it leaves, which is empty when the
    // text passes.
    auto check = [](const char* name, const std::u16string& text) {
        std::u16string msg;
        RunValidator(FindValidator(name), text, msg);
        return msg;
    };
    // Int0_100 gives one message for text that is not a whole number (abc, 1.5) and another for a
    // whole number outside 0 to 100. An empty text passes, as does 100.
    EXPECT_EQ(check("Int0_100", u"abc"), u"不是一个整数。");
    EXPECT_EQ(check("Int0_100", u"1.5"), u"不是一个整数。");
    EXPECT_EQ(check("Int0_100", u"101"), u"必须是[0, 100]上的整数。");
    EXPECT_EQ(check("Int0_100", u"-1"), u"必须是[0, 100]上的整数。");
    EXPECT_EQ(check("Int0_100", u""), u"");
    EXPECT_EQ(check("Int0_100", u"100"), u"");
    // Dbl0_1 needs the whole text to be a number: 0.5x fails as not a real number, not as out of
    // range.
    EXPECT_EQ(check("Dbl0_1", u"1.5"), u"必须是[0, 1]上的实数。");
    EXPECT_EQ(check("Dbl0_1", u"0.5x"), u"不是一个实数。");
    EXPECT_EQ(check("Dbl0_1", u"0.25"), u"");
    EXPECT_EQ(check("PassAlways", u"anything"), u"");
}

TEST(GridModel, CellTextAndValidatorOnCommit)
{
    auto g = DefaultGrid();
    GridSpy rec;
    g->SetObserver(&rec);
    // The validator set on column 2, row 2 runs on each SetCellText. The last argument only
    // decides whether CellChanged is sent, so the second call clears the message without a
    // notification.
    g->SetCellValidator(2, 2, FindValidator("Int0_100"));
    g->SetCellText(2, 2, u"abc", true);
    EXPECT_EQ(g->GetCell(2, 2).message, u"不是一个整数。");
    EXPECT_EQ(rec.Count(GridMessage::CellChanged), 1);
    g->SetCellText(2, 2, u"50", false);
    EXPECT_EQ(g->GetCell(2, 2).message, u"");
    EXPECT_EQ(rec.Count(GridMessage::CellChanged), 1);
    // Coordinates outside the grid read as empty text.
    EXPECT_EQ(g->GetCellText(99, 99), u"");
}

TEST(GridModel, TypedTextIsValidatedUnlessACycleWasReported)
{
    auto g = DefaultGrid();
    // Type takes the row first, so Type(*g, 1, 2, ...) fills B1, which GetCell reads as (2, 1).
    g->SetCellValidator(2, 1, FindValidator("Int0_100"));   // B1
    Type(*g, 1, 2, u"abc");
    EXPECT_EQ(g->GetCell(2, 1).message, u"不是一个整数。");
    Type(*g, 1, 2, u"42");
    EXPECT_EQ(g->GetCell(2, 1).message, u"");
    Type(*g, 1, 1, u"=B1*10");   // A1
    Type(*g, 1, 2, u"=A1");      // closes a cycle: its message wins over the validator's
    EXPECT_EQ(g->GetCell(2, 1).message, u"单元格公式存在依赖环。");
    // Once A1 is the plain 500, B1's "=A1/2" no longer closes a cycle. It is accepted, computes
    // 250 and then fails the validator's range check.
    Type(*g, 1, 1, u"500");
    Type(*g, 1, 2, u"=A1/2");    // formula results are validated too
    EXPECT_EQ(Text(*g, 1, 2), "250");
    EXPECT_EQ(g->GetCell(2, 1).message, u"必须是[0, 100]上的整数。");
}

TEST(GridModel, CopyCellMovesEditorAndKeepsReferencesBalanced)
{
    auto g = DefaultGrid();
    FakeFactory factory;
    g->SetEditorFactory(&factory);
    // A1 gets the formula =1+1, and item 6 of the border spec gives it a fifth pen.
    Type(*g, 1, 1, u"=1+1");
    BorderSpec fifth{};
    fifth.items[6] = {PS_SOLID, 3, 0x123456, 1};
    g->SetRangeBorders(1, 1, 1, 1, fifth, false);
    const Cell& src = g->GetCell(1, 1);
    ASSERT_NE(src.pen5, 0u);
    ASSERT_NE(g->CreateCellEditor(1, 1), nullptr);
    const Cell& dst = g->GetCell(2, 2);
    // CopyCell takes the destination column and row, then the source column and row. It copies the
    // shown result "2" but not the formula or the fifth pen, and the source's editor ends up on
    // the destination. The balance check then confirms that the copy gained or lost no reference.
    g->CopyCell(2, 2, 1, 1);
    EXPECT_EQ(dst.text, u"2");
    EXPECT_EQ(dst.formula, nullptr);
    EXPECT_EQ(dst.pen5, 0u);
    EXPECT_NE(dst.editor, nullptr);
    EXPECT_EQ(src.editor, nullptr);
    ExpectReferencesBalanced(*g);
}

TEST(GridModel, EditorsFollowTypeAndAlignment)
{
    auto g = DefaultGrid();
    FakeFactory factory;
    g->SetEditorFactory(&factory);
    // Header cells use the Readonly type, so no editor is requested.
    EXPECT_EQ(g->CreateCellEditor(1, 0), nullptr);   // header: "Readonly"
    CellAttributes right = g->GetCell(3, 2).attr;
    right.alignment = DT_RIGHT;
    g->SetCellAttributes(3, 2, right);
    // Type(row 2, column 3) fills the same cell that SetCellAttributes(3, 2) aligned right.
    Type(*g, 2, 3, u"=2*3");
    ASSERT_NE(g->CreateCellEditor(3, 2), nullptr);
    ASSERT_EQ(factory.requests.size(), 1u);
    const EditorRequest& req = factory.requests[0];
    // The request carries ES_RIGHT from the cell's DT_RIGHT alignment. Its control id is column +
    // row x column count = 3 + 2 x 6 = 15, and its text is the formula source rather than the
    // result.
    EXPECT_EQ(req.style, 0x50000000u | ES_RIGHT | 0x1044u);
    EXPECT_EQ(req.controlId, 3 + 2 * 6);
    EXPECT_EQ(req.text, u"=2*3");
    // A second request for the same cell returns the editor already built for it.
    EXPECT_EQ(g->CreateCellEditor(3, 2), factory.last);   // one editor per cell

    GridSpy rec;
    g->SetObserver(&rec);
    g->SetCurrentCell(3, 2);
    factory.last->text = u"=2*3";   // unchanged: nothing happens
    g->CommitEditorText(3, 2);
    EXPECT_EQ(rec.log().size(), 0u);
    // EndEdit commits changed editor text: the formula is re-evaluated to 8, the cell drops its
    // editor, and CellChanged is the last notification.
    factory.last->text = u"=2*4";
    g->EndEdit(3, 2);
    EXPECT_EQ(Text(*g, 2, 3), "8");
    EXPECT_EQ(g->GetCell(3, 2).editor, nullptr);
    EXPECT_EQ(rec.log().back().first, GridMessage::CellChanged);
}

TEST(Formulas, CycleIsRefusedWithTheGridsMessage)
{
    auto g = DefaultGrid();
    // B1 already reads A1, so A1 = B1+1 would close a cycle. The grid refuses it, keeping A1 as
    // text with the cycle message and no formula, and only B1's formula stays in the list.
    Type(*g, 1, 2, u"=A1+1");   // B1
    Type(*g, 1, 1, u"=B1+1");   // A1
    EXPECT_EQ(Text(*g, 1, 1), "=B1+1");
    EXPECT_EQ(g->GetCell(1, 1).message, u"单元格公式存在依赖环。");
    EXPECT_EQ(g->GetCell(1, 1).formula, nullptr);
    EXPECT_EQ(g->Formulas().Size(), 1u);
    // B1 still computes: A1's refused text reads as 0, so A1+1 = 1. Once A1 becomes 5, B1 shows 6.
    EXPECT_EQ(Text(*g, 1, 2), "1");
    // Typing plain text again clears the message.
    Type(*g, 1, 1, u"5");
    EXPECT_EQ(g->GetCell(1, 1).message, u"");
    EXPECT_EQ(Text(*g, 1, 2), "6");
}

TEST(Formulas, LongerCyclesAndSelfReferences)
{
    auto g = DefaultGrid();
    // Each formula is accepted until C1's closes the loop. Only C1's formula is refused, which
    // leaves two in the list.
    Type(*g, 1, 1, u"=C1");   // A1
    Type(*g, 1, 2, u"=A1");   // B1
    Type(*g, 1, 3, u"=B1*2"); // C1 closes A1 -> C1 -> B1 -> A1
    EXPECT_EQ(g->GetCell(3, 1).message, u"单元格公式存在依赖环。");
    EXPECT_EQ(g->Formulas().Size(), 2u);
    Type(*g, 2, 1, u"=SUM(A1:A3)");   // A2 reads itself through the range
    // A range that covers the formula's own cell counts as a self reference, not as a cycle.
    EXPECT_EQ(g->GetCell(1, 2).formula, nullptr);
    EXPECT_EQ(Text(*g, 2, 1), "=SUM(A1:A3)");
    EXPECT_EQ(FormulaMessageOf(g->GetCell(1, 2).message), FormulaMessage::SelfReference);
}

TEST(Formulas, AFormulaKeptAsTextSaysWhy)
{
    auto g = DefaultGrid();
    // Types the text into B2, checks that it stayed as text, and returns the reason read back from
    // its message.
    const auto why = [&](const std::u16string& text) {
        Type(*g, 2, 2, text);
        EXPECT_EQ(g->GetCell(2, 2).formula, nullptr);
        EXPECT_EQ(g->GetCellText(2, 2), text);
        return FormulaMessageOf(g->GetCell(2, 2).message);
    };
    // B2 reading itself is a self reference. A criterion nested inside a criterion, 5000 nested
    // brackets and a sign right after an operator are each refused, while a bracketed negative
    // number is accepted.
    EXPECT_EQ(why(u"=B2+1"), FormulaMessage::SelfReference);
    EXPECT_EQ(why(u"=COUNTIF(A1:A3,\"EQ(COUNTIF(A1:A3,\"EQ(1)\"))\")"), FormulaMessage::CriterionInCriterion);
    EXPECT_EQ(why(u"=" + std::u16string(5000, u'(') + u"1" + std::u16string(5000, u')')), FormulaMessage::TooDeep);
    EXPECT_EQ(why(u"=2*-3"), FormulaMessage::SignAfterOperator);
    EXPECT_EQ(why(u"=--1"), FormulaMessage::SignAfterOperator);
    Type(*g, 2, 2, u"=2*(-3)");
    EXPECT_NE(g->GetCell(2, 2).formula, nullptr);
    // Every form the grammar does not take says why.
    const struct {
        const char16_t* text;
        FormulaMessage reason;
    } forms[] = {
        {u"=50%*2", FormulaMessage::UnknownCharacter},  {u"=-2^2", FormulaMessage::UnknownCharacter},
        {u"=SUM(50%)", FormulaMessage::UnknownCharacter}, {u"=A1&B1", FormulaMessage::UnknownCharacter},
        {u"=1<2", FormulaMessage::UnknownCharacter},    {u"=中文", FormulaMessage::UnknownCharacter},
        {u"=1.2.3", FormulaMessage::BadNumber},         {u"=5E", FormulaMessage::BadNumber},
        {u"=FOO(1)", FormulaMessage::UnknownName},      {u"=A0", FormulaMessage::UnknownName},
        {u"=A1:XYZ", FormulaMessage::UnknownName},      {u"=SUM(B3:A1)", FormulaMessage::BadRange},
        {u"=1+", FormulaMessage::ValueMissing},         {u"=", FormulaMessage::ValueMissing},
        {u"=*2", FormulaMessage::ValueMissing},         {u"=()", FormulaMessage::ValueMissing},
        {u"=SUM(1,)", FormulaMessage::ValueMissing},    {u"=(1+2", FormulaMessage::BracketNotClosed},
        {u"=SUM(1,2", FormulaMessage::BracketNotClosed}, {u"=(1 2)", FormulaMessage::OperatorMissing},
        {u"=SUM(1 2)", FormulaMessage::OperatorMissing}, {u"=SUM 1", FormulaMessage::BadCall},
        {u"=NOT(1,2)", FormulaMessage::BadCall},        {u"=COUNTIF(\"EQ(1)\")", FormulaMessage::BadCriterion},
        {u"=COUNTIF(A1:A3,\"SUM(1)\")", FormulaMessage::BadCriterion},
        {u"=COUNTIF(A1:A3,\"EQ(A1:A2)\")", FormulaMessage::BadCriterion},
        {u"=COUNTIF(A1:A3,\"EQ(1))", FormulaMessage::BadCriterion},
    };
    // Each refused form must also leave a non-empty message on the cell.
    for (const auto& f : forms) {
        EXPECT_EQ(why(f.text), f.reason) << QString::fromUtf16(f.text).toStdString();
        EXPECT_FALSE(g->GetCell(2, 2).message.empty());
    }
    // Each reason has a text of its own.
    std::set<std::u16string> texts;
    // Walks every reason from Cycle to Unreadable: each text is non-empty and maps back to its own
    // reason. Those values number Unreadable - Cycle + 1, so the set size can only equal
    // Unreadable if Cycle is 1 and no two texts match.
    for (int m = int(FormulaMessage::Cycle); m <= int(FormulaMessage::Unreadable); ++m) {
        EXPECT_FALSE(FormulaMessageText(FormulaMessage(m)).empty()) << m;
        texts.insert(FormulaMessageText(FormulaMessage(m)));
        EXPECT_EQ(FormulaMessageOf(FormulaMessageText(FormulaMessage(m))), FormulaMessage(m));
    }
    EXPECT_EQ(texts.size(), std::size_t(FormulaMessage::Unreadable));
}

TEST(Formulas, DependencyOrderAndRecalculation)
{
    auto g = DefaultGrid();
    // C1 is entered before the B1 it reads, yet after A1 = 5 it shows 11. The formula list puts B1
    // (column 2) before C1.
    Type(*g, 1, 3, u"=B1+1");   // C1 entered first
    Type(*g, 1, 2, u"=A1*2");   // B1
    Type(*g, 1, 1, u"5");
    EXPECT_EQ(Text(*g, 1, 2), "10");
    EXPECT_EQ(Text(*g, 1, 3), "11");
    EXPECT_EQ(g->Formulas().At(0)->column, 2);   // B1 stands before C1
    // Shown gives the formula source, while Text gives its result.
    EXPECT_EQ(Shown(*g, 1, 3), "=B1+1");
    // Text that is not a number reads as 0, so B1 becomes 0 and C1 becomes 1.
    Type(*g, 1, 1, u"abc");
    EXPECT_EQ(Text(*g, 1, 2), "0");
    EXPECT_EQ(Text(*g, 1, 3), "1");
}

TEST(Formulas, TextsAndFailures)
{
    auto g = DefaultGrid();
    // Leading blanks before "=" still lead to a formula attempt. The text is kept as typed and
    // carries the ValueMissing message.
    Type(*g, 1, 1, u"  =1+");
    EXPECT_EQ(Text(*g, 1, 1), "  =1+");
    EXPECT_EQ(g->GetCell(1, 1).message, FormulaMessageText(FormulaMessage::ValueMissing));
    // Stored untrimmed, parsed upper-cased.
    EXPECT_TRUE(g->SetCellContent(1, 2, u" =sum(b2:b3)+pi()"));
    // SetCellContent takes the column first, so this reads back the same A2, upper-cased.
    EXPECT_EQ(Shown(*g, 2, 1), "=SUM(B2:B3)+PI()");
    // Division by zero shows #NUM!, and a formula reading that cell treats it as 0, so A4 = 0 + 2.
    Type(*g, 3, 1, u"=1/0");
    EXPECT_EQ(Text(*g, 3, 1), "#NUM!");
    Type(*g, 4, 1, u"=A3+2");
    EXPECT_EQ(Text(*g, 4, 1), "2");
    // The result only changes at a recalculation.
    g->SetCellInput(1, 5, u"=7");
    // SetCellInput stores the formula but leaves the result empty until Recalculate runs.
    EXPECT_EQ(Text(*g, 5, 1), "");
    g->Recalculate();
    EXPECT_EQ(Text(*g, 5, 1), "7");
}

// A formula ended with Enter in the multi-line editor carries a line end;
// no blank before or after a formula makes it text.
TEST(Formulas, BlanksAndLineEndsAroundAFormulaKeepItAFormula)
{
    // Each formula is first typed bare into A3 of a reference grid. Every variant below must match
    // that grid's result and shown source.
    const std::u16string formulas[] = {u"=A1+A2", u"=5+7", u"=SUM(A1:A2)", u"=COUNTIF(A1:A2,\"GE(6)\")", u"=-A1*2"};
    const std::u16string blanks[] = {u"", u" ", u"\t", u"\n", u"\r\n", u"\n\n", u" \r\n\t", u"\v\f"};
    for (const std::u16string& f : formulas) {
        auto plain = DefaultGrid();
        Type(*plain, 1, 1, u"5");
        Type(*plain, 2, 1, u"7");
        Type(*plain, 3, 1, f);
        ASSERT_NE(plain->GetCell(1, 3).formula, nullptr) << Narrow(f);
        // 8 blanks before x 8 after x 2 placements gives 128 variants per formula. Each runs in a
        // fresh grid so that no earlier input lingers.
        for (const std::u16string& before : blanks)
            for (const std::u16string& after : blanks) {
                // Inside the formula too, after the "=".
                for (const bool inside : {false, true}) {
                    const std::u16string typed =
                        before + (inside ? u"=" + before + f.substr(1) + after : f + after);
                    auto g = DefaultGrid();
                    // A1 keeps a trailing line end, and it must still read as 5 for the results to
                    // match the reference grid.
                    Type(*g, 1, 1, u"5\n");   // a value ended with Enter
                    Type(*g, 2, 1, u"7");
                    EXPECT_TRUE(g->SetCellContent(1, 3, typed)) << Narrow(typed);
                    EXPECT_EQ(Text(*g, 3, 1), Text(*plain, 3, 1)) << Narrow(typed);
                    EXPECT_EQ(Shown(*g, 3, 1), Shown(*plain, 3, 1)) << Narrow(typed);
                }
            }
    }
}

TEST(Merging, ToggleSplitAndCoveredCells)
{
    auto g = DefaultGrid();
    FakeFactory factory;
    g->SetEditorFactory(&factory);
    // The editor at (3, 3) lies inside the block merged next, so merging drops it.
    g->CreateCellEditor(3, 3);
    GridSpy rec;
    g->SetObserver(&rec);
    // GridRange ends are one past the last column and row.
    const GridRange block{2, 2, 4, 4};   // columns 2-3, rows 2-3
    EXPECT_TRUE(g->IsRangeUnmerged(block));
    // Merging sets the anchor's mergeCol and mergeRow to the block's far ends and sends a single
    // CellChanged for the whole block.
    EXPECT_TRUE(g->ToggleMerge(block));
    EXPECT_TRUE(g->IsMergeAnchor(2, 2));
    EXPECT_EQ(g->GetCell(2, 2).mergeCol, 4);
    EXPECT_EQ(g->GetCell(2, 2).mergeRow, 4);
    EXPECT_TRUE(g->IsCovered(3, 3));
    EXPECT_EQ(g->GetCell(3, 3).editor, nullptr);
    EXPECT_EQ(rec.Count(GridMessage::CellChanged), 1);
    // Toggling a range that touches part of the block splits the whole block.
    EXPECT_TRUE(g->ToggleMerge({3, 3, 5, 5}));
    EXPECT_TRUE(g->IsRangeUnmerged({1, 1, 6, 6}));
    // Merging over part of an existing block splits that block first.
    g->MergeRange({1, 1, 3, 3});
    // The second block overlaps the first at (2, 2), so the first is split back into single cells
    // before the new block forms. (1, 1) and (2, 1) again end one past themselves.
    g->MergeRange({2, 2, 4, 4});
    EXPECT_EQ(g->GetCell(1, 1).mergeCol, 2);
    EXPECT_EQ(g->GetCell(1, 1).mergeRow, 2);
    EXPECT_EQ(g->GetCell(2, 1).mergeCol, 3);
    EXPECT_TRUE(g->IsMergeAnchor(2, 2));
    // An end past the 6 x 6 grid is refused, and MergeRange returns false.
    EXPECT_FALSE(g->MergeRange({4, 4, 7, 5}));   // past the grid
}

TEST(Selection, ExtendsOverBlocksAndFindsTheFocusCell)
{
    auto g = DefaultGrid();
    // A selection grows to take in every block it touches, so 1..2 grows to 1..3 to hold the 2..3
    // block.
    g->MergeRange({2, 2, 4, 4});
    g->SetSelection(1, 1, 2, 2, true);
    EXPECT_EQ(g->Selection(), (GridSelection{1, 1, 3, 3}));
    // Corners may come in either order. The result is sorted and grown back to 2 to take in the
    // block.
    g->SetSelection(5, 3, 3, 3, true);
    EXPECT_EQ(g->Selection(), (GridSelection{2, 2, 3, 5}));
    // GetSelectionRect reports the same area with exclusive ends (5 becomes 6 and 3 becomes 4),
    // its fields in a different order from the selection's.
    EXPECT_EQ(g->GetSelectionRect(), (GridRange{2, 2, 6, 4}));

    int r, c;
    // No down cell has been set yet, so there is no focus cell.
    EXPECT_FALSE(g->GetFocusCell(c, r));
    g->SetDownCell(3, 3);   // covered: its anchor
    ASSERT_TRUE(g->GetFocusCell(c, r));
    EXPECT_EQ(r, 2);
    EXPECT_EQ(c, 2);
    g->SetDownCell(0, 0);   // corner
    ASSERT_TRUE(g->GetFocusCell(c, r));
    EXPECT_EQ(r, 1);
    EXPECT_EQ(c, 1);
    g->SetDownCell(2, 0);   // column header: walks past the two-wide block
    ASSERT_TRUE(g->GetFocusCell(c, r));
    EXPECT_EQ(r, 1);
    EXPECT_EQ(c, 2);
    g->MergeRange({2, 1, 3, 2});   // a block one column wide is accepted
    g->SetDownCell(3, 0);
    ASSERT_TRUE(g->GetFocusCell(c, r));
    EXPECT_EQ(r, 1);
    EXPECT_EQ(c, 3);
    g->SetDownCell(0, 2);   // row header: the first cell one row high
    ASSERT_TRUE(g->GetFocusCell(c, r));
    EXPECT_EQ(r, 2);
    EXPECT_EQ(c, 1);
}

TEST(Selection, CurrentCellDefaults)
{
    auto g = DefaultGrid();
    // With no down cell set, the getters still return values; here the text colour matches the one
    // the default table gives data cells.
    EXPECT_EQ(g->GetCurrentCellAlignment(), 37u);
    EXPECT_EQ(g->GetCurrentCellColor(), 0xFFFFFFu);
    EXPECT_EQ(g->GetCurrentCellFont(), DefaultLogFont());
    // Once (2, 2) is the down cell, the getters follow that cell's attributes.
    g->SetDownCell(2, 2);
    CellAttributes look = g->GetCell(2, 2).attr;
    look.textColour = 0xFF;
    look.alignment = DT_RIGHT;
    g->SetCellAttributes(2, 2, look);
    EXPECT_EQ(g->GetCurrentCellColor(), 0xFFu);
    EXPECT_EQ(g->GetCurrentCellAlignment(), DT_RIGHT);
}

TEST(Selection, FontAndColourSetters)
{
    auto g = DefaultGrid();
    GridSpy rec;
    g->SetObserver(&rec);
    g->SetSelectionColor(0xFF);   // no selection: nothing
    EXPECT_EQ(rec.log().size(), 0u);
    g->SetSelection(1, 0, 2, 1, false);   // reaches into the header row: nothing
    g->SetSelectionFontWeight(700);
    EXPECT_EQ(rec.log().size(), 0u);

    // Four data cells move from font 0 to a new bold record, so bold holds 4 and font 0 drops from
    // 37 to 33.
    g->SetSelection(1, 1, 2, 2, false);
    g->SetSelectionFontWeight(700);
    ASSERT_EQ(rec.Count(GridMessage::CellChanged), 1);
    const std::uint32_t bold = g->GetCell(1, 1).font;
    EXPECT_NE(bold, 0u);
    EXPECT_EQ(g->FindFont(bold)->refCount, 4u);
    EXPECT_EQ(g->FindFont(0)->refCount, 33u);   // the old references are given back
    // The face name is cut to 31 characters plus the terminator, and the weight 700 carries over.
    // All four cells leave the bold record together, so it reaches zero and is removed.
    g->SetSelectionFontName(u"DejaVu Sans Mono With A Name Longer Than Thirty-Two");
    LOGFONT f;
    ASSERT_TRUE(g->GetCellFont(2, 2, f));
    EXPECT_EQ(LogFontFaceName(f), u"DejaVu Sans Mono With A Name Lo");   // 31 and the terminator
    EXPECT_EQ(f.lfWeight, 700);
    EXPECT_EQ(g->FindFont(bold), nullptr);
    g->SetSelectionFontHeight(-20);
    g->SetSelectionFontItalic(true);
    g->SetSelectionFontUnderline(true);
    ASSERT_TRUE(g->GetCellFont(1, 2, f));
    EXPECT_EQ(f.lfHeight, -20);
    EXPECT_EQ(f.lfItalic, 1);
    EXPECT_EQ(f.lfUnderline, 1);
    g->SetSelectionColor(0x00FF00);
    EXPECT_EQ(g->GetCell(2, 1).attr.textColour, 0x00FF00u);
    const auto before = rec.log().size();
    g->SetSelectionColor(0x00FF00);   // no change, no notification
    EXPECT_EQ(rec.log().size(), before);
    ExpectReferencesBalanced(*g);
}

TEST(Selection, AlignmentReachesTheEditor)
{
    auto g = DefaultGrid();
    FakeFactory factory;
    g->SetEditorFactory(&factory);
    // An existing editor takes the new alignment as its ES_ bits, and the cell's attributes change
    // as well.
    g->CreateCellEditor(1, 1);
    g->SetSelection(1, 1, 1, 1, false);
    g->SetSelectionAlignment(DT_LEFT);
    EXPECT_EQ(factory.last->alignBits, ES_LEFT);
    g->SetSelectionAlignment(DT_RIGHT);
    EXPECT_EQ(factory.last->alignBits, ES_RIGHT);
    EXPECT_EQ(g->GetCell(1, 1).attr.alignment, DT_RIGHT);
}

TEST(Borders, ItemsLandOnTheRightCells)
{
    CRealGrid g;
    g.ResetToDefault();
    // InitBorderSpec fills in defaults: item 0 uses 0x00FFFF, and item 6 has style 5 but is not
    // applied.
    BorderSpec spec;
    InitBorderSpec(spec);
    EXPECT_EQ(spec.items[0].colour, 0x00FFFFu);
    EXPECT_EQ(spec.items[6].style, 5);
    EXPECT_EQ(spec.items[6].apply, 0);
    // Turning every item off first means only the items set below are drawn.
    for (auto& item : spec.items)
        item.apply = 0;
    spec.items[0] = {PS_SOLID, 1, 0xFF, 1};    // left edges
    spec.items[1] = {PS_SOLID, 2, 0xFF, 1};    // top edge
    // A line is stored as the right pen of the cell to its left or the bottom pen of the cell
    // above it. The range's left edge therefore lands on column 1 and its top edge on row 1.
    g.SetRangeBorders(2, 2, 3, 3, spec, false);
    const std::uint32_t left = g.GetCell(1, 2).pens[PenRight];
    EXPECT_EQ(g.FindPen(left)->width, 1u);
    // Item 0 also draws the inner vertical line, while item 1 draws no inner horizontal one. (3,
    // 2) keeps pen 0 because its right line is the range's right edge, which item 2 controls.
    EXPECT_EQ(g.GetCell(2, 2).pens[PenRight], left);   // inner vertical line
    EXPECT_EQ(g.GetCell(3, 2).pens[PenRight], 0u);     // the right edge is item 2
    const std::uint32_t top = g.GetCell(2, 1).pens[PenBottom];
    EXPECT_EQ(g.FindPen(top)->width, 2u);
    EXPECT_EQ(g.GetCell(2, 2).pens[PenBottom], 0u);    // no inner horizontal line
    ExpectReferencesBalanced(g);

    // Ranges touching the header do nothing.
    const auto pensBefore = g.Pens().size();
    spec.items[2] = {PS_SOLID, 4, 0xFF00, 1};
    // A range reaching row 0 is refused before any pen is created.
    g.SetRangeBorders(1, 0, 2, 2, spec, true);
    EXPECT_EQ(g.Pens().size(), pensBefore);
    EXPECT_EQ(g.GetCell(1, 1).pens[PenRight], 0u);
}

TEST(Borders, CoveredCellsPassTheirLinesToTheAnchor)
{
    CRealGrid g;
    g.ResetToDefault();
    // The block covers columns 2-3 and rows 2-3, with items 0 and 1 switched off.
    g.MergeRange({2, 2, 4, 4});
    BorderSpec spec;
    InitBorderSpec(spec);
    spec.items[0].apply = spec.items[1].apply = 0;
    spec.items[6] = {PS_SOLID, 3, 0xABCDEF, 1};
    g.SetRangeBorders(2, 2, 3, 3, spec, false);
    // The anchor receives the default-coloured right and bottom lines passed on from its covered
    // cells, and it is the only cell of the block that takes the fifth pen.
    const Cell& anchor = g.GetCell(2, 2);
    EXPECT_EQ(g.FindPen(anchor.pens[PenRight])->colour, 0x00FFFFu);
    EXPECT_EQ(g.FindPen(anchor.pens[PenBottom])->colour, 0x00FFFFu);
    EXPECT_EQ(g.FindPen(anchor.pen5)->width, 3u);
    EXPECT_EQ(g.GetCell(3, 3).pen5, 0u);   // covered cells take no fifth pen
    // A covered cell passes its right line on only when the block ends at the
    // range's right edge.
    CRealGrid h;
    h.ResetToDefault();
    // In h, the block spans columns 2-4 of row 2.
    h.MergeRange({2, 2, 5, 3});   // columns 2-4 of row 2
    InitBorderSpec(spec);
    for (auto& item : spec.items)
        item.apply = 0;
    spec.items[2] = {PS_SOLID, 2, 0xFF, 1};
    // A range of column 3 alone ends inside the block, so its right line is dropped. Widening the
    // range to column 4 reaches the block's end, and the line lands on the anchor instead of
    // covered (4, 2).
    h.SetRangeBorders(3, 2, 3, 2, spec, false);
    EXPECT_EQ(h.GetCell(2, 2).pens[PenRight], 0u);
    EXPECT_EQ(h.GetCell(3, 2).pens[PenRight], 0u);
    h.SetRangeBorders(3, 2, 4, 2, spec, false);
    EXPECT_EQ(h.FindPen(h.GetCell(2, 2).pens[PenRight])->width, 2u);
    EXPECT_EQ(h.GetCell(4, 2).pens[PenRight], 0u);
    ExpectReferencesBalanced(g);
    ExpectReferencesBalanced(h);
}

TEST(GridModel, RowHeightsColumnWidthsAndGridLines)
{
    auto g = DefaultGrid();
    g->InsertRows(6, 4);
    // With row 3 as the first data row shown, row 2 above it refuses a new height, while header
    // row 0 always takes one.
    g->SetTopRow(3);
    EXPECT_FALSE(g->SetRowHeight(2, 40));   // scrolled away above the first shown row
    EXPECT_EQ(g->RowHeight(2), 24);
    EXPECT_TRUE(g->SetRowHeight(0, 40));    // header rows always
    // A negative height is clamped to 0, setting the same height again returns false, and a row
    // past the end is refused.
    EXPECT_TRUE(g->SetRowHeight(3, -5));
    EXPECT_EQ(g->RowHeight(3), 0);
    EXPECT_FALSE(g->SetRowHeight(3, 0));    // unchanged
    EXPECT_FALSE(g->SetRowHeight(99, 10));
    EXPECT_TRUE(g->SetColumnWidth(2, 75));
    EXPECT_EQ(g->ColumnWidth(2), 75);
    // Column widths follow the same rule against LeftCol.
    g->SetLeftCol(3);
    EXPECT_FALSE(g->SetColumnWidth(2, 10));

    GridSpy rec;
    g->SetObserver(&rec);
    g->ShowGridLines(false);   // already hidden
    EXPECT_EQ(rec.log().size(), 0u);
    // Showing grid lines makes pen 0 solid and sends one CellChanged. Hiding them sets pen 0 back
    // to PS_NULL with colour 0.
    g->ShowGridLines(true);
    EXPECT_EQ(rec.Count(GridMessage::CellChanged), 1);
    EXPECT_EQ(g->FindPen(0)->style, PS_SOLID);
    g->ShowGridLines(false);
    EXPECT_EQ(g->FindPen(0)->style, PS_NULL);
    EXPECT_EQ(g->FindPen(0)->colour, 0u);
}
