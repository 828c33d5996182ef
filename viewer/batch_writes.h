// What the steps of a batch run may write over. A batch writes over
// pictures by design, so it keeps what it must not lose: the pictures it
// was given and the files it wrote for each of them, both by identity
// (another spelling, the short name or another drive is the same file). A
// step of one picture writes over neither another picture of the run nor a
// file written for an earlier one. Where the pictures are (in place, or a
// save folder that is their folder by another name), a save under a new
// name replaces no file that was there, as Save goes to Save As then; with a
// save folder every result goes below it and no picture of the run is
// written, also where that folder is the pictures' own by another name.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "core/file_system.h"

class BatchWrites {
public:
    // folder: the run's folder; targetFolder: null or "" in place.
    BatchWrites(const char* folder, const char* targetFolder);
    // Every picture of the run, before the first step runs.
    void addPicture(const char* path);
    // The picture whose steps run now, and its undo steps once it was opened.
    void startPicture(const char* path, int undoSteps);
    // Its results become files written for an earlier picture.
    void endPicture();

    int inPlace() const { return target_.empty() ? 1 : 0; }
    // Where the picture's results go before a save gives them their
    // format's extension: the picture itself in place, else the same place
    // below the save folder.
    const std::string& outputPath() const { return output_; }
    // 0 when a step of the picture may write path, else 1 with refusal()
    // naming it. replacesOlder 1 (tiles, a lossless result): a file there
    // that is neither the run's nor written by it is replaced, as the
    // commands do; 0 (a save): in a folder of the run's pictures (or its
    // folder) none is, and in place the picture itself is.
    int mayWrite(const char* path, int replacesOlder);
    void wrote(const char* path);

    // A lossless step turns the file, which holds none of the edits made
    // since the picture was opened: 1 when there were some.
    int editedSinceOpened(int undoSteps) const { return undoSteps != openedUndoSteps_; }
    // The picture was opened again from its file.
    void reopened(int undoSteps) { openedUndoSteps_ = undoSteps; }

    // Why the last step failed, naming the file; "" when it names none.
    const std::string& refusal() const { return refusal_; }
    void refuse(const std::string& text) { refusal_ = text; }
    void clearRefusal() { refusal_.clear(); }

private:
    // path lies in the run's folder or a folder of its pictures, by any name.
    int amongPictures(const char* path) const;

    std::string folder_;  // with a trailing backslash
    std::string target_;  // with a trailing backslash; empty in place
    FileSet pictures_;
    FileSet pictureFolders_;
    std::set<std::string> pictureFolderTexts_;
    FileSet written_;                  // for the pictures before this one
    FileSet mine_;                     // for this one
    std::vector<std::string> minePaths_;
    std::string picture_;
    std::string output_;
    int openedUndoSteps_ = 0;
    std::string refusal_;
};
