// A bare name in a tool's field names one file for the whole run, in the
// folder the program was started in: the Falling Object Controller's project
// saved by a bare name lands there, also after BG's View has started another
// copy of the program, which starts in the program's folder and is handed
// the picture by its whole path; and so do the files the tool windows write,
// and the Script Compile Module's list, while another window's chooser shows
// another folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/modeless_dialog.h"
#include "resources/dev_tool_dialogs.h"
#include "resources/resource.h"
#include "surface/surface_engine.h"
#include "tests/support/chooser_script.h"
#include "tests/support/dialog_script.h"
#include "tests/support/recorder_record.h"
#include "tests/tool_windows/tool_window_desk.h"
#include "tests/viewer/dialog_controls.h"
#include "tools/tool_windows.h"

using lmtest::pressButton;
using lmtest::readText;
using lmtest::writeText;

namespace {

std::vector<std::string> listItems(HWND window) { return lmtest::listBoxItems(window, IDC_SCRIPT_FILES); }

TEST(RelativeNames, ABareNameInAFieldNamesOneFileBeforeAndAfterAnotherCopyStarts) {
    lmtest::ToolWindowDesk desk("relative_names");  // the program's folder; the current folder comes back
    const std::string start = lmtest::freshScratchFolder("relative_names_start");
    ASSERT_TRUE(CopyFileA(lmtest::fixturePath("viewer/road/d.bmp").c_str(), (start + "bg.bmp").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(lmtest::fixturePath("viewer/grain.png").c_str(), (start + "grain.png").c_str(), FALSE));
    // The further copy is the recorder under the program's name.
    const std::string copy = desk.path(LM_BITS == 64 ? "lm64.exe" : "lm32.exe");
    ASSERT_TRUE(CopyFileA(lmtest::recorderPath().c_str(), copy.c_str(), FALSE));
    const std::string record = desk.path("record.txt");
    desk.recordInto(record);
    lmtest::StartedIn started(start);

    SurfaceEngine engine(0, 0, 32);
    ASSERT_EQ(openFallingObjectController(engine), 0);
    lmtest::pumpMessages();
    HWND window = modelessDialogs[SLOT_FALLING_OBJECT].window();
    ASSERT_TRUE(window);
    const std::string project = "設定.txt";
    SetDlgItemTextA(window, IDC_FALLING_PROJECT, project.c_str());
    SetDlgItemTextA(window, IDC_FALLING_BG, "bg.bmp");
    SetDlgItemTextA(window, IDC_FALLING_SPRITE, "grain.png");

    // Save says nothing when it writes (a message would fail the test).
    lmtest::pressButton(window, IDC_FALLING_SAVE);
    EXPECT_TRUE(lmtest::exists(start + project)) << "not written in the folder the program started in";
    DeleteFileA((start + project).c_str());

    lmtest::pressButton(window, IDC_FALLING_VIEW_BG);
    std::vector<std::string> lines = lmtest::waitForRecord(record, copy);
    // Lines: program, current folder, raw command line, then the items.
    ASSERT_EQ(lines.size(), 4u) << lmtest::recordText(lines);
    EXPECT_EQ(lines[1] + "\\", desk.folder()) << "the copy starts in the program's folder";
    EXPECT_EQ(lines[3], start + "bg.bmp") << "the copy would open another picture";

    lmtest::pressButton(window, IDC_FALLING_SAVE);
    EXPECT_TRUE(lmtest::exists(start + project)) << "not written in the folder the program started in";
    EXPECT_FALSE(lmtest::exists(desk.path(project.c_str()))) << "written in the program's folder";
    lmtest::pressButton(window, IDCANCEL);
}

// The folder the program started in, and another one that a chooser shows
// while its question is open, each holding a file of the name a field gives.
struct TwoFolders {
    std::string start, elsewhere;
};

TwoFolders twoFolders(const char* name) {
    return {lmtest::freshScratchFolder((std::string(name) + "_start").c_str()),
            lmtest::freshScratchFolder((std::string(name) + "_elsewhere").c_str())};
}

// A window that writes a file of a bare name: its fields filled and its
// button pressed, answering what it says when it has written.
struct SaveRow {
    const char* what;
    const char* name;  // the bare name typed into the field
    std::function<HWND()> open;
    std::function<void(HWND, const TwoFolders&)> save;
    std::string written;  // what the written file begins with
};

void check(HWND window, int id, bool on) { CheckDlgButton(window, id, on ? BST_CHECKED : BST_UNCHECKED); }

// Another window's chooser is open and shows another folder, as Wine's and
// Windows' file dialogs make it the process's current folder while they are
// open: meanwhile a window saves under a bare name. The file lands in the
// folder the program started in, and the file of that name in the folder
// the chooser shows keeps the user's bytes.
TEST(RelativeNames, ABareNameSavedWhileAnotherWindowsChooserShowsAnotherFolderLandsInTheStartFolder) {
    lmtest::ToolWindowDesk desk("relative_chooser");
    const TwoFolders folders = twoFolders("relative_chooser");
    lmtest::StartedIn started(folders.start);
    SurfaceEngine engine(0, 0, 32);
    const SaveRow rows[] = {
        {"Dummy File Generator", "keep.txt",
         [] { return lmtest::openToolWindow(openDummyFileGenerator, SLOT_DUMMY_FILE); },
         [](HWND window, const TwoFolders&) {
             SetDlgItemTextA(window, IDC_DUMMY_OUTPUT, "keep.txt");
             check(window, IDC_DUMMY_MEGABYTES, false);
             check(window, IDC_DUMMY_BYTES, true);
             SetDlgItemTextA(window, IDC_DUMMY_SIZE, "4");
             std::string said;
             lmtest::DialogScript box({lmtest::DialogStep{IDOK, "", [&](HWND b) { said = lmtest::messageBoxText(b); },
                                                          "Dummy File Generator"}});
             pressButton(window, IDOK);
             EXPECT_TRUE(box.finish()) << "no message";
             EXPECT_EQ(said, "ダミー ファイルを生成しました。");
         },
         std::string(4, '\0')},
        {"Falling Object's Save", "keep.txt",
         [&engine] {
             EXPECT_EQ(openFallingObjectController(engine), 0);
             lmtest::pumpMessages();
             return modelessDialogs[SLOT_FALLING_OBJECT].window();
         },
         [](HWND window, const TwoFolders&) {
             SetDlgItemTextA(window, IDC_FALLING_PROJECT, "keep.txt");
             pressButton(window, IDC_FALLING_SAVE);
         },
         "\r\n\r\n1, 1, 1"},
        {"File Pack's .dat", "keep.dat",
         [] { return lmtest::openToolWindow(openFilePackModule, SLOT_FILE_PACK); },
         [](HWND window, const TwoFolders& f) {
             writeText(f.start + "a.bin", "packed bytes");
             writeText(f.start + "game.lst", "\"a.bin\",\r\n");
             SetDlgItemTextA(window, IDC_PACK_LIST, "game.lst");
             SetDlgItemTextA(window, IDC_PACK_DAT, "keep.dat");
             SetDlgItemTextA(window, IDC_PACK_EXPORT, "");
             pressButton(window, IDC_PACK_PACK);
         },
         "KIB"},
        {"Font Convert's output, written on its worker", "keep.fnt",
         [] { return lmtest::openToolWindow(openFontConvertModule, SLOT_FONT_CONVERT); },
         [](HWND window, const TwoFolders&) {
             SetDlgItemTextA(window, IDC_FONT_FACE, "IPAGothic");
             SetDlgItemTextA(window, IDC_FONT_POINTS, "16");
             SetDlgItemTextA(window, IDC_FONT_OUTPUT, "keep.fnt");
             for (int id : {IDC_FONT_RANGE_KANA, IDC_FONT_RANGE_NON_KANJI, IDC_FONT_RANGE_KANJI_1,
                            IDC_FONT_RANGE_KANJI_2, IDC_FONT_RANGE_LATIN_EXT, IDC_FONT_EXPORT_BMP})
                 check(window, id, false);
             check(window, IDC_FONT_RANGE_LATIN, true);
             pressButton(window, IDOK);
         },
         "KIB"},
    };
    // The chooser open meanwhile: the Script Compile Module's folder chooser.
    HWND scripts = lmtest::openToolWindow(openScriptCompileModule, SLOT_SCRIPT_COMPILE);
    ASSERT_TRUE(scripts);
    const std::string usersText = "the user's text";
    for (const SaveRow& row : rows) {
        SCOPED_TRACE(row.what);
        writeText(folders.elsewhere + row.name, usersText);
        HWND window = row.open();
        ASSERT_TRUE(window);
        lmtest::ChooserScript chooser(lmtest::showing(folders.elsewhere, lmtest::cancelled([&] {
            row.save(window, folders);
            lmtest::pumpMessages();
        })));
        pressButton(scripts, IDC_SCRIPT_CHOOSE_ROOT);
        EXPECT_TRUE(chooser.finish()) << "the chooser was not asked";
        EXPECT_EQ(readText(folders.start + row.name).substr(0, row.written.size()), row.written)
            << "not written in the folder the program started in";
        // Compared whole, not printed: a font file written over it is long.
        EXPECT_TRUE(readText(folders.elsewhere + row.name) == usersText)
            << "the file the chooser shows was written over";
        pressButton(window, IDCANCEL);
        lmtest::pumpMessages();
    }
    pressButton(scripts, IDCANCEL);
}

// The Script Compile Module's list, made while another window's chooser
// shows another folder, lists the start folder's files under a relative
// Path: the files its actions would act on.
TEST(RelativeNames, TheScriptListOfARelativePathIsTheStartFoldersWhileAChooserShowsAnother) {
    lmtest::ToolWindowDesk desk("relative_script_list");
    const TwoFolders folders = twoFolders("relative_script_list");
    for (const std::string& folder : {folders.start, folders.elsewhere})
        CreateDirectoryA((folder + "project").c_str(), nullptr);
    writeText(folders.start + "project\\own.txt", "");
    writeText(folders.elsewhere + "project\\other.txt", "");
    lmtest::StartedIn started(folders.start);
    HWND scripts = lmtest::openToolWindow(openScriptCompileModule, SLOT_SCRIPT_COMPILE);
    HWND dummy = lmtest::openToolWindow(openDummyFileGenerator, SLOT_DUMMY_FILE);
    ASSERT_TRUE(scripts && dummy);
    SetDlgItemTextA(scripts, IDC_SCRIPT_MASKS, "*.txt");
    std::vector<std::string> listed;
    lmtest::ChooserScript chooser(lmtest::showing(folders.elsewhere, lmtest::cancelled([&] {
        SetDlgItemTextA(scripts, IDC_SCRIPT_ROOT, "project");
        listed = listItems(scripts);
    })));
    pressButton(dummy, IDC_DUMMY_CHOOSE_OUTPUT);
    EXPECT_TRUE(chooser.finish()) << "the chooser was not asked";
    EXPECT_EQ(listed, (std::vector<std::string>{"<..>", "own.txt"}));
    pressButton(dummy, IDCANCEL);
    pressButton(scripts, IDCANCEL);
}

}  // namespace
