// The Options commands: the preferences and key assignment dialogs (written
// only by OK, and only when something changed), every mouse slot and action,
// the external editors started with the picture as one quoted item (the
// project's command-line recorder stands in for an editor), the Mac-file
// cleanup and the monitor test picture.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/file_system.h"
#include "core/menu_bar.h"
#include "core/scroll_bar.h"
#include "resources/resource.h"
#include "shell/dialog_skin.h"
#include "shell/messages.h"
#include "shell/settings.h"
#include "tests/support/child_processes.h"
#include "tests/support/chooser_script.h"
#include "tests/support/dialog_script.h"
#include "tests/support/recorder_record.h"
#include "tests/support/wide_names.h"
#include "tests/viewer/viewer_window.h"
#include "viewer/mouse_actions.h"
#include "viewer/option_commands.h"

namespace {

using lmtest::DialogScript;
using lmtest::DialogStep;
using lmtest::ViewerWindow;

// The fixture's folder path ends in a separator, so the rest is appended directly. Tests below
// read this file, delete it, or hold it open to make a save fail.
std::string settingsFile(ViewerWindow& w) { return w.folder() + "savedata\\system.sav"; }

// The record as the settings file holds it.
Settings storedSettings(ViewerWindow& w) {
    // The record starts as zeros and is filled only from a file at least as long as it. A missing
    // or short file therefore reads as a zero record, which cannot pass for an expected 64 or 99.
    Settings s;
    std::memset(&s, 0, sizeof s);
    std::vector<unsigned char> bytes = lmtest::fileBytes(settingsFile(w));
    // Bytes past the record's size are ignored. A shorter file is not copied in part, so fields of
    // a half-read record never mix with zeros.
    if (bytes.size() >= sizeof s) std::memcpy(&s, bytes.data(), sizeof s);
    return s;
}

void setText(HWND dialog, int id, const char* text) { SetDlgItemTextA(dialog, id, text); }
std::string text(HWND dialog, int id) {
    // GetDlgItemText cuts longer text to 299 characters plus the terminator. A field that cannot
    // be read leaves the zeroed buffer, which comes back as an empty string.
    char t[300] = {};
    GetDlgItemTextA(dialog, id, t, sizeof t);
    return t;
}

// Opens the preferences from the menu command and answers them with the given button. The edit
// callback runs while the dialog is up and before the button, so what it types is what OK stores
// or Cancel drops. Returns how many dialogs were answered.
int runPreferences(ViewerWindow& w, int command, std::function<void(HWND)> edit) {
    // The script has to exist before the command is sent: the dialog is modal, and onCommand comes
    // back only after something has answered it.
    DialogScript script({{command, "", edit}});
    w.viewer().onCommand(IDM_PREFERENCES);
    EXPECT_EQ(script.title(), "環境設定");
    return static_cast<int>(script.answered());
}

TEST(Preferences, ShowsTheSettingsAndOkStoresWhatWasTyped) {
    ViewerWindow w("preferences");
    std::vector<std::string> shown;
    runPreferences(w, SKIN_OK, [&](HWND dialog) {
        // The fields are read before the callback types into them, in the order the expected list
        // below uses: wheel interval 50, grid spacing 64, grid divisions 4, camera patterns *.jpg.
        for (int id : {IDC_PREF_WHEEL_INTERVAL, IDC_PREF_GRID_SPACING, IDC_PREF_GRID_DIVISIONS,
                       IDC_PREF_CAMERA_PATTERNS})
            shown.push_back(text(dialog, id));
        setText(dialog, IDC_PREF_WHEEL_INTERVAL, "abc");  // no number: 0
        // Leading blanks are skipped, the sign is kept and reading stops at the first character
        // that is no digit, so "  -32px" is stored as -32.
        setText(dialog, IDC_PREF_GRID_SPACING, "  -32px");
        // A path with a blank and Japanese letters has to come through the field, the record and
        // the file unchanged.
        setText(dialog, IDC_PREF_IMAGE_EDITOR_1, "C:\\Tools\\写真 エディター\\edit.exe");
        setText(dialog, IDC_PREF_CAMERA_PATTERNS, "*.jpg;*.cr2");
    });
    EXPECT_EQ(shown, (std::vector<std::string>{"50", "64", "4", "*.jpg"}));
    // OK has to reach two places, the record in use and its copy on disk, so the same checks run
    // over both. gridDivisions was not typed over and must still be 4 in each.
    Settings stored = storedSettings(w);
    const Settings* both[] = {&w.viewer().settings(), &stored};
    for (const Settings* s : both) {
        EXPECT_EQ(s->inputInterval, 0);
        EXPECT_EQ(s->gridSpacing, -32);
        EXPECT_EQ(s->gridDivisions, 4);
        EXPECT_STREQ(s->imageEditor1, "C:\\Tools\\写真 エディター\\edit.exe");
        EXPECT_STREQ(s->cameraPatterns, "*.jpg;*.cr2");
    }
    EXPECT_FALSE(w.viewer().isModalOpen());
}

TEST(Preferences, OkWithoutAChangeWritesNothing) {
    ViewerWindow w("preferences_same");
    // The fixture has already written a settings file, or this delete would fail. With the file
    // gone, its mere presence after OK would prove a write, which comparing equal contents could
    // not.
    ASSERT_TRUE(DeleteFileA(settingsFile(w).c_str()));
    runPreferences(w, SKIN_OK, [](HWND) {});
    EXPECT_TRUE(fileMissing(settingsFile(w).c_str())) << "the settings were saved for nothing";
}

// Each "..." chooses from what its field holds: a folder for the plug-ins, a
// program for the others; what is chosen replaces the field, a cancel keeps it.
TEST(Preferences, TheBrowseButtonsChooseFromTheirFields) {
    ViewerWindow w("preferences_browse");
    // One row for each browse button. title is a number for viewerMessage, before is what the
    // field holds when the button is pressed, and chosen is what the scripted chooser answers.
    const struct {
        int button, field;
        bool folder;
        int title;
        const char* before;
        const char* chosen;
        // What the field must hold after the choice; nullptr means exactly the chosen text. The
        // plug-in folder is the exception, as it gains a closing separator: C:\windows becomes
        // C:\windows\.
        const char* after;
    } cases[] = {
        {IDC_PREF_BROWSE_PLUGIN, IDC_PREF_PLUGIN_FOLDER, true, 44, "C:\\plug-ins\\", "C:\\windows", "C:\\windows\\"},
        {IDC_PREF_BROWSE_IMAGE_EDITOR_1, IDC_PREF_IMAGE_EDITOR_1, false, 45, "a.exe", "C:\\写真\\edit.exe", nullptr},
        {IDC_PREF_BROWSE_IMAGE_EDITOR_2, IDC_PREF_IMAGE_EDITOR_2, false, 46, "", "C:\\tools\\paint.exe", nullptr},
        {IDC_PREF_BROWSE_BINARY_EDITOR, IDC_PREF_BINARY_EDITOR, false, 47, "b.exe", "C:\\bin.exe", nullptr},
        {IDC_PREF_BROWSE_TEXT_EDITOR, IDC_PREF_TEXT_EDITOR, false, 48, "c.exe", "C:\\text.exe", nullptr},
        {IDC_PREF_BROWSE_SHADER_COMPILER, IDC_PREF_SHADER_COMPILER, false, 49, "d.exe", "C:\\fxc.exe", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        std::string chosen, kept;
        // Two answers for two presses of the same button: the first chooses, the second cancels.
        // One dialog thus shows both that a choice replaces the text and that a cancel leaves it.
        lmtest::ChooserScript chooser({lmtest::chosen(c.chosen), lmtest::cancelled()});
        // The dialog itself is closed by Cancel, so no row's paths are carried into the settings
        // the next row starts from.
        runPreferences(w, SKIN_CANCEL, [&](HWND dialog) {
            setText(dialog, c.field, c.before);
            // SendMessage returns after the handler has run, chooser included, so the field can be
            // read on the next line without waiting.
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED), 0);
            chosen = text(dialog, c.field);
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED), 0);
            kept = text(dialog, c.field);
        });
        // This stops the test on failure, because the next line takes the first chooser's record
        // and there would be none if no chooser had appeared.
        ASSERT_TRUE(chooser.finish()) << chooser.answered() << " choosers answered";
        const lmtest::ChooserAsked& asked = chooser.asked()[0];
        EXPECT_EQ(asked.folder, c.folder);
        EXPECT_EQ(asked.title, viewerMessage(c.title));
        // The field's text reaches the two kinds of chooser differently: as the starting folder
        // for a folder choice, as the starting file for a program.
        EXPECT_EQ(c.folder ? asked.initialFolder : asked.start, c.before);
        if (!c.folder) {
            EXPECT_EQ(asked.save, 0);
            EXPECT_FALSE(asked.filter.empty());
        }
        EXPECT_EQ(chosen, c.after ? c.after : c.chosen);
        EXPECT_EQ(kept, chosen);
    }
}

TEST(Preferences, CancelAndEscapeChangeNothingTheCameraChoiceIncluded) {
    ViewerWindow w("preferences_cancel");
    // Two ways to leave without storing: the dialog's own Cancel button, and IDCANCEL, which
    // Windows sends for Escape.
    for (int command : {SKIN_CANCEL, IDCANCEL}) {
        SCOPED_TRACE(command);
        std::vector<unsigned char> before = lmtest::fileBytes(settingsFile(w));
        // A full copy of the record, taken before the dialog opens, to hold the whole of it
        // against afterwards and not just the edited fields.
        Settings record = w.viewer().settings();
        runPreferences(w, command, [&](HWND dialog) {
            setText(dialog, IDC_PREF_GRID_SPACING, "8");
            setText(dialog, IDC_PREF_PLUGIN_FOLDER, "C:\\elsewhere\\");
            // What the camera chooser does on OK: the location goes into the record.
            lstrcpyA(w.viewer().settings().cameraLocation, "Port_#0002.Hub_#0001");
        });
        // The callback wrote cameraLocation straight into the live record, so leaving the fields
        // unread is not enough for this to pass: the dialog has to put the earlier record back.
        EXPECT_EQ(std::memcmp(&w.viewer().settings(), &record, sizeof record), 0) << "the record changed";
        EXPECT_EQ(lmtest::fileBytes(settingsFile(w)), before);
    }
}

// Reads what each slot's list shows by default, sets the first slot to no action, and checks that
// the change reaches the record, the file and the slot's behaviour. A second dialog, cancelled,
// must then leave all of that alone.
TEST(KeyAssignment, ShowsEverySlotsActionAndOkStoresTheChangedOnes) {
    ViewerWindow w("key_assignment");
    std::vector<std::string> choices;
    int items = 0;
    DialogScript script({{SKIN_OK, "", [&](HWND dialog) {
        items = static_cast<int>(SendDlgItemMessageA(dialog, IDC_KEY_SLOT_FIRST, CB_GETCOUNT, 0, 0));
        // The slots' lists have consecutive control ids, so the first id plus the slot number
        // gives the control.
        for (int slot = 0; slot < MOUSE_SLOT_COUNT; ++slot) {
            char t[128] = {};
            // CB_GETCURSEL gives -1 when nothing is selected. Asking for the text of item -1 then
            // fails and t stays empty, which shows up as an empty entry in the comparison.
            int item = static_cast<int>(SendDlgItemMessageA(dialog, IDC_KEY_SLOT_FIRST + slot, CB_GETCURSEL, 0, 0));
            SendDlgItemMessageA(dialog, IDC_KEY_SLOT_FIRST + slot, CB_GETLBTEXT, item, reinterpret_cast<LPARAM>(t));
            choices.push_back(t);
        }
        // "なし" for the middle button.
        SendDlgItemMessageA(dialog, IDC_KEY_SLOT_FIRST, CB_SETCURSEL, 0, 0);
    }}});
    w.viewer().onCommand(IDM_KEY_ASSIGNMENT);
    EXPECT_EQ(script.title(), "キー割り当て");
    EXPECT_EQ(items, MOUSE_ACTION_COUNT);
    // The default actions in slot order: exit, two information panels, previous file, next file,
    // zoom out a little, zoom in a little. The wheel and middle button tests below depend on these
    // defaults.
    EXPECT_EQ(choices, (std::vector<std::string>{
                           "[ファイル]　終了", "[表示]　OSD - 撮影情報", "[表示]　OSD - ファイル情報",
                           "[ファイル]　開く - 前のファイル", "[ファイル]　開く - 次のファイル",
                           "[表示]　拡大・縮小 - 縮小 (少し)", "[表示]　拡大・縮小 - 拡大 (少し)"}));
    EXPECT_EQ(w.viewer().settings().mouseActions[0], 0);
    EXPECT_EQ(storedSettings(w).mouseActions[0], 0);
    // 0 is the answer for a slot without an action. The table in EveryActionFromEverySlot has 1
    // for its other values.
    EXPECT_EQ(w.viewer().runMouseAction(0), 0) << "the middle button does nothing now";

    // Cancel keeps the record and the file.
    std::vector<unsigned char> before = lmtest::fileBytes(settingsFile(w));
    DialogScript cancel({{SKIN_CANCEL, "", [](HWND dialog) {
        // Item 14 is picked for slot 3, whose default is the previous file, action 1. After the
        // cancel the record must still hold 1.
        SendDlgItemMessageA(dialog, IDC_KEY_SLOT_FIRST + 3, CB_SETCURSEL, 14, 0);
    }}});
    w.viewer().onCommand(IDM_KEY_ASSIGNMENT);
    EXPECT_EQ(w.viewer().settings().mouseActions[3], 1);
    EXPECT_EQ(lmtest::fileBytes(settingsFile(w)), before);
}

// A folder of three pictures, the middle one open, with a picture tall
// enough to scroll.
struct MouseFixture {
    // The three pictures have widths of 40, 60 and 50, so the width alone tells which one is
    // shown: 40 means the previous file was opened, 50 the next, 60 that b.bmp stayed.
    explicit MouseFixture(const char* name) : w(name) {
        folder = w.folder() + "mouse\\";
        deleteFolder(folder.c_str(), 1);
        CreateDirectoryA(folder.c_str(), nullptr);
        lmtest::writePatternPicture(folder + "a.bmp", 40, 30);
        // The height of 2000 leaves room to scroll both ways from a position one page down.
        lmtest::writePatternPicture(folder + "b.bmp", 60, 2000);
        lmtest::writePatternPicture(folder + "c.bmp", 50, 20);
        // The default interval is 50. The tests using this fixture send their input back to back,
        // so it is set to 0 first.
        w.viewer().settings().inputInterval = 0;
        // The folder's files were just made anew, so a list of files gathered earlier is dropped
        // before b.bmp is opened.
        w.viewer().freeFolderList();
        open();
    }
    // Brings back the starting state, and is called before each case because the one before may
    // have changed the picture or the zoom. Scrolling is not reset here; the test that needs a
    // known position sets it itself.
    void open() {
        w.viewer().open((folder + "b.bmp").c_str(), -1, -1, nullptr);
        w.state().zoomX = w.state().zoomY = ZOOM_100_PERCENT;
        w.viewer().fitWindowToImage();
    }
    // Declared before folder so that the window is built first: the constructor's body takes the
    // path from it.
    ViewerWindow w;
    std::string folder;
};

// Runs each action of the table from two different slots and compares the picture, the zoom and
// the scroll position afterwards. Each case starts from b.bmp at 100 percent, one page below the
// top.
TEST(MouseActions, EveryActionFromEverySlot) {
    struct Case {
        int action;
        // What runMouseAction returns. In this table 0 goes with action 0, no action; even the
        // numbers 15 and -1, which do nothing, give 1.
        int result;
        int width;    // of the picture shown afterwards
        int zoom;     // afterwards, 0: unchanged
        int scrolled; // -1 at the top, 1 at the bottom, 0 unchanged
    } cases[] = {
        {0, 0, 60, 0, 0},
        {1, 1, 40, 0, 0},
        {2, 1, 50, 0, 0},
        {9, 1, 60, 51200, 0},
        {10, 1, 60, 28160, 0},
        {11, 1, 60, 23040, 0},
        {12, 1, 60, 19200, 0},
        {13, 1, 60, 0, -1},
        {14, 1, 60, 0, 1},
        // The panels change neither the picture nor the view.
        {4, 1, 60, 0, 0},
        {5, 1, 60, 0, 0},
        {6, 1, 60, 0, 0},
        {7, 1, 60, 0, 0},
        {8, 1, 60, 0, 0},
        {15, 1, 60, 0, 0},  // no such action: nothing
        {-1, 1, 60, 0, 0},
    };
    MouseFixture f("mouse_actions");
    Viewer& viewer = f.w.viewer();
    // Each action from another slot in turn: every slot and every action are met.
    for (int round = 0; round < 2; ++round) {
        // Rows meet different slots in the two rounds because the second is shifted by three. With
        // seven slots, the row at index 5, action 11, runs from slot 5 in round 0 and from slot (5
        // + 3) % 7 = 1 in round 1.
        for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
            const Case& c = cases[i];
            int slot = static_cast<int>(i + round * 3) % MOUSE_SLOT_COUNT;
            SCOPED_TRACE("slot " + std::to_string(slot) + " action " + std::to_string(c.action));
            f.open();
            // Going to the top and then one page down gives a position away from the top. A jump
            // to the top then shows as 0 and a jump to the bottom as a larger value.
            verticalBar->onScroll(SB_TOP);
            verticalBar->onScroll(SB_PAGEDOWN);
            int position = verticalBar->position();
            viewer.settings().mouseActions[slot] = c.action;
            EXPECT_EQ(viewer.runMouseAction(slot), c.result);
            EXPECT_EQ(f.w.state().imageWidth, c.width);
            // A zoom of 0 in the table stands for no change, which is 100 percent since open() has
            // just set it.
            EXPECT_EQ(f.w.state().zoomX, c.zoom ? c.zoom : ZOOM_100_PERCENT);
            if (c.scrolled < 0) {
                EXPECT_EQ(verticalBar->position(), 0);
            }
            if (c.scrolled > 0) {
                EXPECT_GT(verticalBar->position(), position);
            }
            // The position is compared only when the same picture is shown at the same zoom.
            // Another picture or another zoom may move it for reasons that are not part of the
            // case.
            if (c.scrolled == 0 && c.zoom == 0 && c.width == 60) {
                EXPECT_EQ(verticalBar->position(), position);
            }
        }
    }
}

// A mouse slot is held to the same conditions as the menu: the command is held back while a modal
// dialog is open or while its menu item is disabled, and runs once both are lifted.
TEST(MouseActions, CommandsGoThroughTheDispatcherAndItsConditions) {
    MouseFixture f("mouse_dispatch");
    Viewer& viewer = f.w.viewer();
    viewer.settings().mouseActions[1] = 2;  // next file
    viewer.setModalOpen(1);
    // The return value says that the slot has an action, not that the command took effect: it is 1
    // here although the next line finds the picture unchanged.
    EXPECT_EQ(viewer.runMouseAction(1), 1);
    EXPECT_EQ(f.w.state().imageWidth, 60) << "a command ran under a modal dialog";
    viewer.setModalOpen(0);
    menuBar->enable(IDM_FILE_OPEN_NEXT, 0);
    viewer.runMouseAction(1);
    EXPECT_EQ(f.w.state().imageWidth, 60) << "a grey command ran";
    // The same slot now works, which shows that the two refusals came from the conditions and not
    // from the assignment.
    menuBar->enable(IDM_FILE_OPEN_NEXT, 1);
    viewer.runMouseAction(1);
    EXPECT_EQ(f.w.state().imageWidth, 50);
    // Slots run from 0 to 6, so 7 is the first number past the end. It is answered with 0, like a
    // slot without an action.
    EXPECT_EQ(viewer.runMouseAction(7), 0) << "no such slot";
}

// The slots keep their default actions, so the result tells which slot the wheel picked: away is
// slot 3, toward the user slot 4, and with Ctrl 5 and 6. Away with Ctrl gives zoom 23040, slot 5's
// zoom out a little. Shift held beside Ctrl makes no difference.
TEST(MouseActions, TheWheelPicksItsSlotByDirectionAndCtrl) {
    MouseFixture f("mouse_wheel");
    struct Case {
        short delta;
        WORD keys;
        int width;
        int zoom;
    } cases[] = {
        {-120, 0, 50, ZOOM_100_PERCENT},                 // toward the user: next file
        {120, 0, 40, ZOOM_100_PERCENT},                  // away: previous
        {120, MK_CONTROL, 60, 23040},                    // Ctrl, away: zoom out a little
        {-120, MK_CONTROL | MK_SHIFT, 60, 28160},        // Ctrl, toward: zoom in a little
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delta);
        f.open();
        // The distance travels in the high word as a signed 16-bit value: -120 is sent as 0xFF88
        // and the receiver takes its sign for the direction. The pressed keys are in the low word.
        SendMessageA(mainWindow, WM_MOUSEWHEEL, MAKEWPARAM(c.keys, static_cast<WORD>(c.delta)), 0);
        EXPECT_EQ(f.w.state().imageWidth, c.width);
        EXPECT_EQ(f.w.state().zoomX, c.zoom);
    }
}

// The VS_REPAINT flag serves as a witness of how far a tick got. A tick that finds nothing to run
// goes on to compose the frame and sets it; one that ran a button's command ends before that.
TEST(MouseActions, AButtonThatRunsACommandEndsTheTick) {
    MouseFixture f("mouse_tick");
    Viewer& viewer = f.w.viewer();
    struct Case {
        UINT down, up;
        WPARAM wParam;
        int slot;
    } cases[] = {
        {WM_MBUTTONDOWN, WM_MBUTTONUP, 0, 0},
        {WM_XBUTTONDOWN, WM_XBUTTONUP, MAKEWPARAM(0, XBUTTON1), 1},
        {WM_XBUTTONDOWN, WM_XBUTTONUP, MAKEWPARAM(0, XBUTTON2), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        // Action 0 is the control case, in which the tick must go on; action 9 sets the zoom to
        // 51200, so it can be seen to have run.
        for (int action : {0, 9}) {
            f.open();
            // The other slots are emptied so that a button taken for the wrong slot runs nothing,
            // and the zoom check fails.
            for (int& slotAction : viewer.settings().mouseActions) slotAction = 0;
            viewer.settings().mouseActions[c.slot] = action;
            // One tick with no button down comes first, so the press that follows falls between
            // two ticks.
            viewer.tick(SURFACE_VIEW);
            SendMessageA(mainWindow, c.down, c.wParam, 0);
            // Cleared after the press and just before the tick. Opening the picture or handling
            // the message may have set it, and what is found later has to come from this tick.
            f.w.state().flags &= ~VS_REPAINT;
            viewer.tick(SURFACE_VIEW);
            SendMessageA(mainWindow, c.up, c.wParam, 0);
            if (action) {
                EXPECT_EQ(f.w.state().zoomX, 51200);
                EXPECT_FALSE(f.w.state().flags & VS_REPAINT) << "the tick went on after the command";
            } else {
                EXPECT_EQ(f.w.state().zoomX, ZOOM_100_PERCENT);
                EXPECT_TRUE(f.w.state().flags & VS_REPAINT) << "nothing ran, the frame is composed";
            }
            // A last tick with the button released, so that the next round does not begin with
            // this press still pending.
            viewer.tick(SURFACE_VIEW);
        }
    }
}

// Slot 0 is run with its default action. The command destroys the main window, so nothing that
// needs the window may follow in this test.
TEST(MouseActions, TheMiddleButtonExitsByDefault) {
    ViewerWindow w("mouse_exit");
    std::string path = w.folder() + "exit.bmp";
    lmtest::writePatternPicture(path, 30, 20);
    ASSERT_EQ(w.viewer().open(path.c_str(), -1, -1, nullptr), 0);
    EXPECT_EQ(w.viewer().runMouseAction(0), 1);
    EXPECT_FALSE(IsWindow(mainWindow)) << "the window is still there";
}

// Starts each of three configured editors on a picture and reads back from the recorder what it
// was given: its command line, its one item and its working folder. A last step checks that a path
// holding quotation marks starts nothing.
TEST(ExternalPrograms, TheEditorGetsThePictureAsOneQuotedItem) {
    ViewerWindow w("external");
    // The second byte of ソ in Shift_JIS is 5C, the code of the backslash. Code that looks for the
    // last separator byte by byte would cut the path inside this letter. The blank makes the
    // quotes necessary.
    std::string tools = w.folder() + "ツール ソ\\";
    CreateDirectoryA(tools.c_str(), nullptr);
    std::string editor = tools + "editor.exe";
    ASSERT_TRUE(CopyFileA(LM_ARG_RECORDER_PATH, editor.c_str(), FALSE));
    std::string pictures = w.folder() + "my pictures\\";
    CreateDirectoryA(pictures.c_str(), nullptr);
    std::string picture = pictures + "夏の 写真 ソ.bmp";
    lmtest::writePatternPicture(picture, 30, 20);
    // The working folder belongs to the whole test process, so it is noted here and put back at
    // the end.
    char working[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof working, working);
    std::string record = w.folder() + "record.txt";
    // A child process gets its environment when it is created, so the record's path has to be set
    // before an editor is started.
    SetEnvironmentVariableA("LM_RECORD_PATH", record.c_str());

    int commands[] = {IDM_EXTERNAL_IMAGE_EDITOR_1, IDM_EXTERNAL_IMAGE_EDITOR_2, IDM_EXTERNAL_BINARY_EDITOR};
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        Settings& s = w.viewer().settings();
        // Only the editor under test is set in each pass. A command that reached for another one
        // would find it empty and leave no record.
        s.imageEditor1[0] = s.imageEditor2[0] = s.binaryEditor[0] = 0;
        lstrcpyA(n == 1 ? s.imageEditor1 : n == 2 ? s.imageEditor2 : s.binaryEditor, editor.c_str());
        // The configured paths can be read again from the settings file, so the change is saved as
        // well. A path set only in memory could be replaced by the stored one.
        w.viewer().settingsStore()->save();
        ASSERT_EQ(w.viewer().open(picture.c_str(), -1, -1, nullptr), 0);
        // The record of the previous pass is removed, or it could be taken for this pass's.
        lmtest::clearRecord(record);
        w.viewer().onCommand(commands[n - 1]);
        std::vector<std::string> lines = lmtest::waitForRecord(record, editor);
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[2], "\"" + editor + "\" \"" + picture + "\"");
        EXPECT_EQ(lines[3], picture) << "one item, the whole path";
        // The working folder is recorded without a closing separator, which is added before the
        // comparison.
        EXPECT_EQ(lines[1] + "\\", tools) << "the editor runs in its own folder";
    }

    // A path that cannot stand between quotes is never handed over.
    lstrcpyA(w.state().path, (pictures + "a\" \"b.bmp").c_str());
    // With the old record gone, a file found here afterwards could come only from an editor
    // started by the next call.
    DeleteFileA(record.c_str());
    EXPECT_EQ(w.viewer().launchExternalApp(3), 1);
    EXPECT_EQ(lmtest::runningChildrenNamed(editor), 0);
    EXPECT_TRUE(fileMissing(record.c_str()));
    SetEnvironmentVariableA("LM_RECORD_PATH", nullptr);
    SetCurrentDirectoryA(working);
}

// Each command shows a message box naming the missing tool and then opens the preferences where it
// can be set. The script answers the two in that order, and the titles confirm that nothing else
// appeared.
TEST(ExternalPrograms, AnEditorNotSetIsSaidAndThePreferencesOpen) {
    ViewerWindow w("external_missing");
    std::string picture = w.folder() + "p.bmp";
    lmtest::writePatternPicture(picture, 30, 20);
    ASSERT_EQ(w.viewer().open(picture.c_str(), -1, -1, nullptr), 0);
    struct Case {
        int command;
        const char* text;
    } cases[] = {
        {IDM_EXTERNAL_IMAGE_EDITOR_1, "画像編集ツールが設定されていません。"},
        {IDM_EXTERNAL_IMAGE_EDITOR_2, "画像編集ツールが設定されていません。"},
        {IDM_EXTERNAL_BINARY_EDITOR, "バイナリー エディターが設定されていません。"},
    };
    for (const Case& c : cases) {
        std::string said;
        DialogScript script({{IDOK, "", [&](HWND box) {
                                  said = lmtest::messageBoxText(box);
                              }},
                             {SKIN_CANCEL, "", nullptr}});
        w.viewer().onCommand(c.command);
        EXPECT_TRUE(script.finish());
        EXPECT_EQ(said, c.text);
        EXPECT_EQ(script.titles(), (std::vector<std::string>{LM_BUILD_TAG, "環境設定"}));
    }
}

// A name goes if it begins with "._" or is .DS_Store, or if it lies anywhere in a "__MACOSX"
// folder, whatever it is called there. Other names with a leading dot stay, and so does
// notes._txt, where "._" is not at the start.
TEST(MacFiles, OnlyWhatMacSystemsLeaveIsDeleted) {
    ViewerWindow w("mac_files");
    std::string root = w.folder() + "mac\\";
    deleteFolder(root.c_str(), 1);
    struct Entry {
        const char* path;
        bool kept;
    } entries[] = {
        {"photo.jpg", true},
        {".gitignore", true},
        {".htaccess", true},
        {"sub\\.profile", true},
        {"sub\\写真.jpg", true},
        {"notes._txt", true},
        {"._photo.jpg", false},
        {".DS_Store", false},
        {"sub\\.DS_Store", false},
        {"sub\\._写真.jpg", false},
        {"__MACOSX\\._photo.jpg", false},
        {"__MACOSX\\inner\\data.bin", false},
        {"sub\\__MACOSX\\x.jpg", false},
    };
    for (const Entry& e : entries) {
        std::string path = root + e.path;
        char folder[MAX_PATH];
        // The path is cut at its last separator to get the folder, which is made before the file:
        // fopen creates no folders.
        lstrcpynA(folder, path.c_str(), sizeof folder);
        *std::strrchr(folder, '\\') = 0;
        makeFolderPath((std::string(folder) + "\\").c_str());
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr) << e.path;
        std::fputs("x", f);
        std::fclose(f);
    }
    EXPECT_EQ(deleteMacSpecificFiles(root.c_str()), 0);
    for (const Entry& e : entries) EXPECT_EQ(!fileMissing((root + e.path).c_str()), e.kept) << e.path;
    // The "__MACOSX" folders go themselves, not just the files in them, both at the root and one
    // level down.
    EXPECT_TRUE(fileMissing((root + "__MACOSX").c_str()));
    EXPECT_TRUE(fileMissing((root + "sub\\__MACOSX").c_str()));
}

// A name the code page cannot spell in a "__MACOSX" folder: the user's
// files the converted name reaches (keep.jpg beside the folder, the
// subfolder's, a sibling) stay, so does the file of that name with its
// folder, and the cleaning tells the name it could not use instead of
// saying the files were deleted. So in a folder of the user's own, where
// every Mac file it could name was deleted: the name may be a Mac file.
TEST(MacFiles, ANameTheCodePageCannotSpellLeadsToNoOtherFileAndIsTold) {
    ViewerWindow w("mac_names");
    const std::string root = w.folder() + "card\\";
    // Gives each trap file one byte of its own, '0' plus its number, so the tree comparison
    // notices a file that was replaced or moved as well as one that is missing. bytes(4) is the
    // byte '4'.
    auto bytes = [](int n) { return std::vector<unsigned char>(1, static_cast<unsigned char>('0' + n)); };
    std::vector<std::wstring> names = lmtest::unspellableNames(L".jpg");
    // U+00A5 is the yen sign, which code page 932 turns into byte 5C, the backslash. Converted,
    // the name reads ..\keep.jpg and leads out of the folder to keep.jpg beside it.
    names.push_back(L"..\u00A5keep.jpg");
    for (const std::wstring& name : names) {
        for (bool inMacFolder : {true, false}) {
            SCOPED_TRACE(lmtest::traceOf(name) + (inMacFolder ? " in __MACOSX" : " in a folder of the user's"));
            // The card: __MACOSX\0 (or names\0), caf1, cafe, __MACOSX\a\b and victim, keep and photo beside it.
            lmtest::deleteWideTree(root);
            ASSERT_NE(CreateDirectoryA(root.c_str(), nullptr), 0);
            // The trap is built with its files in a folder called names. For the "__MACOSX" round
            // that folder is renamed afterwards, so both rounds work on the same files.
            std::string trap = lmtest::makeNameTrap(root + "user", name, L".jpg", bytes);
            ASSERT_FALSE(trap.empty());
            const std::string user = root + "user\\";
            const std::string folder = user + (inMacFolder ? "__MACOSX\\" : "names\\");
            if (inMacFolder) ASSERT_NE(MoveFileA((user + "names").c_str(), (user + "__MACOSX").c_str()), 0);
            for (const char* kept : {"keep.jpg", "photo.jpg"})
                ASSERT_TRUE(lmtest::writeWideFile(user, std::wstring(kept, kept + std::strlen(kept)), {'k'}));
            // Taken after the user's files are written and before the Mac file is, so for a folder
            // of the user's own this is the state the cleaning has to lead to.
            lmtest::FileTree expected = lmtest::fileTreeOf(user);
            ASSERT_TRUE(lmtest::writeWideFile(user, L"._photo.jpg", {'m'}));
            std::string said;
            {
                // The chosen folder is handed over without its closing separator, which the
                // cleaning has to supply itself.
                lmtest::ChooserScript chooser(lmtest::chosen(user.substr(0, user.size() - 1)));
                DialogScript told({{IDOK, "", [&](HWND box) { said = lmtest::messageBoxText(box); }}});
                w.viewer().onCommand(IDM_CLEAN_MAC_FILES);
                ASSERT_TRUE(chooser.finish()) << "no folder chooser was asked";
                EXPECT_TRUE(told.finish()) << "nothing was said";
            }
            if (inMacFolder) {
                // Only part of the message is compared here, as it may say more than this. It must
                // not be message 31, the one shown when everything was deleted.
                EXPECT_NE(said.find(unusableNamesText(folder.c_str(), 1)), std::string::npos) << said;
                EXPECT_NE(said, viewerMessage(31));
                // In "__MACOSX" the files with usable names are to be deleted, so the tree noted
                // earlier no longer fits. What remains is the file whose name cannot be spelt,
                // still in its folder, and the three pictures beside it.
                expected = {
                    {L"__MACOSX\\" + name, bytes(lmtest::TRAP_UNSPELLABLE)},
                    {L"keep.jpg", {'k'}},
                    {L"photo.jpg", {'k'}},
                    {L"victim.jpg", bytes(4)},
                };
            } else {
                EXPECT_EQ(said, unusableNamesText(folder.c_str(), 1));
            }
            lmtest::FileTree after = lmtest::fileTreeOf(user);
            EXPECT_EQ(after, expected) << lmtest::treeNames(after);
        }
    }
    // Removed through the wide functions, since the names made here cannot all be spelt in the
    // code page.
    lmtest::deleteWideTree(root);
}

// From the menu: the chosen folder is cleaned, said and remembered, and the
// chooser starts there the next time; a cancel cleans nothing.
TEST(MacFiles, TheMenuCleansTheChosenFolderAndStartsThereNextTime) {
    ViewerWindow w("mac_files_menu");
    std::string root = w.folder() + "card\\";
    deleteFolder(root.c_str(), 1);
    makeFolderPath(root.c_str());
    for (const char* name : {"photo.jpg", "._photo.jpg"}) ASSERT_EQ(createEmptyFile((root + name).c_str()), 0);
    {
        std::string said;
        lmtest::ChooserScript chooser(lmtest::chosen(root.substr(0, root.size() - 1)));
        DialogScript done({{IDOK, "", [&](HWND box) { said = lmtest::messageBoxText(box); }}});
        w.viewer().onCommand(IDM_CLEAN_MAC_FILES);
        ASSERT_TRUE(chooser.finish()) << "no folder chooser was asked";
        EXPECT_TRUE(done.finish()) << "nothing was said";
        // The chooser and the dialog script live in this block so that both are gone before the
        // cancelling chooser is set up below.
        EXPECT_TRUE(chooser.first().folder);
        EXPECT_EQ(chooser.first().title, viewerMessage(30));
        EXPECT_EQ(said, viewerMessage(31));
    }
    EXPECT_EQ(lmtest::fileNamesIn(root), std::vector<std::string>{"photo.jpg"});
    // The folder was chosen without a closing separator and is stored with one. Reading it from
    // the file shows that it was saved, not just kept in memory.
    EXPECT_STREQ(storedSettings(w).macCleanFolder, root.c_str());

    // A fresh Mac file serves as the witness: if the cancelled call cleaned anything in the
    // remembered folder, this file would be gone.
    ASSERT_EQ(createEmptyFile((root + ".DS_Store").c_str()), 0);
    lmtest::ChooserScript cancel(lmtest::cancelled());
    // cleanMacFiles is called directly because its return value is needed: 2 means that the choice
    // was cancelled.
    EXPECT_EQ(w.viewer().cleanMacFiles(), 2);
    ASSERT_TRUE(cancel.finish());
    EXPECT_EQ(cancel.first().initialFolder, root);
    EXPECT_FALSE(fileMissing((root + ".DS_Store").c_str()));
    EXPECT_EQ(w.viewer().isModalOpen(), 0);
}

// A Mac file that stays (held open by another program), or a file that keeps
// its "__MACOSX" folder, is named instead of the message that the files were
// deleted; the others are deleted all the same.
TEST(MacFiles, AFileThatCouldNotBeDeletedIsNamed) {
    ViewerWindow w("mac_files_held");
    std::string root = w.folder() + "held\\";
    deleteFolder(root.c_str(), 1);
    makeFolderPath((root + "sub\\").c_str());
    makeFolderPath((root + "__MACOSX\\").c_str());
    for (const char* name : {"photo.jpg", "._photo.jpg", "sub\\.DS_Store", "__MACOSX\\data.bin"})
        ASSERT_EQ(createEmptyFile((root + name).c_str()), 0);
    std::string heldPath = root + "sub\\.DS_Store";
    // A share mode of 0 keeps others from opening or deleting the file while the handle is open,
    // so the cleaning cannot remove it.
    HANDLE held = CreateFileA(heldPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::string inFolder = root + "__MACOSX\\data.bin";
    HANDLE heldInFolder = CreateFileA(inFolder.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(heldInFolder, INVALID_HANDLE_VALUE);

    std::vector<std::string> notDeleted;
    // The direct call gives the list of what stayed: the two held files, and neither the folder
    // around data.bin nor the files that were deleted.
    EXPECT_EQ(deleteMacSpecificFiles(root.c_str(), &notDeleted), 2);
    std::vector<std::string> expected = {heldPath, inFolder};
    // Both lists are sorted because the order in which the folders are walked is not part of what
    // is tested.
    std::sort(notDeleted.begin(), notDeleted.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(notDeleted, expected);
    // One of the two files is released and its folder removed, so the run from the menu has a
    // single name to report.
    CloseHandle(heldInFolder);
    deleteFolder((root + "__MACOSX").c_str(), 1);

    // The first cleaning deleted this file. It is made again to show that the run from the menu
    // also goes on deleting when another file is held.
    ASSERT_EQ(createEmptyFile((root + "._photo.jpg").c_str()), 0);
    std::string said;
    {
        lmtest::ChooserScript chooser(lmtest::chosen(root.substr(0, root.size() - 1)));
        DialogScript told({{IDOK, "", [&](HWND box) { said = lmtest::messageBoxText(box); }}});
        w.viewer().onCommand(IDM_CLEAN_MAC_FILES);
        ASSERT_TRUE(chooser.finish()) << "no folder chooser was asked";
        EXPECT_TRUE(told.finish()) << "nothing was said";
    }
    CloseHandle(held);
    EXPECT_EQ(said, macFilesNotDeletedText({heldPath}));
    EXPECT_NE(said.find(heldPath), std::string::npos) << said;
    // The list holds files only: the folder sub is still there with the held file in it, yet does
    // not appear.
    EXPECT_EQ(lmtest::fileNamesIn(root), std::vector<std::string>{"photo.jpg"});
    EXPECT_FALSE(fileMissing(heldPath.c_str()));
    EXPECT_EQ(w.viewer().isModalOpen(), 0);
}

// A "__MACOSX" folder that stays with no file in it to name (the folder, or
// an empty one below it, held open by another program) is named itself, not
// said to be deleted; what could go is gone.
TEST(MacFiles, AFolderThatCouldNotBeRemovedIsNamed) {
    ViewerWindow w("mac_folders_held");
    const std::string root = w.folder() + "held folders\\";
    const struct Case {
        const char* what;
        const char* held;  // below root
    } cases[] = {
        {"the __MACOSX folder", "__MACOSX"},
        {"a folder below it", "__MACOSX\\inner"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        deleteFolder(root.c_str(), 1);
        makeFolderPath((root + "__MACOSX\\inner\\").c_str());
        for (const char* name : {"photo.jpg", "__MACOSX\\._photo.jpg", "__MACOSX\\inner\\data.bin"})
            ASSERT_EQ(createEmptyFile((root + name).c_str()), 0);
        const std::string held = root + c.held;
        // Windows opens a folder this way only with FILE_FLAG_BACKUP_SEMANTICS. Deleting is left
        // out of the share mode, so the folder cannot be removed, while the files in it can still
        // be listed and deleted.
        HANDLE folder = CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        ASSERT_NE(folder, INVALID_HANDLE_VALUE);
        std::string said;
        {
            lmtest::ChooserScript chooser(lmtest::chosen(root.substr(0, root.size() - 1)));
            DialogScript told({{IDOK, "", [&](HWND box) { said = lmtest::messageBoxText(box); }}});
            w.viewer().onCommand(IDM_CLEAN_MAC_FILES);
            // These two checks let the test go on when they fail, so that the handle below is
            // closed and the folder can be cleared away.
            EXPECT_TRUE(chooser.finish()) << "no folder chooser was asked";
            EXPECT_TRUE(told.finish()) << "nothing was said";
        }
        CloseHandle(folder);
        EXPECT_EQ(said, macFilesNotDeletedText({held}));
        EXPECT_NE(said.find(held), std::string::npos) << said;
        // The files in both folders must be gone although a folder stayed: one failed removal does
        // not end the cleaning.
        EXPECT_TRUE(fileMissing((root + "__MACOSX\\._photo.jpg").c_str()));
        EXPECT_TRUE(fileMissing((root + "__MACOSX\\inner\\data.bin").c_str()));
        EXPECT_FALSE(fileMissing((root + "photo.jpg").c_str()));
    }
    deleteFolder(root.c_str(), 1);
}

// Links below the cleaned folder, made on the Linux side by mac-links.sh: a
// Mac-named link to a photo outside, a "__MACOSX" link to an empty folder
// outside and a link inside a real "__MACOSX" folder. Wine shows the first
// and the last as plain files, and deleting one deletes what it names.
TEST(MacFiles, LinksStayAndSoDoesWhatTheyName) {
    std::string root = lmtest::scratchPath("mac_links\\");
    std::string card = root + "card\\";
    // ._own.jpg shows that the links were prepared. The cleaning deletes it, so a second run
    // without preparing them again is skipped.
    if (fileMissing((card + "._own.jpg").c_str()))
        GTEST_SKIP() << "no links: tests/viewer/mac-links.sh makes them before the test program";
    // The contents are read before the cleaning, since a deleted or emptied target could not be
    // told from a good one later.
    std::vector<unsigned char> photo = lmtest::fileBytes(root + "outside\\photo.jpg");
    std::vector<unsigned char> inner = lmtest::fileBytes(root + "outside\\inner.jpg");
    ASSERT_FALSE(photo.empty());
    ASSERT_FALSE(inner.empty());

    // Links that were left alone do not count as failures: the result is 0, as when everything was
    // deleted.
    EXPECT_EQ(deleteMacSpecificFiles(card.c_str()), 0);
    EXPECT_EQ(lmtest::fileBytes(root + "outside\\photo.jpg"), photo);
    EXPECT_EQ(lmtest::fileBytes(root + "outside\\inner.jpg"), inner);
    EXPECT_FALSE(fileMissing((root + "outside\\empty").c_str()));
    for (const char* link : {"._photo.jpg", "__MACOSX", "sub\\__MACOSX\\._inner.jpg"})
        EXPECT_FALSE(fileMissing((card + link).c_str())) << link;
    // What is no link is cleaned as ever.
    EXPECT_TRUE(fileMissing((card + "._own.jpg").c_str()));
    EXPECT_TRUE(fileMissing((card + "sub\\__MACOSX\\._x.jpg").c_str()));
    EXPECT_FALSE(fileMissing((card + "photo.jpg").c_str()));
}

// A reader that shares only reading: the settings file can be read, not
// replaced, as on a disk without room for the new copy.
HANDLE holdFile(const std::string& path) {
    // The caller closes the handle, and while it is open no save can succeed. On failure this
    // gives INVALID_HANDLE_VALUE, which the tests check before they rely on the lock.
    return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}

// The preferences' change stays in effect through the re-reads of the
// configured paths; the failure is said once for a run of failed saves (not
// for each option clicked), and again after a save that succeeded.
TEST(SettingsFile, AFailedSaveIsSaidOnceAndItsChangeStays) {
    // Follows one change, grid spacing 64 to 99, through three failing saves, a successful one and
    // a failing one again, counting the messages on the way.
    ViewerWindow w("settings_unsaved");
    std::string file = settingsFile(w);
    HANDLE held = holdFile(file);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::vector<std::string> said;
    auto keep = [&](HWND box) { said.push_back(lmtest::messageBoxText(box)); };
    {
        // Room for a message at each save.
        DialogScript script({{SKIN_OK, "", [](HWND dialog) { setText(dialog, IDC_PREF_GRID_SPACING, "99"); }},
                             {IDOK, "", keep},
                             {IDOK, "", keep},
                             {IDOK, "", keep}});
        // Three saves fail in a row, one from the preferences and two from the grid command. The
        // script could answer a message for each, so the titles show that just the first one
        // spoke.
        w.viewer().onCommand(IDM_PREFERENCES);
        w.viewer().onCommand(IDM_VIEW_GRID);
        w.viewer().onCommand(IDM_VIEW_GRID);
        // The result is not checked, because two of the prepared answers are meant to be left
        // over.
        script.finish();
        EXPECT_EQ(script.titles(), (std::vector<std::string>{"環境設定", LM_BUILD_TAG}));
    }
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find(file), std::string::npos) << said[0];
    // This call reads the configured paths again while the file still holds the old record. The
    // next two lines show that 99 survives in memory although the file says 64.
    EXPECT_EQ(w.viewer().isToolPathMissing(1), 1);
    EXPECT_EQ(w.viewer().settings().gridSpacing, 99);
    EXPECT_EQ(storedSettings(w).gridSpacing, 64);
    EXPECT_FALSE(w.viewer().isModalOpen());

    CloseHandle(held);
    {
        DialogScript none(IDOK);
        w.viewer().onCommand(IDM_VIEW_GRID);
        EXPECT_EQ(none.answered(), 0u);
    }
    // The save was set off by the grid command, yet it also writes the spacing that could not be
    // stored before, as the whole record is written.
    EXPECT_EQ(storedSettings(w).gridSpacing, 99);

    // The successful save ended the run of failures, so this next failure has to be announced
    // again.
    held = holdFile(file);
    {
        DialogScript again(IDOK);
        w.viewer().onCommand(IDM_VIEW_GRID);
        EXPECT_TRUE(again.finish()) << "a new run of failures was not said";
        EXPECT_EQ(again.title(), LM_BUILD_TAG);
    }
    CloseHandle(held);
}

// A background job's save (the camera transfer's) is said by the window's
// thread, which owns every window.
TEST(SettingsFile, ABackgroundSaveThatFailsIsSaidByTheWindowsThread) {
    ViewerWindow w("settings_unsaved_job");
    HANDLE held = holdFile(settingsFile(w));
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    int saved = -1;
    // The thread writes saved through a reference. It is read after join, so the two threads do
    // not touch it at the same time.
    std::thread job([&] { saved = w.viewer().settingsStore()->save(); });
    job.join();
    EXPECT_EQ(saved, 1);
    DWORD shownBy = 0;
    // Set up after the job has ended: the failure waits until this thread handles its messages,
    // and the box appears inside pumpMessages.
    DialogScript script({{IDOK, "", [&](HWND box) { shownBy = GetWindowThreadProcessId(box, nullptr); }}});
    lmtest::pumpMessages();
    EXPECT_TRUE(script.finish()) << "nothing was said";
    // The thread that owns the box must be the one running the test, which also created the
    // viewer's window.
    EXPECT_EQ(shownBy, GetCurrentThreadId());
    CloseHandle(held);
}

TEST(MonitorAdjustment, TheTestPictureFillsTheWorkAreaWithTheFramedWindow) {
    int width = 0, height = 0;
    // Worked by hand: the width is 1920 less two frames of 3, 1914. The height is 1040 less two
    // frames of 3, a caption of 19 and a menu of 19, 996.
    monitorTestPictureSize(1920, 1040, 3, 3, 19, 19, &width, &height);
    EXPECT_EQ(width, 1914);
    EXPECT_EQ(height, 996);

    ViewerWindow w("monitor");
    std::string path = w.folder() + "before.bmp";
    lmtest::writePatternPicture(path, 30, 20);
    ASSERT_EQ(w.viewer().open(path.c_str(), -1, -1, nullptr), 0);
    w.viewer().onCommand(IDM_MONITOR_ADJUSTMENT);
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    // The same calculation with this system's own measures, so the picture can be checked on a
    // desktop of any size.
    monitorTestPictureSize(work.right - work.left, work.bottom - work.top, GetSystemMetrics(SM_CXDLGFRAME),
                           GetSystemMetrics(SM_CYDLGFRAME), GetSystemMetrics(SM_CYCAPTION),
                           GetSystemMetrics(SM_CYMENU), &width, &height);
    ViewState& vs = w.state();
    EXPECT_TRUE(vs.flags & VS_OPEN);
    // The path is only a label. Windows allows no "<" in a file name, so it cannot be mistaken for
    // a real file.
    EXPECT_STREQ(vs.path, "<モニターの調整>");
    EXPECT_EQ(vs.imageWidth, width);
    EXPECT_EQ(vs.imageHeight, height);
    EXPECT_EQ(vs.imageBits, 24);
    SurfaceEngine& engine = w.engine();
    // The left half is level 10 and the right half level 0, with a rectangle of level 22 from a
    // quarter to three quarters of each side. The probes sit on both sides of these borders, so an
    // edge off by one pixel is noticed.
    struct Probe {
        int x, y;
        std::uint32_t level;
    } probes[] = {
        {0, 0, 10}, {width / 2 - 1, height - 1, 10}, {width / 2, 0, 0}, {width - 1, height - 1, 0},
        {width / 4, height / 4, 22}, {width * 3 / 4 - 1, height * 3 / 4 - 1, 22}, {width / 4 - 1, height / 2, 10},
        {width * 3 / 4, height / 2, 0},
    };
    // Multiplying by 0x010101 puts the level into all three colour bytes: 22 is 0x16 and becomes
    // 0x161616.
    for (const Probe& p : probes)
        EXPECT_EQ(engine.getPixel(SURFACE_IMAGE, p.x, p.y), p.level * 0x010101u) << p.x << "," << p.y;
    // A picture without a file: no file commands, no Save.
    EXPECT_FALSE(menuBar->isEnabled(IDM_FILE_RENAME));
    EXPECT_FALSE(menuBar->isEnabled(IDM_FILE_SAVE));
    // The zoom needs a picture but no file, so it shows that the commands above are disabled for
    // lack of a file and not because nothing is open.
    EXPECT_TRUE(menuBar->isEnabled(IDM_ZOOM_IN));
}

TEST(OptionCommands, NeedNoPicture) {
    ViewerWindow w("options_menu");
    // No picture has been opened in this window, so these four have to be available from the
    // start.
    for (int id : {IDM_PREFERENCES, IDM_KEY_ASSIGNMENT, IDM_CLEAN_MAC_FILES, IDM_MONITOR_ADJUSTMENT})
        EXPECT_TRUE(menuBar->isEnabled(id)) << id;
    // The counterpart: an editor, the file information and renaming all act on an open picture and
    // must be disabled without one.
    for (int id : {IDM_EXTERNAL_IMAGE_EDITOR_1, IDM_FILE_INFO, IDM_FILE_RENAME}) EXPECT_FALSE(menuBar->isEnabled(id)) << id;
}

}  // namespace
