// A bare name in a tool's field names one file for the whole run: the
// Falling Object Controller's project saved by a bare name lands in the
// folder the program was started in, also after BG's View has started
// another copy of the program, which starts in the program's folder and is
// handed the picture by its whole path.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "core/modeless_dialog.h"
#include "resources/dev_tool_dialogs.h"
#include "surface/surface_engine.h"
#include "tests/support/recorder_record.h"
#include "tests/tool_windows/tool_window_desk.h"
#include "tools/tool_windows.h"

namespace {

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
    ASSERT_TRUE(SetCurrentDirectoryA(start.c_str()));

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

}  // namespace
