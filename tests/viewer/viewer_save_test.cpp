// Saving the open picture: the alpha channel merged for the write and
// cleared again, the background job with commands ignored meanwhile, a
// changed extension that writes beside the shown file and shows what was
// written, and the dialogs: another existing file is never overwritten
// silently, the close question's No, and a failed save that keeps the
// picture open instead of closing it.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "core/file_system.h"
#include "resources/resource.h"
#include "tests/support/dialog_script.h"
#include "tests/viewer/viewer_window.h"

namespace {

using lmtest::DialogScript;
using lmtest::DialogStep;
using lmtest::ViewerWindow;

std::vector<unsigned char> bytesOf(const std::string& path) {
    std::vector<unsigned char> bytes;
    readWholeFile(path.c_str(), bytes);
    return bytes;
}

std::string copyFixture(ViewerWindow& w, const char* fixture, const char* name) {
    std::string path = w.folder() + name;
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    CopyFileA(lmtest::fixturePath(fixture).c_str(), path.c_str(), FALSE);
    return path;
}

void waitForJob(ViewerWindow& w) {
    DWORD start = GetTickCount();
    while (w.viewer().isBusy() && GetTickCount() - start < 60000) {
        w.viewer().tick(SURFACE_VIEW);
        lmtest::pumpMessages();
        Sleep(2);
    }
}

TEST(Save, AlphaIsMergedForTheWriteAndClearedAgain) {
    ViewerWindow w("save_alpha");
    std::string path = copyFixture(w, "viewer/alpha.png", "alpha.png");
    std::vector<unsigned char> before = bytesOf(path);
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
    // What was written carries the alpha ramp; ImageMagick reads it back in the
    // Linux-side check of the saved files.
    SurfaceEngine fresh(0, 0, 32);
    ASSERT_EQ(fresh.loadSurface(1, path.c_str(), nullptr, 0, 0, 0, nullptr), 0);
    SurfaceEngine original(0, 0, 32);
    ASSERT_EQ(original.loadSurface(1, lmtest::fixturePath("viewer/alpha.png").c_str(), nullptr, 0, 0, 0, nullptr), 0);
    for (int x : {0, 10, 31, 63})
        EXPECT_EQ(fresh.getPixel(1, x, 20), original.getPixel(1, x, 20)) << x;
    CreateDirectoryA(lmtest::scratchPath("viewer_saved").c_str(), nullptr);
    CopyFileA(path.c_str(), lmtest::scratchPath("viewer_saved/alpha.png").c_str(), FALSE);
    (void)before;
}

TEST(Save, ChangedExtensionWritesBesideAndShowsTheWrittenFile) {
    ViewerWindow w("save_jpeg");
    std::string shown = copyFixture(w, "viewer/gray.jpg", "photo.jpeg");
    std::string written = w.folder() + "photo.jpg";
    DeleteFileA(written.c_str());
    std::vector<unsigned char> original = bytesOf(shown);
    ASSERT_EQ(w.viewer().open(shown.c_str(), -1, -1, nullptr), 0);
    w.viewer().setModified(1);
    EXPECT_EQ(w.viewer().save(nullptr, 1), 0);
    EXPECT_FALSE(bytesOf(written).empty());
    EXPECT_EQ(bytesOf(shown), original);
    EXPECT_EQ(std::string(w.state().path), written);
    EXPECT_FALSE(w.state().flags & VS_MODIFIED);
}

TEST(SaveDialogs, SaveAsksBeforeReplacingAnotherExistingFile) {
    if (lmtest::onEmulatedProcessor()) GTEST_SKIP() << "Wine's file dialogs are unreliable on an emulated processor";
    ViewerWindow w("save_other");
    std::string shown = copyFixture(w, "viewer/gray.jpg", "photo.jpeg");
    std::string other = copyFixture(w, "quad.png", "photo.jpg");
    std::vector<unsigned char> kept = bytesOf(other);
    ASSERT_EQ(w.viewer().open(shown.c_str(), -1, -1, nullptr), 0);
    w.viewer().setModified(1);
    {
        DialogScript script({{IDCANCEL, "", nullptr}});
        EXPECT_NE(w.viewer().save(nullptr, 1), 0);
        EXPECT_EQ(script.answered(), 1u) << "no dialog asked";
    }
    EXPECT_EQ(bytesOf(other), kept);
    EXPECT_TRUE(w.state().flags & VS_MODIFIED);
}

TEST(SaveDialogs, SaveAsRefusesAFinalNameThatIsAnotherFile) {
    if (lmtest::onEmulatedProcessor()) GTEST_SKIP() << "Wine's file dialogs are unreliable on an emulated processor";
    ViewerWindow w("save_as_final");
    std::string shown = lmtest::writePatternPicture(w.folder() + "pic.bmp", 30, 20);
    std::string existing = copyFixture(w, "quad.png", "out.bmp");
    std::vector<unsigned char> kept = bytesOf(existing);
    ASSERT_EQ(w.viewer().open(shown.c_str(), -1, -1, nullptr), 0);
    // "out.xyz": no writable format has it, so BMP is offered and the name becomes out.bmp.
    DialogScript script({{IDOK, w.folder() + "out.xyz", nullptr}, {IDOK, "", nullptr}, {IDOK, "", nullptr}});
    EXPECT_EQ(w.viewer().saveAs(1), 2);
    EXPECT_EQ(script.answered(), 3u);
    EXPECT_EQ(bytesOf(existing), kept);
}

TEST(SaveDialogs, CloseQuestionNoDiscardsTheEdits) {
    if (lmtest::onEmulatedProcessor()) GTEST_SKIP() << "message boxes are answered by a timer that is unreliable when emulated";
    ViewerWindow w("close_no");
    std::string shown = lmtest::writePatternPicture(w.folder() + "pic.bmp", 30, 20);
    std::vector<unsigned char> kept = bytesOf(shown);
    ASSERT_EQ(w.viewer().open(shown.c_str(), -1, -1, nullptr), 0);
    w.viewer().setModified(1);
    DialogScript script({{IDNO, "", nullptr}});
    EXPECT_EQ(w.viewer().closeImage(1), 0);
    EXPECT_EQ(script.answered(), 1u);
    EXPECT_FALSE(w.state().flags & VS_OPEN);
    EXPECT_EQ(bytesOf(shown), kept);
}

TEST(SaveDialogs, AFailedSaveOnClosingKeepsThePictureAndItsEdits) {
    if (lmtest::onEmulatedProcessor()) GTEST_SKIP() << "Wine's file dialogs are unreliable on an emulated processor";
    ViewerWindow w("close_fail");
    std::string shown = lmtest::writePatternPicture(w.folder() + "pic.bmp", 30, 20);
    std::string target = w.folder() + "out.bmp";
    RemoveDirectoryA(target.c_str());
    ASSERT_EQ(w.viewer().open(shown.c_str(), -1, -1, nullptr), 0);
    w.viewer().setModified(1);
    // Yes, a new name, then a folder of that name made before OK in the
    // format dialog, so that the write fails; OK to the failure message.
    DialogScript script({{IDYES, "", nullptr},
                         {IDOK, target, nullptr},
                         {IDOK, "", [&](HWND) { CreateDirectoryA(target.c_str(), nullptr); }},
                         {IDOK, "", nullptr}});
    EXPECT_EQ(w.viewer().closeImage(1), 1);
    EXPECT_EQ(script.answered(), 4u);
    EXPECT_TRUE(w.state().flags & VS_OPEN);
    EXPECT_TRUE(w.state().flags & VS_MODIFIED);
    EXPECT_NE(w.engine().findSurface(SURFACE_IMAGE), nullptr);
}

}  // namespace
