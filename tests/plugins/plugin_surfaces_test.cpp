// Surfaces made through the test plug-ins: a picture that only the import
// filter reads, archive entries read by the codecs or by the filter, and the
// surfaces left alone or gone when no plug-in yields the picture.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/file_system.h"
#include "formats/picture_info.h"
#include "surface/surface_engine.h"
#include "tests/plugins/plugin_fixtures.h"
#include "tests/support/fixtures.h"

using namespace lmtest;

namespace {

const int ID = 1;

std::string scratchFile(const char* name, const std::vector<unsigned char>& bytes) {
    // writeBytes makes no folders, so the folder must be there before it opens the file.
    makeFolderPath(scratchPath("plugin_surfaces\\").c_str());
    std::string path = scratchPath((std::string("plugin_surfaces\\") + name).c_str());
    writeBytes(path, bytes);
    return path;
}

// One entry for each road: a BMP under a folder text and a PNG for the codecs, and between them a
// picture that needs the import filter. Tests use the index in this list as the archive index.
std::vector<ArchiveEntryBytes> entries() {
    return {
        {"sub\\", "bmp_24.bmp", readFixture("codecs/bmp_24.bmp")},
        {"", "picture.tsti", tstiBytes(PICTURE_GOOD, 3, 2)},
        {"", "base_rgb.png", readFixture("codecs/base_rgb.png")},
    };
}

// A failed ASSERT here leaves this helper alone; the calling test goes on. The mask drops the top
// byte, which tstiColour leaves 0 for the small pictures compared here.
void expectTstiPixels(SurfaceEngine& engine, int width, int height) {
    int w = 0, h = 0;
    ASSERT_EQ(engine.getSize(ID, &w, &h), 0);
    ASSERT_EQ(w, width);
    ASSERT_EQ(h, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            EXPECT_EQ(engine.getPixel(ID, x, y) & 0xFFFFFFu, tstiColour(x, y)) << x << "," << y;
}

}  // namespace

TEST(PluginSurfaces, ImportFilterPictureBecomesASurfaceNamedByThePlugin) {
    // The extractor comes first on purpose: it makes no pictures, so the load has to go on to the
    // filter at index 1.
    LoadedPlugins plugins({"tstarc.spi", "tstimp.spi"});
    SurfaceEngine engine(0, 0, 32);
    std::string path = scratchFile("picture.tsti", tstiBytes(PICTURE_GOOD, 5, 3));
    ASSERT_EQ(engine.loadSurfaceWithPlugins(ID, path.c_str(), 0, 0, 1, plugins.list()), 0);
    expectTstiPixels(engine, 5, 3);
    EXPECT_STREQ(engine.getPictureInfo(ID)->shortName, "Test picture");
    EXPECT_EQ(plugins.at(1)->getBitmap(), nullptr) << "the plug-in's BMP is freed";

    std::vector<unsigned char> bytes = tstiBytes(PICTURE_GOOD, 2, 4);
    // The same call takes bytes in memory: their address stands in for the path, and their length
    // follows where a path has 0. The id is still in use, so the 5 x 3 surface must give way to
    // one of 2 x 4.
    ASSERT_EQ(engine.loadSurfaceWithPlugins(ID, reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<int>(bytes.size()), 0, 0, plugins.list()),
              0);
    expectTstiPixels(engine, 2, 4);
    // The filter's name from the first load must not linger on the second picture.
    EXPECT_STRNE(engine.getPictureInfo(ID)->shortName, "Test picture");
}

// Without a plug-in that yields the picture: an empty list touches nothing;
// a failed decode leaves no surface under the id; short bits never read past
// what the plug-in handed over.
TEST(PluginSurfaces, NoPictureFromThePlugins) {
    SurfaceEngine engine(0, 0, 32);
    std::string good = scratchFile("good.tsti", tstiBytes(PICTURE_GOOD, 3, 3));
    KeyedList empty;
    // A 7 x 7 surface already under the id shows whether the two calls with the empty list leave
    // it alone; its size is asked for after them.
    engine.createSurface(ID, 7, 7, 1);
    EXPECT_EQ(engine.loadSurfaceWithPlugins(ID, good.c_str(), 0, 0, 1, &empty), 1);
    unsigned int count = 0;
    unsigned int position = 0, size = 0;
    int entryCount = 0;
    char name[260] = {};
    EXPECT_EQ(engine.loadArchiveEntry(ID, good.c_str(), 0, &entryCount, name, &position, &size, 1, &empty), 1);
    int w = 0, h = 0;
    EXPECT_EQ(engine.getSize(ID, &w, &h), 0);
    EXPECT_EQ(w, 7);
    (void)count;

    LoadedPlugins plugins({"tstimp.spi"});
    std::string damaged = scratchFile("null_bits.tsti", tstiBytes(PICTURE_NULL_BITS, 3, 3));
    EXPECT_EQ(engine.loadSurfaceWithPlugins(ID, damaged.c_str(), 0, 0, 1, plugins.list()), 1);
    // 40 pixels of 3 bytes make rows of 120 bytes, 4800 in all, but this mode hands over half,
    // 2400. The plug-in host accepts such an answer, so the refusal expected here comes from
    // decoding the BMP.
    std::string shortBits = scratchFile("short_bits.tsti", tstiBytes(PICTURE_SHORT_BITS, 40, 40));
    EXPECT_EQ(engine.loadSurfaceWithPlugins(ID, shortBits.c_str(), 0, 0, 1, plugins.list()), 1);
    // The 7 x 7 surface is gone as well: unlike an empty list, a failed decode costs the id its
    // old picture.
    EXPECT_EQ(engine.getSize(ID, &w, &h), 1) << "no surface stays after a failed decode";
}

// An index into entries() and what the loaded surface must report for it.
struct EntryCase {
    int index;
    int formatId;
    const char* name;
    const char* shortName;
    int width, height;
};

class ArchiveEntrySurface : public ::testing::TestWithParam<EntryCase> {};

// An entry the codecs read keeps the codec's description; one only the
// import filter reads carries the filter's file-type text.
TEST_P(ArchiveEntrySurface, EntryIsDecodedByCodecOrFilter) {
    const EntryCase& c = GetParam();
    LoadedPlugins plugins({"tstarc.spi", "tstimp.spi"});
    SurfaceEngine engine(0, 0, 32);
    std::vector<ArchiveEntryBytes> content = entries();
    std::string archive = scratchFile("three.tsta", tstaBytes(ARCHIVE_GOOD, content));
    int count = 0;
    char name[260] = {};
    unsigned int position = 0, size = 0;
    ASSERT_EQ(engine.loadArchiveEntry(ID, archive.c_str(), c.index, &count, name, &position, &size, 1,
                                      plugins.list()),
              0);
    EXPECT_EQ(count, 3);
    // The folder text and the name are joined as they stand; the backslash in "sub\bmp_24.bmp" is
    // the folder text's own.
    EXPECT_STREQ(name, c.name);
    EXPECT_EQ(size, content[c.index].bytes.size());
    // The archive's own head takes 8 bytes, so the first entry's record starts at 8 and the others
    // lie further on.
    EXPECT_GE(position, 8u);
    const PictureInfo* info = engine.getPictureInfo(ID);
    EXPECT_EQ(info->formatId, c.formatId);
    EXPECT_STREQ(info->shortName, c.shortName);
    int w = 0, h = 0;
    engine.getSize(ID, &w, &h);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    // The engine must free the extractor's copy once the entry is decoded, or the plug-in would
    // hold it until the next extraction.
    EXPECT_EQ(plugins.at(0)->getExtractedData(), nullptr) << "the extracted copy is freed";
}

// The filter's entry counts as FORMAT_BMP because the filter's answer is turned into a BMP before
// decoding; its short name alone tells it from entry 0.
INSTANTIATE_TEST_SUITE_P(Plugins, ArchiveEntrySurface,
                         ::testing::Values(EntryCase{0, FORMAT_BMP, "sub\\bmp_24.bmp", "BMP", 13, 7},
                                           EntryCase{1, FORMAT_BMP, "picture.tsti", "Test picture", 3, 2},
                                           EntryCase{2, FORMAT_PNG, "base_rgb.png", "PNG", 13, 7}));

// Damaged extractions: the entry is decoded with the bytes really extracted;
// an index past the listing, a null handle or a result other than 0 yield nothing.
TEST(PluginSurfaces, ArchiveEntryFromDamagedAnswers) {
    LoadedPlugins plugins({"tstarc.spi", "tstimp.spi"});
    SurfaceEngine engine(0, 0, 32);
    // Half a PNG does not decode, so ARCHIVE_HALF_ENTRY ends in 1. The sound archive with index 3
    // fails because its three entries are 0 to 2.
    struct Case {
        int mode;
        int index;
        int result;
    } cases[] = {{ARCHIVE_CLAIMS_MORE, 2, 0}, {ARCHIVE_HALF_ENTRY, 2, 1}, {ARCHIVE_NULL_ENTRY, 0, 1},
                 {ARCHIVE_ENTRY_RESULT_2, 0, 1}, {ARCHIVE_GOOD, 3, 1}, {ARCHIVE_NULL_LIST, 0, 1},
                 {ARCHIVE_UNTERMINATED_NAMES, 0, 0}};
    for (const Case& c : cases) {
        std::string archive = scratchFile("damaged.tsta", tstaBytes(c.mode, entries()));
        int count = -5;
        char name[260];
        // Filled with letters, so that a NUL found later was written by the call and is no
        // leftover zero.
        std::memset(name, 'z', sizeof name);
        unsigned int position = 0, size = 0;
        EXPECT_EQ(engine.loadArchiveEntry(ID, archive.c_str(), c.index, &count, name, &position, &size, 1,
                                          plugins.list()),
                  c.result)
            << "mode " << c.mode;
        if (c.mode == ARCHIVE_UNTERMINATED_NAMES) {
            // Folder and name come back as 199 letters each, 398 joined; the buffer of 260 holds
            // 259 of them and the NUL.
            EXPECT_EQ(std::strlen(name), 259u);
        }
        if (c.mode == ARCHIVE_CLAIMS_MORE) {
            // The size given back is the listing's claim, ten times the entry's real length,
            // though decoding goes by the bytes extracted.
            EXPECT_EQ(size, 10 * entries()[2].bytes.size());
        }
    }
}
