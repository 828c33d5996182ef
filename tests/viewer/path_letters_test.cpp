// A picture opened under other letters than the name its file is stored
// under is still that one file, as the file system takes it: the folder walk
// finds its place once (dialog 147 counts no extra entry), rename takes a
// change of letters for the file itself and still refuses another file, and
// a join of the folder leaves the shown picture out. Shift_JIS names whose
// trail bytes look like letters, ア (83 41) beside ヂ (83 61) and エ (83 47)
// beside ト (83 67), stay apart: folding them byte by byte would make each
// pair one name.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "resources/resource.h"
#include "shell/dialog_skin.h"
#include "tests/support/chooser_script.h"
#include "tests/support/dialog_script.h"
#include "tests/support/path_aliases.h"
#include "tests/viewer/viewer_window.h"
#include "viewer/geometry_records.h"

namespace {

using lmtest::DialogScript;
using lmtest::ViewerWindow;

// A folder's pictures as the file system stores them, and the name the
// shown one is opened under.
struct Letters {
    const char* what;
    std::vector<std::string> stored;  // in name order
    int shown;                        // the one opened
    const char* openedAs;             // its name as opened
    bool folderInCapitals;            // its folder opened in other letters too
};

const Letters LETTERS[] = {
    {"capitals for lower case", {"a.bmp", "b.bmp", "c.bmp", "d.bmp"}, 1, "B.BMP", false},
    {"lower case for capitals, the folder in capitals", {"A.BMP", "B.BMP", "C.BMP"}, 2, "c.bmp", true},
    {"one letter other", {"photo.bmp", "PHOTO2.bmp"}, 0, "Photo.bmp", false},
    {"ヂ beside ア, as stored", {"ア.bmp", "ヂ.bmp"}, 1, "ヂ.bmp", false},
    {"ヂ beside ア, in other letters", {"ア.bmp", "ヂ.bmp", "ン.bmp"}, 1, "ヂ.BMP", false},
    {"ト beside エ, in other letters", {"エ.bmp", "ト.bmp"}, 1, "ト.Bmp", false},
    {"エ beside ト, the folder in capitals", {"エ.bmp", "ト.bmp"}, 0, "エ.bmp", true},
};

// Each picture of its own size: its place in the folder tells it.
int widthOf(int place) { return 10 + 3 * place; }
int heightOf(int place) { return 4 + 2 * place; }

// The case's folder, made anew below the window's; the path it is opened
// under comes back in opened.
std::string makeFolder(ViewerWindow& w, const Letters& c, std::string* opened) {
    std::string folder = w.folder() + "letters\\";
    deleteFolder(folder.c_str(), 1);
    CreateDirectoryA(folder.c_str(), nullptr);
    for (size_t i = 0; i < c.stored.size(); ++i)
        lmtest::writePatternPicture(folder + c.stored[i], widthOf(static_cast<int>(i)), heightOf(static_cast<int>(i)));
    *opened = w.folder() + (c.folderInCapitals ? "LETTERS\\" : "letters\\") + c.openedAs;
    w.viewer().freeFolderList();
    return folder;
}

std::string shownName(ViewerWindow& w) {
    char name[PATH_SIZE] = {};
    if (w.state().flags & VS_OPEN) fileNameOf(name, w.state().path, 0);
    return name;
}

std::string placeLine(int place, size_t count) {
    return std::to_string(place + 1) + " / " + std::to_string(count) + " (frame: 1 / 1)";
}

std::string indexLine(ViewerWindow& w) {
    char line[64] = {};
    w.viewer().fileInfoIndexText(line, sizeof line, 1);
    return line;
}

TEST(PathLetters, TheFolderWalkFindsTheShownFileOnceInItsPlace) {
    ViewerWindow w("path_letters_walk");
    w.viewer().settings().inputInterval = 0;
    for (const Letters& c : LETTERS) {
        SCOPED_TRACE(c.what);
        std::string opened;
        makeFolder(w, c, &opened);
        const int count = static_cast<int>(c.stored.size());
        ASSERT_EQ(w.viewer().open(opened.c_str(), -1, -1, nullptr), 0);
        w.viewer().buildFolderList();
        int index = -1, listed = 0;
        ASSERT_EQ(w.viewer().shownPlace(&index, &listed), 0);
        EXPECT_EQ(index, c.shown);
        EXPECT_EQ(listed, count) << "the shown file is in the list once";
        std::string line;
        DialogScript script({{IDCANCEL, "", [&](HWND dialog) {
            char text[128] = {};
            GetDlgItemTextA(dialog, IDC_FILE_INFO_INDEX, text, sizeof text);
            line = text;
        }}});
        w.viewer().onCommand(IDM_FILE_INFO);
        ASSERT_TRUE(script.finish()) << "no dialog appeared";
        EXPECT_EQ(line, placeLine(c.shown, c.stored.size()));

        // The walk goes on from the shown file and comes back to it under its stored name.
        const int next = (c.shown + 1) % count;
        w.viewer().openNextFile(0);
        EXPECT_EQ(shownName(w), c.stored[next]);
        EXPECT_EQ(w.state().imageWidth, widthOf(next));
        w.viewer().openPreviousFile(0);
        EXPECT_EQ(shownName(w), c.stored[c.shown]);
        EXPECT_EQ(w.state().imageWidth, widthOf(c.shown));
        EXPECT_EQ(indexLine(w), placeLine(c.shown, c.stored.size()));
    }
}

// Every other picture of the folder joined once below the shown one, which
// is not joined again: the folder given as stored while the picture was
// opened in other letters, or the other way round.
TEST(PathLetters, AJoinOfTheFolderLeavesTheShownPictureOut) {
    ViewerWindow w("path_letters_join");
    for (const Letters& c : LETTERS) {
        SCOPED_TRACE(c.what);
        std::string opened;
        std::string folder = makeFolder(w, c, &opened);
        ASSERT_EQ(w.viewer().open(opened.c_str(), -1, -1, nullptr), 0);
        int width = 0, height = 0;
        for (int i = 0; i < static_cast<int>(c.stored.size()); ++i) {
            width = std::max(width, widthOf(i));
            height += heightOf(i);
        }
        JoinParams record = {};
        record.kind = JOIN_FOLDER;
        lstrcpynA(record.path, (c.folderInCapitals ? folder : w.folder() + "LETTERS\\").c_str(), sizeof record.path);
        record.sides = JOIN_BOTTOM;
        ASSERT_EQ(w.viewer().join(&record), 0);
        EXPECT_EQ(w.state().imageWidth, width);
        EXPECT_EQ(w.state().imageHeight, height);
        w.state().flags &= ~VS_MODIFIED;
    }
}

const char NAME_TAKEN[] = "指定されたファイルは既に存在します。\n別の名前を指定してください。";

// Renames of a picture opened under other letters than its stored name: a
// change of letters alone renames the file itself, another file's name in any
// letters is refused, and the folder walk keeps the renamed file in its place.
TEST(PathLetters, RenameTellsTheFileItselfFromAnotherFile) {
    struct Case {
        std::vector<std::string> stored;  // the folder's files, in name order
        int shown;
        const char* openedAs;
        const char* newName;
        int result;
        const char* message;  // "" none
        const char* after;    // the shown file's stored name afterwards
    } cases[] = {
        {{"PHOTO.BMP"}, 0, "photo.bmp", "Photo.bmp", 0, "", "Photo.bmp"},
        {{"PHOTO.BMP"}, 0, "photo.bmp", "PHOTO.BMP", 0, "", "PHOTO.BMP"},
        {{"a.bmp", "PHOTO.BMP"}, 1, "photo.bmp", "new.bmp", 0, "", "new.bmp"},
        {{"OTHER.BMP", "photo.bmp"}, 1, "PHOTO.BMP", "other.bmp", 1, NAME_TAKEN, "photo.bmp"},
        {{"z.bmp", "エ.BMP"}, 1, "エ.bmp", "エ.Bmp", 0, "", "エ.Bmp"},
        {{"ア.bmp", "ヂ.bmp"}, 1, "ヂ.BMP", "ア.bmp", 1, NAME_TAKEN, "ヂ.bmp"},
        {{"ア.bmp", "ヂ.bmp"}, 0, "ア.BMP", "ヂ.bmp", 1, NAME_TAKEN, "ア.bmp"},
        {{"エ.bmp", "ト.bmp"}, 1, "ト.BMP", "エ.bmp", 1, NAME_TAKEN, "ト.bmp"},
    };
    ViewerWindow w("path_letters_rename");
    w.viewer().settings().inputInterval = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.openedAs) + " to " + c.newName);
        Letters letters = {"", c.stored, c.shown, c.openedAs, false};
        std::string opened;
        std::string folder = makeFolder(w, letters, &opened);
        std::vector<unsigned char> picture = lmtest::fileBytes(folder + c.stored[c.shown]);
        ASSERT_EQ(w.viewer().open(opened.c_str(), -1, -1, nullptr), 0);
        w.viewer().buildFolderList();
        std::string message;
        DialogScript answer({{IDOK, "", [&](HWND box) { message = lmtest::messageBoxText(box); }}});
        EXPECT_EQ(w.viewer().renameFileTo(c.newName), c.result);
        answer.finish();
        EXPECT_EQ(message, c.message);
        std::vector<std::string> names = c.stored;
        names[c.shown] = c.after;
        std::sort(names.begin(), names.end());
        EXPECT_EQ(lmtest::fileNamesIn(folder), names) << "the names as stored";
        EXPECT_EQ(lmtest::fileBytes(folder + c.after), picture);
        if (c.result == 0) {
            EXPECT_EQ(shownName(w), c.after);
            EXPECT_NE(w.title().find(c.after), std::string::npos) << w.title();
        }
        // The renamed file keeps its place in the list, and the walk comes back to it.
        EXPECT_EQ(indexLine(w), placeLine(c.shown, c.stored.size()));
        w.viewer().openNextFile(0);
        w.viewer().openPreviousFile(0);
        EXPECT_EQ(shownName(w), c.after);
        EXPECT_EQ(w.state().imageWidth, widthOf(c.shown));
    }
}

// Save As onto the picture's own file, named in any of its ways, saves the
// picture: its edits count as saved, as when the name is spelled alike.
TEST(PathLetters, SaveAsOntoThePictureItselfByAnotherNameSavesIt) {
    ViewerWindow w("path_letters_save_as");
    std::string folder = lmtest::twoDriveFolder("save as itself");
    ASSERT_FALSE(folder.empty());
    std::string path = folder + "a long picture name.bmp";
    for (int alias = 0; alias < lmtest::ALIAS_COUNT; ++alias) {
        SCOPED_TRACE(lmtest::aliasName(static_cast<lmtest::PathAlias>(alias)));
        lmtest::writePatternPicture(path, 12, 9);
        ASSERT_EQ(w.viewer().open(path.c_str(), -1, -1, nullptr), 0);
        std::string name = lmtest::aliasOf(path, static_cast<lmtest::PathAlias>(alias));
        ASSERT_FALSE(name.empty()) << "the system gives no such name";
        w.viewer().setModified(1);
        lmtest::ChooserScript chooser(lmtest::chosen(name));
        DialogScript format({{IDOK, "", nullptr}});
        EXPECT_EQ(w.viewer().saveAs(1), 0) << name;
        EXPECT_TRUE(chooser.finish());
        EXPECT_TRUE(format.finish()) << "no format dialog";
        EXPECT_FALSE(w.state().flags & VS_MODIFIED) << "the picture's own file was written, yet it counts as unsaved";
        EXPECT_EQ(lmtest::fileNamesIn(folder).size(), 1u);
        w.state().flags &= ~VS_MODIFIED;
    }
    deleteFolder(folder.c_str(), 1);
}

}  // namespace
