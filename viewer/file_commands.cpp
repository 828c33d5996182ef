// The commands on the shown picture's own file: delete (then the next
// picture), copy or move into a folder, rename, the shell's properties; and
// the record behind the file information dialog.
#include "viewer/viewer.h"

#include <cstdio>
#include <cstring>

#include "core/file_replacement.h"
#include "core/file_system.h"
#include "core/keyed_list.h"
#include "core/open_questions.h"
#include "resources/resource.h"
#include "shell/messages.h"
#include "surface/surface_engine.h"
#include "viewer/file_info.h"
#include "viewer/main_window.h"
#include "viewer/menu_state.h"
#include "viewer/on_screen_display.h"
#include "viewer/rename_dialog.h"

namespace {

// The failures the message table has no text for.
enum FileFailure { FAILED_COPY, FAILED_MOVE, FAILED_RENAME };
const char* const FILE_FAILURE_TEXTS[] = {
    "ファイルがコピーできませんでした。",
    "ファイルが移動できませんでした。",
    "ファイルの名前が変更できませんでした。",
};

const int MESSAGE_NOT_DELETED = 5;
const int MESSAGE_NAME_TAKEN = 6;
const int MESSAGE_SIZE_UNIT = 53;
const int MESSAGE_SECONDS = 54;
const int MESSAGE_FRAMES = 55;

// 1 when the text can stand as a file name in the picture's folder: not
// empty, no folder part, no character the file system refuses. Trail
// bytes of double-byte characters are skipped, so "ソ" (83 5C) is fine.
int isPlainFileName(const char* name) {
    if (!name[0]) return 0;
    for (const char* p = name; *p; ++p) {
        if (isLeadByte(static_cast<unsigned char>(*p))) {
            if (!p[1]) return 0;
            ++p;
            continue;
        }
        if (std::strchr("\\/:*?\"<>|", *p) || static_cast<unsigned char>(*p) < 0x20) return 0;
    }
    return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

// folder + name in a path buffer; 1 when it does not fit.
int joinName(char* out, const char* folder, const char* name) {
    int written = std::snprintf(out, PATH_SIZE, "%s%s", folder, name);
    return written < 0 || written >= PATH_SIZE ? 1 : 0;
}

}  // namespace

void Viewer::reportFileFailure(int what) {
    setModalOpen(1);
    showMessageBox(mainWindow, FILE_FAILURE_TEXTS[what], messageCaption(), messageKindStyle(MESSAGE_FAILURE));
    setModalOpen(0);
}

int Viewer::saveBeforeFileCommand() {
    if (!(viewState_.flags & VS_MODIFIED)) return 0;
    setModalOpen(1);
    int answer = askViewerQuestion(mainWindow, 2);
    setModalOpen(0);
    // No, or no answer at all, ends the command.
    if (answer != ANSWER_YES) return 2;
    return save(nullptr, 1);
}

int Viewer::deleteCurrentFile(int toRecycleBin) {
    ViewState& vs = viewState_;
    if (!vs.path[0] || source_ != SOURCE_FILE) return 2;
    buildFolderList();
    char path[PATH_SIZE];
    lstrcpynA(path, vs.path, sizeof path);
    // The shell may ask first.
    setModalOpen(1);
    int deleted = fileShell_.deleteFile(path, toRecycleBin);
    setModalOpen(0);
    if (!fileMissing(path)) {
        // Declined in the shell's own question: nothing to tell.
        if (deleted == 2) return 2;
        setModalOpen(1);
        showViewerMessage(mainWindow, MESSAGE_NOT_DELETED);
        setModalOpen(0);
        return 1;
    }
    if (!folderList_ || folderList_->count() <= 1) {
        closeImage(1);
        freeFolderList();
        return 0;
    }
    // The entries behind the deleted one move up: its index names the next file.
    int removed = currentFolderIndex_;
    folderList_->remove(removed);
    folderList_->renumber(0);
    osd_->removeMarker(removed);
    startFolderIndex_ = currentFolderIndex_ = removed;
    int count = folderList_->count();
    // Each entry is tried once, however the start index lies (past the end
    // when the last file was deleted): the walk always ends.
    for (int tries = 0; tries <= count; ++tries) {
        const FileEntry* entry = static_cast<const FileEntry*>(folderList_->find(currentFolderIndex_));
        if (entry) {
            char next[PATH_SIZE];
            lstrcpynA(next, entry->path, sizeof next);
            if (open(next, -1, -1, nullptr) == 2) return 0;  // the shown picture was kept
            if (vs.flags & VS_OPEN) {
                startFolderIndex_ = currentFolderIndex_;
                vs.flags &= ~VS_FILE_PANEL_BUILT;
                return 0;
            }
        }
        ++currentFolderIndex_;
        if (currentFolderIndex_ >= count) {
            if (!loopsFolderWalk()) {
                currentFolderIndex_ = startFolderIndex_;
                break;
            }
            currentFolderIndex_ = 0;
        }
        if (currentFolderIndex_ == startFolderIndex_) break;
    }
    closeImage(1);
    return 0;
}

int Viewer::copyToFolder() { return fileToFolder(0); }

int Viewer::moveToFolder() { return fileToFolder(1); }

int Viewer::fileToFolder(int move) {
    ViewState& vs = viewState_;
    if (!vs.path[0] || source_ != SOURCE_FILE) return 2;
    int saved = saveBeforeFileCommand();
    if (saved != 0) return saved;
    const char* remembered = move ? settings_.moveFolder : settings_.copyFolder;
    char start[PATH_SIZE] = {};
    if (remembered[0] && !fileMissing(remembered)) lstrcpynA(start, remembered, sizeof start);
    else folderOf(start, vs.path);
    char chosen[PATH_SIZE] = {};
    setModalOpen(1);
    int rc = chooseFolder(mainWindow, viewerMessage(move ? 9 : 7), chosen, start);
    setModalOpen(0);
    if (rc != 0) return rc;
    return putFileInFolder(chosen, move);
}

int Viewer::putFileInFolder(const char* folder, int move) {
    ViewState& vs = viewState_;
    if (!vs.path[0] || source_ != SOURCE_FILE || !folder) return 2;
    char source[PATH_SIZE], name[PATH_SIZE], target[PATH_SIZE], place[PATH_SIZE];
    lstrcpynA(source, vs.path, sizeof source);
    lstrcpynA(place, folder, sizeof place);
    if (fileNameOf(name, source, 0) != 0 || addTrailingBackslash(place) != 0 ||
        joinName(target, place, name) != 0) {
        reportFileFailure(move ? FAILED_MOVE : FAILED_COPY);
        return 1;
    }
    if (!fileMissing(target)) {
        setModalOpen(1);
        int answer = askViewerQuestion(mainWindow, move ? 10 : 8);
        setModalOpen(0);
        if (answer != ANSWER_YES) return 2;
    }
    // The next file is the one after this in its folder, as for delete.
    if (move) buildFolderList();
    // The file itself, by any of its names, is never its own target: a move
    // would delete it.
    int done = !sameFile(target, source);
    if (done) done = (move ? moveFile(target, source) : copyFile(target, source)) == 0;
    // A move whose source could not be deleted left the file where it was.
    if (done && move) done = fileMissing(source);
    char* remembered = move ? settings_.moveFolder : settings_.copyFolder;
    lstrcpynA(remembered, place, PATH_SIZE);
    settingsStore_->save();
    if (!done) {
        reportFileFailure(move ? FAILED_MOVE : FAILED_COPY);
        return 1;
    }
    if (move) openNextFile(0);
    return 0;
}

int Viewer::renameFile() {
    ViewState& vs = viewState_;
    if (!vs.path[0] || source_ != SOURCE_FILE) return 2;
    int saved = saveBeforeFileCommand();
    if (saved != 0) return saved;
    char name[PATH_SIZE];
    if (fileNameOf(name, vs.path, 0) != 0) return 1;
    setModalOpen(1);
    int rc = runRenameDialog(mainWindow, name);
    setModalOpen(0);
    if (rc != 0) return 2;
    return renameFileTo(name);
}

int Viewer::renameFileTo(const char* newName) {
    ViewState& vs = viewState_;
    if (!vs.path[0] || source_ != SOURCE_FILE || !newName) return 2;
    char oldPath[PATH_SIZE], folder[PATH_SIZE], newPath[PATH_SIZE];
    lstrcpynA(oldPath, vs.path, sizeof oldPath);
    if (!isPlainFileName(newName) || folderOf(folder, oldPath) != 0 || joinName(newPath, folder, newName) != 0) {
        reportFileFailure(FAILED_RENAME);
        return 1;
    }
    if (lstrcmpA(newPath, oldPath) == 0) return 0;
    // The file system ignores letter case: a name that differs from the old
    // one in case alone names the file itself, not another file. The shown
    // path may have other letters than the file's stored name, so the names
    // the file system keeps for both are what tell.
    char oldName[PATH_SIZE], stored[PATH_SIZE];
    int caseOnly = 0;
    if (!fileMissing(newPath)) {
        caseOnly = storedFileName(oldPath, oldName) == 0 && storedFileName(newPath, stored) == 0 &&
                   lstrcmpA(stored, oldName) == 0;
        if (!caseOnly) {
            setModalOpen(1);
            showViewerMessage(mainWindow, MESSAGE_NAME_TAKEN);
            setModalOpen(0);
            return 1;
        }
    }
    int moved;
    if (caseOnly) {
        // A copy onto the file itself cannot be made: the file is renamed where it lies.
        moved = renameInPlace(newPath, oldPath) == 0 && storedFileName(newPath, stored) == 0 &&
                lstrcmpA(stored, newName) == 0;
    } else {
        moved = moveFile(newPath, oldPath) == 0 && fileMissing(oldPath);
        // Whatever the copy left under the new name is not the user's: the name was free.
        if (!moved && !fileMissing(newPath)) deleteFile(newPath, 0);
    }
    if (!moved) {
        reportFileFailure(FAILED_RENAME);
        return 1;
    }
    lstrcpynA(vs.path, newPath, sizeof vs.path);
    if (folderList_) {
        FileEntry* entry = static_cast<FileEntry*>(folderList_->find(currentFolderIndex_));
        if (entry && samePath(entry->path, oldPath)) {
            lstrcpynA(entry->path, newPath, sizeof entry->path);
            stripExtension(entry->name, newName, 0);
            entry->hash = hashString(entry->path);
        }
    }
    updateTitle((vs.flags & VS_MODIFIED) ? 1 : 0);
    vs.flags &= ~VS_FILE_PANEL_BUILT;
    return 0;
}

int Viewer::openFileProperties() {
    ViewState& vs = viewState_;
    if (!vs.path[0] || source_ != SOURCE_FILE) return 2;
    setModalOpen(1);
    int rc = fileShell_.showFileProperties(vs.path);
    setModalOpen(0);
    return rc;
}

void Viewer::fillFileInfo(FileInfo* out) {
    std::memset(out, 0, sizeof *out);
    const ViewState& vs = viewState_;
    int archived = source_ == SOURCE_ARCHIVE_ENTRY;
    // The file whose size and time are shown: the archive for an entry.
    const char* file = archived ? vs.archivePath : vs.path;
    if (archived) {
        lstrcpynA(out->name, vs.path, sizeof out->name);
        lstrcpynA(out->place, vs.archivePath, sizeof out->place);
        out->entryPosition = vs.entryPosition;
        out->entrySize = vs.entrySize;
    } else {
        if (fileNameOf(out->name, vs.path, 0) != 0) lstrcpynA(out->name, vs.path, sizeof out->name);
        if (folderOf(out->place, vs.path) != 0) out->place[0] = 0;
    }
    out->imageCount = 1;
    SurfaceEngine* engine = surfaceEngine_.get();
    if (const PictureInfo* info = engine ? engine->getPictureInfo(SURFACE_IMAGE) : nullptr) {
        if (info->imageCount > 1) out->imageCount = info->imageCount;
        lstrcpynA(out->format, info->shortName, sizeof out->format);
        lstrcpynA(out->pixelFormat, info->pixelFormat, sizeof out->pixelFormat);
        lstrcpynA(out->compression, info->compression, sizeof out->compression);
        lstrcpynA(out->extra, info->extra, sizeof out->extra);
    }
    std::snprintf(out->dimensions, sizeof out->dimensions, "%d x %d x %d", vs.imageWidth, vs.imageHeight,
                  vs.imageBits);
    if (engine) {
        if (engine->findSurface(SURFACE_IMAGE)) out->rgbColours = engine->countColors(SURFACE_IMAGE);
        if (engine->findSurface(SURFACE_ALPHA)) out->alphaColours = engine->countColors(SURFACE_ALPHA);
    }
    unsigned int bytes = fileSizeOf(file);
    std::snprintf(out->size, sizeof out->size, "%u %s (%u KB)", bytes, viewerMessage(MESSAGE_SIZE_UNIT),
                  bytes / 1024);
    SYSTEMTIME time;
    if (fileTimeOf(file, &time) == 0)
        std::snprintf(out->time, sizeof out->time, "%04d/%02d/%02d %02d:%02d:%02d", time.wYear, time.wMonth,
                      time.wDay, time.wHour, time.wMinute, time.wSecond);
    float seconds = static_cast<unsigned int>(vs.loadTime) * 0.001f;
    std::snprintf(out->loadTime, sizeof out->loadTime, "%.3f %s (%d %s)", seconds, viewerMessage(MESSAGE_SECONDS),
                  static_cast<int>(seconds * 60), viewerMessage(MESSAGE_FRAMES));
}

int Viewer::shownPlace(int* index, int* count) const {
    if (source_ == SOURCE_ARCHIVE_ENTRY) {
        *index = currentArchiveIndex_;
        *count = archiveEntryCount_;
        return 0;
    }
    // A picture opened from another folder leaves the list of the old one
    // until the list is built again: its place there is not this file's.
    const FileEntry* entry =
        source_ == SOURCE_FILE && folderList_ ? static_cast<const FileEntry*>(folderList_->find(currentFolderIndex_))
                                              : nullptr;
    const char* path = viewState_.path;
    if (!entry || !samePath(entry->path, path)) return 1;
    *index = currentFolderIndex_;
    *count = folderList_->count();
    return 0;
}

void Viewer::fileInfoIndexText(char* out, int size, int imageCount) const {
    int index = 0, count = 0;
    if (shownPlace(&index, &count) == 0)
        std::snprintf(out, size, "%d / %d (frame: %d / %d)", index + 1, count, 1, imageCount);
    else
        std::snprintf(out, size, "(frame: %d / %d)", 1, imageCount);
}
