// The Script Compile Module's work without its window: the settings file,
// the file list, the compile job, the command lines it hands to other
// programs, Replace, the three option files and the logs.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/file_system.h"
#include "core/keyed_list.h"
#include "tests/support/child_processes.h"
#include "tests/support/path_aliases.h"
#include "tests/support/wide_names.h"
#include "tests/tool_windows/tool_window_desk.h"
#include "tests/tools/text_tools_support.h"
#include "tools/message_text.h"
#include "tools/script_compile_module.h"

using lmtest::exists;
using lmtest::readText;
using lmtest::writeText;

namespace {

// A program folder of its own, without the main window.
class ScriptModule : public testing::Test {
protected:
    // Runs before each test of the fixture. folder_ has to be filled first, because
    // programFolderPath is then pointed at it. The module finds its settings file below that path
    // and takes it as the default root, so each test sees its own files only.
    void SetUp() override {
        folder_ = lmtest::freshScratchFolder("script_module");
        // lstrcpynA copies at most the given size less one and ends the text itself. The size is
        // that of the global array, so a longer scratch path would be cut, not run past the array.
        lstrcpynA(programFolderPath, folder_.c_str(), sizeof programFolderPath);
    }
    // The path is joined without a separator, so folder_ has to end with a backslash. The other
    // paths built from folder_ rely on that too.
    std::string settingsFile() const { return folder_ + "savedata\\tool_nux32.sav"; }
    std::string folder_;
};

// Turns a plain struct into a string of its exact bytes. The explicit size keeps zero bytes, so
// comparing two records also covers what lies behind each text's terminator, which a field by
// field text comparison would miss.
std::string record(const void* bytes, size_t size) { return std::string(static_cast<const char*>(bytes), size); }

TEST_F(ScriptModule, SettingsAreKeptAndAnythingButAWholeFileMeansTheDefaults) {
    ScriptCompileSettings settings;
    // The scratch folder is new and has no settings file yet. The loader answers 1 and still fills
    // the record: the root becomes the program folder and the masks get their default.
    EXPECT_EQ(loadScriptCompileSettings(&settings), 1);
    EXPECT_EQ(std::string(settings.rootFolder), folder_);
    EXPECT_STREQ(settings.masks, "*.txt;*.fx");

    std::strcpy(settings.rootFolder, "C:\\game\\script\\");
    std::strcpy(settings.masks, "*.txt");
    ASSERT_EQ(saveScriptCompileSettings(settings), 0);
    std::string saved = readText(settingsFile());
    // The file is the record itself: a 260-byte root at offset 0 and 264 bytes of masks at offset
    // 260, together 524. The explicit lengths below keep the terminator in the comparison;
    // "C:\game\script\" is 15 characters, so 16 bytes include it.
    ASSERT_EQ(saved.size(), 524u);
    EXPECT_EQ(saved.substr(0, 16), std::string("C:\\game\\script\\\0", 16));
    EXPECT_EQ(saved.substr(260, 6), std::string("*.txt\0", 6));
    ScriptCompileSettings read;
    EXPECT_EQ(loadScriptCompileSettings(&read), 0);
    // The strcpy calls above left the old bytes behind the new terminators in place. They have to
    // come back as well, so the whole record must pass through the file unchanged.
    EXPECT_EQ(record(&read, sizeof read), record(&settings, sizeof settings));

    struct Damage {
        const char* what;
        std::string bytes;
    };
    // Both damaged texts replace a field by exactly as many letters, so the file keeps its 524
    // bytes. The size check cannot catch them; only looking for a terminator inside each field
    // can.
    std::string unterminatedRoot = saved;
    unterminatedRoot.replace(0, 260, 260, 'a');
    std::string unterminatedMasks = saved;
    unterminatedMasks.replace(260, 264, 264, 'b');
    const Damage damages[] = {
        {"empty", ""},
        {"short", saved.substr(0, 300)},
        {"long", saved + "x"},
        {"a root without its end", unterminatedRoot},
        {"masks without their end", unterminatedMasks},
    };
    for (const Damage& damage : damages) {
        writeText(settingsFile(), damage.bytes);
        // On the first pass read still holds the root and masks loaded above, so the defaults
        // expected here prove that a refused file overwrites the record and does not leave the
        // earlier values standing.
        EXPECT_EQ(loadScriptCompileSettings(&read), 1) << damage.what;
        EXPECT_EQ(std::string(read.rootFolder), folder_) << damage.what;
        EXPECT_STREQ(read.masks, "*.txt;*.fx") << damage.what;
    }
}

TEST_F(ScriptModule, TheListShowsFoldersThenFilesOfTheMasksExtensions) {
    std::string root = folder_ + "project\\";
    CreateDirectoryA(root.c_str(), nullptr);
    // The folders are made out of order to show the sorting. "mid.dir" stays a folder despite its
    // dot, and ".svn" is missing from the list expected below.
    for (const char* sub : {"zeta", "alpha", ".svn", "mid.dir"}) CreateDirectoryA((root + sub).c_str(), nullptr);
    for (const char* file : {"b.txt", "A.TXT", "shader.fx", "notes.doc", "c.txt.bak"}) writeText(root + file, "x");

    struct Case {
        const char* masks;
        std::vector<std::string> files;
    };
    // The files are sorted by name across the masks, not grouped by mask: "*.doc;;*.bak" gives
    // c.txt.bak before notes.doc. The empty mask between the two semicolons adds nothing, and only
    // the last extension counts, so c.txt.bak is no match for "*.txt".
    const Case cases[] = {
        {"*.txt;*.fx", {"A.TXT", "b.txt", "shader.fx"}},
        {"*.txt", {"A.TXT", "b.txt"}},
        // Extensions are compared lower-cased: an upper-case mask finds nothing.
        {"*.TXT", {}},
        // The first character goes whatever it is: ".txt" asks for "txt".
        {".txt", {}},
        {"", {}},
        {"*.doc;;*.bak", {"c.txt.bak", "notes.doc"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> items;
        listScriptItems(root.c_str(), c.masks, &items);
        // The parent entry comes first and the folders follow in angle brackets, whatever the
        // masks are. Even an empty mask text leaves these four items, so the user can still move
        // between folders.
        std::vector<std::string> expected = {"<..>", "<alpha>", "<mid.dir>", "<zeta>"};
        expected.insert(expected.end(), c.files.begin(), c.files.end());
        EXPECT_EQ(items, expected) << c.masks;
    }
}

// A name the code page cannot spell is no item of the list: never a file
// of the subfolder or outside the folder, a sibling twice, nor a name that
// reaches no file; it is counted under the folder.
TEST_F(ScriptModule, TheListLeavesOutANameTheCodePageCannotSpell) {
    const std::string parent = folder_ + "trap\\";
    for (const std::wstring& name : lmtest::unspellableNames(L".txt")) {
        SCOPED_TRACE(lmtest::traceOf(name));
        // The trap folder holds one file with the unspellable name among neighbours that a lossy
        // conversion of it could hit. An empty result means the folder could not be set up, and
        // the checks below would then prove nothing.
        std::string folder = lmtest::makeNameTrap(parent, name, L".txt", lmtest::numberedContents);
        ASSERT_FALSE(folder.empty());
        std::vector<std::string> items;
        SkippedNames skipped;
        listScriptItems(folder.c_str(), "*.txt", &items, &skipped);
        // Only the neighbours are listed, each once. The odd name appears neither as itself nor as
        // a second copy of a neighbour, and the skipped record counts it as one under the folder's
        // path.
        EXPECT_EQ(items, (std::vector<std::string>{"<..>", "<a>", "0.txt", "caf1.txt", "cafe.txt"}));
        EXPECT_EQ(lmtest::skippedLines(skipped), std::vector<std::string>{folder + ": 1"});
    }
    lmtest::deleteWideTree(parent);
}

TEST(ScriptModuleSelection, ActionsAreOfferedOnlyWithoutAFolderSelected) {
    EXPECT_EQ(isFileSelection({"a.txt", "b.fx"}), 1);
    // One bracketed item is enough to refuse the whole selection, even next to a real file. The
    // brackets are the only mark that tells a folder from a file here.
    EXPECT_EQ(isFileSelection({"a.txt", "<sub>"}), 0);
    EXPECT_EQ(isFileSelection({"<..>"}), 0);
    char path[PATH_SIZE];
    // The root has no trailing backslash here, and the function adds it. The other tests pass
    // roots that already end with one.
    EXPECT_EQ(scriptItemPath("C:\\root", "a.txt", path), 0);
    EXPECT_STREQ(path, "C:\\root\\a.txt");
    // 250 characters of root, one separator and the 12 of "too long.txt" make 263, more than the
    // path buffer takes, so the answer is 1 in place of a shortened path that would name another
    // file.
    EXPECT_EQ(scriptItemPath(std::string(250, 'r').c_str(), "too long.txt", path), 1);
}

// The failing script stands first and the good one last, so good.sce can exist only if the job
// went on after the failure. The result still reports that something failed.
TEST_F(ScriptModule, CompilingGoesOnPastAFailureAndLeavesShadersWithoutACompilerAlone) {
    std::string root = folder_ + "scripts\\";
    CreateDirectoryA(root.c_str(), nullptr);
    writeText(root + "bad.txt", "foo\r\n");
    writeText(root + "good.txt", "mov\r\nr0, 5\r\n");
    writeText(root + "light.fx", "technique t {}\r\n");
    // Zeroing the request leaves whatever is not assigned below at zero or empty. No shader
    // compiler is set anywhere in this test, which is the state light.fx is meant to meet.
    CompileRequest request = {};
    std::strcpy(request.root, root.c_str());
    request.items = {"bad.txt", "light.fx", "good.txt"};
    request.owner = nullptr;
    EXPECT_EQ(compileScriptItems(request), 1);
    EXPECT_FALSE(exists(root + "bad.sce"));
    EXPECT_TRUE(exists(root + "good.sce"));
    EXPECT_FALSE(exists(root + "light.obj"));

    request.items = {"good.txt", "light.fx"};
    // With the bad script gone the same shader is still in the list and the result is 0: a shader
    // passed over for want of a compiler does not count as a failure.
    EXPECT_EQ(compileScriptItems(request), 0);
}

TEST(ScriptModuleCommandLines, AQuoteInAnyPathKeepsTheOtherProgramFromStarting) {
    CommandLine line;
    // Both paths hold to one argument each because they are quoted; the program path has a space
    // in it. The /Fo output is the source path with .fx changed to .obj, so the result lands
    // beside the shader.
    ASSERT_EQ(shaderCommandLine("C:\\dx sdk\\fxc.exe", "C:\\game\\fx\\water.fx", &line), 0);
    EXPECT_STREQ(line.text(),
                 "\"C:\\dx sdk\\fxc.exe\" /T fx_2_0 /Fo \"C:\\game\\fx\\water.obj\" \"C:\\game\\fx\\water.fx\"");
    // A Windows file name cannot hold a double quote. Inside a quoted argument it would end the
    // quoting early and the rest of the path would be read as further switches, so the builder
    // answers 1 for either path.
    EXPECT_EQ(shaderCommandLine("C:\\fxc.exe\" /evil \"x", "C:\\game\\water.fx", &line), 1);
    EXPECT_EQ(shaderCommandLine("C:\\fxc.exe", "C:\\game\\w\" /Fo \"C:\\windows\\x.fx", &line), 1);

    // Refused before anything starts: the recorder would write this record.
    ASSERT_TRUE(lmtest::waitUntil([] { return lmtest::runningChildrenNamed(lmtest::recorderPath()) == 0; },
                                  [] { Sleep(20); }));
    std::string recordPath = lmtest::scratchPath("edit_refused.rec");
    // An old record has to go first, since the file's mere existence is the sign that the recorder
    // ran. The path reaches the recorder through the environment, which a child process inherits
    // from this one.
    DeleteFileA(recordPath.c_str());
    SetEnvironmentVariableA("LM_RECORD_PATH", recordPath.c_str());
    // The two calls put the quote on different sides: first a good program with a bad file, then a
    // bad program with a good file. Either one alone has to stop the start.
    EXPECT_EQ(editScriptFiles(lmtest::recorderPath().c_str(), {"C:\\a\" \"C:\\b.txt"}), 1);
    EXPECT_EQ(editScriptFiles("C:\\editor\".exe", {"C:\\a.txt"}), 1);
    SetEnvironmentVariableA("LM_RECORD_PATH", nullptr);
    // Two checks are needed. The process count catches a recorder that is still running, and the
    // record file catches one that has already run and ended.
    EXPECT_EQ(lmtest::runningChildrenNamed(lmtest::recorderPath()), 0);
    EXPECT_FALSE(exists(recordPath));
}

TEST_F(ScriptModule, ReplaceCountsOverEveryFileAndRefusesTextsOf128Bytes) {
    std::vector<std::string> files = {folder_ + "one.txt", folder_ + "two.txt"};
    writeText(files[0], "cat cat cat\r\n");
    writeText(files[1], "dog\r\n");
    // The total starts at -1, a value no count can have, so what is read later must have been set
    // by the call. It sums over the files: three in the first and none in the second give 3.
    int total = -1;
    // The last file has none: the total still tells what was replaced.
    EXPECT_EQ(replaceInFiles(files, "cat", "cow", &total), 0);
    EXPECT_EQ(total, 3);
    EXPECT_EQ(readText(files[0]), "cow cow cow\r\n");

    // The limit is 128 bytes with the terminator, so 127 characters are the longest text accepted,
    // for the search as for the replacement. A refused text gives 2, sets the total to 0 and
    // leaves the files alone.
    std::string longest(127, 'd');
    std::string tooLong(128, 'd');
    EXPECT_EQ(replaceInFiles(files, tooLong.c_str(), "x", &total), 2);
    EXPECT_EQ(replaceInFiles(files, "dog", tooLong.c_str(), &total), 2);
    EXPECT_EQ(replaceInFiles(files, "", "x", &total), 2);
    // "\x" with nothing after it unescapes to nothing.
    EXPECT_EQ(replaceInFiles(files, "\\x", "x", &total), 2);
    EXPECT_EQ(total, 0);
    EXPECT_EQ(readText(files[1]), "dog\r\n");
    EXPECT_EQ(replaceInFiles(files, "dog", longest.c_str(), &total), 0);
    EXPECT_EQ(total, 1);
}

// Turns the failures into pairs of path and reason, in their order, so that a whole list can be
// compared with one EXPECT_EQ. The order in which an action reports its failures is therefore part
// of what the tests check.
std::vector<std::pair<std::string, std::string>> pairsOf(const std::vector<ScriptFileFailure>& failures) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const ScriptFileFailure& failure : failures) pairs.emplace_back(failure.path, failure.why);
    return pairs;
}

// The reason given below wherever a file is held open by another handle, be it a script, a table
// or a gathered output. Its wording has to match the module's text exactly.
const char* const NOT_WRITTEN =
    "ファイルを書き込めませんでした (使用中か、書き込みが許されていないか、ディスクがいっぱいです)。";

// Replace compares at character starts only (a trail byte 0x40-0x7E is no
// letter), and names each file it could not rewrite, with why.
TEST_F(ScriptModule, ReplaceKeepsDoubleByteCharactersAndNamesEachFileItCouldNotRewrite) {
    const std::string root = folder_ + "replace\\";
    CreateDirectoryA(root.c_str(), nullptr);
    // The second byte of this double-byte letter is 0x61, the same as "a". A search byte by byte
    // would change it and count 2. The literal is split because a hex escape would otherwise take
    // the following "a" as another digit.
    writeText(root + "kana.txt", "\x82\x61" "a\r\n");  // Ｂa
    writeText(root + "held.txt", "a\r\n");
    // A byte order mark, one letter whose low byte is again 0x61, and a line end, 8 bytes in all.
    // The length is given because the text holds zero bytes. Replacing in it as if it were
    // Shift_JIS would turn the letter into another one.
    const std::string utf16("\xFF\xFE\x61\x30\x0D\x00\x0A\x00", 8);  // ち
    writeText(root + "utf16.txt", utf16);
    const std::string nul("a\0a\r\n", 5);
    writeText(root + "zero.txt", nul);
    // This name is refused while the paths are built, before any file is opened. That is why five
    // of the six items come back as paths, missing.txt among them, and why this failure stands
    // first in the list expected below.
    const std::string tooLong = std::string(300, 'n') + ".txt";
    std::vector<ScriptFileFailure> failures;
    const std::vector<std::string> paths = scriptItemPaths(
        root.c_str(), {"kana.txt", "held.txt", "utf16.txt", "zero.txt", "missing.txt", tooLong}, &failures);
    EXPECT_EQ(paths.size(), 5u);
    HANDLE held = texttools::holdOpen(root + "held.txt");
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    int total = -1;
    EXPECT_EQ(replaceInFiles(paths, "a", "b", &total, &failures), 0);
    CloseHandle(held);
    // Only the one letter in kana.txt counts. held.txt could be read and has a match, but nothing
    // was written to it, so its match is left out of the total. The call still returns 0: the
    // trouble is told by the failures list.
    EXPECT_EQ(total, 1);
    EXPECT_EQ(readText(root + "kana.txt"), "\x82\x61" "b\r\n");
    EXPECT_EQ(readText(root + "held.txt"), "a\r\n");
    EXPECT_EQ(readText(root + "utf16.txt"), utf16);
    EXPECT_EQ(readText(root + "zero.txt"), nul);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {root + tooLong, "パスが長すぎます。"},
        {root + "held.txt", NOT_WRITTEN},
        {root + "utf16.txt", "UTF-16 のテキストです。書き換えられるのは Shift_JIS のテキストだけです。"},
        {root + "zero.txt", "NUL バイトを含んでいます。書き換えられるのは Shift_JIS のテキストだけです。"},
        {root + "missing.txt", "ファイルを読めませんでした。"},
    };
    EXPECT_EQ(pairsOf(failures), expected);

    // The count, then each file not rewritten; alone, no "not found".
    std::string named;
    // Each failure is a blank line, the path and the reason. The same block follows either the
    // count or, with nothing replaced, the heading alone.
    for (const auto& failure : expected) named += "\n\n" + failure.first + "\n" + failure.second;
    EXPECT_EQ(replaceOutcomeText(total, failures),
              "1ヶ所の文字列を置換しました。\n\n次のファイルは書き換えられませんでした。" + named);
    EXPECT_EQ(replaceOutcomeText(0, failures), "次のファイルは書き換えられませんでした。" + named);
    EXPECT_EQ(replaceOutcomeText(0, {}), "置換する文字列は見つかりませんでした。");

    // Past eight files the rest are counted.
    std::vector<ScriptFileFailure> many(11, ScriptFileFailure{"C:\\x.txt", "why"});
    const std::string text = scriptFailuresText(many, 0);
    const std::string more = "\n\nほかに 3 個のファイルも書き換えられませんでした。";
    // Without this the subtraction below could wrap round on a text that is too short, and substr
    // would throw instead of the test reporting a failure.
    ASSERT_GT(text.size(), more.size());
    EXPECT_EQ(text.substr(text.size() - more.size()), more);
    // The heading, eight files of three lines each after a blank one, the count.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8 * 3 + 2);
    EXPECT_EQ(scriptFailuresText({}, 0), "");
}

// Convert LF, Convert FID, Voice Numbering and Text to Script: every file
// they were asked to write and left as it was is named, with why.
TEST_F(ScriptModule, TheOtherRewritesNameEachFileTheyLeaveAsItWas) {
    const std::string root = folder_ + "rewrites\\";
    CreateDirectoryA(root.c_str(), nullptr);
    const std::string utf16("\xFF\xFE\x61\x00\x0A\x00", 6);
    // Lines ending in a bare LF and a gLoad with a file name give the line end and FID conversions
    // something to change, so the file stays as it was because of the zero byte, not for lack of
    // work. That byte is added as a character, since inside the literal it would end the text.
    const std::string nul = std::string("\tgLoad\n\t\tGID_BG, \"bg\\room.bmp\", 0\n// ") + '\0' + "\n";
    const std::string lf = "one\ntwo\n";
    const std::string voices = "sPlayMsgV\n\t\tCHAR_NO_ABC, \"sound.dat\", FID_SOUND_VOICE_ABC_0000_a\n";
    writeText(root + "utf16.txt", utf16);
    writeText(root + "zero.txt", nul);
    writeText(root + "lf.txt", lf);
    writeText(root + "held.txt", lf);
    writeText(root + "voices.txt", voices);
    HANDLE held = texttools::holdOpen(root + "held.txt");
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    std::vector<ScriptFileFailure> failures;
    const std::string nulWhy = "NUL バイトを含んでいます。書き換えられるのは Shift_JIS のテキストだけです。";
    // Four files go in and three are named; lf.txt is the one rewritten. It comes before the held
    // file and after the two refused ones, so one failure does not end the run.
    convertLineEndsOfFiles({root + "utf16.txt", root + "zero.txt", root + "lf.txt", root + "held.txt"}, &failures);
    EXPECT_EQ(readText(root + "lf.txt"), "one\r\ntwo\r\n");
    EXPECT_EQ(pairsOf(failures), (std::vector<std::pair<std::string, std::string>>{
                                     {root + "utf16.txt",
                                      "UTF-16 のテキストです。書き換えられるのは Shift_JIS のテキストだけです。"},
                                     {root + "zero.txt", nulWhy},
                                     {root + "held.txt", NOT_WRITTEN}}));

    // The actions add to the list and do not empty it, as the two renumbering calls below rely on.
    // It has to be cleared here or the earlier failures would show up again.
    failures.clear();
    const int enabled[6] = {1, 1, 1, 1, 1, 1};
    // held.txt contains no FID at all and is still reported as not written, so the conversion
    // tries to write a file even when it has no FID to change in it.
    convertFidInFiles({root + "zero.txt", root + "held.txt"}, enabled, &failures);
    EXPECT_EQ(pairsOf(failures), (std::vector<std::pair<std::string, std::string>>{{root + "zero.txt", nulWhy},
                                                                                   {root + "held.txt", NOT_WRITTEN}}));

    failures.clear();
    VoiceNumberingSettings numbering;
    defaultVoiceNumbering(&numbering);
    std::strcpy(numbering.abbreviations[0], "ABC");
    // The default width is four digits and 10000 needs five. The abbreviation matches the ABC in
    // voices.txt, so the line really asks for a number and the file is refused instead of getting
    // one that is too wide.
    numbering.nextNumbers[0] = 10000;
    renumberVoicesInFile((root + "zero.txt").c_str(), &numbering, &failures);
    renumberVoicesInFile((root + "voices.txt").c_str(), &numbering, &failures);
    EXPECT_EQ(pairsOf(failures), (std::vector<std::pair<std::string, std::string>>{
                                     {root + "zero.txt", nulWhy},
                                     {root + "voices.txt", "音声の番号が、音声の桁数に収まりません。"}}));
    CloseHandle(held);
    EXPECT_EQ(readText(root + "utf16.txt"), utf16);
    EXPECT_EQ(readText(root + "zero.txt"), nul);
    EXPECT_EQ(readText(root + "held.txt"), lf);
    EXPECT_EQ(readText(root + "voices.txt"), voices);

    // Text to Script: the input it could not read, or the output it could not write.
    writeText(root + "scene.txt", "太郎「はい」\r\n");
    writeText(root + "list_code_conv.txt", "");
    makeFolderPath((root + "output").c_str());
    // An earlier output with known content. Each failing run below has to leave it at "old", which
    // shows that the output is not emptied before its inputs have been read.
    writeText(root + "output\\scene.txt", "old");
    TextToScriptOptions options;
    defaultTextToScriptOptions(&options);
    struct Case {
        const char* what;
        std::string header;
        bool cvConv;
        bool holdOutput;
        std::string why;
    };
    // The path reported is that of the output that was not made; the input that caused it is named
    // in the reason. header.txt is never created, and an output held open is the only case where
    // the reason speaks of the output itself.
    const Case cases[] = {
        {"no list_cv_conv.txt", "", false, false, "ファイル [" + root + "list_cv_conv.txt] を読めませんでした。"},
        {"no header file", root + "header.txt", true, false, "ファイル [" + root + "header.txt] を読めませんでした。"},
        {"an output held open", "", true, true, NOT_WRITTEN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is made or removed for each case, so that a case does not depend on what the
        // one before it left behind.
        if (c.cvConv) writeText(root + "list_cv_conv.txt", "");
        else DeleteFileA((root + "list_cv_conv.txt").c_str());
        TextToScriptSettings settings = textToScriptSettingsOf(options);
        std::snprintf(settings.headerPath, sizeof settings.headerPath, "%s", c.header.c_str());
        HANDLE output = c.holdOutput ? texttools::holdOpen(root + "output\\scene.txt") : INVALID_HANDLE_VALUE;
        // refused is for an output that is one of the action's own files. It starts as "x" so the
        // test can see it emptied, which keeps this kind of failure apart from that one although
        // both return 1.
        std::string refused = "x";
        failures.clear();
        texttools::TraceLines traces;
        EXPECT_EQ(runTextToScript(root.c_str(), {"scene.txt"}, settings, &refused, &failures), 1);
        if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
        EXPECT_EQ(refused, "");
        EXPECT_EQ(pairsOf(failures),
                  (std::vector<std::pair<std::string, std::string>>{{root + "output\\scene.txt", c.why}}));
        EXPECT_EQ(readText(root + "output\\scene.txt"), "old");
    }
    // The acting script names its one output.
    TextToScriptSettings settings = textToScriptSettingsOf(options);
    // Format 1 gathers the scripts into output\acting_script.txt. list_cv_conv.txt is still there
    // from the last case, so the absent footer is the only input missing. Passing null for refused
    // is allowed.
    settings.fileFormat = 1;
    std::snprintf(settings.footerPath, sizeof settings.footerPath, "%s", (root + "footer.txt").c_str());
    failures.clear();
    texttools::TraceLines traces;
    EXPECT_EQ(runTextToScript(root.c_str(), {"scene.txt"}, settings, nullptr, &failures), 1);
    EXPECT_EQ(pairsOf(failures), (std::vector<std::pair<std::string, std::string>>{
                                     {root + "output\\acting_script.txt",
                                      "ファイル [" + root + "footer.txt] を読めませんでした。"}}));
}

// The acting script is one file of all the scripts: a script whose path
// does not fit, or a root too long for output\acting_script.txt, is named,
// and nothing is written (a script left out would shift the voice numbers
// of the scripts after it).
TEST_F(ScriptModule, TheActingScriptNamesWhatDoesNotFitAPathAndWritesNothing) {
    // A root with room for output\acting_script.txt, not for the long item;
    // below a short folder of the test's own, as folder_ grows with the
    // checkout's depth.
    const std::string shortFolder = lmtest::twoDriveFolder("script module acting");
    ASSERT_FALSE(shortFolder.empty());
    // The root comes to 201 characters with its backslash. output\acting_script.txt adds 24 and
    // makes 225, which fits; the item of 74 makes 275, which does not. The short folder has to
    // stay below 200 characters, as the unsigned subtraction would wrap.
    const std::string root = shortFolder + std::string(200 - shortFolder.size(), 'r') + "\\";
    ASSERT_EQ(makeFolderPath((root + "output\\").c_str()), 0);
    writeText(root + "s.txt", "太郎「はい」\r\n");
    const std::string actingScript = root + "output\\acting_script.txt";
    writeText(actingScript, "old");
    const std::string longItem = std::string(70, 'n') + ".txt";
    // No room even for output\acting_script.txt; the folder need not be there.
    const std::string longRoot = shortFolder + std::string(244 - shortFolder.size(), 'q') + "\\";
    struct Case {
        const char* what;
        std::string root;
        std::vector<std::string> items;
        std::vector<std::pair<std::string, std::string>> failures;
    };
    // In the first case the output is the path reported and the long script is named in the
    // reason, since s.txt before it was fine. In the second the output's own path is the trouble,
    // so the reason names no other file.
    const Case cases[] = {
        {"a script whose path does not fit", root, {"s.txt", longItem},
         {{actingScript, "ファイル [" + root + longItem + "] のパスが長すぎます。"}}},
        {"a root too long for the output", longRoot, {"s.txt"},
         {{longRoot + "output\\acting_script.txt", "パスが長すぎます。"}}},
    };
    TextToScriptOptions options;
    defaultTextToScriptOptions(&options);
    TextToScriptSettings settings = textToScriptSettingsOf(options);
    settings.fileFormat = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ScriptFileFailure> failures;
        texttools::TraceLines traces;
        EXPECT_EQ(runTextToScript(c.root.c_str(), c.items, settings, nullptr, &failures), 1);
        EXPECT_EQ(pairsOf(failures), c.failures);
        EXPECT_EQ(readText(actingScript), "old");
    }
    // The same run without the long item writes.
    EXPECT_EQ(runTextToScript(root.c_str(), {"s.txt"}, settings), 0);
    EXPECT_NE(readText(actingScript).find("はい"), std::string::npos);
}

TEST(ScriptModuleOptions, TextToScriptDefaultsMapOntoTheConverterSettings) {
    TextToScriptOptions options;
    defaultTextToScriptOptions(&options);
    TextToScriptSettings s = textToScriptSettingsOf(options);
    EXPECT_EQ(s.charsPerLine, 31);
    EXPECT_EQ(s.linesPerPage, 3);
    EXPECT_EQ(s.voiceDigits, 4);
    EXPECT_STREQ(s.voiceExtension, "ogg");
    // The acting-script choices and the blank line start off, the rest on.
    const int expected[10] = {0, 0, 1, 1, 1, 1, 1, 1, 1, 0};
    const int got[10] = {s.wholeScript, s.voiceList,  s.textColour, s.nameWindow, s.nameBrackets,
                         s.faceWindow,  s.expression, s.voice,      s.comment,    s.blankLine};
    EXPECT_EQ(std::vector<int>(got, got + 10), std::vector<int>(expected, expected + 10));

    // Each box of the file's order drives its own flag.
    for (int box = 0; box < 10; ++box) {
        TextToScriptOptions one;
        std::memset(&one, 0, sizeof one);
        one.checks[box] = 1;
        TextToScriptSettings t = textToScriptSettingsOf(one);
        const int flags[10] = {t.wholeScript, t.voiceList,  t.textColour, t.nameWindow, t.nameBrackets,
                               t.faceWindow,  t.expression, t.voice,      t.comment,    t.blankLine};
        for (int i = 0; i < 10; ++i) EXPECT_EQ(flags[i], i == box ? 1 : 0) << "box " << TEXT_TO_SCRIPT_CHECK_IDS[box];
    }
}

// The three option files: their exact sizes round-trip, and a file of
// another size or with a text field that never ends is refused with the
// record left as it was.
TEST_F(ScriptModule, OptionFilesRoundTripAndDamagedOnesAreRefused) {
    std::string path = folder_ + "options.sav";

    TextToScriptOptions t2s;
    defaultTextToScriptOptions(&t2s);
    // These values differ from zero and from one another, so the byte checks below can tell which
    // field lies at which offset.
    t2s.nameFormat = 2;
    t2s.fileFormat = 1;
    std::strcpy(t2s.nameList, "C:\\names.txt");
    ASSERT_EQ(saveTextToScriptOptions(path.c_str(), t2s), 0);
    std::string bytes = readText(path);
    ASSERT_EQ(bytes.size(), 1140u);
    // The offsets are fixed by the file format: the name and file formats at 32 and 36, characters
    // per line at 40 (0x1F is 31), lines per page at 44, voice digits at 88, the extension at 92
    // and the name list at 352. Numbers are four bytes, lowest byte first.
    EXPECT_EQ(bytes.substr(32, 8), std::string("\x02\0\0\0\x01\0\0\0", 8));
    EXPECT_EQ(bytes.substr(40, 8), std::string("\x1F\0\0\0\x03\0\0\0", 8));
    EXPECT_EQ(bytes.substr(88, 8), std::string("\x04\0\0\0ogg\0", 8));
    EXPECT_EQ(bytes.substr(352, 13), std::string("C:\\names.txt\0", 13));
    TextToScriptOptions t2sRead;
    EXPECT_EQ(loadTextToScriptOptions(path.c_str(), &t2sRead), 0);
    EXPECT_EQ(record(&t2sRead, sizeof t2sRead), record(&t2s, sizeof t2s));

    AnalyzeMsgSettings analyze;
    defaultAnalyzeMsgSettings(&analyze);
    // Six four-byte numbers: 1, 1, 0, 1, 28 and 4. Reordering the fields of the record would break
    // files already saved, and this line would show it.
    EXPECT_EQ(record(&analyze, sizeof analyze), std::string("\1\0\0\0\1\0\0\0\0\0\0\0\1\0\0\0\x1C\0\0\0\4\0\0\0", 24));
    analyze.charsPerLine = 40;
    ASSERT_EQ(saveAnalyzeMsgSettings(path.c_str(), analyze), 0);
    // The same path held 1140 bytes a moment ago. Finding exactly 24 now shows that a save
    // replaces the file and leaves no tail of the longer one, which the size check on loading
    // would refuse.
    EXPECT_EQ(readText(path).size(), 24u);
    AnalyzeMsgSettings analyzeRead = {};
    EXPECT_EQ(loadAnalyzeMsgSettings(path.c_str(), &analyzeRead), 0);
    EXPECT_EQ(analyzeRead.charsPerLine, 40);

    VoiceNumberingSettings voice;
    defaultVoiceNumbering(&voice);
    EXPECT_EQ(voice.digits, 4);
    EXPECT_EQ(voice.nextNumbers[9], -1);
    std::strcpy(voice.abbreviations[0], "ALI");
    voice.nextNumbers[0] = 12;
    ASSERT_EQ(saveVoiceNumbering(path.c_str(), voice), 0);
    EXPECT_EQ(readText(path).size(), 344u);
    VoiceNumberingSettings voiceRead;
    EXPECT_EQ(loadVoiceNumbering(path.c_str(), &voiceRead), 0);
    EXPECT_EQ(record(&voiceRead, sizeof voiceRead), record(&voice, sizeof voice));

    // Damaged files: each loader keeps its record.
    std::string voiceBytes = readText(path);
    std::string openAbbreviation = voiceBytes;
    // An abbreviation takes four bytes with its terminator, so three letters fit. "ABCD" fills all
    // four, and the file keeps its 344 bytes, so only the check for the terminator can refuse it.
    openAbbreviation.replace(264, 4, "ABCD");
    struct Damage {
        const char* what;
        std::string bytes;
    };
    // Each file goes to all three loaders, so it must be wrong for each of them. 23 is one byte
    // short of the smallest record and 1141 one more than the largest; 1140 letters have the right
    // size for Text to Script but no terminator.
    const Damage damages[] = {{"empty", ""},
                              {"short", std::string(23, '\0')},
                              {"a Text to Script file with a path that never ends", std::string(1140, 'x')},
                              {"a Voice Numbering file with an open abbreviation", openAbbreviation},
                              {"long", std::string(1141, '\0')}};
    for (const Damage& damage : damages) {
        writeText(path, damage.bytes);
        // The copies start from the values set above, not from the defaults, so a loader that
        // wrote anything before refusing the file would be caught by the comparisons below.
        TextToScriptOptions t = t2s;
        AnalyzeMsgSettings a = analyze;
        VoiceNumberingSettings v = voice;
        int accepted = (loadTextToScriptOptions(path.c_str(), &t) == 0) + (loadAnalyzeMsgSettings(path.c_str(), &a) == 0) +
                       (loadVoiceNumbering(path.c_str(), &v) == 0);
        EXPECT_EQ(accepted, 0) << damage.what;
        EXPECT_EQ(record(&t, sizeof t), record(&t2s, sizeof t2s)) << damage.what;
        EXPECT_EQ(record(&a, sizeof a), record(&analyze, sizeof analyze)) << damage.what;
        EXPECT_EQ(record(&v, sizeof v), record(&voice, sizeof voice)) << damage.what;
    }
}

TEST_F(ScriptModule, LogsGoToTheOutputFolderWholeWhateverTheirLength) {
    std::string root = folder_ + "logs\\";
    CreateDirectoryA(root.c_str(), nullptr);
    writeText(root + "scene.txt", "msg\r\n\"ｱｲｳ\"@P\r\n");
    AnalyzeMsgSettings settings;
    defaultAnalyzeMsgSettings(&settings);
    KeyedList log;
    analyzeScriptItems(root.c_str(), {"scene.txt", "missing.txt"}, settings, &log);
    char path[PATH_SIZE];
    ASSERT_EQ(writeScriptLog(root.c_str(), "analyze_msg.txt", &log, path), 0);
    EXPECT_EQ(std::string(path), root + "output\\analyze_msg.txt");
    std::string text = readText(path);
    EXPECT_EQ(text.substr(0, 20), "file = [scene.txt]\r\n");
    EXPECT_NE(text.find("\r\nfile = [missing.txt]\r\n"), std::string::npos);
    // Each file's part of the log closes with a line of four spaces, so the text ends with those
    // four and a line end, 6 bytes.
    EXPECT_EQ(text.substr(text.size() - 6), "    \r\n");

    // Far more than a megabyte: written whole.
    KeyedList big;
    std::string line(1000, 'L');
    // Each line is 1000 letters plus CR and LF, so 1500 of them make 1,503,000 bytes. The exact
    // size below would show a cut at a fixed buffer as well as a lost line end.
    for (int i = 0; i < 1500; ++i) appendLogLine(&big, "%s", line.c_str());
    ASSERT_EQ(writeScriptLog(root.c_str(), "analyze_msg.txt", &big, path), 0);
    EXPECT_EQ(readText(path).size(), 1500u * 1002u);
}

TEST_F(ScriptModule, ActingTablesGatherIntoAllAndAMissingTableImportsNothing) {
    std::string root = folder_ + "acting\\";
    CreateDirectoryA(root.c_str(), nullptr);
    writeText(root + "a.txt", "msg\r\nfirst@P\r\n");
    writeText(root + "b.scr", "msg\r\nsecond@P\r\n");
    KeyedList log;
    exportActingTables(root.c_str(), {"a.txt", "b.scr"}, &log);
    std::string all = readText(root + "output\\all.txt");
    // all.txt is the tables joined in the order of the items, with nothing between them. The table
    // of b.scr is output\b.txt: the script's extension gives way to .txt.
    EXPECT_EQ(all, readText(root + "output\\a.txt") + readText(root + "output\\b.txt"));
    EXPECT_NE(all.find("second"), std::string::npos);

    KeyedList importLog;
    // The table is read before any script is touched, so a missing one gives 1 and not even a
    // heading in the log.
    EXPECT_EQ(importActingTables(root.c_str(), {"a.txt"}, (root + "no table.txt").c_str(), &importLog), 1);
    EXPECT_EQ(importLog.count(), 0);
}

// Export and import name in the log and in failures each table or copy
// they could not write; all.txt gathers only the tables this run wrote and
// takes the old one's place only when every one of them was made.
TEST_F(ScriptModule, ActingTablesNameWhatTheyCouldNotWriteAndKeepTheLastWholeAllTxt) {
    const std::string root = folder_ + "acting tables\\";
    const std::string output = root + "output\\";
    makeFolderPath(output.c_str());
    writeText(root + "a.txt", "msg\r\nfirst@P\r\n");
    writeText(root + "tbl.txt", "msg\r\nsecond@P\r\n");
    // Its messages are all gone; its table of an earlier export is still there.
    writeText(root + "u.txt", "// nothing to translate\r\n");
    const std::string staleTable = "u\t0\t\tstale\r\n";
    const std::string oldTable = "tbl\t0\t\told\r\n";
    const std::string oldAll = "the last good all.txt\r\n";
    const std::string aTable = "a\t0\t\tfirst\r\n";

    struct Case {
        const char* what;
        std::vector<std::string> items;
        const char* held;  // a file of output\ another program holds open
        std::string all;   // all.txt afterwards
        std::vector<std::pair<std::string, std::string>> failures;
        std::vector<std::string> errors;  // the log's error lines
    };
    // In the first case u.txt has no messages, which is no failure: all.txt is replaced and holds
    // only the table of a.txt, not the stale u.txt. In the next two a table is lacking, so the old
    // all.txt stays. In the last the tables are made and only all.txt itself cannot be written.
    const Case cases[] = {
        {"a script without messages", {"a.txt", "u.txt"}, "", aTable, {}, {}},
        {"a table held open",
         {"a.txt", "tbl.txt"},
         "tbl.txt",
         oldAll,
         {{output + "tbl.txt", NOT_WRITTEN},
          {output + "all.txt", "出力できなかった翻訳テーブルがある為、書き込みませんでした。"}},
         {"    [error] ファイルに出力できませんでした。(" + output + "tbl.txt)",
          "    [error] 出力できなかった翻訳テーブルがある為、書き込みませんでした。(" + output + "all.txt)"}},
        {"a script that is not there",
         {"a.txt", "gone.txt"},
         "",
         oldAll,
         {{root + "gone.txt", "ファイルを読めませんでした。"},
          {output + "all.txt", "出力できなかった翻訳テーブルがある為、書き込みませんでした。"}},
         {"    [error] ファイルが開けませんでした。",
          "    [error] 出力できなかった翻訳テーブルがある為、書き込みませんでした。(" + output + "all.txt)"}},
        {"all.txt held open",
         {"a.txt"},
         "all.txt",
         oldAll,
         {{output + "all.txt", NOT_WRITTEN}},
         {"    [error] ファイルに出力できませんでした。(" + output + "all.txt)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The old files are put back for each case, since a run that succeeds replaces all.txt and
        // would change what the next case starts from.
        writeText(output + "all.txt", oldAll);
        writeText(output + "u.txt", staleTable);
        writeText(output + "tbl.txt", oldTable);
        HANDLE held = c.held[0] ? texttools::holdOpen(output + c.held) : INVALID_HANDLE_VALUE;
        KeyedList log;
        std::vector<ScriptFileFailure> failures;
        // The result is 0 in each of these cases, also when a table or all.txt was not written. A
        // caller has to look at the failures or the log to learn of it.
        EXPECT_EQ(exportActingTables(root.c_str(), c.items, &log, nullptr, &failures), 0);
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        EXPECT_EQ(readText(output + "all.txt"), c.all);
        EXPECT_EQ(pairsOf(failures), c.failures);
        std::vector<std::string> errors;
        for (const std::string& line : texttools::logLines(log))
            if (line.find("[error]") != std::string::npos) errors.push_back(line);
        EXPECT_EQ(errors, c.errors);
        // The stale table and one held open stay as they were.
        EXPECT_EQ(readText(output + "u.txt"), staleTable);
        EXPECT_EQ(readText(output + "tbl.txt"), oldTable);
        // The table of a.txt is written even when a later item fails. Only all.txt depends on the
        // whole run.
        EXPECT_EQ(readText(output + "a.txt"), aTable);
    }

    // Import: a translated copy that cannot be written is named; the old copy stays.
    const std::string table = root + "translated.txt";
    // The columns are parted by tabs: the script's name without its extension is the second, the
    // message number the third and the translation the seventh. Each row here feeds one of the two
    // scripts imported below.
    writeText(table, "n\ta\t0\t\t\t\tErste\r\nn\ttbl\t0\t\t\t\tZweite\r\n");
    writeText(output + "tbl.txt", oldTable);
    HANDLE held = texttools::holdOpen(output + "tbl.txt");
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    KeyedList log;
    std::vector<ScriptFileFailure> failures;
    EXPECT_EQ(importActingTables(root.c_str(), {"a.txt", "tbl.txt"}, table.c_str(), &log, nullptr, &failures), 0);
    CloseHandle(held);
    EXPECT_EQ(readText(output + "tbl.txt"), oldTable);
    EXPECT_EQ(readText(output + "a.txt"), "msg\r\n\t\tErste@I@P\r\n");
    EXPECT_EQ(pairsOf(failures),
              (std::vector<std::pair<std::string, std::string>>{{output + "tbl.txt", NOT_WRITTEN}}));
    EXPECT_EQ(texttools::logLines(log),
              (std::vector<std::string>{"file = [a.txt]", "    ", "file = [tbl.txt]",
                                        "    [error] ファイルに出力できませんでした。(" + output + "tbl.txt)", "    "}));
}

// The actions whose output would be one of their own files under some
// name: refused before anything is written, with that output's path, and
// the file it would have replaced byte for byte.
TEST_F(ScriptModule, AnActionWhoseOutputIsItsOwnFileWritesNothing) {
    const std::string root = lmtest::twoDriveFolder("script module own files");
    ASSERT_FALSE(root.empty());
    const std::string output = root + "output\\";
    CreateDirectoryA(output.c_str(), nullptr);
    // The three names are chosen to collide: the .txt and the .fx script would both make output\a
    // long scene.txt, and the table of all.txt would be output\all.txt, the file the tables are
    // gathered in.
    writeText(root + "a long scene.txt", "msg\r\nfirst@P\r\n");
    writeText(root + "all.txt", "msg\r\nall@P\r\n");
    writeText(root + "a long scene.fx", "msg\r\nshader@P\r\n");
    writeText(root + "opening scene.txt", "太郎「はい」\r\n");
    writeText(root + "list_code_conv.txt", "");
    writeText(root + "list_cv_conv.txt", "");
    // Files a translator or writer keeps in output\.
    const std::string table = output + "a long scene.txt";
    writeText(table, "n\ta long scene\t0\t\tfirst\t\tErste\r\n");
    writeText(output + "all.txt", "the gathered tables\r\n");
    writeText(output + "opening scene.txt", "// the header kept beside the outputs\r\n");
    writeText(output + "acting_script.txt", "Taro\tT\r\n");

    // Counts the files of a folder. Comparing the count before and after a refused action shows a
    // new file that the check of the kept one would not see.
    auto filesIn = [](const std::string& folder) {
        KeyedList list;
        listFolder(folder.c_str(), nullptr, nullptr, &list, LIST_FILES);
        return list.count();
    };
    struct Case {
        std::string what;
        std::function<int(std::string*)> run;
        std::string kept;  // the file the action would have replaced
    };
    // The cases are only collected here and run further down, after the starting contents have
    // been read.
    std::vector<Case> cases;
    for (int alias = 0; alias < lmtest::ALIAS_COUNT; ++alias) {
        const std::string name = lmtest::aliasOf(table, static_cast<lmtest::PathAlias>(alias));
        ASSERT_FALSE(name.empty()) << lmtest::aliasName(static_cast<lmtest::PathAlias>(alias));
        // name belongs to this pass of the loop and is captured by value, as the function runs
        // after the loop has ended. root outlives the cases, so a reference to it is enough.
        cases.push_back({std::string("import of the table named ") + lmtest::aliasName(static_cast<lmtest::PathAlias>(alias)),
                         [&root, name](std::string* refused) {
                             KeyedList log;
                             // Importing would write the translated copy to output\a long
                             // scene.txt, which is the very table being read. The table is given
                             // under another spelling each time, so comparing the path texts would
                             // not be enough.
                             return importActingTables(root.c_str(), {"a long scene.txt"}, name.c_str(), &log, refused);
                         },
                         table});
    }
    cases.push_back({"export of a script named all",
                     [&root](std::string* refused) {
                         KeyedList log;
                         return exportActingTables(root.c_str(), {"a long scene.txt", "all.txt"}, &log, refused);
                     },
                     output + "all.txt"});
    cases.push_back({"export of two scripts with one table",
                     [&root](std::string* refused) {
                         KeyedList log;
                         return exportActingTables(root.c_str(), {"a long scene.txt", "a long scene.fx"}, &log,
                                                   refused);
                     },
                     table});
    cases.push_back({"game script whose header is its output",
                     [&root, &output](std::string* refused) {
                         TextToScriptOptions options;
                         defaultTextToScriptOptions(&options);
                         TextToScriptSettings settings = textToScriptSettingsOf(options);
                         // The header is given by its short name while the output is built from
                         // the long one. Only the second of the two scripts collides, yet the
                         // whole run has to be refused.
                         std::string header = lmtest::shortNamePath(output + "opening scene.txt");
                         std::snprintf(settings.headerPath, sizeof settings.headerPath, "%s", header.c_str());
                         return runTextToScript(root.c_str(), {"a long scene.txt", "opening scene.txt"}, settings,
                                                refused);
                     },
                     output + "opening scene.txt"});
    cases.push_back({"acting script whose name list is its output",
                     [&root, &output](std::string* refused) {
                         TextToScriptOptions options;
                         defaultTextToScriptOptions(&options);
                         TextToScriptSettings settings = textToScriptSettingsOf(options);
                         settings.fileFormat = 1;
                         // The same kind of clash for the single acting script: its name list is
                         // the output file, reached by a path through another drive.
                         std::string names = lmtest::otherDrivePath(output + "acting_script.txt");
                         std::snprintf(settings.nameListPath, sizeof settings.nameListPath, "%s", names.c_str());
                         return runTextToScript(root.c_str(), {"a long scene.txt"}, settings, refused);
                     },
                     output + "acting_script.txt"});

    // The contents are read once before any case runs. Several cases share a file, so it is stored
    // more than once with the same text, and writing it back twice does no harm.
    std::vector<std::pair<std::string, std::string>> originals;
    for (const Case& c : cases) originals.emplace_back(c.kept, readText(c.kept));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the files as they were.
        for (const auto& original : originals) writeText(original.first, original.second);
        const std::string before = readText(c.kept);
        const int filesBefore = filesIn(output);
        std::string refused;
        EXPECT_EQ(c.run(&refused), 1);
        // The path handed back is the output as the action would have written it, built from the
        // root, and not the alias that the caller passed in.
        EXPECT_EQ(refused, c.kept);
        EXPECT_EQ(readText(c.kept), before);
        EXPECT_EQ(filesIn(output), filesBefore) << "nothing written";
    }

    // Apart, the same actions write.
    std::string refused = "x";
    KeyedList log;
    // One script without a clash gives 0 and empties refused. This run does replace the table and
    // all.txt, which is why it comes after the cases; with one script the two files are equal.
    EXPECT_EQ(exportActingTables(root.c_str(), {"a long scene.txt"}, &log, &refused), 0);
    EXPECT_EQ(refused, "");
    EXPECT_EQ(readText(output + "all.txt"), readText(table));
    deleteFolder(root.c_str(), 1);
}

}  // namespace
