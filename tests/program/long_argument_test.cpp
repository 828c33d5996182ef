// Command-line items that hold a path or a name and do not fit the program's
// buffers, as a user or a build script gives them: each mode refuses the item
// on its report, named, with a failing exit code, and writes nothing; the
// viewer says so in a message and opens nothing, and so with a name the code
// page cannot spell. Cut to fit, or converted, such an item names another
// file, which was compiled, packed or opened in its place.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "shell/messages.h"
#include "tests/program/program_support.h"
#include "tests/support/fixtures.h"
#include "tests/support/path_aliases.h"
#include "tests/support/wide_names.h"

namespace {

const DWORD EXIT_TIMEOUT = 120000;

// The folder + a run of the letter + the extension, in exactly length bytes.
std::string pathOfLength(const std::string& folder, char letter, const std::string& extension, size_t length) {
    return folder + std::string(length - folder.size() - extension.size(), letter) + extension;
}

TEST(LongArgument, EveryToolModeRefusesAnItemThatDoesNotFit) {
    const std::string program = lmtest::copyProgramInto(lmtest::freshScratchFolder("long_argument_modes"));
    // Each case's files: its own folder holds what the cut item would name,
    // below a short folder of the test's own (the scratch folder grows with
    // the checkout's depth).
    const std::string folder = lmtest::twoDriveFolder("long argument modes");
    ASSERT_FALSE(folder.empty());
    struct Case {
        const char* name;
        std::string item;             // the item that does not fit, as the report names it
        std::string arguments;        // the whole command line after the program
        std::string workFolder;       // the current folder of the run; empty: the test's
        long code;                    // the exit code of the refusal
        bool isName;                  // a name (the prefix), not a path
        std::vector<std::string> unchanged;  // files that must stay byte for byte
        std::string reportLine;       // the mode's own line after the refusal, when it has one
    };
    std::vector<Case> cases;

    {  // "/hbx": a list past the buffer; its first 259 bytes name a list with its archive.
        const std::string at = folder + "hbx_list\\";
        CreateDirectoryA(at.c_str(), nullptr);
        const std::string list = pathOfLength(at, 'b', ".lst", 259), item = list + ".old.lst";
        lmtest::writeBytes(at + "a.bin", "packed bytes");
        lmtest::writeBytes(list, "\"a.bin\",\r\n");
        const std::string dat = list.substr(0, list.size() - 4) + ".dat";
        lmtest::writeBytes(dat, "an earlier archive");
        cases.push_back({"/hbx list", item, "\"" + item + "\" \"/hbx\" \"241\" \"FID_\"", "", 1, false, {dat, list},
                         "pack: [" + item + "], option=0x000000F1, prefix=[FID_] - failed.\n"});
    }
    {  // "/hbx": a prefix no identifier can hold, for a list with no entry to name.
        const std::string at = folder + "hbx_prefix\\";
        CreateDirectoryA(at.c_str(), nullptr);
        lmtest::writeBytes(at + "game.lst", "// nothing packed yet\r\n");
        const std::string prefix(260, 'P');
        cases.push_back({"/hbx prefix", prefix, "\"" + at + "game.lst\" \"/hbx\" \"241\" \"" + prefix + "\"", "", 1,
                         true, {at + "game.lst"},
                         "pack: [" + at + "game.lst], option=0x000000F1, prefix=[" + prefix + "] - failed.\n"});
    }
    {  // "/b2t": a file past the buffer; its first 259 bytes name another file.
        const std::string at = folder + "b2t_file\\";
        CreateDirectoryA(at.c_str(), nullptr);
        const std::string other = pathOfLength(at, 'c', ".bin", 259), item = other + ".old.bin";
        lmtest::writeBytes(other, "other bytes");
        cases.push_back({"/b2t file", item, "\"" + item + "\" \"/b2t\"", "", -1, false, {other}, ""});
    }
    {  // "/b2t": a file that fits, but its name with ".txt" does not.
        const std::string at = folder + "b2t_output\\";
        CreateDirectoryA(at.c_str(), nullptr);
        const std::string item = pathOfLength(at, 'd', ".bin", 257);
        lmtest::writeBytes(item, "bytes");
        cases.push_back({"/b2t output", item, "\"" + item + "\" \"/b2t\"", "", -1, false, {item}, ""});
    }
    {  // "/nux": a relative source whose whole path does not fit; the editor,
       // which runs in its own folder, would be handed it as given.
        std::string at = folder + "nux_relative\\";
        CreateDirectoryA(at.c_str(), nullptr);
        at = pathOfLength(at, 'e', "\\", 240);
        CreateDirectoryA(at.c_str(), nullptr);
        const std::string item = "a source named at length.txt";
        lmtest::writeBytes(at + item, "ret\r\n");
        cases.push_back({"/nux relative", item, "\"" + item + "\" \"/nux\" \"0\"", at, 1, false, {at + item},
                         "compile [" + item + "], option=0x00000000 - failed.\n"});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> kept;
        for (const std::string& file : c.unchanged) kept.push_back(lmtest::readBytes(file));
        const std::string at = c.unchanged.front().substr(0, c.unchanged.front().find_last_of('\\') + 1);
        const std::vector<std::string> before = lmtest::fileNamesIn(at);

        std::vector<std::string> report;
        const long code = lmtest::runForReport(program, c.arguments, &report, c.workFolder);
        std::string text;
        for (const std::string& line : report) text += line;
        EXPECT_EQ(code, c.code);
        const std::string refusal = c.isName ? nameTooLongText(c.item.c_str()) : pathTooLongText(c.item.c_str());
        EXPECT_NE(text.find("[error] " + refusal + ".\n"), std::string::npos) << text;
        if (!c.reportLine.empty()) {
            EXPECT_NE(text.find(c.reportLine), std::string::npos) << text;
        }
        for (size_t i = 0; i < c.unchanged.size(); ++i) EXPECT_EQ(lmtest::readBytes(c.unchanged[i]), kept[i]) << c.unchanged[i];
        EXPECT_EQ(lmtest::fileNamesIn(at), before) << "a file was written beside " << at;
    }
}

// A picture path the viewer cannot use names another picture: past the
// buffer, its first 259 bytes; with a name the code page cannot spell, the
// name converted (here the picture beside the folder). The viewer says it
// cannot open the path, named, and shows nothing, so no Save can write the
// other picture.
TEST(LongArgument, TheViewerRefusesAPicturePathItCannotUse) {
    const std::string program = lmtest::copyProgramInto(lmtest::freshScratchFolder("long_argument_viewer"));
    // In a short folder of the test's own: the scratch folder grows with the checkout's depth.
    const std::string folder = lmtest::twoDriveFolder("long argument viewer");
    ASSERT_FALSE(folder.empty());
    const std::string picture = lmtest::fixturePath("viewer/road/a.png");
    struct Case {
        const char* what;
        std::wstring item;  // quoted on the command line
        std::string said;
    };
    std::vector<Case> cases;
    {
        const std::string other = pathOfLength(folder, 'f', ".png", 259), item = other + ".old.png";
        ASSERT_TRUE(CopyFileA(picture.c_str(), other.c_str(), FALSE));
        cases.push_back({"past the buffer", lmtest::wideOf(item), pathTooLongText(item.c_str())});
    }
    {
        const std::wstring name = L"..\u00A5victim.png";
        std::vector<unsigned char> bytes;
        ASSERT_EQ(readWholeFile(picture.c_str(), bytes), 0);
        const std::string names = lmtest::makeNameTrap(folder + "trap", name, L".png", [&](int) { return bytes; });
        ASSERT_FALSE(names.empty());
        cases.push_back({"a name the code page cannot spell", lmtest::wideOf(names) + name,
                         unspellablePathText(names.c_str())});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PROCESS_INFORMATION pi;
        ASSERT_TRUE(lmtest::startProgram(program, L"\"" + c.item + L"\"", &pi));
        HWND window = lmtest::waitForWindowOfClass(pi.dwProcessId, "KIB_LM", lmtest::START_TIMEOUT);
        if (!window) TerminateProcess(pi.hProcess, 1);
        ASSERT_NE(window, nullptr) << "no visible KIB_LM window appeared";
        // The message, or the other picture opened in the item's place.
        HWND box = nullptr;
        const DWORD start = GetTickCount();
        while (!box && lmtest::windowText(window) == LM_BUILD_TAG && GetTickCount() - start < lmtest::START_TIMEOUT)
            box = lmtest::waitForDialog(pi.dwProcessId, nullptr, 50);
        EXPECT_EQ(lmtest::windowText(window), LM_BUILD_TAG) << "a picture opened";
        EXPECT_NE(box, nullptr) << "no message named the path";
        if (box) {
            char text[2048] = {};
            GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
            EXPECT_EQ(std::string(text), c.said);
            EXPECT_EQ(lmtest::windowText(box), messageCaption());
            PostMessageA(box, WM_COMMAND, IDOK, 0);
            EXPECT_TRUE(lmtest::waitForWindowGone(box, EXIT_TIMEOUT));
            EXPECT_EQ(lmtest::windowText(window), LM_BUILD_TAG);
        }

        PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        const long code = lmtest::waitForExit(pi, EXIT_TIMEOUT);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        EXPECT_EQ(code, 0);
    }
    lmtest::deleteWideTree(folder + "trap");
}

}  // namespace
