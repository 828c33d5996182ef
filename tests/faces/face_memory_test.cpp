// Memory that runs out while faces are sought: the allocations of this test
// program go through an operator new that, once armed on a thread, counts
// that thread's allocations and can refuse the n-th one. The detector's job
// runs on a worker thread that catches nothing, so each refusal must end in
// the result 1 and an empty list, never in the end of the program.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <new>
#include <string>

#include <opencv2/objdetect.hpp>

#include "core/keyed_list.h"
#include "faces/face_detector.h"
#include "surface/surface_engine.h"
#include "tests/support/fixtures.h"

namespace {

// What the armed thread allocates: sizes are kept for the first allocations.
struct AllocationWatch {
    volatile DWORD thread = 0;
    long count = 0;
    long refuse = 0;  // the allocation refused (1 the first), 0 none
    static constexpr long KEPT = 1 << 16;
    std::size_t sizes[KEPT];
};
AllocationWatch watch;

// Counts the calling thread's allocations from now on, refusing allocation n (0 none).
void arm(long n) {
    watch.count = 0;
    watch.refuse = n;
    watch.thread = GetCurrentThreadId();
}
long disarm() {
    watch.thread = 0;
    return watch.count;
}

}  // namespace

void* operator new(std::size_t size) {
    if (watch.thread == GetCurrentThreadId()) {
        long n = ++watch.count;
        if (n <= AllocationWatch::KEPT) watch.sizes[n - 1] = size;
        if (n == watch.refuse) throw std::bad_alloc();
    }
    void* block = std::malloc(size ? size : 1);
    if (!block) throw std::bad_alloc();
    return block;
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace {

const FaceDetectParams JOB_PARAMS = {1, 0, 1.11, 4, 0, 40, 40};

std::string copyOfCascade(const char* name) {
    std::string path = lmtest::scratchPath(name);
    CopyFileA(LM_FACE_CASCADE, path.c_str(), FALSE);
    return path;
}

// A detection under an armed watch refusing allocation n; the result, with
// the list's count in *found.
int detectRefusing(const Surface* photo, const std::string& cascade, long n, int* found) {
    KeyedList faces;
    arm(n);
    int result = detectFaces(photo, cascade.c_str(), &faces, &JOB_PARAMS);
    disarm();
    *found = faces.count();
    return result;
}

TEST(FaceDetectionMemory, EachRefusedAllocationGivesOneAndNoFacesAndTheNextCallFindsThem) {
    SurfaceEngine engine(0, 0, 32);
    ASSERT_EQ(engine.loadSurface(1, LM_FACE_SAMPLE_PHOTO, nullptr, 0, 0, 1, nullptr), 0);
    const Surface* photo = engine.findSurface(1);
    // Two copies of the cascade: a call with the other one reads its cascade anew.
    const std::string first = copyOfCascade("faces_memory_a.xml"), second = copyOfCascade("faces_memory_b.xml");

    // Counted without refusals (after a call that sets up what the library
    // sets up once): a call that reads the cascade, then two that keep it.
    int found = 0;
    ASSERT_EQ(detectRefusing(photo, second, 0, &found), 0);
    ASSERT_EQ(detectRefusing(photo, first, 0, &found), 0);
    ASSERT_GT(found, 0);
    const int faces = found;
    const std::size_t classifierSize = watch.sizes[0];
    const long read = watch.count;
    ASSERT_EQ(detectRefusing(photo, first, 0, &found), 0);
    const long kept = watch.count;
    ASSERT_EQ(found, faces);
    ASSERT_EQ(detectRefusing(photo, first, 0, &found), 0);
    ASSERT_EQ(watch.count, kept) << "the same search allocates the same";
    ASSERT_LE(kept, AllocationWatch::KEPT);
    // Each face is a block and a list node, the last allocations of the call.
    ASSERT_GT(kept, 2 * faces);
    EXPECT_EQ(watch.sizes[kept - 1], sizeof(KeyedListNode));
    EXPECT_EQ(watch.sizes[kept - 2], sizeof(FaceRect));
    EXPECT_EQ(classifierSize, sizeof(cv::CascadeClassifier)) << "the first allocation of a read is the classifier";
    // After the classifier come the allocations of the reading, then those of a search.
    ASSERT_GT(read - kept, 2);

    struct Case {
        const char* what;
        int readsCascade;
        long refused;
    } cases[] = {
        {"the classifier", 1, 1},
        {"the cascade's reading", 1, 1 + (read - kept) / 2},
        {"the search", 0, kept / 2},
        {"the first face's block", 0, kept - 2 * faces + 1},
        {"the first face's node", 0, kept - 2 * faces + 2},
        {"the last face's node", 0, kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string& cascade = c.readsCascade ? second : first;
        // first is kept: second is read anew.
        ASSERT_EQ(detectRefusing(photo, first, 0, &found), 0);
        EXPECT_EQ(detectRefusing(photo, cascade, c.refused, &found), 1);
        EXPECT_GE(watch.count, c.refused) << "the refusal came";
        EXPECT_EQ(found, 0);
        EXPECT_EQ(detectRefusing(photo, cascade, 0, &found), 0);
        EXPECT_EQ(found, faces);
    }
}

}  // namespace
