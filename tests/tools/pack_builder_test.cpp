// The pack builder: archives read back through PackArchive byte for byte for
// every compression and alignment, the same bytes from any number of threads,
// the text files, the per-file treatments (stored JPEGs, cleaned texts, JAB
// pictures), incremental builds, failures that leave every file as it was,
// and outputs that are the build's own inputs under another name, refused.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/chunk_codec.h"
#include "core/file_system.h"
#include "core/pack_archive.h"
#include "formats/jab_codec.h"
#include "formats/picture_info.h"
#include "tests/support/file_times.h"
#include "tests/support/path_aliases.h"
#include "tests/tools/pack_test_support.h"
#include "tests/tools/text_tools_support.h"
#include "tools/compiled_script.h"
#include "tools/pack_builder.h"
#include "tools/script_compiler.h"

using namespace packtest;

namespace {

const uint64_t TABLE_AND_TIMES = sizeof(PackTableEntry) + sizeof(PackTimeRecord);

uint64_t roundUp(uint64_t value, uint64_t alignment) { return (value + alignment - 1) / alignment * alignment; }

bool allZero(const Bytes& file, uint64_t from, uint64_t to) {
    for (uint64_t i = from; i < to; ++i)
        if (i >= file.size() || file[static_cast<size_t>(i)] != 0) return false;
    return true;
}

PackHeader headerOf(const Bytes& file) {
    PackHeader header;
    std::memset(&header, 0, sizeof header);
    if (file.size() >= sizeof header) std::memcpy(&header, file.data(), sizeof header);
    return header;
}

bool sameSecond(const PackTimeRecord& r, const SYSTEMTIME& t) {
    return r.year == t.wYear && r.month == t.wMonth && r.day == t.wDay && r.hour == t.wHour &&
           r.minute == t.wMinute && r.second == t.wSecond;
}

int build(PackBuilder& builder, const std::string& folder, int options, const char* exportName = nullptr,
          const char* prefix = "FID_") {
    return builder.build((folder + "game.dat").c_str(), (folder + "game.lst").c_str(), folder.c_str(),
                         folder.c_str(), exportName, options, prefix);
}

int build(const std::string& folder, int options) {
    TestBuilder builder;
    return build(builder, folder, options);
}

struct Source {
    const char* path;
    Bytes bytes;
};

void writeSources(const std::string& folder, const std::vector<Source>& sources) {
    for (const Source& s : sources) {
        std::string path = folder + s.path;
        for (char& c : path)
            if (c == '/') c = '\\';
        writeFile(path, s.bytes);
    }
}

struct RoundTrip {
    int compression;
    int alignment;  // 0: the default 2,048
};

class PackRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(PackRoundTrip, EntriesReadBackByteForByte) {
    const RoundTrip rt = GetParam();
    std::string folder = freshFolder(
        ("round_trip_" + std::to_string(rt.compression + 1) + "_" + std::to_string(rt.alignment)).c_str());
    const std::vector<Source> sources = {
        {"empty.bin", {}},
        {"one.bin", {0x42}},
        {"noise.bin", noise(100, 1)},
        {"photo/a.bmp", photoLike(70000, 2)},  // more than one 32 KB piece of zlib
        {"text/s.txt", textLike(40000)},
        {"photo/b.raw", photoLike(5000, 3)},
    };
    const uint32_t key = 0x5A3C9617u;
    std::string list = "//#C:" + std::to_string(rt.compression) + "\r\n";
    if (rt.alignment) list += "//#A:" + std::to_string(rt.alignment) + "\r\n";
    for (size_t i = 0; i < sources.size(); ++i) {
        if (i == 3) list += "//#E:0x5A3C9617\r\n//#F:-7\r\n";
        list += std::string("\"") + sources[i].path + "\",\r\n";
    }
    writeSources(folder, sources);
    writeText(folder + "game.lst", list);
    ASSERT_EQ(build(folder, PACK_INDEPENDENT | PACK_TIME_TABLE), 0);

    const std::string dat = folder + "game.dat";
    const Bytes file = readFile(dat);
    const PackHeader header = headerOf(file);
    EXPECT_EQ(std::memcmp(header.magic, "KIB\0", 4), 0);
    EXPECT_EQ(header.zero, 0u);
    SYSTEMTIME listTime;
    ASSERT_EQ(fileTimeOf((folder + "game.lst").c_str(), &listTime), 0);
    EXPECT_EQ(std::memcmp(header.listTime, &listTime, sizeof header.listTime), 0);

    PackArchive pack;
    ASSERT_EQ(pack.open(dat.c_str()), 0);
    ASSERT_EQ(pack.count(), static_cast<int>(sources.size()));
    const uint64_t alignment = rt.alignment ? static_cast<uint64_t>(rt.alignment) : 2048;
    uint64_t end = PACK_HEADER_BLOCK;
    for (int i = 0; i < pack.count(); ++i) {
        const PackTableEntry& e = *pack.entry(i);
        const Source& s = sources[static_cast<size_t>(i)];
        EXPECT_EQ(e.offset, roundUp(end, alignment)) << s.path;
        EXPECT_TRUE(allZero(file, end, e.offset)) << "padding before " << s.path;
        EXPECT_EQ(e.compression, rt.compression) << s.path;
        EXPECT_EQ(e.userValue, i >= 3 ? -7 : 0) << s.path;
        if (rt.compression == PACK_STORED) {
            EXPECT_EQ(e.storedSize, s.bytes.size()) << s.path;
        }
        Bytes back = readBack(pack, i, static_cast<uint32_t>(s.bytes.size()));
        if (i >= 3) xorScramble(back.data(), static_cast<unsigned>(back.size()), key);
        EXPECT_TRUE(back == s.bytes) << s.path;
        end = static_cast<uint64_t>(e.offset) + e.storedSize;
    }
    EXPECT_EQ(header.tableOffset, roundUp(end, 2048));
    EXPECT_TRUE(allZero(file, end, header.tableOffset));
    ASSERT_EQ(file.size(), header.tableOffset + sources.size() * TABLE_AND_TIMES);
    for (size_t i = 0; i < sources.size(); ++i) {
        PackTimeRecord record;
        std::memcpy(&record, &file[header.tableOffset + sources.size() * sizeof(PackTableEntry) + i * sizeof record],
                    sizeof record);
        SYSTEMTIME t;
        std::string path = folder + sources[i].path;
        for (char& c : path)
            if (c == '/') c = '\\';
        ASSERT_EQ(fileTimeOf(path.c_str(), &t), 0);
        EXPECT_TRUE(sameSecond(record, t)) << sources[i].path;
    }
}

std::vector<RoundTrip> roundTrips() {
    std::vector<RoundTrip> cases;
    for (int c : {-1, 0, 1, 5, 8, 9, 10})
        for (int a : {0, 1, 16, 4096}) cases.push_back({c, a});
    return cases;
}

std::string roundTripName(const testing::TestParamInfo<RoundTrip>& info) {
    std::string c = info.param.compression < 0 ? "Stored" : info.param.compression == 10 ? "Lzss"
                                                          : "Zlib" + std::to_string(info.param.compression);
    return c + "Align" + std::to_string(info.param.alignment ? info.param.alignment : 2048);
}

INSTANTIATE_TEST_SUITE_P(CompressionsAndAlignments, PackRoundTrip, testing::ValuesIn(roundTrips()), roundTripName);

TEST(PackBuilder, AnyNumberOfThreadsWritesTheSameArchive) {
    if (lmtest::onEmulatedProcessor()) GTEST_SKIP() << "the emulated 32-bit half dies with several threads compressing";
    std::string folder = freshFolder("threads");
    std::vector<Source> sources;
    std::string list;
    const int compressions[] = {-1, 0, 6, 9, 10};
    std::vector<std::string> names;
    for (int i = 0; i < 48; ++i) names.push_back("f" + std::to_string(i) + (i % 7 == 0 ? ".txt" : ".bin"));
    for (int i = 0; i < 48; ++i) {
        if (i % 5 == 0) list += "//#C:" + std::to_string(compressions[i / 5 % 5]) + "\r\n";
        if (i % 11 == 0) list += "//#A:" + std::to_string(16 << (i % 4)) + "\r\n";
        if (i % 13 == 0) list += "//#E:0x" + std::to_string(10000000 + i) + "\r\n";
        if (i % 17 == 0) list += "//#Z:2\r\n//#T:" + std::to_string(i % 2) + "\r\n";
        uint32_t seed = static_cast<uint32_t>(i);
        size_t size = static_cast<size_t>(nextRandom(seed) % 90000);
        Bytes bytes = i % 3 == 0 ? noise(size, static_cast<uint32_t>(i)) : i % 3 == 1 ? photoLike(size, 7) : textLike(size);
        sources.push_back({names[static_cast<size_t>(i)].c_str(), bytes});
        list += "\"" + names[static_cast<size_t>(i)] + "\",\r\n";
    }
    // Past 8 MB: a stored source is copied in pieces, scrambled piece by piece.
    const Bytes big = photoLike(9u << 20, 11);
    sources.push_back({"big_stored.bin", big});
    sources.push_back({"big_zlib.bin", big});
    list += "//#C:-1\r\n//#E:0x89ABCDEF\r\n\"big_stored.bin\",\r\n//#C:1\r\n\"big_zlib.bin\",\r\n\"f1.bin\",\r\n";
    writeSources(folder, sources);
    writeText(folder + "game.lst", list);

    Bytes archives[2];
    const int threads[2] = {1, 8};
    for (int t = 0; t < 2; ++t) {
        TestBuilder builder;
        builder.setThreadCount(threads[t]);
        ASSERT_EQ(build(builder, folder, PACK_INDEPENDENT | PACK_TIME_TABLE), 0) << threads[t] << " threads";
        archives[t] = readFile(folder + "game.dat");
    }
    ASSERT_GT(archives[0].size(), big.size());
    EXPECT_TRUE(archives[0] == archives[1]);

    PackArchive pack;
    ASSERT_EQ(pack.open((folder + "game.dat").c_str()), 0);
    const int bigStored = pack.count() - 3;
    Bytes back = readBack(pack, bigStored, static_cast<uint32_t>(big.size()));
    xorScramble(back.data(), static_cast<unsigned>(back.size()), 0x89ABCDEFu);
    EXPECT_TRUE(back == big);
    Bytes zlib = readBack(pack, bigStored + 1, static_cast<uint32_t>(big.size()));
    xorScramble(zlib.data(), static_cast<unsigned>(zlib.size()), 0x89ABCDEFu);
    EXPECT_TRUE(zlib == big);
    EXPECT_EQ(pack.entry(bigStored + 1)->compression, 1);
}

TEST(PackBuilder, TextFilesNameEveryEntry) {
    std::string folder = freshFolder("text_files");
    writeSources(folder, {{"bg/title.bmp", noise(100, 5)}, {"se/b.wav", noise(3000, 6)}});
    writeText(folder + "game.lst", "\"bg/title.bmp\",\r\n\"se/b.wav\",\r\n//#Z:1\r\n");
    // "for Script" without the #define list compiles nothing.
    {
        TestBuilder builder;
        ASSERT_EQ(build(builder, folder, PACK_INDEPENDENT | PACK_ID_FILE | PACK_FOR_SCRIPT), 0);
        EXPECT_EQ(builder.errors().count(), 0);
    }
    const int texts = PACK_ID_FILE | PACK_OFFSET_FILE | PACK_SIZE_FILE | PACK_DEF_ID_FILE;
    ASSERT_EQ(build(folder, PACK_INDEPENDENT | texts), 0);

    EXPECT_EQ(readText(folder + "fid_game_id.txt"),
              "\tFID_BG_TITLE_BMP,\r\n\tFID_SE_B_WAV,\r\n\tFID_DUMMY_0000,\r\n\tFID_MAX\r\n");
    // The title at 2,048, the sound at 4,096 and the placeholder at the next
    // multiple of 2,048 after the sound's end; the last line is the data's end.
    EXPECT_EQ(readText(folder + "fid_game_offset.txt"),
              "\t    2048,\t\t// FID_BG_TITLE_BMP\r\n"
              "\t    4096,\t\t// FID_SE_B_WAV\r\n"
              "\t    8192,\t\t// FID_DUMMY_0000\r\n"
              "\t    8192\r\n");
    EXPECT_EQ(readText(folder + "fid_game_size.txt"),
              "\t     100,\t\t// FID_BG_TITLE_BMP\r\n"
              "\t    3000,\t\t// FID_SE_B_WAV\r\n"
              "\t       0,\t\t// FID_DUMMY_0000\r\n"
              "\t       0\r\n");
    // Every number at the 26th character.
    EXPECT_EQ(readText(folder + "fid_game.txt"),
              "#define FID_BG_TITLE_BMP 0\r\n"
              "#define FID_SE_B_WAV     1\r\n"
              "//#define FID_DUMMY_0000 2\r\n"
              "#define FID_MAX          3\r\n");
    const Bytes file = readFile(folder + "game.dat");
    EXPECT_EQ(headerOf(file).tableOffset, 8192u);
    EXPECT_EQ(file.size(), 8192u + 3 * sizeof(PackTableEntry));

    // An export name of its own, the text files in another folder.
    std::string out = folder + "out\\";
    makeFolderPath(out.c_str());
    TestBuilder builder;
    ASSERT_EQ(builder.build((folder + "game.dat").c_str(), (folder + "game.lst").c_str(), out.c_str(), out.c_str(),
                            "scene", PACK_ID_FILE, "S_"),
              0);
    EXPECT_EQ(readText(out + "fid_scene_id.txt"), "\tS_BG_TITLE_BMP,\r\n\tS_SE_B_WAV,\r\n\tS_DUMMY_0000,\r\n\tS_MAX\r\n");
}

// "for Script" compiles the #define list into a define table beside the
// scripts, which holds every identifier with its number; placeholders define nothing.
TEST(PackBuilder, ForScriptTheDefineListBecomesADefineTable) {
    std::string folder = freshFolder("define_table");
    writeSources(folder, {{"bg/title.bmp", noise(100, 5)}, {"se/b.wav", noise(300, 6)}});
    writeText(folder + "game.lst", "\"bg/title.bmp\",\r\n//#Z:1\r\n\"se/b.wav\",\r\n");
    TestBuilder builder;
    ASSERT_EQ(build(builder, folder, PACK_INDEPENDENT | PACK_DEF_ID_FILE | PACK_FOR_SCRIPT), 0);
    EXPECT_EQ(builder.errors().count(), 0);

    const std::string table = folder + "fid_game.sce";
    EXPECT_EQ(ScriptCompiler::probeCompiledKind(table.c_str()),
              static_cast<int>(SCRIPT_KIND_DEFINE_TABLE & ~SCRIPT_KIND_BIT));
    const Bytes file = readFile(table);
    ASSERT_GE(file.size(), sizeof(CompiledScriptHeader));
    CompiledScriptHeader header;
    std::memcpy(&header, file.data(), sizeof header);
    ASSERT_EQ(header.codeSize, 3u);
    ASSERT_EQ(file.size(), sizeof header + 3 * sizeof(DefineRecord));
    const struct {
        const char* name;
        int value;
    } expected[] = {{"FID_BG_TITLE_BMP", 0}, {"FID_SE_B_WAV", 2}, {"FID_MAX", 3}};
    for (int i = 0; i < 3; ++i) {
        DefineRecord record;
        std::memcpy(&record, file.data() + sizeof header + i * sizeof record, sizeof record);
        EXPECT_STREQ(record.name, expected[i].name);
        EXPECT_EQ(record.type, 1);
        EXPECT_EQ(record.value, expected[i].value) << expected[i].name;
    }
}

TEST(PackBuilder, WithoutTheArchiveOffsetsAndSizesAreZeroAndTheOldArchiveStays) {
    std::string folder = freshFolder("no_dat");
    writeSources(folder, {{"a.bin", noise(10, 1)}});
    writeText(folder + "game.lst", "\"a.bin\",\r\n");
    const Bytes old = {'o', 'l', 'd'};
    writeFile(folder + "game.dat", old);
    ASSERT_EQ(build(folder, PACK_NO_DAT | PACK_INDEPENDENT | PACK_OFFSET_FILE | PACK_SIZE_FILE), 0);
    EXPECT_EQ(readText(folder + "fid_game_offset.txt"), "\t       0,\t\t// FID_A_BIN\r\n\t       0\r\n");
    EXPECT_EQ(readText(folder + "fid_game_size.txt"), "\t       0,\t\t// FID_A_BIN\r\n\t       0\r\n");
    EXPECT_TRUE(readFile(folder + "game.dat") == old);
}

TEST(PackBuilder, NothingToPackWritesNothing) {
    std::string folder = freshFolder("nothing");
    writeText(folder + "game.lst", "// only comments\r\n//#C:5\r\n/*\r\n\"a.bin\",\r\n*/\r\n");
    ASSERT_EQ(build(folder, PACK_INDEPENDENT | PACK_ID_FILE), 0);
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"game.lst"});
}

TEST(PackBuilder, JpegsAreStoredAndTextsCleaned) {
    std::string folder = freshFolder("treatments");
    const Bytes jpeg = lmtest::readFixture("codecs/jpeg/ycbcr.jpg");
    ASSERT_FALSE(jpeg.empty());
    const std::string text = "  line one  \n// a comment\n\nline two\n   \nlast";
    writeSources(folder, {{"photo.JPG", jpeg},
                          {"script.txt", Bytes(text.begin(), text.end())},
                          {"notes.txt", Bytes(text.begin(), text.end())},
                          {"data.bin", Bytes(text.begin(), text.end())},
                          {"next.bin", noise(5, 9)}});
    writeText(folder + "game.lst",
              "//#C:5\r\n\"photo.JPG\",\r\n//#C:-1\r\n//#A:4\r\n//#T:1\r\n\"script.txt\",\r\n\"data.bin\",\r\n"
              "//#C:6\r\n\"script.txt\",\r\n//#T:0\r\n//#C:-1\r\n\"notes.txt\",\r\n\"next.bin\",\r\n");
    ASSERT_EQ(build(folder, PACK_INDEPENDENT), 0);
    PackArchive pack;
    ASSERT_EQ(pack.open((folder + "game.dat").c_str()), 0);
    ASSERT_EQ(pack.count(), 6);
    EXPECT_EQ(pack.entry(0)->compression, PACK_STORED);
    EXPECT_TRUE(readBack(pack, 0, static_cast<uint32_t>(jpeg.size())) == jpeg);

    const std::string cleaned = "line one\r\nline two\r\n\r\nlast\r\n";
    const Bytes raw(text.begin(), text.end());
    EXPECT_EQ(pack.entry(1)->storedSize, cleaned.size());
    EXPECT_TRUE(readBack(pack, 1, 64) == Bytes(cleaned.begin(), cleaned.end()));
    // The next entry follows the cleaned text at the next multiple of 4.
    EXPECT_EQ(pack.entry(2)->offset, roundUp(pack.entry(1)->offset + cleaned.size(), 4));
    EXPECT_TRUE(readBack(pack, 2, 64) == raw) << "only .txt entries are cleaned";
    EXPECT_EQ(pack.entry(3)->compression, 6);
    EXPECT_TRUE(readBack(pack, 3, 64) == Bytes(cleaned.begin(), cleaned.end()));
    EXPECT_TRUE(readBack(pack, 4, 64) == raw) << "T 0 leaves texts alone";
}

// A JPEG in the z folder beside a BMP turns the BMP's entry into a JAB picture.
TEST(PackBuilder, BmpEntriesBecomeJabPicturesFromTheirJpeg) {
    std::string folder = freshFolder("jab");
    const Bytes bmp = lmtest::readFixture("codecs/jab/card_rgba32.bmp");
    const Bytes jpeg = lmtest::readFixture("codecs/jpeg/ycbcr.jpg");
    ASSERT_FALSE(bmp.empty());
    writeSources(folder, {{"img/card.bmp", bmp}, {"img/z/card.jpg", jpeg}, {"img/plain.bmp", bmp}});
    writeText(folder + "game.lst", "//#J:1\r\n//#C:5\r\n\"img/card.bmp\",\r\n\"img/plain.bmp\",\r\n//#J:0\r\n\"img/card.bmp\",\r\n");

    SaveOptions options;
    std::memset(&options, 0, sizeof options);
    options.formatId = FORMAT_JAB;
    options.toMemory = 1;
    std::strcpy(options.jabJpegPath, (folder + "img\\z\\card.jpg").c_str());
    std::strcpy(options.jabBmpPath, (folder + "img\\card.bmp").c_str());
    ASSERT_EQ(JabCodec(nullptr, 0).save(nullptr, 0, 0, &options), 0);
    Bytes jab(static_cast<size_t>(options.bytesWritten));
    options.memoryOut = jab.data();
    ASSERT_EQ(JabCodec(nullptr, 0).save(nullptr, 0, 0, &options), 0);

    for (int keep = 0; keep < 2; ++keep) {
        TestBuilder builder(keep ? 0 : 1);
        ASSERT_EQ(build(builder, folder, PACK_INDEPENDENT), 0);
        PackArchive pack;
        ASSERT_EQ(pack.open((folder + "game.dat").c_str()), 0);
        EXPECT_EQ(pack.entry(0)->compression, PACK_STORED);
        EXPECT_TRUE(readBack(pack, 0, 0) == jab);
        EXPECT_EQ(pack.entry(1)->compression, 5) << "no JPEG beside it: the BMP as it is";
        EXPECT_TRUE(readBack(pack, 1, static_cast<uint32_t>(bmp.size())) == bmp);
        EXPECT_TRUE(readBack(pack, 2, static_cast<uint32_t>(bmp.size())) == bmp) << "J 0";
        EXPECT_EQ(readFile(folder + "img\\z\\card.jab"), keep ? jab : Bytes()) << "keep " << keep;
    }

    // A list given with '/' between its folders: its entries are read from
    // its folder, and a BMP at its top finds the JPEG in z there.
    std::string top = freshFolder("jab slashed");
    writeSources(top, {{"card.bmp", bmp}, {"z/card.jpg", jpeg}});
    writeText(top + "game.lst", "//#J:1\r\n\"card.bmp\",\r\n");
    std::string slashed = top;
    for (char& c : slashed)
        if (c == '\\') c = '/';
    TestBuilder builder;
    ASSERT_EQ(build(builder, slashed, PACK_INDEPENDENT), 0);
    PackArchive pack;
    ASSERT_EQ(pack.open((top + "game.dat").c_str()), 0);
    EXPECT_EQ(pack.entry(0)->compression, PACK_STORED);
    EXPECT_TRUE(readBack(pack, 0, 0) == jab);
}

// The controls of a progress dialog: the list's folder, the file, the percent
// and the bar, left at the last entry.
TEST(PackBuilder, ProgressShowsTheListFolderAndEachEntry) {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    HWND dialog = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    const int ids[4] = {1048, 1046, 1049, 1043};
    for (int i = 0; i < 3; ++i)
        CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 20 * i, 300, 20, dialog, reinterpret_cast<HMENU>(ids[i]), nullptr,
                        nullptr);
    CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD, 0, 60, 300, 20, dialog, reinterpret_cast<HMENU>(ids[3]), nullptr,
                    nullptr);

    std::string folder = freshFolder("progress");
    writeSources(folder, {{"a.bin", noise(10, 1)}, {"sub/c.bin", noise(10, 2)}});
    writeText(folder + "game.lst", "\"a.bin\",\r\n//#Z:1\r\n\"sub/c.bin\",\r\n");
    TestBuilder builder;
    builder.bindProgress(dialog, ids[0], ids[1], ids[2], ids[3]);
    ASSERT_EQ(build(builder, folder, PACK_INDEPENDENT), 0);
    char text[300];
    GetDlgItemTextA(dialog, ids[0], text, sizeof text);
    EXPECT_EQ(std::string(text), folder);
    GetDlgItemTextA(dialog, ids[1], text, sizeof text);
    EXPECT_STREQ(text, "sub\\c.bin");
    GetDlgItemTextA(dialog, ids[2], text, sizeof text);
    EXPECT_STREQ(text, "100% (3/3)");
    EXPECT_EQ(SendDlgItemMessageA(dialog, ids[3], PBM_GETRANGE, FALSE, 0), 3);
    EXPECT_EQ(SendDlgItemMessageA(dialog, ids[3], PBM_GETPOS, 0, 0), 3);
    DestroyWindow(dialog);
}

// A file set back to LONG_AGO that has another time now was written again.
using lmtest::LONG_AGO;
using lmtest::setWriteTime;
const FILETIME LATER = {0x2A5F4000u, 0x01C1F2E5u};  // 2002-05-01

bool rewritten(const std::string& path) { return lmtest::writeTime(path) != lmtest::asNumber(LONG_AGO); }

TEST(PackBuilder, IncrementalBuildsSkipTouchAndForce) {
    std::string folder = freshFolder("incremental");
    writeSources(folder, {{"a.bin", noise(50, 1)}, {"sub/b.bin", noise(60, 2)}});
    writeText(folder + "game.lst", "\"a.bin\",\r\n//#Z:1\r\n\"sub/b.bin\",\r\n");
    const std::string dat = folder + "game.dat", ids = folder + "fid_game_id.txt";
    const int options = PACK_INCREMENTAL | PACK_INDEPENDENT | PACK_TIME_TABLE | PACK_ID_FILE;

    ASSERT_EQ(build(folder, options), 0);
    setWriteTime(dat, LONG_AGO);
    setWriteTime(ids, LONG_AGO);
    // Skip: nothing changed, nothing written.
    ASSERT_EQ(build(folder, options), 0);
    EXPECT_FALSE(rewritten(dat));
    EXPECT_FALSE(rewritten(ids));

    // Touch: a source's new time rebuilds, and the time table follows it.
    setWriteTime(folder + "sub\\b.bin", LATER);
    ASSERT_EQ(build(folder, options), 0);
    EXPECT_TRUE(rewritten(dat));
    EXPECT_TRUE(rewritten(ids));
    Bytes file = readFile(dat);
    PackTimeRecord b;
    std::memcpy(&b, &file[headerOf(file).tableOffset + 3 * sizeof(PackTableEntry) + 2 * sizeof b], sizeof b);
    EXPECT_EQ(b.year, 2002);
    EXPECT_EQ(b.month, 5);
    setWriteTime(dat, LONG_AGO);
    ASSERT_EQ(build(folder, options), 0);
    EXPECT_FALSE(rewritten(dat)) << "up to date again";

    // The list's own time counts too.
    setWriteTime(folder + "game.lst", LATER);
    ASSERT_EQ(build(folder, options), 0);
    EXPECT_TRUE(rewritten(dat));

    // Force: a build without the incremental option always writes, and an
    // archive without a time table is never up to date.
    ASSERT_EQ(build(folder, options), 0);
    setWriteTime(dat, LONG_AGO);
    ASSERT_EQ(build(folder, PACK_INDEPENDENT), 0);
    EXPECT_TRUE(rewritten(dat));
    setWriteTime(dat, LONG_AGO);
    ASSERT_EQ(build(folder, PACK_INCREMENTAL | PACK_INDEPENDENT), 0);
    EXPECT_TRUE(rewritten(dat));
}

TEST(PackBuilder, PlaceholdersFillTheWholeTable) {
    std::string folder = freshFolder("full_table");
    writeText(folder + "game.lst", "//#Z:32768\r\n");
    ASSERT_EQ(build(folder, PACK_INDEPENDENT | PACK_ID_FILE), 0);
    PackArchive pack;
    ASSERT_EQ(pack.open((folder + "game.dat").c_str()), 0);
    EXPECT_EQ(pack.count(), 32768);
    EXPECT_EQ(pack.entry(32767)->offset, 2048u);
    EXPECT_EQ(pack.entry(32767)->storedSize, 0u);
    const std::string ids = readText(folder + "fid_game_id.txt"), end = ",\r\n\tFID_DUMMY_32767,\r\n\tFID_MAX\r\n";
    ASSERT_GT(ids.size(), end.size());
    EXPECT_EQ(ids.substr(ids.size() - end.size()), end);
}

// Archives up to 4 GB: offsets past 2 GB are written and printed unsigned.
TEST(PackBuilder, OffsetsPastTwoGigabytesStayUnsigned) {
    std::string folder = freshFolder("past_2gb");
    writeSources(folder, {{"a.bin", noise(100, 1)}, {"b.bin", noise(100, 2)}, {"c.bin", noise(100, 3)},
                          {"d.bin", noise(100, 4)}});
    // Aligned at 1 GB: the padding is never written, so the archive is sparse.
    writeText(folder + "game.lst", "\"a.bin\",\r\n//#A:1073741824\r\n\"b.bin\",\r\n\"c.bin\",\r\n\"d.bin\",\r\n");
    ASSERT_EQ(build(folder, PACK_INDEPENDENT | PACK_OFFSET_FILE), 0);
    EXPECT_EQ(readText(folder + "fid_game_offset.txt"),
              "\t    2048,\t\t// FID_A_BIN\r\n"
              "\t1073741824,\t\t// FID_B_BIN\r\n"
              "\t2147483648,\t\t// FID_C_BIN\r\n"
              "\t3221225472,\t\t// FID_D_BIN\r\n"
              "\t3221225572\r\n");
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    ASSERT_TRUE(GetFileAttributesExA((folder + "game.dat").c_str(), GetFileExInfoStandard, &data));
    // The entry table follows the data.
    const uint64_t size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    EXPECT_GT(size, 3221225572ull);
    EXPECT_LT(size, 3221225572ull + 4096);
    DeleteFileA((folder + "game.dat").c_str());
}

// A failed or stopped build: the archive and the text files of the build
// before are left byte for byte, and no temporary file stays behind.
struct Failure {
    const char* what;
    const char* list;
    int options;
    int result;
    const char* firstError;  // %s: the folder; null: no error
    int errorCount;
    const char* traced;  // the start of a traced line, %s the folder; null: none looked for
};

TEST(PackBuilder, FailuresLeaveEveryFileAsItWas) {
    std::string folder = freshFolder("failures");
    writeSources(folder,
                 {{"a.bin", noise(1, 1)}, {"b.bin", noise(1, 2)}, {"c.bin", noise(2, 3)}, {"sub/a.bin", noise(1, 4)}});
    writeText(folder + "game.lst", "\"a.bin\",\r\n\"b.bin\",\r\n");
    const int texts = PACK_ID_FILE | PACK_OFFSET_FILE | PACK_SIZE_FILE | PACK_DEF_ID_FILE;
    ASSERT_EQ(build(folder, PACK_INDEPENDENT | texts), 0);
    const std::vector<std::string> files = filesIn(folder);
    ASSERT_EQ(files.size(), 9u);
    std::vector<Bytes> before;
    for (const std::string& f : files) before.push_back(readFile(folder + f));

    // Offsets of about 2 and 4 GB, written into a sparse temporary file.
    const char* farApart = "\"a.bin\",\r\n//#A:2147483647\r\n\"b.bin\",\r\n\"c.bin\",\r\n";
    const char* farApartShort = "\"a.bin\",\r\n//#A:2147483647\r\n\"b.bin\",\r\n\"a.bin\",\r\n";
    const Failure cases[] = {
        {"missing sources", "\"a.bin\",\r\n\"x.bin\",\r\n\"b.bin\",\r\n\"sub/y.bin\",\r\n", PACK_INDEPENDENT | texts, 1,
         "dat: ファイルが見つかりません。[%sx.bin]", 2, nullptr},
        {"stopped", "\"a.bin\",\r\n", PACK_INDEPENDENT | texts, 2, nullptr, 0, nullptr},
        {"a folder", "\"a.bin\",\r\n\"sub\",\r\n", PACK_INDEPENDENT | texts, 1,
         "lst: ディスク上のファイルではありません。[\"sub\",]", 1, nullptr},

        // Two entries named FID_A_BIN: a #define list no compiler takes.
        {"define table", "//#D:2\r\n\"a.bin\",\r\n\"sub/a.bin\",\r\n", PACK_INDEPENDENT | texts | PACK_FOR_SCRIPT, 1,
         "txt: 定義ファイルのコンパイルに失敗しました。[%sfid_game.txt]\n", 1,
         // The compiler's own report names the list, not the copy it read.
         "コンパイル エラー - %sfid_game.txt\n"},
        {"data past 4 GB", farApart, texts, 1, "dat: アーカイブのファイル サイズが 4 GB を超えました。[%sc.bin]", 1,
         nullptr},
        {"table past 4 GB", farApartShort, PACK_INDEPENDENT | texts, 1,
         "dat: アーカイブのファイル サイズが 4 GB を超えました。[%sgame.dat]", 1, nullptr},
    };
    for (const Failure& c : cases) {
        writeText(folder + "game.lst", c.list);
        TestBuilder builder;
        if (c.result == 2) builder.requestStop();
        texttools::TraceLines traces;
        EXPECT_EQ(build(builder, folder, c.options), c.result) << c.what;
        if (c.traced) {
            char expected[1024];
            std::snprintf(expected, sizeof expected, c.traced, folder.c_str());
            EXPECT_TRUE(traces.has(expected)) << c.what << ": " << expected;
        }
        std::vector<std::string> errors = errorTexts(builder);
        EXPECT_EQ(static_cast<int>(errors.size()), c.errorCount) << c.what;
        if (c.firstError && !errors.empty()) {
            char expected[1024];
            std::snprintf(expected, sizeof expected, c.firstError, folder.c_str());
            // The compile's message goes on with the compiler's own text.
            EXPECT_EQ(errors[0].substr(0, std::strlen(expected)), expected) << c.what;
        }
        if (c.errorCount == 2) {
            EXPECT_EQ(errors[1], "dat: ファイルが見つかりません。[" + folder + "sub\\y.bin]");
        }
        std::vector<std::string> now = filesIn(folder);
        EXPECT_EQ(now, files) << c.what;
        for (size_t i = 0; i < files.size() && now == files; ++i) {
            if (files[i] != "game.lst") {
                EXPECT_TRUE(readFile(folder + files[i]) == before[i]) << c.what << " " << files[i];
            }
        }
    }
}

// An entry that names a device under a file's name (a Unix link to
// /dev/null, made by tests/support/unix-links.sh) is no file on disk: it is
// named by its list line beside the other entries that are not, and nothing
// is written; read, it would be packed empty and the build said done.
TEST(PackBuilder, AnEntryThatIsNoFileOnDiskIsNamedByItsLine) {
    const std::string folder = lmtest::scratchPath("unix_links\\pack\\");
    // Wine gives no attributes for a link to a device: a.bin, made beside
    // it, says that the links were made.
    if (fileMissing((folder + "a.bin").c_str()))
        GTEST_SKIP() << "no links: tests/support/unix-links.sh makes them before the test program";
    makeFolderPath((folder + "a folder").c_str());
    writeText(folder + "game.lst", "\"a.bin\",\r\n\"null.bin\",\r\n\"a folder\",\r\n");
    DeleteFileA((folder + "game.dat").c_str());
    TestBuilder builder;
    EXPECT_EQ(build(builder, folder, PACK_INDEPENDENT), 1);
    EXPECT_EQ(errorTexts(builder), (std::vector<std::string>{"lst: ディスク上のファイルではありません。[\"null.bin\",]",
                                                             "lst: ディスク上のファイルではありません。[\"a folder\",]"}));
    EXPECT_EQ(filesIn(folder), (std::vector<std::string>{"a.bin", "game.lst", "null.bin"}));
}

// An output that is one of the build's inputs, or another of its outputs,
// named alike, in other letters, by its short name or through the other
// drive: the build is refused with that output named, before anything is
// read or written; every file stays byte for byte and nothing is added.
TEST(PackBuilder, AnOutputThatIsAnInputByAnyNameIsRefused) {
    struct Operation {
        const char* what;
        const char* list;     // in the folder
        const char* named;    // the file given by its other name
        int namedIsList;      // 1: the list is given by the other name, else the .dat
        const char* dat;      // when the list is the one named
        const char* exportName;
        int options;
        const char* refused;  // in the folder; null: the other name itself
    } operations[] = {
        {"the archive onto the list", "a long list name.lst", "a long list name.lst", 0, nullptr, nullptr,
         PACK_INDEPENDENT, nullptr},
        {"the #define list onto the list", "fid_a long name.txt", "fid_a long name.txt", 1, "a long name.dat",
         nullptr, PACK_INDEPENDENT | PACK_DEF_ID_FILE, "fid_a long name.txt"},
        {"the archive onto a packed file", "game.lst", "a_long_source_name.bin", 0, nullptr, nullptr,
         PACK_INDEPENDENT, nullptr},
        {"the archive onto the id text", "game.lst", "fid_a long name_id.txt", 0, nullptr, "a long name",
         PACK_INDEPENDENT | PACK_ID_FILE, "fid_a long name_id.txt"},
    };
    for (const Operation& op : operations) {
        for (int a = 0; a < lmtest::ALIAS_COUNT; ++a) {
            const lmtest::PathAlias alias = static_cast<lmtest::PathAlias>(a);
            SCOPED_TRACE(std::string(op.what) + ", " + lmtest::aliasName(alias));
            const std::string folder = lmtest::twoDriveFolder("pack same file");
            ASSERT_FALSE(folder.empty());
            const std::string list = folder + op.list;
            writeFile(folder + "a_long_source_name.bin", noise(3000, 7));
            writeText(folder + "fid_a long name_id.txt", "\tFID_OLD,\r\n\tFID_MAX\r\n");
            writeText(list, "\"a_long_source_name.bin\",\r\n");
            const std::vector<std::string> files = filesIn(folder);
            std::vector<Bytes> before;
            for (const std::string& f : files) before.push_back(readFile(folder + f));

            const std::string other = lmtest::aliasOf(folder + op.named, alias);
            ASSERT_FALSE(other.empty()) << "the system gives no such name";
            const std::string listGiven = op.namedIsList ? other : list;
            const std::string dat = op.namedIsList ? folder + op.dat : other;
            TestBuilder builder;
            EXPECT_EQ(builder.build(dat.c_str(), listGiven.c_str(), folder.c_str(), folder.c_str(), op.exportName,
                                    op.options, "FID_"),
                      1);
            EXPECT_EQ(builder.refusedOutput(), op.refused ? folder + op.refused : other);
            EXPECT_EQ(filesIn(folder), files);
            for (size_t i = 0; i < files.size(); ++i)
                EXPECT_TRUE(readFile(folder + files[i]) == before[i]) << files[i];
        }
    }
    // The same build with outputs of their own names is made.
    const std::string folder = lmtest::twoDriveFolder("pack same file");
    writeFile(folder + "a_long_source_name.bin", noise(3000, 7));
    writeText(folder + "a long list name.lst", "\"a_long_source_name.bin\",\r\n");
    TestBuilder builder;
    EXPECT_EQ(builder.build((folder + "a long name.dat").c_str(), (folder + "a long list name.lst").c_str(),
                            folder.c_str(), folder.c_str(), nullptr, PACK_INDEPENDENT, "FID_"),
              0);
    EXPECT_EQ(builder.refusedOutput(), "");
    EXPECT_EQ(readFile(folder + "a long name.dat").size(), 2048u + 4096u + sizeof(PackTableEntry));
}

// Every output of a build made, then one of their targets that cannot be
// replaced: held open by a program that shares it with no one, or a folder of
// that name. The build fails naming it, every old file stays byte for byte
// (those put in place before it too) and no temporary file is left.
TEST(PackBuilder, AnOutputThatCannotBePutInPlaceLeavesEveryOldFile) {
    std::string folder = freshFolder("unwritable");
    writeSources(folder, {{"a.bin", noise(10, 1)}, {"b.bin", noise(20, 2)}, {"c.bin", noise(30, 3)}});
    writeText(folder + "game.lst", "\"a.bin\",\r\n\"b.bin\",\r\n");
    const int options = PACK_INDEPENDENT | PACK_TIME_TABLE | PACK_ID_FILE | PACK_OFFSET_FILE | PACK_SIZE_FILE |
                        PACK_DEF_ID_FILE | PACK_FOR_SCRIPT;
    ASSERT_EQ(build(folder, options), 0);
    // A third entry changes every output.
    writeText(folder + "game.lst", "\"a.bin\",\r\n\"b.bin\",\r\n\"c.bin\",\r\n");
    const std::vector<std::string> files = filesIn(folder);
    std::vector<Bytes> before;
    for (const std::string& f : files) before.push_back(readFile(folder + f));
    const std::vector<std::string> targets = {"game.dat",           "fid_game_id.txt", "fid_game_offset.txt",
                                              "fid_game_size.txt", "fid_game.txt",    "fid_game.sce"};
    for (const std::string& target : targets) {
        const std::string path = folder + target;
        for (int asFolder = 0; asFolder < 2; ++asFolder) {
            SCOPED_TRACE(target + (asFolder ? ": a folder of its name" : ": held open"));
            HANDLE held = INVALID_HANDLE_VALUE;
            const Bytes old = readFile(path);
            if (asFolder) {
                ASSERT_TRUE(DeleteFileA(path.c_str()));
                ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr));
                writeText(path + "\\inside.txt", "kept");
            } else {
                held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
                ASSERT_NE(held, INVALID_HANDLE_VALUE);
            }
            TestBuilder builder;
            EXPECT_EQ(build(builder, folder, options), 1);
            const std::vector<std::string> errors = errorTexts(builder);
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].find("[" + path + "]"), std::string::npos) << errors[0];
            if (asFolder) {
                EXPECT_EQ(readText(path + "\\inside.txt"), "kept");
                deleteFolder(path.c_str(), 1);
                writeFile(path, old);
            } else {
                CloseHandle(held);
            }
            EXPECT_EQ(filesIn(folder), files);
            for (size_t i = 0; i < files.size(); ++i)
                EXPECT_TRUE(readFile(folder + files[i]) == before[i]) << files[i];
        }
    }
    // Nothing in the way, read-only targets too: every output is new, and
    // the old files moved aside are gone.
    SetFileAttributesA((folder + "game.dat").c_str(), FILE_ATTRIBUTE_READONLY);
    SetFileAttributesA((folder + "fid_game.sce").c_str(), FILE_ATTRIBUTE_READONLY);
    ASSERT_EQ(build(folder, options), 0);
    EXPECT_EQ(filesIn(folder), files);
    for (const std::string& target : targets) {
        const size_t i = static_cast<size_t>(std::find(files.begin(), files.end(), target) - files.begin());
        ASSERT_LT(i, files.size()) << target;
        EXPECT_FALSE(readFile(folder + target) == before[i]) << target;
    }
}

}  // namespace
