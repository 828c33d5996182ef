// The program's own command line splits into the items a user meant, and other
// programs get every path quoted and whole, start in their own folder without
// moving this one's, and report back.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/file_system.h"
#include "core/keyed_list.h"
#include "core/sjis_string.h"
#include "tests/support/child_processes.h"
#include "tests/support/fixtures.h"
#include "tests/support/message_pump.h"
#include "tests/support/recorder_record.h"

namespace {

std::vector<std::string> split(const char* text) {
    KeyedList list;
    int count = splitCommandLine(text, &list);
    std::vector<std::string> items;
    for (KeyedListNode* node = list.head(); node; node = node->next)
        items.push_back(static_cast<const char*>(node->data));
    EXPECT_EQ(count, static_cast<int>(items.size()));
    return items;
}

struct SplitCase {
    const char* text;
    std::vector<std::string> items;
};

TEST(SplitCommandLine, QuotedAndBlankModesGiveTheItemsTable) {
    const SplitCase cases[] = {
        {"", {}},
        // Quoted mode: an unquoted switch after a quoted path ends the splitting.
        {"\"C:\\My Pictures\\a.jpg\" /f", {"C:\\My Pictures\\a.jpg"}},
        {"\"C:\\a b.jpg\"  \"/f\"", {"C:\\a b.jpg", "/f"}},
        {"\"C:\\a.jpg\"\"C:\\b.jpg\"", {"C:\\a.jpg", "C:\\b.jpg"}},
        {"\"C:\\a.jpg\" \"C:\\unterminated", {"C:\\a.jpg"}},
        {"\"C:\\unterminated", {}},
        {"\"\"", {""}},
        // Blank mode: blanks separate, runs of blanks count once, tabs and quotes are text.
        {"C:\\a.jpg /f", {"C:\\a.jpg", "/f"}},
        {"C:\\a.jpg  /f", {"C:\\a.jpg", "/f"}},
        {"C:\\a.jpg /f   ", {"C:\\a.jpg", "/f"}},
        {" C:\\a.jpg", {"", "C:\\a.jpg"}},
        {"a\tb c\"d", {"a\tb", "c\"d"}},
        {"list.lst /hbx 3 ID_", {"list.lst", "/hbx", "3", "ID_"}},
    };
    for (const SplitCase& c : cases) EXPECT_EQ(split(c.text), c.items) << "text: " << c.text;
}

TEST(SplitCommandLine, DoubleByteCharactersAreSteppedOverAsUnits) {
    // Trail bytes: 0x5C in the first, 0x20 never occurs as one in Shift_JIS,
    // 0x22 never either; 0x5C and a lead byte at the very end must not end the text early.
    EXPECT_EQ(split("C:\\\x95\x5C.jpg /f"), (std::vector<std::string>{"C:\\\x95\x5C.jpg", "/f"}));
    EXPECT_EQ(split("\"C:\\\x83\x5C \x95\x5C\""), (std::vector<std::string>{"C:\\\x83\x5C \x95\x5C"}));
    EXPECT_EQ(split("ab\x95"), (std::vector<std::string>{"ab\x95"}));
}

TEST(SplitCommandLine, ReturnsTheListCountIncludingEarlierItems) {
    KeyedList list;
    splitCommandLine("one two", &list);
    EXPECT_EQ(splitCommandLine("three", &list), 3);
}

TEST(CommandLine, QuotesEveryPathAndRefusesOnesThatWouldEscapeTheirQuotes) {
    CommandLine line;
    EXPECT_EQ(line.addText("/j12"), 0);
    EXPECT_EQ(line.addPath("C:\\My Files\\\x95\x5C"), 0);  // ends in a trail byte 0x5C
    EXPECT_EQ(line.addPath("D:\\a.txt"), 0);
    EXPECT_STREQ(line.text(), "/j12 \"C:\\My Files\\\x95\x5C\" \"D:\\a.txt\"");
    EXPECT_EQ(line.isValid(), 1);

    // A relative name whose whole path does not fit is never handed on cut.
    const std::string tooLong = std::string(PATH_SIZE - 8, 'a') + ".txt";
    const char* refused[] = {
        "C:\\a\" /evil \"b.txt",  // would close its quotes early and add items
        "C:\\folder\\",           // the backslash would escape the closing quote
        "\"",
        tooLong.c_str(),
        nullptr,
    };
    for (const char* path : refused) {
        CommandLine bad;
        EXPECT_EQ(bad.addPath(path), 1) << (path ? path : "(null)");
        EXPECT_EQ(bad.isValid(), 0);
        EXPECT_EQ(runProgram(bad, 0, nullptr), 1);
    }
    EXPECT_EQ(isUnquotablePath("C:\\a\\\x83\x5C"), 0);
    EXPECT_EQ(isUnquotablePath(""), 0);
}

// The recorder copied into a folder whose name has a blank and Japanese letters,
// with a decoy at the place an unquoted program path would start instead.
class RunProgram : public testing::Test {
protected:
    void SetUp() override {
        std::string built = LM_ARG_RECORDER_PATH;
        for (char& c : built)
            if (c == '/') c = '\\';
        folder_ = lmtest::scratchPath("run \xE5\xAE\x9F\xE8\xA1\x8C");  // "実行" in UTF-8
        folder_ = toAnsi(folder_);
        makeFolderPath((folder_ + "\\").c_str());
        program_ = folder_ + "\\rec " + toAnsi("\xE8\xA8\x98\xE9\x8C\xB2") + ".exe";  // 記録
        decoy_ = lmtest::scratchPath("run.exe");
        ASSERT_TRUE(CopyFileA(built.c_str(), program_.c_str(), FALSE)) << program_;
        ASSERT_TRUE(CopyFileA(built.c_str(), decoy_.c_str(), FALSE));
        record_ = lmtest::scratchPath("run_record.txt");
        lmtest::clearRecord(record_);
        SetEnvironmentVariableA("LM_RECORD_PATH", record_.c_str());
        GetCurrentDirectoryA(sizeof startFolder_, startFolder_);
    }
    void TearDown() override {
        SetCurrentDirectoryA(startFolder_);
        SetEnvironmentVariableA("LM_RECORD_PATH", nullptr);
    }

    static std::string toAnsi(const std::string& utf8) {
        wchar_t wide[MAX_PATH];
        char ansi[MAX_PATH * 2];
        int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide, MAX_PATH);
        if (!n || !WideCharToMultiByte(CP_ACP, 0, wide, -1, ansi, sizeof ansi, nullptr, nullptr))
            return utf8;
        return ansi;
    }

    std::string folder_, program_, decoy_, record_;
    char startFolder_[MAX_PATH];
};

TEST_F(RunProgram, StartsTheQuotedProgramFromItsFolderAndWaitsForItsExitCode) {
    std::string picture = folder_ + "\\\x95\x5C \x8E\xA6.jpg";  // 表 示.jpg: a trail byte 0x5C inside
    CommandLine arguments;
    ASSERT_EQ(arguments.addText("/j12"), 0);
    ASSERT_EQ(arguments.addPath(picture.c_str()), 0);
    ASSERT_EQ(arguments.addPath("D:\\two  blanks.txt"), 0);
    unsigned long exitCode = 0;
    ASSERT_EQ(runProgram(program_.c_str(), arguments, 1, &exitCode), 0);

    std::vector<std::string> record = lmtest::waitForRecord(record_, program_);
    ASSERT_EQ(record.size(), 6u);
    EXPECT_EQ(record[0], program_) << "an unquoted path would have started the decoy";
    EXPECT_EQ(record[1], folder_);
    EXPECT_EQ(record[2], "\"" + program_ + "\" /j12 \"" + picture + "\" \"D:\\two  blanks.txt\"");
    EXPECT_EQ(record[3], "/j12");
    EXPECT_EQ(record[4], picture);
    EXPECT_EQ(record[5], "D:\\two  blanks.txt");
    EXPECT_EQ(exitCode, 3u);
}

// The program starts in its own folder, given by the start itself: this
// process's current folder stays, so a bare name names the same file before
// and after, and reaches the program whole, where the same text would name
// a file of the program's folder.
TEST_F(RunProgram, ABareNameNamesTheSameFileBeforeAndAfterAndReachesTheProgramWhole) {
    const std::string start = lmtest::scratchPath("run_start");
    makeFolderPath((start + "\\").c_str());
    lmtest::StartedIn started(start);
    char before[PATH_SIZE];
    ASSERT_EQ(wholePathOf("bare.txt", before, sizeof before), 0);
    EXPECT_EQ(std::string(before), start + "\\bare.txt");

    CommandLine arguments;
    ASSERT_EQ(arguments.addPath("bare.txt"), 0);
    ASSERT_EQ(arguments.addPath("sub\\..\\other.txt"), 0);
    ASSERT_EQ(arguments.addQuoted("/a3"), 0);  // a switch among quoted items stays as it is
    ASSERT_EQ(runProgram(program_.c_str(), arguments, 1, nullptr), 0);
    std::vector<std::string> record = lmtest::waitForRecord(record_, program_);
    ASSERT_EQ(record.size(), 6u) << lmtest::recordText(record);
    EXPECT_EQ(record[1], folder_) << "the program starts in its own folder";
    EXPECT_EQ(record[3], start + "\\bare.txt");
    EXPECT_EQ(record[4], start + "\\other.txt");
    EXPECT_EQ(record[5], "/a3");

    char now[MAX_PATH];
    GetCurrentDirectoryA(sizeof now, now);
    EXPECT_EQ(std::string(now), start) << "the current folder moved";
    char after[PATH_SIZE];
    ASSERT_EQ(wholePathOf("bare.txt", after, sizeof after), 0);
    EXPECT_STREQ(after, before);
}

// A bare program name is looked for where the system looks for a program,
// with the start folder in place of the current one: the program of that
// name in the folder another window's chooser shows meanwhile is never
// started, and the one found starts in the start folder.
TEST_F(RunProgram, ABareProgramNameIsFoundInTheStartFolderNeverInTheCurrentOne) {
    const std::string start = lmtest::scratchPath("run_bare_start") + "\\";
    const std::string shown = lmtest::scratchPath("run_bare_shown") + "\\";
    makeFolderPath(start.c_str());
    makeFolderPath(shown.c_str());
    const std::string found = start + "lm_bare_rec.exe", decoy = shown + "lm_bare_rec.exe";
    ASSERT_TRUE(CopyFileA(program_.c_str(), found.c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(program_.c_str(), decoy.c_str(), FALSE));
    lmtest::StartedIn started(start);
    ASSERT_TRUE(SetCurrentDirectoryA(shown.c_str()));
    CommandLine arguments;
    ASSERT_EQ(arguments.addPath("picture.bmp"), 0);
    ASSERT_EQ(runProgram("lm_bare_rec", arguments, 1, nullptr), 0);
    std::vector<std::string> record = lmtest::waitForRecord(record_, found);
    ASSERT_EQ(record.size(), 4u) << lmtest::recordText(record);
    EXPECT_EQ(record[0], found) << "not the start folder's program";
    EXPECT_EQ(record[1] + "\\", start) << "not started in the start folder";
    EXPECT_EQ(record[3], start + "picture.bmp");
    EXPECT_EQ(lmtest::runningChildrenNamed(decoy), 0);
}

// A program set by its bare name, as an editor set as "notepad" is, is found
// on the search path and started, never refused as a file of the start
// folder, where no such program lies.
TEST_F(RunProgram, ABareProgramNameIsFoundOnTheSearchPath) {
    std::vector<char> searchPath(32768, '\0');
    GetEnvironmentVariableA("PATH", searchPath.data(), static_cast<DWORD>(searchPath.size()));
    ASSERT_TRUE(SetEnvironmentVariableA("PATH", (folder_ + ";" + searchPath.data()).c_str()));
    const std::string bare = program_.substr(folder_.size() + 1, program_.size() - folder_.size() - 5);
    CommandLine arguments;
    ASSERT_EQ(arguments.addText("/j3"), 0);
    unsigned long exitCode = 0;
    const int started = runProgram(bare.c_str(), arguments, 1, &exitCode);
    SetEnvironmentVariableA("PATH", searchPath.data());
    ASSERT_EQ(started, 0) << bare;

    std::vector<std::string> record = lmtest::waitForRecord(record_, program_);
    ASSERT_EQ(record.size(), 4u) << lmtest::recordText(record);
    EXPECT_EQ(record[0], program_);
    EXPECT_EQ(record[1], std::string(startFolder_));
    // Named whole on its line: the search found it, not the started program.
    EXPECT_EQ(record[2], "\"" + program_ + "\" /j3");
    EXPECT_EQ(exitCode, 1u);
}

TEST_F(RunProgram, WholeCommandLineRunsUnchangedAndReportsStillActiveWithoutWaiting) {
    HANDLE hold = CreateEventA(nullptr, TRUE, FALSE, "lm_arg_recorder_hold");
    ASSERT_NE(hold, nullptr);
    CommandLine whole;
    ASSERT_EQ(whole.addQuoted(program_.c_str()), 0);
    ASSERT_EQ(whole.addText("/hold"), 0);
    unsigned long exitCode = 0;
    ASSERT_EQ(runProgram(whole, 0, &exitCode), 0);
    EXPECT_EQ(exitCode, static_cast<unsigned long>(STILL_ACTIVE));
    SetEvent(hold);

    std::vector<std::string> record = lmtest::waitForRecord(record_, program_);
    CloseHandle(hold);
    ASSERT_EQ(record.size(), 4u);
    EXPECT_EQ(record[0], program_);
    EXPECT_EQ(record[1], std::string(startFolder_)) << "not started in the start folder";
    EXPECT_EQ(record[2], std::string(whole.text()));
    EXPECT_EQ(record[3], "/hold");
}

TEST_F(RunProgram, FailsForAMissingProgramOrARefusedPath) {
    // The copies an earlier case left running have ended.
    auto running = [&] { return lmtest::runningChildrenNamed(program_) + lmtest::runningChildrenNamed(decoy_); };
    ASSERT_TRUE(lmtest::waitUntil([&] { return running() == 0; }, [] { Sleep(20); }));
    CommandLine none;
    EXPECT_EQ(runProgram((folder_ + "\\missing.exe").c_str(), none, 1, nullptr), 1);
    EXPECT_EQ(runProgram("C:\\a\" b.exe", none, 1, nullptr), 1);
    CommandLine bad;
    bad.addPath("C:\\x\" \"C:\\y");
    EXPECT_EQ(runProgram(program_.c_str(), bad, 1, nullptr), 1);
    EXPECT_EQ(running(), 0) << "nothing started";
    EXPECT_EQ(GetFileAttributesA(record_.c_str()), INVALID_FILE_ATTRIBUTES) << "nothing started";
}

}  // namespace
