// The Falling Object Controller's Save as a user meets it: a project file
// named as its BG or Sprite, a path the file cannot hold and a file that
// cannot be written are each refused in a message box that names the file,
// and nothing is written; any other name is saved without a word.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "core/modeless_dialog.h"
#include "resources/dev_tool_dialogs.h"
#include "shell/messages.h"
#include "surface/surface_engine.h"
#include "tests/support/dialog_script.h"
#include "tests/tool_windows/tool_window_desk.h"
#include "tools/falling_object_controller.h"
#include "tools/tool_windows.h"

using lmtest::DialogScript;
using lmtest::DialogStep;
using lmtest::messageBoxText;
using lmtest::pressButton;
using lmtest::readText;

namespace {

TEST(FallingObjectWindow, SaveNamesTheFileItDidNotWriteAndKeepsItsPictures) {
    lmtest::ToolWindowDesk desk("falling_object_window");
    const std::string bg = desk.path("d.bmp"), sprite = desk.path("grain.png");
    ASSERT_TRUE(CopyFileA(lmtest::fixturePath("viewer/road/d.bmp").c_str(), bg.c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(lmtest::fixturePath("viewer/grain.png").c_str(), sprite.c_str(), FALSE));
    CreateDirectoryA(desk.path("a folder.txt").c_str(), nullptr);
    const std::string bgBytes = readText(bg), spriteBytes = readText(sprite);

    SurfaceEngine engine(0, 0, 32);
    ASSERT_EQ(openFallingObjectController(engine), 0);
    lmtest::pumpMessages();
    HWND window = modelessDialogs[SLOT_FALLING_OBJECT].window();
    ASSERT_TRUE(window);

    struct Case {
        const char* what;
        std::string project, background, sprite;
        std::string shown;  // the message; "" for none
    };
    const std::string commaSprite = desk.path("grain, small.png");
    const Case cases[] = {
        {"the BG in other letters", desk.path("D.BMP"), bg, sprite, sameFileRefusal(desk.path("D.BMP").c_str())},
        {"the Sprite", sprite, bg, sprite, sameFileRefusal(sprite.c_str())},
        {"a comma in the Sprite", desk.path("snow.txt"), bg, commaSprite, commaSprite},
        {"a folder of that name", desk.path("a folder.txt"), bg, sprite, "[" + desk.path("a folder.txt") + "]"},
        {"another name", desk.path("snow.txt"), bg, sprite, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetDlgItemTextA(window, IDC_FALLING_PROJECT, c.project.c_str());
        SetDlgItemTextA(window, IDC_FALLING_BG, c.background.c_str());
        SetDlgItemTextA(window, IDC_FALLING_SPRITE, c.sprite.c_str());
        std::string text;
        DialogScript script({DialogStep{IDOK, "", [&](HWND box) { text = messageBoxText(box); }}});
        // Save returns once its message, if any, was answered.
        pressButton(window, IDC_FALLING_SAVE);
        const bool spoke = script.answered() == 1;
        script.finish();
        if (c.shown.empty()) {
            EXPECT_FALSE(spoke) << text;
            FallingProject read;
            ASSERT_EQ(readProjectFile(c.project.c_str(), read), 0);
            EXPECT_EQ(std::string(read.background), bg);
            EXPECT_EQ(std::string(read.sprite), sprite);
        } else {
            ASSERT_TRUE(spoke) << "no message";
            EXPECT_EQ(script.title(), "Error");
            if (c.shown.find("\n") != std::string::npos) EXPECT_EQ(text, c.shown);
            else EXPECT_NE(text.find(c.shown), std::string::npos) << text;
            EXPECT_FALSE(lmtest::exists(desk.path("snow.txt"))) << "a project was written";
        }
        EXPECT_TRUE(readText(bg) == bgBytes) << "the BG was changed";
        EXPECT_TRUE(readText(sprite) == spriteBytes) << "the Sprite was changed";
    }
    pressButton(window, IDCANCEL);
}

}  // namespace
