// "/hbx" as a user runs it: the program copied into a scratch folder packs a
// small game project without opening a window and ends with 0, leaving the
// .dat and the four text files beside the list; a project with a missing
// source ends with 1 and keeps its old archive. Both run at once: each start
// is slow where lm32 runs under emulation.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/pack_archive.h"
#include "tests/program/program_support.h"
#include "tests/support/fixtures.h"

namespace {

// In milliseconds, so four minutes. Each wait gets it in full, and because both runs start before
// the first wait, the second has already been working while the first is waited for.
const DWORD RUN_TIMEOUT = 240000;

typedef std::vector<unsigned char> Bytes;

// A file that cannot be opened gives the same empty result as an empty file, which the check on
// the failed project's id file relies on.
Bytes readFile(const std::string& path) {
    Bytes bytes;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return bytes;
    bytes.resize(GetFileSize(h, nullptr));
    DWORD got = 0;
    if (!bytes.empty()) ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    CloseHandle(h);
    // Trims to what was really read: a failed read leaves got at 0 and so returns no bytes.
    bytes.resize(got);
    return bytes;
}

// The bytes are kept one for one, line ends included, which is why the expected texts below spell
// out \r\n.
std::string readText(const std::string& path) {
    Bytes b = readFile(path);
    return std::string(b.begin(), b.end());
}

// The target must end in a backslash, since names are appended to it directly. The folders come
// first because CopyFileA does not create them.
void copyProject(const std::string& to) {
    const char* files[] = {"game.lst", "bg\\title.bmp", "bg\\thumb.jpg", "text\\opening.txt"};
    CreateDirectoryA(to.c_str(), nullptr);
    CreateDirectoryA((to + "bg").c_str(), nullptr);
    CreateDirectoryA((to + "text").c_str(), nullptr);
    for (const char* f : files)
        CopyFileA(lmtest::fixturePath((std::string("packs/game/") + f).c_str()).c_str(), (to + f).c_str(), FALSE);
}

TEST(PackMode, PacksAListWithoutAWindowAndEndsWithTheResult) {
    std::string folder = lmtest::freshScratchFolder("pack_mode");
    std::string program = folder + lmtest::programFileName();
    ASSERT_TRUE(CopyFileA(LM_PROGRAM_PATH, program.c_str(), FALSE));
    const std::string good = folder + "good\\", bad = folder + "bad\\";
    copyProject(good);
    copyProject(bad);
    // The list still names this picture, so the bad project has exactly one missing source.
    DeleteFileA((bad + "bg\\thumb.jpg").c_str());
    // Any known bytes will do here: the test only compares them after the run to see that the file
    // was left alone.
    const std::string old = "an archive of an earlier build";
    HANDLE h = CreateFileA((bad + "game.dat").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD put = 0;
    WriteFile(h, old.data(), static_cast<DWORD>(old.size()), &put, nullptr);
    CloseHandle(h);

    // 241: independent, offset, size, id and #define files.
    PROCESS_INFORMATION runs[2];
    ASSERT_TRUE(lmtest::startProgram(program, good + "game.lst /hbx 241 FID_", &runs[0]));
    ASSERT_TRUE(lmtest::startProgram(program, bad + "game.lst /hbx 241 FID_", &runs[1]));
    long codes[2];
    for (int i = 0; i < 2; ++i) {
        // A run that outlasts the timeout gives -1, which matches neither expected code.
        codes[i] = lmtest::waitForExit(runs[i], RUN_TIMEOUT);
        CloseHandle(runs[i].hThread);
        CloseHandle(runs[i].hProcess);
    }
    EXPECT_EQ(codes[0], 0);
    EXPECT_EQ(codes[1], 1);
    EXPECT_EQ(readText(bad + "game.dat"), old);
    EXPECT_EQ(readText(bad + "fid_game_id.txt"), "");

    PackArchive pack;
    ASSERT_EQ(pack.open((good + "game.dat").c_str()), 0);
    // Three sources and one entry more, the dummy at index 3 that the id files also name.
    ASSERT_EQ(pack.count(), 4);
    const char* sources[] = {"bg\\title.bmp", "bg\\thumb.jpg", "text\\opening.txt"};
    // In the order of sources: the bitmap is expected with 6, the JPEG stored as it is, the text
    // with LZSS.
    const int compressions[] = {6, PACK_STORED, PACK_LZSS};
    for (int i = 0; i < 3; ++i) {
        const Bytes source = readFile(good + sources[i]);
        const PackTableEntry* e = pack.entry(i);
        ASSERT_EQ(pack.readEntries(i, i + 1, 0), 0);
        EXPECT_EQ(e->compression, compressions[i]) << sources[i];
        EXPECT_EQ(e->userValue, i == 2 ? 3 : 0) << sources[i];
        Bytes back(source.size());
        // A stored entry is compared as it lies in the archive, so a wrong storedSize fails the
        // comparison too. Others are unpacked into a buffer of the source's size, and the returned
        // length must equal it.
        if (e->compression == PACK_STORED) {
            back.assign(pack.entryData(i), pack.entryData(i) + e->storedSize);
        } else {
            EXPECT_EQ(pack.extract(i, back.data(), static_cast<unsigned>(back.size()), e->compression),
                      static_cast<int>(source.size()));
        }
        EXPECT_TRUE(back == source) << sources[i];
    }
    EXPECT_EQ(pack.entry(3)->storedSize, 0u);

    EXPECT_EQ(readText(good + "fid_game_id.txt"),
              "\tFID_BG_TITLE_BMP,\r\n\tFID_BG_THUMB_JPG,\r\n\tFID_TEXT_OPENING_TXT,\r\n\tFID_DUMMY_0000,\r\n"
              "\tFID_MAX\r\n");
    EXPECT_EQ(readText(good + "fid_game.txt"),
              "#define FID_BG_TITLE_BMP     0\r\n"
              "#define FID_BG_THUMB_JPG     1\r\n"
              "#define FID_TEXT_OPENING_TXT 2\r\n"
              "//#define FID_DUMMY_0000     3\r\n"
              "#define FID_MAX              4\r\n");
    // The longest line, with FID_TEXT_OPENING_TXT, takes 37 characters and the terminator as long
    // as the number fits in 8 digits.
    char line[64];
    std::string offsets, sizes;
    for (int i = 0; i < 4; ++i) {
        const char* ids[] = {"FID_BG_TITLE_BMP", "FID_BG_THUMB_JPG", "FID_TEXT_OPENING_TXT", "FID_DUMMY_0000"};
        // The expected lines come from the archive's own table, so the text files are checked
        // against the .dat. The number is right-aligned in 8 places: 0 becomes seven spaces and a
        // 0.
        wsprintfA(line, "\t%8u,\t\t// %s\r\n", pack.entry(i)->offset, ids[i]);
        offsets += line;
        wsprintfA(line, "\t%8u,\t\t// %s\r\n", pack.entry(i)->storedSize, ids[i]);
        sizes += line;
    }
    // The last line has neither comma nor name. It repeats the dummy's offset, because an entry of
    // size 0 ends where it starts; the size file closes with 0.
    wsprintfA(line, "\t%8u\r\n", pack.entry(3)->offset);
    EXPECT_EQ(readText(good + "fid_game_offset.txt"), offsets + line);
    EXPECT_EQ(readText(good + "fid_game_size.txt"), sizes + "\t       0\r\n");
}

}  // namespace
