// The help menu's manual and home page: the shell is asked to open lm.chm
// from the program's folder, whether a picture is open or not, from the menu
// and from F1 through the program's accelerators. The shell stands in for
// itself here: the tests check what it is asked, not Wine's help viewer.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "core/sjis_string.h"
#include "resources/resource.h"
#include "shell/process_objects.h"
#include "tests/viewer/viewer_window.h"

namespace {

using lmtest::ViewerWindow;

// What the shell was asked to open, plainly and from the file's folder.
struct ShellOpens {
    std::vector<std::string> plain;
    std::vector<std::string> inFolder;
};
ShellOpens& shellOpens() {
    static ShellOpens opens;
    return opens;
}
int standInOpen(HWND, const char* file) {
    shellOpens().plain.push_back(file);
    return 0;
}
int standInOpenInFolder(HWND, const char* file) {
    shellOpens().inFolder.push_back(file);
    return 0;
}

struct HelpViewer {
    explicit HelpViewer(const char* name) : w(name) {
        shellOpens() = ShellOpens();
        // The help items delete nothing and show no properties.
        w.viewer().setFileShellCalls(FileShellCalls{nullptr, nullptr, standInOpen, standInOpenInFolder});
        // As at the start: the window is empty, which greys what needs a picture.
        w.viewer().open("", -1, -1, nullptr);
    }
    std::string manual() const { return w.folder() + "lm.chm"; }
    ViewerWindow w;
};

// The state of the viewer when the item is chosen.
enum class Before { Started, PictureOpen, PictureClosed };
struct HelpCase {
    const char* name;
    Before before;
};
const HelpCase HELP_CASES[] = {
    {"help_empty", Before::Started},
    {"help_open", Before::PictureOpen},
    {"help_closed", Before::PictureClosed},
};

void prepare(HelpViewer& h, Before before) {
    if (before == Before::Started) return;
    std::string picture = lmtest::writePatternPicture(h.w.folder() + "picture.bmp", 24, 16);
    ASSERT_EQ(h.w.viewer().open(picture.c_str(), -1, -1, nullptr), 0);
    if (before == Before::PictureClosed) h.w.viewer().closeImage(1);
}

TEST(HelpCommands, ManualAndHomePageOpenTheHelpFileBesideTheProgramWithOrWithoutAPicture) {
    for (const HelpCase& c : HELP_CASES) {
        SCOPED_TRACE(c.name);
        HelpViewer h(c.name);
        prepare(h, c.before);

        EXPECT_TRUE(menuBar->isEnabled(IDM_HELP_MANUAL));
        EXPECT_TRUE(menuBar->isEnabled(IDM_HELP_HOME_PAGE));
        h.w.viewer().onCommand(IDM_HELP_MANUAL);
        // The manual is opened from its folder, which becomes the current one.
        EXPECT_EQ(shellOpens().inFolder, std::vector<std::string>{h.manual()});
        EXPECT_TRUE(shellOpens().plain.empty());

        // The home page is the manual at its first page, opened where the shell likes.
        h.w.viewer().onCommand(IDM_HELP_HOME_PAGE);
        EXPECT_EQ(shellOpens().plain, std::vector<std::string>{h.manual()});
        EXPECT_EQ(shellOpens().inFolder.size(), 1u);
    }
}

TEST(HelpCommands, F1ThroughTheProgramsAcceleratorsOpensTheManual) {
    HelpViewer h("help_f1");
    HACCEL accelerators = LoadAcceleratorsA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_ACCEL));
    ASSERT_NE(accelerators, nullptr);
    MSG key = {};
    key.hwnd = mainWindow;
    key.message = WM_KEYDOWN;
    key.wParam = VK_F1;
    key.lParam = 1 | (MapVirtualKeyA(VK_F1, MAPVK_VK_TO_VSC) << 16);
    EXPECT_NE(TranslateAcceleratorA(mainWindow, accelerators, &key), 0);
    EXPECT_EQ(shellOpens().inFolder, std::vector<std::string>{h.manual()});
    DestroyAcceleratorTable(accelerators);
}

TEST(HelpCommands, AProgramFolderTooLongForTheFileNameOrNoneOpensNothing) {
    HelpViewer h("help_long");
    // 254 bytes of folder leave no room for "lm.chm" and its NUL in a path;
    // no folder would name the current folder's file.
    for (const std::string& folder : {"C:\\" + std::string(250, 'a') + "\\", std::string()}) {
        SCOPED_TRACE(folder.size());
        char kept[sizeof programFolderPath];
        lstrcpynA(kept, programFolderPath, sizeof kept);
        lstrcpynA(programFolderPath, folder.c_str(), sizeof programFolderPath);
        h.w.viewer().onCommand(IDM_HELP_MANUAL);
        h.w.viewer().onCommand(IDM_HELP_HOME_PAGE);
        lstrcpynA(programFolderPath, kept, sizeof programFolderPath);
        EXPECT_TRUE(shellOpens().inFolder.empty());
        EXPECT_TRUE(shellOpens().plain.empty());
    }
}

}  // namespace
