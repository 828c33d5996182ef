// Convert FID: file-name operands become a pack name and a file identifier;
// the whole script is rewritten through a temporary file.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "core/sjis_string.h"
#include "tests/tools/text_tools_support.h"
#include "tools/convert_fid.h"
#include "tools/script_compiler.h"

using texttools::crlf;
using texttools::readFile;
using texttools::writeFile;

namespace {

const std::string SCRIPT = crlf({
    "\tgLoad",
    "\t\tGID_BG,  \"bg\\room01.bmp\", 0",
    "\tscript",
    "\t\t\"scene\\op.txt\",0",
    "\tsPlayS",
    "\t\t0, \"se\\hit.wav\", 0",
    "\tgLoad",
    "\t\tGID_BG, \"graphic.dat\", FID_BG_X_BMP",
    "\tgLoad",
    "\t\tGID_BG, bgroom, 0",
    "\tgLoad",
    "\t\tGID_BG, \"a.bmp\"",
    "\tsPlayV",
    "\t\tCH, \"voice\\ソ.ogg\", 0, 1",
    "\tpush2",
    "\t\tr0,r1",
});

// Converted operand lines, and every line rebuilt with ", " between cells.
const std::string CONVERTED = crlf({
    "\tgLoad",
    "\t\tGID_BG, \"graphic.dat\", FID_BG_ROOM01_BMP",
    "\tscript",
    "\t\t\"script.dat\", FID_SCENE_OP_TXT",
    "\tsPlayS",
    "\t\t0, \"se\\hit.wav\", 0",
    "\tgLoad",
    "\t\tGID_BG, \"graphic.dat\", FID_BG_X_BMP",  // already converted
    "\tgLoad",
    "\t\tGID_BG, bgroom, 0",                      // no quoted file name
    "\tgLoad",
    "\t\tGID_BG, \"a.bmp\"",                      // no place for the identifier
    "\tsPlayV",
    "\t\tCH, \"sound.dat\", FID_VOICE_ソ_OGG, 1",  // ソ's trail byte 5C is no backslash
    "\tpush2",
    "\t\tr0, r1",
});

// One script in a fresh folder, converted with every command but sPlayS.
class ConvertFidRun : public testing::Test {
protected:
    void prepare(const char* folder, const std::string& text) {
        dir_ = texttools::freshFolder(folder);
        path_ = dir_ + "s.txt";
        writeFile(path_, text);
        std::memcpy(commands_, CONVERT_FID_COMMANDS, sizeof CONVERT_FID_COMMANDS);
        for (ConvertFidCommand& command : commands_) command.enabled = std::strcmp(command.command, "sPlayS") != 0;
    }
    // The tool borrows a compiler for its charset mode, as the tool window does.
    int run() {
        ScriptCompiler compiler(&charset_, nullptr, nullptr);
        return compiler.convertFid(path_.c_str(), commands_, CONVERT_FID_COMMAND_COUNT);
    }

    CharsetMode charset_;
    ConvertFidCommand commands_[CONVERT_FID_COMMAND_COUNT];
    std::string dir_;
    std::string path_;
};

TEST_F(ConvertFidRun, FileNamesBecomePackAndIdentifier) {
    prepare("fid_convert", SCRIPT);
    ASSERT_EQ(run(), 0);
    // The empty row after the final line end is written too.
    EXPECT_EQ(readFile(path_), CONVERTED + "\r\n");
    // A second run leaves the operands as they are and adds one more empty line.
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(readFile(path_), CONVERTED + "\r\n\r\n");
    EXPECT_EQ(texttools::filesIn(dir_), 1);
}

TEST_F(ConvertFidRun, NothingEnabledOnlyRebuildsTheLines) {
    prepare("fid_disabled", "\tgLoad\n  \t\tGID_BG,\"a.bmp\",   0  ");
    for (ConvertFidCommand& command : commands_) command.enabled = 0;
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(readFile(path_), crlf({"\tgLoad", "\t\tGID_BG, \"a.bmp\", 0"}));
}

TEST_F(ConvertFidRun, UnreadableOrUnwritableScriptIsKept) {
    prepare("fid_busy", SCRIPT);
    HANDLE busy = texttools::holdOpen(path_);
    ASSERT_NE(busy, INVALID_HANDLE_VALUE);
    EXPECT_EQ(run(), 1);
    CloseHandle(busy);
    EXPECT_EQ(readFile(path_), SCRIPT);
    EXPECT_EQ(texttools::filesIn(dir_), 1);
    path_ = dir_ + "none.txt";
    EXPECT_EQ(run(), 1);
}

}  // namespace
