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
        for (int slot = 0; slot < MODELESS_SLOT_COUNT; ++slot)
            if (modelessDialogs[slot].window()) DestroyWindow(modelessDialogs[slot].window());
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

// What keeps a tool from writing a file: a folder of that name, or the file
// held open by another program that shares it with no one.
enum class Unwritable { FOLDER, HELD };

inline const char* unwritableName(Unwritable how) {
    return how == Unwritable::FOLDER ? "a folder of that name" : "held by another program";
}

// Makes the file unwritable in that way while it lives: the held file
// with the bytes given first. A file or an empty folder of that name from
// before goes first.
class UnwritableFile {
public:
    UnwritableFile(const std::string& path, Unwritable how, const std::string& bytes)
        : path_(path), how_(how), bytes_(bytes) {
        DeleteFileA(path.c_str());
        RemoveDirectoryA(path.c_str());
        if (how == Unwritable::FOLDER) {
            made_ = CreateDirectoryA(path.c_str(), nullptr) != 0;
            return;
        }
        writeText(path, bytes);
        held_ = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        made_ = held_ != INVALID_HANDLE_VALUE;
    }
    ~UnwritableFile() {
        release();
        if (how_ == Unwritable::FOLDER) RemoveDirectoryA(path_.c_str());
    }
    UnwritableFile(const UnwritableFile&) = delete;
    UnwritableFile& operator=(const UnwritableFile&) = delete;

    bool made() const { return made_; }
    // Lets the held file go, so that it can be read again; the folder stays
    // until the object goes.
    void release() {
        if (held_ != INVALID_HANDLE_VALUE) CloseHandle(held_);
        held_ = INVALID_HANDLE_VALUE;
    }
    // After release: the folder is still a folder, the held file has the
    // bytes it was given.
    bool keptAsItWas() const {
        if (how_ == Unwritable::HELD) return readText(path_) == bytes_;
        DWORD attributes = GetFileAttributesA(path_.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    }

private:
    std::string path_;
    Unwritable how_;
    std::string bytes_;
    HANDLE held_ = INVALID_HANDLE_VALUE;
    bool made_ = false;
};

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
