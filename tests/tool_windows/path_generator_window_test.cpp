// The Path Generator's OK as a user meets it: the file is chosen, then the
// table is written; a table past its limit and a file that cannot be written
// are each said in a message box, and nothing is written.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "core/modeless_dialog.h"
#include "resources/dev_tool_dialogs.h"
#include "tests/support/chooser_script.h"
#include "tests/support/dialog_script.h"
#include "tests/tool_windows/tool_window_desk.h"
#include "tools/tool_windows.h"

using lmtest::DialogScript;
using lmtest::DialogStep;
using lmtest::exists;
using lmtest::messageBoxText;
using lmtest::pressButton;
using lmtest::readText;

namespace {

// One window serves all the cases, so each row sets the type and all four fields again and
// inherits nothing from the row before.
TEST(PathGeneratorWindow, SaysWhatItCouldNotWrite) {
    lmtest::ToolWindowDesk desk("path_generator_window");
    // A directory takes the name the first case chooses, so a file cannot be created at that path.
    const std::string folder = desk.path("a folder.txt");
    CreateDirectoryA(folder.c_str(), nullptr);
    HWND window = lmtest::openToolWindow(openPathGenerator, SLOT_PATH_GENERATOR);
    ASSERT_TRUE(window);

    struct Case {
        const char* what;
        int type;
        const char *from, *to, *scale1, *scale2;
        std::string file;
        std::string shown;
    };
    const std::string limit = "Export failed!! A table has at most 1000000 lines.";
    // The order matters: the table that fits comes last because it creates line.txt, and the
    // failing cases require that no file be there yet.
    const Case cases[] = {
        {"a folder of that name", 1, "0", "100", "5", "0", folder,
         folder + "\n\nExport failed!! The file could not be written."},
        {"a count past the limit", 1, "0", "100", "1000001", "0", desk.path("line.txt"), limit},
        {"a count past what a float holds", 0, "0", "100", "1e99", "0", desk.path("line.txt"), limit},
        {"a lemniscate of too many degrees", 3, "0", "1000000", "1.0", "1.0", desk.path("line.txt"), limit},
        {"a table that fits", 1, "0", "100", "5", "0", desk.path("line.txt"), "Export complete!!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // CB_SETCURSEL sends the parent no CBN_SELCHANGE, so nothing the window does on that
        // notification runs here.
        SendDlgItemMessageA(window, IDC_PATH_TYPE, CB_SETCURSEL, static_cast<WPARAM>(c.type), 0);
        SetDlgItemTextA(window, IDC_PATH_FROM, c.from);
        SetDlgItemTextA(window, IDC_PATH_TO, c.to);
        SetDlgItemTextA(window, IDC_PATH_SCALE_1, c.scale1);
        SetDlgItemTextA(window, IDC_PATH_SCALE_2, c.scale2);
        // Both scripts must stand ready before OK is pressed, since the press does not return
        // until the chooser and the message box have been answered. The text is copied while the
        // box is still open.
        lmtest::ChooserScript chooser(lmtest::chosen(c.file));
        std::string text;
        DialogScript script({DialogStep{IDOK, "", [&](HWND box) { text = messageBoxText(box); }}});
        // OK returns once its message was answered.
        pressButton(window, IDOK);
        const bool spoke = script.answered() == 1;
        script.finish();
        EXPECT_TRUE(chooser.finish());
        ASSERT_TRUE(spoke) << "no message";
        EXPECT_EQ(script.title(), "Path Generator");
        EXPECT_EQ(text, c.shown);
        if (c.shown == "Export complete!!") {
            // From 0 to 100 in 5 lines gives steps of 100 / (5 - 1) = 25, with both ends included.
            // Another succeeding case would need its own expected table.
            EXPECT_EQ(readText(c.file), "\t{0},\r\n\t{25},\r\n\t{50},\r\n\t{75},\r\n\t{100},\r\n");
        } else {
            EXPECT_FALSE(exists(desk.path("line.txt"))) << "a table was written";
            // The directory made above is still in the desk's folder, so this list has to hold
            // files only.
            EXPECT_EQ(lmtest::fileNamesIn(desk.folder()), std::vector<std::string>()) << "nothing written";
        }
    }
    // The failed write must not have removed the directory in its way.
    EXPECT_TRUE(lmtest::exists(folder));
    pressButton(window, IDCANCEL);
}

}  // namespace
