// A batch run over a folder: every picture that matches the patterns is
// opened, the operations run on it through their commands' records (never a
// dialog), and it is closed again. No window of its own is needed.
#pragma once

#include <vector>

#include "viewer/batch_records.h"

// What the caller answers after a failed step: BATCH_ABORT ends the whole
// batch, BATCH_GO_ON goes on (with the next operation, or with the next
// picture when this one did not open).
const int BATCH_GO_ON = 0;
const int BATCH_ABORT = 1;

struct BatchRun {
    const char* folder;
    const char* patterns;      // "*.bmp;*.png": matched without regard to case
    int withSubfolders;
    // Where the results go: null or "" beside each picture (a save over it
    // when the format keeps its extension, never over another file), else
    // this folder (a full path, with the pictures' subfolders below it):
    // saves, tiles and lossless results all go there, and the pictures are
    // never written.
    const char* targetFolder;
    const std::vector<BatchOperation>* operations;
    // Asked after a failed step; path is the picture's, type the failed
    // operation's (-1 when the picture did not open); refusal says why the
    // step wrote nothing and names the file ("" when the failure names none).
    // Null: abort.
    int (*askAbort)(void* context, const char* path, int type, const char* refusal);
    // Before each picture: its place in the run; may be null.
    void (*progress)(void* context, int index, int count, const char* path);
    void* context;
};
