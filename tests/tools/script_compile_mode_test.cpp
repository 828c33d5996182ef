// The "/nux" mode's work, called as WinMain calls it: the .sce beside the
// source, the result as the exit code, and sources it must not destroy.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/support/fixtures.h"
#include "tests/tools/script_test_support.h"
#include "tests/tools/text_tools_support.h"
#include "tools/tool_modes.h"

using namespace scripttest;

namespace {

TEST(ScriptCompileMode, CompilesTheSourceIntoTheSceBesideIt) {
    std::string folder = freshFolder("nux_mode");
    writeFile(folder + "good.txt", crlf("mov\nr0, 5\n"));
    EXPECT_EQ(compileFromCommandLine((folder + "good.txt").c_str(), 0), 0);
    EXPECT_EQ(parse(readFile(folder + "good.sce")).code, Op(40) + Reg(0) + Imm(5));

    // A relative source is taken from the start folder.
    writeFile(folder + "relative.txt", crlf("ret\n"));
    int relative = 1;
    {
        lmtest::StartedIn started(folder);
        relative = compileFromCommandLine("relative.txt", 0);
    }
    EXPECT_EQ(relative, 0);
    EXPECT_EQ(parse(readFile(folder + "relative.sce")).code, Op(13));

    // A source without an extension in a folder with a '.' gets its .sce beside it.
    std::string dotted = folder + "v1.2\\";
    CreateDirectoryA(dotted.c_str(), nullptr);
    writeFile(dotted + "script", crlf("ret\n"));
    EXPECT_EQ(compileFromCommandLine((dotted + "script").c_str(), 0), 0);
    EXPECT_EQ(parse(readFile(dotted + "script.sce")).code, Op(13));
    EXPECT_EQ(readFile(folder + "v1.sce"), "<missing>");
}

TEST(ScriptCompileMode, FailuresEndWith1AndKeepWhatWasThere) {
    std::string folder = freshFolder("nux_mode_failures");
    writeFile(folder + "bad.txt", crlf("mov\nr99, 5\n"));
    writeFile(folder + "bad.sce", "an earlier output");
    EXPECT_EQ(compileFromCommandLine((folder + "bad.txt").c_str(), 0), 1);
    EXPECT_EQ(readFile(folder + "bad.sce"), "an earlier output");

    // A source named .sce would be its own output.
    Bytes source = crlf("ret\n");
    writeFile(folder + "named.sce", source);
    EXPECT_EQ(compileFromCommandLine((folder + "named.sce").c_str(), 0), 1);
    EXPECT_EQ(readFile(folder + "named.sce"), source);

    EXPECT_EQ(compileFromCommandLine((folder + "missing.txt").c_str(), 0), 1);
    EXPECT_EQ(compileFromCommandLine("", 0), 1);
    EXPECT_EQ(compileFromCommandLine(nullptr, 0), 1);
}

// An output another program holds: the report on the debugger output names
// it and why, and the earlier output stays.
TEST(ScriptCompileMode, AnOutputThatCannotBeWrittenIsNamedInTheReport) {
    std::string folder = freshFolder("nux_mode_held");
    const std::string source = folder + "main.txt", output = folder + "main.sce";
    writeFile(source, crlf("ret\n"));
    writeFile(output, "an earlier output");
    HANDLE held = CreateFileA(output.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    texttools::TraceLines traces;
    int result = compileFromCommandLine(source.c_str(), 0);
    CloseHandle(held);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(traces.has("コンパイル エラー - " + source + "\n\n\n  出力ファイル: [" + output +
                           "]\n  ほかのプログラムが使用中の為、書き込めませんでした。\n"));
    EXPECT_TRUE(traces.has("compile [" + source + "], option=0x00000000 - failed.\n"));
    EXPECT_EQ(readFile(output), "an earlier output");
}

TEST(ScriptCompileMode, Option1LeavesAnUpToDateOutputAlone) {
    std::string folder = freshFolder("nux_mode_option1");
    writeFile(folder + "main.txt", crlf("ret\n"));
    ASSERT_EQ(compileFromCommandLine((folder + "main.txt").c_str(), 0), 0);
    Bytes marked = readFile(folder + "main.sce").substr(0, 48) + "marker";
    writeFile(folder + "main.sce", marked);
    EXPECT_EQ(compileFromCommandLine((folder + "main.txt").c_str(), 1), 0);
    EXPECT_EQ(readFile(folder + "main.sce"), marked);
}

}  // namespace
