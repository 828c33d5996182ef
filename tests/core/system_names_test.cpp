// Names that come from the system and that code page 932 cannot spell:
// never handed on as a look-alike that names another file, a folder outside,
// or a wildcard.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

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
    // A name that does not fit is not cut into another one.
    char small[5];
    EXPECT_EQ(spellSystemName(L"plain.bmp", small, sizeof small), 1);
    EXPECT_STREQ(small, "");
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
    // A folder the code page cannot spell is not entered; a subfolder's own
    // names are counted under it.
    lmtest::makeWideFolder(root + L"d\u00E9j\u00E0");
    writeWideFile(root + L"d\u00E9j\u00E0\\inner.bmp", "hidden");
    lmtest::makeWideFolder(root + L"sub");
    writeWideFile(root + L"sub\\plain.bmp", "x");
    writeWideFile(root + L"sub\\caf\u00E9.bmp", "x");

    const std::vector<std::string> expected = {f.root + "a",        f.root + "a\\b.bmp", f.root + "caf1.bmp",
                                               f.root + "cafe.bmp", f.root + "sub",      f.root + "sub\\plain.bmp"};
    const int unspellableTop = static_cast<int>(sizeof UNSPELLABLE_NAMES / sizeof UNSPELLABLE_NAMES[0]) + 1;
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
        EXPECT_EQ(skipped[0].count, unspellableTop);
        EXPECT_EQ(skipped[1].folder, f.root + "sub\\");
        EXPECT_EQ(skipped[1].count, 1);
    }
    // An extension filter and no report asked for: the same names, nothing else.
    KeyedList bmps;
    listFolder(f.root.c_str(), ".bmp", nullptr, &bmps, LIST_FILES | LIST_SORT_BY_NAME);
    EXPECT_EQ(listedPaths(bmps), (std::vector<std::string>{f.root + "caf1.bmp", f.root + "cafe.bmp"}));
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

}  // namespace
