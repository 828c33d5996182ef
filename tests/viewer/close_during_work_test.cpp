// A close of the window asked while long work runs (the user's close box, or
// Close All in another copy): for each kind of long work the window stays
// while it runs and while its result is shown, and once the result has been
// answered the close goes on as any close, with its save question. Another
// job that ends meanwhile does not carry the close out first.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "core/modeless_dialog.h"
#include "resources/dev_tool_dialogs.h"
#include "resources/resource.h"
#include "shell/messages.h"
#include "shell/process_objects.h"
#include "tests/support/chooser_script.h"
#include "tests/support/dialog_script.h"
#include "tests/support/fixtures.h"
#include "tests/viewer/dialog_controls.h"
#include "tests/viewer/stand_in_camera.h"
#include "tests/viewer/tool_jobs.h"
#include "tests/viewer/viewer_window.h"
#include "tools/tool_windows.h"

namespace {

using lmtest::CAMERA_PORT;
using lmtest::DialogScript;
using lmtest::DialogStep;
using lmtest::StandInCamera;
using lmtest::ViewerWindow;
using lmtest::endToolJob;
using lmtest::startToolJob;

// The close box: the close waits in the queue for the first loop that runs,
// the work's own.
void closeBox() { PostMessageA(mainWindow, WM_CLOSE, 0, 0); }

void writeFile(const std::string& path, const std::string& bytes) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

std::string freshFolder(ViewerWindow& w, const char* name) {
    std::string folder = w.folder() + name + "\\";
    deleteFolder(folder.c_str(), 1);
    makeFolderPath(folder.c_str());
    return folder;
}

// A camera with one photo, which cannot arrive where it is sent.
const char PHOTO[] = "DCIM\\100CANON\\IMG_0001.JPG";
std::string cameraOf(ViewerWindow& w) { return w.folder() + "card\\"; }
std::string makeCamera(ViewerWindow& w) {
    std::string camera = freshFolder(w, "card");
    makeFolderPath((camera + "DCIM\\100CANON\\").c_str());
    CopyFileA(lmtest::fixturePath("red16x8.jpg").c_str(), (camera + PHOTO).c_str(), FALSE);
    lstrcpyA(w.viewer().settings().cameraLocation, CAMERA_PORT);
    return camera;
}
const char UNWRITABLE[] = "Z:\\proc\\lm_camera_photos";

// The selection of a tool window's list, as a click makes it.
void selectScript(HWND window, const char* name) {
    HWND list = GetDlgItem(window, IDC_SCRIPT_FILES);
    LRESULT index = SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name));
    SendMessageA(list, LB_SETSEL, TRUE, index);
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_SCRIPT_FILES, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

// What a result's box says: a message box's text, or the lines of the
// pack's error list.
std::string shownText(HWND box) {
    if (!GetDlgItem(box, IDC_PACK_ERRORS)) return lmtest::messageBoxText(box);
    std::string lines;
    for (const std::string& line : lmtest::listBoxItems(box, IDC_PACK_ERRORS)) lines += line + "\n";
    return lines;
}

struct Work {
    const char* what;
    const char* resultCaption;  // the caption of the box that tells the result
    int answer;                 // the button that answers it
    bool picture;               // a modified picture is open: the close asks about it
    std::function<std::string(ViewerWindow&)> result;                // what the box says
    std::function<std::vector<DialogStep>(ViewerWindow&)> earlier;  // the work's dialogs before its result
    std::function<void(ViewerWindow&)> run;  // runs the work; the window is asked to close meanwhile
    std::function<void()> atResult;          // while the result is shown
};

TEST(CloseDuringWork, TheWindowClosesOnlyOnceTheWorksResultHasBeenAnswered) {
    const Work works[] = {
        {"camera transfer from the menu", messageCaption(), IDOK, true,
         [](ViewerWindow& w) { return photosNotTransferredText({cameraOf(w) + PHOTO}); }, nullptr,
         [](ViewerWindow& w) {
             StandInCamera stand(makeCamera(w));
             lmtest::ChooserScript chooser(lmtest::chosen(UNWRITABLE));
             closeBox();
             w.viewer().onCommand(IDM_CAMERA_TRANSFER);
         },
         nullptr},
        // A tool's job that ends while the transfer's result is shown is no
        // reason to close.
        {"camera transfer on the camera's arrival, while a tool's job ends", messageCaption(), IDOK, true,
         [](ViewerWindow& w) { return photosNotTransferredText({cameraOf(w) + PHOTO}); }, nullptr,
         [](ViewerWindow& w) {
             StandInCamera stand(makeCamera(w));
             w.viewer().onCommand(IDM_CAMERA_AUTO_SYNC_ON);
             // The tool's job starts once the transfer is under way.
             lmtest::ChooserScript chooser(lmtest::chosen(UNWRITABLE, startToolJob));
             lmtest::announceVolume(cameraOf(w));
             closeBox();
             // The transfer, the ejection and whatever follows.
             lmtest::pumpMessages();
             EXPECT_EQ(StandInCamera::ejected(), std::vector<std::string>{CAMERA_PORT});
         },
         endToolJob},
        // A transfer that brings its photo, and Close All in another copy
        // while the camera is ejected: opening the photo asks about the
        // modified picture (Cancel keeps it), and only then does the close
        // that waited ask its own question.
        {"camera transfer on the camera's arrival that brings a photo", messageCaption(), IDCANCEL, true,
         [](ViewerWindow&) { return std::string(viewerMessage(2)); }, nullptr,
         [](ViewerWindow& w) {
             StandInCamera stand(makeCamera(w));
             w.viewer().onCommand(IDM_CAMERA_AUTO_SYNC_ON);
             const std::string photos = freshFolder(w, "photos");
             lmtest::ChooserScript chooser(lmtest::chosen(photos.substr(0, photos.size() - 1)));
             StandInCamera::whileEjected() = [] { SendMessageA(mainWindow, WM_CLOSE, 0, 0); };
             lmtest::announceVolume(cameraOf(w));
             lmtest::pumpMessages();
             EXPECT_EQ(StandInCamera::ejected(), std::vector<std::string>{CAMERA_PORT});
             EXPECT_EQ(lmtest::fileNamesIn(photos), std::vector<std::string>{"IMG_0001.jpg"});
         },
         nullptr},
        // Close All in another copy comes while the run asks about a damaged picture.
        {"batch run", messageCaption(), IDOK, false, [](ViewerWindow&) { return batchFailedPicturesText(1); },
         [](ViewerWindow& w) {
             const std::string source = w.folder() + "pics";
             return std::vector<DialogStep>{
                 {IDC_SKIN_OK, "",
                  [source](HWND dialog) {
                      lmtest::typeInto(dialog, IDC_BATCH_FOLDER, source.c_str());
                      lmtest::typeInto(dialog, IDC_BATCH_PATTERNS, "*.png");
                      lmtest::typeInto(dialog, IDC_BATCH_TARGET, "");
                      SendDlgItemMessageA(dialog, IDC_BATCH_AVAILABLE, LB_SETSEL, FALSE, -1);
                      SendDlgItemMessageA(dialog, IDC_BATCH_AVAILABLE, LB_SETSEL, TRUE, 6);  // rotate 180
                      lmtest::click(dialog, IDC_BATCH_ADD);
                  }},
                 {IDNO, "", [](HWND) { SendMessageA(mainWindow, WM_CLOSE, 0, 0); }},
             };
         },
         [](ViewerWindow& w) {
             const std::string source = freshFolder(w, "pics");
             // A damaged picture, which the run asks about.
             CopyFileA(lmtest::fixturePath("viewer/batch/pics/b.png").c_str(), (source + "b.png").c_str(), FALSE);
             EXPECT_EQ(w.viewer().batchProcess(), 0);
         },
         nullptr},
        {"script compile", "Script Compile Module", IDOK, true, [](ViewerWindow&) { return std::string("コンパイルに失敗しました。"); },
         [](ViewerWindow&) { return std::vector<DialogStep>{{IDOK, "", nullptr, "コンパイル エラー"}}; },
         [](ViewerWindow& w) {
             const std::string project = freshFolder(w, "scripts");
             writeFile(project + "bad.txt", "foo\r\n");
             ASSERT_EQ(openScriptCompileModule(), 0);
             HWND window = modelessDialogs[SLOT_SCRIPT_COMPILE].window();
             SetDlgItemTextA(window, IDC_SCRIPT_ROOT, project.c_str());
             selectScript(window, "bad.txt");
             closeBox();
             lmtest::press(window, IDC_SCRIPT_COMPILE);
         },
         nullptr},
        {"file pack", "HBX32 - Result", IDC_PACK_RESULT_CLOSE, true,
         [](ViewerWindow&) { return std::string("lst: ファイル名の書式 (行頭) が間違っています。[noise1.bin]\n"); }, nullptr,
         [](ViewerWindow& w) {
             const std::string project = freshFolder(w, "game");
             writeFile(project + "noise0.bin", "zero");
             writeFile(project + "noise1.bin", "one");
             writeFile(project + "bad.lst", "\"noise0.bin\",\r\nnoise1.bin\r\n");
             ASSERT_EQ(openFilePackModule(), 0);
             HWND window = modelessDialogs[SLOT_FILE_PACK].window();
             SetDlgItemTextA(window, IDC_PACK_LIST, (project + "bad.lst").c_str());
             SetDlgItemTextA(window, IDC_PACK_DAT, (project + "bad.dat").c_str());
             SetDlgItemTextA(window, IDC_PACK_EXPORT, project.c_str());
             closeBox();
             lmtest::press(window, IDC_PACK_PACK);
         },
         nullptr},
        // A font file named *.bmp is its own sheet: refused by the conversion.
        {"font convert", "ZEQ32", IDOK, true, [](ViewerWindow& w) { return sameFileRefusal((w.folder() + "font.bmp").c_str()); },
         nullptr,
         [](ViewerWindow& w) {
             ASSERT_EQ(openFontConvertModule(), 0);
             HWND window = modelessDialogs[SLOT_FONT_CONVERT].window();
             SetDlgItemTextA(window, IDC_FONT_FACE, "IPAGothic");
             SetDlgItemTextA(window, IDC_FONT_POINTS, "16");
             SetDlgItemTextA(window, IDC_FONT_OUTPUT, (w.folder() + "font.bmp").c_str());
             CheckDlgButton(window, IDC_FONT_EXPORT_BMP, BST_CHECKED);
             closeBox();
             lmtest::press(window, IDOK);
         },
         nullptr},
    };
    for (const Work& work : works) {
        SCOPED_TRACE(work.what);
        ViewerWindow w("close_during_work");
        HWND window = mainWindow;
        if (work.picture) {
            const std::string picture = lmtest::writePatternPicture(w.folder() + "pic.bmp", 12, 8);
            ASSERT_EQ(w.viewer().open(picture.c_str(), -1, -1, nullptr), 0);
            w.viewer().setModified(1);
        }
        std::vector<std::string> said;
        HWND resultBox = nullptr;
        bool windowAtResult = false, resultGoneAtQuestion = false;
        std::vector<DialogStep> steps = work.earlier ? work.earlier(w) : std::vector<DialogStep>();
        steps.push_back({work.answer, "",
                         [&](HWND box) {
                             said.push_back(shownText(box));
                             resultBox = box;
                             if (work.atResult) work.atResult();
                             // Whatever the box's own loop handles before the answer.
                             lmtest::pumpMessages();
                             windowAtResult = IsWindow(window) && IsWindow(box);
                         },
                         work.resultCaption});
        if (work.picture)
            steps.push_back({IDNO, "",
                             [&](HWND box) {
                                 said.push_back(lmtest::messageBoxText(box));
                                 resultGoneAtQuestion = !IsWindow(resultBox);
                             },
                             messageCaption()});
        const size_t count = steps.size();
        {
            DialogScript script(steps);
            work.run(w);
            // The close that waited, with its question.
            lmtest::pumpMessages();
            EXPECT_TRUE(script.finish()) << script.answered() << " of " << count << " dialogs answered";
        }
        std::vector<std::string> expected = {work.result(w)};
        if (work.picture) expected.push_back(viewerMessage(2));
        EXPECT_EQ(said, expected);
        EXPECT_TRUE(windowAtResult) << "the window went while the result was shown";
        if (work.picture) {
            EXPECT_TRUE(resultGoneAtQuestion) << "the close asked over the unanswered result";
        }
        EXPECT_FALSE(IsWindow(window)) << "the close that waited was not carried out";
        EXPECT_EQ(isClosePending(), 0);
        EXPECT_EQ(backgroundJobCount(), 0);
        lmtest::endAllToolJobs();
        // A tool window the closed window took with it (the font converter's)
        // must not be taken for open by the next case.
        for (int slot = 0; slot < MODELESS_SLOT_COUNT; ++slot) {
            HWND tool = modelessDialogs[slot].window();
            if (tool && !IsWindow(tool)) modelessDialogs[slot].clearWindow();
        }
    }
}

}  // namespace
