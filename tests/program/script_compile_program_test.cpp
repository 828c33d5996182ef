// The program started with "/nux" as a build script would: no window, the
// .sce written beside the source, the compile's result as the exit code, a
// failed compile leaving the earlier .sce byte for byte and opening the text
// editor of the settings file at the failing line, and a source path past
// the path buffer refused on the report with nothing compiled.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "shell/messages.h"
#include "shell/settings.h"
#include "tests/program/program_support.h"
#include "tests/support/fixtures.h"
#include "tests/support/path_aliases.h"
#include "tests/support/recorder_record.h"

namespace {

const DWORD START_TIMEOUT = 240000;  // lm32 runs under emulation here

std::string u32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// The source's last-write time as the header keeps it: local time.
std::string localWriteTime(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
    FILETIME local;
    SYSTEMTIME st = {};
    FileTimeToLocalFileTime(&data.ftLastWriteTime, &local);
    FileTimeToSystemTime(&local, &st);
    return std::string(reinterpret_cast<const char*>(&st), 16);
}

TEST(ScriptCompileProgram, NuxCompilesBesideTheSourceAndExitsWithTheResult) {
    std::string folder = lmtest::freshScratchFolder("program_nux");
    std::string program = folder + lmtest::programFileName();
    ASSERT_TRUE(CopyFileA(LM_PROGRAM_PATH, program.c_str(), FALSE));
    lmtest::writeBytes(folder + "good.txt", "mov\r\nr0, 5\r\nmsg\r\nHi@P\r\n");
    lmtest::writeBytes(folder + "bad.txt", "ret\r\nfoo\r\n");
    lmtest::writeBytes(folder + "bad.sce", "an earlier output");
    // The text editor the settings file names: the command-line recorder.
    const std::string editor = folder + "hidemaru.exe", record = folder + "editor.rec";
    ASSERT_TRUE(CopyFileA(LM_ARG_RECORDER_PATH, editor.c_str(), FALSE));
    Settings settings;
    SettingsStore store(folder.c_str(), &settings);
    store.setDefaults();
    std::snprintf(settings.textEditor, sizeof settings.textEditor, "%s", editor.c_str());
    ASSERT_EQ(store.save(), 0);
    SetEnvironmentVariableA("LM_RECORD_PATH", record.c_str());

    // Both at once: each start is slow where lm32 runs under emulation.
    const std::string sources[2] = {folder + "good.txt", folder + "bad.txt"};
    PROCESS_INFORMATION started[2];
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(lmtest::startProgram(program, "\"" + sources[i] + "\" \"/nux\" \"0\"", &started[i]));
    long codes[2];
    for (int i = 0; i < 2; ++i) {
        codes[i] = lmtest::waitForExit(started[i], START_TIMEOUT);
        CloseHandle(started[i].hThread);
        CloseHandle(started[i].hProcess);
    }
    SetEnvironmentVariableA("LM_RECORD_PATH", nullptr);
    EXPECT_EQ(codes[0], 0);
    EXPECT_EQ(codes[1], 1);
    // The editor is the program's child: its record tells when it is written.
    std::vector<std::string> recorded = lmtest::waitForRecord(record);
    EXPECT_EQ(recorded.size() > 2 ? recorded[2] : "", "\"" + editor + "\" /j2 \"" + sources[1] + "\"")
        << lmtest::recordText(recorded);

    std::string code = "\x28" + ("\x02" + u32(0)) + ("\x01" + u32(5)) + "\x3F" + ("\x40" + u32(0));
    std::string data("Hi@P\0", 5);
    std::string expected = std::string("KIB\0", 4) + u32(0x10000000) + u32(static_cast<uint32_t>(code.size())) +
                           u32(static_cast<uint32_t>(data.size())) + u32(4) + std::string(12, '\0') +
                           localWriteTime(folder + "good.txt") + code + data + u32(0);
    EXPECT_EQ(lmtest::readBytes(folder + "good.sce"), expected);
    EXPECT_EQ(lmtest::readBytes(folder + "bad.sce"), "an earlier output");
}

// A source path past the program's path buffer, whose first 259 bytes name
// another source beside its .sce: that other source is neither compiled nor
// its .sce replaced; the report names the path given.
TEST(ScriptCompileProgram, NuxRefusesASourcePathPastTheBufferAndCompilesNothing) {
    std::string program = lmtest::freshScratchFolder("program_nux_long") + lmtest::programFileName();
    ASSERT_TRUE(CopyFileA(LM_PROGRAM_PATH, program.c_str(), FALSE));
    // The sources lie in a short folder of the test's own: the scratch folder
    // grows with the checkout's depth. folder + stem + ".txt" is 259 bytes:
    // the path cut to its buffer.
    const std::string folder = lmtest::twoDriveFolder("program nux long");
    ASSERT_FALSE(folder.empty());
    const std::string stem = folder + std::string(259 - folder.size() - 4, 'a');
    const std::string other = stem + ".txt", given = other + ".old.txt";
    ASSERT_EQ(given.size(), 267u);
    lmtest::writeBytes(other, "ret\r\n");
    lmtest::writeBytes(stem + ".sce", "an earlier output");
    ASSERT_EQ(lmtest::readBytes(other), "ret\r\n");

    std::vector<std::string> report;
    long code = lmtest::runForReport(program, "\"" + given + "\" \"/nux\" \"0\"", &report);
    std::string reportText;
    for (const std::string& line : report) reportText += line;
    EXPECT_EQ(code, 1);
    EXPECT_EQ(lmtest::readBytes(stem + ".sce"), "an earlier output");
    // qemu-i386, which runs Wine's 32-bit half where the kernel cannot run
    // 32-bit programs, hands a debugger none of the program's debug events.
    if (lmtest::onEmulatedProcessor()) return;
    EXPECT_NE(reportText.find("[error] " + pathTooLongText(given.c_str()) + ".\n"), std::string::npos) << reportText;
    EXPECT_NE(reportText.find("compile [" + given + "], option=0x00000000 - failed.\n"), std::string::npos)
        << reportText;
}

}  // namespace
