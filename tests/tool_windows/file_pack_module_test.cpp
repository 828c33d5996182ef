// The File Pack Module's work without its window: the 32 projects of
// tool_hbx32.sav, the option bits behind its controls, the build it runs
// and the list text of a dropped folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "tests/tool_windows/tool_window_desk.h"
#include "tests/support/wide_names.h"
#include "tools/file_pack_module.h"
#include "tools/pack_builder.h"

using lmtest::exists;
using lmtest::readText;
using lmtest::writeText;

namespace {

// Checks how pack projects are saved and loaded, how their option bits and paths are worked out,
// how a folder turns into list text and how a list is built into a dat. Tests that touch the disk
// use this fixture, which points the global programFolderPath at a scratch folder; the option and
// project lookup tests work on memory alone. Settings go through savePackProjects and
// loadPackProjects and are also compared as raw bytes, so a change to the stored layout fails here
// even if both functions agree with each other.
class PackModule : public testing::Test {
protected:
    // The global path has to be set before a test loads or saves, because settingsFile() expects
    // the settings below this same folder. folder_ ends in a backslash, so names are appended to
    // it directly.
    void SetUp() override {
        folder_ = lmtest::freshScratchFolder("pack_module");
        lstrcpynA(programFolderPath, folder_.c_str(), sizeof programFolderPath);
    }
    std::string settingsFile() const { return folder_ + "savedata\\tool_hbx32.sav"; }
    std::string folder_;
};

// Checks the selected project and, for each project, the list path, prefix and options; the other
// paths are not compared. The text in what tells which load a failure belongs to.
void expectDefaults(const PackProjects& projects, const char* what) {
    EXPECT_EQ(projects.current, 0u) << what;
    for (const PackProject& p : projects.projects) {
        EXPECT_STREQ(p.listPath, "") << what;
        EXPECT_STREQ(p.prefix, "FID_") << what;
        EXPECT_EQ(p.options, static_cast<uint32_t>(PACK_INDEPENDENT)) << what;
    }
}

TEST_F(PackModule, ProjectsAreKeptWholeAndAnyDamageMeansTheDefaults) {
    PackProjects projects;
    // A load that finds no file returns 1 but still fills the struct, so the caller can go on with
    // the defaults.
    EXPECT_EQ(loadPackProjects(&projects), 1);
    expectDefaults(projects, "no file");

    projects.current = 31;
    std::strcpy(projects.projects[31].listPath, "C:\\game\\graphic.lst");
    std::strcpy(projects.projects[31].prefix, "GRP_");
    projects.projects[31].options = 0x1C1;
    ASSERT_EQ(savePackProjects(projects), 0);
    std::string saved = readText(settingsFile());
    // 4 bytes for the current project, then 32 records of 860 bytes: 4 + 32 * 860 = 27524.
    ASSERT_EQ(saved.size(), 27524u);
    EXPECT_EQ(saved.substr(0, 4), std::string("\x1F\0\0\0", 4));
    // Record 31 starts at 4 + 26660 = 26664. Within a record the list path is at 0, the prefix at
    // 780 with 64 bytes, and the options follow at 844, low byte first.
    const size_t at = 4 + 860 * 31;
    EXPECT_EQ(saved.substr(at, 20), std::string("C:\\game\\graphic.lst\0", 20));
    EXPECT_EQ(saved.substr(at + 780, 5), std::string("GRP_\0", 5));
    EXPECT_EQ(saved.substr(at + 844, 4), std::string("\xC1\x01\0\0", 4));
    PackProjects read;
    EXPECT_EQ(loadPackProjects(&read), 0);
    // Comparing memory also covers the bytes behind each terminator, so the buffers must come back
    // whole and not just as equal strings.
    EXPECT_EQ(std::memcmp(&read, &projects, sizeof read), 0);

    std::string badIndex = saved;
    // Valid indexes are 0 to 31, so 32 is the first one out of range.
    badIndex[0] = 32;
    std::string openPrefix = saved;
    // Fills all 64 bytes of the prefix, leaving no terminator in the field. The file keeps its
    // length, so a size check alone would not catch it.
    openPrefix.replace(at + 780, 64, 64, 'P');
    std::string openList = saved;
    openList.replace(4, 260, 260, 'L');
    struct Damage {
        const char* what;
        std::string bytes;
    } damages[] = {
        {"empty", ""},
        {"short", saved.substr(0, 27523)},
        {"long", saved + '\0'},
        {"a project number past 31", badIndex},
        {"a prefix that never ends", openPrefix},
        {"a list path that never ends", openList},
    };
    for (const Damage& damage : damages) {
        writeText(settingsFile(), damage.bytes);
        // In the first round read still holds project 31 from the good load, so a refused file
        // must overwrite it with defaults, not leave it as it was.
        EXPECT_EQ(loadPackProjects(&read), 1) << damage.what;
        expectDefaults(read, damage.what);
    }
}

TEST(PackModuleOptions, TheBoxesAndTheTypeMakeTheOptionBits) {
    struct Case {
        uint32_t checked;
        int type;
        uint32_t options;
    } cases[] = {
        {0, 0, 0},
        {0, 1, 0x1},
        {0, 2, 0x3},
        // id file, def_id file, for Script and Independent: the command line's 449.
        {0x40 | 0x80 | 0x100, 1, 0x1C1},
        {0x10 | 0x20, 2, 0x33},
        // Bits no box shows are dropped.
        {0x1000 | 0x2000 | 0x2 | 0x10, 0, 0x10},
    };
    // The type lives in the low two bits: 0 gives 0, 1 gives 0x1 and 2 gives 0x3. Those bits come
    // from the type argument alone, which is why a checked 0x2 with type 0 vanishes.
    for (const Case& c : cases) {
        EXPECT_EQ(packOptionsOf(c.checked, c.type), c.options) << c.checked << " type " << c.type;
        EXPECT_EQ(packTypeOf(c.options), c.type) << c.options;
    }
    // The time table without Independent is no type of its own.
    EXPECT_EQ(packTypeOf(0x2), 0);
}

TEST(PackModuleProjects, AnEmptyExportFolderIsTheDatsAndListsAreFoundAsTheFileSystemNamesThem) {
    PackProjects projects;
    defaultPackProjects(&projects);
    PackProject& p = projects.projects[4];
    std::strcpy(p.datPath, "C:\\game\\data\\graphic.dat");
    fillExportFolder(&p);
    EXPECT_STREQ(p.exportFolder, "C:\\game\\data\\");
    std::strcpy(p.datPath, "D:\\other.dat");
    fillExportFolder(&p);
    // Only an empty export folder is filled; one already set stays, even when the dat moves to
    // another drive.
    EXPECT_STREQ(p.exportFolder, "C:\\game\\data\\");
    // Typed with '/' between its folders: the same folder, not the current one.
    PackProject& typed = projects.projects[5];
    std::strcpy(typed.datPath, "C:/game/data.v2/graphic.dat");
    // The cut comes after the last separator, so the dot in data.v2 does no harm and the '/' is
    // kept as typed.
    fillExportFolder(&typed);
    EXPECT_STREQ(typed.exportFolder, "C:/game/data.v2/");

    std::strcpy(projects.projects[2].listPath, "C:\\game\\a.lst");
    std::strcpy(projects.projects[7].listPath, "C:\\game\\a.lst");
    // Projects 2 and 7 hold the same list; the lower index wins.
    EXPECT_EQ(findProjectOfList(projects, "C:\\game\\a.lst"), 2);
    // The same file in other letters, as a drop gives its stored name.
    EXPECT_EQ(findProjectOfList(projects, "C:\\GAME\\A.LST"), 2);
    EXPECT_EQ(findProjectOfList(projects, "C:\\game\\b.lst"), -1);
    // ア (83 41) and ヂ (83 61) are two names, whatever their trail bytes look like.
    std::strcpy(projects.projects[5].listPath, "C:\\game\\ア.lst");
    // 41 and 61 are also the codes of 'A' and 'a'. Folding case byte by byte would make the two
    // names equal and return 5.
    EXPECT_EQ(findProjectOfList(projects, "C:\\game\\ヂ.lst"), -1);
    EXPECT_EQ(findProjectOfList(projects, "C:\\game\\ア.LST"), 5);
}

TEST_F(PackModule, AFolderBecomesListLinesSortedWithoutItsSvnFiles) {
    std::string root = folder_ + "drop\\";
    // "ソ" is 83 5C: its second byte is no separator.
    const std::string so = "\x83\x5C";
    // CreateDirectoryA makes one level at a time, so the root comes first and bg before bg\night.
    for (const char* sub : {"", ".svn", "bg", "bg\\night"}) CreateDirectoryA((root + sub).c_str(), nullptr);
    CreateDirectoryA((root + "se" + so).c_str(), nullptr);
    for (const std::string& file : {std::string("b.txt"), std::string("a.bmp"), std::string(".svn\\entries"),
                                    std::string(".svnignore"), std::string("bg\\room.bmp"),
                                    std::string("bg\\night\\room.bmp"), "se" + so + "\\" + so + ".wav"})
        writeText(root + file, "x");
    // With 0 only the folder's own files are listed. Both the .svn folder and the .svnignore file
    // stay out.
    EXPECT_EQ(folderListText(root.c_str(), 0), "\"a.bmp\",\r\n\"b.txt\",\r\n");
    // With 1 the subfolders are included, and a root without its closing backslash gives the same
    // names. Sorting goes by the whole relative path, so bg/night/room.bmp precedes bg/room.bmp.
    // Separators become '/', while the 5C inside "ソ" must survive.
    EXPECT_EQ(folderListText(root.substr(0, root.size() - 1).c_str(), 1),
              "\"a.bmp\",\r\n\"b.txt\",\r\n\"bg/night/room.bmp\",\r\n\"bg/room.bmp\",\r\n\"se" + so + "/" + so +
                  ".wav\",\r\n");
    EXPECT_EQ(folderListText((folder_ + "no such folder").c_str(), 1), "");
}

// A name the code page cannot spell makes no line: never one of a file
// outside the folder ("../victim.txt"), another one of a sibling, nor one
// that names no file.
TEST_F(PackModule, ANameTheCodePageCannotSpellMakesNoLine) {
    const std::string parent = folder_ + "trap\\";
    for (const std::wstring& name : lmtest::unspellableNames(L".txt")) {
        SCOPED_TRACE(lmtest::traceOf(name));
        std::string folder = lmtest::makeNameTrap(parent, name, L".txt", lmtest::numberedContents);
        ASSERT_FALSE(folder.empty());
        EXPECT_EQ(folderListText(folder.c_str(), 0), "\"0.txt\",\r\n\"caf1.txt\",\r\n\"cafe.txt\",\r\n");
        SkippedNames skipped;
        EXPECT_EQ(folderListText(folder.c_str(), 1, &skipped),
                  "\"0.txt\",\r\n\"a/b.txt\",\r\n\"caf1.txt\",\r\n\"cafe.txt\",\r\n");
        // The name left out is still reported, as a count of 1 against its folder.
        EXPECT_EQ(lmtest::skippedLines(skipped), std::vector<std::string>{folder + ": 1"});
    }
    // The narrow file calls cannot spell these names, so the tree is removed through wide ones.
    lmtest::deleteWideTree(parent);
}

TEST_F(PackModule, ABuildKeepsTheBuildersErrorsInOrder) {
    std::string root = folder_ + "build\\";
    CreateDirectoryA(root.c_str(), nullptr);
    writeText(root + "a.bin", "0123456789");
    writeText(root + "good.lst", "\"a.bin\",\r\n");
    // The first entry exists, so the failure has to come from the lines after it.
    writeText(root + "bad.lst", "\"a.bin\",\r\n\"missing.bin\",\r\n//#Z:abc\r\n");
    PackRequest request = {};
    std::strcpy(request.listPath, (root + "good.lst").c_str());
    std::strcpy(request.datPath, (root + "good.dat").c_str());
    std::strcpy(request.exportFolder, (root + "export").c_str());
    std::strcpy(request.prefix, "FID_");
    request.options = PACK_INDEPENDENT | PACK_ID_FILE;
    request.threadCount = 1;
    EXPECT_EQ(runPackRequest(&request), 0);
    EXPECT_TRUE(request.errors.empty());
    EXPECT_EQ(readText(root + "good.dat").size(), 2048u + 2048u + 16u);
    // The export folder is given without its backslash.
    EXPECT_EQ(readText(root + "export\\fid_good_id.txt"), "\tFID_A_BIN,\r\n\tFID_MAX\r\n");

    // The request is used again with its prefix, options and export folder unchanged; only the
    // list and the dat differ.
    std::strcpy(request.listPath, (root + "bad.lst").c_str());
    std::strcpy(request.datPath, (root + "bad.dat").c_str());
    EXPECT_EQ(runPackRequest(&request), 1);
    ASSERT_FALSE(request.errors.empty());
    // A failed build must leave no dat behind.
    EXPECT_FALSE(exists(root + "bad.dat"));
}

}  // namespace
