// No command makes a picture larger than every reader and writer takes: each
// command that makes a picture or changes its size (New Image, resize,
// canvas size with and without multiples, join on each side and of a
// folder, a paste that makes a picture, rotation) makes one at the largest
// side that is saved as PNG and BMP and opened again at that size, and
// refuses one past it before any work, with the message that names the side:
// the picture, its undo step and its modified mark stay as they were. The
// size dialogs stop at that side, and a batch record past it fails as other
// failing records do, without a message box of its own. netpbm's pictures
// (tests/fixtures/viewer/largest) are the joined parts.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "formats/codec_support.h"
#include "formats/picture_info.h"
#include "resources/resource.h"
#include "shell/dialog_skin.h"
#include "shell/messages.h"
#include "tests/support/dialog_script.h"
#include "tests/viewer/dialog_controls.h"
#include "tests/viewer/viewer_window.h"
#include "viewer/batch_records.h"
#include "viewer/batch_run.h"
#include "viewer/geometry_records.h"
#include "viewer/main_window.h"
#include "viewer/menu_state.h"
#include "viewer/new_image_dialog.h"

namespace {

using lmtest::DialogScript;
using lmtest::DialogStep;
using lmtest::joinRecord;
using lmtest::Pixels;
using lmtest::ViewerWindow;

const int SIDE = MAX_PICTURE_SIDE;

const std::uint32_t RED = 0xFF0000, LIME = 0x00FF00, BLUE = 0x0000FF;

std::string fixture(const char* name) { return lmtest::fixturePath((std::string("viewer/largest/") + name).c_str()); }

void emptyClipboard() {
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

// A 24-bit bitmap of one colour on the clipboard.
void putBitmap(int width, int height, std::uint32_t color) {
    lmtest::putBitmap(width, height, 24, [color](int, int) { return color; });
}

// The clipboard is shared with the test programs running meanwhile: it is
// used under the desktop lock (the window's) and left empty.
struct ClipboardTurn {
    ClipboardTurn() { emptyClipboard(); }
    ~ClipboardTurn() { emptyClipboard(); }
};

std::uint32_t rgb(SurfaceEngine& engine, int x, int y) { return engine.getPixel(SURFACE_IMAGE, x, y) & 0xFFFFFF; }

// What is open before the command: nothing, a small picture of the pattern
// (4 x 2), or a fixture.
const char* const NOTHING = nullptr;
const char* const PATTERN = "";

struct Window {
    ViewerWindow window;
    explicit Window(const char* name) : window(name) {}
    Viewer& viewer() { return window.viewer(); }
    ViewState& state() { return window.state(); }
    SurfaceEngine& engine() { return window.engine(); }
    // Opens what the case starts from, unmodified, with no undo step.
    void start(const char* what) {
        state().flags &= ~VS_MODIFIED;
        viewer().closeImage(1);
        if (what == NOTHING) return;
        std::string path = what[0] ? fixture(what) : lmtest::writePatternPicture(window.folder() + "pattern.bmp", 4, 2);
        ASSERT_EQ(viewer().open(path.c_str(), -1, -1, nullptr), 0) << path;
    }
    void expectSize(int width, int height) {
        int w = 0, h = 0;
        ASSERT_EQ(engine().getSize(SURFACE_IMAGE, &w, &h), 0);
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
        EXPECT_EQ(state().imageWidth, width);
        EXPECT_EQ(state().imageHeight, height);
    }
};


// A fresh folder below the window's own holding copies of the fixtures named.
std::string folderOf(ViewerWindow& w, const char* name, const std::vector<const char*>& fixtures) {
    std::string folder = w.folder() + name;
    deleteFolder(folder.c_str(), 1);
    folder += "\\";
    makeFolderPath(folder.c_str());
    for (const char* f : fixtures) EXPECT_NE(CopyFileA(fixture(f).c_str(), (folder + f).c_str(), FALSE), 0) << f;
    return folder;
}

// A width and a height typed into a dialog's pair of size fields (the
// height's id follows the width's) while OK has the focus, so that no kept
// aspect ratio couples them.
void typeSize(HWND dialog, int widthId, const char* width, const char* height) {
    lmtest::focusOn(dialog, SKIN_OK);
    SetDlgItemTextA(dialog, widthId, width);
    SetDlgItemTextA(dialog, widthId + 1, height);
}

struct Spot {
    int x, y;
    std::uint32_t color;
};

// ------------------------------------------------------------ at the largest side

// Every command makes a picture with a side of 32767 pixels; the viewer saves
// it as PNG and as BMP, and opens each file again at that size.
TEST(LargestSide, EveryCommandMakesAPictureOfThatSideThatSavesAndOpensAgain) {
    Window w("largest_made");
    ClipboardTurn clipboard;
    std::string folder = folderOf(w.window, "made", {"w20000.png", "w12767.png"});
    struct Case {
        const char* what;
        const char* start;
        std::function<int(Viewer&)> command;
        int width, height;
        std::vector<Spot> spots;
    } cases[] = {
        {"New Image", NOTHING, [](Viewer& v) { NewImageRecord r = {SIDE, 1, 24}; return v.newImage(&r); }, SIDE, 1,
         {}},
        {"New Image, 32 bits", NOTHING, [](Viewer& v) { NewImageRecord r = {2, SIDE, 32}; return v.newImage(&r); },
         2, SIDE, {}},
        {"New Image at its dialog's bound", NOTHING,
         [](Viewer& v) {
             DialogScript script({{SKIN_OK, "", [](HWND dialog) { typeSize(dialog, IDC_NEW_IMAGE_WIDTH, "99999", "1"); }}});
             return v.newImage(nullptr);
         },
         SIDE, 1, {}},
        {"resize at its dialog's bound", PATTERN,
         [](Viewer& v) {
             DialogScript script({{SKIN_OK, "", [](HWND dialog) { typeSize(dialog, IDC_RESIZE_NEW_WIDTH, "99999", "1"); }}});
             return v.resizeImage(nullptr);
         },
         SIDE, 1, {}},
        {"canvas size at its dialog's bound", PATTERN,
         [](Viewer& v) {
             DialogScript script({{SKIN_OK, "", [](HWND dialog) { typeSize(dialog, IDC_CANVAS_NEW_WIDTH, "1", "40000"); }}});
             return v.resizeCanvas(nullptr);
         },
         1, SIDE, {}},
        {"resize", PATTERN, [](Viewer& v) { ResizeParams r = {SIDE, 1, 0}; return v.resizeImage(&r); }, SIDE, 1, {}},
        {"canvas size", PATTERN,
         [](Viewer& v) { CanvasParams r = {4, SIDE, 1, 1, 0, 0}; return v.resizeCanvas(&r); }, 4, SIDE, {}},
        {"canvas size rounded up to a multiple", PATTERN,
         [](Viewer& v) { CanvasParams r = {30000, 2, SIDE, 1, 0, 0}; return v.resizeCanvas(&r); }, SIDE, 2, {}},
        {"join on the right", "w20000.png",
         [&](Viewer& v) { JoinParams r = joinRecord(JOIN_FILE, fixture("w12767.png"), JOIN_RIGHT); return v.join(&r); },
         SIDE, 1, {{19999, 0, RED}, {20000, 0, LIME}, {SIDE - 1, 0, LIME}}},
        {"join on the left", "w20000.png",
         [&](Viewer& v) { JoinParams r = joinRecord(JOIN_FILE, fixture("w12767.png"), JOIN_LEFT); return v.join(&r); },
         SIDE, 1, {{12766, 0, LIME}, {12767, 0, RED}, {SIDE - 1, 0, RED}}},
        {"join at the bottom", "h20000.png",
         [&](Viewer& v) { JoinParams r = joinRecord(JOIN_FILE, fixture("h12767.png"), JOIN_BOTTOM); return v.join(&r); },
         1, SIDE, {{0, 19999, RED}, {0, 20000, LIME}}},
        {"join at the top", "h20000.png",
         [&](Viewer& v) { JoinParams r = joinRecord(JOIN_FILE, fixture("h12767.png"), JOIN_TOP); return v.join(&r); },
         1, SIDE, {{0, 12766, LIME}, {0, 12767, RED}}},
        {"join of a folder", NOTHING,
         [&](Viewer& v) {
             std::string shown = folder + "w20000.png";
             if (v.open(shown.c_str(), -1, -1, nullptr) != 0) return -1;
             JoinParams r = joinRecord(JOIN_FOLDER, folder, JOIN_RIGHT);
             return v.join(&r);
         },
         SIDE, 1, {{0, 0, RED}, {20000, 0, LIME}}},
        {"paste with nothing open", NOTHING,
         [](Viewer& v) {
             putBitmap(SIDE, 1, BLUE);
             return v.pasteFromClipboard();
         },
         SIDE, 1, {{0, 0, BLUE}, {SIDE - 1, 0, BLUE}}},
        {"quarter turn of the largest side", NOTHING,
         [](Viewer& v) {
             NewImageRecord r = {1, SIDE, 24};
             AngleParams turn = {90};
             return v.newImage(&r) != 0 ? -1 : v.rotateByAngle(&turn);
         },
         SIDE, 1, {}},
        {"turn inside the canvas", NOTHING,
         [](Viewer& v) {
             NewImageRecord r = {SIDE, 2, 24};
             AngleParams turn = {45};
             return v.newImage(&r) != 0 ? -1 : v.rotateByAngle(&turn);
         },
         SIDE, 2, {}},
    };
    const SaveChoice formats[] = {{FORMAT_PNG, 0, 24, 0, 0}, {FORMAT_BMP, 5, 24, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.start(c.start);
        if (c.command(w.viewer()) != 0) {
            ADD_FAILURE() << "refused";
            continue;
        }
        w.expectSize(c.width, c.height);
        for (const Spot& s : c.spots) EXPECT_EQ(rgb(w.engine(), s.x, s.y), s.color) << s.x << "," << s.y;
        for (const SaveChoice& format : formats) {
            SCOPED_TRACE(format.formatId);
            std::string base = w.window.folder() + "made.out";
            std::string saved = w.window.folder() + (format.formatId == FORMAT_PNG ? "made.png" : "made.bmp");
            DeleteFileA(saved.c_str());
            if (w.viewer().saveBatchResult(&format, base.c_str()) != 0) {
                ADD_FAILURE() << "the writer refused it";
                continue;
            }
            ASSERT_EQ(w.viewer().open(saved.c_str(), -1, -1, nullptr), 0) << "read back";
            w.expectSize(c.width, c.height);
            for (const Spot& s : c.spots) EXPECT_EQ(rgb(w.engine(), s.x, s.y), s.color) << s.x << "," << s.y;
        }
    }
}

// ------------------------------------------------------------ past it

// The refusal as the user sees it: one message box with the viewer's caption.
struct Refusal {
    DialogScript script;
    std::string text, caption;
    Refusal()
        : script(std::vector<DialogStep>{{IDOK, "", [this](HWND box) {
              text = lmtest::messageBoxText(box);
              char title[64] = {};
              GetWindowTextA(box, title, sizeof title);
              caption = title;
          }}}) {}
    void expectShown() {
        EXPECT_EQ(script.answered(), 1u) << "no message";
        EXPECT_EQ(text, pictureTooLargeText());
        EXPECT_NE(text.find(std::to_string(SIDE)), std::string::npos) << "the largest side is named";
        EXPECT_EQ(caption, LM_BUILD_TAG);
    }
};

// Each command past the side is refused with the message, and the picture
// (after an edit of its own, saved) keeps its pixels, size, undo step and
// unmodified state; no work surface is left behind.
TEST(LargestSide, EveryCommandPastItIsRefusedAndChangesNothing) {
    Window w("largest_refused");
    ClipboardTurn clipboard;
    std::string folder = folderOf(w.window, "refused", {"w12767.png", "w1.png"});
    struct Case {
        const char* what;
        const char* start;
        std::function<int(Viewer&)> command;
    } cases[] = {
        {"New Image", "w20000.png", [](Viewer& v) { NewImageRecord r = {SIDE + 1, 1, 24}; return v.newImage(&r); }},
        {"New Image, 32 bits", "w20000.png",
         [](Viewer& v) { NewImageRecord r = {1, 40000, 32}; return v.newImage(&r); }},
        {"resize", PATTERN, [](Viewer& v) { ResizeParams r = {SIDE + 1, 1, 0}; return v.resizeImage(&r); }},
        {"resize of the other side", PATTERN,
         [](Viewer& v) { ResizeParams r = {4, SIDE + 1, 16}; return v.resizeImage(&r); }},
        {"canvas size", PATTERN,
         [](Viewer& v) { CanvasParams r = {SIDE + 1, 2, 1, 1, 1, 1}; return v.resizeCanvas(&r); }},
        {"canvas size rounded up past it", PATTERN,
         [](Viewer& v) { CanvasParams r = {SIDE, 2, 2, 1, 0, 0}; return v.resizeCanvas(&r); }},
        {"canvas size rounded up to twice the side", PATTERN,
         [](Viewer& v) { CanvasParams r = {SIDE + 1, 2, SIDE, 1, 0, 0}; return v.resizeCanvas(&r); }},
        {"canvas height rounded up past it", PATTERN,
         [](Viewer& v) { CanvasParams r = {4, 30000, 1, 20000, 0, 2}; return v.resizeCanvas(&r); }},
        {"join on the right", "w20000.png",
         [](Viewer& v) { JoinParams r = joinRecord(JOIN_FILE, fixture("w12768.png"), JOIN_RIGHT); return v.join(&r); }},
        {"join on the left", "w20000.png",
         [](Viewer& v) { JoinParams r = joinRecord(JOIN_FILE, fixture("w20000.png"), JOIN_LEFT); return v.join(&r); }},
        {"join at the bottom", "h20000.png",
         [](Viewer& v) { JoinParams r = joinRecord(JOIN_FILE, fixture("h12768.png"), JOIN_BOTTOM); return v.join(&r); }},
        {"join at the top", "h20000.png",
         [](Viewer& v) { JoinParams r = joinRecord(JOIN_FILE, fixture("h12768.png"), JOIN_TOP); return v.join(&r); }},
        // 20000 + 1 + 12767: the last picture passes the side, so none is joined.
        {"join of a folder", "w20000.png",
         [&](Viewer& v) { JoinParams r = joinRecord(JOIN_FOLDER, folder, JOIN_RIGHT); return v.join(&r); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.start(c.start);
        // An edit before, saved: its undo step must stay, and the mark stays clear.
        Pixels original = lmtest::surfacePixels(w.engine(), SURFACE_IMAGE);
        ASSERT_EQ(w.viewer().flipCanvas(0), 0);
        w.state().flags &= ~VS_MODIFIED;
        std::string path = w.state().path;
        int width = w.state().imageWidth, height = w.state().imageHeight;
        Pixels flipped = lmtest::surfacePixels(w.engine(), SURFACE_IMAGE);

        Refusal refusal;
        EXPECT_EQ(c.command(w.viewer()), 1);
        refusal.expectShown();
        if (!(w.state().flags & VS_OPEN)) {
            ADD_FAILURE() << "the picture was closed";
            continue;
        }
        EXPECT_EQ(std::string(w.state().path), path);
        w.expectSize(width, height);
        EXPECT_TRUE(lmtest::surfacePixels(w.engine(), SURFACE_IMAGE) == flipped) << "the pixels changed";
        EXPECT_FALSE(w.state().flags & VS_MODIFIED);
        EXPECT_EQ(w.viewer().undoCaptionCount(), 1);
        EXPECT_TRUE(isCommandEnabled(IDM_EDIT_UNDO));
        EXPECT_EQ(w.engine().findSurface(SURFACE_WORK), nullptr);
        EXPECT_EQ(w.engine().findSurface(SURFACE_SECOND), nullptr);
        // The undo step is still the flip's.
        w.viewer().undo();
        EXPECT_TRUE(lmtest::surfacePixels(w.engine(), SURFACE_IMAGE) == original) << "the undo step was lost";
    }
}

// A paste with nothing open that would make a picture past the side makes
// none; a turn of a picture already past it (as an import filter may give
// one) is refused, so that no command leaves such a picture turned.
TEST(LargestSide, APasteOrATurnPastItIsRefused) {
    Window w("largest_paste");
    ClipboardTurn clipboard;
    for (int wide : {1, 0}) {
        SCOPED_TRACE(wide);
        w.start(NOTHING);
        putBitmap(wide ? SIDE + 1 : 3, wide ? 3 : SIDE + 1, BLUE);
        Refusal refusal;
        EXPECT_EQ(w.viewer().pasteFromClipboard(), 1);
        refusal.expectShown();
        EXPECT_FALSE(w.state().flags & VS_OPEN) << "no picture was made";
        EXPECT_EQ(w.engine().findSurface(SURFACE_IMAGE), nullptr);
        EXPECT_EQ(w.engine().findSurface(SURFACE_WORK), nullptr);
        EXPECT_EQ(w.viewer().undoCaptionCount(), 0);
    }

    for (int angle : {90, 30}) {
        SCOPED_TRACE(angle);
        w.start(PATTERN);
        // What an import filter would have given: a picture 3 x 32768.
        ASSERT_EQ(w.engine().createSurface(SURFACE_IMAGE, 3, SIDE + 1, 1), 0);
        w.state().imageWidth = w.state().shownWidth = 3;
        w.state().imageHeight = w.state().shownHeight = SIDE + 1;
        Refusal refusal;
        AngleParams record = {angle};
        EXPECT_EQ(w.viewer().rotateByAngle(&record), 1);
        refusal.expectShown();
        w.expectSize(3, SIDE + 1);
        EXPECT_EQ(w.state().angle, 0);
        EXPECT_EQ(w.viewer().undoCaptionCount(), 0);
        EXPECT_FALSE(w.state().flags & VS_MODIFIED);
        // Smaller is the way out.
        ResizeParams smaller = {3, SIDE, 0};
        EXPECT_EQ(w.viewer().resizeImage(&smaller), 0);
        w.expectSize(3, SIDE);
    }
}

// ------------------------------------------------------------ the dialogs

// Each size field clamps what is typed to the largest side.
TEST(LargestSide, TheSizeDialogsStopAtThatSide) {
    Window w("largest_dialogs");
    ClipboardTurn clipboard;
    w.start(PATTERN);
    struct Field {
        const char* what;
        int id;
        std::function<int(Viewer&)> run;  // the record's field, or -1 when the dialog was not OK'd
    };
    NewImageRecord picture = {};
    ResizeParams resize = {};
    CanvasParams canvas = {};
    SplitParams split = {};
    const Field fields[] = {
        {"New Image width", IDC_NEW_IMAGE_WIDTH,
         [&](Viewer&) { return runNewImageDialog(mainWindow, &picture) == 0 ? picture.width : -1; }},
        {"New Image height", IDC_NEW_IMAGE_HEIGHT,
         [&](Viewer&) { return runNewImageDialog(mainWindow, &picture) == 0 ? picture.height : -1; }},
        {"resize width", IDC_RESIZE_NEW_WIDTH,
         [&](Viewer& v) { return v.showResizeDialog(mainWindow, &resize) == 0 ? resize.width : -1; }},
        {"resize height", IDC_RESIZE_NEW_HEIGHT,
         [&](Viewer& v) { return v.showResizeDialog(mainWindow, &resize) == 0 ? resize.height : -1; }},
        {"canvas width", IDC_CANVAS_NEW_WIDTH,
         [&](Viewer& v) { return v.showCanvasSizeDialog(mainWindow, &canvas) == 0 ? canvas.width : -1; }},
        {"canvas height", IDC_CANVAS_NEW_HEIGHT,
         [&](Viewer& v) { return v.showCanvasSizeDialog(mainWindow, &canvas) == 0 ? canvas.height : -1; }},
        {"canvas width multiple", IDC_CANVAS_MULTIPLE_X,
         [&](Viewer& v) { return v.showCanvasSizeDialog(mainWindow, &canvas) == 0 ? canvas.multipleX : -1; }},
        {"canvas height multiple", IDC_CANVAS_MULTIPLE_Y,
         [&](Viewer& v) { return v.showCanvasSizeDialog(mainWindow, &canvas) == 0 ? canvas.multipleY : -1; }},
    };
    for (const Field& f : fields) {
        for (const char* typed : {"32768", "99999"}) {
            SCOPED_TRACE(std::string(f.what) + " " + typed);
            DialogScript script({{SKIN_OK, "", [&](HWND dialog) {
                // Typed while OK has the focus, so that no coupled field follows.
                lmtest::focusOn(dialog, SKIN_OK);
                SetDlgItemTextA(dialog, f.id, typed);
            }}});
            EXPECT_EQ(f.run(w.viewer()), SIDE);
            EXPECT_EQ(script.answered(), 1u);
        }
    }
    // Split without a picture: tiles as large as any picture may be.
    w.start(NOTHING);
    DialogScript script({{SKIN_OK, "", [&](HWND dialog) { SetDlgItemTextA(dialog, IDC_SPLIT_TILE_WIDTH, "40000"); }}});
    ASSERT_EQ(w.viewer().showSplitDialog(mainWindow, &split), 0);
    EXPECT_EQ(split.tileWidth, SIDE);
}

// From the menu's dialog: a canvas rounded up past the side is refused with
// the message after the dialog, and nothing changes.
TEST(LargestSide, TheCanvasDialogsRoundingPastItIsRefused) {
    Window w("largest_canvas_dialog");
    w.start(PATTERN);
    Pixels before = lmtest::surfacePixels(w.engine(), SURFACE_IMAGE);
    std::string text;
    DialogScript script({{SKIN_OK, "", [&](HWND dialog) {
                              SetDlgItemTextA(dialog, IDC_CANVAS_NEW_WIDTH, "32767");
                              SetDlgItemTextA(dialog, IDC_CANVAS_MULTIPLE_X, "2");
                          }},
                         {IDOK, "", [&](HWND box) { text = lmtest::messageBoxText(box); }}});
    w.viewer().onCommand(IDM_EDIT_CANVAS_SIZE);
    EXPECT_EQ(script.answered(), 2u);
    EXPECT_EQ(text, pictureTooLargeText());
    w.expectSize(4, 2);
    EXPECT_TRUE(lmtest::surfacePixels(w.engine(), SURFACE_IMAGE) == before);
    EXPECT_EQ(w.viewer().undoCaptionCount(), 0);
    EXPECT_FALSE(w.state().flags & VS_MODIFIED);
}

// ------------------------------------------------------------ batch records

struct Asked {
    std::vector<std::string> asked;  // file name ":" type
};

int recordQuestion(void* context, const char* path, int type, const char*) {
    char name[MAX_PATH];
    fileNameOf(name, path, 0);
    static_cast<Asked*>(context)->asked.push_back(std::string(name) + ":" + std::to_string(type));
    return BATCH_GO_ON;
}

template <typename Record>
BatchOperation operation(int type, const Record& record) {
    BatchOperation op = makeBatchOperation(type);
    *batchRecord<Record>(op) = record;
    return op;
}

BatchOperation saveAs(int formatId) {
    return operation(BATCH_SAVE, SaveChoice{formatId, formatId == FORMAT_BMP ? 5 : 0, 24, 0, 0});
}

// A batch over a folder of one 20000 x 1 picture: records that reach the
// side make pictures that are saved; records past it fail through the
// batch's own question, with no message box in the middle of the run, and
// the save after them writes the picture as it was.
TEST(LargestSide, BatchRecordsPastItFailAsOtherFailingRecordsDo) {
    Window w("largest_batch");
    std::string source = folderOf(w.window, "batch_source", {"w20000.png"});
    std::string target = folderOf(w.window, "batch_target", {});
    struct Case {
        const char* what;
        std::vector<BatchOperation> ops;
        std::vector<std::string> asked;
        int pngWidth, pngHeight, bmpWidth, bmpHeight;  // of the pictures saved
    } cases[] = {
        // Joined to 32767 x 1 and saved; then 32767 x 2, turned to 2 x 32767,
        // its canvas 3 x 30000 rounded up to 3 x 32767, and saved.
        {"to the side",
         {operation(BATCH_JOIN, joinRecord(JOIN_FILE, fixture("w12767.png"), JOIN_RIGHT)), saveAs(FORMAT_PNG),
          operation(BATCH_RESIZE, ResizeParams{SIDE, 2, 0}), operation(BATCH_ANGLE, AngleParams{90}),
          operation(BATCH_CANVAS, CanvasParams{3, 30000, 1, SIDE, 0, 0}), saveAs(FORMAT_BMP)},
         {},
         SIDE, 1, 3, SIDE},
        {"past it",
         {operation(BATCH_RESIZE, ResizeParams{SIDE + 1, 1, 0}),
          operation(BATCH_CANVAS, CanvasParams{SIDE, 1, 2, 1, 0, 0}),
          operation(BATCH_CANVAS, CanvasParams{SIDE + 1, 1, SIDE + 1, 1, 0, 0}),
          operation(BATCH_JOIN, joinRecord(JOIN_FILE, fixture("w12768.png"), JOIN_LEFT)), saveAs(FORMAT_PNG),
          saveAs(FORMAT_BMP)},
         {"w20000.png:" + std::to_string(BATCH_RESIZE), "w20000.png:" + std::to_string(BATCH_CANVAS),
          "w20000.png:" + std::to_string(BATCH_CANVAS), "w20000.png:" + std::to_string(BATCH_JOIN)},
         20000, 1, 20000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"w20000.png", "w20000.bmp"}) DeleteFileA((target + name).c_str());
        Asked asked;
        BatchRun run;
        std::memset(&run, 0, sizeof run);
        run.folder = source.c_str();
        run.patterns = "*.png";
        run.targetFolder = target.c_str();
        run.operations = &c.ops;
        run.askAbort = recordQuestion;
        run.context = &asked;
        // A message box would be answered here and counted.
        DialogScript boxes(IDOK);
        EXPECT_EQ(w.viewer().runBatch(run), 0);
        EXPECT_EQ(boxes.answered(), 0u) << "a message box in the middle of the batch: " << boxes.title();
        EXPECT_EQ(asked.asked, c.asked);
        struct Saved {
            const char* name;
            int width, height;
        } saved[] = {{"w20000.png", c.pngWidth, c.pngHeight}, {"w20000.bmp", c.bmpWidth, c.bmpHeight}};
        for (const Saved& file : saved) {
            SCOPED_TRACE(file.name);
            std::string path = target + file.name;
            ASSERT_EQ(w.viewer().open(path.c_str(), -1, -1, nullptr), 0);
            w.expectSize(file.width, file.height);
            w.viewer().closeImage(1);
        }
    }
}

}  // namespace
