// Translation tables: export of a script's messages, import of a translated
// table into a copy of the script, and Voice Numbering.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/file_replacement.h"
#include "core/keyed_list.h"
#include "core/sjis_string.h"
#include "shell/messages.h"
#include "tests/support/path_aliases.h"
#include "tests/support/unwritable_file.h"
#include "tests/tools/text_tools_support.h"
#include "tools/translation_table.h"

using texttools::crlf;
using texttools::readFile;
using texttools::writeFile;

namespace {

// Two spoken messages and one without a speaker, one of them over two lines.
const std::string SCENE = crlf({
    "// 冒頭",
    "\tmsgName",
    "\t\t\"太郎\"",
    "\tmsg",
    "\t\tこんにちは@K",
    "",
    "\t\t世界@P",
    "\tmsg",
    "\t\tひとり言@I@P",
    "\tmsgNameWithColor",
    "\t\t\"花子\", 255, 0, 0",
    "\tmsg",
    "\t\t「はい」@P",
});

// An export takes only what a translator needs. In message 0 the pieces "こんにちは" and "世界" are
// joined into one text, with the @K between them, the closing @P and the blank line dropped. Names
// lose their quotes, and 花子 also loses the colour numbers behind her name.
TEST(TranslationExport, OneLinePerMessage) {
    const std::string dir = texttools::freshFolder("tt_export");
    writeFile(dir + "scene01.txt", SCENE);
    CharsetMode charset;
    // Locals are destroyed in reverse order, so charset, declared first, outlives the table that
    // is given its address.
    TranslationTable table(&charset);
    KeyedList log;
    EXPECT_EQ(table.exportTable((dir + "scene01.txt").c_str(), 0, &log), 0);
    // The columns are script name, message number from 0, speaker and text. Message 1 has an empty
    // speaker column: the name 太郎 given for message 0 does not carry over to the next message.
    EXPECT_EQ(readFile(dir + "output\\scene01.txt"), crlf({
                                                         "scene01\t0\t太郎\tこんにちは世界",
                                                         "scene01\t1\t\tひとり言",
                                                         "scene01\t2\t花子\t「はい」",
                                                     }));
    EXPECT_EQ(log.count(), 0);
    // The export only reads the script; its result goes to the output folder beside it, under the
    // same file name.
    EXPECT_EQ(readFile(dir + "scene01.txt"), SCENE);
}

// Covers what an export does when there is no script, no message, no closing @P or no way to
// replace the output. Only the first and the last count as failures and return 1.
TEST(TranslationExport, DamagedAndEmptyScripts) {
    const std::string dir = texttools::freshFolder("tt_export_bad");
    CharsetMode charset;
    TranslationTable table(&charset);
    KeyedList log;
    EXPECT_EQ(table.exportTable((dir + "missing.txt").c_str(), 0, &log), 1);
    EXPECT_EQ(texttools::logLines(log), std::vector<std::string>{"    [error] ファイルが開けませんでした。"});
    // No message: nothing to write.
    writeFile(dir + "empty.txt", "");
    // A script without messages is a success, yet no file appears in the output folder, so a
    // caller cannot take a result of 0 as proof that one exists.
    EXPECT_EQ(table.exportTable((dir + "empty.txt").c_str(), 0, &log), 0);
    EXPECT_EQ(readFile(dir + "output\\empty.txt"), "<missing>");
    // A message never closed by @P still ends its line.
    writeFile(dir + "open.txt", "msg\nHello");
    // This script has bare LF line ends, no tabs and no line end after its last line. It is still
    // read as one message, and its row ends CR LF.
    EXPECT_EQ(table.exportTable((dir + "open.txt").c_str(), 0, &log), 0);
    EXPECT_EQ(readFile(dir + "output\\open.txt"), "open\t0\t\tHello\r\n");
    // An output that cannot be replaced is a failure named in the log, and
    // the old one stays.
    HANDLE busy = texttools::holdOpen(dir + "output\\open.txt");
    // The handle shares reading only, so until it is closed nobody can write, delete or rename
    // over the output file. Without it the next export would simply succeed.
    ASSERT_NE(busy, INVALID_HANDLE_VALUE);
    // The text changes from Hello to Bye so that the old output can be told from a new one in the
    // checks below.
    writeFile(dir + "open.txt", "msg\nBye@P");
    KeyedList busyLog;
    std::string written = "x";
    int fault = 0;
    // Both out values start with something else ("x" and 0), which shows that a failing export
    // sets the fault and empties the written text instead of leaving it alone.
    EXPECT_EQ(table.exportTable((dir + "open.txt").c_str(), 0, &busyLog, &written, &fault), 1);
    EXPECT_EQ(fault, REWRITE_NOT_WRITTEN);
    EXPECT_EQ(written, "");
    // An import into that copy, the same.
    writeFile(dir + "table.txt", "n\topen\t0\t\t\t\tTschuess\r\n");
    // Seven columns: one in front, script, number, original name and text, then translated name
    // and text. Only the last is filled here, since a message without a speaker needs no
    // translated name.
    ASSERT_EQ(table.load((dir + "table.txt").c_str()), 0);
    // Set back to 0, or the value left by the failed export would satisfy the check after the
    // import.
    fault = 0;
    EXPECT_EQ(table.importTable((dir + "open.txt").c_str(), "open", 0, &busyLog, &fault), 1);
    EXPECT_EQ(fault, REWRITE_NOT_WRITTEN);
    // Closed before the exports at the end, which have to replace this same file.
    CloseHandle(busy);
    EXPECT_EQ(readFile(dir + "output\\open.txt"), "open\t0\t\tHello\r\n");
    const std::string named = "    [error] ファイルに出力できませんでした。(" + dir + "output\\open.txt)";
    // The same line twice, one from the export and one from the import: both name the full path of
    // the output they could not replace.
    EXPECT_EQ(texttools::logLines(busyLog), (std::vector<std::string>{named, named}));
    // What the export wrote, as it wrote it.
    EXPECT_EQ(table.exportTable((dir + "open.txt").c_str(), 0, &busyLog, &written, &fault), 0);
    EXPECT_EQ(written, "open\t0\t\tBye\r\n");
    // The written text still holds the Bye row from the call before, so this also shows that a
    // script without messages clears it.
    EXPECT_EQ(table.exportTable((dir + "empty.txt").c_str(), 0, &busyLog, &written, &fault), 0);
    EXPECT_EQ(written, "");
}

// An import writes a translated copy into the output folder and leaves out nothing when a row is
// missing: the gap gets a placeholder and a line in the log, and the result is still 0.
TEST(TranslationImport, MessagesBecomeTheTranslatedLines) {
    const std::string dir = texttools::freshFolder("tt_import");
    writeFile(dir + "scene01.txt", SCENE);
    writeFile(dir + "table.txt", crlf({
                                     "1\tscene01\t0\t太郎\tこんにちは世界\tTaro\tHello world",
                                     "2\tscene01\t1\t\tひとり言\t\tTo myself",
                                     "3\tother\t2\tX\tY\tWrong\tWrong script",
                                 }));
    CharsetMode charset;
    TranslationTable table(&charset);
    ASSERT_EQ(table.load((dir + "table.txt").c_str()), 0);
    EXPECT_STREQ(table.lookupName("scene01", 0), "Taro");
    EXPECT_STREQ(table.lookupText("scene01", 1), "To myself");
    // The only row numbered 2 belongs to the script named other, so the number alone is not enough
    // for a match.
    EXPECT_EQ(table.lookupText("scene01", 2), nullptr);
    KeyedList log;
    EXPECT_EQ(table.importTable((dir + "scene01.txt").c_str(), "scene01", 0, &log), 0);
    // Message 0 had its text on two lines around a blank one. The blank line stays, the
    // translation stands once after it, the @K is gone and the end becomes @I@P. Message 2 has no
    // row, so its name becomes empty quotes with FNT_COLOR_USER_5 in place of 255, 0, 0, and its
    // text a quoted blank with the end marks.
    EXPECT_EQ(readFile(dir + "output\\scene01.txt"), crlf({
                                                         "// 冒頭",
                                                         "\tmsgName",
                                                         "\t\t\"Taro\"",
                                                         "\tmsg",
                                                         "",
                                                         "\t\tHello world@I@P",
                                                         "\tmsg",
                                                         "\t\tTo myself@I@P",
                                                         "\tmsgNameWithColor",
                                                         "\t\t\"\", FNT_COLOR_USER_5",
                                                         "\tmsg",
                                                         "\t\t\" @I@P\"",
                                                     }));
    // One line for each missing part, name before text, because the name command comes first in
    // the script. The ending scene01-2 is the script name and the message number.
    EXPECT_EQ(texttools::logLines(log), (std::vector<std::string>{
                                            "    [error] 名前が見つかりませんでした。(scene01-2)",
                                            "    [error] メッセージが見つかりませんでした。(scene01-2)",
                                        }));
}

// Pins down how rows are matched: by the whole script name and the number, with the first matching
// row deciding.
TEST(TranslationImport, LookupsReadTheFirstRowOfEachMessage) {
    const std::string dir = texttools::freshFolder("tt_lookup");
    // The number cell is read by its leading digits, so 007 is message 7 and 3abc is message 3.
    // Row 6 ends before its number column and can answer no lookup.
    writeFile(dir + "table.txt", crlf({
                                     "1\tscene01\t0\tx\ty\tFirst\tFirst text",
                                     "2\tscene01\t0\tx\ty\tSecond\tSecond text",
                                     "3\t  scene01\t007\tx\ty\tSeven",  // blanks before the name; no text column
                                     "4\tscene01\t7\tx\ty\tLater\tLater text",
                                     "5\tscene01\t3abc\t\t\tThree\tThree text",
                                     "6\tscene01",
                                     "7\tScene01\t1\t\t\tCase\tCase text",
                                 }));
    CharsetMode charset;
    TranslationTable table(&charset);
    ASSERT_EQ(table.load((dir + "table.txt").c_str()), 0);
    struct Case {
        const char* script;
        int number;
        const char* name;  // null: no row
        const char* text;
    };
    // scene0 is only the beginning of scene01 and finds nothing, and neither does a name with a
    // line break and more text behind it.
    const Case cases[] = {
        {"scene01", 0, "First", "First text"},
        // The first row of a message decides, also where it lacks the column.
        {"scene01", 7, "Seven", nullptr},
        {"scene01", 3, "Three", "Three text"},
        {"scene01", 1, nullptr, nullptr},  // names are compared as they are written
        {"Scene01", 1, "Case", "Case text"},
        {"scene0", 0, nullptr, nullptr},
        {"scene01\n0", 0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.script) + "-" + std::to_string(c.number));
        const char* name = table.lookupName(c.script, c.number);
        const char* text = table.lookupText(c.script, c.number);
        // A null result is turned into a word first, because a std::string must not be built from
        // null. It also keeps a missing row apart from an empty cell.
        EXPECT_EQ(name ? std::string(name) : "<none>", c.name ? c.name : "<none>");
        EXPECT_EQ(text ? std::string(text) : "<none>", c.text ? c.text : "<none>");
    }
    // Another table takes the place of the first; one that cannot be read leaves none.
    writeFile(dir + "other.txt", "1\tscene01\t0\t\t\tOther\tOther text\r\n");
    ASSERT_EQ(table.load((dir + "other.txt").c_str()), 0);
    EXPECT_STREQ(table.lookupName("scene01", 0), "Other");
    // Message 3 was in the first table only, so a load replaces the rows and does not merge them.
    EXPECT_EQ(table.lookupName("scene01", 3), nullptr);
    // After a failed load the lookups find nothing, not the rows of the last good table. A caller
    // that ignores the result would import with every message missing.
    EXPECT_EQ(table.load((dir + "missing.txt").c_str()), 1);
    EXPECT_EQ(table.lookupName("scene01", 0), nullptr);
}

// With the original as its own translation, export and import must cancel out byte for byte,
// including the wait command and the blank line between the messages.
TEST(TranslationImport, ExportThenImportGivesBackTheScript) {
    const std::string dir = texttools::freshFolder("tt_round_trip");
    // Each message one text line, as an import writes them.
    const std::string script = crlf({
        "\tmsgName",
        "\t\t\"太郎\"",
        "\tmsg",
        "\t\tソースの表示@I@P",
        "\twait",
        "\t\t60",
        "",
        "\tmsg",
        "\t\t独り言です@I@P",
    });
    // In Shift-JIS the characters ソ and 表 end in the byte of the ASCII backslash, so this text
    // would come back damaged if that byte were taken for an escape.
    writeFile(dir + "r.txt", script);
    CharsetMode charset;
    TranslationTable table(&charset);
    KeyedList log;
    ASSERT_EQ(table.exportTable((dir + "r.txt").c_str(), 0, &log), 0);
    // The translators' table: a column in front, and the "translation" is the original.
    std::string exported = readFile(dir + "output\\r.txt");
    std::string translated;
    // Builds the seven columns an import reads from the four of the export. It counts on each row
    // ending in CR LF, as the export writes them, since the next start is taken from that
    // position.
    for (size_t start = 0; start < exported.size();) {
        size_t end = exported.find("\r\n", start);
        std::string line = exported.substr(start, end - start);
        // The name begins after the second tab. In a row that starts "r", tab, "0", tab, the tabs
        // are at 1 and 3, so the name begins at 4. For the message without a speaker the third tab
        // is also at 4, which gives an empty name and a text from 5.
        size_t name = line.find('\t', line.find('\t') + 1) + 1;
        size_t text = line.find('\t', name);
        translated += "n\t" + line + "\t" + line.substr(name, text - name) + "\t" + line.substr(text + 1) + "\r\n";
        start = end + 2;
    }
    writeFile(dir + "table.txt", translated);
    ASSERT_EQ(table.load((dir + "table.txt").c_str()), 0);
    EXPECT_EQ(table.importTable((dir + "r.txt").c_str(), "r", 0, &log), 0);
    EXPECT_EQ(readFile(dir + "output\\r.txt"), script);
    EXPECT_EQ(log.count(), 0);
}

// The table at output\<script>.txt, as the export writes it, then imported
// for that script: the translated copy would take the table's place. Refused
// under every name of the table, the table byte for byte.
TEST(TranslationImport, AnImportNeverWritesOverItsOwnTable) {
    // The folder's name is short: by the other drive the table is named
    // through the Wine prefix, below the checkout, however deep that lies.
    const std::string dir = lmtest::twoDriveFolder("tt own table");
    // An empty result means the helper could not provide the folder, and the paths built from it
    // below would then lead elsewhere.
    ASSERT_FALSE(dir.empty());
    const std::string script = dir + "a long scene name.txt";
    const std::string output = dir + "output\\a long scene name.txt";
    writeFile(script, SCENE);
    CharsetMode charset;
    TranslationTable table(&charset);
    KeyedList log;
    // Puts the table exactly where an import for this script writes its copy, which sets up the
    // clash.
    ASSERT_EQ(table.exportTable(script.c_str(), 0, &log), 0);
    const std::string exported = readFile(output);
    // Makes sure the export holds real rows; otherwise the comparisons below could pass on an
    // empty or missing file.
    ASSERT_NE(exported.find("こんにちは世界"), std::string::npos);
    const std::string refusal = sameFileRefusal(output.c_str());
    // Keeps the last line of the refusal. Without a line break rfind gives npos, and npos + 1
    // wraps round to 0, so the whole text is kept.
    const std::string sentence = refusal.substr(refusal.rfind('\n') + 1);
    for (int alias = 0; alias < lmtest::ALIAS_COUNT; ++alias) {
        SCOPED_TRACE(lmtest::aliasName(static_cast<lmtest::PathAlias>(alias)));
        const std::string name = lmtest::aliasOf(output, static_cast<lmtest::PathAlias>(alias));
        ASSERT_FALSE(name.empty()) << "the system gives no such name";
        // The table is loaded under the alias while the import builds the plain output path, so
        // the two names can differ as text and still mean one file.
        ASSERT_EQ(table.load(name.c_str()), 0);
        KeyedList importLog;
        EXPECT_EQ(table.importTable(script.c_str(), "a long scene name", 0, &importLog), 1);
        EXPECT_EQ(readFile(output), exported);
        // The log gives the output path as the import builds it, not the alias the table was
        // loaded by, and then the reason on a line of its own.
        EXPECT_EQ(texttools::logLines(importLog),
                  (std::vector<std::string>{"    [error] " + output, "    " + sentence}));
        // Only the table is there: a refused import leaves no temporary file beside it.
        EXPECT_EQ(texttools::filesIn(dir + "output\\"), 1);
    }
    // The same table copied elsewhere imports as before.
    writeFile(dir + "translated.txt", exported);
    // These rows keep the export's four columns, without the one in front, so none is filed under
    // this script's name. The import returns 0 all the same, as missing rows are only logged.
    ASSERT_EQ(table.load((dir + "translated.txt").c_str()), 0);
    EXPECT_EQ(table.importTable(script.c_str(), "a long scene name", 0, &log), 0);
    // The command line occurs in the script but not in the table, so finding it shows that the
    // translated copy has now replaced the table.
    EXPECT_NE(readFile(output).find("\tmsgNameWithColor\r\n"), std::string::npos);
    // Reached only when no ASSERT has failed, since a failing one returns from the test at once.
    deleteFolder(dir.c_str(), 1);
}

TEST(TranslationImport, MissingFiles) {
    const std::string dir = texttools::freshFolder("tt_import_bad");
    CharsetMode charset;
    TranslationTable table(&charset);
    // Set up before the load, because only lines traced during its lifetime are kept.
    texttools::TraceLines traces;
    EXPECT_EQ(table.load((dir + "none.txt").c_str()), 1);
    EXPECT_TRUE(traces.has("[error] table file: open [" + dir + "none.txt] - failed.\n"));
    EXPECT_EQ(table.lookupName("a", 0), nullptr);
    KeyedList log;
    // No table is loaded either, but the log holds just the one line about the script that could
    // not be opened, and nothing about missing messages.
    EXPECT_EQ(table.importTable((dir + "none.txt").c_str(), "none", 0, &log), 1);
    EXPECT_EQ(texttools::logLines(log), std::vector<std::string>{"    [error] ファイルが開けませんでした。"});
}

// Each byte of the ASCII text as a UTF-16 code unit, after the mark when one is given.
std::string utf16(const char* ascii, bool bigEndian, bool mark) {
    std::string text;
    if (mark) text = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    // The other byte of each unit is zero and stands before the character in big-endian order and
    // behind it in little-endian: "1" becomes 00 31 or 31 00.
    for (const char* p = ascii; *p; ++p) {
        if (bigEndian) text += '\0';
        text += *p;
        if (!bigEndian) text += '\0';
    }
    return text;
}

// A table an import could take nothing from is no table: loading it fails,
// says why, and leaves no table from before behind.
TEST(TranslationImport, TablesThatGiveNothingAreRefused) {
    const std::string dir = texttools::freshFolder("tt_table_refused");
    const std::string good = dir + "good.txt";
    // The good table holds message 0 and the row under test message 4, so the lookups at the end
    // of each round show which table is loaded.
    writeFile(good, "1\tscene01\t0\t\t\tTaro\tHello\r\n");
    const std::string table = dir + "table.txt";
    const char* const row = "1\tscene01\t4\t\t\tHanako\tHi\r\n";
    enum Kind { MISSING, FOLDER, HELD, WRITTEN };
    struct Case {
        const char* what;
        Kind kind;
        std::string bytes;
        int fault;  // 0: loaded
    };
    const Case cases[] = {
        {"no file", MISSING, "", REWRITE_NOT_READ},
        {"a folder of that name", FOLDER, "", REWRITE_NOT_READ},
        {"held by another program", HELD, row, REWRITE_NOT_READ},
        {"an empty file", WRITTEN, "", TRANSLATION_TABLE_WITHOUT_ROWS},
        {"blank lines only", WRITTEN, "\r\n  \r\n\t\t\r\n", TRANSLATION_TABLE_WITHOUT_ROWS},
        {"rows without a message number", WRITTEN, "1\tscene01\r\n2\tscene02\r\n", TRANSLATION_TABLE_WITHOUT_ROWS},
        {"rows without a script name", WRITTEN, "1\t\t0\t\t\tX\tY\r\n1\t \t1\r\n", TRANSLATION_TABLE_WITHOUT_ROWS},
        {"UTF-16LE with its byte-order mark", WRITTEN, utf16(row, false, true), TRANSLATION_TABLE_UTF16},
        {"UTF-16BE with its byte-order mark", WRITTEN, utf16(row, true, true), TRANSLATION_TABLE_UTF16},
        // Without a mark every cell after the first begins with a NUL byte.
        {"UTF-16LE without its byte-order mark", WRITTEN, utf16(row, false, false), TRANSLATION_TABLE_WITHOUT_ROWS},
        {"one row among blank lines", WRITTEN, std::string("\r\n") + row + "\r\n", 0},
    };
    CharsetMode charset;
    TranslationTable loaded(&charset);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The round before may have left a folder or a file under this name, and each needs its
        // own call to remove it.
        deleteFolder(table.c_str(), 1);
        DeleteFileA(table.c_str());
        // Owned by a pointer so that the block can be lifted right after the load, and is lifted
        // as well if an ASSERT leaves the test early.
        std::unique_ptr<lmtest::UnwritableFile> blocked;
        if (c.kind == FOLDER || c.kind == HELD) {
            blocked.reset(new lmtest::UnwritableFile(
                table, c.kind == FOLDER ? lmtest::Unwritable::FOLDER : lmtest::Unwritable::HELD, c.bytes));
            ASSERT_TRUE(blocked->made());
        }
        if (c.kind == WRITTEN) writeFile(table, c.bytes);
        // Loaded anew each round; otherwise the check that the earlier table is gone would have
        // nothing to prove after the first case.
        ASSERT_EQ(loaded.load(good.c_str()), 0);
        texttools::TraceLines traces;
        int fault = 0;
        EXPECT_EQ(loaded.load(table.c_str(), &fault), c.fault ? 1 : 0);
        blocked.reset();
        EXPECT_EQ(fault, c.fault);
        // The table from before is gone either way.
        EXPECT_EQ(loaded.lookupName("scene01", 0), nullptr);
        const char* text = loaded.lookupText("scene01", 4);
        EXPECT_EQ(text ? std::string(text) : "<none>", c.fault ? "<none>" : "Hi");
        // The trace about opening belongs to files that could not be read. A table that was read
        // and then refused for its contents must not produce it.
        EXPECT_EQ(traces.has("[error] table file: open [" + table + "] - failed.\n"), c.fault == REWRITE_NOT_READ);
    }
}

// The braces fill everything with zero, so the abbreviations are empty strings; the next numbers
// are then set to -1.
VoiceNumberingSettings voiceSettings(int digits) {
    VoiceNumberingSettings settings = {};
    settings.digits = digits;
    for (int& next : settings.nextNumbers) next = -1;
    return settings;
}

// The entry must be a valid index, and the abbreviation with its closing NUL must fit the array,
// because strcpy does not check the length.
void useAbbreviation(VoiceNumberingSettings& settings, int entry, const char* abbreviation, int next) {
    std::strcpy(settings.abbreviations[entry], abbreviation);
    settings.nextNumbers[entry] = next;
}

TEST(VoiceNumbering, NumbersFollowEachAbbreviation) {
    const std::string dir = texttools::freshFolder("tt_voice");
    const std::string path = dir + "v.txt";
    writeFile(path, std::string("\tsPlayMsgV\n") +
                        "\t\tCHAR_NO_ABC, \"sound.dat\", FID_SOUND_VOICE_ABC_00000_a\n"
                        "\tmsg\n"
                        "\t\tあ@P   \n"
                        "  sPlayMsgV\r\n"
                        "\t\tCHAR_NO_XYZ, \"sound.dat\", FID_SOUND_VOICE_XYZ_00000_a\r\n"
                        "\tsPlayMsgV\r\n"
                        "\t\tCHAR_NO_ABC, \"sound.dat\",\tFID_SOUND_VOICE_ABC_00000_a\r\n"
                        "\tsPlayMsgV\r\n"
                        "\t\tCHAR_NO_QQ, \"sound.dat\", FID_SOUND_VOICE_QQ_00000_a\r\n"
                        "\tsPlayM\r\n"
                        "\t\t0, \"sound.dat\", FID_SOUND_VOICE_ABC_00000_a\r\n"
                        "\tsPlayMsgV\r\n"
                        "\t\tCHAR_NO_ABC, \"sound.dat\", FID_SOUND_VOICE_ABC_000\r\n"
                        "\tsPlayMsgV\r\n"
                        "\t\tCHAR_NO_ABC, \"sound.dat\"\r\n");
    CharsetMode charset;
    TranslationTable table(&charset);
    VoiceNumberingSettings settings = voiceSettings(5);
    useAbbreviation(settings, 0, "ABC", 100);
    useAbbreviation(settings, 1, "XYZ", 10);
    useAbbreviation(settings, 2, "QQ", 50);    // fewer than three characters: never matches
    useAbbreviation(settings, 3, "ZZZ", -1);
    // With five digits the numbers step by ten: ABC gets 00100 and 00110, XYZ gets 00010.
    // Unchanged are the line after sPlayM, the field ABC_000 with too few digits and the line
    // without a voice name. Spaces before a command go too, while tabs stay.
    ASSERT_EQ(table.renumberVoices(path.c_str(), &settings), 0);
    // Every line ends CR LF and loses its trailing spaces.
    EXPECT_EQ(readFile(path), crlf({
                                  "\tsPlayMsgV",
                                  "\t\tCHAR_NO_ABC, \"sound.dat\", FID_SOUND_VOICE_ABC_00100_a",
                                  "\tmsg",
                                  "\t\tあ@P",
                                  "sPlayMsgV",
                                  "\t\tCHAR_NO_XYZ, \"sound.dat\", FID_SOUND_VOICE_XYZ_00010_a",
                                  "\tsPlayMsgV",
                                  "\t\tCHAR_NO_ABC, \"sound.dat\",\tFID_SOUND_VOICE_ABC_00110_a",
                                  "\tsPlayMsgV",
                                  "\t\tCHAR_NO_QQ, \"sound.dat\", FID_SOUND_VOICE_QQ_00000_a",
                                  "\tsPlayM",
                                  "\t\t0, \"sound.dat\", FID_SOUND_VOICE_ABC_00000_a",
                                  "\tsPlayMsgV",
                                  "\t\tCHAR_NO_ABC, \"sound.dat\", FID_SOUND_VOICE_ABC_000",
                                  "\tsPlayMsgV",
                                  "\t\tCHAR_NO_ABC, \"sound.dat\"",
                              }));
    // The numbering continues in the next file.
    EXPECT_EQ(settings.nextNumbers[0], 120);
    // Each abbreviation counts for itself: XYZ was used once and moved from 10 to 20, whatever ABC
    // did in between.
    EXPECT_EQ(settings.nextNumbers[1], 20);
    // An entry that matched nothing keeps its number, even though QQ does occur in the script.
    EXPECT_EQ(settings.nextNumbers[2], 50);
    EXPECT_EQ(settings.nextNumbers[3], -1);

    // Four digits step by one.
    writeFile(path, crlf({"sPlayMsgV", "\t\tCHAR_NO_ABC, \"sound.dat\", FID_SOUND_VOICE_ABC_0000_a", "sPlayMsgV",
                          "\t\tCHAR_NO_ABC, \"sound.dat\", FID_SOUND_VOICE_ABC_0000_a"}));
    settings = voiceSettings(4);
    // Entry 5 is used with the ones before it left empty, so the search must go on past unused
    // entries.
    useAbbreviation(settings, 5, "ABC", 7);
    ASSERT_EQ(table.renumberVoices(path.c_str(), &settings), 0);
    EXPECT_EQ(readFile(path), crlf({"sPlayMsgV", "\t\tCHAR_NO_ABC, \"sound.dat\", FID_SOUND_VOICE_ABC_0007_a",
                                    "sPlayMsgV", "\t\tCHAR_NO_ABC, \"sound.dat\", FID_SOUND_VOICE_ABC_0008_a"}));
    // Two voices took 7 and 8, so 9 is the next one free.
    EXPECT_EQ(settings.nextNumbers[5], 9);
}

// A number that does not fit its digits fails the whole script, not just the line it was meant
// for.
TEST(VoiceNumbering, NumberTooWideForItsFieldIsRefused) {
    const std::string dir = texttools::freshFolder("tt_voice_wide");
    const std::string path = dir + "v.txt";
    const std::string script = crlf({"sPlayMsgV", "\t\tCHAR_NO_ABC, \"sound.dat\", FID_SOUND_VOICE_ABC_0000_OGG",
                                     "sPlayMsgV", "\t\tCHAR_NO_ABC, \"sound.dat\", FID_SOUND_VOICE_ABC_0000_OGG"});
    CharsetMode charset;
    TranslationTable table(&charset);
    struct Case {
        int digits;
        int next;
    };
    // The second number would be 10000 (four digits) or 100000 (five), or is negative.
    const Case cases[] = {{4, 9999}, {5, 99990}, {4, -5}};
    // In the first two cases the first voice still fits, with 9999 or 99990, and only the second
    // is refused, so the failure comes when part of the work is done. With -5 the first voice is
    // refused already.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next);
        writeFile(path, script);
        VoiceNumberingSettings settings = voiceSettings(c.digits);
        useAbbreviation(settings, 0, "ABC", c.next);
        texttools::TraceLines traces;
        int fault = 0;
        EXPECT_EQ(table.renumberVoices(path.c_str(), &settings, &fault), 1);
        EXPECT_EQ(fault, VOICE_NUMBER_TOO_WIDE);
        EXPECT_TRUE(traces.has("[error] voice numbering: [" + path + "]"));
        // The first voice's new number is not in the file either: nothing is written unless all
        // the numbers fit.
        EXPECT_EQ(readFile(path), script);
        // The counter is back where it began and not one step on, so the caller can correct the
        // settings and run the script again.
        EXPECT_EQ(settings.nextNumbers[0], c.next);
    }
}

// The numbers may only move on once the script is written, or a second try would leave a gap.
TEST(VoiceNumbering, FailedWriteKeepsScriptAndNumbers) {
    const std::string dir = texttools::freshFolder("tt_voice_busy");
    const std::string path = dir + "v.txt";
    const std::string script = "sPlayMsgV\n\t\tCHAR_NO_ABC, \"sound.dat\", FID_SOUND_VOICE_ABC_0000_OGG\n";
    writeFile(path, script);
    CharsetMode charset;
    TranslationTable table(&charset);
    VoiceNumberingSettings settings = voiceSettings(4);
    useAbbreviation(settings, 0, "ABC", 3);
    // Other programs may still read the file, so the numbering gets as far as its write and fails
    // there.
    HANDLE busy = texttools::holdOpen(path);
    ASSERT_NE(busy, INVALID_HANDLE_VALUE);
    EXPECT_EQ(table.renumberVoices(path.c_str(), &settings), 1);
    CloseHandle(busy);
    // The script has bare LF line ends, so a rewrite would show here even apart from the number.
    EXPECT_EQ(readFile(path), script);
    EXPECT_EQ(settings.nextNumbers[0], 3);
    // The script is the only file in the folder, so the failed write has left no temporary file.
    EXPECT_EQ(texttools::filesIn(dir), 1);
    EXPECT_EQ(table.renumberVoices((dir + "none.txt").c_str(), &settings), 1);
}

}  // namespace
