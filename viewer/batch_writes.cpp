#include "viewer/batch_writes.h"

#include <cstring>

#include "core/sjis_string.h"
#include "shell/messages.h"

namespace {

// With a trailing separator. A name that ends in a character whose second
// byte is 0x5C (ソ) has none yet: the shared helper steps by characters.
std::string asFolder(const char* path) {
    if (!path || !path[0]) return std::string();
    const size_t length = std::strlen(path);
    // No name below it would fit a path either.
    if (length >= static_cast<size_t>(PATH_SIZE)) return path;
    char folder[PATH_SIZE];
    std::memcpy(folder, path, length + 1);
    // '/' is never a trail byte.
    if (folder[length - 1] != '/') addTrailingBackslash(folder);
    return folder;
}

// The folder of path ("/" separates folders too); empty without one.
std::string folderPart(const char* path) {
    char folder[PATH_SIZE];
    return path && fileFolderOf(folder, path) == 0 ? folder : std::string();
}

}  // namespace

BatchWrites::BatchWrites(const char* folder, const char* targetFolder)
    : folder_(asFolder(folder)), target_(asFolder(targetFolder)) {
    if (!folder_.empty()) pictureFolders_.add(folder_.c_str());
}

void BatchWrites::addPicture(const char* path) {
    pictures_.add(path);
    // Each folder once: its pictures share its text.
    std::string folder = folderPart(path);
    if (!folder.empty() && pictureFolderTexts_.insert(folder).second) pictureFolders_.add(folder.c_str());
}

int BatchWrites::amongPictures(const char* path) const {
    std::string folder = folderPart(path);
    return !folder.empty() && pictureFolders_.holds(folder.c_str()) ? 1 : 0;
}

void BatchWrites::startPicture(const char* path, int undoSteps) {
    picture_ = path;
    openedUndoSteps_ = undoSteps;
    mine_ = FileSet();
    minePaths_.clear();
    refusal_.clear();
    if (inPlace()) {
        output_ = picture_;
        return;
    }
    // The picture's place below the run's folder, its subfolders too.
    std::string relative;
    if (!folder_.empty() && folder_.size() <= picture_.size() &&
        samePath(picture_.substr(0, folder_.size()).c_str(), folder_.c_str())) {
        relative = picture_.substr(folder_.size());
    } else {
        char name[PATH_SIZE];
        fileNameOf(name, path, 0);
        relative = name;
    }
    output_ = target_ + relative;
}

void BatchWrites::endPicture() {
    // Added by path now: a file written twice has the identity of its last write.
    for (const std::string& path : minePaths_) written_.add(path.c_str());
    mine_ = FileSet();
    minePaths_.clear();
    picture_.clear();
}

int BatchWrites::mayWrite(const char* path, int replacesOlder) {
    // What this picture's steps wrote is theirs to write again; in place so
    // is the picture itself.
    if (mine_.holds(path)) return 0;
    if (inPlace() && sameFile(path, picture_.c_str())) return 0;
    if (pictures_.holds(path) || written_.holds(path)) {
        refusal_ = sameFileRefusal(path);
        return 1;
    }
    // Where the pictures are, the files that are not the run's are the
    // user's own, whatever the save folder's name.
    if (!replacesOlder && !fileMissing(path) && (inPlace() || amongPictures(path))) {
        refusal_ = existingFileRefusal(path);
        return 1;
    }
    return 0;
}

void BatchWrites::wrote(const char* path) {
    mine_.add(path);
    minePaths_.push_back(path);
}
