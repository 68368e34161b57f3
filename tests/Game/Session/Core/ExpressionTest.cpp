/*
 * Exercises the evaluator that turns a text expression into one int32_t, first through
 * EvaluateExpression with pairs of text and result, then through its pieces. TokeniseExpression
 * cuts text into tokens, ToPostfix turns tokens into PostfixItems and EvaluatePostfix reduces
 * these to a value. Words can also be answered by an IExpressionCounters object installed for the
 * whole program, so a test that installs one has to take it out again.
 */
#include "Game/Session/Core/Expression.h"

#include "Core/Vars/RegisteredVarHandle.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using Pelvane::AsciiString;

namespace
{

struct Case
{
    const char* text;
    int32_t value;
};

void ExpectValues(std::initializer_list<Case> cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(EvaluateExpression(AsciiString(c.text)), c.value) << '"' << c.text << '"';
}

// A save data stand-in with two counters.
class FakeCounters : public IExpressionCounters
{
public:
    // An unknown name returns false and leaves value untouched. "shadowed" is also registered as a
    // variable with another value, which shows whose answer wins.
    bool FindCounter(const AsciiString& name, int32_t& value) const override
    {
        if (name == "games_played")
            value = 12;
        else if (name == "shadowed")
            value = 99;
        else
            return false;
        return true;
    }
};

} // namespace

TEST(Expression, ArithmeticAndPrecedence)
{
    // Subtraction and division group from the left: 8-3-2 is 5-2 = 3, where the other grouping
    // gives 7. Sums and products wrap at 32 bits, so 65536*65536 = 2^32 leaves 0.
    ExpectValues({
        {"2+3*4", 14},
        {"(2+3)*4", 20},
        {"8-3-2", 3},
        {"16/4/2", 2},
        {"7/2", 3},
        {"0-7/2", -3},
        {"2147483647+1", INT32_MIN},
        {"65536*65536", 0},
        {" 1 + 2 ", 3},
        {"((4))", 4},
    });
}

TEST(Expression, LogicAndComparisonsGroupFromTheRight)
{
    // C's grouping would give 1 for both "0 && 0 || 1" and "1 < 2 == 1", so the zeros pin the
    // grouping from the right. Arithmetic still binds tighter: "0-1 < 0" is (0-1) < 0.
    ExpectValues({
        {"!0", 1},
        {"!5", 0},
        {"!!7", 1},
        {"!(1-1)", 1},
        {"3 >= 3 && 2 < 1", 0},
        {"3>=3&&2<3", 1},
        {"2 <= 1 || 4 > 3", 1},
        {"4 == 4", 1},
        // a && b || c is a && (b || c); 1 < 2 == 1 is 1 < (2 == 1).
        {"0 && 0 || 1", 0},
        {"1 < 2 == 1", 0},
        {"0-1 < 0", 1},
    });
}

TEST(Expression, WordsResolveToFlagsVariablesCountersAndNumbers)
{
    Pelvane::RegisteredVarHandle<int> level(AsciiString("expr_level"), 7);
    Pelvane::RegisteredVarHandle<unsigned> coins(AsciiString("expr_coins"), 250u);
    Pelvane::RegisteredVarHandle<bool> done(AsciiString("expr_done"), true);
    Pelvane::RegisteredVarHandle<float> speed(AsciiString("expr_speed"), 2.5f);
    Pelvane::RegisteredVarHandle<int> shadowed(AsciiString("shadowed"), 3);
    FakeCounters counters;
    SetExpressionCounters(&counters);
    // The variable's 3 beats the counter's 99 for "shadowed". A float variable gives 0, just as an
    // unknown name does. Leading zeros don't mean octal (0042 is 42, not 34), and a number too
    // large stops at INT32_MAX.
    ExpectValues({
        {"TRUE", 1},
        {"True || false", 1},
        {"expr_level * 2", 14},
        {"expr_coins >= 250", 1},
        {"expr_done && expr_level == 7", 1},
        {"expr_speed", 0},
        {"games_played > 10", 1},
        {"shadowed", 3},
        {"nobody_knows_me", 0},
        {"12ab", 0},
        {"0042", 42},
        {"99999999999", INT32_MAX},
    });
    // The installed pointer refers to a local object, so it is cleared before that object goes out
    // of scope.
    SetExpressionCounters(nullptr);
    EXPECT_EQ(EvaluateExpression(AsciiString("games_played")), 0);
}

TEST(Expression, WhatDoesNotEvaluateGivesZero)
{
    // Minus takes two operands, so a negative number is written 0-7. A division by zero gives 0
    // and the rest still counts: 1 + 5/0 is 1 + 0. INT32_MIN / -1 would be 2147483648, which C++
    // leaves undefined, so the evaluator must handle that pair itself.
    ExpectValues({
        {"(1+2", 0},
        {"1+2)", 0},
        {"3 # 4", 0},
        {"1 != 2", 0},
        {"", 0},
        {"   ", 0},
        // Operators short of an operand.
        {"-7", 0},
        {"-7/2", 0},
        {"1 +", 0},
        {"!", 0},
        {"* 3", 0},
        // Two values with no operator: the later one.
        {"1 2", 2},
        // Division by zero, and the one quotient beyond the range.
        {"5/0", 0},
        {"1 + 5/0", 1},
        {"(0-2147483647-1)/(0-1)", INT32_MIN},
    });
}

TEST(Expression, StacksDeeperThan32GiveZero)
{
    // 32 pending operators fit: "!!...!1" and 32 open parentheses.
    const std::string nots32 = std::string(32, '!') + "1";
    const std::string nots33 = std::string(33, '!') + "1";
    EXPECT_EQ(EvaluateExpression(AsciiString(nots32.c_str())), 1);
    EXPECT_EQ(EvaluateExpression(AsciiString(nots33.c_str())), 0);
    // An open parenthesis takes a place among the pending operators until it is closed, so nesting
    // depth alone can reach the limit.
    const std::string open32 = std::string(32, '(') + "5" + std::string(32, ')');
    const std::string open33 = std::string(33, '(') + "5" + std::string(33, ')');
    EXPECT_EQ(EvaluateExpression(AsciiString(open32.c_str())), 5);
    EXPECT_EQ(EvaluateExpression(AsciiString(open33.c_str())), 0);

    // Right-grouping operators keep their left operands stacked: 32 values
    // fit, 33 do not.
    std::string values32 = "1";
    for (int i = 1; i < 32; ++i)
        values32 += "==1";
    EXPECT_EQ(EvaluateExpression(AsciiString(values32.c_str())), 1);
    // Hand-made items reach EvaluatePostfix directly, without the earlier steps. Starting value at
    // -1 shows that a failure writes 0 into it.
    std::vector<PostfixItem> items(33, PostfixItem{PostfixItem::Value, 1});
    int32_t value = -1;
    EXPECT_FALSE(EvaluatePostfix(items, value));
    EXPECT_EQ(value, 0);
}

TEST(Expression, TokensSplitAtOperatorsWithTheLongerOperatorFirst)
{
    std::vector<AsciiString> tokens;
    // ">=" stays whole, but "!=" is no operator here and falls apart into "!" and "=".
    TokeniseExpression(AsciiString("a>=b!=(c<1)"), tokens);
    const char* expected[] = {"a", ">=", "b", "!", "=", "(", "c", "<", "1", ")"};
    ASSERT_EQ(tokens.size(), std::size(expected));
    for (size_t i = 0; i < tokens.size(); ++i)
        EXPECT_EQ(tokens[i], expected[i]) << i;

    EXPECT_TRUE(IsWordToken(AsciiString("best_Score2")));
    EXPECT_TRUE(IsWordToken(AsciiString("")));
    EXPECT_FALSE(IsWordToken(AsciiString("a-b")));
    ASSERT_NE(FindOperator(AsciiString("<=")), nullptr);
    EXPECT_EQ(FindOperator(AsciiString("<="))->opcode, 11u);
    EXPECT_EQ(FindOperator(AsciiString("<=x")), nullptr);
}

TEST(Expression, PostfixNamesOperatorsByTheirRow)
{
    std::vector<AsciiString> tokens;
    TokeniseExpression(AsciiString("1 + 2 * 3"), tokens);
    std::vector<PostfixItem> items;
    ASSERT_TRUE(ToPostfix(tokens, items));
    ASSERT_EQ(items.size(), 5u);
    const uint32_t kinds[] = {PostfixItem::Value, PostfixItem::Value, PostfixItem::Value, PostfixItem::Operator,
                              PostfixItem::Operator};
    // The postfix order is 1 2 3 * +. For an operator item, value holds its row in the operator
    // table: 1 for * and 3 for +.
    const int32_t values[] = {1, 2, 3, 1, 3};
    for (size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_EQ(items[i].kind, kinds[i]) << i;
        EXPECT_EQ(items[i].value, values[i]) << i;
    }
}
