// The File Pack Module window as a user drives it: project 0 at first, the
// project number held to 0..31, a project saved and shown again after a
// restart, a build with its progress and its errors, the editors started
// with the fields' paths, and files and folders dropped on it. Beside it, the
// other tool windows that keep a settings file below the program's folder:
// a file they cannot write is said, as the File Pack Module says it.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/child_processes.h"
#include "tests/support/chooser_script.h"
#include "tests/support/dialog_script.h"
#include "tests/support/path_aliases.h"
#include "tests/support/wide_names.h"
#include "tests/tool_windows/tool_window_desk.h"
#include "resources/dev_tool_dialogs.h"
#include "shell/messages.h"
#include "tools/file_pack_module.h"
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

HWND openWindow() { return lmtest::openToolWindow(openFilePackModule, SLOT_FILE_PACK); }

int comboSelection(HWND window) {
    return static_cast<int>(SendDlgItemMessageA(window, IDC_PACK_TYPE, CB_GETCURSEL, 0, 0));
}

void setProject(HWND window, int number) {
    SetDlgItemInt(window, IDC_PACK_PROJECT, static_cast<UINT>(number), TRUE);
    SendMessageA(window, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, number),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, IDC_PACK_PROJECT_SPIN)));
}

// A drop of these paths, as the shell hands it over.
void drop(HWND window, const std::vector<std::string>& paths) {
    size_t size = sizeof(DROPFILES) + 1;
    for (const std::string& p : paths) size += p.size() + 1;
    HGLOBAL memory = GlobalAlloc(GHND, size);
    char* bytes = static_cast<char*>(GlobalLock(memory));
    DROPFILES* files = reinterpret_cast<DROPFILES*>(bytes);
    files->pFiles = sizeof(DROPFILES);
    files->fWide = FALSE;
    char* at = bytes + sizeof(DROPFILES);
    for (const std::string& p : paths) {
        std::memcpy(at, p.c_str(), p.size() + 1);
        at += p.size() + 1;
    }
    GlobalUnlock(memory);
    SendMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

// The project takes the list and is saved; project 0 is shown again.
void saveProjectWithList(HWND window, int number, const std::string& listFile) {
    setProject(window, number);
    SetDlgItemTextA(window, IDC_PACK_LIST, listFile.c_str());
    DialogScript script({DialogStep{IDOK, "", nullptr, "HBX32"}});
    pressButton(window, IDC_PACK_SAVE);
    EXPECT_TRUE(script.finish()) << "the save was not said";
    setProject(window, 0);
}

std::string clipboardText() {
    std::string text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char* p = static_cast<const char*>(GlobalLock(data))) text = p;
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

void putClipboardText(const char* text) {
    if (!OpenClipboard(nullptr)) return;
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, std::strlen(text) + 1);
    std::memcpy(GlobalLock(memory), text, std::strlen(text) + 1);
    GlobalUnlock(memory);
    SetClipboardData(CF_TEXT, memory);
    CloseClipboard();
}

void holdShift(bool down) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = down ? 0x80 : 0;
    SetKeyboardState(keys);
}

TEST(FilePackWindow, StartsAtProjectZeroAndKeepsASavedProjectAcrossARestart) {
    lmtest::ToolWindowDesk desk("pack_window_projects");
    HWND window = openWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(lmtest::windowTitle(window), "File Pack Module HBX32");
    EXPECT_EQ(fieldText(window, IDC_PACK_PROJECT), "0");
    EXPECT_EQ(fieldText(window, IDC_PACK_PREFIX), "FID_");
    EXPECT_EQ(comboSelection(window), 1);
    EXPECT_EQ(menuBar->isEnabled(IDM_TOOL_FILE_PACK), 0);
    EXPECT_EQ(isFilePackModuleOpen(), 1);

    // The number is held to the 32 projects.
    SetDlgItemTextA(window, IDC_PACK_PROJECT, "45");
    EXPECT_EQ(fieldText(window, IDC_PACK_PROJECT), "31");
    SetDlgItemTextA(window, IDC_PACK_PROJECT, "-3");
    EXPECT_EQ(fieldText(window, IDC_PACK_PROJECT), "0");

    setProject(window, 3);
    SetDlgItemTextA(window, IDC_PACK_LIST, "C:\\game\\graphic.lst");
    SetDlgItemTextA(window, IDC_PACK_DAT, "C:\\game\\data\\graphic.dat");
    SetDlgItemTextA(window, IDC_PACK_PREFIX, "GRP_");
    SetDlgItemTextA(window, IDC_PACK_EXPORT, "");
    CheckDlgButton(window, IDC_PACK_ID_FILE, BST_CHECKED);
    CheckDlgButton(window, IDC_PACK_DEF_ID_FILE, BST_CHECKED);
    CheckDlgButton(window, IDC_PACK_FOR_SCRIPT, BST_CHECKED);
    SendDlgItemMessageA(window, IDC_PACK_TYPE, CB_SETCURSEL, 2, 0);
    std::string text;
    {
        DialogScript script({DialogStep{IDOK, "", [&](HWND box) { text = messageBoxText(box); }, "HBX32"}});
        pressButton(window, IDC_PACK_SAVE);
        EXPECT_TRUE(script.finish());
    }
    EXPECT_EQ(text, "プロジェクト設定をセーブしました。");
    pressButton(window, IDCANCEL);
    lmtest::pumpMessages();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(menuBar->isEnabled(IDM_TOOL_FILE_PACK), 1);
    std::string saved = readText(desk.path("savedata\\tool_hbx32.sav"));
    ASSERT_EQ(saved.size(), 27524u);
    EXPECT_EQ(saved.substr(0, 4), std::string("\3\0\0\0", 4));
    EXPECT_EQ(saved.substr(860 * 3 + 848, 4), std::string("\xC3\x01\0\0", 4));

    // The next start shows project 3, its export folder taken from the .dat.
    window = openWindow();
    EXPECT_EQ(fieldText(window, IDC_PACK_PROJECT), "3");
    EXPECT_EQ(fieldText(window, IDC_PACK_LIST), "C:\\game\\graphic.lst");
    EXPECT_EQ(fieldText(window, IDC_PACK_PREFIX), "GRP_");
    EXPECT_EQ(fieldText(window, IDC_PACK_EXPORT), "C:\\game\\data\\");
    EXPECT_EQ(IsDlgButtonChecked(window, IDC_PACK_FOR_SCRIPT), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(window, IDC_PACK_OFFSET_FILE), BST_UNCHECKED);
    EXPECT_EQ(comboSelection(window), 2);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EXPECT_EQ(lmtest::saveWindowShot(window, lmtest::toolShotPath("file_pack_module.bmp")), 0);
    // Another project shows its own, unsaved fields are not kept.
    setProject(window, 4);
    EXPECT_EQ(fieldText(window, IDC_PACK_LIST), "");
    EXPECT_EQ(comboSelection(window), 1);
    pressButton(window, IDCANCEL);
    EXPECT_EQ(readText(desk.path("savedata\\tool_hbx32.sav")).substr(0, 4), std::string("\4\0\0\0", 4));
}

// "..." beside the list, the .dat and the export folder: each chooser starts
// at its field and fills it; a field the chooser cannot start at is left out
// of a second asking, and a cancel keeps the field.
TEST(FilePackWindow, TheChoosersFillTheirFields) {
    lmtest::ToolWindowDesk desk("pack_window_choosers");
    HWND window = openWindow();
    ASSERT_NE(window, nullptr);
    SetDlgItemTextA(window, IDC_PACK_LIST, "C:\\game\\old.lst");
    SetDlgItemTextA(window, IDC_PACK_DAT, "C:\\game\\old.dat");
    SetDlgItemTextA(window, IDC_PACK_EXPORT, "C:\\game\\");
    lmtest::ChooserScript chooser({
        lmtest::chosen("C:\\game\\graphic.lst"),
        lmtest::ChooserAnswer{"", 1, nullptr},  // no start there
        lmtest::chosen("C:\\game\\sound.lst"),
        lmtest::chosen("C:\\game\\data\\graphic.dat"),
        lmtest::chosen("C:\\game\\data"),
        lmtest::cancelled(),
    });
    pressButton(window, IDC_PACK_CHOOSE_LIST);
    EXPECT_EQ(fieldText(window, IDC_PACK_LIST), "C:\\game\\graphic.lst");
    pressButton(window, IDC_PACK_CHOOSE_LIST);
    EXPECT_EQ(fieldText(window, IDC_PACK_LIST), "C:\\game\\sound.lst");
    pressButton(window, IDC_PACK_CHOOSE_DAT);
    EXPECT_EQ(fieldText(window, IDC_PACK_DAT), "C:\\game\\data\\graphic.dat");
    pressButton(window, IDC_PACK_CHOOSE_EXPORT);
    EXPECT_EQ(fieldText(window, IDC_PACK_EXPORT), "C:\\game\\data\\");
    pressButton(window, IDC_PACK_CHOOSE_EXPORT);
    EXPECT_EQ(fieldText(window, IDC_PACK_EXPORT), "C:\\game\\data\\");
    ASSERT_TRUE(chooser.finish()) << chooser.answered() << " choosers answered";

    const std::vector<lmtest::ChooserAsked>& asked = chooser.asked();
    EXPECT_EQ(asked[0].title, filePackMessage(0));
    EXPECT_EQ(asked[0].start, "C:\\game\\old.lst");
    EXPECT_EQ(asked[0].save, 0);
    EXPECT_EQ(asked[0].filter, (std::vector<std::string>{"List File (*.lst)", "*.lst", "All Files (*.*)", "*.*"}));
    EXPECT_EQ(asked[1].start, "C:\\game\\graphic.lst");
    EXPECT_EQ(asked[2].start, "") << "asked again without the field's path";
    EXPECT_EQ(asked[2].title, asked[1].title);
    EXPECT_EQ(asked[3].start, "C:\\game\\old.dat");
    EXPECT_EQ(asked[3].title, filePackMessage(1));
    EXPECT_EQ(asked[3].save, 1);
    EXPECT_EQ(asked[3].defaultExtension, "dat");
    EXPECT_TRUE(asked[4].folder);
    EXPECT_EQ(asked[4].title, filePackMessage(2));
    EXPECT_EQ(asked[4].initialFolder, "C:\\game\\");
    EXPECT_EQ(asked[5].initialFolder, "C:\\game\\data\\");
    for (const lmtest::ChooserAsked& question : asked) EXPECT_EQ(question.owner, window);
    pressButton(window, IDCANCEL);
}

TEST(FilePackWindow, PackShowsItsProgressAndTheBuildersErrors) {
    lmtest::ToolWindowDesk desk("pack_window_build");
    std::string project = desk.path("game\\");
    CreateDirectoryA(project.c_str(), nullptr);
    // Enough to compress that the progress is seen on its way.
    std::string list = "//#C:9\r\n";
    unsigned int seed = 12345;
    for (int f = 0; f < 24; ++f) {
        std::string bytes(1 << 20, '\0');
        for (char& c : bytes) {
            seed = seed * 1103515245u + 12345u;
            c = static_cast<char>(seed >> 24);
        }
        std::string name = "noise" + std::to_string(f) + ".bin";
        writeText(project + name, bytes);
        list += "\"" + name + "\",\r\n";
    }
    writeText(project + "game.lst", list);

    HWND window = openWindow();
    SetDlgItemTextA(window, IDC_PACK_LIST, (project + "game.lst").c_str());
    SetDlgItemTextA(window, IDC_PACK_DAT, (project + "game.dat").c_str());
    SetDlgItemTextA(window, IDC_PACK_EXPORT, project.c_str());
    CheckDlgButton(window, IDC_PACK_ID_FILE, BST_CHECKED);
    {
        lmtest::ProgressWatch progress("Pack ...", lmtest::toolShotPath("pack_progress.bmp"));
        pressButton(window, IDC_PACK_PACK);
        EXPECT_TRUE(progress.seen());
        EXPECT_TRUE(progress.shotTaken());
        ASSERT_FALSE(progress.percents().empty());
        // The watch polls, so the last steps may end before it looks again:
        // what it saw goes forward over the 24 entries, in list order.
        const std::vector<std::string>& percents = progress.percents();
        for (size_t i = 1; i < percents.size(); ++i) EXPECT_LT(percents[i - 1], percents[i]);
        EXPECT_NE(percents.back().find("/24)"), std::string::npos) << percents.back();
        const std::vector<std::string>& files = progress.files();
        for (size_t i = 1; i < files.size(); ++i)
            EXPECT_LT(std::atoi(files[i - 1].c_str() + 5), std::atoi(files[i].c_str() + 5)) << files[i];
    }
    EXPECT_TRUE(IsWindowEnabled(window));
    EXPECT_GT(readText(project + "game.dat").size(), 24u << 20);
    EXPECT_NE(readText(project + "fid_game_id.txt").find("FID_NOISE23_BIN"), std::string::npos);

    // A list with faults: its errors in the result dialog, one per line.
    writeText(project + "bad.lst", "\"noise0.bin\",\r\nnoise1.bin\r\n");
    SetDlgItemTextA(window, IDC_PACK_LIST, (project + "bad.lst").c_str());
    SetDlgItemTextA(window, IDC_PACK_DAT, (project + "bad.dat").c_str());
    std::vector<std::string> shown;
    {
        auto read = [&](HWND dialog) {
            int count = static_cast<int>(SendDlgItemMessageA(dialog, IDC_PACK_ERRORS, LB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) {
                char line[512] = {};
                SendDlgItemMessageA(dialog, IDC_PACK_ERRORS, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line));
                shown.push_back(line);
            }
            RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            lmtest::saveWindowShot(dialog, lmtest::toolShotPath("pack_result.bmp"));
        };
        DialogScript script({DialogStep{IDC_PACK_RESULT_CLOSE, "", read, "HBX32 - Result"}});
        pressButton(window, IDC_PACK_PACK);
        EXPECT_TRUE(script.finish());
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "lst: ファイル名の書式 (行頭) が間違っています。[noise1.bin]");
    EXPECT_FALSE(exists(project + "bad.dat"));
    pressButton(window, IDCANCEL);
}

TEST(FilePackWindow, TheEditorsGetTheFieldsPathQuotedAndNeverAQuote) {
    lmtest::ToolWindowDesk desk("pack_window_editors");
    std::string record = desk.path("editor.rec");
    desk.configureTools(lmtest::recorderPath(), "", "");
    HWND window = openWindow();

    desk.recordInto(record);
    std::string list = desk.path("my list.lst");
    SetDlgItemTextA(window, IDC_PACK_LIST, list.c_str());
    pressButton(window, IDC_PACK_OPEN_LIST);
    std::vector<std::string> lines = lmtest::waitForRecord(record, lmtest::recorderPath(), lmtest::RECORD_TIMEOUT);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], "\"" + lmtest::recorderPath() + "\" \"" + list + "\"");
    EXPECT_EQ(lines[3], list);

    // A quote typed into the field would add items to the editor's command
    // line: nothing starts. Nor does Open DAT without a binary editor.
    desk.recordInto(record);
    SetDlgItemTextA(window, IDC_PACK_LIST, "C:\\game\\a.lst\" /evil \"C:\\x.lst");
    pressButton(window, IDC_PACK_OPEN_LIST);
    SetDlgItemTextA(window, IDC_PACK_DAT, "C:\\game\\a.dat");
    pressButton(window, IDC_PACK_OPEN_DAT);
    EXPECT_EQ(lmtest::runningChildrenNamed(lmtest::recorderPath()), 0);
    EXPECT_FALSE(exists(record));
    pressButton(window, IDCANCEL);
}

TEST(FilePackWindow, DroppedListsPickTheirProjectAndDroppedFoldersBecomeListText) {
    lmtest::ToolWindowDesk desk("pack_window_drops");
    std::string root = desk.path("drop\\");
    CreateDirectoryA(root.c_str(), nullptr);
    CreateDirectoryA((root + "bg").c_str(), nullptr);
    CreateDirectoryA((root + ".svn").c_str(), nullptr);
    writeText(root + "a.wav", "x");
    writeText(root + "bg\\room.bmp", "x");
    writeText(root + ".svn\\entries", "x");
    std::string listFile = root + "graphic.lst";
    writeText(listFile, "\"a.wav\",\r\n");

    HWND window = openWindow();
    saveProjectWithList(window, 2, listFile);

    // Two items and an unknown list: nothing changes.
    drop(window, {listFile, root + "a.wav"});
    drop(window, {root + "other.lst"});
    EXPECT_EQ(fieldText(window, IDC_PACK_PROJECT), "0");
    // The list named in other letters is the same file.
    std::string upper = listFile;
    upper.replace(upper.size() - 3, 3, "LST");
    drop(window, {upper});
    EXPECT_EQ(fieldText(window, IDC_PACK_PROJECT), "2");
    setProject(window, 0);
    drop(window, {listFile});
    EXPECT_EQ(fieldText(window, IDC_PACK_PROJECT), "2");
    EXPECT_EQ(fieldText(window, IDC_PACK_LIST), listFile);

    putClipboardText("before");
    drop(window, {root.substr(0, root.size() - 1)});
    EXPECT_EQ(clipboardText(), "\"a.wav\",\r\n\"graphic.lst\",\r\n");
    holdShift(true);
    drop(window, {root.substr(0, root.size() - 1)});
    holdShift(false);
    EXPECT_EQ(clipboardText(), "\"a.wav\",\r\n\"bg/room.bmp\",\r\n\"graphic.lst\",\r\n");
    pressButton(window, IDCANCEL);
}

// A dropped folder holding a name the code page cannot spell: the list has
// no line for it (nor for the file beside the folder its converted name
// reaches), and the window says how many names of the folder it left out.
TEST(FilePackWindow, ADroppedFolderTellsTheNamesItCouldNotList) {
    lmtest::ToolWindowDesk desk("pack_window_names");
    std::string parent = desk.path("names\\");
    lmtest::deleteWideTree(parent);
    std::string root = parent + "drop\\";
    makeFolderPath(root.c_str());
    writeText(root + "a.wav", "x");
    writeText(parent + "victim.wav", "x");
    ASSERT_TRUE(lmtest::writeWideFile(root, L"..\u00A5victim.wav", {'x'}));
    HWND window = openWindow();
    putClipboardText("before");
    std::string said;
    DialogScript told({DialogStep{IDOK, "", [&](HWND box) { said = messageBoxText(box); }, "HBX32"}});
    drop(window, {root.substr(0, root.size() - 1)});
    EXPECT_TRUE(told.finish()) << "nothing was said";
    EXPECT_EQ(said, unusableNamesText(root.c_str(), 1));
    EXPECT_EQ(clipboardText(), "\"a.wav\",\r\n");
    pressButton(window, IDCANCEL);
    lmtest::deleteWideTree(parent);
}

// A dropped folder the code page cannot spell is refused with the message
// that names the folder it lies in: no list is made, never the look-alike's
// beside it ("cafe" for "café").
TEST(FilePackWindow, ADroppedFolderTheCodePageCannotSpellIsRefusedNamingItsFolder) {
    lmtest::ToolWindowDesk desk("pack_window_drop_names");
    std::string root = desk.path("names\\");
    lmtest::deleteWideTree(root);
    makeFolderPath((root + "cafe\\").c_str());
    writeText(root + "cafe\\a.wav", "x");
    lmtest::makeWideFolder(lmtest::wideOf(root) + L"caf\u00E9");
    HWND window = openWindow();
    putClipboardText("before");
    std::string said;
    DialogScript told({DialogStep{IDOK, "", [&](HWND box) { said = messageBoxText(box); }, "HBX32"}});
    HDROP drop = lmtest::makeWideDrop({lmtest::wideOf(root) + L"caf\u00E9"});
    SendMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    EXPECT_TRUE(told.finish()) << "nothing was said";
    EXPECT_EQ(said, unspellablePathText(root.c_str()));
    EXPECT_EQ(clipboardText(), "before");
    pressButton(window, IDCANCEL);
    lmtest::deleteWideTree(root);
}

// A dropped path too long for the window's buffer is ignored: its first 259
// bytes name a project's list, whose project is not picked.
TEST(FilePackWindow, ADroppedPathTooLongForItsBufferIsIgnored) {
    lmtest::ToolWindowDesk desk("pack_window_long_drop");
    // A short folder of the test's own: the desk's grows with the checkout's depth.
    const std::string root = lmtest::twoDriveFolder("pack window long drop");
    ASSERT_FALSE(root.empty());
    std::string listFile = root + std::string(259 - root.size() - 4, 'l') + ".lst";
    ASSERT_EQ(listFile.size(), 259u);
    writeText(listFile, "\"a.wav\",\r\n");

    HWND window = openWindow();
    saveProjectWithList(window, 2, listFile);
    drop(window, {listFile + ".old"});
    EXPECT_EQ(fieldText(window, IDC_PACK_PROJECT), "0") << "the list named by the cut path picked its project";
    drop(window, {listFile});
    EXPECT_EQ(fieldText(window, IDC_PACK_PROJECT), "2") << "the list itself, dropped, did not pick its project";
    pressButton(window, IDCANCEL);
}

// The .dat field naming the list itself, by the same name, in other letters,
// by the short name or through the other drive: Pack shows the refusal naming
// the .dat as the user gave it, under the tool's caption, and writes nothing.
TEST(FilePackWindow, PackOntoItsOwnListIsRefusedWithAMessage) {
    lmtest::ToolWindowDesk desk("pack_window_same_file");
    HWND window = openWindow();
    ASSERT_NE(window, nullptr);
    for (int a = 0; a < lmtest::ALIAS_COUNT; ++a) {
        const lmtest::PathAlias alias = static_cast<lmtest::PathAlias>(a);
        SCOPED_TRACE(lmtest::aliasName(alias));
        const std::string folder = lmtest::twoDriveFolder("pack window same file");
        ASSERT_FALSE(folder.empty());
        writeText(folder + "a.bin", "0123456789");
        const std::string list = folder + "a long list name.lst";
        const std::string text = "\"a.bin\",\r\n";
        writeText(list, text);
        const std::string dat = lmtest::aliasOf(list, alias);
        ASSERT_FALSE(dat.empty()) << "the system gives no such name";
        SetDlgItemTextA(window, IDC_PACK_LIST, list.c_str());
        SetDlgItemTextA(window, IDC_PACK_DAT, dat.c_str());
        SetDlgItemTextA(window, IDC_PACK_EXPORT, folder.c_str());
        std::string shown;
        {
            DialogScript script({DialogStep{IDOK, "", [&](HWND box) { shown = messageBoxText(box); }, "HBX32"}});
            pressButton(window, IDC_PACK_PACK);
            EXPECT_TRUE(script.finish());
        }
        EXPECT_EQ(shown, sameFileRefusal(dat.c_str()));
        EXPECT_TRUE(readText(list) == text) << "the list is no longer itself";
        WIN32_FIND_DATAA found;
        int count = 0;
        HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
        for (BOOL more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileA(search, &found))
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++count;
        if (search != INVALID_HANDLE_VALUE) FindClose(search);
        EXPECT_EQ(count, 2) << "nothing beside the list and its source";
        EXPECT_TRUE(IsWindowEnabled(window));
    }
    pressButton(window, IDCANCEL);
}

// Save and the close write the window's settings file. One that cannot be
// written (a folder of that name, or the file held by another program) is
// said, naming it, with no word of success; the file from before stays as
// it was, and the close still closes the window.
TEST(ToolSettingsFiles, AFileThatCannotBeWrittenIsSaidAndTheOldOneStaysWhole) {
    struct Window {
        const char* name;
        int (*open)();
        int slot;
        int menuId;
        const char* file;  // its name in the savedata folder
        const char* caption;
        int save;  // the Save button; 0: only the close writes
    };
    const Window windows[] = {
        {"File Pack Module", openFilePackModule, SLOT_FILE_PACK, IDM_TOOL_FILE_PACK, "tool_hbx32.sav", "HBX32",
         IDC_PACK_SAVE},
        {"Font Convert Module", openFontConvertModule, SLOT_FONT_CONVERT, IDM_TOOL_FONT_CONVERT, "tool_zeq32.sav",
         "ZEQ32", IDC_FONT_SAVE},
        {"Script Compile Module", openScriptCompileModule, SLOT_SCRIPT_COMPILE, IDM_TOOL_SCRIPT_COMPILE,
         "tool_nux32.sav", "Script Compile Module", 0},
    };
    lmtest::ToolWindowDesk desk("tool_settings_unwritable");
    CreateDirectoryA(desk.path("savedata").c_str(), nullptr);
    const std::string older = "the settings from before";
    for (const Window& w : windows) {
        const std::string file = desk.path("savedata\\") + w.file;
        for (lmtest::Unwritable how : {lmtest::Unwritable::FOLDER, lmtest::Unwritable::HELD}) {
            for (int command : {w.save, static_cast<int>(IDCANCEL)}) {
                if (!command) continue;
                SCOPED_TRACE(std::string(w.name) + (command == IDCANCEL ? ", the close, " : ", Save, ") +
                             lmtest::unwritableName(how));
                HWND window = lmtest::openToolWindow(w.open, w.slot);
                ASSERT_TRUE(window);
                {
                    lmtest::UnwritableFile blocked(file, how, older);
                    ASSERT_TRUE(blocked.made());
                    std::string text;
                    DialogScript script(
                        {DialogStep{IDOK, "", [&](HWND box) { text = messageBoxText(box); }, w.caption}});
                    // Save and the close return once their message was answered.
                    pressButton(window, command);
                    const bool spoke = script.answered() == 1;
                    script.finish();
                    EXPECT_TRUE(spoke) << "no message";
                    EXPECT_EQ(text, settingsFileNotSavedText(file.c_str()));
                    EXPECT_NE(text.find(file), std::string::npos) << text;
                    EXPECT_EQ(IsWindow(window) != 0, command != IDCANCEL);
                    blocked.release();
                    EXPECT_TRUE(blocked.keptAsItWas()) << "the file from before was changed";
                }
                if (command == IDCANCEL) {
                    EXPECT_EQ(menuBar->isEnabled(w.menuId), 1);
                    EXPECT_FALSE(modelessDialogs[w.slot].isOpen());
                } else {
                    // Writable again: the close writes it without a word.
                    pressButton(window, IDCANCEL);
                    EXPECT_FALSE(IsWindow(window));
                }
            }
        }
    }
}

}  // namespace
