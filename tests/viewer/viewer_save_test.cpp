// Saving the open picture: the alpha channel merged for the write and
// cleared again as the job's flags say, the background job with commands
// ignored meanwhile, a
// changed extension that writes beside the shown file and shows what was
// written, and the dialogs: another existing file is never overwritten
// silently, a name without an extension in a folder with a dot, the close
// question's No, and a failed save that keeps the picture open instead of
// closing it.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "core/file_system.h"
#include "resources/resource.h"
#include "shell/messages.h"
#include "tests/support/chooser_script.h"
#include "tests/support/dialog_script.h"
#include "tests/viewer/viewer_window.h"

namespace {

using lmtest::DialogScript;
using lmtest::DialogStep;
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
    EXPECT_EQ(w.viewer().saveAs(1), 2);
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

}  // namespace
