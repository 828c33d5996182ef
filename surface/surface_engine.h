// The owner of all pixel memory: surfaces kept under integer ids, the clip
// rectangle and the table of pixel operations, all run through blit.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "core/keyed_list.h"
#include "formats/picture_info.h"
#include "surface/operations.h"

class ImageFile;

// One 32-bit picture: bytes B, G, R, A, rows top-down, pitch = width.
struct Surface {
    unsigned char* rawPixels;   // the allocated block: (width * height + 8) * 4 bytes
    uint32_t* pixels;           // first 32-byte aligned address inside rawPixels
    int id;
    int width;
    int height;
    size_t pixelBlockSize;      // bytes of rawPixels
    size_t auxBlockSize;        // bytes asked for the auxiliary block, 0 when none
    unsigned char* rawAux;
    unsigned char* aux;         // 32-byte aligned, zero-filled; the coordinate-map cache
    PictureInfo info;           // all zero for a surface created blank
    // The engine's change count when the pixels last changed: a composer that
    // keeps a result can tell whether its sources moved on.
    unsigned long long generation;
};

// What a caller asks of blit, passed by value.
struct BlitRequest {
    int dstId;
    int srcId;
    int dstX;
    int dstY;
    int srcX;
    int srcY;
    int width;
    int height;
    int operation;   // OP_* optionally | OP_CLIP
    int p1;
    int p2;
    int p3;
    int p4;
    int p5;          // NO_BLEND unless an operation is asked to blend by alpha
};

// A request from (0, 0) of the source: p1-p4 zero, p5 NO_BLEND.
BlitRequest blitRequest(int dstId, int srcId, int dstX, int dstY, int width, int height, int operation);

// What the operation receives after clipping (operation without OP_CLIP).
struct BlitParams {
    int dstX;
    int dstY;
    int srcX;
    int srcY;
    int width;
    int height;
    int operation;
    int p1;
    int p2;
    int p3;
    int p4;
    int p5;
};

// A rectangle of a surface: the part SurfaceEngine::autoTrim kept, the outline
// ShapeDrawer::drawRectangle draws.
struct TrimRect {
    int x;
    int y;
    int width;
    int height;
};

// Flags of SurfaceEngine::autoTrim: the sides that may be cut, and TRIM_EVEN
// to cut opposite sides by the same amount (the smaller one).
enum TrimFlags {
    TRIM_TOP = 1,
    TRIM_BOTTOM = 2,
    TRIM_LEFT = 4,
    TRIM_RIGHT = 8,
    TRIM_EVEN = 0x100,
};

// The largest bin of each histogram of SurfaceEngine::computeHistograms.
struct HistogramPeaks {
    uint32_t red;
    uint32_t green;
    uint32_t blue;
    uint32_t alpha;
};

// The rectangle that clipped blits are held inside, with one saved copy.
class ClipRect {
public:
    ClipRect() { clear(); }
    void clear();
    void set(int x, int y, int width, int height);
    void save();
    void restore();
    // Trims the destination rectangle to the clip rectangle, moving the source
    // origin with the left and top trims. 1 when nothing is left (nothing changed).
    int clip(int& dstX, int& dstY, int& srcX, int& srcY, int& width, int& height) const;

    int x;
    int y;
    int width;
    int height;
    int savedX;
    int savedY;
    int savedWidth;
    int savedHeight;
};

// Tables the colour and filter operations build on first use and keep for the
// engine's life, each with its "not built" mark set by the constructor.
struct LazyTables {
    std::vector<unsigned char> colorBalance;   // 201 rows of 256; [0] == 255: not built
    std::vector<unsigned char> gamma;          // 1000 rows of 256; [0] == 255: not built
    uint32_t noisePalette[256];                // [0] == 0xFFFFFFFF: not built
    unsigned char posterize[256];
    int posterizeLevels;                       // -1: not built
    unsigned char toneCurve[3][256];           // red, green, blue
    int toneCurveParams[4];                    // each -1: not built
};

// A picture decoded apart from any engine, into a block a surface can take
// over (SurfaceEngine::adoptPicture).
struct DecodedPicture {
    PictureInfo info;
    unsigned char* raw;  // the block; its pixels start at the first 32-byte boundary
    size_t bytes;
};

class SurfaceEngine {
public:
    // The viewer passes (0, 0, 32): its clip rectangle stays empty until set.
    SurfaceEngine(int clipWidth, int clipHeight, int bitsPerPixel);
    ~SurfaceEngine();
    SurfaceEngine(const SurfaceEngine&) = delete;
    SurfaceEngine& operator=(const SurfaceEngine&) = delete;

    // Empties every slot and lets each group of operations fill its own.
    void fillOpTable();
    // 0, or 1 for a slot outside 0..OP_COUNT-1.
    int setOperation(int slot, PixelOp op);
    PixelOp operation(int slot) const;

    // Replaces any surface with the id. 0, or 1 (and no surface under the id)
    // when a side is negative or the memory cannot be had.
    int createSurface(int id, int width, int height, int clear);
    Surface* findSurface(int id) const;
    void deleteSurface(int id);
    int deleteAllSurfaces();
    // Frees any old auxiliary block, then allocates and zero-fills bytes.
    // 1 for a null surface, a negative count or no memory.
    int allocateAuxBuffer(Surface* surface, long long bytes);

    ClipRect& clipRect() { return clip_; }
    // 0 done; 1 clipped away, a missing operation or one that could not run;
    // 2 an empty rectangle.
    int blit(BlitRequest request);
    // OP_STRETCH of the request (nearest pixel or p4's resampler) drawing only
    // the part of its destination rectangle (destination x, y, p1, p2) inside
    // the clip rectangle, each pixel the one the unclipped stretch puts there;
    // a clipped blit rescales the source rectangle instead, which moves the
    // pixels slightly. The even and aspect flags act as for the blit.
    // Results as for blit.
    int stretchInClip(BlitRequest request);

    // ---- pictures, copies and whole-surface work (surface/surface_utilities.cpp) ----
    // Results: 0 done, 1 failed (missing id, no codec), 2 nothing to do.

    // Makes surface id from a picture file (path, the picture starting offset
    // bytes in) or, with a null path, from size bytes of memory. Any old
    // surface under the id is gone afterwards even when no codec accepts the
    // picture (result 1). imageFile is used when given and stays the caller's;
    // else one is made with the describe flag.
    int loadSurface(int id, const char* path, const unsigned char* buffer, int offset, int size, int describe,
                    ImageFile* imageFile);
    // The surface id becomes the decoded picture, whose block is the engine's
    // from here (picture->raw is cleared); 1, with nothing changed, when the
    // picture has no block.
    int adoptPicture(int id, DecodedPicture* picture);
    // A block for later surfaces: the engine's from here, kept as the blocks
    // of deleted surfaces are.
    void setSpareBlock(unsigned char* raw, size_t bytes);
    // Bytes of the blocks kept for surfaces to come.
    size_t keptBlockBytes() const;
    // Where fresh pixel blocks come from: operator new[] (nothrow) unless a
    // test puts a stand-in here (null puts the default back) that refuses
    // some blocks with null, as a full 32-bit process refuses them. A
    // stand-in's blocks come from operator new[]: the engine frees them.
    typedef unsigned char* (*PixelBlockSource)(size_t bytes);
    void setPixelBlockSource(PixelBlockSource source);
#if LM_BITS == 32
    // ---- surfaces from picture plug-ins (surface/plugin_surfaces.cpp) ----
    // plugins: a KeyedList of PicturePlugin, tried in list order.
    // The first import filter whose BMP decodes makes surface id from the
    // file (length 0) or length bytes of memory; typeName puts the plug-in's
    // file-type text into the PictureInfo's short name. size is not used: the
    // BMP is decoded with the size it really has. 0, or 1 when no plug-in did.
    int loadSurfaceWithPlugins(int id, const char* pathOrData, int length, int size, int typeName,
                               KeyedList* plugins);
    // Entry index of the archive through the first archive extractor that
    // lists and extracts it, decoded by the codecs or else by an import
    // filter. count gets the number of entries, name (260 bytes) the entry's
    // folder and name, position and size what the listing says of it. 0, or
    // 1 when no plug-in yields the entry.
    int loadArchiveEntry(int id, const char* archive, int index, int* count, char* name, unsigned int* position,
                         unsigned int* size, int describe, KeyedList* plugins);
#endif
    // Writes surface id: with options, in their format (bytesWritten copied
    // back); without, as a 24- or 32-bit BMP (other bits: 1, nothing written).
    int saveSurface(int id, const char* path, int bits, SaveOptions* options);
    // A copy of the source's pixels and PictureInfo under newId; 1 when the
    // source is missing.
    int duplicateSurface(int newId, int sourceId);
    // Exchanges the pixels and sizes of two surfaces; ids, list places and
    // PictureInfo stay, both coordinate-map caches are dropped.
    int swapSurfaces(int a, int b);
    static void fillPixels(uint32_t* pixels, int width, int height, uint32_t value);
    // count pixels from pixels on, in bands where there are many.
    static void fillWords(uint32_t* pixels, size_t count, uint32_t value);
    // Components use their low 8 bits; missing ids are ignored.
    void fillSurface(int id, int r, int g, int b, int a);
    void fillRgb(int id, int r, int g, int b);
    void setAlpha(int id, int alpha);
    // Clears the mask's bits in every pixel.
    void maskOutBits(int id, uint32_t mask);
    // The pixel, or 0xFFFFFFFF for a missing id or a point off the surface.
    uint32_t getPixel(int id, int x, int y) const;
    // Cuts the borders whose every pixel equals key (whole words) from the
    // sides the TrimFlags name; out gets the part kept. 2 when nothing is cut.
    int autoTrim(int id, int flags, uint32_t key, TrimRect* out);
    // Distinct colours, alpha ignored; 0 for a missing id.
    int countColors(int id) const;
    // Counts of each R, G, B and alpha value, and the largest of each.
    int computeHistograms(int id, uint32_t red[256], uint32_t green[256], uint32_t blue[256], uint32_t alpha[256],
                          HistogramPeaks* peaks) const;
    // The pointer may be written through: the surface counts as changed.
    uint32_t* getPixels(int id);
    // Marks a surface changed by code that wrote its pixels directly.
    void markChanged(Surface* surface);
    // The surface's generation; 0 for a missing id.
    unsigned long long generation(int id) const;
    // 1 for a missing id (the outputs are then untouched).
    int getSize(int id, int* width, int* height) const;
    PictureInfo* getPictureInfo(int id) const;

    int clipWidth() const { return clipWidth_; }
    int clipHeight() const { return clipHeight_; }
    int bitsPerPixel() const { return bitsPerPixel_; }
    // Bit 0: the processor offers MMX (the 32-bit build's feature test); always
    // 0 in the 64-bit build. The wide paths of the operations use SSE2, which
    // both builds are compiled for, and give the per-pixel results either way.
    unsigned int processorFlags() const { return processorFlags_; }
    LazyTables& lazyTables() { return tables_; }
    const KeyedList& surfaces() const {
        countListCall();
        return surfaces_;
    }
    // The surface list is the thread's that made the engine and has no lock:
    // a worker is handed the pixels it reads before it starts. Calls on the
    // list (lookups, creations, deletions) from any other thread are counted
    // here, so that tests can tell that a worker made none.
    unsigned long foreignListCalls() const { return foreignListCalls_.load(); }

private:
    // The pixel block of a surface being deleted or replaced is kept for the
    // next surface of about its size (from as large to twice as large): in a
    // folder walk or a batch each picture, its undo copy and its view would
    // otherwise write fresh memory, whose first writes cost the system more
    // than decoding the picture. A few of the largest blocks are kept, up to
    // a bound; all are freed when an allocation fails.
    void keepBlock(unsigned char* raw, size_t bytes);
    unsigned char* takeBlock(size_t bytes, size_t* size);
    void freeKeptBlocks();
    void releaseBlocks(Surface* surface);
    // Gives a surface its pixel block, in place of any it had; 1 when it
    // cannot be had. A kept block of about the size serves first (see
    // keepBlock), zero-filled; a fresh block is zero-filled when clear asks.
    int placePixelBlock(Surface* surface, unsigned long long pixelCount, bool clear);
    static void freeAux(Surface* surface);
    int clipStretch(BlitParams& p) const;
    void fitStretch(const BlitParams& p, long long& dx, long long& dy, long long& p1, long long& p2) const;
    void countListCall() const {
        if (std::this_thread::get_id() != owner_) ++foreignListCalls_;
    }

    int clipWidth_;
    int clipHeight_;
    int bitsPerPixel_;
    unsigned int processorFlags_;
    std::atomic<unsigned long long> changes_{0};
    const std::thread::id owner_ = std::this_thread::get_id();
    mutable std::atomic<unsigned long> foreignListCalls_{0};
    PixelOp ops_[OP_COUNT];
    ClipRect clip_;
    KeyedList surfaces_;
    LazyTables tables_;
    struct KeptBlock {
        unsigned char* raw;
        size_t bytes;
    };
    std::vector<KeptBlock> kept_;
    PixelBlockSource blockSource_;
};

// Writes width x height pixels (rows top-down, pitch = width) as saveSurface
// writes a surface. It asks no engine: a worker writes with it the pixels it
// was handed.
int savePixels(const uint32_t* pixels, int width, int height, const char* path, int bits, SaveOptions* options);

// The picture file at path decoded as loadSurface decodes it (with the
// describe flag), so that the program can have its start's picture decoded on
// a worker while its window is made. The block is cleared before the decoder
// writes it: the clearing shares the first writes' page faults out to the
// band threads. 0, or 1 (nothing allocated) when no codec opens the file, the
// picture is larger than a photo (its claim is left to the open) or the
// memory cannot be had.
int decodePicture(const char* path, int describe, DecodedPicture* out);
