// A close of the window asked while one of the program's questions is open
// (a dialog, a message box, a chooser; the viewer's own or a tool window's):
// the question stays until it is answered, the command does what the answer
// says, and only then is the close carried out, with its own question. A
// close asked inside the close's own road is no second close.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "core/modeless_dialog.h"
#include "core/open_questions.h"
#include "core/window_placement.h"
#include "resources/dev_tool_dialogs.h"
#include "resources/resource.h"
#include "shell/messages.h"
#include "shell/process_objects.h"
#include "tests/support/chooser_script.h"
#include "tests/support/dialog_script.h"
#include "tests/support/fixtures.h"
#include "tests/support/refused_dialog.h"
#include "tests/viewer/dialog_controls.h"
#include "tests/viewer/tool_jobs.h"
#include "tests/viewer/viewer_window.h"
#include "tools/script_tool_dialogs.h"
#include "tools/tool_window_frame.h"
#include "tools/tool_windows.h"
#include "viewer/rename_dialog.h"
#include "viewer/view_commands.h"

namespace {

using lmtest::DialogScript;
using lmtest::DialogStep;
using lmtest::ViewerWindow;
using lmtest::endToolJob;
using lmtest::startToolJob;

void writeFile(const std::string& path, const std::string& bytes) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

std::string readFile(const std::string& path) {
    std::vector<unsigned char> bytes = lmtest::fileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// How the closes asked inside a question went.
struct Inside {
    int asked = 0;
    int kept = 0;  // the window and the question both stayed, the close kept
};
Inside inside;

// The user's close box (posted) or another copy's Close All (sent) while the
// question is open: its own loop handles it. A chooser answered through its
// stand-in has no window.
void closeInside(HWND question, bool sent = false) {
    ++inside.asked;
    HWND window = mainWindow;
    if (sent) SendMessageA(window, WM_CLOSE, 0, 0);
    else PostMessageA(window, WM_CLOSE, 0, 0);
    lmtest::pumpMessages();
    if (IsWindow(window) && (!question || IsWindow(question)) && isClosePending()) ++inside.kept;
}

// The Script Compile Module on a folder of scripts, with the named one selected.
const char SCRIPT_CAPTION[] = "Script Compile Module";
std::string project(ViewerWindow& w) { return w.folder() + "scripts\\"; }
HWND openScripts(ViewerWindow& w, const std::vector<std::string>& selected) {
    const std::string folder = project(w);
    deleteFolder(folder.c_str(), 1);
    makeFolderPath((folder + "output\\").c_str());
    writeFile(folder + "s.txt", "msg\r\nline@P\r\n");
    const std::string voices = "sPlayMsgV\r\n\t\tCHAR_NO_ABC, \"sound.dat\", FID_SOUND_VOICE_ABC_0000_a\r\n";
    writeFile(folder + "a.txt", voices);
    writeFile(folder + "b.txt", voices);
    // What earlier runs left; a run that was not answered leaves them.
    writeFile(folder + "output\\all.txt", "earlier table");
    writeFile(folder + "output\\log_acting_script.txt", "earlier log");
    writeFile(folder + "output\\analyze_msg.txt", "earlier analysis");
    // The current folder inside the project, as a chooser may leave it.
    SetCurrentDirectoryA(folder.c_str());
    if (openScriptCompileModule() != 0) return nullptr;
    HWND window = modelessDialogs[SLOT_SCRIPT_COMPILE].window();
    SetDlgItemTextA(window, IDC_SCRIPT_ROOT, folder.c_str());
    HWND list = GetDlgItem(window, IDC_SCRIPT_FILES);
    for (const std::string& name : selected) {
        LRESULT index =
            SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name.c_str()));
        SendMessageA(list, LB_SETSEL, TRUE, index);
    }
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_SCRIPT_FILES, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    return window;
}
void pressInScripts(int button) { lmtest::press(modelessDialogs[SLOT_SCRIPT_COMPILE].window(), button); }

// Left as they were, or as the answered command wrote them.
void earlierOutputsKept(ViewerWindow& w) {
    EXPECT_EQ(readFile(project(w) + "output\\all.txt"), "earlier table");
    EXPECT_EQ(readFile(project(w) + "output\\log_acting_script.txt"), "earlier log");
    EXPECT_EQ(readFile(project(w) + "output\\analyze_msg.txt"), "earlier analysis");
}

struct Row {
    const char* what;
    bool picture;  // a modified picture is open: the close asks about it, last
    std::function<std::vector<DialogStep>(ViewerWindow&)> steps;  // the questions, answered in turn
    std::function<void(ViewerWindow&)> run;                       // opens the questions
    std::function<void(ViewerWindow&)> check;                     // once the window is gone
};

// The command's chooser, answered through its stand-in, cancelled with a
// close asked inside it.
std::function<void(ViewerWindow&)> chooserClosedInside(int command) {
    return [command](ViewerWindow& w) {
        lmtest::ChooserScript chooser(lmtest::cancelled([] { closeInside(nullptr); }));
        w.viewer().onCommand(command);
        EXPECT_TRUE(chooser.finish());
    };
}

TEST(CloseDuringQuestions, TheQuestionIsAnsweredAndCarriedOutBeforeTheClose) {
    const Row rows[] = {
        {"Acting Script's dialog, cancelled", true,
         [](ViewerWindow&) {
             return std::vector<DialogStep>{{IDCANCEL, "", [](HWND d) { closeInside(d); }, "Acting Script"}};
         },
         [](ViewerWindow& w) {
             openScripts(w, {"s.txt"});
             pressInScripts(IDC_SCRIPT_ACTING_SCRIPT);
         },
         earlierOutputsKept},
        {"Analyze msg's dialog, cancelled", true,
         [](ViewerWindow&) {
             return std::vector<DialogStep>{{IDCANCEL, "", [](HWND d) { closeInside(d); }, "Analyze msg"}};
         },
         [](ViewerWindow& w) {
             openScripts(w, {"s.txt"});
             pressInScripts(IDC_SCRIPT_ANALYZE_MSG);
         },
         earlierOutputsKept},
        {"Analyze msg's result box", true,
         [](ViewerWindow& w) {
             const std::string said = "結果を [" + project(w) + "output\\analyze_msg.txt] に出力しました。";
             return std::vector<DialogStep>{
                 {IDOK, "", nullptr, "Analyze msg"},
                 {IDOK, "",
                  [said](HWND box) {
                      EXPECT_EQ(lmtest::messageBoxText(box), said);
                      closeInside(box);
                  },
                  SCRIPT_CAPTION}};
         },
         [](ViewerWindow& w) {
             openScripts(w, {"s.txt"});
             pressInScripts(IDC_SCRIPT_ANALYZE_MSG);
         },
         [](ViewerWindow& w) {
             EXPECT_EQ(readFile(project(w) + "output\\analyze_msg.txt").substr(0, 16), "file = [s.txt]\r\n");
         }},
        {"Voice Numbering, the second file's dialog cancelled", true,
         [](ViewerWindow&) {
             // The speaker ABC's voices numbered from 7 (the first abbreviation and number fields).
             auto fromSeven = [](HWND d) {
                 SetDlgItemTextA(d, 1012, "ABC");
                 SetDlgItemTextA(d, 1013, "7");
             };
             return std::vector<DialogStep>{{IDOK, "", fromSeven, "Voice Numbering"},
                                            {IDCANCEL, "", [](HWND d) { closeInside(d); }, "Voice Numbering"}};
         },
         [](ViewerWindow& w) {
             openScripts(w, {"a.txt", "b.txt"});
             pressInScripts(IDC_SCRIPT_VOICE_NUMBERING);
         },
         [](ViewerWindow& w) {
             EXPECT_EQ(readFile(project(w) + "a.txt"),
                       "sPlayMsgV\r\n\t\tCHAR_NO_ABC, \"sound.dat\", FID_SOUND_VOICE_ABC_0007_a\r\n");
             EXPECT_EQ(readFile(project(w) + "b.txt"),
                       "sPlayMsgV\r\n\t\tCHAR_NO_ABC, \"sound.dat\", FID_SOUND_VOICE_ABC_0000_a\r\n");
         }},
        // The job's end comes while the dialog is open: no reason to close there.
        {"a close held by long work, released while Acting Script's dialog is open", true,
         [](ViewerWindow&) {
             return std::vector<DialogStep>{{IDCANCEL, "",
                                             [](HWND d) {
                                                 ++inside.asked;
                                                 endToolJob();
                                                 lmtest::pumpMessages();
                                                 if (IsWindow(mainWindow) && IsWindow(d) && isClosePending())
                                                     ++inside.kept;
                                             },
                                             "Acting Script"}};
         },
         [](ViewerWindow& w) {
             openScripts(w, {"s.txt"});
             startToolJob();
             PostMessageA(mainWindow, WM_CLOSE, 0, 0);
             lmtest::pumpMessages();
             pressInScripts(IDC_SCRIPT_ACTING_SCRIPT);
         },
         earlierOutputsKept},
        {"the Dummy File Generator's result box", true,
         [](ViewerWindow&) {
             return std::vector<DialogStep>{{IDOK, "",
                                             [](HWND box) {
                                                 EXPECT_EQ(lmtest::messageBoxText(box),
                                                           "ダミー ファイルを生成しました。");
                                                 closeInside(box);
                                             },
                                             "Dummy File Generator"}};
         },
         [](ViewerWindow& w) {
             ASSERT_EQ(openDummyFileGenerator(), 0);
             HWND window = modelessDialogs[SLOT_DUMMY_FILE].window();
             const std::string output = w.folder() + "dummy.bin";
             DeleteFileA(output.c_str());
             SetDlgItemTextA(window, IDC_DUMMY_OUTPUT, output.c_str());
             CheckRadioButton(window, IDC_DUMMY_BYTES, IDC_DUMMY_MEGABYTES, IDC_DUMMY_BYTES);
             SetDlgItemTextA(window, IDC_DUMMY_SIZE, "16");
             SetDlgItemTextA(window, IDC_DUMMY_SOURCE, "");
             lmtest::press(window, IDOK);
         },
         [](ViewerWindow& w) { EXPECT_EQ(readFile(w.folder() + "dummy.bin").size(), 16u); }},
        // The choosers and the shell's question, each opened outside any
        // dialog of the program's: their own hold is all that keeps the close.
        {"the font chooser of Font Convert", true,
         [](ViewerWindow&) { return std::vector<DialogStep>{{IDCANCEL, "", [](HWND d) { closeInside(d); }}}; },
         [](ViewerWindow&) {
             ASSERT_EQ(openFontConvertModule(), 0);
             lmtest::press(modelessDialogs[SLOT_FONT_CONVERT].window(), IDC_FONT_CHOOSE_FACE);
         },
         nullptr},
        {"the colour chooser of the background", true,
         [](ViewerWindow&) { return std::vector<DialogStep>{{IDCANCEL, "", [](HWND d) { closeInside(d); }}}; },
         [](ViewerWindow& w) { EXPECT_EQ(w.viewer().chooseBackground(0), 1); }, nullptr},
        {"the file chooser of Open", true, [](ViewerWindow&) { return std::vector<DialogStep>(); },
         chooserClosedInside(IDM_FILE_OPEN_IMAGE), nullptr},
        {"the folder chooser of Mac cleaning", true, [](ViewerWindow&) { return std::vector<DialogStep>(); },
         chooserClosedInside(IDM_CLEAN_MAC_FILES), nullptr},
        {"the recycle bin's question, declined", true,
         [](ViewerWindow&) { return std::vector<DialogStep>{{IDNO, "", [](HWND d) { closeInside(d); }}}; },
         [](ViewerWindow& w) { w.viewer().onCommand(IDM_FILE_RECYCLE); },
         [](ViewerWindow& w) { EXPECT_FALSE(fileMissing((w.folder() + "pic.bmp").c_str())); }},
        // The batch run closes the picture first. The operation is added once
        // its dialog is answered.
        {"the batch dialog adding Resize, Close All from another copy", false,
         [](ViewerWindow&) {
             return std::vector<DialogStep>{
                 {IDC_BATCH_ADD, "",
                  [](HWND dialog) {
                      SendDlgItemMessageA(dialog, IDC_BATCH_AVAILABLE, LB_SETSEL, FALSE, -1);
                      SendDlgItemMessageA(dialog, IDC_BATCH_AVAILABLE, LB_SETSEL, TRUE, 1);
                  }},
                 {IDC_SKIN_OK, "",
                  [](HWND dialog) {
                      lmtest::typeInto(dialog, IDC_RESIZE_NEW_WIDTH, "20");
                      lmtest::typeInto(dialog, IDC_RESIZE_NEW_HEIGHT, "16");
                      closeInside(dialog, true);
                  }},
                 {IDC_SKIN_CANCEL, "",
                  [](HWND dialog) {
                      EXPECT_EQ(lmtest::listBoxItems(dialog, IDC_BATCH_RUN_LIST).size(), 1u);
                  }}};
         },
         [](ViewerWindow& w) { EXPECT_EQ(w.viewer().batchProcess(), 2); }, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ViewerWindow w("close_during_questions");
        HWND window = mainWindow;
        if (row.picture) {
            const std::string picture = lmtest::writePatternPicture(w.folder() + "pic.bmp", 12, 8);
            ASSERT_EQ(w.viewer().open(picture.c_str(), -1, -1, nullptr), 0);
            w.viewer().setModified(1);
        }
        inside = Inside();
        std::vector<DialogStep> steps = row.steps(w);
        bool answeredFirst = false;
        if (row.picture)
            steps.push_back({IDNO, "",
                             [&](HWND box) {
                                 EXPECT_EQ(lmtest::messageBoxText(box), viewerMessage(2));
                                 answeredFirst = openQuestionCount() == 1;
                             },
                             messageCaption()});
        const size_t count = steps.size();
        {
            DialogScript script(steps);
            row.run(w);
            // The close that waited, with its question.
            lmtest::pumpMessages();
            EXPECT_TRUE(script.finish()) << script.answered() << " of " << count << " dialogs answered";
        }
        EXPECT_GE(inside.asked, 1);
        EXPECT_EQ(inside.kept, inside.asked) << "a close was carried out inside an open question";
        if (row.picture) {
            EXPECT_TRUE(answeredFirst) << "the close asked over another question";
        }
        EXPECT_FALSE(IsWindow(window)) << "the close that waited was not carried out";
        EXPECT_EQ(isClosePending(), 0);
        EXPECT_EQ(openQuestionCount(), 0);
        EXPECT_EQ(backgroundJobCount(), 0);
        if (row.check) row.check(w);
        lmtest::endAllToolJobs();
        // Tool windows the closed window took with it must not be taken for
        // open by the next row.
        for (int slot = 0; slot < MODELESS_SLOT_COUNT; ++slot) {
            HWND tool = modelessDialogs[slot].window();
            if (tool && !IsWindow(tool)) modelessDialogs[slot].clearWindow();
        }
    }
}

// The close asks about the modified picture and the user saves: while its
// Save As chooser is open a second close comes (the close box again, or Close
// All from another copy). It asks nothing: the first close goes on, and the
// place the settings keep is the window's own. Where the save fails the
// window stays, and no close is left to come later.
TEST(CloseDuringQuestions, ACloseAskedInsideTheClosesOwnSaveAsIsNoSecondClose) {
    struct Case {
        const char* what;
        int chooserResult;  // 2 cancelled: the edits are dropped; 1 failed: the save is refused
        bool windowGoes;
    };
    const Case cases[] = {
        {"Save As cancelled", 2, true},
        {"Save As failed", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ViewerWindow w("close_in_close");
        HWND window = mainWindow;
        const std::string picture = lmtest::writePatternPicture(w.folder() + "pic.bmp", 12, 8);
        ASSERT_EQ(w.viewer().open(picture.c_str(), -1, -1, nullptr), 0);
        w.viewer().setModified(1);
        SetWindowPos(window, nullptr, 123, 77, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        RECT placed = {};
        GetWindowRect(window, &placed);
        w.viewer().settings().windowX = w.viewer().settings().windowY = 5;

        bool stayedInside = false;
        std::vector<DialogStep> steps = {{IDYES, "", nullptr, messageCaption()}};
        std::string refusal;
        if (c.chooserResult == 1)
            steps.push_back({IDOK, "", [&](HWND box) { refusal = lmtest::messageBoxText(box); }, messageCaption()});
        const size_t count = steps.size();
        {
            lmtest::ChooserScript chooser(lmtest::ChooserAnswer{std::string(), c.chooserResult, [&]() {
                                                                     SendMessageA(window, WM_CLOSE, 0, 0);
                                                                     lmtest::pumpMessages();
                                                                     stayedInside = IsWindow(window) != FALSE;
                                                                 }});
            DialogScript script(steps);
            PostMessageA(window, WM_CLOSE, 0, 0);
            lmtest::pumpMessages();
            EXPECT_TRUE(script.finish()) << script.answered() << " of " << count << " dialogs answered";
            EXPECT_TRUE(chooser.finish());
            EXPECT_EQ(chooser.asked().size(), 1u);
        }
        EXPECT_TRUE(stayedInside) << "the second close was carried out inside the first";
        EXPECT_EQ(IsWindow(window) == FALSE, c.windowGoes);
        EXPECT_EQ(isClosePending(), 0);
        EXPECT_EQ(openQuestionCount(), 0);
        if (c.windowGoes) {
            EXPECT_EQ(w.viewer().settings().windowX, placed.left);
            EXPECT_EQ(w.viewer().settings().windowY, placed.top);
        } else {
            EXPECT_EQ(refusal, saveDialogFailedText());
            EXPECT_EQ(w.viewer().settings().windowX, 5) << "a close that was kept stored the place";
        }
    }
}

// A tool's job that ends, with 0, once the test lets it; bounded, so that a
// test that never does fails instead of hanging.
HANDLE heldJobRelease = CreateEventA(nullptr, FALSE, FALSE, nullptr);
HWND heldJobProgress = nullptr;
int heldJob(int) {
    WaitForSingleObject(heldJobRelease, 30000);
    endJobDialog(heldJobProgress, 0);
    return 0;
}

// A dialog is OK only when its OK was pressed (a job's progress: when its job
// ended well): one that went with its owner before an answer, or that the
// system would not show, is no OK, and its caller writes nothing.
TEST(CloseDuringQuestions, ADialogThatEndsWithoutItsAnswerIsNoOK) {
    ViewerWindow w("dialog_without_answer");
    struct Dialog {
        const char* what;
        std::function<int(HWND owner)> run;  // 0: OK
        std::function<void()> answered;      // also run once it is answered or gone: a job's end
    };
    const Dialog dialogs[] = {
        {"Acting Script",
         [](HWND owner) {
             ActingScriptChoice choice = {};
             return runActingScriptDialog(owner, &choice);
         },
         nullptr},
        {"Replace",
         [](HWND owner) {
             ReplaceTexts texts = {};
             return runReplaceDialog(owner, &texts);
         },
         nullptr},
        {"Rename",
         [](HWND owner) {
             char name[PATH_SIZE] = "picture";
             return runRenameDialog(owner, name);
         },
         nullptr},
        {"Zoom",
         [](HWND owner) {
             int zoom = 100;
             return runZoomDialog(owner, &zoom);
         },
         nullptr},
        {"a tool's progress",
         [](HWND owner) {
             ToolJob job;
             return runJobDialog(owner, IDD_COMPILE_PROGRESS, PLACE_CENTRE, &job, heldJob, &heldJobProgress);
         },
         [] { SetEvent(heldJobRelease); }},
    };
    enum Ending { ANSWERED_OK, OWNER_GONE, REFUSED };
    for (const Dialog& dialog : dialogs) {
        for (Ending ending : {ANSWERED_OK, OWNER_GONE, REFUSED}) {
            SCOPED_TRACE(std::string(dialog.what) + (ending == ANSWERED_OK ? ", OK" : ending == OWNER_GONE ? ", its owner gone" : ", refused"));
            HWND owner = CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                                         nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
            ASSERT_TRUE(owner);
            int result = -1;
            if (ending == REFUSED) {
                lmtest::NextDialogRefused refused;
                result = dialog.run(owner);
                EXPECT_EQ(lmtest::NextDialogRefused::refused(), 1);
            } else {
                auto answered = [&dialog] {
                    if (dialog.answered) dialog.answered();
                };
                DialogStep step = ending == ANSWERED_OK ? DialogStep{IDOK, "", [answered](HWND) { answered(); }}
                                                        : DialogStep{0, "", [owner, answered](HWND) {
                                                              DestroyWindow(owner);
                                                              answered();
                                                          }};
                DialogScript script({step});
                result = dialog.run(owner);
                EXPECT_TRUE(script.finish());
            }
            EXPECT_EQ(result == 0, ending == ANSWERED_OK) << result;
            EXPECT_EQ(openQuestionCount(), 0);
            if (IsWindow(owner)) DestroyWindow(owner);
        }
    }
}

}  // namespace
