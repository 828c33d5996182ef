// Faces found by OpenCV's frontal-face cascade in OpenCV's own sample photo
// (a footballer whose face is about 45 pixels wide), none in a flat picture
// or where the faces are under the smallest size searched, and missing or
// damaged cascades refused with 1 and an empty list.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/keyed_list.h"
#include "faces/face_detector.h"
#include "surface/operations.h"
#include "surface/surface_engine.h"
#include "tests/support/fixtures.h"

namespace {

const int PHOTO = 1, SMALL = 2;
// The parameters of the viewer's detection job.
const FaceDetectParams JOB_PARAMS = {1, 0, 1.11, 4, 0, 40, 40};

std::vector<FaceRect> facesIn(const KeyedList& list) {
    std::vector<FaceRect> out;
    for (KeyedListNode* node = list.head(); node; node = node->next)
        out.push_back(*static_cast<const FaceRect*>(node->data));
    return out;
}

bool writeBytes(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

std::string readBytes(const char* path) {
    std::string bytes;
    FILE* f = std::fopen(path, "rb");
    if (!f) return bytes;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    std::fclose(f);
    return bytes;
}

class FaceDetection : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(engine.loadSurface(PHOTO, LM_FACE_SAMPLE_PHOTO, nullptr, 0, 0, 1, nullptr), 0)
            << "OpenCV's sample photo is made by scripts/build-deps.sh: " << LM_FACE_SAMPLE_PHOTO;
        photo = engine.findSurface(PHOTO);
    }

    // The player's face: its centre inside the box around his head.
    static bool isThePlayersFace(const FaceRect& f) {
        int cx = f.x + f.width / 2, cy = f.y + f.height / 2;
        return cx >= 200 && cx <= 270 && cy >= 60 && cy <= 125;
    }

    SurfaceEngine engine{0, 0, 32};
    Surface* photo = nullptr;
};

TEST_F(FaceDetection, FindsThePlayersFaceInTheSamplePhoto) {
    KeyedList faces;
    ASSERT_EQ(detectFaces(photo, LM_FACE_CASCADE, &faces, &JOB_PARAMS), 0);
    std::vector<FaceRect> found = facesIn(faces);
    ASSERT_FALSE(found.empty());
    int players = 0, key = 0;
    for (KeyedListNode* node = faces.head(); node; node = node->next) EXPECT_EQ(node->key, key++);
    for (const FaceRect& f : found) {
        EXPECT_GE(f.width, 40);
        EXPECT_GE(f.height, 40);
        EXPECT_GE(f.x, 0);
        EXPECT_GE(f.y, 0);
        EXPECT_LE(f.x + f.width, photo->width);
        EXPECT_LE(f.y + f.height, photo->height);
        if (isThePlayersFace(f)) ++players;
    }
    EXPECT_EQ(players, 1) << found.size() << " rectangles, first at " << found[0].x << "," << found[0].y;

    // The call without parameters (equalized) finds him as well.
    KeyedList byDefault;
    ASSERT_EQ(detectFaces(photo, LM_FACE_CASCADE, &byDefault, nullptr), 0);
    int again = 0;
    for (const FaceRect& f : facesIn(byDefault)) again += isThePlayersFace(f);
    EXPECT_EQ(again, 1);
}

// A picture with an alpha channel reaches the detector with alpha 0 in its
// surface: only B, G and R count.
TEST_F(FaceDetection, TheAlphaBytesDoNotChangeWhatIsFound) {
    KeyedList opaque, cleared;
    ASSERT_EQ(detectFaces(photo, LM_FACE_CASCADE, &opaque, &JOB_PARAMS), 0);
    engine.setAlpha(PHOTO, 0);
    ASSERT_EQ(detectFaces(photo, LM_FACE_CASCADE, &cleared, &JOB_PARAMS), 0);
    std::vector<FaceRect> a = facesIn(opaque), b = facesIn(cleared);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].x, b[i].x);
        EXPECT_EQ(a[i].y, b[i].y);
        EXPECT_EQ(a[i].width, b[i].width);
        EXPECT_EQ(a[i].height, b[i].height);
    }
}

TEST_F(FaceDetection, FindsNothingInAFlatPictureOrInFacesUnderTheSmallestSize) {
    ASSERT_EQ(engine.createSurface(SMALL, 640, 480, 0), 0);
    engine.fillSurface(SMALL, 128, 128, 128, 255);
    KeyedList flat;
    EXPECT_EQ(detectFaces(engine.findSurface(SMALL), LM_FACE_CASCADE, &flat, &JOB_PARAMS), 0);
    EXPECT_EQ(flat.count(), 0);

    // The photo at half its size: the face is about 22 pixels wide.
    ASSERT_EQ(engine.createSurface(SMALL, photo->width / 2, photo->height / 2, 0), 0);
    BlitRequest r = {SMALL, PHOTO, 0, 0, 0, 0, photo->width, photo->height, OP_STRETCH,
                     photo->width / 2, photo->height / 2, 0, STRETCH_BILINEAR, NO_BLEND};
    ASSERT_EQ(engine.blit(r), 0);
    KeyedList small;
    EXPECT_EQ(detectFaces(engine.findSurface(SMALL), LM_FACE_CASCADE, &small, &JOB_PARAMS), 0);
    EXPECT_EQ(small.count(), 0);
}

// Each damaged cascade is refused like a missing one, and a good cascade
// read afterwards still works: a refused file is not kept in its place.
TEST_F(FaceDetection, AMissingOrDamagedCascadeGivesOneAndNoFaces) {
    std::string cascade = readBytes(LM_FACE_CASCADE);
    ASSERT_GT(cascade.size(), 100000u);
    const struct {
        const char* name;
        std::string bytes;
    } damaged[] = {
        {"empty.xml", ""},
        {"half.xml", cascade.substr(0, cascade.size() / 2)},
        {"garbage.xml", std::string(4096, '\x9c')},
        {"not_a_cascade.xml", "<?xml version=\"1.0\"?>\n<opencv_storage>\n<width>3</width>\n</opencv_storage>\n"},
        {"no_stages.xml", cascade.substr(0, cascade.find("<stages>")) + "<stages></stages></cascade>\n</opencv_storage>\n"},
    };
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.name);
        std::string path = lmtest::scratchPath((std::string("faces_") + d.name).c_str());
        ASSERT_TRUE(writeBytes(path, d.bytes));
        KeyedList faces;
        EXPECT_EQ(detectFaces(photo, path.c_str(), &faces, &JOB_PARAMS), 1);
        EXPECT_EQ(faces.count(), 0);
        KeyedList good;
        EXPECT_EQ(detectFaces(photo, LM_FACE_CASCADE, &good, &JOB_PARAMS), 0);
        EXPECT_GT(good.count(), 0);
    }
    KeyedList missing;
    std::string nowhere = lmtest::scratchPath("faces_nowhere\\haarcascade_frontalface_default.xml");
    EXPECT_EQ(detectFaces(photo, nowhere.c_str(), &missing, &JOB_PARAMS), 1);
    EXPECT_EQ(missing.count(), 0);
}

// The cascade is read once: the next picture is searched with the cascade
// kept, without reading the file again.
TEST_F(FaceDetection, TheCascadeIsReadOnceForManyPictures) {
    std::string path = lmtest::scratchPath("faces_kept.xml");
    ASSERT_TRUE(writeBytes(path, readBytes(LM_FACE_CASCADE)));
    KeyedList first;
    ASSERT_EQ(detectFaces(photo, path.c_str(), &first, &JOB_PARAMS), 0);
    ASSERT_GT(first.count(), 0);
    ASSERT_TRUE(writeBytes(path, "not read again"));
    KeyedList second;
    EXPECT_EQ(detectFaces(photo, path.c_str(), &second, &JOB_PARAMS), 0);
    EXPECT_EQ(second.count(), first.count());
}

}  // namespace
