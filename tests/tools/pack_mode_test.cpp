// "/hbx" called as WinMain calls it: the archive and the text files land
// beside the list, named after it, whatever dots its folders carry and
// whichever slash separates them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/messages.h"
#include "tests/support/path_aliases.h"
#include "tests/tools/pack_test_support.h"
#include "tests/tools/text_tools_support.h"
#include "tools/tool_modes.h"

using namespace packtest;

namespace {

TEST(PackMode, TheArchiveTakesTheListsNameBesideIt) {
    // qemu-i386, which runs Wine's 32-bit half where the kernel cannot run
    // 32-bit programs, dies on debugger output once a thread has run (a plain
    // program that starts a thread and then writes a line does too).
    struct Case {
        const char* list;
        const char* dat;
        const char* ids;
    } cases[] = {
        {"game.lst", "game.dat", "fid_game_id.txt"},
        {"v1.2\\list", "v1.2\\list.dat", "v1.2\\fid_list_id.txt"},
        {"v1.3/list", "v1.3/list.dat", "v1.3/fid_list_id.txt"},
    };
    std::string folder = freshFolder("pack_mode");
    for (const Case& c : cases) {
        std::string list = folder + c.list;
        std::string at = list.substr(0, list.find_last_of("\\/") + 1);
        std::string made = at;
        for (char& ch : made)
            if (ch == '/') ch = '\\';
        makeFolderPath(made.c_str());
        writeFile(at + "a.bin", noise(20, 1));
        writeText(list, "\"a.bin\",\r\n");
        EXPECT_EQ(packFromCommandLine(list.c_str(), PACK_INDEPENDENT | PACK_ID_FILE, "FID_"), 0) << c.list;
        EXPECT_EQ(readFile(folder + c.dat).size(), 2048u + 2048u + 16u) << c.list;
        EXPECT_EQ(readText(folder + c.ids), "\tFID_A_BIN,\r\n\tFID_MAX\r\n") << c.list;
    }
    // A list that cannot be read ends with 1.
    EXPECT_EQ(packFromCommandLine((folder + "missing.lst").c_str(), PACK_INDEPENDENT, "FID_"), 1);
}

// A list whose own name ends in .dat, given by any of its names: the
// archive would be the list itself. The build is refused on the error output
// with exit code 1, and the list stays byte for byte with nothing beside it.
TEST(PackMode, AListNamedAsItsArchiveIsRefused) {
    for (int a = 0; a < lmtest::ALIAS_COUNT; ++a) {
        const lmtest::PathAlias alias = static_cast<lmtest::PathAlias>(a);
        SCOPED_TRACE(lmtest::aliasName(alias));
        const std::string folder = lmtest::twoDriveFolder("pack mode same file");
        ASSERT_FALSE(folder.empty());
        writeFile(folder + "a.bin", noise(20, 1));
        const std::string list = folder + "a long list name.dat";
        const std::string text = "\"a.bin\",\r\n";
        writeText(list, text);
        const std::string given = lmtest::aliasOf(list, alias);
        ASSERT_FALSE(given.empty()) << "the system gives no such name";
        const std::string dat = given.substr(0, given.size() - 4) + ".dat";

        texttools::TraceLines traces;
        EXPECT_EQ(packFromCommandLine(given.c_str(), PACK_INDEPENDENT | PACK_ID_FILE, "FID_"), 1);
        EXPECT_TRUE(traces.has("[error] " + sameFileRefusal(dat.c_str()) + ".\n"));
        EXPECT_TRUE(traces.has("pack: [" + given + "], option=0x00000041, prefix=[FID_] - failed.\n"));
        EXPECT_TRUE(readText(list) == text) << "the list is no longer itself";
        EXPECT_EQ(filesIn(folder), (std::vector<std::string>{"a long list name.dat", "a.bin"}));
    }
}

}  // namespace
