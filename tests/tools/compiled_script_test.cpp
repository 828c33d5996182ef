// The compiled file around the compile: the kind probe, the source time in
// the header and the up-to-date test, and outputs that are replaced only by
// a whole new file.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "core/keyed_list.h"
#include "shell/messages.h"
#include "tests/support/path_aliases.h"
#include "tests/tools/script_test_support.h"
#include "tools/script_compiler.h"

using namespace scripttest;

namespace {

// Writes small files built by compiledFile and checks what probeCompiledKind reads from their
// header. The value carrying the 0x10000000 bit gives its low part as the kind, and a file that is
// no compiled file gives -1.
TEST(CompiledScript, ProbeTellsTheKindOfCompiledFilesOnly) {
    std::string folder = freshFolder("script_probe");
    // kind is the expected return value, and -1 means that the file is not taken as compiled. what
    // is printed only when the check fails.
    struct Case {
        const char* what;
        Bytes file;
        int kind;
    };
    // 0x10000007 has the kind bit, so 7 comes back although no kind of that number is named here;
    // 0x00000001 lacks the bit and gives -1. The header is 48 bytes long, so a cut to 47 is the
    // longest file that is still too short. The "KIB!" case swaps just the first four bytes, which
    // leaves the magic as the one reason to refuse it.
    const Case cases[] = {
        {"code", compiledFile(0x10000000, 0, 0, 0, ""), 0},
        {"a macro library", compiledFile(0x10000001, 0, 0, 0, ""), 1},
        {"a define table", compiledFile(0x10000002, 0, 0, 0, ""), 2},
        {"another kind passes through", compiledFile(0x10000007, 0, 0, 0, ""), 7},
        {"47 bytes", compiledFile(0x10000002, 0, 0, 0, "").substr(0, 47), -1},
        {"no kind bit", compiledFile(0x00000001, 0, 0, 0, ""), -1},
        {"another magic", "KIB!" + compiledFile(0x10000002, 0, 0, 0, "").substr(4), -1},
        {"an empty file", "", -1},
    };
    for (const Case& c : cases) {
        writeFile(folder + "probe.sce", c.file);
        EXPECT_EQ(ScriptCompiler::probeCompiledKind((folder + "probe.sce").c_str()), c.kind) << c.what;
    }
    // No step of the loop makes this file; a file that cannot be opened gives the same -1 as one
    // with a bad header.
    EXPECT_EQ(ScriptCompiler::probeCompiledKind((folder + "missing.sce").c_str()), -1);
}

// A fixed last-write time, so that the test holds in every time zone.
void pinWriteTime(const std::string& path, const FILETIME& time) {
    // SetFileTime needs no more than the right to write attributes, and OPEN_EXISTING makes a
    // wrong path fail instead of creating an empty source.
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    // A failed ASSERT leaves this helper only, not the test that called it, so the caller carries
    // on with an unpinned file and a failure already recorded.
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    // The two null arguments leave the creation and last-access times as they are.
    EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &time));
    CloseHandle(h);
}

// Turns a file time into the local calendar form that the header holds. FileTimeToLocalFileTime
// applies the daylight saving in force now, not the one at the given date, so the expected value
// matches the header only while the compiler converts in the same way.
SYSTEMTIME localTimeOf(const FILETIME& time) {
    FILETIME local;
    SYSTEMTIME st = {};
    FileTimeToLocalFileTime(&time, &local);
    FileTimeToSystemTime(&local, &st);
    return st;
}

// A FILETIME counts units of 100 nanoseconds, so 123450000 units are the 12.345 seconds after
// midnight. Milliseconds other than zero let the header comparison show that they are stored too.
const FILETIME PINNED = {0xCCFE0000u + 123450000u, 0x01C0EA2Du};  // 2001-06-01 00:00:12.345 UTC

// Compiles folder\main.txt (ret) written with the pinned time into main.sce.
void compilePinned(const std::string& folder) {
    std::string source = folder + "main.txt", output = folder + "main.sce";
    writeFile(source, crlf("ret\n"));
    // The time is set after the text is written, because writing the file would give it the
    // current time again.
    pinWriteTime(source, PINNED);
    CharsetMode charset;
    ScriptCompiler compiler(&charset, nullptr, nullptr);
    EXPECT_EQ(compiler.compile("", output.c_str(), source.c_str(), 0), 0) << compiler.errorText();
}

// Compiles a source of known time, compares the time field in the header byte for byte, then calls
// needsCompile with changed times: 0 means that the output is up to date, 1 that it has to be
// compiled.
TEST(CompiledScript, HeaderKeepsTheSourceTimeThatTheUpToDateTestCompares) {
    std::string folder = freshFolder("script_time");
    std::string output = folder + "main.sce";
    compilePinned(folder);
    Bytes written = readFile(output);
    // 48 bytes of header and one byte of code for the single ret. The ASSERT stops the test before
    // the offsets below are used on a shorter file.
    ASSERT_EQ(written.size(), 49u);
    SYSTEMTIME expected = localTimeOf(PINNED);
    // The 16 bytes of a SYSTEMTIME start at offset 32 and so end the header at 48. All of them are
    // compared, with the day of the week and the milliseconds included.
    EXPECT_EQ(std::memcmp(written.data() + 32, &expected, 16), 0);
    // Bytes 20 to 31, just before the time, are zero for this script.
    EXPECT_EQ(written.substr(20, 12), Bytes(12, '\0'));

    EXPECT_EQ(ScriptCompiler::needsCompile(output.c_str(), expected), 0);
    // Day of the week and milliseconds are not compared; every other field is.
    SYSTEMTIME loose = expected;
    // The remainder keeps both values in their ranges: Saturday, 6, becomes 0 and 999 milliseconds
    // would become 0.
    loose.wDayOfWeek = static_cast<WORD>((loose.wDayOfWeek + 1) % 7);
    loose.wMilliseconds = static_cast<WORD>((loose.wMilliseconds + 1) % 1000);
    EXPECT_EQ(ScriptCompiler::needsCompile(output.c_str(), loose), 0);
    WORD SYSTEMTIME::*fields[] = {&SYSTEMTIME::wYear, &SYSTEMTIME::wMonth,  &SYSTEMTIME::wDay,
                                  &SYSTEMTIME::wHour, &SYSTEMTIME::wMinute, &SYSTEMTIME::wSecond};
    // One field differs in each pass, so a field left out of the comparison would fail here by
    // itself. The added one may leave the calendar, such as hour 24 after 23; a plain comparison
    // of the fields still finds it different.
    for (WORD SYSTEMTIME::*field : fields) {
        SYSTEMTIME other = expected;
        other.*field = static_cast<WORD>(other.*field + 1);
        EXPECT_EQ(ScriptCompiler::needsCompile(output.c_str(), other), 1);
    }
    // An output that is missing, or one byte short of a whole header, has no time to compare and
    // counts as out of date.
    EXPECT_EQ(ScriptCompiler::needsCompile((folder + "missing.sce").c_str(), expected), 1);
    writeFile(folder + "short.sce", written.substr(0, 47));
    EXPECT_EQ(ScriptCompiler::needsCompile((folder + "short.sce").c_str(), expected), 1);
}

// Replaces the body of a good output with a marker that no compile would write: if the marker is
// still there the compile was skipped, and if code 13 is there it ran.
TEST(CompiledScript, UpToDateOutputsAreLeftAloneWithOption1) {
    std::string folder = freshFolder("script_up_to_date");
    std::string source = folder + "main.txt", output = folder + "main.sce";
    compilePinned(folder);
    CharsetMode charset;
    // Same header time, other body: an up-to-date output is neither read nor written.
    Bytes marked = readFile(output).substr(0, 48) + "marker";
    writeFile(output, marked);

    ScriptCompiler skipped(&charset, nullptr, nullptr);
    // The source still has the pinned time that the marked header carries, so the option skips the
    // work and reports success, 0.
    EXPECT_EQ(skipped.compile("", output.c_str(), source.c_str(), COMPILE_SKIP_UP_TO_DATE), 0);
    EXPECT_EQ(readFile(output), marked);

    // Without the option, or once the source has changed, it is compiled.
    ScriptCompiler forced(&charset, nullptr, nullptr);
    EXPECT_EQ(forced.compile("", output.c_str(), source.c_str(), 0), 0);
    EXPECT_EQ(parse(readFile(output)).code, Op(13));
    // The forced compile has overwritten the marker, so it is put back. Its header still holds the
    // pinned time, which the source is now moved away from.
    writeFile(output, marked);
    FILETIME later = PINNED;
    // The step has to be a whole second, 12 to 13, since a change in the milliseconds alone is not
    // compared. The sum stays below 2^32, so nothing has to be carried into the high half.
    later.dwLowDateTime += 10000000u;  // one second
    pinWriteTime(source, later);
    ScriptCompiler changed(&charset, nullptr, nullptr);
    EXPECT_EQ(changed.compile("", output.c_str(), source.c_str(), COMPILE_SKIP_UP_TO_DATE), 0);
    EXPECT_EQ(parse(readFile(output)).code, Op(13));
}

// Counts the files of a folder, so that a leftover temporary file is noticed without knowing its
// name. Folders are not counted: a test below expects 1 while a folder stands beside the source.
int filesIn(const std::string& folder) {
    KeyedList list;
    listFolder(folder.c_str(), nullptr, nullptr, &list, LIST_FILES);
    return list.count();
}

// Takes one output through a compile error, a replacement that Windows refuses, and a good compile
// over a read-only file. The steps share the folder, so each relies on what the one before left
// there.
TEST(CompiledScript, AFailedCompileKeepsThePreviousOutputWhole) {
    std::string folder = freshFolder("script_keep_output");
    std::string source = folder + "main.txt", output = folder + "main.sce";
    writeFile(output, "previous output");
    // The first line is valid and the second is not, so the error comes after the compiler has
    // already accepted an instruction.
    writeFile(source, crlf("ret\nnot an instruction\n"));
    CharsetMode charset;
    ScriptCompiler compiler(&charset, nullptr, nullptr);
    int line = 0;
    EXPECT_EQ(compiler.compile("", output.c_str(), source.c_str(), 0, &line), 1);
    // Lines are counted from 1.
    EXPECT_EQ(line, 2);
    EXPECT_EQ(readFile(output), "previous output");
    // The two files are the source and the previous output.
    EXPECT_EQ(filesIn(folder), 2) << "no temporary file is left behind";

    // An output that cannot be replaced (held open by another reader that
    // forbids deleting it) stays as it was: never half overwritten.
    writeFile(source, crlf("ret\n"));
    // FILE_SHARE_DELETE is left out, so Windows refuses to delete or rename over the file as long
    // as this handle is open.
    HANDLE reader = CreateFileA(output.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    ScriptCompiler blocked(&charset, nullptr, nullptr);
    // Cleared because the first compile left 2 in it. The -1 expected below stands for an error
    // that belongs to no line of the source.
    line = 0;
    EXPECT_EQ(blocked.compile("", output.c_str(), source.c_str(), 0, &line), 1);
    // Closed before the remaining checks, as the next step has to replace this same file.
    CloseHandle(reader);
    EXPECT_EQ(line, -1);
    EXPECT_EQ(readFile(output), "previous output");
    EXPECT_EQ(filesIn(folder), 2) << "no temporary file is left behind";

    // A read-only previous output is replaced by a good compile.
    SetFileAttributesA(output.c_str(), FILE_ATTRIBUTE_READONLY);
    writeFile(source, crlf("ret\n"));
    ScriptCompiler good(&charset, nullptr, nullptr);
    // Windows does not let a read-only file be deleted or written to, so the compile has to get
    // past the attribute before the new file can take the name.
    EXPECT_EQ(good.compile("", output.c_str(), source.c_str(), 0), 0);
    EXPECT_EQ(parse(readFile(output)).code, Op(13));
    EXPECT_EQ(filesIn(folder), 2);
}

// An output that names the source under any name would replace it with its
// own compiled form: refused, the source byte for byte and nothing written.
TEST(CompiledScript, AnOutputThatIsTheSourceUnderAnyNameIsRefused) {
    std::string folder = lmtest::twoDriveFolder("script output is source");
    ASSERT_FALSE(folder.empty());
    std::string source = folder + "a long script name.sce";
    Bytes text = crlf("ret\n");
    writeFile(source, text);
    CharsetMode charset;
    std::vector<std::string> outputs;
    // Runs up to ALIAS_COUNT, so an alias added to the enumeration is tested without a change
    // here.
    for (int alias = 0; alias < lmtest::ALIAS_COUNT; ++alias) {
        std::string name = lmtest::aliasOf(source, static_cast<lmtest::PathAlias>(alias));
        // An alias that could not be made fails the test but does not stop it. It is kept out of
        // the list, since an empty output name would test something else.
        EXPECT_FALSE(name.empty()) << lmtest::aliasName(static_cast<lmtest::PathAlias>(alias));
        if (!name.empty()) outputs.push_back(name);
    }
    // Windows resolves the ".." in the text of the path, so the folder sub does not have to exist.
    outputs.push_back(folder + "sub\\..\\a long script name.sce");
    for (const std::string& output : outputs) {
        SCOPED_TRACE(output);
        ScriptCompiler compiler(&charset, nullptr, nullptr);
        int line = 0;
        EXPECT_EQ(compiler.compile("", output.c_str(), source.c_str(), 0, &line), 1);
        EXPECT_EQ(line, -1);
        // The message shows the output name as it was passed in, not the name of the source it
        // leads to.
        EXPECT_EQ(std::string(compiler.errorText()), sameFileRefusal(output.c_str()));
        EXPECT_EQ(readFile(source), text);
        // Only the source is there: neither an output nor a temporary file was made before the
        // refusal.
        EXPECT_EQ(filesIn(folder), 1);
    }
    deleteFolder(folder.c_str(), 1);
}

TEST(CompiledScript, SourcesAndOutputsThatCannotBeUsedFailWithLineMinusOne) {
    std::string folder = freshFolder("script_unusable");
    CharsetMode charset;
    {
        // A compiler of its own for each case keeps errorText to the message of that one compile.
        ScriptCompiler compiler(&charset, nullptr, nullptr);
        int line = 0;
        EXPECT_EQ(compiler.compile("", (folder + "a.sce").c_str(), (folder + "missing.txt").c_str(), 0, &line), 1);
        EXPECT_EQ(line, -1);
        EXPECT_STREQ(compiler.errorText(), "\n  ファイルが開けません。");
    }
    std::string source = folder + "main.txt";
    writeFile(source, crlf("ret\n"));
    // The folders of an output are made.
    {
        ScriptCompiler compiler(&charset, nullptr, nullptr);
        // The test makes none of the three folders bin, a and b, so the compile has to make the
        // whole chain.
        std::string deep = folder + "bin\\a\\b\\main.sce";
        EXPECT_EQ(compiler.compile("", deep.c_str(), source.c_str(), 0), 0);
        EXPECT_EQ(parse(readFile(deep)).code, Op(13));
    }
}

// What stands at an output's name so that the new output cannot take its place.
enum Blocker {
    FOLDER_OF_ITS_NAME,
    HELD_WITHOUT_SHARING,  // as another program that opened it alone
    HELD_FOR_READING,      // by a reader that lets others read and write, not delete
};

// One case: source decides which kind of compiled file is made, blocker what is put at its name
// beforehand, and why is the sentence expected at the end of the report.
struct UnwritableOutput {
    const char* what;
    const char* source;
    Blocker blocker;
    const char* why;
};

// The report names the output and why it was not written; an earlier output
// stays byte for byte and no temporary file is left, for every kind of file.
TEST(CompiledScript, AnOutputThatCannotBeWrittenIsNamedWithWhy) {
    const char* const FOLDER = "同じ名前のフォルダーがある為、書き込めませんでした。";
    const char* const HELD = "ほかのプログラムが使用中の為、書き込めませんでした。";
    // The sources give code, a define table and a macro library, so the same report is checked for
    // each kind of output. Both ways of holding the file lead to the same sentence.
    const UnwritableOutput cases[] = {
        {"code where a folder is", "ret\n", FOLDER_OF_ITS_NAME, FOLDER},
        {"code held alone", "ret\n", HELD_WITHOUT_SHARING, HELD},
        {"define table held alone", "#define A 5\n", HELD_WITHOUT_SHARING, HELD},
        {"macro library held by a reader", "#macro \"m\"\nret\n#macro\n", HELD_FOR_READING, HELD},
    };
    std::string folder = freshFolder("script_unwritable");
    std::string source = folder + "main.txt", output = folder + "main.sce";
    CharsetMode charset;
    for (const UnwritableOutput& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(source, crlf(c.source));
        HANDLE held = INVALID_HANDLE_VALUE;
        if (c.blocker == FOLDER_OF_ITS_NAME) {
            ASSERT_TRUE(CreateDirectoryA(output.c_str(), nullptr));
        } else {
            writeFile(output, "previous output");
            // Neither sharing mode includes FILE_SHARE_DELETE, so the file cannot be replaced in
            // either case; with 0 no other program can even read it.
            held = CreateFileA(output.c_str(), GENERIC_READ,
                               c.blocker == HELD_FOR_READING ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
        }
        ScriptCompiler compiler(&charset, nullptr, nullptr);
        int line = 0;
        EXPECT_EQ(compiler.compile("", output.c_str(), source.c_str(), 0, &line), 1);
        EXPECT_EQ(line, -1);
        EXPECT_EQ(std::string(compiler.errorText()), "\n\n  出力ファイル: [" + output + "]\n  " + c.why);
        if (held != INVALID_HANDLE_VALUE) {
            // The handle goes first: while it is held without sharing, readFile could not open the
            // output to compare it.
            CloseHandle(held);
            EXPECT_EQ(readFile(output), "previous output");
            EXPECT_EQ(filesIn(folder), 2) << "no temporary file is left behind";
            // Frees the name, because the next case puts its own blocker there.
            DeleteFileA(output.c_str());
        } else {
            EXPECT_TRUE(isFolderPath(output.c_str()));
            EXPECT_EQ(filesIn(folder), 1) << "no temporary file is left behind";
            // Works only on an empty folder, and the next case needs the name for a file.
            RemoveDirectoryA(output.c_str());
        }
    }
}

// compiledPathOf rewrites the path in the caller's buffer and returns 0, or 1 when the longer name
// does not fit.
TEST(CompiledScript, TheCompiledPathReplacesOnlyTheFileNamesExtension) {
    struct Case {
        const char* path;
        const char* compiled;
    };
    // Only the last dot of the file name counts: x.y.txt keeps x.y, and the dot in the folder v1.2
    // is not taken for an extension, with either kind of slash. In Shift-JIS the second byte of ソ
    // is 5C, the code of a backslash.
    const Case cases[] = {
        {"C:\\work\\main.txt", "C:\\work\\main.sce"},
        {"C:\\work\\x.y.txt", "C:\\work\\x.y.sce"},
        {"C:\\v1.2\\script", "C:\\v1.2\\script.sce"},
        {"C:/v1.2/script", "C:/v1.2/script.sce"},
        {"main", "main.sce"},
        {"C:\\ソ\\a.txt", "C:\\ソ\\a.sce"},
    };
    for (const Case& c : cases) {
        // A full-size buffer is needed because the name can grow: main becomes main.sce, from 4
        // characters to 8.
        char path[PATH_SIZE];
        std::strcpy(path, c.path);
        EXPECT_EQ(compiledPathOf(path), 0) << c.path;
        EXPECT_STREQ(path, c.compiled);
    }
    char tooLong[PATH_SIZE];
    // PATH_SIZE - 3 letters without a dot would need four more for .sce, which makes PATH_SIZE + 1
    // characters even before the ending zero.
    std::memset(tooLong, 'a', PATH_SIZE - 3);
    tooLong[PATH_SIZE - 3] = 0;
    EXPECT_EQ(compiledPathOf(tooLong), 1);
}

}  // namespace
