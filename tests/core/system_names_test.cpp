// Names that come from the system and that code page 932 cannot spell:
// never handed on as a look-alike that names another file, a folder outside,
// or a wildcard.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/file_system.h"
#include "core/keyed_list.h"
#include "core/sjis_string.h"
#include "tests/support/fixtures.h"
#include "tests/support/wide_names.h"

namespace {

using lmtest::UNSPELLABLE_NAMES;
using lmtest::wideOf;
using lmtest::writeWideFile;

// A fresh, empty folder in the scratch area, with a trailing backslash.
std::string freshFolder(const char* name) {
    std::string folder = lmtest::scratchPath(name);
    deleteFolder(folder.c_str(), 1);
    makeFolderPath(folder.c_str());
    return folder + "\\";
}

std::vector<std::string> listedPaths(const KeyedList& list) {
    std::vector<std::string> v;
    for (int key = 0; key < list.count(); ++key)
        if (const FileEntry* e = static_cast<const FileEntry*>(list.find(key))) v.push_back(e->path);
    return v;
}

TEST(SystemNames, SpelledOnlyWhereTheCodePageSpellsThemExactly) {
    struct Case {
        const wchar_t* name;
        const char* spelled;  // null: cannot be spelled
    };
    const Case cases[] = {
        {L"plain.bmp", "plain.bmp"},
        {L"\u8868\u30BD.bmp", "表ソ.bmp"},  // trail bytes 0x5C
        {L"\uFF71\uFF72.bmp", "ｱｲ.bmp"},    // half-width kana, one byte each
        {L"\uFF3C.bmp", "＼.bmp"},          // the full-width backslash is a letter of its own
        {L"", ""},
        {L"a\u00A5b.bmp", nullptr},
        {L"caf\u00E9.bmp", nullptr},
        {L"stra\u00DFe.bmp", nullptr},
        {L"x\u00A6y.bmp", nullptr},
        {L"\u00A2\u00A3\u00AB\u00BB.bmp", nullptr},
        {L"caf\uAC00.bmp", nullptr},
        {L"caf\u20A9.bmp", nullptr},
        {L"caf\U0001F600.bmp", nullptr},
        {L"a\u2215b.bmp", nullptr},
        {L"a\u2024b.bmp", nullptr},
        {L"a\u00A0b.bmp", nullptr},
    };
    for (const Case& c : cases) {
        char out[PATH_SIZE];
        std::memset(out, 'x', sizeof out);
        const int rc = spellSystemName(c.name, out, sizeof out);
        if (c.spelled) {
            EXPECT_EQ(rc, 0) << c.spelled;
            EXPECT_STREQ(out, c.spelled);
        } else {
            EXPECT_EQ(rc, 1) << out;
            EXPECT_STREQ(out, "");
        }
    }
    // A name that does not fit is not cut into another one, nor written
    // past the buffer when it fills it exactly, leaving no room for its end.
    struct Fit {
        const wchar_t* name;
        size_t size;
    };
    for (const Fit& f : {Fit{L"plain.bmp", 5}, Fit{L"plain.bmp", 9}, Fit{L"\u8868\u30BD.bmp", 8}}) {
        char buffer[16];
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(spellSystemName(f.name, buffer, f.size), 1) << f.size;
        EXPECT_STREQ(buffer, "");
        EXPECT_EQ(buffer[f.size], 'x') << "written past " << f.size << " bytes";
    }
    char room[10];
    EXPECT_EQ(spellSystemName(L"plain.bmp", room, sizeof room), 0);
    EXPECT_STREQ(room, "plain.bmp");
}

// A folder of its own inside another, so that the names that would lead
// outside it have a file there to reach.
struct NameFolder {
    std::string outer, root;
    NameFolder(const char* name) {
        outer = freshFolder(name);
        root = outer + "in\\";
        makeFolderPath(root.c_str());
    }
};

TEST(SystemNames, ListingHoldsEverySpellableNameOnceAndNoneOfTheOthers) {
    NameFolder f("names_listing");
    const std::wstring root = wideOf(f.root);
    // The files the look-alikes name, and the siblings a '?' would match.
    writeWideFile(wideOf(f.outer) + L"victim.bmp", "outside");
    lmtest::makeWideFolder(root + L"a");
    writeWideFile(root + L"a\\b.bmp", "in a");
    for (const wchar_t* name : {L"cafe.bmp", L"caf1.bmp"}) writeWideFile(root + name, "sibling");
    for (const lmtest::UnspellableName& u : UNSPELLABLE_NAMES) writeWideFile(root + u.name, "unspellable");
    // A folder the code page cannot spell is not entered, neither by the
    // name it would be converted to (a sibling's: its file would come
    // twice); a subfolder's own names are counted under it.
    lmtest::makeWideFolder(root + L"d\u00E9j\u00E0");
    writeWideFile(root + L"d\u00E9j\u00E0\\inner.bmp", "hidden");
    for (const wchar_t* folder : {L"cafe", L"caf\u00E9"}) lmtest::makeWideFolder(root + folder);
    writeWideFile(root + L"cafe\\x.bmp", "sibling's");
    writeWideFile(root + L"caf\u00E9\\y.bmp", "hidden");
    lmtest::makeWideFolder(root + L"sub");
    writeWideFile(root + L"sub\\plain.bmp", "x");
    writeWideFile(root + L"sub\\caf\u00E9.bmp", "x");
    // Of another type: left out and counted only where every file is asked for.
    writeWideFile(root + L"caf\u00E9.TXT", "other type");

    const std::vector<std::string> expected = {f.root + "a",        f.root + "a\\b.bmp",      f.root + "caf1.bmp",
                                               f.root + "cafe",     f.root + "cafe.bmp",     f.root + "cafe\\x.bmp",
                                               f.root + "sub",      f.root + "sub\\plain.bmp"};
    const int unspellableBmps = static_cast<int>(sizeof UNSPELLABLE_NAMES / sizeof UNSPELLABLE_NAMES[0]);
    const int unspellableTop = unspellableBmps + 3;  // the two folders and the other type
    struct Way {
        const char* what;
        int flags;
        bool withDirs;
    };
    for (const Way& way : {Way{"list", LIST_DIRS | LIST_FILES | LIST_RECURSE, false},
                           Way{"with dirs", LIST_FILES | LIST_RECURSE | LIST_SORT_BY_PATH, true}}) {
        SCOPED_TRACE(way.what);
        KeyedList list;
        SkippedNames skipped;
        if (way.withDirs) listFolderWithDirs(f.root.c_str(), &list, way.flags, &skipped);
        else listFolder(f.root.c_str(), nullptr, nullptr, &list, way.flags, &skipped);
        std::vector<std::string> listed = listedPaths(list);
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, expected);
        for (const std::string& path : listed) {
            char full[PATH_SIZE];
            ASSERT_NE(GetFullPathNameA(path.c_str(), sizeof full, full, nullptr), 0u);
            EXPECT_EQ(std::string(full).compare(0, f.root.size(), f.root), 0) << full;
        }
        ASSERT_EQ(skipped.size(), 2u);
        EXPECT_EQ(skipped[0].folder, f.root);
        EXPECT_EQ(skipped[0].unspellable, unspellableTop);
        EXPECT_EQ(skipped[1].folder, f.root + "sub\\");
        EXPECT_EQ(skipped[1].unspellable, 1);
    }
    // An extension filter and no report asked for: the same names, nothing else.
    KeyedList bmps;
    listFolder(f.root.c_str(), ".bmp", nullptr, &bmps, LIST_FILES | LIST_SORT_BY_NAME);
    EXPECT_EQ(listedPaths(bmps), (std::vector<std::string>{f.root + "caf1.bmp", f.root + "cafe.bmp"}));
    // With the filter, only the names of that type are counted, and no
    // folder that is neither listed nor walked.
    KeyedList filtered;
    SkippedNames skippedBmps;
    listFolder(f.root.c_str(), ".bmp", nullptr, &filtered, LIST_FILES, &skippedBmps);
    ASSERT_EQ(skippedBmps.size(), 1u);
    EXPECT_EQ(skippedBmps[0].folder, f.root);
    EXPECT_EQ(skippedBmps[0].unspellable, unspellableBmps);
}

// Names the code page spells whose whole path is longer than a path may be
// (259 bytes, or 258 for a folder to be walked, with its backslash) are left
// out and counted under their folder, as the names it cannot spell are:
// only those the listing asks for. A name of 130 "表" passes that alone, but
// under Wine the Unix side holds no name of more than 255 bytes of UTF-8
// (Wine keeps such a name cut short): a long folder makes the path long.
TEST(SystemNames, ListingCountsTheNamesWhosePathDoesNotFit) {
    // Emptied through the wide calls: the program's own deletion would not find those names.
    const std::string root = lmtest::scratchPath("names_long") + "\\";
    lmtest::deleteWideTree(root);
    ASSERT_EQ(makeFolderPath(root.c_str()), 0);
    auto name = [&root](size_t bytes, const wchar_t* extension) {
        std::wstring made = lmtest::nameOfPathLength(root, bytes, extension);
        EXPECT_FALSE(made.empty()) << "no name gives a path of " << bytes << " bytes in " << root;
        return made;
    };
    const std::wstring fits = name(259, L".bmp"), over = name(260, L".bmp"), otherType = name(261, L".txt");
    // A folder that fits but cannot be walked, one whose every file passes, one that passes itself.
    const std::wstring noWalk = name(259, L""), walked = name(258, L""), overFolder = name(260, L"");
    ASSERT_FALSE(::testing::Test::HasFailure());
    const std::wstring wide = wideOf(root);
    for (const std::wstring& file : {fits, over, otherType}) writeWideFile(wide + file, "long");
    for (const std::wstring& folder : {noWalk, walked, overFolder}) {
        lmtest::makeWideFolder(wide + folder);
        writeWideFile(wide + folder + L"\\a.bmp", "inside");
    }
    auto spelled = [&root](const std::wstring& name) {
        char path[PATH_SIZE * 2];
        EXPECT_EQ(spellSystemName((wideOf(root) + name).c_str(), path, sizeof path), 0);
        return std::string(path);
    };
    const std::string fitsPath = spelled(fits), noWalkPath = spelled(noWalk), walkedPath = spelled(walked);
    ASSERT_EQ(fitsPath.size(), 259u);

    struct Way {
        const char* what;
        int flags;
        const char* extension;
        bool twice;  // the folders, then the files of the extension, into one report
        std::vector<std::string> listed;
        std::vector<std::string> skipped;
    };
    const std::string top = root + ": 0 + ";
    const Way ways[] = {
        {"every file", LIST_FILES | LIST_RECURSE, nullptr, false, {fitsPath},
         {top + "4 too long", walkedPath + "\\: 0 + 1 too long"}},
        {"folders too", LIST_DIRS | LIST_FILES | LIST_RECURSE, nullptr, false, {fitsPath, noWalkPath, walkedPath},
         {top + "4 too long", walkedPath + "\\: 0 + 1 too long"}},
        {"one type", LIST_FILES, ".bmp", false, {fitsPath}, {top + "1 too long"}},
        {"folders alone", LIST_DIRS, nullptr, false, {noWalkPath, walkedPath}, {top + "1 too long"}},
        {"folders, then one type", LIST_DIRS, ".bmp", true, {noWalkPath, walkedPath, fitsPath}, {top + "2 too long"}},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        KeyedList list;
        SkippedNames skipped;
        if (way.twice) {
            listFolderWithDirs(root.c_str(), &list, LIST_SORT_BY_NAME, &skipped);
            listFolder(root.c_str(), way.extension, nullptr, &list, LIST_FILES, &skipped);
        } else {
            listFolder(root.c_str(), way.extension, nullptr, &list, way.flags, &skipped);
        }
        std::vector<std::string> listed = listedPaths(list), expected = way.listed;
        std::sort(listed.begin(), listed.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(listed, expected);
        EXPECT_EQ(lmtest::skippedLines(skipped), way.skipped);
    }
    lmtest::deleteWideTree(root);
}

TEST(SystemNames, StoredNameIsNeverALookAlikeOrAWildcardMatch) {
    NameFolder f("names_stored");
    const std::wstring root = wideOf(f.root);
    writeWideFile(root + L"caf\u00E9.bmp", "x");
    writeWideFile(root + L"caf\uAC00.bmp", "x");
    char name[PATH_SIZE];
    // What the ANSI calls would make of those names names no file here.
    for (const char* path : {"cafe.bmp", "caf?.bmp", "caf*.bmp", "*"}) {
        std::strcpy(name, "untouched");
        EXPECT_EQ(storedFileName((f.root + path).c_str(), name), 1) << path << " gave " << name;
    }
    // A plain sibling is found by its own name, in its own case.
    writeWideFile(root + L"Cafe.bmp", "x");
    ASSERT_EQ(storedFileName((f.root + "cafe.bmp").c_str(), name), 0);
    EXPECT_STREQ(name, "Cafe.bmp");
    EXPECT_EQ(storedFileName((f.root + "caf?.bmp").c_str(), name), 1);
}

TEST(SystemNames, DroppedNamesAreSpelledExactlyOrRefusedNamingTheirFolder) {
    NameFolder f("names_drop");
    const std::wstring root = wideOf(f.root);
    struct Case {
        std::wstring path;
        int result;
        std::string spelled;  // the path, or the folder a refusal names
    };
    const Case cases[] = {
        {root + L"plain.bmp", 0, f.root + "plain.bmp"},
        {root + L"\u8868\\\u30BD.bmp", 0, f.root + "表\\ソ.bmp"},
        {root + L"a\u00A5b.bmp", PATH_UNSPELLABLE, f.root},
        {root + L"..\u00A5victim.bmp", PATH_UNSPELLABLE, f.root},
        {root + L"caf\u00E9.bmp", PATH_UNSPELLABLE, f.root},
        {root + L"caf\uAC00.bmp", PATH_UNSPELLABLE, f.root},
        {root + L"x\u00A6y.bmp", PATH_UNSPELLABLE, f.root},
        {root + L"d\u00E9j\u00E0\\inner.bmp", PATH_UNSPELLABLE, f.root},
        {root + L"sub\\caf\U0001F600\\inner.bmp", PATH_UNSPELLABLE, f.root + "sub\\"},
        {root + std::wstring(300, L'n'), 1, ""},
    };
    std::vector<std::wstring> paths;
    for (const Case& c : cases) paths.push_back(c.path);
    HDROP drop = lmtest::makeWideDrop(paths);
    ASSERT_NE(drop, nullptr);
    ASSERT_EQ(droppedFileCount(drop), sizeof cases / sizeof cases[0]);
    for (unsigned int i = 0; i < droppedFileCount(drop); ++i) {
        char out[PATH_SIZE];
        std::memset(out, 'x', sizeof out);
        EXPECT_EQ(droppedFile(drop, i, out), cases[i].result) << i;
        EXPECT_EQ(std::string(out), cases[i].spelled) << i;
    }
    GlobalFree(drop);
    // The refusal says so and names the folder.
    const std::string text = unspellablePathText(f.root.c_str());
    EXPECT_NE(text.find("名前に使えない文字"), std::string::npos);
    EXPECT_EQ(text.compare(text.size() - f.root.size(), f.root.size(), f.root), 0);
    EXPECT_NE(unspellablePathText("").find("名前に使えない文字"), std::string::npos);
}

TEST(SystemNames, CommandLineItemsAreSpelledExactlyOrRefused) {
    struct Case {
        const wchar_t* line;
        std::vector<std::string> items;
        const char* refusedFolder;  // null: read
    };
    // Quoted, every item is quoted: the line ends at one that is not.
    const Case cases[] = {
        {L"\"C:\\lm\\lm64.exe\" \"C:\\pics\\\u8868.bmp\" /f", {"C:\\pics\\表.bmp"}, nullptr},
        {L"lm64.exe   C:\\pics\\a.bmp /a2", {"C:\\pics\\a.bmp", "/a2"}, nullptr},
        {L"lm64.exe", {}, nullptr},
        {L"\"C:\\lm\\lm64.exe\" \"C:\\pics\\a\u00A5b.bmp\"", {""}, "C:\\pics\\"},
        {L"lm64.exe C:\\pics\\..\u00A5victim.bmp /f", {"", "/f"}, "C:\\pics\\"},
        {L"lm64.exe /nux C:\\d\u00E9j\u00E0\\s.txt 3", {"/nux", "", "3"}, "C:\\"},
        {L"\"lm64.exe\" \"C:\\a\\caf\u00E9.bmp\" \"C:\\b\\caf\uAC00.bmp\"", {"", ""}, "C:\\a\\"},
        // A name that best fit would turn into a blank splits no item in two.
        {L"lm64.exe C:\\a\u00A0b.bmp", {""}, "C:\\"},
    };
    for (const Case& c : cases) {
        KeyedList items;
        std::string folder = "untouched";
        const int rc = spellProgramArguments(c.line, &items, &folder);
        std::vector<std::string> got;
        for (int key = 0; key < items.count(); ++key) got.push_back(static_cast<const char*>(items.find(key)));
        EXPECT_EQ(got, c.items);
        EXPECT_EQ(rc, c.refusedFolder ? PATH_UNSPELLABLE : 0) << got.size();
        EXPECT_EQ(folder, c.refusedFolder ? c.refusedFolder : "");
    }
}

TEST(SystemNames, RelativePathsAreNeverMadeWholeInALookAlikeFolder) {
    NameFolder f("names_current");
    const std::wstring root = wideOf(f.root);
    // The look-alike folder is there, with the file the relative name would reach.
    for (const wchar_t* folder : {L"cafe", L"caf\u00E9"}) lmtest::makeWideFolder(root + folder);
    writeWideFile(root + L"cafe\\x.bmp", "other");
    writeWideFile(root + L"caf\u00E9\\x.bmp", "own");
    lmtest::StartedIn started(root + L"caf\u00E9");
    char out[PATH_SIZE];
    EXPECT_EQ(readCommandLineItem("x.bmp", out, sizeof out, 1), PATH_UNSPELLABLE);
    EXPECT_EQ(std::string(out), f.root);
    EXPECT_EQ(wholePathOf("x.bmp", out, sizeof out), PATH_UNSPELLABLE);
    // Asked as given, the relative name still reaches the file itself.
    EXPECT_EQ(readCommandLineItem("x.bmp", out, sizeof out, 0), 0);
    EXPECT_EQ(sameFile("x.bmp", (f.root + "cafe\\x.bmp").c_str()), 0);
    EXPECT_EQ(lmtest::readWideFile(root + L"cafe\\x.bmp"), "other");
    EXPECT_EQ(lmtest::readWideFile(root + L"caf\u00E9\\x.bmp"), "own");
}

TEST(SystemNames, TemporaryFilesAreNeverMadeInALookAlikeFolder) {
    NameFolder f("names_temp");
    const std::wstring root = wideOf(f.root);
    for (const wchar_t* folder : {L"cafe", L"caf\u00E9"}) lmtest::makeWideFolder(root + folder);
    wchar_t before[PATH_SIZE];
    const DWORD had = GetEnvironmentVariableW(L"TMP", before, PATH_SIZE);
    ASSERT_TRUE(SetEnvironmentVariableW(L"TMP", (root + L"caf\u00E9\\").c_str()));
    char out[PATH_SIZE] = "untouched";
    const int rc = makeTempFileName("lm", out);
    SetEnvironmentVariableW(L"TMP", had > 0 && had < PATH_SIZE ? before : nullptr);
    EXPECT_EQ(rc, 1) << out;
    EXPECT_EQ(std::string(out), "");
    EXPECT_TRUE(lmtest::wideNamesIn(root + L"cafe\\").empty());
}

}  // namespace
