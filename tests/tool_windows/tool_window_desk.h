// What a tool window needs around it in a test: a program folder of its own
// (where savedata\ and the viewer's settings file live), a main window with
// the program's menu, and the outside programs of the settings pointed at
// the command-line recorder; plus small file helpers.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/menu_bar.h"
#include "core/modeless_dialog.h"
#include "resources/resource.h"
#include "shell/process_objects.h"
#include "shell/settings.h"
#include "tests/program/program_support.h"
#include "tests/support/desktop_lock.h"
#include "tests/support/fixtures.h"
#include "tests/support/message_pump.h"
#include "tests/support/recorder_record.h"
#include "tests/support/unwritable_file.h"

namespace lmtest {

inline std::string readText(const std::string& path) {
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}

inline void writeText(const std::string& path, const std::string& bytes) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

inline bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

inline std::string fieldText(HWND dialog, int id) {
    char text[1024] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

inline std::string windowTitle(HWND window) {
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// The command-line recorder's path as a Windows path.
inline std::string recorderPath() {
    std::string path = LM_ARG_RECORDER_PATH;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// Where lm32 runs emulated, a started program takes about a minute to write.
const DWORD RECORD_TIMEOUT = 300000;

// A program folder below the scratch folder, emptied, with a main window
// that carries the program's menu; the test holds the shared desktop.
class ToolWindowDesk {
public:
    explicit ToolWindowDesk(const char* name) {
        GetCurrentDirectoryA(sizeof workingFolder_, workingFolder_);
        folder_ = freshScratchFolder(name);
        lstrcpynA(programFolderPath, folder_.c_str(), sizeof programFolderPath);
        appInstance = GetModuleHandleA(nullptr);
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
        InitCommonControlsEx(&controls);
        WNDCLASSA cls = {};
        cls.lpfnWndProc = DefWindowProcA;
        cls.hInstance = appInstance;
        cls.lpszClassName = "lm_test_tool_owner";
        RegisterClassA(&cls);
        mainWindow = CreateWindowExA(0, cls.lpszClassName, "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 420,
                                     320, nullptr, LoadMenuA(appInstance, MAKEINTRESOURCEA(IDR_MENU)), appInstance,
                                     nullptr);
        menuBar = new MenuBar;
        menuBar->attach(mainWindow);
        pumpMessages();
    }
    ~ToolWindowDesk() {
        // A window that does not empty its slot when destroyed must not be
        // taken for open by the next test.
        for (int slot = 0; slot < MODELESS_SLOT_COUNT; ++slot) {
            if (modelessDialogs[slot].window()) DestroyWindow(modelessDialogs[slot].window());
            modelessDialogs[slot].clearWindow();
        }
        DestroyWindow(mainWindow);
        pumpMessages();
        mainWindow = nullptr;
        delete menuBar;
        menuBar = nullptr;
        SetEnvironmentVariableA("LM_RECORD_PATH", nullptr);
        SetCurrentDirectoryA(workingFolder_);
    }
    ToolWindowDesk(const ToolWindowDesk&) = delete;
    ToolWindowDesk& operator=(const ToolWindowDesk&) = delete;

    // The program folder, with a trailing backslash.
    const std::string& folder() const { return folder_; }
    std::string path(const char* name) const { return folder_ + name; }

    // The viewer's settings file with these outside programs (empty: none).
    void configureTools(const std::string& textEditor, const std::string& binaryEditor,
                        const std::string& shaderCompiler) {
        Settings settings;
        SettingsStore store(programFolderPath, &settings);
        store.load();
        lstrcpynA(settings.textEditor, textEditor.c_str(), sizeof settings.textEditor);
        lstrcpynA(settings.binaryEditor, binaryEditor.c_str(), sizeof settings.binaryEditor);
        lstrcpynA(settings.shaderCompiler, shaderCompiler.c_str(), sizeof settings.shaderCompiler);
        store.save();
    }
    // The recorder writes here when started.
    void recordInto(const std::string& path) {
        clearRecord(path);
        SetEnvironmentVariableA("LM_RECORD_PATH", path.c_str());
    }

private:
    SharedDesktopLock lock_;
    char workingFolder_[MAX_PATH] = {};
    std::string folder_;
};

// Where the screen shots are kept for a person to look at.
inline std::string toolShotPath(const char* name) {
    CreateDirectoryA(scratchPath("screenshots").c_str(), nullptr);
    return scratchPath((std::string("screenshots\\") + (LM_BITS == 64 ? "lm64_" : "lm32_") + name).c_str());
}

// Opens a tool window by its tools-menu call and gives the window of its slot.
inline HWND openToolWindow(int (*open)(), int slot) {
    EXPECT_EQ(open(), 0);
    pumpMessages();
    return modelessDialogs[slot].window();
}

}  // namespace lmtest

namespace lmtest {

// Watches for a job's progress dialog while the test waits in the tool's
// modal loops: the texts it showed and one screen shot with a step shown.
class ProgressWatch {
public:
    ProgressWatch(const char* title, const std::string& shot) : title_(title), shot_(shot) {
        active() = this;
        timer_ = SetTimer(nullptr, 0, 10, tick);
    }
    ~ProgressWatch() {
        KillTimer(nullptr, timer_);
        active() = nullptr;
    }
    ProgressWatch(const ProgressWatch&) = delete;
    ProgressWatch& operator=(const ProgressWatch&) = delete;

    bool seen() const { return seen_; }
    // Every percent text and file text seen, in order, without repeats.
    const std::vector<std::string>& percents() const { return percents_; }
    const std::vector<std::string>& files() const { return files_; }
    const std::string& folder() const { return folder_; }
    bool shotTaken() const { return shotTaken_; }

private:
    static ProgressWatch*& active() {
        static ProgressWatch* watch = nullptr;
        return watch;
    }
    static void keep(std::vector<std::string>& list, const std::string& text) {
        if (!text.empty() && (list.empty() || list.back() != text)) list.push_back(text);
    }
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
        ProgressWatch* self = active();
        if (!self) return;
        HWND dialog = FindWindowA("#32770", self->title_.c_str());
        if (!dialog || !IsWindowVisible(dialog)) return;
        self->seen_ = true;
        self->folder_ = fieldText(dialog, 1048);
        keep(self->files_, fieldText(dialog, 1046));
        keep(self->percents_, fieldText(dialog, 1049));
        if (!self->shotTaken_ && !self->percents_.empty()) {
            RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            self->shotTaken_ = saveWindowShot(dialog, self->shot_) == 0;
        }
    }

    std::string title_;
    std::string shot_;
    UINT_PTR timer_;
    bool seen_ = false;
    bool shotTaken_ = false;
    std::string folder_;
    std::vector<std::string> percents_;
    std::vector<std::string> files_;
};

inline void pressButton(HWND dialog, int id) {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

}  // namespace lmtest
