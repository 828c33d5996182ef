#include "faces/face_detector.h"

#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "core/file_system.h"
#include "core/keyed_list.h"
#include "surface/surface_engine.h"

namespace {

// The cascade read last, kept for the next picture: reading it costs far more
// than a search in a photo. One detection runs at a time under the lock.
struct CascadeCache {
    std::mutex lock;
    std::string path;
    std::unique_ptr<cv::CascadeClassifier> cascade;
};

CascadeCache& cascadeCache() {
    static CascadeCache cache;
    return cache;
}

// The cascade of path, read when it is not the one kept; null when the file
// cannot be read as a cascade. OpenCV reports a damaged file by throwing:
// that stops here, as a failed read.
cv::CascadeClassifier* cascadeFor(CascadeCache& cache, const char* path) {
    if (cache.cascade && cache.path == path) return cache.cascade.get();
    cache.cascade.reset();
    cache.path.clear();
    std::unique_ptr<cv::CascadeClassifier> cascade(new cv::CascadeClassifier());
    bool loaded = false;
    try {
        loaded = cascade->load(path) && !cascade->empty();
    } catch (const cv::Exception&) {
        loaded = false;
    }
    if (!loaded) return nullptr;
    // The path first: memory that runs out there leaves nothing kept.
    cache.path = path;
    cache.cascade = std::move(cascade);
    return cache.cascade.get();
}

// The faces of the surface appended to faces; memory that cannot be had
// (the classifier, the search, the list's blocks) throws from here.
int searchFaces(const Surface* surface, const char* cascadePath, KeyedList* faces, const FaceDetectParams& p) {
    CascadeCache& cache = cascadeCache();
    std::lock_guard<std::mutex> hold(cache.lock);
    // The library's own warnings have nowhere to go in a window program.
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    cv::CascadeClassifier* cascade = cascadeFor(cache, cascadePath);
    if (!cascade) return 1;
    if (!surface || !surface->pixels || surface->width <= 0 || surface->height <= 0 || !faces) return 0;

    // The surface's rows as they are: B, G, R and an alpha that is not looked at.
    cv::Mat bgra(surface->height, surface->width, CV_8UC4, surface->pixels);
    cv::Mat image;
    if (p.toGray) {
        cv::cvtColor(bgra, image, cv::COLOR_BGRA2GRAY);
        // Equalizing works on one channel: a colour search is not equalized.
        if (p.equalize) cv::equalizeHist(image, image);
    } else {
        cv::cvtColor(bgra, image, cv::COLOR_BGRA2BGR);
    }
    std::vector<cv::Rect> found;
    cascade->detectMultiScale(image, found, p.scaleFactor, p.minNeighbours, p.flags,
                              cv::Size(p.minWidth, p.minHeight));
    for (const cv::Rect& r : found) {
        // The block is the list's only once appended.
        std::unique_ptr<void, void (*)(void*)> face(allocBlock(sizeof(FaceRect)), freeBlock);
        *static_cast<FaceRect*>(face.get()) = {r.x, r.y, r.width, r.height};
        faces->append(face.get());
        face.release();
    }
    return 0;
}

}  // namespace

FaceDetectParams defaultFaceDetectParams() { return {1, 1, 1.11, 4, 0, 40, 40}; }

int detectFaces(const Surface* surface, const char* cascadePath, KeyedList* faces,
                const FaceDetectParams* params) {
    if (!cascadePath || fileMissing(cascadePath)) return 1;
    FaceDetectParams p = params ? *params : defaultFaceDetectParams();
    int before = faces ? faces->count() : 0;
    // The detection job's boundary: its worker thread catches nothing, so
    // the library's errors and memory that cannot be had end here.
    try {
        return searchFaces(surface, cascadePath, faces, p);
    } catch (const std::exception&) {
        // No part of a list: the faces found so far go again.
        while (faces && faces->count() > before) faces->remove(faces->tail()->key);
        return 1;
    }
}
