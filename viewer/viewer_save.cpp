// Save and Save As: the picture is written on the viewer's one background
// job while the frame tick goes on drawing and shows a progress box.
#include "viewer/viewer.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "core/gdi_font.h"
#include "core/open_questions.h"
#include "core/worker_thread.h"
#include "formats/image_file.h"
#include "resources/resource.h"
#include "shell/messages.h"
#include "surface/surface_engine.h"
#include "surface/text_renderer.h"
#include "viewer/image_format_dialog.h"
#include "viewer/main_window.h"
#include "viewer/menu_state.h"
#include "viewer/on_screen_display.h"

// What the save job reads, fixed on the interface thread before its worker
// starts: the picture's pixels, which no command changes or frees while the
// job runs (the frames only read them), and copies of all else it needs.
struct SaveWork {
    const std::uint32_t* pixels;  // null: there is no picture to write
    int width;
    int height;
    int bits;
    char path[sizeof ViewState::savePath];
    SaveOptions options;
};

void (*saveWorkerHold)() = nullptr;

namespace {

SaveWork saveWork;

int writeSave(SaveWork& work) {
    if (!work.pixels) return 1;
    return savePixels(work.pixels, work.width, work.height, work.path, work.bits, &work.options) == 0 ? 0 : 1;
}

const int SAVE_FILTER_SIZE = 32768;
const int PROGRESS_WIDTH = 136;
const int PROGRESS_HEIGHT = 20;

// The job function, on the worker: it writes what it was handed and calls
// nothing of the viewer or its engine.
int saveJob(int) {
    if (saveWorkerHold) saveWorkerHold();
    return writeSave(saveWork);
}

// Draws text into a surface with on-screen font 2; returns the drawn width.
int drawProgressText(SurfaceEngine& engine, TextRenderer* renderer, GdiFont* font, int id, char* text,
                     std::uint32_t color, int cutToFit) {
    Surface* s = engine.findSurface(id);
    if (!s || !renderer || !font || !mainWindow) return 0;
    HDC dc = GetDC(mainWindow);
    if (!dc) return 0;
    HGDIOBJ old = SelectObject(dc, font->handle());
    renderer->setTarget(s->pixels, s->width, s->height);
    renderer->setFont(dc);
    TextStyle style;
    std::memset(&style, 0, sizeof style);
    style.color = color;
    if (cutToFit) {
        int fit = renderer->measureFit(0, 0, text, &style);
        if (fit >= 0 && fit < lstrlenA(text)) text[fit] = 0;
    }
    int width = renderer->drawTextWithEffects(0, 0, text, &style);
    SelectObject(dc, old);
    ReleaseDC(mainWindow, dc);
    return width;
}

}  // namespace

int Viewer::save(const SaveChoice* record, int synchronous) {
    ViewState& vs = viewState_;
    if (!surfaceEngine_) return 1;
    if (record) {
        vs.saveChoice = *record;
    } else {
        const PictureInfo* info = surfaceEngine_->getPictureInfo(SURFACE_IMAGE);
        if (!info) return 1;
        vs.saveChoice = SaveChoice{info->formatId, info->saveFormat, info->bitsPerPixel, 0, 100};
        ImageFile formats(0);
        vs.saveChoice.saveFormat = formats.adjustSaveFormat(info, pictureHasAlphaChannel());
        // A format that offers no save format (JAB) has no writer for a
        // picture, whatever index its adjustment gives.
        FormatCaps caps = {};
        formats.getCaps(info->formatId, &caps);
        if (vs.saveChoice.saveFormat == -1 || caps.saveFormatCount <= 0) {
            setModalOpen(1);
            showViewerMessage(mainWindow, 4);
            setModalOpen(0);
            return 1;
        }
    }
    vs.dialogRecord = &vs.saveChoice;
    char extension[260];
    {
        ImageFile formats(0);
        formats.getFormatExtension(vs.saveChoice.formatId, extension, 0);
    }
    lstrcpynA(vs.savePath, vs.path, sizeof vs.savePath);
    if (changeNameExtension(vs.savePath, extension[0] == '*' ? extension + 1 : extension) != 0)
        return refuseSave(saveNameTooLongText(vs.path));
    // Another existing file is never overwritten without asking: Save As asks.
    if (!record && !sameFile(vs.savePath, vs.path) && !fileMissing(vs.savePath)) return saveAs(synchronous) == 0 ? 0 : 1;
    return synchronous ? saveNow(JOB_SAVE, saveFlags()) : startSaveJob(JOB_SAVE, saveFlags());
}

int Viewer::saveAs(int synchronous) {
    ViewState& vs = viewState_;
    std::memset(&vs.saveChoice, 0, sizeof vs.saveChoice);
    vs.dialogRecord = &vs.saveChoice;
    std::vector<char> filter(SAVE_FILTER_SIZE, 0);
    buildFileFilter(filter.data(), SAVE_FILTER_SIZE, 1);
    char file[PATH_SIZE] = {};
    char folder[PATH_SIZE] = {};
    if (source_ == SOURCE_FILE) {
        // The name without its extension, in its own folder: a name without
        // one is offered whole.
        lstrcpynA(file, vs.path, sizeof file);
        changeNameExtension(file, "");
        fileFolderOf(folder, vs.path);
    }
    setModalOpen(1);
    int chosen = chooseFile(mainWindow, 1, viewerMessage(1), file, filter.data(), 1, "bmp",
                            folder[0] ? folder : nullptr);
    setModalOpen(0);
    if (chosen == 2) return 2;
    if (chosen != 0) return refuseSave(saveDialogFailedText());

    ImageFile formats(0);
    vs.saveChoice.formatId = FORMAT_BMP;
    char typed[PATH_SIZE];
    nameExtensionOf(typed, file, 1);
    for (int row = 0; row < formats.getFilterCount(); ++row) {
        char pattern[260];
        formats.getFilterExtension(row, pattern);
        const char* extension = pattern[0] == '*' ? pattern + 1 : pattern;
        if (lstrcmpA(extension, typed) != 0) continue;
        FormatCaps caps = {};
        int id = formats.getFilterFormat(row);
        formats.getCaps(id, &caps);
        if (caps.saveFormatCount > 0) {
            vs.saveChoice.formatId = id;
            break;
        }
    }
    vs.dialogOwner = mainWindow;
    int formatChosen = showImageFormatDialog(mainWindow, &vs.saveChoice);
    if (formatChosen == 1) return 2;
    if (formatChosen != 0) return refuseSave(saveDialogFailedText());

    char extension[260];
    formats.getFormatExtension(vs.saveChoice.formatId, extension, 0);
    lstrcpynA(vs.savePath, file, sizeof vs.savePath);
    if (changeNameExtension(vs.savePath, extension[0] == '*' ? extension + 1 : extension) != 0)
        return refuseSave(saveNameTooLongText(file));
    // The dialog asked about the typed name; a changed extension may name another file.
    if (!sameFile(vs.savePath, file) && !fileMissing(vs.savePath)) return refuseSave(viewerMessage(6));
    return synchronous ? saveNow(JOB_SAVE_AS, saveFlags()) : startSaveJob(JOB_SAVE_AS, saveFlags());
}

// A save the program will not do is no cancel: the caller keeps the
// picture and its edits, as after a failed write.
int Viewer::refuseSave(const std::string& text) {
    setModalOpen(1);
    showMessageBox(mainWindow, text.c_str(), messageCaption(), messageKindStyle(MESSAGE_FAILURE));
    setModalOpen(0);
    return 1;
}

int Viewer::saveFlags() const { return pictureHasAlphaChannel() ? SAVE_WITH_ALPHA : 0; }

// The save on this thread, for the close question and batch runs.
int Viewer::saveNow(int kind, int flags) {
    job_.kind = kind;
    job_.done = 0;
    int result = runSaveJob(flags);
    onSaveFinished(result);
    return result == 0 ? 0 : 1;
}

int Viewer::showImageFormatDialog(HWND owner, SaveChoice* record) {
    setModalOpen(1);
    int result = runImageFormatDialog(owner, viewState_.dialogOwner ? viewState_.dialogOwner : owner, record);
    setModalOpen(0);
    return result;
}

int Viewer::runSaveJob(int flags) {
    SaveWork work;
    beginSave(flags, &work);
    int result = writeSave(work);
    endSave(result);
    return result;
}

int Viewer::startSaveJob(int kind, int flags) {
    beginSave(flags, &saveWork);
    if (startJob(saveJob, kind) == 0) return 0;
    endSave(1);
    return 1;
}

void Viewer::beginSave(int flags, SaveWork* work) {
    std::memset(work, 0, sizeof *work);
    job_.saving = 1;
    job_.alphaMerged = 0;
    if (!surfaceEngine_) return;
    SurfaceEngine& engine = *surfaceEngine_;
    const ViewState& vs = viewState_;
    const Surface* picture = engine.findSurface(SURFACE_IMAGE);
    if (!picture || !picture->pixels) return;
    if ((flags & SAVE_WITH_ALPHA) && engine.findSurface(SURFACE_ALPHA)) {
        BlitRequest r = blitRequest(SURFACE_IMAGE, SURFACE_ALPHA, 0, 0, picture->width, picture->height,
                                    OP_ALPHA_CHANNEL);
        r.p1 = 1;
        engine.blit(r);
        job_.alphaMerged = 1;
    }
    SaveOptions& options = work->options;
    options.formatId = vs.saveChoice.formatId;
    options.saveFormat = vs.saveChoice.saveFormat;
    if (options.formatId == FORMAT_JPEG) {
        options.quality = vs.saveChoice.quality;
        // The shown file's Exif data travel with it.
        if (source_ == SOURCE_FILE) {
            lstrcpynA(options.sourcePath, vs.path, sizeof options.sourcePath);
            // Pixels turned upright are not turned again when the file is opened.
            options.orientation = vs.savedOrientation;
        }
    } else {
        options.option = vs.saveChoice.option;
    }
    if (options.formatId == FORMAT_FNT) {
        const PictureInfo* info = engine.getPictureInfo(SURFACE_IMAGE);
        if (info) lstrcpynA(options.fntCode, info->extra, sizeof options.fntCode);
    }
    std::memcpy(work->path, vs.savePath, sizeof work->path);
    work->bits = vs.saveChoice.bits;
    work->width = picture->width;
    work->height = picture->height;
    work->pixels = picture->pixels;
}

void Viewer::endSave(int result) {
    // A job of the save's kind that no save began wrote nothing.
    if (!job_.saving) return;
    job_.saving = 0;
    const ViewState& vs = viewState_;
    if (job_.alphaMerged && surfaceEngine_) surfaceEngine_->setAlpha(SURFACE_IMAGE, 0);
    job_.alphaMerged = 0;
    // An archive entry's name is no file: a Save As never writes the shown one.
    if (result == 0 && (job_.kind == JOB_SAVE || (source_ == SOURCE_FILE && sameFile(vs.savePath, vs.path))))
        job_.done = 1;
}

void Viewer::onSaveFinished(int result) {
    ViewState& vs = viewState_;
    if (result == 1) {
        setModalOpen(1);
        showViewerMessage(mainWindow, 3);
        setModalOpen(0);
    }
    if (!job_.done) return;
    // The view shows what was written, also when Save changed the extension.
    if (job_.kind == JOB_SAVE && !samePath(vs.savePath, vs.path)) lstrcpynA(vs.path, vs.savePath, sizeof vs.path);
    vs.flags &= ~VS_MODIFIED;
    if (!closing_) refresh();
}

int Viewer::startJob(int (*job)(int), int kind, int argument) {
    job_.startTime = clock_();
    job_.kind = kind;
    job_.done = 0;
    if (surfaceEngine_) {
        SurfaceEngine& engine = *surfaceEngine_;
        engine.createSurface(SURFACE_PROGRESS_TEXT, PROGRESS_WIDTH, PROGRESS_HEIGHT, 1);
        engine.createSurface(SURFACE_PROGRESS_TEXT + 1, PROGRESS_WIDTH, PROGRESS_HEIGHT, 1);
        engine.fillSurface(SURFACE_PROGRESS_TEXT, 0, 0, 0, 0);
        char name[PATH_SIZE];
        if (source_ == SOURCE_FILE) fileNameOf(name, viewState_.path, 0);
        else lstrcpynA(name, viewState_.path, sizeof name);
        job_.nameWidth =
            drawProgressText(engine, textRenderer_.get(), osd_->font(2), SURFACE_PROGRESS_TEXT, name, 0, 1);
    }
    job_.worker.reset(new WorkerThread());
    if (job_.worker->create(0) != 0) {
        job_.worker.reset();
        return 1;
    }
    // Its end is told to the window: the tick stands still while it is out of sight.
    job_.worker->postWhenDone(mainWindow, WM_VIEWER_JOB_ENDED);
    job_.worker->start(job, argument);
    beginBackgroundJob();
    return 0;
}

void Viewer::drawJobProgress(int target) {
    if (!surfaceEngine_) return;
    SurfaceEngine& engine = *surfaceEngine_;
    int w = 0, h = 0;
    if (engine.getSize(target, &w, &h) != 0) return;
    BlitRequest veil = blitRequest(target, target, 0, 0, w, h, OP_TRANSLUCENT_COLOR);
    veil.p1 = 204;
    veil.p2 = 255;
    veil.p3 = 204;
    veil.p4 = 128;
    engine.blit(veil);

    unsigned int elapsed = clock_() - job_.startTime;
    if (elapsed >= 600000u) elapsed = 599999u;
    char text[32];
    std::snprintf(text, sizeof text, "%u:%02u:%03u", elapsed / 60000u, elapsed / 1000u % 60u, elapsed % 1000u);
    engine.fillSurface(SURFACE_PROGRESS_TEXT + 1, 0, 0, 0, 0);
    int timeWidth = drawProgressText(engine, textRenderer_.get(), osd_->font(2), SURFACE_PROGRESS_TEXT + 1, text,
                                     0xFFFFFF, 0);

    int x = w / 2 - 194;
    BlitRequest box = blitRequest(target, target, x, h - 108, PROGRESS_WIDTH, PROGRESS_HEIGHT, OP_FILL | OP_CLIP);
    box.p1 = box.p2 = box.p3 = 255;
    engine.blit(box);
    engine.blit(blitRequest(target, SURFACE_PROGRESS_TEXT, x + 132 - job_.nameWidth, h - 106, job_.nameWidth,
                        PROGRESS_HEIGHT, OP_ALPHA_BLEND | OP_CLIP));
    box.dstY = h - 86;
    box.p1 = box.p2 = box.p3 = 0;
    engine.blit(box);
    engine.blit(blitRequest(target, SURFACE_PROGRESS_TEXT + 1, x + 132 - timeWidth, h - 84, timeWidth,
                        PROGRESS_HEIGHT, OP_ALPHA_BLEND | OP_CLIP));
}
