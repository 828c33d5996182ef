// Closing the windows of a class reaches exactly that class, shortcuts resolve
// to their targets as the file system names them, and the shell opens a file
// in its folder without moving this process's current folder, or reports a
// document it cannot open.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "core/shell.h"
#include "core/shortcut.h"
#include "core/sjis_string.h"
#include "tests/core/test_window.h"
#include "tests/support/fixtures.h"
#include "tests/support/path_aliases.h"
#include "tests/support/recorder_record.h"
#include "tests/support/wide_names.h"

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
    void TearDown() override {
        // Names the program's own deletion cannot reach would keep the folder
        // from being made anew next time.
        if (!temp_.empty()) lmtest::deleteWideTree(temp_ + "trap\\");
        CoUninitialize();
    }

    bool skip_ = false;  // saving links is unreliable in Wine on an emulated processor
    std::string temp_;
    std::string folder_;
    std::string target_;
};

TEST_F(Shortcuts, ResolveToTheirFileOrFolder) {
    if (skip_) GTEST_SKIP() << "saving links is unreliable in Wine on an emulated processor";
    std::string toFile = temp_ + "lm to file.lnk";
    std::string toFolder = temp_ + "lm to folder.lnk";
    ASSERT_TRUE(lmtest::makeShortcut(toFile, lmtest::wideOf(target_)));
    ASSERT_TRUE(lmtest::makeShortcut(toFolder, lmtest::wideOf(folder_)));

    ShortcutResolver resolver;
    ASSERT_EQ(resolver.create(), 0);
    char resolved[PATH_SIZE];
    ASSERT_EQ(resolver.resolve(toFile.c_str(), resolved), 0);
    EXPECT_EQ(std::string(resolved), target_);
    ASSERT_EQ(resolver.resolve(toFolder.c_str(), resolved), 0);
    EXPECT_EQ(std::string(resolved), folder_);
    resolver.release();
    EXPECT_EQ(resolver.resolve(toFile.c_str(), resolved), 1) << "released";
    EXPECT_STREQ(resolved, "");
}

// A target the code page cannot spell is refused, naming the folder it lies
// in: never the look-alike its converted name reaches (its plain sibling, a
// file in a subfolder or beside the folder, a wildcard's match).
TEST_F(Shortcuts, ATargetTheCodePageCannotSpellIsRefusedNamingItsFolder) {
    if (skip_) GTEST_SKIP() << "saving links is unreliable in Wine on an emulated processor";
    const std::string parent = temp_ + "trap\\";
    const std::string link = temp_ + "lm to trap.lnk";
    ShortcutResolver resolver;
    ASSERT_EQ(resolver.create(), 0);
    for (const std::wstring& name : lmtest::unspellableNames(L".jpg")) {
        SCOPED_TRACE(lmtest::traceOf(name));
        const std::string folder = lmtest::makeNameTrap(parent, name, L".jpg", lmtest::numberedContents);
        ASSERT_FALSE(folder.empty());
        ASSERT_TRUE(lmtest::makeShortcut(link, lmtest::wideOf(folder) + name));
        char resolved[PATH_SIZE];
        std::memset(resolved, 'x', sizeof resolved);
        EXPECT_EQ(resolver.resolve(link.c_str(), resolved), PATH_UNSPELLABLE);
        EXPECT_EQ(std::string(resolved), folder);
    }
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
    char resolved[PATH_SIZE];
    EXPECT_EQ(resolver.resolve(damaged.c_str(), resolved), 1);
    EXPECT_EQ(resolver.resolve(text.c_str(), resolved), 1);
    EXPECT_EQ(resolver.resolve(lmtest::scratchPath("missing.lnk").c_str(), resolved), 1);
    EXPECT_EQ(resolver.resolve(nullptr, resolved), 1);
}

// What the shell opens in its folder is started there, by the shell itself:
// this process's current folder stays, so a relative name names the same
// file before and after. A relative name is opened as it names from here.
TEST(ShellOpen, StartsInTheFilesFolderAndLeavesTheCurrentFolder) {
    const std::string folder = lmtest::scratchPath("shell_open");
    const std::string start = lmtest::scratchPath("shell_open_start");
    makeFolderPath((folder + "\\").c_str());
    makeFolderPath((start + "\\").c_str());
    std::string built = LM_ARG_RECORDER_PATH;
    for (char& c : built)
        if (c == '/') c = '\\';
    const std::string program = folder + "\\rec.exe";
    ASSERT_TRUE(CopyFileA(built.c_str(), program.c_str(), FALSE));
    const std::string record = lmtest::scratchPath("shell_open_record.txt");
    SetEnvironmentVariableA("LM_RECORD_PATH", record.c_str());
    lmtest::StartedIn started(start);

    struct Row {
        const char* what;
        std::string file;
        int result;
    } rows[] = {
        {"whole", program, 0},
        {"relative", "..\\shell_open\\rec.exe", 0},
        {"missing", folder + "\\no such document.zzq", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        lmtest::clearRecord(record);
        EXPECT_EQ(shellOpenInFolder(nullptr, row.file.c_str()), row.result);
        if (row.result == 0) {
            std::vector<std::string> lines = lmtest::waitForRecord(record, program);
            ASSERT_GE(lines.size(), 2u) << "nothing was started";
            EXPECT_EQ(lines[0], program) << "another file was opened";
            EXPECT_EQ(lines[1], folder) << "not started in the file's folder";
        }
        char now[MAX_PATH];
        GetCurrentDirectoryA(sizeof now, now);
        EXPECT_EQ(std::string(now), start) << "the current folder moved";
    }
    EXPECT_EQ(shellOpen(nullptr, (folder + "\\no such document.zzq").c_str()), 1);
    SetEnvironmentVariableA("LM_RECORD_PATH", nullptr);
}

}  // namespace
