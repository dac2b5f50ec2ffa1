// The formula language: lexer and recursive-descent parser.
#pragma once

#include "grid/Expression.h"

#include <string_view>

namespace grid {

// Why a typed formula is kept as text: its cell's message says so. The
// parser gives the reasons of a text it cannot take (a character, number,
// name or range it cannot read, a value, bracket or operator missing, a
// function or criterion written wrongly, a criterion inside a criterion, a
// sign after an operator, nesting deeper than kMaxNodeDepth; Unreadable for
// any other); the grid those of a formula it cannot hold (a cycle it would
// close, a reference to its own cell). The message is stored as its text;
// windows show it in their language by its kind.
enum class FormulaMessage {
    None,
    Cycle,
    SelfReference,
    CriterionInCriterion,
    TooDeep,
    SignAfterOperator,
    UnknownCharacter,
    BadNumber,
    UnknownName,
    BadRange,
    ValueMissing,
    BracketNotClosed,
    OperatorMissing,
    BadCall,
    BadCriterion,
    Unreadable,
};

// Parses a formula (upper-case text without its leading "="). Returns null when
// the text is not a formula, and why in `why` when given. Tokens after the
// first complete formula are ignored.
NodePtr ParseFormula(std::u16string_view text, FormulaMessage* why = nullptr);

// A cell reference word such as "AB12": letters for the column (from 1), then
// the row (from 1). False for anything else.
bool ParseCellReference(std::u16string_view word, int& row, int& column);

}   // namespace grid
