// Photos from a camera, with a folder standing in for the camera's drive:
// the photos the patterns pick arrive with lower-case extensions; a copy or
// a move overwrites nothing (the same name from two camera folders, older
// files in the destination), a copy made again brings no duplicates, a move
// empties the camera and keeps every photo whose copy failed; the progress counts whole percentages that reach 100
// only at the end; the camera's volume is told by the unit mask of its
// arrival; and in the window: the progress dialog 139, the choice of the
// camera in dialog 127 and the question before it (No goes on without a
// camera, whose drive is then not found; one that cannot be shown ends the
// transfer), the menu's options, and an arrival that waits for
// a running save job or an open modal dialog before it transfers, ejects
// and opens the first photo.
#include <gtest/gtest.h>

#include <windows.h>
#include <dbt.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/file_system.h"
#include "core/keyed_list.h"
#include "core/sjis_string.h"
#include "core/usb_devices.h"
#include "resources/resource.h"
#include "shell/dialog_skin.h"
#include "shell/messages.h"
#include "tests/support/chooser_script.h"
#include "tests/support/dialog_script.h"
#include "tests/support/fixtures.h"
#include "tests/support/path_aliases.h"
#include "tests/support/refused_dialog.h"
#include "tests/support/wide_names.h"
#include "tests/support/window_shot.h"
#include "tests/viewer/stand_in_camera.h"
#include "tests/viewer/viewer_window.h"
#include "viewer/camera_device_dialog.h"
#include "viewer/camera_transfer.h"
#include "viewer/menu_state.h"

namespace {

using lmtest::DialogScript;
using lmtest::DialogStep;
using lmtest::ViewerWindow;

using lmtest::announceVolume;
using lmtest::CAMERA_PORT;
using lmtest::OTHER_PORT;
using lmtest::StandInCamera;

std::string freshFolder(const char* name) {
    std::string folder = lmtest::scratchPath(name);
    if (folder.back() != '\\') folder += '\\';
    deleteFolder(folder.c_str(), 1);
    makeFolderPath(folder.c_str());
    return folder;
}

void writeText(const std::string& path, const std::string& text) {
    char folder[PATH_SIZE];
    folderOf(folder, path.c_str());
    makeFolderPath(folder);
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

std::string readText(const std::string& path) {
    std::vector<unsigned char> bytes;
    readWholeFile(path.c_str(), bytes);
    return std::string(bytes.begin(), bytes.end());
}

// The contents of the files in a folder, sorted.
std::vector<std::string> contents(const std::string& folder) {
    std::vector<std::string> texts;
    for (const std::string& name : lmtest::fileNamesIn(folder)) texts.push_back(readText(folder + name));
    std::sort(texts.begin(), texts.end());
    return texts;
}

int filesBelow(const std::string& folder) {
    KeyedList files;
    listFolder(folder.c_str(), nullptr, nullptr, &files, LIST_FILES | LIST_RECURSE);
    return files.count();
}

PhotoTransfer transferTo(const std::string& destination, int move, const char* patterns = "*.jpg") {
    PhotoTransfer transfer = {};
    lstrcpynA(transfer.location, CAMERA_PORT, sizeof transfer.location);
    lstrcpynA(transfer.patterns, patterns, sizeof transfer.patterns);
    lstrcpynA(transfer.destination, destination.c_str(), sizeof transfer.destination);
    transfer.move = move;
    return transfer;
}

// What a transfer showed, in order.
struct ShownLines {
    std::vector<std::pair<int, std::string>> shown;
    static void record(void* self, int what, const char* text, int value) {
        static_cast<ShownLines*>(self)->shown.emplace_back(
            what, (what == PROGRESS_RANGE || what == PROGRESS_POSITION) ? std::to_string(value) : std::string(text));
    }
    TransferProgress sink() { return TransferProgress{record, this}; }
    std::vector<std::string> of(int what) const {
        std::vector<std::string> lines;
        for (const auto& line : shown)
            if (line.first == what) lines.push_back(line.second);
        return lines;
    }
};

}  // namespace

TEST(CameraTransfer, PatternsGiveLowerCaseExtensions) {
    const struct {
        const char* patterns;
        std::vector<std::string> extensions;
    } cases[] = {
        {"*.jpg", {".jpg"}},
        {"*.JPG;*.cr2", {".jpg", ".cr2"}},
        {"*.jpg; *.mov ;", {".jpg", ".mov"}},
        {"", {}},
        {";*;", {}},
    };
    for (const auto& c : cases) {
        KeyedList list;
        photoExtensions(c.patterns, &list);
        std::vector<std::string> got;
        for (KeyedListNode* node = list.head(); node; node = node->next) got.push_back(static_cast<char*>(node->data));
        EXPECT_EQ(got, c.extensions) << c.patterns;
    }
}

TEST(CameraTransfer, PhotosArriveNamedAsOnTheCameraWithLowerCaseExtensions) {
    std::string camera = freshFolder("camera_names\\card");
    std::string destination = freshFolder("camera_names\\photos");
    writeText(camera + "DCIM\\100CANON\\IMG_0001.JPG", "first photo");
    writeText(camera + "DCIM\\100CANON\\IMG_0002.jpg", "second photo");
    writeText(camera + "DCIM\\100CANON\\MVI_0003.MOV", "a movie");
    writeText(camera + "MISC\\AUTPRINT.MRK", "print order");
    StandInCamera stand(camera);

    TransferOutcome outcome;
    PhotoTransfer copy = transferTo(destination, 0);
    EXPECT_EQ(transferCameraPhotos(copy, nullptr, &outcome), 0);
    EXPECT_EQ(lmtest::fileNamesIn(destination), (std::vector<std::string>{"IMG_0001.jpg", "IMG_0002.jpg"}));
    EXPECT_EQ(readText(destination + "IMG_0001.jpg"), "first photo");
    EXPECT_EQ(outcome.found, 2);
    EXPECT_EQ(outcome.transferred, 2);
    EXPECT_TRUE(std::string(outcome.firstFile) == destination + "IMG_0001.jpg" ||
                std::string(outcome.firstFile) == destination + "IMG_0002.jpg")
        << outcome.firstFile;
    EXPECT_EQ(filesBelow(camera), 4) << "a copy leaves the camera as it was";

    // Patterns as a person types them.
    PhotoTransfer typed = transferTo(freshFolder("camera_names\\typed"), 0, "*.JPG; *.mov");
    EXPECT_EQ(transferCameraPhotos(typed, nullptr, &outcome), 0);
    EXPECT_EQ(lmtest::fileNamesIn(typed.destination), (std::vector<std::string>{"IMG_0001.jpg", "IMG_0002.jpg", "MVI_0003.mov"}));
}

// The destination's files from earlier transfers are never replaced: a card
// whose numbering started again brings other photos under the same names,
// and a file of a photo's size is not that photo unless its bytes are. A
// copy made again finds its photos there and brings no duplicates.
TEST(CameraTransfer, SameNamesFromTwoCameraFoldersAndOlderFilesAreAllKept) {
    const std::vector<std::string> names = {"IMG_0001 (2).jpg", "IMG_0001 (3).jpg", "IMG_0001.jpg",
                                            "IMG_0002 (2).jpg", "IMG_0002.jpg"};
    const std::vector<std::string> texts = {"100CANON's 0001", "101CANON's 0001", "101CANON's 0002",
                                            "older one, 0002", "older photo"};
    for (int move : {1, 0}) {
        SCOPED_TRACE(move ? "move" : "copy");
        std::string camera = freshFolder("camera_same_names\\card");
        std::string destination = freshFolder("camera_same_names\\photos");
        writeText(camera + "DCIM\\100CANON\\IMG_0001.JPG", "100CANON's 0001");
        writeText(camera + "DCIM\\101CANON\\IMG_0001.JPG", "101CANON's 0001");
        writeText(camera + "DCIM\\101CANON\\IMG_0002.JPG", "101CANON's 0002");
        writeText(destination + "IMG_0001.jpg", "older photo");
        writeText(destination + "IMG_0002.jpg", "older one, 0002");  // the size of the card's 0002
        StandInCamera stand(camera);
        TransferOutcome outcome;
        EXPECT_EQ(transferCameraPhotos(transferTo(destination, move), nullptr, &outcome), 0);
        EXPECT_EQ(lmtest::fileNamesIn(destination), names);
        EXPECT_EQ(contents(destination), texts);
        EXPECT_EQ(readText(destination + "IMG_0001.jpg"), "older photo");
        EXPECT_EQ(readText(destination + "IMG_0002.jpg"), "older one, 0002");
        EXPECT_EQ(filesBelow(camera), move ? 0 : 3);
        EXPECT_EQ(outcome.transferred, 3);
        if (move) continue;
        // The same card copied again: every photo is found where the first copy put it.
        EXPECT_EQ(transferCameraPhotos(transferTo(destination, move), nullptr, &outcome), 0);
        EXPECT_EQ(lmtest::fileNamesIn(destination), names);
        EXPECT_EQ(contents(destination), texts);
        EXPECT_EQ(outcome.transferred, 3);
        EXPECT_TRUE(std::string(outcome.firstFile).find(destination + "IMG_000") == 0) << outcome.firstFile;
    }
}

TEST(CameraTransfer, APhotoWhoseCopyFailsStaysOnTheCamera) {
    std::string camera = freshFolder("camera_failing\\card");
    writeText(camera + "DCIM\\100CANON\\IMG_0001.JPG", "first photo");
    writeText(camera + "DCIM\\100CANON\\IMG_0002.JPG", std::string(512 * 1024, 'x'));
    StandInCamera stand(camera);

    // A destination nothing can be written to.
    TransferOutcome outcome;
    EXPECT_EQ(transferCameraPhotos(transferTo("Z:\\proc\\lm_camera_photos\\", 1), nullptr, &outcome), 0);
    EXPECT_EQ(outcome.found, 2);
    EXPECT_EQ(outcome.transferred, 0);
    EXPECT_STREQ(outcome.firstFile, "") << "no photo arrived";
    EXPECT_EQ(outcome.failed, (std::vector<std::string>{camera + "DCIM\\100CANON\\IMG_0001.JPG",
                                                        camera + "DCIM\\100CANON\\IMG_0002.JPG"}));
    EXPECT_EQ(filesBelow(camera), 2);

    // A copy that fails half-way: the destination is a disk too small for
    // the second photo (mounted around the test program where that is allowed).
    std::string disk = lmtest::scratchPath("small_disk\\");
    ULARGE_INTEGER available = {}, total = {};
    if (!GetDiskFreeSpaceExA(disk.c_str(), &available, &total, nullptr) || total.QuadPart > 1024 * 1024)
        GTEST_SKIP() << "no small disk is mounted at " << disk;
    for (int move : {1, 0}) {
        SCOPED_TRACE(move ? "move" : "copy");
        std::string destination = freshFolder("small_disk\\photos");
        writeText(destination + "IMG_0002.jpg", "older photo");
        EXPECT_EQ(transferCameraPhotos(transferTo(destination, move), nullptr, &outcome), 0);
        EXPECT_EQ(outcome.transferred, 1);
        std::string big = camera + "DCIM\\100CANON\\IMG_0002.JPG";
        EXPECT_EQ(outcome.failed, std::vector<std::string>{big});
        EXPECT_EQ(readText(big).size(), 512u * 1024) << "the photo left the camera";
        EXPECT_EQ(readText(destination + "IMG_0002.jpg"), "older photo");
        std::vector<std::string> expected = {"IMG_0001.jpg", "IMG_0002.jpg"};
        EXPECT_EQ(lmtest::fileNamesIn(destination), expected) << "half a copy was left behind";
        EXPECT_EQ(readText(destination + "IMG_0001.jpg"), "first photo");
        if (move) writeText(camera + "DCIM\\100CANON\\IMG_0001.JPG", "first photo");
    }
    deleteFolder((disk + "photos").c_str(), 1);
}

// The photos of the card, by path below its root, and what each holds.
std::vector<std::pair<std::string, std::string>> photosBelow(const std::string& root) {
    KeyedList files;
    listFolder(root.c_str(), nullptr, nullptr, &files, LIST_FILES | LIST_RECURSE);
    std::vector<std::pair<std::string, std::string>> photos;
    for (KeyedListNode* node = files.head(); node; node = node->next) {
        const FileEntry* entry = static_cast<const FileEntry*>(node->data);
        photos.emplace_back(entry->path, readText(entry->path));
    }
    return photos;
}

// A transfer into a folder of the camera itself, or into one holding a
// read-only file of a photo's name, loses nothing: every photo that was on
// the card is still there or has arrived, byte for byte. A copy never
// writes over a photo of the card (the camera's own folder reached by
// another drive too) and leaves every one where it was; a read-only file is
// kept as it is, and the photo of its name arrives under another.
TEST(CameraTransfer, EveryPhotoOfTheCardStaysOrArrivesWhole) {
    // Where the photos go: a folder below the camera's root ("" the root
    // itself), or elsewhere beside a read-only file of a photo's name.
    const char* const READ_ONLY_NAME = nullptr;
    const struct {
        const char* what;
        const char* destination;
        int byOtherDrive;
        int move;
        int transferred;
    } cases[] = {
        {"copy into a camera folder", "DCIM\\100PHOTO\\", 0, 0, 3},
        // Each of the two folders by another drive: whichever the listing
        // gives first, the other folder's photo of the same name comes
        // before the one it would be copied over in one of them.
        {"copy into a camera folder by another drive", "DCIM\\100PHOTO\\", 1, 0, 3},
        {"copy into the other camera folder by another drive", "DCIM\\101PHOTO\\", 1, 0, 3},
        {"copy into the camera's root", "", 0, 0, 4},
        {"copy beside a read-only file", READ_ONLY_NAME, 0, 0, 3},
        {"move into a camera folder", "DCIM\\100PHOTO\\", 0, 1, 3},
        {"move into a camera folder by another drive", "DCIM\\101PHOTO\\", 1, 1, 3},
        {"move into the camera's root", "", 0, 1, 4},
        {"move beside a read-only file", READ_ONLY_NAME, 0, 1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string camera = lmtest::twoDriveFolder("camera card");
        ASSERT_FALSE(camera.empty());
        writeText(camera + "DCIM\\100PHOTO\\IMG_0001.JPG", "A: 100PHOTO's 0001");
        writeText(camera + "DCIM\\101PHOTO\\IMG_0001.JPG", "B: 101PHOTO's 0001");
        writeText(camera + "DCIM\\101PHOTO\\IMG_0002.JPG", "C: 101PHOTO's 0002");
        const bool root = c.destination && !c.destination[0];
        if (root) writeText(camera + "IMG_0001.JPG", "R: the root's 0001");
        std::string elsewhere = lmtest::scratchPath("camera_read_only\\");
        deleteFolder(elsewhere.c_str(), 1);
        makeFolderPath(elsewhere.c_str());
        std::string destination = c.destination ? camera + c.destination : elsewhere;
        if (c.byOtherDrive) destination = lmtest::otherDrivePath(destination);
        ASSERT_FALSE(destination.empty());
        std::string readOnly = elsewhere + "IMG_0001.jpg";
        DWORD readOnlyAttributes = 0;
        if (!c.destination) {
            writeText(readOnly, "an older photo, read-only");
            SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
            readOnlyAttributes = GetFileAttributesA(readOnly.c_str());
        }
        const std::vector<std::pair<std::string, std::string>> before = photosBelow(camera);
        StandInCamera stand(camera);
        TransferOutcome outcome;
        EXPECT_EQ(transferCameraPhotos(transferTo(destination, c.move), nullptr, &outcome), 0);
        EXPECT_EQ(outcome.found, static_cast<int>(before.size()));
        EXPECT_EQ(outcome.transferred, c.transferred);

        std::vector<std::pair<std::string, std::string>> after = photosBelow(camera);
        for (const auto& file : photosBelow(elsewhere)) after.push_back(file);
        for (const auto& photo : before) {
            SCOPED_TRACE(photo.first);
            bool kept = std::any_of(after.begin(), after.end(), [&](const auto& file) { return file.second == photo.second; });
            EXPECT_TRUE(kept) << "the photo is gone from the card and did not arrive";
            if (!c.move) {
                EXPECT_EQ(readText(photo.first), photo.second) << "a copy changed the card";
            }
        }
        if (!c.destination) {
            EXPECT_EQ(readText(readOnly), "an older photo, read-only");
            EXPECT_EQ(GetFileAttributesA(readOnly.c_str()), readOnlyAttributes);
            SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        deleteFolder(camera.c_str(), 1);
        deleteFolder(elsewhere.c_str(), 1);
    }
}

TEST(CameraTransfer, ProgressCountsWholePercentsAndReaches100OnlyAtTheEnd) {
    const struct {
        int done, count;
        const char* line;
    } lines[] = {
        {0, 10, "  0% (0/10)"},  {1, 10, " 10% (1/10)"},     {10, 10, "100% (10/10)"},
        {57, 100, " 57% (57/100)"}, {2, 3, " 66% (2/3)"},   {999, 1000, " 99% (999/1000)"},
        {0, 0, "  0% (0/0)"},
    };
    for (const auto& l : lines) {
        char text[64];
        transferPercentLine(l.done, l.count, text, sizeof text);
        EXPECT_STREQ(text, l.line);
    }

    std::string camera = freshFolder("camera_progress\\card");
    std::string destination = freshFolder("camera_progress\\photos");
    for (int i = 1; i <= 10; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "DCIM\\100CANON\\IMG_%04d.JPG", i);
        writeText(camera + name, name);
    }
    StandInCamera stand(camera);
    ShownLines shown;
    TransferProgress sink = shown.sink();
    TransferOutcome outcome;
    ASSERT_EQ(transferCameraPhotos(transferTo(destination, 1), &sink, &outcome), 0);

    std::vector<std::string> percents;
    for (const std::string& line : shown.of(PROGRESS_PERCENT))
        if (!line.empty()) percents.push_back(line);
    EXPECT_EQ(percents, (std::vector<std::string>{"  0% (0/10)", " 10% (1/10)", " 20% (2/10)", " 30% (3/10)",
                                                  " 40% (4/10)", " 50% (5/10)", " 60% (6/10)", " 70% (7/10)",
                                                  " 80% (8/10)", " 90% (9/10)", "100% (10/10)"}));
    // 100 % comes after the last photo is in place.
    auto hundred = std::find(shown.shown.begin(), shown.shown.end(), std::make_pair(PROGRESS_PERCENT, std::string("100% (10/10)")));
    auto lastFile = std::find_if(shown.shown.rbegin(), shown.shown.rend(),
                                 [](const std::pair<int, std::string>& l) { return l.first == PROGRESS_FILE && !l.second.empty(); });
    EXPECT_LE(lastFile.base() - shown.shown.begin(), hundred - shown.shown.begin());
    EXPECT_EQ(shown.of(PROGRESS_RANGE), (std::vector<std::string>{"0", "10"}));
    EXPECT_EQ(shown.of(PROGRESS_POSITION).back(), "10");
    EXPECT_EQ(shown.of(PROGRESS_TITLE), (std::vector<std::string>{viewerMessage(38)}));
    EXPECT_EQ(shown.of(PROGRESS_STATE), (std::vector<std::string>{viewerMessage(36),
                                                                  std::string(viewerMessage(35)) + ": " + destination,
                                                                  viewerMessage(39)}));
    EXPECT_EQ(filesBelow(camera), 0);
}

TEST(CameraTransfer, NoDriveOrNoPhotoEndsAtOnce) {
    std::string camera = freshFolder("camera_nothing\\card");
    std::string destination = freshFolder("camera_nothing\\photos");
    writeText(camera + "DCIM\\100CANON\\MVI_0001.MOV", "a movie");
    StandInCamera stand(camera);
    ShownLines shown;
    TransferProgress sink = shown.sink();
    TransferOutcome outcome;

    PhotoTransfer elsewhere = transferTo(destination, 1);
    lstrcpyA(elsewhere.location, OTHER_PORT);
    EXPECT_EQ(transferCameraPhotos(elsewhere, &sink, &outcome), 1) << "that device has no drive";
    PhotoTransfer none = transferTo(destination, 1);
    none.location[0] = 0;
    EXPECT_EQ(transferCameraPhotos(none, &sink, &outcome), 1) << "no camera set";
    EXPECT_EQ(transferCameraPhotos(transferTo(destination, 1), &sink, &outcome), 0);
    EXPECT_EQ(outcome.found, 0);
    // Only the opening lines: nothing was found to transfer.
    EXPECT_EQ(shown.of(PROGRESS_STATE), (std::vector<std::string>(3, viewerMessage(36))));
    EXPECT_TRUE(lmtest::fileNamesIn(destination).empty());
    EXPECT_EQ(filesBelow(camera), 1);
}

TEST(CameraTransfer, TheCameraVolumeIsToldByTheUnitMaskOfItsArrival) {
    const struct {
        const char* what;
        WPARAM event;
        DWORD deviceType;
        DWORD size;
        DWORD mask;
        const char* cameraRoot;
        const char* location;
        int arrival;
    } cases[] = {
        {"its letter", DBT_DEVICEARRIVAL, DBT_DEVTYP_VOLUME, sizeof(DEV_BROADCAST_VOLUME), 1u << 4, "E:\\", CAMERA_PORT, 1},
        {"lower-case root", DBT_DEVICEARRIVAL, DBT_DEVTYP_VOLUME, sizeof(DEV_BROADCAST_VOLUME), 1u << 4, "e:\\", CAMERA_PORT, 1},
        {"among others", DBT_DEVICEARRIVAL, DBT_DEVTYP_VOLUME, sizeof(DEV_BROADCAST_VOLUME), 0x3u << 3, "E:\\", CAMERA_PORT, 1},
        {"last letter", DBT_DEVICEARRIVAL, DBT_DEVTYP_VOLUME, sizeof(DEV_BROADCAST_VOLUME), 1u << 25, "Z:\\", CAMERA_PORT, 1},
        {"another volume", DBT_DEVICEARRIVAL, DBT_DEVTYP_VOLUME, sizeof(DEV_BROADCAST_VOLUME), 1u << 5, "E:\\", CAMERA_PORT, 0},
        {"no letter", DBT_DEVICEARRIVAL, DBT_DEVTYP_VOLUME, sizeof(DEV_BROADCAST_VOLUME), 1u << 27, "\\\\share\\", CAMERA_PORT, 0},
        {"removal", DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_VOLUME, sizeof(DEV_BROADCAST_VOLUME), 1u << 4, "E:\\", CAMERA_PORT, 0},
        {"a port", DBT_DEVICEARRIVAL, DBT_DEVTYP_PORT, sizeof(DEV_BROADCAST_VOLUME), 1u << 4, "E:\\", CAMERA_PORT, 0},
        {"a short record", DBT_DEVICEARRIVAL, DBT_DEVTYP_VOLUME, sizeof(DEV_BROADCAST_HDR), 1u << 4, "E:\\", CAMERA_PORT, 0},
        {"camera not found", DBT_DEVICEARRIVAL, DBT_DEVTYP_VOLUME, sizeof(DEV_BROADCAST_VOLUME), 1u << 4, "E:\\", OTHER_PORT, 0},
        {"no camera set", DBT_DEVICEARRIVAL, DBT_DEVTYP_VOLUME, sizeof(DEV_BROADCAST_VOLUME), 1u << 4, "E:\\", "", 0},
    };
    for (const auto& c : cases) {
        StandInCamera stand(c.cameraRoot);
        DEV_BROADCAST_VOLUME volume = {};
        volume.dbcv_size = c.size;
        volume.dbcv_devicetype = c.deviceType;
        volume.dbcv_unitmask = c.mask;
        EXPECT_EQ(isCameraVolumeArrival(c.event, reinterpret_cast<LPARAM>(&volume), c.location), c.arrival) << c.what;
    }
    StandInCamera stand("E:\\");
    EXPECT_EQ(isCameraVolumeArrival(DBT_DEVICEARRIVAL, 0, CAMERA_PORT), 0) << "no record";
}

// A card folder holding a name the code page cannot spell: a copy or a
// move brings the photos the card names, each once, and nothing else; the
// file the converted name reaches is not brought again, nothing is written
// beside the destination, and the photo of that name stays on the card.
TEST(CameraTransfer, ANameTheCodePageCannotSpellStaysOnTheCard) {
    const std::string parent = lmtest::scratchPath("camera_names\\");
    auto photo = [](int n) {
        std::string text = "photo " + std::to_string(n);
        return std::vector<unsigned char>(text.begin(), text.end());
    };
    for (const std::wstring& name : lmtest::unspellableNames(L".jpg")) {
        for (int move : {0, 1}) {
            SCOPED_TRACE(lmtest::traceOf(name) + (move ? " move" : " copy"));
            lmtest::deleteWideTree(parent);
            ASSERT_NE(CreateDirectoryA(parent.c_str(), nullptr), 0);
            // The card: names\0, caf1, cafe, names\a\b and victim at its root.
            const std::string card = parent + "card\\";
            std::string folder = lmtest::makeNameTrap(card, name, L".jpg", photo);
            ASSERT_FALSE(folder.empty());
            const std::string destination = parent + "photos\\";
            ASSERT_NE(CreateDirectoryA(destination.c_str(), nullptr), 0);
            const lmtest::FileTree before = lmtest::fileTreeOf(card);
            StandInCamera stand(card);
            TransferOutcome outcome;
            EXPECT_EQ(transferCameraPhotos(transferTo(destination, move), nullptr, &outcome), 0);
            EXPECT_EQ(outcome.found, 5);
            EXPECT_EQ(outcome.transferred, 5);
            EXPECT_TRUE(outcome.failed.empty());
            EXPECT_EQ(lmtest::skippedLines(outcome.skipped), std::vector<std::string>{folder + ": 1"});

            lmtest::FileTree expected;
            const wchar_t* const arrived[] = {L"0.jpg", L"caf1.jpg", L"cafe.jpg", L"b.jpg", L"victim.jpg"};
            for (int n = 0; n < 5; ++n) expected[std::wstring(L"photos\\") + arrived[n]] = photo(n);
            for (const auto& file : before)
                if (!move || file.first == L"names\\" + name) expected[L"card\\" + file.first] = file.second;
            lmtest::FileTree after = lmtest::fileTreeOf(parent);
            EXPECT_EQ(after, expected) << lmtest::treeNames(after);
        }
    }
    lmtest::deleteWideTree(parent);
}

// ---- in the window ----

namespace {

// What the window does with what it was sent and posted, the frame tick
// polling the viewer's job; done when nothing more is waiting.
void settle(ViewerWindow& w) {
    MSG msg;
    do {
        w.viewer().tick(SURFACE_VIEW);
        lmtest::pumpMessages();
    } while (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
}

// Until the save job and the transfer it held back have both ended.
bool waitForTheTransfer(ViewerWindow& w) {
    return lmtest::waitUntil([&] { return !w.viewer().isBusy() && !w.viewer().cameraTransfer().isSyncWaiting(); },
                             [&] { settle(w); });
}

// The folder a chooser gives: without the trailing backslash, as the shell's gives it.
std::string asChosen(const std::string& folder) { return folder.substr(0, folder.find_last_not_of('\\') + 1); }

HANDLE jobGate = nullptr;
int gatedJob(int) {
    WaitForSingleObject(jobGate, lmtest::STATE_WAIT_LIMIT);
    return 0;
}

std::string shotPath(const char* name) {
    CreateDirectoryA(lmtest::scratchPath("screenshots").c_str(), nullptr);
    return lmtest::scratchPath((std::string("screenshots\\") + LM_BUILD_TAG + "_" + name).c_str());
}

// Copies the photo fixture to the camera under each name.
std::string cameraWithPhotos(const char* name, std::initializer_list<const char*> photos) {
    std::string camera = freshFolder(name);
    for (const char* photo : photos) {
        std::string path = camera + photo;
        char folder[PATH_SIZE];
        folderOf(folder, path.c_str());
        makeFolderPath(folder);
        CopyFileA(lmtest::fixturePath("red16x8.jpg").c_str(), path.c_str(), FALSE);
    }
    return camera;
}

// Reads a line of the dialog the transfer shows, from the job's thread.
struct DialogWatch {
    std::string percentAtEnd;
    std::string title;
    int shot = 0;
    static void seen(void* self, int what, const char* text, int) {
        DialogWatch& watch = *static_cast<DialogWatch*>(self);
        if (what != PROGRESS_PERCENT || !text[0]) return;
        HWND dialog = FindWindowA("#32770", viewerMessage(37));
        if (!dialog) return;
        char line[64] = {};
        GetDlgItemTextA(dialog, IDC_TRANSFER_PERCENT, line, sizeof line);
        watch.percentAtEnd = line;
        char title[128] = {};
        GetWindowTextA(dialog, title, sizeof title);
        watch.title = title;
        // Half-way, the dialog as a person sees it, painted first.
        if (std::strstr(text, "(2/3)") && !watch.shot) {
            RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            watch.shot = lmtest::saveWindowShot(dialog, shotPath("transfer_progress.bmp")) == 0;
        }
    }
};

}  // namespace

TEST(CameraTransferWindow, TransferFromTheMenuShowsItsProgressAndRemembersTheDestination) {
    std::string camera = cameraWithPhotos("camera_menu\\card", {"DCIM\\100CANON\\IMG_0001.JPG", "DCIM\\100CANON\\IMG_0002.JPG",
                                                                 "DCIM\\101CANON\\IMG_0003.JPG"});
    std::string earlier = freshFolder("camera_menu\\earlier");
    std::string destination = freshFolder("camera_menu\\photos");
    StandInCamera stand(camera);
    ViewerWindow w("camera_menu");
    lstrcpyA(w.viewer().settings().cameraLocation, CAMERA_PORT);
    lstrcpyA(w.viewer().settings().transferDestination, earlier.c_str());
    w.viewer().onCommand(IDM_CAMERA_TRANSFER_COPY);
    ASSERT_TRUE(copiesAllPhotos());

    DialogWatch watch;
    TransferProgress watcher = {DialogWatch::seen, &watch};
    w.viewer().cameraTransfer().watch(&watcher);
    int modal = 0;
    lmtest::ChooserScript chooser(lmtest::chosen(asChosen(destination), [&] { modal = w.viewer().isModalOpen(); }));
    w.viewer().onCommand(IDM_CAMERA_TRANSFER);
    w.viewer().cameraTransfer().watch(nullptr);
    ASSERT_TRUE(chooser.finish()) << "no folder chooser was asked";
    EXPECT_TRUE(chooser.first().folder);
    EXPECT_EQ(chooser.first().title, viewerMessage(32));
    EXPECT_EQ(chooser.first().initialFolder, earlier) << "the chooser starts at the last destination";
    EXPECT_EQ(chooser.first().owner, mainWindow);
    EXPECT_EQ(modal, 1) << "the chooser counts as a modal dialog";

    EXPECT_EQ(lmtest::fileNamesIn(destination), (std::vector<std::string>{"IMG_0001.jpg", "IMG_0002.jpg", "IMG_0003.jpg"}));
    EXPECT_TRUE(lmtest::fileNamesIn(earlier).empty());
    EXPECT_EQ(filesBelow(camera), 3);
    EXPECT_EQ(watch.percentAtEnd, "100% (3/3)");
    EXPECT_EQ(watch.title, viewerMessage(37));
    EXPECT_TRUE(watch.shot) << "no screen shot of the progress";
    EXPECT_EQ(w.viewer().isBusy(), 0);
    EXPECT_EQ(w.viewer().isModalOpen(), 0);
    std::string first = w.state().firstTransferredFile;
    EXPECT_EQ(first.substr(0, destination.size()), destination);
    // The destination is remembered in the settings file, with its backslash.
    std::vector<unsigned char> stored;
    readWholeFile((w.folder() + "savedata\\system.sav").c_str(), stored);
    ASSERT_GT(stored.size(), offsetof(Settings, transferDestination) + destination.size());
    EXPECT_STREQ(reinterpret_cast<const char*>(&stored[offsetof(Settings, transferDestination)]), destination.c_str());

    // A cancelled chooser ends the command: nothing moves, nothing is stored.
    lmtest::ChooserScript cancel(lmtest::cancelled());
    w.viewer().onCommand(IDM_CAMERA_TRANSFER);
    EXPECT_TRUE(cancel.finish());
    EXPECT_EQ(cancel.first().initialFolder, destination);
    EXPECT_EQ(lmtest::fileNamesIn(destination).size(), 3u);
    EXPECT_EQ(filesBelow(camera), 3);
    EXPECT_STREQ(w.viewer().settings().transferDestination, destination.c_str());
    EXPECT_EQ(w.viewer().isModalOpen(), 0);
}

TEST(CameraTransferWindow, AnArrivalWaitsForTheSaveJobThenTransfersEjectsAndOpensTheFirstPhoto) {
    std::string camera = cameraWithPhotos("camera_arrival\\card", {"DCIM\\100CANON\\IMG_0001.JPG"});
    std::string destination = freshFolder("camera_arrival\\photos");
    StandInCamera stand(camera);
    ViewerWindow w("camera_arrival");
    lstrcpyA(w.viewer().settings().cameraLocation, CAMERA_PORT);
    lstrcpyA(w.viewer().settings().transferDestination, destination.c_str());

    // Automatic synchronisation off: the camera is left alone.
    announceVolume(camera);
    settle(w);
    EXPECT_EQ(w.viewer().cameraTransfer().isSyncWaiting(), 0);

    w.viewer().onCommand(IDM_CAMERA_AUTO_SYNC_ON);
    ASSERT_TRUE(syncsCameraOnArrival());
    w.viewer().onCommand(IDM_CAMERA_TRANSFER_MOVE);
    jobGate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_EQ(w.viewer().startJob(gatedJob, JOB_SAVE), 0);
    lmtest::ChooserScript chooser(lmtest::chosen(asChosen(destination)));
    announceVolume(camera);
    settle(w);
    EXPECT_EQ(chooser.answered(), 0u) << "the transfer began while the save job ran";
    EXPECT_EQ(filesBelow(camera), 1);
    EXPECT_EQ(w.viewer().cameraTransfer().isSyncWaiting(), 1);

    SetEvent(jobGate);
    EXPECT_TRUE(waitForTheTransfer(w));
    CloseHandle(jobGate);
    EXPECT_TRUE(chooser.finish()) << "the transfer never came";
    EXPECT_EQ(lmtest::fileNamesIn(destination), (std::vector<std::string>{"IMG_0001.jpg"}));
    EXPECT_EQ(filesBelow(camera), 0);
    EXPECT_EQ(StandInCamera::ejected(), (std::vector<std::string>{CAMERA_PORT}));
    EXPECT_EQ(std::string(w.state().path), destination + "IMG_0001.jpg") << "the first photo is open";
}

TEST(CameraTransferWindow, AnArrivalWaitsForAnOpenDialogToClose) {
    std::string camera = cameraWithPhotos("camera_modal\\card", {"DCIM\\100CANON\\IMG_0001.JPG"});
    std::string destination = freshFolder("camera_modal\\photos");
    StandInCamera stand(camera);
    ViewerWindow w("camera_modal");
    lstrcpyA(w.viewer().settings().cameraLocation, CAMERA_PORT);
    lstrcpyA(w.viewer().settings().transferDestination, destination.c_str());
    w.viewer().onCommand(IDM_CAMERA_AUTO_SYNC_ON);
    w.viewer().onCommand(IDM_CAMERA_TRANSFER_COPY);

    lmtest::ChooserScript chooser(lmtest::chosen(asChosen(destination)));
    w.viewer().setModalOpen(1);
    announceVolume(camera);
    settle(w);
    EXPECT_EQ(chooser.answered(), 0u) << "the transfer began over an open dialog";
    EXPECT_EQ(w.viewer().cameraTransfer().isSyncWaiting(), 1);
    w.viewer().setModalOpen(0);
    // Until the transfer that the closed dialog let begin has ended too.
    EXPECT_TRUE(waitForTheTransfer(w));
    EXPECT_TRUE(chooser.finish());
    EXPECT_EQ(lmtest::fileNamesIn(destination), (std::vector<std::string>{"IMG_0001.jpg"}));
    EXPECT_EQ(filesBelow(camera), 1);
    EXPECT_EQ(StandInCamera::ejected(), (std::vector<std::string>{CAMERA_PORT}));
}

// Photos that could not arrive are named when the progress closes; a
// transfer that brought every photo says nothing more.
TEST(CameraTransferWindow, PhotosThatDidNotArriveAreNamed) {
    std::string camera = cameraWithPhotos("camera_failed\\card", {"DCIM\\100CANON\\IMG_0001.JPG", "DCIM\\100CANON\\IMG_0002.JPG"});
    StandInCamera stand(camera);
    ViewerWindow w("camera_failed");
    lstrcpyA(w.viewer().settings().cameraLocation, CAMERA_PORT);
    w.viewer().onCommand(IDM_CAMERA_TRANSFER_COPY);

    // A destination nothing can be written to.
    std::string said;
    lmtest::ChooserScript chooser(lmtest::chosen("Z:\\proc\\lm_camera_photos"));
    // By caption: under load the script may find the progress dialog first.
    DialogScript told({{IDOK, "", [&](HWND box) { said = lmtest::messageBoxText(box); }, messageCaption()}});
    w.viewer().onCommand(IDM_CAMERA_TRANSFER);
    ASSERT_TRUE(chooser.finish()) << "no folder chooser was asked";
    EXPECT_TRUE(told.finish()) << "the failed photos were not told";
    EXPECT_EQ(said, photosNotTransferredText({camera + "DCIM\\100CANON\\IMG_0001.JPG",
                                              camera + "DCIM\\100CANON\\IMG_0002.JPG"}));
    EXPECT_NE(said.find(camera + "DCIM\\100CANON\\IMG_0002.JPG"), std::string::npos) << said;
    EXPECT_EQ(filesBelow(camera), 2);

    std::string destination = freshFolder("camera_failed\\photos");
    lmtest::ChooserScript again(lmtest::chosen(asChosen(destination)));
    DialogScript none({{IDOK, "", nullptr, messageCaption()}});
    w.viewer().onCommand(IDM_CAMERA_TRANSFER);
    ASSERT_TRUE(again.finish());
    EXPECT_EQ(none.answered(), 0u) << "a message over a transfer that brought every photo";
    EXPECT_EQ(lmtest::fileNamesIn(destination), (std::vector<std::string>{"IMG_0001.jpg", "IMG_0002.jpg"}));
    EXPECT_EQ(w.viewer().isModalOpen(), 0);
}

// A photo whose name the code page cannot spell is told with its folder
// when the progress closes, also after the photos that did not arrive; it
// stays on the card.
TEST(CameraTransferWindow, APhotoWhoseNameCannotBeUsedIsCounted) {
    const std::wstring stray = L"..\u00A5stray.jpg";
    ViewerWindow w("camera_unusable");
    lstrcpyA(w.viewer().settings().cameraLocation, CAMERA_PORT);
    w.viewer().onCommand(IDM_CAMERA_TRANSFER_MOVE);
    for (bool arrives : {true, false}) {
        SCOPED_TRACE(arrives ? "the other photo arrives" : "the other photo does not arrive");
        lmtest::deleteWideTree(lmtest::scratchPath("camera_unusable\\"));
        std::string camera = cameraWithPhotos("camera_unusable\\card", {"DCIM\\IMG_0001.JPG"});
        ASSERT_TRUE(lmtest::writeWideFile(camera + "DCIM\\", stray, {'s'}));
        std::string destination = freshFolder("camera_unusable\\photos");
        StandInCamera stand(camera);
        std::string said;
        // Else a destination nothing can be written to.
        lmtest::ChooserScript chooser(lmtest::chosen(arrives ? asChosen(destination) : "Z:\\proc\\lm_camera_photos"));
        DialogScript told({{IDOK, "", [&](HWND box) { said = lmtest::messageBoxText(box); }, messageCaption()}});
        w.viewer().onCommand(IDM_CAMERA_TRANSFER);
        ASSERT_TRUE(chooser.finish()) << "no folder chooser was asked";
        EXPECT_TRUE(told.finish()) << "the photo left on the card was not told";
        const std::string unusable = unusableNamesText((camera + "DCIM\\").c_str(), 1);
        lmtest::FileTree card = {{L"DCIM\\" + stray, {'s'}}};
        if (arrives) {
            EXPECT_EQ(said, unusable);
            EXPECT_EQ(lmtest::fileNamesIn(destination), std::vector<std::string>{"IMG_0001.jpg"});
        } else {
            EXPECT_EQ(said, photosNotTransferredText({camera + "DCIM\\IMG_0001.JPG"}) + "\n\n" + unusable);
            EXPECT_TRUE(lmtest::fileNamesIn(destination).empty());
            card[L"DCIM\\IMG_0001.JPG"] = lmtest::fileBytes(lmtest::fixturePath("red16x8.jpg"));
        }
        EXPECT_EQ(lmtest::fileTreeOf(camera), card);
        EXPECT_EQ(lmtest::fileTreeOf(lmtest::scratchPath("camera_unusable\\")).size(), 2u) << "a file beside the photos";
        EXPECT_EQ(w.viewer().isModalOpen(), 0);
    }
    lmtest::deleteWideTree(lmtest::scratchPath("camera_unusable\\"));
}

TEST(CameraTransferWindow, TheCameraIsChosenAmongTheConnectedDevices) {
    if (lmtest::onEmulatedProcessor()) GTEST_SKIP() << "dialogs are answered by a timer that is unreliable when emulated";
    StandInCamera stand("E:\\");
    ViewerWindow w("camera_device");
    Settings& settings = w.viewer().settings();
    int items = 0;
    auto chooseSecond = [&](HWND dialog) {
        items = static_cast<int>(SendDlgItemMessageA(dialog, IDC_CAMERA_DEVICE_LIST, LB_GETCOUNT, 0, 0));
        SendDlgItemMessageA(dialog, IDC_CAMERA_DEVICE_LIST, LB_SETCURSEL, 1, 0);
        RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        lmtest::saveWindowShot(dialog, shotPath("camera_device.bmp"));
    };
    {
        DialogScript ok(std::vector<DialogStep>{{IDOK, "", chooseSecond}});
        EXPECT_EQ(runCameraDeviceDialog(mainWindow, settings), 0);
        EXPECT_TRUE(ok.finish());
    }
    EXPECT_EQ(items, 2);
    EXPECT_STREQ(settings.cameraLocation, OTHER_PORT);

    // Cancel, and OK without a choice, store nothing.
    auto chooseNone = [](HWND dialog) { SendDlgItemMessageA(dialog, IDC_CAMERA_DEVICE_LIST, LB_SETCURSEL, static_cast<WPARAM>(-1), 0); };
    const struct {
        int command;
        int result;
    } ends[] = {{IDCANCEL, 1}, {IDOK, 0}};
    for (const auto& end : ends) {
        DialogScript script(std::vector<DialogStep>{{end.command, "", chooseNone}});
        EXPECT_EQ(runCameraDeviceDialog(mainWindow, settings), end.result);
        EXPECT_TRUE(script.finish());
        EXPECT_STREQ(settings.cameraLocation, OTHER_PORT);
    }
}

TEST(CameraTransferWindow, ThePreferencesChooseTheCameraThroughTheSameDialog) {
    StandInCamera stand("E:\\");
    ViewerWindow w("camera_preferences");
    std::string shown;
    DialogScript script(std::vector<DialogStep>{
        {IDC_PREF_BROWSE_CAMERA, "", nullptr},
        {IDOK, "", [](HWND devices) { SendDlgItemMessageA(devices, IDC_CAMERA_DEVICE_LIST, LB_SETCURSEL, 0, 0); }},
        {SKIN_OK, "", [&shown](HWND preferences) {
             char text[PATH_SIZE] = {};
             GetDlgItemTextA(preferences, IDC_PREF_CAMERA, text, sizeof text);
             shown = text;
         }},
    });
    w.viewer().onCommand(IDM_PREFERENCES);
    EXPECT_TRUE(script.finish());
    ASSERT_EQ(script.titles().size(), 3u);
    EXPECT_EQ(script.titles()[1], "接続されているハードウェア");
    EXPECT_EQ(shown, CAMERA_PORT);
    EXPECT_STREQ(w.viewer().settings().cameraLocation, CAMERA_PORT);
}

TEST(CameraTransferWindow, WithoutACameraEjectAsksAndNoDoesNothing) {
    if (lmtest::onEmulatedProcessor()) GTEST_SKIP() << "message boxes are answered by a timer that is unreliable when emulated";
    StandInCamera stand("E:\\");
    ViewerWindow w("camera_eject");
    {
        DialogScript no(IDNO);
        w.viewer().onCommand(IDM_CAMERA_EJECT);
        EXPECT_TRUE(no.finish());
        EXPECT_EQ(no.title(), messageCaption());
    }
    EXPECT_TRUE(StandInCamera::ejected().empty());
    // Yes chooses the camera; cancelling that ends the command.
    {
        DialogScript yesThenCancel(std::vector<DialogStep>{{IDYES, "", nullptr}, {IDCANCEL, "", nullptr}});
        w.viewer().onCommand(IDM_CAMERA_EJECT);
        EXPECT_TRUE(yesThenCancel.finish());
    }
    EXPECT_TRUE(StandInCamera::ejected().empty());
    lstrcpyA(w.viewer().settings().cameraLocation, CAMERA_PORT);
    w.viewer().onCommand(IDM_CAMERA_EJECT);
    EXPECT_EQ(StandInCamera::ejected(), (std::vector<std::string>{CAMERA_PORT}));
}

// Without a camera, No goes on without one: the destination is still asked
// and the transfer's job runs, finds no camera drive and ends at once.
// Nothing is transferred or said, no camera is chosen and the destination is
// not remembered.
TEST(CameraTransferWindow, WithoutACameraNoGoesOnAndTheTransferEndsAtOnce) {
    if (lmtest::onEmulatedProcessor()) GTEST_SKIP() << "message boxes are answered by a timer that is unreliable when emulated";
    std::string camera = cameraWithPhotos("camera_no\\card", {"DCIM\\100CANON\\IMG_0001.JPG"});
    std::string destination = freshFolder("camera_no\\photos");
    StandInCamera stand(camera);
    ViewerWindow w("camera_no");
    ShownLines shown;
    TransferProgress sink = shown.sink();
    w.viewer().cameraTransfer().watch(&sink);
    lmtest::ChooserScript chooser(lmtest::chosen(asChosen(destination)));
    std::string question;
    DialogScript no({{IDNO, "", [&](HWND box) { question = lmtest::messageBoxText(box); }}});
    w.viewer().onCommand(IDM_CAMERA_TRANSFER);
    w.viewer().cameraTransfer().watch(nullptr);
    EXPECT_TRUE(no.finish()) << "no question was asked";
    EXPECT_EQ(question, viewerMessage(34));
    ASSERT_TRUE(chooser.finish()) << "no destination was asked";
    EXPECT_EQ(chooser.first().title, viewerMessage(32));
    EXPECT_EQ(shown.of(PROGRESS_STATE), std::vector<std::string>{viewerMessage(36)})
        << "the job did not run, or went on past the camera's drive";
    EXPECT_STREQ(w.viewer().settings().cameraLocation, "");
    EXPECT_TRUE(lmtest::fileNamesIn(destination).empty());
    EXPECT_EQ(filesBelow(camera), 1);
    EXPECT_STREQ(w.viewer().settings().transferDestination, "");
    EXPECT_STREQ(w.state().firstTransferredFile, "");
    EXPECT_EQ(w.viewer().isModalOpen(), 0);
}

// Without a camera, a question whose box cannot be shown is no answer: the
// transfer ends there, asking for no destination and choosing no camera.
TEST(CameraTransferWindow, WithoutACameraAQuestionThatCannotBeShownEndsTheTransfer) {
    std::string camera = cameraWithPhotos("camera_unshown\\card", {"DCIM\\100CANON\\IMG_0001.JPG"});
    StandInCamera stand(camera);
    ViewerWindow w("camera_unshown");
    lmtest::ChooserScript none(std::vector<lmtest::ChooserAnswer>{});
    {
        lmtest::NextDialogRefused refusing;
        w.viewer().onCommand(IDM_CAMERA_TRANSFER);
        EXPECT_EQ(lmtest::NextDialogRefused::refused(), 1) << "no question was kept from coming up";
    }
    EXPECT_TRUE(none.asked().empty()) << "the transfer went on to ask for a destination";
    EXPECT_STREQ(w.viewer().settings().cameraLocation, "");
    EXPECT_EQ(filesBelow(camera), 1);
    EXPECT_EQ(w.viewer().isModalOpen(), 0);
}

TEST(CameraTransferWindow, TheCameraOptionsAreMarkedAndKept) {
    {
        ViewerWindow w("camera_options");
        EXPECT_TRUE(isCommandEnabled(IDM_CAMERA_TRANSFER));
        EXPECT_TRUE(isCommandEnabled(IDM_CAMERA_EJECT));
        EXPECT_FALSE(syncsCameraOnArrival());
        EXPECT_TRUE(copiesAllPhotos());
        w.viewer().onCommand(IDM_CAMERA_AUTO_SYNC_ON);
        w.viewer().onCommand(IDM_CAMERA_TRANSFER_MOVE);
        EXPECT_TRUE(syncsCameraOnArrival());
        EXPECT_FALSE(copiesAllPhotos());
        EXPECT_EQ(w.viewer().settings().autoSync, 1);
        EXPECT_EQ(w.viewer().settings().transferMethod, 1);
    }
    ViewerWindow again("camera_options", millisecondTime, lmtest::KEPT_SETTINGS);
    EXPECT_TRUE(syncsCameraOnArrival());
    EXPECT_FALSE(copiesAllPhotos());
    EXPECT_TRUE(menuBar->isChecked(IDM_CAMERA_AUTO_SYNC_ON) && !menuBar->isChecked(IDM_CAMERA_AUTO_SYNC_OFF));
    EXPECT_TRUE(menuBar->isChecked(IDM_CAMERA_TRANSFER_MOVE) && !menuBar->isChecked(IDM_CAMERA_TRANSFER_COPY));
}
