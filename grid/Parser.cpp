/*
 * Turns formula text into an expression tree by recursive descent. The Lexer hands out one token
 * per Next call, and the Parser pulls them through Advance: Formula reads sums with an optional
 * leading sign, Term reads products, Factor reads values and brackets, and Call and Criterion read
 * function arguments and quoted comparisons. Each routine reports the depth of the tree it built,
 * so trees that are too deep are refused. The first reason a parse fails for, including a lexer
 * failure, is kept in the parser's why_, and ParseFormula hands it back. ParseCellReference reads
 * letter-then-digit references for the lexer's words.
 */
#include "grid/Parser.h"

#include "grid/Functions.h"
#include "grid/NumberText.h"

#include <algorithm>
#include <climits>

namespace grid {

namespace {

// Ends number and word tokens. '.' and ':' are not delimiters, so "1.5" and "A1:B2" each stay one
// token; '"' is a delimiter so criteria can be found.
bool IsDelimiter(char16_t c)
{
    switch (c) {
    case u' ': case u'\t': case u'(': case u')': case u',': case u'*':
    case u'/': case u'"': case u'+': case u'-':
        return true;
    default:
        return false;
    }
}

// Which fields are filled depends on kind: ch for Punct, fn and text for Function, r1/c1 for Cell,
// all four corners for Range, text for Number.
struct Token {
    enum Kind { Number, Function, Range, Cell, Punct, End } kind = End;
    std::u16string text;
    char16_t ch = 0;
    int fn = -1;
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;

    bool Is(char16_t c) const { return kind == Punct && ch == c; }
};

class Lexer {
public:
    explicit Lexer(std::u16string_view text) : s_(text) {}

    // Why the text did not lex.
    FormulaMessage Why() const { return why_; }

    // False when the text does not lex.
    bool Next(Token& t)
    {
        while (pos_ < s_.size() && (s_[pos_] == u' ' || s_[pos_] == u'\t'))
            ++pos_;
        // Reset so that fields from the previous token never carry over. Past the end, every call
        // yields End again.
        t = Token{};
        if (pos_ >= s_.size()) {
            t.kind = Token::End;
            return true;
        }
        const char16_t c = s_[pos_];
        if ((c >= u'0' && c <= u'9') || c == u'.')
            return Number(t);
        // Only upper-case letters start a word; a lower-case letter is not a delimiter and so
        // fails as UnknownCharacter.
        if (c >= u'A' && c <= u'Z')
            return Word(t);
        if (!IsDelimiter(c))
            return Fail(FormulaMessage::UnknownCharacter);
        t.kind = Token::Punct;
        t.ch = c;
        ++pos_;
        return true;
    }

private:
    bool Fail(FormulaMessage why)
    {
        why_ = why;
        return false;
    }

    // A token of characters no number, name or reference holds ("50%").
    bool Foreign(std::u16string_view text) const
    {
        return std::any_of(text.begin(), text.end(), [](char16_t c) {
            return !((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || c == u'.' || c == u':' || c == u'+'
                     || c == u'-');
        });
    }

    // Reads up to the next delimiter but keeps a sign that follows e or E, so "1E+5" is one token
    // while "1+5" splits into three. The whole token must be read by ReadRealPrefix; "50%" fails
    // as UnknownCharacter because '%' is foreign, and any other leftover fails as BadNumber.
    bool Number(Token& t)
    {
        const std::size_t start = pos_;
        while (pos_ < s_.size()) {
            char16_t c = s_[pos_];
            bool signAfterExponent = (c == u'+' || c == u'-') && pos_ > start
                                     && (s_[pos_ - 1] == u'e' || s_[pos_ - 1] == u'E');
            if (IsDelimiter(c) && !signAfterExponent)
                break;
            ++pos_;
        }
        t.kind = Token::Number;
        t.text = std::u16string(s_.substr(start, pos_ - start));
        double v = 0;
        if (ReadRealPrefix(t.text, v) == t.text.size())
            return true;
        return Fail(Foreign(t.text) ? FormulaMessage::UnknownCharacter : FormulaMessage::BadNumber);
    }

    // Function names are looked up before references, so a name wins over a cell reference spelled
    // the same.
    bool Word(Token& t)
    {
        const std::size_t start = pos_;
        while (pos_ < s_.size() && !IsDelimiter(s_[pos_]))
            ++pos_;
        std::u16string_view w = s_.substr(start, pos_ - start);
        t.text = std::u16string(w);
        int fn = FindFunction(w);
        if (fn >= 0) {
            t.kind = Token::Function;
            t.fn = fn;
            return true;
        }
        if (Foreign(w))
            return Fail(FormulaMessage::UnknownCharacter);
        // Splits at the first colon. A second colon lands in the right half, where
        // ParseCellReference fails on it. Corners must be ordered: "B2:A1" is BadRange, while
        // "A1:A1" is accepted.
        std::size_t colon = w.find(u':');
        if (colon != std::u16string_view::npos) {
            t.kind = Token::Range;
            if (!ParseCellReference(w.substr(0, colon), t.r1, t.c1)
                || !ParseCellReference(w.substr(colon + 1), t.r2, t.c2))
                return Fail(FormulaMessage::UnknownName);
            return (t.c2 >= t.c1 && t.r2 >= t.r1) || Fail(FormulaMessage::BadRange);
        }
        t.kind = Token::Cell;
        return ParseCellReference(w, t.r1, t.c1) || Fail(FormulaMessage::UnknownName);
    }

    std::u16string_view s_;
    std::size_t pos_ = 0;
    // Stays Unreadable unless Fail sets it.
    FormulaMessage why_ = FormulaMessage::Unreadable;
};

class Parser {
public:
    explicit Parser(std::u16string_view text) : lex_(text) {}

    NodePtr Parse()
    {
        if (!Advance())
            return nullptr;
        int depth = 0;
        return Formula(depth);
    }

private:
    // A lexer failure becomes the parser's reason here, so callers only test the result.
    bool Advance() { return lex_.Next(tok_) || Refuse(lex_.Why()); }

    // What a bracket or a list of arguments found where its ")" belongs.
    NodePtr NotClosed()
    {
        // At the end of text this is "(1+2" (BracketNotClosed); any other token where ')' was due,
        // as in "(1 2", is OperatorMissing.
        Refuse(tok_.kind == Token::End ? FormulaMessage::BracketNotClosed : FormulaMessage::OperatorMissing);
        return nullptr;
    }

    // Every routine reports the depth of the tree it built; trees deeper than
    // kMaxNodeDepth are refused so that walking them cannot exhaust the stack.
    bool Deeper(int& depth, int child)
    {
        // A node sits one level above its deepest child. For "1+2+3", the leaves have depth 1, the
        // first sum 2 and the second max(2,1)+1 = 3.
        depth = std::max(depth, child + 1);
        return depth <= kMaxNodeDepth || Refuse(FormulaMessage::TooDeep);
    }

    // Keeps the first reason a parse fails for; always false.
    bool Refuse(FormulaMessage why)
    {
        // Later calls made while the failure unwinds leave the first reason in place.
        if (why_ == FormulaMessage::Unreadable)
            why_ = why;
        return false;
    }

    NodePtr Formula(int& depth)
    {
        // Bounds the recursion through brackets and arguments before any depth is known, so input
        // like "((((…" stops early.
        if (++nesting_ > kMaxNodeDepth) {
            Refuse(FormulaMessage::TooDeep);
            return nullptr;
        }
        NodePtr node;
        depth = 0;
        // The sign wraps only the first Term: "-2*3" negates the product, while "-2+3" negates
        // only the 2.
        if (tok_.Is(u'+') || tok_.Is(u'-')) {
            char16_t sign = tok_.ch;
            if (!Advance())
                return nullptr;
            int d = 0;
            NodePtr t = Term(d);
            if (!t || !Deeper(depth, d))
                return nullptr;
            node = std::make_unique<NegExp>(sign, std::move(t));
        } else {
            node = Term(depth);
            if (!node)
                return nullptr;
        }
        // Left-associative: "1-2-3" builds AddExp(AddExp(1,2),3), and the depth grows by one per
        // operator.
        while (tok_.Is(u'+') || tok_.Is(u'-')) {
            char16_t op = tok_.ch;
            if (!Advance())
                return nullptr;
            int d = 0;
            NodePtr r = Term(d);
            if (!r || !Deeper(depth, std::max(depth, d)))
                return nullptr;
            node = std::make_unique<AddExp>(std::move(node), std::move(r), op);
        }
        --nesting_;
        return node;
    }

    NodePtr Term(int& depth)
    {
        NodePtr node = Factor(depth);
        if (!node)
            return nullptr;
        // Same left-associative loop as in Formula, one level down, so * and / bind tighter than +
        // and -.
        while (tok_.Is(u'*') || tok_.Is(u'/')) {
            char16_t op = tok_.ch;
            if (!Advance())
                return nullptr;
            int d = 0;
            NodePtr r = Factor(d);
            if (!r || !Deeper(depth, std::max(depth, d)))
                return nullptr;
            node = std::make_unique<MulExp>(std::move(node), std::move(r), op);
        }
        return node;
    }

    NodePtr Factor(int& depth)
    {
        // A leaf counts as depth 1; a bracket or call raises it below.
        depth = 1;
        NodePtr node;
        switch (tok_.kind) {
        case Token::Number:
            node = std::make_unique<ConExp>(tok_.text);
            break;
        case Token::Cell:
            node = std::make_unique<CellExp>(tok_.r1, tok_.c1);
            break;
        case Token::Range:
            node = std::make_unique<RangeExp>(tok_.r1, tok_.c1, tok_.r2, tok_.c2);
            break;
        case Token::Function:
            // Call sets the depth itself and advances past its own ")", so it skips the common
            // Advance below.
            return Call(tok_.fn, depth);
        case Token::Punct:
            if (tok_.ch == u'(') {
                if (!Advance())
                    return nullptr;
                int d = 0;
                NodePtr inner = Formula(d);
                if (!inner)
                    return nullptr;
                if (!tok_.Is(u')'))
                    return NotClosed();
                // The ParExp adds one level above the inner formula: for "(1)", d = 1 gives depth
                // 2.
                if (!Deeper(depth, d))
                    return nullptr;
                node = std::make_unique<ParExp>(std::move(inner));
                break;
            }
            // A sign stands only at a formula's start ("=2*-3", "=--1").
            Refuse(tok_.Is(u'+') || tok_.Is(u'-') ? FormulaMessage::SignAfterOperator : FormulaMessage::ValueMissing);
            return nullptr;
        case Token::End:
            Refuse(FormulaMessage::ValueMissing);
            return nullptr;
        }
        // Steps past the token just turned into a leaf.
        if (!Advance())
            return nullptr;
        return node;
    }

    NodePtr Call(int fn, int& depth)
    {
        depth = 1;
        if (!Advance())
            return nullptr;
        // The name must be followed directly by "(": "SUM 1" is BadCall.
        if (!tok_.Is(u'(')) {
            Refuse(FormulaMessage::BadCall);
            return nullptr;
        }
        if (!Advance())
            return nullptr;
        NodeList args;
        // An empty list "F()" is still judged by CheckArguments below.
        if (tok_.Is(u')')) {
            if (!Advance())
                return nullptr;
        } else {
            for (;;) {
                // A quoted criterion needs at least one argument before it and must be followed by
                // ")".
                if (tok_.Is(u'"')) {
                    // A criterion is never first and always last.
                    if (args.empty()) {
                        Refuse(FormulaMessage::BadCriterion);
                        return nullptr;
                    }
                    int d = 0;
                    NodePtr crit = Criterion(d);
                    if (!crit)
                        return nullptr;
                    if (!tok_.Is(u')'))
                        return NotClosed();
                    if (!Deeper(depth, d))
                        return nullptr;
                    args.push_back(std::move(crit));
                    if (!Advance())
                        return nullptr;
                    break;
                }
                int d = 0;
                NodePtr arg = Formula(d);
                if (!arg || !Deeper(depth, d))
                    return nullptr;
                args.push_back(std::move(arg));
                // After a comma another argument is required: in "F(1,)", Formula meets ")" and
                // fails with ValueMissing.
                if (tok_.Is(u',')) {
                    if (!Advance())
                        return nullptr;
                    continue;
                }
                if (!tok_.Is(u')'))
                    return NotClosed();
                if (!Advance())
                    return nullptr;
                break;
            }
        }
        // Argument counts and kinds are judged by CheckArguments, and every rejection is reported
        // as BadCall.
        if (!CheckArguments(fn, args)) {
            Refuse(FormulaMessage::BadCall);
            return nullptr;
        }
        return std::make_unique<FunExp>(fn, std::move(args));
    }

    // "CMP(formula)" with CMP one of the six comparisons.
    NodePtr Criterion(int& depth)
    {
        // COUNTIF evaluates its criterion once per cell: criteria inside
        // criteria would multiply that without bound.
        if (inCriterion_) {
            Refuse(FormulaMessage::CriterionInCriterion);
            return nullptr;
        }
        if (!Advance())
            return nullptr;
        // Only function numbers not above FnGE count as comparisons.
        if (tok_.kind != Token::Function || tok_.fn > FnGE) {
            Refuse(FormulaMessage::BadCriterion);
            return nullptr;
        }
        const int cmp = tok_.fn;
        if (!Advance())
            return nullptr;
        if (!tok_.Is(u'(')) {
            Refuse(FormulaMessage::BadCriterion);
            return nullptr;
        }
        if (!Advance())
            return nullptr;
        int d = 0;
        // The flag stays set for everything inside the operand, so a quote in a call nested in it
        // is refused at the check above. It is cleared before the result is tested, so a failure
        // does not leave it set.
        inCriterion_ = true;
        NodePtr operand = Formula(d);
        inCriterion_ = false;
        if (!operand)
            return nullptr;
        // The operand must be a single value: "CMP(A1:B2)" is refused.
        if (operand->Code() == RangeCode) {
            Refuse(FormulaMessage::BadCriterion);
            return nullptr;
        }
        if (!tok_.Is(u')'))
            return NotClosed();
        // For an operand of depth 1, this gives 3; the outer Call then adds its own FunExp.
        depth = d + 2;   // the criterion and its comparison call
        if (depth > kMaxNodeDepth) {
            Refuse(FormulaMessage::TooDeep);
            return nullptr;
        }
        if (!Advance())
            return nullptr;
        // The closing quote must follow the comparison's ")" directly.
        if (!tok_.Is(u'"')) {
            Refuse(FormulaMessage::BadCriterion);
            return nullptr;
        }
        if (!Advance())
            return nullptr;
        NodeList one;
        one.push_back(std::move(operand));
        auto call = std::make_unique<FunExp>(cmp, std::move(one));
        // Marks the comparison as a criterion; PreExp then wraps it as the argument.
        call->criterion = true;
        return std::make_unique<PreExp>(std::move(call));
    }

    Lexer lex_;
    Token tok_;
    int nesting_ = 0;
    bool inCriterion_ = false;

public:
    // Public so that ParseFormula can read the reason after a failed parse.
    FormulaMessage why_ = FormulaMessage::Unreadable;
};

}   // namespace

// Columns count in base 26 with no zero digit. "A" is 1 and "Z" is 26; "AB12" gives column 1*26+2
// = 28 and row 12. The limit checks after each digit keep both numbers within int.
bool ParseCellReference(std::u16string_view w, int& row, int& column)
{
    std::size_t i = 0;
    long long col = 0;
    while (i < w.size() && w[i] >= u'A' && w[i] <= u'Z') {
        col = col * 26 + (w[i] - u'A' + 1);
        if (col > INT_MAX)
            return false;
        ++i;
    }
    // At least one letter and at least one digit must be present: "AB" and "12" both fail.
    if (i == 0 || i == w.size())
        return false;
    long long r = 0;
    for (; i < w.size(); ++i) {
        if (w[i] < u'0' || w[i] > u'9')
            return false;
        r = r * 10 + (w[i] - u'0');
        if (r > INT_MAX)
            return false;
    }
    // Row 0 is refused, as in "A0"; leading zeros pass, so "A007" reads as row 7.
    if (r <= 0)
        return false;
    row = int(r);
    column = int(col);
    return true;
}

NodePtr ParseFormula(std::u16string_view text, FormulaMessage* why)
{
    Parser parser(text);
    NodePtr root = parser.Parse();
    // why is written only on failure, so a caller must set it beforehand if it reads it after a
    // success.
    if (!root && why)
        *why = parser.why_;
    return root;
}

}   // namespace grid
