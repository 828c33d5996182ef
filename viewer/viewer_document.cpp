// The road by which a picture becomes the open document and stops being it:
// open, load, close with the save question, New, and the walk through the
// pictures of the shown file's folder.
#include "viewer/viewer.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/back_buffer.h"
#include "core/command_line.h"
#include "core/file_system.h"
#include "core/keyed_list.h"
#include "core/open_questions.h"
#include "core/scroll_bar.h"
#include "core/shell.h"
#include "core/shortcut.h"
#include "core/worker_thread.h"
#include "formats/image_file.h"
#include "formats/picture_plugin.h"
#include "resources/resource.h"
#include "shell/messages.h"
#include "surface/band_pool.h"
#include "surface/surface_engine.h"
#include "viewer/main_window.h"
#include "viewer/menu_state.h"
#include "viewer/new_image_dialog.h"
#include "viewer/on_screen_display.h"
#include "viewer/plugin_dialogs.h"

namespace {

// Stands for "ask the user" where a path is expected. Windows allows no < or > in a file name, so
// it cannot clash with a real one.
const char DIALOG_PATH[] = "<dialog>";
const int MONITOR_TEST_PATH_MESSAGE = 59;
const int OPEN_FILTER_SIZE = 32768;

// Appends text and its NUL; 1 when it would not fit (the last byte stays for the final NUL).
int appendPiece(char* buffer, int size, int* used, const char* text) {
    int length = lstrlenA(text);
    // length + 2 counts the text, its own NUL and the list's final NUL. With size 32 and 20 bytes
    // used, a text of 10 just fits (20 + 10 + 2 = 32) and used becomes 31, so byte 31 stays zero.
    // A text of 11 is left out whole, and buffer and used stay as they were.
    if (*used + length + 2 > size) return 1;
    std::memcpy(buffer + *used, text, static_cast<size_t>(length) + 1);
    *used += length + 1;
    return 0;
}

// The shortcut's target, or the path itself when it cannot be resolved.
// PATH_UNSPELLABLE for a target the code page cannot spell: path then names
// the deepest of its folders that it can.
int resolveShortcut(char* path) {
    char extension[PATH_SIZE];
    extensionOf(extension, path, 1);
    if (lstrcmpA(extension, ".lnk") != 0) return 0;
    HRESULT com = CoInitialize(nullptr);
    ShortcutResolver resolver;
    // Stays 1 when the resolver cannot be created: path is then left alone and 0 returned, so the
    // caller goes on with the shortcut file itself.
    int rc = 1;
    char target[PATH_SIZE] = "";
    if (resolver.create() == 0) {
        rc = resolver.resolve(path, target);
        resolver.release();
    }
    // S_FALSE, COM already up on this thread, counts as success too and needs its own
    // CoUninitialize; after a failed CoInitialize there is nothing to balance. The resolver is
    // released before this, while COM is still up.
    if (SUCCEEDED(com)) CoUninitialize();
    if (rc == 0 || rc == PATH_UNSPELLABLE) lstrcpynA(path, target, PATH_SIZE);
    return rc == PATH_UNSPELLABLE ? rc : 0;
}

}  // namespace

// Gives 0 when the picture is open, 1 when it could not be opened and the former one is already
// closed, and 2 when no file was chosen or the close was refused, so that the former one is still
// there. walkFolder stops on that 2. A loadMode of -1 means a file path; with another value the
// path goes unchanged to loadImage as an archive entry.
int Viewer::open(const char* path, int archiveIndex, int loadMode, const void*) {
    char file[PATH_SIZE] = {};
    lstrcpynA(file, path ? path : "", sizeof file);
    if (lstrcmpA(file, DIALOG_PATH) == 0) {
        std::vector<char> filter(OPEN_FILTER_SIZE, 0);
        buildFileFilter(filter.data(), OPEN_FILTER_SIZE, 0);
        char folder[PATH_SIZE] = {};
        // The dialog starts in the folder of the shown file, or of the archive the shown entry
        // came from. With neither, folder stays empty and chooseFile gets a null instead.
        if (source_ == SOURCE_FILE) folderOf(folder, viewState_.path);
        else if (source_ == SOURCE_ARCHIVE_ENTRY) folderOf(folder, viewState_.archivePath);
        // The marker must go before the dialog gets this buffer as the file name to fill.
        file[0] = 0;
        setModalOpen(1);
        int chosen = chooseFile(mainWindow, 0, viewerMessage(0), file, filter.data(), 1, nullptr,
                                folder[0] ? folder : nullptr);
        setModalOpen(0);
        if (chosen != 0) return 2;
    }
    // With a picture open the window keeps its size, because loadImage is about to fit it to the
    // next one; with none open it takes the empty size. The close comes after the dialog, so a
    // cancelled choice costs nothing.
    if (closeImage((viewState_.flags & VS_OPEN) ? 0 : 1) != 0) return 2;
    // An empty path therefore means "just close": openFromCommandLine uses it that way.
    if (!file[0]) return 1;
    if (loadMode == -1) {
        // A relative name is the start folder's; the folder walk needs the
        // whole path. One that cannot be made whole is no file to open.
        char full[PATH_SIZE];
        const int whole = wholePathOf(file, full, sizeof full);
        if (whole != 0) {
            tellUnusable(whole == PATH_UNSPELLABLE ? unspellablePathText(full) : pathTooLongText(file));
            return 1;
        }
        lstrcpynA(file, full, sizeof file);
        // A target that cannot be named is no file to open: its look-alike is another.
        if (resolveShortcut(file) == PATH_UNSPELLABLE) {
            tellUnusable(unspellablePathText(file));
            return 1;
        }
    }
    lstrcpynA(pathToOpen_, file, sizeof pathToOpen_);
    currentArchiveIndex_ = archiveIndex;
    if (loadImage(file, loadMode) == 0) return 0;
    // The first close may have left the window at the old picture's size, and loadImage can fail
    // with some surfaces already made. This second close deletes them and shrinks the window.
    closeImage(1);
#if LM_BITS == 32
    // A file no codec or import filter reads may be an archive.
    if (loadMode == -1 && mainWindow) {
        // closeImage has just reset the view state, so the path is put back for the archive
        // browser to find.
        lstrcpynA(viewState_.path, file, sizeof viewState_.path);
        runArchiveBrowser(mainWindow, this);
    }
#endif
    return 1;
}

int Viewer::openFromCommandLine(const char* item, int archiveIndex, int loadMode) {
    // Cut, the item could name another picture, which Save would then write.
    // One that fits is opened whole, an archive's too ("<dialog>" as given).
    char path[PATH_SIZE];
    const int rc = readCommandLineItem(item, path, sizeof path, 1);
    if (rc == 0)
        return open(item && std::strcmp(item, DIALOG_PATH) == 0 ? item : path, archiveIndex, loadMode, nullptr);
    open("", -1, -1, nullptr);
    tellUnusable(rc == PATH_UNSPELLABLE ? unspellablePathText(path) : pathTooLongText(item));
    return 1;
}

void Viewer::tellUnusable(const std::string& text) {
    setModalOpen(1);
    showMessageBox(mainWindow, text.c_str(), messageCaption(), messageKindStyle(MESSAGE_FAILURE));
    setModalOpen(0);
}

namespace {

// The start's picture, decoded by the worker; read once the worker is done.
struct StartPicture {
    char path[PATH_SIZE];
    DecodedPicture picture;
};
// Shared with the worker without a lock; the order of calls keeps the two apart.
// startPictureDecode fills the path before the thread starts, the worker alone writes the picture
// while it runs, and takeStartPicture waits for its end before reading.
StartPicture startPicture;

// The band threads are started here too, off the window's way: the start's
// first fills of fresh blocks share their page faults out to them.
int decodeStartPicture(int) {
    bandHelpers();
    return decodePicture(startPicture.path, 1, &startPicture.picture);
}

}  // namespace

void Viewer::startPictureDecode(const char* path) {
    // A set startDecode_ means a worker whose result has not been taken yet, so startPicture must
    // not be touched. Giving up here or below costs only time: loadImage then decodes the file
    // itself.
    if (startDecode_ || !path || !path[0]) return;
    // The whole path, as the open will have it.
    if (readCommandLineItem(path, startPicture.path, sizeof startPicture.path, 1) != 0) return;
    // Zeroed so that a decode that stops early leaves a null block for takeStartPicture to
    // release.
    std::memset(&startPicture.picture, 0, sizeof startPicture.picture);
    std::unique_ptr<WorkerThread> worker(new (std::nothrow) WorkerThread());
    if (!worker || worker->create(0) != 0 || worker->start(decodeStartPicture, 0) != 0) return;
    // Stored only after the start succeeded; takeStartPicture relies on this, since it waits for
    // whatever worker it finds here.
    startDecode_ = std::move(worker);
}

// Gives 0 when the worker's picture became SURFACE_IMAGE. The worker is used up by the first call,
// whatever the result, so a later load finds none and decodes for itself.
int Viewer::takeStartPicture(const char* path) {
    if (!startDecode_) return 1;
    waitForWorker(startDecode_.get());
    const int result = startDecode_->poll();
    startDecode_.reset();
    DecodedPicture& picture = startPicture.picture;
    int taken = 1;
    // The match is by exact bytes. A path written differently for the same file is simply decoded
    // again, which is slower but gives the right picture.
    if (result == 0 && surfaceEngine_ && path && std::strcmp(path, startPicture.path) == 0)
        taken = surfaceEngine_->adoptPicture(SURFACE_IMAGE, &picture);
    // Settles who owns a block still held in raw, be it a refused picture or one of another path:
    // the engine gets it as its spare block, or it is freed when there is no engine. Deleting a
    // null block does nothing. The fields are cleared afterwards so that no stale pointer stays in
    // the static record.
    if (picture.raw && surfaceEngine_) surfaceEngine_->setSpareBlock(picture.raw, picture.bytes);
    else ::operator delete[](picture.raw);
    picture.raw = nullptr;
    picture.bytes = 0;
    return taken;
}

int Viewer::loadImage(const char* path, int loadMode) {
    std::uint32_t t0 = clock_();
    ViewState& vs = viewState_;
    if (!surfaceEngine_) return 1;
    // For an archive entry the path is given as null: nothing can match, but the worker is still
    // waited for and its block released.
    const bool decodedAhead = takeStartPicture(loadMode == -1 ? path : nullptr) == 0;
    SurfaceEngine& engine = *surfaceEngine_;
    if (loadMode == -1) {
        if (!decodedAhead && loadPicture(SURFACE_IMAGE, path, 1) != 0) return 1;
        lstrcpynA(vs.path, path, sizeof vs.path);
        vs.archivePath[0] = 0;
        source_ = SOURCE_FILE;
    } else {
#if LM_BITS == 32
        if (loadArchiveEntryPicture(path) != 0) return 1;
#else
        return 1;  // archive entries are read through plug-ins, which this build does not have
#endif
    }

    // From here both sources go the same way: the pixels are in SURFACE_IMAGE, and the view state
    // is filled from them. Without a description the picture counts as 32 bits without alpha.
    const PictureInfo* info = engine.getPictureInfo(SURFACE_IMAGE);
    int width = 0, height = 0;
    engine.getSize(SURFACE_IMAGE, &width, &height);
    vs.imageWidth = width;
    vs.imageHeight = height;
    vs.imageBits = info ? info->bitsPerPixel : 32;
    vs.imageHasAlpha = info && info->hasAlpha ? 1 : 0;
    vs.shownWidth = width;
    vs.shownHeight = height;
    // Covers the decode or the wait for the worker, but not the alpha split and window fitting
    // below.
    vs.loadTime = static_cast<int>(clock_() - t0);

    if (opensAtActualSize() && !(vs.flags & VS_NAVIGATING)) {
        vs.zoomX = vs.zoomY = ZOOM_100_PERCENT;
    } else {
        // The zoom closeImage stored from the picture before. Each axis is checked by itself, so a
        // value below 256, such as a 0, turns to 100 percent without touching the other.
        vs.zoomX = dialogDefaults_.zoomX >= 256 ? dialogDefaults_.zoomX : ZOOM_100_PERCENT;
        vs.zoomY = dialogDefaults_.zoomY >= 256 ? dialogDefaults_.zoomY : ZOOM_100_PERCENT;
    }

    if (vs.imageHasAlpha) {
        // The alpha channel is kept apart as a gray picture; saving merges it back.
        if (engine.createSurface(SURFACE_ALPHA, width, height, 1) != 0) return 1;
        BlitRequest r = blitRequest(SURFACE_ALPHA, SURFACE_IMAGE, 0, 0, width, height, OP_ALPHA_CHANNEL);
        r.p1 = 2;
        engine.blit(r);
        // Must follow the blit, which takes its values from this very channel.
        engine.setAlpha(SURFACE_IMAGE, 0);
    }

    fitWindowToImage();
    enableDocumentMenus();
    selectInitialChannel();
    // Set only when everything has worked. walkFolder reads this flag to tell a picture that
    // opened from one to skip.
    vs.flags |= VS_OPEN;
    lastLoadTime_ = clock_();
    return 0;
}

// Answers 0 when a codec or an import filter recognises the file, without decoding it into a
// surface or touching the open picture. The length is checked first because a cut path could name
// another file. The shortcut is resolved in a local copy, so the caller's path stays as it was.
int Viewer::checkPictureFile(const char* path) {
    if (!path || !path[0] || lstrlenA(path) >= PATH_SIZE) return 1;
    char file[PATH_SIZE];
    lstrcpynA(file, path, sizeof file);
    if (resolveShortcut(file) == PATH_UNSPELLABLE) return 1;
    ImageFile image(0);
    if (image.open(file, nullptr, 0, 0) == 0 && image.getInfo()) return 0;
#if LM_BITS == 32
    if (isToolPathMissing(0)) return 1;
    loadPlugins();
    for (KeyedListNode* node = plugins_ ? plugins_->head() : nullptr; node; node = node->next) {
        const PicturePlugin* plugin = static_cast<const PicturePlugin*>(node->data);
        if (plugin && (plugin->getFlags() & PLUGIN_IMPORT) && plugin->isSupported(file, nullptr) == 0) return 0;
    }
#endif
    return 1;
}

int Viewer::loadPicture(int id, const char* path, int describe) {
    if (!surfaceEngine_) return 1;
    // The built-in codecs go first; plug-ins are loaded only once a codec has refused a picture.
    if (surfaceEngine_->loadSurface(id, path, nullptr, 0, 0, describe, nullptr) == 0) return 0;
    return loadPictureWithPlugins(id, path, describe);
}

int Viewer::loadPictureWithPlugins(int id, const char* path, int describe) {
#if LM_BITS == 32
    // What the codecs refuse, an import filter may read.
    if (surfaceEngine_ && !isToolPathMissing(0)) {
        loadPlugins();
        return surfaceEngine_->loadSurfaceWithPlugins(id, path, 0, 0, describe, plugins_.get());
    }
#else
    (void)id;
    (void)path;
    (void)describe;
#endif
    return 1;
}

// Gives 1 when the picture stays, and then its surfaces and view state have not been touched; 0
// when it is gone. Calling it with nothing open is allowed, and open does so after a failed load.
// The window work comes before resetViewState because it still needs the old path.
int Viewer::closeImage(int shrink) {
    ViewState& vs = viewState_;
    closeEffectDialog();
    if (vs.flags & VS_MODIFIED) {
        setModalOpen(1);
        int answer = askViewerQuestion(mainWindow, 2);
        setModalOpen(0);
        // A question that could not be shown was never answered No: the
        // picture and its edits stay, as after a failed save.
        if (answer == ANSWER_NONE) return 1;
        // A failed or refused save keeps the picture and its edits; a cancelled one discards them.
        if (answer == ANSWER_YES) {
            // Marks, for the length of the save, that it is part of a close. Of the save's results
            // only 1 stops the close.
            closing_ = 1;
            int saved = saveAs(1);
            closing_ = 0;
            if (saved == 1) return 1;
        }
    }
    if (surfaceEngine_) surfaceEngine_->deleteSurface(SURFACE_VIEW);
    if (horizontalBar) horizontalBar->setRange(MIN_CLIENT_WIDTH, MIN_CLIENT_WIDTH, 0, 0, 0);
    if (verticalBar) verticalBar->setRange(MIN_CLIENT_HEIGHT, MIN_CLIENT_HEIGHT, 0, 0, 0);

    if (mainWindow) {
        RECT rc = {};
        // Read before any resizing, so what is remembered below is the place the user gave the
        // window.
        GetWindowRect(mainWindow, &rc);
        if (shrink) {
            int width = 0, height = 0;
            mainWindowSizeFor(MIN_CLIENT_WIDTH, MIN_CLIENT_HEIGHT, &width, &height);
            // A full-screen window gets its frame back.
            LONG_PTR style = GetWindowLongPtrA(mainWindow, GWL_STYLE);
            // Only the named bits change; the other style bits are carried over. SetWindowLongPtr
            // alone does not redraw the frame: SWP_FRAMECHANGED in the calls below makes Windows
            // apply the new style.
            style = (style & ~static_cast<LONG_PTR>(WS_VSCROLL | WS_HSCROLL)) | WS_CAPTION | WS_SYSMENU |
                    WS_MINIMIZEBOX;
            SetWindowLongPtrA(mainWindow, GWL_STYLE, style);
            HWND order = staysOnTop() ? HWND_TOPMOST : HWND_TOP;
            // For an ordinary picture the window stays where it is and its place is remembered.
            // For the monitor test the remembered place is put back instead, and the test's own
            // position is not stored.
            if (lstrcmpA(vs.path, viewerMessage(MONITOR_TEST_PATH_MESSAGE)) != 0) {
                SetWindowPos(mainWindow, order, 0, 0, width, height,
                             SWP_NOMOVE | SWP_SHOWWINDOW | SWP_FRAMECHANGED);
                dialogDefaults_.windowX = rc.left;
                dialogDefaults_.windowY = rc.top;
            } else {
                SetWindowPos(mainWindow, order, dialogDefaults_.windowX, dialogDefaults_.windowY, width, height,
                             SWP_SHOWWINDOW | SWP_FRAMECHANGED);
            }
            InvalidateRect(mainWindow, nullptr, TRUE);
            updateTitle(-1);
            SetForegroundWindow(mainWindow);
        } else {
            dialogDefaults_.windowX = rc.left;
            dialogDefaults_.windowY = rc.top;
        }
    }
    // Guarded so that a close with nothing open, like the second one after a failed load, does not
    // overwrite the zoom the last real picture left for loadImage.
    if (vs.flags & VS_OPEN) {
        dialogDefaults_.zoomX = vs.zoomX;
        dialogDefaults_.zoomY = vs.zoomY;
    }
    forgetFaces();
    if (surfaceEngine_) {
        surfaceEngine_->deleteSurface(SURFACE_IMAGE);
        surfaceEngine_->deleteSurface(SURFACE_ALPHA);
        surfaceEngine_->deleteSurface(SURFACE_PREVIEW);
    }
    disableDocumentMenus();
    // These two flags describe the window and the walk, not the picture, so they are carried over
    // the reset.
    std::uint32_t kept = vs.flags & (VS_FULL_SCREEN | VS_NAVIGATING);
    resetViewState();
    vs.flags |= kept;
    lastLoadTime_ = 0;
    osd_->invalidateHistogram();
    // With no source, walkFolder does nothing until a file or an archive entry is loaded again.
    source_ = SOURCE_NONE;
    clearUndo();
    return 0;
}

void Viewer::closeAll() {
    closeWindowsOfClass(mainWindow, "KIB_LM", 0);
    closeImage(1);
}

// Gives 0 when the new picture is open, 1 when it could not be made and 2 when the old picture was
// kept or the dialog left. The old picture is closed before the dialog appears, so leaving the
// dialog does not bring it back.
int Viewer::newImage(const NewImageRecord* record) {
    // A size given (paste's) is refused before the open picture is closed.
    if (record && refuseLargePicture(record->width, record->height)) return 1;
    if (closeImage(1) != 0) return 2;
    NewImageRecord chosen = {800, 600, 32};
    if (record) {
        chosen = *record;
    } else {
        // Points at a local variable, so it must be null again before this method returns.
        viewState_.dialogRecord = &chosen;
        setModalOpen(1);
        int result = runNewImageDialog(mainWindow, &chosen);
        setModalOpen(0);
        viewState_.dialogRecord = nullptr;
        if (result != 0) return 2;
    }
    if (!surfaceEngine_) return 1;
    SurfaceEngine& engine = *surfaceEngine_;
    std::uint32_t t0 = clock_();
    // Any depth other than 24 becomes 32, for example a record asking for 8.
    int bits = chosen.bits == 24 ? 24 : 32;
    // The same bounds as the dialog.
    if (chosen.width < 1 || chosen.height < 1 || refuseLargePicture(chosen.width, chosen.height)) return 1;
    // The memory may not hold the picture (or its alpha channel) of a size the dialog takes.
    if (engine.createSurface(SURFACE_IMAGE, chosen.width, chosen.height, 0) != 0 ||
        (bits == 32 && engine.createSurface(SURFACE_ALPHA, chosen.width, chosen.height, 0) != 0)) {
        // SURFACE_IMAGE may have been made before the alpha surface failed; it must not stay
        // behind without an open document.
        engine.deleteSurface(SURFACE_IMAGE);
        showEditFailure(pictureNoMemoryText(chosen.width, chosen.height));
        return 1;
    }
    // The picture starts black. With 32 bits the separate alpha surface starts at 255 throughout,
    // the same split of colour and alpha that loadImage makes.
    engine.fillSurface(SURFACE_IMAGE, 0, 0, 0, 0);
    if (bits == 32) engine.fillSurface(SURFACE_ALPHA, 255, 255, 255, 0);
    PictureInfo* info = engine.getPictureInfo(SURFACE_IMAGE);
    if (info) {
        info->width = chosen.width;
        info->height = chosen.height;
        info->bitsPerPixel = bits;
        info->colorModel = COLOR_RGB;
        info->channels = bits == 32 ? 4 : 3;
        info->hasAlpha = bits == 32 ? 1 : 0;
    }
    openMadePicture(viewerMessage(58), chosen.width, chosen.height, bits, t0);
    markModified(1);
    return 0;
}

// Opens a picture already in the surfaces: the caller must have made SURFACE_IMAGE, and
// SURFACE_ALPHA as well for 32 bits. The path holds a title here, not a file name; source_ is left
// alone, and after closeImage that is SOURCE_NONE, so the folder walk stays out.
void Viewer::openMadePicture(const char* title, int width, int height, int bits, std::uint32_t started) {
    ViewState& vs = viewState_;
    lstrcpynA(vs.path, title, sizeof vs.path);
    lstrcpynA(vs.archivePath, title, sizeof vs.archivePath);
    vs.imageWidth = vs.shownWidth = width;
    vs.imageHeight = vs.shownHeight = height;
    vs.imageBits = bits;
    vs.imageHasAlpha = bits == 32 ? 1 : 0;
    vs.zoomX = vs.zoomY = ZOOM_100_PERCENT;
    vs.loadTime = static_cast<int>(clock_() - started);
    fitWindowToImage();
    enableDocumentMenus();
    selectInitialChannel();
    vs.flags |= VS_OPEN;
}

void Viewer::openFirstFile() { walkFolder(1, 1, 0); }
void Viewer::openPreviousFile(int throttle) { walkFolder(-1, 0, throttle); }
void Viewer::openNextFile(int throttle) { walkFolder(1, 0, throttle); }
void Viewer::openLastFile() { walkFolder(-1, 1, 0); }

void Viewer::walkFolder(int step, int fromEnd, int throttle) {
    ViewState& vs = viewState_;
    if (throttle && !passInputThrottle()) return;
#if LM_BITS == 32
    if (source_ == SOURCE_ARCHIVE_ENTRY) {
        walkArchive(step, fromEnd);
        return;
    }
#endif
    if (source_ != SOURCE_FILE) return;
    char remembered[PATH_SIZE];
    // Kept because each failed open resets the view state, and the path would be lost when no file
    // of the folder opens.
    lstrcpynA(remembered, vs.path, sizeof remembered);
    buildFolderList();
    if (!folderList_) return;
    int count = folderList_->count();
    // Starts one place outside the list, so that the first step lands on its end. With 5 files,
    // First goes from -1 to 0 and Last from 5 to 4. Otherwise the walk starts at the shown file.
    int index = fromEnd ? (step > 0 ? -1 : count) : currentFolderIndex_;
    int loop = loopsFolderWalk() && !fromEnd;
    for (int tries = 0; tries <= count; ++tries) {
        index = nextWalkIndex(index, step, count, loop);
        // Meeting the starting file ends the walk. With 5 files, looping from 3 and none readable,
        // it tries 4, 0, 1 and 2 and stops at 3. First on the first file stops at once, so the
        // shown picture is not reopened.
        if (index < 0 || index == startFolderIndex_) break;
        const FileEntry* entry = static_cast<const FileEntry*>(folderList_ ? folderList_->find(index) : nullptr);
        if (!entry) break;
        char path[PATH_SIZE];
        lstrcpynA(path, entry->path, sizeof path);
        if (open(path, -1, -1, nullptr) == 2) return;  // the shown picture was kept
        if (vs.flags & VS_OPEN) {
            currentFolderIndex_ = startFolderIndex_ = index;
            return;
        }
        // The file could not be read, so the walk goes on to the next. The flag survives
        // closeImage, and loadImage then uses the remembered zoom even when pictures open at
        // actual size.
        vs.flags |= VS_NAVIGATING;
    }
    if (!(vs.flags & VS_OPEN)) {
        lstrcpynA(vs.path, remembered, sizeof vs.path);
        refresh();
    }
}

// With 5 files, stepping on from 4 gives 0 when looping and -1 otherwise; stepping back from 0
// gives 4 or -1. An empty list gives -1 in both cases.
int nextWalkIndex(int index, int step, int count, int loop) {
    index += step;
    if (index >= 0 && index < count) return index;
    if (!loop || count <= 0) return -1;
    return index < 0 ? count - 1 : 0;
}

void Viewer::buildFolderList() {
    const char* shown = viewState_.path;
    // The shown path may name its file in other letters than the listing:
    // the file system takes them for one file, and so does the list.
    if (folderList_ && currentFolderIndex_ >= 0) {
        const FileEntry* entry = static_cast<const FileEntry*>(folderList_->find(currentFolderIndex_));
        // The list is still good while the entry at the current index names the shown file, so a
        // walk within one folder does not list it again.
        if (entry && samePath(entry->path, shown)) return;
    }
    freeFolderList();
    folderList_.reset(new KeyedList());
    KeyedList extensions;
    listOpenExtensions(&extensions);
#if LM_BITS == 32
    appendPluginExtensions(&extensions, 1);
#endif
    char folder[PATH_SIZE];
    if (folderOf(folder, shown) == 0)
        listFolder(folder, nullptr, &extensions, folderList_.get(), LIST_FILES | LIST_SORT_BY_NAME);
    int index = -1;
    for (KeyedListNode* node = folderList_->head(); node; node = node->next) {
        const FileEntry* entry = static_cast<const FileEntry*>(node->data);
        if (entry && samePath(entry->path, shown)) {
            index = node->key;
            break;
        }
    }
    if (index < 0) {
        // The shown file may be missing from the listing, for instance because its extension is
        // not among those listed. It is added at the end so that the walk and the markers have an
        // index for it.
        addFileEntry(folderList_.get(), shown, 0);
        index = folderList_->count() - 1;
    }
    currentFolderIndex_ = startFolderIndex_ = index;
    // Markers are kept by index, so a new list needs new ones; this must follow the listing, whose
    // count it takes.
    buildMarkerList();
}

void listOpenExtensions(KeyedList* out) {
    ImageFile formats(0);
    for (int row = 0; row < formats.getFilterCount(); ++row) {
        char pattern[260];
        formats.getFilterExtension(row, pattern);
        // Drops the star of a pattern: "*.png" becomes ".png".
        const char* extension = pattern[0] == '*' ? pattern + 1 : pattern;
        out->appendText(extension);
    }
}

void Viewer::buildFileFilter(char* buffer, int size, int mode) {
    if (!buffer || size < 2) return;
    // The filter is a run of name and pattern pairs, each text ending in a NUL, with one more NUL
    // after the last. Zeroing everything first provides that last one, as appendPiece keeps the
    // final byte free.
    std::memset(buffer, 0, static_cast<size_t>(size));
    ImageFile formats(0);
    int used = 0;
    char text[1024];
    if (mode == 0) {
        // Every format's patterns joined by ';' under one entry.
        std::string all;
        for (int i = 0; i < formats.getFormatCount(); ++i) {
            char pattern[260];
            formats.getFormatExtension(formats.getFormatAt(i), pattern, -1);
            if (!pattern[0]) continue;
            if (!all.empty()) all += ';';
            all += pattern;
        }
#if LM_BITS == 32
        appendPluginFilters(&all, nullptr);
#endif
        appendPiece(buffer, size, &used, viewerMessage(56));
        appendPiece(buffer, size, &used, all.c_str());
    }
    for (int i = 0; i < formats.getFormatCount(); ++i) {
        int id = formats.getFormatAt(i);
        if (mode == 1) {
            FormatCaps caps = {};
            formats.getCaps(id, &caps);
            // The filter for saving (mode 1) lists only the formats that can be written.
            if (caps.saveFormatCount <= 0) continue;
        }
        char name[260], pattern[260];
        formats.getFormatName(id, 1, name);
        formats.getFormatExtension(id, pattern, -1);
        appendPiece(buffer, size, &used, name);
        appendPiece(buffer, size, &used, pattern);
    }
#if LM_BITS == 32
    if (mode == 0) {
        std::vector<std::string> rows;
        appendPluginFilters(nullptr, &rows);
        for (const std::string& row : rows) appendPiece(buffer, size, &used, row.c_str());
    }
#endif
    lstrcpynA(text, viewerMessage(57), sizeof text);
    lstrcatA(text, " (*.*)");
    appendPiece(buffer, size, &used, text);
    appendPiece(buffer, size, &used, "*.*");
}
