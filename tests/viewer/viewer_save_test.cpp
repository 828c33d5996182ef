// Saving the open picture: the alpha channel merged for the write and cleared
// again as the job's flags say, the background job with commands ignored
// meanwhile, a worker that leaves the engine's surface list alone and frames
// that leave the picture alone while it writes, a changed extension that
// writes beside the shown file and shows what was written, and the dialogs:
// another existing file is never overwritten silently, a name without an
// extension in a folder with a dot, a Save whose name is too long for its
// format's extension, the close question's No, and a failed save that keeps
// the picture open instead of closing it. A Save As at the close question that
// is refused or cannot be done (a name taken or too long, a chooser or dialog
// that cannot be shown) is said and keeps the picture and its edits, stopping
// the close, exit, open, New or batch; only Cancel lets the picture go. A save
// question whose box cannot be shown keeps them too, on those roads and on
// refresh, lossless rotation and delete.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "resources/resource.h"
#include "shell/messages.h"
#include "tests/support/chooser_script.h"
#include "tests/support/dialog_script.h"
#include "tests/support/path_aliases.h"
#include "tests/support/refused_dialog.h"
#include "tests/viewer/dialog_controls.h"
#include "tests/viewer/viewer_window.h"

namespace {

using lmtest::DialogScript;
using lmtest::DialogStep;
using lmtest::NextDialogRefused;
using lmtest::ViewerWindow;

void waitForJob(ViewerWindow& w) {
    DWORD start = GetTickCount();
    while (w.viewer().isBusy() && GetTickCount() - start < 60000) {
        w.viewer().tick(SURFACE_VIEW);
        lmtest::pumpMessages();
        Sleep(2);
    }
}

// Every pixel, alpha included, of two pictures of the same size.
void expectSamePixels(SurfaceEngine& a, SurfaceEngine& b) {
    int aw = 0, ah = 0, bw = 0, bh = 0;
    ASSERT_EQ(a.getSize(1, &aw, &ah), 0);
    ASSERT_EQ(b.getSize(1, &bw, &bh), 0);
    ASSERT_EQ(aw, bw);
    ASSERT_EQ(ah, bh);
    int differing = 0;
    for (int y = 0; y < ah; ++y)
        for (int x = 0; x < aw; ++x) differing += a.getPixel(1, x, y) != b.getPixel(1, x, y);
    EXPECT_EQ(differing, 0);
}

TEST(Save, AlphaIsMergedForTheWriteAndClearedAgain) {
    ViewerWindow w("save_alpha");
    std::string path = w.copyFixture("viewer/alpha.png", "alpha.png");
    std::vector<unsigned char> before = lmtest::fileBytes(path);
    ASSERT_EQ(w.viewer().open(path.c_str(), -1, -1, nullptr), 0);
    ASSERT_EQ(w.state().imageHasAlpha, 1);
    w.viewer().setModified(1);
    ASSERT_TRUE(menuBar->isEnabled(IDM_FILE_SAVE));
    ASSERT_EQ(w.viewer().save(nullptr, 0), 0);
    // Commands wait while the job runs.
    w.viewer().onCommand(IDM_FILE_CLOSE);
    EXPECT_TRUE(w.state().flags & VS_OPEN);
    waitForJob(w);
    EXPECT_FALSE(w.viewer().isBusy());
    EXPECT_FALSE(w.state().flags & VS_MODIFIED);
    EXPECT_EQ(w.engine().getPixel(SURFACE_IMAGE, 40, 10) >> 24, 0u) << "the picture's alpha bytes stay clear";
    // The file was written anew (our PNG writer's bytes are not ImageMagick's)
    // and holds the picture that was there before, alpha ramp included.
    std::vector<unsigned char> after = lmtest::fileBytes(path);
    EXPECT_NE(after, before) << "nothing was written";
    SurfaceEngine written(0, 0, 32);
    ASSERT_EQ(written.loadSurface(1, path.c_str(), nullptr, 0, 0, 0, nullptr), 0);
    SurfaceEngine original(0, 0, 32);
    ASSERT_EQ(original.loadSurface(1, nullptr, before.data(), 0, static_cast<int>(before.size()), 0, nullptr), 0);
    expectSamePixels(written, original);
    // ImageMagick reads it back in the Linux-side check of the saved files.
    CreateDirectoryA(lmtest::scratchPath("viewer_saved").c_str(), nullptr);
    CopyFileA(path.c_str(), lmtest::scratchPath("viewer_saved/alpha.png").c_str(), FALSE);
}

TEST(Save, TheJobMergesTheAlphaChannelByTheFlagsItStartedWith) {
    // The menu says the opposite of the flags each time: the job follows the
    // flags it was started with and never asks the menu from its thread.
    struct Case {
        int flags;
        int alphaWritten;
    } cases[] = {{SAVE_WITH_ALPHA, 1}, {0, 0}};
    for (const Case& c : cases) {
        ViewerWindow w("save_flags");
        std::string path = w.copyFixture("viewer/alpha.png", "flags.png");
        ASSERT_EQ(w.viewer().open(path.c_str(), -1, -1, nullptr), 0);
        ASSERT_EQ(w.state().imageHasAlpha, 1);
        lstrcpynA(w.state().savePath, (w.folder() + "flags.bmp").c_str(), PATH_SIZE);
        w.state().saveChoice = SaveChoice{FORMAT_BMP, 6, 32, 0, 100};  // 8:8:8:8 ARGB
        menuBar->enable(IDM_CHANNEL_ALPHA, c.alphaWritten ? 0 : 1);
        ASSERT_EQ(w.viewer().runSaveJob(c.flags), 0);
        SurfaceEngine written(0, 0, 32), original(0, 0, 32);
        ASSERT_EQ(written.loadSurface(1, w.state().savePath, nullptr, 0, 0, 0, nullptr), 0);
        ASSERT_EQ(original.loadSurface(1, path.c_str(), nullptr, 0, 0, 0, nullptr), 0);
        // alpha.png's alpha falls across the picture; written without it, it is gone.
        for (int x : {10, 40}) {
            std::uint32_t alpha = original.getPixel(1, x, 20) >> 24;
            ASSERT_GT(alpha, 0u);
            ASSERT_LT(alpha, 255u);
            EXPECT_EQ((written.getPixel(1, x, 20) >> 24) == alpha, c.alphaWritten == 1) << c.flags << " " << x;
        }
        EXPECT_EQ(w.engine().getPixel(SURFACE_IMAGE, 10, 20) >> 24, 0u) << "the picture's alpha bytes stay clear";
    }
}

// The save's worker is handed the picture's pixels and its options before
// it starts: it makes no call on the engine's surface list, which the frames
// go on changing meanwhile (the composed view, the progress box's texts).
TEST(Save, TheWorkerLeavesTheEnginesSurfaceListAlone) {
    struct Case {
        const char* fixture;
        const char* name;
    } cases[] = {
        {"viewer/alpha.png", "list.png"},  // the alpha channel merged for the write
        {"viewer/gray.jpg", "list.jpg"},   // the shown file's Exif data carried
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerWindow w("save_list");
        std::string path = w.copyFixture(c.fixture, c.name);
        ASSERT_EQ(w.viewer().open(path.c_str(), -1, -1, nullptr), 0);
        w.viewer().setModified(1);
        ASSERT_EQ(w.viewer().save(nullptr, 0), 0);
        ASSERT_TRUE(w.viewer().isBusy());
        waitForJob(w);
        ASSERT_FALSE(w.viewer().isBusy());
        EXPECT_FALSE(w.state().flags & VS_MODIFIED) << "not saved";
        EXPECT_EQ(w.engine().foreignListCalls(), 0u) << "calls on the surface list from the worker";
    }
}

HANDLE saveGate = nullptr;
void holdSave() { WaitForSingleObject(saveGate, 30000); }

// While the worker writes, the frames go on, laying the alpha channel over
// the view too, as surfaces come and go in the list (a composed view of
// another size, the progress box's texts): they never write the picture the
// worker reads, and the file holds the picture.
TEST(Save, FramesWhileTheWorkerWritesLeaveThePictureAlone) {
    ViewerWindow w("save_frames");
    std::string path = w.copyFixture("viewer/alpha.png", "frames.png");
    std::vector<unsigned char> before = lmtest::fileBytes(path);
    ASSERT_EQ(w.viewer().open(path.c_str(), -1, -1, nullptr), 0);
    w.viewer().setModified(1);
    w.state().effectOp = OP_ALPHA_BLEND;
    ASSERT_TRUE(w.viewer().isAlphaCompositeView());
    saveGate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    saveWorkerHold = holdSave;
    ASSERT_EQ(w.viewer().save(nullptr, 0), 0);
    SurfaceEngine& e = w.engine();
    const unsigned long long generation = e.generation(SURFACE_IMAGE);
    const lmtest::Pixels picture = lmtest::surfacePixels(e, SURFACE_IMAGE);
    for (int i = 0; i < 3; ++i) {
        e.deleteSurface(SURFACE_COMPOSED);
        e.createSurface(SURFACE_COMPOSED, 10 + i, 10, 1);
        w.viewer().tick(SURFACE_VIEW);
    }
    EXPECT_EQ(e.generation(SURFACE_IMAGE), generation) << "a frame wrote the picture";
    EXPECT_EQ(lmtest::surfacePixels(e, SURFACE_IMAGE), picture);
    SetEvent(saveGate);
    waitForJob(w);
    saveWorkerHold = nullptr;
    CloseHandle(saveGate);
    ASSERT_FALSE(w.viewer().isBusy());
    EXPECT_FALSE(w.state().flags & VS_MODIFIED) << "not saved";
    SurfaceEngine written(0, 0, 32), original(0, 0, 32);
    ASSERT_EQ(written.loadSurface(1, path.c_str(), nullptr, 0, 0, 0, nullptr), 0);
    ASSERT_EQ(original.loadSurface(1, nullptr, before.data(), 0, static_cast<int>(before.size()), 0, nullptr), 0);
    expectSamePixels(written, original);
}

// Once a save has ended, the frames lay the alpha channel over the view
// again: the view composed after the save is the one composed before it,
// for a save on the job and one done at once (the close question's).
TEST(Save, TheViewOverTheAlphaChannelIsComposedAsBeforeOnceTheSaveHasEnded) {
    const struct Case {
        const char* what;
        int synchronous;
    } cases[] = {{"on the job", 0}, {"at once", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ViewerWindow w("save_alpha_view");
        std::string path = w.copyFixture("viewer/alpha.png", "view.png");
        ASSERT_EQ(w.viewer().open(path.c_str(), -1, -1, nullptr), 0);
        w.state().effectOp = OP_ALPHA_BLEND;
        ASSERT_TRUE(w.viewer().isAlphaCompositeView());
        w.viewer().tick(SURFACE_VIEW);
        const lmtest::Pixels before = lmtest::surfacePixels(w.engine(), SURFACE_VIEW);
        ASSERT_FALSE(before.empty());
        w.viewer().setModified(1);
        ASSERT_EQ(w.viewer().save(nullptr, c.synchronous), 0);
        waitForJob(w);
        ASSERT_FALSE(w.state().flags & VS_MODIFIED) << "not saved";
        // The written file was opened again in place, without the effect.
        w.state().effectOp = OP_ALPHA_BLEND;
        w.viewer().tick(SURFACE_VIEW);
        EXPECT_TRUE(lmtest::surfacePixels(w.engine(), SURFACE_VIEW) == before) << "the view changed with the save";
    }
}

TEST(Save, ChangedExtensionWritesBesideAndShowsTheWrittenFile) {
    ViewerWindow w("save_jpeg");
    std::string shown = w.copyFixture("viewer/gray.jpg", "photo.jpeg");
    std::string written = w.folder() + "photo.jpg";
    DeleteFileA(written.c_str());
    std::vector<unsigned char> original = lmtest::fileBytes(shown);
    ASSERT_EQ(w.viewer().open(shown.c_str(), -1, -1, nullptr), 0);
    w.viewer().setModified(1);
    EXPECT_EQ(w.viewer().save(nullptr, 1), 0);
    EXPECT_FALSE(lmtest::fileBytes(written).empty());
    EXPECT_EQ(lmtest::fileBytes(shown), original);
    EXPECT_EQ(std::string(w.state().path), written);
    EXPECT_FALSE(w.state().flags & VS_MODIFIED);
}

// JAB pictures open but are never offered for saving: Save (Ctrl+S) of an
// edited one says that its format cannot be saved, as for any such picture,
// and leaves the file and the edits as they were.
TEST(SaveDialogs, SaveOfAnEditedJabSaysItsFormatCannotBeSaved) {
    if (lmtest::onEmulatedProcessor()) GTEST_SKIP() << "message boxes are answered by a timer that is unreliable when emulated";
    ViewerWindow w("save_jab");
    std::string shown = w.copyFixture("codecs/jab/card.jab", "card.jab");
    std::vector<unsigned char> kept = lmtest::fileBytes(shown);
    ASSERT_FALSE(kept.empty());
    ASSERT_EQ(w.viewer().open(shown.c_str(), -1, -1, nullptr), 0);
    w.viewer().setModified(1);
    std::string text;
    {
        DialogScript script({{IDOK, "", [&](HWND box) { text = lmtest::messageBoxText(box); }}});
        w.viewer().onCommand(IDM_FILE_SAVE);
        waitForJob(w);
        EXPECT_TRUE(script.finish());
    }
    EXPECT_EQ(text, viewerMessage(4));
    EXPECT_EQ(lmtest::fileBytes(shown), kept);
    EXPECT_TRUE(w.state().flags & VS_OPEN);
    EXPECT_TRUE(w.state().flags & VS_MODIFIED);
}

TEST(SaveDialogs, SaveAsksBeforeReplacingAnotherExistingFile) {
    ViewerWindow w("save_other");
    std::string shown = w.copyFixture("viewer/gray.jpg", "photo.jpeg");
    std::string other = w.copyFixture("quad.png", "photo.jpg");
    std::vector<unsigned char> kept = lmtest::fileBytes(other);
    ASSERT_EQ(w.viewer().open(shown.c_str(), -1, -1, nullptr), 0);
    w.viewer().setModified(1);
    {
        lmtest::ChooserScript chooser(lmtest::cancelled());
        EXPECT_NE(w.viewer().save(nullptr, 1), 0);
        ASSERT_EQ(chooser.answered(), 1u) << "no chooser asked";
        // Save As, starting at the shown file's name and folder.
        EXPECT_EQ(chooser.first().save, 1);
        EXPECT_EQ(chooser.first().title, viewerMessage(1));
        EXPECT_EQ(chooser.first().start, w.folder() + "photo");
        EXPECT_EQ(chooser.first().initialFolder, w.folder());
        EXPECT_EQ(chooser.first().defaultExtension, "bmp");
    }
    EXPECT_EQ(lmtest::fileBytes(other), kept);
    EXPECT_TRUE(w.state().flags & VS_MODIFIED);
}

TEST(SaveDialogs, SaveAsRefusesAFinalNameThatIsAnotherFile) {
    if (lmtest::onEmulatedProcessor()) GTEST_SKIP() << "message boxes are answered by a timer that is unreliable when emulated";
    ViewerWindow w("save_as_final");
    std::string shown = lmtest::writePatternPicture(w.folder() + "pic.bmp", 30, 20);
    std::string existing = w.copyFixture("quad.png", "out.bmp");
    std::vector<unsigned char> kept = lmtest::fileBytes(existing);
    ASSERT_EQ(w.viewer().open(shown.c_str(), -1, -1, nullptr), 0);
    // "out.xyz": no writable format has it, so BMP is offered and the name becomes out.bmp.
    lmtest::ChooserScript chooser(lmtest::chosen(w.folder() + "out.xyz"));
    DialogScript script({{IDOK, "", nullptr}, {IDOK, "", nullptr}});
    EXPECT_EQ(w.viewer().saveAs(1), 1) << "refused, not cancelled";
    EXPECT_TRUE(chooser.finish());
    EXPECT_EQ(script.answered(), 2u);
    EXPECT_EQ(lmtest::fileBytes(existing), kept);
}

// A picture opens by its content, also from a file without an extension. In
// a folder with a dot, Save As starts at its name in that folder and Save
// writes beside it there: the folder's dot starts no extension.
TEST(SaveDialogs, ANameWithoutExtensionInAFolderWithADotStaysInItsFolder) {
    if (lmtest::onEmulatedProcessor()) GTEST_SKIP() << "dialogs are answered by a timer that is unreliable when emulated";
    ViewerWindow w("save_dotted_folder");
    const std::string folder = w.folder() + "photos.2024\\";
    deleteFolder(folder.c_str(), 1);
    makeFolderPath(folder.c_str());
    for (const char* beside : {"photos.png", "photos.bmp"}) DeleteFileA((w.folder() + beside).c_str());
    const std::string shown = lmtest::copyFixtureTo("quad.png", folder + "IMG0001");
    ASSERT_EQ(w.viewer().open(shown.c_str(), -1, -1, nullptr), 0);
    w.viewer().setModified(1);
    {
        lmtest::ChooserScript chooser(lmtest::chosen(folder + "copy"));
        DialogScript script({{IDOK, "", nullptr}});  // the image format dialog, at BMP
        EXPECT_EQ(w.viewer().saveAs(1), 0);
        ASSERT_TRUE(chooser.finish());
        EXPECT_EQ(chooser.first().start, folder + "IMG0001");
        EXPECT_EQ(chooser.first().initialFolder, folder);
        EXPECT_EQ(script.answered(), 1u);
    }
    EXPECT_FALSE(lmtest::fileBytes(folder + "copy.bmp").empty());
    EXPECT_EQ(w.viewer().save(nullptr, 1), 0);
    EXPECT_FALSE(lmtest::fileBytes(folder + "IMG0001.png").empty());
    EXPECT_EQ(std::string(w.state().path), folder + "IMG0001.png");
    for (const char* beside : {"photos.png", "photos.bmp"})
        EXPECT_EQ(GetFileAttributesA((w.folder() + beside).c_str()), INVALID_FILE_ATTRIBUTES) << beside;
}

TEST(SaveDialogs, CloseQuestionNoDiscardsTheEdits) {
    if (lmtest::onEmulatedProcessor()) GTEST_SKIP() << "message boxes are answered by a timer that is unreliable when emulated";
    ViewerWindow w("close_no");
    std::string shown = lmtest::writePatternPicture(w.folder() + "pic.bmp", 30, 20);
    std::vector<unsigned char> kept = lmtest::fileBytes(shown);
    ASSERT_EQ(w.viewer().open(shown.c_str(), -1, -1, nullptr), 0);
    w.viewer().setModified(1);
    DialogScript script({{IDNO, "", nullptr}});
    EXPECT_EQ(w.viewer().closeImage(1), 0);
    EXPECT_EQ(script.answered(), 1u);
    EXPECT_FALSE(w.state().flags & VS_OPEN);
    EXPECT_EQ(lmtest::fileBytes(shown), kept);
}

TEST(SaveDialogs, AFailedSaveOnClosingKeepsThePictureAndItsEdits) {
    if (lmtest::onEmulatedProcessor()) GTEST_SKIP() << "message boxes are answered by a timer that is unreliable when emulated";
    ViewerWindow w("close_fail");
    std::string shown = lmtest::writePatternPicture(w.folder() + "pic.bmp", 30, 20);
    std::string target = w.folder() + "out.bmp";
    RemoveDirectoryA(target.c_str());
    ASSERT_EQ(w.viewer().open(shown.c_str(), -1, -1, nullptr), 0);
    w.viewer().setModified(1);
    // Yes, a new name, then a folder of that name made before OK in the
    // format dialog, so that the write fails; OK to the failure message.
    lmtest::ChooserScript chooser(lmtest::chosen(target));
    DialogScript script({{IDYES, "", nullptr},
                         {IDOK, "", [&](HWND) { CreateDirectoryA(target.c_str(), nullptr); }},
                         {IDOK, "", nullptr}});
    EXPECT_EQ(w.viewer().closeImage(1), 1);
    EXPECT_TRUE(chooser.finish());
    EXPECT_EQ(script.answered(), 3u);
    EXPECT_TRUE(w.state().flags & VS_OPEN);
    EXPECT_TRUE(w.state().flags & VS_MODIFIED);
    EXPECT_NE(w.engine().findSurface(SURFACE_IMAGE), nullptr);
}

// An edited picture: one pixel changed in the picture, marked modified.
const std::uint32_t EDITED_PIXEL = 0x123456;
void editPicture(ViewerWindow& w) {
    w.engine().findSurface(SURFACE_IMAGE)->pixels[0] = EDITED_PIXEL;
    w.viewer().setModified(1);
}
void expectEditsKept(ViewerWindow& w, const std::string& path) {
    EXPECT_TRUE(w.state().flags & VS_OPEN);
    EXPECT_TRUE(w.state().flags & VS_MODIFIED);
    EXPECT_EQ(std::string(w.state().path), path);
    const Surface* picture = w.engine().findSurface(SURFACE_IMAGE);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->pixels[0] & 0xFFFFFF, EDITED_PIXEL);
}

// Yes to the close question, then a Save As the program will not do: the
// picture stays with its edits, the close stops, and a message says why.
// Cancel in either of Save As's dialogs still lets the picture go unsaved.
TEST(SaveDialogs, ARefusedSaveAsAtTheCloseQuestionKeepsTheEditsAndSaysWhy) {
    if (lmtest::onEmulatedProcessor()) GTEST_SKIP() << "message boxes are answered by a timer that is unreliable when emulated";
    // 258 bytes with a one-letter extension: ".bmp" in its place makes 260.
    // From a short folder of the test's own: the window's grows with the checkout's depth.
    const std::string nameFolder = lmtest::twoDriveFolder("close refused long name");
    ASSERT_FALSE(nameFolder.empty());
    const auto longName = [&](const std::string&) {
        return nameFolder + std::string(256 - nameFolder.size(), 'n') + ".x";
    };
    const auto failure = [](const std::string&) { return saveDialogFailedText(); };
    const auto nameTaken = [](const std::string&) { return std::string(viewerMessage(6)); };
    struct Case {
        const char* what;
        const char* shown;  // the picture's file: a pattern BMP, or the gray JPEG
        std::function<lmtest::ChooserAnswer(const std::string& folder)> chooser;
        int formatDialogRefused;
        int formatCommand;   // the answer to the image format dialog; 0 when it does not come up
        const char* format;  // chosen in it first, when set
        std::function<std::string(const std::string& folder)> message;  // none when the picture closes
    };
    const Case cases[] = {
        {"a name the format's extension turns into another file's", "pic.bmp",
         [](const std::string& f) { return lmtest::chosen(f + "out.xyz"); }, 0, IDOK, nullptr, nameTaken},
        {"the extension of the format chosen names the picture's own file", "photo.jpg",
         [](const std::string& f) { return lmtest::chosen(f + "photo.bmp"); }, 0, IDOK, "JPEG (*.jpg)", nameTaken},
        {"a name too long once its extension changes", "pic.bmp",
         [&](const std::string& f) { return lmtest::chosen(longName(f)); }, 0, IDOK, nullptr,
         [&](const std::string& f) { return saveNameTooLongText(longName(f).c_str()); }},
        {"the chooser fails", "pic.bmp", [](const std::string&) { return lmtest::ChooserAnswer{"", 1, nullptr}; }, 0,
         0, nullptr, failure},
        {"the image format dialog cannot be shown", "pic.bmp",
         [](const std::string& f) { return lmtest::chosen(f + "new.bmp"); }, 1, 0, nullptr, failure},
        {"the chooser cancelled", "pic.bmp", [](const std::string&) { return lmtest::cancelled(); }, 0, 0, nullptr,
         nullptr},
        {"the image format dialog cancelled", "pic.bmp",
         [](const std::string& f) { return lmtest::chosen(f + "new.bmp"); }, 0, IDCANCEL, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ViewerWindow w("close_refused");
        const std::string folder = w.folder();
        for (const char* file : {"new.bmp", "photo.bmp"}) DeleteFileA((folder + file).c_str());
        std::string shown = std::string(c.shown) == "photo.jpg"
                                ? w.copyFixture("viewer/gray.jpg", "photo.jpg")
                                : lmtest::writePatternPicture(folder + c.shown, 30, 20);
        std::string other = w.copyFixture("quad.png", "out.bmp");
        const std::vector<unsigned char> shownBytes = lmtest::fileBytes(shown), otherBytes = lmtest::fileBytes(other);
        ASSERT_EQ(w.viewer().open(shown.c_str(), -1, -1, nullptr), 0);
        editPicture(w);

        std::string said;
        std::vector<DialogStep> steps = {{IDYES, "", nullptr}};
        if (c.formatCommand)
            steps.push_back({c.formatCommand, "", [&](HWND dialog) {
                                 if (c.format) lmtest::chooseItem(dialog, IDC_IMAGE_FORMAT_FORMAT, c.format);
                             }});
        if (c.message) steps.push_back({IDOK, "", [&](HWND box) { said = lmtest::messageBoxText(box); }});
        std::unique_ptr<NextDialogRefused> refusing;
        lmtest::ChooserAnswer answer = c.chooser(folder);
        if (c.formatDialogRefused) answer.meanwhile = [&] { refusing.reset(new NextDialogRefused()); };
        lmtest::ChooserScript chooser(answer);
        DialogScript script(steps);
        int result = w.viewer().closeImage(1);
        EXPECT_TRUE(chooser.finish());
        EXPECT_TRUE(script.finish()) << script.answered() << " of " << steps.size() << " dialogs answered";
        if (c.formatDialogRefused) {
            EXPECT_EQ(NextDialogRefused::refused(), 1) << "the dialog was not kept from coming up";
        }
        refusing.reset();
        if (c.message) {
            EXPECT_EQ(result, 1) << "the close went on";
            expectEditsKept(w, shown);
            EXPECT_EQ(said, c.message(folder));
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_FALSE(w.state().flags & VS_OPEN);
        }
        EXPECT_EQ(lmtest::fileBytes(shown), shownBytes);
        EXPECT_EQ(lmtest::fileBytes(other), otherBytes);
        EXPECT_TRUE(fileMissing((folder + "new.bmp").c_str())) << "a file was written";
    }
}

// Save (Ctrl+S) of a picture whose name, its format's extension put in
// place of its own, would be too long for a path: said with the name, and
// nothing is written; the picture keeps its edits.
TEST(SaveDialogs, SaveOfANameTooLongForItsFormatsExtensionSaysSoAndWritesNothing) {
    if (lmtest::onEmulatedProcessor()) GTEST_SKIP() << "message boxes are answered by a timer that is unreliable when emulated";
    ViewerWindow w("save_name_too_long");
    // On drive C: the path's length does not hang on where the checkout is.
    // 258 bytes with a one-letter extension: ".bmp" in its place makes 260.
    // No part of it is longer than a Unix name may be.
    const std::string root = lmtest::twoDriveFolder("save name too long");
    ASSERT_FALSE(root.empty());
    const std::string folder = root + std::string(100, 'd') + "\\";
    ASSERT_EQ(makeFolderPath(folder.c_str()), 0);
    const std::string shown = folder + std::string(256 - folder.size(), 'n') + ".x";
    ASSERT_EQ(shown.size(), 258u);
    // The picture is made under a short name: a write beside the long one
    // would not fit its own temporary file.
    const std::string made = lmtest::writePatternPicture(folder + "pic.bmp", 30, 20);
    ASSERT_TRUE(MoveFileA(made.c_str(), shown.c_str()));
    const std::vector<unsigned char> kept = lmtest::fileBytes(shown);
    ASSERT_FALSE(kept.empty());
    ASSERT_EQ(w.viewer().open(shown.c_str(), -1, -1, nullptr), 0);
    ASSERT_EQ(w.engine().getPictureInfo(SURFACE_IMAGE)->formatId, FORMAT_BMP);
    editPicture(w);
    {
        lmtest::AnsweredMessage message;
        EXPECT_EQ(w.viewer().save(nullptr, 1), 1);
        EXPECT_EQ(message.said(), saveNameTooLongText(shown.c_str()));
    }
    EXPECT_EQ(lmtest::fileBytes(shown), kept);
    int files = 0;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &found);
    for (BOOL more = find != INVALID_HANDLE_VALUE; more; more = FindNextFileA(find, &found))
        files += !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    if (find != INVALID_HANDLE_VALUE) FindClose(find);
    EXPECT_EQ(files, 1) << "a file was written beside the picture";
    expectEditsKept(w, shown);
    w.state().flags &= ~VS_MODIFIED;
    w.viewer().closeImage(1);
    deleteFolder(root.c_str(), 1);
}

// The same refusal on every road that closes the picture first: each stops
// where it is and the picture stays as edited.
TEST(SaveDialogs, ARefusedSaveAtTheCloseQuestionStopsExitOpenNewAndBatch) {
    if (lmtest::onEmulatedProcessor()) GTEST_SKIP() << "message boxes are answered by a timer that is unreliable when emulated";
    struct Road {
        const char* what;
        std::function<void(ViewerWindow&, const std::string& other)> take;
    } roads[] = {
        {"close", [](ViewerWindow& w, const std::string&) { EXPECT_EQ(w.viewer().closeImage(1), 1); }},
        {"exit", [](ViewerWindow&, const std::string&) {
             HWND window = mainWindow;
             SendMessageA(window, WM_CLOSE, 0, 0);
             lmtest::pumpMessages();
             EXPECT_TRUE(IsWindow(window)) << "the program's window went";
         }},
        {"open", [](ViewerWindow& w, const std::string& other) {
             EXPECT_EQ(w.viewer().open(other.c_str(), -1, -1, nullptr), 2);
         }},
        {"New", [](ViewerWindow& w, const std::string&) { EXPECT_EQ(w.viewer().newImage(nullptr), 2); }},
        {"batch", [](ViewerWindow& w, const std::string&) { EXPECT_EQ(w.viewer().batchProcess(), 1); }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.what);
        ViewerWindow w("close_refused_roads");
        std::string shown = lmtest::writePatternPicture(w.folder() + "pic.bmp", 30, 20);
        std::string other = lmtest::writePatternPicture(w.folder() + "other.bmp", 12, 8);
        ASSERT_EQ(w.viewer().open(shown.c_str(), -1, -1, nullptr), 0);
        editPicture(w);
        std::string said;
        lmtest::ChooserScript chooser(lmtest::ChooserAnswer{"", 1, nullptr});
        DialogScript script({{IDYES, "", nullptr}, {IDOK, "", [&](HWND box) { said = lmtest::messageBoxText(box); }}});
        road.take(w, other);
        EXPECT_TRUE(chooser.finish());
        EXPECT_TRUE(script.finish()) << script.answered() << " dialogs answered";
        EXPECT_EQ(said, saveDialogFailedText());
        expectEditsKept(w, shown);
    }
}

// The shell's recycle bin as a delete for good: its own question is the shell's.
int deleteWithoutShell(const char* path, int) { return deleteFile(path, 0); }

// A save question whose box cannot be shown is no answer, not No: every
// command that asks it keeps the picture and its edits and stops, and no
// file is turned or replaced. (Delete has deleted the file it was asked to
// before the next picture's opening asks.)
TEST(SaveDialogs, ASaveQuestionThatCannotBeShownKeepsTheEditsOnEveryRoadThatAsksIt) {
    const char* const PHOTO = "viewer/geometry/s444_48x32.jpg";
    struct Road {
        const char* what;
        const char* shown;  // a pattern BMP, or PHOTO as a JPEG
        std::function<void(ViewerWindow&, const std::string& other)> take;
        bool shownDeleted;
    } roads[] = {
        {"close", "pic.bmp", [](ViewerWindow& w, const std::string&) { EXPECT_EQ(w.viewer().closeImage(1), 1); },
         false},
        {"open another picture", "pic.bmp",
         [](ViewerWindow& w, const std::string& other) {
             EXPECT_EQ(w.viewer().open(other.c_str(), -1, -1, nullptr), 2);
         },
         false},
        {"refresh", "pic.bmp", [](ViewerWindow& w, const std::string&) { w.viewer().refresh(); }, false},
        {"New", "pic.bmp", [](ViewerWindow& w, const std::string&) { EXPECT_EQ(w.viewer().newImage(nullptr), 2); },
         false},
        {"exit", "pic.bmp",
         [](ViewerWindow&, const std::string&) {
             HWND window = mainWindow;
             SendMessageA(window, WM_CLOSE, 0, 0);
             lmtest::pumpMessages();
             EXPECT_TRUE(IsWindow(window)) << "the program's window went";
         },
         false},
        {"batch", "pic.bmp", [](ViewerWindow& w, const std::string&) { EXPECT_EQ(w.viewer().batchProcess(), 1); },
         false},
        {"lossless rotation", "photo.jpg",
         [](ViewerWindow& w, const std::string&) {
             TransformParams left = {0};
             EXPECT_EQ(w.viewer().losslessRotate(&left), 2);
         },
         false},
        {"delete, then the next picture", "pic.bmp",
         [](ViewerWindow& w, const std::string&) {
             w.viewer().setFileShellCalls(FileShellCalls{deleteWithoutShell, nullptr});
             w.viewer().setNavigationLoop(1);
             EXPECT_EQ(w.viewer().deleteCurrentFile(1), 0);
         },
         true},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.what);
        ViewerWindow w("unshown_question");
        const std::string folder = w.folder();
        for (const char* file : {"pic.bmp", "photo.jpg"}) DeleteFileA((folder + file).c_str());
        std::string shown = std::string(road.shown) == "photo.jpg"
                                ? w.copyFixture(PHOTO, "photo.jpg")
                                : lmtest::writePatternPicture(folder + road.shown, 30, 20);
        std::string other = lmtest::writePatternPicture(folder + "other.bmp", 12, 8);
        const std::vector<unsigned char> shownBytes = lmtest::fileBytes(shown), otherBytes = lmtest::fileBytes(other);
        ASSERT_EQ(w.viewer().open(shown.c_str(), -1, -1, nullptr), 0);
        editPicture(w);
        {
            NextDialogRefused refusing;
            road.take(w, other);
            EXPECT_EQ(NextDialogRefused::refused(), 1) << "no question was kept from coming up";
        }
        expectEditsKept(w, shown);
        if (road.shownDeleted) {
            EXPECT_TRUE(fileMissing(shown.c_str()));
        } else {
            EXPECT_EQ(lmtest::fileBytes(shown), shownBytes);
        }
        EXPECT_EQ(lmtest::fileBytes(other), otherBytes);
    }
}

}  // namespace
