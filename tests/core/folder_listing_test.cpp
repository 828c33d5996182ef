// Folder listings: order, flags, extension filters, sorting, Shift_JIS names,
// names that do not fit a path, and links that are never followed.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "core/keyed_list.h"
#include "core/sjis_string.h"
#include "tests/support/fixtures.h"
#include "tests/support/message_pump.h"
#include "tests/support/path_aliases.h"

namespace {

void writeFile(const std::string& path, const std::string& bytes) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    DWORD put = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    CloseHandle(h);
}

// A fresh, empty folder in the scratch area, with a trailing backslash.
std::string freshFolder(const char* name) {
    std::string folder = lmtest::scratchPath(name);
    deleteFolder(folder.c_str(), 1);
    makeFolderPath(folder.c_str());
    return folder + "\\";
}

const FileEntry* entryAt(const KeyedList& list, int key) { return static_cast<const FileEntry*>(list.find(key)); }

std::vector<std::string> paths(const KeyedList& list, size_t skip) {
    std::vector<std::string> v;
    for (int key = 0; key < list.count(); ++key)
        if (const FileEntry* e = entryAt(list, key)) v.push_back(e->path + skip);
    return v;
}

TEST(FolderListing, SubfolderEntryIsFollowedByItsContents) {
    std::string root = freshFolder("list_tree");
    writeFile(root + "top.bmp", "x");
    makeFolderPath((root + "sub").c_str());
    writeFile(root + "sub\\inner.bmp", "y");
    KeyedList list;
    EXPECT_EQ(listFolder(root.c_str(), nullptr, nullptr, &list, LIST_DIRS | LIST_FILES | LIST_RECURSE), 0);
    ASSERT_EQ(list.count(), 3);
    int sub = -1;
    for (int key = 0; key < 3; ++key)
        if (std::string(entryAt(list, key)->path) == root + "sub") sub = key;
    ASSERT_GE(sub, 0);
    ASSERT_LT(sub, 2);
    const FileEntry* folder = entryAt(list, sub);
    EXPECT_EQ(folder->isFolder, 1);
    EXPECT_STREQ(folder->name, "");  // no '.' in "sub"
    EXPECT_EQ(folder->hash, hashString(folder->path));
    const FileEntry* inner = entryAt(list, sub + 1);
    EXPECT_EQ(std::string(inner->path), root + "sub\\inner.bmp");
    EXPECT_STREQ(inner->name, "inner");
    EXPECT_EQ(inner->isFolder, 0);

    // Files only, recursive: the folder itself is not listed, its file is.
    KeyedList files;
    listFolder(root.c_str(), nullptr, nullptr, &files, LIST_FILES | LIST_RECURSE);
    EXPECT_EQ(files.count(), 2);
    // Without recursion only the top level.
    KeyedList top;
    listFolderWithDirs(root.c_str(), &top, 0);
    EXPECT_EQ(top.count(), 1);
    EXPECT_EQ(entryAt(top, 0)->isFolder, 1);
}

TEST(FolderListing, ExtensionListMatchesLowerCasedExtensionsExactly) {
    std::string root = freshFolder("list_ext");
    for (const char* name : {"a.JPG", "b.jpeg", "c.jpg", "d.png", "e"}) writeFile(root + name, "x");
    KeyedList extensions;
    for (const char* ext : {".jpg", ".png"}) {
        char* copy = static_cast<char*>(allocBlock(std::strlen(ext) + 1));
        std::strcpy(copy, ext);
        extensions.append(copy);
    }
    KeyedList list;
    listFolder(root.c_str(), nullptr, &extensions, &list, LIST_FILES | LIST_SORT_BY_NAME);
    EXPECT_EQ(paths(list, root.size()), (std::vector<std::string>{"a.JPG", "c.jpg", "d.png"}));
    // One extension alone works the same way.
    KeyedList single;
    listFolder(root.c_str(), ".jpg", nullptr, &single, LIST_FILES | LIST_SORT_BY_NAME);
    EXPECT_EQ(paths(single, root.size()), (std::vector<std::string>{"a.JPG", "c.jpg"}));
}

TEST(FolderListing, SortsByNameAsPlainStringsWithNamelessFirst) {
    std::string root = freshFolder("list_sort");
    for (const char* name : {"p9.txt", "p10.txt", "noext", "b.z.txt", "A.txt"}) writeFile(root + name, "x");
    // Entries already in the list keep their keys; new ones continue after them.
    KeyedList list;
    addFileEntry(&list, "C:\\zz\\first.txt", 0);
    listFolder(root.c_str(), nullptr, nullptr, &list, LIST_FILES | LIST_SORT_BY_NAME);
    ASSERT_EQ(list.count(), 6);
    EXPECT_STREQ(entryAt(list, 0)->path, "C:\\zz\\first.txt");
    std::vector<std::string> sorted;
    for (int key = 1; key < 6; ++key) sorted.push_back(entryAt(list, key)->path + root.size());
    EXPECT_EQ(sorted, (std::vector<std::string>{"noext", "A.txt", "b.z.txt", "p10.txt", "p9.txt"}));
    EXPECT_STREQ(entryAt(list, 3)->name, "b.z");

    KeyedList byPath;
    listFolder(root.c_str(), nullptr, nullptr, &byPath, LIST_FILES | LIST_SORT_BY_PATH);
    EXPECT_EQ(paths(byPath, root.size()), (std::vector<std::string>{"A.txt", "b.z.txt", "noext", "p10.txt", "p9.txt"}));
}

TEST(FolderListing, AddFileEntryNamesFromTheFullPathAndSortsTheWholeList) {
    KeyedList list;
    addFileEntry(&list, "C:\\pics\\b.png", 0);
    addFileEntry(&list, "C:\\pics\\a.png", LIST_SORT_BY_NAME);
    ASSERT_EQ(list.count(), 2);
    EXPECT_STREQ(entryAt(list, 0)->path, "C:\\pics\\a.png");
    EXPECT_STREQ(entryAt(list, 0)->name, "C:\\pics\\a");
    EXPECT_EQ(entryAt(list, 0)->isFolder, 0);
}

TEST(FolderListing, ShiftJisNamesWithBackslashTrailBytes) {
    // "ソ" and "表" end in 0x5C.
    std::string root = freshFolder("list_ソ");
    makeFolderPath((root + "表").c_str());
    writeFile(root + "表\\ソ.txt", "x");
    KeyedList list;
    listFolder(root.c_str(), nullptr, nullptr, &list, LIST_DIRS | LIST_FILES | LIST_RECURSE);
    EXPECT_EQ(paths(list, root.size()), (std::vector<std::string>{"表", "表\\ソ.txt"}));
    EXPECT_STREQ(entryAt(list, 1)->name, "ソ");
}

TEST(FolderListing, NamesThatDoNotFitAPathAreSkipped) {
    std::string root = freshFolder("list_long");
    writeFile(root + "s.txt", "x");
    writeFile(root + "a_much_longer_name.txt", "x");
    makeFolderPath((root + "deeper_folder").c_str());
    writeFile(root + "deeper_folder\\x.txt", "x");
    // The same folder spelled long enough that only the shortest name fits.
    std::string padded = root;
    while (padded.size() < 253) padded += ".\\";
    ASSERT_LT(padded.size(), 256u);
    KeyedList list;
    listFolder(padded.c_str(), nullptr, nullptr, &list, LIST_DIRS | LIST_FILES | LIST_RECURSE);
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(std::string(entryAt(list, 0)->path), padded + "s.txt");
    // Recursive deletion cannot reach those names: it fails instead of overrunning.
    EXPECT_EQ(deleteFolder(padded.c_str(), 1), 1);
    EXPECT_EQ(fileMissing((root + "s.txt").c_str()), 1);
    EXPECT_EQ(fileMissing((root + "a_much_longer_name.txt").c_str()), 0);
    EXPECT_EQ(deleteFolder(root.c_str(), 1), 0);
}

// The Unix target of a link at link to target, relative to the link's
// folder: Wine's Unix names run through the prefix's drives, and the prefix
// is the test run's own session, gone after it.
std::string relativeTarget(const std::string& link, const std::string& target) {
    if (link.empty() || target.empty()) return "";
    size_t common = 0;
    for (size_t i = 0; i < link.size() && i < target.size() && link[i] == target[i]; ++i)
        if (link[i] == '/') common = i + 1;
    std::string up;
    for (size_t i = common; i < link.size(); ++i)
        if (link[i] == '/') up += "../";
    return up + target.substr(common);
}

// Makes link pointing at target (a folder or a file); false when this
// system cannot.
bool makeLink(const std::string& link, const std::string& target, bool folder) {
    if (CreateSymbolicLinkA(link.c_str(), target.c_str(), folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) &&
        GetFileAttributesA(link.c_str()) != INVALID_FILE_ATTRIBUTES)
        return true;
    // Under Wine, a Unix symbolic link shows as a folder reparse point, or
    // as a plain file when it names a file.
    char unixLink[1024];
    const std::string u = lmtest::unixPathOf(link), t = relativeTarget(u, lmtest::unixPathOf(target));
    if (u.empty() || t.empty()) return false;
    // Quoted: a checkout's path may hold blanks.
    std::snprintf(unixLink, sizeof unixLink, "/bin/ln -s \"%s\" \"%s\"", t.c_str(), u.c_str());
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA("Z:\\bin\\ln", unixLink, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    // Wine gives no handle of a Unix program to wait for; ln makes the link
    // in one step, so its appearance is ln's end. On a loaded machine that
    // may take long.
    if (pi.hThread) CloseHandle(pi.hThread);
    if (pi.hProcess) CloseHandle(pi.hProcess);
    DWORD a = INVALID_FILE_ATTRIBUTES;
    lmtest::waitUntil([&] { return (a = GetFileAttributesA(link.c_str())) != INVALID_FILE_ATTRIBUTES; },
                      [] { Sleep(20); });
    return a != INVALID_FILE_ATTRIBUTES && (!folder || (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0);
}

TEST(FolderListing, LinksAreListedButNeverFollowed) {
    std::string target = freshFolder("list_link_target");
    writeFile(target + "keep.txt", "precious");
    writeFile(target + "named.txt", "precious too");
    std::string root = freshFolder("list_link");
    writeFile(root + "own.txt", "x");
    std::string link = root + "link";
    std::string fileLink = root + "file_link.txt";
    if (!makeLink(link, target.substr(0, target.size() - 1), true) ||
        !makeLink(fileLink, target + "named.txt", false))
        GTEST_SKIP() << "no links here";
    EXPECT_EQ(isLinkPath(link.c_str()), 1);
    EXPECT_EQ(isLinkPath(fileLink.c_str()), 1);
    EXPECT_EQ(isLinkPath((root + "own.txt").c_str()), 0);
    EXPECT_EQ(isLinkPath((target + "named.txt").c_str()), 0);
    EXPECT_EQ(isLinkPath(root.c_str()), 0);

    KeyedList list;
    listFolder(root.c_str(), nullptr, nullptr, &list, LIST_DIRS | LIST_FILES | LIST_RECURSE);
    std::vector<std::string> listed = paths(list, root.size());
    EXPECT_EQ(listed.size(), 3u);
    for (const std::string& p : listed) EXPECT_EQ(p.find("keep"), std::string::npos) << p;

    // Deleting the folder removes neither the links (under Wine that would
    // remove what they name) nor what they point to; the folder stays and says so.
    EXPECT_EQ(deleteFolder(root.c_str(), 1), 1);
    EXPECT_EQ(fileMissing((target + "keep.txt").c_str()), 0);
    EXPECT_EQ(fileMissing((target + "named.txt").c_str()), 0);
    EXPECT_EQ(fileMissing((root + "own.txt").c_str()), 1);
    EXPECT_EQ(fileMissing(link.c_str()), 0);
    EXPECT_EQ(fileMissing(fileLink.c_str()), 0);
    // A link given as the folder to delete is not emptied either.
    EXPECT_EQ(deleteFolder(link.c_str(), 1), 1);
    EXPECT_EQ(fileMissing((target + "keep.txt").c_str()), 0);
}

}  // namespace
