// A viewer dialog's field that holds a path or a name and does not fit its
// buffer (in bytes, its end included; Japanese characters count two), or
// holds a text the code page cannot spell exactly, is refused with a message
// naming the field; the dialog stays open with it, and nothing is run,
// renamed, joined or kept under the name cut to the buffer or a look-alike.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <functional>
#include <string>

#include "core/file_system.h"
#include "core/sjis_string.h"
#include "resources/resource.h"
#include "shell/dialog_skin.h"
#include "shell/messages.h"
#include "shell/settings.h"
#include "tests/support/dialog_script.h"
#include "tests/support/path_aliases.h"
#include "tests/support/wide_names.h"
#include "tests/viewer/dialog_controls.h"
#include "tests/viewer/viewer_window.h"
#include "viewer/geometry_records.h"

namespace {

using lmtest::DialogScript;
using lmtest::DialogStep;

// Exactly bytes bytes: the start, then "名" (two bytes) up to the end, and
// an 'a' where one byte is left over.
std::string filledTo(const std::string& start, int bytes) {
    std::string text = start;
    while (static_cast<int>(text.size()) + 2 <= bytes) text += "名";
    if (static_cast<int>(text.size()) < bytes) text += "a";
    return text;
}

std::string wholeText(HWND dialog, int id) {
    char text[2048] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

struct ViewerField {
    const char* label;
    int field;
    std::function<void()> run;  // opens the dialog, which the script answers
    std::function<void(HWND)> prepare;
};

// Every field of the viewer's dialogs whose text becomes a path or a name.
std::vector<ViewerField> viewerFields(lmtest::PatternPictureWindow& w, JoinParams& join) {
    // A batch runs only with an operation listed: one that asks for nothing.
    auto addOperation = [](HWND dialog) {
        SendDlgItemMessageA(dialog, IDC_BATCH_AVAILABLE, LB_SETSEL, FALSE, -1);
        SendDlgItemMessageA(dialog, IDC_BATCH_AVAILABLE, LB_SETSEL, TRUE, 5);
        lmtest::press(dialog, IDC_BATCH_ADD);
    };
    auto batch = [&w] { w.viewer().batchProcess(); };
    auto preferences = [&w] { w.viewer().onCommand(IDM_PREFERENCES); };
    return {
        // First, while the picture is open: a batch closes it.
        {"新しい名前", IDC_RENAME_NAME, [&w] { w.viewer().renameFile(); }, nullptr},
        {"場所", IDC_BATCH_FOLDER, batch, addOperation},
        {"拡張子", IDC_BATCH_PATTERNS, batch, addOperation},
        {"保存先", IDC_BATCH_TARGET, batch, addOperation},
        {"プラグインの場所", IDC_PREF_PLUGIN_FOLDER, preferences, nullptr},
        {"機種名", IDC_PREF_CAMERA, preferences, nullptr},
        {"拡張子", IDC_PREF_CAMERA_PATTERNS, preferences, nullptr},
        {"画像編集ツール 1", IDC_PREF_IMAGE_EDITOR_1, preferences, nullptr},
        {"画像編集ツール 2", IDC_PREF_IMAGE_EDITOR_2, preferences, nullptr},
        {"バイナリー エディター", IDC_PREF_BINARY_EDITOR, preferences, nullptr},
        {"テキスト エディター", IDC_PREF_TEXT_EDITOR, preferences, nullptr},
        {"シェーダー コンパイラー", IDC_PREF_SHADER_COMPILER, preferences, nullptr},
        {"結合する画像", IDC_JOIN_PATH, [&w, &join] { w.viewer().showJoinDialog(mainWindow, &join); }, nullptr},
    };
}

TEST(LongViewerFields, EachFieldThatDoesNotFitIsRefusedByNameAndTheDialogStays) {
    lmtest::PatternPictureWindow w("long_viewer_fields", 16, 12, 0);
    ASSERT_EQ(w.opened, 0);
    const std::string picture = w.state().path;
    JoinParams join = {};
    const std::vector<ViewerField> cases = viewerFields(w, join);
    const std::string settingsFile = w.window.folder() + "savedata\\system.sav";
    // Typed from a short folder of the test's own: the window's grows with
    // the checkout's depth.
    const std::string folder = lmtest::twoDriveFolder("long viewer fields");
    ASSERT_FALSE(folder.empty());
    for (const ViewerField& c : cases) {
        SCOPED_TRACE(c.label);
        const Settings before = w.viewer().settings();
        const std::vector<unsigned char> storedBefore = lmtest::fileBytes(settingsFile);
        const std::string value = filledTo(folder, PATH_SIZE);
        std::string stayed;
        std::wstring shown;
        DialogScript script({
            {SKIN_OK, "", [&](HWND dialog) {
                 if (c.prepare) c.prepare(dialog);
                 lmtest::typeInto(dialog, c.field, value.c_str());
             }},
            {IDOK, "", [&](HWND box) { shown = lmtest::messageBoxWideText(box); }},
            {SKIN_CANCEL, "", [&](HWND dialog) { stayed = wholeText(dialog, c.field); }},
        });
        c.run();
        EXPECT_TRUE(script.finish()) << script.answered() << " dialogs answered";
        EXPECT_EQ(shown, lmtest::wideOf(fieldTooLongText(c.label, PATH_SIZE)));
        EXPECT_EQ(stayed, value) << "the dialog closed, or lost what was typed";
        EXPECT_EQ(std::memcmp(&w.viewer().settings(), &before, sizeof before), 0) << "a setting changed";
        EXPECT_EQ(lmtest::fileBytes(settingsFile), storedBefore) << "the settings file was written";
        EXPECT_FALSE(fileMissing(picture.c_str())) << "the picture was renamed";
    }
}

// Pasted in wide form, a text the code page cannot spell is refused by the
// field's name and the first character it cannot hold, never read as the
// look-alike the ANSI call hands over (a backslash for the yen sign, "e" for
// "é", U+FF5E for the wave dash U+301C, which names another file): nothing
// is kept, run or renamed.
TEST(UnspellableViewerFields, EachFieldRefusesATextTheCodePageCannotSpell) {
    lmtest::PatternPictureWindow w("unspellable_viewer_fields", 16, 12, 0);
    ASSERT_EQ(w.opened, 0);
    const std::string picture = w.state().path;
    JoinParams join = {};
    const std::string settingsFile = w.window.folder() + "savedata\\system.sav";
    // Each field takes one of the texts in turn, a path below a folder of the
    // test's own, so that "..\\" stays in it.
    const std::wstring folder = lmtest::wideOf(w.window.folder()) + L"fields\\";
    const size_t count = sizeof lmtest::REFUSED_NAMES / sizeof lmtest::REFUSED_NAMES[0];
    const std::vector<ViewerField> fields = viewerFields(w, join);
    for (size_t i = 0; i < fields.size(); ++i) {
        const ViewerField& c = fields[i];
        // The new name is a name alone; the others are paths or taken as such.
        const bool isName = std::string(c.label) == "新しい名前";
        const lmtest::RefusedName& text = lmtest::REFUSED_NAMES[i % count];
        const std::wstring value = (isName ? std::wstring() : folder) + text.text;
        SCOPED_TRACE(std::string(c.label) + ": " + lmtest::traceOf(value));
        const Settings before = w.viewer().settings();
        const std::vector<unsigned char> storedBefore = lmtest::fileBytes(settingsFile);
        std::wstring shown, stayed;
        DialogScript script({
            {SKIN_OK, "", [&](HWND dialog) {
                 if (c.prepare) c.prepare(dialog);
                 lmtest::focusOn(dialog, c.field);
                 SetDlgItemTextW(dialog, c.field, value.c_str());
             }},
            {IDOK, "", [&](HWND box) { shown = lmtest::messageBoxWideText(box); }},
            {SKIN_CANCEL, "", [&](HWND dialog) {
                 wchar_t text[1024] = {};
                 GetDlgItemTextW(dialog, c.field, text, 1024);
                 stayed = text;
             }},
        });
        c.run();
        EXPECT_TRUE(script.finish()) << script.answered() << " dialogs answered";
        EXPECT_EQ(shown, fieldUnspellableText(c.label, text.refused));
        EXPECT_EQ(lmtest::traceOf(stayed), lmtest::traceOf(value)) << "the dialog closed, or lost what was typed";
        EXPECT_EQ(std::memcmp(&w.viewer().settings(), &before, sizeof before), 0) << "a setting changed";
        EXPECT_EQ(lmtest::fileBytes(settingsFile), storedBefore) << "the settings file was written";
        EXPECT_FALSE(fileMissing(picture.c_str())) << "the picture was renamed";
    }
}

}  // namespace
