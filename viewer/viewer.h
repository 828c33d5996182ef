// The one application object of the viewer. It is made before the main
// window (settings, dialog defaults, view state), finished after it
// (surface engine, fonts, back buffer, input state, menu check marks) and
// deleted after the message loop.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "core/shell.h"
#include "core/sjis_string.h"
#include "shell/millisecond_clock.h"
#include "shell/settings.h"
#include "viewer/surface_ids.h"
#include "viewer/view_layout.h"
#include "viewer/view_state.h"

class BackBuffer;
class BatchWrites;
class CameraTransfer;
class ExifReader;
class InputState;
class KeyedList;
class ListView;
class OnScreenDisplay;
class PicturePlugin;
class ShapeDrawer;
class SurfaceEngine;
class TextRenderer;
class WorkHold;
class WorkerThread;
struct AlphaImportRecord;
struct BatchOperation;
struct BatchRun;
struct BackgroundFill;
struct EffectParams;
struct EffectRun;
struct FileInfo;
struct PictureEdit;
struct SaveWork;
struct ResizeParams;
struct CanvasParams;
struct CropParams;
struct TrimParams;
struct AngleParams;
struct JoinParams;
struct SplitParams;
struct TransformParams;

// The size of a new picture: dialog 148 fills it, paste passes one.
struct NewImageRecord {
    std::int32_t width;
    std::int32_t height;
    std::int32_t bits;  // 24 or 32
};

// The shell calls of the delete and properties commands and of the help
// items, which may show the shell's own windows (the recycle bin's question,
// the property sheet, the help viewer); the tests put stand-ins here.
struct FileShellCalls {
    int (*deleteFile)(const char* path, int toRecycleBin);
    int (*showFileProperties)(const char* path);
    int (*open)(HWND owner, const char* file) = shellOpen;
    int (*openInFolder)(HWND owner, const char* file) = shellOpenInFolder;
};

// The view is never smaller than this client area.
const int MIN_CLIENT_WIDTH = 400;
const int MIN_CLIENT_HEIGHT = 300;

// Job kinds of the viewer's one background job.
const int JOB_SAVE = 0;
const int JOB_SAVE_AS = 1;
const int JOB_FACE_DETECTION = 2;

// What the save job writes besides the picture, fixed when it starts.
const int SAVE_WITH_ALPHA = 0x1;

// Called on the save job's worker before it writes; null in the program.
// Tests hold the worker there while the frames go on.
extern void (*saveWorkerHold)();

// What is shown.
const int SOURCE_NONE = 0;
const int SOURCE_FILE = 1;
const int SOURCE_ARCHIVE_ENTRY = 2;

// How an edit ends: only the modified mark (the picture kept its size), or
// with the window fitted to the picture and the menus updated, or that and
// the view back at 100 % without rotation.
const int FINISH_MODIFIED = 0;
const int FINISH_REFIT = 1;
const int FINISH_RESET_VIEW = 2;

class Viewer {
public:
    // Loads the settings file below programFolder(), writing the defaults when
    // it is missing or not accepted. Every time the viewer reads (load times,
    // the input throttle, the job's progress) comes from clock.
    explicit Viewer(MillisecondClock clock = millisecondTime);
    // Waits for a background job that is still running before anything it
    // uses is freed; the settings are not saved here.
    ~Viewer();
    Viewer(const Viewer&) = delete;
    Viewer& operator=(const Viewer&) = delete;

    // Once, after the main window, its menu and scroll bars exist. 0.
    int initAfterWindow();

    DialogDefaults& dialogDefaults() { return dialogDefaults_; }
    ViewState& viewState() { return viewState_; }
    SurfaceEngine* surfaceEngine() const { return surfaceEngine_.get(); }
    TextRenderer* textRenderer() const { return textRenderer_.get(); }
    KeyedList* plugins() const { return plugins_.get(); }
    SettingsStore* settingsStore() const { return settingsStore_.get(); }
    // The message that the settings file could not be written, on the main
    // window's thread (the store asks for it once for a run of failed saves).
    void saySettingsNotSaved();
    Settings& settings() { return settings_; }
    InputState* input() const { return input_.get(); }
    const char* pathToOpen() const { return pathToOpen_; }
    BackBuffer* backBuffer() const { return backBuffer_.get(); }
    OnScreenDisplay& osd() { return *osd_; }
    // The cursor in picture pixels and the full-screen centring of the last frame.
    const ViewPlacement& placement() const { return placement_; }

    // The calls nest: a question asked inside a dialog that stays open (batch
    // processing runs whole commands inside dialog 126) leaves it open when
    // it ends, and closing a picture does not end it either.
    int isModalOpen() const { return modalDepth_ > 0 ? 1 : 0; }
    void setModalOpen(int on);
    // 1 while a command is under way: the viewer's job runs or one of its
    // modal dialogs or questions is open. A modeless window's command that
    // would change the picture is refused meanwhile.
    int isCommandUnderWay() const { return isBusy() || isModalOpen(); }
    void resetViewState();
    void freeFolderList();
    void freePlugins();

    // Background work. isBusy is 1 while the viewer's job or the camera
    // transfer runs; pollJob collects a finished job's result.
    int isBusy() const;
    void pollJob();
    void finishJob(int result);
    // Starts job(argument) on a new worker thread as the viewer's one job; 1
    // when the thread cannot be made.
    int startJob(int (*job)(int), int kind, int argument = 0);

    // Mouse and key hooks of the window procedure; nothing before the input state exists.
    void onLeftButtonDown();
    void onLeftButtonUp();
    void onRightButtonDown();
    void onRightButtonUp();
    void onMiddleButtonDown();
    void onMiddleButtonUp();
    void onXButtonDown(WPARAM wParam);
    void onXButtonUp(WPARAM wParam);
    void onKeyDown(WPARAM wParam, LPARAM lParam);
    void onDropFiles(HDROP drop);

    // ---- the frame tick and composition (viewer/viewer_view.cpp) ----
    // target: SURFACE_VIEW, or SURFACE_CUT when Cut composes the view.
    void tick(int target);
    void paint(HWND window);
    void drawBackground(int target, int zoomed);
    int isAlphaCompositeView() const;
    void startPanelAnimation(int index);
    void stopPanelAnimation(int index);

    // ---- commands and menu state (viewer/viewer_commands.cpp) ----
    void onCommand(WPARAM wParam);
    // The development tools' items: their window opens with this viewer's
    // engine and text renderer.
    void onToolsCommand(int id);
    // -1 the build tag alone, 0 the picture's title, 1 marked modified.
    void updateTitle(int mode);
    void setModified(int flag);
    void markModified(int flag);
    void fitWindowToImage();
    void enableDocumentMenus();
    void disableDocumentMenus();
    void selectInitialChannel();
    void setNavigationLoop(int flag);
    void exit();
    void scrollToTopOrBottom(int action);

    // ---- opening, closing and navigation (viewer/viewer_document.cpp) ----
    // path "<dialog>" asks first; loadMode -1 opens a file. 0 opened, 1 when
    // nothing is open afterwards, 2 when the shown picture stayed (the dialog
    // was cancelled or the picture could not be closed).
    int open(const char* path, int archiveIndex, int loadMode, const void* record);
    int loadImage(const char* path, int loadMode);
    // The command line's first item, read as every item that holds a path is
    // (a file's whole path must fit too): one that does not fit is refused with
    // a message naming it, and the window stays empty. Returns as open.
    int openFromCommandLine(const char* item, int archiveIndex, int loadMode);
    // A message box of a path or name that cannot be used, over the main
    // window, in the modal state.
    void tellUnusable(const std::string& text);
    // At the start: the picture named on the command line is decoded on a
    // worker while the window is made; the first open of that file takes it.
    void startPictureDecode(const char* path);
    // Surface id from the picture file by the codecs or, in lm32, when they
    // refuse it and a plug-in folder is set, by an import filter (whose
    // file-type text names it with describe). 0 made, 1 failed.
    int loadPicture(int id, const char* path, int describe);
    // The plug-ins' half of loadPicture, for a picture the codecs refused: 1
    // without a plug-in folder (and always in lm64).
    int loadPictureWithPlugins(int id, const char* path, int describe);
    // 0 when open would take the file (a shortcut's target) as a picture: a
    // codec accepts its header or, in lm32, an import filter says it reads
    // it. Nothing is decoded, asked or closed. 1 otherwise.
    int checkPictureFile(const char* path);
    // 0 closed; 1 when the picture stays: the save asked for on closing
    // failed, or the question could not be shown.
    int closeImage(int shrink);
    void closeAll();
    // 0 a new picture is open, 1 failed, 2 cancelled.
    int newImage(const NewImageRecord* record);
    void openFirstFile();
    void openPreviousFile(int throttle);
    void openNextFile(int throttle);
    void openLastFile();
    void buildFolderList();
    // Pieces of NUL-terminated text in a zeroed buffer of size bytes; mode 0
    // the Open filter, 1 the Save As filter.
    void buildFileFilter(char* buffer, int size, int mode);

    // ---- saving and the background job (viewer/viewer_save.cpp) ----
    int save(const SaveChoice* record, int synchronous);
    // 0 started or saved; 1 failed, or refused (a name taken by another file
    // or too long, a chooser or dialog that could not be shown), said; 2 cancelled.
    int saveAs(int synchronous);
    int showImageFormatDialog(HWND owner, SaveChoice* record);
    void onSaveFinished(int result);
    void drawJobProgress(int target);
    // A whole save on this thread (the close question, batch runs), with the
    // SAVE_ flags given; 0 saved, 1 failed. It reads no menu.
    int runSaveJob(int flags);

    // ---- undo (viewer/viewer_undo.cpp) ----
    // 0 taken. 1 when the memory cannot hold the copy of the picture: the
    // edit must not go on, and is told so (outside a batch run); the step
    // before is gone too and Undo greys.
    int takeUndoSnapshot(const char* caption);
    void popUndoCaption();
    void undo();
    void clearUndo();
    int undoCaptionCount() const;

    // ---- the editing pattern (viewer/viewer_edit.cpp) ----
    // Every editing command is the undo snapshot under its caption, the edit
    // of each channel of the picture, and one of the FINISH_ endings;
    // editPicture runs the three. A command that changes the view state
    // between them (the rotation angle) runs them one by one.
    int editPicture(const char* caption, const PictureEdit& edit, int finish);
    // The work surface of width x height (SURFACE_WORK, which the edit's
    // first channel then uses), then the undo snapshot. 1 when either cannot
    // be had: told so, nothing is changed, and when the work surface was
    // missing the undo step before is still there.
    int beginEdit(const char* caption, int width, int height);
    // The edit on the picture and, when it has one, its alpha channel. 1
    // when it failed: the picture and the view are put back from the
    // snapshot just taken, its caption is dropped, and why is told (outside
    // a batch run).
    int editChannels(const PictureEdit& edit);
    // The picture's size goes into the view state (FINISH_REFIT and
    // FINISH_RESET_VIEW), the window is fitted, the menus follow the picture,
    // and the picture is marked modified.
    void finishEdit(int finish);
    // 0 when a picture of width x height has no side past the largest that
    // every reader and writer takes. Else 1, and the command that would make
    // it is refused before any work: with a message, unless a batch runs (it
    // asks its own question about a failed step).
    int refuseLargePicture(int width, int height);
    // Why an edit (or New) was refused or given up: a message box, unless a
    // batch runs (it asks its own question about a failed step).
    void showEditFailure(const std::string& text);

    // ---- effects and their parameter dialog (viewer/effect_commands.cpp) ----
    // mode 0 opens the parameter dialog beside the window, mode 1 applies
    // the effect with its defaults; any open effect dialog is cancelled
    // first. 1 for another mode or effect.
    int effectCommand(int index, int mode);
    // Cancels the open effect dialog: nothing is applied.
    void closeEffectDialog();
    HWND effectDialog() const { return effectDialog_; }
    // The view state's effect and parameters on the shown channel: made in
    // the work surface first, then the undo snapshot under caption, then it
    // takes the channel's place. 0, or 1 when it could not be made (the
    // operation declined, or the memory was short: told why, unless a batch
    // runs), leaving the picture, the undo step before and the modified
    // mark as they were.
    int applyEffect(const char* caption);
    // The record's effect with its parameters, with an undo snapshot; 1 for
    // a record that names no effect or a picture the effect does not fit.
    int applyBatchEffect(const EffectParams* record);
    // Dialog 125 run modally to fill the record for effect index; 0 OK, 1 Cancel.
    int showEffectBatchDialog(HWND owner, EffectParams* record, int index);
    // The effect items: with on, each while the picture meets every need of its effect.
    void enableEffectMenus(int on);
    // The effect operation the frame tick previews: the open dialog's, or 0
    // while the picture does not fit it (as its OK would be refused).
    int previewedEffectOp() const;
    // The dialog's side of the modeless form: opened starts the preview,
    // closed (its WM_DESTROY) ends it. finishEffectDialog destroys the
    // dialog: apply 1 is OK, applied with an undo snapshot (refused with a
    // message while another command is under way: 1, the dialog stays), 0 Cancel.
    void onEffectDialogOpened(HWND dialog);
    void onEffectDialogClosed(HWND dialog);
    int finishEffectDialog(int apply);
    // Rows up and down from row n whose link boxes join them to it take its value.
    void propagateLinkedParameter(HWND dialog, int n);

    // ---- the alpha channel (viewer/alpha_commands.cpp) ----
    // snapshot 1 from the menu and batch records: with an undo step and the
    // modified mark; 0 when another command makes or drops the channel.
    int newAlphaChannel(int snapshot);
    int deleteAlphaChannel(int snapshot);
    // Without a record the file is chosen in the open dialog. 0 imported, 1
    // failed (a picture that cannot be read, or of another size: message
    // 25), 2 cancelled.
    int importAlphaChannel(const AlphaImportRecord* record);
    // 0 chosen, 1 cancelled.
    int chooseAlphaImportFile(HWND owner, AlphaImportRecord* record);
    // 1 without an alpha channel.
    int swapAlphaWithRgb();
    int invertAlphaChannel();

    // ---- the clipboard (viewer/clipboard_commands.cpp) ----
    // 0, or 1 when the clipboard did not take the picture (Cut then changes nothing).
    int copyToClipboard();
    int cutToClipboard();
    // 0 pasted or nothing to paste, 1 failed.
    int pasteFromClipboard();
    // Turns one of the right-click texts on or off (0 X, Y; 1 R, G, B
    // decimal; 2 hexadecimal); the settings save's result.
    int setRightClickOption(int n);
    // The right button's text of the cursor position and colour, on the clipboard.
    void copyCursorInfo();
    // ---- size and rotation (viewer/geometry_commands.cpp) ----
    // Each takes its record, or shows its dialog when there is none (batch
    // processing gives records). 0 done or nothing to do, 1 failed (a record
    // outside its dialog's ranges too), 2 cancelled in the dialog.
    // angle: 90 left, -90 right, 180, or any other angle turned inside the canvas.
    int rotateCanvas(int angle);
    // direction 0 left-right, 1 top-bottom.
    int flipCanvas(int direction);
    void setAutoRotate(int on);
    // Turns the picture upright by its file's Exif orientation; the window fit
    // calls it once per picture while automatic rotation is on.
    void autoRotateFromExif();
    // The Exif rows of the shown file (none for a picture without a file); the reader's result.
    int readExifEntries(ExifReader& reader, KeyedList* rows);
    // The Exif Orientation of the shown file; 0 without one.
    int fileOrientation();
    int resizeImage(const ResizeParams* record);
    int resizeCanvas(const CanvasParams* record);
    int crop(const CropParams* record);
    int trim(const TrimParams* record);
    int rotateByAngle(const AngleParams* record);
    // ---- join, split and lossless rotation (viewer/join_split.cpp) ----
    int join(const JoinParams* record);
    // Writes the tiles beside the picture's file (in a batch with a save
    // folder, there); the picture is not changed. A tile that cannot be
    // written fails the command, named in a message (in a batch, in the
    // refusal its question shows).
    int split(const SplitParams* record);
    // Rewrites the picture's JPEG file as the picture it showed when opened,
    // turned or flipped, then reopens it. In a batch the result goes where
    // the run's results go, and a picture edited since it was opened is
    // refused instead of asking to save it.
    int losslessRotate(const TransformParams* record);
    // ---- their dialogs (viewer/geometry_dialogs.cpp): the record is cleared,
    // then filled on OK; 0 OK, 1 Cancel. owner is the main window, or the batch
    // dialog while a batch record is made.
    int showResizeDialog(HWND owner, ResizeParams* record);
    int showCanvasSizeDialog(HWND owner, CanvasParams* record);
    int showCropDialog(HWND owner, CropParams* record);
    int showTrimDialog(HWND owner, TrimParams* record);
    int showRotateAngleDialog(HWND owner, AngleParams* record);
    int showJoinDialog(HWND owner, JoinParams* record);
    int showSplitDialog(HWND owner, SplitParams* record);
    int showLosslessRotationDialog(HWND owner, TransformParams* record);

    // ---- view menu commands (viewer/view_commands.cpp) ----
    void toggleGrid();
    void selectChannel(int channel);
    void toggleChannelMask(int channel);
    void setInitialChannel(int channel);
    void setBackgroundMode(int mode);
    int chooseBackground(int mode);
    void toggleFullScreen(int mode);
    void toggleAlwaysOnTop();
    void refresh();
    void setAnchor(int anchor);
    void setPositionCorrection(int on);
    void zoomIn(int fine);
    void zoomOut(int fine);
    void setZoom(int x, int y);
    void showZoomDialog();
    void setZoomFilter(int filter);
    void checkZoomFilterItem();
    int zoomFilterFlags() const;
    void setAutoScaling(int which);
    void setZoomOnOpen(int mode);
    void initBackgroundMenu();
    void setBackgroundImage(const char* path);

    // ---- on-screen panels, markers and the hyper list (viewer/viewer_osd.cpp) ----
    void toggleFps();
    void toggleCursorInfo();
    void togglePip();
    void setPipContent(int content);  // 0 the whole picture, 1 around the cursor
    void toggleHistogram();
    void toggleFileInfo();
    void toggleCameraInfo();
    void toggleHyperList();
    void cycleMarker();
    void clearAllMarkers();
    // Each frame of the view, in this order.
    void refreshHyperList();
    void drawHyperList();
    void drawOsd();
    void buildCursorInfoPanel();
    void updateCursorInfoText();
    void buildPipPanel();
    void buildFileInfoPanel();
    void buildCameraInfoPanel();
    void buildMarkerList();
    void freeMarkerList();
    void closeHyperList();
    // ---- face navigation (viewer/face_navigation.cpp; lm32 alone detects and draws) ----
    void toggleFaceNavigation();
    // Each tick of an open picture: the detection job, once per picture, while the item is checked.
    void startFaceDetection();
    // Null until a detection starts for the open picture.
    KeyedList* faceList() const;
    // Into every composed view, the picture at (offsetX, offsetY) in it.
    void drawFaceMarkers(int target, int offsetX, int offsetY);
    // When the picture closes or changes (every edit, undo): a detection
    // still running ends first.
    void forgetFaces();
    // ---- file operations and information (viewer/file_commands.cpp) ----
    // The commands work on the shown picture's own file: 0 done, 1 failed (and
    // said so), 2 cancelled or nothing to do.
    int deleteCurrentFile(int toRecycleBin);
    int copyToFolder();
    int moveToFolder();
    int renameFile();
    int openFileProperties();
    // The work of copy and move after the folder was chosen: the overwrite
    // question, the copy or move, the remembered folder, for a move the next file.
    int putFileInFolder(const char* folder, int move);
    // The work of rename after the dialog: newName is a bare file name.
    int renameFileTo(const char* newName);
    void setFileShellCalls(const FileShellCalls& calls) { fileShell_ = calls; }
    void fillFileInfo(FileInfo* out);
    // The shown picture's place (0 up) among count entries of its archive or
    // of the folder list; 1 when no list holds it (a picture without a file,
    // or a folder list of another folder that was not built again).
    int shownPlace(int* index, int* count) const;
    // The index line of the file information: the place in the folder or archive and the frame.
    void fileInfoIndexText(char* out, int size, int imageCount) const;
    void initFileInfoDialog(HWND dialog);
    void initCameraInfoDialog(HWND dialog);
    void freeExifListView();

    // ---- preferences, mouse actions and external programs (viewer/preferences_dialog.cpp,
    // viewer/mouse_actions.cpp, viewer/option_commands.cpp) ----
    // 0 for action 0, else 1 (the tick then ends at once).
    int runMouseAction(int slot);
    int launchExternalApp(int n);
    int cleanMacFiles();
    int showMonitorAdjustment();
    // 1 when configured path n (0-5) is empty; the settings file is read again first.
    int isToolPathMissing(int n);
    void fillPreferencesDialog(HWND dialog);
    // OK of the preferences: the edits into the settings, saved when anything
    // changed, the plug-ins loaded again when their folder changed. 1 when the
    // settings could not be saved (nothing is reloaded then); 2 when a text
    // does not fit its setting: it is named and nothing changes.
    int applyPreferencesDialog(HWND dialog);
    void browsePreferenceFolder(HWND dialog, int n);
    void browsePreferenceProgram(HWND dialog, int n);
    // Once per run (none without a plug-in folder); lm64 has no plug-ins.
    void loadPlugins();
#if LM_BITS == 32
    // ---- picture plug-ins and the archive browser (viewer/plugin_dialogs.cpp) ----
    // The lower-case extensions (".abc") of the plug-ins' patterns, of import filters alone on request.
    void appendPluginExtensions(KeyedList* out, int importOnly);
    // The Open filter's pieces of the plug-ins: their patterns joined to all,
    // and a name and a pattern row each.
    void appendPluginFilters(std::string* all, std::vector<std::string>* rows);
    // Entry currentArchiveIndex of the archive through the plug-ins into the
    // picture surface; 1 without a plug-in folder or when no plug-in yields it.
    int loadArchiveEntryPicture(const char* archive);
    // The Exif rows of the shown archive entry, extracted by the first
    // plug-in that yields it; the reader's result, 1 when none does.
    int readArchiveEntryExif(ExifReader& reader, KeyedList* rows);
    // The archive's entries from the first plug-in that lists it, which
    // becomes the archive plug-in; 1 when none has an entry.
    int listArchive(const char* path);
    const KeyedList* archiveEntries() const { return archiveEntries_.get(); }
    // Entry index of the listed archive opened in a further copy of the
    // program; 0 done.
    int startArchiveEntry(int index);
    // Entry index extracted to memory by the archive plug-in, as an entry is
    // shown, and held until written or freed; 0 done.
    int extractArchiveEntry(int index);
    // The entry extracted last written to target by the program itself, whole
    // or not at all, over a file there only with replace 1 (never a read-only
    // one); then freed. 0 written.
    int writeExtractedEntry(const char* target, int replace);
    void freeExtractedEntry();
    void freeArchiveEntries();
    // Dialog 138: 0 when entries were listed into it.
    int listArchiveEntries(HWND dialog);
    void openArchiveEntryInNewWindow(HWND dialog);
    void openSelectedArchiveEntries(HWND dialog);
    // "保存": the selected entries into a chosen folder, each under its
    // listed name, which must stay inside it: never over the archive, over a
    // file there only when the user says so; the entries not saved are
    // named in one message at the end. The plug-in writes no file.
    void extractSelectedArchiveEntries(HWND dialog);
    // The folder walk over the entries of the shown archive.
    void walkArchive(int step, int fromEnd);
    // Dialog 152.
    void listPlugins(HWND dialog);
    void showPluginDetails(HWND dialog);
#endif

    // ---- batch processing (viewer/batch_run.cpp) ----
    // Every picture of the run's folder through its operations; 0 ran to the
    // end, 1 aborted. The view state's batch result is 1 when no picture matched.
    // The caller closes the shown picture first (its save question is the caller's).
    // A picture that did not open or whose step failed is closed without a
    // question of its own, unsaved. A picture whose save at the close
    // question failed stays open: the next one does not open (a failed
    // picture, none of its steps run) until the question lets it go.
    int runBatch(const BatchRun& run);
    // The pictures of the last run that did not open or had a step fail.
    int batchFailedPictures() const { return batchFailedPictures_; }
    // The names of the last run's folder that the code page cannot spell:
    // left alone, and told at its end.
    const SkippedNames& batchSkippedNames() const { return batchSkippedNames_; }
    // One operation on the open picture through its command's record, checked
    // first; a save writes to saveBase with its format's extension. 0 done, 1
    // failed. Inside a run a step that would write over what the run keeps
    // fails and writes nothing.
    int runBatchOperation(const BatchOperation& op, const char* saveBase);
    // The save of a batch: at once, to base with the format's extension; the
    // picture stays open as edited. 0 saved, 1 failed.
    int saveBatchResult(const SaveChoice* record, const char* base);
    // ---- the batch dialog 126 (viewer/batch_dialog.cpp) ----
    // File > batch processing: the picture is closed first (its save question
    // too), the dialog runs, and a run to its end is told with message 17,
    // 18 when no picture matched, or the count of the pictures that failed
    // (batchFailedPicturesText). 0 ran, 1 the picture could not be closed,
    // 2 cancelled or aborted. A close asked during a run waits until its
    // message has been answered.
    int batchProcess();
    // The dialog's steps: its fields and lists at the start, the selected
    // available operations added through their commands' dialogs, the
    // selected ones removed or moved one place (step -1 up, 1 down).
    void openBatchDialog(HWND dialog);
    void addBatchOperations(HWND dialog);
    void removeBatchOperations(HWND dialog);
    void moveBatchOperations(HWND dialog, int step);
    // The record of a new operation from its command's dialog (none for
    // types without parameters); 0 OK, 1 cancelled.
    int chooseBatchRecord(HWND owner, BatchOperation& op);
    // The list in the file chosen: 0 saved, 1 not written (and said so), 2
    // cancelled or nothing to save. Loading from path, or from the file
    // chosen when it is null: 0 loaded, 1 refused (the list stays), 2 cancelled.
    int saveBatchFile(HWND owner);
    int loadBatchFile(HWND dialog, const char* path);
    // OK: the run over the folder with the dialog's texts, which are then
    // remembered in the settings; 0 ran to its end, 1 aborted, -1 nothing
    // ran (a save folder that is no full path was refused with a message).
    int runBatchDialog(HWND dialog);
    void freeBatchLists();

    // ---- later commands ----
    // Dialog 127: the camera chosen goes into the settings record; 0 OK.
    int chooseCamera(HWND owner);
    void transferPhotos();
    void ejectCamera();
    void setAutoSync(int flag);
    void setTransferMethod(int method);
    CameraTransfer& cameraTransfer() { return *cameraTransfer_; }

    // ---- the help menu (viewer/help_commands.cpp) ----
    // The help file lm.chm in the program's folder, opened by the shell from
    // that folder. Neither item reports a failure.
    void openManual();
    // The product's home page; by default the manual at its first page.
    void openHomePage();

private:
    // A two-way option of the menu: its marks (first for 0, second for 1),
    // its settings field and the settings file; nothing when it is already so.
    void setStoredChoice(int& field, int value, int first, int second);
    // The window step of fitWindowToImage: what fitWindow decided, applied
    // to the scroll bars, the view surface, the back buffer and the window.
    void applyWindowFit(const WindowFit& fit);
    // A picture made here, not read from a file (New, the monitor test): the
    // title stands for its path, it shows at 100 % and becomes the open document.
    void openMadePicture(const char* title, int width, int height, int bits, std::uint32_t started);
    // Folder navigation: step +1 or -1 from the shown file, or from the far end.
    void walkFolder(int step, int fromEnd, int throttle);
    // 1 when a zoom or navigation step may run now (the input interval has
    // passed since the last load or step); a run takes the time stamp.
    int passInputThrottle();
    int saveNow(int kind, int flags);
    // The save as the background job: begun here, written by the worker,
    // ended when the tick collects it. 1 when the worker cannot be made.
    int startSaveJob(int kind, int flags);
    // On this thread before the write: the alpha channel merged into the
    // picture as the flags say, and what the write reads fixed in work.
    void beginSave(int flags, SaveWork* work);
    // On this thread after the write: the alpha bytes cleared again, and
    // whether the shown file was written.
    void endSave(int result);
    // Says why a save was not done; returns 1.
    int refuseSave(const std::string& text);
    // The save question of copy, move and rename: 0 go on, 1 the save failed,
    // 2 No or no answer (the box could not be shown).
    int saveBeforeFileCommand();
    // copyToFolder and moveToFolder.
    int fileToFolder(int move);
    // The pictures of a batch run, one after the other; runBatch holds the modal state around it.
    int runBatchFiles(const BatchRun& run);
    // The operation list into list box 1032, with entry select selected (-1 none).
    void showBatchList(HWND dialog, int select);
    // Shows a failure of a file command.
    void reportFileFailure(int what);
    // The SAVE_ flags of a save starting now.
    int saveFlags() const;
    // The picture's surfaces and the fields undo restores, from the snapshot.
    void restoreSnapshot();
    // The caption of a snapshot whose edit did not happen is dropped, and Undo greys.
    void dropFailedSnapshot();
    // The background the view shows under the picture.
    BackgroundFill backgroundFill() const;
    // The picture in the view, background, zoom and effect preview, before the overlays.
    void composeView(int target, int source, int w, int h);
    // The effect under adjustment (the view state's operation and P1-P4) as
    // the channel work takes it, applied to channel.
    EffectRun effectRun(int channel) const;
    // For an effect that reads them, the alpha channel in the alpha bytes of
    // source, as OK lends it.
    void lendAlphaChannel(int source, int w, int h, int op);
    // The previewed effect of the whole channel in SURFACE_PREVIEW, made as
    // OK makes it and kept while the channel, the effect, its parameters and
    // the background stay; false when it cannot be had (the memory is short
    // or the operation declines): the view shows the channel as it is.
    bool readyPreview(int source, int w, int h, int op);
    // The zoomed picture placed at (x, y) of the target, resampled only inside
    // the engine's clip rectangle, each pixel as the whole zoomed picture has it.
    void stretchZoomed(int target, int source, int x, int y);
    // The effect with these parameters on the shown channel, with an undo
    // snapshot; refused (1) when the picture as it is now leaves one of
    // needs (EFFECT_NEEDS_ bits) unmet.
    int runEffect(int index, int p1, int p2, int p3, int p4, int needs);
    // Those of needs (EFFECT_NEEDS_ bits) that the picture as it is now
    // leaves unmet; all of them without a picture.
    int unmetEffectNeedsNow(int needs) const;
    // 0 when the picture meets those of needs that the effect has; else 1,
    // and the refusal names the effect and why (unless a batch runs).
    int refuseUnfitEffect(int index, int needs);
    // The menu items and marks that follow whether the picture has an alpha channel.
    void showAlphaChannelState(int hasAlpha);
    // A surface as a screen bitmap on the clipboard; 1 when it was not taken.
    int putSurfaceOnClipboard(int id);

    // The viewer's one background job.
    struct Job {
        std::unique_ptr<WorkerThread> worker;  // non-null while a job runs
        std::uint32_t startTime;
        int kind;
        int done;           // set by a save that wrote the shown file
        int saving;         // between beginSave and endSave
        int alphaMerged;    // the save merged the alpha channel into the picture
        int nameWidth;      // of the name in the progress box
    };
    // The mouse as the frame tick last saw it.
    struct Pointer {
        int x, y;                  // client coordinates; -1 at start
        int previousX, previousY;  // one tick earlier; -2 at start
        int dragging;              // the left button drags the picture
        int dragStartX, dragStartY;
    };

    CharsetMode charset_;
    MillisecondClock clock_;
    // Waits for the start's picture; 0 when it was the file at path and is now
    // surface SURFACE_IMAGE, else 1 (its block, if any, serves later surfaces).
    int takeStartPicture(const char* path);
    std::unique_ptr<WorkerThread> startDecode_;
    std::unique_ptr<SettingsStore> settingsStore_;
    Settings settings_;
    DialogDefaults dialogDefaults_;
    ViewState viewState_;
    std::unique_ptr<KeyedList> plugins_;
    PicturePlugin* archivePlugin_ = nullptr;  // lists the archive the browser shows
    std::unique_ptr<KeyedList> archiveEntries_;
    std::unique_ptr<KeyedList> folderList_;
    int currentFolderIndex_;
    int startFolderIndex_;
    char pathToOpen_[PATH_SIZE];
    int archiveEntryCount_;
    int currentArchiveIndex_;
    int startArchiveIndex_;
    int source_;
    std::uint32_t lastLoadTime_;
    Job job_;
    std::unique_ptr<CameraTransfer> cameraTransfer_;
    std::unique_ptr<BackBuffer> backBuffer_;
    std::unique_ptr<SurfaceEngine> surfaceEngine_;
    std::unique_ptr<TextRenderer> textRenderer_;
    std::unique_ptr<ShapeDrawer> shapeDrawer_;
    std::unique_ptr<InputState> input_;
    std::unique_ptr<OnScreenDisplay> osd_;
    std::unique_ptr<ListView> exifListView_;
    FileShellCalls fileShell_;
    HWND effectDialog_;
    Pointer pointer_;
    ViewPlacement placement_;
    // Everything the composed view depends on; a frame whose key equals the
    // last one copies SURFACE_COMPOSED instead of resampling again. The key
    // is that of the last composition (composedKeyed_), kept or not.
    struct ComposedKey {
        int targetWidth, targetHeight, offsetX, offsetY, zoomX, zoomY, shownWidth, shownHeight;
        int channel, filter, op, p1, p2, p3, p4, alphaComposite, tileSurface;
        std::uint32_t hiddenBits;
        int background[4];
        // An effect may read the surface after its source as well.
        unsigned long long image, alpha, work, tile;
    };
    ComposedKey composedKey_ = {};
    int composedKeyed_ = 0;
    int composedKept_ = 0;
    // What the effect kept in SURFACE_PREVIEW was made from; previewKept_ while it stands.
    struct PreviewKey {
        int source, width, height, op, p1, p2, p3, p4, grayResult, alphaChannel, tileSurface;
        unsigned char background[4];
        unsigned long long image, alpha, work, tile, preview;
    };
    PreviewKey previewKey_ = {};
    int previewKept_ = 0;
    // The kept composition moved by a scroll, with only what came into view
    // composed; false (nothing done) where a scroll does not just move it.
    bool composeScrolled(int target, int source, const ComposedKey& key);
    static bool sameViewElsewhere(const ComposedKey& a, const ComposedKey& b);
    std::unique_ptr<KeyedList> undoCaptions_;
    ViewState undoViewState_;
    int snapshotReplacedStep_ = 0;  // the last snapshot took the place of one Undo offered
    int closing_;  // set while closeImage runs its save question
    int modalDepth_ = 0;  // modal dialogs and message boxes open, one inside the other
    int batchRunning_ = 0;
    int batchFailedPictures_ = 0;
    SkippedNames batchSkippedNames_;
    // While dialog 126 is open from File > batch processing: the run it
    // starts holds a close until its end has been told (batchProcess).
    WorkHold* batchReport_ = nullptr;
    // While a batch run works on its pictures: what its steps may write.
    BatchWrites* batchWrites_ = nullptr;
    std::unique_ptr<KeyedList> faces_;
    std::unique_ptr<KeyedList> batchOperations_;
    std::unique_ptr<KeyedList> batchNames_;
};

// The next place of a walk over count files or entries, a step from index
// (-1 or count: from an end); -1 past an end without looping.
int nextWalkIndex(int index, int step, int count, int loop);

// The extensions of the Open filter's rows (".bmp"), for folder listings.
void listOpenExtensions(KeyedList* out);

// The one Viewer's surface engine, which the viewer's skinned dialogs draw
// with; null before the Viewer's second stage.
SurfaceEngine* viewerSurfaceEngine();

// 1 when a WM_DEVICECHANGE reports the arrival of the camera's volume.
int isCameraVolumeArrival(WPARAM wParam, LPARAM lParam, const char* cameraLocation);
