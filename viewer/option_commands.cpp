#include "viewer/option_commands.h"

#include <windows.h>

#include <cstring>
#include <set>

#include "core/command_line.h"
#include "core/file_system.h"
#include "core/keyed_list.h"
#include "core/open_questions.h"
#include "core/sjis_string.h"
#include "shell/messages.h"
#include "surface/surface_engine.h"
#include "viewer/main_window.h"
#include "viewer/preferences_dialog.h"
#include "viewer/viewer.h"

namespace {

const int MESSAGE_CHOOSE_CLEAN_FOLDER = 30;
const int MESSAGE_CLEANED = 31;
const int MESSAGE_MONITOR_TEST = 59;
// Message 40 + n: the editor n is not set.
const int MESSAGE_NO_PROGRAM = 40;

// Files that Mac systems write beside the user's own.
const char* const MAC_FILE_NAMES[] = {".DS_Store", ".localized", ".apdisk", ".VolumeIcon.icns", "2EDS_~!3"};

}  // namespace

int isMacSpecificName(const char* name, int isFolder) {
    if (isFolder) return std::strcmp(name, "__MACOSX") == 0;
    // AppleDouble: the resource fork and attributes of "name" kept as "._name".
    if (name[0] == '.' && name[1] == '_') return 1;
    for (const char* known : MAC_FILE_NAMES)
        if (std::strcmp(name, known) == 0) return 1;
    return 0;
}

namespace {

// The paths named as left, each once: a folder below a Mac folder may be
// a Mac folder of its own.
struct LeftPaths {
    std::vector<std::string>* notDeleted;
    std::set<std::string> named;
    void add(const char* path) {
        if (named.insert(path).second && notDeleted) notDeleted->push_back(path);
    }
};

// What keeps a Mac folder that could not be deleted: the files in it that
// are neither links (they stay on purpose, and keep the folder) nor Mac
// files (each is its own entry), and the folders, itself included, that
// hold nothing at all yet are still there (in use, or not to be deleted).
void leftIn(const char* folder, LeftPaths* left) {
    char root[PATH_SIZE];
    lstrcpynA(root, folder, sizeof root);
    if (addTrailingBackslash(root) != 0) return;
    KeyedList entries;
    listFolder(root, nullptr, nullptr, &entries, LIST_DIRS | LIST_FILES | LIST_RECURSE);
    if (entries.count() == 0) left->add(folder);
    for (KeyedListNode* node = entries.head(); node; node = node->next) {
        const FileEntry* entry = static_cast<const FileEntry*>(node->data);
        char name[PATH_SIZE];
        if (!entry || isLinkPath(entry->path) || fileNameOf(name, entry->path, 0) != 0) continue;
        if (!entry->isFolder) {
            if (!isMacSpecificName(name, 0)) left->add(entry->path);
            continue;
        }
        // Contents follow their folder: an empty one has no entry below it next.
        const FileEntry* next = node->next ? static_cast<const FileEntry*>(node->next->data) : nullptr;
        const size_t length = std::strlen(entry->path);
        if (!next || std::strncmp(next->path, entry->path, length) != 0 || next->path[length] != '\\')
            left->add(entry->path);
    }
}

}  // namespace

int deleteMacSpecificFiles(const char* folder, std::vector<std::string>* notDeleted, SkippedNames* skipped) {
    char root[PATH_SIZE];
    lstrcpynA(root, folder, sizeof root);
    if (addTrailingBackslash(root) != 0) return 0;
    LeftPaths left{notDeleted, {}};
    KeyedList entries;
    listFolder(root, nullptr, nullptr, &entries, LIST_DIRS | LIST_FILES | LIST_RECURSE, skipped);
    for (KeyedListNode* node = entries.head(); node; node = node->next) {
        const FileEntry* entry = static_cast<const FileEntry*>(node->data);
        char name[PATH_SIZE];
        if (!entry || fileNameOf(name, entry->path, 0) != 0 || !isMacSpecificName(name, entry->isFolder)) continue;
        // A link stays: under Wine, deleting one deletes the file it names and keeps the link.
        if (isLinkPath(entry->path)) continue;
        // What lay inside a deleted folder is gone already; its deletion just fails.
        if (entry->isFolder) {
            deleteFolder(entry->path, 1);
            if (!fileMissing(entry->path)) leftIn(entry->path, &left);
            continue;
        }
        deleteFile(entry->path, 0);
        if (!fileMissing(entry->path)) left.add(entry->path);
    }
    return static_cast<int>(left.named.size());
}

void monitorTestPictureSize(int workWidth, int workHeight, int frameWidth, int frameHeight, int captionHeight,
                            int menuHeight, int* width, int* height) {
    *width = workWidth - 2 * frameWidth;
    *height = workHeight - 2 * frameHeight - captionHeight - menuHeight;
}

int Viewer::launchExternalApp(int n) {
    if (n < 1 || n > 3) return 2;
    setModalOpen(1);
    int result = 0;
    if (isToolPathMissing(n)) {
        showViewerMessage(mainWindow, MESSAGE_NO_PROGRAM + n);
        runPreferencesDialog(mainWindow, this);
        result = 2;
    } else {
        const char* program = n == 1 ? settings_.imageEditor1 : n == 2 ? settings_.imageEditor2 : settings_.binaryEditor;
        // The picture is one quoted item; a path that cannot be quoted is refused.
        CommandLine arguments;
        result = arguments.addPath(viewState_.path) == 0 ? runProgram(program, arguments, 0, nullptr) : 1;
        Sleep(100);
    }
    setModalOpen(0);
    return result;
}

int Viewer::cleanMacFiles() {
    char start[PATH_SIZE] = {};
    if (settings_.macCleanFolder[0] && !fileMissing(settings_.macCleanFolder))
        lstrcpynA(start, settings_.macCleanFolder, sizeof start);
    char chosen[PATH_SIZE] = {};
    setModalOpen(1);
    int rc = chooseFolder(mainWindow, viewerMessage(MESSAGE_CHOOSE_CLEAN_FOLDER), chosen, start[0] ? start : nullptr);
    setModalOpen(0);
    if (rc != 0) return rc;
    std::vector<std::string> notDeleted;
    SkippedNames skipped;
    deleteMacSpecificFiles(chosen, &notDeleted, &skipped);
    lstrcpynA(settings_.macCleanFolder, chosen, sizeof settings_.macCleanFolder);
    settingsStore_->save();
    setModalOpen(1);
    // "Deleted" is said only when nothing it should delete is left, nor a
    // name it could not use (it may be a Mac file).
    if (notDeleted.empty() && skipped.empty()) {
        showViewerMessage(mainWindow, MESSAGE_CLEANED);
    } else {
        const std::string left =
            withSkippedNames(notDeleted.empty() ? std::string() : macFilesNotDeletedText(notDeleted), skipped);
        showMessageBox(mainWindow, left.c_str(), messageCaption(), messageKindStyle(MESSAGE_FAILURE));
    }
    setModalOpen(0);
    return 0;
}

int Viewer::showMonitorAdjustment() {
    if (!surfaceEngine_ || closeImage(0) != 0) return 1;
    std::uint32_t start = clock_();
    RECT work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    int width = 0, height = 0;
    monitorTestPictureSize(work.right - work.left, work.bottom - work.top, GetSystemMetrics(SM_CXDLGFRAME),
                           GetSystemMetrics(SM_CYDLGFRAME), GetSystemMetrics(SM_CYCAPTION),
                           GetSystemMetrics(SM_CYMENU), &width, &height);
    SurfaceEngine& engine = *surfaceEngine_;
    if (width < 1 || height < 1 || engine.createSurface(SURFACE_IMAGE, width, height, 0) != 0) return 1;
    struct Fill {
        int x, y, w, h, level;
    } fills[] = {
        {0, 0, width / 2, height, 10},
        {width / 2, 0, width - width / 2, height, 0},
        {width / 4, height / 4, width / 2, height / 2, 22},
    };
    for (const Fill& f : fills) {
        BlitRequest r = blitRequest(SURFACE_IMAGE, SURFACE_IMAGE, f.x, f.y, f.w, f.h, OP_FILL);
        r.p1 = r.p2 = r.p3 = f.level;
        engine.blit(r);
    }
    if (PictureInfo* info = engine.getPictureInfo(SURFACE_IMAGE)) {
        info->width = width;
        info->height = height;
        info->bitsPerPixel = 24;
    }
    openMadePicture(viewerMessage(MESSAGE_MONITOR_TEST), width, height, 24, start);
    return 0;
}
