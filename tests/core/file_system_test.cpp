// Folder creation, new files and deletion, on Shift_JIS paths.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/file_handle.h"
#include "core/file_replacement.h"
#include "core/file_system.h"
#include "core/sjis_string.h"
#include "tests/support/fixtures.h"
#include "tests/support/path_aliases.h"

namespace {

TEST(FileSystem, MakeFolderPathCreatesNestedFoldersOnce) {
    std::string root = lmtest::scratchPath("fs_ソ_tree");
    std::string nested = root + "\\b\\c\\";
    RemoveDirectoryA((root + "\\b\\c").c_str());
    RemoveDirectoryA((root + "\\b").c_str());
    RemoveDirectoryA(root.c_str());
    EXPECT_EQ(makeFolderPath(nested.c_str()), 0);
    EXPECT_EQ(fileMissing((root + "\\b\\c").c_str()), 0);
    EXPECT_EQ(makeFolderPath(nested.c_str()), 1);  // already there
}

TEST(FileSystem, CreateEmptyFileMakesFoldersAndRefusesAnExistingFile) {
    std::string path = lmtest::scratchPath("fs_new\\deeper\\ソ.bin");
    deleteFile(path.c_str(), 0);
    EXPECT_EQ(createEmptyFile(path.c_str()), 0);
    EXPECT_EQ(fileMissing(path.c_str()), 0);
    EXPECT_EQ(createEmptyFile(path.c_str()), 1);
    EXPECT_EQ(deleteFile(path.c_str(), 0), 0);
    EXPECT_EQ(fileMissing(path.c_str()), 1);
    EXPECT_EQ(deleteFile(path.c_str(), 0), 1);
}

TEST(FileSystem, DeleteFileRemovesReadOnlyFiles) {
    std::string path = lmtest::scratchPath("fs_readonly.bin");
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path.c_str());
    ASSERT_EQ(createEmptyFile(path.c_str()), 0);
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(deleteFile(path.c_str(), 0), 0);
    EXPECT_EQ(fileMissing(path.c_str()), 1);
}

}  // namespace

namespace {

void writeText(const std::string& path, const std::string& bytes) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    DWORD put = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    CloseHandle(h);
}

std::string readText(const std::string& path) {
    std::vector<unsigned char> bytes;
    if (readWholeFile(path.c_str(), bytes) != 0) return "<missing>";
    return std::string(bytes.begin(), bytes.end());
}

TEST(FileSystem, MakeFolderPathCreatesEveryDepth) {
    struct Case {
        const char* relative;
        const char* mustNotExist;  // what a split at a trail byte 0x5C would make
    };
    const Case cases[] = {
        {"mk_one", nullptr},
        {"mk_two\\b\\", nullptr},
        {"mk_five\\b\\c\\d\\e", nullptr},
        {"mk_sjis\\aソb\\表\\", "mk_sjis\\a\x83"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative);
        std::string path = lmtest::scratchPath(c.relative);
        std::string top = lmtest::scratchPath(std::string(c.relative).substr(0, std::string(c.relative).find('\\')).c_str());
        deleteFolder(top.c_str(), 1);
        EXPECT_EQ(makeFolderPath(path.c_str()), 0);
        EXPECT_EQ(isNotFolder(path.c_str()), 0);
        EXPECT_EQ(makeFolderPath(path.c_str()), 1);
        if (c.mustNotExist) {
            EXPECT_EQ(fileMissing(lmtest::scratchPath(c.mustNotExist).c_str()), 1);
        }
        EXPECT_EQ(deleteFolder(top.c_str(), 1), 0);
    }
}

TEST(FileSystem, IsNotFolderWantsAPlainFolder) {
    std::string folder = lmtest::scratchPath("nf_plain");
    std::string hidden = lmtest::scratchPath("nf_hidden");
    std::string file = lmtest::scratchPath("nf_file.txt");
    makeFolderPath(folder.c_str());
    makeFolderPath(hidden.c_str());
    SetFileAttributesA(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN);
    writeText(file, "x");
    EXPECT_EQ(isNotFolder(folder.c_str()), 0);
    EXPECT_EQ(isNotFolder(hidden.c_str()), 1);
    EXPECT_EQ(isNotFolder(file.c_str()), 1);
    EXPECT_EQ(isNotFolder(lmtest::scratchPath("nf_missing").c_str()), 1);
    SetFileAttributesA(hidden.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Names that open a device wherever they stand, known from the text alone,
// as the system itself knows them: its full path of such a name is the
// device's ("\\.\NUL"). A trail byte 0x5C is no separator, so "ソNUL" is a
// name of its own.
TEST(FileSystem, DeviceNamesAreKnownFromTheNameAlone) {
    const struct {
        const char* path;
        int device;
    } cases[] = {
        {"NUL", 1},           {"nul.txt", 1},        {"sub\\CON", 1},     {"C:\\game\\data\\Com1", 1},
        {"lpt9.log", 1},      {"Aux .tar.gz", 1},    {"PRN:", 1},         {"c:nul", 1},
        {"x/com3", 1},        {"COM1.", 1},          {"COM0", 0},         {"COM10", 0},
        {"LPT", 0},           {"NULL", 0},           {"nul_.txt", 0},     {"CONSOLE.txt", 0},
        {"con\\a.txt", 0},    {"a.nul", 0},          {"ソNUL", 0},        {"sub\\", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isDeviceName(c.path), c.device) << c.path;
        if (!c.path[0]) continue;
        char full[PATH_SIZE] = {};
        GetFullPathNameA(c.path, sizeof full, full, nullptr);
        EXPECT_EQ(std::strncmp(full, "\\\\.\\", 4) == 0 ? 1 : 0, c.device) << c.path << ": the system's " << full;
    }
    EXPECT_EQ(isDeviceName(nullptr), 0);
}

TEST(FileSystem, CopyOverwritesAndMakesFoldersMoveRemovesTheSource) {
    std::string src = lmtest::scratchPath("cp_src.txt");
    std::string dst = lmtest::scratchPath("cp_out\\deep\\dst.txt");
    deleteFolder(lmtest::scratchPath("cp_out").c_str(), 1);
    writeText(src, "new bytes");
    EXPECT_EQ(copyFile(dst.c_str(), src.c_str()), 0);
    EXPECT_EQ(readText(dst), "new bytes");
    writeText(src, "newer");
    EXPECT_EQ(copyFile(dst.c_str(), src.c_str()), 0);
    EXPECT_EQ(readText(dst), "newer");
    EXPECT_EQ(copyFile(dst.c_str(), lmtest::scratchPath("cp_missing.txt").c_str()), 1);

    // A read-only source is moved too; a failed copy keeps the source.
    SetFileAttributesA(src.c_str(), FILE_ATTRIBUTE_READONLY);
    std::string moved = lmtest::scratchPath("cp_out\\moved.txt");
    EXPECT_EQ(moveFile(moved.c_str(), src.c_str()), 0);
    EXPECT_EQ(fileMissing(src.c_str()), 1);
    EXPECT_EQ(readText(moved), "newer");
    EXPECT_EQ(moveFile(moved.c_str(), src.c_str()), 1);
    EXPECT_EQ(readText(moved), "newer");
    EXPECT_EQ(moveFile(moved.c_str(), moved.c_str()), 1);
    EXPECT_EQ(readText(moved), "newer");
    // Over another file: the file it replaced is not left beside it.
    SetFileAttributesA(moved.c_str(), FILE_ATTRIBUTE_NORMAL);
    writeText(src, "newest");
    EXPECT_EQ(moveFile(moved.c_str(), src.c_str()), 0);
    EXPECT_EQ(readText(moved), "newest");
    EXPECT_EQ(fileMissing(src.c_str()), 1);
    EXPECT_EQ(lmtest::fileNamesIn(lmtest::scratchPath("cp_out\\")), std::vector<std::string>{"moved.txt"});
}

TEST(FileSystem, VerifiedCopyReplacesOnlyWhenAskedAndNeverLeavesHalfAFile) {
    std::string folder = lmtest::scratchPath("cpv_out\\");
    std::string from = lmtest::scratchPath("cpv_source.bin");
    std::string missing = lmtest::scratchPath("cpv_missing.bin");
    std::string target = folder + "target.bin";
    const struct {
        const char* what;
        bool targetBefore;
        int replace;
        bool missingSource;
        int result;
        const char* targetAfter;
    } cases[] = {
        {"a new target", false, 0, false, 0, "source bytes"},
        {"an existing target kept", true, 0, false, 1, "older bytes"},
        {"an existing target replaced", true, 1, false, 0, "source bytes"},
        {"no source", true, 1, true, 1, "older bytes"},
        {"no source, no target", false, 0, true, 1, "<missing>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        deleteFolder(folder.c_str(), 1);
        makeFolderPath(folder.c_str());
        writeText(from, "source bytes");
        if (c.targetBefore) writeText(target, "older bytes");
        EXPECT_EQ(copyFileVerified(target.c_str(), (c.missingSource ? missing : from).c_str(), c.replace), c.result);
        EXPECT_EQ(readText(target), c.targetAfter);
        EXPECT_EQ(lmtest::fileNamesIn(folder).size(), c.targetBefore || c.result == 0 ? 1u : 0u) << "a temporary file was left";
        EXPECT_EQ(readText(from), "source bytes");
    }

    // A read-only source (a locked photo on a card) is copied all the same,
    // with nothing left beside the copy.
    deleteFolder(folder.c_str(), 1);
    makeFolderPath(folder.c_str());
    writeText(from, "read-only bytes");
    SetFileAttributesA(from.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(copyFileVerified(target.c_str(), from.c_str(), 0), 0);
    SetFileAttributesA(from.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(readText(target), "read-only bytes");
    EXPECT_EQ(lmtest::fileNamesIn(folder).size(), 1u);
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(FileSystem, DeleteFolderEmptiesReadOnlyTreesOnlyWhenRecursive) {
    std::string root = lmtest::scratchPath("del_tree");
    makeFolderPath((root + "\\a\\ソ").c_str());
    writeText(root + "\\a\\ソ\\f.txt", "x");
    writeText(root + "\\top.txt", "x");
    SetFileAttributesA((root + "\\a\\ソ\\f.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    SetFileAttributesA((root + "\\a").c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(deleteFolder(root.c_str(), 0), 1);
    EXPECT_EQ(fileMissing((root + "\\top.txt").c_str()), 0);
    EXPECT_EQ(deleteFolder((root + "\\").c_str(), 1), 0);
    EXPECT_EQ(fileMissing(root.c_str()), 1);
    EXPECT_EQ(deleteFolder(root.c_str(), 1), 1);
}

TEST(FileSystem, SizeAndTimeComeFromTheFileAndAMissingFileGivesZeros) {
    std::string path = lmtest::scratchPath("size_time.bin");
    writeText(path, std::string(1234, 'z'));
    EXPECT_EQ(fileSizeOf(path.c_str()), 1234u);
    EXPECT_EQ(fileSizeOf(lmtest::scratchPath("size_missing.bin").c_str()), 0u);
    SYSTEMTIME t;
    EXPECT_EQ(fileTimeOf(path.c_str(), &t), 0);
    SYSTEMTIME now;
    GetLocalTime(&now);
    EXPECT_EQ(t.wYear, now.wYear);
    std::memset(&t, 0x55, sizeof t);
    EXPECT_EQ(fileTimeOf(lmtest::scratchPath("size_missing.bin").c_str(), &t), 1);
    EXPECT_EQ(t.wYear, 0);
}

TEST(FileSystem, TemporaryNameIsANewEmptyFileWithThePrefix) {
    char temp[PATH_SIZE];
    ASSERT_EQ(makeTempFileName("lmt", temp), 0);
    EXPECT_EQ(fileMissing(temp), 0);
    EXPECT_EQ(fileSizeOf(temp), 0u);
    char name[PATH_SIZE];
    fileNameOf(name, temp, 0);
    EXPECT_EQ(std::string(name).substr(0, 3), "lmt");
    deleteFile(temp, 0);
}

TEST(FileSystem, ModuleFolderEndsWithABackslashAndAnUnknownModuleGivesNothing) {
    char folder[PATH_SIZE], exe[PATH_SIZE], expected[PATH_SIZE];
    ASSERT_EQ(moduleFolder(nullptr, folder), 0);
    GetModuleFileNameA(nullptr, exe, sizeof exe);
    folderOf(expected, exe);
    EXPECT_STREQ(folder, expected);
    EXPECT_EQ(folder[std::strlen(folder) - 1], '\\');
    EXPECT_EQ(moduleFolder("kernel32.dll", folder), 0);
    EXPECT_EQ(moduleFolder("no_such_module.dll", folder), 1);
    EXPECT_STREQ(folder, "");
}

TEST(FileSystem, AModuleFolderWithoutRoomForANameIsTakenByItsShortFormOrNotAtAll) {
    char folder[PATH_SIZE], roomy[PATH_SIZE];
    ASSERT_EQ(moduleFolder(nullptr, folder), 0);
    const size_t length = std::strlen(folder);
    // Room for exactly the name and its end: the folder as it is.
    ASSERT_EQ(moduleFolder(nullptr, roomy, PATH_SIZE - 1 - length), 0);
    EXPECT_STREQ(roomy, folder);
    // A byte more: the same folder by the file system's shorter names, where
    // it has them (a checkout of 8.3 names alone has none).
    char shortForm[PATH_SIZE] = "";
    GetShortPathNameA(folder, shortForm, sizeof shortForm);
    const bool shorter = shortForm[0] && std::strlen(shortForm) < length;
    ASSERT_EQ(moduleFolder(nullptr, roomy, PATH_SIZE - length), shorter ? 0 : 1) << shortForm;
    if (shorter) {
        EXPECT_STREQ(roomy, shortForm);
        EXPECT_TRUE(lmtest::sameFolder(roomy, folder)) << roomy;
    } else {
        EXPECT_STREQ(roomy, "");
    }
    // No folder leaves a whole path's room.
    EXPECT_EQ(moduleFolder(nullptr, roomy, PATH_SIZE), 1);
    EXPECT_STREQ(roomy, "");
}

}  // namespace

namespace {

// A relative name is made whole against the folder the program started in,
// never the current folder of the moment (a chooser open in another window
// moves it), in each form the system knows.
TEST(FileSystem, RelativeNamesAreMadeWholeAgainstTheStartFolderWhereverTheCurrentOneIs) {
    const std::string parent = lmtest::scratchPath("whole_names") + "\\";
    const std::string start = parent + "start\\", shown = parent + "shown\\";
    deleteFolder(parent.c_str(), 1);
    ASSERT_EQ(makeFolderPath(start.c_str()), 0);
    ASSERT_EQ(makeFolderPath(shown.c_str()), 0);
    lmtest::StartedIn started(start);
    ASSERT_TRUE(SetCurrentDirectoryA(shown.c_str()));
    const std::string drive = start.substr(0, 2);
    const std::string other = (start[0] | 0x20) == 'z' ? "C:" : "Z:";
    const struct {
        std::string name, whole;
    } rows[] = {
        {"a.txt", start + "a.txt"},
        {".\\sub\\..\\a.txt", start + "a.txt"},
        {"sub/b.txt", start + "sub\\b.txt"},
        {"..\\up.txt", parent + "up.txt"},
        {"\\root.txt", drive + "\\root.txt"},
        {drive + "c.txt", start + "c.txt"},
        {other + "d.txt", other + "\\d.txt"},
        {shown + "e.txt", shown + "e.txt"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        char out[PATH_SIZE] = "";
        EXPECT_EQ(wholePathOf(row.name.c_str(), out, sizeof out), 0);
        EXPECT_EQ(std::string(out), row.whole);
    }
}

// One file under every name the system gives it is one file; its neighbour,
// a name with a trail byte that looks like a letter, and a new name are not.
TEST(FileSystem, SameFileKnowsAFileByEveryNameAndANewFileByItsFolder) {
    std::string folder = lmtest::twoDriveFolder("same_file");
    ASSERT_FALSE(folder.empty());
    std::string file = folder + "a long picture name.bmp";
    std::string neighbour = folder + "a long picture name 2.bmp";
    writeText(file, "picture");
    writeText(neighbour, "other");
    // A set of files answers as sameFile does of each.
    FileSet set;
    set.add(file.c_str());
    set.add((folder + "not there.bmp").c_str());
    for (int alias = 0; alias < lmtest::ALIAS_COUNT; ++alias) {
        SCOPED_TRACE(lmtest::aliasName(static_cast<lmtest::PathAlias>(alias)));
        std::string name = lmtest::aliasOf(file, static_cast<lmtest::PathAlias>(alias));
        ASSERT_FALSE(name.empty()) << "the system gives no such name";
        EXPECT_EQ(sameFile(name.c_str(), file.c_str()), 1) << name;
        EXPECT_EQ(sameFile(file.c_str(), name.c_str()), 1) << name;
        EXPECT_EQ(sameFile(name.c_str(), neighbour.c_str()), 0) << name;
        EXPECT_EQ(set.holds(name.c_str()), 1) << name;
    }
    EXPECT_EQ(set.holds(neighbour.c_str()), 0);
    EXPECT_EQ(set.holds((folder + "not there.bmp").c_str()), 0);
    // A relative name of the same file, from the start folder.
    {
        lmtest::StartedIn started(folder);
        EXPECT_EQ(sameFile("a long picture name.bmp", file.c_str()), 1);
    }

    // A file not there yet is its folder's, by any name of the folder.
    std::string fresh = folder + "new output.txt";
    std::string freshElsewhere = lmtest::otherDrivePath(folder) + "NEW OUTPUT.TXT";
    std::string folderShort = lmtest::shortNamePath(folder);
    ASSERT_FALSE(folderShort.empty());
    EXPECT_EQ(sameFile(fresh.c_str(), freshElsewhere.c_str()), 1) << freshElsewhere;
    EXPECT_EQ(sameFile(fresh.c_str(), (folderShort + "new output.txt").c_str()), 1);
    EXPECT_EQ(sameFile(fresh.c_str(), (folder + "new output 2.txt").c_str()), 0);
    EXPECT_EQ(sameFile(fresh.c_str(), file.c_str()), 0);
    EXPECT_EQ(sameFile(file.c_str(), fresh.c_str()), 0);
    EXPECT_EQ(sameFile(fresh.c_str(), lmtest::scratchPath("new output.txt").c_str()), 0);

    // ア (83 41) and ヂ (83 61) differ in a byte that looks like a letter's case.
    writeText(folder + "ア.bmp", "a");
    EXPECT_EQ(sameFile((folder + "ア.bmp").c_str(), (folder + "ヂ.bmp").c_str()), 0);
    EXPECT_EQ(sameFile((folder + "ア.txt").c_str(), (folder + "ヂ.txt").c_str()), 0);
    EXPECT_EQ(sameFile("", file.c_str()), 0);
    deleteFolder(folder.c_str(), 1);
}

// Two files of one folder with the same bytes and the same times: only the
// file system's index of each tells them apart (under Wine a file's creation
// time follows its last write), and sameFile, FileSet and firstSharedFile
// take them for two.
TEST(FileSystem, TwoFilesAlikeInAllButTheirIndexAreTwo) {
    std::string folder = lmtest::twoDriveFolder("file_index");
    ASSERT_FALSE(folder.empty());
    const std::string first = folder + "first.bmp", second = folder + "second.bmp";
    writeText(first, "same bytes");
    writeText(second, "same bytes");
    const FILETIME when = {0x5A5A0000u, 0x01D80000u};
    FILE_BASIC_INFO basic[2] = {};
    for (int i = 0; i < 2; ++i) {
        HANDLE h = CreateFileA((i ? second : first).c_str(), FILE_WRITE_ATTRIBUTES | FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        EXPECT_NE(SetFileTime(h, &when, &when, &when), 0);
        EXPECT_NE(GetFileInformationByHandleEx(h, FileBasicInfo, &basic[i], sizeof basic[i]), 0);
        CloseHandle(h);
    }
    ASSERT_EQ(basic[0].CreationTime.QuadPart, basic[1].CreationTime.QuadPart) << "the times differ still";
    ASSERT_EQ(basic[0].LastWriteTime.QuadPart, basic[1].LastWriteTime.QuadPart);

    const std::string secondElsewhere = lmtest::otherDrivePath(second);
    ASSERT_FALSE(secondElsewhere.empty());
    EXPECT_EQ(sameFile(first.c_str(), second.c_str()), 0);
    EXPECT_EQ(sameFile(second.c_str(), first.c_str()), 0);
    EXPECT_EQ(sameFile(secondElsewhere.c_str(), first.c_str()), 0);
    EXPECT_EQ(sameFile(secondElsewhere.c_str(), second.c_str()), 1);
    FileSet set;
    set.add(first.c_str());
    EXPECT_EQ(set.holds(first.c_str()), 1);
    EXPECT_EQ(set.holds(second.c_str()), 0);
    EXPECT_EQ(set.holds(secondElsewhere.c_str()), 0);
    EXPECT_EQ(firstSharedFile({second}, {first}), -1);
    EXPECT_EQ(firstSharedFile({first, secondElsewhere}, {second}), 1);
    deleteFolder(folder.c_str(), 1);
}

// A set keeps knowing its files for as long as a run asks it: a file that
// another program saved again (a new file put in its place) is held by every
// name of the path it was added by, and a file moved to another name is
// held there as well as at the path it was added by, where a new file took
// its place; a neighbour is not.
TEST(FileSystem, ASetKeepsAFileSavedAgainOrMovedSinceItWasAdded) {
    std::string folder = lmtest::twoDriveFolder("file_set_kept");
    ASSERT_FALSE(folder.empty());
    const std::string saved = folder + "a long picture name.bmp", moving = folder + "moving picture.bmp";
    const std::string moved = folder + "moved picture.bmp", neighbour = folder + "neighbour.bmp";
    writeText(saved, "picture");
    writeText(moving, "another picture");
    writeText(neighbour, "neighbour");
    FileSet set;
    set.add(saved.c_str());
    set.add(moving.c_str());
    // Saved again as editors do: written beside it, then put in its place.
    writeText(folder + "saved again.tmp", "picture, edited");
    ASSERT_NE(MoveFileExA((folder + "saved again.tmp").c_str(), saved.c_str(), MOVEFILE_REPLACE_EXISTING), 0);
    ASSERT_NE(MoveFileExA(moving.c_str(), moved.c_str(), 0), 0);
    writeText(moving, "a new file");
    for (const std::string* file : {&saved, &moved, &moving}) {
        for (int alias = 0; alias < lmtest::ALIAS_COUNT; ++alias) {
            SCOPED_TRACE(lmtest::aliasName(static_cast<lmtest::PathAlias>(alias)));
            std::string name = lmtest::aliasOf(*file, static_cast<lmtest::PathAlias>(alias));
            ASSERT_FALSE(name.empty()) << "the system gives no such name";
            EXPECT_EQ(set.holds(name.c_str()), 1) << name;
        }
    }
    EXPECT_EQ(set.holds(neighbour.c_str()), 0);
    EXPECT_EQ(set.holds(lmtest::otherDrivePath(neighbour).c_str()), 0);
    deleteFolder(folder.c_str(), 1);
}

DWORD WINAPI waitForEvent(LPVOID event) { return WaitForSingleObject(static_cast<HANDLE>(event), INFINITE); }

// Where Wine's 32-bit half runs under qemu-i386, a process that had started
// a second thread crashed or hung within a few questions for a volume's
// serial number: the identity is read without one, so sameFile answers while
// a worker waits, as the program's jobs and the camera's transfer have them.
TEST(FileSystem, SameFileAnswersWhileAnotherThreadWaits) {
    std::string folder = lmtest::twoDriveFolder("same_file_threads");
    ASSERT_FALSE(folder.empty());
    std::string file = folder + "a long picture name.bmp";
    writeText(file, "picture");
    writeText(folder + "other.bmp", "other");
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(release, nullptr);
    HANDLE waiter = CreateThread(nullptr, 0, waitForEvent, release, 0, nullptr);
    ASSERT_NE(waiter, nullptr);
    std::string other = lmtest::otherDrivePath(file);
    ASSERT_FALSE(other.empty());
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(sameFile(other.c_str(), file.c_str()), 1);
        ASSERT_EQ(sameFile((folder + "other.bmp").c_str(), file.c_str()), 0);
        ASSERT_EQ(sameFile((folder + "new.bmp").c_str(), (lmtest::otherDrivePath(folder) + "NEW.BMP").c_str()), 1);
    }
    SetEvent(release);
    EXPECT_EQ(WaitForSingleObject(waiter, 10000), WAIT_OBJECT_0);
    CloseHandle(waiter);
    CloseHandle(release);
    deleteFolder(folder.c_str(), 1);
}

}  // namespace

namespace {

// Which output meets an input or an earlier output, when the two agree on
// size and time by chance, name one file by another name, or name one new file.
TEST(FileSystem, FirstSharedFileFindsTheOutputThatIsAnInputOrAnotherOutput) {
    std::string folder = lmtest::twoDriveFolder("shared_file");
    ASSERT_FALSE(folder.empty());
    std::string list = folder + "a long list name.lst";
    std::string twin = folder + "a twin of the list.lst";
    writeText(list, "same bytes");
    writeText(twin, "same bytes");
    // Same size and last write, other files.
    FILETIME written;
    HANDLE h = CreateFileA(list.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    GetFileTime(h, nullptr, nullptr, &written);
    CloseHandle(h);
    h = CreateFileA(twin.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    SetFileTime(h, nullptr, nullptr, &written);
    CloseHandle(h);

    const std::string fresh = folder + "new output.txt";
    const struct {
        const char* what;
        std::vector<std::string> outputs;
        std::vector<std::string> inputs;
        int shared;
    } cases[] = {
        {"none", {fresh, folder + "other.txt"}, {list, twin}, -1},
        {"the list by the other drive", {fresh, lmtest::otherDrivePath(list)}, {twin, list}, 1},
        {"the list by its short name", {lmtest::shortNamePath(list)}, {list}, 0},
        {"a new output named twice", {fresh, folder + "NEW OUTPUT.TXT"}, {list}, 1},
        {"no inputs", {fresh}, {}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(firstSharedFile(c.outputs, c.inputs), c.shared);
    }
    deleteFolder(folder.c_str(), 1);
}

// A file not there yet is named by its path as the file system makes it:
// dots and spaces at the end go and "/" separates as a backslash does, so
// each of these names is the one new file, for sameFile and firstSharedFile.
TEST(FileSystem, EveryNameOfANewFileIsThatFile) {
    std::string folder = lmtest::twoDriveFolder("new_file_names");
    ASSERT_FALSE(folder.empty());
    const std::string file = folder + "font.bmp";
    auto slashed = [](std::string path) {
        for (char& c : path)
            if (c == '\\') c = '/';
        return path;
    };
    const std::string otherDrive = lmtest::otherDrivePath(folder);
    ASSERT_FALSE(otherDrive.empty());
    const struct {
        const char* what;
        std::string name;
    } names[] = {
        {"a space at the end", folder + "font.bmp "},
        {"a dot at the end", folder + "font.bmp."},
        {"dots and spaces at the end", folder + "font.bmp. . "},
        {"\"/\" separators", slashed(file)},
        {"\"/\" before the name", folder.substr(0, folder.size() - 1) + "/font.bmp"},
        {"mixed, through the other drive", slashed(otherDrive) + "FONT.BMP. "},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(std::string(n.what) + ": " + n.name);
        EXPECT_EQ(sameFile(n.name.c_str(), file.c_str()), 1);
        EXPECT_EQ(sameFile(file.c_str(), n.name.c_str()), 1);
        EXPECT_EQ(firstSharedFile({n.name}, {file}), 0);
        EXPECT_EQ(firstSharedFile({file, n.name}, {}), 1);
        EXPECT_EQ(firstSharedFile({folder + "other.bmp", n.name}, {folder + "font .bmp", file}), 1);
    }
    // Names that keep what comes before the end are other files.
    for (const std::string& other : {folder + "font .bmp", folder + "font.bmp.bmp", folder + "font.bmp x"}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(sameFile(other.c_str(), file.c_str()), 0);
        EXPECT_EQ(firstSharedFile({other}, {file}), -1);
    }
    EXPECT_EQ(lmtest::fileNamesIn(folder), std::vector<std::string>{});
    deleteFolder(folder.c_str(), 1);
}

DWORD attributesOf(const std::string& path) { return GetFileAttributesA(path.c_str()); }

// A file held open that can be read but neither written nor deleted.
struct HeldOpen {
    explicit HeldOpen(const std::string& path)
        : handle(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)) {}
    ~HeldOpen() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
    HANDLE handle;
};

// A copy or move onto the file itself, under any of its names, is refused
// and leaves the file as it was: a move that took the copy for a second file
// would delete the only one.
TEST(FileSystem, ACopyOrMoveOntoTheFileItselfByAnyNameLeavesIt) {
    const struct {
        const char* what;
        int (*run)(const char* destination, const char* source);
    } operations[] = {
        {"copy", copyFile},
        {"move", [](const char* d, const char* s) { return moveFile(d, s); }},
        {"verified copy replacing", [](const char* d, const char* s) { return copyFileVerified(d, s, 1); }},
        {"verified copy as new", [](const char* d, const char* s) { return copyFileVerified(d, s, 0); }},
    };
    std::string folder = lmtest::twoDriveFolder("copy_onto_itself");
    ASSERT_FALSE(folder.empty());
    std::string file = folder + "a long picture name.bmp";
    for (const auto& operation : operations) {
        for (int alias = 0; alias < lmtest::ALIAS_COUNT; ++alias) {
            SCOPED_TRACE(std::string(operation.what) + " " + lmtest::aliasName(static_cast<lmtest::PathAlias>(alias)));
            writeText(file, "the only picture");
            std::string name = lmtest::aliasOf(file, static_cast<lmtest::PathAlias>(alias));
            ASSERT_FALSE(name.empty()) << "the system gives no such name";
            EXPECT_EQ(operation.run(name.c_str(), file.c_str()), 1);
            EXPECT_EQ(readText(file), "the only picture");
            EXPECT_EQ(lmtest::fileNamesIn(folder), std::vector<std::string>{"a long picture name.bmp"});
        }
    }
    deleteFolder(folder.c_str(), 1);
}

// The copy of copyFile and moveFile refuses a read-only target, as the
// system's own copy does: the target keeps its bytes and its attribute, and
// the source stays. Rewrites of a file meant to replace it still do.
TEST(FileSystem, ACopyKeepsAReadOnlyTargetThatARewriteReplaces) {
    const struct {
        const char* what;
        int (*run)(const char* destination, const char* source);
    } operations[] = {
        {"copy", copyFile},
        {"move", [](const char* d, const char* s) { return moveFile(d, s); }},
        {"verified copy replacing", [](const char* d, const char* s) { return copyFileVerified(d, s, 1); }},
    };
    std::string folder = lmtest::scratchPath("cp_read_only\\");
    std::string source = lmtest::scratchPath("cp_read_only_source.txt");
    std::string target = folder + "target.txt";
    for (const auto& operation : operations) {
        SCOPED_TRACE(operation.what);
        deleteFolder(folder.c_str(), 1);
        makeFolderPath(folder.c_str());
        writeText(source, "new bytes");
        writeText(target, "kept bytes");
        SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY);
        const DWORD attributes = attributesOf(target);
        ASSERT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY));
        EXPECT_EQ(operation.run(target.c_str(), source.c_str()), 1);
        EXPECT_EQ(readText(target), "kept bytes");
        EXPECT_EQ(attributesOf(target), attributes);
        EXPECT_EQ(readText(source), "new bytes");
        EXPECT_EQ(lmtest::fileNamesIn(folder), std::vector<std::string>{"target.txt"}) << "a temporary file was left";
    }
    // A rewrite replaces it, as saves and settings always have.
    const char fresh[] = "rewritten";
    EXPECT_EQ(replaceFileContents(target.c_str(), fresh, sizeof fresh - 1), 0);
    EXPECT_EQ(readText(target), fresh);
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    deleteFolder(folder.c_str(), 1);
}

// A read-only file held open elsewhere can be neither deleted nor moved: the
// failure keeps its attribute, a move takes back the copy it made, and a
// file that was in its way keeps its bytes.
TEST(FileSystem, AFailedDeleteOrMoveOfAHeldReadOnlyFileChangesNothing) {
    const struct {
        const char* what;
        int move;                      // 0 delete
        const char* targetBefore;      // "" none
        std::vector<std::string> targetFolderAfter;
        const char* targetAfter;       // "<missing>" none
    } cases[] = {
        {"delete", 0, "", {}, "<missing>"},
        {"move to a free name", 1, "", {}, "<missing>"},
        {"move over another file", 1, "theirs", {"a.bmp"}, "theirs"},
    };
    std::string folder = lmtest::scratchPath("held_read_only\\");
    std::string to = lmtest::scratchPath("held_read_only_to\\");
    std::string file = folder + "a.bmp";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& f : {folder, to}) {
            deleteFolder(f.c_str(), 1);
            makeFolderPath(f.c_str());
        }
        writeText(file, "held picture");
        if (c.targetBefore[0]) writeText(to + "a.bmp", c.targetBefore);
        SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY);
        const DWORD attributes = attributesOf(file);
        ASSERT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY));
        {
            HeldOpen held(file);
            ASSERT_NE(held.handle, INVALID_HANDLE_VALUE);
            EXPECT_EQ(c.move ? moveFile((to + "a.bmp").c_str(), file.c_str()) : deleteFile(file.c_str(), 0), 1);
        }
        EXPECT_EQ(readText(file), "held picture");
        EXPECT_EQ(attributesOf(file), attributes);
        EXPECT_EQ(lmtest::fileNamesIn(folder), std::vector<std::string>{"a.bmp"});
        EXPECT_EQ(lmtest::fileNamesIn(to), c.targetFolderAfter) << "a copy or temporary file was left";
        EXPECT_EQ(readText(to + "a.bmp"), c.targetAfter);
        SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
        SetFileAttributesA((to + "a.bmp").c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// Two files are the same photo only byte for byte: the same size with the
// last byte past the first piece read differing is not, nor is a folder or
// a file that is not there.
TEST(FileSystem, SameFileBytesComparesTheSizesThenEveryByte) {
    const std::string folder = lmtest::scratchPath("fs_same_bytes") + "\\";
    deleteFolder(folder.c_str(), 1);
    makeFolderPath(folder.c_str());
    const std::string photo(200000, 'x');
    std::string lastByte = photo;
    lastByte.back() = 'y';
    writeText(folder + "a.jpg", photo);
    writeText(folder + "b.jpg", photo);
    writeText(folder + "last byte.jpg", lastByte);
    writeText(folder + "longer.jpg", photo + "z");
    writeText(folder + "empty.jpg", "");
    writeText(folder + "empty too.jpg", "");
    makeFolderPath((folder + "sub").c_str());
    const struct {
        const char* a;
        const char* b;
        int same;
    } cases[] = {
        {"a.jpg", "b.jpg", 1},
        {"a.jpg", "a.jpg", 1},
        {"empty.jpg", "empty too.jpg", 1},
        {"a.jpg", "last byte.jpg", 0},
        {"a.jpg", "longer.jpg", 0},
        {"a.jpg", "sub", 0},
        {"sub", "sub", 0},
        {"a.jpg", "missing.jpg", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sameFileBytes((folder + c.a).c_str(), (folder + c.b).c_str()), c.same) << c.a << " / " << c.b;
    deleteFolder(folder.c_str(), 1);
}

}  // namespace
