// The tool windows as a user meets them in the running program: each opens
// from the tools menu once at a time and again after it is closed; a generator's job runs; the font projects are kept across a
// restart; the falling-object preview draws into the view. Screen shots of
// each are left in scratch/screenshots for a person to look at.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/file_replacement.h"
#include "core/file_system.h"
#include "resources/dev_tool_dialogs.h"
#include "resources/resource.h"
#include "shell/messages.h"
#include "tests/program/program_support.h"
#include "tests/support/desktop_lock.h"
#include "tests/support/dialog_script.h"
#include "tests/support/fixtures.h"
#include "tests/support/message_pump.h"
#include "tools/small_generators.h"

namespace {

const DWORD WAIT = 60000;

std::string shotPath(const char* name) {
    CreateDirectoryA(lmtest::scratchPath("screenshots").c_str(), nullptr);
    return lmtest::scratchPath((std::string("screenshots\\tool_") + name + ".bmp").c_str());
}

// The visible dialogs of the process.
int dialogCount(DWORD pid) {
    struct Count {
        DWORD pid;
        int n;
    } count = {pid, 0};
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
            Count* c = reinterpret_cast<Count*>(p);
            DWORD owner = 0;
            GetWindowThreadProcessId(w, &owner);
            char name[16] = {};
            GetClassNameA(w, name, sizeof name);
            if (owner == c->pid && IsWindowVisible(w) && lstrcmpA(name, "#32770") == 0) ++c->n;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count.n;
}

// The running program with a.png shown; ended by the destructor.
struct RunningProgram {
    std::string folder;
    PROCESS_INFORMATION pi = {};
    HWND window = nullptr;
    explicit RunningProgram(const char* name) { window = lmtest::startWithFirstPicture(name, &folder, &pi); }
    ~RunningProgram() {
        if (!window) return;
        PostMessageA(window, WM_CLOSE, 0, 0);
        if (lmtest::waitForExit(pi, WAIT) != 0) TerminateProcess(pi.hProcess, 1);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    // Opens a tool window from the menu: its dialog. The command again
    // while it is open makes no second one (the menu, which greys the item,
    // cannot be read from another process under Wine): sent, it has been
    // handled when the call returns.
    HWND openTool(int menuId) {
        PostMessageA(window, WM_COMMAND, static_cast<WPARAM>(menuId), 0);
        HWND dialog = lmtest::waitForDialog(pi.dwProcessId, nullptr, WAIT);
        EXPECT_TRUE(dialog) << "menu " << menuId << " opened no window";
        if (dialog) {
            DWORD_PTR answer = 0;
            EXPECT_NE(SendMessageTimeoutA(window, WM_COMMAND, static_cast<WPARAM>(menuId), 0, SMTO_NORMAL, WAIT,
                                          &answer),
                      0)
                << "menu " << menuId << " again was not handled";
            EXPECT_EQ(dialogCount(pi.dwProcessId), 1) << "menu " << menuId;
        }
        return dialog;
    }
    void closeTool(HWND dialog, int) {
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        EXPECT_TRUE(lmtest::waitForWindowGone(dialog, WAIT));
    }
    // Presses the message box that a job ends with.
    void dismissMessage(HWND owner) {
        HWND box = lmtest::waitForDialog(pi.dwProcessId, owner, WAIT);
        ASSERT_TRUE(box) << "no message";
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        lmtest::waitForWindowGone(box, WAIT);
    }
};

void setText(HWND dialog, int id, const std::string& text) {
    SendMessageA(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void press(HWND dialog, int id) { PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

uint64_t fileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return ~0ull;
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

TEST(ToolWindows, EachOpensOnceFromTheMenuAndAgainWhenClosed) {
    lmtest::SharedDesktopLock desktop;  // other test programs show windows too
    RunningProgram program("tool_windows_menu");
    ASSERT_TRUE(program.window);
    struct Tool {
        int menuId;
        const char* shot;
    };
    const Tool tools[] = {
        {IDM_TOOL_DUMMY_FILE_GENERATOR, "dummy_file_generator"},
        {IDM_TOOL_PATH_GENERATOR, "path_generator"},
        {IDM_TOOL_FONT_CONVERT, "font_convert_module"},
        {IDM_TOOL_FALLING_OBJECT, "falling_object_controller"},
    };
    for (const Tool& tool : tools) {
        HWND dialog = program.openTool(tool.menuId);
        if (!dialog) continue;
        RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        EXPECT_EQ(lmtest::saveWindowShot(dialog, shotPath(tool.shot)), 0);
        program.closeTool(dialog, tool.menuId);
        // Closed, the menu opens it again.
        dialog = program.openTool(tool.menuId);
        if (dialog) program.closeTool(dialog, tool.menuId);
    }
}

TEST(ToolWindows, DummyFileGeneratorWritesTheFileAndItsNumberedCopies) {
    lmtest::SharedDesktopLock desktop;  // other test programs show windows too
    RunningProgram program("tool_windows_dummy");
    ASSERT_TRUE(program.window);
    HWND dialog = program.openTool(IDM_TOOL_DUMMY_FILE_GENERATOR);
    ASSERT_TRUE(dialog);
    ASSERT_EQ(replaceFileContents((program.folder + "x.ogg").c_str(), "OggS", 4), 0);
    setText(dialog, IDC_DUMMY_OUTPUT, program.folder + "dummy.bin");
    SendMessageA(GetDlgItem(dialog, IDC_DUMMY_MEGABYTES), BM_SETCHECK, BST_UNCHECKED, 0);
    SendMessageA(GetDlgItem(dialog, IDC_DUMMY_KILOBYTES), BM_SETCHECK, BST_CHECKED, 0);
    setText(dialog, IDC_DUMMY_SIZE, "3");
    setText(dialog, IDC_DUMMY_SOURCE, program.folder + "x.ogg");
    setText(dialog, IDC_DUMMY_PREFIX, "se_");
    setText(dialog, IDC_DUMMY_FIRST, "1");
    setText(dialog, IDC_DUMMY_LAST, "2");
    press(dialog, IDOK);
    program.dismissMessage(dialog);
    EXPECT_EQ(fileSize(program.folder + "dummy.bin"), 3072u);
    EXPECT_EQ(fileSize(program.folder + "se_0001.ogg"), 4u);
    EXPECT_EQ(fileSize(program.folder + "se_0002.ogg"), 4u);

    // The dummy file named as the file to copy, in other letters: refused
    // with the file named, and nothing written.
    const std::string output = program.folder + "X.OGG";
    setText(dialog, IDC_DUMMY_OUTPUT, output);
    setText(dialog, IDC_DUMMY_FIRST, "3");
    setText(dialog, IDC_DUMMY_LAST, "3");
    press(dialog, IDOK);
    HWND box = lmtest::waitForDialog(program.pi.dwProcessId, dialog, WAIT);
    ASSERT_TRUE(box) << "no message";
    EXPECT_EQ(lmtest::windowText(box), "Dummy File Generator");
    EXPECT_EQ(lmtest::messageBoxText(box), sameFileRefusal(output.c_str()));
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    lmtest::waitForWindowGone(box, WAIT);
    std::vector<unsigned char> kept;
    EXPECT_EQ(readWholeFile((program.folder + "x.ogg").c_str(), kept), 0);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "OggS");
    EXPECT_EQ(fileSize(program.folder + "se_0003.ogg"), ~0ull);

    // A copy onto a read-only file is not written: it is named, where
    // "done" was said, and the other copies are made.
    const std::string readOnly = program.folder + "se_0004.ogg";
    ASSERT_EQ(replaceFileContents(readOnly.c_str(), "kept", 4), 0);
    ASSERT_TRUE(SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    setText(dialog, IDC_DUMMY_OUTPUT, program.folder + "dummy.bin");
    setText(dialog, IDC_DUMMY_FIRST, "4");
    setText(dialog, IDC_DUMMY_LAST, "5");
    press(dialog, IDOK);
    box = lmtest::waitForDialog(program.pi.dwProcessId, dialog, WAIT);
    ASSERT_TRUE(box) << "no message";
    EXPECT_EQ(lmtest::windowText(box), "Dummy File Generator");
    NumberedCopyReport expected;
    expected.named = {{readOnly, COPY_READ_ONLY}};
    expected.notWritten = 1;
    EXPECT_EQ(lmtest::messageBoxText(box), numberedCopyFailureText(expected, 1));
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    lmtest::waitForWindowGone(box, WAIT);
    EXPECT_EQ(readWholeFile(readOnly.c_str(), kept), 0);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "kept");
    EXPECT_EQ(fileSize(program.folder + "se_0005.ogg"), 4u);
    program.closeTool(dialog, IDM_TOOL_DUMMY_FILE_GENERATOR);
}

TEST(ToolWindows, FontConvertModuleConvertsBehindItsProgressAndKeepsItsSlotAcrossARestart) {
    lmtest::SharedDesktopLock desktop;  // other test programs show windows too
    std::string folder;
    {
        RunningProgram program("tool_windows_font");
        ASSERT_TRUE(program.window);
        folder = program.folder;
        HWND dialog = program.openTool(IDM_TOOL_FONT_CONVERT);
        ASSERT_TRUE(dialog);
        setText(dialog, IDC_FONT_SLOT, "5");
        setText(dialog, IDC_FONT_FACE, "IPAGothic");
        setText(dialog, IDC_FONT_OUTPUT, folder + "latin.fnt");
        const int ranges[] = {IDC_FONT_RANGE_KANA, IDC_FONT_RANGE_NON_KANJI, IDC_FONT_RANGE_KANJI_1,
                              IDC_FONT_RANGE_KANJI_2, IDC_FONT_RANGE_LATIN_EXT};
        for (int id : ranges) SendMessageA(GetDlgItem(dialog, id), BM_SETCHECK, BST_UNCHECKED, 0);
        SendMessageA(GetDlgItem(dialog, IDC_FONT_RANGE_LATIN), BM_SETCHECK, BST_CHECKED, 0);
        SendMessageA(GetDlgItem(dialog, IDC_FONT_EXPORT_BMP), BM_SETCHECK, BST_CHECKED, 0);
        press(dialog, IDOK);
        // The progress dialog, unless the conversion (a few glyphs) ended
        // between two looks: then its sheet is written and the tool window,
        // which the dialog disables, is enabled again.
        HWND progress = nullptr;
        EXPECT_TRUE(lmtest::waitUntil(
            [&] {
                progress = lmtest::waitForDialog(program.pi.dwProcessId, dialog, 0);
                return progress || (fileSize(folder + "latin.bmp") != ~0ull && IsWindowEnabled(dialog));
            },
            [] { Sleep(20); }, WAIT))
            << "no progress dialog and no conversion";
        if (progress) {
            lmtest::saveWindowShot(progress, shotPath("font_convert_progress"));
            EXPECT_TRUE(lmtest::waitForWindowGone(progress, WAIT));
        }
        // The window's thread takes a sent message only once Convert has
        // collected its worker, after the last file is written.
        DWORD_PTR answer = 0;
        EXPECT_NE(SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_NORMAL, WAIT, &answer), 0);
        EXPECT_NE(fileSize(folder + "latin.fnt"), ~0ull);
        EXPECT_NE(fileSize(folder + "latin.bmp"), ~0ull);
        program.closeTool(dialog, IDM_TOOL_FONT_CONVERT);
    }
    // The settings file beside the program keeps the slot last shown.
    PROCESS_INFORMATION pi;
    ASSERT_TRUE(lmtest::startProgram(folder + lmtest::programFileName(), "", &pi));
    HWND window = lmtest::waitForWindowOfClass(pi.dwProcessId, "KIB_LM", lmtest::START_TIMEOUT);
    ASSERT_TRUE(window);
    PostMessageA(window, WM_COMMAND, IDM_TOOL_FONT_CONVERT, 0);
    HWND dialog = lmtest::waitForDialog(pi.dwProcessId, nullptr, WAIT);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(GetDlgItemInt(dialog, IDC_FONT_SLOT, nullptr, TRUE), 5u);
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    lmtest::waitForWindowGone(dialog, WAIT);
    PostMessageA(window, WM_CLOSE, 0, 0);
    if (lmtest::waitForExit(pi, WAIT) != 0) TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

// The falling-object grain of the preview: opaque magenta, which none of
// the road pictures holds, so it reaches the screen unblended.
const uint32_t GRAIN_COLOUR = 0xFF00FF;

// What the screen shows of d.bmp at 100 % in the client's top-left corner:
// whether the picture itself is there (every pixel its own colour or a
// grain's) and the places of the grains; else the first pixel that is
// neither, for a failure to name.
struct PreviewFrame {
    bool pictureShown = false;
    std::vector<int> grains;
    std::string foreign;
};

PreviewFrame readPreview(HWND window) {
    const int w = 200, h = 150;
    const std::vector<uint32_t> shown = lmtest::clientPixels(window, RECT{0, 0, w, h});
    PreviewFrame frame;
    int own = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        const int x = static_cast<int>(i) % w, y = static_cast<int>(i) / w;
        // d.bmp is a.png turned half round: its quadrants in the other order.
        const lmtest::Rgb& c = lmtest::ROAD_QUADRANTS[3 - ((y >= h / 2) * 2 + (x >= w / 2))];
        const uint32_t expected = static_cast<uint32_t>(c.r) << 16 | c.g << 8 | c.b;
        if (shown[i] == expected) {
            ++own;
        } else if (shown[i] == GRAIN_COLOUR) {
            frame.grains.push_back(static_cast<int>(i));
        } else {
            char text[96];
            std::snprintf(text, sizeof text, "colour %06X at %d,%d of the client", static_cast<unsigned>(shown[i]), x, y);
            PreviewFrame other;
            other.foreign = text;
            return other;
        }
    }
    frame.pictureShown = own > 0;
    return frame;
}

// What the last frame read showed, for a failure.
std::string describe(const PreviewFrame& frame) {
    if (!frame.foreign.empty()) return "the last frame read held " + frame.foreign;
    if (!frame.pictureShown) return "the last frame read was all grains";
    return "the last frame read held " + std::to_string(frame.grains.size()) + " grain pixels";
}

TEST(ToolWindows, FallingObjectPreviewDrawsIntoTheView) {
    lmtest::SharedDesktopLock desktop;  // other test programs show windows too
    RunningProgram program("tool_windows_falling");
    ASSERT_TRUE(program.window);
    ASSERT_TRUE(CopyFileA(lmtest::fixturePath("viewer/grain.png").c_str(), (program.folder + "grain.png").c_str(),
                          FALSE));
    HWND dialog = program.openTool(IDM_TOOL_FALLING_OBJECT);
    ASSERT_TRUE(dialog);
    // Many small grains over the whole of d.bmp, from its top to its bottom
    // in a second's fall.
    setText(dialog, IDC_FALLING_BG, program.folder + "d.bmp");
    setText(dialog, IDC_FALLING_SPRITE, program.folder + "grain.png");
    const struct {
        int id;
        const char* value;
    } fields[] = {
        {IDC_FALLING_GRAIN_WIDTH, "8"},        {IDC_FALLING_GRAIN_HEIGHT, "8"},
        {IDC_FALLING_SOURCE_WIDTH, "200"},     {IDC_FALLING_DESTINATION_Y, "150"},
        {IDC_FALLING_DESTINATION_WIDTH, "200"}, {IDC_FALLING_DESTINATION_HEIGHT, "1"},
        {IDC_FALLING_GRAIN_COUNT, "200"},      {IDC_FALLING_FALLING_TIME, "60"},
    };
    for (const auto& f : fields) setText(dialog, f.id, f.value);
    press(dialog, IDOK);
    // The background becomes the viewer's picture.
    EXPECT_TRUE(lmtest::waitForTitle(program.window, lmtest::titleAtFullSize(program.folder + "d.bmp", 200, 150), WAIT))
        << lmtest::windowText(program.window);

    PreviewFrame frame;
    const auto readUntil = [&](const std::function<bool()>& done) {
        return lmtest::waitUntil(
            [&] {
                frame = readPreview(program.window);
                return frame.pictureShown && done();
            },
            [] { Sleep(50); }, WAIT);
    };
    // Until the program paints d.bmp the screen holds a.png or nothing, where
    // any look for grains would see what it wants.
    ASSERT_TRUE(readUntil([] { return true; })) << "d.bmp was not painted; " << describe(frame);
    if (!readUntil([&] { return !frame.grains.empty(); })) {
        lmtest::saveWindowShot(GetDesktopWindow(), shotPath("falling_object_no_grain"));
        FAIL() << "no grain was drawn over the picture; " << describe(frame) << " (the screen: "
               << shotPath("falling_object_no_grain") << ")";
    }
    // The grains keep falling: for six seconds (several falls of a second)
    // the view comes to differ from each read before, so a preview that
    // stops after a while is seen standing.
    const DWORD run = 6000;
    const DWORD started = GetTickCount();
    for (int changes = 0; GetTickCount() - started < run; ++changes) {
        const std::vector<int> before = frame.grains;
        const DWORD seen = GetTickCount() - started;
        ASSERT_TRUE(readUntil([&] { return !frame.grains.empty() && frame.grains != before; }))
            << "the grains stood still from " << seen << " ms of falling on, after " << changes << " changes; "
            << describe(frame);
    }
    EXPECT_EQ(lmtest::saveWindowShot(program.window, shotPath("falling_object_preview")), 0);
    program.closeTool(dialog, IDM_TOOL_FALLING_OBJECT);
}

}  // namespace
