// The Falling Object Controller's project files: written as four lines and
// read back; short or missing files read safely; a save that would replace
// its BG or Sprite, or write a path that would come back otherwise, writes
// nothing and says why, as does one that cannot write its file.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/file_replacement.h"
#include "core/file_system.h"
#include "shell/messages.h"
#include "tests/support/fixtures.h"
#include "tests/support/path_aliases.h"
#include "tools/falling_object_controller.h"

namespace {

// Gives a path in one scratch folder and makes the folder if needed. Nothing empties it here, so
// the tests use different names, and missing.txt must not be written by any of them.
std::string projectPath(const char* name) {
    std::string folder = lmtest::scratchPath("falling_projects");
    makeFolderPath(folder.c_str());
    return folder + "\\" + name;
}

// Checks the exact text first and then reads it back from disk, so that a mistake made alike in
// writing and reading still shows in the text.
TEST(FallingProject, WrittenAsFourLinesAndReadBack) {
    FallingProject project;
    std::memset(&project, 0, sizeof project);
    std::strcpy(project.background, "C:\\game\\bg.png");
    std::strcpy(project.sprite, "C:\\game\\snow.png");
    // The negative numbers are there to show that signs survive both ways.
    const int fixed[FIXED_PARAMETER_COUNT] = {8, 8, 4, 2, 3, 1, -10, 0, 820, 1, 0, 504, 800, 96, 1};
    const int variable[VARIABLE_PARAMETER_COUNT] = {200, 2, 90, -12, 5};
    std::memcpy(project.fixed, fixed, sizeof fixed);
    std::memcpy(project.variable, variable, sizeof variable);
    const std::string text = buildProjectText(project);
    EXPECT_EQ(text,
              "C:\\game\\bg.png\r\nC:\\game\\snow.png\r\n"
              "8, 8, 4, 2, 3, 1, -10, 0, 820, 1, 0, 504, 800, 96, 1\r\n200, 2, 90, -12, 5\r\n");

    const std::string path = projectPath("snow.txt");
    ASSERT_EQ(replaceFileContents(path.c_str(), text.data(), text.size()), 0);
    // Left unset on purpose of the check: what is compared below can only come from
    // readProjectFile.
    FallingProject read;
    ASSERT_EQ(readProjectFile(path.c_str(), read), 0);
    EXPECT_STREQ(read.background, project.background);
    EXPECT_STREQ(read.sprite, project.sprite);
    for (int i = 0; i < FIXED_PARAMETER_COUNT; ++i) EXPECT_EQ(read.fixed[i], fixed[i]) << "fixed " << i;
    for (int i = 0; i < VARIABLE_PARAMETER_COUNT; ++i) EXPECT_EQ(read.variable[i], variable[i]) << "variable " << i;
}

// A file with too few lines or cells is still a success, 0; just a file that cannot be read gives
// 1.
TEST(FallingProject, MissingLinesAndCellsReadAsEmptyOrZero) {
    const std::string path = projectPath("short.txt");
    // The second line is empty, so the Sprite is empty; the third has two cells of fifteen, so
    // fixed[2] onward are zero; the fourth is missing, so the variable parameters are zero.
    const std::string text = "bg.png\r\n\r\n1, 2\r\n";
    ASSERT_EQ(replaceFileContents(path.c_str(), text.data(), text.size()), 0);
    FallingProject read;
    ASSERT_EQ(readProjectFile(path.c_str(), read), 0);
    EXPECT_STREQ(read.background, "bg.png");
    EXPECT_STREQ(read.sprite, "");
    EXPECT_EQ(read.fixed[0], 1);
    EXPECT_EQ(read.fixed[1], 2);
    EXPECT_EQ(read.fixed[14], 0);
    EXPECT_EQ(read.variable[0], 0);

    // A path longer than the field is cut, never overrun.
    const std::string longText = std::string(3000, 'p') + "\r\n";
    ASSERT_EQ(replaceFileContents(path.c_str(), longText.data(), longText.size()), 0);
    ASSERT_EQ(readProjectFile(path.c_str(), read), 0);
    // A length below the size of the field means that the cut path still has its ending zero.
    EXPECT_LT(std::strlen(read.background), sizeof read.background);

    EXPECT_EQ(readProjectFile(projectPath("missing.txt").c_str(), read), 1);
}

// An unreadable file gives a text of its own instead of an empty string, so that it cannot pass
// for an empty file.
std::string bytesOf(const std::string& path) {
    std::vector<unsigned char> bytes;
    if (readWholeFile(path.c_str(), bytes) != 0) return "<unreadable>";
    return std::string(bytes.begin(), bytes.end());
}

// The numbers run 1, 2, 3 and so on in fixed and 0, -1, -2 in variable, so a cell that is shifted
// or lands in the other list shows. strcpy does not check lengths: the paths passed in must fit
// their fields.
FallingProject projectOf(const std::string& background, const std::string& sprite) {
    FallingProject project;
    std::memset(&project, 0, sizeof project);
    std::strcpy(project.background, background.c_str());
    std::strcpy(project.sprite, sprite.c_str());
    for (int i = 0; i < FIXED_PARAMETER_COUNT; ++i) project.fixed[i] = i + 1;
    for (int i = 0; i < VARIABLE_PARAMETER_COUNT; ++i) project.variable[i] = -i;
    return project;
}

// Goes through the saves that must be refused, checking after each one the message and the bytes
// of both pictures and of an older project. A save that is allowed follows at the end, over that
// same project.
TEST(FallingProject, SaveWritesNothingOverItsPicturesNorPathsItCannotHoldAndSaysWhy) {
    const std::string folder = lmtest::twoDriveFolder("falling save");
    ASSERT_FALSE(folder.empty());
    const std::string bg = folder + "a long background.bmp", sprite = folder + "a long sprite.png";
    // The pictures are copies, so a save that went wrong would damage these and not the fixtures.
    ASSERT_TRUE(CopyFileA(lmtest::fixturePath("viewer/road/d.bmp").c_str(), bg.c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(lmtest::fixturePath("viewer/grain.png").c_str(), sprite.c_str(), FALSE));
    const std::string project = folder + "snow.txt", older = "an older project\r\n";
    ASSERT_EQ(replaceFileContents(project.c_str(), older.data(), older.size()), 0);
    makeFolderPath((folder + "a folder.txt").c_str());

    // path is where the save is tried, while background and sprite go into the project. For a
    // wrong path text, shown holds the project, the field, the path as given and the path that
    // Load would return.
    struct Case {
        std::string what;
        std::string path, background, sprite;
        std::vector<std::string> shown;  // in the message, in order; {} for the refusal of a shared file
    };
    std::vector<Case> cases;
    for (int alias = 0; alias < lmtest::ALIAS_COUNT; ++alias) {
        const lmtest::PathAlias a = static_cast<lmtest::PathAlias>(alias);
        EXPECT_FALSE(lmtest::aliasOf(bg, a).empty()) << lmtest::aliasName(a);
        // The project is saved under another name of its own BG, which has to be recognised as the
        // same file.
        cases.push_back({std::string("the BG ") + lmtest::aliasName(a), lmtest::aliasOf(bg, a), bg, sprite, {}});
        cases.push_back(
            {std::string("the Sprite ") + lmtest::aliasName(a), lmtest::aliasOf(sprite, a), bg, sprite, {}});
    }
    // Cells end at a comma, so this BG would come back as the part before it, folder + "snow".
    cases.push_back({"a comma in the BG", project, folder + "snow,night.bmp", sprite,
                     {project, "BG", folder + "snow,night.bmp", "[" + folder + "snow]"}});
    cases.push_back({"a comma in the Sprite", project, bg, "flake, small.png",
                     {project, "Sprite", "flake, small.png", "[flake]"}});
    // Blanks before a cell are dropped on reading: "  bg.bmp" would come back as "bg.bmp".
    cases.push_back({"blanks before the BG", project, "  bg.bmp", sprite, {project, "BG", "[  bg.bmp]", "[bg.bmp]"}});
    cases.push_back({"no project file", "", bg, sprite, {"[]", "指定されていません"}});
    cases.push_back({"a folder of that name", folder + "a folder.txt", bg, sprite,
                     {folder + "a folder.txt", "フォルダー"}});
    // The BG is a file, so nothing can be made below it.
    cases.push_back({"a folder that is a file", bg + "\\snow.txt", bg, sprite, {bg + "\\snow.txt", "書き込めません"}});
    for (const Case& c : cases) {
        const std::string what = c.what + ": " + c.path;
        const std::string bgBefore = bytesOf(bg), spriteBefore = bytesOf(sprite);
        std::string message;
        EXPECT_EQ(saveProjectFile(c.path.c_str(), projectOf(c.background, c.sprite), message), 1) << what;
        if (c.shown.empty()) {
            EXPECT_EQ(message, sameFileRefusal(c.path.c_str())) << what;
        } else {
            size_t at = 0;
            for (const std::string& part : c.shown) {
                // Each part is searched from where the one before it was found, which checks the
                // order as well as the presence. The search starts at the beginning of that part,
                // not behind it.
                at = message.find(part, at);
                EXPECT_NE(at, std::string::npos) << what << "\n" << part << " is not in:\n" << message;
                // After one miss the later parts would all be missed too, so one failure is
                // reported instead of several.
                if (at == std::string::npos) break;
            }
        }
        // Compared inside EXPECT_TRUE so that a failure does not print the bytes of a whole
        // picture.
        EXPECT_TRUE(bytesOf(bg) == bgBefore) << what << ": the BG was changed";
        EXPECT_TRUE(bytesOf(sprite) == spriteBefore) << what << ": the Sprite was changed";
        // Checked for the cases that name another path as well: no refused save may touch the
        // older project.
        EXPECT_EQ(bytesOf(project), older) << what;
    }

    // Any other name is written, and Load gives back what Save was given.
    std::string message;
    // Blanks inside a path are kept, unlike those before it, so this Sprite is accepted and has to
    // come back whole.
    const FallingProject saved = projectOf(bg, "sprite with blanks inside.png");
    ASSERT_EQ(saveProjectFile(project.c_str(), saved, message), 0) << message;
    EXPECT_EQ(message, "");
    FallingProject read;
    ASSERT_EQ(readProjectFile(project.c_str(), read), 0);
    EXPECT_STREQ(read.background, saved.background);
    EXPECT_STREQ(read.sprite, saved.sprite);
    EXPECT_EQ(std::memcmp(read.fixed, saved.fixed, sizeof read.fixed), 0);
    EXPECT_EQ(std::memcmp(read.variable, saved.variable, sizeof read.variable), 0);
    deleteFolder(folder.c_str(), 1);
}

}  // namespace
