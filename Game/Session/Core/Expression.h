// Small integer expressions over the game's named values, as the UI scripts
// pass them: "best_score >= 100 && !tutorial_done".
//
// Words are numbers, "true"/"false", registered variables or counters of the
// save data; operators are ! * / + - == >= <= > < && || with parentheses.
// Arithmetic is 32-bit with wrap-around and comparisons give 0 or 1.
// Multiply, divide, add and subtract group from the left (8-3-2 is 3); the
// comparisons and && || group from the right (a && b || c is a && (b || c)),
// which scripts rely on.
//
// Whatever does not evaluate gives 0: an unknown token, unbalanced
// parentheses, an operator short of operands ("-7", "1 +"), an empty text,
// and more than 32 pending operators or stacked values. A division by zero
// gives 0 as its quotient.
#pragma once

#include "Core/Strings/AsciiString.h"

#include <cstdint>
#include <vector>

// One row of the operator table.
struct OperatorInfo
{
    const char* token;
    int32_t precedence;
    uint8_t leftAssociative;
    uint32_t arity;
    uint32_t opcode;
};

// The twelve operators; postfix items name an operator by its row here.
constexpr int32_t kExpressionOperatorCount = 12;
extern const OperatorInfo ExpressionOperators[kExpressionOperatorCount];

// One item of the postfix form: an operator (value = its row) or a value.
struct PostfixItem
{
    enum : uint32_t
    {
        Operator = 0,
        Value = 1,
    };
    uint32_t kind;
    int32_t value;
};

// The most operators waiting in the conversion, and values in evaluation.
constexpr size_t kExpressionStackDepth = 32;

// Where words that are no registered variable look for a counter of that
// name: the running game's save data, once the game has one.
class IExpressionCounters
{
public:
    virtual ~IExpressionCounters() = default;
    // True with the value when a counter of that name exists.
    virtual bool FindCounter(const Pelvane::AsciiString& name, int32_t& value) const = 0;
};

// Installs the counters words fall back to (not owned; null for none).
void SetExpressionCounters(const IExpressionCounters* counters);

// The value of the expression, or 0 when it does not evaluate.
int32_t EvaluateExpression(const Pelvane::AsciiString& text);

// Splits the text at the operators, blanks and parentheses, which become
// tokens of their own; the longer of two operators sharing a start wins
// (">=" before ">"). Appends to tokens.
void TokeniseExpression(const Pelvane::AsciiString& text, std::vector<Pelvane::AsciiString>& tokens);

// Shunting-yard conversion; words are resolved to values on the way.
// False on an unknown token, unbalanced parentheses or too deep a stack.
bool ToPostfix(const std::vector<Pelvane::AsciiString>& tokens, std::vector<PostfixItem>& out);

// Runs the postfix items; out is the value left on top (0 when none).
// False, with out 0, when an operator lacks operands or the stack overflows.
bool EvaluatePostfix(const std::vector<PostfixItem>& items, int32_t& out);

// Every character a digit, an ASCII letter or '_' (true for the empty token).
bool IsWordToken(const Pelvane::AsciiString& token);

// The operator whose token is exactly this token, or null.
const OperatorInfo* FindOperator(const Pelvane::AsciiString& token);

// What a word stands for, in this order: "true" 1 and "false" 0 (any case);
// a registered int, unsigned or bool variable's value (other types give 0);
// a counter of the installed counters; the decimal value of an all-digit
// word (held to the 32-bit range); 0.
int32_t ResolveValue(const Pelvane::AsciiString& token);
