// Batch processing: the records and their list order and names, the .batch
// file byte for byte and damaged ones refused, records outside their
// commands' ranges refused before they run, and runs over a folder of
// ImageMagick pictures: patterns without regard to case, a damaged picture
// with both answers to the question, the target folder that leaves the
// sources alone, and a save that never reopens the picture it wrote.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "formats/picture_info.h"
#include "tests/viewer/viewer_window.h"
#include "viewer/batch_records.h"
#include "viewer/batch_run.h"
#include "viewer/effect_records.h"
#include "viewer/geometry_records.h"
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

int recordQuestion(void* context, const char* path, int type) {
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
    for (const char* file : {"a.PNG", "b.png", "c.png", "d.bmp", "sub\\e.png", "sub\\e.jpg", "c.jpg"}) {
        std::string path = folder + "\\" + file;
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
    }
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

}  // namespace
