/*
 * Answers questions about options and the open picture from the check marks and enabled states of
 * the menu bar, and writes those states back. No second copy is kept here, so a changed mark shows
 * in the next query. Queries go through isMarked or isCommandEnabled, changes through setMark,
 * toggleMark or enableCommand, and these are the places that test menuBar for null.
 * markOptionsFromSettings turns a settings record into marks, while enableDocumentCommands and
 * disableDocumentCommands switch the commands as a picture opens and closes.
 */
#include "viewer/menu_state.h"

#include "core/menu_bar.h"
#include "resources/resource.h"
#include "shell/process_objects.h"
#include "shell/settings.h"
#include "surface/operations.h"

namespace {

// The command this build does not have stays grey: lm64 has no plug-ins.
const int UNAVAILABLE_COMMAND = LM_BITS == 64 ? IDM_HELP_PLUGINS : -1;

// Items that need an open picture, greyed when it closes.
const int DOCUMENT_ITEMS[] = {
    IDM_FILE_OPEN_FIRST, IDM_FILE_OPEN_PREVIOUS, IDM_FILE_OPEN_NEXT, IDM_FILE_OPEN_LAST,
    IDM_FILE_CLOSE, IDM_FILE_CLOSE_ALL, IDM_FILE_SAVE, IDM_FILE_SAVE_AS, IDM_FILE_RECYCLE,
    IDM_FILE_DELETE, IDM_FILE_RENAME, IDM_FILE_COPY_TO_FOLDER, IDM_FILE_MOVE_TO_FOLDER,
    IDM_FILE_PROPERTIES, IDM_FILE_INFO, IDM_FILE_CAMERA_INFO, IDM_EDIT_RESIZE,
    IDM_EDIT_CANVAS_SIZE, IDM_EDIT_CROP, IDM_EDIT_TRIM, IDM_EDIT_ROTATE_LEFT, IDM_EDIT_ROTATE_180,
    IDM_EDIT_ROTATE_RIGHT, IDM_EDIT_ROTATE_ANGLE, IDM_EDIT_FLIP_HORIZONTAL,
    IDM_EDIT_FLIP_VERTICAL, IDM_EDIT_JOIN, IDM_EDIT_SPLIT, IDM_ALPHA_NEW, IDM_ALPHA_DELETE,
    IDM_ALPHA_IMPORT, IDM_ALPHA_SWAP_RGB, IDM_ALPHA_INVERT, IDM_EDIT_LOSSLESS_ROTATE,
    IDM_CLIPBOARD_CUT, IDM_CLIPBOARD_COPY, IDM_VIEW_MARKER_SET, IDM_VIEW_MARKER_CLEAR_ALL,
    IDM_CHANNEL_RGB, IDM_CHANNEL_ALPHA, IDM_ZOOM_IN, IDM_ZOOM_OUT, IDM_ZOOM_IN_STEP,
    IDM_ZOOM_OUT_STEP, IDM_ZOOM_ACTUAL, IDM_ZOOM_SPECIFY, IDM_WINDOW_FULL_SCREEN,
    IDM_WINDOW_REFRESH, IDM_EXTERNAL_IMAGE_EDITOR_1, IDM_EXTERNAL_IMAGE_EDITOR_2,
    IDM_EXTERNAL_BINARY_EDITOR,
};

// Enabled after every load (the alpha items, lossless rotation and the
// archive-entry exceptions follow their own rules).
const int OPEN_ITEMS[] = {
    IDM_FILE_OPEN_FIRST, IDM_FILE_OPEN_PREVIOUS, IDM_FILE_OPEN_NEXT, IDM_FILE_OPEN_LAST,
    IDM_FILE_CLOSE, IDM_FILE_CLOSE_ALL, IDM_FILE_SAVE_AS, IDM_FILE_RECYCLE, IDM_FILE_DELETE,
    IDM_FILE_RENAME, IDM_FILE_COPY_TO_FOLDER, IDM_FILE_MOVE_TO_FOLDER, IDM_FILE_PROPERTIES,
    IDM_FILE_INFO, IDM_FILE_CAMERA_INFO, IDM_EDIT_RESIZE, IDM_EDIT_CANVAS_SIZE, IDM_EDIT_CROP,
    IDM_EDIT_TRIM, IDM_EDIT_ROTATE_LEFT, IDM_EDIT_ROTATE_180, IDM_EDIT_ROTATE_RIGHT,
    IDM_EDIT_ROTATE_ANGLE, IDM_EDIT_FLIP_HORIZONTAL, IDM_EDIT_FLIP_VERTICAL, IDM_EDIT_JOIN,
    IDM_EDIT_SPLIT, IDM_ALPHA_IMPORT,
    IDM_CLIPBOARD_CUT, IDM_CLIPBOARD_COPY, IDM_VIEW_MARKER_SET, IDM_VIEW_MARKER_CLEAR_ALL,
    IDM_CHANNEL_RGB, IDM_ZOOM_IN, IDM_ZOOM_OUT, IDM_ZOOM_IN_STEP, IDM_ZOOM_OUT_STEP,
    IDM_ZOOM_ACTUAL, IDM_ZOOM_SPECIFY, IDM_WINDOW_FULL_SCREEN, IDM_WINDOW_REFRESH,
    IDM_EXTERNAL_IMAGE_EDITOR_1, IDM_EXTERNAL_IMAGE_EDITOR_2, IDM_EXTERNAL_BINARY_EDITOR,
};

// Navigation, markers and refresh: only for a file or an archive entry.
const int WALK_ITEMS[] = {
    IDM_FILE_OPEN_FIRST, IDM_FILE_OPEN_PREVIOUS, IDM_FILE_OPEN_NEXT, IDM_FILE_OPEN_LAST,
    IDM_VIEW_MARKER_SET, IDM_VIEW_MARKER_CLEAR_ALL, IDM_WINDOW_REFRESH,
};

// What works on the picture's own file (split writes its tiles beside it).
const int FILE_ITEMS[] = {
    IDM_FILE_SAVE, IDM_FILE_RECYCLE, IDM_FILE_DELETE, IDM_FILE_RENAME, IDM_FILE_COPY_TO_FOLDER,
    IDM_FILE_MOVE_TO_FOLDER, IDM_FILE_PROPERTIES, IDM_EDIT_SPLIT, IDM_EDIT_LOSSLESS_ROTATE,
    IDM_EXTERNAL_IMAGE_EDITOR_1, IDM_EXTERNAL_IMAGE_EDITOR_2, IDM_EXTERNAL_BINARY_EDITOR,
};

// The position is the filter number of Settings::zoomFilter, 0 for Nearest up to 4 for Lanczos3,
// so the order must not change.
const int ZOOM_FILTER_ITEMS[5] = {IDM_ZOOM_FILTER_NEAREST, IDM_ZOOM_FILTER_BILINEAR, IDM_ZOOM_FILTER_BICUBIC,
                                  IDM_ZOOM_FILTER_LANCZOS2, IDM_ZOOM_FILTER_LANCZOS3};

// Where UNAVAILABLE_COMMAND is -1, no id in the tables above matches and nothing is held back.
int isUnavailable(int id) { return id == UNAVAILABLE_COMMAND; }

// A missing menu bar reads as an unchecked item, which gives the queries below their 0.
int isMarked(int id) { return menuBar && menuBar->isChecked(id); }

}  // namespace

// The enabled state of the item is itself the record that there is an alpha channel. Greying
// IDM_CHANNEL_ALPHA for another reason would therefore change this answer too.
int pictureHasAlphaChannel() { return isCommandEnabled(IDM_CHANNEL_ALPHA); }
int isAlphaChannelShown() { return isMarked(IDM_CHANNEL_ALPHA); }
int loopsFolderWalk() { return isMarked(IDM_FILE_LOOP_ON); }
int fillsBackground() { return isMarked(IDM_BACKGROUND_FILL); }

std::uint32_t hiddenChannelBits() {
    std::uint32_t bits = 0;
    // Without this return the three tests below would find no marks and report all channels
    // hidden, 0xFFFFFF, instead of none.
    if (!menuBar) return bits;
    // The masks follow the 0xRRGGBB layout: with only the G item unchecked the result is 0x00FF00.
    if (!isMarked(IDM_CHANNEL_SHOW_R)) bits |= 0xFF0000;
    if (!isMarked(IDM_CHANNEL_SHOW_G)) bits |= 0x00FF00;
    if (!isMarked(IDM_CHANNEL_SHOW_B)) bits |= 0x0000FF;
    return bits;
}

int showsGrid() { return isMarked(IDM_VIEW_GRID); }
int showsFps() { return isMarked(IDM_VIEW_FPS); }
int showsCursorInfo() { return isMarked(IDM_VIEW_CURSOR_INFO); }
int showsPip() { return isMarked(IDM_VIEW_PIP); }
int pipShowsCursorArea() { return isMarked(IDM_VIEW_PIP_CURSOR); }
int showsHistogram() { return isMarked(IDM_VIEW_HISTOGRAM); }
int showsFileInfo() { return isMarked(IDM_VIEW_FILE_INFO); }
int showsCameraInfo() { return isMarked(IDM_VIEW_CAMERA_INFO); }
int showsHyperList() { return isMarked(IDM_VIEW_HYPER_LIST); }
int navigatesFaces() { return isMarked(IDM_VIEW_FACE_NAVIGATION); }
int staysOnTop() { return isMarked(IDM_WINDOW_ALWAYS_ON_TOP); }
int opensAtActualSize() { return isMarked(IDM_ZOOM_ON_OPEN_ACTUAL); }
int enlargesSmallPictures() { return isMarked(IDM_ZOOM_AUTO_ENLARGE_SMALL); }
int shrinksLargePictures() { return isMarked(IDM_ZOOM_AUTO_SHRINK_LARGE); }
int keepsWindowCentre() { return isMarked(IDM_WINDOW_ANCHOR_CENTRE); }
int keepsWindowOnScreen() { return isMarked(IDM_WINDOW_CORRECTION_ON); }
int startsInAlphaChannel() { return isMarked(IDM_CHANNEL_INITIAL_ALPHA); }
int syncsCameraOnArrival() { return isMarked(IDM_CAMERA_AUTO_SYNC_ON); }
int copiesAllPhotos() { return isMarked(IDM_CAMERA_TRANSFER_COPY); }
int copiesCursorPosition() { return isMarked(IDM_RIGHT_CLICK_XY); }
int copiesColorDecimal() { return isMarked(IDM_RIGHT_CLICK_RGB_DECIMAL); }
int copiesColorHex() { return isMarked(IDM_RIGHT_CLICK_RGB_HEX); }
int rotatesByExif() { return isMarked(IDM_EDIT_AUTO_ROTATE_EXIF); }

// The tests run in a fixed order, so the first mark found decides. Nearest has no test of its own:
// it is the 0 left at the end, as is a menu without any filter mark.
int zoomFilterFlags() {
    if (isMarked(IDM_ZOOM_FILTER_BILINEAR)) return STRETCH_BILINEAR;
    if (isMarked(IDM_ZOOM_FILTER_BICUBIC)) return STRETCH_BICUBIC;
    if (isMarked(IDM_ZOOM_FILTER_LANCZOS2)) return STRETCH_LANCZOS2;
    if (isMarked(IDM_ZOOM_FILTER_LANCZOS3)) return STRETCH_LANCZOS3;
    return 0;
}

void setMark(int id, int on) {
    if (menuBar) menuBar->setChecked(id, on);
}

// Both items are written on each call, so a pair ends with one mark whatever it showed before. Any
// value other than 0, also a negative one, picks the second item.
void setChoiceMarks(int value, int first, int second) {
    setMark(first, value == 0);
    setMark(second, value != 0);
}

// Only this one item changes. The partner of a radio pair would keep its mark, so pairs go through
// setChoiceMarks.
int toggleMark(int id) { return menuBar ? menuBar->toggleChecked(id) : 0; }

void markShownChannel(int alpha) { setChoiceMarks(alpha, IDM_CHANNEL_RGB, IDM_CHANNEL_ALPHA); }

// Visits all five items, so the old mark goes as the new one is set. A number outside 0-4 matches
// no item and clears them all, which zoomFilterFlags then reads as Nearest.
void markZoomFilter(int filter) {
    for (int i = 0; i < 5; ++i) setMark(ZOOM_FILTER_ITEMS[i], filter == i);
}

// The record's integers become marks in two ways: independent switches through setMark, and pairs
// of alternatives through setChoiceMarks, where 0 stands for the first id named. The ids must be
// the ones the queries above read, or an option would be stored and shown but have no effect.
void markOptionsFromSettings(const Settings& s) {
    setChoiceMarks(s.loop, IDM_FILE_LOOP_OFF, IDM_FILE_LOOP_ON);
    setChoiceMarks(s.autoRotate, IDM_EDIT_AUTO_ROTATE_OFF, IDM_EDIT_AUTO_ROTATE_EXIF);
    // The three right-click values are independent, so several can be copied at once or none.
    setMark(IDM_RIGHT_CLICK_XY, s.rightClick[0] != 0);
    setMark(IDM_RIGHT_CLICK_RGB_DECIMAL, s.rightClick[1] != 0);
    setMark(IDM_RIGHT_CLICK_RGB_HEX, s.rightClick[2] != 0);
    setMark(IDM_VIEW_FPS, s.showFps != 0);
    setMark(IDM_VIEW_CURSOR_INFO, s.showCursorInfo != 0);
    setMark(IDM_VIEW_PIP, s.showPip != 0);
    setChoiceMarks(s.pipContent, IDM_VIEW_PIP_WHOLE, IDM_VIEW_PIP_CURSOR);
    setMark(IDM_VIEW_HISTOGRAM, s.showHistogram != 0);
    setMark(IDM_VIEW_FILE_INFO, s.showFileInfo != 0);
    setMark(IDM_VIEW_CAMERA_INFO, s.showCameraInfo != 0);
    setMark(IDM_VIEW_FACE_NAVIGATION, s.faceNavigation != 0);
    setMark(IDM_VIEW_GRID, s.showGrid != 0);
    setMark(IDM_VIEW_HYPER_LIST, s.showHyperList != 0);
    // A 0 here leaves the item unchecked and so hides the channel: showChannel {1, 0, 1} makes
    // hiddenChannelBits answer 0x00FF00.
    setMark(IDM_CHANNEL_SHOW_R, s.showChannel[0] != 0);
    setMark(IDM_CHANNEL_SHOW_G, s.showChannel[1] != 0);
    setMark(IDM_CHANNEL_SHOW_B, s.showChannel[2] != 0);
    setChoiceMarks(s.initialChannel, IDM_CHANNEL_INITIAL_RGB, IDM_CHANNEL_INITIAL_ALPHA);
    setMark(IDM_WINDOW_ALWAYS_ON_TOP, s.alwaysOnTop != 0);
    setChoiceMarks(s.anchor, IDM_WINDOW_ANCHOR_TOP_LEFT, IDM_WINDOW_ANCHOR_CENTRE);
    setChoiceMarks(s.keepOnScreen, IDM_WINDOW_CORRECTION_OFF, IDM_WINDOW_CORRECTION_ON);
    markZoomFilter(s.zoomFilter);
    setMark(IDM_ZOOM_AUTO_ENLARGE_SMALL, s.enlargeSmall != 0);
    setMark(IDM_ZOOM_AUTO_SHRINK_LARGE, s.shrinkLarge != 0);
    // Here 0 marks the item that opensAtActualSize asks for, so a 0 in the record turns that query
    // on; in most pairs above it is the second item that is queried.
    setChoiceMarks(s.zoomOnOpen, IDM_ZOOM_ON_OPEN_ACTUAL, IDM_ZOOM_ON_OPEN_PREVIOUS);
    setChoiceMarks(s.autoSync, IDM_CAMERA_AUTO_SYNC_OFF, IDM_CAMERA_AUTO_SYNC_ON);
    // Again the queried item comes first: transferMethod 0 makes copiesAllPhotos answer 1.
    setChoiceMarks(s.transferMethod, IDM_CAMERA_TRANSFER_COPY, IDM_CAMERA_TRANSFER_MOVE);
}

int isCommandEnabled(int id) { return menuBar && menuBar->isEnabled(id); }

// All enabling in this file passes through here, so the command this build lacks cannot be
// switched on by a table or a caller.
void enableCommand(int id, int on) {
    if (menuBar) menuBar->enable(id, on && !isUnavailable(id));
}

// Creating a channel and working on an existing one exclude each other, hence the inverted first
// line. The last line also sets what pictureHasAlphaChannel reports.
void enableAlphaChannelCommands(int hasAlpha) {
    enableCommand(IDM_ALPHA_NEW, !hasAlpha);
    enableCommand(IDM_ALPHA_DELETE, hasAlpha);
    enableCommand(IDM_ALPHA_SWAP_RGB, hasAlpha);
    enableCommand(IDM_ALPHA_INVERT, hasAlpha);
    enableCommand(IDM_CHANNEL_ALPHA, hasAlpha);
}

// First enables what any picture allows, then takes away what this one lacks, so the order
// matters. For an archive entry (archived 1, archiveEntry 1) the next-file item stays enabled and
// rename goes grey; for a picture with neither file nor entry (1, 0) both are grey. IDM_FILE_SAVE
// is not in OPEN_ITEMS, so a picture with its own file leaves that item as it was.
void enableDocumentCommands(int hasAlpha, int losslessRotation, int archived, int archiveEntry) {
    for (int id : OPEN_ITEMS) enableCommand(id, 1);
    enableCommand(IDM_EDIT_LOSSLESS_ROTATE, losslessRotation);
    enableAlphaChannelCommands(hasAlpha);
    // archiveEntry counts only together with archived; for an ordinary file it is not looked at.
    if (!archived) return;
    if (!archiveEntry)
        for (int id : WALK_ITEMS) enableCommand(id, 0);
    // Must follow the lossless rotation line above: that item is also in FILE_ITEMS, so an
    // archived picture loses it even when losslessRotation is 1.
    for (int id : FILE_ITEMS) enableCommand(id, 0);
}

// Undo and the unavailable command are in neither table and need lines of their own.
void disableDocumentCommands() {
    for (int id : DOCUMENT_ITEMS) enableCommand(id, 0);
    if (UNAVAILABLE_COMMAND >= 0) enableCommand(UNAVAILABLE_COMMAND, 0);
    enableCommand(IDM_EDIT_UNDO, 0);
    // Both marks are cleared one by one because setChoiceMarks would leave one of them set.
    setMark(IDM_CHANNEL_RGB, 0);
    setMark(IDM_CHANNEL_ALPHA, 0);
}
