// The Edit menu's commands that work with files beside the picture: join
// appends other pictures to one side of it, split writes it out as tiles, and
// lossless rotation turns or flips its JPEG file without decoding it.
#include "viewer/viewer.h"

#include <string>
#include <vector>

#include "core/file_replacement.h"
#include "core/file_system.h"
#include "core/keyed_list.h"
#include "core/open_questions.h"
#include "formats/codec_support.h"
#include "formats/exif_reader.h"
#include "formats/image_file.h"
#include "formats/jpeg_codec.h"
#include "resources/resource.h"
#include "shell/messages.h"
#include "shell/process_objects.h"
#include "surface/surface_engine.h"
#include "viewer/batch_writes.h"
#include "viewer/geometry_records.h"
#include "viewer/geometry_work.h"
#include "viewer/menu_state.h"
#include "viewer/record_dialog.h"

namespace {

const char JOIN_CAPTION[] = "結合と分割 - 結合";
const int SAVE_QUESTION = 2;
// Shown when a lossless turn would leave a strip of the photo unturned.
const char NOT_WHOLE_BLOCKS[] =
    "画像のサイズがブロック (8 または 16 ピクセル) の倍数ではない為、\nロスレス回転できません。";

// The pictures a join takes, in order: the one file, or the pictures of the
// folder by name without the shown picture itself; names of the folder the
// code page cannot spell are left out and counted in skipped.
void listJoinPictures(const JoinParams& p, const char* shown, const KeyedList& extensions, KeyedList* out,
                      SkippedNames* skipped) {
    // A relative path (a batch file's) is the start folder's.
    char whole[PATH_SIZE];
    if (wholePathOf(p.path, whole, sizeof whole) != 0) return;
    if (p.kind == JOIN_FILE) {
        addFileEntry(out, whole, 0);
        return;
    }
    char folder[PATH_SIZE];
    lstrcpynA(folder, whole, sizeof folder);
    if (!folder[0] || addTrailingBackslash(folder) != 0) return;
    listFolder(folder, nullptr, &extensions, out, LIST_FILES | LIST_SORT_BY_NAME, skipped);
    // The shown picture by its identity: the folder may be named by its
    // short name or through another drive. A picture without a file of its
    // own (an archive entry, whose name may spell any path) leaves out none.
    if (!shown) return;
    FileSet shownFile;
    shownFile.add(shown);
    std::vector<int> keys;
    for (KeyedListNode* node = out->head(); node; node = node->next) {
        const FileEntry* entry = static_cast<const FileEntry*>(node->data);
        if (entry && shownFile.holds(entry->path)) keys.push_back(node->key);
    }
    if (keys.empty()) return;
    for (int key : keys) out->remove(key);
    out->renumber(0);
}

// The size in the picture's header where a codec reads it; 1 when none does.
int codecPictureSize(const char* path, int* width, int* height) {
    ImageFile file(0);
    if (file.open(path, nullptr, 0, 0) != 0 || !file.getInfo()) return 1;
    *width = file.getInfo()->width;
    *height = file.getInfo()->height;
    return 0;
}

// The size of the picture in a file: from its header where a codec reads
// it, else as an import filter loads it. 1 when neither reads it.
int pictureFileSize(Viewer& viewer, const char* path, int* width, int* height) {
    if (codecPictureSize(path, width, height) == 0) return 0;
    SurfaceEngine& engine = *viewer.surfaceEngine();
    int result = viewer.loadPictureWithPlugins(SURFACE_SECOND, path, 0) == 0 &&
                         engine.getSize(SURFACE_SECOND, width, height) == 0
                     ? 0
                     : 1;
    engine.deleteSurface(SURFACE_SECOND);
    return result;
}

// The size the join would reach: each picture added to the side in turn,
// up to the first that cannot be read (the join stops there).
void plannedJoinSize(Viewer& viewer, const JoinParams& p, const KeyedList& pictures, int* width, int* height) {
    for (KeyedListNode* node = pictures.head(); node; node = node->next) {
        const FileEntry* entry = static_cast<const FileEntry*>(node->data);
        int newWidth = 0, newHeight = 0;
        JoinLayout layout;
        if (!entry || pictureFileSize(viewer, entry->path, &newWidth, &newHeight) != 0 ||
            planJoin(p.sides, *width, *height, newWidth, newHeight, &layout) != 0)
            return;
        *width = layout.width;
        *height = layout.height;
    }
}

}  // namespace

int Viewer::join(const JoinParams* record) {
    JoinParams chosen;
    record = recordOrDialog(*this, record, &chosen, &Viewer::showJoinDialog);
    if (!record) return 2;
    if (checkJoinParams(*record) != 0 || !(record->sides & (JOIN_TOP | JOIN_BOTTOM | JOIN_LEFT | JOIN_RIGHT)))
        return 1;
    if (!surfaceEngine_ || !surfaceEngine_->findSurface(SURFACE_IMAGE)) return 1;
    SurfaceEngine& engine = *surfaceEngine_;
    KeyedList extensions, pictures;
    listOpenExtensions(&extensions);
#if LM_BITS == 32
    if (record->kind != JOIN_FILE) appendPluginExtensions(&extensions, 1);
#endif
    SkippedNames skipped;
    listJoinPictures(*record, source_ == SOURCE_FILE ? viewState_.path : nullptr, extensions, &pictures, &skipped);
    // Refused whole before anything is joined when the result would pass the largest side.
    int plannedWidth = 0, plannedHeight = 0;
    if (engine.getSize(SURFACE_IMAGE, &plannedWidth, &plannedHeight) != 0) return 1;
    plannedJoinSize(*this, *record, pictures, &plannedWidth, &plannedHeight);
    if (refuseLargePicture(plannedWidth, plannedHeight)) return 1;

    // The snapshot waits for the first picture that loads: a join that
    // joins nothing leaves no undo step.
    int withAlpha = pictureHasAlphaChannel();
    int joined = 0, stopped = 0, snapshot = 0, tooLarge = 0, noMemory = 0;
    std::string why;
    JoinLayout layout = {};
    for (KeyedListNode* node = pictures.head(); node && !stopped; node = node->next) {
        const FileEntry* entry = static_cast<const FileEntry*>(node->data);
        int width = 0, height = 0, newWidth = 0, newHeight = 0;
        if (entry && loadPicture(SURFACE_SECOND, entry->path, 0) != 0) {
            // A codec reads its header, so its pixels were what could not be had.
            if (codecPictureSize(entry->path, &newWidth, &newHeight) == 0) {
                noMemory = 1;
                why = pictureNoMemoryText(newWidth, newHeight);
            }
            stopped = 1;
            break;
        }
        if (!entry || engine.getSize(SURFACE_IMAGE, &width, &height) != 0 ||
            engine.getSize(SURFACE_SECOND, &newWidth, &newHeight) != 0) {
            stopped = 1;
            break;
        }
        planJoin(record->sides, width, height, newWidth, newHeight, &layout);
        // A picture that was not what its header said when planned.
        if (layout.width > MAX_PICTURE_SIDE || layout.height > MAX_PICTURE_SIDE) {
            stopped = tooLarge = 1;
            break;
        }
        if (!snapshot) {
            // Told already when refused.
            if (beginEdit(JOIN_CAPTION, layout.width, layout.height) != 0) {
                stopped = 1;
                break;
            }
            snapshot = 1;
        }
        if (joinSecondPicture(engine, withAlpha, layout) != 0) {
            stopped = noMemory = 1;
            why = pictureNoMemoryText(layout.width, layout.height);
            break;
        }
        ++joined;
    }
    engine.deleteSurface(SURFACE_SECOND);
    engine.deleteSurface(SURFACE_WORK);
    if (tooLarge) {
        // Nothing of a join too large stays.
        if (snapshot) {
            restoreSnapshot();
            dropFailedSnapshot();
        }
        refuseLargePicture(layout.width, layout.height);
        return 1;
    }
    // What was joined stays, also when a later picture stopped the join.
    std::string told;
    if (joined) {
        finishEdit(FINISH_RESET_VIEW);
        if (noMemory) told = joinStoppedText(why);
    } else if (snapshot) {
        // The first picture could not be joined: no edit, and the snapshot
        // of the one before is gone.
        dropFailedSnapshot();
        if (noMemory) told = editNotDoneText(why, snapshotReplacedStep_);
    } else if (noMemory) {
        // The first picture could not be read: nothing changed, the step before stays.
        told = editNotDoneText(why, 0);
    }
    // The folder's names that could not be used are told as well.
    told = withSkippedNames(told, skipped);
    if (!told.empty()) showEditFailure(told);
    return stopped ? 1 : 0;
}

int Viewer::split(const SplitParams* record) {
    // The tiles go beside the picture's file (a batch's to its results): a
    // picture without one has nowhere to put them, and its dialog is not shown.
    char base[PATH_SIZE];
    if (source_ != SOURCE_FILE ||
        splitTileBase(batchWrites_ ? batchWrites_->outputPath().c_str() : viewState_.path, base) != 0)
        return 1;
    SplitParams chosen;
    record = recordOrDialog(*this, record, &chosen, &Viewer::showSplitDialog);
    if (!record) return 2;
    int width = 0, height = 0;
    if (checkSplitParams(*record) != 0 || !surfaceEngine_ ||
        surfaceEngine_->getSize(SURFACE_IMAGE, &width, &height) != 0)
        return 1;
    SurfaceEngine& engine = *surfaceEngine_;
    int withAlpha = record->bits == 32 && pictureHasAlphaChannel();
    // In a batch every tile is checked before the first is written: a tile
    // over what the run keeps fails the step and writes nothing.
    if (batchWrites_) {
        SplitWalk walk(*record, width, height);
        SplitTile tile;
        for (int number = 0; walk.next(&tile); ++number) {
            char name[PATH_SIZE];
            if (splitTileName(base, number, name) == 0 && batchWrites_->mayWrite(name, 1) != 0) return 1;
        }
    }
    std::string firstFailed;
    int failed = 0;
    SplitWalk walk(*record, width, height);
    SplitTile tile;
    for (int number = 0; walk.next(&tile); ++number) {
        char name[PATH_SIZE];
        int written = 0;
        if (splitTileName(base, number, name) == 0 &&
            engine.createSurface(SURFACE_WORK, tile.width, tile.height, 1) == 0) {
            BlitRequest r = blitRequest(SURFACE_WORK, SURFACE_IMAGE, 0, 0, tile.width, tile.height, OP_COPY);
            r.srcX = tile.x;
            r.srcY = tile.y;
            engine.blit(r);
            if (withAlpha) {
                r.srcId = SURFACE_ALPHA;
                r.operation = OP_ALPHA_CHANNEL;
                r.p1 = 1;
                engine.blit(r);
            }
            written = engine.saveSurface(SURFACE_WORK, name, record->bits, nullptr) == 0;
        }
        if (written) {
            if (batchWrites_) batchWrites_->wrote(name);
            continue;
        }
        // The other tiles are still written; the command then says which was not.
        if (!failed++) firstFailed = name[0] ? name : base;
    }
    engine.deleteSurface(SURFACE_WORK);
    if (!failed) return 0;
    std::string text = tileNotWrittenText(firstFailed.c_str(), failed - 1);
    if (batchWrites_) {
        // The batch shows it with its question.
        batchWrites_->refuse(text);
    } else {
        setModalOpen(1);
        showMessageBox(mainWindow, text.c_str(), messageCaption(), messageKindStyle(MESSAGE_FAILURE));
        setModalOpen(0);
    }
    return 1;
}

int Viewer::losslessRotate(const TransformParams* record) {
    ViewState& vs = viewState_;
    if (batchWrites_) {
        // No question in the middle of a run: a picture edited since it was
        // opened is refused, as turning its file would drop the edits.
        if (batchWrites_->editedSinceOpened(undoCaptionCount())) {
            batchWrites_->refuse(editedBeforeTurnText(vs.path));
            return 1;
        }
    } else if (vs.flags & VS_MODIFIED) {
        setModalOpen(1);
        int answer = askViewerQuestion(mainWindow, SAVE_QUESTION);
        setModalOpen(0);
        // Unanswered, nothing is turned: the reload would drop the edits.
        if (answer == ANSWER_NONE) return 2;
        // The file is turned only once the edits are safely written.
        if (answer == ANSWER_YES) {
            int saved = saveAs(1);
            if (saved != 0) return saved;
        }
    }
    TransformParams chosen;
    int fromMenu = !record;
    record = recordOrDialog(*this, record, &chosen, &Viewer::showLosslessRotationDialog);
    if (!record) return 2;
    if (checkTransformParams(*record) != 0 || !surfaceEngine_ || source_ != SOURCE_FILE) return 1;
    SurfaceEngine& engine = *surfaceEngine_;
    char path[PATH_SIZE];
    lstrcpynA(path, vs.path, sizeof path);

    int isJpeg = 0, width = 0;
    if (engine.loadSurface(SURFACE_WORK, path, nullptr, 0, 0, 0, nullptr) == 0) {
        const PictureInfo* info = engine.getPictureInfo(SURFACE_WORK);
        isJpeg = info && info->formatId == FORMAT_JPEG;
        width = info ? info->width : 0;
    }
    engine.deleteSurface(SURFACE_WORK);
    if (!isJpeg || width % 8 != 0) return 1;
    // The choice turns the picture as it was opened, which automatic rotation
    // may have shown turned by the file's orientation: the file's pixels get
    // both turns as one (unsaved edits are dropped by the reload).
    int code = combineTransforms(openedTurn(fileOrientation(), vs.savedOrientation),
                                 losslessTransformCode(record->index));
    if (!isWholeMcuTransform(path, code)) {
        // Batch processing asks its own question about a failed step.
        if (fromMenu) {
            setModalOpen(1);
            showMessageBox(mainWindow, NOT_WHOLE_BLOCKS, messageCaption(), messageKindStyle(MESSAGE_FAILURE));
            setModalOpen(0);
        }
        return 1;
    }
    // A batch with a save folder writes the turned file there and leaves the
    // picture's own file alone.
    char output[PATH_SIZE];
    lstrcpynA(output, batchWrites_ ? batchWrites_->outputPath().c_str() : path, sizeof output);
    if (batchWrites_ && batchWrites_->mayWrite(output, 1) != 0) return 1;
    // The turned file is made beside its place and takes it only when
    // whole. Its pixels are now the picture as it will be shown, so its
    // Orientation becomes 1: the camera's value would turn them again when
    // opened, and they look the same whether automatic rotation is on or not.
    FileReplacement turned(output);
    int written = turned.create() == 0 && transformJpegLossless(turned.temporaryPath(), path, code) == 0;
    if (written) {
        ExifReader exif;
        exif.addOverride(EXIF_TAG_ORIENTATION, 1);
        exif.patch(turned.temporaryPath(), nullptr);
        // Held open by another program, the file cannot be replaced.
        written = turned.commit() == 0;
    }
    if (!written) {
        // The file stays as it was; from the menu that is said, batch
        // processing asks its own question.
        if (fromMenu) {
            setModalOpen(1);
            showMessageBox(mainWindow, turnNotWrittenText(output).c_str(), messageCaption(),
                           messageKindStyle(MESSAGE_FAILURE));
            setModalOpen(0);
        }
        return 1;
    }
    if (batchWrites_) batchWrites_->wrote(output);

    if (enlargesSmallPictures() || shrinksLargePictures()) {
        vs.flags &= ~VS_FITTING;
        vs.zoomX = vs.zoomY = ZOOM_100_PERCENT;
    }
    vs.flags &= ~VS_MODIFIED;
    // The picture is the turned file from now on.
    lstrcpynA(vs.path, output, sizeof vs.path);
    refresh();
    if (batchWrites_) batchWrites_->reopened(undoCaptionCount());
    return 0;
}
