// The program as a user starts it, run as a copy in a scratch folder of its
// own: the empty 400x300 window with the build tag, the skinned about
// dialog opened and cancelled, Escape ending the program with 0 and the
// settings file written beside it with the window position; the tool-mode
// switches ending with 1 before any window; a stored position off every
// screen brought back; dropped files, the first opened here and the next
// started in a further copy; closing the window, also from another copy
// while a menu or the keyboard move is open, ends the program.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "resources/resource.h"
#include "tests/program/program_support.h"
#include "tests/support/desktop_lock.h"
#include "tests/support/fixtures.h"
#include "tests/support/message_pump.h"

namespace {

using lmtest::copyProgramInto;
using lmtest::START_TIMEOUT;
using lmtest::windowText;

const DWORD EXIT_TIMEOUT = 120000;
const long SETTINGS_SIZE = 262144;
const int WINDOW_X_OFFSET = 4 * 1549;
const int WINDOW_Y_OFFSET = 4 * 1550;

std::vector<unsigned char> readFile(const std::string& path) {
    std::vector<unsigned char> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        unsigned char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
        std::fclose(f);
    }
    return bytes;
}

int32_t readInt(const std::vector<unsigned char>& bytes, int offset) {
    int32_t v = 0;
    if (bytes.size() >= static_cast<size_t>(offset) + 4) std::memcpy(&v, &bytes[offset], 4);
    return v;
}

// Where the screen shots of a run are kept for a person to look at.
std::string shotPath(const char* name) {
    CreateDirectoryA(lmtest::scratchPath("screenshots").c_str(), nullptr);
    return lmtest::scratchPath((std::string("screenshots\\") + lmtest::programFileName() + "_" + name).c_str());
}

TEST(ProgramWindow, StartsEmptyShowsAboutAndEndsOnEscapeSavingSettings) {
    std::string folder = lmtest::freshScratchFolder("program_start");
    std::string program = copyProgramInto(folder);
    PROCESS_INFORMATION pi;
    ASSERT_TRUE(lmtest::startProgram(program, "", &pi)) << "cannot start " << program;

    HWND window = lmtest::waitForWindowOfClass(pi.dwProcessId, "KIB_LM", START_TIMEOUT);
    if (!window) TerminateProcess(pi.hProcess, 1);
    ASSERT_NE(window, nullptr) << "no visible KIB_LM window appeared";
    EXPECT_EQ(windowText(window), LM_BUILD_TAG);
    RECT client = {};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right - client.left, 400);
    EXPECT_EQ(client.bottom - client.top, 300);
    // Painted before the shot (the paint is sent, so it is done when this returns).
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    lmtest::saveWindowShot(window, shotPath("main_window.bmp"));

    // Help > About: a skinned modal dialog, centred on the main window.
    PostMessageA(window, WM_COMMAND, IDM_HELP_ABOUT, 0);
    HWND about = lmtest::waitForWindowOfClass(pi.dwProcessId, "#32770", START_TIMEOUT);
    EXPECT_NE(about, nullptr) << "the about dialog did not open";
    if (about) {
        EXPECT_EQ(windowText(about), std::string("Lumasight ") + LM_BUILD_TAG);
        RedrawWindow(about, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        lmtest::saveWindowShot(about, shotPath("about_dialog.bmp"));
        PostMessageA(about, WM_KEYDOWN, VK_ESCAPE, 0);
        EXPECT_TRUE(lmtest::waitForWindowGone(about, EXIT_TIMEOUT)) << "Escape did not cancel the about dialog";
        if (IsWindow(about)) PostMessageA(about, WM_COMMAND, IDCANCEL, 0);
    }
    ASSERT_TRUE(IsWindow(window));
    RECT outer = {};
    GetWindowRect(window, &outer);

    // Escape is the Exit accelerator while the main window is in front: no
    // other test program may take the foreground meanwhile.
    // The desktop may hand the foreground over late: the key is sent once the
    // window is in front, and again should it have lost it before the key came.
    {
        lmtest::SharedDesktopLock lock;
        for (int attempt = 0; attempt < 4 && IsWindow(window); ++attempt) {
            SetForegroundWindow(window);
            lmtest::waitUntil([&] { return GetForegroundWindow() == window; }, [] { Sleep(20); }, EXIT_TIMEOUT / 4);
            PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
            lmtest::waitForWindowGone(window, EXIT_TIMEOUT / 4);
        }
    }
    long code = lmtest::waitForExit(pi, EXIT_TIMEOUT);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(code, 0) << "Escape did not end the program with 0";

    std::vector<unsigned char> settings = readFile(folder + "savedata\\system.sav");
    ASSERT_EQ(static_cast<long>(settings.size()), SETTINGS_SIZE) << "savedata\\system.sav beside the program";
    EXPECT_EQ(std::memcmp(settings.data(), "KIB\0", 4), 0);
    EXPECT_EQ(readInt(settings, WINDOW_X_OFFSET), outer.left);
    EXPECT_EQ(readInt(settings, WINDOW_Y_OFFSET), outer.top);
}

TEST(ProgramWindow, ToolModeSwitchesEndWithFailureBeforeAnyWindow) {
    std::string folder = lmtest::freshScratchFolder("program_tool_modes");
    std::string program = copyProgramInto(folder);
    const char* commandLines[] = {"script.txt /nux 1", "list.lst /hbx 449 FID_", "data.bin /b2t"};
    // "/b2t" reports a file it cannot read with -1.
    const long failures[] = {1, 1, -1};
    // All three at once: their starts overlap.
    PROCESS_INFORMATION started[3];
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(lmtest::startProgram(program, commandLines[i], &started[i]));
    for (int i = 0; i < 3; ++i) {
        long code = lmtest::waitForExit(started[i], START_TIMEOUT);
        CloseHandle(started[i].hThread);
        CloseHandle(started[i].hProcess);
        EXPECT_EQ(code, failures[i]) << commandLines[i];
    }
    // The settings file is made even though no window opened.
    EXPECT_EQ(static_cast<long>(readFile(folder + "savedata\\system.sav").size()), SETTINGS_SIZE);
}

// A settings file accepted by the program with only the window position set.
void writeSettingsWithPosition(const std::string& folder, int32_t x, int32_t y) {
    CreateDirectoryA((folder + "savedata").c_str(), nullptr);
    std::vector<unsigned char> bytes(SETTINGS_SIZE, 0);
    std::memcpy(bytes.data(), "KIB\0", 4);
    int32_t version = 100;
    std::memcpy(&bytes[4], &version, 4);
    std::memcpy(&bytes[WINDOW_X_OFFSET], &x, 4);
    std::memcpy(&bytes[WINDOW_Y_OFFSET], &y, 4);
    if (FILE* f = std::fopen((folder + "savedata\\system.sav").c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// WM_DROPFILES as the shell sends it: a DROPFILES block, here placed in the
// program's own memory (a fixed block's handle is its address), since a
// handle of this process means nothing there.
WPARAM makeDrop(HANDLE process, const std::vector<std::string>& paths) {
    std::vector<unsigned char> block(sizeof(DROPFILES));
    for (const std::string& p : paths) block.insert(block.end(), p.c_str(), p.c_str() + p.size() + 1);
    block.push_back(0);
    DROPFILES header = {};
    header.pFiles = sizeof(DROPFILES);
    header.fWide = FALSE;
    std::memcpy(block.data(), &header, sizeof header);
    void* remote = VirtualAllocEx(process, nullptr, block.size(), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!remote || !WriteProcessMemory(process, remote, block.data(), block.size(), nullptr)) return 0;
    return reinterpret_cast<WPARAM>(remote);
}

TEST(ProgramWindow, OffScreenPositionComesBackAndDroppedFilesStartCopies) {
    std::string folder = lmtest::freshScratchFolder("program_drop");
    std::string program = copyProgramInto(folder);
    writeSettingsWithPosition(folder, -30000, -30000);
    std::string first = folder + "first.bmp", second = folder + "second.bmp";
    for (const std::string& p : {first, second})
        if (FILE* f = std::fopen(p.c_str(), "wb")) std::fclose(f);

    PROCESS_INFORMATION pi;
    ASSERT_TRUE(lmtest::startProgram(program, "", &pi));
    HWND window = lmtest::waitForWindowOfClass(pi.dwProcessId, "KIB_LM", START_TIMEOUT);
    if (!window) TerminateProcess(pi.hProcess, 1);
    ASSERT_NE(window, nullptr);

    RECT outer = {}, work = {};
    GetWindowRect(window, &outer);
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_GE(outer.left, work.left);
    EXPECT_GE(outer.top, work.top);
    EXPECT_LE(outer.right, work.right);
    EXPECT_LE(outer.bottom, work.bottom);

    // The copy is any other KIB_LM window: none of another test program's may
    // be up meanwhile (the viewer tests' windows are, under this lock).
    lmtest::SharedDesktopLock lock;
    WPARAM drop = makeDrop(pi.hProcess, {first, second});
    ASSERT_NE(drop, 0u);
    PostMessageA(window, WM_DROPFILES, drop, 0);
    HWND copy = lmtest::waitForOtherProgramWindow(pi.dwProcessId, START_TIMEOUT);
    EXPECT_NE(copy, nullptr) << "the second dropped file did not start a further copy";
    if (copy) {
        DWORD copyPid = 0;
        GetWindowThreadProcessId(copy, &copyPid);
        HANDLE copyProcess = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, copyPid);
        PostMessageA(copy, WM_CLOSE, 0, 0);
        if (copyProcess) {
            EXPECT_EQ(WaitForSingleObject(copyProcess, EXIT_TIMEOUT), static_cast<DWORD>(WAIT_OBJECT_0));
            CloseHandle(copyProcess);
        }
    }

    // The close box.
    PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    long code = lmtest::waitForExit(pi, EXIT_TIMEOUT);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(code, 0);
    std::vector<unsigned char> settings = readFile(folder + "savedata\\system.sav");
    EXPECT_EQ(readInt(settings, WINDOW_X_OFFSET), outer.left);
    EXPECT_EQ(readInt(settings, WINDOW_Y_OFFSET), outer.top);
}

// Another copy's Close All (the window brought to the front, then WM_CLOSE
// sent) reaches the window while one of the system's own loops runs on its
// thread: the menu bar active as after F10, a menu dropped from it, or the
// keyboard move of the window. The window goes, and the program with it.
TEST(ProgramWindow, EndsWhenClosedFromAnotherCopyInsideAMenuOrMoveLoop) {
    struct Loop {
        const char* what;
        std::function<void(HWND)> open;       // what the user's keys would ask
        std::function<bool(HWND)> isOpen;
    };
    // The state of the window's thread.
    auto guiFlags = [](HWND window) {
        GUITHREADINFO info = {};
        info.cbSize = sizeof info;
        return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) ? info.flags : 0;
    };
    // A menu window of the program on the screen.
    auto menuDropped = [](HWND window) {
        struct Search {
            DWORD pid;
            bool found;
        } search = {0, false};
        GetWindowThreadProcessId(window, &search.pid);
        EnumWindows(
            [](HWND w, LPARAM param) -> BOOL {
                Search* s = reinterpret_cast<Search*>(param);
                char cls[16] = {};
                DWORD pid = 0;
                GetClassNameA(w, cls, sizeof cls);
                GetWindowThreadProcessId(w, &pid);
                if (pid == s->pid && lstrcmpA(cls, "#32768") == 0 && IsWindowVisible(w)) s->found = true;
                return !s->found;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    };
    const Loop loops[] = {
        {"the menu bar active", [](HWND w) { PostMessageA(w, WM_SYSCOMMAND, SC_KEYMENU, 0); },
         [&](HWND w) { return (guiFlags(w) & GUI_INMENUMODE) != 0; }},
        {"a menu dropped",
         [](HWND w) {
             PostMessageA(w, WM_SYSCOMMAND, SC_KEYMENU, 0);
             PostMessageA(w, WM_KEYDOWN, VK_DOWN, 0);
         },
         menuDropped},
        {"the keyboard move", [](HWND w) { PostMessageA(w, WM_SYSCOMMAND, SC_MOVE, 0); },
         [&](HWND w) { return (guiFlags(w) & GUI_INMOVESIZE) != 0; }},
    };
    // Far more than an ending takes; an emulated processor is given more.
    const DWORD endLimit = lmtest::onEmulatedProcessor() ? 60000 : 10000;
    std::string folder = lmtest::freshScratchFolder("program_closed_in_loop");
    std::string program = copyProgramInto(folder);
    // The loops follow the keyboard focus and the foreground.
    lmtest::SharedDesktopLock lock;
    for (const Loop& loop : loops) {
        SCOPED_TRACE(loop.what);
        PROCESS_INFORMATION pi;
        ASSERT_TRUE(lmtest::startProgram(program, "", &pi));
        HWND window = lmtest::waitForWindowOfClass(pi.dwProcessId, "KIB_LM", START_TIMEOUT);
        if (!window) TerminateProcess(pi.hProcess, 1);
        ASSERT_NE(window, nullptr);
        SetForegroundWindow(window);
        loop.open(window);
        const bool opened = lmtest::waitUntil([&] { return loop.isOpen(window); }, [] { Sleep(20); }, endLimit);
        EXPECT_TRUE(opened) << "the loop did not open";

        SetForegroundWindow(window);
        DWORD_PTR answer = 0;
        SendMessageTimeoutA(window, WM_CLOSE, 0, 0, SMTO_NORMAL, endLimit, &answer);
        EXPECT_TRUE(lmtest::waitForWindowGone(window, endLimit)) << "the close did not take the window";
        const bool ended = WaitForSingleObject(pi.hProcess, endLimit) == WAIT_OBJECT_0;
        EXPECT_TRUE(ended) << "the program runs on without its window";
        long code = lmtest::waitForExit(pi, 0);
        if (ended) {
            EXPECT_EQ(code, 0);
        }
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
}

}  // namespace
