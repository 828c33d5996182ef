// The dialogs of the size and rotation commands, join, split and lossless
// rotation: each fills its parameter record on OK and remembers its choices
// for the run. Batch processing runs them too, centred on its own dialog.
#include "viewer/viewer.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/dialog_fields.h"
#include "core/file_system.h"
#include "core/window_placement.h"
#include "formats/codec_support.h"
#include "resources/resource.h"
#include "shell/dialog_skin.h"
#include "shell/messages.h"
#include "shell/process_objects.h"
#include "surface/surface_engine.h"
#include "viewer/geometry_records.h"
#include "viewer/geometry_work.h"

namespace {

// What the size fields take: the largest side every reader and writer takes.
const int LARGEST_SIDE = MAX_PICTURE_SIDE;
// Sizes the buffer in joinCommand and is passed to buildFileFilter as its length, so the two
// cannot drift apart.
const int OPEN_FILTER_SIZE = 32768;
// Message numbers for viewerMessage: the titles of the two choosers behind the join dialog's "..."
// button.
const int JOIN_FILE_TITLE = 26;
const int JOIN_FOLDER_TITLE = 27;

// The skin pictures of each dialog in the image archive: background, OK,
// Cancel and, for trim and join, the "..." button.
const SkinButton OK_CANCEL[] = {{SKIN_OK, SURFACE_SKIN + 1}, {SKIN_CANCEL, SURFACE_SKIN + 2}};
const SkinButton TRIM_BUTTONS[] = {
    {SKIN_OK, SURFACE_SKIN + 1}, {SKIN_CANCEL, SURFACE_SKIN + 2}, {IDC_TRIM_CHOOSE, SURFACE_SKIN + 3}};
const SkinButton JOIN_BUTTONS[] = {
    {SKIN_OK, SURFACE_SKIN + 1}, {SKIN_CANCEL, SURFACE_SKIN + 2}, {IDC_JOIN_BROWSE, SURFACE_SKIN + 3}};
// In each skin the last number is the length of the button table before it. The third number moves
// on by the second from skin to skin: 24 + 3 = 27 for the canvas, but 33 + 4 = 37 after trim,
// whose extra button needs one more picture. A picture added to one skin shifts all the later
// ones.
const DialogSkin RESIZE_SKIN = {SURFACE_SKIN, 3, 24, SURFACE_SKIN, OK_CANCEL, 2};
const DialogSkin CANVAS_SKIN = {SURFACE_SKIN, 3, 27, SURFACE_SKIN, OK_CANCEL, 2};
const DialogSkin CROP_SKIN = {SURFACE_SKIN, 3, 30, SURFACE_SKIN, OK_CANCEL, 2};
const DialogSkin TRIM_SKIN = {SURFACE_SKIN, 4, 33, SURFACE_SKIN, TRIM_BUTTONS, 3};
const DialogSkin ANGLE_SKIN = {SURFACE_SKIN, 3, 37, SURFACE_SKIN, OK_CANCEL, 2};
const DialogSkin JOIN_SKIN = {SURFACE_SKIN, 4, 40, SURFACE_SKIN, JOIN_BUTTONS, 3};
const DialogSkin SPLIT_SKIN = {SURFACE_SKIN, 3, 44, SURFACE_SKIN, OK_CANCEL, 2};
const DialogSkin LOSSLESS_SKIN = {SURFACE_SKIN, 3, 47, SURFACE_SKIN, OK_CANCEL, 2};

// The position in this list is the index that resizeFilterFlags takes, so the order must follow
// its flag table: the third name, index 2, gives flags 32.
const char* const FILTER_NAMES[5] = {"Type A / Nearest Neighbor", "Type B / Bi-Linear", "Type C / Bi-Cubic",
                                     "Type D / Lanczos2", "Type E / Lanczos3"};
// The position here is the index stored in TransformParams and looked up by losslessTransformCode.
// Reordering the controls alone would make a box run another box's transform.
const int LOSSLESS_CONTROLS[LOSSLESS_TRANSFORM_COUNT] = {
    IDC_LOSSLESS_ROTATE_LEFT,     IDC_LOSSLESS_ROTATE_180,   IDC_LOSSLESS_ROTATE_RIGHT, IDC_LOSSLESS_FLIP_HORIZONTAL,
    IDC_LOSSLESS_FLIP_VERTICAL, IDC_LOSSLESS_TRANSPOSE, IDC_LOSSLESS_TRANSVERSE};
// Runs parallel to JOIN_SIDE_FLAGS below: entry i of one belongs to entry i of the other.
const int JOIN_SIDE_CONTROLS[4] = {IDC_JOIN_TOP, IDC_JOIN_BOTTOM, IDC_JOIN_LEFT, IDC_JOIN_RIGHT};
const int JOIN_SIDE_FLAGS[4] = {JOIN_TOP, JOIN_BOTTOM, JOIN_LEFT, JOIN_RIGHT};
const int TRIM_SIDE_CONTROLS[5] = {IDC_TRIM_TOP, IDC_TRIM_BOTTOM, IDC_TRIM_LEFT, IDC_TRIM_RIGHT, IDC_TRIM_EQUAL};
// Parallel to TRIM_SIDE_CONTROLS. Together the bits make 0x10F, the TRIM_SIDE_FLAGS mask that
// checkTrimParams accepts; a bit added here must be added there too.
const int TRIM_SIDE_BITS[5] = {1, 2, 4, 8, 0x100};

struct DialogKind;

// What a dialog is given: what kind it is, the record to fill, the choices
// kept for the run, the picture's size (0 x 0 when none is open) and the
// window it is centred on.
struct DialogRun {
    const DialogKind* kind;
    Viewer* viewer;
    // Untyped because each kind fills a different struct; recordOf gives it its type back.
    void* record;
    // Points at the viewer's own defaults, so what accept writes here is what the next dialog
    // starts with.
    DialogDefaults* defaults;
    int width, height;
    int hasAlpha;
    const char* folder;  // join: where the choosers start
    HWND placeOn;
};

// Each dialog is its skin, how its fields start, what its own controls do
// (1 when a command was taken) and how OK fills the record.
struct DialogKind {
    int templateId;
    const DialogSkin* skin;
    void (*start)(HWND dialog, DialogRun& run);
    // Gets the WM_COMMAND messages that neither the skin keys nor OK have taken.
    int (*command)(HWND dialog, WPARAM wParam, DialogRun& run);
    // 1 when a field is refused: the dialog stays open.
    int (*accept)(HWND dialog, DialogRun& run);
};

// Null until WM_INITDIALOG has stored the pointer, which is why the dialog procedure tests it.
DialogRun* runOf(HWND dialog) { return reinterpret_cast<DialogRun*>(GetWindowLongPtrA(dialog, DWLP_USER)); }

// The cast is unchecked: the Record named by a kind's accept must be the type its show method
// passes, or the fields land in the wrong places.
template <typename Record>
Record& recordOf(DialogRun& run) {
    return *static_cast<Record*>(run.record);
}

// The last argument asks for a signed number, so a negative crop offset appears with its minus
// sign.
void setInt(HWND dialog, int id, int value) { SetDlgItemInt(dialog, id, static_cast<UINT>(value), TRUE); }

// The value starts at low, so it is defined even if the call should leave it alone.
int readInt(HWND dialog, int id, int low, int high) {
    int value = low;
    clampIntField(dialog, id, low, high, &value);
    return value;
}

// Check boxes and texts lie over the picture; the edits keep their own
// background, read-only ones too.
INT_PTR staticColors(WPARAM wParam, LPARAM lParam) {
    // Windows sends WM_CTLCOLORSTATIC for read-only and disabled edits as well as for texts, so
    // only the class name tells them apart. A class name too long for the buffer is cut, and can't
    // be mistaken for "Edit".
    char kind[16] = {};
    GetClassNameA(reinterpret_cast<HWND>(lParam), kind, sizeof kind);
    if (lstrcmpiA(kind, "Edit") == 0) return FALSE;
    return skinStaticColors(reinterpret_cast<HDC>(wParam));
}

// Keep aspect ratio: a number typed into the focused field of a pair sets
// the other one in the picture's proportions (integer arithmetic, truncated).
void coupleAspect(HWND dialog, WPARAM wParam, const DialogRun& run, int widthId, int heightId, int keepId) {
    int id = LOWORD(wParam);
    if (HIWORD(wParam) != EN_CHANGE || (id != widthId && id != heightId)) return;
    // Without an open picture the size is 0 x 0: there are no proportions to keep, and the
    // division below would be by zero.
    if (run.width < 1 || run.height < 1 || !isButtonChecked(dialog, keepId)) return;
    // Writing the other field raises its own EN_CHANGE. That field has no focus, so the echo stops
    // here instead of overwriting what the user is typing with a rounded value.
    if (GetFocus() != GetDlgItem(dialog, id)) return;
    BOOL isNumber = FALSE;
    // Read unsigned and held in 64 bits, so that the product with a picture side can't overflow.
    long long typed = GetDlgItemInt(dialog, id, &isNumber, FALSE);
    if (!isNumber) return;
    // For an 800 x 600 picture a width of 400 gives 400 * 600 / 800 = 300. A width of 1 gives 0
    // after truncation, which lies below the lower bound of 1 that OK reads the field with.
    long long other = id == widthId ? typed * run.height / run.width : typed * run.width / run.height;
    // A huge entry can pass the int range: 4294967295 at 800 x 600 gives 3221225471, which the
    // cast would turn negative.
    if (other > 0x7FFFFFFF) other = 0x7FFFFFFF;
    setInt(dialog, id == widthId ? heightId : widthId, static_cast<int>(other));
}

// Boxes of which at most one is checked: a click checks the box alone, or
// clears it when it was the checked one (when clearable).
int clickOneOf(HWND dialog, WPARAM wParam, const int* ids, int count, int clearable) {
    if (HIWORD(wParam) != BN_CLICKED) return 0;
    for (int i = 0; i < count; ++i) {
        if (ids[i] != LOWORD(wParam)) continue;
        // Read before the loop clears every box, since the old state decides whether this click
        // checks or clears.
        int was = isButtonChecked(dialog, ids[i]);
        for (int j = 0; j < count; ++j) setButtonChecked(dialog, ids[j], 0);
        setButtonChecked(dialog, ids[i], clearable && was ? 0 : 1);
        return 1;
    }
    return 0;
}

// For kinds without controls of their own, so the procedure can call command without testing for
// null.
int noCommand(HWND, WPARAM, DialogRun&) { return 0; }

// One procedure serves every dialog here: the skin, the colours, the keys
// and the placement, then the kind's own steps.
INT_PTR CALLBACK geometryDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // DWLP_USER is still empty during WM_INITDIALOG, so the pointer comes from lParam, where
    // runRecordDialog's DialogRun arrives.
    DialogRun* run = message == WM_INITDIALOG ? reinterpret_cast<DialogRun*>(lParam) : runOf(dialog);
    // Windows sends some messages, such as WM_SETFONT, before WM_INITDIALOG; they get the default
    // handling.
    if (!run) return FALSE;
    INT_PTR result = 0;
    // The skin sees every message first, and one that it takes never reaches the switch below.
    if (handleSkinMessage(dialog, message, wParam, lParam, *run->kind->skin, viewerSurfaceEngine(), &result))
        return result;
    switch (message) {
    case WM_INITDIALOG:
        // Stored before start runs, because filling the edit fields already sends WM_COMMAND back
        // into this procedure.
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        run->kind->start(dialog, *run);
        placeWindow(run->placeOn, dialog, 0, 0, PLACE_CLIENT_ORIGIN | PLACE_CENTRE);
        return TRUE;
    case WM_CTLCOLORSTATIC:
        return staticColors(wParam, lParam);
    case WM_COMMAND:
        if (handleSkinKeys(dialog, wParam)) return TRUE;
        if (LOWORD(wParam) == SKIN_OK) {
            // Only an accept that returns 0 closes the dialog. A refusal still counts as handled,
            // and the user can correct the field.
            if (run->kind->accept(dialog, *run) == 0) EndDialog(dialog, DIALOG_OK);
            return TRUE;
        }
        return run->kind->command(dialog, wParam, *run) ? TRUE : FALSE;
    default:
        return FALSE;
    }
}

// Resize, canvas size and split show the picture's size in their first two
// fields and propose it in the next two.
static_assert(IDC_RESIZE_WIDTH == IDC_CANVAS_WIDTH && IDC_RESIZE_WIDTH == IDC_SPLIT_WIDTH &&
                  IDC_RESIZE_HEIGHT == IDC_CANVAS_HEIGHT && IDC_RESIZE_HEIGHT == IDC_SPLIT_HEIGHT &&
                  IDC_RESIZE_NEW_WIDTH == IDC_CANVAS_NEW_WIDTH && IDC_RESIZE_NEW_WIDTH == IDC_SPLIT_TILE_WIDTH &&
                  IDC_RESIZE_NEW_HEIGHT == IDC_CANVAS_NEW_HEIGHT && IDC_RESIZE_NEW_HEIGHT == IDC_SPLIT_TILE_HEIGHT,
              "the size fields");
// Writes through the resize ids in all three dialogs, which holds only while the assertion above
// does. With no picture open all four fields show 0.
void startSizeFields(HWND dialog, const DialogRun& run) {
    setInt(dialog, IDC_RESIZE_WIDTH, run.width);
    setInt(dialog, IDC_RESIZE_HEIGHT, run.height);
    setInt(dialog, IDC_RESIZE_NEW_WIDTH, run.width);
    setInt(dialog, IDC_RESIZE_NEW_HEIGHT, run.height);
}

// ---- 141 resize ----

void startResize(HWND dialog, DialogRun& run) {
    startSizeFields(dialog, run);
    setButtonChecked(dialog, IDC_RESIZE_KEEP_ASPECT, 1);
    // The names must stay in table order, because CB_GETCURSEL's position is used directly as the
    // filter index. A sorted combo box would break this.
    for (const char* name : FILTER_NAMES)
        SendDlgItemMessageA(dialog, IDC_RESIZE_FILTER, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    // The trip through the flags and back repairs a remembered index outside the list: 9 gives
    // flags 16, which give index 1. A valid index comes back unchanged.
    int filter = resizeFilterIndex(resizeFilterFlags(run.defaults->resizeFilter));
    SendDlgItemMessageA(dialog, IDC_RESIZE_FILTER, CB_SETCURSEL, static_cast<WPARAM>(filter), 0);
}

// Returns 0 even after filling in the other field, since the change notice needs no answer.
int resizeCommand(HWND dialog, WPARAM wParam, DialogRun& run) {
    coupleAspect(dialog, wParam, run, IDC_RESIZE_NEW_WIDTH, IDC_RESIZE_NEW_HEIGHT, IDC_RESIZE_KEEP_ASPECT);
    return 0;
}

int acceptResize(HWND dialog, DialogRun& run) {
    ResizeParams& record = recordOf<ResizeParams>(run);
    // Gives -1 when nothing is selected; resizeFilterFlags turns that into flags 16, the bilinear
    // choice.
    int index = static_cast<int>(SendDlgItemMessageA(dialog, IDC_RESIZE_FILTER, CB_GETCURSEL, 0, 0));
    record.width = readInt(dialog, IDC_RESIZE_NEW_WIDTH, 1, LARGEST_SIDE);
    record.height = readInt(dialog, IDC_RESIZE_NEW_HEIGHT, 1, LARGEST_SIDE);
    record.filter = resizeFilterFlags(index);
    // Converted back from the flags rather than copied from the list, so that a -1 is never
    // remembered.
    run.defaults->resizeFilter = resizeFilterIndex(record.filter);
    return 0;
}

// ---- 143 canvas size ----

const int A = IDC_CANVAS_ANCHOR_FIRST;
// Nine consecutive control ids, row by row from the top left, so a position is row * 3 + column.
const int ANCHOR_CONTROLS[9] = {A, A + 1, A + 2, A + 3, A + 4, A + 5, A + 6, A + 7, A + 8};

void startCanvas(HWND dialog, DialogRun& run) {
    const DialogDefaults& d = *run.defaults;
    startSizeFields(dialog, run);
    setInt(dialog, IDC_CANVAS_MULTIPLE_X, d.canvasMultipleX);
    setInt(dialog, IDC_CANVAS_MULTIPLE_Y, d.canvasMultipleY);
    // Bottom centre, for example, is row 2 and column 1: 2 * 3 + 1 = 7. A result outside 0 to 8
    // would index past the table and falls back to the top left.
    int anchor = d.canvasAnchorY * 3 + d.canvasAnchorX;
    setButtonChecked(dialog, ANCHOR_CONTROLS[anchor >= 0 && anchor < 9 ? anchor : 0], 1);
}

int canvasCommand(HWND dialog, WPARAM wParam, DialogRun& run) {
    coupleAspect(dialog, wParam, run, IDC_CANVAS_NEW_WIDTH, IDC_CANVAS_NEW_HEIGHT, IDC_CANVAS_KEEP_ASPECT);
    // Not clearable: a click on the checked anchor leaves it checked, so clicks can't remove the
    // last one.
    return clickOneOf(dialog, wParam, ANCHOR_CONTROLS, 9, 0);
}

int acceptCanvas(HWND dialog, DialogRun& run) {
    CanvasParams& record = recordOf<CanvasParams>(run);
    // Stands for the top left if no box is checked.
    int anchor = 0;
    for (int i = 0; i < 9; ++i)
        if (isButtonChecked(dialog, ANCHOR_CONTROLS[i])) anchor = i;
    record.width = readInt(dialog, IDC_CANVAS_NEW_WIDTH, 1, LARGEST_SIDE);
    record.height = readInt(dialog, IDC_CANVAS_NEW_HEIGHT, 1, LARGEST_SIDE);
    // The lower bound of 1 matters, because roundUpToMultiple divides by these values.
    record.multipleX = readInt(dialog, IDC_CANVAS_MULTIPLE_X, 1, LARGEST_SIDE);
    record.multipleY = readInt(dialog, IDC_CANVAS_MULTIPLE_Y, 1, LARGEST_SIDE);
    // The reverse of startCanvas: position 7 gives column 7 % 3 = 1 and row 7 / 3 = 2.
    record.anchorX = anchor % 3;
    record.anchorY = anchor / 3;
    // The new size is not remembered, as startSizeFields proposes the picture's own size each
    // time.
    DialogDefaults& d = *run.defaults;
    d.canvasMultipleX = record.multipleX;
    d.canvasMultipleY = record.multipleY;
    d.canvasAnchorX = record.anchorX;
    d.canvasAnchorY = record.anchorY;
    return 0;
}

// ---- 164 crop ----

const int CROP_CONTROLS[4] = {IDC_CROP_X, IDC_CROP_Y, IDC_CROP_WIDTH, IDC_CROP_HEIGHT};

void startCrop(HWND dialog, DialogRun& run) {
    const DialogDefaults& d = *run.defaults;
    // Same order as CROP_CONTROLS, as is the pointer list in acceptCrop; all three must change
    // together.
    const std::int32_t remembered[4] = {d.cropX, d.cropY, d.cropWidth, d.cropHeight};
    for (int i = 0; i < 4; ++i) setInt(dialog, CROP_CONTROLS[i], remembered[i]);
}

// Refuses nothing: a rectangle that is empty or leaves the picture still closes the dialog, and
// planCrop turns it down later. A typed 40000 becomes 40000 - 65536 = -25536.
int acceptCrop(HWND dialog, DialogRun& run) {
    CropParams& record = recordOf<CropParams>(run);
    std::int32_t* fields[4] = {&record.x, &record.y, &record.width, &record.height};
    // Only the low 16 bits of what was typed count, signed.
    for (int i = 0; i < 4; ++i)
        *fields[i] = cropFieldValue(static_cast<int>(GetDlgItemInt(dialog, CROP_CONTROLS[i], nullptr, TRUE)));
    DialogDefaults& d = *run.defaults;
    d.cropX = record.x;
    d.cropY = record.y;
    d.cropWidth = record.width;
    d.cropHeight = record.height;
    return 0;
}

// ---- 144 trim ----

void startTrim(HWND dialog, DialogRun& run) {
    const DialogDefaults& d = *run.defaults;
    for (int i = 0; i < 5; ++i) setButtonChecked(dialog, TRIM_SIDE_CONTROLS[i], (d.trimSides & TRIM_SIDE_BITS[i]) != 0);
    // The colour is packed as 0x00RRGGBB: 0xFF8000 shows as 255, 128 and 0.
    setInt(dialog, IDC_TRIM_RED, (d.trimColor >> 16) & 0xFF);
    setInt(dialog, IDC_TRIM_GREEN, (d.trimColor >> 8) & 0xFF);
    setInt(dialog, IDC_TRIM_BLUE, d.trimColor & 0xFF);
}

int trimCommand(HWND dialog, WPARAM wParam, DialogRun&) {
    if (LOWORD(wParam) != IDC_TRIM_CHOOSE || HIWORD(wParam) != BN_CLICKED) return 0;
    // The chooser also reports an alpha value, which is dropped because a trim colour has no place
    // for it.
    int red = 0, green = 0, blue = 0, alpha = 0;
    if (chooseColor(dialog, &red, &green, &blue, &alpha) == 0) {
        setInt(dialog, IDC_TRIM_RED, red);
        setInt(dialog, IDC_TRIM_GREEN, green);
        setInt(dialog, IDC_TRIM_BLUE, blue);
    }
    // Taken even when the chooser gave no colour; the three fields then stay as they were.
    return 1;
}

int acceptTrim(HWND dialog, DialogRun& run) {
    TrimParams& record = recordOf<TrimParams>(run);
    // Cleared first because the loop only adds bits. No side at all is allowed and stays 0.
    record.sides = 0;
    for (int i = 0; i < 5; ++i)
        if (isButtonChecked(dialog, TRIM_SIDE_CONTROLS[i])) record.sides |= TRIM_SIDE_BITS[i];
    // Each part is read with a limit of 255, since a larger one would spill into the bits of its
    // neighbour.
    record.color = readInt(dialog, IDC_TRIM_RED, 0, 255) << 16 | readInt(dialog, IDC_TRIM_GREEN, 0, 255) << 8 |
                   readInt(dialog, IDC_TRIM_BLUE, 0, 255);
    run.defaults->trimSides = record.sides;
    run.defaults->trimColor = record.color;
    return 0;
}

// ---- 142 angle ----

void startAngle(HWND dialog, DialogRun&) { setInt(dialog, IDC_ANGLE_VALUE, 0); }

// The angle is not kept in the defaults: startAngle sets 0 each time.
int acceptAngle(HWND dialog, DialogRun& run) {
    recordOf<AngleParams>(run).angle = readInt(dialog, IDC_ANGLE_VALUE, 0, 360);
    return 0;
}

// ---- 161 join ----

void startJoin(HWND dialog, DialogRun& run) {
    // Unlike most dialogs here, join keeps nothing for the run: it starts with a single file, the
    // current folder and the bottom side.
    CheckRadioButton(dialog, IDC_JOIN_FILE, IDC_JOIN_FOLDER, IDC_JOIN_FILE);
    SetDlgItemTextA(dialog, IDC_JOIN_PATH, run.folder ? run.folder : "");
    setButtonChecked(dialog, IDC_JOIN_BOTTOM, 1);
}

int joinCommand(HWND dialog, WPARAM wParam, DialogRun& run) {
    // Clearable, so the user can leave no side checked. The record then holds sides 0, which
    // planJoin refuses.
    if (clickOneOf(dialog, wParam, JOIN_SIDE_CONTROLS, 4, 1)) return 1;
    if (LOWORD(wParam) != IDC_JOIN_BROWSE || HIWORD(wParam) != BN_CLICKED) return 0;
    char chosen[PATH_SIZE] = {};
    // An empty folder means that the picture did not come from a file; the chooser then gets no
    // starting place instead of an empty one.
    const char* start = run.folder && run.folder[0] ? run.folder : nullptr;
    int result;
    if (isButtonChecked(dialog, IDC_JOIN_FOLDER)) {
        result = chooseFolder(dialog, viewerMessage(JOIN_FOLDER_TITLE), chosen, start);
    } else {
        std::vector<char> filter(OPEN_FILTER_SIZE, 0);
        run.viewer->buildFileFilter(filter.data(), OPEN_FILTER_SIZE, 0);
        result = chooseFile(dialog, 0, viewerMessage(JOIN_FILE_TITLE), chosen, filter.data(), 1, nullptr, start);
    }
    // A result other than 0 leaves the typed path untouched.
    if (result == 0) SetDlgItemTextA(dialog, IDC_JOIN_PATH, chosen);
    return 1;
}

int acceptJoin(HWND dialog, DialogRun& run) {
    JoinParams& record = recordOf<JoinParams>(run);
    record.kind = isButtonChecked(dialog, IDC_JOIN_FOLDER) ? JOIN_FOLDER : JOIN_FILE;
    // A path that does not fit is refused whole: cut, it could name another picture.
    char path[sizeof record.path];
    const char* label = record.kind == JOIN_FOLDER ? "結合する画像のあるフォルダー" : "結合する画像";
    // Kept whole: a batch file that holds the step names the same pictures
    // wherever a later run starts.
    if (takeWholeName(dialog, IDC_JOIN_PATH, label, path, sizeof path, messageCaption()) != 0) return 1;
    // Copied only once the name is accepted, so a refused one never reaches the record.
    std::memcpy(record.path, path, sizeof path);
    record.sides = 0;
    // Stops at the first checked box, so the record carries one side flag at most.
    for (int i = 0; i < 4 && !record.sides; ++i)
        if (isButtonChecked(dialog, JOIN_SIDE_CONTROLS[i])) record.sides = JOIN_SIDE_FLAGS[i];
    return 0;
}

// ---- 140 split ----

void startSplit(HWND dialog, DialogRun& run) {
    startSizeFields(dialog, run);
    setInt(dialog, IDC_SPLIT_COLUMNS, 0);
    setInt(dialog, IDC_SPLIT_ROWS, 0);
    // Proposes 32-bit tiles when the picture has an alpha channel, 24-bit ones otherwise.
    setButtonChecked(dialog, IDC_SPLIT_ALPHA, run.hasAlpha);
}

int acceptSplit(HWND dialog, DialogRun& run) {
    SplitParams& record = recordOf<SplitParams>(run);
    // Without a picture's size the tiles may be as large as any picture.
    int widest = run.width > 0 ? run.width : LARGEST_SIDE;
    int tallest = run.height > 0 ? run.height : LARGEST_SIDE;
    // The fields start with the picture's full size, so OK without changes asks for one tile.
    record.tileWidth = readInt(dialog, IDC_SPLIT_TILE_WIDTH, 1, widest);
    record.tileHeight = readInt(dialog, IDC_SPLIT_TILE_HEIGHT, 1, tallest);
    // 0 means no limit: SplitWalk counts from 1, so its counter never equals it.
    record.columns = readInt(dialog, IDC_SPLIT_COLUMNS, 0, widest);
    record.rows = readInt(dialog, IDC_SPLIT_ROWS, 0, tallest);
    record.bits = isButtonChecked(dialog, IDC_SPLIT_ALPHA) ? 32 : 24;
    return 0;
}

// ---- 163 lossless rotation ----

void startLossless(HWND dialog, DialogRun& run) {
    int index = run.defaults->losslessTransform;
    // The remembered value indexes the control table, so anything outside it becomes the first
    // entry.
    if (index < 0 || index >= LOSSLESS_TRANSFORM_COUNT) index = 0;
    setButtonChecked(dialog, LOSSLESS_CONTROLS[index], 1);
}

int acceptLossless(HWND dialog, DialogRun& run) {
    TransformParams& record = recordOf<TransformParams>(run);
    record.index = 0;
    // The loop does not stop early: should several boxes be checked, the last one counts, and with
    // none the index stays 0, rotate left.
    for (int i = 0; i < LOSSLESS_TRANSFORM_COUNT; ++i)
        if (isButtonChecked(dialog, LOSSLESS_CONTROLS[i])) record.index = i;
    run.defaults->losslessTransform = record.index;
    return 0;
}

// A further dialog needs a row like these, and a show method that passes the record type its
// accept casts to.
const DialogKind RESIZE = {IDD_RESIZE, &RESIZE_SKIN, startResize, resizeCommand, acceptResize};
const DialogKind CANVAS = {IDD_CANVAS_SIZE, &CANVAS_SKIN, startCanvas, canvasCommand, acceptCanvas};
const DialogKind CROP = {IDD_CROP, &CROP_SKIN, startCrop, noCommand, acceptCrop};
const DialogKind TRIM = {IDD_TRIM, &TRIM_SKIN, startTrim, trimCommand, acceptTrim};
const DialogKind ANGLE = {IDD_ROTATE_ANGLE, &ANGLE_SKIN, startAngle, noCommand, acceptAngle};
const DialogKind JOIN = {IDD_JOIN, &JOIN_SKIN, startJoin, joinCommand, acceptJoin};
const DialogKind SPLIT = {IDD_SPLIT, &SPLIT_SKIN, startSplit, noCommand, acceptSplit};
const DialogKind LOSSLESS = {IDD_LOSSLESS_ROTATION, &LOSSLESS_SKIN, startLossless, noCommand, acceptLossless};

}  // namespace

// The runners: the record is cleared and handed to the dialog with the
// picture's size, the dialog runs modally, and the view state forgets them
// again afterwards.
static int runRecordDialog(Viewer& viewer, HWND owner, void* record, size_t size, const DialogKind& kind,
                           const char* folder = nullptr) {
    if (!record) return 1;
    // The caller's old values are lost even if the dialog is then cancelled, so a record is only
    // of use after a result of 0.
    std::memset(record, 0, size);
    ViewState& vs = viewer.viewState();
    vs.dialogOwner = owner;
    vs.dialogRecord = record;
    // Lives on this stack frame while the dialog holds its address, which works because the call
    // below returns only after the dialog has closed. The size is taken once, here.
    DialogRun run = {&kind, &viewer, record, &viewer.dialogDefaults(), vs.imageWidth, vs.imageHeight,
                     vs.imageHasAlpha, folder, owner};
    viewer.setModalOpen(1);
    int result = runModalDialog(owner, kind.templateId, geometryDialogProc, &run);
    viewer.setModalOpen(0);
    vs.dialogOwner = nullptr;
    vs.dialogRecord = nullptr;
    // Folds each result other than 0 into 1, so callers can't tell a cancelled dialog from one
    // that failed to open.
    return result == 0 ? 0 : 1;
}

int Viewer::showResizeDialog(HWND owner, ResizeParams* record) {
    // A null record is allowed here and in the other show methods: sizeof does not evaluate the
    // pointer, and the runner returns 1 for it.
    return runRecordDialog(*this, owner, record, sizeof *record, RESIZE);
}

int Viewer::showCanvasSizeDialog(HWND owner, CanvasParams* record) {
    return runRecordDialog(*this, owner, record, sizeof *record, CANVAS);
}

int Viewer::showCropDialog(HWND owner, CropParams* record) {
    return runRecordDialog(*this, owner, record, sizeof *record, CROP);
}

int Viewer::showTrimDialog(HWND owner, TrimParams* record) {
    return runRecordDialog(*this, owner, record, sizeof *record, TRIM);
}

int Viewer::showRotateAngleDialog(HWND owner, AngleParams* record) {
    return runRecordDialog(*this, owner, record, sizeof *record, ANGLE);
}

int Viewer::showJoinDialog(HWND owner, JoinParams* record) {
    char folder[PATH_SIZE] = {};
    // For a picture from any other source the folder stays empty, and the path field starts blank.
    if (source_ == SOURCE_FILE) folderOf(folder, viewState_.path);
    return runRecordDialog(*this, owner, record, sizeof *record, JOIN, folder);
}

int Viewer::showSplitDialog(HWND owner, SplitParams* record) {
    return runRecordDialog(*this, owner, record, sizeof *record, SPLIT);
}

int Viewer::showLosslessRotationDialog(HWND owner, TransformParams* record) {
    return runRecordDialog(*this, owner, record, sizeof *record, LOSSLESS);
}
