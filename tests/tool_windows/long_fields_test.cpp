// A tool window's field that holds a path, a name or a text to search or
// replace and does not fit its buffer (in bytes, its end included; Japanese
// characters count two), or holds a text the code page cannot spell exactly,
// is refused with a message naming the field, and nothing is done under the
// name cut to the buffer or a look-alike of it: no file written over, copied
// or opened.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "core/dialog_fields.h"
#include "core/modeless_dialog.h"
#include "core/sjis_string.h"
#include "resources/dev_tool_dialogs.h"
#include "resources/resource.h"
#include "shell/messages.h"
#include "surface/surface_engine.h"
#include "tests/support/dialog_script.h"
#include "tests/support/path_aliases.h"
#include "tests/support/wide_names.h"
#include "tests/tool_windows/tool_window_desk.h"
#include "tools/falling_object_controller.h"
#include "tools/file_pack_module.h"
#include "tools/script_compile_module.h"
#include "tools/script_tool_dialogs.h"
#include "tools/small_generators.h"
#include "tools/tool_modes.h"
#include "tools/tool_windows.h"

using lmtest::DialogScript;
using lmtest::DialogStep;
using lmtest::messageBoxText;
using lmtest::messageBoxWideText;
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

struct ToolField {
    std::function<int()> open;
    int slot;
    int field;
    const char* label;
    int size;  // the bytes the value must fit in, its end included
    int button;
    const char* caption;
    int kind = FIELD_NAME;  // FIELD_TEXT: written into a file as Shift_JIS
};

// Every field of the tool windows whose text becomes a path, a name or (the
// pack's prefix) text of a file, with a button that reads it.
std::vector<ToolField> toolFields(SurfaceEngine& engine) {
    auto falling = [&engine] { return openFallingObjectController(engine); };
    return {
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
         FILE_PACK_CAPTION, FIELD_TEXT},
        {openFilePackModule, SLOT_FILE_PACK, IDC_PACK_EXPORT, "path", PATH_SIZE, IDC_PACK_PACK, FILE_PACK_CAPTION},
        {openFilePackModule, SLOT_FILE_PACK, IDC_PACK_LIST, "in", PATH_SIZE, IDC_PACK_SAVE, FILE_PACK_CAPTION},
        {openFilePackModule, SLOT_FILE_PACK, IDC_PACK_DAT, "out", PATH_SIZE, IDC_PACK_OPEN_DAT, FILE_PACK_CAPTION},
        {openFontConvertModule, SLOT_FONT_CONVERT, IDC_FONT_FACE, "Font - name", 128, IDC_FONT_SAVE, "ZEQ32"},
        {openFontConvertModule, SLOT_FONT_CONVERT, IDC_FONT_OUTPUT, "File - name", PATH_SIZE, IDC_FONT_SAVE, "ZEQ32"},
        {falling, SLOT_FALLING_OBJECT, IDC_FALLING_PROJECT, "File", 1024, IDC_FALLING_SAVE, "Error"},
        {falling, SLOT_FALLING_OBJECT, IDC_FALLING_BG, "BG", 1024, IDC_FALLING_SAVE, "Error"},
        {falling, SLOT_FALLING_OBJECT, IDC_FALLING_SPRITE, "Sprite", 1024, IDC_FALLING_SAVE, "Error"},
    };
}

// The settings files the tool windows keep, to see that a refusal wrote none.
std::vector<std::string> keptFiles(const lmtest::ToolWindowDesk& desk) {
    return {desk.path("savedata\\tool_nux32.sav"), desk.path("savedata\\tool_hbx32.sav"),
            desk.path("savedata\\tool_zeq32.sav")};
}

// The field's window opened, the field filled, its button pressed: the
// message it shows, with the kept files checked unchanged. window gets the
// tool window (null when it did not open).
std::wstring refusalOf(const ToolField& c, const std::vector<std::string>& kept,
                       const std::function<void(HWND window)>& fill, HWND* window) {
    *window = nullptr;
    EXPECT_EQ(c.open(), 0);
    lmtest::pumpMessages();
    *window = modelessDialogs[c.slot].window();
    if (!*window) {
        ADD_FAILURE() << "the tool window did not open";
        return L"";
    }
    std::vector<std::string> before;
    for (const std::string& file : kept) before.push_back(readText(file));
    fill(*window);
    std::wstring shown;
    DialogScript script({DialogStep{IDOK, "", [&](HWND box) { shown = messageBoxWideText(box); }, c.caption}});
    pressButton(*window, c.button);
    EXPECT_TRUE(script.finish()) << "no message";
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(readText(kept[i]), before[i]) << kept[i];
    return shown;
}

TEST(LongToolFields, EachFieldThatDoesNotFitIsRefusedByName) {
    lmtest::ToolWindowDesk desk("long_tool_fields");
    SurfaceEngine engine(0, 0, 32);
    // The paths are typed in a short folder of the test's own: the desk's
    // grows with the checkout's depth.
    const std::string folder = lmtest::twoDriveFolder("long tool fields");
    ASSERT_FALSE(folder.empty());
    const std::vector<ToolField> cases = toolFields(engine);
    const std::vector<std::string> kept = keptFiles(desk);
    for (const ToolField& c : cases) {
        SCOPED_TRACE(c.label);
        // A path one byte too many, from the short folder; a name's value
        // starts shorter still, within a name's buffer.
        const bool isPath = c.size >= PATH_SIZE - 1;
        const std::string value = filledTo(isPath ? folder : std::string("name"), c.size);
        ASSERT_EQ(static_cast<int>(value.size()), c.size);
        HWND window = nullptr;
        const std::wstring shown =
            refusalOf(c, kept, [&](HWND w) { SetDlgItemTextA(w, c.field, value.c_str()); }, &window);
        ASSERT_TRUE(window);
        EXPECT_EQ(shown, lmtest::wideOf(fieldTooLongText(c.label, c.size)));
        // The field keeps what was typed, for the user to shorten.
        if (IsWindow(window)) {
            char text[2048] = {};
            GetDlgItemTextA(window, c.field, text, sizeof text);
            EXPECT_EQ(text, value);
            SetDlgItemTextA(window, c.field, "");
        }
    }
}

// Pasted in wide form, a text the code page cannot spell is refused by the
// field's name and the first character it cannot hold, never read as the
// look-alike the ANSI call hands over (a backslash for the yen sign, "e" for
// "é", U+FF5E for the wave dash U+301C, whose name is another file's):
// nothing is kept or written.
TEST(UnspellableToolFields, EachFieldRefusesATextTheCodePageCannotSpell) {
    lmtest::ToolWindowDesk desk("unspellable_tool_fields");
    SurfaceEngine engine(0, 0, 32);
    // Paths below a folder of the desk's, so that "..\\" stays in it.
    const std::wstring folder = lmtest::wideOf(desk.folder()) + L"fields\\";
    // A text field takes the first seven: it gets one of the last three.
    const size_t count = sizeof lmtest::REFUSED_NAMES / sizeof lmtest::REFUSED_NAMES[0];
    const std::vector<ToolField> fields = toolFields(engine);
    const std::vector<std::string> kept = keptFiles(desk);
    for (size_t i = 0; i < fields.size(); ++i) {
        const ToolField& c = fields[i];
        std::vector<const lmtest::RefusedName*> texts = {
            &lmtest::REFUSED_NAMES[c.kind == FIELD_TEXT ? count - 1 - i % 3 : i % count]};
        // A text field takes U+301C and U+2016 as the codes Unicode also has
        // as U+FF5E and U+2225: every name field is given both.
        for (size_t k = 0; c.kind == FIELD_NAME && k < 2; ++k)
            if (texts[0] != &lmtest::REFUSED_NAMES[k]) texts.push_back(&lmtest::REFUSED_NAMES[k]);
        for (const lmtest::RefusedName* text : texts) {
            const std::wstring value = (c.size >= PATH_SIZE - 1 ? folder : std::wstring()) + text->text;
            SCOPED_TRACE(std::string(c.label) + ": " + lmtest::traceOf(value));
            HWND window = nullptr;
            const std::wstring shown =
                refusalOf(c, kept, [&](HWND w) { SetDlgItemTextW(w, c.field, value.c_str()); }, &window);
            ASSERT_TRUE(window);
            EXPECT_EQ(shown, fieldUnspellableText(c.label, text->refused));
            EXPECT_TRUE(lmtest::fileTreeOf(desk.folder() + "fields\\").empty()) << "written beside the fields' folder";
            if (IsWindow(window)) {
                wchar_t typed[1024] = {};
                GetDlgItemTextW(window, c.field, typed, 1024);
                EXPECT_EQ(lmtest::traceOf(typed), lmtest::traceOf(value)) << "the field lost what was typed";
                SetDlgItemTextA(window, c.field, "");
            }
        }
    }
}

// The Script Compile Module over the desk's folder with script, a new
// "@abc\r\nline\r\n" in it, selected; null when it is not.
HWND openOverScene(const lmtest::ToolWindowDesk& desk, const std::string& script) {
    writeText(script, "@abc\r\nline\r\n");
    HWND window = lmtest::openToolWindow(openScriptCompileModule, SLOT_SCRIPT_COMPILE);
    if (!window) return nullptr;
    SetDlgItemTextA(window, IDC_SCRIPT_MASKS, "*.txt");
    SetDlgItemTextA(window, IDC_SCRIPT_ROOT, desk.folder().c_str());
    HWND list = GetDlgItem(window, IDC_SCRIPT_FILES);
    const std::string name = script.substr(script.rfind('\\') + 1);
    LRESULT item = SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name.c_str()));
    if (item == LB_ERR) return nullptr;
    SendMessageA(list, LB_SETSEL, TRUE, item);
    return window;
}

// The dialogs the Script Compile Module opens over a selected script: the
// same refusals, and the dialog stays open with what was typed; the texts
// to search and replace as well, which would be written into the script.
TEST(LongToolFields, TheScriptActionDialogsRefuseAFieldTheyCannotUse) {
    lmtest::ToolWindowDesk desk("long_script_fields");
    const std::string script = desk.path("scene.txt");
    HWND window = openOverScene(desk, script);
    ASSERT_TRUE(window);
    // The long paths start from a short folder: the desk's grows with the
    // checkout's depth.
    const std::string folder = lmtest::twoDriveFolder("long script fields");
    ASSERT_FALSE(folder.empty());
    const std::wstring wideFolder = lmtest::wideOf(folder);
    auto tooLong = [](const char* label, int size) { return lmtest::wideOf(fieldTooLongText(label, size)); };
    struct Case {
        int action;
        int field;
        const char* label;
        std::wstring value;
        std::wstring said;
    };
    const Case cases[] = {
        {IDC_SCRIPT_ACTING_SCRIPT, IDC_ACTING_TABLE, "翻訳テーブル", lmtest::wideOf(filledTo(folder, PATH_SIZE)),
         tooLong("翻訳テーブル", PATH_SIZE)},
        {IDC_SCRIPT_TEXT_TO_SCRIPT, IDC_T2S_NAME_LIST, "名前リスト", lmtest::wideOf(filledTo(folder, PATH_SIZE)),
         tooLong("名前リスト", PATH_SIZE)},
        {IDC_SCRIPT_TEXT_TO_SCRIPT, IDC_T2S_HEADER, "ヘッダー", lmtest::wideOf(filledTo(folder, PATH_SIZE)),
         tooLong("ヘッダー", PATH_SIZE)},
        {IDC_SCRIPT_TEXT_TO_SCRIPT, IDC_T2S_FOOTER, "フッター", lmtest::wideOf(filledTo(folder, PATH_SIZE)),
         tooLong("フッター", PATH_SIZE)},
        {IDC_SCRIPT_TEXT_TO_SCRIPT, IDC_T2S_VOICE_EXTENSION, "音声ファイルの拡張子",
         lmtest::wideOf(filledTo("", PATH_SIZE)), tooLong("音声ファイルの拡張子", PATH_SIZE)},
        // An abbreviation keeps three bytes: four would number another speaker's voices.
        {IDC_SCRIPT_VOICE_NUMBERING, 1012, "略称 0", L"abcd", tooLong("略称 0", 4)},
        // Cut, a text to search or replace would be another.
        {IDC_SCRIPT_REPLACE, IDC_REPLACE_BEFORE, "置換前", lmtest::wideOf(filledTo("line", 256)),
         tooLong("置換前", 256)},
        {IDC_SCRIPT_REPLACE, IDC_REPLACE_AFTER, "置換後", lmtest::wideOf(filledTo("", 256)), tooLong("置換後", 256)},
        // Texts the code page cannot spell.
        {IDC_SCRIPT_ACTING_SCRIPT, IDC_ACTING_TABLE, "翻訳テーブル", wideFolder + L"caf\u00E9.txt",
         fieldUnspellableText("翻訳テーブル", 0xE9)},
        {IDC_SCRIPT_TEXT_TO_SCRIPT, IDC_T2S_NAME_LIST, "名前リスト", wideFolder + L"..\u00A5names.txt",
         fieldUnspellableText("名前リスト", 0xA5)},
        {IDC_SCRIPT_TEXT_TO_SCRIPT, IDC_T2S_HEADER, "ヘッダー", wideFolder + L"a\u00A5b.txt",
         fieldUnspellableText("ヘッダー", 0xA5)},
        {IDC_SCRIPT_TEXT_TO_SCRIPT, IDC_T2S_FOOTER, "フッター", wideFolder + L"caf\u00E9.txt",
         fieldUnspellableText("フッター", 0xE9)},
        // The name list, header and footer name files: the wave dash U+301C
        // and U+FF5E are two names.
        {IDC_SCRIPT_TEXT_TO_SCRIPT, IDC_T2S_NAME_LIST, "名前リスト", wideFolder + L"\u301C.txt",
         fieldUnspellableText("名前リスト", 0x301C)},
        {IDC_SCRIPT_TEXT_TO_SCRIPT, IDC_T2S_FOOTER, "フッター", wideFolder + L"a\u2014b.txt",
         fieldUnspellableText("フッター", 0x2014)},
        {IDC_SCRIPT_TEXT_TO_SCRIPT, IDC_T2S_HEADER, "ヘッダー", wideFolder + L"a\u301Cb.txt",
         fieldUnspellableText("ヘッダー", 0x301C)},
        {IDC_SCRIPT_TEXT_TO_SCRIPT, IDC_T2S_HEADER, "ヘッダー", wideFolder + L"a\u2016b.txt",
         fieldUnspellableText("ヘッダー", 0x2016)},
        {IDC_SCRIPT_TEXT_TO_SCRIPT, IDC_T2S_VOICE_EXTENSION, "音声ファイルの拡張子", L".caf\u00E9",
         fieldUnspellableText("音声ファイルの拡張子", 0xE9)},
        {IDC_SCRIPT_VOICE_NUMBERING, 1012, "略称 0", L"\u00A5", fieldUnspellableText("略称 0", 0xA5)},
        // Read best fit, "liné" would replace "line", and the yen sign be written as a backslash.
        {IDC_SCRIPT_REPLACE, IDC_REPLACE_BEFORE, "置換前", L"lin\u00E9", fieldUnspellableText("置換前", 0xE9)},
        {IDC_SCRIPT_REPLACE, IDC_REPLACE_AFTER, "置換後", L"x\u00A5y", fieldUnspellableText("置換後", 0xA5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label) + ": " + lmtest::traceOf(c.value));
        const std::string before = readText(script);
        std::wstring shown;
        std::wstring stayed;
        DialogScript steps({
            {IDOK, "", [&](HWND dialog) {
                 if (c.action == IDC_SCRIPT_ACTING_SCRIPT)
                     CheckRadioButton(dialog, IDC_ACTING_EXPORT, IDC_ACTING_IMPORT, IDC_ACTING_IMPORT);
                 // A text the script holds to replace, when the row's field is the other one.
                 if (c.action == IDC_SCRIPT_REPLACE) SetDlgItemTextA(dialog, IDC_REPLACE_BEFORE, "line");
                 SetDlgItemTextW(dialog, c.field, c.value.c_str());
             }},
            {IDOK, "", [&](HWND box) { shown = messageBoxWideText(box); }},
            {IDCANCEL, "", [&](HWND dialog) {
                 wchar_t text[1024] = {};
                 GetDlgItemTextW(dialog, c.field, text, 1024);
                 stayed = text;
             }},
        });
        pressButton(window, c.action);
        EXPECT_TRUE(steps.finish()) << steps.answered() << " dialogs answered";
        EXPECT_EQ(shown, c.said);
        EXPECT_EQ(lmtest::traceOf(stayed), lmtest::traceOf(c.value)) << "the dialog closed, or lost what was typed";
        EXPECT_EQ(readText(script), before) << "the script was rewritten";
    }
}

// One file of 16 bytes from output or source, numbered 1 to 1 with prefix
// "c_": the text of the box the generator answered with ("" none).
std::wstring generateDummyFile(HWND window, const std::wstring& output, const std::wstring& source) {
    SetDlgItemTextW(window, IDC_DUMMY_OUTPUT, output.c_str());
    CheckRadioButton(window, IDC_DUMMY_BYTES, IDC_DUMMY_MEGABYTES, IDC_DUMMY_BYTES);
    SetDlgItemTextA(window, IDC_DUMMY_SIZE, "16");
    SetDlgItemTextW(window, IDC_DUMMY_SOURCE, source.c_str());
    SetDlgItemTextA(window, IDC_DUMMY_PREFIX, "c_");
    SetDlgItemTextA(window, IDC_DUMMY_FIRST, "1");
    SetDlgItemTextA(window, IDC_DUMMY_LAST, "1");
    std::wstring shown;
    DialogScript script(
        {DialogStep{IDOK, "", [&](HWND box) { shown = messageBoxWideText(box); }, "Dummy File Generator"}});
    pressButton(window, IDOK);
    EXPECT_TRUE(script.finish()) << "no message";
    return shown;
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
        const std::wstring shown = generateDummyFile(window, lmtest::wideOf(c.output), lmtest::wideOf(c.source));
        EXPECT_EQ(shown, lmtest::wideOf(fieldTooLongText(c.label, PATH_SIZE)));
        EXPECT_EQ(readText(existing), "the user's data");
        EXPECT_FALSE(lmtest::exists(folder + "c_0001.bin")) << "a copy of the file the cut source names";
    }
}

// Typed in wide form, an output or a source the code page cannot spell
// leads to no look-alike: "..¥victim.bin" is not the file beside the
// folder, "a¥b.bin" not b.bin in a, "café.bin" not cafe.bin. Nothing is
// written and nothing said done; a plain Japanese name is written as typed.
TEST(UnspellableToolFields, TheDummyFileGeneratorWritesNoLookAlike) {
    lmtest::ToolWindowDesk desk("unspellable_dummy_fields");
    const std::string parent = desk.path("trap\\");
    const std::string folder = lmtest::makeNameTrap(parent, L"caf\u00E9.bin", L".bin", lmtest::numberedContents);
    ASSERT_FALSE(folder.empty());
    const std::wstring names = lmtest::wideOf(folder);
    HWND window = lmtest::openToolWindow(openDummyFileGenerator, SLOT_DUMMY_FILE);
    ASSERT_TRUE(window);
    struct Case {
        std::wstring output, source;
        std::wstring said;
        std::wstring written;  // the file made, from the trap's parent; "" none
    };
    const Case cases[] = {
        {names + L"..\u00A5victim.bin", L"", fieldUnspellableText("出力ファイル", 0xA5), L""},
        {names + L"a\u00A5b.bin", L"", fieldUnspellableText("出力ファイル", 0xA5), L""},
        {names + L"caf\u00E9.bin", L"", fieldUnspellableText("出力ファイル", 0xE9), L""},
        // Its copies go beside it: cafe.bin's would be c_0001.bin.
        {L"", names + L"caf\u00E9.bin", fieldUnspellableText("複製元のファイル", 0xE9), L""},
        {names + L"ソース.bin", L"", lmtest::wideOf(dummyFileMessage(2)), L"names\\ソース.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("output " + lmtest::traceOf(c.output) + ", source " + lmtest::traceOf(c.source));
        lmtest::FileTree expected = lmtest::fileTreeOf(parent);
        if (!c.written.empty()) expected[c.written] = std::vector<unsigned char>(16, 0);
        const std::wstring shown = generateDummyFile(window, c.output, c.source);
        EXPECT_EQ(shown, c.said);
        const lmtest::FileTree after = lmtest::fileTreeOf(parent);
        EXPECT_EQ(after, expected) << lmtest::treeNames(after);
    }
}

// A field whose text is written into files as Shift_JIS takes them as their
// codes, where a name field refuses them: Replace writes them into the
// script as those bytes and finds them there, the voice extension and an
// abbreviation keep them for the script, the pack's prefix for its define
// table. Nothing is refused.
TEST(TextToolFields, TheCharactersJisHasOnceAreTakenAsTheirCodes) {
    lmtest::ToolWindowDesk desk("text_tool_fields");
    const std::wstring JIS_ONCE = lmtest::JIS_ONCE;
    const std::string JIS_ONCE_CODES = lmtest::JIS_ONCE_CODES;
    const std::string script = desk.path("scene.txt");
    HWND window = openOverScene(desk, script);
    ASSERT_TRUE(window);
    const struct {
        std::wstring before, after;
        std::string written;
    } replaces[] = {
        {L"line", JIS_ONCE, "@abc\r\n" + JIS_ONCE_CODES + "\r\n"},
        {JIS_ONCE, L"line", "@abc\r\nline\r\n"},
    };
    for (const auto& c : replaces) {
        SCOPED_TRACE(lmtest::traceOf(c.before + L" -> " + c.after));
        std::wstring said;
        DialogScript steps({
            {IDOK, "", [&](HWND dialog) {
                 SetDlgItemTextW(dialog, IDC_REPLACE_BEFORE, c.before.c_str());
                 SetDlgItemTextW(dialog, IDC_REPLACE_AFTER, c.after.c_str());
             }},
            {IDOK, "", [&](HWND box) { said = messageBoxWideText(box); }},
        });
        pressButton(window, IDC_SCRIPT_REPLACE);
        EXPECT_TRUE(steps.finish()) << steps.answered() << " dialogs answered";
        EXPECT_EQ(said, lmtest::wideOf("1ヶ所の文字列を置換しました。"));
        EXPECT_EQ(readText(script), c.written);
    }

    // The dialogs whose records the script tools write from; a refusal
    // would keep them open.
    TextToScriptSettings text = {};
    {
        DialogScript steps({{IDOK, "", [&](HWND dialog) {
                                 SetDlgItemTextW(dialog, IDC_T2S_VOICE_EXTENSION, (L"ogg" + JIS_ONCE).c_str());
                             }}});
        EXPECT_EQ(runTextToScriptDialog(window, &text), 0);
        EXPECT_TRUE(steps.finish());
    }
    EXPECT_EQ(std::string(text.voiceExtension), "ogg" + JIS_ONCE_CODES);
    for (size_t i = 0; i < JIS_ONCE.size(); ++i) {
        SCOPED_TRACE(lmtest::traceOf(JIS_ONCE.substr(i, 1)));
        VoiceNumberingSettings voice = {};
        voice.digits = 4;
        DialogScript steps({{IDOK, "", [&](HWND dialog) {
                                 SetDlgItemTextW(dialog, 1012, (L"a" + JIS_ONCE.substr(i, 1)).c_str());
                             }}});
        EXPECT_EQ(runVoiceNumberingDialog(window, &voice), 0);
        EXPECT_TRUE(steps.finish());
        EXPECT_EQ(std::string(voice.abbreviations[0]), "a" + JIS_ONCE_CODES.substr(2 * i, 2));
    }
    pressButton(window, IDCANCEL);

    HWND pack = lmtest::openToolWindow(openFilePackModule, SLOT_FILE_PACK);
    ASSERT_TRUE(pack);
    SetDlgItemTextW(pack, IDC_PACK_PREFIX, (L"FID" + JIS_ONCE + L"_").c_str());
    std::wstring said;
    {
        DialogScript steps({DialogStep{IDOK, "", [&](HWND box) { said = messageBoxWideText(box); }}});
        pressButton(pack, IDC_PACK_SAVE);
        EXPECT_TRUE(steps.finish());
    }
    EXPECT_EQ(said, lmtest::wideOf(filePackMessage(3)));
    const std::string kept = readText(desk.path("savedata\\tool_hbx32.sav"));
    EXPECT_NE(kept.find(std::string("FID") + JIS_ONCE_CODES + "_" + std::string(1, '\0')), std::string::npos);
    pressButton(pack, IDCANCEL);
}

// What the Falling Object Controller's Play asked the viewer to open.
std::vector<std::string>& openedPictures() {
    static std::vector<std::string> paths;
    return paths;
}

int recordOpenedPicture(const char* path) {
    openedPictures().push_back(path);
    return 0;
}

// The Falling Object Controller's other buttons read their fields as the
// fields hold them too: Play never shows cafe.bmp for a BG typed as
// "café.bmp", Load never loads the project a\b.txt for "a¥b.txt", Edit never
// starts the editor on it, and View never starts the viewer on a picture's
// look-alike. Each is refused, naming the field and the character, and
// nothing is opened, loaded or started.
TEST(UnspellableToolFields, TheFallingObjectButtonsUseNoLookAlike) {
    lmtest::ToolWindowDesk desk("unspellable_falling_fields");
    const std::string bg = desk.path("d.bmp"), sprite = desk.path("grain.png");
    ASSERT_TRUE(CopyFileA(lmtest::fixturePath("viewer/road/d.bmp").c_str(), bg.c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(lmtest::fixturePath("viewer/grain.png").c_str(), sprite.c_str(), FALSE));
    const std::string picture = readText(bg);
    const std::string pictures = lmtest::makeNameTrap(desk.path("pictures\\"), L"caf\u00E9.bmp", L".bmp", [&](int) {
        return std::vector<unsigned char>(picture.begin(), picture.end());
    });
    ASSERT_FALSE(pictures.empty());
    // Each project names the BG and the Sprite; the look-alikes' BG is the trap's cafe.bmp.
    auto project = [&](const std::string& background) {
        FallingProject p = {};
        lstrcpynA(p.background, background.c_str(), sizeof p.background);
        lstrcpynA(p.sprite, sprite.c_str(), sizeof p.sprite);
        for (int i = 0; i < FIXED_PARAMETER_COUNT; ++i) p.fixed[i] = FIXED_FIELDS[i].defaultValue;
        for (int i = 0; i < VARIABLE_PARAMETER_COUNT; ++i) p.variable[i] = VARIABLE_FIELDS[i].defaultValue;
        const std::string text = buildProjectText(p);
        return std::vector<unsigned char>(text.begin(), text.end());
    };
    const std::string projects = lmtest::makeNameTrap(desk.path("projects\\"), L"a\u00A5b.txt", L".txt",
                                                      [&](int) { return project(pictures + "cafe.bmp"); });
    ASSERT_FALSE(projects.empty());
    // Edit starts the text editor, View this program: both the recorder.
    const std::string record = desk.path("record.txt");
    desk.configureTools(lmtest::recorderPath(), "", "");
    const std::string viewer = desk.path(LM_BITS == 64 ? "lm64.exe" : "lm32.exe");
    ASSERT_TRUE(CopyFileA(lmtest::recorderPath().c_str(), viewer.c_str(), FALSE));
    setViewerServices(ViewerServices{recordOpenedPicture, nullptr, nullptr, nullptr, nullptr, nullptr});

    SurfaceEngine engine(0, 0, 32);
    ASSERT_EQ(openFallingObjectController(engine), 0);
    lmtest::pumpMessages();
    HWND window = modelessDialogs[SLOT_FALLING_OBJECT].window();
    ASSERT_TRUE(window);
    const std::wstring widePictures = lmtest::wideOf(pictures), wideProjects = lmtest::wideOf(projects);
    struct Case {
        const char* button;
        int id;
        std::wstring file, background, sprite;
        std::wstring said;
        std::string started;  // the program Edit or View would start, "" for none
    };
    const Case cases[] = {
        {"Play", IDOK, L"", widePictures + L"caf\u00E9.bmp", lmtest::wideOf(sprite), fieldUnspellableText("BG", 0xE9),
         ""},
        {"Play", IDOK, L"", lmtest::wideOf(bg), widePictures + L"a\u00A5b.bmp", fieldUnspellableText("Sprite", 0xA5),
         ""},
        {"Load", IDC_FALLING_LOAD, wideProjects + L"a\u00A5b.txt", L"", L"", fieldUnspellableText("File", 0xA5), ""},
        {"Edit", IDC_FALLING_EDIT_PROJECT, wideProjects + L"a\u00A5b.txt", L"", L"",
         fieldUnspellableText("File", 0xA5), lmtest::recorderPath()},
        {"View BG", IDC_FALLING_VIEW_BG, L"", widePictures + L"caf\u00E9.bmp", L"", fieldUnspellableText("BG", 0xE9),
         viewer},
        {"View Sprite", IDC_FALLING_VIEW_SPRITE, L"", L"", widePictures + L"..\u00A5victim.bmp",
         fieldUnspellableText("Sprite", 0xA5), viewer},
        // What a text field would take as the codes of U+FF5E and U+2225.
        {"Edit", IDC_FALLING_EDIT_PROJECT, wideProjects + L"a\u301Cb.txt", L"", L"",
         fieldUnspellableText("File", 0x301C), lmtest::recorderPath()},
        {"Edit", IDC_FALLING_EDIT_PROJECT, wideProjects + L"a\u2016b.txt", L"", L"",
         fieldUnspellableText("File", 0x2016), lmtest::recorderPath()},
        {"View BG", IDC_FALLING_VIEW_BG, L"", widePictures + L"a\u301Cb.bmp", L"", fieldUnspellableText("BG", 0x301C),
         viewer},
        {"View Sprite", IDC_FALLING_VIEW_SPRITE, L"", L"", widePictures + L"a\u2016b.bmp",
         fieldUnspellableText("Sprite", 0x2016), viewer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + ": " + lmtest::traceOf(c.file + c.background + c.sprite));
        openedPictures().clear();
        desk.recordInto(record);
        SetDlgItemTextW(window, IDC_FALLING_PROJECT, c.file.c_str());
        SetDlgItemTextW(window, IDC_FALLING_BG, c.background.c_str());
        SetDlgItemTextW(window, IDC_FALLING_SPRITE, c.sprite.c_str());
        std::wstring said;
        DialogScript script({DialogStep{IDOK, "", [&](HWND box) { said = messageBoxWideText(box); }, "Error"}});
        pressButton(window, c.id);
        const bool spoke = script.answered() == 1;
        script.finish();
        EXPECT_TRUE(spoke) << "nothing was said";
        EXPECT_EQ(said, c.said) << lmtest::traceOf(said);
        EXPECT_TRUE(openedPictures().empty()) << openedPictures().front();
        // A program started on a look-alike is named, once its record is whole.
        if (!c.started.empty() && !spoke)
            ADD_FAILURE() << "started: " << lmtest::recordText(lmtest::waitForRecord(record, c.started,
                                                                                     lmtest::RECORD_TIMEOUT));
        EXPECT_FALSE(lmtest::exists(record)) << "a program was started";
        wchar_t kept[1024] = {};
        GetDlgItemTextW(window, IDC_FALLING_BG, kept, 1024);
        EXPECT_EQ(lmtest::traceOf(kept), lmtest::traceOf(c.background)) << "the BG field changed";
    }
    pressButton(window, IDCANCEL);
    setViewerServices(ViewerServices{});
}

// The Script Compile Module lists by the masks as the field holds them: the
// mask "*.café" lists no file, where read as its look-alike "*.cafe" it
// would list x.cafe for an action to work on.
TEST(UnspellableToolFields, TheScriptMasksListNoLookAlike) {
    lmtest::ToolWindowDesk desk("unspellable_script_masks");
    const std::string root = desk.path("masks\\");
    CreateDirectoryA(root.c_str(), nullptr);
    writeText(root + "x.cafe", "@abc\r\n");
    writeText(root + "y.txt", "@abc\r\n");
    HWND window = lmtest::openToolWindow(openScriptCompileModule, SLOT_SCRIPT_COMPILE);
    ASSERT_TRUE(window);
    SetDlgItemTextA(window, IDC_SCRIPT_ROOT, root.c_str());
    HWND list = GetDlgItem(window, IDC_SCRIPT_FILES);
    // The files listed; folders show as "<name>".
    auto listed = [list] {
        std::vector<std::string> items;
        const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            char item[PATH_SIZE] = {};
            if (SendMessageA(list, LB_GETTEXTLEN, i, 0) < PATH_SIZE)
                SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item));
            if (item[0] != '<') items.push_back(item);
        }
        return items;
    };
    const struct {
        const wchar_t* masks;
        std::vector<std::string> listed;
    } cases[] = {
        {L"*.caf\u00E9", {}},
        {L"*.txt;*.caf\u00E9", {}},
        {L"*.cafe", {"x.cafe"}},
        {L"*.txt", {"y.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(lmtest::traceOf(c.masks));
        SetDlgItemTextW(window, IDC_SCRIPT_MASKS, c.masks);
        EXPECT_EQ(listed(), c.listed);
    }
    pressButton(window, IDCANCEL);
}

}  // namespace
