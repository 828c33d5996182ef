// The plug-in host against the test plug-ins of tests/plugins/test_plugins:
// which plug-ins are used, the BMP built from an import filter's answer, the
// archive listing read only inside the block the plug-in returned, and the
// extraction results that count as success.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/byte_order.h"
#include "core/file_system.h"
#include "core/keyed_list.h"
#include "formats/picture_plugin.h"
#include "tests/plugins/plugin_fixtures.h"
#include "tests/support/fixtures.h"
#include "tests/support/guarded_bytes.h"

using namespace lmtest;

namespace {

std::string scratchFile(const char* name, const std::vector<unsigned char>& bytes) {
    std::string path = scratchPath((std::string("plugins\\") + name).c_str());
    makeFolderPath(scratchPath("plugins\\").c_str());
    writeBytes(path, bytes);
    return path;
}

const std::vector<ArchiveEntryBytes>& threeEntries() {
    static const std::vector<ArchiveEntryBytes> entries = {
        {"sub\\", "bmp_24.bmp", readFixture("codecs/bmp_24.bmp")},
        {"", "picture.tsti", tstiBytes(PICTURE_GOOD, 3, 2)},
        {"", "base_rgb.png", readFixture("codecs/base_rgb.png")},
    };
    return entries;
}

struct LoadCase {
    const char* file;
    int result;
    int flags;
};

class PluginLoad : public ::testing::TestWithParam<LoadCase> {};

}  // namespace

// The kind and count letters of the type text decide; export filters, other
// letters and missing required exports are refused; GetPreview is optional.
TEST_P(PluginLoad, KindComesFromTheTypeTextAndRequiredExports) {
    const LoadCase& c = GetParam();
    PicturePlugin* plugin = newPicturePlugin();
    std::string path = c.file[0] == '!' ? fixturePath(c.file + 1) : testPluginPath(c.file);
    EXPECT_EQ(plugin->load(path.c_str()), c.result) << c.file;
    if (c.result == 0) {
        EXPECT_EQ(plugin->getFlags(), c.flags);
    }
    plugin->unload();
    freeBlock(plugin);
}

INSTANTIATE_TEST_SUITE_P(Plugins, PluginLoad,
                         ::testing::Values(LoadCase{"tstimp.spi", 0, PLUGIN_IMPORT | PLUGIN_NORMAL},
                                           LoadCase{"tstarc.spi", 0, PLUGIN_ARCHIVE | PLUGIN_MULTI},
                                           LoadCase{"tstexp.spi", 1, 0},   // X: export filter
                                           LoadCase{"tstodd.spi", 1, 0},   // Q: no count letter
                                           LoadCase{"tstnofi.spi", 1, 0},  // no GetFileInfo
                                           LoadCase{"missing.spi", 1, 0},
                                           LoadCase{"!quad.png", 1, 0}));

TEST(PicturePlugin, DescriptionCarriesTheInfoTextsAndPath) {
    LoadedPlugins plugins({"tstimp.spi"});
    ASSERT_EQ(plugins.list()->count(), 1);
    PluginDescription d;
    std::memset(&d, 0x55, sizeof d);
    plugins.at(0)->getDescription(&d);
    EXPECT_EQ(d.flags, PLUGIN_IMPORT | PLUGIN_NORMAL);
    EXPECT_STREQ(d.name, "Test import filter");
    EXPECT_STREQ(d.extensions, "*.tsti");
    EXPECT_STREQ(d.fileType, "Test picture");
    EXPECT_STREQ(d.path, testPluginPath("tstimp.spi").c_str());
}

// The BMP in memory: file header, then the info and bits blocks as long as
// LocalSize says; a second picture replaces the first.
TEST(PicturePlugin, PictureBecomesAWholeBmpFile) {
    LoadedPlugins plugins({"tstimp.spi"});
    PicturePlugin* filter = plugins.at(0);
    ASSERT_NE(filter, nullptr);
    std::string small = scratchFile("small.tsti", tstiBytes(PICTURE_GOOD, 3, 2));
    std::string large = scratchFile("large.tsti", tstiBytes(PICTURE_GOOD, 5, 4));
    ASSERT_EQ(filter->getPicture(small.c_str(), 0), 0);
    ASSERT_EQ(filter->getPicture(large.c_str(), 0), 0);
    const unsigned char* bmp = filter->getBitmap();
    ASSERT_NE(bmp, nullptr);
    const unsigned int bits = 16 * 4;  // 5 pixels of 3 bytes padded to 16, 4 rows
    EXPECT_EQ(filter->getBitmapSize(), 14u + 40u + bits);
    EXPECT_EQ(std::memcmp(bmp, "BM", 2), 0);
    EXPECT_EQ(readLe32(bmp + 2), 14u + 40u + bits);
    EXPECT_EQ(readLe32(bmp + 6), 0u);
    EXPECT_EQ(readLe32(bmp + 10), 14u + 40u);
    EXPECT_EQ(readLe32(bmp + 18), 5u);
    EXPECT_EQ(readLe32(bmp + 22), 4u);
    filter->freeBitmap();
    EXPECT_EQ(filter->getBitmap(), nullptr);
    EXPECT_EQ(filter->getBitmapSize(), 0u);
}

// A plug-in reads 2 KB of bytes in memory to know them (the test filter
// refuses a head it cannot read whole): shorter bytes, here right before
// memory that cannot be read, are handed over inside a head of that size.
TEST(PicturePlugin, PictureFromShortMemoryIsRead) {
    LoadedPlugins plugins({"tstimp.spi"});
    GuardedBytes bytes(tstiBytes(PICTURE_GOOD, 2, 2));
    ASSERT_NE(bytes.data(), nullptr);
    ASSERT_EQ(plugins.at(0)->getPicture(reinterpret_cast<const char*>(bytes.data()), bytes.size()), 0);
    EXPECT_EQ(readLe32(plugins.at(0)->getBitmap() + 18), 2u);
}

// Damaged answers end in 1 and leave no picture; bits shorter than the
// header asks for still make a BMP of the bytes really handed over.
TEST(PicturePlugin, DamagedPictureAnswersAreRefused) {
    LoadedPlugins plugins({"tstimp.spi", "tstarc.spi"});
    PicturePlugin* filter = plugins.at(0);
    struct Case {
        int mode;
        int result;
    } cases[] = {{PICTURE_NULL_BITS, 1}, {PICTURE_NULL_INFO, 1}, {PICTURE_REFUSED, 1},
                 {PICTURE_SHORT_INFO, 1}, {PICTURE_SHORT_BITS, 0}};
    for (const Case& c : cases) {
        std::string path = scratchFile("damaged.tsti", tstiBytes(c.mode, 4, 4));
        filter->freeBitmap();
        EXPECT_EQ(filter->getPicture(path.c_str(), 0), c.result) << "mode " << c.mode;
        if (c.result != 0) {
            EXPECT_EQ(filter->getBitmap(), nullptr) << "mode " << c.mode;
        }
    }
    EXPECT_EQ(filter->getBitmapSize(), 14u + 40u + 12u * 4u / 2);  // half of the 12 x 4 bits
    // Not a picture of the filter's; and an archive extractor makes no pictures.
    EXPECT_EQ(filter->getPicture(fixturePath("quad.png").c_str(), 0), 1);
    std::string good = scratchFile("good.tsti", tstiBytes(PICTURE_GOOD, 2, 2));
    EXPECT_EQ(plugins.at(1)->getPicture(good.c_str(), 0), 1);
}

TEST(PicturePlugin, ArchiveListsEntriesUnderTheirIndex) {
    LoadedPlugins plugins({"tstarc.spi", "tstimp.spi"});
    std::string archive = scratchFile("three.tsta", tstaBytes(ARCHIVE_GOOD, threeEntries()));
    KeyedList entries;
    ASSERT_EQ(plugins.at(0)->listArchive(archive.c_str(), &entries), 0);
    ASSERT_EQ(entries.count(), 3);
    const PluginArchiveEntry* first = static_cast<const PluginArchiveEntry*>(entries.find(0));
    EXPECT_STREQ(first->path, "sub\\");
    EXPECT_STREQ(first->name, "bmp_24.bmp");
    EXPECT_EQ(first->position, 8u);
    EXPECT_EQ(first->size, threeEntries()[0].bytes.size());
    const PluginArchiveEntry* third = static_cast<const PluginArchiveEntry*>(entries.find(2));
    EXPECT_STREQ(third->path, "");
    EXPECT_STREQ(third->name, "base_rgb.png");

    KeyedList none;
    EXPECT_EQ(plugins.at(1)->listArchive(archive.c_str(), &none), 1);
    std::string empty = scratchFile("empty.tsta", tstaBytes(ARCHIVE_GOOD, {}));
    EXPECT_EQ(plugins.at(0)->listArchive(empty.c_str(), &none), 0);
    EXPECT_EQ(none.count(), 0);
    EXPECT_EQ(plugins.at(0)->listArchive(fixturePath("quad.png").c_str(), &none), 1);
}

// Records are read only within the block the plug-in returned, and names
// are cut to their fields with a NUL.
TEST(PicturePlugin, DamagedListingsStayInsideTheBlock) {
    LoadedPlugins plugins({"tstarc.spi"});
    struct Case {
        int mode;
        int result;
        int count;
    } cases[] = {{ARCHIVE_UNCLOSED, 0, 3}, {ARCHIVE_TORN_RECORD, 0, 3}, {ARCHIVE_UNTERMINATED_NAMES, 0, 3},
                 {ARCHIVE_NULL_LIST, 1, 0}, {ARCHIVE_LIST_FAILS, 1, 0}};
    for (const Case& c : cases) {
        std::string archive = scratchFile("damaged.tsta", tstaBytes(c.mode, threeEntries()));
        KeyedList entries;
        EXPECT_EQ(plugins.at(0)->listArchive(archive.c_str(), &entries), c.result) << "mode " << c.mode;
        EXPECT_EQ(entries.count(), c.count) << "mode " << c.mode;
        if (c.mode == ARCHIVE_UNTERMINATED_NAMES) {
            const PluginArchiveEntry* e = static_cast<const PluginArchiveEntry*>(entries.find(1));
            EXPECT_EQ(std::string(e->path), std::string(199, 'D'));
            EXPECT_EQ(std::string(e->name), std::string(199, 'N'));
        }
    }
}

// Only 0 with a handle is a successful extraction to memory; the copy holds
// what the block holds.
TEST(PicturePlugin, ExtractionToMemoryNeedsResultZeroAndAHandle) {
    LoadedPlugins plugins({"tstarc.spi", "tstimp.spi"});
    PicturePlugin* extractor = plugins.at(0);
    const std::vector<unsigned char>& png = threeEntries()[2].bytes;
    struct Case {
        int mode;
        int result;
        size_t size;
    } cases[] = {{ARCHIVE_GOOD, 0, png.size()}, {ARCHIVE_HALF_ENTRY, 0, png.size() / 2},
                 {ARCHIVE_NULL_ENTRY, 1, 0}, {ARCHIVE_ENTRY_RESULT_2, 1, 0}};
    for (const Case& c : cases) {
        std::string archive = scratchFile("extract.tsta", tstaBytes(c.mode, threeEntries()));
        KeyedList entries;
        ASSERT_EQ(extractor->listArchive(archive.c_str(), &entries), 0);
        unsigned int position = static_cast<const PluginArchiveEntry*>(entries.find(2))->position;
        extractor->freeExtractedData();
        EXPECT_EQ(extractor->extractToMemory(archive.c_str(), position), c.result) << "mode " << c.mode;
        ASSERT_EQ(extractor->getExtractedSize(), c.size) << "mode " << c.mode;
        if (c.size) {
            EXPECT_EQ(std::memcmp(extractor->getExtractedData(), png.data(), c.size), 0);
        }
        EXPECT_EQ(extractor->extractToMemory(archive.c_str(), 3), 1) << "a position inside no entry";
        EXPECT_EQ(plugins.at(1)->extractToMemory(archive.c_str(), position), 1) << "an import filter";
    }
    extractor->freeExtractedData();
    EXPECT_EQ(extractor->getExtractedData(), nullptr);
}

TEST(PicturePlugin, ExtractionToAFolderWritesTheEntry) {
    LoadedPlugins plugins({"tstarc.spi"});
    std::string folder = scratchPath("plugins\\extracted\\");
    deleteFolder(folder.c_str(), 1);
    makeFolderPath(folder.c_str());
    std::string archive = scratchFile("folder.tsta", tstaBytes(ARCHIVE_GOOD, threeEntries()));
    KeyedList entries;
    ASSERT_EQ(plugins.at(0)->listArchive(archive.c_str(), &entries), 0);
    unsigned int position = static_cast<const PluginArchiveEntry*>(entries.find(2))->position;
    ASSERT_EQ(plugins.at(0)->extractToFolder(archive.c_str(), position, folder.c_str()), 0);
    std::vector<unsigned char> written;
    ASSERT_EQ(readWholeFile((folder + "base_rgb.png").c_str(), written), 0);
    EXPECT_EQ(written, threeEntries()[2].bytes);

    std::string failing = scratchFile("failing.tsta", tstaBytes(ARCHIVE_FOLDER_FAILS, threeEntries()));
    EXPECT_EQ(plugins.at(0)->extractToFolder(failing.c_str(), position, folder.c_str()), 1);
}
