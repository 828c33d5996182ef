// Batch processing's run: the pictures of a folder, each through the
// operation list by the same record paths the commands take from a batch
// file, then closed. The save of a batch writes at once and never reopens
// the file: the operations after it work on the edited picture.
#include "viewer/batch_run.h"

#include <string>

#include "core/file_system.h"
#include "core/keyed_list.h"
#include "core/sjis_string.h"
#include "formats/image_file.h"
#include "shell/process_objects.h"
#include "viewer/batch_writes.h"
#include "viewer/effect_records.h"
#include "viewer/geometry_records.h"
#include "viewer/viewer.h"

namespace {

const int GRAY_SCALE_EFFECT = 6;
const int INVERT_EFFECT = 7;

int ask(const BatchRun& run, const char* path, int type, const char* refusal) {
    return run.askAbort ? run.askAbort(run.context, path, type, refusal) : BATCH_ABORT;
}

}  // namespace

int Viewer::saveBatchResult(const SaveChoice* record, const char* base) {
    ViewState& vs = viewState_;
    if (!record || !base || !(vs.flags & VS_OPEN) || !surfaceEngine_) return 1;
    vs.saveChoice = *record;
    char extension[260];
    {
        ImageFile formats(0);
        formats.getFormatExtension(vs.saveChoice.formatId, extension, 0);
    }
    if (lstrlenA(base) >= static_cast<int>(sizeof vs.savePath)) return 1;
    lstrcpynA(vs.savePath, base, sizeof vs.savePath);
    if (changeNameExtension(vs.savePath, extension[0] == '*' ? extension + 1 : extension) != 0) return 1;
    if (batchWrites_ && batchWrites_->mayWrite(vs.savePath, 0) != 0) return 1;
    // Written here and now; the picture stays as it is, edits and all.
    job_.kind = JOB_SAVE_AS;
    job_.done = 0;
    if (runSaveJob(saveFlags()) != 0) return 1;
    if (batchWrites_) batchWrites_->wrote(vs.savePath);
    vs.flags &= ~VS_MODIFIED;
    return 0;
}

int Viewer::runBatchOperation(const BatchOperation& op, const char* saveBase) {
    if (checkBatchOperation(op) != 0) return 1;
    switch (op.type) {
    case BATCH_SAVE: return saveBatchResult(batchRecord<SaveChoice>(op), saveBase ? saveBase : viewState_.path);
    case BATCH_RESIZE: return resizeImage(batchRecord<ResizeParams>(op));
    case BATCH_CANVAS: return resizeCanvas(batchRecord<CanvasParams>(op));
    case BATCH_CROP: return crop(batchRecord<CropParams>(op));
    case BATCH_TRIM: return trim(batchRecord<TrimParams>(op));
    case BATCH_ROTATE_LEFT: return rotateCanvas(90);
    case BATCH_ROTATE_180: return rotateCanvas(180);
    case BATCH_ROTATE_RIGHT: return rotateCanvas(-90);
    case BATCH_FLIP_LEFT_RIGHT: return flipCanvas(0);
    case BATCH_FLIP_TOP_BOTTOM: return flipCanvas(1);
    case BATCH_ANGLE: return rotateByAngle(batchRecord<AngleParams>(op));
    case BATCH_JOIN: return join(batchRecord<JoinParams>(op));
    case BATCH_SPLIT: return split(batchRecord<SplitParams>(op));
    case BATCH_ALPHA_NEW: return newAlphaChannel(1);
    case BATCH_ALPHA_DELETE: return deleteAlphaChannel(1);
    case BATCH_ALPHA_IMPORT: return importAlphaChannel(batchRecord<AlphaImportRecord>(op));
    case BATCH_ALPHA_SWAP: return swapAlphaWithRgb();
    case BATCH_ALPHA_INVERT: return invertAlphaChannel();
    case BATCH_LOSSLESS: return losslessRotate(batchRecord<TransformParams>(op));
    case BATCH_GRAY_SCALE: return effectCommand(GRAY_SCALE_EFFECT, 1);
    case BATCH_INVERT: return effectCommand(INVERT_EFFECT, 1);
    default: return applyBatchEffect(batchRecord<EffectParams>(op));
    }
}

int Viewer::runBatch(const BatchRun& run) {
    // The run handles messages while it works (its questions, its progress):
    // meanwhile nothing else opens or closes a picture (a camera's transfer
    // and the tool windows wait for the modal state to end), and a close of
    // the window waits for the run's end, as for a job that writes files.
    setModalOpen(1);
    beginBackgroundJob();
    ++batchRunning_;
    int aborted = runBatchFiles(run);
    --batchRunning_;
    endBackgroundJob();
    setModalOpen(0);
    return aborted;
}

int Viewer::runBatchFiles(const BatchRun& run) {
    viewState_.batchResult = 0;
    batchSkippedNames_.clear();
    KeyedList extensions;
    for (const std::string& e : batchExtensions(run.patterns)) extensions.appendText(e.c_str(), e.size());
    KeyedList files;
    char folder[PATH_SIZE] = {};
    lstrcpynA(folder, run.folder ? run.folder : "", sizeof folder);
    if (folder[0]) addTrailingBackslash(folder);
    // No pattern lists nothing rather than everything.
    if (folder[0] && extensions.count() > 0)
        listFolder(folder, nullptr, &extensions, &files,
                   LIST_FILES | LIST_SORT_BY_NAME | (run.withSubfolders ? LIST_RECURSE : 0), &batchSkippedNames_);
    if (files.count() == 0) viewState_.batchResult = 1;

    // What the steps may not write over is known before the first of them.
    BatchWrites writes(folder, run.targetFolder);
    for (KeyedListNode* node = files.head(); node; node = node->next) {
        const FileEntry* entry = static_cast<const FileEntry*>(node->data);
        if (entry && !entry->isFolder) writes.addPicture(entry->path);
    }
    batchWrites_ = &writes;
    int aborted = 0;
    int index = 0;
    batchFailedPictures_ = 0;
    for (KeyedListNode* node = files.head(); node && !aborted; node = node->next, ++index) {
        const FileEntry* entry = static_cast<const FileEntry*>(node->data);
        if (!entry || entry->isFolder) continue;
        if (run.progress) run.progress(run.context, index, files.count(), entry->path);
        int opened = open(entry->path, -1, -1, nullptr);
        // 2: the picture before could not be closed (its save failed) and is
        // still open, edits and all; it is not this one's to work on or drop.
        int kept = opened == 2 && (viewState_.flags & VS_OPEN);
        writes.startPicture(entry->path, undoCaptionCount());
        int failed = 0;
        if (opened != 0) {
            failed = 1;
            if (ask(run, entry->path, -1, "") == BATCH_ABORT) aborted = 1;
        } else if (run.operations) {
            for (const BatchOperation& op : *run.operations) {
                if (!(viewState_.flags & VS_OPEN)) {
                    failed = 1;
                    if (ask(run, entry->path, -1, "") == BATCH_ABORT) aborted = 1;
                    break;
                }
                writes.clearRefusal();
                if (runBatchOperation(op, writes.outputPath().c_str()) == 1) {
                    failed = 1;
                    if (ask(run, entry->path, op.type, writes.refusal().c_str()) == BATCH_ABORT) {
                        aborted = 1;
                        break;
                    }
                }
            }
        }
        // The batch's question was this picture's only one: what is left of
        // it is not asked about again (a save there would go wherever Save As
        // starts, in the middle of the run) and its file stays as it is.
        if (failed) ++batchFailedPictures_;
        if (!kept) {
            if (failed) viewState_.flags &= ~VS_MODIFIED;
            closeImage(1);
        }
        writes.endPicture();
    }
    batchWrites_ = nullptr;
    return aborted ? 1 : 0;
}
