// Closing the windows of a class reaches exactly that class, shortcuts resolve
// to their targets, and the shell reports a document it cannot open.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <string>

#include "core/file_system.h"
#include "core/shell.h"
#include "core/shortcut.h"
#include "tests/core/test_window.h"
#include "tests/support/fixtures.h"
#include "tests/support/path_aliases.h"

namespace {

int closeRequests = 0;

LRESULT CALLBACK countingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) closeRequests++;
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST(CloseWindowsOfClass, ClosesTheOthersOfTheExactClassThenItselfWhenAsked) {
    lmtest::SharedDesktopLock lock;
    // Class names differ per process so that a test program running beside this
    // one never sees its windows closed.
    char name[64], longer[64], otherCase[64];
    std::snprintf(name, sizeof name, "LmCloseTest%lu", GetCurrentProcessId());
    std::snprintf(longer, sizeof longer, "%sX", name);
    std::snprintf(otherCase, sizeof otherCase, "lmclosetest%lu", GetCurrentProcessId());
    lmtest::TestWindow self(name, countingProc, WS_OVERLAPPEDWINDOW, 0, 0, 100, 80);
    lmtest::TestWindow second(name, countingProc, WS_OVERLAPPEDWINDOW, 0, 0, 100, 80);
    lmtest::TestWindow third(name, countingProc, WS_OVERLAPPEDWINDOW, 0, 0, 100, 80);
    lmtest::TestWindow unrelated(longer, countingProc, WS_OVERLAPPEDWINDOW, 0, 0, 100, 80);
    closeRequests = 0;

    // Windows compares class names without case; this comparison does not.
    closeWindowsOfClass(self.handle(), otherCase, 0);
    EXPECT_EQ(closeRequests, 0);

    closeWindowsOfClass(self.handle(), name, 0);
    EXPECT_EQ(closeRequests, 2);
    EXPECT_FALSE(IsWindow(second.handle()));
    EXPECT_FALSE(IsWindow(third.handle()));
    EXPECT_TRUE(IsWindow(self.handle()));
    EXPECT_TRUE(IsWindow(unrelated.handle())) << "a longer class name is another class";

    closeWindowsOfClass(self.handle(), name, 1);
    EXPECT_EQ(closeRequests, 3);
    EXPECT_FALSE(IsWindow(self.handle()));
    EXPECT_TRUE(IsWindow(unrelated.handle()));
}

// Writes a shortcut with the shell-link interface itself.
bool makeShortcut(const std::string& linkPath, const std::string& target) {
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link))))
        return false;
    bool saved = false;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->SetPath(target.c_str())) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        WCHAR wide[MAX_PATH];
        MultiByteToWideChar(CP_ACP, 0, linkPath.c_str(), -1, wide, MAX_PATH);
        saved = SUCCEEDED(file->Save(wide, TRUE));
        file->Release();
    }
    link->Release();
    return saved;
}

// The shortcuts and their targets live in a folder of this build's own on
// drive C: saving a link reads its target's volume, and Wine's Z: drive has
// no readable volume device (the 32-bit side has been seen to crash there).
class Shortcuts : public testing::Test {
protected:
    void SetUp() override {
        CoInitialize(nullptr);
        skip_ = lmtest::onEmulatedProcessor();
        if (skip_) return;
        temp_ = lmtest::twoDriveFolder("shortcuts");
        ASSERT_FALSE(temp_.empty()) << "the folder of the shortcuts on drive C: could not be made";
        // "リンク 先" with a blank; ソ and 表 carry the trail byte 0x5C.
        folder_ = temp_ + "\x83\x8A\x83\x93\x83\x4E \x90\xE6";
        makeFolderPath((folder_ + "\\").c_str());
        target_ = folder_ + "\\\x83\x5C\x95\x5C \x8E\xA6.jpg";
        FILE* f = std::fopen(target_.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("picture", f);
        std::fclose(f);
    }
    void TearDown() override { CoUninitialize(); }

    bool skip_ = false;  // saving links is unreliable in Wine on an emulated processor
    std::string temp_;
    std::string folder_;
    std::string target_;
};

TEST_F(Shortcuts, ResolveToTheirFileOrFolder) {
    if (skip_) GTEST_SKIP() << "saving links is unreliable in Wine on an emulated processor";
    std::string toFile = temp_ + "lm to file.lnk";
    std::string toFolder = temp_ + "lm to folder.lnk";
    ASSERT_TRUE(makeShortcut(toFile, target_));
    ASSERT_TRUE(makeShortcut(toFolder, folder_));

    ShortcutResolver resolver;
    ASSERT_EQ(resolver.create(), 0);
    const char* resolved = resolver.resolve(toFile.c_str());
    ASSERT_NE(resolved, nullptr);
    EXPECT_EQ(std::string(resolved), target_);
    resolved = resolver.resolve(toFolder.c_str());
    ASSERT_NE(resolved, nullptr);
    EXPECT_EQ(std::string(resolved), folder_);
    resolver.release();
    EXPECT_EQ(resolver.resolve(toFile.c_str()), nullptr) << "released";
}

TEST_F(Shortcuts, DamagedOrMissingLinksGiveNothing) {
    if (skip_) GTEST_SKIP() << "saving links is unreliable in Wine on an emulated processor";
    std::string damaged = lmtest::scratchPath("damaged.lnk");
    FILE* f = std::fopen(damaged.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // A link header's size and class id, then garbage.
    const unsigned char bytes[] = {0x4C, 0, 0, 0, 0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0,
                                   0, 0, 0, 0x46, 0xFF, 0xFF, 0xFF, 0xFF, 0x13, 0x37};
    std::fwrite(bytes, 1, sizeof bytes, f);
    std::fclose(f);
    std::string text = lmtest::scratchPath("plain text.lnk");
    f = std::fopen(text.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a shortcut at all", f);
    std::fclose(f);

    ShortcutResolver resolver;
    ASSERT_EQ(resolver.create(), 0);
    EXPECT_EQ(resolver.resolve(damaged.c_str()), nullptr);
    EXPECT_EQ(resolver.resolve(text.c_str()), nullptr);
    EXPECT_EQ(resolver.resolve(lmtest::scratchPath("missing.lnk").c_str()), nullptr);
    EXPECT_EQ(resolver.resolve(nullptr), nullptr);
}

TEST(ShellOpen, ReportsADocumentThatDoesNotExist) {
    char before[MAX_PATH];
    GetCurrentDirectoryA(sizeof before, before);
    std::string missing = lmtest::scratchPath("no such document.zzq");
    EXPECT_EQ(shellOpen(nullptr, missing.c_str()), 1);
    EXPECT_EQ(shellOpenInFolder(nullptr, missing.c_str()), 1);
    char now[MAX_PATH];
    GetCurrentDirectoryA(sizeof now, now);
    EXPECT_EQ(std::string(now) + "\\", lmtest::scratchPath("")) << "the document's folder became current";
    SetCurrentDirectoryA(before);
}

}  // namespace
