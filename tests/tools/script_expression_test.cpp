// Immediate expressions: operator binding, 32-bit wrapping arithmetic,
// numbers, constants, and every way an expression fails. Each expression is
// the immediate operand of func, so the value is read from the code.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "tests/tools/script_test_support.h"

using namespace scripttest;

namespace {

struct ValueCase {
    const char* expression;
    int32_t value;
};

// Constants the expressions may use; ポ is 0x83 0x7C in Shift_JIS, whose
// trail byte is no '|'.
const char* const PRELUDE = "#define N 21\n#define NEG -5\n#define BITS 1<<4\n#define BARE\n#define ポ 3\n";

TEST(ScriptExpressions, ValuesFollowPrecedenceAndWrapAt32Bits) {
    const ValueCase cases[] = {
        {"1 + 2", 3},
        {"-3", -3},
        {"- 3", 3},  // an operator in the first position is never applied
        {"(* 3)", 3},
        {"() * 3", 3},  // outside parentheses the span is the tokens still present
        {"(1 +) 2", 1},  // a sign not followed by a blank belongs to a value: "+" is 0
        {"+5", 5},
        {"2 * 3 & 1", 2},  // bitwise operators bind tighter than *
        {"1 + 2 * 3", 7},
        {"(1 + 2) * 3", 9},
        {"(1 + (2 * 3)) * 2", 14},
        {"10 - 2 - 3", 5},
        {"100 / 10 / 5", 2},
        {"1 | 2 ^ 7", 4},  // one level, left to right: (1 | 2) ^ 7
        {"12 & 10", 8},
        {"5 | 2", 7},
        {"5 ^ 3", 6},
        {"-8 >> 1", -4},
        {"-1 >> 40", -1},
        {"16 >> 2", 4},
        {"1 << 33", 2},  // the count is taken modulo 32
        {"1 << -1", INT32_MIN},
        {"7 / 2", 3},
        {"-7 / 2", -3},
        {"-7 % 2", -1},
        {"7 % -2", 1},
        {"2147483647 + 1", INT32_MIN},
        {"-2147483648 - 1", INT32_MAX},
        {"65536 * 65536", 0},
        {"-2147483648 * -1", INT32_MIN},
        {"0x1F", 31},
        {"0xABCDEF", 0xABCDEF},
        {"-0x10", -16},
        {"0xFFFFFFFF", INT32_MAX},  // beyond the range the value sticks at its end
        {"99999999999", INT32_MAX},
        {"-99999999999", INT32_MIN},
        {"-2147483648", INT32_MIN},
        {"0", 0},
        {"-0", 0},
        {"-", 0},
        {"0x", 0},
        {"1 2", 1},
        {"\t 4 \t", 4},
        {"N * 2", 42},
        {"NEG", -5},
        {"BITS", 16},
        {"(N)", 21},
        {"ポ|4", 7},
        {"ポ * N", 63},
        {"1 + 1 + 1 + 1 + 1 + 1 + 1 + 1", 8},  // 15 tokens
        {"((((((1))))))", 1},
    };
    std::string folder = freshFolder("script_values");
    for (const ValueCase& c : cases) {
        std::string source = std::string(PRELUDE) + "func\n" + c.expression + "\n";
        Outcome out = compileText(folder, source.c_str());
        ASSERT_EQ(out.result, 0) << c.expression << ": " << out.message;
        EXPECT_EQ(parse(out.output).code, Op(1) + Imm(c.value)) << c.expression;
    }
}

struct FailureCase {
    const char* expression;
    const char* message;  // after the line number "    7: "
};

TEST(ScriptExpressions, EveryFailureIsReportedAtItsLine) {
    const FailureCase cases[] = {
        {"1+2", "[1+2]\n\n  不正な書式です。"},
        {"0x1f", "[0x1f]\n\n  不正な書式です。"},
        {"0X1F", "[0X1F]\n\n  不正な書式です。"},
        {"5a", "[5a]\n\n  不正な書式です。"},
        {"012", "[012]\n\n  不正な書式です。\n  即値の先頭に不要な'0'が含まれています。"},
        {"-012", "[-012]\n\n  不正な書式です。\n  即値の先頭に不要な'0'が含まれています。"},
        {"00", "[00]\n\n  不正な書式です。\n  即値の先頭に不要な'0'が含まれています。"},
        {"UNKNOWN + 1", "[UNKNOWN]\n\n  未定義の定数です。"},
        {"BARE", "[BARE]\n\n  未定義の定数です。"},  // defined without a value
        {"n", "[n]\n\n  未定義の定数です。"},         // names are case-sensitive
        {"4 / 0", "[4 / 0]\n\n  <イミディエイト型>: 不正な書式です。"},
        {"4 % 0", "[4 % 0]\n\n  <イミディエイト型>: 不正な書式です。"},
        {"-2147483648 / -1", "[-2147483648 / -1]\n\n  <イミディエイト型>: 不正な書式です。"},
        {"-2147483648 % -1", "[-2147483648 % -1]\n\n  <イミディエイト型>: 不正な書式です。"},
        {"(2 / 0) + 1", "[(2 / 0) + 1]\n\n  <イミディエイト型>: 不正な書式です。"},
        {"1 + ", "[1 + ]\n\n  <イミディエイト型>: 不正な書式です。"},
        {"1 * * 2", "[1 * * 2]\n\n  <イミディエイト型>: 不正な書式です。"},
        {"(1 + ) 2", "[(1 + ) 2]\n\n  <イミディエイト型>: 不正な書式です。"},
        // A parenthesised span starts right after its '(', also where that
        // position's token is gone: the operator after an emptied pair, or
        // one left over from an inner span, is examined and has no value
        // before it.
        {"(() * 3)", "[(() * 3)]\n\n  <イミディエイト型>: 不正な書式です。"},
        {"((* 3))", "[((* 3))]\n\n  <イミディエイト型>: 不正な書式です。"},
        {"(1 + 2", "[(1 + 2]\n\n  <イミディエイト型>: ' ) ' で閉じていません。"},
        {"3 (", "[3 (]\n\n  <イミディエイト型>: ' ) ' で閉じていません。"},
        {"1 + 2)", "[1 + 2)]\n\n  <イミディエイト型>: ' ( ' で閉じていません。"},
        {")(", "[)(]\n\n  <イミディエイト型>: ' ) ' で閉じていません。"},
        {"()", "[()]\n\n  <イミディエイト型>: 値が見つかりません。"},
        {"1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1",
         "[1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1]\n\n  <イミディエイト型>: 制限を超えています。"},
    };
    std::string folder = freshFolder("script_failures");
    for (const FailureCase& c : cases) {
        std::string source = std::string(PRELUDE) + "func\n" + c.expression + "\n";
        Outcome out = compileText(folder, source.c_str());
        EXPECT_EQ(out.result, 1) << c.expression;
        EXPECT_EQ(out.line, 7) << c.expression;
        EXPECT_EQ(out.message, std::string("    7: ") + c.message) << c.expression;
    }
}

TEST(ScriptExpressions, ExpressionsOf128CharactersAreRefusedShowingTheirStart) {
    std::string folder = freshFolder("script_long_expression");
    std::string fits = "1";
    while (fits.size() < 127) fits += " ";  // 127 characters
    Outcome ok = compileText(folder, ("func\n" + fits + "\n").c_str());
    EXPECT_EQ(ok.result, 0) << ok.message;

    std::string tooLong = "7" + std::string(127, ' ');  // 128 characters
    Outcome out = compileText(folder, ("func\n" + tooLong + "\n").c_str());
    EXPECT_EQ(out.result, 1);
    EXPECT_EQ(out.message, "    2: [7" + std::string(126, ' ') + "...]\n\n  <イミディエイト型>: 制限を超えています。");
}

TEST(ScriptExpressions, ConstantsUsedInExpressionsAreMarkedInTheDefineTable) {
    std::string folder = freshFolder("script_used_flag");
    Outcome out = compileText(folder, "#define A 5\n#define B 6\n#define C A\n");
    ASSERT_EQ(out.result, 0) << out.message;
    Compiled c = parse(out.output);
    ASSERT_TRUE(c.valid);
    EXPECT_EQ(c.records, defineRecord("A", 1, 5, 1) + defineRecord("B", 1, 6, 0) + defineRecord("C", 1, 5, 0));
}

}  // namespace
