// A tool window's field that holds a path or a name and does not fit its
// buffer (in bytes, its end included; Japanese characters count two) is
// refused with a message naming the field, and nothing is done under the
// name cut to the buffer: no file written over, copied or opened.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "core/modeless_dialog.h"
#include "core/sjis_string.h"
#include "resources/dev_tool_dialogs.h"
#include "resources/resource.h"
#include "shell/messages.h"
#include "surface/surface_engine.h"
#include "tests/support/dialog_script.h"
#include "tests/support/path_aliases.h"
#include "tests/tool_windows/tool_window_desk.h"
#include "tools/file_pack_module.h"
#include "tools/script_compile_module.h"
#include "tools/tool_windows.h"

using lmtest::DialogScript;
using lmtest::DialogStep;
using lmtest::messageBoxText;
using lmtest::pressButton;
using lmtest::readText;
using lmtest::writeText;

namespace {

// Exactly bytes bytes: the start, then "名" (two bytes) up to the end, and
// an 'a' where one byte is left over.
std::string filledTo(const std::string& start, int bytes) {
    std::string text = start;
    while (static_cast<int>(text.size()) + 2 <= bytes) text += "名";
    if (static_cast<int>(text.size()) < bytes) text += "a";
    return text;
}

TEST(LongToolFields, EachFieldThatDoesNotFitIsRefusedByName) {
    lmtest::ToolWindowDesk desk("long_tool_fields");
    SurfaceEngine engine(0, 0, 32);
    // The paths are typed in a short folder of the test's own: the desk's
    // grows with the checkout's depth.
    const std::string folder = lmtest::twoDriveFolder("long tool fields");
    ASSERT_FALSE(folder.empty());
    struct Case {
        std::function<int()> open;
        int slot;
        int field;
        const char* label;
        int size;  // the bytes the value must fit in, its end included
        int button;
        const char* caption;
    };
    const Case cases[] = {
        {openDummyFileGenerator, SLOT_DUMMY_FILE, IDC_DUMMY_OUTPUT, "出力ファイル", PATH_SIZE, IDOK,
         "Dummy File Generator"},
        {openDummyFileGenerator, SLOT_DUMMY_FILE, IDC_DUMMY_SOURCE, "複製元のファイル", PATH_SIZE, IDOK,
         "Dummy File Generator"},
        {openDummyFileGenerator, SLOT_DUMMY_FILE, IDC_DUMMY_PREFIX, "接頭語", PATH_SIZE, IDOK, "Dummy File Generator"},
        // The root gets its trailing backslash within the buffer.
        {openScriptCompileModule, SLOT_SCRIPT_COMPILE, IDC_SCRIPT_ROOT, "Path", PATH_SIZE - 1, IDC_SCRIPT_COMPILE,
         SCRIPT_COMPILE_CAPTION},
        {openScriptCompileModule, SLOT_SCRIPT_COMPILE, IDC_SCRIPT_ROOT, "Path", PATH_SIZE - 1, IDC_SCRIPT_EDIT,
         SCRIPT_COMPILE_CAPTION},
        // Kept for the next opening when the window closes, and said once it is gone.
        {openScriptCompileModule, SLOT_SCRIPT_COMPILE, IDC_SCRIPT_MASKS, "Extension", PATH_SIZE, IDCANCEL,
         SCRIPT_COMPILE_CAPTION},
        {openFilePackModule, SLOT_FILE_PACK, IDC_PACK_LIST, "in", PATH_SIZE, IDC_PACK_PACK, FILE_PACK_CAPTION},
        {openFilePackModule, SLOT_FILE_PACK, IDC_PACK_DAT, "out", PATH_SIZE, IDC_PACK_PACK, FILE_PACK_CAPTION},
        {openFilePackModule, SLOT_FILE_PACK, IDC_PACK_PREFIX, "prefix", PACK_PREFIX_SIZE, IDC_PACK_PACK,
         FILE_PACK_CAPTION},
        {openFilePackModule, SLOT_FILE_PACK, IDC_PACK_EXPORT, "path", PATH_SIZE, IDC_PACK_PACK, FILE_PACK_CAPTION},
        {openFilePackModule, SLOT_FILE_PACK, IDC_PACK_LIST, "in", PATH_SIZE, IDC_PACK_SAVE, FILE_PACK_CAPTION},
        {openFilePackModule, SLOT_FILE_PACK, IDC_PACK_DAT, "out", PATH_SIZE, IDC_PACK_OPEN_DAT, FILE_PACK_CAPTION},
        {openFontConvertModule, SLOT_FONT_CONVERT, IDC_FONT_FACE, "Font - name", 128, IDC_FONT_SAVE, "ZEQ32"},
        {openFontConvertModule, SLOT_FONT_CONVERT, IDC_FONT_OUTPUT, "File - name", PATH_SIZE, IDC_FONT_SAVE, "ZEQ32"},
        {[&] { return openFallingObjectController(engine); }, SLOT_FALLING_OBJECT, IDC_FALLING_PROJECT, "File", 1024,
         IDC_FALLING_SAVE, "Error"},
        {[&] { return openFallingObjectController(engine); }, SLOT_FALLING_OBJECT, IDC_FALLING_SPRITE, "Sprite", 1024,
         IDC_FALLING_SAVE, "Error"},
    };
    // The settings files the windows keep, to see that a refusal wrote none.
    const std::vector<std::string> kept = {desk.path("savedata\\tool_nux32.sav"), desk.path("savedata\\tool_hbx32.sav"),
                                           desk.path("savedata\\tool_zeq32.sav")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(c.open(), 0);
        lmtest::pumpMessages();
        HWND window = modelessDialogs[c.slot].window();
        ASSERT_TRUE(window);
        std::vector<std::string> before;
        for (const std::string& file : kept) before.push_back(readText(file));
        // A path one byte too many, from the short folder; a name's value
        // starts shorter still, within a name's buffer.
        const bool isPath = c.size >= PATH_SIZE - 1;
        const std::string value = filledTo(isPath ? folder : std::string("name"), c.size);
        ASSERT_EQ(static_cast<int>(value.size()), c.size);
        SetDlgItemTextA(window, c.field, value.c_str());
        std::string shown;
        DialogScript script({DialogStep{IDOK, "", [&](HWND box) { shown = messageBoxText(box); }, c.caption}});
        pressButton(window, c.button);
        EXPECT_TRUE(script.finish()) << "no message";
        EXPECT_EQ(shown, fieldTooLongText(c.label, c.size));
        for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(readText(kept[i]), before[i]) << kept[i];
        // The field keeps what was typed, for the user to shorten.
        if (IsWindow(window)) {
            char text[2048] = {};
            GetDlgItemTextA(window, c.field, text, sizeof text);
            EXPECT_EQ(text, value);
            SetDlgItemTextA(window, c.field, "");
        }
    }
}

// The dialogs the Script Compile Module opens over a selected script: the
// same refusal, and the dialog stays open with what was typed.
TEST(LongToolFields, TheScriptActionDialogsRefuseAFieldThatDoesNotFit) {
    lmtest::ToolWindowDesk desk("long_script_fields");
    const std::string script = desk.path("scene.txt");
    writeText(script, "@abc\r\nline\r\n");
    HWND window = lmtest::openToolWindow(openScriptCompileModule, SLOT_SCRIPT_COMPILE);
    ASSERT_TRUE(window);
    SetDlgItemTextA(window, IDC_SCRIPT_MASKS, "*.txt");
    SetDlgItemTextA(window, IDC_SCRIPT_ROOT, desk.folder().c_str());
    HWND list = GetDlgItem(window, IDC_SCRIPT_FILES);
    LRESULT item = SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("scene.txt"));
    ASSERT_NE(item, LB_ERR);
    SendMessageA(list, LB_SETSEL, TRUE, item);
    // The long paths start from a short folder: the desk's grows with the
    // checkout's depth.
    const std::string folder = lmtest::twoDriveFolder("long script fields");
    ASSERT_FALSE(folder.empty());
    struct Case {
        int action;
        int field;
        const char* label;
        int size;
        std::string value;
    };
    const Case cases[] = {
        {IDC_SCRIPT_ACTING_SCRIPT, IDC_ACTING_TABLE, "翻訳テーブル", PATH_SIZE, filledTo(folder, PATH_SIZE)},
        {IDC_SCRIPT_TEXT_TO_SCRIPT, IDC_T2S_NAME_LIST, "名前リスト", PATH_SIZE, filledTo(folder, PATH_SIZE)},
        {IDC_SCRIPT_TEXT_TO_SCRIPT, IDC_T2S_HEADER, "ヘッダー", PATH_SIZE, filledTo(folder, PATH_SIZE)},
        {IDC_SCRIPT_TEXT_TO_SCRIPT, IDC_T2S_FOOTER, "フッター", PATH_SIZE, filledTo(folder, PATH_SIZE)},
        {IDC_SCRIPT_TEXT_TO_SCRIPT, IDC_T2S_VOICE_EXTENSION, "音声ファイルの拡張子", PATH_SIZE, filledTo("", PATH_SIZE)},
        // An abbreviation keeps three bytes: four would number another speaker's voices.
        {IDC_SCRIPT_VOICE_NUMBERING, 1012, "略称 0", 4, "abcd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string before = readText(script);
        std::string shown, stayed;
        DialogScript steps({
            {IDOK, "", [&](HWND dialog) {
                 if (c.action == IDC_SCRIPT_ACTING_SCRIPT)
                     CheckRadioButton(dialog, IDC_ACTING_EXPORT, IDC_ACTING_IMPORT, IDC_ACTING_IMPORT);
                 SetDlgItemTextA(dialog, c.field, c.value.c_str());
             }},
            {IDOK, "", [&](HWND box) { shown = messageBoxText(box); }},
            {IDCANCEL, "", [&](HWND dialog) {
                 char text[1024] = {};
                 GetDlgItemTextA(dialog, c.field, text, sizeof text);
                 stayed = text;
             }},
        });
        pressButton(window, c.action);
        EXPECT_TRUE(steps.finish()) << steps.answered() << " dialogs answered";
        EXPECT_EQ(shown, fieldTooLongText(c.label, c.size));
        EXPECT_EQ(stayed, c.value) << "the dialog closed, or lost what was typed";
        EXPECT_EQ(readText(script), before) << "the script was rewritten";
    }
}

// The case: the output typed one extension past the buffer, whose
// first 259 bytes name a file holding the user's data; the source the same
// way. Nothing is written, the file stays whole, and no success is said.
TEST(LongToolFields, TheDummyFileGeneratorWritesNothingUnderACutName) {
    lmtest::ToolWindowDesk desk("long_dummy_fields");
    // In a short folder of the test's own, whatever the checkout's depth.
    const std::string folder = lmtest::twoDriveFolder("long dummy fields");
    ASSERT_FALSE(folder.empty());
    std::string existing = folder;
    while (existing.size() + 4 < static_cast<size_t>(PATH_SIZE - 1)) existing += "a";
    existing += ".bin";
    ASSERT_EQ(existing.size(), static_cast<size_t>(PATH_SIZE - 1));
    writeText(existing, "the user's data");
    ASSERT_EQ(readText(existing), "the user's data");
    HWND window = lmtest::openToolWindow(openDummyFileGenerator, SLOT_DUMMY_FILE);
    ASSERT_TRUE(window);
    struct Case {
        int field;
        const char* label;
        std::string output, source;
    };
    const Case cases[] = {
        {IDC_DUMMY_OUTPUT, "出力ファイル", existing + ".new", ""},
        {IDC_DUMMY_SOURCE, "複製元のファイル", "", existing + ".old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetDlgItemTextA(window, IDC_DUMMY_OUTPUT, c.output.c_str());
        CheckRadioButton(window, IDC_DUMMY_BYTES, IDC_DUMMY_MEGABYTES, IDC_DUMMY_BYTES);
        SetDlgItemTextA(window, IDC_DUMMY_SIZE, "16");
        SetDlgItemTextA(window, IDC_DUMMY_SOURCE, c.source.c_str());
        SetDlgItemTextA(window, IDC_DUMMY_PREFIX, "c_");
        SetDlgItemTextA(window, IDC_DUMMY_FIRST, "1");
        SetDlgItemTextA(window, IDC_DUMMY_LAST, "1");
        std::string shown;
        DialogScript script(
            {DialogStep{IDOK, "", [&](HWND box) { shown = messageBoxText(box); }, "Dummy File Generator"}});
        pressButton(window, IDOK);
        EXPECT_TRUE(script.finish()) << "no message";
        EXPECT_EQ(shown, fieldTooLongText(c.label, PATH_SIZE));
        EXPECT_EQ(readText(existing), "the user's data");
        EXPECT_FALSE(lmtest::exists(folder + "c_0001.bin")) << "a copy of the file the cut source names";
    }
}

}  // namespace
