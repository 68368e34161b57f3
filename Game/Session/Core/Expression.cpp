/*
 * Turns the text of an integer expression into a value in three passes: the text is split into
 * tokens, the tokens are reordered into postfix with words already replaced by their values, and
 * the postfix items are run on a value stack. The operator table ties the passes together, giving
 * the tokeniser its delimiters, the conversion its precedences and the evaluation its operand
 * counts and opcodes. The one piece of changeable state is the pointer to the installed counters,
 * which must stay valid until it is replaced.
 */
#include "Game/Session/Core/Expression.h"

#include "Core/Memory/WeakPtr.h"
#include "Core/Strings/StringUtils.h"
#include "Core/Vars/IRegisteredVarNode.h"
#include "Core/Vars/RegisteredVarRegistry.h"

#include <climits>
#include <cstring>

// Columns are token, precedence, left association, operand count and opcode. Row order matters:
// the tokeniser takes the first row that matches, so ">=" and "<=" must stand before ">" and "<".
// Postfix items store row numbers, not opcodes; "-" is row 4 and "==" row 5, though the opcode of
// "==" is 7.
const OperatorInfo ExpressionOperators[kExpressionOperatorCount] = {
    {"!", 4, 0, 1, 0},   {"*", 3, 1, 2, 1},  {"/", 3, 1, 2, 2},  {"+", 2, 1, 2, 3},
    {"-", 2, 1, 2, 4},   {"==", 1, 0, 2, 7}, {">=", 1, 0, 2, 10}, {"<=", 1, 0, 2, 11},
    {">", 1, 0, 2, 8},   {"<", 1, 0, 2, 9},  {"&&", 0, 0, 2, 5}, {"||", 0, 0, 2, 6},
};

namespace
{

// These values are repeated as plain numbers in the last column of ExpressionOperators, so a
// change here needs the same change there.
enum Opcode : uint32_t
{
    OpNot = 0,
    OpMultiply = 1,
    OpDivide = 2,
    OpAdd = 3,
    OpSubtract = 4,
    OpAnd = 5,
    OpOr = 6,
    OpEqual = 7,
    OpGreater = 8,
    OpLess = 9,
    OpGreaterEqual = 10,
    OpLessEqual = 11,
};

const IExpressionCounters* g_counters = nullptr;

// The operator tokens in table order, then the blank and the parentheses.
const std::vector<const char*>& Delimiters()
{
    // Built once, on the first call. The list holds the table's own token pointers, which point at
    // string literals and so last for the whole run.
    static const std::vector<const char*> delimiters = [] {
        std::vector<const char*> list;
        for (const OperatorInfo& info : ExpressionOperators)
            list.push_back(info.token);
        list.push_back(" ");
        list.push_back(")");
        list.push_back("(");
        return list;
    }();
    return delimiters;
}

// An entry of the conversion's stack: an operator row, or an open parenthesis.
constexpr int32_t kOpenParenthesis = -1;

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Keeps the low 32 bits: 2147483647 + 1 is 2147483648 in 64 bits and comes back as -2147483648.
// Callers compute in 64 bits first, since overflow of a signed 32-bit value is undefined.
int32_t Wrap(int64_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// Handles the operators with two operands; "!" is worked out in EvaluatePostfix and would give 0
// here. Both operands are already values, so && and || do not skip their right side.
int32_t Apply(uint32_t opcode, int32_t left, int32_t right)
{
    switch (opcode)
    {
    case OpMultiply:
        return Wrap(static_cast<int64_t>(left) * right);
    case OpDivide:
        if (right == 0)
            return 0;
        // The one quotient beyond the range wraps like the other operators.
        if (left == INT32_MIN && right == -1)
            return INT32_MIN;
        // Division drops the fraction towards zero, so (1-8)/2 is -3.
        return left / right;
    case OpAdd:
        return Wrap(static_cast<int64_t>(left) + right);
    case OpSubtract:
        return Wrap(static_cast<int64_t>(left) - right);
    case OpAnd:
        return left != 0 && right != 0 ? 1 : 0;
    case OpOr:
        return left != 0 || right != 0 ? 1 : 0;
    case OpEqual:
        return left == right ? 1 : 0;
    case OpGreater:
        return left > right ? 1 : 0;
    case OpLess:
        return left < right ? 1 : 0;
    case OpGreaterEqual:
        return left >= right ? 1 : 0;
    case OpLessEqual:
        return left <= right ? 1 : 0;
    default:
        return 0;
    }
}

} // namespace

void SetExpressionCounters(const IExpressionCounters* counters)
{
    g_counters = counters;
}

int32_t EvaluateExpression(const Pelvane::AsciiString& text)
{
    std::vector<Pelvane::AsciiString> tokens;
    TokeniseExpression(text, tokens);
    std::vector<PostfixItem> items;
    if (!ToPostfix(tokens, items))
        return 0;
    int32_t value = 0;
    // The result flag can be ignored because a failed run leaves value at 0.
    EvaluatePostfix(items, value);
    return value;
}

// Gathers bytes until a delimiter starts, then emits the gathered word followed by the delimiter
// itself. "a>=10" gives "a", ">=" and "10". Blanks come out as tokens too, and ToPostfix drops
// them.
void TokeniseExpression(const Pelvane::AsciiString& text, std::vector<Pelvane::AsciiString>& tokens)
{
    const char* bytes = text.CStr();
    const unsigned length = text.Length();
    Pelvane::AsciiString gathered;
    unsigned at = 0;
    while (at < length)
    {
        const char* match = nullptr;
        for (const char* delimiter : Delimiters())
        {
            const unsigned n = Pelvane::StrLength(delimiter);
            // The length test comes first so that the comparison does not read past the end of the
            // text.
            if (n <= length - at && std::memcmp(bytes + at, delimiter, n) == 0)
            {
                match = delimiter;
                break;
            }
        }
        if (match == nullptr)
        {
            gathered.AppendChar(bytes[at]);
            ++at;
            continue;
        }
        if (!gathered.IsEmpty())
        {
            tokens.push_back(gathered);
            gathered = Pelvane::AsciiString();
        }
        tokens.emplace_back(match);
        at += Pelvane::StrLength(match);
    }
    if (!gathered.IsEmpty())
        tokens.push_back(gathered);
}

// Values go straight to the output while operators wait on the stack until a weaker one, a closing
// parenthesis or the end releases them. 8-3-2 becomes 8 3 - 2 -, whereas a && b || c becomes a b c
// || &&. After a false return the output may hold part of the expression.
bool ToPostfix(const std::vector<Pelvane::AsciiString>& tokens, std::vector<PostfixItem>& out)
{
    std::vector<int32_t> stack;
    stack.reserve(kExpressionStackDepth);
    for (const Pelvane::AsciiString& token : tokens)
    {
        if (token.Find(' ') >= 0 || token.Find('\t') >= 0)
            continue;
        if (IsWordToken(token))
        {
            out.push_back(PostfixItem{PostfixItem::Value, ResolveValue(token)});
            continue;
        }
        if (const OperatorInfo* info = FindOperator(token))
        {
            while (!stack.empty() && stack.back() != kOpenParenthesis)
            {
                const OperatorInfo& top = ExpressionOperators[stack.back()];
                // An equal precedence releases the waiting operator only if that one groups from
                // the left. This is what makes 8-3-2 equal 3, and what lets "!!a" keep both
                // operators waiting for their operand.
                const bool popTop = top.precedence > info->precedence ||
                                    (top.precedence == info->precedence && top.leftAssociative != 0);
                if (!popTop)
                    break;
                out.push_back(PostfixItem{PostfixItem::Operator, stack.back()});
                stack.pop_back();
            }
            // Checked after the releases above, so the limit counts only operators and parentheses
            // still waiting.
            if (stack.size() >= kExpressionStackDepth)
                return false;
            // FindOperator returns a pointer into the table, so the difference is the row number.
            stack.push_back(static_cast<int32_t>(info - ExpressionOperators));
            continue;
        }
        if (token == "(")
        {
            if (stack.size() >= kExpressionStackDepth)
                return false;
            stack.push_back(kOpenParenthesis);
            continue;
        }
        if (token == ")")
        {
            while (!stack.empty() && stack.back() != kOpenParenthesis)
            {
                out.push_back(PostfixItem{PostfixItem::Operator, stack.back()});
                stack.pop_back();
            }
            // An empty stack means that no open parenthesis matches this one.
            if (stack.empty())
                return false;
            stack.pop_back();
            continue;
        }
        return false;
    }
    while (!stack.empty())
    {
        // A parenthesis still waiting at the end was never closed.
        if (stack.back() == kOpenParenthesis)
            return false;
        out.push_back(PostfixItem{PostfixItem::Operator, stack.back()});
        stack.pop_back();
    }
    return true;
}

// Values are pushed, and an operator replaces its operands with its result. For 8 3 - the stack
// goes from 8, 3 to 5. The output is cleared first and set only at the end, so each failure leaves
// it at 0.
bool EvaluatePostfix(const std::vector<PostfixItem>& items, int32_t& out)
{
    out = 0;
    std::vector<int32_t> stack;
    stack.reserve(kExpressionStackDepth);
    for (const PostfixItem& item : items)
    {
        if (item.kind == PostfixItem::Value)
        {
            if (stack.size() >= kExpressionStackDepth)
                return false;
            stack.push_back(item.value);
            continue;
        }
        // The value is used as a table index next, so a row outside the table must be refused
        // here.
        if (item.value < 0 || item.value >= kExpressionOperatorCount)
            return false;
        const OperatorInfo& info = ExpressionOperators[item.value];
        if (stack.size() < info.arity)
            return false;
        if (info.arity == 1)
        {
            stack.back() = stack.back() == 0 ? 1 : 0;
            continue;
        }
        // The right operand was pushed last and so comes off first; swapping the two would break
        // subtraction, division and the ordered comparisons.
        const int32_t right = stack.back();
        stack.pop_back();
        stack.back() = Apply(info.opcode, stack.back(), right);
    }
    // More than one value may remain, and the last one counts: "4 5" gives 5.
    if (!stack.empty())
        out = stack.back();
    return true;
}

bool IsWordToken(const Pelvane::AsciiString& token)
{
    const char* bytes = token.CStr();
    for (unsigned i = 0; i < token.Length(); ++i)
    {
        const char c = bytes[i];
        if (!IsDigit(c) && !IsAsciiLetter(c) && c != '_')
            return false;
    }
    return true;
}

const OperatorInfo* FindOperator(const Pelvane::AsciiString& token)
{
    for (const OperatorInfo& info : ExpressionOperators)
    {
        if (token == info.token)
            return &info;
    }
    return nullptr;
}

// The first source that knows the word decides, so a variable hides a counter of the same name,
// and a counter named with digits hides the number.
int32_t ResolveValue(const Pelvane::AsciiString& token)
{
    if (Pelvane::StrCompareNoCase(token.CStr(), "true") == 0)
        return 1;
    if (Pelvane::StrCompareNoCase(token.CStr(), "false") == 0)
        return 0;

    Pelvane::WeakPtr<Pelvane::IRegisteredVarNode> found;
    if (Pelvane::RegisteredVarRegistry::GetInstance().Find(token, found))
    {
        // The registry hands out a weak reference. If the variable is already gone, the search
        // goes on with the counters.
        if (Pelvane::SmartPtr<Pelvane::IRegisteredVarNode> node = found.Lock())
        {
            switch (node->GetType())
            {
            case Pelvane::RegisteredVarTypeInt:
                return node->GetInt();
            case Pelvane::RegisteredVarTypeUInt:
                // Values above 2147483647 turn negative: 3000000000 becomes -1294967296.
                return static_cast<int32_t>(node->GetUInt());
            case Pelvane::RegisteredVarTypeBool:
                return node->GetBool() ? 1 : 0;
            default:
                return 0;
            }
        }
    }

    int32_t counter = 0;
    if (g_counters != nullptr && g_counters->FindCounter(token, counter))
        return counter;

    // The digit loop below would let an empty word through, as it has no character to reject.
    if (token.IsEmpty())
        return 0;
    const char* bytes = token.CStr();
    for (unsigned i = 0; i < token.Length(); ++i)
    {
        if (!IsDigit(bytes[i]))
            return 0;
    }
    const int64_t value = Pelvane::ParseLeadingInteger(bytes);
    // A literal that is too large is capped and does not wrap, unlike the results of arithmetic.
    return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}
