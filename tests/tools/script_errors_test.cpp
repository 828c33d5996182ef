// Compile error reports: the text editor started at the failing line (with
// the line switch for the editors that take it, every path quoted), and the
// warning box when the compile has an owner window.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/desktop_lock.h"
#include "tests/support/dialog_script.h"
#include "tests/support/recorder_record.h"
#include "tests/tools/script_test_support.h"
#include "tools/script_compiler.h"

using namespace scripttest;

namespace {

// Lets compiles fail and checks the ways a report leaves ScriptCompiler: an editor started at the
// failing line, the text kept for errorText, and a message box when there is an owner window. For
// the editor, a row names the program, the source and the arguments it must receive. The program
// is a copy of a recorder that writes its command line to the file named in LM_RECORD_PATH, so
// that variable must be set before each compile. One loop starts the editors, a second one reads
// their records.
struct EditorRun {
    const char* what;
    std::string editor;
    std::string source;
    std::string root;
    std::string record;
    std::vector<std::string> arguments;
};

TEST(ScriptErrorReports, TheEditorIsStartedAtTheFailingLine) {
    std::string folder = freshFolder("script_editor");
    std::string editors = folder + "my editors\\";
    CreateDirectoryA(editors.c_str(), nullptr);
    // Both copies are the same program, so the compiler has just the path to tell them apart by.
    // The blank in the folder name would split a program path that is not quoted.
    ASSERT_TRUE(CopyFileA(LM_ARG_RECORDER_PATH, (editors + "HIDEMARU.EXE").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(LM_ARG_RECORDER_PATH, (editors + "notepad.exe").c_str(), FALSE));

    std::string bad = folder + "bad source.txt";
    writeFile(bad, crlf("ret\nfoo\n"));
    // A damaged macro library is reported at line -1.
    std::string project = folder + "project\\";
    CreateDirectoryA(project.c_str(), nullptr);
    CreateDirectoryA((project + "bin").c_str(), nullptr);
    writeFile(project + "lib.txt", "");
    // The header promises 5000 bytes of code and nothing follows it. Its kind is valid, so the
    // include gets as far as loading the library and fails there.
    writeFile(project + "bin\\lib.sce", compiledFile(0x10000001, 5000, 0, 0, ""));
    std::string includer = project + "main.txt";
    writeFile(includer, crlf("#include \"lib.txt\"\n"));

    // Two starts only: each costs a minute where the 32-bit half is emulated.
    std::vector<EditorRun> runs = {
        {"an editor with the line switch", editors + "HIDEMARU.EXE", bad, "", folder + "hidemaru.rec", {"/j2", bad}},
        {"any other editor, at a library error", editors + "notepad.exe", includer, project, folder + "notepad.rec",
         {includer}},
    };
    char previous[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof previous, previous);
    // Started one after the other without waiting: each start is slow under emulation.
    CharsetMode charset;
    for (const EditorRun& run : runs) {
        // A process gets its copy of the environment when it starts, so changing the variable for
        // the next row leaves an editor already started with its own record path.
        SetEnvironmentVariableA("LM_RECORD_PATH", run.record.c_str());
        ScriptCompiler compiler(&charset, nullptr, run.editor.c_str());
        std::string output = run.source.substr(0, run.source.rfind('.')) + ".sce";
        EXPECT_EQ(compiler.compile(run.root.c_str(), output.c_str(), run.source.c_str(), 0), 1) << run.what;
    }
    SetEnvironmentVariableA("LM_RECORD_PATH", nullptr);
    SetCurrentDirectoryA(previous);

    for (const EditorRun& run : runs) {
        std::vector<std::string> record = lmtest::waitForRecord(run.record, run.editor);
        // Entry 2 is the raw command line and the arguments follow from entry 3; with fewer
        // entries the accesses below would run past the end.
        ASSERT_GE(record.size(), 3u) << run.what;
        std::string expectedLine = "\"" + run.editor + "\"";
        // Paths are quoted, a switch beginning with '/' is not: the first row ends in /j2 "...bad
        // source.txt".
        for (const std::string& a : run.arguments) expectedLine += " " + (a[0] == '/' ? a : "\"" + a + "\"");
        EXPECT_EQ(record[2], expectedLine) << run.what;
        EXPECT_EQ(std::vector<std::string>(record.begin() + 3, record.end()), run.arguments) << run.what;
    }
}

TEST(ScriptErrorReports, WithoutAUsableEditorTheReportStands) {
    std::string folder = freshFolder("script_no_editor");
    std::string source = folder + "bad.txt";
    writeFile(source, crlf("foo\n"));
    CharsetMode charset;
    const char* editors[] = {nullptr, "", "Z:\\no\\such\\editor.exe"};
    for (const char* editor : editors) {
        ScriptCompiler compiler(&charset, nullptr, editor);
        // Starts at 0, which is no source line, so the 1 below must come from compile.
        int line = 0;
        EXPECT_EQ(compiler.compile("", (folder + "bad.sce").c_str(), source.c_str(), 0, &line), 1);
        EXPECT_EQ(line, 1);
        EXPECT_STREQ(compiler.errorText(), "    1: [foo]\n\n  不正な命令です。");
    }
}

TEST(ScriptErrorReports, WithAnOwnerTheReportIsAWarningBoxOverIt) {
    std::string folder = freshFolder("script_error_box");
    std::string source = folder + "bad.txt";
    writeFile(source, crlf("ret\nmov\nr16, 1\n"));
    lmtest::SharedDesktopLock lock;
    HWND owner = CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 320, 200, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
    std::string text;
    HWND boxOwner = nullptr;
    // The script has to be ready before compile, which does not return until the modal box is
    // closed. Text and owner are read in the callback because they are gone with the box.
    lmtest::DialogScript script({{IDOK, "", [&](HWND box) {
                                      char buffer[1024] = {};
                                      GetDlgItemTextA(box, 0xFFFF, buffer, sizeof buffer);
                                      text = buffer;
                                      boxOwner = GetWindow(box, GW_OWNER);
                                  }}});
    CharsetMode charset;
    ScriptCompiler compiler(&charset, owner, nullptr);
    EXPECT_EQ(compiler.compile("", (folder + "bad.sce").c_str(), source.c_str(), 0), 1);
    EXPECT_TRUE(script.finish());
    DestroyWindow(owner);
    EXPECT_EQ(script.title(), "コンパイル エラー");
    EXPECT_EQ(boxOwner, owner);
    EXPECT_EQ(text, source + "\n    3: [r16]\n\n  <レジスタ型>: 範囲外の値です。");
}

}  // namespace
