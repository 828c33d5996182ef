// The preprocessor: #define, the conditional parts, #include of compiled
// define tables and macro libraries (hand-made from the file format and made
// by the compiler), macro definitions and calls, and damaged compiled files.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/tools/script_test_support.h"
#include "tools/script_compiler.h"

using namespace scripttest;

namespace {

// Checks the directives from both sides: what they do to the source being compiled, and the
// compiled files that #include reads. Sources without a project go through compileText; the
// ScriptProject tests first lay out a source folder and a bin folder, put a compiled file into
// bin, by hand or with the compiler, and then compile a main.txt that includes it. Outputs are
// compared as code, define records or macro records, failures by line and message. The three
// values are the kinds in a compiled file's header, and they decide what an include does with it.
const uint32_t CODE = 0x10000000, LIBRARY = 0x10000001, TABLE = 0x10000002;

TEST(ScriptDefines, DefinesGiveNamedConstantsWithAndWithoutValues) {
    std::string folder = freshFolder("script_defines");
    // The values show what one word may hold: (4*2) gives 8 and 1<<4 gives 16 without blanks,
    // while D stops at the blank after 5. H shows that TABs separate as well as spaces and that a
    // directive may be indented.
    Outcome out = compileText(folder,
                              "#define A 5\n"
                              "#define B\n"
                              "#define C // no value\n"
                              "#define D 5 + 1\n"  // the value is one word: the rest is ignored
                              "#define E (4*2)\n"
                              "#define F 1<<4\n"
                              "#define G A\n"
                              "  #define\tH\t-7\n");
    ASSERT_EQ(out.result, 0) << out.message;
    Compiled c = parse(out.output);
    ASSERT_TRUE(c.valid);
    EXPECT_EQ(c.kind, TABLE);
    EXPECT_EQ(c.recordCount, 8u);
    // Records come in source order. The second argument says whether there is a value, the last
    // one whether the constant was read: A carries 1 because G takes its value from it, and G
    // stores the resulting 5, not the name.
    EXPECT_EQ(c.records, defineRecord("A", 1, 5, 1) + defineRecord("B", 0, 0) + defineRecord("C", 0, 0) +
                             defineRecord("D", 1, 5) + defineRecord("E", 1, 8) + defineRecord("F", 1, 16) +
                             defineRecord("G", 1, 5) + defineRecord("H", 1, -7));

    // Option 0x2 defines the (empty) predefined name first.
    Outcome predefined = compileText(folder, "#define A 1\n", COMPILE_PREDEFINE);
    ASSERT_EQ(predefined.result, 0) << predefined.message;
    EXPECT_EQ(parse(predefined.output).records, defineRecord("", 0, 0) + defineRecord("A", 1, 1));
}

struct CodeCase {
    const char* what;
    const char* source;
    Bytes code;
};

// In the row of the skipped branch ret takes byte 0 and jump bytes 1 to 6, so the label is 7. Had
// the skipped lines counted, the second "skipped:" would be a duplicate label and Y would let the
// assert in.
TEST(ScriptConditionals, BranchesAreCompiledOrSkipped) {
    const CodeCase cases[] = {
        {"#ifdef of a constant without a value", "#define A\n#ifdef A\nret\n#else\nassert\n#endif\n", Op(13)},
        {"#ifdef of an undefined name", "#ifdef A\nret\n#else\nassert\n#endif\n", Op(8)},
        {"#ifndef", "#define A 1\n#ifndef A\nret\n#endif\n#ifndef B\nassert\n#endif\n", Op(8)},
        {"a skipped branch defines nothing and compiles nothing",
         "#ifdef X\n#define Y 1\nskipped:\nnot an instruction\n#include \"none.txt\"\n#macro \"m\"\n#endif\n"
         "#ifdef Y\nassert\n#endif\nret\njump\nskipped\nskipped:\n",
         Op(13) + Op(17) + Lab(7)},
        {"an #endif followed by a comment", "#ifdef A\n#endif // done\nret\n", Op(13)},
        {"directives may be indented", "\t#ifndef A\n  ret\n\t#endif\n", Op(13)},
        {"a skipped branch between the lines of a text", "msg\nA\n#ifdef X\nB\n#endif\nC@P\n", Op(63) + Txt(0)},
    };
    std::string folder = freshFolder("script_conditionals");
    for (const CodeCase& c : cases) {
        Outcome out = compileText(folder, c.source);
        ASSERT_EQ(out.result, 0) << c.what << ": " << out.message;
        EXPECT_EQ(parse(out.output).code, c.code) << c.what;
    }
}

// The strings are std::string because some rows are built from names of exact length or from
// folder paths known only at run time.
struct ErrorCase {
    const char* what;
    std::string source;
    int line;
    std::string message;
};

// Runs rows that need no project root. EXPECT lets the rows after a failing one run too, with
// c.what telling them apart.
void expectErrors(const std::string& folder, const std::vector<ErrorCase>& cases) {
    for (const ErrorCase& c : cases) {
        Outcome out = compileText(folder, c.source.c_str());
        EXPECT_EQ(out.result, 1) << c.what;
        EXPECT_EQ(out.line, c.line) << c.what;
        EXPECT_EQ(out.message, c.message) << c.what;
    }
}

TEST(ScriptDirectives, FaultyDirectivesFailAtTheirLine) {
    // A name of 64 characters is the shortest one refused; the report shows its first 63.
    const std::string name63(63, 'n'), name64(64, 'n');
    // Several rows leave their conditional part open. The fault they test comes on an earlier line
    // than the end of the source, so the check for open parts is not reached. The last three rows
    // are about that check: it names the line that opened the current part, which after an #else
    // is the line of the #else.
    expectErrors(freshFolder("script_directive_errors"), {
        {"an unknown directive", "ret\n#foo bar\n", 2, "    2: [#foo]\n\n  不明なプリプロセッサです。"},
        {"a lone #", "#\n", 1, "    1: [#]\n\n  不明なプリプロセッサです。"},
        {"a directive word runs to the blank", "#define\tA 1\n#defineX 1\n", 2,
         "    2: [#defineX]\n\n  不明なプリプロセッサです。"},
        {"at most 15 characters of the word are shown", "#abcdefghijklmnopqrstuvwxyz\n", 1,
         "    1: [#abcdefghijklmno]\n\n  不明なプリプロセッサです。"},
        {"directive names are case-sensitive", "#Define A\n", 1, "    1: [#Define]\n\n  不明なプリプロセッサです。"},
        {"#define without a name", "#define   \n", 1, "    1: \n\n  #define に定義名がありません。"},
        {"#define with a name of 64 characters", "#define " + name64 + " 1\n", 1,
         "    1: [" + name63 + "...]\n\n  #define の定義名が長すぎます。"},
        {"#define of a name already defined", "#define A 1\n#define A\n", 2,
         "    2: [A]\n\n  定義名が重複しています。"},
        {"#define with a value word that is no number", "#define A (5+1)\n", 1,
         "    1: [5+1]\n\n  不正な書式です。"},
        {"#define with an undefined constant", "#define A B\n", 1, "    1: [B]\n\n  未定義の定数です。"},
        {"#ifdef inside #ifdef, even a skipped one", "#ifdef A\n#ifdef B\n", 2,
         "    2: \n\n  #ifdef 内で #ifdef は使用できません。"},
        {"#ifdef inside #ifndef", "#ifndef A\n#ifdef B\n", 2, "    2: \n\n  #ifndef 内で #ifdef は使用できません。"},
        {"#ifdef inside #else", "#ifdef A\n#else\n#ifdef B\n", 3,
         "    3: \n\n  #else 内で #ifdef は使用できません。"},
        {"#ifndef inside #ifdef", "#ifdef A\n#ifndef B\n", 2, "    2: \n\n  #ifdef 内で #ifndef は使用できません。"},
        {"#ifndef inside #ifndef", "#ifndef A\n#ifndef B\n", 2,
         "    2: \n\n  #ifndef 内で #ifndef は使用できません。"},
        {"#ifndef inside #else", "#ifndef A\n#else\n#ifndef B\n", 3,
         "    3: \n\n  #else 内で #ifndef は使用できません。"},
        {"#ifdef without a name", "#ifdef\n", 1, "    1: \n\n  #ifdef に定義名がありません。"},
        {"#ifndef without a name", "#ifndef \t\n", 1, "    1: \n\n  #ifndef に定義名がありません。"},
        {"#ifdef with a name of 64 characters", "#ifdef " + name64 + "\n", 1,
         "    1: [" + name63 + "...]\n\n  #ifdef の定義名が長すぎます。"},
        {"#ifndef with a name of 64 characters", "#ifndef " + name64 + "\n", 1,
         "    1: [" + name63 + "...]\n\n  #ifndef の定義名が長すぎます。"},
        {"#else outside a conditional part", "ret\n#else\n", 2,
         "    2: \n\n  #else と #ifdef/#ifndef がペアになっていません。"},
        {"#else twice", "#ifdef A\n#else\n#else\n", 3, "    3: \n\n  #else 内で #else は使用できません。"},
        {"#else followed by a comment", "#ifdef A\n#else // no\n", 2,
         "    2: \n\n  #else の末尾に不要な文字列が存在します。"},
        {"#endif outside a conditional part", "#endif\n", 1,
         "    1: \n\n  #endif と #ifdef/#ifndef/#else がペアになっていません。"},
        {"#endif followed by text", "#ifdef A\n#endif A\n", 2,
         "    2: \n\n  #endif の末尾に不要な文字列が存在します。"},
        {"a source ending inside #ifdef, at its line", "ret\n#ifdef A\nret\n", 2,
         "    2: \n\n  #ifdef が閉じられていません。"},
        {"a source ending inside a compiled #ifndef, at its line", "ret\n#ifndef A\nret\n", 2,
         "    2: \n\n  #ifndef が閉じられていません。"},
        {"a source ending inside #else, at its line", "#ifdef A\nret\n#else\nret\n", 3,
         "    3: \n\n  #else が閉じられていません。"},
    });
}

// A project: root\script\ holds the sources, root\bin\script\ their compiled forms.
class ScriptProject : public ::testing::Test {
protected:
    // Each test gets a folder named after itself, so compiled files of one test cannot be included
    // by another.
    void SetUp() override {
        root_ = freshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    // Both folder paths end in a backslash, so a file name can be appended directly.
    std::string sourceFolder() const { return root_ + "script\\"; }
    // The compiled form is looked up below root\bin under the source's path relative to root:
    // root\script\def.txt belongs to root\bin\script\def.sce.
    std::string binFolder() const { return root_ + "bin\\script\\"; }
    // A source (any text) and its compiled form below bin.
    void addCompiled(const std::string& name, const Bytes& compiled) {
        // Cut at the last dot, which keeps subfolders: "lib\def.txt" becomes "lib\def" and then
        // bin\script\lib\def.sce.
        std::string base = name.substr(0, name.rfind('.'));
        // The source has to exist although nothing is read from its text here: an include looks
        // for the source first and for the compiled form after it, and reports whichever is not
        // found.
        writeFile(sourceFolder() + name, "");
        writeFile(binFolder() + base + ".sce", compiled);
    }
    // CreateDirectoryA makes just the last folder of a path, so bin comes before bin\script. Tests
    // call this before they add files, and make further subfolders themselves.
    void makeFolders() {
        CreateDirectoryA((root_ + "script").c_str(), nullptr);
        CreateDirectoryA((root_ + "bin").c_str(), nullptr);
        CreateDirectoryA(binFolder().c_str(), nullptr);
    }
    // Writes main.txt anew with CR LF line ends and compiles it with root_ as the project root,
    // without which no compiled file would be found. A test may call it several times, changing
    // the library in between.
    Outcome compileMain(const char* text) {
        Bytes source = crlf(text);
        return compileFile(sourceFolder(), "main.txt", &source, 0, root_);
    }
    // Compiles root\script\name into bin, as the project's compile does.
    Outcome compileIntoBin(const char* name, const char* text) {
        // Calls ScriptCompiler directly because the output has to go to the bin folder, where a
        // later include looks for it. The result is packed into the same Outcome that compileFile
        // returns, so tests check both alike.
        writeFile(sourceFolder() + name, crlf(text));
        std::string base = std::string(name).substr(0, std::string(name).rfind('.'));
        std::string output = binFolder() + base + ".sce";
        CharsetMode charset;
        ScriptCompiler compiler(&charset, nullptr, nullptr);
        Outcome out;
        out.result = compiler.compile(root_.c_str(), output.c_str(), (sourceFolder() + name).c_str(), 0, &out.line);
        out.message = compiler.errorText();
        out.output = readFile(output);
        return out;
    }
    std::string root_;
};

// The count is given apart from the records so that a test can make a header that does not match
// its file, such as a count of 3 over one record.
Bytes table(const Bytes& records, uint32_t count) { return compiledFile(TABLE, count, 0, 0, records); }

TEST_F(ScriptProject, IncludedDefineTablesGiveTheirConstants) {
    makeFolders();
    CreateDirectoryA((sourceFolder() + "lib").c_str(), nullptr);
    CreateDirectoryA((binFolder() + "lib").c_str(), nullptr);
    // The file name has a backslash and the include below a slash: '/' is the separator in a
    // script and is turned into the path on disk.
    addCompiled("lib\\def.txt", table(defineRecord("K", 1, 7) + defineRecord("FLAG", 0, 0), 2));
    addCompiled("more.txt", table(defineRecord("M", 1, -1), 1));
    Outcome out = compileMain(
        "#include \"lib/def.txt\"\n"
        "#include \"more.txt\" // a second table is fine\n"
        "func\nK\n#ifdef FLAG\nmov\nr1, M\n#endif\n");
    ASSERT_EQ(out.result, 0) << out.message;
    // K is read as 7. FLAG has no value, yet its record is enough for #ifdef, so the mov is
    // compiled and takes -1 from the second table.
    EXPECT_EQ(parse(out.output).code, Op(1) + Imm(7) + Op(40) + Reg(1) + Imm(-1));

    // A define table that includes another repeats its records first.
    Outcome repeat = compileMain("#include \"more.txt\"\n#define N 3\n");
    ASSERT_EQ(repeat.result, 0) << repeat.message;
    EXPECT_EQ(parse(repeat.output).records, defineRecord("M", 1, -1) + defineRecord("N", 1, 3));
}

TEST_F(ScriptProject, DefineTablesMadeByTheCompilerAreIncluded) {
    makeFolders();
    // SLOW is worked out while this table is compiled: 12/2 is stored as 6, and the including
    // source reads the number without needing SPEED.
    Outcome table = compileIntoBin("values.txt", "#define SPEED 12\n#define SLOW SPEED/2\n");
    ASSERT_EQ(table.result, 0) << table.message;
    Outcome out = compileMain("#include \"values.txt\"\nwait\nSLOW\n");
    ASSERT_EQ(out.result, 0) << out.message;
    EXPECT_EQ(parse(out.output).code, Op(14) + Imm(6));
}

TEST_F(ScriptProject, IncludedDefinesOfOneNameAreReadAtTheirFirstRecord) {
    makeFolders();
    // A record whose stored hash is not its name's is never found.
    auto badHash = [](const char* name, int32_t value) {
        // Overwrites the 4 bytes of the hash at offset 72 and keeps the record's length, so the
        // records after it stay in place.
        Bytes record = defineRecord(name, 1, value);
        record.replace(72, 4, U32(0x12345678u));
        return record;
    };
    // Each name tests one rule of the lookup. K has two values and the first, 7, counts. The first
    // FLAG has no value, which satisfies #ifdef, but reading it goes on to the second and gives 4.
    // The first BAD is passed over for its hash, so 6 is read. ONLYBAD is not found at all, so the
    // source may define it itself as 2.
    const Bytes records = defineRecord("K", 1, 7) + defineRecord("K", 1, 9) + defineRecord("FLAG", 0, 0) +
                          defineRecord("FLAG", 1, 4) + badHash("BAD", 5) + defineRecord("BAD", 1, 6) +
                          badHash("ONLYBAD", 8);
    addCompiled("t.txt", table(records, 7));
    Outcome out = compileMain(
        "#include \"t.txt\"\n#define ONLYBAD 2\n#ifdef FLAG\nwait\nK\n#endif\nwait\nFLAG\nwait\nBAD\nwait\nONLYBAD\n");
    ASSERT_EQ(out.result, 0) << out.message;
    EXPECT_EQ(parse(out.output).code, Op(14) + Imm(7) + Op(14) + Imm(4) + Op(14) + Imm(6) + Op(14) + Imm(2));

    // Included records count as definitions: a #define of the same name is refused although K came
    // from another file.
    Outcome again = compileMain("#include \"t.txt\"\n#define K 1\n");
    EXPECT_EQ(again.result, 1);
    EXPECT_EQ(again.message, "    2: [K]\n\n  定義名が重複しています。");

    // A define table repeats the records; the one a value was read from is marked used.
    Outcome repeat = compileMain("#include \"t.txt\"\n#define N K\n#define M BAD\n");
    ASSERT_EQ(repeat.result, 0) << repeat.message;
    // The included records come first and unchanged, wrong hashes and duplicates included. Just
    // the used mark differs: it is set on the first K and the second BAD, the records that gave N
    // and M their values.
    EXPECT_EQ(parse(repeat.output).records,
              defineRecord("K", 1, 7, 1) + defineRecord("K", 1, 9) + defineRecord("FLAG", 0, 0) +
                  defineRecord("FLAG", 1, 4) + badHash("BAD", 5) + defineRecord("BAD", 1, 6, 1) +
                  badHash("ONLYBAD", 8) + defineRecord("N", 1, 7) + defineRecord("M", 1, 6));
}

TEST_F(ScriptProject, FaultyIncludesFailAtTheirLine) {
    makeFolders();
    addCompiled("def.txt", table(defineRecord("K", 1, 7), 1));
    addCompiled("code.txt", compiledFile(CODE, 1, 0, 0, Op(13)));
    writeFile(sourceFolder() + "uncompiled.txt", "");
    // One byte past the room the source folder leaves an include's path,
    // however long the folder is.
    std::string longPath(254 - sourceFolder().size(), 'a');
    std::string defSce = binFolder() + "def.sce";
    // An over-long path is built to fit the folder: for a source folder of 54 characters longPath
    // has 200, so both together come to 254. Compiled code is reported as not found although
    // code.sce exists, because an include accepts only define tables and macro libraries.
    std::vector<ErrorCase> cases = {
        {"no path", "#include\n", 1, "    1: #include\n\n  ファイル名が指定されていません。"},
        {"a path without quotes", "#include def.txt\n", 1, "    1: \n\n  <文字列型>でありません。"},
        {"a path without its closing quote", "#include \"def.txt\n", 1, "    1: \n\n  <文字列型>でありません。"},
        {"a TAB inside the quotes", "#include \"def\t.txt\"\n", 1, "    1: \n\n  <文字列型>でありません。"},
        {"a backslash in the path", "#include \"lib\\def.txt\"\n", 1,
         "    1: #include\n\n  パスに '\\' は使用できません。\n  '/' を使用してください。"},
        {"a double-byte character with the trail byte 0x5C", "#include \"ソ.txt\"\n", 1,
         "    1: #include\n\n  パスに '\\' は使用できません。\n  '/' を使用してください。"},
        {"text after the path", "#include \"def.txt\" x\n", 1, "    1: #include\n\n  行末が不正です。"},
        {"a path too long for the source folder", "#include \"" + longPath + "\"\n", 1,
         "    1: [\"" + longPath + "\"...]\n\n  <文字列型>: 制限を超えています。"},
        {"a missing source", "ret\n#include \"none.txt\"\n", 2,
         "    2: #include\n\n  [" + sourceFolder() + "none.txt]が見つかりません。"},
        {"a source never compiled", "#include \"uncompiled.txt\"\n", 1,
         "    1: #include\n\n  [" + binFolder() + "uncompiled.sce]が見つかりません。"},
        {"compiled code is not included", "#include \"code.txt\"\n", 1,
         "    1: #include\n\n  [" + binFolder() + "code.sce]が見つかりません。"},
        {"a define table after a #define", "#define A 1\n#include \"def.txt\"\n", 2,
         "    2: #include\n\n  [" + defSce + "] のインクルード前に定義が存在します。"},
    };
    // The loop of expectErrors again, but through compileMain: these rows need the project root
    // and the files set up above.
    for (const ErrorCase& c : cases) {
        Outcome out = compileMain(c.source.c_str());
        EXPECT_EQ(out.result, 1) << c.what;
        EXPECT_EQ(out.line, c.line) << c.what;
        EXPECT_EQ(out.message, c.message) << c.what;
    }

    // The predefined constant of option 0x2 counts as a definition.
    Bytes source = crlf("#include \"def.txt\"\n");
    Outcome predefined = compileFile(sourceFolder(), "main.txt", &source, COMPILE_PREDEFINE, root_);
    EXPECT_EQ(predefined.result, 1);
    EXPECT_EQ(predefined.message, "    1: #include\n\n  [" + defSce + "] のインクルード前に定義が存在します。");

    // Without a project root the compiled path is relative and nothing is found.
    Bytes rootless = crlf("#include \"def.txt\"\n");
    Outcome none = compileFile(sourceFolder(), "main.txt", &rootless, 0, "");
    EXPECT_EQ(none.result, 1);
    // Just the reason is looked for, since the path in front of it depends on the root.
    EXPECT_NE(none.message.find("が見つかりません。"), std::string::npos) << none.message;
}

// Damaged compiled files are refused before anything is read from them.
TEST_F(ScriptProject, DamagedCompiledFilesAreRefusedWhenIncluded) {
    makeFolders();
    struct Damaged {
        const char* what;
        Bytes file;
        // probeCompiledKind goes by the header alone. A table with a wrong count is still 2 and a
        // damaged library still 1; the kind 0x10000003 gives 3, which nothing includes. It is -1
        // when the header is too short, the magic differs or the kind bit is not set.
        int probed;           // what probeCompiledKind says of it
        const char* message;  // after the compiled path, or the whole message when it starts with '\n'
    };
    Bytes oneRecord = defineRecord("K", 1, 7);
    Bytes body = Op(13);
    // Sizes are checked against the file before use. The offset 0xFFFFFFFF with length 2 would
    // wrap to 1 in a 32-bit sum, which equals the 1 byte of code and would look valid. The largest
    // library is 48 bytes of header and 204,753 of code, 204,801 in total and one more than
    // allowed.
    const Damaged cases[] = {
        {"a define table whose count exceeds its records", table(oneRecord, 3), 2, "] のファイル サイズが不正です。"},
        {"a define table with a count near 2^32", table(oneRecord, 0xFFFFFFFFu), 2, "] のファイル サイズが不正です。"},
        {"a header of 47 bytes", table("", 0).substr(0, 47), -1, "]が見つかりません。"},
        {"a file with another magic", "KIX" + table(oneRecord, 1).substr(3), -1, "]が見つかりません。"},
        {"a kind without its kind bit", compiledFile(0x00000002, 1, 0, 0, oneRecord), -1, "]が見つかりません。"},
        {"an unknown kind", compiledFile(0x10000003, 1, 0, 0, oneRecord), 3, "]が見つかりません。"},
        {"a library whose code runs past the file",
         compiledFile(LIBRARY, 1000, 128, 0, body + macroRecord("m", 0, 1, {}, {})), 1,
         "\n\n  マクロ ファイル: [lib.sce]\n  ファイルの内容が不正です。"},
        {"a library whose records run past the file",
         compiledFile(LIBRARY, 1, 256, 0, body + macroRecord("m", 0, 1, {}, {})), 1,
         "\n\n  マクロ ファイル: [lib.sce]\n  ファイルの内容が不正です。"},
        {"a library whose body lies outside its code",
         compiledFile(LIBRARY, 1, 128, 0, body + macroRecord("m", 0, 9, {}, {})), 1,
         "\n\n  マクロ ファイル: [lib.sce]\n  ファイルの内容が不正です。"},
        {"a library with a body offset near 2^32",
         compiledFile(LIBRARY, 1, 128, 0, body + macroRecord("m", 0xFFFFFFFFu, 2, {}, {})), 1,
         "\n\n  マクロ ファイル: [lib.sce]\n  ファイルの内容が不正です。"},
        {"a library larger than 204,800 bytes", compiledFile(LIBRARY, 204753, 0, 0, Bytes(204753, '\x0D')), 1,
         "\n\n  マクロ ファイル: [lib.sce]\n  ファイル サイズ (204801 bytes) が不正です。"},
    };
    for (const Damaged& c : cases) {
        // Replaces lib.sce for each row, so the probe and the include below see the same damaged
        // file.
        addCompiled("lib.txt", c.file);
        EXPECT_EQ(ScriptCompiler::probeCompiledKind((binFolder() + "lib.sce").c_str()), c.probed) << c.what;
        Outcome out = compileMain("ret\n#include \"lib.txt\"\n");
        EXPECT_EQ(out.result, 1) << c.what;
        // Two forms of report: a damaged library names itself and gives no source line, while a
        // refused table or unknown file is reported at the #include with the compiled path.
        std::string expected = c.message[0] == '\n'
                                   ? std::string(c.message)
                                   : "    2: #include\n\n  [" + binFolder() + "lib.sce" + c.message;
        EXPECT_EQ(out.message, expected) << c.what;
        EXPECT_EQ(out.line, c.message[0] == '\n' ? -1 : 2) << c.what;
    }
}

// The macro library of the language's example: #type 3 16, jump p1, mov r0, p0.
const char* const LIBRARY_SOURCE =
    "// three macros\n"
    "#macro \"m\"\n#type 3 16\njump\np1\nmov\nr0, p0\n#macro\n"
    "#type 4\n#macro \"say\" // #type may come first\ntrace\np0\n#macro\n"
    "#macro \"nop2\"\nret\nret\n#macro // end\n";

// The three bodies one after the other: jump and mov take 6 + 11 = 17 bytes, trace 6, the two ret
// 2, 25 in total. Par(n) holds the number of a parameter in the place where a call puts its
// operand.
Bytes libraryCode() { return Op(17) + Par(1) + Op(40) + Reg(0) + Par(0) + Op(9) + Par(0) + Op(13) + Op(13); }

// A record gives the body's offset and length, then for each parameter its place and its type. The
// places are listed by parameter number and count from the start of the whole code, not of the
// body: in m p0 is at 12 and p1 at 1, and p0 of say is at 17 + 1 = 18.
Bytes libraryRecords() {
    return macroRecord("m", 0, 17, {12, 1}, {3, 16}) + macroRecord("say", 17, 6, {18}, {4}) +
           macroRecord("nop2", 23, 2, {}, {});
}

TEST_F(ScriptProject, MacroBlocksCompileIntoALibrary) {
    makeFolders();
    Outcome lib = compileIntoBin("lib.txt", LIBRARY_SOURCE);
    ASSERT_EQ(lib.result, 0) << lib.message;
    Compiled c = parse(lib.output);
    ASSERT_TRUE(c.valid);
    EXPECT_EQ(c.kind, LIBRARY);
    EXPECT_EQ(c.code, libraryCode());
    // Three records of 128 bytes, which a library keeps where compiled code has its strings. The
    // offset table is empty because macros hold no strings.
    EXPECT_EQ(c.data.size(), 384u);
    EXPECT_EQ(c.data, libraryRecords());
    EXPECT_TRUE(c.offsets.empty());
}

// The same calls against the library the compiler wrote and one made by hand.
TEST_F(ScriptProject, MacroCallsExpandTheBodyWithTheirOperands) {
    makeFolders();
    // Tests the order of operands too: m's body uses p1 first and p0 second, while the call gives
    // them as p0, p1.
    const char* main =
        "#include \"lib.txt\"\n"
        "m\n5, done\n"       // p0 immediate, p1 a label resolved later
        "say\n\"hi\"\n"      // strings passed to macros are pooled
        "say\n\"hi\"\n"
        "nop2\n"             // a macro without parameters is inlined at once
        "trace\n\"hi\"\n"    // an instruction's string gets its own entry
        "m\nr3, done\n"
        "done:\n";
    // The bodies and the trace add up to 17 + 6 + 6 + 2 + 6 + 17 = 54 bytes, where done stands, so
    // both jumps hold Lab(54). Both calls of say share entry 0 and the plain trace gets entry 1.
    // Parameter p0 of m takes an immediate in one call and a register in the other.
    Bytes expectedCode = Op(17) + Lab(54) + Op(40) + Reg(0) + Imm(5) + Op(9) + Str(0) + Op(9) + Str(0) + Op(13) +
                         Op(13) + Op(9) + Str(1) + Op(17) + Lab(54) + Op(40) + Reg(0) + Reg(3);
    // The compiler's own library comes first and the hand-made one replaces it in the second
    // round. Equal results show that the compiler writes the format it reads, and that the format
    // is the one described by these records.
    for (int handMade = 0; handMade < 2; ++handMade) {
        if (handMade)
            addCompiled("lib.txt", compiledFile(LIBRARY, 25, 384, 0, libraryCode() + libraryRecords()));
        else
            ASSERT_EQ(compileIntoBin("lib.txt", LIBRARY_SOURCE).result, 0);
        Outcome out = compileMain(main);
        ASSERT_EQ(out.result, 0) << out.message;
        Compiled c = parse(out.output);
        EXPECT_EQ(c.kind, CODE);
        EXPECT_EQ(c.code, expectedCode) << (handMade ? "hand-made library" : "compiled library");
        EXPECT_EQ(c.data, Z("hi") + Z("hi"));
        EXPECT_EQ(c.offsets, (std::vector<uint32_t>{0, 3}));
    }
}

TEST_F(ScriptProject, StringsPassedToMacrosShareTheEntryOfTheirFirstUse) {
    makeFolders();
    ASSERT_EQ(compileIntoBin("lib.txt", LIBRARY_SOURCE).result, 0);
    // Every string is passed twice, with others in between, so a match has to be found further
    // back than the entry added last.
    Outcome out = compileMain(
        "#include \"lib.txt\"\nsay\n\"hi\"\nsay\n\"ho\"\nsay\n\"\"\nsay\n\"hi\"\nsay\n\"ho\"\nsay\n\"\"\n");
    ASSERT_EQ(out.result, 0) << out.message;
    Compiled c = parse(out.output);
    EXPECT_EQ(c.code, Op(9) + Str(0) + Op(9) + Str(1) + Op(9) + Str(2) + Op(9) + Str(0) + Op(9) + Str(1) + Op(9) +
                          Str(2));
    EXPECT_EQ(c.data, Z("hi") + Z("ho") + Z(""));
    // Two entries of 3 bytes lie ahead of the third, hence 0, 3 and 6. The repeated calls add
    // neither data nor offsets.
    EXPECT_EQ(c.offsets, (std::vector<uint32_t>{0, 3, 6}));
}

TEST_F(ScriptProject, LibrariesHoldAtMost320Macros) {
    makeFolders();
    // The macros all point to the same single ret, so bodies may be shared. With 321 of them the
    // file is 48 + 1 + 41,088 = 41,137 bytes, far below the size limit, so it is the number of
    // macros that gets refused.
    auto library = [](int count) {
        Bytes records;
        for (int n = 0; n < count; ++n) records += macroRecord(("m" + std::to_string(n)).c_str(), 0, 1, {}, {});
        return compiledFile(LIBRARY, 1, 128u * count, 0, Op(13) + records);
    };
    addCompiled("lib.txt", library(320));
    // Calls the last macro and the first, so both ends of the full table are reached.
    Outcome full = compileMain("#include \"lib.txt\"\nm319\nm0\n");
    ASSERT_EQ(full.result, 0) << full.message;
    EXPECT_EQ(parse(full.output).code, Op(13) + Op(13));

    addCompiled("lib.txt", library(321));
    Outcome over = compileMain("#include \"lib.txt\"\n");
    EXPECT_EQ(over.result, 1);
    // Too many macros is a fault of the library, so there is no source line, as with damaged
    // files.
    EXPECT_EQ(over.line, -1);
    EXPECT_EQ(over.message, "\n\n  マクロ ファイル: [lib.sce]\n  マクロ登録数 (321) が上限 (320) を超えました。");
}

TEST_F(ScriptProject, MacroNamesOfBuiltInsAreNeverCalled) {
    makeFolders();
    // The body is an assert, opcode 8, so the code tells who won: 13 below is the built-in ret.
    // Such a library is still accepted, its macro is just not reached.
    addCompiled("lib.txt", compiledFile(LIBRARY, 1, 128, 0, Op(8) + macroRecord("ret", 0, 1, {}, {})));
    Outcome out = compileMain("#include \"lib.txt\"\nret\n");
    ASSERT_EQ(out.result, 0) << out.message;
    EXPECT_EQ(parse(out.output).code, Op(13));
}

// One library per compile: a second would take away the first one's bodies
// while its macros kept their slots.
TEST_F(ScriptProject, ASecondMacroLibraryIsRefused) {
    makeFolders();
    Bytes lib = compiledFile(LIBRARY, 1, 128, 0, Op(13) + macroRecord("a", 0, 1, {}, {}));
    addCompiled("one.txt", lib);
    addCompiled("two.txt", lib);
    Outcome out = compileMain("#include \"one.txt\"\n#include \"two.txt\"\n");
    EXPECT_EQ(out.result, 1);
    // The library itself is sound here, so the fault belongs to the second #include and has its
    // line, not -1.
    EXPECT_EQ(out.line, 2);
    EXPECT_EQ(out.message,
              "    2: #include\n\n  [" + binFolder() + "two.sce]\n  マクロ ファイルは 1 つしかインクルードできません。");
}

// A macro that uses one parameter twice and another never has no place for
// the second operand: the call is refused instead of writing over the body.
TEST_F(ScriptProject, AnOperandWithoutPlaceInTheBodyIsRefused) {
    makeFolders();
    Outcome lib = compileIntoBin("lib.txt", "#macro \"dup\"\n#type 1 1\nmov\nr0, p0\nadd\nr0, p0\n#macro\n");
    ASSERT_EQ(lib.result, 0) << lib.message;
    // Both uses of p0 are counted, so 2 uses match the 2 types and the definition passes. The
    // place kept is that of the last use: mov takes 11 bytes and p0 comes 6 into the add, giving
    // 17. The 0 of p1 means no place, which is unambiguous because byte 0 is an opcode.
    EXPECT_EQ(parse(lib.output).data, macroRecord("dup", 0, 22, {17, 0}, {1, 1}));
    Outcome out = compileMain("#include \"lib.txt\"\ndup\n1, 2\n");
    EXPECT_EQ(out.result, 1);
    EXPECT_EQ(out.line, 3);
    EXPECT_EQ(out.message, "    3: [2]\n\n  <パラメーター型>: マクロ内に使用箇所がありません。");
}

TEST_F(ScriptProject, AMessageTextCannotBePassedToAMacro) {
    makeFolders();
    // The body is a msg whose text is parameter 0, at byte 1 behind the opcode. It is made by hand
    // so that the test depends on the call alone.
    addCompiled("lib.txt", compiledFile(LIBRARY, 6, 128, 0, Op(63) + Par(0) + macroRecord("say", 0, 6, {1}, {64})));
    Outcome out = compileMain("#include \"lib.txt\"\nsay\nHello@P\n");
    EXPECT_EQ(out.result, 1);
    // The line after a macro call is read as ordinary operand fields, so Hello@P is a field of the
    // wrong type and not a text.
    EXPECT_EQ(out.message, "    3: [Hello@P]\n\n  パラメーターの型が間違っています。");
}

TEST(ScriptMacros, FaultyMacroDefinitionsFailAtTheirLine) {
    // 32 characters is the shortest name refused; the report shows the first 31.
    const std::string name32(32, 'm'), name31(31, 'm');
    expectErrors(freshFolder("script_macro_errors"), {
        {"more parameter uses than types", "#macro \"m\"\n#type 3\njump\np1\nmov\nr0, p0\n#macro\n", 7,
         "    7: \n\n  マクロ内のパラメーター数 (2) が定義 (1) と異なります。"},
        {"text after the quoted name", "#macro \"m\" x\n", 1, "    1: #macro\n\n  行末が不正です。"},
        {"text after a closing #macro", "#macro \"m\"\n#macro \"n\"\n", 2, "    2: #macro\n\n  行末が不正です。"},
        {"a name without quotes", "#macro m\n", 1, "    1: #macro\n\n  <文字列型>でありません。"},
        {"a name without its closing quote", "#macro \"m\n", 1, "    1: #macro\n\n  <文字列型>でありません。"},
        {"no name", "#macro\n", 1, "    1: #macro\n\n  マクロ名が指定されていません。"},
        {"a name of 32 characters", "#macro \"" + name32 + "\"\n", 1,
         "    1: [" + name31 + "...]\n\n  マクロ名が長すぎます。"},
        {"17 types on a line", "#type 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n", 1,
         "    1: #type\n\n  パラメーターの数が上限 (16) を超えています。"},
        {"more than 16 types over two lines", "#macro \"m\"\n#type 1 1 1 1 1 1 1 1 1 1\n#type 1 1 1 1 1 1 1\n", 3,
         "    3: #type\n\n  パラメーターの数が上限 (16) を超えています。"},
        {"a string inside a macro", "#macro \"m\"\ntrace\n\"x\"\n", 3,
         "    3: [\"x\"]\n\n  マクロ内で文字列は使用できません。"},
        {"a message text inside a macro", "#macro \"m\"\nmsg\nHello@P\n", 3,
         "    3: [Hello@P]\n\n  マクロ内でテキストは使用できません。"},
        {"a parameter number above 15", "#macro \"m\"\n#type 1\nwait\np16\n", 4,
         "    4: [p16]\n\n  <パラメーター型>: 範囲外の値です。"},
    });
}

}  // namespace
