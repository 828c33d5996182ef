// The Script Compile Module window as a user drives it: opened once with its
// menu item grey, its folder kept across a restart, the list walked, a
// compile run on its job with progress and error reports, and the text
// actions with their dialogs and messages.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "shell/messages.h"
#include "tests/support/chooser_script.h"
#include "tests/support/dialog_script.h"
#include "tests/support/refused_dialog.h"
#include "tests/support/wide_names.h"
#include "tests/tool_windows/tool_window_desk.h"
#include "tests/tools/text_tools_support.h"
#include "tests/viewer/dialog_controls.h"
#include "tools/message_text.h"
#include "tools/tool_windows.h"

using lmtest::DialogScript;
using lmtest::DialogStep;
using lmtest::exists;
using lmtest::fieldText;
using lmtest::messageBoxText;
using lmtest::pressButton;
using lmtest::readText;
using lmtest::writeText;

namespace {

// Title of the window's message boxes, which is shorter than the title of the window itself
// ("Script Compile Module NUX32"). The steps made by messageStep carry it, while the compiler's
// error box and the tool dialogs have titles of their own.
const char* const CAPTION = "Script Compile Module";

// Pairs the open function with the slot of modelessDialogs that holds the window. Both must belong
// to the same tool, or the tests would drive another window than the one they opened.
HWND openWindow() { return lmtest::openToolWindow(openScriptCompileModule, SLOT_SCRIPT_COMPILE); }

// Returns the entries as the list shows them, so folders come with their angle brackets, as in
// "<scenes>", and scripts as plain names.
std::vector<std::string> listItems(HWND window) { return lmtest::listBoxItems(window, IDC_SCRIPT_FILES); }

// Selects the named items only, as a click would, and tells the window.
void select(HWND window, const std::vector<std::string>& names) {
    // The old selection is cleared first, with the index -1 that stands for all items, since
    // LB_SETSEL on a list of multiple selection adds to what is already selected.
    HWND list = GetDlgItem(window, IDC_SCRIPT_FILES);
    SendMessageA(list, LB_SETSEL, FALSE, -1);
    for (const std::string& name : names) {
        // Searching from -1 starts at the top of the list. The match is on the whole entry, so
        // "<sub>" has to be given with its brackets and "a.txt" does not find "data.txt".
        LRESULT index = SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name.c_str()));
        EXPECT_NE(index, LB_ERR) << name;
        SendMessageA(list, LB_SETSEL, TRUE, index);
    }
    // Selecting by message sends the parent no notification, unlike a click, so it is sent by
    // hand. SendMessage returns after the window has handled it, which lets a caller check the
    // buttons straight away.
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_SCRIPT_FILES, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

// Takes the two steps of a real double click: the item becomes the selection, then the window
// hears LBN_DBLCLK and acts on what is selected.
void doubleClick(HWND window, const char* name) {
    select(window, {name});
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_SCRIPT_FILES, LBN_DBLCLK),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, IDC_SCRIPT_FILES)));
}

// The nine action buttons go grey or live together. A mix, say eight of nine, is recorded as a
// failure with its count and returned as false, so a caller that expects false still sees the test
// fail.
bool actionsEnabled(HWND window) {
    const int ids[] = {IDC_SCRIPT_COMPILE,        IDC_SCRIPT_EDIT,        IDC_SCRIPT_CONVERT_FID,
                       IDC_SCRIPT_TEXT_TO_SCRIPT, IDC_SCRIPT_CONVERT_LF,  IDC_SCRIPT_REPLACE,
                       IDC_SCRIPT_ANALYZE_MSG,    IDC_SCRIPT_VOICE_NUMBERING, IDC_SCRIPT_ACTING_SCRIPT};
    int enabled = 0;
    for (int id : ids) enabled += IsWindowEnabled(GetDlgItem(window, id)) ? 1 : 0;
    EXPECT_TRUE(enabled == 0 || enabled == 9) << enabled << " of the nine actions enabled";
    return enabled == 9;
}

// A step that answers a message box of the window and keeps its text.
DialogStep messageStep(std::string* text) {
    // The text is read while the box is still up, before IDOK closes it. The step keeps the
    // pointer, so the string must outlive the DialogScript that runs the step.
    return DialogStep{IDOK, "", [text](HWND box) { *text = messageBoxText(box); }, CAPTION};
}

// Acting Script on the selection: an export, or with a table an import of
// it; *text gets the message that ends it.
void runActingScript(HWND window, std::string* text, const std::string& importTable = std::string()) {
    // The table is captured by reference, which holds because the script that calls this lives and
    // ends inside this function.
    auto choose = [&importTable](HWND dialog) {
        // Without a table the dialog is confirmed as it came up, so the callers that export rely
        // on export being its default.
        if (importTable.empty()) return;
        // Sets Import and clears the other radio buttons of the range. The range runs from the id
        // of Export to that of Import, so those two ids have to stay in this order.
        CheckRadioButton(dialog, IDC_ACTING_EXPORT, IDC_ACTING_IMPORT, IDC_ACTING_IMPORT);
        SetDlgItemTextA(dialog, IDC_ACTING_TABLE, importTable.c_str());
    };
    // The script is in place before the button is pressed, so that it is there when the dialog
    // comes up. The option dialog comes first, then the message with the result or the refusal.
    DialogScript script({DialogStep{IDOK, "", choose, "Acting Script"}, messageStep(text)});
    pressButton(window, IDC_SCRIPT_ACTING_SCRIPT);
    EXPECT_TRUE(script.finish());
}

// Goes through one life of the window and the start of the next: defaults, a second open, a new
// folder, a selection, the close that saves, and the reading back. Each part builds on the state
// the one before it left.
TEST(ScriptCompileWindow, OpensOnceKeepsItsFolderAcrossARestartAndGreysItsMenuItem) {
    lmtest::ToolWindowDesk desk("script_window_open");
    std::string project = desk.path("project\\");
    CreateDirectoryA(project.c_str(), nullptr);
    CreateDirectoryA((project + "scenes").c_str(), nullptr);
    // One file for each of the two default masks, so both have to be applied for the list to show
    // the pair.
    writeText(project + "start.txt", "mov\r\nr0, 5\r\n");
    writeText(project + "water.fx", "");

    HWND window = openWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(lmtest::windowTitle(window), "Script Compile Module NUX32");
    // Without a settings file: the program's folder and the two masks.
    EXPECT_EQ(fieldText(window, IDC_SCRIPT_ROOT), desk.folder());
    EXPECT_EQ(fieldText(window, IDC_SCRIPT_MASKS), "*.txt;*.fx");
    EXPECT_EQ(isScriptCompileModuleOpen(), 1);
    // The menu item is the mirror of the open state: grey while the window is open, live again
    // once it has closed, as checked after the close below.
    EXPECT_EQ(menuBar->isEnabled(IDM_TOOL_SCRIPT_COMPILE), 0);
    // Opening again brings the same window forward.
    EXPECT_EQ(openScriptCompileModule(), 0);
    EXPECT_EQ(modelessDialogs[SLOT_SCRIPT_COMPILE].window(), window);

    // Setting the text is enough to fill the list again: the entries are read right after it, with
    // no button pressed and no messages pumped between.
    SetDlgItemTextA(window, IDC_SCRIPT_ROOT, project.c_str());
    // The order is part of the check: the way up first, then the folders in brackets, then the
    // scripts by name.
    EXPECT_EQ(listItems(window), (std::vector<std::string>{"<..>", "<scenes>", "start.txt", "water.fx"}));
    // A freshly filled list has nothing selected, so there is nothing for an action to work on.
    EXPECT_FALSE(actionsEnabled(window));
    select(window, {"start.txt", "water.fx"});
    EXPECT_TRUE(actionsEnabled(window));
    lmtest::pumpMessages();
    // Paints the window and its children at once, so that the picture saved next shows the new
    // list and the live buttons and not an earlier state.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EXPECT_EQ(lmtest::saveWindowShot(window, lmtest::toolShotPath("script_compile_module.bmp")), 0);

    pressButton(window, IDCANCEL);
    // Lets the messages the close left in the queue run before the window and its menu item are
    // looked at.
    lmtest::pumpMessages();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(isScriptCompileModuleOpen(), 0);
    EXPECT_EQ(menuBar->isEnabled(IDM_TOOL_SCRIPT_COMPILE), 1);
    std::string saved = readText(desk.path("savedata\\tool_nux32.sav"));
    // The size of the settings file is fixed, whatever the length of the folder in it. A change of
    // its layout has to be made here too.
    ASSERT_EQ(saved.size(), 524u);
    // The folder stands at the very start and ends with a zero byte. Comparing one character more
    // than the path, the added '\0', also catches a longer path that merely begins with the right
    // one.
    EXPECT_EQ(saved.substr(0, project.size() + 1), project + '\0');

    // The next start of the window reads it back.
    window = openWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(fieldText(window, IDC_SCRIPT_ROOT), project);
    EXPECT_EQ(fieldText(window, IDC_SCRIPT_MASKS), "*.txt;*.fx");
    // The same four entries as before the restart, this time listed from the restored folder
    // without anything being typed.
    EXPECT_EQ(listItems(window).size(), 4u);
    pressButton(window, IDCANCEL);
}

// Follows the Path field through a step down, a step up and two uses of the chooser. After each
// step the field, and where the folder changed by going down also the list, must agree with the
// folder reached.
TEST(ScriptCompileWindow, FoldersAreWalkedByDoubleClickAndNeverOfferedToTheActions) {
    lmtest::ToolWindowDesk desk("script_window_walk");
    std::string project = desk.path("walk\\");
    CreateDirectoryA(project.c_str(), nullptr);
    CreateDirectoryA((project + "sub").c_str(), nullptr);
    writeText(project + "a.txt", "");
    writeText(project + "sub\\inner.txt", "");
    HWND window = openWindow();
    SetDlgItemTextA(window, IDC_SCRIPT_ROOT, project.c_str());

    // One folder among the selected items is enough to grey the actions, even with a script beside
    // it. The next selection, the script alone, shows that the folder was the reason.
    select(window, {"<sub>", "a.txt"});
    EXPECT_FALSE(actionsEnabled(window));
    select(window, {"a.txt"});
    EXPECT_TRUE(actionsEnabled(window));

    doubleClick(window, "<sub>");
    // Going down appends the folder's name without its brackets and with a closing backslash:
    // "walk\" and "<sub>" give "walk\sub\".
    EXPECT_EQ(fieldText(window, IDC_SCRIPT_ROOT), project + "sub\\");
    EXPECT_EQ(listItems(window), (std::vector<std::string>{"<..>", "inner.txt"}));
    // The list was filled anew on the way down, so the selection that led here is gone and the
    // actions are grey.
    EXPECT_FALSE(actionsEnabled(window));
    doubleClick(window, "<..>");
    // Going up takes off the last folder and keeps the closing backslash, so the field is back at
    // exactly the text it started with.
    EXPECT_EQ(fieldText(window, IDC_SCRIPT_ROOT), project);

    // "..." chooses the folder, starting at the one shown; a cancel keeps it.
    lmtest::ChooserScript chooser({lmtest::chosen(project + "sub"), lmtest::cancelled()});
    pressButton(window, IDC_SCRIPT_CHOOSE_ROOT);
    // The chooser's answer has no closing backslash, and the field shows the path with one.
    EXPECT_EQ(fieldText(window, IDC_SCRIPT_ROOT), project + "sub\\");
    EXPECT_EQ(listItems(window), (std::vector<std::string>{"<..>", "inner.txt"}));
    pressButton(window, IDC_SCRIPT_CHOOSE_ROOT);
    // The second chooser is cancelled, so the field keeps what the first one put there.
    EXPECT_EQ(fieldText(window, IDC_SCRIPT_ROOT), project + "sub\\");
    // Both choosers must have been asked before their records are read below, since the indexes 0
    // and 1 would otherwise reach past the end.
    ASSERT_TRUE(chooser.finish()) << chooser.answered() << " choosers answered";
    EXPECT_TRUE(chooser.asked()[0].folder);
    EXPECT_EQ(chooser.asked()[0].owner, window);
    EXPECT_EQ(chooser.asked()[0].initialFolder, project);
    // The second chooser starts in the folder the first one chose, which shows that the start is
    // taken from the field at each press and not kept from the opening of the window.
    EXPECT_EQ(chooser.asked()[1].initialFolder, project + "sub\\");
    pressButton(window, IDCANCEL);
}

// The names the list had to leave out are said under it, one line a
// kind, counted over the folders and the scripts of the masks alone, and
// said again as the list is filled again; nothing under a list that lacks
// nothing.
TEST(ScriptCompileWindow, TheNamesTheListLeavesOutAreSaidUnderIt) {
    lmtest::ToolWindowDesk desk("script_window_left_out");
    const std::string project = desk.path("left_out\\");
    // What an interrupted run left behind would change the counts, so the tree is removed before
    // it is built as well as at the end.
    lmtest::deleteWideTree(project);
    ASSERT_EQ(makeFolderPath(project.c_str()), 0);
    writeText(project + "start.txt", "");
    // The two files differ in their extension alone, so each of the two masks tried below counts
    // exactly one of them.
    for (const wchar_t* name : {L"caf\u00E9.txt", L"caf\u00E9.doc"}) ASSERT_TRUE(lmtest::writeWideFile(project, name, {'x'}));
    lmtest::makeWideFolder(lmtest::wideOf(project) + L"sc\u00E8nes");
    // A path of 260 characters is one too long for MAX_PATH, which is 260 with the closing zero
    // and so leaves 259 for the path. The name is made to measure because the length of the
    // project folder differs from machine to machine.
    const std::wstring longScript = lmtest::nameOfPathLength(project, 260, L".txt");
    ASSERT_FALSE(longScript.empty());
    ASSERT_TRUE(lmtest::writeWideFile(project, longScript, {'x'}));
    const std::string clean = desk.path("clean\\");
    CreateDirectoryA(clean.c_str(), nullptr);

    HWND window = openWindow();
    ASSERT_NE(window, nullptr);
    SetDlgItemTextA(window, IDC_SCRIPT_MASKS, "*.txt");
    SetDlgItemTextA(window, IDC_SCRIPT_ROOT, project.c_str());
    // Of the five names in the folder, the list has room for just start.txt: café.txt and scènes
    // cannot be spelled, the long script does not fit, and café.doc is outside the mask.
    EXPECT_EQ(listItems(window), (std::vector<std::string>{"<..>", "start.txt"}));
    // The 2 are the folder scènes and café.txt; café.doc does not count under "*.txt". The 1 is
    // the long script. The two kinds stand on lines of their own, the unusable names first.
    EXPECT_EQ(fieldText(window, IDC_SCRIPT_LEFT_OUT),
              unusableNamesText(project.c_str(), 2) + "\n" + tooLongNamesText(project.c_str(), 1));
    lmtest::pumpMessages();
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EXPECT_EQ(lmtest::saveWindowShot(window, lmtest::toolShotPath("script_compile_left_out.bmp")), 0);
    SetDlgItemTextA(window, IDC_SCRIPT_MASKS, "*.doc");
    // Still 2, but now the folder and café.doc. The long script is a .txt, which this mask does
    // not ask for, so its line is gone.
    EXPECT_EQ(fieldText(window, IDC_SCRIPT_LEFT_OUT), unusableNamesText(project.c_str(), 2));
    SetDlgItemTextA(window, IDC_SCRIPT_ROOT, clean.c_str());
    // An empty folder lacks nothing, so the text of the folder before must be cleared and not left
    // standing.
    EXPECT_EQ(fieldText(window, IDC_SCRIPT_LEFT_OUT), "");
    pressButton(window, IDCANCEL);
    // Removed through the wide helper that takes names beyond the code page and the path limit,
    // which this tree has on purpose.
    lmtest::deleteWideTree(project);
}

// A Path or Extension the code page cannot spell (U+2212 is no character
// of it; its look-alike is another) lists nothing, and why is said under
// the list as the list is made, while the window is open, not first when
// it closes.
TEST(ScriptCompileWindow, AFieldItCannotUseIsSaidAsTheListIsMade) {
    lmtest::ToolWindowDesk desk("script_window_refusal");
    const std::string project = desk.path("refused\\");
    CreateDirectoryA(project.c_str(), nullptr);
    writeText(project + "a.txt", "");
    HWND window = openWindow();
    ASSERT_NE(window, nullptr);
    // Reads the text with the wide call, because the message quotes the very character that the
    // code page cannot spell; read as ANSI it would come back as something else.
    auto said = [window] {
        wchar_t text[1024] = {};
        GetDlgItemTextW(window, IDC_SCRIPT_LEFT_OUT, text, 1024);
        return std::wstring(text);
    };
    // The label is the name by which the message calls the field, and the id is the control that
    // gets the text.
    struct Row {
        const char* label;
        int id;
        std::wstring text;
    };
    const Row rows[] = {
        {"Path", IDC_SCRIPT_ROOT, lmtest::wideOf(project) + L"sub\u2212folder\\"},
        {"Extension", IDC_SCRIPT_MASKS, L"*.t\u2212t"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // Both fields are set to usable values at the start of each turn. That undoes what the row
        // before left, so the refusal can come from this row's field alone.
        SetDlgItemTextA(window, IDC_SCRIPT_ROOT, project.c_str());
        SetDlgItemTextA(window, IDC_SCRIPT_MASKS, "*.txt");
        EXPECT_EQ(listItems(window), (std::vector<std::string>{"<..>", "a.txt"}));
        EXPECT_EQ(said(), L"");
        // Has to be the wide call: with the ANSI one the character would be lost before the window
        // ever saw it.
        SetDlgItemTextW(window, row.id, row.text.c_str());
        // Nothing at all is listed, not even "<..>", which an empty folder would still show.
        EXPECT_TRUE(listItems(window).empty());
        EXPECT_EQ(said(), fieldUnspellableText(row.label, 0x2212));
    }
    lmtest::pumpMessages();
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EXPECT_EQ(lmtest::saveWindowShot(window, lmtest::toolShotPath("script_compile_refusal.bmp")), 0);
    // The last row left the bad text in the Extension field while the Path is good, so putting the
    // mask right is enough to clear the message.
    SetDlgItemTextA(window, IDC_SCRIPT_MASKS, "*.txt");
    EXPECT_EQ(said(), L"");
    pressButton(window, IDCANCEL);
}

// Compiles three files of which the first fails, to show that the job goes on to the others,
// counts its progress over all of them, and tells the failure once more at the end.
TEST(ScriptCompileWindow, CompileRunsOnItsJobWithProgressAndReportsFailure) {
    lmtest::ToolWindowDesk desk("script_window_compile");
    std::string project = desk.path("compile\\");
    CreateDirectoryA(project.c_str(), nullptr);
    // The line is no command the compiler knows. The name sorts before the others, so the failure
    // comes while two files are still to be done.
    writeText(project + "bad.txt", "foo\r\n");
    writeText(project + "good.txt", "mov\r\nr0, 5\r\n");
    writeText(project + "light.fx", "technique t {}\r\n");
    // The shader compiler is the recorder: it tells how it was started.
    std::string record = desk.path("shader.rec");
    // The third argument sets the shader compiler; the first, left empty here, is the text editor,
    // as the edit test below uses it. Both this and the record's path must be set before the
    // compile starts the program.
    desk.configureTools("", "", lmtest::recorderPath());
    desk.recordInto(record);

    HWND window = openWindow();
    SetDlgItemTextA(window, IDC_SCRIPT_ROOT, project.c_str());
    select(window, {"bad.txt", "good.txt", "light.fx"});
    std::string errorText, failureText;
    {
        // Declared before the script and in the same block, so the watch covers the whole run,
        // including the time the error box stands over the progress dialog.
        lmtest::ProgressWatch progress("Compile ...", lmtest::toolShotPath("compile_progress.bmp"));
        // The compiler's report comes from the job's thread, the failure after it.
        DialogScript script({DialogStep{IDOK, "", [&](HWND box) { errorText = messageBoxText(box); }, "コンパイル エラー"},
                             messageStep(&failureText)});
        pressButton(window, IDC_SCRIPT_COMPILE);
        EXPECT_TRUE(script.finish());
        EXPECT_TRUE(progress.seen());
        EXPECT_TRUE(progress.shotTaken());
        EXPECT_EQ(progress.folder(), project);
        // Ends the test when no progress was noted, since front() on an empty list below would be
        // undefined.
        ASSERT_FALSE(progress.percents().empty());
        // The first of three files: 1/3 is 33.3 and shown as 33, with a space before the two
        // digits.
        EXPECT_EQ(progress.percents().front(), " 33% (1/3)");
        EXPECT_EQ(progress.files().front(), "bad.txt");
    }
    // Just the start is compared, the path of the script, whose "bad.txt" adds 7 characters to the
    // project folder. The details of the report follow it.
    EXPECT_EQ(errorText.substr(0, project.size() + 7), project + "bad.txt");
    EXPECT_EQ(failureText, "コンパイルに失敗しました。");
    // The window must be usable again once the job and its messages are done.
    EXPECT_TRUE(IsWindowEnabled(window));
    // good.txt comes after the failed file in the list, so its output proves that one failure does
    // not stop the run.
    EXPECT_TRUE(exists(project + "good.sce"));
    EXPECT_FALSE(exists(project + "bad.sce"));

    // The shader compiler is a program of its own and may still be running when the compile has
    // ended, so its record is waited for up to the time limit.
    std::vector<std::string> lines = lmtest::waitForRecord(record, lmtest::recorderPath(), lmtest::RECORD_TIMEOUT);
    ASSERT_GE(lines.size(), 3u);
    // The third line of the record is the command line. Each path stands in quotes of its own, and
    // the output is the source's path with .obj in place of .fx, in the same folder.
    EXPECT_EQ(lines[2], "\"" + lmtest::recorderPath() + "\" /T fx_2_0 /Fo \"" + project + "light.obj\" \"" + project +
                            "light.fx\"");
    pressButton(window, IDCANCEL);
}

// A compile that leaves a file unmade says which and why: a .sce that a
// folder of its name keeps out (the compiler's report, then the job's
// failure), and .fx files while no shader compiler is set, which start
// nothing and are named with that.
TEST(ScriptCompileWindow, CompileNamesTheFilesItCouldNotMake) {
    lmtest::ToolWindowDesk desk("script_window_unmade");
    const std::string project = desk.path("unmade\\");
    CreateDirectoryA(project.c_str(), nullptr);
    writeText(project + "good.txt", "ret\r\n");
    writeText(project + "taken.txt", "ret\r\n");
    // A folder takes the name of the output, so the script itself is sound and the writing of its
    // result is what fails.
    CreateDirectoryA((project + "taken.sce").c_str(), nullptr);
    writeText(project + "light.fx", "technique t {}\r\n");
    writeText(project + "water.fx", "technique t {}\r\n");
    // An empty third argument means that no shader compiler is set.
    desk.configureTools("", "", "");

    HWND window = openWindow();
    SetDlgItemTextA(window, IDC_SCRIPT_ROOT, project.c_str());
    select(window, {"good.txt", "light.fx", "taken.txt", "water.fx"});
    std::string errorText, shaderText, failureText;
    {
        // The order of the steps is the order of the boxes: the compiler's report on taken.txt,
        // the one message for both shaders, then the failure of the whole run.
        DialogScript script({DialogStep{IDOK, "", [&](HWND box) { errorText = messageBoxText(box); }, "コンパイル エラー"},
                             messageStep(&shaderText), messageStep(&failureText)});
        pressButton(window, IDC_SCRIPT_COMPILE);
        EXPECT_TRUE(script.finish());
    }
    // The report names the script first and then the output file it could not write, with the
    // folder of that name as the reason.
    EXPECT_EQ(errorText, project + "taken.txt\n\n\n  出力ファイル: [" + project +
                             "taken.sce]\n  同じ名前のフォルダーがある為、書き込めませんでした。");
    // The two shaders share one message, a line each, and the reason is given once after them. A
    // box for each file would leave the script out of step.
    EXPECT_EQ(shaderText, project + "light.fx\n" + project +
                              "water.fx\n\nシェーダー コンパイラーが設定されていません。\n環境設定で設定してください。");
    EXPECT_EQ(failureText, "コンパイルに失敗しました。");
    // The file that can be made is made, though both kinds of failure happen in the same run.
    EXPECT_TRUE(exists(project + "good.sce"));
    EXPECT_FALSE(exists(project + "light.obj"));
    EXPECT_FALSE(exists(project + "water.obj"));
    pressButton(window, IDCANCEL);
}

// A compile whose progress dialog the system would not show never ran: it
// is told as failed, and nothing is made.
TEST(ScriptCompileWindow, ACompileWhoseProgressCannotBeShownIsToldAsFailed) {
    lmtest::ToolWindowDesk desk("script_window_unshown");
    const std::string project = desk.path("unshown\\");
    CreateDirectoryA(project.c_str(), nullptr);
    // A script that compiles, as the test above shows with the same text, so a missing output
    // below can only mean that the job did not run.
    writeText(project + "good.txt", "ret\r\n");
    desk.configureTools("", "", "");

    HWND window = openWindow();
    SetDlgItemTextA(window, IDC_SCRIPT_ROOT, project.c_str());
    select(window, {"good.txt"});
    std::string failureText;
    {
        DialogScript script({messageStep(&failureText)});
        // Must be in place before the press, as it is the next dialog that gets refused, and that
        // is the progress dialog. The message box after it has to come up as usual.
        lmtest::NextDialogRefused refusing;
        pressButton(window, IDC_SCRIPT_COMPILE);
        // Exactly one dialog was refused. With 0 the progress dialog would have been shown and the
        // rest of the test would prove nothing.
        EXPECT_EQ(lmtest::NextDialogRefused::refused(), 1) << "the progress dialog was not kept from coming up";
        EXPECT_TRUE(script.finish()) << "nothing was said";
    }
    EXPECT_EQ(failureText, "コンパイルに失敗しました。");
    EXPECT_FALSE(exists(project + "good.sce"));
    pressButton(window, IDCANCEL);
}

// A shader compiler that is set but cannot be started (no program of that
// name, or a folder) starts nothing for the .fx files: they are named with
// the compiler and why, as while none is set.
TEST(ScriptCompileWindow, CompileNamesTheShadersWhoseCompilerCannotStart) {
    lmtest::ToolWindowDesk desk("script_window_no_start");
    const std::string project = desk.path("no_start\\");
    CreateDirectoryA(project.c_str(), nullptr);
    writeText(project + "good.txt", "ret\r\n");
    writeText(project + "light.fx", "technique t {}\r\n");
    writeText(project + "water.fx", "technique t {}\r\n");
    const std::string folder = desk.path("compiler folder");
    CreateDirectoryA(folder.c_str(), nullptr);
    // The first path leads to nothing, the second to something that exists but is a folder. Both
    // must end in the same message, so a check that the path exists would not be enough.
    for (const std::string& compiler : {desk.path("no such compiler.exe"), folder}) {
        // Each turn sets its compiler before it opens the window, and closes the window at the
        // end, so that the next turn starts with a new one.
        desk.configureTools("", "", compiler);
        HWND window = openWindow();
        SetDlgItemTextA(window, IDC_SCRIPT_ROOT, project.c_str());
        select(window, {"good.txt", "light.fx", "water.fx"});
        std::string shaderText;
        {
            // One step alone: the message about the shaders. The general failure message that the
            // test above gets for taken.txt is not expected here, where the script compiles.
            DialogScript script({messageStep(&shaderText)});
            pressButton(window, IDC_SCRIPT_COMPILE);
            EXPECT_TRUE(script.finish()) << compiler << ": nothing was said";
        }
        // The compiler's path is quoted in brackets, exactly as it was set, after the shaders that
        // needed it.
        EXPECT_EQ(shaderText, project + "light.fx\n" + project + "water.fx\n\nシェーダー コンパイラー [" + compiler +
                                  "] を起動できませんでした。\n環境設定を確認してください。");
        EXPECT_TRUE(exists(project + "good.sce"));
        EXPECT_FALSE(exists(project + "light.obj"));
        EXPECT_FALSE(exists(project + "water.obj"));
        pressButton(window, IDCANCEL);
    }
}

// Runs three actions over the same two files, each on what the one before it wrote: the
// replacement, the line ends, and the editor first without and then with a program set.
TEST(ScriptCompileWindow, ReplaceConvertLfAndEditWorkOnTheSelection) {
    lmtest::ToolWindowDesk desk("script_window_text");
    std::string project = desk.path("text\\");
    CreateDirectoryA(project.c_str(), nullptr);
    writeText(project + "one.txt", "cat\r\n");
    // Two matches on one line and a lone line feed: the first is for the count of the replacement,
    // the second for Convert LF further down.
    writeText(project + "two.txt", "cat cat\nend");
    HWND window = openWindow();
    SetDlgItemTextA(window, IDC_SCRIPT_ROOT, project.c_str());
    select(window, {"one.txt", "two.txt"});

    std::string text;
    {
        auto typeTexts = [](HWND dialog) {
            SetDlgItemTextA(dialog, IDC_REPLACE_BEFORE, "cat");
            SetDlgItemTextA(dialog, IDC_REPLACE_AFTER, "cow");
        };
        DialogScript script({DialogStep{IDOK, "", typeTexts, "文字列の置換"}, messageStep(&text)});
        pressButton(window, IDC_SCRIPT_REPLACE);
        EXPECT_TRUE(script.finish());
    }
    // One match in one.txt and two in two.txt make 3: the count is of places, not of files, and
    // runs over the whole selection.
    EXPECT_EQ(text, "3ヶ所の文字列を置換しました。");
    // The line end is still CR LF, so the replacement touched the matched text and nothing else.
    EXPECT_EQ(readText(project + "one.txt"), "cow\r\n");
    {
        // The second step is there to be left unused. It would answer a message box if one came,
        // and the count of answered steps would then be 2.
        DialogScript script({DialogStep{IDOK, "", nullptr, "文字列の置換"}, messageStep(&text)});
        pressButton(window, IDC_SCRIPT_REPLACE);
        // Empty texts: nothing happens and nothing is said.
        EXPECT_EQ(script.answered(), 1u);
    }

    // Convert LF asks nothing and, when it works, says nothing, so no script is needed around the
    // press.
    pressButton(window, IDC_SCRIPT_CONVERT_LF);
    // The lone line feed before "end" became CR LF. The last line had no line end and gets none.
    EXPECT_EQ(readText(project + "two.txt"), "cow cow\r\nend");

    // An empty first argument means that no text editor is set, so Edit has to say so and start
    // nothing.
    desk.configureTools("", "", "");
    {
        DialogScript script({messageStep(&text)});
        pressButton(window, IDC_SCRIPT_EDIT);
        EXPECT_TRUE(script.finish());
    }
    EXPECT_EQ(text, "テキスト エディターが設定されていません。\n環境設定で設定してください。");

    std::string record = desk.path("editor.rec");
    // The window stays open while the editor is set, so the press below must find the new setting
    // and not one read when the window opened.
    desk.configureTools(lmtest::recorderPath(), "", "");
    desk.recordInto(record);
    // Narrowed to one file, so that the command line to expect below names just that one.
    select(window, {"two.txt"});
    pressButton(window, IDC_SCRIPT_EDIT);
    std::vector<std::string> lines = lmtest::waitForRecord(record, lmtest::recorderPath(), lmtest::RECORD_TIMEOUT);
    ASSERT_GE(lines.size(), 3u);
    // The editor gets one argument, the full path of the script, in quotes like the program
    // itself.
    EXPECT_EQ(lines[2], "\"" + lmtest::recorderPath() + "\" \"" + project + "two.txt\"");
    pressButton(window, IDCANCEL);
}

// The reason the tests of Replace and of Acting Script expect for a file that is held open. It
// follows the file's path and a line break in their messages.
const std::string NOT_WRITTEN =
    "ファイルを書き込めませんでした (使用中か、書き込みが許されていないか、ディスクがいっぱいです)。";

// Replace a for b: only whole characters are compared, and the message names
// each file it could not rewrite after the count of what it replaced.
TEST(ScriptCompileWindow, ReplaceKeepsDoubleByteCharactersAndNamesTheFilesItCouldNotRewrite) {
    lmtest::ToolWindowDesk desk("script_window_replace");
    const std::string project = desk.path("replace\\");
    CreateDirectoryA(project.c_str(), nullptr);
    // The second byte of the double-byte character is 0x61, the code of "a", so a comparison byte
    // by byte would find two matches here instead of one. The literal is split because the
    // compiler would read the "a" after \x61 as another hex digit.
    writeText(project + "kana.txt", "\x82\x61" "a\r\n");  // Ｂa
    writeText(project + "held.txt", "a\r\n");
    // The length is given because the text has zero bytes in it. After the byte order mark, the
    // character U+3061 also has the byte 0x61, so here too a search by bytes would hit and damage
    // it.
    const std::string utf16("\xFF\xFE\x61\x30\x0D\x00\x0A\x00", 8);  // ち
    writeText(project + "utf16.txt", utf16);
    HWND window = openWindow();
    SetDlgItemTextA(window, IDC_SCRIPT_ROOT, project.c_str());
    // Held from here until both runs are over, so the same file fails each time.
    HANDLE held = texttools::holdOpen(project + "held.txt");
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    // Fills the two fields, confirms the dialog and takes the message, which this test expects
    // after each of its runs.
    auto replace = [window](std::string* text) {
        auto typeTexts = [](HWND dialog) {
            SetDlgItemTextA(dialog, IDC_REPLACE_BEFORE, "a");
            SetDlgItemTextA(dialog, IDC_REPLACE_AFTER, "b");
        };
        DialogScript script({DialogStep{IDOK, "", typeTexts, "文字列の置換"}, messageStep(text)});
        pressButton(window, IDC_SCRIPT_REPLACE);
        EXPECT_TRUE(script.finish());
    };
    // Starts with the blank line that separates an entry from what stands before it, so that it
    // can be joined to either message below.
    const std::string heldNamed = "\n\n" + project + "held.txt\n" + NOT_WRITTEN;
    std::string text;
    select(window, {"held.txt"});
    replace(&text);
    // Nothing was replaced, so the message has no line with a count of 0 and starts with the files
    // that failed.
    EXPECT_EQ(text, "次のファイルは書き換えられませんでした。" + heldNamed);

    select(window, {"held.txt", "kana.txt", "utf16.txt"});
    replace(&text);
    CloseHandle(held);
    // The count is 1, from kana.txt. The "a" in held.txt was found but could not be written and so
    // is not counted. The two failed files follow in the order of the list, each with its own
    // reason.
    EXPECT_EQ(text, "1ヶ所の文字列を置換しました。\n\n次のファイルは書き換えられませんでした。" + heldNamed + "\n\n" +
                        project + "utf16.txt\nUTF-16 のテキストです。書き換えられるのは Shift_JIS のテキストだけです。");
    // The first two bytes are unchanged and just the single "a" after them became "b".
    EXPECT_EQ(readText(project + "kana.txt"), "\x82\x61" "b\r\n");
    EXPECT_EQ(readText(project + "held.txt"), "a\r\n");
    EXPECT_EQ(readText(project + "utf16.txt"), utf16);
    pressButton(window, IDCANCEL);
}

// Convert FID, Voice Numbering, Convert LF and Text to Script each say which
// selected file they left as it was, and why.
TEST(ScriptCompileWindow, TheRewritesNameTheFilesTheyLeaveAsTheyWere) {
    lmtest::ToolWindowDesk desk("script_window_rewrites");
    const std::string project = desk.path("rewrites\\");
    CreateDirectoryA(project.c_str(), nullptr);
    // The zero byte is added as a character, because a literal would end there. It comes in a
    // comment at the end, behind a command for Convert FID to look at, so the file must be refused
    // for what it has anywhere in it.
    const std::string nul = std::string("\tgLoad\r\n\t\tGID_BG, \"bg\\room.bmp\", 0\r\n// ") + '\0' + "\r\n";
    // The byte order mark, an "a" and a lone line feed: text that Convert LF would have something
    // to do on if it could be read.
    const std::string utf16("\xFF\xFE\x61\x00\x0A\x00", 6);
    writeText(project + "zero.txt", nul);
    writeText(project + "utf16.txt", utf16);
    writeText(project + "s.txt", "太郎「こんにちは」\r\n");
    writeText(project + "list_code_conv.txt", "");
    writeText(project + "list_cv_conv.txt", "");
    HWND window = openWindow();
    SetDlgItemTextA(window, IDC_SCRIPT_ROOT, project.c_str());
    // The path is given to the dialog below, but no file is written there.
    const std::string header = project + "header.txt";
    const std::string nulNamed = "次のファイルは書き換えられませんでした。\n\n" + project +
                                 "zero.txt\nNUL バイトを含んでいます。書き換えられるのは Shift_JIS のテキストだけです。";

    // One action on one file: the button to press, the step for its option dialog, and the whole
    // message expected after it.
    struct Case {
        const char* what;
        const char* file;
        int button;
        DialogStep dialog;
        std::string message;
    };
    const Case cases[] = {
        {"Convert FID", "zero.txt", IDC_SCRIPT_CONVERT_FID,
         DialogStep{IDOK, "", [](HWND dialog) { CheckDlgButton(dialog, IDC_CONVERT_FID_FIRST + 1, BST_CHECKED); },
                    "Convert FID"},
         nulNamed},
        {"Voice Numbering", "zero.txt", IDC_SCRIPT_VOICE_NUMBERING, DialogStep{IDOK, "", nullptr, "Voice Numbering"},
         nulNamed},
        {"Convert LF", "utf16.txt", IDC_SCRIPT_CONVERT_LF, DialogStep{0, "", nullptr, ""},
         "次のファイルは書き換えられませんでした。\n\n" + project +
             "utf16.txt\nUTF-16 のテキストです。書き換えられるのは Shift_JIS のテキストだけです。"},
        {"Text to Script with a header file that is not there", "s.txt", IDC_SCRIPT_TEXT_TO_SCRIPT,
         DialogStep{IDOK, "", [&header](HWND dialog) { SetDlgItemTextA(dialog, IDC_T2S_HEADER, header.c_str()); },
                    "Text to Script"},
         "次のファイルは出力できませんでした。\n\n" + project + "output\\s.txt\nファイル [" + header +
             "] を読めませんでした。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        select(window, {c.file});
        // The bytes from before the action, to compare with afterwards: a file named as not
        // rewritten must be the same to the last byte.
        const std::string before = readText(project + c.file);
        std::string text;
        std::vector<DialogStep> steps;
        // Convert LF opens no dialog. Its row has an empty title to say so, and the step is left
        // out, since the script would otherwise wait for a dialog that does not come.
        if (!c.dialog.title.empty()) steps.push_back(c.dialog);
        steps.push_back(messageStep(&text));
        DialogScript script(steps);
        pressButton(window, c.button);
        EXPECT_TRUE(script.finish());
        EXPECT_EQ(text, c.message);
        EXPECT_EQ(readText(project + c.file), before);
    }
    // The last row failed on its header, and no half-made output may be left from it.
    EXPECT_FALSE(exists(project + "output\\s.txt"));
    pressButton(window, IDCANCEL);
}

// Acting Script: a table or translated copy that another program holds open
// is named in the message and the log, and the old one stays.
TEST(ScriptCompileWindow, ActingScriptNamesTheTablesItCouldNotWrite) {
    lmtest::ToolWindowDesk desk("script_window_acting");
    const std::string project = desk.path("acting\\");
    const std::string output = project + "output\\";
    // Makes the project folder on the way to output, so neither has to be made first.
    makeFolderPath(output.c_str());
    writeText(project + "a.txt", "msg\r\nfirst@P\r\n");
    writeText(project + "tbl.txt", "msg\r\nsecond@P\r\n");
    const std::string oldTable = "tbl\t0\t\told\r\n";
    const std::string oldAll = "the last good all.txt\r\n";
    // Stand for the results of an earlier run. Their texts are unlike anything a new run writes,
    // so a comparison shows whether they were touched.
    writeText(output + "tbl.txt", oldTable);
    writeText(output + "all.txt", oldAll);
    const std::string table = project + "translated.txt";
    // Columns are separated by tabs: the second is the script's name without its extension, the
    // third the number of the message, and the seventh the translation, "Erste" or "Zweite" here.
    writeText(table, "n\ta\t0\t\t\t\tErste\r\nn\ttbl\t0\t\t\t\tZweite\r\n");
    HWND window = openWindow();
    SetDlgItemTextA(window, IDC_SCRIPT_ROOT, project.c_str());
    select(window, {"a.txt", "tbl.txt"});
    // Export and import both write a file of this name to output, the table in one case and the
    // translated copy in the other, so one hold blocks both runs.
    HANDLE held = texttools::holdOpen(output + "tbl.txt");
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    const std::string logPath = output + "log_acting_script.txt";
    // The start shared by both messages. The log is written in spite of the failure, and the
    // message says where before it lists the files.
    const std::string written = "結果を [" + logPath + "] に出力しました。\n\n次のファイルは出力できませんでした。\n\n";
    std::string text;
    runActingScript(window, &text);
    // Two files are named: the held table, and all.txt, which is left alone because it would lack
    // the rows of that table.
    EXPECT_EQ(text, written + output + "tbl.txt\n" + NOT_WRITTEN + "\n\n" + output +
                        "all.txt\n出力できなかった翻訳テーブルがある為、書き込みませんでした。");
    // The log has the same failure, indented as part of its entry and with the path of the file.
    EXPECT_NE(readText(logPath).find("    [error] ファイルに出力できませんでした。(" + output + "tbl.txt)\r\n"),
              std::string::npos);
    EXPECT_EQ(readText(output + "tbl.txt"), oldTable);
    EXPECT_EQ(readText(output + "all.txt"), oldAll);

    runActingScript(window, &text, table);
    CloseHandle(held);
    // One file this time: an import gathers nothing into all.txt, so the held copy is all there is
    // to report.
    EXPECT_EQ(text, written + output + "tbl.txt\n" + NOT_WRITTEN);
    EXPECT_NE(readText(logPath).find("    [error] ファイルに出力できませんでした。(" + output + "tbl.txt)\r\n"),
              std::string::npos);
    EXPECT_EQ(readText(output + "tbl.txt"), oldTable);
    // The other script is not held back by the failure. Its message "first@P" became "Erste@I@P"
    // behind two tabs, and the line with the command is as it was.
    EXPECT_EQ(readText(output + "a.txt"), "msg\r\n\t\tErste@I@P\r\n");
    pressButton(window, IDCANCEL);
}

// Acting Script, import from a table it can take nothing from: refused with
// the table named before anything is written, so the translated copy of the
// last run and its log stay as they were.
TEST(ScriptCompileWindow, ActingScriptImportRefusesATableItCannotUse) {
    lmtest::ToolWindowDesk desk("script_window_acting_table");
    const std::string project = desk.path("acting\\");
    const std::string output = project + "output\\";
    makeFolderPath(output.c_str());
    writeText(project + "a.txt", "msg\r\nfirst@P\r\n");
    // The copy and the log look like the results of a good run. They are compared after each
    // refusal, so a run that had started to write would show.
    const std::string copy = "msg\r\n\t\tErste@I@P\r\n";
    const std::string log = "file = [a.txt]\r\n    \r\n";
    writeText(output + "a.txt", copy);
    writeText(output + "log_acting_script.txt", log);
    HWND window = openWindow();
    SetDlgItemTextA(window, IDC_SCRIPT_ROOT, project.c_str());
    select(window, {"a.txt"});

    const std::string table = project + "translated.txt";
    const std::string row = "n\ta\t0\t\t\t\tZweite\r\n";
    std::string utf16 = "\xFF\xFE";
    // Puts a zero byte after each character, which is UTF-16 for a text of plain ASCII such as
    // this row: "n" becomes 6E 00. The content is thus a usable row in an encoding the import does
    // not take.
    for (char c : row) utf16 += std::string(1, c) + '\0';
    // How the table is put on disk: not at all, as a folder, as a file that is held, or as an
    // ordinary file with the given bytes.
    enum Kind { MISSING, FOLDER, HELD, WRITTEN };
    struct Case {
        const char* what;
        Kind kind;
        std::string bytes;
        std::string why;
    };
    const std::string notRead = "ファイルを読めませんでした。";
    const std::string noRows =
        "翻訳テーブルの行がありません。TAB 区切りの 2 列目にスクリプト名、3 列目にメッセージ番号のある行が必要です。";
    const Case cases[] = {
        {"no table", MISSING, "", notRead},
        {"a folder of the table's name", FOLDER, "", notRead},
        {"a table held by another program", HELD, row, notRead},
        {"an empty table", WRITTEN, "", noRows},
        {"a UTF-16 table", WRITTEN, utf16,
         "UTF-16 のテキストです。翻訳テーブルとして読めるのは Shift_JIS のテキストだけです。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Filled for two of the four kinds. It has to live through the run, because its end
        // releases the folder or the hold.
        std::unique_ptr<lmtest::UnwritableFile> blocked;
        if (c.kind == FOLDER || c.kind == HELD) {
            blocked.reset(new lmtest::UnwritableFile(
                table, c.kind == FOLDER ? lmtest::Unwritable::FOLDER : lmtest::Unwritable::HELD, c.bytes));
            ASSERT_TRUE(blocked->made());
        }
        if (c.kind == WRITTEN) writeText(table, c.bytes);
        std::string text;
        runActingScript(window, &text, table);
        // Released before the clean-up below, as a file still held could not be deleted.
        blocked.reset();
        // The message gives the table and the reason, and says that nothing was written, which the
        // next two checks confirm.
        EXPECT_EQ(text, "次のファイルを読み込めなかった為、何も出力しませんでした。\n\n" + table + "\n" + c.why);
        EXPECT_EQ(readText(output + "a.txt"), copy);
        EXPECT_EQ(readText(output + "log_acting_script.txt"), log);
        // Clears the name for the next turn, whether a folder or a file stands there. The call
        // that does not fit fails and changes nothing.
        RemoveDirectoryA(table.c_str());
        DeleteFileA(table.c_str());
    }

    // The same table whole imports.
    writeText(table, row);
    std::string text;
    runActingScript(window, &text, table);
    EXPECT_EQ(text, "結果を [" + output + "log_acting_script.txt] に出力しました。");
    // The copy of the earlier run is replaced, "Erste" by "Zweite", so the refusals above were not
    // caused by an output that could not be written.
    EXPECT_EQ(readText(output + "a.txt"), "msg\r\n\t\tZweite@I@P\r\n");
    pressButton(window, IDCANCEL);
}

// Opens each tool's dialog from the window, notes the defaults it shows, and checks the output and
// the closing message. The later parts need the output of the earlier ones: the import is given
// the table that the export wrote.
TEST(ScriptCompileWindow, TheToolDialogsRunTheirToolsAndTellWhereTheLogWent) {
    lmtest::ToolWindowDesk desk("script_window_tools");
    std::string project = desk.path("tools\\");
    CreateDirectoryA(project.c_str(), nullptr);
    writeText(project + "list_code_conv.txt", "");
    writeText(project + "list_cv_conv.txt", "");
    writeText(project + "s.txt", "太郎「こんにちは」\r\n");
    writeText(project + "t.txt", "msg\r\nsecond@P\r\n");
    HWND window = openWindow();
    SetDlgItemTextA(window, IDC_SCRIPT_ROOT, project.c_str());
    select(window, {"s.txt"});

    // Text to Script starts from its defaults and converts on O.K.
    std::string charsPerLine;
    // Starts at -1, which is none of the values expected below, so a dialog that was never looked
    // at cannot pass as one with the default 0.
    int nameFormat = -1, wholeScript = -1, textColour = -1;
    {
        // Runs while the dialog is up and before O.K. is pressed, so the values are the dialog's
        // own and not something the test entered.
        auto look = [&](HWND dialog) {
            charsPerLine = fieldText(dialog, IDC_T2S_CHARS_PER_LINE);
            nameFormat = static_cast<int>(SendDlgItemMessageA(dialog, IDC_T2S_NAME_FORMAT, CB_GETCURSEL, 0, 0));
            wholeScript = static_cast<int>(IsDlgButtonChecked(dialog, IDC_T2S_WHOLE_SCRIPT));
            textColour = static_cast<int>(IsDlgButtonChecked(dialog, IDC_T2S_TEXT_COLOUR));
            RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            lmtest::saveWindowShot(dialog, lmtest::toolShotPath("text_to_script.bmp"));
        };
        // There is no step for a message: a conversion that succeeds closes the dialog and says
        // nothing.
        DialogScript script({DialogStep{IDOK, "", look, "Text to Script"}});
        pressButton(window, IDC_SCRIPT_TEXT_TO_SCRIPT);
        EXPECT_TRUE(script.finish());
    }
    EXPECT_EQ(charsPerLine, "31");
    EXPECT_EQ(nameFormat, 0);
    EXPECT_EQ(wholeScript, 0);
    EXPECT_EQ(textColour, 1);
    // The spoken line has a name in front of its quotation marks, and the script made from it has
    // a msgName for it.
    EXPECT_NE(readText(project + "output\\s.txt").find("msgName"), std::string::npos);

    // Analyze msg: its defaults, then the log and where it went.
    std::string text, shownChars;
    {
        auto look = [&](HWND dialog) { shownChars = fieldText(dialog, IDC_ANALYZE_CHARS_PER_LINE); };
        DialogScript script({DialogStep{IDOK, "", look, "Analyze msg"}, messageStep(&text)});
        pressButton(window, IDC_SCRIPT_ANALYZE_MSG);
        EXPECT_TRUE(script.finish());
    }
    EXPECT_EQ(shownChars, "28");
    EXPECT_EQ(text, "結果を [" + project + "output\\analyze_msg.txt] に出力しました。");
    // The first line of the log names the script. With its CR LF it is 16 characters long.
    EXPECT_EQ(readText(project + "output\\analyze_msg.txt").substr(0, 16), "file = [s.txt]\r\n");

    // Acting Script, export: the table of each file, gathered in all.txt.
    select(window, {"t.txt"});
    runActingScript(window, &text);
    EXPECT_EQ(text, "結果を [" + project + "output\\log_acting_script.txt] に出力しました。");
    EXPECT_NE(readText(project + "output\\all.txt").find("second"), std::string::npos);

    // Import of the table the export wrote for that script: the copy would
    // take the table's place. Refused with the file named; nothing written.
    const std::string table = project + "output\\t.txt";
    // The table and the log are read before the import, so that both can be shown to be unchanged
    // by the refusal.
    const std::string exported = readText(table);
    const std::string log = readText(project + "output\\log_acting_script.txt");
    runActingScript(window, &text, table);
    EXPECT_EQ(text, sameFileRefusal(table.c_str()));
    EXPECT_EQ(readText(table), exported);
    EXPECT_EQ(readText(project + "output\\log_acting_script.txt"), log);

    // Voice Numbering: Cancel stops the run before the second file.
    select(window, {"s.txt", "t.txt"});
    std::string shownFile;
    {
        auto look = [&](HWND dialog) { shownFile = fieldText(dialog, IDC_VOICE_FILE); };
        // The second step would answer the dialog for t.txt if it came. One answered step out of
        // two shows that Cancel ended the whole run and not just the first file.
        DialogScript script({DialogStep{IDCANCEL, "", look, "Voice Numbering"},
                             DialogStep{IDCANCEL, "", nullptr, "Voice Numbering"}});
        pressButton(window, IDC_SCRIPT_VOICE_NUMBERING);
        EXPECT_EQ(script.answered(), 1u);
    }
    EXPECT_EQ(shownFile, "s.txt");
    pressButton(window, IDCANCEL);
}

// Save in the option dialogs of Text to Script, Analyze msg and Voice
// Numbering, into a file that cannot be written (a folder of that name, or a
// file another program holds): said over the dialog, naming the file, which
// stays as it was; the dialog stays open.
TEST(ScriptCompileWindow, AnOptionFileThatCannotBeWrittenIsSaid) {
    lmtest::ToolWindowDesk desk("script_window_option_files");
    const std::string project = desk.path("options\\");
    CreateDirectoryA(project.c_str(), nullptr);
    writeText(project + "s.txt", "msg\r\nline@P\r\n");
    HWND window = openWindow();
    ASSERT_NE(window, nullptr);
    SetDlgItemTextA(window, IDC_SCRIPT_ROOT, project.c_str());
    select(window, {"s.txt"});

    // One option dialog: its title, the button of the window that opens it, and its own Save
    // button.
    struct Dialog {
        const char* title;
        int button;  // of the window
        int save;    // of the dialog
    };
    const Dialog dialogs[] = {
        {"Text to Script", IDC_SCRIPT_TEXT_TO_SCRIPT, IDC_T2S_SAVE},
        {"Analyze msg", IDC_SCRIPT_ANALYZE_MSG, IDC_ANALYZE_SAVE},
        {"Voice Numbering", IDC_SCRIPT_VOICE_NUMBERING, IDC_VOICE_SAVE},
    };
    const std::string file = project + "options.sav";
    for (const Dialog& d : dialogs) {
        for (lmtest::Unwritable how : {lmtest::Unwritable::FOLDER, lmtest::Unwritable::HELD}) {
            // Names the dialog and the kind of obstacle in a failure, as six combinations run
            // through the same checks.
            SCOPED_TRACE(std::string(d.title) + ", " + lmtest::unwritableName(how));
            // Made anew for each combination, so that no dialog finds the file as the one before
            // it left it.
            lmtest::UnwritableFile blocked(file, how, "options from before");
            ASSERT_TRUE(blocked.made());
            lmtest::ChooserScript chooser(lmtest::chosen(file));
            std::string text;
            // Save, its message, then Cancel: the dialog is still there.
            auto save = [&d](HWND dialog) {
                // Posted and not sent: Save opens the chooser and then a message box, and a sent
                // message would not return until they were closed, so the script could not go on
                // to its next step.
                PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(d.save, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(dialog, d.save)));
            };
            // The first step presses Save and, with the answer 0, leaves the dialog open. The
            // third finds the dialog by the same title once more, which it could not do had Save
            // closed it.
            DialogScript script({DialogStep{0, "", save, d.title}, messageStep(&text),
                                 DialogStep{IDCANCEL, "", nullptr, d.title}});
            pressButton(window, d.button);
            EXPECT_TRUE(script.finish());
            EXPECT_TRUE(chooser.finish());
            EXPECT_EQ(text, settingsFileNotSavedText(file.c_str()));
            // Looks for the path itself, so the test does not rest on the helper that makes the
            // message putting it in.
            EXPECT_NE(text.find(file), std::string::npos) << text;
            // The obstacle is lifted first, then the file is compared with the text it was given.
            blocked.release();
            EXPECT_TRUE(blocked.keptAsItWas()) << "the file from before was changed";
        }
    }
    pressButton(window, IDCANCEL);
}

// Analyze msg's log goes to output\analyze_msg.txt, and output is a link to
// the scripts' own folder (made by tests/support/unix-links.sh; a junction
// on Windows): the log would replace the script of that name. Refused with
// the file named; the script stays as it was and nothing is written.
TEST(ScriptCompileWindow, AnalyzeMsgWritesNoLogOverTheScriptItReads) {
    const std::string scripts = lmtest::scratchPath("unix_links\\scripts\\");
    // The script seen through the output folder is the sign that the link is there. Without it the
    // two paths would be different files and there would be nothing to refuse.
    if (!exists(scripts + "output\\analyze_msg.txt"))
        GTEST_SKIP() << "no links: tests/support/unix-links.sh makes them before the test program";
    lmtest::ToolWindowDesk desk("script_window_analyze_link");
    const std::string script = scripts + "analyze_msg.txt";
    const std::string before = readText(script);
    // An empty script could not show that it had been overwritten with nothing, so the comparison
    // at the end needs some content to start from.
    ASSERT_FALSE(before.empty());
    HWND window = openWindow();
    ASSERT_NE(window, nullptr);
    SetDlgItemTextA(window, IDC_SCRIPT_ROOT, scripts.c_str());
    select(window, {"analyze_msg.txt"});
    std::string text;
    {
        DialogScript script({DialogStep{IDOK, "", nullptr, "Analyze msg"}, messageStep(&text)});
        pressButton(window, IDC_SCRIPT_ANALYZE_MSG);
        EXPECT_TRUE(script.finish());
    }
    // The message names the log by its path through output, although it is the same file as the
    // script that was selected.
    EXPECT_EQ(text, sameFileRefusal((scripts + "output\\analyze_msg.txt").c_str()));
    EXPECT_EQ(readText(script), before);
    // The script is the one file in the folder, so no log or temporary file was left beside it
    // under another name.
    EXPECT_EQ(lmtest::fileNamesIn(scripts), std::vector<std::string>{"analyze_msg.txt"});
    pressButton(window, IDCANCEL);
}

}  // namespace
