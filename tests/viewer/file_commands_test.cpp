// The commands on the shown file, on folders of the tests' own: delete with
// the walk to the next picture (loop on and off, the last and the only
// file, damaged neighbours), copy and move into a folder with the overwrite
// question, rename with its dialog (a new name the code page cannot spell
// refused there, never taken as its look-alike); a save or overwrite question whose box
// cannot be shown ends the command, changing no file and keeping the edits;
// failures are reported and leave every file whole. The shell's recycle bin and property sheet stand in for
// themselves here (Wine's own wait for a user).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "core/menu_bar.h"
#include "core/sjis_string.h"
#include "resources/resource.h"
#include "shell/dialog_skin.h"
#include "shell/messages.h"
#include "tests/support/chooser_script.h"
#include "tests/support/dialog_script.h"
#include "tests/support/path_aliases.h"
#include "tests/support/refused_dialog.h"
#include "tests/support/wide_names.h"
#include "tests/viewer/viewer_window.h"

namespace {

using lmtest::DialogScript;
using lmtest::DialogStep;
using lmtest::NextDialogRefused;
using lmtest::ViewerWindow;

// What the shell calls were asked, and a recycle bin that deletes for good.
struct ShellCalls {
    std::vector<std::pair<std::string, int>> deleted;
    std::vector<std::string> properties;
    int declineDelete = 0;
};
ShellCalls& shellCalls() {
    static ShellCalls calls;
    return calls;
}
int standInDelete(const char* path, int toRecycleBin) {
    shellCalls().deleted.push_back({path, toRecycleBin});
    if (shellCalls().declineDelete) return 2;
    return deleteFile(path, 0);
}
int standInProperties(const char* path) {
    shellCalls().properties.push_back(path);
    return 0;
}

// A viewer whose shell calls are the stand-ins, with folder steps never throttled.
struct FileViewer {
    explicit FileViewer(const char* name) : w(name) {
        shellCalls() = ShellCalls();
        w.viewer().setFileShellCalls(FileShellCalls{standInDelete, standInProperties});
        w.viewer().settings().inputInterval = 0;
    }
    // An empty folder below the window's; the viewer forgets the folder it walked.
    std::string folder(const char* name) {
        w.viewer().freeFolderList();
        std::string path = w.folder() + name;
        deleteFolder(path.c_str(), 1);
        CreateDirectoryA(path.c_str(), nullptr);
        return path + "\\";
    }
    Viewer& viewer() { return w.viewer(); }
    // The name of the file shown, "" when nothing is open.
    std::string shown() {
        char name[PATH_SIZE] = {};
        if (w.state().flags & VS_OPEN) fileNameOf(name, w.state().path, 0);
        return name;
    }
    ViewerWindow w;
};

void writeText(const std::string& path, const char* text) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fputs(text, f);
        std::fclose(f);
    }
}

bool exists(const std::string& path) { return !fileMissing(path.c_str()); }

// A file held open that can be read but neither written nor deleted.
struct HeldFile {
    explicit HeldFile(const std::string& path)
        : handle(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)) {}
    ~HeldFile() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
    HANDLE handle;
};

const char NOT_DELETED[] = "ファイルが削除できませんでした。";
const char NAME_TAKEN[] = "指定されたファイルは既に存在します。\n別の名前を指定してください。";
const char NOT_COPIED[] = "ファイルがコピーできませんでした。";
const char NOT_MOVED[] = "ファイルが移動できませんでした。";
const char NOT_RENAMED[] = "ファイルの名前が変更できませんでした。";

// Pictures named by letters, each of its own width; an upper-case letter is
// a damaged file of that name in lower case.
void makePictures(const std::string& folder, const char* letters) {
    for (const char* p = letters; *p; ++p) {
        char lower = static_cast<char>(*p | 0x20);
        std::string path = folder + lower + ".bmp";
        if (*p == lower) lmtest::writePatternPicture(path, 10 + (lower - 'a'), 8);
        else writeText(path, "damaged");
    }
}

TEST(Delete, OpensTheNextPictureOrClosesAsTheLoopSays) {
    struct Case {
        const char* files;
        char deleted;
        int loop;
        const char* shownAfter;  // "" closed
    } cases[] = {
        {"abc", 'b', 0, "c.bmp"},
        {"abc", 'c', 0, ""},       // the last with loop off: nothing behind it
        {"abc", 'c', 1, "a.bmp"},  // with loop on the first
        {"a", 'a', 1, ""},         // the only file
        {"abCd", 'b', 0, "d.bmp"}, // a damaged neighbour is passed over
        {"ABc", 'c', 1, ""},       // the rest damaged: every file tried once, then closed
        {"aBc", 'c', 0, ""},
    };
    FileViewer f("delete_walk");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.files) + " without " + c.deleted + (c.loop ? " (loop)" : ""));
        std::string folder = f.folder("walk");
        makePictures(folder, c.files);
        std::string victim = folder + c.deleted + ".bmp";
        ASSERT_EQ(f.viewer().open(victim.c_str(), -1, -1, nullptr), 0);
        f.viewer().setNavigationLoop(c.loop);
        EXPECT_EQ(f.viewer().deleteCurrentFile(0), 0);
        EXPECT_FALSE(exists(victim));
        EXPECT_EQ(f.shown(), c.shownAfter);
        if (!c.shownAfter[0]) {
            EXPECT_FALSE(menuBar->isEnabled(IDM_FILE_DELETE));
        }
    }
}

TEST(Delete, TheFolderListClosesUpBehindTheDeletedFile) {
    FileViewer f("delete_list");
    std::string folder = f.folder("list");
    makePictures(folder, "abcd");
    ASSERT_EQ(f.viewer().open((folder + "b.bmp").c_str(), -1, -1, nullptr), 0);
    f.viewer().setNavigationLoop(0);
    f.viewer().openNextFile(0);  // the folder list is built: b is 2nd of 4
    f.viewer().openPreviousFile(0);
    ASSERT_EQ(f.shown(), "b.bmp");
    ASSERT_EQ(f.viewer().deleteCurrentFile(0), 0);
    ASSERT_EQ(f.shown(), "c.bmp");
    char line[64];
    f.viewer().fileInfoIndexText(line, sizeof line, 1);
    EXPECT_STREQ(line, "2 / 3 (frame: 1 / 1)");
    f.viewer().openPreviousFile(0);
    EXPECT_EQ(f.shown(), "a.bmp");
    f.viewer().openLastFile();
    EXPECT_EQ(f.shown(), "d.bmp");
}

TEST(Delete, RecycleBinAndForGoodGoThroughTheShellAndAFileThatStaysIsReported) {
    FileViewer f("delete_shell");
    std::string folder = f.folder("shell");
    makePictures(folder, "abc");
    ASSERT_EQ(f.viewer().open((folder + "a.bmp").c_str(), -1, -1, nullptr), 0);
    f.viewer().onCommand(IDM_FILE_RECYCLE);
    ASSERT_EQ(shellCalls().deleted.size(), 1u);
    EXPECT_EQ(shellCalls().deleted[0].first, folder + "a.bmp");
    EXPECT_EQ(shellCalls().deleted[0].second, 1);
    EXPECT_EQ(f.shown(), "b.bmp");
    f.viewer().onCommand(IDM_FILE_DELETE);
    ASSERT_EQ(shellCalls().deleted.size(), 2u);
    EXPECT_EQ(shellCalls().deleted[1].second, 0);
    EXPECT_EQ(f.shown(), "c.bmp");

    // A file that cannot be deleted: message 5, the picture stays.
    {
        HeldFile held(folder + "c.bmp");
        lmtest::AnsweredMessage answer(IDOK);
        EXPECT_EQ(f.viewer().deleteCurrentFile(0), 1);
        EXPECT_TRUE(answer.shown());
        EXPECT_EQ(answer.text, NOT_DELETED);
    }
    EXPECT_EQ(f.shown(), "c.bmp");
    // Declined in the shell's own question: nothing more is said.
    shellCalls().declineDelete = 1;
    lmtest::AnsweredMessage none(IDOK);
    EXPECT_EQ(f.viewer().deleteCurrentFile(1), 2);
    EXPECT_FALSE(none.shown());
    EXPECT_EQ(f.shown(), "c.bmp");
}

TEST(FileProperties, GoToTheShellWithTheShownFile) {
    FileViewer f("properties");
    std::string folder = f.folder("props");
    makePictures(folder, "a");
    ASSERT_EQ(f.viewer().open((folder + "a.bmp").c_str(), -1, -1, nullptr), 0);
    f.viewer().onCommand(IDM_FILE_PROPERTIES);
    ASSERT_EQ(shellCalls().properties.size(), 1u);
    EXPECT_EQ(shellCalls().properties[0], folder + "a.bmp");
}

// The remembered folder as the settings file holds it.
std::string storedFolder(ViewerWindow& w, int move) {
    std::vector<unsigned char> bytes = lmtest::fileBytes(w.folder() + "savedata\\system.sav");
    size_t offset = move ? 4896 : 4636;
    if (bytes.size() < offset + 260) return "(no file)";
    return std::string(reinterpret_cast<const char*>(bytes.data() + offset));
}

TEST(CopyAndMove, CopyAsksBeforeOverwritingAndRemembersTheFolderWhenItGoesOn) {
    FileViewer f("copy");
    std::string folder = f.folder("from");
    std::string to = f.folder("to");
    makePictures(folder, "ab");
    std::string source = folder + "a.bmp";
    ASSERT_EQ(f.viewer().open(source.c_str(), -1, -1, nullptr), 0);

    EXPECT_EQ(f.viewer().putFileInFolder(to.c_str(), 0), 0);
    EXPECT_EQ(lmtest::fileBytes(to + "a.bmp"), lmtest::fileBytes(source));
    EXPECT_STREQ(f.viewer().settings().copyFolder, to.c_str());
    EXPECT_EQ(storedFolder(f.w, 0), to);
    EXPECT_EQ(f.shown(), "a.bmp");

    // The same name there: No ends the command before the folder is remembered.
    std::string other = f.folder("other");
    writeText(other + "a.bmp", "theirs");
    {
        lmtest::AnsweredMessage no(IDNO);
        EXPECT_EQ(f.viewer().putFileInFolder(other.c_str(), 0), 2);
        EXPECT_EQ(no.text, "コピー先のフォルダーには、既に同じファイルが存在します。\nファイルを上書きしますか？");
    }
    EXPECT_EQ(lmtest::fileBytes(other + "a.bmp").size(), 6u);
    EXPECT_EQ(storedFolder(f.w, 0), to);
    {
        lmtest::AnsweredMessage yes(IDYES);
        EXPECT_EQ(f.viewer().putFileInFolder(other.c_str(), 0), 0);
        EXPECT_TRUE(yes.shown());
    }
    EXPECT_EQ(lmtest::fileBytes(other + "a.bmp"), lmtest::fileBytes(source));
    EXPECT_EQ(storedFolder(f.w, 0), other);
}

// The overwrite question whose box cannot be shown is no answer, not Yes:
// the copy or move ends there, both files keep their bytes and the folder is
// not remembered.
TEST(CopyAndMove, AnOverwriteQuestionThatCannotBeShownCopiesAndMovesNothing) {
    FileViewer f("unshown_overwrite");
    for (int move : {0, 1}) {
        SCOPED_TRACE(move ? "move" : "copy");
        std::string folder = f.folder("from");
        std::string to = f.folder("to");
        makePictures(folder, "ab");
        const std::string source = folder + "a.bmp";
        const std::vector<unsigned char> picture = lmtest::fileBytes(source);
        writeText(to + "a.bmp", "theirs");
        ASSERT_EQ(f.viewer().open(source.c_str(), -1, -1, nullptr), 0);
        lmtest::ChooserScript chooser(lmtest::chosen(to.substr(0, to.size() - 1)));
        int result = -1;
        {
            NextDialogRefused refusing;
            result = move ? f.viewer().moveToFolder() : f.viewer().copyToFolder();
            EXPECT_EQ(NextDialogRefused::refused(), 1) << "no question was kept from coming up";
        }
        EXPECT_TRUE(chooser.finish()) << "no folder was chosen";
        EXPECT_EQ(result, 2);
        EXPECT_EQ(lmtest::fileBytes(source), picture);
        const std::vector<unsigned char> theirs = lmtest::fileBytes(to + "a.bmp");
        EXPECT_EQ(std::string(theirs.begin(), theirs.end()), "theirs") << "the file there was replaced";
        EXPECT_EQ(lmtest::fileNamesIn(folder), (std::vector<std::string>{"a.bmp", "b.bmp"}));
        EXPECT_EQ(lmtest::fileNamesIn(to), std::vector<std::string>{"a.bmp"});
        EXPECT_EQ(f.shown(), "a.bmp");
        EXPECT_STREQ(move ? f.viewer().settings().moveFolder : f.viewer().settings().copyFolder, "");
        EXPECT_EQ(f.viewer().isModalOpen(), 0);
    }
}

TEST(CopyAndMove, MoveTakesTheFileAwayAndShowsTheNext) {
    FileViewer f("move");
    std::string folder = f.folder("from");
    std::string to = f.folder("to");
    makePictures(folder, "abc");
    std::vector<unsigned char> picture = lmtest::fileBytes(folder + "b.bmp");
    ASSERT_EQ(f.viewer().open((folder + "b.bmp").c_str(), -1, -1, nullptr), 0);
    f.viewer().setNavigationLoop(1);
    EXPECT_EQ(f.viewer().putFileInFolder(to.c_str(), 1), 0);
    EXPECT_FALSE(exists(folder + "b.bmp"));
    EXPECT_EQ(lmtest::fileBytes(to + "b.bmp"), picture);
    EXPECT_EQ(f.shown(), "c.bmp");
    EXPECT_EQ(storedFolder(f.w, 1), to);
}

// From the menu the folder chooser asks first: at the picture's folder, then
// at the folder used last; a cancel changes nothing.
TEST(CopyAndMove, TheMenuChoosesTheFolderStartingWhereTheLastOneWent) {
    FileViewer f("copy_menu");
    std::string folder = f.folder("from");
    std::string to = f.folder("to");
    std::string away = f.folder("away");
    makePictures(folder, "ab");
    ASSERT_EQ(f.viewer().open((folder + "a.bmp").c_str(), -1, -1, nullptr), 0);
    const std::string chosenTo = to.substr(0, to.size() - 1);  // as the shell gives it
    {
        lmtest::ChooserScript chooser({lmtest::chosen(chosenTo), lmtest::cancelled()});
        f.viewer().onCommand(IDM_FILE_COPY_TO_FOLDER);
        f.viewer().onCommand(IDM_FILE_COPY_TO_FOLDER);
        ASSERT_TRUE(chooser.finish()) << chooser.answered() << " choosers answered";
        EXPECT_TRUE(chooser.asked()[0].folder);
        EXPECT_EQ(chooser.asked()[0].title, viewerMessage(7));
        EXPECT_EQ(chooser.asked()[0].initialFolder, folder);
        EXPECT_EQ(chooser.asked()[1].initialFolder, to);
    }
    EXPECT_EQ(lmtest::fileNamesIn(to), std::vector<std::string>{"a.bmp"});
    EXPECT_EQ(storedFolder(f.w, 0), to);
    {
        lmtest::ChooserScript chooser(lmtest::chosen(away));
        f.viewer().onCommand(IDM_FILE_MOVE_TO_FOLDER);
        ASSERT_TRUE(chooser.finish());
        EXPECT_EQ(chooser.first().title, viewerMessage(9));
        EXPECT_EQ(chooser.first().initialFolder, folder) << "the move has a folder of its own";
    }
    EXPECT_EQ(lmtest::fileNamesIn(away), std::vector<std::string>{"a.bmp"});
    EXPECT_EQ(lmtest::fileNamesIn(folder), std::vector<std::string>{"b.bmp"});
    EXPECT_EQ(f.shown(), "b.bmp");
    EXPECT_EQ(storedFolder(f.w, 1), away);
    EXPECT_EQ(f.viewer().isModalOpen(), 0);
}

// A copy or move the file system refuses is said, and no file is lost or
// left half written.
TEST(CopyAndMove, AFailureIsReportedAndEveryFileStaysWhole) {
    struct Case {
        const char* name;
        int move;
        int target;        // 0 none, 1 the same name held open, 2 the file itself (its own folder)
        int holdSource;    // the source can be read but not deleted
        const char* text;  // the failure reported
    } cases[] = {
        {"copy onto a target that cannot be written", 0, 1, 0, NOT_COPIED},
        {"move onto a target that cannot be written", 1, 1, 0, NOT_MOVED},
        {"move of a file that cannot be deleted", 1, 0, 1, NOT_MOVED},
        {"move into its own folder", 1, 2, 0, NOT_MOVED},
        {"copy into its own folder", 0, 2, 0, NOT_COPIED},
    };
    FileViewer f("copy_fail");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string folder = f.folder("from");
        std::string to = c.target == 2 ? folder : f.folder("to");
        makePictures(folder, "ab");
        std::string source = folder + "a.bmp";
        std::vector<unsigned char> picture = lmtest::fileBytes(source);
        if (c.target == 1) writeText(to + "a.bmp", "theirs");
        ASSERT_EQ(f.viewer().open(source.c_str(), -1, -1, nullptr), 0);
        {
            HeldFile heldTarget(c.target == 1 ? to + "a.bmp" : std::string());
            HeldFile heldSource(c.holdSource ? source : std::string());
            std::vector<DialogStep> steps;
            if (c.target) steps.push_back({IDYES, "", nullptr});  // overwrite
            std::string text;
            steps.push_back({IDOK, "", [&](HWND box) { text = lmtest::messageBoxText(box); }});
            DialogScript script(steps);
            EXPECT_EQ(f.viewer().putFileInFolder(to.c_str(), c.move), 1);
            EXPECT_EQ(script.answered(), steps.size());
            EXPECT_EQ(text, c.text);
        }
        EXPECT_EQ(lmtest::fileBytes(source), picture) << "the source is not whole";
        if (c.target == 1) {
            EXPECT_EQ(lmtest::fileBytes(to + "a.bmp").size(), 6u) << "the target was changed";
        }
        EXPECT_EQ(f.shown(), "a.bmp") << "a file that did not move is still the one shown";
    }
}

// A read-only file of the same name in the folder is kept as it is, as the
// system's own copy keeps it: the copy or move fails and says so, and the
// picture stays where it was.
TEST(CopyAndMove, AReadOnlyTargetIsKeptAndTheFailureSaid) {
    FileViewer f("copy_read_only");
    for (int move : {0, 1}) {
        SCOPED_TRACE(move ? "move" : "copy");
        std::string folder = f.folder("from");
        std::string to = f.folder("to");
        makePictures(folder, "a");
        std::string target = to + "a.bmp";
        std::vector<unsigned char> picture = lmtest::fileBytes(folder + "a.bmp");
        writeText(target, "theirs");
        SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY);
        const DWORD attributes = GetFileAttributesA(target.c_str());
        ASSERT_EQ(f.viewer().open((folder + "a.bmp").c_str(), -1, -1, nullptr), 0);
        std::string text;
        DialogScript script({{IDYES, "", nullptr}, {IDOK, "", [&](HWND box) { text = lmtest::messageBoxText(box); }}});
        EXPECT_EQ(f.viewer().putFileInFolder(to.c_str(), move), 1);
        script.finish();
        EXPECT_EQ(text, move ? NOT_MOVED : NOT_COPIED);
        EXPECT_EQ(GetFileAttributesA(target.c_str()), attributes);
        SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(lmtest::fileBytes(target).size(), 6u) << "the read-only file was replaced";
        EXPECT_EQ(lmtest::fileNamesIn(to), std::vector<std::string>{"a.bmp"});
        EXPECT_EQ(lmtest::fileBytes(folder + "a.bmp"), picture);
        EXPECT_EQ(f.shown(), "a.bmp");
    }
}

// Its own folder named by another path is still its own folder: the file is
// its own target, which neither a copy nor a move may replace. The overwrite
// question comes as for the path spelled alike, then the failure; the
// picture stays whole and shown.
TEST(CopyAndMove, IntoItsOwnFolderByAnotherNameThePictureStaysWhole) {
    FileViewer f("copy_into_itself");
    std::string folder = lmtest::twoDriveFolder("copy into itself");
    ASSERT_FALSE(folder.empty());
    const std::string name = "a long picture name.bmp";
    std::string path = folder + name;
    for (int move : {1, 0}) {
        for (int alias = 0; alias < lmtest::ALIAS_COUNT; ++alias) {
            SCOPED_TRACE(std::string(move ? "move " : "copy ") + lmtest::aliasName(static_cast<lmtest::PathAlias>(alias)));
            lmtest::writePatternPicture(path, 13, 7);
            std::vector<unsigned char> picture = lmtest::fileBytes(path);
            std::string place = lmtest::aliasOf(folder, static_cast<lmtest::PathAlias>(alias));
            ASSERT_FALSE(place.empty()) << "the system gives no such name";
            f.viewer().freeFolderList();
            ASSERT_EQ(f.viewer().open(path.c_str(), -1, -1, nullptr), 0);
            std::string question, text;
            DialogScript script({{IDYES, "", [&](HWND box) { question = lmtest::messageBoxText(box); }},
                                 {IDOK, "", [&](HWND box) { text = lmtest::messageBoxText(box); }}});
            EXPECT_EQ(f.viewer().putFileInFolder(place.c_str(), move), 1) << place;
            script.finish();
            EXPECT_EQ(question, viewerMessage(move ? 10 : 8));
            EXPECT_EQ(text, move ? NOT_MOVED : NOT_COPIED);
            EXPECT_EQ(lmtest::fileBytes(path), picture);
            EXPECT_EQ(lmtest::fileNamesIn(folder), std::vector<std::string>{name});
            EXPECT_EQ(f.shown(), name);
        }
    }
    deleteFolder(folder.c_str(), 1);
}

// A read-only picture held open elsewhere can be neither deleted, renamed
// nor moved: each says so, and the picture, its attribute and the folder it
// was to go to are as they were, a file of its name there too.
TEST(FileCommands, AFailureOnAHeldReadOnlyPictureChangesNothing) {
    enum Command { DELETE_FILE, RENAME, MOVE };
    struct Case {
        const char* what;
        Command command;
        int targetBefore;  // a file of that name in the folder it goes to
        const char* text;
        std::vector<std::string> toAfter;  // the folder it was to go to
    } cases[] = {
        {"delete", DELETE_FILE, 0, NOT_DELETED, {}},
        {"rename", RENAME, 0, NOT_RENAMED, {"a.bmp"}},
        {"move", MOVE, 0, NOT_MOVED, {}},
        {"move over a file", MOVE, 1, NOT_MOVED, {"a.bmp"}},
    };
    FileViewer f("held_read_only");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string folder = f.folder("from");
        std::string to = c.command == RENAME ? folder : f.folder("to");
        makePictures(folder, "a");
        std::string source = folder + "a.bmp";
        std::vector<unsigned char> picture = lmtest::fileBytes(source);
        if (c.targetBefore) writeText(to + "a.bmp", "theirs");
        SetFileAttributesA(source.c_str(), FILE_ATTRIBUTE_READONLY);
        const DWORD attributes = GetFileAttributesA(source.c_str());
        ASSERT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY));
        ASSERT_EQ(f.viewer().open(source.c_str(), -1, -1, nullptr), 0);
        {
            HeldFile held(source);
            ASSERT_NE(held.handle, INVALID_HANDLE_VALUE);
            std::vector<DialogStep> steps;
            if (c.targetBefore) steps.push_back({IDYES, "", nullptr});  // overwrite
            std::string text;
            steps.push_back({IDOK, "", [&](HWND box) { text = lmtest::messageBoxText(box); }});
            DialogScript script(steps);
            int result = c.command == DELETE_FILE ? f.viewer().deleteCurrentFile(0)
                         : c.command == RENAME    ? f.viewer().renameFileTo("new.bmp")
                                                  : f.viewer().putFileInFolder(to.c_str(), 1);
            EXPECT_EQ(result, 1);
            EXPECT_EQ(script.answered(), steps.size());
            EXPECT_EQ(text, c.text);
        }
        EXPECT_EQ(GetFileAttributesA(source.c_str()), attributes) << "the read-only attribute was lost";
        SetFileAttributesA(source.c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(lmtest::fileBytes(source), picture);
        EXPECT_EQ(lmtest::fileNamesIn(to), c.toAfter);
        if (c.targetBefore) {
            const std::vector<unsigned char> theirs = lmtest::fileBytes(to + "a.bmp");
            EXPECT_EQ(std::string(theirs.begin(), theirs.end()), "theirs");
        }
        EXPECT_EQ(f.shown(), "a.bmp");
    }
}

// Each command on every picture the walk shows, in a folder that holds a
// name the code page cannot spell: it acts on the pictures of the folder
// alone, never on the file the converted name reaches (the subfolder's, the
// one beside the folder, a sibling) nor on the file of that name.
TEST(FileCommands, ANameTheCodePageCannotSpellNeverLeadsACommandToAnotherFile) {
    enum Command { DELETE_FILE, MOVE, RENAME, SAVE };
    const struct {
        const char* what;
        Command command;
    } commands[] = {{"delete", DELETE_FILE}, {"move", MOVE}, {"rename", RENAME}, {"save", SAVE}};
    FileViewer f("unspellable");
    f.viewer().setNavigationLoop(1);
    auto picture = [](int n) { return lmtest::patternPictureBytes(10 + n, 8); };
    for (const std::wstring& name : lmtest::unspellableNames(L".bmp")) {
        for (const auto& c : commands) {
            SCOPED_TRACE(lmtest::traceOf(name) + " " + c.what);
            f.viewer().freeFolderList();
            const std::string parent = f.w.folder() + "trap\\";
            const std::string folder = lmtest::makeNameTrap(parent, name, L".bmp", picture);
            ASSERT_FALSE(folder.empty());
            const std::string to = parent + "to\\";
            ASSERT_TRUE(CreateDirectoryA(to.c_str(), nullptr));
            const lmtest::FileTree before = lmtest::fileTreeOf(parent);
            ASSERT_EQ(f.viewer().open((folder + "0.bmp").c_str(), -1, -1, nullptr), 0);
            // What the commands may change: the pictures the folder names.
            std::vector<std::wstring> ours;
            for (int step = 0; step < 4 && (f.w.state().flags & VS_OPEN); ++step) {
                f.viewer().openNextFile(0);
                std::string shown = f.shown();
                ours.push_back(std::wstring(shown.begin(), shown.end()));
                switch (c.command) {
                case DELETE_FILE: f.viewer().deleteCurrentFile(0); break;
                case MOVE: f.viewer().putFileInFolder(to.c_str(), 1); break;
                case RENAME: f.viewer().renameFileTo(("r" + std::to_string(step) + ".bmp").c_str()); break;
                case SAVE:
                    f.viewer().setModified(1);
                    f.viewer().save(nullptr, 1);
                    break;
                }
            }
            f.viewer().closeImage(1);
            lmtest::FileTree after = lmtest::fileTreeOf(parent);
            for (const auto& file : before) {
                std::wstring inFolder;
                if (file.first.compare(0, 6, L"names\\") == 0) inFolder = file.first.substr(6);
                if (std::find(ours.begin(), ours.end(), inFolder) != ours.end()) continue;
                auto kept = after.find(file.first);
                EXPECT_TRUE(kept != after.end() && kept->second == file.second)
                    << lmtest::traceOf(file.first) << " was touched";
            }
            for (const auto& file : after) {
                const std::wstring& path = file.first;
                bool made = before.count(path) || (path.substr(0, 3) == L"to\\" &&
                                                   std::find(ours.begin(), ours.end(), path.substr(3)) != ours.end()) ||
                            (path.substr(0, 7) == L"names\\r" && path.find(L'\\', 6) == std::wstring::npos);
                EXPECT_TRUE(made) << lmtest::traceOf(path) << " was written";
            }
        }
    }
}

// The folder is checked by the names it lists: the file system ignores
// letter case, so a name that differs in case alone is the file itself.
TEST(Rename, RenamesInTheFolderOrSaysWhyNot) {
    struct Case {
        const char* newName;
        int result;
        const char* text;   // the message shown, "" none
        const char* shown;  // the name shown afterwards
    } cases[] = {
        {"renamed.bmp", 0, "", "renamed.bmp"},
        {"b.bmp", 1, NAME_TAKEN, "a.bmp"},  // another file's name
        {"B.bmp", 1, NAME_TAKEN, "a.bmp"},  // another file's name in other letters
        {"a.bmp", 0, "", "a.bmp"},          // the same name: nothing to do
        {"A.bmp", 0, "", "A.bmp"},          // the letter case alone
        {"a.BMP", 0, "", "a.BMP"},
        {"ソース.bmp", 0, "", "ソース.bmp"},  // a trail byte 0x5C is no folder
        {"sub\\a.bmp", 1, NOT_RENAMED, "a.bmp"},
        {"..\\a.bmp", 1, NOT_RENAMED, "a.bmp"},
        {"", 1, NOT_RENAMED, "a.bmp"},
    };
    FileViewer f("rename");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.newName);
        std::string folder = f.folder("names");
        makePictures(folder, "abc");
        std::vector<unsigned char> picture = lmtest::fileBytes(folder + "a.bmp");
        std::vector<unsigned char> other = lmtest::fileBytes(folder + "b.bmp");
        ASSERT_EQ(f.viewer().open((folder + "a.bmp").c_str(), -1, -1, nullptr), 0);
        lmtest::AnsweredMessage answer(IDOK);
        EXPECT_EQ(f.viewer().renameFileTo(c.newName), c.result);
        EXPECT_EQ(answer.text, c.text);
        EXPECT_EQ(f.shown(), c.shown);
        std::vector<std::string> names = {c.shown, "b.bmp", "c.bmp"};
        std::sort(names.begin(), names.end());
        EXPECT_EQ(lmtest::fileNamesIn(folder), names);
        EXPECT_EQ(lmtest::fileBytes(folder + c.shown), picture);
        EXPECT_EQ(lmtest::fileBytes(folder + "b.bmp"), other);
        EXPECT_NE(f.w.title().find(folder + c.shown), std::string::npos) << f.w.title();
        EXPECT_FALSE(exists(folder + "sub")) << "no folder is made";
    }
}

TEST(Rename, TheRenamedEntryKeepsItsPlaceInTheFolderWalk) {
    FileViewer f("rename_walk");
    std::string folder = f.folder("walk");
    makePictures(folder, "abc");
    ASSERT_EQ(f.viewer().open((folder + "b.bmp").c_str(), -1, -1, nullptr), 0);
    f.viewer().openNextFile(0);
    f.viewer().openPreviousFile(0);
    ASSERT_EQ(f.viewer().renameFileTo("z.bmp"), 0);
    // Not sorted again: z stays between a and c.
    char line[64];
    f.viewer().fileInfoIndexText(line, sizeof line, 1);
    EXPECT_STREQ(line, "2 / 3 (frame: 1 / 1)");
    f.viewer().openNextFile(0);
    EXPECT_EQ(f.shown(), "c.bmp");
    f.viewer().openPreviousFile(0);
    EXPECT_EQ(f.shown(), "z.bmp");
}

TEST(Rename, AFileThatCannotBeMovedKeepsItsNameAndLeavesNoCopy) {
    FileViewer f("rename_held");
    std::string folder = f.folder("held");
    makePictures(folder, "a");
    ASSERT_EQ(f.viewer().open((folder + "a.bmp").c_str(), -1, -1, nullptr), 0);
    {
        HeldFile held(folder + "a.bmp");
        lmtest::AnsweredMessage answer(IDOK);
        EXPECT_EQ(f.viewer().renameFileTo("new.bmp"), 1);
        EXPECT_EQ(answer.text, NOT_RENAMED);
    }
    EXPECT_EQ(f.shown(), "a.bmp");
    EXPECT_TRUE(exists(folder + "a.bmp"));
    EXPECT_FALSE(exists(folder + "new.bmp"));
}

TEST(Rename, TheDialogSelectsTheNameBeforeTheLastDot) {
    FileViewer f("rename_dialog");
    std::string folder = f.folder("dialog");
    std::string path = folder + "写真.2024.bmp";
    lmtest::writePatternPicture(path, 12, 8);
    ASSERT_EQ(f.viewer().open(path.c_str(), -1, -1, nullptr), 0);
    std::string proposed;
    DialogScript script({{SKIN_OK, "", [&](HWND dialog) {
        char text[260] = {};
        GetDlgItemTextA(dialog, IDC_RENAME_NAME, text, sizeof text);
        proposed = text;
        // Typing replaces the selection.
        SendDlgItemMessageA(dialog, IDC_RENAME_NAME, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("夏"));
    }}});
    f.viewer().onCommand(IDM_FILE_RENAME);
    EXPECT_EQ(script.title(), "名前の変更");
    EXPECT_EQ(proposed, "写真.2024.bmp");
    EXPECT_EQ(f.shown(), "夏.bmp");
    EXPECT_TRUE(exists(folder + "夏.bmp"));

    // Cancel changes nothing.
    DialogScript cancel(SKIN_CANCEL);
    EXPECT_EQ(f.viewer().renameFile(), 2);
    EXPECT_EQ(f.shown(), "夏.bmp");
}

// Typed in wide form, a new name the code page cannot spell is refused by
// the field's name and the dialog stays, never read as its look-alike:
// "café.bmp" renames nothing to cafe.bmp, nor is it said to be taken where
// cafe.bmp lies; "a¥b.bmp" and "..¥victim.bmp" lead to no other folder. A
// plain Japanese name is taken as typed.
TEST(Rename, ANameTheCodePageCannotSpellIsRefusedInTheDialog) {
    FileViewer f("rename_unspellable");
    const std::string parent = f.w.folder() + "lookalike\\";
    const struct {
        std::wstring name;
        std::wstring said;  // "" when nothing is said
        const char* shown;
    } cases[] = {
        {L"caf\u00E9.bmp", fieldUnspellableText("新しい名前", 0xE9), "0.bmp"},
        {L"a\u00A5b.bmp", fieldUnspellableText("新しい名前", 0xA5), "0.bmp"},
        {L"..\u00A5victim.bmp", fieldUnspellableText("新しい名前", 0xA5), "0.bmp"},
        {L"ソース.bmp", L"", "ソース.bmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(lmtest::traceOf(c.name));
        f.viewer().freeFolderList();
        const std::string folder = lmtest::makeNameTrap(parent, L"caf\u00E9.bmp", L".bmp",
                                                        [](int n) { return lmtest::patternPictureBytes(10 + n, 8); });
        ASSERT_FALSE(folder.empty());
        ASSERT_EQ(f.viewer().open((folder + "0.bmp").c_str(), -1, -1, nullptr), 0);
        lmtest::FileTree expected = lmtest::fileTreeOf(parent);
        if (c.said.empty()) {
            expected[L"names\\" + c.name] = expected[L"names\\0.bmp"];
            expected.erase(L"names\\0.bmp");
        }
        std::wstring said;
        std::vector<DialogStep> steps = {
            {SKIN_OK, "", [&](HWND dialog) { SetDlgItemTextW(dialog, IDC_RENAME_NAME, c.name.c_str()); }}};
        if (!c.said.empty()) {
            steps.push_back({IDOK, "", [&](HWND box) { said = lmtest::messageBoxWideText(box); }});
            steps.push_back({SKIN_CANCEL, "", nullptr});
        }
        DialogScript script(steps);
        EXPECT_EQ(f.viewer().renameFile(), c.said.empty() ? 0 : 2);
        EXPECT_TRUE(script.finish()) << script.answered() << " dialogs answered";
        EXPECT_EQ(said, c.said);
        EXPECT_EQ(f.shown(), c.shown);
        const lmtest::FileTree after = lmtest::fileTreeOf(parent);
        EXPECT_EQ(after, expected) << lmtest::treeNames(after);
    }
}

TEST(FileCommands, AModifiedPictureIsOfferedASaveFirstAndNoEndsTheCommand) {
    FileViewer f("save_first");
    std::string folder = f.folder("save");
    std::string to = f.folder("to");
    makePictures(folder, "a");
    ASSERT_EQ(f.viewer().open((folder + "a.bmp").c_str(), -1, -1, nullptr), 0);
    f.viewer().setModified(1);
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(which);
        lmtest::AnsweredMessage no(IDNO);
        int result = which == 0 ? f.viewer().renameFile() : which == 1 ? f.viewer().copyToFolder()
                                                                       : f.viewer().moveToFolder();
        EXPECT_EQ(result, 2);
        EXPECT_EQ(no.text, "変更をセーブしますか？");
        EXPECT_EQ(no.script.answered(), 1u) << "nothing after the question";
    }
    EXPECT_TRUE(exists(folder + "a.bmp"));
    EXPECT_FALSE(exists(to + "a.bmp"));
}

// A save question whose box cannot be shown is no answer: neither Yes (save,
// then go on) nor a go on without saving. The command ends there: the file is
// not saved, copied, moved or renamed, and the picture keeps its edits.
TEST(FileCommands, ASaveQuestionThatCannotBeShownEndsTheCommandAndKeepsTheEdits) {
    const std::uint32_t EDITED_PIXEL = 0x123456;
    enum Command { COPY, MOVE, RENAME };
    const struct {
        const char* what;
        Command command;
    } rows[] = {
        {"copy to folder", COPY},
        {"move to folder", MOVE},
        {"rename", RENAME},
    };
    FileViewer f("unshown_save_question");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::string folder = f.folder("from");
        std::string to = f.folder("to");
        makePictures(folder, "ab");
        const std::string shown = folder + "a.bmp";
        const std::vector<unsigned char> picture = lmtest::fileBytes(shown);
        ASSERT_EQ(f.viewer().open(shown.c_str(), -1, -1, nullptr), 0);
        f.w.engine().findSurface(SURFACE_IMAGE)->pixels[0] = EDITED_PIXEL;
        f.viewer().setModified(1);
        // Each row from no remembered folder.
        f.viewer().settings().copyFolder[0] = f.viewer().settings().moveFolder[0] = 0;
        // What the command would be given, had it gone on.
        lmtest::ChooserScript chooser(lmtest::chosen(to.substr(0, to.size() - 1)));
        DialogScript rename({{SKIN_OK, "", [](HWND dialog) { SetDlgItemTextA(dialog, IDC_RENAME_NAME, "renamed.bmp"); }}});
        int result = -1;
        {
            NextDialogRefused refusing;
            result = row.command == COPY   ? f.viewer().copyToFolder()
                     : row.command == MOVE ? f.viewer().moveToFolder()
                                           : f.viewer().renameFile();
            EXPECT_EQ(NextDialogRefused::refused(), 1) << "no question was kept from coming up";
        }
        chooser.finish();
        rename.finish();
        EXPECT_EQ(result, 2);
        EXPECT_TRUE(chooser.asked().empty()) << "the command went on to choose a folder";
        EXPECT_EQ(rename.answered(), 0u) << "the command went on to ask for a name";
        EXPECT_EQ(lmtest::fileBytes(shown), picture) << "the picture was saved";
        EXPECT_EQ(lmtest::fileNamesIn(folder), (std::vector<std::string>{"a.bmp", "b.bmp"}));
        EXPECT_TRUE(lmtest::fileNamesIn(to).empty());
        EXPECT_TRUE(f.w.state().flags & VS_OPEN);
        EXPECT_TRUE(f.w.state().flags & VS_MODIFIED);
        EXPECT_EQ(std::string(f.w.state().path), shown);
        EXPECT_EQ(f.w.engine().findSurface(SURFACE_IMAGE)->pixels[0] & 0xFFFFFF, EDITED_PIXEL);
        EXPECT_STREQ(f.viewer().settings().copyFolder, "");
        EXPECT_STREQ(f.viewer().settings().moveFolder, "");
        EXPECT_EQ(f.viewer().isModalOpen(), 0);
        // The next row opens a picture of its own without the close question.
        f.w.state().flags &= ~VS_MODIFIED;
    }
}

TEST(FileCommands, APictureWithoutAFileOfItsOwnHasNoFileCommands) {
    FileViewer f("no_file");
    NewImageRecord record = {20, 10, 24};
    ASSERT_EQ(f.viewer().newImage(&record), 0);
    for (int id : {IDM_FILE_RECYCLE, IDM_FILE_DELETE, IDM_FILE_RENAME, IDM_FILE_COPY_TO_FOLDER,
                   IDM_FILE_MOVE_TO_FOLDER, IDM_FILE_PROPERTIES, IDM_EDIT_SPLIT, IDM_EXTERNAL_IMAGE_EDITOR_1})
        EXPECT_FALSE(menuBar->isEnabled(id)) << id;
    for (int id : {IDM_FILE_INFO, IDM_FILE_CAMERA_INFO, IDM_EDIT_JOIN}) EXPECT_TRUE(menuBar->isEnabled(id)) << id;
    f.viewer().onCommand(IDM_FILE_DELETE);
    EXPECT_TRUE(shellCalls().deleted.empty());
    EXPECT_EQ(f.viewer().deleteCurrentFile(0), 2);
    EXPECT_TRUE(f.w.state().flags & VS_OPEN);
    // Split has no folder for its tiles: its dialog does not even come up.
    DialogScript none(SKIN_CANCEL);
    EXPECT_EQ(f.viewer().split(nullptr), 1);
    EXPECT_EQ(none.answered(), 0u);
}

}  // namespace
