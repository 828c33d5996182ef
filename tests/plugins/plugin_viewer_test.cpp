// The plug-ins in the viewer: loading the plug-in folder, pictures and
// archive entries on the open road (a walk in an archive that is gone
// leaves the next open a fresh one), the hyper list's cells, the camera
// panel of an entry, the falling-object sprite, the archive browser (dialog
// 138) with its entries opened in further copies of the program (the
// argument recorder under the program's name), and the plug-in dialog (152).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "core/keyed_list.h"
#include "core/menu_bar.h"
#include "formats/exif_reader.h"
#include "formats/picture_plugin.h"
#include "resources/dev_tool_dialogs.h"
#include "resources/resource.h"
#include "shell/messages.h"
#include "shell/process_objects.h"
#include "surface/surface_engine.h"
#include "tests/plugins/plugin_fixtures.h"
#include "tests/support/chooser_script.h"
#include "tests/support/dialog_script.h"
#include "tests/support/path_aliases.h"
#include "tests/support/recorder_record.h"
#include "tests/support/refused_dialog.h"
#include "tests/support/window_shot.h"
#include "tests/viewer/dialog_controls.h"
#include "tests/viewer/viewer_window.h"
#include "tools/falling_object_controller.h"
#include "viewer/effect_records.h"
#include "viewer/geometry_records.h"
#include "viewer/hyper_list.h"
#include "viewer/on_screen_display.h"
#include "viewer/plugin_dialogs.h"
#include "viewer/surface_ids.h"
#include "viewer/viewer.h"

using namespace lmtest;

namespace {

// The window's plug-in folder (the default one below its program folder)
// with the two test plug-ins, one refused plug-in and one copy that the
// setting file skips.
void installPlugins(const ViewerWindow& w) {
    std::string folder = w.folder() + "plug-in\\";
    deleteFolder(folder.c_str(), 1);
    makeFolderPath(folder.c_str());
    for (const char* file : {"tstimp.spi", "tstarc.spi", "tstexp.spi"})
        CopyFileA(testPluginPath(file).c_str(), (folder + file).c_str(), FALSE);
    CopyFileA(testPluginPath("tstimp.spi").c_str(), (folder + "skipped.dll").c_str(), FALSE);
    std::string setting = "// not loaded\r\nskipped.dll\r\n";
    writeBytes(folder + "plug-in_setting.txt", std::vector<unsigned char>(setting.begin(), setting.end()));
}

void clearPluginFolder(ViewerWindow& w) {
    w.viewer().settings().pluginFolder[0] = 0;
    w.viewer().settingsStore()->save();
}

std::string writeArchive(const ViewerWindow& w, const char* name, int mode) {
    std::vector<ArchiveEntryBytes> entries = {
        {"sub", "bmp_24.bmp", readFixture("codecs/bmp_24.bmp")},
        {"", "picture.tsti", tstiBytes(PICTURE_GOOD, 3, 2)},
        {"", "base_rgb.png", readFixture("codecs/base_rgb.png")},
    };
    std::string path = w.folder() + name;
    writeBytes(path, tstaBytes(mode, entries));
    return path;
}

std::string shotPath(const char* name) {
    CreateDirectoryA(scratchPath("screenshots").c_str(), nullptr);
    return scratchPath((std::string("screenshots\\") + LM_BUILD_TAG + "_" + name).c_str());
}

// The items of every record the further copies wrote into folder, in order,
// once count records are whole.
std::vector<std::vector<std::string>> waitForItems(const std::string& folder, size_t count) {
    std::vector<std::vector<std::string>> items;
    // Lines: program, current folder, raw command line, then the items.
    for (const std::vector<std::string>& lines : lmtest::waitForRecords(folder, count))
        if (lines.size() > 3) items.push_back(std::vector<std::string>(lines.begin() + 3, lines.end()));
    std::sort(items.begin(), items.end());
    return items;
}

// The most calls the import filter of the window's plug-in folder ever had
// in progress at once, counted by the plug-in itself.
int mostFilterCallsAtOnce(const ViewerWindow& w) {
    HMODULE filter = LoadLibraryA((w.folder() + "plug-in\\tstimp.spi").c_str());
    typedef int(WINAPI * Most)();
    Most most = filter ? reinterpret_cast<Most>(GetProcAddress(filter, "TestMostCallsAtOnce")) : nullptr;
    int calls = most ? most() : -1;
    if (filter) FreeLibrary(filter);
    return calls;
}

// A folder of the window for the hyper list: a.bmp, then filterPictures
// one-pixel pictures p00.tsti, p01.tsti... that only the import filter reads
// (the pixel's colour fills the thumbnail). Its path, with the backslash.
std::string writeCellFolder(const ViewerWindow& w, int filterPictures) {
    std::string folder = w.folder() + "cells\\";
    deleteFolder(folder.c_str(), 1);
    makeFolderPath(folder.c_str());
    writePatternPicture(folder + "a.bmp", 4, 3);
    for (int i = 0; i < filterPictures; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "p%02d.tsti", i);
        writeBytes(folder + name, tstiBytes(PICTURE_GOOD, 1, 1));
    }
    return folder;
}

bool waitForEveryCell(Viewer& v) {
    return lmtest::waitUntil([&] { return v.osd().hyperList().pending() == 0; }, [&] {
        v.tick(SURFACE_VIEW);
        pumpMessages();
    });
}

// a.bmp and the filter's pictures after it have their cells, each thumbnail
// of the filter's colour.
void expectCellsOfEveryPicture(ViewerWindow& w, int filterPictures) {
    std::vector<int> expected;
    for (int i = 0; i <= filterPictures; ++i) expected.push_back(i);
    EXPECT_EQ(w.viewer().osd().hyperList().cells(), expected);
    for (int i = 1; i <= filterPictures; ++i)
        EXPECT_EQ(w.engine().getPixel(hyperListCellId(i), 16, 16) & 0xFFFFFF, tstiColour(0, 0)) << i;
}

}  // namespace

TEST(PluginViewer, PluginFolderLoadsInNameOrderWithoutSkippedOrRefusedPlugins) {
    ViewerWindow w("plugins_load");
    installPlugins(w);
    w.viewer().loadPlugins();
    KeyedList* plugins = w.viewer().plugins();
    ASSERT_NE(plugins, nullptr);
    std::vector<std::string> names;
    for (KeyedListNode* node = plugins->head(); node; node = node->next) {
        PluginDescription d;
        static_cast<PicturePlugin*>(node->data)->getDescription(&d);
        names.push_back(d.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Test archive extractor", "Test import filter"}));

    // The Open filter: the plug-ins' patterns in the first row, then a row each.
    std::vector<char> filter(32768, 0);
    w.viewer().buildFileFilter(filter.data(), static_cast<int>(filter.size()), 0);
    std::vector<std::string> pieces;
    for (const char* p = filter.data(); *p; p += std::strlen(p) + 1) pieces.push_back(p);
    ASSERT_GE(pieces.size(), 2u);
    EXPECT_NE(pieces[1].find(";*.tsta;*.tsti"), std::string::npos) << pieces[1];
    auto row = std::find(pieces.begin(), pieces.end(), "Test picture (*.tsti)");
    ASSERT_NE(row, pieces.end());
    EXPECT_EQ(*(row + 1), "*.tsti");
    EXPECT_EQ(pieces[pieces.size() - 1], "*.*");
    // The Save As filter knows the built-in formats alone.
    w.viewer().buildFileFilter(filter.data(), static_cast<int>(filter.size()), 1);
    for (const char* p = filter.data(); *p; p += std::strlen(p) + 1) EXPECT_EQ(std::strstr(p, "tsti"), nullptr);

    EXPECT_TRUE(menuBar->isEnabled(IDM_HELP_PLUGINS));
}

TEST(PluginViewer, PictureOnlyAFilterReadsOpensAndTheFolderWalkFindsItsKind) {
    ViewerWindow w("plugins_picture");
    installPlugins(w);
    std::string first = w.folder() + "a.tsti";
    std::string second = w.folder() + "b.tsti";
    writeBytes(first, tstiBytes(PICTURE_GOOD, 4, 3));
    writeBytes(second, tstiBytes(PICTURE_GOOD, 6, 5));
    ASSERT_EQ(w.viewer().open(first.c_str(), -1, -1, nullptr), 0);
    EXPECT_STREQ(w.engine().getPictureInfo(SURFACE_IMAGE)->shortName, "Test picture");
    EXPECT_EQ(w.state().imageWidth, 4);
    EXPECT_EQ(w.engine().getPixel(SURFACE_IMAGE, 1, 2) & 0xFFFFFF, tstiColour(1, 2));
    w.viewer().openNextFile(0);
    EXPECT_EQ(std::string(w.state().path), second);
    EXPECT_EQ(w.state().imageWidth, 6);

    // Without a plug-in folder the codecs alone are asked.
    clearPluginFolder(w);
    DialogScript script(IDOK);  // the request for a plug-in folder, should the browser ask
    EXPECT_EQ(w.viewer().open(first.c_str(), -1, -1, nullptr), 1);
}

TEST(PluginViewer, ArchiveEntryOpensByIndexAndTheWalkGoesThroughTheEntries) {
    ViewerWindow w("plugins_entry");
    installPlugins(w);
    std::string archive = writeArchive(w, "three.tsta", ARCHIVE_GOOD);
    ASSERT_EQ(w.viewer().open(archive.c_str(), 1, 0, nullptr), 0);
    EXPECT_STREQ(w.state().path, "picture.tsti");
    EXPECT_EQ(std::string(w.state().archivePath), archive);
    EXPECT_STREQ(w.engine().getPictureInfo(SURFACE_IMAGE)->shortName, "Test picture");
    EXPECT_NE(w.title().find("picture.tsti"), std::string::npos) << w.title();
    EXPECT_FALSE(menuBar->isEnabled(IDM_FILE_SAVE)) << "an entry saves only through Save As";

    w.viewer().openNextFile(0);
    EXPECT_STREQ(w.state().path, "base_rgb.png");
    EXPECT_EQ(w.engine().getPictureInfo(SURFACE_IMAGE)->formatId, FORMAT_PNG);
    w.viewer().openFirstFile();
    EXPECT_STREQ(w.state().path, "subbmp_24.bmp");

    // Refresh reads the entry again from the archive.
    {
        DialogScript script(IDCANCEL);
        w.viewer().refresh();
        EXPECT_EQ(script.answered(), 0u);
    }
    EXPECT_TRUE(w.state().flags & VS_OPEN);
    EXPECT_STREQ(w.state().path, "subbmp_24.bmp");
    EXPECT_EQ(std::string(w.state().archivePath), archive);

    // An index past the listing opens nothing.
    EXPECT_EQ(w.viewer().open(archive.c_str(), 3, 0, nullptr), 1);
    EXPECT_FALSE(w.state().flags & VS_OPEN);
}

namespace {

// The folder text of an entry below: a folder of the test's own, spelled
// whole in the 16 bytes of the test archive's field.
const char ENTRY_FOLDER[] = "C:\\lm-tests\\e32\\";

// The commands on the shown picture's own file.
const int FILE_COMMANDS[] = {IDM_FILE_SAVE, IDM_FILE_RECYCLE, IDM_FILE_DELETE, IDM_FILE_RENAME,
                             IDM_FILE_COPY_TO_FOLDER, IDM_FILE_MOVE_TO_FOLDER, IDM_FILE_PROPERTIES,
                             IDM_EDIT_SPLIT, IDM_EDIT_LOSSLESS_ROTATE, IDM_EXTERNAL_IMAGE_EDITOR_1,
                             IDM_EXTERNAL_IMAGE_EDITOR_2, IDM_EXTERNAL_BINARY_EDITOR};

}  // namespace

// The names in an archive are written by whoever made it: here an entry's
// folder text and name spell the path of the user's own picture. Refresh,
// the join of that folder and a Save As onto that path take the entry for
// the archive's, never for that file; a refresh that cannot read the entry
// again closes the picture.
TEST(PluginViewer, AnEntryWhoseNameSpellsAUsersFileNeverBecomesThatFile) {
    ViewerWindow w("plugins_entry_name");
    installPlugins(w);
    ASSERT_LE(std::strlen(ENTRY_FOLDER), 16u);
    deleteFolder(ENTRY_FOLDER, 1);
    ASSERT_EQ(makeFolderPath(ENTRY_FOLDER), 0);
    const std::string users = std::string(ENTRY_FOLDER) + "family.bmp";
    writePatternPicture(users, 7, 5);
    const std::vector<unsigned char> usersBytes = fileBytes(users);
    std::vector<ArchiveEntryBytes> entries = {{"", "first.tsti", tstiBytes(PICTURE_GOOD, 5, 4)},
                                              {ENTRY_FOLDER, "family.bmp", tstiBytes(PICTURE_GOOD, 3, 2)}};
    const std::string archive = w.folder() + "pictures.tsta";
    writeBytes(archive, tstaBytes(ARCHIVE_GOOD, entries));
    Viewer& v = w.viewer();
    ASSERT_EQ(v.open(archive.c_str(), 1, 0, nullptr), 0);
    ASSERT_EQ(std::string(w.state().path), users);
    v.setZoom(2 * ZOOM_100_PERCENT, 2 * ZOOM_100_PERCENT);

    auto expectTheEntry = [&](int width) {
        EXPECT_TRUE(w.state().flags & VS_OPEN);
        EXPECT_EQ(std::string(w.state().archivePath), archive);
        EXPECT_EQ(std::string(w.state().path), users);
        EXPECT_EQ(w.state().imageWidth, width);
        for (int id : FILE_COMMANDS) EXPECT_FALSE(menuBar->isEnabled(id)) << id;
    };
    {
        DialogScript script(IDCANCEL);
        v.onCommand(IDM_WINDOW_REFRESH);
        EXPECT_EQ(script.answered(), 0u);
    }
    expectTheEntry(3);
    EXPECT_EQ(w.engine().getPixel(SURFACE_IMAGE, 2, 1) & 0xFFFFFF, tstiColour(2, 1));
    EXPECT_EQ(w.state().zoomX, 2 * ZOOM_100_PERCENT) << "the zoom stays";
    EXPECT_TRUE(menuBar->isEnabled(IDM_WINDOW_REFRESH));

    // The folder's picture of the entry's name is no picture shown: it joins.
    JoinParams join = {};
    join.kind = JOIN_FOLDER;
    lstrcpynA(join.path, ENTRY_FOLDER, sizeof join.path);
    join.sides = JOIN_RIGHT;
    EXPECT_EQ(v.join(&join), 0);
    expectTheEntry(10);
    EXPECT_EQ(w.engine().getPixel(SURFACE_IMAGE, 3 + 6, 4) & 0xFFFFFF, patternPixel(6, 4));

    // Save As of the edited entry onto the path its name spells writes that
    // file, as chosen; the picture shown stays the edited entry.
    EXPECT_EQ(v.flipCanvas(0), 0);
    const int editedWidth = w.state().imageWidth;
    {
        ChooserScript chooser(chosen(users));
        DialogScript script({{IDOK, "", nullptr}});  // the image format dialog, at BMP
        EXPECT_EQ(v.saveAs(1), 0);
        EXPECT_TRUE(script.finish());
        ASSERT_TRUE(chooser.finish());
        EXPECT_EQ(chooser.first().start, "") << "nothing of the entry's name is offered";
    }
    EXPECT_NE(fileBytes(users), usersBytes);
    expectTheEntry(editedWidth);
    EXPECT_TRUE(w.state().flags & VS_MODIFIED);
    EXPECT_TRUE(menuBar->isEnabled(IDM_EDIT_UNDO));

    // An archive that no longer lists the entry: the picture closes, and the
    // file of its name stays closed too.
    writeBytes(archive, tstaBytes(ARCHIVE_LIST_FAILS, entries));
    w.state().flags &= ~VS_MODIFIED;  // no save question
    {
        DialogScript script(IDCANCEL);
        v.refresh();
        EXPECT_EQ(script.answered(), 0u);
    }
    EXPECT_FALSE(w.state().flags & VS_OPEN);
    deleteFolder(ENTRY_FOLDER, 1);
}

// A walk through an archive that is gone ends with nothing open, and the
// reopen in place of the entry shown, failed too, leaves nothing of itself
// behind: the next picture opens as a fresh open does, at 100 % with "等倍".
TEST(PluginViewer, AnArchiveWalkThatCannotReopenItsEntryLeavesTheNextOpenAFreshOne) {
    ViewerWindow w("plugins_walk_gone");
    installPlugins(w);
    std::string archive = writeArchive(w, "gone.tsta", ARCHIVE_GOOD);
    std::string other = writePatternPicture(w.folder() + "other.bmp", 12, 8);
    w.viewer().setZoomOnOpen(0);
    ASSERT_EQ(w.viewer().open(archive.c_str(), 1, 0, nullptr), 0);
    w.viewer().setZoom(3 * ZOOM_100_PERCENT, 3 * ZOOM_100_PERCENT);
    ASSERT_TRUE(DeleteFileA(archive.c_str()));
    w.viewer().openNextFile(0);
    EXPECT_FALSE(w.state().flags & VS_OPEN);
    EXPECT_FALSE(w.state().flags & VS_NAVIGATING);
    ASSERT_EQ(w.viewer().open(other.c_str(), -1, -1, nullptr), 0);
    EXPECT_EQ(w.state().zoomX, ZOOM_100_PERCENT) << "the zoom of the entry before was kept";
}

// Commands that read a second picture ask the plug-ins when the codecs refuse
// it: the alpha channel's import and the join (a folder's listing knows the
// import filters' patterns); the camera rows of an entry come from its bytes.
TEST(PluginViewer, SecondPicturesAndAnEntrysCameraRowsComeThroughThePlugins) {
    ViewerWindow w("plugins_second");
    installPlugins(w);
    std::string shown = writePatternPicture(w.folder() + "shown.bmp", 3, 2);
    std::string joinFolder = w.folder() + "join\\";
    deleteFolder(joinFolder.c_str(), 1);
    makeFolderPath(joinFolder.c_str());
    writeBytes(joinFolder + "second.tsti", tstiBytes(PICTURE_GOOD, 3, 2));
    ASSERT_EQ(w.viewer().open(shown.c_str(), -1, -1, nullptr), 0);

    AlphaImportRecord alpha = {};
    lstrcpynA(alpha.path, (joinFolder + "second.tsti").c_str(), sizeof alpha.path);
    EXPECT_EQ(w.viewer().importAlphaChannel(&alpha), 0);
    EXPECT_NE(w.engine().findSurface(SURFACE_ALPHA), nullptr);

    JoinParams join = {};
    join.kind = JOIN_FOLDER;
    lstrcpynA(join.path, joinFolder.c_str(), sizeof join.path);
    join.sides = JOIN_RIGHT;
    EXPECT_EQ(w.viewer().join(&join), 0);
    int width = 0, height = 0;
    w.engine().getSize(SURFACE_IMAGE, &width, &height);
    EXPECT_EQ(width, 6);
    EXPECT_EQ(w.engine().getPixel(SURFACE_IMAGE, 4, 1) & 0xFFFFFF, tstiColour(1, 1));

    w.state().flags &= ~VS_MODIFIED;  // no save question
    std::vector<ArchiveEntryBytes> entries = {{"", "exif.jpg", readFixture("codecs/jpeg/exif_ii.jpg")}};
    std::string archive = w.folder() + "photo.tsta";
    writeBytes(archive, tstaBytes(ARCHIVE_CLAIMS_MORE, entries));
    ASSERT_EQ(w.viewer().open(archive.c_str(), 0, 0, nullptr), 0);
    KeyedList fromEntry, fromFile;
    ExifReader entryReader, fileReader;
    EXPECT_EQ(w.viewer().readExifEntries(entryReader, &fromEntry), 0);
    ASSERT_EQ(fileReader.read(fixturePath("codecs/jpeg/exif_ii.jpg").c_str(), nullptr, 0, &fromFile, EXIF_JAPANESE),
              0);
    ASSERT_GT(fromFile.count(), 0);
    EXPECT_EQ(fromEntry.count(), fromFile.count());
}

// The hyper list's worker offers the pictures the codecs refuse to plug-ins
// of its own while the interface thread reads pictures through the viewer's:
// every picture that a plug-in reads gets its cell, and the plug-in is never
// called from both threads at once.
TEST(PluginViewer, HyperListCellsComeThroughThePluginsBesideTheInterfaceThread) {
    ViewerWindow w("plugins_hyper");
    installPlugins(w);
    const int filterPictures = 12;
    std::string folder = writeCellFolder(w, filterPictures);
    std::string shown = folder + "a.bmp";
    writeBytes(folder + "z.tsti", std::vector<unsigned char>(64, 'q'));  // nothing reads it

    Viewer& v = w.viewer();
    ASSERT_EQ(v.open(shown.c_str(), -1, -1, nullptr), 0);
    v.loadPlugins();
    ASSERT_NE(v.plugins(), nullptr);
    v.onCommand(IDM_VIEW_HYPER_LIST);
    HyperList& list = v.osd().hyperList();
    ASSERT_EQ(list.entryCount(), filterPictures + 2);
    std::string own = folder + "p00.tsti";
    int reads = 0, failedReads = 0;
    // No pause between the reads: they are to meet the worker's calls.
    DWORD start = GetTickCount();
    while (list.pending() > 0 && GetTickCount() - start < 240000) {
        if (w.engine().loadSurfaceWithPlugins(SURFACE_WORK, own.c_str(), 0, 0, 1, v.plugins()) != 0) ++failedReads;
        ++reads;
        v.tick(SURFACE_VIEW);  // takes the finished cells in
        pumpMessages();
    }
    ASSERT_EQ(list.pending(), 0);
    EXPECT_GT(reads, 0);
    EXPECT_EQ(failedReads, 0);
    EXPECT_EQ(mostFilterCallsAtOnce(w), 1);

    // a.bmp, then p00 to p11; z.tsti has none.
    expectCellsOfEveryPicture(w, filterPictures);

    // Without a plug-in folder the worker asks the codecs alone.
    v.onCommand(IDM_VIEW_HYPER_LIST);
    clearPluginFolder(w);
    v.onCommand(IDM_VIEW_HYPER_LIST);
    waitForEveryCell(v);
    EXPECT_EQ(list.cells(), std::vector<int>{0});
}

namespace {

// Ends the test program with a failure when what it watches never ends: a
// hang fails the run instead of holding it up.
class HangWatch {
public:
    explicit HangWatch(const char* what) : what_(what), done_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
        thread_ = CreateThread(nullptr, 0, watch, this, 0, nullptr);
    }
    ~HangWatch() {
        SetEvent(done_);
        if (thread_) {
            WaitForSingleObject(thread_, INFINITE);
            CloseHandle(thread_);
        }
        CloseHandle(done_);
    }
    HangWatch(const HangWatch&) = delete;
    HangWatch& operator=(const HangWatch&) = delete;

private:
    static DWORD WINAPI watch(void* self) {
        HangWatch* w = static_cast<HangWatch*>(self);
        if (WaitForSingleObject(w->done_, STATE_WAIT_LIMIT) == WAIT_OBJECT_0) return 0;
        std::printf("%s:%d: Failure\n%s did not end: the program hangs\n", __FILE__, __LINE__, w->what_);
        std::fflush(stdout);
        TerminateProcess(GetCurrentProcess(), 1);
        return 1;
    }

    const char* what_;
    HANDLE done_;
    HANDLE thread_;
};

// What the user does while the import filter handles messages inside its
// call: the hyper list on, once its worker has made the first cell (and so
// goes on to a picture that needs the plug-ins) the next picture, then the
// hyper list off; then the filter's loop may end.
struct CommandsDuringTheCall {
    Viewer* viewer;
    SurfaceEngine* engine;
    FilterMessageLoop* loop;
    UINT_PTR timer;
    int busy;
    int listOn;
    int entries;  // of the hyper list turned on
    int offReturned;
};
CommandsDuringTheCall* commandsDuringTheCall;

void CALLBACK runCommandsDuringTheCall(HWND, UINT, UINT_PTR, DWORD) {
    CommandsDuringTheCall* c = commandsDuringTheCall;
    if (!c || c->busy || c->offReturned) return;
    c->busy = 1;
    HyperList& list = c->viewer->osd().hyperList();
    if (!c->listOn) {
        c->viewer->onCommand(IDM_VIEW_HYPER_LIST);
        c->listOn = 1;
        c->entries = list.entryCount();
    } else {
        list.collect(*c->engine);
        if (c->entries == 0 || list.pending() < c->entries) {
            c->viewer->onCommand(IDM_FILE_OPEN_NEXT);
            c->viewer->onCommand(IDM_VIEW_HYPER_LIST);
            c->offReturned = 1;
            KillTimer(nullptr, c->timer);
            c->loop->release();
        }
    }
    c->busy = 0;
}

}  // namespace

// A plug-in may run a message loop of its own inside GetPicture (here a read
// through the viewer's plug-ins while a picture is shown: an open has none
// shown), and the viewer takes commands meanwhile: the hyper list on, the
// next picture, the hyper list off. Off stops the worker while this thread
// holds the plug-in lock, and the worker, past its first cell, waits for that
// lock: it gives way, the commands return, the list made again afterwards has
// every cell, and the window closes.
TEST(PluginViewer, HyperListStopsWhileAPluginHandlesMessagesInItsCall) {
    ViewerWindow w("plugins_message_loop");
    installPlugins(w);
    const int filterPictures = 11;
    std::string folder = writeCellFolder(w, filterPictures);
    // Read through the viewer's plug-ins while p00 is shown; not in the folder.
    std::string looping = w.folder() + "looping.tsti";
    writeBytes(looping, tstiBytes(PICTURE_HANDLES_MESSAGES, 2, 2));

    Viewer& v = w.viewer();
    // The next picture is asked for at once; the settings are read again from the file.
    v.settings().inputInterval = 0;
    v.settingsStore()->save();
    ASSERT_EQ(v.open((folder + "p00.tsti").c_str(), -1, -1, nullptr), 0);
    ASSERT_NE(v.plugins(), nullptr);
    HWND window = mainWindow;
    HyperList& list = v.osd().hyperList();
    {
        HangWatch watch("The commands given while the plug-in handles messages");
        FilterMessageLoop loop;
        CommandsDuringTheCall commands = {&v, &w.engine(), &loop, 0, 0, 0, 0, 0};
        // Only the filter's loop handles this thread's messages until it ends.
        commands.timer = SetTimer(nullptr, 0, 10, runCommandsDuringTheCall);
        ASSERT_NE(commands.timer, 0u);
        commandsDuringTheCall = &commands;
        EXPECT_EQ(w.engine().loadSurfaceWithPlugins(SURFACE_WORK, looping.c_str(), 0, 0, 1, v.plugins()), 0);
        commandsDuringTheCall = nullptr;
        EXPECT_EQ(commands.entries, filterPictures + 1);
        EXPECT_EQ(commands.offReturned, 1);
        EXPECT_EQ(w.engine().getPixel(SURFACE_WORK, 1, 1) & 0xFFFFFF, tstiColour(1, 1));
        EXPECT_EQ(std::string(w.state().path), folder + "p01.tsti");
        EXPECT_NE(w.title().find("p01.tsti"), std::string::npos) << w.title();
        EXPECT_FALSE(menuBar->isChecked(IDM_VIEW_HYPER_LIST));
        EXPECT_EQ(list.entryCount(), 0);

        v.onCommand(IDM_VIEW_HYPER_LIST);
        ASSERT_EQ(list.entryCount(), filterPictures + 1);
        ASSERT_TRUE(waitForEveryCell(v));
        expectCellsOfEveryPicture(w, filterPictures);

        SendMessageA(window, WM_CLOSE, 0, 0);
        pumpMessages();
        EXPECT_FALSE(IsWindow(window));
    }
}

// The camera panel of an archive entry shows the rows of the entry's bytes,
// as the panel of the same photo opened as a file does.
TEST(PluginViewer, CameraPanelOfAnEntryShowsTheRowsOfItsPhoto) {
    ViewerWindow w("plugins_camera_panel");
    installPlugins(w);
    Viewer& v = w.viewer();
    const int text = SURFACE_CAMERA_PANEL + 1;
    std::string plain = w.copyFixture("codecs/jpeg/rgb.jpg", "plain.jpg");
    ASSERT_EQ(v.open(plain.c_str(), -1, -1, nullptr), 0);
    v.buildCameraInfoPanel();
    Pixels noRows = surfacePixels(w.engine(), text);
    std::string photo = w.copyFixture("codecs/jpeg/exif_ii.jpg", "photo.jpg");
    ASSERT_EQ(v.open(photo.c_str(), -1, -1, nullptr), 0);
    v.buildCameraInfoPanel();
    Pixels fromFile = surfacePixels(w.engine(), text);
    ASSERT_FALSE(fromFile.empty());
    ASSERT_NE(fromFile, noRows);

    std::string archive = w.folder() + "photos.tsta";
    writeBytes(archive, tstaBytes(ARCHIVE_GOOD, {{"", "plain.jpg", readFixture("codecs/jpeg/rgb.jpg")},
                                                  {"", "photo.jpg", readFixture("codecs/jpeg/exif_ii.jpg")}}));
    ASSERT_EQ(v.open(archive.c_str(), 1, 0, nullptr), 0);
    v.buildCameraInfoPanel();
    EXPECT_EQ(surfacePixels(w.engine(), text), fromFile);
    ASSERT_EQ(v.open(archive.c_str(), 0, 0, nullptr), 0);
    v.buildCameraInfoPanel();
    EXPECT_EQ(surfacePixels(w.engine(), text), noRows);
}

// The falling-object sprite that only a plug-in reads plays, over a BG only
// a plug-in reads too; a sprite that nothing reads, or that no plug-in folder
// is set to read, is named in the failure message.
TEST(PluginViewer, FallingObjectSpriteComesThroughThePlugins) {
    ViewerWindow w("plugins_falling");
    installPlugins(w);
    std::string background = writePatternPicture(w.folder() + "bg.bmp", 40, 30);
    std::string sprite = w.folder() + "sprite.tsti";
    writeBytes(sprite, tstiBytes(PICTURE_GOOD, 4, 2));
    std::string unread = w.folder() + "sprite.xyz";
    writeBytes(unread, std::vector<unsigned char>(64, 'q'));
    w.viewer().onCommand(IDM_TOOL_FALLING_OBJECT);
    HWND dialog = fallingObjectController.dialog();
    ASSERT_NE(dialog, nullptr);
    SetDlgItemTextA(dialog, IDC_FALLING_BG, background.c_str());
    SetDlgItemTextA(dialog, IDC_FALLING_SPRITE, sprite.c_str());
    {
        DialogScript unexpected(IDOK);  // a failure message, should one come
        EXPECT_EQ(fallingObjectController.play(dialog), 0);
        EXPECT_EQ(unexpected.answered(), 0u);
    }
    EXPECT_TRUE(fallingObjectController.isPlaying());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(w.engine().getPixel(SURFACE_SPRITE, x, y) & 0xFFFFFF, tstiColour(x, y)) << x << "," << y;
    EXPECT_EQ(std::string(w.state().path), background);
    // So does a BG only a plug-in reads: Play's look at the BG before the
    // viewer's picture is closed asks the plug-ins as the open does.
    std::string filtered = w.folder() + "bg.tsti";
    writeBytes(filtered, tstiBytes(PICTURE_GOOD, 6, 5));
    SetDlgItemTextA(dialog, IDC_FALLING_BG, filtered.c_str());
    {
        DialogScript unexpected(IDOK);
        EXPECT_EQ(fallingObjectController.play(dialog), 0);
        EXPECT_EQ(unexpected.answered(), 0u);
    }
    EXPECT_TRUE(fallingObjectController.isPlaying());
    EXPECT_EQ(std::string(w.state().path), filtered);

    struct Case {
        const std::string* path;
        int withFolder;
    } cases[] = {{&unread, 1}, {&sprite, 0}};
    for (const Case& c : cases) {
        if (!c.withFolder) clearPluginFolder(w);
        SetDlgItemTextA(dialog, IDC_FALLING_SPRITE, c.path->c_str());
        std::string text;
        DialogScript script({{IDOK, "", [&](HWND box) { text = messageBoxText(box); }}});
        EXPECT_EQ(fallingObjectController.play(dialog), 1) << *c.path;
        EXPECT_TRUE(script.finish());
        EXPECT_EQ(text, "Load Texture:\n\n [" + *c.path + "]");
        EXPECT_EQ(script.title(), "Error");
        EXPECT_FALSE(fallingObjectController.isPlaying());
    }
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    pumpMessages();
    EXPECT_EQ(fallingObjectController.dialog(), nullptr);
}

// The browser's lines, the first entry selected, entries opened by double
// click and by "開く" as further copies with "<archive>" "/a<n>"; closing
// frees the list.
TEST(ArchiveBrowser, ListsEntriesAndOpensTheChosenOnesInFurtherCopies) {
    ViewerWindow w("plugins_browser");
    installPlugins(w);
    std::string archive = writeArchive(w, "three.tsta", ARCHIVE_GOOD);
    ASSERT_TRUE(CopyFileA(LM_ARG_RECORDER_PATH, (w.folder() + "lm32.exe").c_str(), FALSE));
    std::string records = w.folder() + "records\\";
    deleteFolder(records.c_str(), 1);
    makeFolderPath(records.c_str());
    SetEnvironmentVariableA("LM_RECORD_PATH", records.c_str());
    char currentFolder[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof currentFolder, currentFolder);

    std::vector<std::string> lines;
    int selected = -1;
    POINT corner = {};
    RECT placed = {};
    DialogScript script({{IDCANCEL, "", [&](HWND dialog) {
                              lines = listBoxItems(dialog, IDC_ARCHIVE_LIST);
                              selected = static_cast<int>(
                                  SendDlgItemMessageA(dialog, IDC_ARCHIVE_LIST, LB_GETSEL, 0, 0));
                              ClientToScreen(mainWindow, &corner);
                              GetWindowRect(dialog, &placed);
                              saveWindowShot(dialog, shotPath("archive_browser.bmp"));
                              HWND list = GetDlgItem(dialog, IDC_ARCHIVE_LIST);
                              SendMessageA(list, LB_SETCARETINDEX, 0, FALSE);
                              SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_ARCHIVE_LIST, LBN_DBLCLK),
                                           reinterpret_cast<LPARAM>(list));
                              SendMessageA(list, LB_SETSEL, FALSE, -1);
                              SendMessageA(list, LB_SETSEL, TRUE, 1);
                              SendMessageA(list, LB_SETSEL, TRUE, 2);
                              SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_ARCHIVE_OPEN, BN_CLICKED),
                                           reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_ARCHIVE_OPEN)));
                          }}});
    EXPECT_EQ(w.viewer().open(archive.c_str(), -1, -1, nullptr), 1);
    EXPECT_TRUE(script.finish());
    EXPECT_EQ(lines, (std::vector<std::string>{"    0: sub/bmp_24.bmp", "    1: picture.tsti",
                                               "    2: base_rgb.png"}));
    EXPECT_GT(selected, 0) << "the first entry is selected";
    EXPECT_EQ(placed.left, corner.x);
    EXPECT_EQ(placed.top, corner.y);
    EXPECT_EQ(w.viewer().archiveEntries(), nullptr) << "closing frees the entries";

    std::vector<std::vector<std::string>> started = waitForItems(records, 3);
    EXPECT_TRUE(lmtest::waitUntil([&] { return lmtest::runningChildrenNamed(w.folder() + "lm32.exe") == 0; },
                                  [] { Sleep(20); }));
    EXPECT_EQ(started, (std::vector<std::vector<std::string>>{
                           {archive, "/a0"}, {archive, "/a1"}, {archive, "/a2"}}));
    SetEnvironmentVariableA("LM_RECORD_PATH", nullptr);
    SetCurrentDirectoryA(currentFolder);
}

// A large archive is listed whole, in its order, each line with its index.
TEST(ArchiveBrowser, LargeArchiveIsListedWholeAndInOrder) {
    ViewerWindow w("plugins_large_archive");
    installPlugins(w);
    const int count = 3000;
    std::vector<ArchiveEntryBytes> entries;
    std::vector<std::string> expected;
    for (int i = 0; i < count; ++i) {
        char folder[8] = "", name[16], line[64];
        if (i % 3 == 0) std::snprintf(folder, sizeof folder, "d%d", i % 7);
        std::snprintf(name, sizeof name, "e%04d.bin", i);
        entries.push_back({folder, name, {static_cast<unsigned char>(i)}});
        std::snprintf(line, sizeof line, "%5d: %s%s%s", i, folder, folder[0] ? "/" : "", name);
        expected.push_back(line);
    }
    std::string archive = w.folder() + "large.tsta";
    writeBytes(archive, tstaBytes(ARCHIVE_GOOD, entries));
    std::vector<std::string> lines;
    DialogScript script({{IDCANCEL, "", [&](HWND dialog) { lines = listBoxItems(dialog, IDC_ARCHIVE_LIST); }}});
    EXPECT_EQ(w.viewer().open(archive.c_str(), -1, -1, nullptr), 1);
    EXPECT_TRUE(script.finish());
    EXPECT_EQ(lines, expected);
}

// A file no plug-in lists closes the picture without a word; without a
// plug-in folder the browser asks for one first.
TEST(ArchiveBrowser, StaysHiddenWithoutEntriesAndAsksForAMissingPluginFolder) {
    ViewerWindow w("plugins_hidden");
    installPlugins(w);
    std::string unknown = w.folder() + "unknown.xyz";
    writeBytes(unknown, std::vector<unsigned char>(64, 'q'));
    std::string empty = writeArchive(w, "broken.tsta", ARCHIVE_LIST_FAILS);
    for (const std::string& path : {unknown, empty}) {
        DialogScript script(IDCANCEL);
        EXPECT_EQ(w.viewer().open(path.c_str(), -1, -1, nullptr), 1);
        EXPECT_EQ(script.answered(), 0u) << path;
        EXPECT_FALSE(w.state().flags & VS_OPEN);
    }

    clearPluginFolder(w);
    std::string text;
    DialogScript script({{IDOK, "", [&](HWND box) { text = messageBoxText(box); }}});
    EXPECT_EQ(w.viewer().open(unknown.c_str(), -1, -1, nullptr), 1);
    EXPECT_TRUE(script.finish());
    EXPECT_EQ(text, viewerMessage(40));
}

namespace {

// What lies beside the archive where its entry base_rgb.png would go.
enum InTheWay { USERS_FILE, USERS_FILE_HELD, USERS_FILE_READ_ONLY, FOLDER_IN_THE_WAY };

// The names in a folder, its folders with a backslash after them.
std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        names.insert(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? name + "\\" : name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

}  // namespace

// An entry is extracted to memory and written whole by the program: over a
// file there only when asked to; an entry not listed, or one the plug-in
// does not hand out, writes nothing.
TEST(ArchiveBrowser, ExtractionWritesTheEntryAndReportsAFailure) {
    ViewerWindow w("plugins_extract");
    installPlugins(w);
    std::string target = w.folder() + "extracted\\";
    deleteFolder(target.c_str(), 1);
    makeFolderPath(target.c_str());
    const std::string file = target + "base_rgb.png";
    const std::vector<unsigned char> png = readFixture("codecs/base_rgb.png");
    const std::vector<unsigned char> users = {'u', 's', 'e', 'r', 's'};
    std::string archive = writeArchive(w, "three.tsta", ARCHIVE_GOOD);
    Viewer& v = w.viewer();
    lstrcpynA(w.state().path, archive.c_str(), sizeof w.state().path);
    ASSERT_EQ(v.listArchive(archive.c_str()), 0);
    ASSERT_EQ(v.extractArchiveEntry(2), 0);
    EXPECT_EQ(v.writeExtractedEntry(file.c_str(), 0), 0);
    EXPECT_EQ(fileBytes(file), png);
    writeBytes(file, users);
    ASSERT_EQ(v.extractArchiveEntry(2), 0);
    EXPECT_EQ(v.writeExtractedEntry(file.c_str(), 0), 1) << "a file there, not to be replaced";
    EXPECT_EQ(fileBytes(file), users);
    ASSERT_EQ(v.extractArchiveEntry(2), 0);
    EXPECT_EQ(v.writeExtractedEntry(file.c_str(), 1), 0);
    EXPECT_EQ(fileBytes(file), png);
    EXPECT_EQ(v.writeExtractedEntry(file.c_str(), 1), 1) << "written once, the entry is freed";
    EXPECT_EQ(v.extractArchiveEntry(3), 1) << "an index not listed";

    std::string failing = writeArchive(w, "failing.tsta", ARCHIVE_NULL_ENTRY);
    lstrcpynA(w.state().path, failing.c_str(), sizeof w.state().path);
    ASSERT_EQ(v.listArchive(failing.c_str()), 0);
    EXPECT_EQ(v.extractArchiveEntry(0), 1);
    EXPECT_EQ(v.writeExtractedEntry((target + "bmp_24.bmp").c_str(), 0), 1);
    EXPECT_EQ(namesIn(target), std::set<std::string>{"base_rgb.png"});
    v.freeArchiveEntries();
}

// "保存" in the browser asks for a folder, starting at the archive's, and
// extracts the selected entries there; a cancelled chooser extracts nothing.
TEST(ArchiveBrowser, SaveExtractsTheSelectedEntriesIntoTheChosenFolder) {
    ViewerWindow w("plugins_browser_save");
    installPlugins(w);
    std::string target = w.folder() + "chosen\\";
    deleteFolder(target.c_str(), 1);
    makeFolderPath(target.c_str());
    std::string archive = writeArchive(w, "three.tsta", ARCHIVE_GOOD);
    ChooserScript chooser({chosen(target.substr(0, target.size() - 1)), cancelled()});
    DialogScript script({{IDCANCEL, "", [&](HWND dialog) {
                              HWND list = GetDlgItem(dialog, IDC_ARCHIVE_LIST);
                              SendMessageA(list, LB_SETSEL, FALSE, -1);
                              SendMessageA(list, LB_SETSEL, TRUE, 2);
                              press(dialog, IDC_ARCHIVE_SAVE);
                              SendMessageA(list, LB_SETSEL, FALSE, -1);
                              SendMessageA(list, LB_SETSEL, TRUE, 1);
                              press(dialog, IDC_ARCHIVE_SAVE);
                          }}});
    EXPECT_EQ(w.viewer().open(archive.c_str(), -1, -1, nullptr), 1);
    EXPECT_TRUE(script.finish());
    ASSERT_TRUE(chooser.finish()) << chooser.answered() << " choosers answered";
    EXPECT_TRUE(chooser.first().folder);
    EXPECT_EQ(chooser.first().title, viewerMessage(20));
    EXPECT_EQ(chooser.first().initialFolder, w.folder());
    EXPECT_EQ(fileNamesIn(target), std::vector<std::string>{"base_rgb.png"});
    EXPECT_EQ(fileBytes(target + "base_rgb.png"), readFixture("codecs/base_rgb.png"));
}

// "保存" into a folder that holds files of the entries' names, the archive
// among them. A file there is replaced only when the user says so, and
// whole, and a read-only one not even then; the archive being read never,
// under any name the entry gives it; an entry the plug-in does not hand out
// touches nothing and asks nothing; a question whose box cannot be shown
// replaces nothing and stops the saving.
// The entries not saved are named in one message, and nothing else stays.
TEST(ArchiveBrowser, SaveReplacesNoFileUnaskedAndNeverTheArchive) {
    ViewerWindow w("plugins_browser_save_over");
    installPlugins(w);
    const std::string ARCHIVE = "Photos 2024.tsta";  // no 8.3 name: the system gives it a short one
    const std::vector<unsigned char> edited = {'e', 'd', 'i', 't', 'e', 'd'};
    const std::vector<unsigned char> png = readFixture("codecs/base_rgb.png");
    const std::vector<unsigned char> bmp = readFixture("codecs/bmp_24.bmp");
    std::string shortName;
    {
        std::string folder = twoDriveFolder("archive_save_short");
        writeBytes(folder + ARCHIVE, edited);
        std::string path = shortNamePath(folder + ARCHIVE);
        if (!path.empty()) shortName = path.substr(path.find_last_of('\\') + 1);
        deleteFolder(folder.c_str(), 1);
    }
    ASSERT_FALSE(shortName.empty()) << "the system gives the archive no short name";
    const struct Case {
        const char* what;
        int mode;
        std::string third;   // the name of a third entry; "" none
        const char* below;   // the chosen folder below the archive's folder; "" the folder itself
        int byOtherDrive;
        InTheWay inTheWay;
        int answer;  // to the question about base_rgb.png; 0 none is asked
        std::vector<std::string> refused, failed;  // below the chosen folder
        int unshown = 0;  // the question's box cannot be shown: the saving stops there
    } cases[] = {
        {"over the user's file, answered Yes", ARCHIVE_GOOD, "", "", 0, USERS_FILE, IDYES, {}, {}},
        {"over the user's file, answered No", ARCHIVE_GOOD, "", "", 0, USERS_FILE, IDNO, {}, {}},
        {"over the user's file, with a question that cannot be shown", ARCHIVE_GOOD, "later.bmp", "", 0, USERS_FILE,
         0, {}, {}, 1},
        {"named like the archive", ARCHIVE_GOOD, ARCHIVE, "", 0, USERS_FILE, IDNO, {ARCHIVE}, {}},
        {"named like the archive in other letters", ARCHIVE_GOOD, "pHOTOS 2024.TSTA", "", 0, USERS_FILE, IDNO,
         {"pHOTOS 2024.TSTA"}, {}},
        {"named by the archive's short name", ARCHIVE_GOOD, shortName, "", 0, USERS_FILE, IDNO, {shortName}, {}},
        {"named like the archive, chosen by the other drive", ARCHIVE_GOOD, ARCHIVE, "", 1, USERS_FILE, IDYES,
         {ARCHIVE}, {}},
        {"named into the folder above", ARCHIVE_GOOD, "..\\base_rgb.png", "inner\\", 0, USERS_FILE, 0, {},
         {"..\\base_rgb.png"}},
        {"that the plug-in hands out no bytes of", ARCHIVE_NULL_ENTRY, "", "", 0, USERS_FILE, 0, {},
         {"bmp_24.bmp", "base_rgb.png"}},
        {"that the plug-in fails to hand out", ARCHIVE_ENTRY_RESULT_2, "", "", 0, USERS_FILE, 0, {},
         {"bmp_24.bmp", "base_rgb.png"}},
        {"over a file another program holds, answered Yes", ARCHIVE_GOOD, "", "", 0, USERS_FILE_HELD, IDYES, {},
         {"base_rgb.png"}},
        // Yes is no leave to replace what the system's own copy refuses.
        {"over a read-only file, answered Yes", ARCHIVE_GOOD, "", "", 0, USERS_FILE_READ_ONLY, IDYES, {},
         {"base_rgb.png"}},
        {"over a folder of the name", ARCHIVE_GOOD, "", "", 0, FOLDER_IN_THE_WAY, 0, {}, {"base_rgb.png"}},
        {"into an empty folder", ARCHIVE_GOOD, "", "clean\\", 0, USERS_FILE, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string folder = twoDriveFolder("archive_save");
        ASSERT_FALSE(folder.empty());
        std::vector<ArchiveEntryBytes> entries = {{"sub", "bmp_24.bmp", bmp}, {"", "base_rgb.png", png}};
        if (!c.third.empty()) entries.push_back({"", c.third, {'n', 'o', 't', ' ', 'i', 't'}});
        const std::string archive = folder + ARCHIVE;
        const std::vector<unsigned char> archiveBytes = tstaBytes(c.mode, entries);
        writeBytes(archive, archiveBytes);
        const std::string users = folder + "base_rgb.png";
        if (c.inTheWay == FOLDER_IN_THE_WAY) CreateDirectoryA(users.c_str(), nullptr);
        else writeBytes(users, edited);
        if (c.inTheWay == USERS_FILE_READ_ONLY) SetFileAttributesA(users.c_str(), FILE_ATTRIBUTE_READONLY);
        std::string target = folder + c.below;
        makeFolderPath(target.c_str());
        if (c.byOtherDrive) target = otherDrivePath(target);
        ASSERT_FALSE(target.empty());
        const std::set<std::string> before = namesIn(target);

        std::vector<std::string> questions;
        std::string report;
        std::unique_ptr<NextDialogRefused> refusing;
        std::vector<DialogStep> steps = {{IDCANCEL, "", [&](HWND dialog) {
                                              SendDlgItemMessageA(dialog, IDC_ARCHIVE_LIST, LB_SETSEL, TRUE, -1);
                                              if (c.unshown) refusing.reset(new NextDialogRefused());
                                              press(dialog, IDC_ARCHIVE_SAVE);
                                              refusing.reset();
                                          }}};
        if (c.answer) steps.push_back({c.answer, "", [&](HWND box) { questions.push_back(messageBoxText(box)); }});
        if (!c.refused.empty() || !c.failed.empty())
            steps.push_back({IDOK, "", [&](HWND box) { report = messageBoxText(box); }});
        HANDLE held = c.inTheWay == USERS_FILE_HELD
                          ? CreateFileA(users.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)
                          : INVALID_HANDLE_VALUE;
        {
            ChooserScript chooser(chosen(target));
            DialogScript script(steps);
            EXPECT_EQ(w.viewer().open(archive.c_str(), -1, -1, nullptr), 1);
            EXPECT_TRUE(script.finish()) << script.answered() << " dialogs answered";
            EXPECT_TRUE(chooser.finish());
        }
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        if (c.unshown) {
            EXPECT_EQ(NextDialogRefused::refused(), 1) << "no question was kept from coming up";
            EXPECT_TRUE(fileMissing((target + c.third).c_str())) << "the saving went on after the question";
        }

        std::vector<std::string> asked;
        if (c.answer) asked.push_back(entryReplacesFileText((target + "base_rgb.png").c_str()));
        EXPECT_EQ(questions, asked);
        for (const std::string& question : questions)
            EXPECT_NE(question.find(target + "base_rgb.png"), std::string::npos) << question;
        std::vector<std::string> refused, failed;
        for (const std::string& name : c.refused) refused.push_back(target + name);
        for (const std::string& name : c.failed) failed.push_back(target + name);
        EXPECT_EQ(report, refused.empty() && failed.empty() ? "" : entriesNotSavedText(refused, failed));
        // Each entry not saved is named by the path it would have had.
        for (const std::vector<std::string>* list : {&refused, &failed})
            for (const std::string& path : *list) EXPECT_NE(report.find(path), std::string::npos) << report;
        EXPECT_EQ(fileBytes(archive), archiveBytes) << "the archive is as it was";
        if (c.inTheWay == FOLDER_IN_THE_WAY) {
            EXPECT_TRUE(isFolderPath(users.c_str()));
        } else {
            EXPECT_EQ(fileBytes(users), c.answer == IDYES && c.failed.empty() ? png : edited);
        }
        if (c.inTheWay == USERS_FILE_READ_ONLY) {
            const DWORD attributes = GetFileAttributesA(users.c_str());
            EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
                << "the file was made writable";
            SetFileAttributesA(users.c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        if (c.mode == ARCHIVE_GOOD) {
            EXPECT_EQ(fileBytes(target + "bmp_24.bmp"), bmp);
        }
        if (c.below[0]) {
            EXPECT_EQ(fileBytes(target + "base_rgb.png"), png);
        }
        // Nothing else stays: only the files there before and the entries.
        for (const std::string& name : namesIn(target))
            EXPECT_TRUE(before.count(name) || name == "bmp_24.bmp" || name == "base_rgb.png") << name;
        deleteFolder(folder.c_str(), 1);
    }
}

// "保存" over the file of a disk too small for the entry, answered Yes: the
// file stays byte for byte and alone, and the entry is named as not saved.
// Before this program runs, the Linux side mounts the disk at
// scratch/entry_full_disk holding original.png (tests/formats/full-disk.sh),
// and checks the file again afterwards.
TEST(ArchiveBrowser, SaveOverAFileOnAFullDiskLeavesTheFileWhole) {
    const std::string disk = scratchPath("entry_full_disk") + "\\";
    const std::string original = disk + "original.png";
    const std::vector<unsigned char> before = fileBytes(original);
    if (before.empty()) GTEST_SKIP() << "no small disk was mounted for this run";
    ViewerWindow w("plugins_browser_save_full");
    installPlugins(w);
    // Noise, twice the whole disk.
    std::vector<unsigned char> large(512 * 1024);
    unsigned int state = 12345;
    for (unsigned char& byte : large) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<unsigned char>(state >> 24);
    }
    const std::string archive = w.folder() + "large.tsta";
    writeBytes(archive, tstaBytes(ARCHIVE_GOOD, {{"", "original.png", large}}));
    std::vector<std::string> questions;
    std::string report;
    {
        ChooserScript chooser(chosen(disk));
        DialogScript script({{IDCANCEL, "",
                              [&](HWND dialog) {
                                  SendDlgItemMessageA(dialog, IDC_ARCHIVE_LIST, LB_SETSEL, TRUE, -1);
                                  press(dialog, IDC_ARCHIVE_SAVE);
                              }},
                             {IDYES, "", [&](HWND box) { questions.push_back(messageBoxText(box)); }},
                             {IDOK, "", [&](HWND box) { report = messageBoxText(box); }}});
        EXPECT_EQ(w.viewer().open(archive.c_str(), -1, -1, nullptr), 1);
        EXPECT_TRUE(script.finish()) << script.answered() << " dialogs answered";
        EXPECT_TRUE(chooser.finish());
    }
    EXPECT_EQ(questions, std::vector<std::string>{entryReplacesFileText(original.c_str())});
    EXPECT_EQ(report, entriesNotSavedText({}, {original}));
    EXPECT_TRUE(fileBytes(original) == before) << "the file on the full disk changed";
    EXPECT_EQ(namesIn(disk), std::set<std::string>{"original.png"}) << "something was left beside the file";
}

// "保存" into the archive's own folder, where the chooser starts, with a
// plug-in that joins an entry's folder text and name directly. An entry whose
// texts, alone or in any form a plug-in can build of them, lead out of the
// chosen folder is refused and named; the user's file and the archive keep
// their bytes, no question is asked, and the plain entry after it is saved.
// Dots inside a name and a trail byte 0x5C refuse nothing; an entry is
// saved under its name alone.
TEST(ArchiveBrowser, SaveRefusesAnEntryWhoseTextsLeadOutOnceJoined) {
    ViewerWindow w("plugins_browser_save_joined");
    installPlugins(w);
    const std::string ARCHIVE = "arc.tsta";
    const std::vector<unsigned char> users = {'u', 's', 'e', 'r', 's'};
    const std::vector<unsigned char> entryBytes = {'e', 'n', 't', 'r', 'y'};
    const std::vector<unsigned char> png = readFixture("codecs/base_rgb.png");
    const struct Case {
        const char* what;
        const char* folder;
        const char* name;
        const char* saved;  // the file the entry becomes in the chosen folder; null when refused
        const char* made;   // what the chosen folder gains, when not that file itself
    } cases[] = {
        {"\"..\" made by the join", ".", ".\\victim.txt", nullptr, nullptr},
        {"\"..\" made by the join, onto the archive", ".", ".\\arc.tsta", nullptr, nullptr},
        {"\"..\" made by the join, then a slash", ".", "./victim.txt", nullptr, nullptr},
        {"\"..\" made of two single dots", ".", ".", nullptr, nullptr},
        {"a drive", "C:", "victim.txt", nullptr, nullptr},
        {"a root", "\\", "victim.txt", nullptr, nullptr},
        {"a stream of the user's file", "victim.txt", ":s", nullptr, nullptr},
        {"a device made by the join", "NU", "L.txt", nullptr, nullptr},
        {"three dots alone", "...", "victim.txt", nullptr, nullptr},
        {"a leading slash", "", "/victim.txt", nullptr, nullptr},
        {"a name's leading '\\' that a folder text's last lead byte takes", "\x95", "\\victim.txt", nullptr, nullptr},
        {"two dots that begin a name", ".", ".txt", ".txt", nullptr},
        {"a device's letters after a trail byte 0x5C", "\x95\x5C" "CO", "N.txt", "N.txt", nullptr},
        {"a trail byte 0x5C in the name", "", "\x95\x5C" "CON.txt", "\x95\x5C" "CON.txt", nullptr},
        {"a name that holds a folder", "", "sub\\entry.txt", "sub\\entry.txt", "sub\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string folder = twoDriveFolder("archive_save_joined");
        ASSERT_FALSE(folder.empty());
        const std::string archive = folder + ARCHIVE;
        const std::vector<unsigned char> archiveBytes =
            tstaBytes(ARCHIVE_FOLDER_TEXT_JOINED, {{c.folder, c.name, entryBytes}, {"", "base_rgb.png", png}});
        writeBytes(archive, archiveBytes);
        const std::string victim = folder + "victim.txt";
        writeBytes(victim, users);
        std::set<std::string> expected = namesIn(folder);
        expected.insert("base_rgb.png");
        if (c.saved) expected.insert(c.made ? c.made : c.saved);

        std::string report;
        std::vector<DialogStep> steps = {{IDCANCEL, "", [&](HWND dialog) {
                                              SendDlgItemMessageA(dialog, IDC_ARCHIVE_LIST, LB_SETSEL, TRUE, -1);
                                              press(dialog, IDC_ARCHIVE_SAVE);
                                          }}};
        if (!c.saved) steps.push_back({IDOK, "", [&](HWND box) { report = messageBoxText(box); }});
        {
            ChooserScript chooser(chosen(folder));
            DialogScript script(steps);
            EXPECT_EQ(w.viewer().open(archive.c_str(), -1, -1, nullptr), 1);
            EXPECT_TRUE(script.finish()) << script.answered() << " dialogs answered";
            EXPECT_TRUE(chooser.finish());
        }
        if (!c.saved) {
            EXPECT_EQ(report, entriesNotSavedText({}, {folder + c.name}));
        } else {
            EXPECT_EQ(fileBytes(folder + c.saved), entryBytes);
        }
        EXPECT_EQ(fileBytes(victim), users);
        EXPECT_EQ(fileBytes(archive), archiveBytes);
        EXPECT_EQ(fileBytes(folder + "base_rgb.png"), png);
        // Nothing else stays.
        EXPECT_EQ(namesIn(folder), expected);
        deleteFolder(folder.c_str(), 1);
    }
}

// "保存" of an entry whose name in the archive is longer than the listing's
// field, which shows it cut (with an end or without one), and whose whole
// name climbs out of the folder a plug-in is given, by one level or several.
// The entry is saved in the chosen folder under the name listed: the user's
// file beside the archive, the archive and the files above the chosen folder
// keep their bytes, the question comes only for a file of the listed name
// there, and the entry after it is saved.
TEST(ArchiveBrowser, SaveWritesAnEntryOnlyUnderItsListedNameWhateverNameThePluginHolds) {
    ViewerWindow w("plugins_browser_save_long");
    installPlugins(w);
    const std::string ARCHIVE = "arc.tsta";
    const std::vector<unsigned char> users = {'u', 's', 'e', 'r', 's'};
    const std::vector<unsigned char> entryBytes = {'e', 'n', 't', 'r', 'y'};
    const std::vector<unsigned char> png = readFixture("codecs/base_rgb.png");
    const struct Case {
        const char* what;
        int mode;
        const char* levels;  // climbed above the folder the plug-in is given
        const char* name;    // the whole name's last part, which the listed one begins with
        const char* below;   // the chosen folder below the archive's; "" the archive's
        int answer;          // to the question about a file of the listed name there; 0 none is there
    } cases[] = {
        {"cut with an end, one level up", ARCHIVE_LONG_NAME_CUT, "1", "victim.txt", "", 0},
        {"cut without an end, two levels up", ARCHIVE_LONG_NAME_UNENDED, "2", "victim.txt", "", 0},
        {"cut with an end, three levels up", ARCHIVE_LONG_NAME_CUT, "3", "victim.txt", "", 0},
        {"cut without an end, three levels up", ARCHIVE_LONG_NAME_UNENDED, "3", "victim.txt", "", 0},
        {"three levels up, named like the archive", ARCHIVE_LONG_NAME_CUT, "3", "arc.tsta", "", 0},
        {"four levels up, from a folder below", ARCHIVE_LONG_NAME_UNENDED, "4", "arc.tsta", "inner\\", 0},
        {"five levels up, from a folder two below", ARCHIVE_LONG_NAME_CUT, "5", "victim.txt", "in\\ner\\", 0},
        {"over a file of the listed name, answered No", ARCHIVE_LONG_NAME_CUT, "3", "victim.txt", "", IDNO},
        {"over a file of the listed name, answered Yes", ARCHIVE_LONG_NAME_UNENDED, "3", "victim.txt", "", IDYES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string folder = twoDriveFolder("archive_long");
        ASSERT_FALSE(folder.empty());
        const std::string archive = folder + ARCHIVE;
        const std::vector<unsigned char> archiveBytes =
            tstaBytes(c.mode, {{c.levels, c.name, entryBytes}, {"", "base_rgb.png", png}});
        writeBytes(archive, archiveBytes);
        const std::string victim = folder + "victim.txt";
        writeBytes(victim, users);
        const std::string target = folder + c.below;
        makeFolderPath(target.c_str());
        const std::string listed = c.name + std::string(199 - std::strlen(c.name), 'x');
        if (c.answer) writeBytes(target + listed, users);
        const std::set<std::string> aboveBefore = namesIn(folder);
        std::set<std::string> expected = namesIn(target);
        expected.insert(listed);
        expected.insert("base_rgb.png");

        std::vector<std::string> questions;
        std::vector<DialogStep> steps = {{IDCANCEL, "", [&](HWND dialog) {
                                              SendDlgItemMessageA(dialog, IDC_ARCHIVE_LIST, LB_SETSEL, TRUE, -1);
                                              press(dialog, IDC_ARCHIVE_SAVE);
                                          }}};
        if (c.answer) steps.push_back({c.answer, "", [&](HWND box) { questions.push_back(messageBoxText(box)); }});
        {
            ChooserScript chooser(chosen(target));
            DialogScript script(steps);
            EXPECT_EQ(w.viewer().open(archive.c_str(), -1, -1, nullptr), 1);
            EXPECT_TRUE(script.finish()) << script.answered() << " dialogs answered";
            EXPECT_TRUE(chooser.finish());
        }
        EXPECT_EQ(questions, c.answer ? std::vector<std::string>{entryReplacesFileText((target + listed).c_str())}
                                      : std::vector<std::string>{});
        EXPECT_EQ(fileBytes(target + listed), c.answer == IDNO ? users : entryBytes);
        EXPECT_EQ(fileBytes(target + "base_rgb.png"), png) << "the entry after it";
        EXPECT_EQ(fileBytes(victim), users);
        EXPECT_EQ(fileBytes(archive), archiveBytes);
        EXPECT_EQ(namesIn(target), expected);
        if (c.below[0]) {
            EXPECT_EQ(namesIn(folder), aboveBefore);
        }
        deleteFolder(folder.c_str(), 1);
    }
}

TEST(PluginDialog, ListsPluginsAndShowsTheSelectedOnesDetails) {
    ViewerWindow w("plugins_dialog");
    installPlugins(w);
    std::vector<std::string> lines;
    std::vector<std::string> first, second;
    auto details = [](HWND dialog) {
        return std::vector<std::string>{itemText(dialog, IDC_PLUGIN_KIND), itemText(dialog, IDC_PLUGIN_EXTENSIONS),
                                        itemText(dialog, IDC_PLUGIN_FILE_TYPE), itemText(dialog, IDC_PLUGIN_FILE)};
    };
    DialogScript script({{IDCANCEL, "", [&](HWND dialog) {
                              lines = listBoxItems(dialog, IDC_PLUGIN_LIST);
                              first = details(dialog);
                              saveWindowShot(dialog, shotPath("plugin_dialog.bmp"));
                              HWND list = GetDlgItem(dialog, IDC_PLUGIN_LIST);
                              SendMessageA(list, LB_SETCURSEL, 1, 0);
                              SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_PLUGIN_LIST, LBN_SELCHANGE),
                                           reinterpret_cast<LPARAM>(list));
                              second = details(dialog);
                          }}});
    w.viewer().onCommand(IDM_HELP_PLUGINS);
    EXPECT_TRUE(script.finish());
    EXPECT_EQ(lines, (std::vector<std::string>{"Test archive extractor", "Test import filter"}));
    EXPECT_EQ(first, (std::vector<std::string>{"Archive extractor / Multi-picture", "*.tsta", "Test archive",
                                               "tstarc.spi"}));
    EXPECT_EQ(second,
              (std::vector<std::string>{"Import filter / Normal", "*.tsti", "Test picture", "tstimp.spi"}));
}

TEST(PluginDialog, EmptyPluginFolderShowsNothingAndNoFolderAsksForOne) {
    ViewerWindow w("plugins_dialog_empty");
    std::string folder = w.folder() + "plug-in\\";
    deleteFolder(folder.c_str(), 1);
    makeFolderPath(folder.c_str());
    std::vector<std::string> lines = {"x"}, texts;
    DialogScript script({{IDCANCEL, "", [&](HWND dialog) {
                              lines = listBoxItems(dialog, IDC_PLUGIN_LIST);
                              texts = {itemText(dialog, IDC_PLUGIN_KIND), itemText(dialog, IDC_PLUGIN_FILE)};
                          }}});
    w.viewer().onCommand(IDM_HELP_PLUGINS);
    EXPECT_TRUE(script.finish());
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(texts, (std::vector<std::string>{"", ""}));

    w.viewer().freePlugins();
    clearPluginFolder(w);
    std::string text;
    DialogScript asked({{IDOK, "", [&](HWND box) { text = messageBoxText(box); }}});
    w.viewer().onCommand(IDM_HELP_PLUGINS);
    EXPECT_TRUE(asked.finish());
    EXPECT_EQ(text, viewerMessage(40));
}

TEST(PluginDialog, KindLineNamesKindAndCount) {
    struct Case {
        int flags;
        const char* text;
    } cases[] = {{PLUGIN_IMPORT | PLUGIN_NORMAL, "Import filter / Normal"},
                 {PLUGIN_ARCHIVE | PLUGIN_MULTI, "Archive extractor / Multi-picture"},
                 {PLUGIN_EXPORT | PLUGIN_NORMAL, "Export filter / Normal"},
                 {0, "? / ?"}};
    for (const Case& c : cases) {
        char text[64];
        pluginKindText(c.flags, text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
}
