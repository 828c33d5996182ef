// The two information dialogs: the file information record and its eleven
// lines (sizes, colours and texts checked against ImageMagick's reading of
// the fixtures, the file's time set by the test), and the camera
// information list of an exiftool-made JPEG.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "core/keyed_list.h"
#include "formats/exif_reader.h"
#include "resources/resource.h"
#include "shell/dialog_skin.h"
#include "tests/support/dialog_script.h"
#include "tests/viewer/viewer_window.h"
#include "viewer/file_info.h"

namespace {

using lmtest::DialogScript;
using lmtest::ViewerWindow;

// 2001-02-03 04:05:06 local time as the file's last write.
void setKnownTime(const std::string& path) {
    // The third value is the day of the week, not the day: 6 is Saturday and the 3 after it is the
    // date. The conversion ignores the weekday.
    SYSTEMTIME local = {2001, 2, 6, 3, 4, 5, 6, 0};
    FILETIME localFile, utc;
    SystemTimeToFileTime(&local, &localFile);
    // File times are stored in UTC, so the local time is converted before it is written. Without
    // this step the shown hour would depend on the machine's time zone.
    LocalFileTimeToFileTime(&localFile, &utc);
    // Writing attributes is all the access that setting a time needs, and OPEN_EXISTING keeps a
    // wrong path from creating an empty file.
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // The two null pointers leave the creation and last access times as they are.
    SetFileTime(h, nullptr, nullptr, &utc);
    CloseHandle(h);
}

// Reads a dialog item's text. The buffer starts zeroed, so an item that is missing or empty gives
// an empty string; a text longer than 511 bytes would be cut.
std::string itemText(HWND dialog, int id) {
    char text[512] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

TEST(FileInformation, TheRecordHoldsThePicturesTextsTheFileAndTheLoadTime) {
    // Sizes and colour counts as ImageMagick reads the fixtures (identify,
    // convert -alpha off / -alpha extract -format %k), byte sizes as stored.
    struct Case {
        const char* fixture;
        // Milliseconds, shown as seconds and as frames of 1/60 second with the fraction dropped:
        // 1500 gives 90, 1234 gives 74.04 and so 74, and 17 gives 1.02 and so 1.
        int loadMs;
        const char* format;
        const char* pixelFormat;
        const char* compression;
        const char* extra;
        const char* dimensions;
        int rgb;
        // Stays 0 for the pictures without an alpha channel, which sets them apart from a channel
        // holding a single value.
        int alpha;
        // The kilobytes are whole units of 1024 with the rest dropped: 334 bytes give 0, 1290 give
        // 1, and 3822 give 3 although they are nearer to 4.
        const char* size;
        const char* loadTime;
    } cases[] = {
        {"codecs/bmp_24_topdown.bmp", 1500, "BMP", "8:8:8 RGB (24 bit)", "", "V-Flip", "13 x 7 x 24", 91, 0,
         "334 バイト (0 KB)", "1.500 秒 (90 フレーム)"},
        {"codecs/bmp_8bit_rle.bmp", 0, "BMP", "Palette RGB (256 colors)", "Run-Length Encoded", "", "13 x 7 x 8", 91,
         0, "1290 バイト (1 KB)", "0.000 秒 (0 フレーム)"},
        {"codecs/png/basn6a08.png", 1234, "PNG", "8:8:8:8 ARGB (32 bit)", "ZIP", "", "32 x 32 x 32", 32, 32,
         "184 バイト (0 KB)", "1.234 秒 (74 フレーム)"},
        {"codecs/ico_three.ico", 17, "Icon (BMP)", "Palette RGB (256 colors)", "", "", "16 x 16 x 8", 256, 0, "3822 バイト (3 KB)",
         "0.017 秒 (1 フレーム)"},
    };
    ViewerWindow w("file_info");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        std::string name = std::string(c.fixture).substr(std::string(c.fixture).rfind('/') + 1);
        std::string path = w.copyFixture(c.fixture, name.c_str());
        // The time goes on after the copy is made and before the record is filled, because the
        // record takes it from the file on disk.
        setKnownTime(path);
        ASSERT_EQ(w.viewer().open(path.c_str(), -1, -1, nullptr), 0);
        // Put in after the picture is open, so that the expected text does not depend on how long
        // this machine took to load it.
        w.state().loadTime = c.loadMs;
        FileInfo info;
        w.viewer().fillFileInfo(&info);
        EXPECT_EQ(std::string(info.name), name);
        EXPECT_EQ(std::string(info.place), w.folder());
        EXPECT_STREQ(info.format, c.format);
        EXPECT_STREQ(info.pixelFormat, c.pixelFormat);
        EXPECT_STREQ(info.compression, c.compression);
        EXPECT_STREQ(info.extra, c.extra);
        EXPECT_STREQ(info.dimensions, c.dimensions);
        EXPECT_EQ(info.rgbColours, c.rgb);
        EXPECT_EQ(info.alphaColours, c.alpha);
        EXPECT_STREQ(info.size, c.size);
        EXPECT_STREQ(info.time, "2001/02/03 04:05:06");
        EXPECT_STREQ(info.loadTime, c.loadTime);
        // The icon file holds three images and the record counts them all, while its dimensions
        // and colours describe the one shown.
        EXPECT_EQ(info.imageCount, name == "ico_three.ico" ? 3 : 1);
    }
}

TEST(FileInformation, AFileGoneSinceItWasOpenedHasNoTimeAndNoSize) {
    ViewerWindow w("file_info_gone");
    std::string path = w.folder() + "gone.bmp";
    lmtest::writePatternPicture(path, 20, 10);
    ASSERT_EQ(w.viewer().open(path.c_str(), -1, -1, nullptr), 0);
    // From here on the picture exists only in memory. The size and the time are asked of the disk
    // and come back as 0 and an empty text, while the dimensions still come from the open picture.
    DeleteFileA(path.c_str());
    FileInfo info;
    w.viewer().fillFileInfo(&info);
    EXPECT_STREQ(info.size, "0 バイト (0 KB)");
    EXPECT_STREQ(info.time, "");
    EXPECT_STREQ(info.dimensions, "20 x 10 x 24");
    EXPECT_EQ(info.imageCount, 1);
}

TEST(FileInformation, TheDialogShowsTheLinesAndClosesWithEscape) {
    ViewerWindow w("file_info_dialog");
    std::string folder = w.folder() + "ten\\";
    // Files left by an earlier run would change the total in the index line, so the folder is
    // emptied before the ten pictures are written.
    deleteFolder(folder.c_str(), 1);
    CreateDirectoryA(folder.c_str(), nullptr);
    for (int i = 0; i < 10; ++i) {
        char name[16];
        wsprintfA(name, "p%02d.bmp", i);
        // Each picture is one column wider than the one before, so the width tells which file is
        // open. The last argument is true for p02.bmp alone, which is the one the dialog then
        // reports as 32 bit with alpha colours.
        lmtest::writePatternPicture(folder + name, 8 + i, 8, i == 2);
    }
    w.viewer().settings().inputInterval = 0;
    w.viewer().freeFolderList();
    ASSERT_EQ(w.viewer().open((folder + "p02.bmp").c_str(), -1, -1, nullptr), 0);
    // Stepping forward and back returns to p02.bmp but leaves a folder list behind. Opening a file
    // does not make one, as the second half of this test shows, and without it the index line
    // would lack its 3 / 10.
    w.viewer().openNextFile(0);
    w.viewer().openPreviousFile(0);
    // 8 + 2 = 10 columns prove that the two steps ended on p02.bmp again.
    ASSERT_EQ(w.state().imageWidth, 10);
    w.state().loadTime = 1500;
    std::vector<std::string> lines;
    int modal = 0;
    // The script has to exist before the command is sent, since the command does not return until
    // the modal dialog is closed. What the test wants to know is therefore collected inside the
    // callback, while the dialog's items still exist.
    DialogScript script({{IDCANCEL, "", [&](HWND dialog) {
        // Taken while the dialog is up; after the command the viewer answers no again, and both
        // states are checked below.
        modal = w.viewer().isModalOpen();
        for (int id : {IDC_FILE_INFO_NAME, IDC_FILE_INFO_PLACE, IDC_FILE_INFO_INDEX, IDC_FILE_INFO_FORMAT,
                       IDC_FILE_INFO_DETAIL, IDC_FILE_INFO_COMPRESSION, IDC_FILE_INFO_DIMENSIONS,
                       IDC_FILE_INFO_COLOURS, IDC_FILE_INFO_SIZE, IDC_FILE_INFO_LOAD_TIME})
            lines.push_back(itemText(dialog, id));
    }}});
    w.viewer().onCommand(IDM_FILE_INFO);
    ASSERT_TRUE(script.finish()) << "no dialog appeared";
    EXPECT_EQ(script.title(), "ファイル情報");
    EXPECT_EQ(modal, 1);
    EXPECT_FALSE(w.viewer().isModalOpen());
    // The texts stand in the order of the item ids read in the callback. The place is counted from
    // 1, so the third file of ten is 3 / 10, and the 10 x 8 pixels give 80 different colours with
    // one alpha value for each of the 10 columns.
    std::vector<std::string> expected = {
        "p02.bmp", folder, "3 / 10 (frame: 1 / 1)", "BMP", "8:8:8:8 ARGB (32 bit)", "", "10 x 8 x 32",
        "RGB: 80 / α: 10", std::to_string(fileSizeOf((folder + "p02.bmp").c_str())) + " バイト (0 KB)",
        "1.500 秒 (90 フレーム)"};
    EXPECT_EQ(lines, expected);

    // Without a folder list only the frame is told; the details add the extra text.
    std::string icon = w.copyFixture("codecs/bmp_24_topdown.bmp", "topdown.bmp");
    w.viewer().freeFolderList();
    ASSERT_EQ(w.viewer().open(icon.c_str(), -1, -1, nullptr), 0);
    // Both callbacks add to the same vector, so the first dialog's lines have to go before the
    // second one is shown.
    lines.clear();
    DialogScript again({{IDCANCEL, "", [&](HWND dialog) {
        lines.push_back(itemText(dialog, IDC_FILE_INFO_INDEX));
        lines.push_back(itemText(dialog, IDC_FILE_INFO_DETAIL));
    }}});
    w.viewer().onCommand(IDM_FILE_INFO);
    // The extra text follows the pixel format after a slash. In the first dialog it was empty and
    // the slash was left out with it.
    EXPECT_EQ(lines, (std::vector<std::string>{"(frame: 1 / 1)", "8:8:8 RGB (24 bit) / V-Flip"}));
}

// The index line names a place only while the folder list holds the shown
// file, as the file panel's position does: a picture opened from another
// folder leaves the first folder's list behind, and a new picture has none.
TEST(FileInformation, TheIndexLineTellsAPlaceOnlyWhereTheListHoldsTheShownFile) {
    ViewerWindow w("file_info_place");
    std::string four = w.folder() + "four\\", other = w.folder() + "other\\";
    // Both folders start empty, so that the list built later holds exactly the four pictures
    // written below.
    for (const std::string& folder : {four, other}) {
        deleteFolder(folder.c_str(), 1);
        CreateDirectoryA(folder.c_str(), nullptr);
    }
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp"}) lmtest::writePatternPicture(four + name, 12, 8);
    lmtest::writePatternPicture(other + "x.bmp", 14, 8);
    w.viewer().freeFolderList();
    // The step for the new picture captures this record by reference, so it has to live as long as
    // the steps do.
    NewImageRecord made = {20, 10, 24};
    struct Step {
        const char* what;
        // Runs when the loop reaches the step, not when the table is built. A failed ASSERT inside
        // leaves the lambda alone, so the loop goes on to check the dialog.
        std::function<void()> act;
        const char* line;
        int place;  // the place the panel shows (0 up), -1 none
    } steps[] = {
        {"c.bmp of four", [&] {
             ASSERT_EQ(w.viewer().open((four + "c.bmp").c_str(), -1, -1, nullptr), 0);
             // The list is built explicitly because opening a file does not do it. c.bmp is the
             // third of the four names, index 2.
             w.viewer().buildFolderList();
         }, "3 / 4 (frame: 1 / 1)", 2},
        {"a picture of another folder", [&] { ASSERT_EQ(w.viewer().open((other + "x.bmp").c_str(), -1, -1, nullptr), 0); },
         "(frame: 1 / 1)", -1},
        {"c.bmp again, which the list still holds", [&] {
             // No list is built here. The place comes back because the list of the first step was
             // kept while the picture of the other folder was shown.
             ASSERT_EQ(w.viewer().open((four + "c.bmp").c_str(), -1, -1, nullptr), 0);
         }, "3 / 4 (frame: 1 / 1)", 2},
        {"a new picture", [&] { ASSERT_EQ(w.viewer().newImage(&made), 0); }, "(frame: 1 / 1)", -1},
    };
    // The order of the steps matters: each starts from the picture and the folder list the one
    // before it left.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // No step may start from a picture that counts as modified.
        w.state().flags &= ~VS_MODIFIED;
        step.act();
        std::string line;
        DialogScript script({{IDCANCEL, "", [&](HWND dialog) { line = itemText(dialog, IDC_FILE_INFO_INDEX); }}});
        w.viewer().onCommand(IDM_FILE_INFO);
        ASSERT_TRUE(script.finish()) << "no dialog appeared";
        EXPECT_EQ(line, step.line);
        int index = -1, count = 0;
        // The index counts only when shownPlace returns 0; any other result becomes -1. It starts
        // at 0 where the dialog's line starts at 1, so 2 here goes with 3 / 4 there.
        EXPECT_EQ(w.viewer().shownPlace(&index, &count) == 0 ? index : -1, step.place) << "the file panel's place";
    }
}

// The list view's rows: image, then the texts of its four columns.
struct ListRow {
    int image;
    std::string columns[4];
};

// Reads the list view through its messages, row by row, into plain values. The result stays valid
// after the dialog and its list view are gone.
std::vector<ListRow> listRows(HWND list) {
    std::vector<ListRow> rows;
    int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        ListRow row;
        LVITEMA item = {};
        // The mask asks for the picture alone; the texts are fetched separately below, column by
        // column.
        item.mask = LVIF_IMAGE;
        item.iItem = i;
        SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
        row.image = item.iImage;
        for (int column = 0; column < 4; ++column) {
            char text[600] = {};
            LVITEMA sub = {};
            // The text message takes the row as its first parameter, so the structure has to name
            // just the column, the buffer and its size. Column 0 is the item itself.
            sub.iSubItem = column;
            sub.pszText = text;
            sub.cchTextMax = sizeof text;
            SendMessageA(list, LVM_GETITEMTEXTA, i, reinterpret_cast<LPARAM>(&sub));
            row.columns[column] = text;
        }
        rows.push_back(row);
    }
    return rows;
}

// Runs dialog 146 and takes its list as shown.
std::vector<ListRow> cameraInfoRows(ViewerWindow& w, HWND* list, std::vector<std::string>* headings) {
    // The rows and headings are copied out while the dialog is open. The window handle is handed
    // back as well, so that a caller can check afterwards that the list view was destroyed.
    std::vector<ListRow> rows;
    DialogScript script({{IDCANCEL, "", [&](HWND dialog) {
        *list = GetDlgItem(dialog, 100);
        rows = listRows(*list);
        HWND header = reinterpret_cast<HWND>(SendMessageA(*list, LVM_GETHEADER, 0, 0));
        // The number of columns comes from the header control, so a missing or additional column
        // shows up in the headings.
        int columns = static_cast<int>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < columns; ++i) {
            char text[64] = {};
            HDITEMA item = {};
            item.mask = HDI_TEXT | HDI_WIDTH;
            item.pszText = text;
            item.cchTextMax = sizeof text;
            SendMessageA(header, HDM_GETITEMA, i, reinterpret_cast<LPARAM>(&item));
            // Text and width in pixels are joined into one string, such as 項目/192, so one
            // comparison covers both.
            headings->push_back(std::string(text) + "/" + std::to_string(item.cxy));
        }
    }}});
    w.viewer().onCommand(IDM_FILE_CAMERA_INFO);
    // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
    // returns the rows.
    EXPECT_TRUE(script.finish()) << "no dialog appeared";
    EXPECT_EQ(script.title(), "撮影情報");
    return rows;
}

TEST(CameraInformation, ListsTheExifRowsOfAnExiftoolFixture) {
    ViewerWindow w("camera_info");
    std::string path = w.copyFixture("codecs/jpeg/exif_ii.jpg", "exif_ii.jpg");
    ASSERT_EQ(w.viewer().open(path.c_str(), -1, -1, nullptr), 0);
    KeyedList expected;
    ExifReader reader;
    // The expected rows come from the viewer's own reading of the same picture, so this comparison
    // proves that the dialog shows what was read. The Make row at the end is the one checked
    // against exiftool's result.
    ASSERT_EQ(w.viewer().readExifEntries(reader, &expected), 0);
    HWND list = nullptr;
    std::vector<std::string> headings;
    std::vector<ListRow> rows = cameraInfoRows(w, &list, &headings);
    // The first column has no heading and is 20 wide; it holds the row's picture and no text.
    EXPECT_EQ(headings, (std::vector<std::string>{"/20", "項目/192", "情報/192", "オフセット/128"}));
    // The loop below indexes the rows by the position in the expected list, so the two lengths
    // must agree before it starts.
    ASSERT_EQ(static_cast<int>(rows.size()), expected.count());
    int i = 0, headingRows = 0;
    const ListRow* make = nullptr;
    for (KeyedListNode* node = expected.head(); node; node = node->next, ++i) {
        const ExifRow* row = static_cast<const ExifRow*>(node->data);
        EXPECT_EQ(rows[i].columns[0], "");
        EXPECT_EQ(rows[i].columns[1], row->name);
        EXPECT_EQ(rows[i].columns[2], row->value);
        // Headings carry the star; the other rows no picture at all.
        EXPECT_EQ(rows[i].image, row->heading ? 1 : I_IMAGENONE) << row->name;
        headingRows += row->heading;
        // An offset of 0 means that the row has no entry in the file to point at, and its offset
        // column stays empty.
        if (row->entryOffset == 0) {
            EXPECT_EQ(rows[i].columns[3], "") << row->name;
        }
        // The pointer leads into rows, which is not changed after this, so it stays valid until
        // the checks below.
        if (row->tag == 0x010F) make = &rows[i];
    }
    // Without at least one heading the star check above would pass without having tested anything.
    EXPECT_GT(headingRows, 0);
    // exiftool -v3 shows the Make entry (tag 0x010f) at byte 0x40 of the file.
    ASSERT_NE(make, nullptr);
    EXPECT_EQ(make->columns[2], "TestMake");
    // The offset is shown as eight hexadecimal digits and again in decimal: 0x40 is 64.
    EXPECT_EQ(make->columns[3], "0x00000040 (64)");
    // The handle was taken while the dialog was open; closing the dialog must have destroyed the
    // list view with it.
    EXPECT_FALSE(IsWindow(list)) << "the list view outlived its dialog";
    EXPECT_FALSE(w.viewer().isModalOpen());
}

// Covers a format other than JPEG and a JPEG without the data. Neither keeps the dialog from
// opening: it appears with its four columns and no rows.
TEST(CameraInformation, APictureWithoutExifDataShowsAnEmptyList) {
    ViewerWindow w("camera_info_none");
    for (const char* fixture : {"codecs/bmp_24.bmp", "codecs/jpeg/rgb.jpg"}) {
        SCOPED_TRACE(fixture);
        // The copy keeps an extension that matches its contents.
        std::string path = w.copyFixture(fixture, std::string(fixture).find(".bmp") != std::string::npos ? "p.bmp" : "p.jpg");
        ASSERT_EQ(w.viewer().open(path.c_str(), -1, -1, nullptr), 0);
        HWND list = nullptr;
        std::vector<std::string> headings;
        // This call also fills the headings, so their count can be checked only after it.
        EXPECT_TRUE(cameraInfoRows(w, &list, &headings).empty());
        EXPECT_EQ(headings.size(), 4u);
    }
}

}  // namespace
