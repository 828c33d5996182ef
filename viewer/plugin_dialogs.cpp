// Picture plug-ins in the viewer (32-bit build): loading them from the
// plug-in folder, the archive browser that lists an archive's entries, opens
// them in further copies of the program or extracts them, and the plug-in
// dialog.
#include "viewer/plugin_dialogs.h"

#include "core/open_questions.h"
#include "viewer/viewer.h"

#if LM_BITS == 32

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/dialog_fields.h"
#include "core/file_replacement.h"
#include "core/file_system.h"
#include "core/keyed_list.h"
#include "core/sjis_string.h"
#include "core/window_placement.h"
#include "formats/exif_reader.h"
#include "formats/picture_plugin.h"
#include "resources/resource.h"
#include "shell/dialog_skin.h"
#include "shell/messages.h"
#include "shell/process_objects.h"
#include "surface/surface_engine.h"
#include "viewer/menu_state.h"

namespace {

const int MESSAGE_CHOOSE_FOLDER = 20;
const int MESSAGE_OPEN_FAILED = 21;
const int MESSAGE_OPEN_SELECTED_FAILED = 22;
const int MESSAGE_SAVE_FAILED = 23;
const int MESSAGE_SET_PLUGIN_FOLDER = 40;
const int LIST_MARGIN = 8;

// Pictures 2 to 4 of the image archive: the background and the two buttons.
const SkinButton ARCHIVE_BUTTONS[] = {{IDC_ARCHIVE_OPEN, SURFACE_SKIN + 1}, {IDC_ARCHIVE_SAVE, SURFACE_SKIN + 2}};
// The 3 is the number of pictures and the 2 after it the first of them, so SURFACE_SKIN to
// SURFACE_SKIN + 2 stand for pictures 2, 3 and 4. The last 2 is the length of ARCHIVE_BUTTONS and
// has to change with it.
const DialogSkin ARCHIVE_SKIN = {SURFACE_SKIN, 3, 2, SURFACE_SKIN, ARCHIVE_BUTTONS, 2};
// Picture 67: the background alone.
const DialogSkin PLUGIN_SKIN = {SURFACE_SKIN, 1, 67, SURFACE_SKIN, nullptr, 0};

// Null until WM_INITDIALOG has stored the pointer. Messages such as WM_SETFONT arrive before that,
// so callers test the result.
Viewer* dialogViewer(HWND dialog) { return reinterpret_cast<Viewer*>(GetWindowLongPtrA(dialog, DWLP_USER)); }

// The selected lines of the list box, in list order.
std::vector<int> selectedLines(HWND dialog, int id) {
    HWND list = GetDlgItem(dialog, id);
    int count = static_cast<int>(SendMessageA(list, LB_GETSELCOUNT, 0, 0));
    // A list box without multiple selection answers LB_ERR, which is -1, to LB_GETSELCOUNT; that
    // and 0 both give an empty vector, so callers' loops simply do not run.
    std::vector<int> lines(count > 0 ? count : 0);
    if (count > 0) SendMessageA(list, LB_GETSELITEMS, count, reinterpret_cast<LPARAM>(lines.data()));
    return lines;
}

// 1 when a path a plug-in made of an entry's texts, joined to a folder,
// stays inside that folder: no drive, no root, no stream, no device, no part
// of two or more dots alone. '\' may be a trail byte; ':' never is.
int staysInFolder(const std::string& path) {
    // One search for ':' covers a drive ("C:x") and a stream ("a.txt:s"). A leading separator
    // would make the path start from a root instead of the folder.
    if (path[0] == '\\' || path[0] == '/' || path.find(':') != std::string::npos) return 0;
    size_t part = 0;
    // Steps by whole characters, so a '\' that is the second byte of a Shift-JIS character does
    // not split a part. A lead byte with nothing after it counts as one byte, otherwise the step
    // would jump over the terminator and read past the end.
    for (size_t at = 0;; at += isLeadByte(static_cast<unsigned char>(path[at])) && path[at + 1] ? 2 : 1) {
        if (path[at] && path[at] != '\\' && path[at] != '/') continue;
        const std::string text = path.substr(part, at - part);
        // For "a\..\b" the parts tested are "a" and then "..", which ends the walk with 0. A
        // single "." passes the dot test, since it stays where it is; "..." is refused like "..".
        if ((text.size() > 1 && text.find_first_not_of('.') == std::string::npos) || isDeviceName(text.c_str()))
            return 0;
        // The end is tested after the part before it, so the last part is checked like the others.
        if (!path[at]) return 1;
        part = at + 1;
    }
}

// 1 when every path a plug-in can make of the entry stays inside the folder:
// the folder text and the name each alone, and the two joined, directly (as
// the host itself joins them) and with a '\'. A join can make what neither
// text holds: "." and ".\x" give "..\x"; a lead byte ending the folder text
// takes the name's first byte.
int entryStaysInFolder(const PluginArchiveEntry& entry) {
    const std::string folder = entry.path, name = entry.name;
    // With folder "." and name ".\x" both texts pass alone, but the direct join "..\x" has the
    // part ".." and is refused here.
    if (!staysInFolder(folder) || !staysInFolder(name) || !staysInFolder(folder + name)) return 0;
    // An empty folder text skips the last form: joined with a '\' it would give "\name", which
    // staysInFolder refuses as a root, and no entry at the top of an archive could be saved.
    return folder.empty() || staysInFolder(folder + "\\" + name);
}

// Entry index saved to target, asked about when a file is there; refused
// when target is the archive being read, under whatever name the entry gives
// it. The plug-in extracts to memory and the program writes the file: a
// plug-in that writes it itself does so under the whole name it holds, which
// may not be the one listed and checked. 1 when the question could not be
// shown: the file there stays and the saving stops.
int saveEntry(HWND dialog, Viewer* viewer, int index, const char* archive, const char* target,
              std::vector<std::string>* refused, std::vector<std::string>* failed) {
    // Tested before anything is extracted or asked, so the archive being read is not offered for
    // replacement.
    if (sameFile(target, archive)) {
        refused->push_back(target);
        return 0;
    }
    // Read once, before extraction, and used twice: a folder of that name counts as a failure
    // without extracting, and an existing file leads to the question below.
    DWORD attributes = GetFileAttributesA(target);
    if ((attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) ||
        viewer->extractArchiveEntry(index) != 0) {
        failed->push_back(target);
        return 0;
    }
    int replace = 0;
    // From here the plug-in holds the extracted bytes, and every way out has to release them:
    // freeExtractedEntry when the file is kept, writeExtractedEntry otherwise.
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        int answer = askQuestion(dialog, entryReplacesFileText(target).c_str());
        if (answer != ANSWER_YES) {
            viewer->freeExtractedEntry();
            // ANSWER_NO passes over this one entry and puts it in neither list, so the closing
            // message does not mention it. Any other answer that is not yes returns 1, which stops
            // the caller's loop.
            return answer == ANSWER_NO ? 0 : 1;
        }
        // Set only after a yes. With 0 the file is committed as a new one, so a file that was not
        // there at the check is not replaced on the strength of an answer nobody gave.
        replace = 1;
    }
    if (viewer->writeExtractedEntry(target, replace) != 0) failed->push_back(target);
    return 0;
}

}  // namespace

void Viewer::loadPlugins() {
    // Path 0 is the plug-in folder. While it is missing plugins_ stays null, so a later call tries
    // again and callers have to test plugins_. Once the list exists the folder is not read again,
    // even if it gave no plug-in; freePlugins has to come first.
    if (plugins_ || isToolPathMissing(0)) return;
    plugins_.reset(new KeyedList());
    loadPluginFolder(settings_.pluginFolder, plugins_.get());
}

void Viewer::appendPluginExtensions(KeyedList* out, int importOnly) {
    loadPlugins();
    if (!plugins_ || !out) return;
    for (KeyedListNode* node = plugins_->head(); node; node = node->next) {
        const PicturePlugin* plugin = static_cast<const PicturePlugin*>(node->data);
        // importOnly leaves out the plug-ins without PLUGIN_IMPORT; with 0 the flags are not
        // looked at.
        if (!plugin || (importOnly && !(plugin->getFlags() & PLUGIN_IMPORT))) continue;
        PluginDescription description;
        plugin->getDescription(&description);
        // "*.abc;*.def": each pattern without its first character.
        char* pattern = description.extensions;
        // For "*.abc;*.def" the first turn finds the ';' at distance 5 and adds the 4 characters
        // ".abc"; the second finds none, takes the rest as ".def" and leaves the loop.
        while (*pattern) {
            char* end = std::strchr(pattern, ';');
            size_t length = end ? static_cast<size_t>(end - pattern) : std::strlen(pattern);
            // Patterns of no or one character, as in ";;" or "*", would leave an empty extension
            // and are passed over. Lower case is applied to the text appendText returns, not to
            // the description.
            if (length > 1) CharLowerA(out->appendText(pattern + 1, length - 1));
            if (!end) break;
            pattern = end + 1;
        }
    }
}

// Either output may be null. all collects the patterns in one ';' list, and rows gets two strings
// for each plug-in, label first and pattern second.
void Viewer::appendPluginFilters(std::string* all, std::vector<std::string>* rows) {
    loadPlugins();
    if (!plugins_) return;
    for (KeyedListNode* node = plugins_->head(); node; node = node->next) {
        const PicturePlugin* plugin = static_cast<const PicturePlugin*>(node->data);
        if (!plugin) continue;
        PluginDescription description;
        plugin->getDescription(&description);
        // A plug-in without patterns would put an empty item into all and a row that matches
        // nothing into rows.
        if (!description.extensions[0]) continue;
        if (all) {
            // The separator goes in front and only after existing text, so patterns the caller put
            // there first are continued correctly and none is left at the end.
            if (!all->empty()) *all += ';';
            *all += description.extensions;
        }
        if (rows) {
            // A file type "ABC picture" with "*.abc;*.abd" gives the label "ABC picture
            // (*.abc;*.abd)", followed by the bare patterns. The two pushes must stay together and
            // in this order, or later rows pair up wrongly.
            rows->push_back(std::string(description.fileType) + " (" + description.extensions + ")");
            rows->push_back(description.extensions);
        }
    }
}

int Viewer::loadArchiveEntryPicture(const char* archive) {
    if (!surfaceEngine_ || isToolPathMissing(0)) return 1;
    loadPlugins();
    // The results go to locals first, so when the load fails the view state still describes the
    // former picture.
    char name[PATH_SIZE] = {};
    unsigned int position = 0, size = 0;
    int count = 0;
    if (surfaceEngine_->loadArchiveEntry(SURFACE_IMAGE, archive, currentArchiveIndex_, &count, name, &position,
                                         &size, 1, plugins_.get()) != 0)
        return 1;
    ViewState& vs = viewState_;
    archiveEntryCount_ = count;
    // From here archivePath is the file on disk and path only the entry's name inside it;
    // readArchiveEntryExif relies on that to find the archive again.
    lstrcpynA(vs.archivePath, archive, sizeof vs.archivePath);
    lstrcpynA(vs.path, name, sizeof vs.path);
    // The position is stored signed and cast back to unsigned in readArchiveEntryExif. A position
    // of 3000000000 is kept as -1294967296 and comes back unchanged.
    vs.entryPosition = static_cast<std::int32_t>(position);
    vs.entrySize = static_cast<std::int32_t>(size);
    source_ = SOURCE_ARCHIVE_ENTRY;
    // Marks the entry now shown, which is where walkArchive ends its search when it comes round.
    startArchiveIndex_ = currentArchiveIndex_;
    return 0;
}

int Viewer::readArchiveEntryExif(ExifReader& reader, KeyedList* rows) {
    if (isToolPathMissing(0)) return 1;
    loadPlugins();
    for (KeyedListNode* node = plugins_ ? plugins_->head() : nullptr; node; node = node->next) {
        PicturePlugin* plugin = static_cast<PicturePlugin*>(node->data);
        // Which plug-in read the picture is not recorded, so they are tried in list order and the
        // first that extracts the entry decides the result; later ones are not asked even if the
        // reader finds nothing.
        if (!plugin || plugin->extractToMemory(viewState_.archivePath,
                                               static_cast<unsigned int>(viewState_.entryPosition)) != 0)
            continue;
        // The bytes really extracted, whatever the listing said of the entry.
        int result = reader.read(nullptr, plugin->getExtractedData(), static_cast<int>(plugin->getExtractedSize()),
                                 rows, EXIF_JAPANESE);
        // Released only after the reader has finished, because it reads straight from the
        // plug-in's buffer.
        plugin->freeExtractedData();
        return result;
    }
    return 1;
}

void Viewer::walkArchive(int step, int fromEnd) {
    ViewState& vs = viewState_;
    char archive[PATH_SIZE];
    // A copy, so every open below gets the same archive even if pathToOpen_ changes on the way.
    // The shown index and the count are kept for the same reason.
    lstrcpynA(archive, pathToOpen_, sizeof archive);
    int shown = currentArchiveIndex_;
    int count = archiveEntryCount_;
    // From an end, the start lies just outside the list: with 5 entries and step 1 it is -1, one
    // step before entry 0; with step -1 it is 5, one step after entry 4. Otherwise the walk starts
    // from the shown entry.
    int index = fromEnd ? (step > 0 ? -1 : count) : shown;
    int loop = loopsFolderWalk() && !fromEnd;
    // At most count + 1 attempts, which ends a looping walk through an archive in which no entry
    // opens.
    for (int tries = 0; tries <= count; ++tries) {
        index = nextWalkIndex(index, step, count, loop);
        // A negative index means there is nothing further that way. Meeting the entry already
        // shown means the others were tried, and opening it again would gain nothing.
        if (index < 0 || index == startArchiveIndex_) break;
        if (open(archive, index, 0, nullptr) == 2) return;  // the shown picture was kept
        if (vs.flags & VS_OPEN) return;
        // Set again after each failed attempt, so the next open also runs as part of a walk.
        vs.flags |= VS_NAVIGATING;
    }
    // With no picture open after the search, the entry shown before is opened again. If the walk
    // ended before its first open, VS_OPEN is as it was on entry and an open picture stays
    // untouched.
    if (!(vs.flags & VS_OPEN)) {
        vs.flags |= VS_NAVIGATING;
        if (open(archive, shown, 0, nullptr) != 0) vs.flags &= ~VS_NAVIGATING;
    }
}

// The two go together: an entry's position is handed back to the plug-in that listed it.
// archivePlugin_ only points into the plugins_ list, so it is cleared and not deleted.
void Viewer::freeArchiveEntries() {
    archiveEntries_.reset();
    archivePlugin_ = nullptr;
}

int Viewer::listArchive(const char* path) {
    freeArchiveEntries();
    loadPlugins();
    if (!plugins_) return 1;
    archiveEntries_.reset(new KeyedList());
    for (KeyedListNode* node = plugins_->head(); node; node = node->next) {
        PicturePlugin* plugin = static_cast<PicturePlugin*>(node->data);
        if (!plugin) continue;
        archivePlugin_ = plugin;
        // The first plug-in that returns 0 is kept as archivePlugin_ for the later extraction. One
        // that fails may already have added entries, so the list is emptied before the next is
        // tried.
        if (plugin->listArchive(path, archiveEntries_.get()) == 0) break;
        archiveEntries_->clear();
    }
    // Reached with no entries when every plug-in failed or the accepted one listed nothing.
    // archivePlugin_ then still points at the last one tried, and freeing clears it as well.
    if (archiveEntries_->count() == 0) {
        freeArchiveEntries();
        return 1;
    }
    return 0;
}

int Viewer::startArchiveEntry(int index) {
    if (!archiveEntries_ || !archiveEntries_->find(index)) return 1;
    char program[PATH_SIZE];
    if (programFilePath("lm32.exe", program) != 0) return 1;
    char item[32];
    // Entry 7 becomes "/a7", passed after the archive's path to the new copy of the program. The
    // buffer has room for any int.
    std::snprintf(item, sizeof item, "/a%d", index);
    CommandLine arguments;
    if (arguments.addPath(viewState_.path) != 0 || arguments.addQuoted(item) != 0) return 1;
    return runProgram(program, arguments, 0, nullptr);
}

int Viewer::extractArchiveEntry(int index) {
    // On 0 the bytes stay in the plug-in until writeExtractedEntry or freeExtractedEntry releases
    // them, so each successful call has to be followed by one of the two.
    const PluginArchiveEntry* entry =
        archiveEntries_ ? static_cast<const PluginArchiveEntry*>(archiveEntries_->find(index)) : nullptr;
    if (!entry || !archivePlugin_) return 1;
    return archivePlugin_->extractToMemory(viewState_.path, entry->position);
}

int Viewer::writeExtractedEntry(const char* target, int replace) {
    // Expects extractArchiveEntry to have succeeded just before. Without data the result stays 1
    // and nothing is written.
    const unsigned char* data = archivePlugin_ ? archivePlugin_->getExtractedData() : nullptr;
    const size_t size = data ? archivePlugin_->getExtractedSize() : 0;
    int result = 1;
    if (data && target) {
        FileReplacement out(target);
        // The commit comes only after the whole data was written; a failed write leaves result at
        // 1.
        if (out.write(data, 0, static_cast<unsigned int>(size)) == 0)
            result = replace ? out.commitOverWritable() : out.commitAsNew();
    }
    // Runs on success and on failure alike, so the same entry cannot be written twice without
    // extracting it again.
    freeExtractedEntry();
    return result;
}

void Viewer::freeExtractedEntry() {
    if (archivePlugin_) archivePlugin_->freeExtractedData();
}

int Viewer::listArchiveEntries(HWND dialog) {
    freeArchiveEntries();
    if (isToolPathMissing(0)) {
        showViewerMessage(dialog, MESSAGE_SET_PLUGIN_FOLDER);
        return 1;
    }
    // Returns without a message of its own when no plug-in lists the archive; the dialog just
    // closes.
    if (listArchive(viewState_.path) != 0) return 1;
    HWND list = GetDlgItem(dialog, IDC_ARCHIVE_LIST);
    // One walk down the list: each entry's line as it comes, keyed by its index.
    for (KeyedListNode* node = archiveEntries_->head(); node; node = node->next) {
        // The other methods pass a line number of the list box to find as the entry's key. Lines
        // therefore have to follow the keys from 0 without gaps, and the list box must not sort
        // them.
        const PluginArchiveEntry* entry = static_cast<const PluginArchiveEntry*>(node->data);
        if (!entry) continue;
        char line[PATH_SIZE * 2];
        // Key 7 with path "pics" and name "a.jpg" gives "    7: pics/a.jpg"; without a path the
        // '/' is left out too. A line too long for the buffer is cut.
        std::snprintf(line, sizeof line, "%5d: %s%s%s", node->key, entry->path, entry->path[0] ? "/" : "",
                      entry->name);
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    }
    return 0;
}

void Viewer::openArchiveEntryInNewWindow(HWND dialog) {
    // The caret line is the one just double-clicked, whatever else is selected in the list.
    int index = static_cast<int>(SendDlgItemMessageA(dialog, IDC_ARCHIVE_LIST, LB_GETCARETINDEX, 0, 0));
    if (index < 0 || startArchiveEntry(index) != 0) showViewerMessage(dialog, MESSAGE_OPEN_FAILED);
}

void Viewer::openSelectedArchiveEntries(HWND dialog) {
    int failed = 0;
    for (int index : selectedLines(dialog, IDC_ARCHIVE_LIST)) {
        // The start comes first in the condition, so entries after a failed one are still started;
        // failed only keeps the message from appearing again.
        if (startArchiveEntry(index) == 0 || failed) continue;
        failed = 1;
        showViewerMessage(dialog, MESSAGE_OPEN_SELECTED_FAILED);
    }
}

void Viewer::extractSelectedArchiveEntries(HWND dialog) {
    char start[PATH_SIZE] = {};
    // The chooser starts in the archive's own folder; if there is none, null is passed instead of
    // an empty text.
    folderOf(start, viewState_.path);
    char folder[PATH_SIZE] = {};
    if (chooseFolder(dialog, viewerMessage(MESSAGE_CHOOSE_FOLDER), folder, start[0] ? start : nullptr) != 0) return;
    // Needed because the entry's name is appended to the folder directly below.
    addTrailingBackslash(folder);
    std::vector<std::string> refused, failed;
    int unanswered = 0;
    for (int index : selectedLines(dialog, IDC_ARCHIVE_LIST)) {
        if (unanswered) break;
        const PluginArchiveEntry* entry =
            archiveEntries_ ? static_cast<const PluginArchiveEntry*>(archiveEntries_->find(index)) : nullptr;
        if (!entry) continue;
        // Only the name is used, not the entry's folder: "a/x.jpg" and "b/x.jpg" both go to x.jpg
        // in the chosen folder, and once the first is saved the second brings up the question
        // about replacing it.
        std::string target = std::string(folder) + entry->name;
        // The name is checked as every form a plug-in could make of the
        // entry's texts; the file then takes the name as listed.
        if (!entryStaysInFolder(*entry)) {
            // Counted as failed without being extracted, and the other selected entries go on.
            failed.push_back(target);
            continue;
        }
        unanswered = saveEntry(dialog, this, index, viewState_.path, target.c_str(), &refused, &failed);
    }
    // No message when everything was saved or the user declined to replace.
    if (refused.empty() && failed.empty()) return;
    showMessageBox(dialog, entriesNotSavedText(refused, failed).c_str(), messageCaption(),
                   messageKindStyle(MESSAGE_FAILURE));
}

void Viewer::listPlugins(HWND dialog) {
    if (isToolPathMissing(0)) {
        showViewerMessage(dialog, MESSAGE_SET_PLUGIN_FOLDER);
        EndDialog(dialog, DIALOG_CANCEL);
        return;
    }
    loadPlugins();
    HWND list = GetDlgItem(dialog, IDC_PLUGIN_LIST);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    for (KeyedListNode* node = plugins_ ? plugins_->head() : nullptr; node; node = node->next) {
        PluginDescription description;
        static_cast<const PicturePlugin*>(node->data)->getDescription(&description);
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(description.name));
    }
    // Selecting a line by message sends no LBN_SELCHANGE, which is why the details are filled by a
    // direct call below.
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    fitListBoxExtent(dialog, IDC_PLUGIN_LIST, LIST_MARGIN);
    showPluginDetails(dialog);
}

void Viewer::showPluginDetails(HWND dialog) {
    int index = static_cast<int>(SendDlgItemMessageA(dialog, IDC_PLUGIN_LIST, LB_GETCURSEL, 0, 0));
    KeyedListNode* node = plugins_ && index >= 0 ? plugins_->head() : nullptr;
    for (int i = 0; node && i < index; ++i) node = node->next;
    if (!node || !node->data) return;
    PluginDescription description;
    static_cast<const PicturePlugin*>(node->data)->getDescription(&description);
    char kind[64];
    pluginKindText(description.flags, kind, sizeof kind);
    SetDlgItemTextA(dialog, IDC_PLUGIN_KIND, kind);
    SetDlgItemTextA(dialog, IDC_PLUGIN_EXTENSIONS, description.extensions);
    SetDlgItemTextA(dialog, IDC_PLUGIN_FILE_TYPE, description.fileType);
    SetDlgItemTextA(dialog, IDC_PLUGIN_FILE, pluginFileName(description.path));
}

std::string entryReplacesFileText(const char* path) {
    // A null path is replaced by an empty text, as std::string cannot be built from null.
    return std::string(path ? path : "") +
           "\n\n保存先のフォルダーには、既に同じ名前のファイルが存在します。\nファイルを上書きしますか？";
}

std::string entriesNotSavedText(const std::vector<std::string>& refused, const std::vector<std::string>& failed) {
    std::string text;
    if (!refused.empty()) {
        text += pathLines(refused);
        text += "\n読み込み中のアーカイブ ファイルと同じファイルの為、上書きしませんでした。";
    }
    if (!failed.empty()) {
        if (!text.empty()) text += "\n\n";
        text += pathLines(failed);
        text += "\n";
        text += viewerMessage(MESSAGE_SAVE_FAILED);
    }
    // The sizes are unsigned, so each difference is taken only when positive; otherwise a short
    // list would wrap to a huge number. A list with NAMED_FILES + 3 paths adds 3 and one within
    // the limit adds 0.
    size_t unnamed = (refused.size() > NAMED_FILES ? refused.size() - NAMED_FILES : 0) +
                     (failed.size() > NAMED_FILES ? failed.size() - NAMED_FILES : 0);
    if (unnamed > 0) text += "\nほかに " + std::to_string(unnamed) + " 個のファイルも保存できませんでした。";
    return text;
}

void pluginKindText(int flags, char* out, int size) {
    // The first matching flag wins, in the order import, export, archive, so a plug-in with
    // several of them is named by one. PLUGIN_IMPORT with PLUGIN_MULTI gives "Import filter /
    // Multi-picture", and no flag at all "? / ?".
    const char* kind = (flags & PLUGIN_IMPORT)    ? "Import filter / "
                       : (flags & PLUGIN_EXPORT)  ? "Export filter / "
                       : (flags & PLUGIN_ARCHIVE) ? "Archive extractor / "
                                                  : "? / ";
    const char* count = (flags & PLUGIN_NORMAL) ? "Normal" : (flags & PLUGIN_MULTI) ? "Multi-picture" : "?";
    std::snprintf(out, static_cast<size_t>(size), "%s%s", kind, count);
}

namespace {

INT_PTR CALLBACK archiveBrowserDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = 0;
    // The skin sees each message first, and what it handles does not reach the switch.
    if (handleSkinMessage(dialog, message, wParam, lParam, ARCHIVE_SKIN, viewerSurfaceEngine(), &result))
        return result;
    Viewer* viewer = dialogViewer(dialog);
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        // The local was read before the pointer was stored and would still be null here.
        viewer = reinterpret_cast<Viewer*>(lParam);
        placeWindow(mainWindow, dialog, 0, 0, PLACE_CLIENT_ORIGIN);
        SendDlgItemMessageA(dialog, IDC_ARCHIVE_LIST, LB_RESETCONTENT, 0, 0);
        if (!viewer || viewer->listArchiveEntries(dialog) != 0) {
            if (viewer) viewer->freeArchiveEntries();
            // Ending the dialog inside WM_INITDIALOG closes it before it is displayed.
            EndDialog(dialog, DIALOG_CANCEL);
            return TRUE;
        }
        // Selection and caret are separate in a multiple-selection list: the buttons work on the
        // selected lines, the double-click on the caret line.
        SendDlgItemMessageA(dialog, IDC_ARCHIVE_LIST, LB_SETSEL, TRUE, 0);
        SendDlgItemMessageA(dialog, IDC_ARCHIVE_LIST, LB_SETCARETINDEX, 0, FALSE);
        fitListBoxExtent(dialog, IDC_ARCHIVE_LIST, LIST_MARGIN);
        return TRUE;
    case WM_COMMAND:
        if (!viewer) break;
        switch (LOWORD(wParam)) {
        case IDC_ARCHIVE_LIST:
            if (HIWORD(wParam) == LBN_DBLCLK) viewer->openArchiveEntryInNewWindow(dialog);
            return TRUE;
        case IDC_ARCHIVE_OPEN:
            viewer->openSelectedArchiveEntries(dialog);
            return TRUE;
        case IDC_ARCHIVE_SAVE:
            viewer->extractSelectedArchiveEntries(dialog);
            return TRUE;
        case IDCANCEL:
            viewer->freeArchiveEntries();
            EndDialog(dialog, DIALOG_CANCEL);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_DESTROY:
        // Covers ways of closing that do not pass IDCANCEL. After IDCANCEL the entries are already
        // gone and a second release does nothing.
        if (viewer) viewer->freeArchiveEntries();
        return FALSE;
    default:
        break;
    }
    return FALSE;
}

INT_PTR CALLBACK pluginDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = 0;
    if (handleSkinMessage(dialog, message, wParam, lParam, PLUGIN_SKIN, viewerSurfaceEngine(), &result))
        return result;
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        placeWindow(mainWindow, dialog, 0, 0, PLACE_CENTRE);
        if (Viewer* viewer = reinterpret_cast<Viewer*>(lParam)) viewer->listPlugins(dialog);
        return TRUE;
    case WM_CTLCOLORSTATIC:
        // For the WM_CTLCOLOR messages a dialog procedure returns the brush itself, not TRUE.
        return skinStaticColors(reinterpret_cast<HDC>(wParam));
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_PLUGIN_LIST && HIWORD(wParam) == LBN_SELCHANGE) {
            if (Viewer* viewer = dialogViewer(dialog)) viewer->showPluginDetails(dialog);
            return TRUE;
        }
        return handleSkinKeys(dialog, wParam) ? TRUE : FALSE;
    default:
        return FALSE;
    }
}

}  // namespace

void runArchiveBrowser(HWND owner, Viewer* viewer) {
    // The modal loop still dispatches messages to the program's other windows, so the flag has to
    // cover the whole call and be cleared after it. viewer must not be null here.
    viewer->setModalOpen(1);
    runModalDialog(owner, IDD_ARCHIVE_BROWSER, archiveBrowserDialogProc, viewer);
    viewer->setModalOpen(0);
}

void runPluginDialog(HWND owner, Viewer* viewer) {
    viewer->setModalOpen(1);
    runModalDialog(owner, IDD_PLUGINS, pluginDialogProc, viewer);
    viewer->setModalOpen(0);
}

#else

// The 64-bit build has no plug-ins.
void Viewer::loadPlugins() {}

#endif
