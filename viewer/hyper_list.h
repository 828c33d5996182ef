// The hyper list: a thumbnail cell of every picture of the shown folder in a
// strip along the right edge of the view. A worker thread makes the cells
// from copies of the folder's paths, with a surface engine, a text renderer
// and a font of its own (and, in lm32, picture plug-ins of its own), so that
// a large folder never holds up the frames; the frame tick takes each
// finished cell into the viewer's engine.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/keyed_list.h"

class SurfaceEngine;
class SurfaceText;
struct HyperListLoader;

#if LM_BITS == 32
// The picture plug-ins that a cell's picture is offered to when the codecs
// refuse it: those of the plug-in folder, loaded on first need by the thread
// that uses them and unloaded with this object. The viewer's own list stays
// the interface thread's; the libraries are shared, and their calls are
// taken one at a time (PluginCallLock). Once the list stops the worker, the
// worker's calls give way instead of waiting for the lock.
class CellPlugins {
public:
    // folder empty: no plug-in folder is set, nothing is offered.
    explicit CellPlugins(const std::string& folder);
    ~CellPlugins();
    CellPlugins(const CellPlugins&) = delete;
    CellPlugins& operator=(const CellPlugins&) = delete;
    // 0 when an import filter read the picture at path into surface id.
    int load(SurfaceEngine& engine, int id, const char* path);

private:
    std::string folder_;
    int loaded_;
    KeyedList list_;
};
#else
class CellPlugins;
#endif

// The surface of cell i, or -1 for an index no cell can have.
int hyperListCellId(int index);
// The name a cell shows: the file name, cut to 63 bytes when longer.
void hyperListCellName(const char* path, char out[64]);
// One cell of 192 x 32 for the picture at path, made in engine (whose ids 1
// to 3 and clip rectangle it uses) and drawn with text, whose font is the
// panels' font: the thumbnail on red, the name and the size. A picture the
// codecs refuse is offered to plugins when given. 0 with the pixels, 1 when
// the picture cannot be loaded.
int makeHyperListCell(SurfaceEngine& engine, SurfaceText& text, const char* path, std::vector<std::uint32_t>* pixels,
                      CellPlugins* plugins = nullptr);

class HyperList {
public:
    HyperList();
    // Stops the worker; the surfaces go with the engine.
    ~HyperList();
    HyperList(const HyperList&) = delete;
    HyperList& operator=(const HyperList&) = delete;

    // Stops any earlier worker, then starts making the cells of the paths
    // (the folder list in its order) of folder; pictures the codecs refuse
    // go to the plug-ins of pluginFolder when it is given (lm32). 1 when no
    // worker can be made.
    int start(const std::vector<std::string>& paths, const char* folder, const char* pluginFolder = nullptr);
    // The cells finished since the last call become surfaces; their count.
    int collect(SurfaceEngine& engine);
    // Stops the worker and deletes the strip and every cell.
    void close(SurfaceEngine& engine);

    const std::string& folder() const { return folder_; }
    int entryCount() const { return static_cast<int>(entries_); }
    // The entries that have a cell, in entry order.
    const std::vector<int>& cells() const { return cells_; }
    // Entries whose cell is neither taken in nor refused yet.
    int pending() const { return static_cast<int>(entries_) - collected_; }

private:
    void stop();

    std::unique_ptr<HyperListLoader> loader_;
    std::string folder_;
    size_t entries_;
    int collected_;
    std::vector<int> cells_;
};
