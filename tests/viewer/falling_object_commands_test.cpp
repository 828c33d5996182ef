// The Falling Object Controller over the viewer it shows its background in.
// Its own command (Play through the viewer's save question, its close through
// the same question) is never torn down under it: a close that comes
// meanwhile waits for the command's end, another button is dropped, and the
// command ends as it would have alone. A BG that cannot be read is said
// before the viewer is asked about its picture. What the viewer refuses
// because its own job, dialog or question is under way is said as that, not
// as a file that could not be read, and changes nothing.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/modeless_dialog.h"
#include "core/open_questions.h"
#include "resources/dev_tool_dialogs.h"
#include "resources/resource.h"
#include "shell/dialog_skin.h"
#include "shell/messages.h"
#include "shell/process_objects.h"
#include "tests/support/dialog_script.h"
#include "tests/viewer/dialog_controls.h"
#include "tests/viewer/viewer_window.h"
#include "tools/falling_object_controller.h"
#include "viewer/menu_state.h"

namespace {

using lmtest::DialogScript;
using lmtest::DialogStep;
using lmtest::ViewerWindow;

const char ERROR_CAPTION[] = "Error";

// The window on a viewer whose shown picture, pic.bmp, holds an edit; its
// BG and Sprite fields filled.
struct ControllerDesk {
    ViewerWindow w;
    std::string picture, background, sprite;
    HWND window = nullptr;
    ControllerDesk(const char* name, bool backgroundExists) : w(name) {
        picture = lmtest::writePatternPicture(w.folder() + "pic.bmp", 12, 8);
        background = w.folder() + "bg.bmp";
        DeleteFileA(background.c_str());
        if (backgroundExists) lmtest::writePatternPicture(background, 20, 10);
        sprite = w.copyFixture("viewer/grain.png", "grain.png");
        EXPECT_EQ(w.viewer().open(picture.c_str(), -1, -1, nullptr), 0);
        w.viewer().setModified(1);
        w.viewer().onToolsCommand(IDM_TOOL_FALLING_OBJECT);
        window = modelessDialogs[SLOT_FALLING_OBJECT].window();
        EXPECT_TRUE(window);
        SetDlgItemTextA(window, IDC_FALLING_BG, background.c_str());
        SetDlgItemTextA(window, IDC_FALLING_SPRITE, sprite.c_str());
    }
    ~ControllerDesk() {
        // A window left open goes before the viewer whose engine it holds.
        if (window && IsWindow(window)) {
            fallingObjectController.release();
            DestroyWindow(window);
        }
        modelessDialogs[SLOT_FALLING_OBJECT].clearWindow();
        setKeepRunning(0);
    }
    std::string shownPath() { return w.state().flags & VS_OPEN ? w.state().path : "<nothing>"; }
    bool spriteLoaded() { return w.engine().findSurface(FALLING_SPRITE_SURFACE) != nullptr; }
    // Gone as its close leaves it: slot empty, menu item back, preview ended.
    void expectClosed() {
        EXPECT_FALSE(IsWindow(window)) << "the close was not carried out";
        EXPECT_EQ(modelessDialogs[SLOT_FALLING_OBJECT].window(), nullptr);
        EXPECT_TRUE(isCommandEnabled(IDM_TOOL_FALLING_OBJECT));
        EXPECT_FALSE(fallingObjectController.isPlaying());
        EXPECT_FALSE(spriteLoaded());
        EXPECT_EQ(keepRunning, 0);
    }
};

std::string loadTextureText(const std::string& path) { return "Load Texture:\n\n [" + path + "]"; }

// The viewer kept its edited picture and nothing plays; the window then
// closes, its question about the picture answered いいえ.
void expectPictureKeptThenClose(ControllerDesk& desk) {
    EXPECT_EQ(desk.shownPath(), desk.picture);
    EXPECT_TRUE(desk.w.state().flags & VS_MODIFIED) << "the edits went";
    EXPECT_FALSE(fallingObjectController.isPlaying());
    EXPECT_FALSE(desk.spriteLoaded());
    ASSERT_TRUE(IsWindow(desk.window));
    EXPECT_TRUE(IsWindowEnabled(desk.window));
    {
        DialogScript script({{IDNO, "", nullptr, messageCaption()}});
        lmtest::press(desk.window, IDCANCEL);
        EXPECT_TRUE(script.finish());
    }
    desk.expectClosed();
}

// Each intrusion comes inside a viewer's save question that the window's own
// command asked (Play's open of the BG, or the close's close of the
// picture), while the window is disabled as the owner of a question is.
// Nothing of the command is left for the next window: its first Play plays.
TEST(FallingObjectCommands, AButtonInsideItsOwnCommandsQuestionWaitsForTheCommand) {
    struct Question {
        int answer;
        std::function<void(HWND)> inside;  // done to the window inside the question
        bool play;                         // Play's own question: its tool stays attached
    };
    struct Row {
        const char* what;
        int command;  // what starts the questions
        std::vector<Question> questions;
        bool windowStays;
        std::string shownAfter;  // the viewer's picture at the end: "bg" or "<nothing>"
    };
    auto closeBox = [](HWND window) {
        PostMessageA(window, WM_CLOSE, 0, 0);
        lmtest::pumpMessages();
    };
    auto play = [](HWND window) { lmtest::press(window, IDOK); };
    auto close = [](HWND window) { lmtest::press(window, IDCANCEL); };
    const Row rows[] = {
        {"the close box in Play's question", IDOK, {{IDNO, closeBox, true}}, false, "<nothing>"},
        {"Play again in Play's question", IDOK, {{IDNO, play, true}}, true, "bg"},
        {"Play and the close in the close's question", IDCANCEL,
         {{IDNO,
           [&](HWND window) {
               play(window);
               close(window);
           },
           false}},
         false, "<nothing>"},
        {"the close pressed twice in the close's question", IDCANCEL,
         {{IDNO,
           [&](HWND window) {
               close(window);
               close(window);
           },
           false}},
         false, "<nothing>"},
        // Cancelled, Play's question keeps the picture; the close that waited
        // asks again, and it too is the window's own command.
        {"the close box in Play's question cancelled, Play in the close's question", IDOK,
         {{IDCANCEL, closeBox, true}, {IDNO, play, false}}, false, "<nothing>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ControllerDesk desk("falling_own_command", true);
        HWND window = desk.window;
        int stayedInside = 0, disabledInside = 0;
        std::vector<std::string> asked;
        std::vector<DialogStep> steps;
        for (const Question& q : row.questions)
            steps.push_back({q.answer, "",
                             [&, q](HWND box) {
                                 asked.push_back(lmtest::messageBoxText(box));
                                 disabledInside += IsWindowEnabled(window) ? 0 : 1;
                                 q.inside(window);
                                 // Play's tool is not released under it.
                                 stayedInside += IsWindow(window) &&
                                                 (!q.play || fallingObjectController.dialog() == window);
                             },
                             messageCaption()});
        {
            DialogScript script(steps);
            lmtest::press(window, row.command);
            lmtest::pumpMessages();
            EXPECT_TRUE(script.finish()) << script.answered() << " of " << steps.size() << " dialogs answered";
        }
        // A box of the window's own (the busy viewer's, or Load Texture) would
        // have been a step too many.
        EXPECT_EQ(asked, std::vector<std::string>(row.questions.size(), viewerMessage(2)));
        EXPECT_EQ(disabledInside, static_cast<int>(row.questions.size())) << "the window took buttons in a question";
        EXPECT_EQ(stayedInside, static_cast<int>(row.questions.size())) << "the window went inside its own command";
        EXPECT_EQ(desk.shownPath(), row.shownAfter == "bg" ? desk.background : row.shownAfter);
        EXPECT_EQ(openQuestionCount(), 0);
        if (row.windowStays) {
            ASSERT_TRUE(IsWindow(window));
            EXPECT_TRUE(IsWindowEnabled(window)) << "the window stayed disabled";
            EXPECT_TRUE(fallingObjectController.isPlaying());
            EXPECT_TRUE(desk.spriteLoaded());
            EXPECT_EQ(keepRunning, 1);
            lmtest::press(window, IDCANCEL);
        }
        desk.expectClosed();
        EXPECT_EQ(desk.shownPath(), "<nothing>");

        // The next window plays at its first Play, over no picture: nothing asks.
        desk.w.viewer().onToolsCommand(IDM_TOOL_FALLING_OBJECT);
        desk.window = modelessDialogs[SLOT_FALLING_OBJECT].window();
        ASSERT_TRUE(desk.window);
        SetDlgItemTextA(desk.window, IDC_FALLING_BG, desk.background.c_str());
        SetDlgItemTextA(desk.window, IDC_FALLING_SPRITE, desk.sprite.c_str());
        lmtest::press(desk.window, IDOK);
        EXPECT_TRUE(IsWindow(desk.window)) << "the next window's first Play closed it";
        EXPECT_TRUE(fallingObjectController.isPlaying());
        EXPECT_EQ(desk.shownPath(), desk.background);
        lmtest::press(desk.window, IDCANCEL);
        desk.expectClosed();
    }
}

// A BG the viewer cannot read is said before the viewer is asked anything:
// no save question, the edited picture keeps its edits and its mark, and
// nothing plays. A close pressed inside the message waits for it, and then
// asks about the picture as any close.
TEST(FallingObjectCommands, PlayWithABgItCannotReadKeepsTheEditedPicture) {
    struct Row {
        const char* what;
        std::function<std::string(ViewerWindow&)> background;
        bool closeInside;
    };
    const Row rows[] = {
        {"missing", [](ViewerWindow& w) { return w.folder() + "nosuch.bmp"; }, false},
        {"no picture", [](ViewerWindow& w) { return w.copyFixture("viewer/road/c.png", "c.png"); }, false},
        {"cut short inside its header",
         [](ViewerWindow& w) {
             const std::vector<unsigned char> grain = lmtest::fileBytes(lmtest::fixturePath("viewer/grain.png"));
             const std::string path = w.folder() + "cut.png";
             if (FILE* f = std::fopen(path.c_str(), "wb")) {
                 std::fwrite(grain.data(), 1, grain.size() < 20 ? grain.size() : 20, f);
                 std::fclose(f);
             }
             return path;
         },
         false},
        {"missing, the close box in the message", [](ViewerWindow& w) { return w.folder() + "nosuch.bmp"; }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ControllerDesk desk("falling_unreadable_bg", false);
        HWND window = desk.window;
        const std::string background = row.background(desk.w);
        SetDlgItemTextA(window, IDC_FALLING_BG, background.c_str());
        const std::string title = desk.w.title();
        std::vector<std::string> said;
        std::vector<DialogStep> steps = {{IDOK, "",
                                          [&](HWND box) {
                                              said.push_back(lmtest::messageBoxText(box));
                                              if (row.closeInside) PostMessageA(window, WM_CLOSE, 0, 0);
                                          },
                                          ERROR_CAPTION}};
        if (row.closeInside)
            steps.push_back({IDNO, "", [&](HWND box) { said.push_back(lmtest::messageBoxText(box)); },
                             messageCaption()});
        {
            DialogScript script(steps);
            lmtest::press(window, IDOK);
            lmtest::pumpMessages();
            EXPECT_TRUE(script.finish()) << script.answered() << " of " << steps.size() << " dialogs answered";
        }
        std::vector<std::string> expected = {loadTextureText(background)};
        if (row.closeInside) {
            expected.push_back(viewerMessage(2));
            EXPECT_EQ(said, expected);
            desk.expectClosed();
            EXPECT_EQ(desk.shownPath(), "<nothing>");
            continue;
        }
        EXPECT_EQ(said, expected);
        EXPECT_EQ(desk.w.title(), title);
        EXPECT_EQ(title.substr(0, 2), "* ");
        expectPictureKeptThenClose(desk);
    }
}

// Play's question answered キャンセル, or a save at it that fails, keeps the
// viewer's picture: the BG was never read, so no "Load Texture" is said, and
// nothing plays.
TEST(FallingObjectCommands, PlayWhoseQuestionKeptThePictureSaysNoLoadTexture) {
    ControllerDesk desk("falling_question_kept", true);
    HWND window = desk.window;
    {
        DialogScript script({{IDCANCEL, "", nullptr, messageCaption()}});
        lmtest::press(window, IDOK);
        lmtest::pumpMessages();
        EXPECT_TRUE(script.finish()) << script.answered() << " of 1 dialogs answered";
    }
    expectPictureKeptThenClose(desk);
}

HANDLE jobRelease = nullptr;
int waitingJob(int) {
    WaitForSingleObject(jobRelease, 30000);
    return 1;
}

// While the viewer's own dialog is open or its job runs, Play and the close
// say that the viewer is busy and change nothing: the preview plays on over
// the picture it opened, and the window stays. Once the viewer is free again
// Play opens the BG and the close closes it.
TEST(FallingObjectCommands, PlayAndCloseSayThatTheViewerIsBusy) {
    const char* const rows[] = {"環境設定 is open", "the viewer's job runs"};
    for (const char* row : rows) {
        SCOPED_TRACE(row);
        const bool dialog = row == rows[0];
        ControllerDesk desk("falling_viewer_busy", true);
        HWND window = desk.window;
        // Playing over bg.bmp; pic.bmp's edits are dropped on the way.
        {
            DialogScript script({{IDNO, "", nullptr, messageCaption()}});
            lmtest::press(window, IDOK);
            EXPECT_TRUE(script.finish());
        }
        ASSERT_EQ(desk.shownPath(), desk.background);
        ASSERT_TRUE(fallingObjectController.isPlaying());
        const std::string other = lmtest::writePatternPicture(desk.w.folder() + "other.bmp", 16, 16);
        SetDlgItemTextA(window, IDC_FALLING_BG, other.c_str());

        std::vector<std::string> said;
        auto keep = [&](HWND box) { said.push_back(lmtest::messageBoxText(box)); };
        auto pressBoth = [&](HWND) {
            lmtest::press(window, IDOK);
            lmtest::press(window, IDCANCEL);
        };
        std::vector<DialogStep> steps = {{IDOK, "", keep, ERROR_CAPTION}, {IDOK, "", keep, ERROR_CAPTION}};
        if (dialog) steps.insert(steps.begin(), DialogStep{SKIN_CANCEL, "", pressBoth, "環境設定"});
        {
            DialogScript script(steps);
            if (dialog) {
                desk.w.viewer().onCommand(IDM_PREFERENCES);
            } else {
                jobRelease = CreateEventA(nullptr, TRUE, FALSE, nullptr);
                ASSERT_EQ(desk.w.viewer().startJob(waitingJob, JOB_FACE_DETECTION), 0);
                pressBoth(nullptr);
                SetEvent(jobRelease);
                EXPECT_TRUE(lmtest::waitUntil([&] {
                    desk.w.viewer().pollJob();
                    return !desk.w.viewer().isBusy();
                }));
                CloseHandle(jobRelease);
            }
            EXPECT_TRUE(script.finish()) << script.answered() << " of " << steps.size() << " dialogs answered";
        }
        EXPECT_EQ(said, (std::vector<std::string>{FALLING_PLAY_VIEWER_BUSY, FALLING_CLOSE_VIEWER_BUSY}));
        EXPECT_TRUE(IsWindow(window)) << "the close was carried out";
        EXPECT_TRUE(fallingObjectController.isPlaying()) << "the refused Play stopped the preview";
        EXPECT_TRUE(desk.spriteLoaded());
        EXPECT_EQ(desk.shownPath(), desk.background);
        EXPECT_EQ(keepRunning, 1);

        lmtest::press(window, IDOK);
        EXPECT_EQ(desk.shownPath(), other);
        EXPECT_TRUE(fallingObjectController.isPlaying());
        lmtest::press(window, IDCANCEL);
        desk.expectClosed();
        EXPECT_EQ(desk.shownPath(), "<nothing>");
    }
}

}  // namespace
