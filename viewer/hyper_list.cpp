/*
 * Makes the cells on a background thread and hands them over to the caller's surface engine. A
 * start copies the paths into a loader, which the worker finds through a slot table and goes
 * through from first to last, leaving each entry's pixels in memory before it publishes the
 * entry's state. Collecting takes finished entries from the front, turns them into surfaces and
 * ends the worker after the last one. The loader is shared by both threads, so it is freed only
 * once the worker has been waited for.
 */
#include "viewer/hyper_list.h"

#include <windows.h>

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/gdi_font.h"
#include "core/plugin_library.h"
#include "core/sjis_string.h"
#include "core/worker_thread.h"
#include "formats/picture_plugin.h"
#include "shell/messages.h"
#include "surface/surface_engine.h"
#include "surface/text_renderer.h"
#include "viewer/on_screen_display.h"
#include "viewer/surface_ids.h"

namespace {

// An entry leaves CELL_PENDING once, for one of the other two. CELL_REFUSED counts as finished
// too, so an unreadable picture does not hold back the entries behind it.
const LONG CELL_PENDING = 0;
const LONG CELL_MADE = 1;
const LONG CELL_REFUSED = 2;

// The worker's own surfaces: the picture, the cell, the alpha mask.
const int WORK_PICTURE = 1;
const int WORK_CELL = 2;
const int WORK_MASK = 3;

// Bytes of text without the closing zero. lstrcpynA counts the zero, so it is given 64, the size
// of the out buffer.
const std::uint32_t CELL_NAME_LIMIT = 63;

BlitRequest fill(int id, int x, int y, int width, int height, int r, int g, int b, int a) {
    BlitRequest request = blitRequest(id, id, x, y, width, height, OP_FILL);
    request.p1 = r;
    request.p2 = g;
    request.p3 = b;
    request.p4 = a;
    return request;
}

}  // namespace

// The bound is checked by subtraction because the sum itself could overflow; the last index
// accepted gives INT_MAX.
int hyperListCellId(int index) {
    if (index < 0 || index > INT_MAX - SURFACE_HYPER_CELL_FIRST) return -1;
    return SURFACE_HYPER_CELL_FIRST + index;
}

void hyperListCellName(const char* path, char out[64]) {
    char name[PATH_SIZE];
    fileNameOf(name, path ? path : "", 0);
    // A lead byte left at the cut ends the text when it is drawn.
    lstrcpynA(out, name, CELL_NAME_LIMIT + 1);
}

#if LM_BITS == 32
CellPlugins::CellPlugins(const std::string& folder) : folder_(folder), loaded_(0) {}

CellPlugins::~CellPlugins() { unloadPlugins(&list_); }

int CellPlugins::load(SurfaceEngine& engine, int id, const char* path) {
    if (folder_.empty()) return 1;
    // Set after the first attempt whatever it found, so the folder is gone through once per object
    // and not for each refused picture.
    if (!loaded_) {
        loadPluginFolder(folder_.c_str(), &list_);
        loaded_ = 1;
    }
    return engine.loadSurfaceWithPlugins(id, path, 0, 0, 0, &list_);
}
#endif

int makeHyperListCell(SurfaceEngine& engine, SurfaceText& text, const char* path, std::vector<std::uint32_t>* pixels,
                      CellPlugins* plugins) {
    int loaded = engine.loadSurface(WORK_PICTURE, path, nullptr, 0, 0, 0, nullptr);
#if LM_BITS == 32
    if (loaded != 0 && plugins) loaded = plugins->load(engine, WORK_PICTURE, path);
#else
    (void)plugins;
#endif
    if (loaded != 0) return 1;
    int width = 0, height = 0;
    engine.getSize(WORK_PICTURE, &width, &height);
    if (engine.createSurface(WORK_CELL, HYPER_CELL_WIDTH, HYPER_CELL_HEIGHT, 0) != 0) {
        engine.deleteSurface(WORK_PICTURE);
        return 1;
    }
    // The red ground stays visible wherever the thumbnail, which keeps its aspect, does not cover
    // its square.
    engine.fillSurface(WORK_CELL, 238, 0, 0, 255);
    // Clipped, so that the engine keeps the aspect of a tall picture.
    engine.clipRect().set(0, 0, HYPER_CELL_HEIGHT, HYPER_CELL_HEIGHT);
    BlitRequest thumbnail = blitRequest(WORK_CELL, WORK_PICTURE, 0, 0, width, height, OP_STRETCH | OP_CLIP);
    thumbnail.p1 = HYPER_CELL_HEIGHT;
    thumbnail.p2 = HYPER_CELL_HEIGHT;
    thumbnail.p4 = STRETCH_BILINEAR | STRETCH_KEEP_ASPECT;
    engine.blit(thumbnail);
    // Released before the text is drawn, so a large picture is not held longer than needed; width
    // and height live on for the size line.
    engine.deleteSurface(WORK_PICTURE);

    // Text that cannot begin is no failure: the cell is then made without name and size. The text
    // starts at 36, 4 pixels right of the 32 wide thumbnail.
    if (text.begin(engine, WORK_CELL) == 0) {
        char name[64];
        hyperListCellName(path, name);
        text.draw(36, 2, name, 0xFFFFFF, 1);
        char size[32];
        std::snprintf(size, sizeof size, "%dx%d", width, height);
        text.draw(36, 17, size, 0xFFFFFF, 1);
    }

    // The thumbnail opaque, the text on a half-transparent ground.
    if (engine.createSurface(WORK_MASK, HYPER_CELL_WIDTH, HYPER_CELL_HEIGHT, 0) == 0) {
        // The mask holds the alpha as grey: 255 over the first 32 columns, 128 over the other 160.
        engine.blit(fill(WORK_MASK, 0, 0, HYPER_CELL_HEIGHT, HYPER_CELL_HEIGHT, 255, 255, 255, 0));
        engine.blit(fill(WORK_MASK, HYPER_CELL_HEIGHT, 0, HYPER_CELL_WIDTH - HYPER_CELL_HEIGHT, HYPER_CELL_HEIGHT,
                         128, 128, 128, 0));
        BlitRequest alpha = blitRequest(WORK_CELL, WORK_MASK, 0, 0, HYPER_CELL_WIDTH, HYPER_CELL_HEIGHT,
                                        OP_ALPHA_CHANNEL);
        alpha.p1 = 1;
        engine.blit(alpha);
        engine.deleteSurface(WORK_MASK);
    }
    const std::uint32_t* cell = engine.getPixels(WORK_CELL);
    // Copied out before the surface that owns the pixels is deleted: 192 x 32 gives 6144 values.
    pixels->assign(cell, cell + HYPER_CELL_WIDTH * HYPER_CELL_HEIGHT);
    engine.deleteSurface(WORK_CELL);
    return 0;
}

// ---- the worker ----

// What the worker reads and writes. Each entry's pixels are written before
// its state leaves CELL_PENDING, and entries finish in order, so the frame
// tick takes them from the front without a lock.
struct HyperListLoader {
    std::vector<std::string> paths;
    std::string pluginFolder;
    // Sized before the worker starts and not resized while it runs. Element i belongs to the
    // worker while its state is CELL_PENDING and to collect afterwards.
    std::vector<std::vector<std::uint32_t>> pixels;
    std::unique_ptr<volatile LONG[]> states;
    volatile LONG cancelled;
    // Set with cancelled: a stop may be asked for by the interface thread
    // while it is inside a plug-in call itself.
    PluginGiveWay pluginsGiveWay;
    int slot;
    WorkerThread worker;

    int run();
    // Exchanging 0 for 0 changes nothing; it is a read with a full barrier, so a finished state
    // also makes the pixels written before it visible.
    LONG state(size_t i) const { return InterlockedCompareExchange(&states[i], 0, 0); }
};

namespace {

// The worker's job gets an int: the loader's place in this table.
const int LOADER_SLOTS = 16;
HyperListLoader* volatile loaderSlots[LOADER_SLOTS];

// The compare-exchange takes a place only while it is null, so two loaders cannot get the same
// one. -1 when all 16 are taken.
int claimSlot(HyperListLoader* loader) {
    for (int i = 0; i < LOADER_SLOTS; ++i) {
        PVOID was = InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(&loaderSlots[i]), loader,
                                                      nullptr);
        if (!was) return i;
    }
    return -1;
}

void releaseSlot(int slot) {
    if (slot >= 0) InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(&loaderSlots[slot]), nullptr);
}

// Runs on the worker thread. The pointer stays good for the whole run because stop waits for the
// worker before it empties the slot.
int loaderJob(int slot) {
    HyperListLoader* loader = slot >= 0 && slot < LOADER_SLOTS ? loaderSlots[slot] : nullptr;
    return loader ? loader->run() : 1;
}

}  // namespace

int HyperListLoader::run() {
    PluginGiveWayScope giveWayOnStop(pluginsGiveWay);
    SurfaceEngine engine(0, 0, 32);
    TextRenderer renderer(512);
    GdiFont font(this, 0);
    const OsdFontPreset* preset = osdFontPreset(1);
    font.create(nullptr, preset->face, preset->points, preset->weight, preset->italic, preset->pitchAndFamily, 0,
                SHIFTJIS_CHARSET);
    SurfaceText text(renderer);
    text.setFont(font.handle());
#if LM_BITS == 32
    CellPlugins pluginsOfThisThread(pluginFolder);
    CellPlugins* plugins = &pluginsOfThisThread;
#else
    CellPlugins* plugins = nullptr;
#endif
    for (size_t i = 0; i < paths.size(); ++i) {
        // Looked at between pictures only, so a stop still waits for the picture in hand. Entries
        // not reached stay CELL_PENDING.
        if (InterlockedCompareExchange(&cancelled, 0, 0)) break;
        int made = makeHyperListCell(engine, text, paths[i].c_str(), &pixels[i], plugins);
        InterlockedExchange(&states[i], made == 0 ? CELL_MADE : CELL_REFUSED);
    }
    return 0;
}

// ---- the list ----

HyperList::HyperList() : entries_(0), collected_(0) {}

HyperList::~HyperList() { stop(); }

// The order matters: both signals first, then the wait, and only then the slot and the loader,
// which the worker uses until it ends.
void HyperList::stop() {
    if (!loader_) return;
    InterlockedExchange(&loader_->cancelled, 1);
    loader_->pluginsGiveWay.set();
    // Waited for, never killed: a worker ended inside a decoder could leave the heap locked.
    waitForWorker(&loader_->worker);
    releaseSlot(loader_->slot);
    loader_.reset();
}

int HyperList::start(const std::vector<std::string>& paths, const char* folder, const char* pluginFolder) {
    stop();
    folder_ = folder ? folder : "";
    cells_.clear();
    collected_ = 0;
    entries_ = paths.size();
    // No cell id past the top of the range.
    if (entries_ > static_cast<size_t>(INT_MAX - SURFACE_HYPER_CELL_FIRST)) entries_ = 0;
    if (entries_ == 0) return 0;
    std::unique_ptr<HyperListLoader> loader(new HyperListLoader());
    loader->paths.assign(paths.begin(), paths.begin() + static_cast<std::ptrdiff_t>(entries_));
    if (pluginFolder) loader->pluginFolder = pluginFolder;
    loader->pixels.resize(entries_);
    loader->states.reset(new volatile LONG[entries_]);
    for (size_t i = 0; i < entries_; ++i) loader->states[i] = CELL_PENDING;
    loader->cancelled = 0;
    loader->slot = claimSlot(loader.get());
    // The tests run in this order, so no thread is made without a slot. On failure the slot is
    // emptied before the loader goes at the return, and entries_ of 0 leaves nothing pending.
    if (loader->slot < 0 || loader->worker.create(THREAD_PRIORITY_BELOW_NORMAL) != 0 ||
        loader->worker.start(loaderJob, loader->slot) != 0) {
        releaseSlot(loader->slot);
        entries_ = 0;
        return 1;
    }
    // Moving the pointer does not move the loader, so the address in the slot table stays right
    // for the running worker.
    loader_ = std::move(loader);
    return 0;
}

int HyperList::collect(SurfaceEngine& engine) {
    if (!loader_) return 0;
    int taken = 0;
    while (static_cast<size_t>(collected_) < entries_) {
        size_t i = static_cast<size_t>(collected_);
        LONG state = loader_->state(i);
        if (state == CELL_PENDING) break;
        int id = hyperListCellId(collected_);
        std::vector<std::uint32_t>& pixels = loader_->pixels[i];
        // A refused entry, or one whose surface cannot be made, is counted in collected_ but not
        // listed in cells_: of entries 0, 1 and 2 with 1 refused, cells_ gets 0 and 2 and the
        // result is 2.
        if (state == CELL_MADE && engine.createSurface(id, HYPER_CELL_WIDTH, HYPER_CELL_HEIGHT, 0) == 0) {
            std::memcpy(engine.getPixels(id), pixels.data(), pixels.size() * sizeof(std::uint32_t));
            cells_.push_back(collected_);
            ++taken;
        }
        // The swap gives the memory back at once, where clear would keep the capacity.
        std::vector<std::uint32_t>().swap(pixels);
        ++collected_;
    }
    // Every entry is in: the worker is done with the paths.
    if (static_cast<size_t>(collected_) == entries_) stop();
    return taken;
}

void HyperList::close(SurfaceEngine& engine) {
    stop();
    for (int index : cells_) engine.deleteSurface(hyperListCellId(index));
    engine.deleteSurface(SURFACE_HYPER_STRIP);
    cells_.clear();
    entries_ = 0;
    collected_ = 0;
    folder_.clear();
}
