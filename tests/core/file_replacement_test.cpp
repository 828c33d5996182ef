// A file is replaced only by a complete new version: every way a replacement
// can fail leaves the old file byte for byte and no temporary file; and the
// whole-file reader reads the ranges it is asked for.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "core/file_handle.h"
#include "core/file_replacement.h"
#include "core/file_system.h"
#include "core/keyed_list.h"
#include "tests/support/fixtures.h"

namespace {

using Bytes = std::vector<unsigned char>;

std::string freshFolder(const char* name) {
    std::string folder = lmtest::scratchPath(name);
    deleteFolder(folder.c_str(), 1);
    makeFolderPath(folder.c_str());
    return folder + "\\";
}

Bytes contents(const std::string& path) {
    Bytes bytes;
    if (readWholeFile(path.c_str(), bytes) != 0) bytes = {'?'};
    return bytes;
}

// Files and folders directly in a folder.
int entriesIn(const std::string& folder) {
    KeyedList list;
    listFolder(folder.c_str(), nullptr, nullptr, &list, LIST_FILES | LIST_DIRS);
    return list.count();
}

const Bytes OLD = {'o', 'l', 'd', 0, 1, 2};
const Bytes NEW = {'n', 'e', 'w', ' ', 'b', 'y', 't', 'e', 's'};

TEST(FileReplacement, CommitPutsTheNewBytesInPlaceOfAReadOnlyFile) {
    std::string dir = freshFolder("replace_ok");
    std::string path = dir + "target.bin";
    ASSERT_EQ(replaceFileContents(path.c_str(), OLD.data(), OLD.size()), 0);
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
    {
        FileReplacement out(path.c_str());
        // Written in two pieces, the second first: offsets count from the start.
        ASSERT_EQ(out.write(NEW.data() + 4, 4, 5), 0);
        ASSERT_EQ(out.write(NEW.data(), 0, 4), 0);
        EXPECT_EQ(contents(path), OLD) << "nothing changes before the commit";
        EXPECT_EQ(entriesIn(dir), 2);
        ASSERT_EQ(out.commit(), 0);
    }
    EXPECT_EQ(contents(path), NEW);
    EXPECT_EQ(entriesIn(dir), 1);

    // A library writes the temporary file by its path.
    {
        FileReplacement out(path.c_str());
        ASSERT_EQ(out.create(), 0);
        FileHandle library(out.temporaryPath());
        ASSERT_EQ(library.open(FileHandle::WRITE), 0);
        ASSERT_EQ(library.write(OLD.data(), 0, static_cast<unsigned int>(OLD.size())), 0);
        library.close();
        ASSERT_EQ(out.commit(), 0);
    }
    EXPECT_EQ(contents(path), OLD);
    // A new file in a folder that does not exist yet.
    std::string fresh = dir + "made\\for\\it.bin";
    ASSERT_EQ(replaceFileContents(fresh.c_str(), NEW.data(), NEW.size()), 0);
    EXPECT_EQ(contents(fresh), NEW);
    // A target typed with '/' between its folders: the temporary file lies
    // beside it there too, never in the current folder.
    std::string slashed = dir + "slashed.bin";
    for (char& c : slashed)
        if (c == '\\') c = '/';
    const int before = entriesIn(dir);
    {
        FileReplacement out(slashed.c_str());
        ASSERT_EQ(out.write(NEW.data(), 0, static_cast<unsigned int>(NEW.size())), 0);
        EXPECT_EQ(entriesIn(dir), before + 1) << out.temporaryPath();
        ASSERT_EQ(out.commit(), 0);
    }
    EXPECT_EQ(contents(dir + "slashed.bin"), NEW);
    EXPECT_EQ(entriesIn(dir), before + 1);
}

TEST(FileReplacement, EveryFailureLeavesTheOldFileAndNoTemporaryFile) {
    struct Case {
        const char* name;
        // What the writer does before it is destroyed.
        void (*run)(FileReplacement& out, const std::string& path);
    };
    const Case cases[] = {
        {"a writer that gives up half way",
         [](FileReplacement& out, const std::string&) { out.write(NEW.data(), 0, 4); }},
        {"a writer that gives up before writing", [](FileReplacement& out, const std::string&) { out.create(); }},
        {"a target another program holds without letting it be replaced",
         [](FileReplacement& out, const std::string& path) {
             HANDLE busy =
                 CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
             out.write(NEW.data(), 0, static_cast<unsigned int>(NEW.size()));
             EXPECT_EQ(out.commit(), 1);
             CloseHandle(busy);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = freshFolder("replace_fail");
        std::string path = dir + "target.bin";
        ASSERT_EQ(replaceFileContents(path.c_str(), OLD.data(), OLD.size()), 0);
        {
            FileReplacement out(path.c_str());
            c.run(out, path);
        }
        EXPECT_EQ(contents(path), OLD);
        EXPECT_EQ(entriesIn(dir), 1);
    }

    // A folder in the target's place stays a folder with its contents.
    std::string dir = freshFolder("replace_folder");
    std::string folder = dir + "picture.bmp";
    ASSERT_EQ(replaceFileContents((folder + "\\inside.txt").c_str(), OLD.data(), OLD.size()), 0);
    EXPECT_EQ(replaceFileContents(folder.c_str(), NEW.data(), NEW.size()), 1);
    EXPECT_EQ(isNotFolder(folder.c_str()), 0);
    EXPECT_EQ(contents(folder + "\\inside.txt"), OLD);
    EXPECT_EQ(entriesIn(dir), 1);
    // No target at all.
    FileReplacement nowhere("");
    EXPECT_EQ(nowhere.write(NEW.data(), 0, 1), 1);
    EXPECT_EQ(nowhere.commit(), 1);
}

TEST(WholeFileReader, ReadsTheRangeAskedForAndRefusesOffsetsPastTheEnd) {
    std::string dir = freshFolder("whole_file");
    std::string path = dir + "ten.bin";
    const Bytes ten = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_EQ(replaceFileContents(path.c_str(), ten.data(), ten.size()), 0);
    struct Case {
        unsigned int offset;
        uint64_t maxBytes;
        int result;
        Bytes bytes;
    };
    const Case cases[] = {
        {0, UINT64_MAX, 0, ten},
        {7, UINT64_MAX, 0, {7, 8, 9}},
        {2, 3, 0, {2, 3, 4}},
        {8, 5, 0, {8, 9}},       // the file ends first
        {10, UINT64_MAX, 0, {}},  // at the end: nothing
        {11, UINT64_MAX, 1, {}},  // past it: refused
        {0xFFFFFFFFu, 1, 1, {}},
    };
    for (const Case& c : cases) {
        Bytes bytes = {42};
        EXPECT_EQ(readWholeFile(path.c_str(), bytes, c.offset, c.maxBytes), c.result) << c.offset;
        EXPECT_EQ(bytes, c.bytes) << c.offset;
    }
    Bytes bytes = {42};
    EXPECT_EQ(readWholeFile((dir + "missing.bin").c_str(), bytes), 1);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(readWholeFile(nullptr, bytes), 1);
    // A size no memory holds is refused, not thrown.
    EXPECT_FALSE(tryResize(bytes, UINT64_MAX));
    EXPECT_TRUE(bytes.empty());
}

}  // namespace
