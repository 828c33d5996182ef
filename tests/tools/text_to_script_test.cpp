// The text-to-script converter (game scripts and acting scripts) and the
// message analyser, against outputs written by hand from the rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/keyed_list.h"
#include "core/sjis_string.h"
#include "tests/tools/text_tools_support.h"
#include "tools/text_to_script.h"

using texttools::crlf;
using texttools::readFile;
using texttools::writeFile;

namespace {

// What the Text to Script dialog starts with.
TextToScriptSettings dialogDefaults() {
    // The empty braces set each field to zero first, so the paths are empty strings and the flags
    // not named below are off. A test that needs a name list, header or footer copies its path in
    // afterwards.
    TextToScriptSettings settings = {};
    settings.charsPerLine = 31;
    settings.linesPerPage = 3;
    settings.textColour = settings.nameWindow = settings.nameBrackets = 1;
    settings.faceWindow = settings.expression = settings.voice = settings.comment = 1;
    settings.voiceDigits = 4;
    std::strcpy(settings.voiceExtension, "ogg");
    return settings;
}

// Only the message and the name window: the shortest speaker blocks.
TextToScriptSettings plainSettings() {
    // With charsPerLine left at 0 lines are not wrapped, and nameStyle 0 takes the speaker from
    // the text before 「. Tests that start here switch on just what they look at.
    TextToScriptSettings settings = {};
    settings.nameWindow = settings.comment = 1;
    settings.voiceDigits = 4;
    return settings;
}

// A source folder with the two template files (empty unless given).
std::string sourceFolder(const char* name, const std::string& codeConv = "", const std::string& cvConv = "") {
    // Both template files are written even when nothing is given for them, because a conversion
    // fails if either cannot be read; an empty one is enough. The folder is made fresh on each
    // call, so files of an earlier call with the same name must not be relied on.
    const std::string dir = texttools::freshFolder(name);
    writeFile(dir + "list_code_conv.txt", codeConv);
    writeFile(dir + "list_cv_conv.txt", cvConv);
    return dir;
}

// Converts source text to a game script and returns it.
std::string gameScript(const std::string& dir, const std::string& source, const TextToScriptSettings& settings,
                       const char* name = "s.txt") {
    // The extension of the name matters: a source ending in ".bsb" is read in the tab form, any
    // other used here as plain text. The source lies in the same folder as the templates, because
    // the converter looks for them beside it.
    writeFile(dir + name, source);
    CharsetMode charset;
    TextToScriptConverter converter(&charset);
    // A failed conversion returns a marker, so it cannot pass for a source that rightly gives an
    // empty script.
    if (converter.convertToGameScript((dir + "output\\" + name).c_str(), (dir + name).c_str(), settings) != 0)
        return "<failed>";
    return readFile(dir + "output\\" + name);
}

// Closes a message block in the expected scripts. The line end is not part of it; crlf adds that,
// and the wrapping test adds its own.
const char* const STARS = "\t// ****************************************************";

// Every conversion traces its progress; the tests read the lines.
class GameScript : public testing::Test {
protected:
    // gtest makes a new fixture object for each test, so the lines collected here belong to the
    // running test. Within one test they pile up over several conversions, which lets a check
    // after a loop find a line from an earlier round.
    texttools::TraceLines traces_;
};
// Takes over the trace member unchanged; the separate class gives the acting script tests a suite
// name of their own.
class ActingScript : public GameScript {};

TEST_F(GameScript, SceneWithTemplatesNamesHeaderAndFooter) {
    const std::string scene = lmtest::fixturePath("texttools/scene/");
    TextToScriptSettings settings = dialogDefaults();
    // The settings hold their paths in arrays of fixed size and strcpy does not check the length,
    // so the fixture folder's path has to be short enough to fit.
    std::strcpy(settings.nameListPath, (scene + "names.txt").c_str());
    std::strcpy(settings.headerPath, (scene + "header.txt").c_str());
    std::strcpy(settings.footerPath, (scene + "footer.txt").c_str());
    // The output goes to a fresh folder, away from the source. The templates still come from the
    // scene folder, because they are looked for beside the source and not beside the output.
    const std::string out = texttools::freshFolder("t2s_scene") + "output\\scene.txt";
    CharsetMode charset;
    TextToScriptConverter converter(&charset);
    ASSERT_EQ(converter.convertToGameScript(out.c_str(), (scene + "scene.txt").c_str(), settings), 0);
    EXPECT_EQ(readFile(out), readFile(lmtest::fixturePath("texttools/expected/scene_game.txt")));
}

TEST_F(GameScript, ThreeStylesOfNames) {
    struct Case {
        int style;
        const char* source;
        std::string script;
    };
    // Style 0 takes the name before 「, so a line that opens with 「 has no speaker and a ： in
    // narration means nothing. Style 1 takes a whole line that starts with ＠. Style 2 splits at ：,
    // but a line with nothing before it stays text, and the 「 of the last line no longer names a
    // speaker.
    const Case cases[] = {
        {0, "太郎「こんにちは」\r\n「独り言」\r\n地の文：です\r\n",
         crlf({"\tmsgName", "\t\t\"太郎\"", "\tmsg", "\t\t「こんにちは」@I@P", STARS, "\tmsg", "\t\t「独り言」@I@P",
               STARS, "\tmsg", "\t\t地の文：です@I@P", STARS})},
        // A name line gives a speaker with an empty msg; its text line is a second msg.
        {1, "＠太郎\r\nこんにちは\r\n",
         crlf({"\tmsgName", "\t\t\"太郎\"", "\tmsg", STARS, "\tmsg", "\t\tこんにちは@I@P", STARS})},
        {2, "太郎：こんにちは\r\n：だけ\r\n太郎「です」\r\n",
         crlf({"\tmsgName", "\t\t\"太郎\"", "\tmsg", "\t\tこんにちは@I@P", STARS, "\tmsg", "\t\t：だけ@I@P", STARS,
               "\tmsg", "\t\t太郎「です」@I@P", STARS})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        TextToScriptSettings settings = plainSettings();
        settings.nameStyle = c.style;
        EXPECT_EQ(gameScript(sourceFolder("t2s_styles"), c.source, settings), c.script);
    }
    // The msg without text of the name line (record 1) is traced.
    EXPECT_TRUE(traces_.has("[error] 1: テキストの無い msg 命令が出力されます。\n"));
}

TEST_F(GameScript, SpeakerBlocksFollowTheirFlags) {
    const std::string dir = sourceFolder("t2s_flags");
    // The columns are the name, its tag and three colour values. 次郎 is left out on purpose: the
    // rows below show what a speaker without an entry gets, the colour 255, 255, 255.
    writeFile(dir + "names.txt", "太郎\tTAR\t1\t2\t3\r\n");
    const char* source = "太郎「は」\r\n次郎「い」\r\n";
    struct Case {
        const char* what;
        int textColour, nameWindow, brackets, voiceDigits;
        std::string script;
    };
    // The brackets belong to the name window, so in the last row that flag alone changes nothing.
    // Colour without a name window becomes its own msgColor before the message, with the three
    // values from the name list behind a 0.
    const Case cases[] = {
        {"colour without a name window", 1, 0, 0, 4,
         crlf({"\tmsgColor", "\t\t0, 1, 2, 3", "\tmsg", "\t\t「は」@I@P", STARS, "\tmsgColor", "\t\t0, 255, 255, 255",
               "\tmsg", "\t\t「い」@I@P", STARS})},
        {"name in brackets", 0, 1, 1, 4,
         crlf({"\tmsgName", "\t\t\"【太郎】\"", "\tmsg", "\t\t「は」@I@P", STARS, "\tmsgName", "\t\t\"【次郎】\"",
               "\tmsg", "\t\t「い」@I@P", STARS})},
        {"neither", 0, 0, 1, 4, crlf({"\tmsg", "\t\t「は」@I@P", STARS, "\tmsg", "\t\t「い」@I@P", STARS})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextToScriptSettings settings = plainSettings();
        std::strcpy(settings.nameListPath, (dir + "names.txt").c_str());
        settings.textColour = c.textColour;
        settings.nameWindow = c.nameWindow;
        settings.nameBrackets = c.brackets;
        EXPECT_EQ(gameScript(dir, source, settings), c.script);
    }
    // Five voice digits and the extension as given, upper-cased.
    TextToScriptSettings settings = plainSettings();
    std::strcpy(settings.nameListPath, (dir + "names.txt").c_str());
    settings.voice = 1;
    // With five digits the first voice of a speaker is written as 00000. The tag from the name
    // list goes into both constants, so a voice line depends on the list having been read.
    settings.voiceDigits = 5;
    std::strcpy(settings.voiceExtension, "wav");
    settings.nameWindow = 0;
    EXPECT_EQ(gameScript(dir, "太郎「は」\r\n", settings),
              crlf({"\tsPlayMsgV", "\t\tCHAR_NO_TAR, \"sound.dat\", FID_SOUND_VOICE_TAR_00000_WAV", "\tmsg",
                    "\t\t「は」@I@P", STARS}));
}

TEST_F(GameScript, ChoiceMenus) {
    // The array has five places, so the entry with index 40 has to be dropped rather than stored.
    // The source handles just the last choice, which gives a single case label while the jump
    // tables still name all five.
    const std::string source = crlf({
        "char* pick[5];",
        "pick[0] = \"一\";",
        "pick[1] = \"二\";",
        "pick[2] = \"三\";",
        "pick[3] = \"四\";",
        "pick[4] = \"五\";",
        "pick[40] = \"範囲外\";",
        "switch (Select(pick))",
        "{",
        "case 4:",
        "break;",
        "}",
    });
    TextToScriptSettings settings = plainSettings();
    // A jump table holds four labels, so five choices need two: the first covers 0 to 3, then 4 is
    // taken from r15 and the second starts at PICK_4, filled up with NA. The case writes its label
    // and repeats the text of its choice, break becomes a jump to PICK_END, and the closing brace
    // sets that label.
    EXPECT_EQ(gameScript(sourceFolder("t2s_choices"), source, settings),
              crlf({"\t// 選択肢:", "\tscript", "\t\t\"\", FID_SCRIPT_LIB_ADV_SEL_IN_L", "\tmsg", "\t\t一@B10@S",
                    "\t\t二@B11@S", "\t\t三@B12@S", "\t\t四@B13@S", "\t\t五@B14@S@I@P", "\tscript",
                    "\t\t\"\", FID_SCRIPT_LIB_ADV_SEL_OUT", "\ttbljump", "\t\tr15, PICK_0, PICK_1, PICK_2, PICK_3",
                    "\tsub", "\t\tr15, 4", "\ttbljump", "\t\tr15, PICK_4, NA, NA, NA", "\tassert", "PICK_4:",
                    "\tmsg", "\t\t《選択肢》 五@El@P", "\tjump", "\t\tPICK_END", "PICK_END:"}));
    // Without comments only the labels stay.
    settings.comment = 0;
    EXPECT_EQ(gameScript(sourceFolder("t2s_choices"), source, settings), crlf({"PICK_4:", "PICK_END:"}));
}

TEST_F(GameScript, WrappingKeepsLineHeadCharactersOnTheirLine) {
    struct Case {
        const char* what;
        int charsPerLine;
        const char* line;
        std::vector<const char*> lines;
    };
    // The limit counts full-width characters and a half-width one counts half, so 3 holds
    // "abcdef". One character that may not start a line can hang past the limit: after 一二三 the
    // first 。 stays and the second breaks. In the row with 「 the added space does not use up the
    // limit: 三四五 fills the three places and 」 hangs. The closing @I@P is not counted either.
    const Case cases[] = {
        {"40 characters, the 32nd a 。", 31,
         "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほま。みむめもやゆよら",
         {"\t\tあいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほま。", "\t\tみむめもやゆよら@I@P"}},
        {"a forbidden character that fits stays, the next one breaks", 3, "一二三。。四",
         {"\t\t一二三。", "\t\t。四@I@P"}},
        {"half-width characters count one byte", 3, "abcdefg", {"\t\tabcdef", "\t\tg@I@P"}},
        {"@K counts but never starts a line", 2, "一二@K三", {"\t\t一二@K", "\t\t三@I@P"}},
        {"a line opened by 「 continues after a full-width space", 3, "「一二三四五」",
         {"\t\t「一二", "\t\t　三四五」@I@P"}},
        {"no space before a full-width space", 2, "「一　二」", {"\t\t「一", "\t\t　二」@I@P"}},
        {"no wrapping", 0, "一二三四五六七八九十", {"\t\t一二三四五六七八九十@I@P"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextToScriptSettings settings = plainSettings();
        settings.charsPerLine = c.charsPerLine;
        // The source of a row is one line without a speaker, so the expected script is a single
        // msg block. Just the breaks inside it differ from row to row.
        std::string expected = "\tmsg\r\n";
        for (const char* line : c.lines) expected += std::string(line) + "\r\n";
        expected += std::string(STARS) + "\r\n";
        EXPECT_EQ(gameScript(sourceFolder("t2s_wrap"), std::string(c.line) + "\r\n", settings), expected);
    }
}

TEST_F(GameScript, RubyAndColourTagsBecomeCodes) {
    TextToScriptSettings settings = plainSettings();
    // So narrow a limit shows that tags and codes take no room: 漢と fills the first line although
    // the codes between the two characters are longer than the limit.
    settings.charsPerLine = 2;
    // Rubies are numbered from 0 within a message and start again with the next, as the third line
    // shows. The colour is six hexadecimal digits read in pairs, so 0A0B0C becomes 10, 11, 12 in
    // the fntColor written ahead of its message.
    const std::string source = crlf({
        "<R=かん>漢</R>と<R=じ>字</R>",
        "色<C=0A0B0C>付</C>き",
        "終わりに<R=るび>付</R>",
    });
    // The code after a ruby that ends the line is written before the line's end.
    EXPECT_EQ(gameScript(sourceFolder("t2s_tags"), source, settings),
              crlf({"\tmsgRubi", "\t\t0, \"かん\"", "\tmsgRubi", "\t\t1, \"じ\"", "\tmsg", "\t\t漢@R00@Wと",
                    "\t\t@W字@R01@W@I@P", STARS, "\tfntColor", "\t\tFNT_MSG, FNT_COLOR_USER_4, 10, 11, 12", "\tmsg",
                    "\t\t色@W付", "\t\t@Ct4@Wき@I@P", STARS, "\tmsgRubi", "\t\t0, \"るび\"", "\tmsg", "\t\t終わ",
                    "\t\tりに", "\t\t@W付@R00@W@I@P", STARS}));
}

TEST_F(GameScript, TemplatesFillTheirPlaceholders) {
    // The template has no patterns behind its name, so it fits P with whatever arguments it is
    // given. A placeholder is two digits for the argument, counted from 0, a letter for the form
    // and a digit for the width, where 0 means the full length.
    const std::string codeConv = crlf({
        "#func,P",
        "p",
        "$(00s3), $(00S0), $(00n0), $(00N2), $(00d0), $(00x0), $(09s2), end",
        "#func",
    });
    struct Case {
        const char* call;
        const char* operands;
    };
    // A width keeps the last characters and fills up with zeros on the left: with s3 "abcd" gives
    // bcd and "a" gives 00a. The capital letters S and N write upper case, n and N take the part
    // before the dot, d drops leading zeros but leaves one for "000", and x keeps the quotes. An
    // argument that was not given leaves its place empty, without zeros.
    const Case cases[] = {
        {"P(\"a\");", "\t\t00a, A, , 00, a, \"a\", , end"},
        {"P(\"abcd\");", "\t\tbcd, ABCD, , 00, abcd, \"abcd\", , end"},
        {"P(\"file.bmp\", 1);", "\t\tbmp, FILE.BMP, file, LE, file.bmp, \"file.bmp\", , end"},
        {"P(007);", "\t\t007, 007, , 00, 7, 007, , end"},
        {"P(\"000\");", "\t\t000, 000, , 00, 0, \"000\", , end"},
        {"P();", "\t\t, , , , , , , end"},  // no arguments at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(gameScript(sourceFolder("t2s_fill", codeConv), std::string(c.call) + "\r\n", plainSettings()),
                  crlf({"\tp", c.operands}));
    }
}

TEST_F(GameScript, TemplatesMatchByTheirPatterns) {
    // Each template writes its name as its instruction.
    const std::string codeConv = crlf({
        "ignored,outside",
        "#func,Q,3,x",
        "past",
        "#func",
        "#func,Q,0",
        "odd",
        "#func",
        "#func,Q,0,x,1,y",
        "pair",
        "#func",
        "#func,Q,0,\"ab",
        "prefix",
        "#func",
        "#func,Q,0,x",
        "exact",
        "// note",
        "a,b",
        "c",
        "",
        "d",
        "#func",
        "#func,Q",
        "any",
        "#func",
        "#func,R,0,x,,",  // the patterns end at the first empty cell
        "r",
        "#func",
    });
    struct Case {
        const char* call;
        std::string lines;
    };
    // Templates are tried in the order of the file and the first that fits is used: Q(x, y) would
    // fit "exact" too, but "pair" stands earlier. A pattern names an argument by its index, so
    // "past" fits only a fourth argument x. "odd" has an index without a pattern and is passed
    // over by Q(x). A call that fits nothing is kept as a comment.
    const Case cases[] = {
        {"Q(x, y);", crlf({"\tpair"})},
        {"Q(\"abc\");", crlf({"\tprefix"})},
        {"Q(ab);", crlf({"\tany"})},
        // Comments keep the alternation; the lines written are as many as the
        // counted ones, so the empty line takes the place of the last.
        {"Q(x);", crlf({"\texact", "\t// note", "\t\ta, b", "\tc", "\t\t"})},
        {"Q(a, b, c, x);", crlf({"\tpast"})},
        {"Other(1);", crlf({"\t//Other(1);"})},
        {"R(x);", crlf({"\tr"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(gameScript(sourceFolder("t2s_match", codeConv), std::string(c.call) + "\r\n", plainSettings()),
                  c.lines);
    }
}

TEST_F(GameScript, CallsInTheTabFormOfBsbSources) {
    // In a ".bsb" source the cells are split at tabs: the second is the function, the third its
    // arguments, and what follows is ignored. The same call written with brackets is not
    // recognised there and ends up as a comment, although its template exists.
    const std::string dir = sourceFolder("t2s_bsb", crlf({"#func,Show,0,bg", "show", "$(01s0)", "#func"}));
    EXPECT_EQ(gameScript(dir, "\tShow\tbg, \"a.bmp\"\tignored\r\nShow(bg, \"b.bmp\");\r\n", plainSettings(), "s.bsb"),
              crlf({"\tshow", "\t\ta.bmp", "\t//Show(bg, \"b.bmp\");"}));
}

TEST_F(GameScript, CommentsAndSkippedLines) {
    // The line with //@@ passes the rest of its text through as it stands. Inside a block comment
    // each line gets its own //, the middle one too, although it would otherwise be read as a
    // message. Lines with ★ and lines of blanks vanish. The last two both end in a semicolon, yet
    // the Japanese one is taken for text.
    const std::string source = crlf({
        "\t// 字下げのコメント",
        "\t//@@\tscriptRaw",
        "/* ブロック */",
        "まだ中",
        "終わり */",
        "★ 飛ばす行",
        "\t \t",
        "wait 10;",
        "待つ;",
    });
    TextToScriptSettings settings = plainSettings();
    EXPECT_EQ(gameScript(sourceFolder("t2s_comments"), source, settings),
              crlf({"\t\t// 字下げのコメント", "\tscriptRaw", "\t///* ブロック */", "\t//まだ中", "\t//終わり */",
                    "\t//wait 10;", "\tmsg", "\t\t待つ;@I@P", STARS}));
}

TEST_F(GameScript, MultiSpeakerMessage) {
    // The second row asks for nine characters of a prefix that has one, so it cannot fit "xyz".
    // That voice is still written, with an empty place where its constant would stand.
    const std::string dir = sourceFolder("t2s_multi", "", crlf({"// 定数", "ta\t2\tCHAR_TA", "x\t9\tCHAR_LONG"}));
    TextToScriptSettings settings = plainSettings();
    // After the first argument come three groups of speaker, text and voice, with a number between
    // them. The second has NULL for speaker and voice: it adds no name and no vPlayMulti, but its
    // text stays, and the third voice keeps its own position 2. The sub count is 2 for the three
    // texts, although just two names are joined.
    EXPECT_EQ(gameScript(dir,
                         "PrintMultiMessage(0, \"太郎\", \"一\", \"ta01\", 0, NULL, \"二\", NULL, 0, \"三郎\", \"三\", "
                         "\"xyz\");\r\n",
                         settings),
              crlf({"\t//音声:", "\tvPlayMulti", "\t\tCHAR_TA, FID_VOICE_TA01, 0", "\tvPlayMulti",
                    "\t\t, FID_VOICE_XYZ, 2", "\tmsgName", "\t\t\"太郎・三郎\"", "\ttag", "\t\tTAG_TYPE_SUB_COUNT, 2",
                    "\tmsg", "\t\t一", "\t\t二", "\t\t三@I@P"}));
}

TEST_F(GameScript, NamesAndVoiceConstantsComeFromTheirFirstMatchingRow) {
    // A row holds a prefix, how many characters of it to compare, and the constant. Length 0
    // compares nothing and so fits whatever gets that far, which hides the rows behind it: "zz1"
    // receives CHAR_ANY and not CHAR_ZZ.
    const std::string cvConv = crlf({
        "abcd\t4\tCHAR_ABCD",
        "ab\t2\tCHAR_AB",
        "x\t3\tCHAR_SHORT",  // a prefix shorter than its length never matches
        "abc\t-3\tCHAR_NEGATIVE",
        "\t0\tCHAR_ANY",     // any name from here on
        "zz\t2\tCHAR_ZZ",
        "ab\t2\tCHAR_AB_AGAIN",
    });
    const std::string dir = sourceFolder("t2s_first_rows", "", cvConv);
    // The same speaker stands twice with different tags and colours. The expected 1, 2, 3 proves
    // that the earlier row is used and the later one does not replace it.
    writeFile(dir + "names.txt", "太郎\tTAR\t1\t2\t3\r\n太郎\tTWO\t4\t5\t6\r\n");
    TextToScriptSettings settings = plainSettings();
    settings.textColour = 1;
    std::strcpy(settings.nameListPath, (dir + "names.txt").c_str());
    const std::string source = crlf({
        "太郎「は」",
        "PrintMultiMessage(0, \"A\", \"一\", \"abcdef\", 0, \"B\", \"二\", \"abx\", 0, \"C\", \"三\", \"x12\");",
        "PrintMultiMessage(0, \"A\", \"一\", \"zz1\", 0, \"B\", \"二\", \"ab\", 0, \"C\", \"三\", \"a\");",
    });
    // Builds the script of a three-speaker message in which just the voice operands differ. These
    // carry the constant from the table, the voice name in upper case and the speaker's position
    // from 0.
    auto multi = [](const char* v0, const char* v1, const char* v2) {
        return crlf({"\t//音声:", "\tvPlayMulti", v0, "\tvPlayMulti", v1, "\tvPlayMulti", v2, "\tmsgName",
                     "\t\t\"A・B・C\"", "\ttag", "\t\tTAG_TYPE_SUB_COUNT, 2", "\tmsg", "\t\t一", "\t\t二",
                     "\t\t三@I@P"});
    };
    EXPECT_EQ(gameScript(dir, source, settings),
              crlf({"\tmsgNameWithColor", "\t\t\"太郎\", 1, 2, 3", "\tmsg", "\t\t「は」@I@P", STARS}) +
                  multi("\t\tCHAR_ABCD, FID_VOICE_ABCDEF, 0", "\t\tCHAR_AB, FID_VOICE_ABX, 1",
                        "\t\tCHAR_ANY, FID_VOICE_X12, 2") +
                  multi("\t\tCHAR_ANY, FID_VOICE_ZZ1, 0", "\t\tCHAR_AB, FID_VOICE_AB, 1",
                        "\t\tCHAR_ANY, FID_VOICE_A, 2"));
    // Without the row for any name, a name that no prefix begins has no constant.
    writeFile(dir + "list_cv_conv.txt", crlf({"ab\t2\tCHAR_AB", "zz\t2\tCHAR_ZZ", "abcd\t4\tCHAR_ABCD"}));
    // The source is cut to start at its first PrintMultiMessage, so the name list plays no part.
    // With "ab" now ahead of "abcd", the voice "abcdef" gets CHAR_AB: the order of the rows
    // decides, not the longest prefix.
    EXPECT_EQ(gameScript(dir, source.substr(source.find("PrintMultiMessage")), plainSettings()),
              multi("\t\tCHAR_AB, FID_VOICE_ABCDEF, 0", "\t\tCHAR_AB, FID_VOICE_ABX, 1", "\t\t, FID_VOICE_X12, 2") +
                  multi("\t\tCHAR_ZZ, FID_VOICE_ZZ1, 0", "\t\tCHAR_AB, FID_VOICE_AB, 1", "\t\t, FID_VOICE_A, 2"));
}

TEST_F(GameScript, MissingInputsWriteNothing) {
    const std::string dir = sourceFolder("t2s_missing");
    const std::string out = dir + "output\\s.txt";
    writeFile(dir + "s.txt", "太郎「は」\r\n");
    makeFolderPath((dir + "output").c_str());
    // An older output is put in place so that a failed run can be seen to leave it alone. The
    // converter therefore must not open or empty the output until its inputs have been read.
    writeFile(out, "old");
    CharsetMode charset;
    struct Case {
        const char* what;
        const char* remove;   // a file of the folder taken away
        const char* header;   // a header path to give
        const char* footer;   // a footer path to give
        const char* source;
        const char* unread;   // the input the converter names
        bool holdOutput;      // another program holds the output open
    };
    const Case cases[] = {
        {"no list_code_conv.txt", "list_code_conv.txt", "", "", "s.txt", "list_code_conv.txt", false},
        {"no list_cv_conv.txt", "list_cv_conv.txt", "", "", "s.txt", "list_cv_conv.txt", false},
        {"no source", "", "", "", "none.txt", "none.txt", false},
        {"no header file", "", "none.txt", "", "s.txt", "none.txt", false},
        {"no footer file", "", "", "gone.txt", "s.txt", "gone.txt", false},
        {"an output held open", "", "", "", "s.txt", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both templates are written again in each round, because the round before may have
        // deleted one, and a row is meant to fail for its own reason alone.
        writeFile(dir + "list_code_conv.txt", "");
        writeFile(dir + "list_cv_conv.txt", "");
        if (c.remove[0]) deleteFile((dir + c.remove).c_str(), 0);
        TextToScriptSettings settings = plainSettings();
        if (c.header[0]) std::strcpy(settings.headerPath, (dir + c.header).c_str());
        if (c.footer[0]) std::strcpy(settings.footerPath, (dir + c.footer).c_str());
        // INVALID_HANDLE_VALUE stands for an output that nobody holds, so the handle is closed
        // below only where one was opened.
        HANDLE held = c.holdOutput ? texttools::holdOpen(out) : INVALID_HANDLE_VALUE;
        TextToScriptConverter converter(&charset);
        EXPECT_EQ(converter.convertToGameScript(out.c_str(), (dir + c.source).c_str(), settings), 1);
        // Has to come before the output is read back: while another handle holds the file, the
        // test's own read could be refused.
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        // The result is 1 whether an input or the output was at fault. This path tells them apart:
        // it names the input that could not be read and stays empty when the output could not be
        // written.
        EXPECT_EQ(converter.unreadInput(), c.unread[0] ? dir + c.unread : std::string());
        EXPECT_EQ(readFile(out), "old");
    }
    // A name list that cannot be read only leaves the names unknown.
    TextToScriptSettings settings = dialogDefaults();
    // Switches off the parts that are not looked at here, so that just the name window and its
    // brackets remain. The conversion succeeds without the list and takes the name from the source
    // itself.
    settings.faceWindow = settings.expression = settings.voice = settings.textColour = 0;
    std::strcpy(settings.nameListPath, (dir + "none.txt").c_str());
    EXPECT_EQ(gameScript(dir, "太郎「は」\r\n", settings),
              crlf({"\tmsgName", "\t\t\"【太郎】\"", "\tmsg", "\t\t「は」@I@P", STARS}));
    EXPECT_TRUE(traces_.has("[error] file open [" + dir + "none.txt] - failed.\n"));
    // An empty source gives an empty script.
    EXPECT_EQ(gameScript(dir, "", settings), "");
}

TEST_F(ActingScript, SceneWithNameList) {
    const std::string scene = lmtest::fixturePath("texttools/scene/");
    TextToScriptSettings settings = dialogDefaults();
    settings.fileFormat = 1;
    settings.comment = 0;
    std::strcpy(settings.nameListPath, (scene + "names.txt").c_str());
    const std::string out = texttools::freshFolder("t2s_acting") + "output\\acting_script.txt";
    KeyedList sources;
    // The converter takes its sources as a list, so even a single path goes through splitString.
    // The separator cannot clash with a path, since Windows does not allow | in file names.
    splitString((scene + "scene.txt").c_str(), '|', &sources);
    CharsetMode charset;
    TextToScriptConverter converter(&charset);
    ASSERT_EQ(converter.convertToActingScript(out.c_str(), &sources, settings), 0);
    EXPECT_EQ(readFile(out), readFile(lmtest::fixturePath("texttools/expected/scene_acting.txt")));
}

TEST_F(ActingScript, FlagsAndSeveralSources) {
    const std::string dir = texttools::freshFolder("t2s_acting_flags");
    // Just 太郎 is listed, so 次郎 appears in the results with an empty voice cell, or not at all in
    // the voice list.
    writeFile(dir + "names.txt", "太郎\tTAR\t0\t0\t0\r\n");
    writeFile(dir + "a.txt", crlf({"// 場面", "太郎「一」", "地の文", "次郎「二」"}));
    writeFile(dir + "b.txt", crlf({"次郎「三」", "Call(1);"}));
    writeFile(dir + "c.txt", crlf({"太郎「四」"}));
    struct Case {
        const char* what;
        int wholeScript, voiceList, comment, blankLine, digits;
        std::string text;
    };
    // The voice numbers run on across the sources: 太郎 has 0001 in a.txt and 0002 in c.txt, though
    // b.txt lies between. Five digits write ten times the number, 00010 and 00020. The text gets
    // an outer pair of 「」 whatever it contains, so spoken lines show two pairs and narration one.
    // Comments and calls come out only in the row that has the comment flag set.
    const Case cases[] = {
        {"every line, comments without their //", 0, 0, 1, 0, 4,
         crlf({"\t\t 場面", "TAR_0001\t太郎\t「「一」」", "\t\t「地の文」", "\t次郎\t「「二」」", "\t次郎\t「「三」」",
               "\t\tCall(1);", "TAR_0002\t太郎\t「「四」」"})},
        {"five digits and blank lines", 0, 0, 0, 1, 5,
         crlf({"　TAR_00010\t太郎\t「「一」」", "", "\t\t「地の文」", "", "\t次郎\t「「二」」", "", "\t次郎\t「「三」」",
               "", "　TAR_00020\t太郎\t「「四」」", ""})},
        {"voice list: only listed names, numbered", 0, 1, 0, 0, 4, crlf({"1\t太郎\t「「一」」", "2\t太郎\t「「四」」"})},
        // b.txt has no listed speaker and is left out; printing starts off.
        {"whole script", 1, 0, 0, 0, 4,
         crlf({"TAR_0001\t太郎\t「「一」」", "\t\t「地の文」", "\t次郎\t「「二」」", "TAR_0002\t太郎\t「「四」」"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextToScriptSettings settings = plainSettings();
        settings.fileFormat = 1;
        settings.wholeScript = c.wholeScript;
        settings.voiceList = c.voiceList;
        settings.comment = c.comment;
        settings.blankLine = c.blankLine;
        settings.voiceDigits = c.digits;
        std::strcpy(settings.nameListPath, (dir + "names.txt").c_str());
        KeyedList sources;
        splitString((dir + "a.txt|" + dir + "b.txt|" + dir + "c.txt").c_str(), '|', &sources);
        CharsetMode charset;
        // A new converter for each row keeps the rows independent of one another, so each is
        // expected to number its voices from the start.
        TextToScriptConverter converter(&charset);
        ASSERT_EQ(converter.convertToActingScript((dir + "out.txt").c_str(), &sources, settings), 0);
        EXPECT_EQ(readFile(dir + "out.txt"), c.text);
    }
    // Without a name list the whole-script run skips every source.
    TextToScriptSettings settings = plainSettings();
    settings.wholeScript = 1;
    KeyedList sources;
    splitString((dir + "a.txt").c_str(), '|', &sources);
    CharsetMode charset;
    TextToScriptConverter converter(&charset);
    ASSERT_EQ(converter.convertToActingScript((dir + "none.txt").c_str(), &sources, settings), 0);
    // The run still counts as a success: the output file is made and is empty, in contrast to the
    // failed run below, which makes none.
    EXPECT_EQ(readFile(dir + "none.txt"), "");
    // A source that cannot be read ends the run with nothing written.
    KeyedList missing;
    splitString((dir + "a.txt|" + dir + "gone.txt").c_str(), '|', &missing);
    TextToScriptConverter second(&charset);
    // The first source is readable and comes before the absent one, so this shows that nothing is
    // written until the whole list has been read.
    EXPECT_EQ(second.convertToActingScript((dir + "gone_out.txt").c_str(), &missing, settings), 1);
    EXPECT_EQ(readFile(dir + "gone_out.txt"), "<missing>");
}

TEST(AnalyzeMsg, FindingsOfMessageLines) {
    const std::string dir = texttools::freshFolder("t2s_analyze");
    // The line numbers in the findings count these lines from 1. They mix what is examined, the
    // operands of msgName, msg and savSetText, with what must stay quiet: a comment with
    // full-width letters and the 60 below wait. The long line is passed as a pointer into a
    // temporary string, which lives until the whole writeFile call is done.
    writeFile(dir + "s.txt", crlf({
                                 "// コメント ＡＢ",
                                 "\tmsgName",
                                 "\t\t\"太郎\"",
                                 "\tmsg",
                                 "\t\tＡＢ@K。",
                                 "\t\tー長い行です@P",
                                 "\tsavSetText",
                                 "\t\tx@P",
                                 "\twait",
                                 "\t\t60",
                                 "\tmsg",
                                 ("\t\t" + std::string(1100, 'a') + "@P").c_str(),
                                 "\t\tend",
                             }));
    CharsetMode charset;
    TextToScriptConverter converter(&charset);
    KeyedList log;
    AnalyzeMsgSettings settings = {1, 1, 0, 1, 4, 4};
    ASSERT_EQ(converter.analyzeMsg((dir + "s.txt").c_str(), settings, &log), 0);
    // No finding for the @ codes, the comment or the lines outside messages.
    EXPECT_EQ(texttools::logLines(log), (std::vector<std::string>{
                                            "        3 行目: 半角文字 [\"] が含まれています。",
                                            "        3 行目: 半角文字 [\"] が含まれています。",
                                            "        6 行目: 1 行の文字数が 4 文字を超えています。",
                                            "        6 行目: 行頭の [ー] が禁則文字です。",
                                            "        8 行目: 半角文字 [x] が含まれています。",
                                            "    [warning]    12 行目: 1 行あたりの文字数が長すぎます。",
                                        }));
    KeyedList fullWidth;
    settings = {0, 0, 1, 0, 4, 4};
    // The converter is used again with other settings and a new log, so findings of the first run
    // would show up here if it carried them over.
    ASSERT_EQ(converter.analyzeMsg((dir + "s.txt").c_str(), settings, &fullWidth), 0);
    EXPECT_EQ(texttools::logLines(fullWidth),
              (std::vector<std::string>{
                  "        3 行目: 全角文字 [太] が含まれています。", "        3 行目: 全角文字 [郎] が含まれています。",
                  "        5 行目: 全角文字 [Ａ] が含まれています。", "        5 行目: 全角文字 [Ｂ] が含まれています。",
                  "        5 行目: 全角文字 [。] が含まれています。", "        6 行目: 全角文字 [ー] が含まれています。",
                  "        6 行目: 全角文字 [長] が含まれています。", "        6 行目: 全角文字 [い] が含まれています。",
                  "        6 行目: 全角文字 [行] が含まれています。", "        6 行目: 全角文字 [で] が含まれています。",
                  "        6 行目: 全角文字 [す] が含まれています。",
                  "    [warning]    12 行目: 1 行あたりの文字数が長すぎます。",
              }));
    KeyedList missing;
    // An absent file is told in two ways: the result is 1 and the log receives a single error
    // line, so a caller that shows just the log still has something to show.
    EXPECT_EQ(converter.analyzeMsg((dir + "none.txt").c_str(), settings, &missing), 1);
    EXPECT_EQ(texttools::logLines(missing), std::vector<std::string>{"    [error] ファイルが開けませんでした。"});
}

}  // namespace
