// Without a folder of its own the program keeps nothing: no file it keeps
// beside itself is read from or written to the folder it started in, where
// a path without that folder leads.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/modeless_dialog.h"
#include "resources/dev_tool_dialogs.h"
#include "resources/resource.h"
#include "shell/messages.h"
#include "shell/process_objects.h"
#include "shell/settings.h"
#include "tests/support/dialog_script.h"
#include "tests/support/fixtures.h"
#include "tests/support/wide_names.h"
#include "tests/tool_windows/tool_window_desk.h"
#include "tools/file_pack_module.h"
#include "tools/font_converter.h"
#include "tools/script_compile_module.h"
#include "tools/tool_files.h"
#include "tools/tool_windows.h"

namespace {

// The program started in a scratch folder of the test's own, and the
// program's folder none; both as they were afterwards.
class NoProgramFolder : public testing::Test {
protected:
    void SetUp() override {
        lstrcpynA(program_, programFolderPath, sizeof program_);
        work_ = lmtest::freshScratchFolder("no_program_folder");
        started_.reset(new lmtest::StartedIn(work_));
        programFolderPath[0] = 0;
    }
    void TearDown() override {
        started_.reset();
        lstrcpynA(programFolderPath, program_, sizeof programFolderPath);
    }
    std::string work_;

private:
    std::unique_ptr<lmtest::StartedIn> started_;
    char program_[sizeof programFolderPath] = {};
};

// A record of the file's size that its reader takes: zeros, and a name
// where the record starts with one.
std::vector<unsigned char> decoyRecord(size_t size) {
    std::vector<unsigned char> bytes(size, 0);
    std::memcpy(bytes.data(), "C:\\decoy\\", 9);
    return bytes;
}

TEST_F(NoProgramFolder, NoToolSettingsAreReadOrWrittenInTheStartFolder) {
    struct OwnFile {
        const char* name;  // below the program's folder
        size_t size;
        std::function<bool()> loadsTheDefaults;
        std::function<int()> save;
    };
    const OwnFile files[] = {
        {"savedata\\tool_hbx32.sav", sizeof(PackProjects),
         [] {
             PackProjects read, defaults;
             loadPackProjects(&read);
             defaultPackProjects(&defaults);
             return std::memcmp(&read, &defaults, sizeof read) == 0;
         },
         [] {
             PackProjects projects;
             defaultPackProjects(&projects);
             return savePackProjects(projects);
         }},
        {"savedata\\tool_nux32.sav", sizeof(ScriptCompileSettings),
         [] {
             ScriptCompileSettings read, defaults;
             loadScriptCompileSettings(&read);
             defaultScriptCompileSettings(&defaults);
             return std::memcmp(&read, &defaults, sizeof read) == 0 && read.rootFolder[0] == 0;
         },
         [] {
             ScriptCompileSettings settings;
             defaultScriptCompileSettings(&settings);
             return saveScriptCompileSettings(settings);
         }},
        {"savedata\\tool_zeq32.sav", sizeof(FontProjects),
         [] {
             FontProjects read, defaults;
             loadFontProjects(programFolder(), read);
             setDefaultFontProjects(defaults);
             return std::memcmp(&read, &defaults, sizeof read) == 0;
         },
         [] {
             FontProjects projects;
             setDefaultFontProjects(projects);
             return saveFontProjects(programFolder(), projects);
         }},
    };
    CreateDirectoryA((work_ + "savedata").c_str(), nullptr);
    for (const OwnFile& f : files) {
        SCOPED_TRACE(f.name);
        const std::vector<unsigned char> decoy = decoyRecord(f.size);
        ASSERT_TRUE(lmtest::writeWideFile(work_, lmtest::wideOf(f.name), decoy));
        const lmtest::FileTree before = lmtest::fileTreeOf(work_);
        EXPECT_TRUE(f.loadsTheDefaults()) << "the start folder's file was read";
        char path[PATH_SIZE] = "x";
        EXPECT_EQ(toolSettingsPath(std::strchr(f.name, '\\') + 1, path), 1);
        EXPECT_STREQ(path, "");
        EXPECT_EQ(f.save(), 1);
        EXPECT_EQ(lmtest::fileTreeOf(work_), before);
    }
}

TEST_F(NoProgramFolder, TheViewerSettingsAreTheDefaultsAndNamesNoFolderOrProgram) {
    // A settings file that names a text editor and a plug-in folder.
    Settings decoy;
    SettingsStore writer(work_.c_str(), &decoy);
    writer.setDefaults();
    std::strcpy(decoy.textEditor, "C:\\decoy\\editor.exe");
    std::strcpy(decoy.pluginFolder, "C:\\decoy\\plug-in\\");
    ASSERT_EQ(writer.save(), 0);
    const lmtest::FileTree before = lmtest::fileTreeOf(work_);

    Settings settings;
    SettingsStore store(programFolder(), &settings);
    int told = 0;
    store.setSaveFailureNotice(
        [](void* count) {
            ++*static_cast<int*>(count);
            return 1;
        },
        &told);
    EXPECT_EQ(store.load(), 1);
    EXPECT_STREQ(settings.textEditor, "");
    EXPECT_STREQ(settings.pluginFolder, "") << "a plug-in folder from the start folder";
    char path[PATH_SIZE] = "x";
    EXPECT_EQ(store.settingsFilePath(path), 1);
    EXPECT_STREQ(path, "");
    EXPECT_EQ(configuredToolPath(TOOL_TEXT_EDITOR, path), 1);
    // Nothing is kept and no failure is told: the start has said it once.
    EXPECT_EQ(store.save(), 1);
    EXPECT_EQ(told, 0);
    EXPECT_EQ(lmtest::fileTreeOf(work_), before);
}

TEST_F(NoProgramFolder, TheScriptListOfNoProjectFolderListsNothingOfTheStartFolder) {
    CreateDirectoryA((work_ + "sub").c_str(), nullptr);
    lmtest::writeText(work_ + "a.txt", "script");
    ScriptCompileSettings settings;
    defaultScriptCompileSettings(&settings);
    std::vector<std::string> items;
    listScriptItems(settings.rootFolder, settings.masks, &items);
    EXPECT_EQ(items, std::vector<std::string>{"<..>"});
}

// The tool windows that keep a settings file: Save says why nothing was
// kept; the close, which no one asked for, says nothing more (the start has
// said it once) and closes the window.
TEST(NoProgramFolderWindows, SaveSaysWhyNothingIsKeptAndTheCloseSaysNothing) {
    struct Window {
        const char* name;
        int (*open)();
        int slot;
        const char* caption;
        int save;  // the Save button; 0: only the close writes
    };
    const Window windows[] = {
        {"File Pack Module", openFilePackModule, SLOT_FILE_PACK, "HBX32", IDC_PACK_SAVE},
        {"Font Convert Module", openFontConvertModule, SLOT_FONT_CONVERT, "ZEQ32", IDC_FONT_SAVE},
        {"Script Compile Module", openScriptCompileModule, SLOT_SCRIPT_COMPILE, "Script Compile Module", 0},
    };
    lmtest::ToolWindowDesk desk("no_program_folder_windows");
    lmtest::StartedIn started(desk.folder());
    programFolderPath[0] = 0;
    for (const Window& w : windows) {
        SCOPED_TRACE(w.name);
        HWND window = lmtest::openToolWindow(w.open, w.slot);
        ASSERT_TRUE(window);
        if (w.save) {
            std::string text;
            lmtest::DialogScript script(
                {lmtest::DialogStep{IDOK, "", [&](HWND box) { text = lmtest::messageBoxText(box); }, w.caption}});
            lmtest::pressButton(window, w.save);
            EXPECT_TRUE(script.finish()) << "no message";
            EXPECT_EQ(text, programFolderUnusableText());
        }
        lmtest::pressButton(window, IDCANCEL);
        EXPECT_FALSE(IsWindow(window));
    }
    EXPECT_TRUE(lmtest::fileTreeOf(desk.folder()).empty()) << lmtest::treeNames(lmtest::fileTreeOf(desk.folder()));
}

}  // namespace
