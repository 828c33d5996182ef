// Batch processing: the records and their list order and names, the .batch
// file byte for byte and damaged ones refused, records outside their
// commands' ranges refused before they run, and runs over a folder of
// ImageMagick pictures: patterns without regard to case, a damaged picture
// with both answers to the question, the target folder that leaves the
// sources alone, a save that never reopens the picture it wrote, and saves,
// tiles and lossless turns that write over nothing the run keeps, in place
// and into a save folder by any of its names; a picture that did not open
// because the one before could not be saved runs none of its steps on that
// one, and counts as failed. Dialog 126 driven as a user
// would: the list built through the commands' own dialogs, moved and
// trimmed, saved and loaded again, and run; a refused step named before the
// question, a question that cannot be shown taken as abort, and a save
// folder that is no full path refused, as is a folder the code page cannot
// spell, whose look-alike beside it stays untouched.
#include <gtest/gtest.h>

#include <windows.h>

#include <dbt.h>
#include <shlobj.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/file_replacement.h"
#include "core/file_system.h"
#include "core/keyed_list.h"
#include "core/usb_devices.h"
#include "formats/picture_info.h"
#include "resources/resource.h"
#include "shell/dialog_skin.h"
#include "shell/messages.h"
#include "tests/support/chooser_script.h"
#include "tests/support/dialog_script.h"
#include "tests/support/path_aliases.h"
#include "tests/support/refused_dialog.h"
#include "tests/support/wide_names.h"
#include "tests/support/window_shot.h"
#include "tests/viewer/dialog_controls.h"
#include "tests/viewer/stand_in_camera.h"
#include "tests/viewer/viewer_window.h"
#include "tools/tool_modes.h"
#include "tools/tool_windows.h"
#include "viewer/camera_transfer.h"
#include "viewer/batch_records.h"
#include "viewer/batch_run.h"
#include "viewer/effect_records.h"
#include "viewer/geometry_records.h"
#include "viewer/menu_state.h"
#include "viewer/view_state.h"

namespace {

using lmtest::ViewerWindow;

std::uint32_t word(const std::vector<unsigned char>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

BatchOperation resizeOperation(int width, int height, int filter) {
    BatchOperation op = makeBatchOperation(BATCH_RESIZE);
    *batchRecord<ResizeParams>(op) = ResizeParams{width, height, filter};
    return op;
}

BatchOperation saveOperation(int formatId, int saveFormat, int bits, int quality) {
    BatchOperation op = makeBatchOperation(BATCH_SAVE);
    *batchRecord<SaveChoice>(op) = SaveChoice{formatId, saveFormat, bits, 0, quality};
    return op;
}

void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_EQ(replaceFileContents(path.c_str(), bytes.data(), bytes.size()), 0);
}

TEST(BatchRecords, ListPositionsMapToTypesAndBack) {
    struct Case {
        int position, type;
        const char* name;
    } cases[] = {
        {0, BATCH_SAVE, "ファイルの保存"},
        {7, BATCH_ROTATE_RIGHT, "キャンバスの回転 - 右に 90 度"},
        {8, BATCH_ANGLE, "キャンバスの回転 - 角度を指定"},
        {9, BATCH_FLIP_LEFT_RIGHT, "キャンバスの回転 - 左右に反転"},
        {10, BATCH_FLIP_TOP_BOTTOM, "キャンバスの回転 - 上下に反転"},
        {18, BATCH_LOSSLESS, "ロスレス回転"},
        {19, 19, "色調補正 - 明るさ"},
        {25, BATCH_GRAY_SCALE, "色調補正 - グレー スケール"},
        {53, 53, "合成 - カラー キー"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(batchOperationType(c.position), c.type) << c.position;
        EXPECT_EQ(batchListIndex(c.type), c.position) << c.type;
        EXPECT_STREQ(batchOperationName(c.position), c.name) << c.position;
    }
    // Every position has a type of its own and a name.
    for (int p = 0; p < BATCH_TYPE_COUNT; ++p) {
        EXPECT_EQ(batchListIndex(batchOperationType(p)), p);
        EXPECT_NE(batchOperationName(p)[0], 0) << p;
    }
    // Added from the list, an effect type carries its effect index: the colour key 34.
    struct Added {
        int position, type, effectIndex;
    } added[] = {{8, BATCH_ANGLE, 0}, {19, 19, 0}, {25, BATCH_GRAY_SCALE, 6}, {53, 53, 34}};
    for (const Added& a : added) {
        BatchOperation op = batchOperationAt(a.position);
        EXPECT_EQ(op.type, a.type) << a.position;
        EXPECT_EQ(batchRecord<EffectParams>(op)->effectIndex, a.effectIndex) << a.position;
        EXPECT_EQ(checkBatchOperation(op), 0) << a.position;
    }
    for (int outside : {-1, BATCH_TYPE_COUNT, 1000}) {
        EXPECT_EQ(batchOperationType(outside), -1);
        EXPECT_EQ(batchListIndex(outside), -1);
        EXPECT_STREQ(batchOperationName(outside), "");
    }
}

TEST(BatchRecords, RecordsOutsideTheirCommandsRangesAreRefused) {
    BatchOperation effect = makeBatchOperation(53);
    *batchRecord<EffectParams>(effect) = EffectParams{34, 0, 0, 0, 0};
    BatchOperation badEffect = effect;
    batchRecord<EffectParams>(badEffect)->effectIndex = EFFECT_COUNT;
    BatchOperation split = makeBatchOperation(BATCH_SPLIT);
    *batchRecord<SplitParams>(split) = SplitParams{0, 16, 24, 0, 0};
    BatchOperation canvas = makeBatchOperation(BATCH_CANVAS);
    *batchRecord<CanvasParams>(canvas) = CanvasParams{10, 10, 0, 1, 0, 0};
    BatchOperation join = makeBatchOperation(BATCH_JOIN);
    JoinParams* joined = batchRecord<JoinParams>(join);
    joined->kind = JOIN_FILE;
    joined->sides = JOIN_RIGHT;
    std::memset(joined->path, 'a', sizeof joined->path);  // no end inside the record
    BatchOperation import = makeBatchOperation(BATCH_ALPHA_IMPORT);
    BatchOperation lossless = makeBatchOperation(BATCH_LOSSLESS);
    batchRecord<TransformParams>(lossless)->index = LOSSLESS_TRANSFORM_COUNT;
    struct Case {
        const char* what;
        BatchOperation op;
        int result;
    } cases[] = {
        {"resize", resizeOperation(640, 480, 16), 0},
        {"resize to no width", resizeOperation(0, 480, 16), 1},
        {"resize with an unknown filter", resizeOperation(640, 480, 3), 1},
        {"colour key", effect, 0},
        {"effect past the table", badEffect, 1},
        {"split into empty tiles", split, 1},
        {"canvas multiple 0", canvas, 1},
        {"join path without its end", join, 1},
        {"alpha import without a path", import, 1},
        {"lossless index past the table", lossless, 1},
        {"rotation", makeBatchOperation(BATCH_ROTATE_LEFT), 0},
        {"save as PNG", saveOperation(FORMAT_PNG, 0, 24, 0), 0},
        {"save as JPEG", saveOperation(FORMAT_JPEG, 0, 24, 90), 0},
        {"save as JPEG at quality 0", saveOperation(FORMAT_JPEG, 0, 24, 0), 1},
        {"save in a save format past the list", saveOperation(FORMAT_PNG, 2, 24, 0), 1},
        {"save in an unknown format", saveOperation(999, 0, 24, 0), 1},
        {"type 54", makeBatchOperation(54), 1},
        {"type -1", makeBatchOperation(-1), 1},
    };
    for (const Case& c : cases) EXPECT_EQ(checkBatchOperation(c.op), c.result) << c.what;
}

TEST(BatchRecords, PatternsBecomeLowerCaseExtensions) {
    EXPECT_EQ(batchExtensions("*.bmp"), std::vector<std::string>({".bmp"}));
    EXPECT_EQ(batchExtensions("*.JPG;*.Png"), std::vector<std::string>({".jpg", ".png"}));
    EXPECT_EQ(batchExtensions(" *.tif ;;.gif"), std::vector<std::string>({".tif", ".gif"}));
    EXPECT_TRUE(batchExtensions("").empty());
    EXPECT_TRUE(batchExtensions(nullptr).empty());
}

TEST(BatchFile, OneResizeRecordByteForByteAndBack) {
    std::string path = lmtest::scratchPath("one_resize.batch");
    std::vector<BatchOperation> ops = {resizeOperation(640, 480, 16)};
    ASSERT_EQ(saveBatchFile(path.c_str(), ops), 0);
    std::vector<unsigned char> b = lmtest::fileBytes(path);
    ASSERT_EQ(b.size(), 1040u);
    EXPECT_EQ(std::memcmp(b.data(), "KIB\0", 4), 0);
    EXPECT_EQ(word(b, 4), 256u);
    EXPECT_EQ(word(b, 8), 256u);
    EXPECT_EQ(word(b, 12), 1u);
    EXPECT_EQ(word(b, 16), 1u) << "the type";
    EXPECT_EQ(word(b, 20), 640u);
    EXPECT_EQ(word(b, 24), 480u);
    EXPECT_EQ(word(b, 28), 16u);
    for (size_t i = 32; i < b.size(); ++i) ASSERT_EQ(b[i], 0) << "byte " << i;

    // Saved again over it with two records: the file is replaced whole.
    ops.push_back(makeBatchOperation(BATCH_ANGLE));
    batchRecord<AngleParams>(ops.back())->angle = 45;
    ASSERT_EQ(saveBatchFile(path.c_str(), ops), 0);
    std::vector<BatchOperation> loaded;
    ASSERT_EQ(loadBatchFile(path.c_str(), loaded), 0);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(std::memcmp(loaded.data(), ops.data(), 2 * sizeof(BatchOperation)), 0);
    EXPECT_EQ(batchListIndex(loaded[1].type), 8) << "shown again under the angle's name";
}

TEST(BatchFile, DamagedFilesAreRefusedAndTheListStays) {
    std::string path = lmtest::scratchPath("damaged.batch");
    std::vector<BatchOperation> two = {resizeOperation(64, 48, 0), makeBatchOperation(BATCH_ROTATE_180)};
    ASSERT_EQ(saveBatchFile(path.c_str(), two), 0);
    const std::vector<unsigned char> good = lmtest::fileBytes(path);
    ASSERT_EQ(good.size(), 16u + 2 * 1024);
    auto with = [&](size_t at, std::uint32_t value) {
        std::vector<unsigned char> b = good;
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(value >> (8 * i));
        return b;
    };
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        int result;
    } cases[] = {
        {"whole", good, 0},
        {"third word 512", with(8, 512), 0},
        {"more bytes than records", [&] { auto b = good; b.resize(b.size() + 100); return b; }(), 0},
        {"empty", {}, 1},
        {"shorter than the header", std::vector<unsigned char>(good.begin(), good.begin() + 12), 1},
        {"another magic", with(0, 0x0042494C), 1},
        {"second word 255", with(4, 255), 1},
        {"third word 255", with(8, 255), 1},
        {"no records", with(12, 0), 1},
        {"count past the end", with(12, 3), 1},
        {"count near 2^32", with(12, 0xFFFFFFFFu), 1},
        {"last record cut short", std::vector<unsigned char>(good.begin(), good.end() - 1), 1},
    };
    for (const Case& c : cases) {
        writeBytes(path, c.bytes);
        std::vector<BatchOperation> list = {makeBatchOperation(BATCH_ALPHA_NEW)};
        EXPECT_EQ(loadBatchFile(path.c_str(), list), c.result) << c.what;
        if (c.result == 0) {
            ASSERT_EQ(list.size(), 2u) << c.what;
            EXPECT_EQ(std::memcmp(list.data(), two.data(), 2 * sizeof(BatchOperation)), 0) << c.what;
        } else {
            ASSERT_EQ(list.size(), 1u) << c.what;
            EXPECT_EQ(list[0].type, BATCH_ALPHA_NEW) << c.what;
        }
    }
    std::vector<BatchOperation> list;
    EXPECT_EQ(loadBatchFile(lmtest::scratchPath("no_such.batch").c_str(), list), 1);
    EXPECT_EQ(saveBatchFile(path.c_str(), {}), 1) << "an empty list is not saved";
}

// What the run told its caller.
struct Calls {
    int answer = BATCH_GO_ON;
    std::vector<std::string> asked;  // file name and ":" and the failed type
    std::vector<std::string> visited;
};

int recordQuestion(void* context, const char* path, int type, const char*) {
    Calls* calls = static_cast<Calls*>(context);
    char name[MAX_PATH];
    fileNameOf(name, path, 0);
    calls->asked.push_back(std::string(name) + ":" + std::to_string(type));
    return calls->answer;
}

void recordProgress(void* context, int, int, const char* path) {
    char name[MAX_PATH];
    fileNameOf(name, path, 0);
    static_cast<Calls*>(context)->visited.push_back(name);
}

BatchRun batchRun(const std::string& folder, const char* patterns, const char* target,
                  const std::vector<BatchOperation>& ops, Calls& calls) {
    BatchRun run;
    std::memset(&run, 0, sizeof run);
    run.folder = folder.c_str();
    run.patterns = patterns;
    run.withSubfolders = 1;
    run.targetFolder = target;
    run.operations = &ops;
    run.askAbort = recordQuestion;
    run.progress = recordProgress;
    run.context = &calls;
    return run;
}

// A fresh copy of the ImageMagick folder below the scratch folder.
std::string copyPictures(const char* name) {
    std::string folder = lmtest::scratchPath(name);
    // Nothing an earlier run wrote is left, which a save in place would not replace.
    deleteFolder(folder.c_str(), 1);
    CreateDirectoryA(folder.c_str(), nullptr);
    CreateDirectoryA((folder + "\\sub").c_str(), nullptr);
    for (const char* file : {"a.PNG", "b.png", "c.png", "d.bmp", "sub/e.png"}) {
        std::string to = folder + "\\" + file;
        for (char& ch : to)
            if (ch == '/') ch = '\\';
        EXPECT_NE(CopyFileA(lmtest::fixturePath((std::string("viewer/batch/pics/") + file).c_str()).c_str(),
                            to.c_str(), FALSE), 0)
            << file;
    }
    return folder;
}

// The picture's pixels (colour only) as this program reads them.
lmtest::Pixels readPixels(const std::string& path, int* width, int* height) {
    SurfaceEngine engine(0, 0, 32);
    if (engine.loadSurface(1, path.c_str(), nullptr, 0, 0, 0, nullptr) != 0) return {};
    engine.getSize(1, width, height);
    lmtest::Pixels pixels = lmtest::surfacePixels(engine, 1);
    for (std::uint32_t& p : pixels) p &= 0xFFFFFF;
    return pixels;
}

// Resize to half with nearest neighbour, the colours inverted, saved as PNG
// into a target folder: the damaged picture asks once and the run goes on;
// the BMP the patterns leave out and the sources stay as they were.
TEST(BatchRun, ResizeInvertAndSaveIntoATargetFolder) {
    ViewerWindow w("batch_target");
    std::string source = copyPictures("batch_source");
    std::string target = lmtest::scratchPath("batch_target");
    for (const char* file : {"a.png", "c.png", "sub\\e.png", "b.png", "d.png"})
        DeleteFileA((target + "\\" + file).c_str());
    std::vector<unsigned char> before = lmtest::fileBytes(source + "\\a.PNG");
    std::vector<BatchOperation> ops = {resizeOperation(20, 16, 0), makeBatchOperation(BATCH_INVERT),
                                       saveOperation(FORMAT_PNG, 0, 24, 0)};
    Calls calls;
    BatchRun run = batchRun(source, "*.PNG;*.gif", target.c_str(), ops, calls);
    EXPECT_EQ(w.viewer().runBatch(run), 0);
    EXPECT_EQ(w.state().batchResult, 0);
    EXPECT_FALSE(w.state().flags & VS_OPEN) << "no picture is open after the run";
    EXPECT_EQ(calls.visited, std::vector<std::string>({"a.PNG", "b.png", "c.png", "e.png"}));
    EXPECT_EQ(calls.asked, std::vector<std::string>({"b.png:-1"})) << "asked once, before the damaged one's steps";
    EXPECT_EQ(lmtest::fileBytes(source + "\\a.PNG"), before) << "the source is not written";
    EXPECT_TRUE(fileMissing((target + "\\b.png").c_str()));
    EXPECT_TRUE(fileMissing((target + "\\d.png").c_str())) << "the BMP is not in the patterns";

    // Quadrants in 10x8 blocks, inverted: red, lime / blue, yellow become
    // cyan, magenta / yellow, blue; c upside down, e mirrored.
    const std::uint32_t CYAN = 0x00FFFF, MAGENTA = 0xFF00FF, YELLOW = 0xFFFF00, BLUE = 0x0000FF;
    struct Expected {
        const char* file;
        std::uint32_t topLeft, topRight, bottomLeft, bottomRight;
    } expected[] = {{"a.png", CYAN, MAGENTA, YELLOW, BLUE},
                    {"c.png", YELLOW, BLUE, CYAN, MAGENTA},
                    {"sub\\e.png", MAGENTA, CYAN, BLUE, YELLOW}};
    for (const Expected& e : expected) {
        int width = 0, height = 0;
        lmtest::Pixels p = readPixels(target + "\\" + e.file, &width, &height);
        ASSERT_EQ(width, 20) << e.file;
        ASSERT_EQ(height, 16) << e.file;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 20; ++x) {
                std::uint32_t want = y < 8 ? (x < 10 ? e.topLeft : e.topRight) : (x < 10 ? e.bottomLeft : e.bottomRight);
                ASSERT_EQ(p[y * 20 + x], want) << e.file << " at " << x << "," << y;
            }
    }
    // ImageMagick compares them too (check-batch.sh).
}

TEST(BatchRun, AbortAtTheQuestionEndsTheWholeBatch) {
    ViewerWindow w("batch_abort");
    std::string source = copyPictures("batch_abort_source");
    std::string target = lmtest::scratchPath("batch_abort_target");
    for (const char* file : {"a.png", "c.png", "sub\\e.png"}) DeleteFileA((target + "\\" + file).c_str());
    std::vector<BatchOperation> ops = {makeBatchOperation(BATCH_ROTATE_180), saveOperation(FORMAT_PNG, 0, 24, 0)};
    Calls calls;
    calls.answer = BATCH_ABORT;
    EXPECT_EQ(w.viewer().runBatch(batchRun(source, "*.png", target.c_str(), ops, calls)), 1);
    EXPECT_EQ(calls.asked, std::vector<std::string>({"b.png:-1"}));
    EXPECT_EQ(calls.visited, std::vector<std::string>({"a.PNG", "b.png"}));
    EXPECT_FALSE(fileMissing((target + "\\a.png").c_str()));
    EXPECT_TRUE(fileMissing((target + "\\c.png").c_str())) << "nothing after the abort";
    EXPECT_FALSE(w.state().flags & VS_OPEN);
}

// A record outside its ranges fails before it runs (nothing divided by its
// zero width); No goes on with the next operation, so the picture is still
// turned and saved.
TEST(BatchRun, AFailedStepAsksAndNoGoesOnWithTheNextOperation) {
    ViewerWindow w("batch_failed_step");
    std::string source = copyPictures("batch_step_source");
    DeleteFileA((source + "\\b.png").c_str());
    std::string target = lmtest::scratchPath("batch_step_target");
    DeleteFileA((target + "\\a.png").c_str());
    std::vector<BatchOperation> ops = {resizeOperation(0, 16, 0), makeBatchOperation(BATCH_ROTATE_180),
                                       makeBatchOperation(54), saveOperation(FORMAT_PNG, 0, 24, 0)};
    Calls calls;
    BatchRun run = batchRun(source, "*.png", target.c_str(), ops, calls);
    run.withSubfolders = 0;
    EXPECT_EQ(w.viewer().runBatch(run), 0);
    EXPECT_EQ(calls.asked, std::vector<std::string>({"a.PNG:1", "a.PNG:54", "c.png:1", "c.png:54"}));
    int width = 0, height = 0;
    lmtest::Pixels turned = readPixels(target + "\\a.png", &width, &height);
    ASSERT_EQ(width, 40);
    ASSERT_EQ(height, 32);
    EXPECT_EQ(turned[0], 0xFFFF00u) << "yellow came to the top left";
    EXPECT_TRUE(fileMissing((target + "\\sub\\e.png").c_str())) << "subfolders left out";
}

// The save writes beside the picture when no target is chosen, and the
// operations after it work on the picture as edited, not on the file read
// back: a JPEG at quality 5 followed by a PNG leaves the PNG exact.
TEST(BatchRun, ASaveBesideThePictureNeverReopensIt) {
    ViewerWindow w("batch_beside");
    std::string source = copyPictures("batch_beside_source");
    std::vector<BatchOperation> ops = {makeBatchOperation(BATCH_FLIP_LEFT_RIGHT),
                                       saveOperation(FORMAT_JPEG, 0, 24, 5),
                                       makeBatchOperation(BATCH_FLIP_LEFT_RIGHT),
                                       saveOperation(FORMAT_PNG, 0, 24, 0)};
    Calls calls;
    BatchRun run = batchRun(source, "*.png", nullptr, ops, calls);
    run.withSubfolders = 0;
    int width = 0, height = 0;
    lmtest::Pixels original = readPixels(lmtest::fixturePath("viewer/batch/pics/c.png"), &width, &height);
    EXPECT_EQ(w.viewer().runBatch(run), 0);
    EXPECT_FALSE(fileMissing((source + "\\c.jpg").c_str()));
    EXPECT_EQ(readPixels(source + "\\c.png", &width, &height), original)
        << "flipped twice, saved over itself without the JPEG's losses";
    EXPECT_FALSE(fileMissing((source + "\\d.bmp").c_str()));
}

// A save folder whose name ends in ソ, whose second byte is 0x5C: that byte
// ends no folder name, so the results go inside the folder, not beside it
// under names that begin with the folder's.
TEST(BatchRun, ASaveFolderWhoseNameEndsInATrailByteTakesTheResults) {
    ViewerWindow w("batch_trail_byte");
    std::string source = copyPictures("batch_trail_byte_source");
    std::string target = lmtest::scratchPath("batch 保存ソ");
    deleteFolder(target.c_str(), 1);
    const std::string beside = target + "a.png";
    DeleteFileA(beside.c_str());
    std::vector<BatchOperation> ops = {saveOperation(FORMAT_PNG, 0, 24, 0)};
    Calls calls;
    BatchRun run = batchRun(source, "*.png", target.c_str(), ops, calls);
    EXPECT_EQ(w.viewer().runBatch(run), 0);
    EXPECT_FALSE(fileMissing((target + "\\a.png").c_str()));
    EXPECT_FALSE(fileMissing((target + "\\sub\\e.png").c_str()));
    EXPECT_TRUE(fileMissing(beside.c_str())) << "written beside the save folder";
    DeleteFileA(beside.c_str());
}

// A save folder that is not there yet, subfolders included: the results of
// every format land there as a PNG result does, the folders made as they go.
TEST(BatchRun, EveryFormatsResultsLandInASaveFolderThatIsNotThereYet) {
    ViewerWindow w("batch_new_folder");
    std::string source = copyPictures("batch_new_folder_source");
    DeleteFileA((source + "\\b.png").c_str());  // the damaged one, which would ask
    const std::string target = lmtest::scratchPath("batch_new_folder_target");
    struct Case {
        int formatId, saveFormat;
        const char* extension;
    } cases[] = {{FORMAT_PNG, 0, ".png"}, {FORMAT_BMP, 5, ".bmp"}, {FORMAT_JPEG, 1, ".jpg"}, {FORMAT_TIFF, 1, ".tif"}};
    for (const Case& c : cases) {
        deleteFolder(target.c_str(), 1);
        std::vector<BatchOperation> ops = {saveOperation(c.formatId, c.saveFormat, 24, 90)};
        Calls calls;
        EXPECT_EQ(w.viewer().runBatch(batchRun(source, "*.png", target.c_str(), ops, calls)), 0) << c.extension;
        EXPECT_EQ(calls.asked, std::vector<std::string>()) << c.extension << ": a save failed";
        for (const char* name : {"a", "c", "sub\\e"})
            EXPECT_FALSE(fileMissing((target + "\\" + name + c.extension).c_str())) << name << c.extension;
    }
}

TEST(BatchRun, NoMatchingPictureIsReportedAndNothingRuns) {
    ViewerWindow w("batch_none");
    std::string source = copyPictures("batch_none_source");
    std::vector<BatchOperation> ops = {makeBatchOperation(BATCH_ROTATE_180)};
    for (const char* patterns : {"*.gif", "", ";"}) {
        Calls calls;
        EXPECT_EQ(w.viewer().runBatch(batchRun(source, patterns, nullptr, ops, calls)), 0) << patterns;
        EXPECT_EQ(w.state().batchResult, 1) << patterns;
        EXPECT_TRUE(calls.visited.empty() && calls.asked.empty()) << patterns;
    }
    Calls calls;
    EXPECT_EQ(w.viewer().runBatch(batchRun(source + "\\missing", "*.png", nullptr, ops, calls)), 0);
    EXPECT_EQ(w.state().batchResult, 1);
}

// A run that saves in place over a folder holding a name the code page
// cannot spell works on the pictures the folder names, each once, and
// writes no other file: not the one the converted name reaches (the
// subfolder's, the one beside the folder, a sibling again), nor the file of
// that name, which is counted with its folder.
TEST(BatchRun, ANameTheCodePageCannotSpellIsLeftAloneAndCounted) {
    ViewerWindow w("batch_names");
    std::vector<BatchOperation> ops = {makeBatchOperation(BATCH_FLIP_LEFT_RIGHT), saveOperation(FORMAT_BMP, 0, 24, 0)};
    auto picture = [](int n) { return lmtest::patternPictureBytes(10 + n, 8); };
    const std::string parent = w.folder() + "trap\\";
    for (const std::wstring& name : lmtest::unspellableNames(L".bmp")) {
        SCOPED_TRACE(lmtest::traceOf(name));
        std::string folder = lmtest::makeNameTrap(parent, name, L".bmp", picture);
        ASSERT_FALSE(folder.empty());
        const lmtest::FileTree before = lmtest::fileTreeOf(parent);
        Calls calls;
        BatchRun run = batchRun(folder, "*.bmp", nullptr, ops, calls);
        run.withSubfolders = 0;
        EXPECT_EQ(w.viewer().runBatch(run), 0);
        EXPECT_EQ(calls.visited, (std::vector<std::string>{"0.bmp", "caf1.bmp", "cafe.bmp"}));
        EXPECT_TRUE(calls.asked.empty());
        lmtest::FileTree after = lmtest::fileTreeOf(parent);
        for (const wchar_t* mine : {L"names\\0.bmp", L"names\\caf1.bmp", L"names\\cafe.bmp"}) {
            EXPECT_NE(after[mine], before.at(mine)) << lmtest::traceOf(mine) << " was not saved";
            after[mine] = before.at(mine);
        }
        EXPECT_EQ(after, before) << "another file was written:\n" << lmtest::treeNames(after);
        EXPECT_EQ(lmtest::skippedLines(w.viewer().batchSkippedNames()), std::vector<std::string>{folder + ": 1"});
    }
}

// ---- what a run may write over ----

// A picture as this program reads it: its size and colours.
struct Picture {
    int width = 0, height = 0;
    lmtest::Pixels rgb;
    bool operator==(const Picture& o) const { return width == o.width && height == o.height && rgb == o.rgb; }
};

Picture pictureIn(const std::string& path) {
    Picture p;
    p.rgb = readPixels(path, &p.width, &p.height);
    return p;
}

Picture fixturePicture(const char* fixture) { return pictureIn(lmtest::fixturePath(fixture)); }

Picture partOf(const Picture& p, int x, int y, int width, int height) {
    Picture part;
    part.width = width;
    part.height = height;
    for (int row = y; row < y + height; ++row)
        for (int column = x; column < x + width; ++column) part.rgb.push_back(p.rgb[row * p.width + column]);
    return part;
}

Picture mirrored(const Picture& p) {
    Picture m = p;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) m.rgb[y * p.width + x] = p.rgb[y * p.width + p.width - 1 - x];
    return m;
}

const char* const C_PNG = "viewer/batch/pics/c.png";  // blue, yellow / red, lime in 20x16 blocks
const char* const A_PNG = "viewer/batch/pics/a.PNG";  // red, lime / blue, yellow
const char* const D_BMP = "viewer/batch/pics/d.bmp";  // a.PNG as a BMP
const char* const PHOTO = "viewer/geometry/s444_48x32.jpg";
const char* const PHOTO_TURNED = "viewer/geometry/s444_48x32.t7.jpg";  // jpegtran -rotate 270 -perfect

// Where the run puts its results. The source folder as the save folder: by
// the text typed for it, in capitals, by its short name, through the other
// drive. A save folder that cannot be made: a file holds its name.
enum Target {
    IN_PLACE, SAVE_FOLDER, INSIDE_SOURCE, SOURCE_AS_TYPED, SOURCE_IN_CAPITALS, SOURCE_BY_SHORT_NAME,
    SOURCE_BY_OTHER_DRIVE, SAVE_FOLDER_A_FILE
};

// A file the run made or replaced: what it holds, as a picture or byte for
// byte as a fixture.
struct Result {
    std::string file;  // below the run's root folder
    std::function<Picture()> picture;
    const char* bytes;
};

Result holding(const std::string& file, std::function<Picture()> picture) { return {file, std::move(picture), nullptr}; }
Result bytesOf(const std::string& file, const char* fixture) { return {file, nullptr, fixture}; }

// The four 20x16 tiles of a 40x32 fixture, named base_00 to base_03.
std::vector<Result> tilesOf(const std::string& base, const char* fixture, std::vector<int> numbers = {0, 1, 2, 3}) {
    std::vector<Result> tiles;
    for (int n : numbers) {
        char name[16];
        std::snprintf(name, sizeof name, "_%02d.bmp", n);
        tiles.push_back(holding(base + name, [=] { return partOf(fixturePicture(fixture), n % 2 * 20, n / 2 * 16, 20, 16); }));
    }
    return tiles;
}

std::vector<Result> joined(std::vector<Result> a, const std::vector<Result>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

BatchOperation splitOperation() {
    BatchOperation op = makeBatchOperation(BATCH_SPLIT);
    *batchRecord<SplitParams>(op) = SplitParams{20, 16, 24, 0, 0};
    return op;
}

BatchOperation losslessOperation(int index) {
    BatchOperation op = makeBatchOperation(BATCH_LOSSLESS);
    batchRecord<TransformParams>(op)->index = index;
    return op;
}

// Every file below folder, by its path below it, with its bytes.
std::map<std::string, std::vector<unsigned char>> filesBelow(const std::string& folder) {
    KeyedList files;
    listFolder(folder.c_str(), nullptr, nullptr, &files, LIST_FILES | LIST_RECURSE);
    std::map<std::string, std::vector<unsigned char>> found;
    for (KeyedListNode* node = files.head(); node; node = node->next) {
        const FileEntry* entry = static_cast<const FileEntry*>(node->data);
        if (entry && !entry->isFolder) found[entry->path + folder.size()] = lmtest::fileBytes(entry->path);
    }
    return found;
}

// The questions of a run: the picture below the source folder without its
// extension, the failed type, the file the refusal names and why; and the
// pictures asked about.
struct Questions {
    std::string source;
    std::vector<std::string> asked;
    std::set<std::string> failed;
    std::function<void()> beforeEachPicture;
    static void progress(void* context, int, int, const char*) {
        Questions* q = static_cast<Questions*>(context);
        if (q->beforeEachPicture) q->beforeEachPicture();
    }
    static int ask(void* context, const char* path, int type, const char* refusal) {
        Questions* q = static_cast<Questions*>(context);
        q->failed.insert(path);
        std::string picture = std::string(path).substr(q->source.size());
        picture = picture.substr(0, picture.rfind('.'));
        std::string text = refusal, named = text.substr(0, text.find('\n'));
        char name[MAX_PATH] = {};
        fileNameOf(name, named.c_str(), 0);
        const char* why = text == sameFileRefusal(named.c_str())            ? "same"
                          : text == existingFileRefusal(named.c_str())      ? "existing"
                          : text == editedBeforeTurnText(named.c_str())     ? "edited"
                          : text == tileNotWrittenText(named.c_str(), 0)    ? "tile"
                          : text.empty()                                     ? ""
                                                                             : "other";
        q->asked.push_back(picture + ":" + std::to_string(type) + ":" + name + ":" + why);
        return BATCH_GO_ON;
    }
};

// Another program saves a file again as editors do: a copy written beside
// it takes its place, a new file with the same bytes.
void saveAgain(const std::string& path) {
    if (fileMissing(path.c_str())) return;
    const std::string beside = path + ".saving";
    ASSERT_NE(CopyFileA(path.c_str(), beside.c_str(), FALSE), 0) << path;
    ASSERT_NE(MoveFileExA(beside.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING), 0) << path;
}

// Runs over small folders with saves under another format, splits and
// lossless steps, in place and with a save folder (also one inside the
// source with subfolders included, the source folder by every name, and one
// that cannot be made), some while another program saves a file again
// before each picture. Afterwards every file that was there before is
// either the run's own result for its picture or byte for byte as it was,
// every file the run made is one it was asked for, every step that would
// have written over what the run keeps was asked about, with the file
// named, and no picture asked a question of its own (a failed one is closed
// unsaved); the run counts the pictures asked about as failed.
TEST(BatchRun, WritesOnlyWhereItWasAsked) {
    const std::string sourceName = "source pictures\\", saveName = "save folder\\";
    const BatchOperation SAVE_BMP = saveOperation(FORMAT_BMP, 0, 24, 0), SAVE_PNG = saveOperation(FORMAT_PNG, 0, 24, 0);
    auto picture = [](const char* fixture) { return [=] { return fixturePicture(fixture); }; };
    struct Row {
        const char* what;
        std::vector<std::pair<std::string, const char*>> files;  // below the source; a null fixture makes a folder
        const char* patterns;
        int subfolders;
        Target target;
        std::vector<BatchOperation> ops;
        std::vector<std::string> asked;
        std::vector<Result> results;
        const char* savedAgain = nullptr;  // below the root: saved again by another program before each picture
    } rows[] = {
        {"in place, a save under another format leaves another file alone",
         {{"x.png", C_PNG}, {"x.bmp", D_BMP}}, "*.png", 0, IN_PLACE, {SAVE_BMP},
         {"x:0:x.bmp:existing"}, {}},
        {"in place, a save under another format leaves another picture of the run alone",
         {{"x.png", C_PNG}, {"x.bmp", D_BMP}}, "*.png;*.bmp", 0, IN_PLACE, {SAVE_BMP},
         {"x:0:x.bmp:same"}, {holding(sourceName + "x.bmp", picture(D_BMP))}},
        {"in place, a save under another format to a new name",
         {{"x.png", C_PNG}}, "*.png", 0, IN_PLACE, {SAVE_BMP},
         {}, {holding(sourceName + "x.bmp", picture(C_PNG))}},
        {"a save folder, two pictures with one output",
         {{"p.png", A_PNG}, {"p.bmp", D_BMP}}, "*.png;*.bmp", 0, SAVE_FOLDER, {SAVE_PNG},
         {"p:0:p.png:same"}, {holding(saveName + "p.png", picture(A_PNG))}},
        {"a save folder inside the source, subfolders included",
         {{"a.png", C_PNG}, {"sub\\a.bmp", D_BMP}}, "*.png;*.bmp", 1, INSIDE_SOURCE, {SAVE_BMP},
         {"a:0:a.bmp:same"}, {holding(sourceName + "sub\\sub\\a.bmp", picture(D_BMP))}},
        {"the source folder by its short name as the save folder",
         {{"x.png", C_PNG}, {"y.bmp", D_BMP}}, "*.png;*.bmp", 0, SOURCE_BY_SHORT_NAME, {SAVE_PNG},
         {"x:0:x.png:same"}, {holding(sourceName + "y.png", picture(D_BMP))}},
        {"the source folder through the other drive as the save folder",
         {{"x.png", C_PNG}, {"y.bmp", D_BMP}}, "*.png;*.bmp", 0, SOURCE_BY_OTHER_DRIVE, {SAVE_PNG},
         {"x:0:x.png:same"}, {holding(sourceName + "y.png", picture(D_BMP))}},
        {"a save folder takes the lossless result, and the next steps work on it",
         {{"r.jpg", PHOTO}}, "*.jpg", 0, SAVE_FOLDER, {losslessOperation(0), SAVE_PNG},
         {}, {bytesOf(saveName + "r.jpg", PHOTO_TURNED), holding(saveName + "r.png", picture(PHOTO_TURNED))}},
        {"the source folder through the other drive takes no lossless result",
         {{"r.jpg", PHOTO}}, "*.jpg", 0, SOURCE_BY_OTHER_DRIVE, {losslessOperation(0)},
         {"r:18:r.jpg:same"}, {}},
        {"a save folder takes the tiles",
         {{"q.png", C_PNG}, {"q_00.bmp", D_BMP}}, "*.png;*.bmp", 0, SAVE_FOLDER, {splitOperation()},
         {}, joined(tilesOf(saveName + "q", C_PNG), tilesOf(saveName + "q_00", D_BMP))},
        {"in place, a tile onto a picture of the run writes no tile",
         {{"q.png", C_PNG}, {"q_00.bmp", D_BMP}}, "*.png;*.bmp", 0, IN_PLACE, {splitOperation()},
         {"q:12:q_00.bmp:same"}, tilesOf(sourceName + "q_00", D_BMP)},
        {"in place, tiles replace an older file that is not of the run",
         {{"q.png", C_PNG}, {"q_01.bmp", D_BMP}}, "*.png", 0, IN_PLACE, {splitOperation()},
         {}, tilesOf(sourceName + "q", C_PNG)},
        {"in place, a tile blocked by a folder",
         {{"q.png", C_PNG}, {"q_00.bmp", nullptr}}, "*.png", 0, IN_PLACE, {splitOperation()},
         {"q:12:q_00.bmp:tile"}, tilesOf(sourceName + "q", C_PNG, {1, 2, 3})},
        {"in place, a lossless step after an edit",
         {{"r.jpg", PHOTO}}, "*.jpg", 0, IN_PLACE,
         {makeBatchOperation(BATCH_FLIP_LEFT_RIGHT), losslessOperation(0), SAVE_PNG},
         {"r:18:r.jpg:edited"}, {holding(sourceName + "r.png", [] { return mirrored(fixturePicture(PHOTO)); })}},
        {"in place, a lossless step turns the picture itself",
         {{"r.jpg", PHOTO}}, "*.jpg", 0, IN_PLACE, {losslessOperation(0)},
         {}, {bytesOf(sourceName + "r.jpg", PHOTO_TURNED)}},
        {"the source folder as typed as the save folder leaves another file alone",
         {{"x.png", C_PNG}, {"a.png", A_PNG}, {"x.bmp", D_BMP}}, "*.png", 0, SOURCE_AS_TYPED, {SAVE_BMP},
         {"x:0:x.bmp:existing"}, {holding(sourceName + "a.bmp", picture(A_PNG))}},
        {"the source folder in capitals as the save folder leaves another file alone",
         {{"x.png", C_PNG}, {"a.png", A_PNG}, {"x.bmp", D_BMP}}, "*.png", 0, SOURCE_IN_CAPITALS, {SAVE_BMP},
         {"x:0:x.bmp:existing"}, {holding(sourceName + "a.bmp", picture(A_PNG))}},
        {"the source folder by its short name as the save folder leaves another file alone",
         {{"x.png", C_PNG}, {"x.bmp", D_BMP}}, "*.png", 0, SOURCE_BY_SHORT_NAME, {SAVE_BMP},
         {"x:0:x.bmp:existing"}, {}},
        {"the source folder through the other drive leaves another file in a subfolder alone",
         {{"x.png", C_PNG}, {"sub\\y.png", A_PNG}, {"sub\\y.bmp", D_BMP}}, "*.png", 1, SOURCE_BY_OTHER_DRIVE,
         {SAVE_BMP}, {"sub\\y:0:y.bmp:existing"}, {holding(sourceName + "x.bmp", picture(C_PNG))}},
        {"a save folder inside the source that holds pictures of the run leaves another file there alone",
         {{"a.png", C_PNG}, {"sub\\b.png", A_PNG}, {"sub\\a.bmp", D_BMP}}, "*.png", 1, INSIDE_SOURCE, {SAVE_BMP},
         {"a:0:a.bmp:existing"}, {holding(sourceName + "sub\\sub\\b.bmp", picture(A_PNG))}},
        {"in place, a tile onto a picture that another program saved again",
         {{"q.png", C_PNG}, {"q_00.bmp", D_BMP}}, "*.png;*.bmp", 0, IN_PLACE, {splitOperation()},
         {"q:12:q_00.bmp:same"}, tilesOf(sourceName + "q_00", D_BMP), "source pictures\\q_00.bmp"},
        {"the source folder in capitals as the save folder, a picture saved again by another program",
         {{"x.png", C_PNG}, {"x.bmp", D_BMP}}, "*.png;*.bmp", 0, SOURCE_IN_CAPITALS, {SAVE_PNG},
         {"x:0:x.png:same", "x:0:x.png:same"}, {}, "source pictures\\x.png"},
        {"a save folder, a result saved again by another program before the next picture",
         {{"p.png", A_PNG}, {"p.bmp", D_BMP}}, "*.png;*.bmp", 0, SAVE_FOLDER, {SAVE_PNG},
         {"p:0:p.png:same"}, {holding(saveName + "p.png", picture(A_PNG))}, "save folder\\p.png"},
        {"a save folder that cannot be made fails each picture, which asks no question of its own",
         {{"a.png", A_PNG}, {"b.png", C_PNG}}, "*.png", 0, SAVE_FOLDER_A_FILE,
         {makeBatchOperation(BATCH_ROTATE_180), SAVE_PNG}, {"a:0::", "b:0::"}, {}},
    };
    ViewerWindow w("batch_writes");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::string root = lmtest::twoDriveFolder("batch writes");
        ASSERT_FALSE(root.empty());
        std::string source = root + sourceName;
        for (const auto& file : row.files) {
            std::string path = source + file.first;
            makeFolderPath(file.second ? path.substr(0, path.rfind('\\') + 1).c_str() : (path + "\\").c_str());
            if (file.second) {
                ASSERT_NE(CopyFileA(lmtest::fixturePath(file.second).c_str(), path.c_str(), FALSE), 0) << path;
            }
        }
        std::string target;
        switch (row.target) {
        case IN_PLACE: break;
        case SAVE_FOLDER: target = root + saveName; break;
        case INSIDE_SOURCE: target = source + "sub\\"; break;
        case SOURCE_AS_TYPED: target = source; break;
        case SOURCE_IN_CAPITALS:
            target = source;
            for (char& c : target) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            break;
        case SOURCE_BY_SHORT_NAME: target = lmtest::shortNamePath(source); break;
        case SOURCE_BY_OTHER_DRIVE: target = lmtest::otherDrivePath(source); break;
        case SAVE_FOLDER_A_FILE:
            target = root + saveName;
            ASSERT_NE(CopyFileA(lmtest::fixturePath(D_BMP).c_str(), target.substr(0, target.size() - 1).c_str(), FALSE), 0);
            break;
        }
        ASSERT_TRUE(row.target == IN_PLACE || !target.empty()) << "the system gives no such name";
        const auto before = filesBelow(root);

        Questions questions;
        questions.source = source;
        if (row.savedAgain) questions.beforeEachPicture = [&] { saveAgain(root + row.savedAgain); };
        BatchRun run;
        std::memset(&run, 0, sizeof run);
        run.folder = source.c_str();
        run.patterns = row.patterns;
        run.withSubfolders = row.subfolders;
        run.targetFolder = target.c_str();
        run.operations = &row.ops;
        run.askAbort = Questions::ask;
        run.progress = Questions::progress;
        run.context = &questions;
        lmtest::DialogScript boxes(IDNO);  // a save question would be answered here, and counted
        EXPECT_EQ(w.viewer().runBatch(run), 0);
        EXPECT_EQ(boxes.answered(), 0u) << boxes.title();
        EXPECT_EQ(w.viewer().batchFailedPictures(), static_cast<int>(questions.failed.size()));

        std::vector<std::string> asked = questions.asked, expected = row.asked;
        std::sort(asked.begin(), asked.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(asked, expected);
        const auto after = filesBelow(root);
        std::map<std::string, const Result*> results;
        for (const Result& r : row.results) results[r.file] = &r;
        for (const auto& file : before)
            if (!results.count(file.first)) {
                auto now = after.find(file.first);
                EXPECT_TRUE(now != after.end() && now->second == file.second) << file.first << " was written over";
            }
        for (const auto& file : after)
            EXPECT_TRUE(before.count(file.first) || results.count(file.first)) << file.first << " was written unasked";
        for (const Result& r : row.results) {
            auto now = after.find(r.file);
            if (now == after.end()) {
                ADD_FAILURE() << r.file << " is missing";
                continue;
            }
            if (r.bytes) EXPECT_TRUE(now->second == lmtest::readFixture(r.bytes)) << r.file;
            else EXPECT_TRUE(pictureIn(root + r.file) == r.picture()) << r.file;
        }
    }
    deleteFolder(lmtest::twoDriveFolder("batch writes").c_str(), 1);
}

// ---- what else may happen while a batch runs ----

using lmtest::announceVolume;
using lmtest::CAMERA_PORT;
using lmtest::StandInCamera;

// The main window as the shell drops one file on it.
void dropOnMainWindow(const std::string& path) {
    SIZE_T size = sizeof(DROPFILES) + path.size() + 2;
    HGLOBAL drop = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    DROPFILES* files = static_cast<DROPFILES*>(GlobalLock(drop));
    files->pFiles = sizeof(DROPFILES);
    std::memcpy(reinterpret_cast<char*>(files) + sizeof(DROPFILES), path.c_str(), path.size());
    GlobalUnlock(drop);
    SendMessageA(mainWindow, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
}

// A batch whose question comes while the picture is open and edited: the
// moment at which something else may try to open or close a picture.
struct Intrusion {
    Intrusion(Viewer* v, std::function<void()> a) : viewer(v), act(std::move(a)) {}
    Viewer* viewer;
    std::function<void()> act;
    std::vector<std::string> opened;  // what was open just after each intrusion
    int modal = 1;                    // the modal state held at every intrusion
    static int ask(void* context, const char*, int, const char*) {
        Intrusion* self = static_cast<Intrusion*>(context);
        self->act();
        // The question's own message loop.
        lmtest::pumpMessages();
        self->modal &= self->viewer->isModalOpen();
        self->opened.push_back(self->viewer->viewState().flags & VS_OPEN ? self->viewer->viewState().path : "");
        return BATCH_GO_ON;
    }
};

// The four pictures turned, a failed step that asks, saved as PNG into the
// target, then flipped again: each is closed edited, and unsaved without a
// question of its own, as a step of it failed (a save question would fail
// the test, unanswered). A folder chooser (a camera's transfer) is
// cancelled, noting whether the batch still ran.
struct BatchUnderWay {
    explicit BatchUnderWay(const char* name) : w(name) {}
    int run(const std::string& source, const std::string& target, Intrusion* intrusion) {
        std::vector<BatchOperation> ops = {makeBatchOperation(BATCH_ROTATE_180), makeBatchOperation(54),
                                           saveOperation(FORMAT_PNG, 0, 24, 0),
                                           makeBatchOperation(BATCH_FLIP_LEFT_RIGHT)};
        Calls calls;
        calls.answer = BATCH_GO_ON;
        BatchRun run = batchRun(source, "*.png", target.c_str(), ops, calls);
        if (intrusion) {
            run.askAbort = Intrusion::ask;
            run.context = intrusion;
            run.progress = nullptr;
        }
        running = 1;
        int result = w.viewer().runBatch(run);
        running = 0;
        return result;
    }
    // A camera transfer's folder chooser, cancelled.
    lmtest::ChooserAnswer transferChooser() {
        return lmtest::cancelled([this] {
            ++choosers;
            choosersDuringBatch += running;
        });
    }
    ViewerWindow w;
    int running = 0;
    int choosers = 0;
    int choosersDuringBatch = 0;
};

std::vector<std::string> targetFiles() { return {"a.png", "c.png", "sub\\e.png"}; }

// Nothing opens or closes a picture while a batch runs: a camera that
// arrives, a tool window's open or close, a dropped file and a close of the
// window from another copy all come while each picture is open and edited.
// Every source and target is then byte for byte what a batch left alone
// writes; the camera's automatic transfer starts once the batch has ended
// and the close is carried out then.
TEST(BatchRun, NothingElseOpensOrClosesAPictureWhileItRuns) {
    std::string calmSource = copyPictures("batch_calm_source");
    std::string calmTarget = lmtest::scratchPath("batch_calm_target");
    for (const std::string& file : targetFiles()) DeleteFileA((calmTarget + "\\" + file).c_str());
    {
        BatchUnderWay calm("batch_calm");
        ASSERT_EQ(calm.run(calmSource, calmTarget, nullptr), 0);
    }
    std::vector<std::vector<unsigned char>> written;
    for (const std::string& file : targetFiles()) {
        written.push_back(lmtest::fileBytes(calmTarget + "\\" + file));
        ASSERT_FALSE(written.back().empty()) << file;
    }

    std::string camera = lmtest::scratchPath("batch_camera") + "\\";
    CreateDirectoryA(camera.c_str(), nullptr);
    CopyFileA(lmtest::fixturePath("red16x8.jpg").c_str(), (camera + "IMG_0001.JPG").c_str(), FALSE);
    StandInCamera stand(camera);
    std::string strayFolder = lmtest::scratchPath("batch_stray") + "\\";
    CreateDirectoryA(strayFolder.c_str(), nullptr);
    std::string stray = lmtest::writePatternPicture(strayFolder + "stray.bmp", 12, 8);
    std::vector<unsigned char> strayBytes = lmtest::fileBytes(stray);

    struct Case {
        const char* what;
        std::function<void(BatchUnderWay&)> intrude;
    } cases[] = {
        {"a camera arrives", [&](BatchUnderWay&) { announceVolume(camera); }},
        {"a tool window opens a picture",
         [&](BatchUnderWay&) { EXPECT_EQ(viewerServices().openPicture(stray.c_str()), 1) << "refused"; }},
        {"a tool window closes the picture", [&](BatchUnderWay&) { viewerServices().closePicture(); }},
        {"a file is dropped", [&](BatchUnderWay&) { dropOnMainWindow(stray); }},
        {"another copy closes every window", [&](BatchUnderWay&) { SendMessageA(mainWindow, WM_CLOSE, 0, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string source = copyPictures("batch_busy_source");
        std::string target = lmtest::scratchPath("batch_busy_target");
        for (const std::string& file : targetFiles()) DeleteFileA((target + "\\" + file).c_str());
        StandInCamera::ejected().clear();
        BatchUnderWay busy("batch_busy");
        lstrcpyA(busy.w.viewer().settings().cameraLocation, CAMERA_PORT);
        busy.w.viewer().onCommand(IDM_CAMERA_AUTO_SYNC_ON);
        ASSERT_TRUE(syncsCameraOnArrival());
        busy.w.viewer().onToolsCommand(0);  // the tool windows' services, no window
        lmtest::ChooserScript chooser(busy.transferChooser());
        Intrusion intrusion(&busy.w.viewer(), [&] { c.intrude(busy); });
        EXPECT_EQ(busy.run(source, target, &intrusion), 0);

        EXPECT_EQ(intrusion.modal, 1) << "the modal state was lost on the way";
        std::vector<std::string> batchPictures = {source + "\\a.PNG", "", source + "\\c.png", source + "\\sub\\e.png"};
        EXPECT_EQ(intrusion.opened, batchPictures) << "the picture open at each question";
        EXPECT_EQ(busy.choosersDuringBatch, 0) << "a transfer began during the batch";
        EXPECT_TRUE(StandInCamera::ejected().empty()) << "the camera was ejected during the batch";
        for (const char* file : {"a.PNG", "b.png", "c.png", "sub\\e.png"})
            EXPECT_EQ(lmtest::fileBytes(source + "\\" + file),
                      lmtest::readFixture((std::string("viewer/batch/pics/") + file).c_str()))
                << file << ": a source was written";
        for (size_t i = 0; i < targetFiles().size(); ++i)
            EXPECT_EQ(lmtest::fileBytes(target + "\\" + targetFiles()[i]), written[i]) << targetFiles()[i];
        EXPECT_EQ(lmtest::fileBytes(stray), strayBytes);
        EXPECT_FALSE(busy.w.state().flags & VS_OPEN);
        EXPECT_TRUE(IsWindow(mainWindow)) << "the window closed during the batch";

        // What waited comes now: the transfer (whose folder chooser is
        // cancelled, then the camera ejected), or the close of the window.
        const bool arrival = busy.w.viewer().cameraTransfer().isSyncWaiting() != 0;
        EXPECT_EQ(arrival, std::string(c.what) == "a camera arrives");
        if (arrival) {
            EXPECT_TRUE(lmtest::waitUntil([] { return !StandInCamera::ejected().empty(); }));
        }
        lmtest::pumpMessages();
        if (arrival) {
            EXPECT_EQ(busy.choosers, 1) << "the transfer never began";
            EXPECT_EQ(StandInCamera::ejected(), std::vector<std::string>{CAMERA_PORT});
        }
        EXPECT_EQ(IsWindow(mainWindow) == FALSE, std::string(c.what) == "another copy closes every window");
        EXPECT_EQ(lmtest::fileNamesIn(camera), std::vector<std::string>{"IMG_0001.JPG"}) << "the photo stays";
    }
}

// ---- dialog 126 ----

using lmtest::DialogScript;
using lmtest::DialogStep;

// Entries of a list box selected as a user would, the others cleared.
void selectOnly(HWND dialog, int id, std::vector<int> entries) {
    SendDlgItemMessageA(dialog, id, LB_SETSEL, FALSE, -1);
    for (int entry : entries) SendDlgItemMessageA(dialog, id, LB_SETSEL, TRUE, entry);
}

std::vector<int> selection(HWND dialog, int id) {
    std::vector<int> selected;
    int count = static_cast<int>(SendDlgItemMessageA(dialog, id, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
        if (SendDlgItemMessageA(dialog, id, LB_GETSEL, i, 0) > 0) selected.push_back(i);
    return selected;
}

// The buttons that need a list to run: save, remove, the moves and OK.
bool runButtonsEnabled(HWND dialog) {
    for (int id : {IDC_BATCH_SAVE, IDC_BATCH_REMOVE, IDC_BATCH_UP, IDC_BATCH_DOWN, IDC_SKIN_OK})
        if (!lmtest::enabled(dialog, id)) return false;
    return true;
}
bool runButtonsDisabled(HWND dialog) {
    for (int id : {IDC_BATCH_SAVE, IDC_BATCH_REMOVE, IDC_BATCH_UP, IDC_BATCH_DOWN, IDC_SKIN_OK})
        if (lmtest::enabled(dialog, id)) return false;
    return true;
}

const char* const RESIZE_NAME = "画像解像度";
const char* const TURN_LEFT_NAME = "キャンバスの回転 - 左に 90 度";
const char* const COLOUR_KEY_NAME = "合成 - カラー キー";

// Adding runs each selected operation's own dialog (resize filled, the
// angle cancelled, the colour key's effect form) and skips it for a turn;
// the moves pass unselected neighbours, a removal selects the last entry,
// and save, remove, move and OK follow whether the list is empty.
TEST(BatchDialog, BuildsTheListThroughTheCommandsOwnDialogs) {
    ViewerWindow w("batch_dialog_list");
    std::string batchFile = w.folder() + "list.batch";
    DeleteFileA(batchFile.c_str());
    int available = 0, skinWidth = 0;
    std::string name8, folder, patterns, effectTitle;
    bool disabledAtStart = false, enabledWithTwo = false, disabledWhenEmpty = false;
    std::vector<std::string> afterAdding, afterColourKey, afterUp, afterTopUp, afterDown, afterRemove;
    std::vector<int> selectedAfterRemove, selectedAfterDown;
    lmtest::ChooserScript chooser(lmtest::chosen(batchFile));
    DialogScript script({
        {IDC_BATCH_ADD, "", [&](HWND dialog) {
             available = static_cast<int>(lmtest::listBoxItems(dialog, IDC_BATCH_AVAILABLE).size());
             name8 = lmtest::listBoxItems(dialog, IDC_BATCH_AVAILABLE)[8];
             folder = lmtest::itemText(dialog, IDC_BATCH_FOLDER);
             patterns = lmtest::itemText(dialog, IDC_BATCH_PATTERNS);
             disabledAtStart = runButtonsDisabled(dialog) && lmtest::listBoxItems(dialog, IDC_BATCH_RUN_LIST).empty();
             if (Surface* skin = w.engine().findSurface(SURFACE_SKIN + 4)) skinWidth = skin->width;
             selectOnly(dialog, IDC_BATCH_AVAILABLE, {1, 5, 8});
         }},
        {IDC_SKIN_OK, "", [&](HWND dialog) {
             lmtest::typeInto(dialog, IDC_RESIZE_NEW_WIDTH, "20");
             lmtest::typeInto(dialog, IDC_RESIZE_NEW_HEIGHT, "16");
             lmtest::chooseItem(dialog, IDC_RESIZE_FILTER, "Type A / Nearest Neighbor");
         }},
        {IDC_SKIN_CANCEL, "", nullptr},  // the angle
        {IDC_BATCH_ADD, "", [&](HWND dialog) {
             afterAdding = lmtest::listBoxItems(dialog, IDC_BATCH_RUN_LIST);
             enabledWithTwo = runButtonsEnabled(dialog);
             selectOnly(dialog, IDC_BATCH_AVAILABLE, {53});
         }},
        {IDC_SKIN_OK, "", [&](HWND dialog) {
             char title[128] = {};
             GetWindowTextA(dialog, title, sizeof title);
             effectTitle = title;
         }},
        {IDC_SKIN_CANCEL, "", [&](HWND dialog) {
             afterColourKey = lmtest::listBoxItems(dialog, IDC_BATCH_RUN_LIST);
             // For a person to look at: the dialog with three operations listed.
             RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
             CreateDirectoryA(lmtest::scratchPath("screenshots").c_str(), nullptr);
             lmtest::saveWindowShot(dialog, lmtest::scratchPath("screenshots\\batch_dialog.bmp"));
             selectOnly(dialog, IDC_BATCH_RUN_LIST, {2});
             lmtest::click(dialog, IDC_BATCH_UP);
             afterUp = lmtest::listBoxItems(dialog, IDC_BATCH_RUN_LIST);
             selectOnly(dialog, IDC_BATCH_RUN_LIST, {0, 1});
             lmtest::click(dialog, IDC_BATCH_UP);
             afterTopUp = lmtest::listBoxItems(dialog, IDC_BATCH_RUN_LIST);
             lmtest::click(dialog, IDC_BATCH_DOWN);
             afterDown = lmtest::listBoxItems(dialog, IDC_BATCH_RUN_LIST);
             selectedAfterDown = selection(dialog, IDC_BATCH_RUN_LIST);
             selectOnly(dialog, IDC_BATCH_RUN_LIST, {0});
             lmtest::click(dialog, IDC_BATCH_REMOVE);
             afterRemove = lmtest::listBoxItems(dialog, IDC_BATCH_RUN_LIST);
             selectedAfterRemove = selection(dialog, IDC_BATCH_RUN_LIST);
             lmtest::press(dialog, IDC_BATCH_SAVE);
             selectOnly(dialog, IDC_BATCH_RUN_LIST, {0, 1});
             lmtest::click(dialog, IDC_BATCH_REMOVE);
             disabledWhenEmpty = runButtonsDisabled(dialog);
         }},
    });
    EXPECT_EQ(w.viewer().batchProcess(), 2) << "cancelled: no message";
    ASSERT_TRUE(script.finish()) << script.answered() << " dialogs answered";
    ASSERT_TRUE(chooser.finish()) << "no file chooser was asked";
    EXPECT_EQ(chooser.first().title, "バッチ設定を保存する");
    EXPECT_EQ(chooser.first().save, 1);
    EXPECT_EQ(chooser.first().initialFolder, w.folder() + "savedata\\batch\\");
    EXPECT_EQ(chooser.first().defaultExtension, "batch");
    EXPECT_EQ(available, 54);
    EXPECT_EQ(name8, "キャンバスの回転 - 角度を指定");
    EXPECT_EQ(folder, "");
    EXPECT_EQ(patterns, "*.bmp");
    EXPECT_EQ(skinWidth, 721);
    EXPECT_TRUE(disabledAtStart);
    EXPECT_EQ(afterAdding, std::vector<std::string>({RESIZE_NAME, TURN_LEFT_NAME})) << "the cancelled angle is left out";
    EXPECT_TRUE(enabledWithTwo);
    EXPECT_EQ(effectTitle, COLOUR_KEY_NAME);
    EXPECT_EQ(afterColourKey, std::vector<std::string>({RESIZE_NAME, TURN_LEFT_NAME, COLOUR_KEY_NAME}));
    EXPECT_EQ(afterUp, std::vector<std::string>({RESIZE_NAME, COLOUR_KEY_NAME, TURN_LEFT_NAME}));
    EXPECT_EQ(afterTopUp, afterUp) << "a block at the top stays";
    EXPECT_EQ(afterDown, std::vector<std::string>({TURN_LEFT_NAME, RESIZE_NAME, COLOUR_KEY_NAME}));
    EXPECT_EQ(selectedAfterDown, std::vector<int>({1, 2})) << "the selection moves with the entries";
    EXPECT_EQ(afterRemove, std::vector<std::string>({RESIZE_NAME, COLOUR_KEY_NAME}));
    EXPECT_EQ(selectedAfterRemove, std::vector<int>({1}));
    EXPECT_TRUE(disabledWhenEmpty);
    EXPECT_FALSE(w.engine().findSurface(SURFACE_SKIN + 4)) << "the skin outlived the dialog";

    // What was saved: the resize record as its dialog filled it, then the
    // colour key with effect index 34.
    std::vector<BatchOperation> saved;
    ASSERT_EQ(loadBatchFile(batchFile.c_str(), saved), 0);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].type, BATCH_RESIZE);
    const ResizeParams& resize = *batchRecord<ResizeParams>(saved[0]);
    EXPECT_EQ(resize.width, 20);
    EXPECT_EQ(resize.height, 16);
    EXPECT_EQ(resize.filter, 0);
    EXPECT_EQ(saved[1].type, 53);
    EXPECT_EQ(batchRecord<EffectParams>(saved[1])->effectIndex, 34);
}

// Files dropped on the dialog as the shell drops them.
void dropOn(HWND dialog, const std::vector<std::string>& paths) {
    std::string names;
    for (const std::string& path : paths) names += path + '\0';
    names += '\0';
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + names.size());
    DROPFILES* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(), names.size());
    GlobalUnlock(memory);
    SendMessageA(dialog, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

// A saved list comes back whole, an unknown type under its number; a
// damaged file is refused with a message and the list stays as it was.
// Dropped: a folder becomes the source folder, a file is loaded, two items
// are ignored.
TEST(BatchDialog, LoadsBatchFilesAndRefusesDamagedOnes) {
    ViewerWindow w("batch_dialog_files");
    std::string good = w.folder() + "good.batch";
    std::string damaged = w.folder() + "damaged.batch";
    std::vector<BatchOperation> ops = {makeBatchOperation(BATCH_ANGLE), makeBatchOperation(BATCH_ROTATE_180),
                                       makeBatchOperation(54)};
    batchRecord<AngleParams>(ops[0])->angle = 30;
    ASSERT_EQ(saveBatchFile(good.c_str(), ops), 0);
    std::vector<unsigned char> cut = lmtest::fileBytes(good);
    cut.resize(cut.size() - 1);
    writeBytes(damaged, cut);
    std::vector<std::string> loaded, afterDamaged, afterTwo, dropped;
    std::string refusal, droppedFolder, folderAfterTwo;
    bool enabledAfterLoad = false;
    std::string folder = w.folder().substr(0, w.folder().size() - 1);  // without its backslash
    lmtest::ChooserScript chooser({lmtest::chosen(good), lmtest::chosen(damaged)});
    DialogScript script({
        {IDC_BATCH_OPEN, "", [&](HWND dialog) {
             dropOn(dialog, {folder, good});
             afterTwo = lmtest::listBoxItems(dialog, IDC_BATCH_RUN_LIST);
             folderAfterTwo = lmtest::itemText(dialog, IDC_BATCH_FOLDER);
             dropOn(dialog, {folder});
             droppedFolder = lmtest::itemText(dialog, IDC_BATCH_FOLDER);
             dropOn(dialog, {good});
             dropped = lmtest::listBoxItems(dialog, IDC_BATCH_RUN_LIST);
             selectOnly(dialog, IDC_BATCH_RUN_LIST, {0, 1, 2});
             lmtest::click(dialog, IDC_BATCH_REMOVE);
             lmtest::press(dialog, IDC_BATCH_OPEN);
             loaded = lmtest::listBoxItems(dialog, IDC_BATCH_RUN_LIST);
             enabledAfterLoad = runButtonsEnabled(dialog);
         }},
        {IDOK, "", [&](HWND box) { refusal = lmtest::messageBoxText(box); }},
        {IDC_SKIN_CANCEL, "", [&](HWND dialog) { afterDamaged = lmtest::listBoxItems(dialog, IDC_BATCH_RUN_LIST); }},
    });
    // From the menu, which offers it with no picture open.
    EXPECT_TRUE(isCommandEnabled(IDM_FILE_BATCH));
    w.viewer().onCommand(IDM_FILE_BATCH);
    ASSERT_TRUE(script.finish()) << script.answered() << " dialogs answered";
    ASSERT_TRUE(chooser.finish()) << chooser.answered() << " choosers answered";
    EXPECT_EQ(script.titles()[0], "バッチ処理");
    EXPECT_EQ(chooser.first().title, "バッチ設定を開く");
    EXPECT_EQ(chooser.first().save, 0);
    EXPECT_EQ(chooser.first().initialFolder, w.folder() + "savedata\\batch\\");
    const std::vector<std::string> names = {"キャンバスの回転 - 角度を指定", "キャンバスの回転 - 180 度", "(54)"};
    EXPECT_TRUE(afterTwo.empty());
    EXPECT_EQ(folderAfterTwo, "");
    EXPECT_EQ(droppedFolder, w.folder());
    EXPECT_EQ(dropped, names);
    EXPECT_EQ(loaded, names);
    EXPECT_TRUE(enabledAfterLoad);
    EXPECT_EQ(refusal, "バッチ設定ファイルを読み込めませんでした。");
    EXPECT_EQ(afterDamaged, names);
}

// Without a program folder the batch files' choosers start nowhere in
// particular: never at savedata\batch\ below the current folder.
TEST(BatchDialog, WithoutAProgramFolderTheFileChoosersStartNowhereInParticular) {
    ViewerWindow w("batch_dialog_no_program_folder");
    struct NoProgramFolder {
        char kept[sizeof programFolderPath];
        NoProgramFolder() {
            lstrcpynA(kept, programFolderPath, sizeof kept);
            programFolderPath[0] = 0;
        }
        ~NoProgramFolder() { lstrcpynA(programFolderPath, kept, sizeof programFolderPath); }
    } none;
    lmtest::ChooserScript chooser({lmtest::cancelled(), lmtest::cancelled()});
    DialogScript script({{IDC_SKIN_CANCEL, "", [&](HWND dialog) {
                              lmtest::press(dialog, IDC_BATCH_OPEN);
                              selectOnly(dialog, IDC_BATCH_AVAILABLE, {6});
                              lmtest::press(dialog, IDC_BATCH_ADD);
                              lmtest::press(dialog, IDC_BATCH_SAVE);
                          }}});
    EXPECT_EQ(w.viewer().batchProcess(), 2);
    ASSERT_TRUE(script.finish());
    ASSERT_TRUE(chooser.finish()) << chooser.answered() << " choosers answered";
    for (const lmtest::ChooserAsked& asked : chooser.asked()) EXPECT_EQ(asked.initialFolder, "") << asked.title;
}

// A dropped path too long for the dialog's buffer is ignored: its first 259
// bytes name another batch file, which is not loaded.
TEST(BatchDialog, ADroppedPathTooLongForItsBufferIsIgnored) {
    ViewerWindow w("batch_dialog_long_drop");
    // A short folder of the test's own: the window's grows with the checkout's depth.
    std::string batchFile = lmtest::twoDriveFolder("batch dialog long drop");
    ASSERT_FALSE(batchFile.empty());
    batchFile += "b";
    batchFile += std::string(259 - batchFile.size() - 6, 'b') + ".batch";
    ASSERT_EQ(batchFile.size(), 259u);
    ASSERT_EQ(saveBatchFile(batchFile.c_str(), {makeBatchOperation(BATCH_ROTATE_180)}), 0);
    std::vector<std::string> listed, guard;
    std::string folder;
    DialogScript script({{IDC_SKIN_CANCEL, "", [&](HWND dialog) {
                              dropOn(dialog, {batchFile + ".old"});
                              listed = lmtest::listBoxItems(dialog, IDC_BATCH_RUN_LIST);
                              folder = lmtest::itemText(dialog, IDC_BATCH_FOLDER);
                              dropOn(dialog, {batchFile});
                              guard = lmtest::listBoxItems(dialog, IDC_BATCH_RUN_LIST);
                          }}});
    w.viewer().onCommand(IDM_FILE_BATCH);
    ASSERT_TRUE(script.finish());
    EXPECT_TRUE(listed.empty()) << "the batch file named by the cut path was loaded";
    EXPECT_EQ(folder, "");
    EXPECT_EQ(guard.size(), 1u) << "the batch file itself, dropped, was not loaded";
}

// A dropped folder the code page cannot spell is refused with the message
// that names the folder it lies in: the source folder stays as it was, never
// the look-alike beside it ("cafe" for "café").
TEST(BatchDialog, ADroppedFolderTheCodePageCannotSpellIsRefusedNamingItsFolder) {
    ViewerWindow w("batch_dialog_drop_names");
    const std::string root = w.folder() + "names\\";
    lmtest::deleteWideTree(root);
    ASSERT_EQ(makeFolderPath((root + "cafe\\").c_str()), 0);
    lmtest::makeWideFolder(lmtest::wideOf(root) + L"caf\u00E9");
    std::string folder = "untouched", said;
    DialogScript script({{IDC_SKIN_CANCEL, "",
                          [&](HWND dialog) {
                              lmtest::typeInto(dialog, IDC_BATCH_FOLDER, w.folder().c_str());
                              HDROP drop = lmtest::makeWideDrop({lmtest::wideOf(root) + L"caf\u00E9"});
                              SendMessageA(dialog, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
                              folder = lmtest::itemText(dialog, IDC_BATCH_FOLDER);
                          }},
                         {IDOK, "", [&](HWND box) { said = lmtest::messageBoxText(box); }, messageCaption()}});
    w.viewer().onCommand(IDM_FILE_BATCH);
    EXPECT_EQ(script.answered(), 2u) << "nothing was said";
    EXPECT_EQ(said, unspellablePathText(root.c_str()));
    EXPECT_EQ(folder, w.folder());
    lmtest::deleteWideTree(root);
}

// "..." beside the source and the target folder opens the folder chooser at
// the folder the field holds; the chosen folder replaces it, a cancel keeps it.
TEST(BatchDialog, TheFolderButtonsChooseFromTheFieldsFolder) {
    ViewerWindow w("batch_dialog_folders");
    std::string pictures = w.folder() + "pictures", saved = w.folder() + "saved";
    CreateDirectoryA(pictures.c_str(), nullptr);
    CreateDirectoryA(saved.c_str(), nullptr);
    std::string source, targetBefore, target, kept;
    lmtest::ChooserScript chooser({lmtest::chosen(pictures), lmtest::chosen(saved), lmtest::cancelled()});
    DialogScript script({{IDC_SKIN_CANCEL, "", [&](HWND dialog) {
        lmtest::typeInto(dialog, IDC_BATCH_FOLDER, w.folder().c_str());
        lmtest::press(dialog, IDC_BATCH_BROWSE);
        source = lmtest::itemText(dialog, IDC_BATCH_FOLDER);
        targetBefore = lmtest::itemText(dialog, IDC_BATCH_TARGET);
        lmtest::press(dialog, IDC_BATCH_BROWSE_TARGET);
        target = lmtest::itemText(dialog, IDC_BATCH_TARGET);
        lmtest::press(dialog, IDC_BATCH_BROWSE_TARGET);
        kept = lmtest::itemText(dialog, IDC_BATCH_TARGET);
    }}});
    EXPECT_EQ(w.viewer().batchProcess(), 2);
    ASSERT_TRUE(script.finish());
    ASSERT_TRUE(chooser.finish()) << chooser.answered() << " choosers answered";
    const std::vector<lmtest::ChooserAsked>& asked = chooser.asked();
    for (const lmtest::ChooserAsked& question : asked) EXPECT_TRUE(question.folder);
    EXPECT_EQ(asked[0].title, viewerMessage(16));
    EXPECT_EQ(asked[0].initialFolder, w.folder());
    EXPECT_EQ(source, pictures + "\\");
    EXPECT_EQ(asked[1].title, viewerMessage(20));
    EXPECT_EQ(asked[1].initialFolder, targetBefore);
    EXPECT_EQ(target, saved + "\\");
    EXPECT_EQ(asked[2].initialFolder, target);
    EXPECT_EQ(kept, target) << "a cancel keeps the folder";
}

// OK runs [rotate 180, save as PNG] (added save first, then moved) over the
// ImageMagick folder into a target folder. The damaged picture asks: No goes
// on and the run ends with the count of the pictures that failed (one), Yes
// aborts with no message; a pattern nothing matches ends with message 18.
// The folder and patterns are remembered for the next opening and in the
// settings file.
TEST(BatchDialog, RunsOverAFolderWithBothAnswersToTheQuestion) {
    struct Case {
        const char* what;
        const char* patterns;
        int answer;  // to the question on the damaged picture; 0 when none is asked
        int result;
        std::string closing;  // "" when no message closes the run
        bool cWritten;
    } cases[] = {
        {"No goes on", "*.png", IDNO, 0, batchFailedPicturesText(1), true},
        {"Yes aborts", "*.PNG", IDYES, 2, "", false},
        {"nothing matches", "*.gif", 0, 0, "バッチ処理の対象の画像が見つかりませんでした。", false},
    };
    ViewerWindow w("batch_dialog_run");
    std::string previousFolder;
    for (const Case& c : cases) {
        std::string source = copyPictures("batch_dialog_source");
        std::string target = lmtest::scratchPath("batch_dialog_target");
        for (const char* file : {"a.png", "c.png", "sub\\e.png"}) DeleteFileA((target + "\\" + file).c_str());
        std::string shownFolder, question, closing, progress;
        std::vector<DialogStep> steps = {
            {IDC_BATCH_ADD, "", [&](HWND dialog) {
                 shownFolder = lmtest::itemText(dialog, IDC_BATCH_FOLDER);
                 lmtest::typeInto(dialog, IDC_BATCH_FOLDER, source.c_str());
                 lmtest::typeInto(dialog, IDC_BATCH_PATTERNS, c.patterns);
                 lmtest::typeInto(dialog, IDC_BATCH_TARGET, target.c_str());
                 selectOnly(dialog, IDC_BATCH_AVAILABLE, {0, 6});
             }},
            {IDC_SKIN_OK, "", [&](HWND dialog) { lmtest::chooseItem(dialog, IDC_IMAGE_FORMAT_FORMAT, "PNG (*.png)"); }},
            {IDC_SKIN_OK, "", [&](HWND dialog) {
                 selectOnly(dialog, IDC_BATCH_RUN_LIST, {1});
                 lmtest::click(dialog, IDC_BATCH_UP);
             }},
        };
        if (c.answer)
            steps.push_back({c.answer, "", [&](HWND box) {
                                 question = lmtest::messageBoxText(box);
                                 char title[128] = {};
                                 GetWindowTextA(GetWindow(box, GW_OWNER), title, sizeof title);
                                 progress = title;
                             }});
        if (!c.closing.empty()) steps.push_back({IDOK, "", [&](HWND box) { closing = lmtest::messageBoxText(box); }});
        DialogScript script(steps);
        EXPECT_EQ(w.viewer().batchProcess(), c.result) << c.what;
        ASSERT_TRUE(script.finish()) << c.what << ": " << script.answered() << " dialogs answered";
        if (c.answer) {
            EXPECT_EQ(question, "バッチ処理でエラーが発生しました。\n処理を中断しますか？") << c.what;
            EXPECT_EQ(progress, "バッチ処理 (2/3)") << c.what << ": the damaged picture is the second of three";
        }
        EXPECT_EQ(lmtest::fileBytes(source + "\\a.PNG"), lmtest::readFixture("viewer/batch/pics/a.PNG"))
            << c.what << ": the source is not written";
        EXPECT_EQ(closing, c.closing) << c.what;
        EXPECT_EQ(shownFolder, previousFolder) << c.what << ": the folder of the last run";
        previousFolder = source;
        EXPECT_FALSE(w.state().flags & VS_OPEN) << c.what;

        int width = 0, height = 0;
        lmtest::Pixels a = readPixels(target + "\\a.png", &width, &height);
        if (c.answer) {
            ASSERT_EQ(width, 40) << c.what;
            EXPECT_EQ(a[0], 0xFFFF00u) << c.what << ": turned, yellow at the top left";
        } else {
            EXPECT_TRUE(a.empty()) << c.what;
        }
        EXPECT_EQ(!fileMissing((target + "\\c.png").c_str()), c.cWritten) << c.what;
        EXPECT_TRUE(fileMissing((target + "\\sub\\e.png").c_str())) << c.what << ": subfolders unchecked";
    }
    // The texts of the last run, in the settings file as well.
    Settings stored = {};
    SettingsStore reread(w.folder().c_str(), &stored);
    EXPECT_EQ(reread.load(), 0);
    EXPECT_STREQ(stored.batchFolder, previousFolder.c_str());
    EXPECT_STREQ(stored.batchPatterns, "*.gif");
}

// The question on the damaged picture cannot be shown: no answer is no
// leave to go on, so the run stops there as after Yes, and the picture
// behind it is not written over by [rotate 180, save as PNG] in place.
TEST(BatchDialog, AQuestionThatCannotBeShownAbortsTheRun) {
    if (lmtest::onEmulatedProcessor()) GTEST_SKIP() << "dialogs are answered by a timer that is unreliable when emulated";
    ViewerWindow w("batch_dialog_unshown");
    std::string source = copyPictures("batch_dialog_unshown");
    std::unique_ptr<lmtest::NextDialogRefused> refusing;
    DialogScript script({
        {IDC_BATCH_ADD, "", [&](HWND dialog) {
             lmtest::typeInto(dialog, IDC_BATCH_FOLDER, source.c_str());
             lmtest::typeInto(dialog, IDC_BATCH_PATTERNS, "*.png");
             lmtest::typeInto(dialog, IDC_BATCH_TARGET, "");
             selectOnly(dialog, IDC_BATCH_AVAILABLE, {0, 6});
         }},
        {IDC_SKIN_OK, "", [&](HWND dialog) { lmtest::chooseItem(dialog, IDC_IMAGE_FORMAT_FORMAT, "PNG (*.png)"); }},
        {IDC_SKIN_OK, "", [&](HWND dialog) {
             selectOnly(dialog, IDC_BATCH_RUN_LIST, {1});
             lmtest::click(dialog, IDC_BATCH_UP);
             // The next box is the question on the damaged picture.
             refusing.reset(new lmtest::NextDialogRefused());
         }},
    });
    EXPECT_EQ(w.viewer().batchProcess(), 2) << "the run was not aborted";
    EXPECT_TRUE(script.finish()) << script.answered() << " dialogs answered";
    EXPECT_EQ(lmtest::NextDialogRefused::refused(), 1) << "no question was kept from coming up";
    refusing.reset();
    EXPECT_EQ(lmtest::fileBytes(source + "\\c.png"), lmtest::readFixture("viewer/batch/pics/c.png"));
    EXPECT_FALSE(w.state().flags & VS_OPEN);
}

// A step refused for the file it would write over names that file in a
// message of its own before the question, whose text stays as it is; the
// file is left as it was, and the run ends saying that one picture failed.
TEST(BatchDialog, ARefusedStepNamesItsFileBeforeTheQuestion) {
    ViewerWindow w("batch_dialog_refused");
    std::string source = lmtest::scratchPath("batch_dialog_refused");
    deleteFolder(source.c_str(), 1);
    CreateDirectoryA(source.c_str(), nullptr);
    lmtest::copyFixtureTo(C_PNG, source + "\\x.png");
    std::string other = lmtest::copyFixtureTo(D_BMP, source + "\\x.bmp");
    std::string refusal, question, closing;
    DialogScript script({
        {IDC_BATCH_ADD, "", [&](HWND dialog) {
             lmtest::typeInto(dialog, IDC_BATCH_FOLDER, source.c_str());
             lmtest::typeInto(dialog, IDC_BATCH_PATTERNS, "*.png");
             selectOnly(dialog, IDC_BATCH_AVAILABLE, {0});
         }},
        {IDC_SKIN_OK, "", [&](HWND dialog) {
             lmtest::chooseItem(dialog, IDC_IMAGE_FORMAT_FORMAT, "BMP (*.bmp, *.ico, *.cur)");
         }},
        {IDC_SKIN_OK, "", nullptr},
        {IDOK, "", [&](HWND box) { refusal = lmtest::messageBoxText(box); }},
        {IDNO, "", [&](HWND box) { question = lmtest::messageBoxText(box); }},
        {IDOK, "", [&](HWND box) { closing = lmtest::messageBoxText(box); }},
    });
    EXPECT_EQ(w.viewer().batchProcess(), 0);
    ASSERT_TRUE(script.finish()) << script.answered() << " dialogs answered";
    EXPECT_EQ(refusal, existingFileRefusal(other.c_str()));
    EXPECT_EQ(question, viewerMessage(19));
    EXPECT_EQ(closing, batchFailedPicturesText(1));
    EXPECT_EQ(lmtest::fileBytes(other), lmtest::readFixture(D_BMP));
}

// [rotate 180, save as PNG] into a save folder that cannot be made (a file
// holds its name): each picture asks the batch's question alone, with no
// save question after it and no Save As in the middle of the run; the
// pictures stay as they were, and the run ends with the count of those
// that failed.
TEST(BatchDialog, ARunWhoseSavesFailAsksOnlyItsOwnQuestionAndCountsThem) {
    ViewerWindow w("batch_dialog_failed_saves");
    std::string source = copyPictures("batch_dialog_failed_saves");
    std::string blocked = lmtest::scratchPath("batch_dialog_failed_saves_target");
    deleteFolder(blocked.c_str(), 1);
    DeleteFileA(blocked.c_str());
    ASSERT_NE(CopyFileA(lmtest::fixturePath(D_BMP).c_str(), blocked.c_str(), FALSE), 0);
    const auto before = filesBelow(source + "\\");
    std::vector<std::string> shown;
    auto record = [&](HWND box) { shown.push_back(lmtest::messageBoxText(box)); };
    DialogScript script({
        {IDC_BATCH_ADD, "", [&](HWND dialog) {
             lmtest::typeInto(dialog, IDC_BATCH_FOLDER, source.c_str());
             lmtest::typeInto(dialog, IDC_BATCH_PATTERNS, "*.png");
             lmtest::typeInto(dialog, IDC_BATCH_TARGET, (blocked + "\\").c_str());
             selectOnly(dialog, IDC_BATCH_AVAILABLE, {6, 0});
         }},
        {IDC_SKIN_OK, "", [&](HWND dialog) { lmtest::chooseItem(dialog, IDC_IMAGE_FORMAT_FORMAT, "PNG (*.png)"); }},
        {IDC_SKIN_OK, "", [&](HWND dialog) {
             selectOnly(dialog, IDC_BATCH_RUN_LIST, {1});
             lmtest::click(dialog, IDC_BATCH_UP);
         }},
        {IDNO, "", record},
        {IDNO, "", record},
        {IDNO, "", record},
        {IDOK, "", record},
    });
    EXPECT_EQ(w.viewer().batchProcess(), 0);
    ASSERT_TRUE(script.finish()) << script.answered() << " dialogs answered";
    const std::string question = viewerMessage(19);
    EXPECT_EQ(shown, std::vector<std::string>({question, question, question, batchFailedPicturesText(3)}))
        << "a, the damaged b and c failed; no save question";
    EXPECT_EQ(filesBelow(source + "\\"), before) << "a picture was written";
    EXPECT_TRUE(isNotFolder(blocked.c_str())) << "the file in the save folder's place stays";
    EXPECT_FALSE(w.state().flags & VS_OPEN);
}

// The end of a run over a folder holding a name the code page cannot spell
// names the folder and how many were left alone: after the message of a run
// done, and after the count of the pictures that failed (No to the question
// on a damaged one goes on).
TEST(BatchDialog, TheEndOfARunCountsTheNamesItCouldNotUse) {
    ViewerWindow w("batch_dialog_names");
    std::wstring name = L"..\u00A5victim.bmp";
    const struct {
        const char* what;
        int damaged;  // the trap's picture that is damaged; -1: none
        std::string end;
        std::vector<std::string> written;
    } cases[] = {
        {"done", -1, viewerMessage(17), {"0.png", "caf1.png", "cafe.png"}},
        {"a picture failed", 1, batchFailedPicturesText(1), {"0.png", "cafe.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string folder = lmtest::makeNameTrap(w.folder() + "trap", name, L".bmp", [&c](int n) {
            std::vector<unsigned char> bytes = lmtest::patternPictureBytes(10 + n, 8);
            if (n == c.damaged) bytes.resize(40);
            return bytes;
        });
        ASSERT_FALSE(folder.empty());
        std::string target = w.folder() + "target\\";
        deleteFolder(target.c_str(), 1);
        std::string closing;
        std::vector<DialogStep> steps = {
            {IDC_BATCH_ADD, "", [&](HWND dialog) {
                 lmtest::typeInto(dialog, IDC_BATCH_FOLDER, folder.c_str());
                 lmtest::typeInto(dialog, IDC_BATCH_PATTERNS, "*.bmp");
                 lmtest::typeInto(dialog, IDC_BATCH_TARGET, target.c_str());
                 selectOnly(dialog, IDC_BATCH_AVAILABLE, {6, 0});
             }},
            {IDC_SKIN_OK, "", [&](HWND dialog) { lmtest::chooseItem(dialog, IDC_IMAGE_FORMAT_FORMAT, "PNG (*.png)"); }},
            {IDC_SKIN_OK, "", [&](HWND dialog) {
                 selectOnly(dialog, IDC_BATCH_RUN_LIST, {1});
                 lmtest::click(dialog, IDC_BATCH_UP);
             }},
        };
        if (c.damaged >= 0) steps.push_back({IDNO, "", nullptr});
        steps.push_back({IDOK, "", [&](HWND box) { closing = lmtest::messageBoxText(box); }});
        DialogScript script(steps);
        EXPECT_EQ(w.viewer().batchProcess(), 0);
        ASSERT_TRUE(script.finish()) << script.answered() << " dialogs answered";
        EXPECT_EQ(closing, c.end + "\n\n" + unusableNamesText(folder.c_str(), 1));
        EXPECT_EQ(lmtest::fileNamesIn(target), c.written);
    }
}

// Typed in wide form, a folder the code page cannot spell is refused by its
// field's name, never read as its look-alike: 場所 "café\\" runs nothing over
// the pictures of "cafe\\" beside it, 保存先 "out\\café\\" writes nothing over
// "out\\cafe\\c.png". The dialog stays; a plain Japanese folder runs.
TEST(BatchDialog, AFolderTheCodePageCannotSpellRunsNothingOnItsLookAlike) {
    ViewerWindow w("batch_dialog_unspellable");
    const std::string root = w.folder() + "lookalike\\";
    lmtest::deleteWideTree(root);
    for (const char* folder : {"", "cafe", "写真", "out", "out\\cafe"})
        ASSERT_NE(CreateDirectoryA((root + folder).c_str(), nullptr), 0) << folder;
    lmtest::makeWideFolder(lmtest::wideOf(root) + L"caf\u00E9");
    ASSERT_TRUE(lmtest::writeWideFile(root, L"caf\u00E9\\c.bmp", lmtest::patternPictureBytes(10, 8)));
    ASSERT_TRUE(lmtest::writeWideFile(root, L"cafe\\c.bmp", lmtest::patternPictureBytes(11, 8)));
    ASSERT_TRUE(lmtest::writeWideFile(root, L"写真\\c.bmp", lmtest::patternPictureBytes(12, 8)));
    ASSERT_TRUE(lmtest::writeWideFile(root, L"out\\cafe\\c.png", {'k', 'e', 'p', 't'}));
    const std::wstring wideRoot = lmtest::wideOf(root);
    struct Case {
        std::wstring folder, target;
        std::wstring said;
        std::wstring written;  // from the root; "" when nothing is
    };
    const Case cases[] = {
        {L"caf\u00E9\\", L"", fieldUnspellableText("場所", 0xE9), L""},
        {L"写真\\", L"out\\caf\u00E9\\", fieldUnspellableText("保存先", 0xE9), L""},
        {L"写真\\", L"out\\結果\\", lmtest::wideOf(viewerMessage(17)), L"out\\結果\\c.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(lmtest::traceOf(c.folder + L" " + c.target));
        const lmtest::FileTree before = lmtest::fileTreeOf(root);
        std::wstring said;
        std::vector<DialogStep> steps = {
            {IDC_BATCH_ADD, "", [&](HWND dialog) {
                 lmtest::focusOn(dialog, IDC_BATCH_FOLDER);
                 SetDlgItemTextW(dialog, IDC_BATCH_FOLDER, (wideRoot + c.folder).c_str());
                 lmtest::typeInto(dialog, IDC_BATCH_PATTERNS, "*.bmp");
                 lmtest::focusOn(dialog, IDC_BATCH_TARGET);
                 SetDlgItemTextW(dialog, IDC_BATCH_TARGET, c.target.empty() ? L"" : (wideRoot + c.target).c_str());
                 selectOnly(dialog, IDC_BATCH_AVAILABLE, {0});
             }},
            {IDC_SKIN_OK, "", [&](HWND dialog) { lmtest::chooseItem(dialog, IDC_IMAGE_FORMAT_FORMAT, "PNG (*.png)"); }},
            {IDC_SKIN_OK, "", nullptr},
            {IDOK, "", [&](HWND box) { said = lmtest::messageBoxWideText(box); }},
        };
        // Refused, the dialog stays for the field to be mended.
        if (c.written.empty()) steps.push_back({IDC_SKIN_CANCEL, "", nullptr});
        DialogScript script(steps);
        w.viewer().batchProcess();
        EXPECT_TRUE(script.finish()) << script.answered() << " dialogs answered";
        EXPECT_EQ(said, c.said);
        lmtest::FileTree after = lmtest::fileTreeOf(root);
        if (!c.written.empty()) {
            EXPECT_EQ(after.erase(c.written), 1u) << "the run wrote nothing";
        }
        EXPECT_EQ(after, before) << lmtest::treeNames(after);
    }
    lmtest::deleteWideTree(root);
}

// [save in place, resize to 12x12] over a.bmp and b.bmp. a's close asks the
// save question (the resize came after its save); Yes, and a name that
// cannot be written: a stays open. b's open asks again and fails the same
// way: b did not open, so it is a failed picture of the run, asked about and
// counted, and none of its steps runs on a (its save in place would write
// a's result over b.bmp). a is still there as edited when the run ends.
TEST(BatchRun, APictureThatDidNotOpenRunsNoStepOnThePictureLeftOpen) {
    ViewerWindow w("batch_kept_open");
    std::string source = lmtest::scratchPath("batch_kept_open");
    deleteFolder(source.c_str(), 1);
    CreateDirectoryA(source.c_str(), nullptr);
    std::string a = lmtest::writePatternPicture(source + "\\a.bmp", 30, 20);
    std::string b = lmtest::writePatternPicture(source + "\\b.bmp", 16, 24);
    const std::vector<unsigned char> bBytes = lmtest::fileBytes(b);
    // The name chosen in Save As is a folder: no file can be written there.
    std::string blocked = lmtest::scratchPath("batch_kept_open_blocked.bmp");
    CreateDirectoryA(blocked.c_str(), nullptr);
    std::vector<BatchOperation> ops = {saveOperation(FORMAT_BMP, 0, 24, 0), resizeOperation(12, 12, 0)};
    Calls calls;
    BatchRun run = batchRun(source, "*.bmp", nullptr, ops, calls);
    // For each of the two questions: Yes, the format dialog at BMP, OK to "セーブに失敗しました。".
    std::vector<std::string> said;
    auto record = [&](HWND box) { said.push_back(lmtest::messageBoxText(box)); };
    lmtest::ChooserScript chooser(std::vector<lmtest::ChooserAnswer>{lmtest::chosen(blocked), lmtest::chosen(blocked)});
    DialogScript script({{IDYES, "", record}, {IDOK, "", nullptr}, {IDOK, "", record},
                         {IDYES, "", record}, {IDOK, "", nullptr}, {IDOK, "", record}});
    EXPECT_EQ(w.viewer().runBatch(run), 0);
    EXPECT_TRUE(chooser.finish());
    EXPECT_TRUE(script.finish()) << script.answered() << " dialogs answered";
    const std::string question = viewerMessage(2), failed = viewerMessage(3);
    EXPECT_EQ(said, std::vector<std::string>({question, failed, question, failed}));
    EXPECT_EQ(calls.asked, std::vector<std::string>({"b.bmp:-1"})) << "b did not open: the batch's question";
    EXPECT_EQ(w.viewer().batchFailedPictures(), 1);
    EXPECT_EQ(lmtest::fileBytes(b), bBytes) << "a's result was written over b";
    EXPECT_TRUE(w.state().flags & VS_OPEN);
    EXPECT_TRUE(w.state().flags & VS_MODIFIED) << "a's edits were dropped";
    EXPECT_EQ(std::string(w.state().path), a);
    int width = 0, height = 0;
    ASSERT_EQ(w.engine().getSize(SURFACE_IMAGE, &width, &height), 0);
    EXPECT_EQ(width, 12);
    EXPECT_EQ(height, 12);
    RemoveDirectoryA(blocked.c_str());
}

// A folder that is no full path would be taken from the process's current
// folder, which no one sees: OK refuses a relative pictures' folder (whose
// pictures the run writes over) or save folder with a message naming it,
// runs nothing and leaves the dialog open.
TEST(BatchDialog, AFolderThatIsNoFullPathIsRefused) {
    ViewerWindow w("batch_dialog_relative");
    char current[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof current, current);
    // The pictures' folder below the current one: its relative name reaches it.
    const std::string sourceName = "batch_dialog_relative_source";
    std::string source = std::string(current) + "\\" + sourceName;
    deleteFolder(source.c_str(), 1);
    CreateDirectoryA(source.c_str(), nullptr);
    std::string picture = lmtest::copyFixtureTo(A_PNG, source + "\\a.PNG");
    const std::vector<unsigned char> pictureBytes = lmtest::fileBytes(picture);
    const std::string relative = std::string(current) + "\\out";
    deleteFolder(relative.c_str(), 1);
    struct Row {
        std::string folder, target, said;
    };
    const Row rows[] = {
        {sourceName, "", batchSourceNotFullText(sourceName.c_str())},
        {".\\" + sourceName + "\\", "", batchSourceNotFullText((".\\" + sourceName + "\\").c_str())},
        {source, "out", batchTargetNotFullText("out")},
        {source, "out\\pictures", batchTargetNotFullText("out\\pictures")},
        {source, "\\out", batchTargetNotFullText("\\out")},
        {source, "C:out", batchTargetNotFullText("C:out")},
    };
    // The list is [save as PNG]; the same dialog is answered again only after another one.
    std::vector<DialogStep> steps;
    std::vector<std::string> shown;
    for (const Row& row : rows) {
        const bool first = &row == rows;
        steps.push_back({IDC_SKIN_OK, "", [=](HWND dialog) {
                             if (first) {
                                 lmtest::typeInto(dialog, IDC_BATCH_PATTERNS, "*.png");
                                 selectOnly(dialog, IDC_BATCH_AVAILABLE, {0});
                                 lmtest::press(dialog, IDC_BATCH_ADD);
                             }
                             lmtest::typeInto(dialog, IDC_BATCH_FOLDER, row.folder.c_str());
                             lmtest::typeInto(dialog, IDC_BATCH_TARGET, row.target.c_str());
                         }});
        if (first)
            steps.push_back({IDC_SKIN_OK, "", [](HWND dialog) {
                                 lmtest::chooseItem(dialog, IDC_IMAGE_FORMAT_FORMAT, "PNG (*.png)");
                             }});
        steps.push_back({IDOK, "", [&](HWND box) { shown.push_back(lmtest::messageBoxText(box)); }});
    }
    bool stillOpen = false;
    steps.push_back({IDC_SKIN_CANCEL, "", [&](HWND dialog) { stillOpen = IsWindowVisible(dialog) != FALSE; }});
    DialogScript script(steps);
    EXPECT_EQ(w.viewer().batchProcess(), 2);
    const bool wroteThere = !fileMissing(relative.c_str());
    deleteFolder(relative.c_str(), 1);
    EXPECT_FALSE(wroteThere) << "written below the current folder";
    ASSERT_TRUE(script.finish()) << script.answered() << " dialogs answered";
    ASSERT_EQ(shown.size(), sizeof rows / sizeof rows[0]);
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], rows[i].said) << rows[i].folder << " " << rows[i].target;
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(lmtest::fileNamesIn(source + "\\"), std::vector<std::string>{"a.PNG"}) << "the run ran";
    EXPECT_TRUE(lmtest::fileBytes(picture) == pictureBytes) << "the run wrote over the picture";
    deleteFolder(source.c_str(), 1);
}

// A batch file that cannot be written (a folder holds its name) is said
// not to be saved, named; the list stays.
TEST(BatchDialog, ABatchFileThatCannotBeWrittenIsSaidNotToBeSaved) {
    ViewerWindow w("batch_dialog_not_saved");
    std::string blocked = w.folder() + "blocked.batch";
    deleteFolder(blocked.c_str(), 1);
    CreateDirectoryA(blocked.c_str(), nullptr);
    std::string text;
    std::vector<std::string> list;
    lmtest::ChooserScript chooser(lmtest::chosen(blocked));
    DialogScript script({
        {IDC_SKIN_CANCEL, "", [&](HWND dialog) {
             selectOnly(dialog, IDC_BATCH_AVAILABLE, {6});
             lmtest::press(dialog, IDC_BATCH_ADD);
             lmtest::press(dialog, IDC_BATCH_SAVE);  // the message comes meanwhile
             list = lmtest::listBoxItems(dialog, IDC_BATCH_RUN_LIST);
         }},
        {IDOK, "", [&](HWND box) { text = lmtest::messageBoxText(box); }},
    });
    EXPECT_EQ(w.viewer().batchProcess(), 2);
    ASSERT_TRUE(script.finish()) << script.answered() << " dialogs answered";
    ASSERT_TRUE(chooser.finish());
    EXPECT_EQ(text, batchFileNotSavedText(blocked.c_str()));
    EXPECT_EQ(list, std::vector<std::string>({"キャンバスの回転 - 180 度"}));
    EXPECT_FALSE(isNotFolder(blocked.c_str())) << "the folder stays";
}

}  // namespace
