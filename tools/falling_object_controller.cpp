/*
 * Runs a dialog that edits the settings of a particle preview and plays it inside the viewer. Two
 * picture paths and two lists of integers move between the dialog's fields and a comma-separated
 * project file. Play loads the sprite into a surface of the viewer's engine, has the viewer open
 * the background, then starts a ParticleSystem that tickFallingObjects moves and draws. One global
 * controller holds the engine pointer and the running system: attach must supply the engine before
 * anything can play, and endController releases it before the window is left. Buttons pass through
 * onCommand, which keeps the window disabled while one of them is at work.
 */
#include "tools/falling_object_controller.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/command_line.h"
#include "core/dialog_fields.h"
#include "core/file_replacement.h"
#include "core/file_system.h"
#include "core/modeless_dialog.h"
#include "core/open_questions.h"
#include "core/sjis_string.h"
#include "core/text_table.h"
#include "resources/dev_tool_dialogs.h"
#include "resources/resource.h"
#include "shell/frame_timer.h"
#include "shell/messages.h"
#include "shell/process_objects.h"
#include "shell/settings.h"
#include "surface/surface_engine.h"
#include "tools/tool_modes.h"
#include "tools/tool_window_frame.h"
#include "tools/tool_windows.h"

// A row's position is the parameter's index. The third line of a project file, the array given to
// ParticleSystem::setup and the up-down control ids all count by it, so moving a row changes what
// existing project files mean.
const ParameterField FIXED_FIELDS[FIXED_PARAMETER_COUNT] = {
    {IDC_FALLING_GRAIN_WIDTH, 1, 4096, 1, 0},
    {IDC_FALLING_GRAIN_HEIGHT, 1, 4096, 1, 0},
    {IDC_FALLING_SPRITE_COLUMNS, 1, 32767, 1, 0},
    {IDC_FALLING_SPRITE_ROWS, 1, 32767, 1, 0},
    {IDC_FALLING_ANIMATION_SPEED, 1, 32767, 1, 1},
    {IDC_FALLING_PATH_TYPE, 0, 1, 0, 1},
    {IDC_FALLING_SOURCE_X, -4096, 4096, 0, 0},
    {IDC_FALLING_SOURCE_Y, -4096, 4096, 0, 0},
    {IDC_FALLING_SOURCE_WIDTH, 1, 4096, 800, 0},
    {IDC_FALLING_SOURCE_HEIGHT, 1, 4096, 1, 0},
    {IDC_FALLING_DESTINATION_X, -4096, 4096, 0, 0},
    {IDC_FALLING_DESTINATION_Y, -4096, 4096, 504, 0},
    {IDC_FALLING_DESTINATION_WIDTH, 1, 4096, 800, 0},
    {IDC_FALLING_DESTINATION_HEIGHT, 1, 4096, 96, 0},
    {IDC_FALLING_FADE_TYPE, 0, 1, 0, 1},
};

// Laid out like FIXED_FIELDS, for the fourth line of a project file. The row index is also what
// onVariableFieldLeft passes to setVariable, so these values can change while the preview runs.
// attach gives all of these rows an up-down control without looking at the last column.
const ParameterField VARIABLE_FIELDS[VARIABLE_PARAMETER_COUNT] = {
    {IDC_FALLING_GRAIN_COUNT, 1, PARTICLE_COUNT, 1, 1},
    {IDC_FALLING_FALLING_SPEED, 1, 32767, 1, 1},
    {IDC_FALLING_FALLING_TIME, 1, 32767, 1, 1},
    {IDC_FALLING_WIND_FORCE, -4096, 4096, 0, 1},
    {IDC_FALLING_WIND_QUAKE, 0, 4096, 0, 1},
};

FallingObjectController fallingObjectController;

const char FALLING_PLAY_VIEWER_BUSY[] =
    "ビューアーがほかのダイアログか処理の途中のため、BG を開いていません。\n"
    "それが終わってから、もう一度 Play を押してください。";
const char FALLING_CLOSE_VIEWER_BUSY[] =
    "ビューアーがほかのダイアログか処理の途中のため、画像を閉じられません。このウィンドウは開いたままです。\n"
    "それが終わってから、もう一度閉じてください。";

namespace {

const int FIXED_UP_DOWN_BASE = 3000;
const int VARIABLE_UP_DOWN_BASE = 3010;
// Equal to the size of the path arrays in FallingProject, so a path that fits a field's buffer
// also fits the project.
const int FIELD_TEXT_SIZE = 1024;
const int OPEN_FILTER_SIZE = 32768;
const char ERROR_CAPTION[] = "Error";
#if LM_BITS == 64
// The name follows the build's bitness, so viewPicture starts a program of the same kind as this
// one.
const char PROGRAM_FILE[] = "lm64.exe";
#else
const char PROGRAM_FILE[] = "lm32.exe";
#endif

// The 64 spare bytes hold the title, six characters of punctuation and the terminator: "Load
// Texture" takes 12 + 6 + 1 = 19 of them. The path's own length is added, so a long path is shown
// whole.
void showFailure(HWND owner, const char* what, const char* path) {
    std::vector<char> text(std::strlen(path) + 64);
    std::snprintf(text.data(), text.size(), "%s:\n\n [%s]", what, path);
    showMessageBox(owner, text.data(), ERROR_CAPTION, MB_OK | MB_ICONWARNING);
}

// Writes one line of the list, for example 1, 20 and -3 as "1, 20, -3" and a line end. The longest
// piece, ", -2147483648", is 13 characters and a terminator, which fits the 16 bytes.
void appendNumbers(std::string& text, const int* values, int count) {
    char number[16];
    for (int i = 0; i < count; ++i) {
        std::snprintf(number, sizeof number, i ? ", %d" : "%d", values[i]);
        text += number;
    }
    text += "\r\n";
}

// A missing cell arrives as null and gives an empty string. A cell longer than the buffer is cut
// at size - 1 characters, since lstrcpynA counts the terminator within the size.
void copyCell(char* out, size_t size, const char* cell) {
    out[0] = 0;
    if (cell) lstrcpynA(out, cell, static_cast<int>(size));
}

}  // namespace

// Both paths go in raw, without quotes or escapes, which is why saveProjectFile parses the
// finished text again before it writes. Four line ends are always present, so the text is not
// empty even for a blank project.
std::string buildProjectText(const FallingProject& project) {
    std::string text = project.background;
    text += "\r\n";
    text += project.sprite;
    text += "\r\n";
    appendNumbers(text, project.fixed, FIXED_PARAMETER_COUNT);
    appendNumbers(text, project.variable, VARIABLE_PARAMETER_COUNT);
    return text;
}

namespace {

// A file's path, or length bytes of text.
int parseProject(const char* source, unsigned int length, FallingProject& project) {
    TextTable table(nullptr, ',', 0);
    // A length of 0 marks source as a path, as readProjectFile passes it; saveProjectFile passes
    // text with its real length. On failure the function returns before project is touched.
    if (table.parse(source, length, 0, TT_TRIM) != 0) return 1;
    std::memset(&project, 0, sizeof project);
    copyCell(project.background, sizeof project.background, table.cell(0, 0, TT_SKIP_SPACES));
    copyCell(project.sprite, sizeof project.sprite, table.cell(1, 0, TT_SKIP_SPACES));
    // The numbers are taken as the file has them; the ranges in the field tables are not applied
    // here. TT_SKIP_SPACES deals with the blank that appendNumbers puts after a comma.
    for (int i = 0; i < FIXED_PARAMETER_COUNT; ++i) project.fixed[i] = table.cellInt(2, i, TT_SKIP_SPACES);
    for (int i = 0; i < VARIABLE_PARAMETER_COUNT; ++i) project.variable[i] = table.cellInt(3, i, TT_SKIP_SPACES);
    return 0;
}

std::string saveFailure(const char* path, const char* why) {
    return std::string("Save Setting:\n\n [") + path + "]\n\n" + why;
}

// Shows the path as typed and as it would be read back, so the user can see where it was cut. The
// empty reason given to saveFailure leaves just the heading with the project file's name.
std::string unheldPathText(const char* path, const char* which, const char* readBack, const char* project) {
    return saveFailure(project, "") + which + " のパス\n\n [" + path +
           "]\n\nはプロジェクト ファイルに書けません。カンマで区切るファイルのため、読み込むと\n\n [" + readBack +
           "]\n\nになります。何も書き込みませんでした。";
}

}  // namespace

int readProjectFile(const char* path, FallingProject& project) { return parseProject(path, 0, project); }

// The checks all come before replaceFileContents, so a refused save leaves an existing file as it
// was. message is emptied first and stays empty on success.
int saveProjectFile(const char* path, const FallingProject& project, std::string& message) {
    message.clear();
    if (!path[0]) {
        message = saveFailure(path, "プロジェクト ファイルが指定されていません。");
        return 1;
    }
    // The terminator has to fit as well, so a path of exactly PATH_SIZE characters is already too
    // long.
    if (std::strlen(path) >= static_cast<size_t>(PATH_SIZE)) {
        message = saveFailure(path, "パスが長すぎます。");
        return 1;
    }
    // The project file named as its BG (which the preview also shows in the
    // viewer) or its Sprite would take that picture's place.
    std::vector<std::string> inputs;
    // A path left blank names no file and stays out of the comparison.
    if (project.background[0]) inputs.push_back(project.background);
    if (project.sprite[0]) inputs.push_back(project.sprite);
    if (firstSharedFile({path}, inputs) >= 0) {
        message = sameFileRefusal(path);
        return 1;
    }
    // The same bytes are first parsed as a check and then written, so the check covers exactly
    // what the file will hold.
    const std::string text = buildProjectText(project);
    const char* notWritten = "ファイルを書き込めませんでした (使用中か、書き込みが許されていないか、ディスクがいっぱいです)。";
    // Each path as Load will give it back: a comma ends the cell, and blanks
    // around the line and before the cell go.
    FallingProject readBack;
    if (parseProject(text.c_str(), static_cast<unsigned int>(text.size()), readBack) != 0) {
        message = saveFailure(path, notWritten);
        return 1;
    }
    // For example, C:\art,1\bg.bmp would come back as C:\art, because the comma starts a second
    // cell; the save is refused instead of storing a path that Load cannot restore.
    if (std::strcmp(readBack.background, project.background) != 0) {
        message = unheldPathText(project.background, "BG", readBack.background, path);
        return 1;
    }
    if (std::strcmp(readBack.sprite, project.sprite) != 0) {
        message = unheldPathText(project.sprite, "Sprite", readBack.sprite, path);
        return 1;
    }
    // A file that does not exist yet gives INVALID_FILE_ATTRIBUTES. That is the ordinary case of a
    // new project and no reason to refuse.
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        message = saveFailure(path, "同じ名前のフォルダーがあります。");
        return 1;
    }
    if (replaceFileContents(path, text.data(), text.size()) != 0) {
        message = saveFailure(path, notWritten);
        return 1;
    }
    return 0;
}

// An empty or non-numeric field comes back as 0, since GetDlgItemInt is not asked for its success
// flag. The last argument lets a minus sign through, which the offsets and the wind force need.
void readParameters(HWND dialog, int fixed[FIXED_PARAMETER_COUNT], int variable[VARIABLE_PARAMETER_COUNT]) {
    for (int i = 0; i < FIXED_PARAMETER_COUNT; ++i)
        fixed[i] = static_cast<int>(GetDlgItemInt(dialog, FIXED_FIELDS[i].editId, nullptr, TRUE));
    for (int i = 0; i < VARIABLE_PARAMETER_COUNT; ++i)
        variable[i] = static_cast<int>(GetDlgItemInt(dialog, VARIABLE_FIELDS[i].editId, nullptr, TRUE));
}

// statePointer_ aims at this object's own state_, so the address of the controller must not change
// while a system exists. The deleted copy operations in the class keep to that.
FallingObjectController::FallingObjectController()
    : dialog_(nullptr), instance_(nullptr), engine_(nullptr), playing_(0), statePointer_(&state_) {
    std::memset(&state_, 0, sizeof state_);
}

// release() has to drop the ParticleSystem here. state_ is declared after system_, so the
// automatic destruction of members would end the state first, while the system was constructed
// with a pointer to it.
FallingObjectController::~FallingObjectController() { release(); }

// The sprite surface is not deleted here, and the engine pointer is lost afterwards; a caller that
// wants to delete the surface takes engine() first, as endController does.
void FallingObjectController::release() {
    stopEngine();
    engine_ = nullptr;
    dialog_ = nullptr;
}

void FallingObjectController::attach(HWND dialog, HINSTANCE instance, SurfaceEngine* engine) {
    dialog_ = dialog;
    instance_ = instance;
    engine_ = engine;
    playing_ = 0;
    SetDlgItemTextA(dialog, IDC_FALLING_BG, "");
    SetDlgItemTextA(dialog, IDC_FALLING_SPRITE, "");
    SetDlgItemTextA(dialog, IDC_FALLING_PROJECT, "");
    // UDS_SETBUDDYINT makes the arrows write into the edit field beside them. UDS_NOTHOUSANDS
    // keeps separators out of that text, because readParameters reads plain digits.
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_NOTHOUSANDS;
    for (int i = 0; i < FIXED_PARAMETER_COUNT; ++i) {
        const ParameterField& f = FIXED_FIELDS[i];
        // CreateUpDownControl takes the upper limit before the lower one, so maximum and minimum
        // stand in that order.
        if (f.hasUpDown)
            CreateUpDownControl(style, 0, 0, 0, 0, dialog, FIXED_UP_DOWN_BASE + i, instance,
                                GetDlgItem(dialog, f.editId), f.maximum, f.minimum, f.defaultValue);
        // The cast keeps the bits of a negative value, and TRUE makes SetDlgItemInt read them as
        // signed again: -5 is shown as -5 and not as 4294967291.
        SetDlgItemInt(dialog, f.editId, static_cast<UINT>(f.defaultValue), TRUE);
    }
    for (int i = 0; i < VARIABLE_PARAMETER_COUNT; ++i) {
        const ParameterField& f = VARIABLE_FIELDS[i];
        CreateUpDownControl(style, 0, 0, 0, 0, dialog, VARIABLE_UP_DOWN_BASE + i, instance,
                            GetDlgItem(dialog, f.editId), f.maximum, f.minimum, f.defaultValue);
        SetDlgItemInt(dialog, f.editId, static_cast<UINT>(f.defaultValue), TRUE);
    }
}

// A new system is made when stopEngine has dropped the last one, but it is given the same state_
// as its predecessor. clear() therefore comes before setup() puts in the new parameters.
void FallingObjectController::startEngine(int spriteId, const int fixed[FIXED_PARAMETER_COUNT],
                                          const int variable[VARIABLE_PARAMETER_COUNT]) {
    if (!system_) system_.reset(new ParticleSystem(statePointer_));
    system_->clear();
    system_->setup(FALLING_VIEW_SURFACE, spriteId, OP_ALPHA_BLEND, fixed, variable);
    playing_ = 1;
}

// May be called with nothing running; play() relies on that by calling it first.
void FallingObjectController::stopEngine() {
    system_.reset();
    playing_ = 0;
}

// Does nothing until startEngine has succeeded, and nothing again after stopEngine or release, so
// the tick may keep calling it. The step is applied before drawing, so the view shows the new
// positions.
void FallingObjectController::advance(float frameStep) {
    if (!playing_ || !system_ || !engine_) return;
    system_->update(frameStep);
    system_->draw(FALLING_VIEW_SURFACE, 0, 0, 255, *engine_);
}

// The old run is stopped first because it draws from FALLING_SPRITE_SURFACE, which is about to be
// loaded again. The sprite is loaded before the viewer is asked for the background, so a bad
// sprite path costs the viewer's picture nothing. The two background failures delete the sprite
// again.
int FallingObjectController::play(HWND dialog) {
    stopEngine();
    char background[FIELD_TEXT_SIZE] = {}, sprite[FIELD_TEXT_SIZE] = {};
    if (takeWholeName(dialog, IDC_FALLING_BG, "BG", background, sizeof background, ERROR_CAPTION) != 0 ||
        takeWholeName(dialog, IDC_FALLING_SPRITE, "Sprite", sprite, sizeof sprite, ERROR_CAPTION) != 0)
        return 1;
    int fixed[FIXED_PARAMETER_COUNT], variable[VARIABLE_PARAMETER_COUNT];
    // Taken before the viewer is asked anything, so the run uses the values shown when Play was
    // pressed.
    readParameters(dialog, fixed, variable);

    // A service may be null. Without loadWithPlugins a sprite the codecs refuse has failed,
    // without checkPicture the early test is skipped, and without openPicture the background
    // counts as failed.
    const ViewerServices& viewer = viewerServices();
    // The codecs first; a sprite they refuse may still be read by a picture plug-in.
    if (!engine_ || (engine_->loadSurface(FALLING_SPRITE_SURFACE, sprite, nullptr, 0, 0, 1, nullptr) != 0 &&
                     (!viewer.loadWithPlugins || viewer.loadWithPlugins(FALLING_SPRITE_SURFACE, sprite) != 0))) {
        showFailure(dialog, "Load Texture", sprite);
        return 1;
    }
    // A BG that cannot be read is said before the viewer is asked: its save
    // question and its close would lose the picture's edits for nothing.
    if (viewer.checkPicture && viewer.checkPicture(background) != 0) {
        engine_->deleteSurface(FALLING_SPRITE_SURFACE);
        showFailure(dialog, "Load Texture", background);
        return 1;
    }
    // 0 means the background is open and 2 that the viewer kept its own picture, which needs no
    // message here. Other values are reported as a failed load.
    int opened = viewer.openPicture ? viewer.openPicture(background) : 1;
    if (opened != 0) {
        if (engine_) engine_->deleteSurface(FALLING_SPRITE_SURFACE);
        // A cancelled question or a failed save kept the viewer's picture:
        // the BG was never read.
        if (opened != 2) showFailure(dialog, "Load Texture", background);
        return 1;
    }
    startEngine(FALLING_SPRITE_SURFACE, fixed, variable);
    modelessDialogs[SLOT_FALLING_OBJECT].placeBeside(mainWindow, 1, 0, 0);
    // The preview goes on while another window is active.
    setKeepRunning(1);
    if (frameTimer) frameTimer->reset(0.0f);
    return 0;
}

// The dialog is changed after the whole file has been read, so a failed load leaves the fields and
// a running preview as they were. Starting the preview is left to runButton.
int FallingObjectController::loadProject() {
    if (!dialog_) return 1;
    char path[FIELD_TEXT_SIZE] = {};
    if (takeWholeName(dialog_, IDC_FALLING_PROJECT, "File", path, sizeof path, ERROR_CAPTION) != 0) return 1;
    FallingProject project;
    if (readProjectFile(path, project) != 0) {
        showFailure(dialog_, "Load Setting", path);
        return 1;
    }
    SetDlgItemTextA(dialog_, IDC_FALLING_BG, project.background);
    SetDlgItemTextA(dialog_, IDC_FALLING_SPRITE, project.sprite);
    // Setting text from code raises no EN_KILLFOCUS, so these values do not go through
    // onVariableFieldLeft into a running preview; the Play that follows Load reads them from the
    // fields.
    for (int i = 0; i < FIXED_PARAMETER_COUNT; ++i)
        SetDlgItemInt(dialog_, FIXED_FIELDS[i].editId, static_cast<UINT>(project.fixed[i]), TRUE);
    for (int i = 0; i < VARIABLE_PARAMETER_COUNT; ++i)
        SetDlgItemInt(dialog_, VARIABLE_FIELDS[i].editId, static_cast<UINT>(project.variable[i]), TRUE);
    return 0;
}

// Gathers the fields and leaves the checks on the file itself to saveProjectFile, whose message is
// shown as it comes. A field that is refused ends the save before anything is written.
int FallingObjectController::saveProject() {
    if (!dialog_) return 1;
    char path[FIELD_TEXT_SIZE] = {};
    FallingProject project;
    std::memset(&project, 0, sizeof project);
    // The project file's own name is made whole; BG and Sprite are written
    // into it as typed.
    if (takeWholeName(dialog_, IDC_FALLING_PROJECT, "File", path, sizeof path, ERROR_CAPTION) != 0 ||
        takeWholeField(dialog_, IDC_FALLING_BG, "BG", project.background, sizeof project.background,
                       ERROR_CAPTION) != 0 ||
        takeWholeField(dialog_, IDC_FALLING_SPRITE, "Sprite", project.sprite, sizeof project.sprite,
                       ERROR_CAPTION) != 0)
        return 1;
    readParameters(dialog_, project.fixed, project.variable);
    std::string message;
    if (saveProjectFile(path, project, message) == 0) return 0;
    showMessageBox(dialog_, message.c_str(), ERROR_CAPTION, MB_OK | MB_ICONWARNING);
    return 1;
}

void tickFallingObjects(float frameStep) { fallingObjectController.advance(frameStep); }

namespace {

// Starts another program with one quoted path; a path that cannot stand in
// quotes starts nothing.
void startWithPath(const char* program, HWND dialog, int field, const char* label) {
    char path[FIELD_TEXT_SIZE] = {};
    if (takeWholeField(dialog, field, label, path, sizeof path, ERROR_CAPTION) != 0) return;
    CommandLine arguments;
    if (arguments.addPath(path) != 0) return;
    runProgram(program, arguments, 0, nullptr);
}

// The picture opens in a separate process, so the one in the viewer and its edits stay as they
// are.
void viewPicture(HWND dialog, int field, const char* label) {
    char program[PATH_SIZE];
    if (programFilePath(PROGRAM_FILE, program) != 0) return;
    startWithPath(program, dialog, field, label);
}

void editProject(HWND dialog) {
    Settings settings;
    SettingsStore store(programFolder(), &settings);
    if (store.isToolPathMissing(4) != 0) return;
    // Sized like its source, so lstrcpynA cuts nothing off.
    char editor[sizeof settings.textEditor];
    lstrcpynA(editor, settings.textEditor, sizeof editor);
    startWithPath(editor, dialog, IDC_FALLING_PROJECT, "File");
}

// When chooseFile returns nonzero, the field keeps its text.
void chooseInto(HWND dialog, int field, const char* title, const char* filter) {
    char file[PATH_SIZE] = {};
    if (chooseFile(dialog, 0, title, file, filter, 1, nullptr, nullptr) == 0) SetDlgItemTextA(dialog, field, file);
}

void choosePicture(HWND dialog, int field, const char* title) {
    std::vector<char> filter(OPEN_FILTER_SIZE, 0);
    const ViewerServices& viewer = viewerServices();
    // A filter is a run of NUL-terminated pairs closed by one more NUL. The fallback's 21 bytes
    // are 15 + 1 for the label, 3 + 1 for the pattern and 1 for that closing NUL.
    if (viewer.buildOpenFilter) viewer.buildOpenFilter(filter.data(), OPEN_FILTER_SIZE);
    else std::memcpy(filter.data(), "All Files (*.*)\0*.*\0", 21);
    chooseInto(dialog, field, title, filter.data());
}

// The wind force takes digits after one leading sign and nothing else.
int isWindForceText(const char* text) {
    for (int i = 0; text[i]; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (isLeadByte(c) && text[i + 1]) {
            ++i;
            continue;
        }
        // A sign counts at the first position alone: "-5" passes, while "5-" and "--5" are
        // refused.
        if ((c == '+' || c == '-') && i == 0) continue;
        if (c < '0' || c > '9') return 0;
    }
    return 1;
}

void onFixedFieldLeft(HWND dialog, int index) {
    const ParameterField& f = FIXED_FIELDS[index];
    // The running preview keeps the values it started with.
    clampIntField(dialog, f.editId, f.minimum, f.maximum, nullptr);
}

void onVariableFieldLeft(HWND dialog, int index) {
    const ParameterField& f = VARIABLE_FIELDS[index];
    if (index == VARIABLE_WIND_FORCE) {
        char text[FIELD_TEXT_SIZE] = {};
        GetDlgItemTextA(dialog, f.editId, text, sizeof text);
        // Text such as "12a" is replaced by the default, 0, instead of going on to the range
        // check.
        if (!isWindForceText(text)) {
            SetDlgItemInt(dialog, f.editId, static_cast<UINT>(f.defaultValue), TRUE);
            return;
        }
    }
    int value = 0;
    clampIntField(dialog, f.editId, f.minimum, f.maximum, &value);
    ParticleSystem* system = fallingObjectController.system();
    if (system) system->setVariable(index, static_cast<float>(value), static_cast<float>(value), 0, EASE_LINEAR);
}

// The viewer opens and closes no picture while its own job, dialog or
// question is under way: said so, with nothing changed, not as a file that
// could not be read.
int refusedWhileViewerBusy(HWND dialog, const char* text) {
    const ViewerServices& viewer = viewerServices();
    // A viewer without an isBusy service counts as free.
    if (!viewer.isBusy || !viewer.isBusy()) return 0;
    showMessageBox(dialog, text, ERROR_CAPTION, MB_OK | MB_ICONWARNING);
    return 1;
}

void playFromDialog(HWND dialog) {
    // Asked before play(), which starts by stopping the preview: a refusal here leaves the current
    // one running.
    if (refusedWhileViewerBusy(dialog, FALLING_PLAY_VIEWER_BUSY)) return;
    if (fallingObjectController.play(dialog) != 0) fallingObjectController.stopEngine();
}

// Closing ends the preview and closes its background, the viewer's picture,
// asking about its edits. 1 when the viewer is busy: the window stays.
int endController(HWND dialog) {
    if (refusedWhileViewerBusy(dialog, FALLING_CLOSE_VIEWER_BUSY)) return 1;
    // Taken before release() forgets it. release() also ends the system before the surface it
    // draws from is deleted.
    SurfaceEngine* engine = fallingObjectController.engine();
    fallingObjectController.release();
    if (engine) engine->deleteSurface(FALLING_SPRITE_SURFACE);
    const ViewerServices& viewer = viewerServices();
    if (viewer.closePicture) viewer.closePicture();
    setKeepRunning(0);
    return 0;
}

// The window's own command under way: Play through the viewer's save
// question and Save As, which are the main window's and leave this one
// live, the close through that question, a chooser or a message. The window
// is disabled meanwhile, as the owner of a modal dialog is; a button that
// still reaches it is dropped, and a close waits for the command's end.
int commandDepth = 0;
// Set when IDCANCEL arrives while commandDepth is above 0. onCommand acts on it once the running
// command has ended.
int closeWaiting = 0;

// Keeps the window disabled for the length of one command and gives it back on any way out of the
// scope. If the window was already disabled, it stays so afterwards, since whoever disabled it has
// to enable it.
class OwnCommand {
public:
    explicit OwnCommand(HWND dialog) : dialog_(dialog), focus_(GetFocus()) {
        // The focus was read before the window is disabled, which takes it away. A focus outside
        // this window is forgotten, so that it is not pulled over later.
        if (!IsChild(dialog, focus_)) focus_ = nullptr;
        // Raised before EnableWindow, because the loss of focus can send EN_KILLFOCUS at once and
        // onCommand ignores that only while the depth is above 0.
        ++commandDepth;
        // EnableWindow returns nonzero when the window was already disabled, so enable_ is true
        // just when this object did the disabling.
        enable_ = !EnableWindow(dialog, FALSE);
    }
    ~OwnCommand() {
        --commandDepth;
        // The command may have ended with the window destroyed; its handle is tested before use.
        if (!enable_ || !IsWindow(dialog_)) return;
        EnableWindow(dialog_, TRUE);
        // Disabling took the focus; it comes back where no other window took over.
        if (focus_ && IsWindow(focus_) && GetActiveWindow() == dialog_ && !GetFocus()) SetFocus(focus_);
    }
    OwnCommand(const OwnCommand&) = delete;
    OwnCommand& operator=(const OwnCommand&) = delete;

private:
    HWND dialog_;
    HWND focus_;
    bool enable_ = false;
};

// A button's command: 1 when the window is to close, -1 for no button.
int runButton(HWND dialog, int id) {
    switch (id) {
    case IDOK: playFromDialog(dialog); return 0;
    case IDC_FALLING_LOAD:
        if (fallingObjectController.loadProject() == 0) playFromDialog(dialog);
        return 0;
    case IDC_FALLING_SAVE:
        fallingObjectController.saveProject();
        if (frameTimer) frameTimer->reset(0.0f);
        return 0;
    case IDC_FALLING_CHOOSE_PROJECT:
        chooseInto(dialog, IDC_FALLING_PROJECT, "Select Project File",
                   "Project File (*.txt)\0*.txt\0All Files (*.*)\0*.*\0");
        return 0;
    case IDC_FALLING_CHOOSE_BG: choosePicture(dialog, IDC_FALLING_BG, "Select BG"); return 0;
    case IDC_FALLING_CHOOSE_SPRITE: choosePicture(dialog, IDC_FALLING_SPRITE, "Select Sprite"); return 0;
    case IDC_FALLING_VIEW_BG: viewPicture(dialog, IDC_FALLING_BG, "BG"); return 0;
    case IDC_FALLING_VIEW_SPRITE: viewPicture(dialog, IDC_FALLING_SPRITE, "Sprite"); return 0;
    case IDC_FALLING_EDIT_PROJECT: editProject(dialog); return 0;
    // endController returns 1 when the viewer is busy. That becomes 0 here: the button was handled
    // and the window stays.
    case IDCANCEL: return endController(dialog) == 0 ? 1 : 0;
    }
    return -1;
}

INT_PTR onCommand(HWND dialog, int id, int notification) {
    if (notification == EN_KILLFOCUS) {
        // Disabling the window for a command takes the focus: no field was left.
        if (!fallingObjectController.isPlaying() || commandDepth > 0) return FALSE;
        for (int i = 0; i < FIXED_PARAMETER_COUNT; ++i)
            if (FIXED_FIELDS[i].editId == id) onFixedFieldLeft(dialog, i);
        for (int i = 0; i < VARIABLE_PARAMETER_COUNT; ++i)
            if (VARIABLE_FIELDS[i].editId == id) onVariableFieldLeft(dialog, i);
        return TRUE;
    }
    if (notification != BN_CLICKED) return FALSE;
    if (commandDepth > 0) {
        if (id == IDCANCEL) closeWaiting = 1;
        return TRUE;
    }
    int closes;
    {
        // The inner braces end hold before the code below. The depth is back to its old value and
        // the window enabled again before a waiting close takes its own OwnCommand or the window
        // is left.
        OwnCommand hold(dialog);
        closes = runButton(dialog, id);
    }
    if (closes < 0) return FALSE;
    // A close asked during the command, once the command is over; a close
    // asked inside the close's own question is no second one.
    if (!closes && closeWaiting && IsWindow(dialog)) {
        // Suppose the close button is pressed during Play's save question: IDCANCEL arrives at
        // depth 1 and just sets closeWaiting. Play then ends with closes at 0, and the close runs
        // here as a command of its own.
        closeWaiting = 0;
        OwnCommand hold(dialog);
        closes = runButton(dialog, IDCANCEL);
    }
    // Drops a close asked while the close itself was running. Left set, it would close the window
    // after the next, unrelated button.
    closeWaiting = 0;
    if (closes && IsWindow(dialog)) leaveToolWindow(SLOT_FALLING_OBJECT, dialog, IDM_TOOL_FALLING_OBJECT);
    return TRUE;
}

}  // namespace

namespace {

INT_PTR CALLBACK fallingObjectControllerDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        enterToolWindow(SLOT_FALLING_OBJECT, dialog, IDM_TOOL_FALLING_OBJECT);
        // At WM_INITDIALOG lParam carries the engine's address from openFallingObjectController.
        fallingObjectController.attach(dialog, appInstance ? appInstance : GetModuleHandleA(nullptr),
                                       reinterpret_cast<SurfaceEngine*>(lParam));
        modelessDialogs[SLOT_FALLING_OBJECT].placeBeside(mainWindow, 1, 0, 0);
        return TRUE;
    case WM_COMMAND: return onCommand(dialog, LOWORD(wParam), HIWORD(wParam));
    }
    return FALSE;
}

}  // namespace

// The engine goes along as a bare address that the controller keeps, so it must live until
// release() has run.
int openFallingObjectController(SurfaceEngine& engine) {
    return openToolDialog(SLOT_FALLING_OBJECT, IDD_FALLING_OBJECT, fallingObjectControllerDialogProc,
                          reinterpret_cast<LPARAM>(&engine));
}
