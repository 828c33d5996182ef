// Join, split and lossless rotation run from records on a picture open in a
// viewer window: joins of a file and of a folder that grow the picture on one
// side (a folder by another name without the shown picture), a join stopped
// by a damaged file that keeps what it joined, tiles written beside the
// picture under its bare name and one that cannot be written named, and JPEG
// files turned as jpegtran -perfect turns them, refused byte for byte
// untouched where a strip would stay unturned, after the save it asked for
// has finished; a photo shown turned by its Exif orientation is turned as it
// was shown.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "core/keyed_list.h"
#include "formats/exif_reader.h"
#include "resources/resource.h"
#include "shell/dialog_skin.h"
#include "shell/messages.h"
#include "tests/support/chooser_script.h"
#include "tests/support/dialog_script.h"
#include "tests/support/path_aliases.h"
#include "tests/support/wide_names.h"
#include "tests/viewer/viewer_window.h"
#include "viewer/geometry_records.h"
#include "viewer/menu_state.h"

namespace {

using lmtest::copyFixtureTo;
using lmtest::DialogScript;
using lmtest::exifOrientationOf;
using lmtest::fileBytes;
using lmtest::joinRecord;
using lmtest::patternPixel;
using lmtest::ViewerWindow;

// An empty folder below the window's own, with a trailing backslash.
std::string freshFolder(ViewerWindow& w, const char* name) {
    std::string folder = w.folder() + name;
    deleteFolder(folder.c_str(), 1);
    folder += "\\";
    makeFolderPath(folder.c_str());
    return folder;
}

// A picture whose every pixel is one colour.
std::string writeFlatPicture(const std::string& path, int width, int height, std::uint32_t color) {
    SurfaceEngine engine(0, 0, 32);
    engine.createSurface(1, width, height, 0);
    engine.fillSurface(1, (color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF, 255);
    engine.saveSurface(1, path.c_str(), 24, nullptr);
    return path;
}

void writeText(const std::string& path, const char* text) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fputs(text, f);
        std::fclose(f);
    }
}

std::uint32_t rgb(SurfaceEngine& engine, int id, int x, int y) { return engine.getPixel(id, x, y) & 0xFFFFFF; }

void expectSize(SurfaceEngine& engine, int id, int width, int height) {
    int w = 0, h = 0;
    ASSERT_EQ(engine.getSize(id, &w, &h), 0) << id;
    EXPECT_EQ(w, width) << id;
    EXPECT_EQ(h, height) << id;
}


// 100 x 50 with an alpha channel, joined on the right with a 60 x 80
// picture without one: 160 x 80, the old picture at (0, 0), the new one at
// (100, 0), the uncovered corner transparent black, the new part white in
// the alpha channel.
TEST(Join, AFileOnTheRightGrowsThePictureAndItsAlphaChannel) {
    ViewerWindow w("join_file");
    std::string folder = freshFolder(w, "file");
    std::string shown = lmtest::writePatternPicture(folder + "shown.bmp", 100, 50, 1);
    std::string other = writeFlatPicture(folder + "other.bmp", 60, 80, 0x3366CC);
    ASSERT_EQ(w.viewer().open(shown.c_str(), -1, -1, nullptr), 0);
    w.viewer().setZoom(51200, 51200);
    JoinParams record = joinRecord(JOIN_FILE, other, JOIN_RIGHT);
    ASSERT_EQ(w.viewer().join(&record), 0);
    SurfaceEngine& e = w.engine();
    expectSize(e, SURFACE_IMAGE, 160, 80);
    expectSize(e, SURFACE_ALPHA, 160, 80);
    EXPECT_EQ(rgb(e, SURFACE_IMAGE, 99, 49), patternPixel(99, 49));
    EXPECT_EQ(rgb(e, SURFACE_IMAGE, 100, 0), 0x3366CCu);
    EXPECT_EQ(rgb(e, SURFACE_IMAGE, 159, 79), 0x3366CCu);
    EXPECT_EQ(e.getPixel(SURFACE_IMAGE, 10, 60), 0u) << "the uncovered corner";
    EXPECT_EQ(rgb(e, SURFACE_ALPHA, 99, 10), 0x636363u) << "the old alpha channel, gray 99";
    EXPECT_EQ(rgb(e, SURFACE_ALPHA, 120, 70), 0xFFFFFFu) << "a picture without alpha is opaque";
    EXPECT_EQ(rgb(e, SURFACE_ALPHA, 10, 60), 0u);
    EXPECT_EQ(e.getPixel(SURFACE_IMAGE, 50, 10) >> 24, 0u) << "the picture's alpha bytes are cleared again";
    // The view and the document follow.
    EXPECT_EQ(w.state().imageWidth, 160);
    EXPECT_EQ(w.state().shownHeight, 80);
    EXPECT_EQ(w.state().zoomX, ZOOM_100_PERCENT);
    EXPECT_TRUE(w.state().flags & VS_MODIFIED);
    EXPECT_EQ(w.viewer().undoCaptionCount(), 1);
    EXPECT_EQ(e.getPictureInfo(SURFACE_IMAGE)->formatId, FORMAT_BMP) << "the first picture's description stays";
    w.viewer().undo();
    expectSize(e, SURFACE_IMAGE, 100, 50);
}

// A folder joined at the bottom: its pictures in name order, each below the
// result so far, the shown picture not again, other files passed over.
TEST(Join, AFolderJoinsItsPicturesInNameOrder) {
    ViewerWindow w("join_folder");
    std::string folder = freshFolder(w, "folder");
    writeFlatPicture(folder + "b.bmp", 30, 10, 0x0000FF);
    std::string shown = writeFlatPicture(folder + "c.bmp", 30, 20, 0x00FF00);
    writeFlatPicture(folder + "a.bmp", 20, 5, 0xFF0000);
    writeText(folder + "notes.txt", "no picture");
    ASSERT_EQ(w.viewer().open(shown.c_str(), -1, -1, nullptr), 0);
    JoinParams record = joinRecord(JOIN_FOLDER, folder, JOIN_BOTTOM);
    ASSERT_EQ(w.viewer().join(&record), 0);
    SurfaceEngine& e = w.engine();
    expectSize(e, SURFACE_IMAGE, 30, 35);
    EXPECT_EQ(rgb(e, SURFACE_IMAGE, 0, 0), 0x00FF00u);
    EXPECT_EQ(rgb(e, SURFACE_IMAGE, 0, 20), 0xFF0000u) << "a.bmp first";
    EXPECT_EQ(e.getPixel(SURFACE_IMAGE, 25, 20), 0u) << "beside the narrower a.bmp";
    EXPECT_EQ(rgb(e, SURFACE_IMAGE, 29, 25), 0x0000FFu) << "then b.bmp";
    EXPECT_EQ(w.viewer().undoCaptionCount(), 1) << "one step for the whole folder";
    // With the top side the last picture ends up topmost.
    w.state().flags &= ~VS_MODIFIED;
    ASSERT_EQ(w.viewer().open(shown.c_str(), -1, -1, nullptr), 0);
    record.sides = JOIN_TOP;
    ASSERT_EQ(w.viewer().join(&record), 0);
    EXPECT_EQ(rgb(e, SURFACE_IMAGE, 0, 0), 0x0000FFu);
    EXPECT_EQ(rgb(e, SURFACE_IMAGE, 0, 10), 0xFF0000u);
    EXPECT_EQ(rgb(e, SURFACE_IMAGE, 0, 15), 0x00FF00u);
}

// A folder holding a name the code page cannot spell joins the pictures it
// names, each once: never the file the converted name reaches (the
// subfolder's, the one beside the folder, a sibling again); the name left
// out is told with its folder, and no file is written.
TEST(Join, AFolderLeavesOutANameTheCodePageCannotSpellAndSaysSo) {
    ViewerWindow w("join_names");
    std::string shown = writeFlatPicture(w.folder() + "shown.bmp", 20, 4, 0x00FF00);
    auto picture = [](int n) { return lmtest::patternPictureBytes(10 + n, 8); };
    for (const std::wstring& name : lmtest::unspellableNames(L".bmp")) {
        SCOPED_TRACE(lmtest::traceOf(name));
        std::string folder = lmtest::makeNameTrap(w.folder() + "trap", name, L".bmp", picture);
        ASSERT_FALSE(folder.empty());
        const lmtest::FileTree before = lmtest::fileTreeOf(w.folder() + "trap\\");
        w.state().flags &= ~VS_MODIFIED;
        ASSERT_EQ(w.viewer().open(shown.c_str(), -1, -1, nullptr), 0);
        JoinParams record = joinRecord(JOIN_FOLDER, folder, JOIN_BOTTOM);
        lmtest::AnsweredMessage told;
        EXPECT_EQ(w.viewer().join(&record), 0);
        SurfaceEngine& e = w.engine();
        expectSize(e, SURFACE_IMAGE, 20, 4 + 3 * 8);
        // 0, caf1 and cafe below the shown picture, told by their widths.
        for (int n = 0; n < 3; ++n) {
            EXPECT_EQ(rgb(e, SURFACE_IMAGE, 9 + n, 4 + 8 * n), patternPixel(9 + n, 0) & 0xFFFFFF) << n;
            EXPECT_EQ(e.getPixel(SURFACE_IMAGE, 10 + n, 4 + 8 * n), 0u) << n << ": another file's picture";
        }
        EXPECT_EQ(told.said(), unusableNamesText(folder.c_str(), 1));
        EXPECT_EQ(lmtest::fileTreeOf(w.folder() + "trap\\"), before);
    }
}

// A damaged file stops the join: what was joined before it stays, the
// window is fitted to it and it is marked modified; a join that could not
// join anything changes nothing and leaves no undo step.
TEST(Join, AStoppedJoinKeepsWhatItJoinedAsAWholePicture) {
    ViewerWindow w("join_stop");
    std::string folder = freshFolder(w, "stop");
    std::string shown = writeFlatPicture(folder + "a.bmp", 40, 10, 0x00FF00);
    writeFlatPicture(folder + "b.bmp", 40, 30, 0x0000FF);
    writeText(folder + "c.png", "not a picture at all");
    writeFlatPicture(folder + "d.bmp", 40, 20, 0xFF0000);
    ASSERT_EQ(w.viewer().open(shown.c_str(), -1, -1, nullptr), 0);
    w.viewer().setZoom(12800, 12800);
    JoinParams record = joinRecord(JOIN_FOLDER, folder, JOIN_BOTTOM);
    EXPECT_EQ(w.viewer().join(&record), 1);
    SurfaceEngine& e = w.engine();
    expectSize(e, SURFACE_IMAGE, 40, 40);
    EXPECT_EQ(rgb(e, SURFACE_IMAGE, 0, 39), 0x0000FFu);
    EXPECT_EQ(w.state().imageHeight, 40);
    EXPECT_EQ(w.state().shownHeight, 40);
    EXPECT_EQ(w.state().zoomX, ZOOM_100_PERCENT);
    EXPECT_TRUE(w.state().flags & VS_MODIFIED);
    EXPECT_EQ(w.title(), "* " + shown + " (100.00% / 40x40) - " + LM_BUILD_TAG);
    EXPECT_EQ(w.viewer().undoCaptionCount(), 1);
    EXPECT_EQ(e.findSurface(SURFACE_SECOND), nullptr);
    EXPECT_EQ(e.findSurface(SURFACE_WORK), nullptr);

    // Nothing joined: the first picture is the damaged one, or missing, or no side is chosen.
    for (JoinParams bad : {joinRecord(JOIN_FILE, folder + "c.png", JOIN_BOTTOM),
                           joinRecord(JOIN_FILE, folder + "missing.bmp", JOIN_BOTTOM),
                           joinRecord(JOIN_FILE, folder + "b.bmp", 0)}) {
        SCOPED_TRACE(bad.path);
        w.state().flags &= ~VS_MODIFIED;
        ASSERT_EQ(w.viewer().open(shown.c_str(), -1, -1, nullptr), 0);
        EXPECT_EQ(w.viewer().join(&bad), 1);
        expectSize(e, SURFACE_IMAGE, 40, 10);
        EXPECT_EQ(w.viewer().undoCaptionCount(), 0);
        EXPECT_FALSE(isCommandEnabled(IDM_EDIT_UNDO));
        EXPECT_FALSE(w.state().flags & VS_MODIFIED);
    }
}

// The folder named by another path (its short name, the other drive) is
// still the shown picture's folder: the shown picture is not joined with
// itself.
TEST(Join, AFolderByAnotherNameLeavesTheShownPictureOut) {
    ViewerWindow w("join_folder_alias");
    std::string folder = lmtest::twoDriveFolder("join folder by another name");
    ASSERT_FALSE(folder.empty());
    std::string shown = lmtest::writePatternPicture(folder + "shown picture.bmp", 80, 32);
    writeFlatPicture(folder + "other picture.bmp", 40, 32, 0x0000FF);
    for (lmtest::PathAlias alias : {lmtest::ALIAS_OTHER_LETTERS, lmtest::ALIAS_SHORT_NAME, lmtest::ALIAS_OTHER_DRIVE}) {
        SCOPED_TRACE(lmtest::aliasName(alias));
        std::string place = lmtest::aliasOf(folder, alias);
        ASSERT_FALSE(place.empty()) << "the system gives no such name";
        w.state().flags &= ~VS_MODIFIED;
        ASSERT_EQ(w.viewer().open(shown.c_str(), -1, -1, nullptr), 0);
        JoinParams record = joinRecord(JOIN_FOLDER, place, JOIN_RIGHT);
        ASSERT_EQ(w.viewer().join(&record), 0);
        expectSize(w.engine(), SURFACE_IMAGE, 120, 32);
        EXPECT_EQ(rgb(w.engine(), SURFACE_IMAGE, 100, 10), 0x0000FFu) << "the other picture";
    }
    w.state().flags &= ~VS_MODIFIED;
    w.viewer().closeImage(1);
    deleteFolder(folder.c_str(), 1);
}

// The tiles' sizes and names, read back from the files written.
struct Tile {
    const char* name;
    int width, height;
};

void expectTiles(const std::string& folder, const std::vector<Tile>& tiles, int count) {
    KeyedList files;
    listFolder(folder.c_str(), ".bmp", nullptr, &files, LIST_FILES);
    EXPECT_EQ(files.count(), count);
    for (const Tile& t : tiles) {
        SurfaceEngine engine(0, 0, 32);
        std::string path = folder + t.name;
        ASSERT_EQ(engine.loadSurface(1, path.c_str(), nullptr, 0, 0, 0, nullptr), 0) << t.name;
        expectSize(engine, 1, t.width, t.height);
    }
}

TEST(Split, TilesGoBesideThePictureUnderItsBareName) {
    ViewerWindow w("split");
    // A folder with a dot, a picture name without one.
    std::string folder = freshFolder(w, "tiles.v2");
    std::string shown = folder + "lake";
    lmtest::writePatternPicture(shown, 250, 100, 1);
    ASSERT_EQ(w.viewer().open(shown.c_str(), -1, -1, nullptr), 0);
    SplitParams record = {100, 100, 24, 0, 0};
    ASSERT_EQ(w.viewer().split(&record), 0);
    expectTiles(folder, {{"lake_00.bmp", 100, 100}, {"lake_01.bmp", 100, 100}, {"lake_02.bmp", 50, 100}}, 3);
    // The counted column takes the rest.
    folder = freshFolder(w, "tiles.v2");
    lmtest::writePatternPicture(shown, 250, 100, 1);
    record.columns = 2;
    ASSERT_EQ(w.viewer().split(&record), 0);
    expectTiles(folder, {{"lake_00.bmp", 100, 100}, {"lake_01.bmp", 150, 100}}, 2);
    // The picture itself is not changed.
    EXPECT_EQ(w.viewer().undoCaptionCount(), 0);
    EXPECT_FALSE(w.state().flags & VS_MODIFIED);
    EXPECT_EQ(w.state().imageWidth, 250);

    // 32-bit tiles carry the alpha channel, numbered past 99 where there are more.
    folder = freshFolder(w, "many");
    shown = lmtest::writePatternPicture(folder + "small.pic.bmp", 11, 10, 1);
    w.state().flags &= ~VS_MODIFIED;
    ASSERT_EQ(w.viewer().open(shown.c_str(), -1, -1, nullptr), 0);
    SplitParams ones = {1, 1, 32, 0, 0};
    ASSERT_EQ(w.viewer().split(&ones), 0);
    expectTiles(folder, {{"small.pic_00.bmp", 1, 1}, {"small.pic_100.bmp", 1, 1}, {"small.pic_109.bmp", 1, 1}},
                111);
    SurfaceEngine engine(0, 0, 32);
    ASSERT_EQ(engine.loadSurface(1, (folder + "small.pic_107.bmp").c_str(), nullptr, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(engine.getPixel(1, 0, 0), patternPixel(8, 9) | 8u << 24) << "tile 107 is (8, 9), alpha 8";

    // A tile size of 0 from a damaged batch record writes nothing.
    folder = freshFolder(w, "many");
    shown = lmtest::writePatternPicture(folder + "small.pic.bmp", 11, 10, 1);
    w.state().flags &= ~VS_MODIFIED;
    ASSERT_EQ(w.viewer().open(shown.c_str(), -1, -1, nullptr), 0);
    SplitParams zero = {0, 5, 24, 0, 0};
    EXPECT_EQ(w.viewer().split(&zero), 1);
    expectTiles(folder, {}, 1);
}

// A tile that cannot be written (a folder holds its name) fails the split
// with a message naming it; the other tiles are written.
TEST(Split, ATileThatCannotBeWrittenIsNamed) {
    ViewerWindow w("split_blocked");
    std::string folder = freshFolder(w, "blocked");
    std::string shown = lmtest::writePatternPicture(folder + "s.bmp", 250, 100);
    CreateDirectoryA((folder + "s_00.bmp").c_str(), nullptr);
    ASSERT_EQ(w.viewer().open(shown.c_str(), -1, -1, nullptr), 0);
    std::string text, caption;
    DialogScript script({{IDOK, "", [&](HWND box) {
        text = lmtest::messageBoxText(box);
        char title[64] = {};
        GetWindowTextA(box, title, sizeof title);
        caption = title;
    }}});
    SplitParams record = {100, 100, 24, 0, 0};
    EXPECT_EQ(w.viewer().split(&record), 1);
    ASSERT_TRUE(script.finish()) << "no message";
    EXPECT_EQ(text, tileNotWrittenText((folder + "s_00.bmp").c_str(), 0));
    EXPECT_EQ(caption, LM_BUILD_TAG);
    expectTiles(folder, {{"s_01.bmp", 100, 100}, {"s_02.bmp", 50, 100}}, 3);
    EXPECT_FALSE(isNotFolder((folder + "s_00.bmp").c_str()));
    EXPECT_FALSE(w.state().flags & VS_MODIFIED);
}

// ---- lossless rotation ----

// The seven choices of the dialog on cjpeg's pictures with whole blocks of
// 8 and 16: the file becomes what jpegtran -perfect makes of it, and the
// picture is opened again from it.
TEST(LosslessRotation, TurnsTheFileAsJpegtranPerfectDoes) {
    ViewerWindow w("lossless");
    const int codes[7] = {7, 6, 5, 1, 2, 3, 4};
    for (const char* picture : {"s444_48x32", "s420_48x32"}) {
        for (int index = 0; index < 7; ++index) {
            SCOPED_TRACE(std::string(picture) + " " + std::to_string(index));
            std::string path = copyFixtureTo(("viewer/geometry/" + std::string(picture) + ".jpg").c_str(),
                                           w.folder() + "photo.jpg");
            w.state().flags &= ~VS_MODIFIED;
            ASSERT_EQ(w.viewer().open(path.c_str(), -1, -1, nullptr), 0);
            ASSERT_TRUE(isCommandEnabled(IDM_EDIT_LOSSLESS_ROTATE));
            TransformParams record = {index};
            ASSERT_EQ(w.viewer().losslessRotate(&record), 0);
            std::string expected = "viewer/geometry/" + std::string(picture) + ".t" + std::to_string(codes[index]) + ".jpg";
            EXPECT_EQ(fileBytes(path), lmtest::readFixture(expected.c_str()));
            bool quarter = codes[index] == 5 || codes[index] == 7 || codes[index] == 3 || codes[index] == 4;
            EXPECT_EQ(w.state().imageWidth, quarter ? 32 : 48) << "opened again from the file";
            EXPECT_TRUE(w.state().flags & VS_OPEN);
            EXPECT_FALSE(w.state().flags & VS_MODIFIED);
            EXPECT_EQ(w.viewer().undoCaptionCount(), 0);
        }
    }
    // No file is left beside the picture.
    KeyedList files;
    listFolder(w.folder().c_str(), nullptr, nullptr, &files, LIST_FILES);
    for (KeyedListNode* node = files.head(); node; node = node->next) {
        const FileEntry* entry = static_cast<const FileEntry*>(node->data);
        std::string name = entry->path + w.folder().size();
        EXPECT_TRUE(name == "photo.jpg" || name.compare(0, 8, "savedata") == 0) << name;
    }
}

// Where a strip of blocks at an edge the transformation moves would stay
// unturned the file is not touched: a width that is no whole number of
// blocks for the transformations that move the right edge, a height that is
// not for those that move the bottom edge, a width that is no multiple of 8
// even where no edge moves, and a picture that is no JPEG.
TEST(LosslessRotation, RefusesWhatWouldLeaveAStripAndLeavesTheFileAlone) {
    struct Case {
        const char* fixture;
        int index;
        const char* turned;  // what the file becomes; null: refused
    } cases[] = {
        {"viewer/geometry/s420_40x24.jpg", 0, nullptr},  // 40 is two and a half blocks of 16
        {"viewer/geometry/s420_40x24.jpg", 4, nullptr},  // and 24 one and a half
        {"viewer/geometry/s420_40x24.jpg", 5, "viewer/geometry/s420_40x24.t3.jpg"},  // a transposition moves neither
        {"viewer/geometry/s420_48x40.jpg", 1, nullptr},  // 180 degrees moves the bottom edge
        {"viewer/geometry/s420_48x40.jpg", 2, nullptr},  // so does a right turn
        {"viewer/geometry/s420_48x40.jpg", 4, nullptr},  // and a top-bottom flip
        {"viewer/geometry/s420_48x40.jpg", 6, nullptr},  // and the transverse
        {"viewer/geometry/s420_48x40.jpg", 0, "viewer/geometry/s420_48x40.t7.jpg"},  // a left turn does not
        {"viewer/geometry/s444_44x32.jpg", 3, nullptr},
        {"viewer/geometry/s444_44x32.jpg", 5, nullptr},  // 44 is no multiple of 8
        {"quad.png", 0, nullptr},
    };
    ViewerWindow w("lossless_refused");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " " + std::to_string(c.index));
        std::string path = copyFixtureTo(c.fixture, w.folder() + "photo" + (c.fixture[0] == 'q' ? ".png" : ".jpg"));
        std::vector<unsigned char> before = fileBytes(path);
        w.state().flags &= ~VS_MODIFIED;
        ASSERT_EQ(w.viewer().open(path.c_str(), -1, -1, nullptr), 0);
        TransformParams record = {c.index};
        EXPECT_EQ(w.viewer().losslessRotate(&record), c.turned ? 0 : 1);
        if (c.turned) {
            EXPECT_EQ(fileBytes(path), lmtest::readFixture(c.turned));
            continue;
        }
        EXPECT_EQ(fileBytes(path), before);
        EXPECT_TRUE(w.state().flags & VS_OPEN);
    }
    // A transform index from a damaged batch record.
    std::string path = copyFixtureTo("viewer/geometry/s444_48x32.jpg", w.folder() + "photo.jpg");
    w.state().flags &= ~VS_MODIFIED;
    ASSERT_EQ(w.viewer().open(path.c_str(), -1, -1, nullptr), 0);
    TransformParams bad = {7};
    EXPECT_EQ(w.viewer().losslessRotate(&bad), 1);
    EXPECT_EQ(fileBytes(path), lmtest::readFixture("viewer/geometry/s444_48x32.jpg"));
}

// From the menu the refusal says why; the item itself is grey where the
// width is not even a multiple of 8.
TEST(LosslessRotation, TheMenuCommandExplainsARefusal) {
    if (lmtest::onEmulatedProcessor()) GTEST_SKIP() << "message boxes are answered by a timer that is unreliable when emulated";
    ViewerWindow w("lossless_menu");
    std::string path = copyFixtureTo("viewer/geometry/s444_44x32.jpg", w.folder() + "narrow.jpg");
    ASSERT_EQ(w.viewer().open(path.c_str(), -1, -1, nullptr), 0);
    EXPECT_FALSE(isCommandEnabled(IDM_EDIT_LOSSLESS_ROTATE));

    path = copyFixtureTo("viewer/geometry/s420_40x24.jpg", w.folder() + "photo.jpg");
    std::vector<unsigned char> before = fileBytes(path);
    ASSERT_EQ(w.viewer().open(path.c_str(), -1, -1, nullptr), 0);
    ASSERT_TRUE(isCommandEnabled(IDM_EDIT_LOSSLESS_ROTATE)) << "40 is a multiple of 8";
    DialogScript script({{SKIN_OK, "", nullptr}, {IDOK, "", nullptr}});
    w.viewer().onCommand(IDM_EDIT_LOSSLESS_ROTATE);
    ASSERT_EQ(script.answered(), 2u);
    EXPECT_EQ(script.titles()[0], "ロスレス回転");
    EXPECT_EQ(script.titles()[1], LM_BUILD_TAG) << "the refusal's message box";
    EXPECT_EQ(fileBytes(path), before);
}

// Another program holds the photo open: it may be read, not replaced. From
// the menu the turn is made and cannot take the file's place; the message
// names the file, which stays byte for byte, and nothing is left beside it.
TEST(LosslessRotation, TheMenuCommandNamesAFileItCouldNotReplace) {
    if (lmtest::onEmulatedProcessor()) GTEST_SKIP() << "message boxes are answered by a timer that is unreliable when emulated";
    ViewerWindow w("lossless_held");
    const std::string folder = freshFolder(w, "held");
    const std::string path = copyFixtureTo("viewer/geometry/s444_48x32.jpg", folder + "photo.jpg");
    const std::vector<unsigned char> before = fileBytes(path);
    ASSERT_EQ(w.viewer().open(path.c_str(), -1, -1, nullptr), 0);
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::string text;
    DialogScript script({{SKIN_OK, "", nullptr}, {IDOK, "", [&](HWND box) { text = lmtest::messageBoxText(box); }}});
    w.viewer().onCommand(IDM_EDIT_LOSSLESS_ROTATE);
    CloseHandle(held);
    ASSERT_EQ(script.answered(), 2u) << "no message";
    EXPECT_EQ(script.titles()[1], LM_BUILD_TAG);
    EXPECT_EQ(text, turnNotWrittenText(path.c_str()));
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(lmtest::fileNamesIn(folder), std::vector<std::string>{"photo.jpg"});
    EXPECT_TRUE(w.state().flags & VS_OPEN);
}

// A photo whose camera said "turned right" (6), opened turned upright and so
// modified: the save question's No turns the file as it was shown, which
// for a left turn is as it is stored, and the file then says orientation 1,
// so that it opens as turned and is not turned again.
TEST(LosslessRotation, TheTurnedFileSaysOrientationOne) {
    if (lmtest::onEmulatedProcessor()) GTEST_SKIP() << "message boxes are answered by a timer that is unreliable when emulated";
    ViewerWindow w("lossless_exif");
    w.viewer().setAutoRotate(1);
    std::string path = copyFixtureTo("viewer/geometry/orient_6.jpg", w.folder() + "camera.jpg");
    ASSERT_EQ(w.viewer().open(path.c_str(), -1, -1, nullptr), 0);
    ASSERT_TRUE(w.state().flags & VS_MODIFIED);
    ASSERT_EQ(w.state().imageWidth, 32);
    DialogScript script({{IDNO, "", nullptr}});
    TransformParams left = {0};
    EXPECT_EQ(w.viewer().losslessRotate(&left), 0);
    EXPECT_EQ(script.answered(), 1u);
    // What jpegtran copies of exiftool's orientation-1 file: the same picture.
    EXPECT_EQ(fileBytes(path), lmtest::readFixture("viewer/geometry/orient_6.t7.jpg"));
    EXPECT_EQ(exifOrientationOf(path), 1);
    EXPECT_EQ(w.state().imageWidth, 48);
    EXPECT_EQ(w.state().imageHeight, 32);
    EXPECT_EQ(w.state().angle, 0);
    EXPECT_FALSE(w.state().flags & VS_MODIFIED);
    EXPECT_EQ(w.viewer().undoCaptionCount(), 0);
}

// Yes to the save question: the edits are written before the file is
// turned, so the turned file holds them; a cancelled save turns nothing.
TEST(LosslessRotation, TheSaveAskedForFirstHasFinishedBeforeTheTurn) {
    if (lmtest::onEmulatedProcessor()) GTEST_SKIP() << "message boxes are answered by a timer that is unreliable when emulated";
    ViewerWindow w("lossless_save");
    std::string path = copyFixtureTo("viewer/geometry/s444_48x32.jpg", w.folder() + "photo.jpg");
    ASSERT_EQ(w.viewer().open(path.c_str(), -1, -1, nullptr), 0);
    // The yellow block near the top-left corner goes to the top-right.
    ASSERT_EQ(w.viewer().flipCanvas(0), 0);
    std::vector<unsigned char> before = fileBytes(path);
    {
        DialogScript script({{IDYES, "", nullptr}});
        lmtest::ChooserScript chooser(lmtest::cancelled());
        TransformParams left = {0};
        EXPECT_EQ(w.viewer().losslessRotate(&left), 2);
        EXPECT_EQ(script.answered(), 1u);
        EXPECT_TRUE(chooser.finish());
        EXPECT_EQ(fileBytes(path), before);
        EXPECT_TRUE(w.state().flags & VS_MODIFIED);
    }
    // Yes, the same name (the chooser's question to replace it answered),
    // JPEG in the format dialog.
    DialogScript script({{IDYES, "", nullptr}, {SKIN_OK, "", nullptr}});
    lmtest::ChooserScript chooser(lmtest::chosen(path));
    TransformParams left = {0};
    EXPECT_EQ(w.viewer().losslessRotate(&left), 0);
    EXPECT_EQ(script.answered(), 2u) << "questions answered";
    EXPECT_TRUE(chooser.finish());
    // Turned left, the flipped block is near the top-left corner: the turn had the saved edit.
    EXPECT_EQ(w.state().imageWidth, 32);
    std::uint32_t block = rgb(w.engine(), SURFACE_IMAGE, 5, 7);
    EXPECT_GT(block >> 16 & 0xFF, 200u) << std::hex << block;
    EXPECT_GT(block >> 8 & 0xFF, 200u) << std::hex << block;
    EXPECT_LT(block & 0xFF, 90u) << std::hex << block;
    EXPECT_FALSE(w.state().flags & VS_MODIFIED);

    // A photo turned upright by its orientation 6 and saved so (without its
    // Exif data, which follow cjpeg's JFIF segment): the turn starts from
    // the saved picture, shown as saved.
    w.viewer().setAutoRotate(1);
    copyFixtureTo("viewer/geometry/orient_6.jpg", path);
    ASSERT_EQ(w.viewer().open(path.c_str(), -1, -1, nullptr), 0);
    ASSERT_EQ(w.state().imageWidth, 32);
    DialogScript upright({{IDYES, "", nullptr}, {SKIN_OK, "", nullptr}});
    lmtest::ChooserScript sameName(lmtest::chosen(path));
    EXPECT_EQ(w.viewer().losslessRotate(&left), 0);
    EXPECT_EQ(upright.answered(), 2u) << "questions answered";
    EXPECT_TRUE(sameName.finish());
    EXPECT_EQ(w.state().imageWidth, 48);
    EXPECT_EQ(w.state().imageHeight, 32);
}

// A decoded picture: its size and its pixels without the alpha bytes.
struct Decoded {
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;
    bool operator==(const Decoded& o) const { return width == o.width && height == o.height && rgb == o.rgb; }
};

Decoded decodedSurface(SurfaceEngine& engine, int id) {
    Decoded d;
    if (engine.getSize(id, &d.width, &d.height) != 0) return d;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) d.rgb.push_back(rgb(engine, id, x, y));
    return d;
}

Decoded decodedFile(const std::string& path) {
    SurfaceEngine engine(0, 0, 32);
    if (engine.loadSurface(1, path.c_str(), nullptr, 0, 0, 0, nullptr) != 0) return Decoded();
    return decodedSurface(engine, 1);
}

Decoded decodedFixture(const std::string& name) { return decodedFile(lmtest::fixturePath(name.c_str())); }

// The dialog's seven choices as transform codes, by index.
const int CHOICE_CODES[7] = {7, 6, 5, 1, 2, 3, 4};

// orient_turns.txt, made with jpegtran: for an orientation and a chosen
// code, the one transformation of the stored picture that does both.
int bothTurns(int orientation, int code) {
    std::vector<unsigned char> text = lmtest::readFixture("viewer/geometry/orient_turns.txt");
    std::istringstream rows(std::string(text.begin(), text.end()));
    int n = 0, c = 0, both = 0;
    while (rows >> n >> c >> both)
        if (n == orientation && c == code) return both;
    ADD_FAILURE() << "no row for orientation " << orientation << " code " << code;
    return -1;
}

// The turned file decodes to jpegtran's turn of the stored picture, says
// orientation 1 and is what the reload shows, unmodified.
void expectTurnedAs(ViewerWindow& w, const std::string& path, int both) {
    Decoded expected = decodedFixture("viewer/geometry/orient_none.t" + std::to_string(both) + ".jpg");
    ASSERT_FALSE(expected.rgb.empty());
    EXPECT_TRUE(decodedFile(path) == expected) << "the file";
    EXPECT_EQ(exifOrientationOf(path), 1);
    EXPECT_TRUE(decodedSurface(w.engine(), SURFACE_IMAGE) == expected) << "shown after the reload";
    EXPECT_EQ(w.state().imageWidth, expected.width);
    EXPECT_FALSE(w.state().flags & VS_MODIFIED);
    EXPECT_EQ(w.viewer().undoCaptionCount(), 0);
}

// With automatic rotation on, a photo of every Exif orientation is shown as
// the camera meant it; each of the seven choices turns what was shown: the
// file gets the orientation's turn and the choice as one transformation.
TEST(LosslessRotation, TurnsThePictureAsAutomaticRotationShowedIt) {
    ViewerWindow w("lossless_shown");
    w.viewer().setAutoRotate(1);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        for (int index = 0; index < 7; ++index) {
            SCOPED_TRACE("orientation " + std::to_string(orientation) + " choice " + std::to_string(index));
            std::string path = copyFixtureTo(("viewer/geometry/orient_" + std::to_string(orientation) + ".jpg").c_str(),
                                           w.folder() + "photo.jpg");
            w.state().flags &= ~VS_MODIFIED;
            ASSERT_EQ(w.viewer().open(path.c_str(), -1, -1, nullptr), 0);
            // The save question's No, which turns the file as stored (its own test answers it).
            w.state().flags &= ~VS_MODIFIED;
            TransformParams record = {index};
            ASSERT_EQ(w.viewer().losslessRotate(&record), 0);
            expectTurnedAs(w, path, bothTurns(orientation, CHOICE_CODES[index]));
        }
    }
}

// What the picture was shown as when it was opened counts, not the setting
// at the time of the turn nor the orientation: shown as stored (rotation
// off), or turned and the setting changed since, or its turn undone. The
// file then looks the same with automatic rotation on and off.
TEST(LosslessRotation, TurnsThePictureAsItWasOpened) {
    struct Case {
        int orientation;
        int onWhenOpened, onWhenTurned, undone;
        int index;
        int shownAs;  // the orientation the opened picture was shown turned by (1: as stored)
    } cases[] = {
        {6, 0, 0, 0, 0, 1},
        {5, 0, 0, 0, 3, 1},
        {8, 0, 1, 0, 2, 1},  // turned on after the opening
        {6, 1, 0, 0, 0, 6},  // turned off after the opening
        {3, 1, 0, 0, 4, 3},
        {6, 1, 1, 1, 3, 1},  // the turn undone: shown as stored
        {7, 1, 1, 1, 1, 2},  // the second of two steps undone: flipped left-right only
    };
    ViewerWindow w("lossless_opened");
    for (const Case& c : cases) {
        SCOPED_TRACE("orientation " + std::to_string(c.orientation) + " choice " + std::to_string(c.index));
        std::string path = copyFixtureTo(("viewer/geometry/orient_" + std::to_string(c.orientation) + ".jpg").c_str(),
                                       w.folder() + "photo.jpg");
        w.viewer().setAutoRotate(c.onWhenOpened);
        w.state().flags &= ~VS_MODIFIED;
        ASSERT_EQ(w.viewer().open(path.c_str(), -1, -1, nullptr), 0);
        if (c.undone) w.viewer().undo();
        w.viewer().setAutoRotate(c.onWhenTurned);
        w.state().flags &= ~VS_MODIFIED;
        TransformParams record = {c.index};
        ASSERT_EQ(w.viewer().losslessRotate(&record), 0);
        int both = bothTurns(c.shownAs, CHOICE_CODES[c.index]);
        expectTurnedAs(w, path, both);
        // Opened again with the other setting: the same picture.
        w.viewer().setAutoRotate(!c.onWhenTurned);
        ASSERT_EQ(w.viewer().open(path.c_str(), -1, -1, nullptr), 0);
        expectTurnedAs(w, path, both);
    }
}

// A 4:2:0 photo of 48 x 40 with orientation 6, shown 40 x 48: its 40 rows
// are no whole number of blocks of 16, and the turn as shown together with
// the camera's decides whether they move. Where jpegtran -perfect turns the
// stored picture by both as one, so does the command; elsewhere the file is
// left alone.
TEST(LosslessRotation, JudgesTheStripByBothTurnsTogether) {
    ViewerWindow w("lossless_shown_strip");
    w.viewer().setAutoRotate(1);
    struct Case {
        int index;
        int whole;
    } cases[] = {{0, 1}, {1, 1}, {2, 0}, {3, 1}, {4, 0}, {5, 0}, {6, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        std::string path = copyFixtureTo("viewer/geometry/s420_48x40_o6.jpg", w.folder() + "photo.jpg");
        std::vector<unsigned char> before = fileBytes(path);
        w.state().flags &= ~VS_MODIFIED;
        ASSERT_EQ(w.viewer().open(path.c_str(), -1, -1, nullptr), 0);
        ASSERT_EQ(w.state().imageWidth, 40);
        w.state().flags &= ~VS_MODIFIED;
        TransformParams record = {c.index};
        EXPECT_EQ(w.viewer().losslessRotate(&record), c.whole ? 0 : 1);
        if (!c.whole) {
            EXPECT_EQ(fileBytes(path), before);
            continue;
        }
        Decoded expected = decodedFixture("viewer/geometry/s420_48x40_o6.t" +
                                          std::to_string(CHOICE_CODES[c.index]) + ".jpg");
        ASSERT_FALSE(expected.rgb.empty());
        EXPECT_TRUE(decodedFile(path) == expected);
        EXPECT_TRUE(decodedSurface(w.engine(), SURFACE_IMAGE) == expected);
        EXPECT_EQ(exifOrientationOf(path), 1);
    }
}

}  // namespace
