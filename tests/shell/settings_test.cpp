// The settings record and savedata\system.sav: the byte layout and defaults,
// the first start, foreign and damaged files, replacing the file safely, and
// re-reads that must never put defaults over the user's settings.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "shell/settings.h"
#include "tests/support/fixtures.h"

namespace {

typedef std::vector<unsigned char> Bytes;

// A program folder of its own per test, emptied first; "ソ" ends in byte 0x5C.
std::string freshProgramFolder(const char* name) {
    std::string folder = lmtest::scratchPath((std::string("settings_ソ_") + name + "\\").c_str());
    std::string data = folder + "savedata\\";
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((data + "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string path = data + found.cFileName;
            // DeleteFileA refuses a read-only file, and the read-only test can leave one behind if
            // it stops early.
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveDirectoryA(path.c_str());
            else
                DeleteFileA(path.c_str());
        } while (FindNextFileA(search, &found));
        // An open search keeps a handle on the folder, so it is closed before savedata itself is
        // removed.
        FindClose(search);
    }
    SetFileAttributesA(data.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryA(data.c_str());
    // The test with the blocked folder puts a plain file named savedata here; RemoveDirectoryA
    // cannot remove that, and this call fails harmlessly when there is none.
    DeleteFileA((folder + "savedata").c_str());
    makeFolderPath(folder.c_str());
    return folder;
}

std::string settingsPath(const std::string& folder) { return folder + "savedata\\system.sav"; }

// A missing file and an empty one both give an empty vector, so tests that must tell them apart
// ask fileMissing as well.
Bytes readFile(const std::string& path) {
    Bytes bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    unsigned char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return bytes;
}

// Creates the folders in front of the name and replaces what the file held. An empty vector leaves
// a file of zero bytes. The ASSERT ends only this helper, so the calling test runs on after a
// failed open.
void writeFile(const std::string& path, const Bytes& bytes) {
    std::string folder = path.substr(0, path.rfind('\\') + 1);
    makeFolderPath(folder.c_str());
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Copies the whole record, so a comparison also covers the reserved areas that have no check of
// their own. Tests fill the record with a pattern first, which makes a byte that was never set
// show up.
Bytes recordBytes(const Settings& s) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&s);
    return Bytes(p, p + sizeof s);
}

// The bytes of the defaults, built from the documented table.
Bytes expectedDefaults(const std::string& programFolder) {
    // The record is 8508 bytes, and starting from zeros supplies the reserved areas as well as the
    // NUL after each text, which putText does not copy.
    Bytes b(8508, 0);
    auto putInt = [&](size_t offset, unsigned int v) {
        // Integers are stored low byte first: 100 at offset 4 becomes 64 00 00 00 in hex.
        for (int i = 0; i < 4; ++i) b[offset + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    auto putText = [&](size_t offset, const std::string& text) {
        std::memcpy(&b[offset], text.data(), text.size());
    };
    putText(0, "KIB");
    putInt(4, 100);
    putText(32, programFolder + "plug-in\\");
    putInt(292, 50);
    putInt(296, 64);
    putInt(300, 4);
    putText(824, "*.jpg");
    const unsigned int mouse[7] = {3, 8, 7, 1, 2, 11, 10};
    // The seven actions fill 4404 to 4431, so the loop flag follows directly at 4432.
    for (int i = 0; i < 7; ++i) putInt(4404 + 4 * i, mouse[i]);
    putInt(4432, 1);  // loop
    for (int i = 0; i < 3; ++i) putInt(4496 + 4 * i, 1);  // show R, G, B
    putInt(4520, 1);  // anchor at the centre
    putInt(4524, 1);  // keep on screen
    putInt(4528, 1);  // Bi-Linear
    putInt(4536, 1);  // shrink large pictures
    putText(5416, "*.bmp");
    // This is the bit pattern of CW_USEDEFAULT, which leaves the placing of the window to Windows.
    putInt(6196, 0x80000000u);
    putInt(6200, 0x80000000u);
    b[8244 + 2] = 255;  // blue background
    return b;
}

// On disk the record is followed by zeros up to 262144 bytes, the size a save writes whatever the
// length of the file it replaces.
Bytes defaultFile(const std::string& programFolder) {
    Bytes file = expectedDefaults(programFolder);
    file.resize(262144, 0);
    return file;
}

TEST(Settings, DefaultsSitAtTheirOffsets) {
    std::string folder = "C:\\Program Files\\LM\\";
    Settings s;
    std::memset(&s, 0xCD, sizeof s);
    SettingsStore store(folder.c_str(), &s);
    store.setDefaults();
    EXPECT_EQ(recordBytes(s), expectedDefaults(folder));
    EXPECT_EQ(s.windowX, static_cast<std::int32_t>(CW_USEDEFAULT));
    std::uint32_t color;
    // The four colour bytes 0, 0, 255, 0 read as one little-endian integer give 0x00FF0000, the
    // COLORREF layout with blue in the third byte.
    std::memcpy(&color, s.backgroundColor, 4);
    EXPECT_EQ(color, 0x00FF0000u);
}

TEST(Settings, SlotsNameTheIntegersAtFourTimesTheirNumber) {
    Settings s = {};
    s.loop = 7;
    s.mouseActions[6] = 10;
    // Slot 1108 is offset 4432, the loop flag, and slot 1107 is offset 4428, the last of the seven
    // mouse actions (4404 + 6 x 4).
    EXPECT_EQ(readSettingsSlot(s, 1108), 7);
    EXPECT_EQ(readSettingsSlot(s, 1107), 10);
    writeSettingsSlot(s, 1550, -5);
    writeSettingsSlot(s, 1138, 1);
    EXPECT_EQ(s.windowY, -5);
    EXPECT_EQ(s.transferMethod, 1);
    // Outside the record: nothing read or written.
    Settings before = s;
    // Slot 2127 would start at 4 x 2127 = 8508, the first byte past the record, so 2126 is the
    // last valid number.
    writeSettingsSlot(s, 2127, 9);
    writeSettingsSlot(s, -1, 9);
    EXPECT_EQ(std::memcmp(&before, &s, sizeof s), 0);
    EXPECT_EQ(readSettingsSlot(s, 2127), 0);
}

TEST(Settings, FirstStartCreatesTheFolderAndAFullSizeFileOfDefaults) {
    std::string folder = freshProgramFolder("first");
    Settings s;
    std::memset(&s, 0xAB, sizeof s);
    SettingsStore store(folder.c_str(), &s);
    // The return value 1 says that no settings were read, not that the start failed: the record
    // holds defaults and the file has been created.
    EXPECT_EQ(store.load(), 1);  // nothing to read: defaults
    EXPECT_EQ(recordBytes(s), expectedDefaults(folder));
    EXPECT_EQ(readFile(settingsPath(folder)), defaultFile(folder));
    // A save must leave nothing but the settings file in the folder, so a temporary copy left
    // behind would fail here.
    EXPECT_EQ(lmtest::fileNamesIn(folder + "savedata\\"), std::vector<std::string>{"system.sav"});
}

TEST(Settings, ForeignOrUnreadableHeaderGivesDefaultsEverywhere) {
    struct Case {
        const char* name;
        size_t size;
        const char* magic;
        int version;
    };
    // Each case breaks one thing. The version 101 file is cut to the bare record, and the 6-byte
    // file ends after two of the version's four bytes, so the header cannot be read whole.
    const Case cases[] = {
        {"other magic", 262144, "KIC", 100},
        {"version 99", 262144, "KIB", 99},
        {"version 101", 8508, "KIB", 101},
        {"empty file", 0, "KIB", 100},
        {"cut inside the version", 6, "KIB", 100},
    };
    std::string folder = freshProgramFolder("foreign");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = defaultFile(folder);
        std::memcpy(&file[0], c.magic, 4);
        std::memcpy(&file[4], &c.version, 4);
        // Window position 100, 50 and an editor path stand behind the bad header; if load copied
        // the body before judging the header, they would show up in the record.
        std::memcpy(&file[6196], "\x64\0\0\0\x32\0\0\0", 8);  // a stored window position
        std::memcpy(&file[1864], "notepad.exe", 12);
        file.resize(c.size);
        writeFile(settingsPath(folder), file);

        Settings s;
        std::memset(&s, 0xAB, sizeof s);
        SettingsStore store(folder.c_str(), &s);
        EXPECT_EQ(store.load(), 1);
        EXPECT_EQ(recordBytes(s), expectedDefaults(folder));
        // At a first load a refused file is replaced by a full one of defaults. Once a store has
        // loaded, the same refusal leaves the file alone, as the re-read test below checks.
        EXPECT_EQ(readFile(settingsPath(folder)), defaultFile(folder));
    }
}

TEST(Settings, AcceptedFileKeepsReservedBytesThroughARoundTrip) {
    std::string folder = freshProgramFolder("roundtrip");
    Bytes file = defaultFile(folder);
    // Every reserved area holds something; fields hold the user's values.
    const size_t reserved[][2] = {{8, 24}, {564, 260}, {2384, 2020}, {4452, 8}, {4556, 80}, {6204, 2040}};
    for (auto& area : reserved)
        for (size_t i = 0; i < area[1]; ++i) file[area[0] + i] = static_cast<unsigned char>(i * 7 + 1);
    std::memcpy(&file[6196], "\x64\0\0\0\x32\0\0\0", 8);
    std::memcpy(&file[8244], "\x10\x20\x30\x40", 4);
    // Nine bytes are the path in code page 932: three for the drive and backslash, four for the
    // two characters, the closing backslash and the NUL.
    std::memcpy(&file[4636], "D:\\写真\\", 9);
    for (size_t i = 262144 - 100; i < 262144; ++i) file[i] = 0xEE;  // not ours, not checked
    writeFile(settingsPath(folder), file);

    Settings s;
    SettingsStore store(folder.c_str(), &s);
    EXPECT_EQ(store.load(), 0);
    EXPECT_EQ(s.windowX, 100);
    EXPECT_EQ(s.windowY, 50);
    EXPECT_STREQ(s.copyFolder, "D:\\写真\\");
    EXPECT_EQ(s.backgroundColor[3], 0x40);

    s.showGrid = 1;
    EXPECT_EQ(store.save(), 0);
    Bytes saved = readFile(settingsPath(folder));
    ASSERT_EQ(saved.size(), 262144u);
    // Only the record survives the round trip: the 0xEE bytes at the end of the file are not
    // carried over, and the save fills everything after byte 8508 with zeros.
    Bytes expected(file.begin(), file.begin() + 8508);
    expected[4488] = 1;  // showGrid
    expected.resize(262144, 0);
    EXPECT_EQ(saved, expected);
}

TEST(Settings, DamagedFilesWithTheRightHeaderLoadWithoutRunningOffTheRecord) {
    std::string folder = freshProgramFolder("damaged");
    // The sizes end at chosen places: after the header, inside the plug-in folder text, between
    // two integers, one byte short of the record, exactly at its end, and at and beyond the full
    // file size.
    const size_t sizes[] = {8, 40, 300, 8507, 8508, 262144, 1 << 20};
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        // Header right, every other byte 'x': no text field has its NUL.
        Bytes file(size, 'x');
        std::memcpy(&file[0], "KIB\0\x64\0\0\0", 8);
        writeFile(settingsPath(folder), file);

        Settings s;
        std::memset(&s, 0xAB, sizeof s);
        SettingsStore store(folder.c_str(), &s);
        EXPECT_EQ(store.load(), 0);
        // Bytes past the file's end keep the defaults.
        Bytes got = recordBytes(s);
        Bytes expected = expectedDefaults(folder);
        // Lays the file's bytes over the defaults as far as they reach. With 40 bytes, the first 8
        // characters of the plug-in folder become 'x' and the rest of the default path stays; with
        // 8 bytes nothing is copied.
        std::memcpy(expected.data() + 8, file.data() + 8, std::min<size_t>(size, 8508) - 8);
        char (Settings::*texts[])[260] = {
            &Settings::pluginFolder, &Settings::cameraLocation, &Settings::cameraPatterns,
            &Settings::imageEditor1, &Settings::imageEditor2, &Settings::binaryEditor,
            &Settings::textEditor, &Settings::shaderCompiler, &Settings::copyFolder,
            &Settings::moveFolder, &Settings::batchFolder, &Settings::batchPatterns,
            &Settings::macCleanFolder, &Settings::transferDestination, &Settings::backgroundPicture};
        Settings reference;
        std::memcpy(&reference, expected.data(), sizeof reference);
        for (auto field : texts) {
            EXPECT_EQ(std::strlen(s.*field), std::min<size_t>(259, std::strlen(reference.*field)));
            (reference.*field)[259] = 0;
        }
        // The closing NUL in byte 259 of the text fields is the only change load may make to what
        // it read; numbers such as 0x78787878 are taken as they stand.
        EXPECT_EQ(got, recordBytes(reference));
        EXPECT_EQ(readFile(settingsPath(folder)).size(), size);  // accepted files are not rewritten
    }
}

TEST(Settings, ReadOnlyFileIsReplacedOnSave) {
    std::string folder = freshProgramFolder("readonly");
    Settings s;
    SettingsStore store(folder.c_str(), &s);
    store.load();
    // Windows does not let a read-only file be replaced, so save has to deal with the attribute
    // itself for the change to reach the disk.
    ASSERT_TRUE(SetFileAttributesA(settingsPath(folder).c_str(), FILE_ATTRIBUTE_READONLY));
    s.alwaysOnTop = 1;
    EXPECT_EQ(store.save(), 0);
    Bytes saved = readFile(settingsPath(folder));
    ASSERT_EQ(saved.size(), 262144u);
    EXPECT_EQ(saved[4516], 1);
    EXPECT_EQ(lmtest::fileNamesIn(folder + "savedata\\"), std::vector<std::string>{"system.sav"});
}

TEST(Settings, FailedSaveIsReportedAndLeavesNoStrayFile) {
    Settings s;
    {
        // The file's place is taken by a folder.
        std::string folder = freshProgramFolder("blocked");
        // Makes a folder named system.sav, so a save can prepare its new copy but cannot put it in
        // place. The copy must be gone afterwards.
        ASSERT_EQ(makeFolderPath(settingsPath(folder).c_str()), 0);
        SettingsStore store(folder.c_str(), &s);
        store.setDefaults();
        EXPECT_EQ(store.save(), 1);
        EXPECT_TRUE(lmtest::fileNamesIn(folder + "savedata\\").empty());
        RemoveDirectoryA(settingsPath(folder).c_str());
    }
    {
        // savedata is a file, so the folder cannot be made.
        std::string folder = freshProgramFolder("nofolder");
        writeFile(folder + "savedata", Bytes(3, 'z'));
        SettingsStore store(folder.c_str(), &s);
        store.setDefaults();
        EXPECT_EQ(store.save(), 1);
        EXPECT_EQ(readFile(folder + "savedata"), Bytes(3, 'z'));
        DeleteFileA((folder + "savedata").c_str());
    }
    {
        // A program folder too long for the file's path.
        std::string folder = lmtest::scratchPath("") + std::string(250, 'd') + "\\";
        SettingsStore store(folder.c_str(), &s);
        EXPECT_EQ(store.load(), 1);
        // The record is usable even when no file can be read or written: load fills in the
        // defaults before it returns 1.
        EXPECT_EQ(std::memcmp(s.magic, "KIB", 4), 0);
        EXPECT_EQ(store.save(), 1);
        EXPECT_EQ(fileMissing("savedata\\system.sav"), 1);  // not written beside the tests either
    }
}

TEST(Settings, FailedReReadKeepsTheRecordAndTheFile) {
    struct Case {
        const char* name;
        int removeFile;
        Bytes contents;
    };
    const Case cases[] = {
        {"file gone", 1, {}},
        {"file empty", 0, {}},
        {"other magic", 0, Bytes{'X', 'Y', 'Z', 0, 100, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string folder = freshProgramFolder("reread");
        Settings s;
        SettingsStore store(folder.c_str(), &s);
        // This first load succeeds in creating the file, so the later one is a re-read. The two
        // edits that follow exist only in memory, and a fall back to defaults would lose them.
        store.load();
        s.windowX = 321;
        std::strcpy(s.textEditor, "C:\\edit.exe");
        Settings before = s;
        if (c.removeFile)
            DeleteFileA(settingsPath(folder).c_str());
        else
            writeFile(settingsPath(folder), c.contents);

        EXPECT_EQ(store.load(), 1);
        EXPECT_EQ(recordBytes(s), recordBytes(before));
        // The query re-reads the file too. It answers 0 because the editor path set in memory
        // outlives the failed read.
        EXPECT_EQ(store.isToolPathMissing(4), 0);
        if (c.removeFile)
            EXPECT_EQ(fileMissing(settingsPath(folder).c_str()), 1);
        else
            EXPECT_EQ(readFile(settingsPath(folder)), c.contents);
    }
}

// Another copy of the program has just replaced the file: for a moment after
// its rename the file is still open for delete. A start then takes the file,
// and puts no defaults over it.
TEST(Settings, AFileAnotherCopyJustPutInPlaceIsTakenAtTheFirstLoad) {
    std::string folder = freshProgramFolder("first_load_renamed");
    {
        Settings s;
        SettingsStore store(folder.c_str(), &s);
        store.load();
        s.windowX = 321;
        ASSERT_EQ(store.save(), 0);
    }
    Bytes before = readFile(settingsPath(folder));
    // While this handle with DELETE access is open, an open that does not share deletion fails
    // with a sharing violation. Load must get through regardless, since on a first load an
    // unreadable file is replaced by defaults.
    HANDLE renaming = CreateFileA(settingsPath(folder).c_str(), DELETE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                  nullptr);
    ASSERT_NE(renaming, INVALID_HANDLE_VALUE);
    Settings s;
    SettingsStore store(folder.c_str(), &s);
    EXPECT_EQ(store.load(), 0);
    // Closed only after the load, so that the load really ran against the open handle.
    CloseHandle(renaming);
    EXPECT_EQ(s.windowX, 321);
    EXPECT_EQ(readFile(settingsPath(folder)), before);
}

// A reader that shares only reading: the file can be read, not replaced
// (the failure a disk without room for the new copy gives as well).
struct HeldFile {
    explicit HeldFile(const std::string& path)
        : handle(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)) {}
    ~HeldFile() { release(); }
    // May be called before the destructor runs: the handle is marked invalid after closing, so it
    // is not closed twice.
    void release() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
    }
    HANDLE handle;
};

// Returning 1 tells the store that the notice was delivered, which keeps it quiet for the rest of
// the run of failures; 0 makes it ask again.
int countNotice(void* context) {
    ++*static_cast<int*>(context);
    return 1;
}

// What a save could not write stays in the record through every re-read, and
// the notice comes once for a run of failures: again only after a save that
// succeeded.
TEST(Settings, AFailedSaveKeepsTheChangeThroughReReadsAndIsToldOncePerRun) {
    std::string folder = freshProgramFolder("unsaved");
    Settings s;
    SettingsStore store(folder.c_str(), &s);
    store.load();
    int told = 0;
    store.setSaveFailureNotice(countNotice, &told);
    Bytes defaults = readFile(settingsPath(folder));

    HeldFile held(settingsPath(folder));
    ASSERT_NE(held.handle, INVALID_HANDLE_VALUE);
    s.gridSpacing = 99;
    EXPECT_EQ(store.save(), 1);
    // The answer is 1 because no editor is set. The query also attempts a re-read, which must not
    // bring back the file's grid spacing of 64 over the unsaved 99.
    EXPECT_EQ(store.isToolPathMissing(4), 1);
    // The file is readable here, yet load returns 1: while a change is unsaved, the record takes
    // precedence over the file.
    EXPECT_EQ(store.load(), 1);
    EXPECT_EQ(s.gridSpacing, 99);
    s.showGrid = 1;
    EXPECT_EQ(store.save(), 1);
    EXPECT_EQ(store.isToolPathMissing(0), 0);
    EXPECT_EQ(s.gridSpacing, 99);
    EXPECT_EQ(s.showGrid, 1);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(readFile(settingsPath(folder)), defaults);
    EXPECT_EQ(lmtest::fileNamesIn(folder + "savedata\\"), std::vector<std::string>{"system.sav"});

    // The next save that succeeds writes every change, and re-reads take the file again.
    held.release();
    EXPECT_EQ(store.save(), 0);
    Bytes saved = readFile(settingsPath(folder));
    ASSERT_EQ(saved.size(), 262144u);
    EXPECT_EQ(saved[296], 99);
    EXPECT_EQ(saved[4488], 1);
    // Offset 1864 is the first byte of the text editor path and zeros follow it, so the path
    // becomes "e". The query can only see it by reading the file again.
    saved[1864] = 'e';  // a text editor set by another copy
    writeFile(settingsPath(folder), saved);
    EXPECT_EQ(store.isToolPathMissing(4), 0);

    HeldFile again(settingsPath(folder));
    s.showGrid = 0;
    EXPECT_EQ(store.save(), 1);
    // The successful save above ended the first run of failures, so this failure starts a second
    // one and is told anew.
    EXPECT_EQ(told, 2);
    again.release();
    EXPECT_EQ(store.save(), 0);

    // A notice that reached no one is asked again at the next failure.
    int asked = 0;
    // The first call returns 0 and the second 1, so of three failed saves the first two ask and
    // the third stays silent.
    store.setSaveFailureNotice([](void* context) { return ++*static_cast<int*>(context) > 1 ? 1 : 0; }, &asked);
    HeldFile third(settingsPath(folder));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(store.save(), 1);
    EXPECT_EQ(asked, 2);
}

TEST(Settings, ToolPathSetByAnotherCopyCountsAtOnce) {
    std::string folder = freshProgramFolder("toolpath");
    Settings mine, theirs;
    SettingsStore myStore(folder.c_str(), &mine);
    SettingsStore theirStore(folder.c_str(), &theirs);
    myStore.load();
    theirStore.load();
    EXPECT_EQ(myStore.isToolPathMissing(4), 1);
    std::strcpy(theirs.textEditor, "C:\\tools\\hidemaru.exe");
    ASSERT_EQ(theirStore.save(), 0);

    // No load is called on this store: the query itself reads the file the other one saved and
    // brings the new path into the record.
    EXPECT_EQ(myStore.isToolPathMissing(4), 0);
    EXPECT_STREQ(mine.textEditor, "C:\\tools\\hidemaru.exe");
    EXPECT_EQ(myStore.isToolPathMissing(0), 0);  // the plug-in folder has a default
    // Slots without a path count as missing, and so do numbers outside 0 to 5, such as -1 and 6.
    for (int n : {1, 2, 3, 5, -1, 6}) EXPECT_EQ(myStore.isToolPathMissing(n), 1) << n;
}

}  // namespace
