// The script language: statement forms into the expected code, data and
// offset table (worked out by hand from the language's rules), and the
// errors of lines, instructions, operands, texts and labels with their lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/script_test_support.h"

using namespace scripttest;

namespace {

// Compiles small sources through compileFile or compileText and checks what comes back: the
// result, the failing line, the message and the bytes of the output. A good source is read back
// with parse and compared by code, data and offset table, against bytes put together with Op, Reg,
// Imm, Lab, Str and Txt. A faulty one must give result 1, its line and message, and no output. Two
// more tests cover sources without instructions, which turn into define tables, and sources that
// overrun the 4 MB code or data area.
struct CodeCase {
    const char* what;
    const char* source;  // "\n" becomes CR LF
    // An opcode takes 1 byte and an operand 5, which fixes the label targets. In "jump, end, ret,
    // end:" the jump fills bytes 0 to 5 and ret byte 6, so the operand is Lab(7).
    Bytes code;
    // Texts and strings lie one after the other in source order, each closed by the NUL that Z
    // adds.
    Bytes data;
    // Where each entry begins in data. Str(n) and Txt(n) hold an index into this table, not a byte
    // position: two strings "a" of 2 bytes each give 0 and 2, and the second one is used as
    // Str(1).
    std::vector<uint32_t> offsets;
};

// A label of 31 characters, defined after its use.
const std::string LABEL31_SOURCE =
    "jump\nabcdefghijklmnopqrstuvwxyz01234\nabcdefghijklmnopqrstuvwxyz01234:\n";

TEST(ScriptLanguage, StatementFormsCompileToTheirBytes) {
    const CodeCase cases[] = {
        {"mov with a register and an immediate", "mov\nr0, 5\n", Op(40) + Reg(0) + Imm(5), "", {}},
        {"a field beginning with r is a register where registers are allowed", "mov\nr0, rate\n",
         Op(40) + Reg(0) + Reg(0), "", {}},
        {"register numbers are read with base 0", "push3\nr0x7, r007, r\n", Op(5) + Reg(7) + Reg(7) + Reg(0), "", {}},
        {"a TAB after the comma stays in an immediate field", "mov\nr1,\t5\n", Op(40) + Reg(1) + Imm(5), "", {}},
        {"blanks before a mnemonic and spaces after commas are skipped", "  \tmov\n\t r2,   3\n",
         Op(40) + Reg(2) + Imm(3), "", {}},
        {"instructions without operands", "ret\nassert\n", Op(13) + Op(8), "", {}},
        {"a string operand and its data", "push\n\"abc\"\n", Op(3) + Str(0), Z("abc"), {0}},
        {"equal strings of instructions get entries of their own", "trace\n\"a\"\ndlg\n\"a\"\n",
         Op(9) + Str(0) + Op(11) + Str(1), Z("a") + Z("a"), {0, 2}},
        {"an empty string", "trace\n\"\"\n", Op(9) + Str(0), Z(""), {0}},
        {"every operand of a five-operand instruction", "jumpee\nr1, 2, r3, -4, L\nL:\n",
         Op(26) + Reg(1) + Imm(2) + Reg(3) + Imm(-4) + Lab(26), "", {}},
        {"a label defined before its use", "top:\nret\njump\ntop\n", Op(13) + Op(17) + Lab(0), "", {}},
        {"a label defined after its use", "jump\nend\nret\nend:\nret\n", Op(17) + Lab(7) + Op(13) + Op(13), "",
         {}},
        {"the built-in label NA stands for 0", "ret\njump\nNA\n", Op(13) + Op(17) + Lab(0), "", {}},
        {"a label of 31 characters", LABEL31_SOURCE.c_str(), Op(17) + Lab(6), "", {}},
        {"a label name is everything before the colon", "ret\na b:\ncall\na b\n", Op(13) + Op(25) + Lab(1), "",
         {}},
        {"a message text of three lines", "msg\nHello\nWorld@W\nBye@P\n", Op(63) + Txt(0),
         Z("Hello@LWorld@LBye@P"), {0}},
        {"text keeps leading spaces and commas, drops leading TABs", "msg\n\t  Hi, there\n@P\n", Op(63) + Txt(0),
         Z("  Hi, there@L@P"), {0}},
        {"an empty text line is a line break", "msg\nA\n\nB@P\n", Op(63) + Txt(0), Z("A@L@LB@P"), {0}},
        {"a text line ending in @L gets no second one", "msg\nA@L\nB@P\n", Op(63) + Txt(0), Z("A@LB@P"), {0}},
        {"a trail byte @ before P does not end the text", "msg\n　P\nB@P\n", Op(63) + Txt(0), Z("　P@LB@P"), {0}},
        {"texts and strings share one numbering", "msg\nA@P\ntrace\n\"x\"\n", Op(63) + Txt(0) + Op(9) + Str(1),
         Z("A@P") + Z("x"), {0, 4}},
        {"comments between a mnemonic and its operands", "// head\nmov\n// between\nr1, 2\n",
         Op(40) + Reg(1) + Imm(2), "", {}},
        {"a block comment, ended by a line starting with */", "/* start */\nmov\n*/ rest\nret\n", Op(13), "", {}},
        {"comment, directive and label lines inside a text", "msg\nA\n// c\nmid:\nB@P\njump\nmid\n",
         Op(63) + Txt(0) + Op(17) + Lab(6), Z("A@LB@P"), {0}},
        {"after a text, TAB-indented lines are read as usual", "msg\nA@P\n\tret\n", Op(63) + Txt(0) + Op(13),
         Z("A@P"), {0}},
        {"lone LF line ends read like CR LF", "", Op(40) + Reg(0) + Imm(5), "", {}},
    };
    std::string folder = freshFolder("script_forms");
    for (const CodeCase& c : cases) {
        // An empty source marks the row whose line ends must stay lone LF. It gets its bytes here,
        // past crlf, which would turn them into CR LF.
        Bytes source = c.source[0] ? crlf(c.source) : Bytes("mov\nr0, 5\n");
        Outcome out = compileFile(folder, "form.txt", &source);
        // ASSERT leaves the test at the first row that does not compile, since its output could
        // not be parsed. The comparisons below are EXPECT, so one row can show several differences
        // at once.
        ASSERT_EQ(out.result, 0) << c.what << ": " << out.message;
        Compiled compiled = parse(out.output);
        ASSERT_TRUE(compiled.valid) << c.what;
        // 0x10000000 marks compiled code; a source that wrote no instruction would come out as
        // 0x10000002, a define table.
        EXPECT_EQ(compiled.kind, 0x10000000u) << c.what;
        EXPECT_EQ(compiled.code, c.code) << c.what;
        EXPECT_EQ(compiled.data, c.data) << c.what;
        EXPECT_EQ(compiled.offsets, c.offsets) << c.what;
    }
}

struct ErrorCase {
    const char* what;
    Bytes source;  // exact bytes
    // Counted from 1, blank and comment lines included: two empty lines and then foo give 3. For a
    // text left open it is the text's first line, not the end of the source.
    int line;
    // The whole report: the line number right-aligned in five places, the offending field in
    // brackets or nothing, then the reason. A field too long to show is cut and ends in "...".
    const char* message;
};

TEST(ScriptLanguage, FaultyLinesFailWithTheirLineAndMessage) {
    // With its two quotes this makes a field of 1102 bytes, over the 1024 at which an operand
    // field is refused.
    const std::string long1100(1100, 'x');
    const ErrorCase cases[] = {
        {"a last line without a line end", crlf("ret\n") + "ret", 2, "    2: \n\n  改行コードが見つかりません。"},
        {"a comma on a mnemonic line", crlf("mov, r0\n"), 1, "    1: \n\n  命令の行末の書式が不正です。"},
        {"a mnemonic of 31 characters", crlf("abcdefghijklmnopqrstuvwxyz01234\n"), 1,
         "    1: [abcdefghijklmnopqrstuvwxyz0123...]\n\n  命令が長すぎます。"},
        {"an unknown mnemonic", crlf("\n\nfoo\n"), 3, "    3: [foo]\n\n  不正な命令です。"},
        {"mnemonics are case-sensitive", crlf("MOV\n"), 1, "    1: [MOV]\n\n  不正な命令です。"},
        {"// after an instruction is no comment", crlf("ret // x\n"), 1, "    1: [ret // x]\n\n  不正な命令です。"},
        {"blanks after a mnemonic belong to it", crlf("ret \n"), 1, "    1: [ret ]\n\n  不正な命令です。"},
        {"a label line must start at column 0", crlf(" top:\n"), 1, "    1: [top:]\n\n  不正な命令です。"},
        {"a quoted comma splits the field", crlf("trace\n\"a,b\"\n"), 2,
         "    2: \n\n  パラメーターの行末の書式が不正です。"},
        {"more fields than operands", crlf("mov\nr0, 5, 6\n"), 2, "    2: \n\n  パラメーターの行末の書式が不正です。"},
        {"a register above r15", crlf("mov\nr16, 5\n"), 2, "    2: [r16]\n\n  <レジスタ型>: 範囲外の値です。"},
        {"a negative register", crlf("mov\nr-1, 5\n"), 2, "    2: [r-1]\n\n  <レジスタ型>: 範囲外の値です。"},
        {"an immediate where only a register goes", crlf("pop\n5\n"), 2,
         "    2: [5]\n\n  パラメーターの型が間違っています。"},
        {"an unquoted string", crlf("trace\nabc\n"), 2, "    2: [abc]\n\n  パラメーターの型が間違っています。"},
        {"a register after a TAB is no register", crlf("mov\nr0,\tr5\n"), 2, "    2: [r5]\n\n  未定義の定数です。"},
        {"a missing field of an immediate", crlf("add\nr1\n"), 2, "    2: []\n\n  <イミディエイト型>: 値が見つかりません。"},
        {"the label NA defined", crlf("NA:\n"), 1, "    1: [NA]\n\n  内蔵ラベルは使用できません。"},
        {"a label defined twice", crlf("a:\nret\na:\n"), 3, "    3: [a]\n\n  ラベルが重複しています。"},
        {"a label line of 32 characters", crlf("abcdefghijklmnopqrstuvwxyz012345:\n"), 1,
         "    1: [abcdefghijklmnopqrstuvwxyz01234...]\n\n  ラベルが長すぎます。"},
        {"a label operand of 32 characters", crlf("jump\nabcdefghijklmnopqrstuvwxyz012345\n"), 2,
         "    2: [abcdefghijklmnopqrstuvwxyz01234...]\n\n  ラベルが長すぎます。"},
        {"a label that is never defined, at its operand's line", crlf("ret\njump\nnowhere\nret\n"), 3,
         "    3: [nowhere]\n\n  ラベルが存在しません。"},
        {"a source ending inside a text, at its first line", crlf("ret\nmsg\nHello\nWorld\n"), 3,
         "    3: \n\n  msg が @P で閉じられていません。"},
        {"a text line ending in @P and a blank does not end the text", crlf("msg\nA@P \n"), 2,
         "    2: \n\n  msg が @P で閉じられていません。"},
        {"a source ending before the operands", crlf("ret\nmov\n// c\n"), 3,
         "    3: \n\n  最後の行のパラメーターが存在しません。"},
        {"after a text, space-indented mnemonics keep their spaces", crlf("msg\nA@P\n  ret\n"), 3,
         "    3: [  ret]\n\n  不正な命令です。"},
        {"after a text, space-indented comments are no comments", crlf("msg\nA@P\n  // c\n"), 3,
         "    3: [  // c]\n\n  不正な命令です。"},
        {"an operand field of 1024 bytes or more", crlf(("trace\n\"" + long1100 + "\"\n").c_str()), 2,
         "    2: [\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxx...]\n\n  パラメーターが長すぎます。"},
    };
    std::string folder = freshFolder("script_errors");
    for (const ErrorCase& c : cases) {
        Outcome out = compileFile(folder, "bad.txt", &c.source);
        // EXPECT instead of ASSERT keeps the loop going, so a single run shows every row that
        // differs.
        EXPECT_EQ(out.result, 1) << c.what;
        EXPECT_EQ(out.line, c.line) << c.what;
        EXPECT_EQ(out.message, c.message) << c.what;
        // "<missing>" stands for a file that is not there: a failed compile leaves no output.
        EXPECT_EQ(out.output, "<missing>") << c.what;
    }
}

TEST(ScriptLanguage, SourcesWithoutInstructionsBecomeDefineTables) {
    std::string folder = freshFolder("script_kinds");
    Outcome empty = compileText(folder, "");
    ASSERT_EQ(empty.result, 0) << empty.message;
    // 48 bytes are the header alone, with neither code nor records behind it.
    EXPECT_EQ(empty.output.size(), 48u);
    Compiled c = parse(empty.output);
    EXPECT_TRUE(c.valid);
    EXPECT_EQ(c.kind, 0x10000002u);
    EXPECT_EQ(c.recordCount, 0u);

    Outcome comments = compileText(folder, "// one\n/* two\nthree\n*/\n\n");
    ASSERT_EQ(comments.result, 0) << comments.message;
    EXPECT_EQ(parse(comments.output).kind, 0x10000002u);
    EXPECT_EQ(comments.output.size(), 48u);

    // A label alone writes no instruction either.
    Outcome label = compileText(folder, "start:\n");
    ASSERT_EQ(label.result, 0) << label.message;
    EXPECT_EQ(parse(label.output).kind, 0x10000002u);
}

// The areas are refused at their ends instead of being written past.
TEST(ScriptLanguage, FullCodeAndDataAreasAreRefused) {
    std::string folder = freshFolder("script_full");
    // 4 MB of code: 381,301 instructions of 11 bytes, then one more line.
    Bytes code;
    for (int i = 0; i < 381301; ++i) code += "mov\r\nr0, 1\r\n";
    Outcome codeFull = compileFile(folder, "code.txt", &code);
    EXPECT_EQ(codeFull.result, 1);
    // 381,300 instructions fill 4,194,300 of the 4,194,304 bytes. The opcode of the next one still
    // fits into the 4 bytes left, its first operand of 5 bytes does not, so the failure is at the
    // operand's line and names r0.
    EXPECT_EQ(codeFull.line, 2 * 381300 + 2);
    // The number has six digits and therefore no blank in front; the 8398 of the data case below
    // gets one.
    EXPECT_EQ(codeFull.message, std::string("762602: [r0]\n\n  コード領域が容量オーバーです。"));

    // 4 MB of data: 4,198 strings of 998 characters and their NUL fit, the next does not.
    Bytes data;
    Bytes text(998, 'd');
    for (int i = 0; i < 4199; ++i) data += "trace\r\n\"" + text + "\"\r\n";
    Outcome dataFull = compileFile(folder, "data.txt", &data);
    EXPECT_EQ(dataFull.result, 1);
    // 4,198 entries of 999 bytes take 4,193,802 bytes and leave 502, too few for another entry.
    // The line is that of the string, not of its trace.
    EXPECT_EQ(dataFull.line, 2 * 4198 + 2);
    // The opening quote and 29 characters are shown, 30 in total, before the field is cut.
    EXPECT_EQ(dataFull.message, " 8398: [\"" + Bytes(29, 'd') + "...]\n\n  データ領域が容量オーバーです。");
}

}  // namespace
