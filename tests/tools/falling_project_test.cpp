// The Falling Object Controller's project files: written as four lines and
// read back; short or missing files read safely.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "core/file_replacement.h"
#include "core/file_system.h"
#include "tests/support/fixtures.h"
#include "tools/falling_object_controller.h"

namespace {

std::string projectPath(const char* name) {
    std::string folder = lmtest::scratchPath("falling_projects");
    makeFolderPath(folder.c_str());
    return folder + "\\" + name;
}

TEST(FallingProject, WrittenAsFourLinesAndReadBack) {
    FallingProject project;
    std::memset(&project, 0, sizeof project);
    std::strcpy(project.background, "C:\\game\\bg.png");
    std::strcpy(project.sprite, "C:\\game\\snow.png");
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
    FallingProject read;
    ASSERT_EQ(readProjectFile(path.c_str(), read), 0);
    EXPECT_STREQ(read.background, project.background);
    EXPECT_STREQ(read.sprite, project.sprite);
    for (int i = 0; i < FIXED_PARAMETER_COUNT; ++i) EXPECT_EQ(read.fixed[i], fixed[i]) << "fixed " << i;
    for (int i = 0; i < VARIABLE_PARAMETER_COUNT; ++i) EXPECT_EQ(read.variable[i], variable[i]) << "variable " << i;
}

TEST(FallingProject, MissingLinesAndCellsReadAsEmptyOrZero) {
    const std::string path = projectPath("short.txt");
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
    EXPECT_LT(std::strlen(read.background), sizeof read.background);

    EXPECT_EQ(readProjectFile(projectPath("missing.txt").c_str(), read), 1);
}

}  // namespace
