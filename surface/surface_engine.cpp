/*
 * Keeps the numbered surfaces, owns their pixel and auxiliary memory, and sends each blit through
 * a table of operation functions. A blit is checked, clipped if it asks for that, and its
 * destination marked as changed before the operation runs; stretches have their own clipping,
 * because their source and destination differ in size. Large pixel blocks of deleted or resized
 * surfaces go to a small pool, from which the next surface is served before fresh memory is asked
 * for. Surfaces must therefore be released before the pool is emptied.
 */
#include "surface/surface_engine.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/clock.h"
#include "surface/cpu_features.h"
#include "surface/pixel_math.h"

namespace {

// The clip rule in 64 bits, so that no coordinate plus size can overflow.
// Writes back only when something is left.
int clipTo(const ClipRect& c, long long& dx, long long& dy, long long& sx, long long& sy, long long& w,
           long long& h) {
    // Cutting the left or top edge moves the source by the same amount. With a clip of 0..99, x =
    // -10, u = 5 and width 50 become x = 0, u = 15 and width 40.
    long long cx = c.x, cy = c.y, cw = c.width, ch = c.height;
    long long x = dx, y = dy, u = sx, v = sy, width = w, height = h;
    // Rectangles that only touch, such as x + width == cx, share no pixel and count as outside.
    if (cx >= x + width || x >= cx + cw || cy >= y + height || y >= cy + ch) return 1;
    if (x < cx) {
        long long t = cx - x;
        u += t;
        x = cx;
        width -= t;
    }
    if (x + width > cx + cw) width -= x + width - (cx + cw);
    if (y < cy) {
        long long t = cy - y;
        v += t;
        y = cy;
        height -= t;
    }
    if (y + height > cy + ch) height -= y + height - (cy + ch);
    // A clip rectangle of no size can leave a rectangle of no size: nothing is left.
    if (width <= 0 || height <= 0) return 1;
    dx = x;
    dy = y;
    sx = u;
    sy = v;
    w = width;
    h = height;
    return 0;
}

}  // namespace

void ClipRect::clear() {
    x = y = width = height = 0;
    savedX = savedY = savedWidth = savedHeight = 0;
}

void ClipRect::set(int newX, int newY, int newWidth, int newHeight) {
    x = newX;
    y = newY;
    width = newWidth;
    height = newHeight;
}

// There is one saved rectangle, not a stack: a second save before restore overwrites the first.
void ClipRect::save() {
    savedX = x;
    savedY = y;
    savedWidth = width;
    savedHeight = height;
}

void ClipRect::restore() {
    x = savedX;
    y = savedY;
    width = savedWidth;
    height = savedHeight;
}

// With result 1 the six arguments keep their old values.
int ClipRect::clip(int& dstX, int& dstY, int& srcX, int& srcY, int& w, int& h) const {
    long long dx = dstX, dy = dstY, sx = srcX, sy = srcY, ww = w, hh = h;
    if (clipTo(*this, dx, dy, sx, sy, ww, hh) != 0) return 1;
    dstX = static_cast<int>(dx);
    dstY = static_cast<int>(dy);
    srcX = static_cast<int>(sx);
    srcY = static_cast<int>(sy);
    w = static_cast<int>(ww);
    h = static_cast<int>(hh);
    return 0;
}

namespace {

// Gives null instead of throwing, which placePixelBlock relies on for its second attempt. Blocks
// are released with operator delete[], so a replacement source must allocate to match.
unsigned char* newPixelBlock(size_t bytes) {
    return static_cast<unsigned char*>(::operator new[](bytes, std::nothrow));
}

}  // namespace

SurfaceEngine::SurfaceEngine(int clipWidth, int clipHeight, int bitsPerPixel)
    : clipWidth_(clipWidth), clipHeight_(clipHeight), bitsPerPixel_(bitsPerPixel), processorFlags_(0),
      blockSource_(newPixelBlock) {
    clip_.clear();
#if LM_BITS == 32
    CpuInfo cpu;
    if (detectCpu(&cpu) == 0 && (cpu.features & CPU_MMX)) processorFlags_ |= 1;
#endif
    // The register functions run here with the engine only partly set up: the clip rectangle is
    // still empty and the lookup tables have no storage yet, so they should do no more than store
    // operations.
    fillOpTable();
    clip_.set(0, 0, clipWidth, clipHeight);
    tables_.colorBalance.assign(201 * 256, 0);
    tables_.colorBalance[0] = 255;
    tables_.gamma.assign(1000 * 256, 0);
    tables_.gamma[0] = 255;
    std::memset(tables_.noisePalette, 0, sizeof tables_.noisePalette);
    tables_.noisePalette[0] = 0xFFFFFFFFu;
    std::memset(tables_.posterize, 0, sizeof tables_.posterize);
    tables_.posterizeLevels = -1;
    std::memset(tables_.toneCurve, 0, sizeof tables_.toneCurve);
    for (int& v : tables_.toneCurveParams) v = -1;
    arithmeticTables();
    // OP_NOISE draws from the C library generator.
    std::srand(millisecondTime());
}

SurfaceEngine::~SurfaceEngine() {
    // This order matters: deleting the surfaces puts their large blocks into the pool, and the
    // next call frees them.
    deleteAllSurfaces();
    freeKeptBlocks();
}

namespace {

// Smaller blocks are not worth keeping. The bound holds the block made
// ahead for the largest photo (64 megapixels) with a view's beside it, and
// leaves the 32-bit build its address space.
const size_t KEPT_BLOCK_MIN_BYTES = 1u << 20;
const size_t KEPT_BLOCKS = 3;
// A 64 megapixel picture takes 256 MB at four bytes a pixel, which leaves 128 MB for the other
// blocks.
const size_t KEPT_BLOCK_BYTES = 384u << 20;

}  // namespace

// The engine owns the block from here on and may free it at once if its size is outside the pool's
// bounds.
void SurfaceEngine::setSpareBlock(unsigned char* raw, size_t bytes) { keepBlock(raw, bytes); }

// Null brings back the default source.
void SurfaceEngine::setPixelBlockSource(PixelBlockSource source) { blockSource_ = source ? source : newPixelBlock; }

void SurfaceEngine::keepBlock(unsigned char* raw, size_t bytes) {
    if (!raw) return;
    if (bytes < KEPT_BLOCK_MIN_BYTES || bytes > KEPT_BLOCK_BYTES) {
        ::operator delete[](raw);
        return;
    }
    kept_.push_back(KeptBlock{raw, bytes});
    // Largest first; the smallest go while there are too many or too many bytes.
    std::sort(kept_.begin(), kept_.end(), [](const KeptBlock& a, const KeptBlock& b) { return a.bytes > b.bytes; });
    // Blocks of 200, 150 and 100 MB add up to 450, so the 100 MB one is freed. The loop cannot
    // empty the pool, since a single block never exceeds the byte limit.
    while (kept_.size() > KEPT_BLOCKS || keptBlockBytes() > KEPT_BLOCK_BYTES) {
        ::operator delete[](kept_.back().raw);
        kept_.pop_back();
    }
}

unsigned char* SurfaceEngine::takeBlock(size_t bytes, size_t* size) {
    // The smallest that holds the bytes, and not more than twice them: a
    // small picture would hold a large one's memory.
    for (size_t i = kept_.size(); i-- > 0;) {
        // The list is sorted largest first, so walking from the back meets the smallest fitting
        // block first.
        if (kept_[i].bytes < bytes) continue;
        // The blocks further on are at least as large, so the search can stop. For a request of 10
        // MB a block of 20 MB is taken and one of 24 MB refused. Halving the block rather than
        // doubling the request avoids overflow.
        if (kept_[i].bytes / 2 > bytes) break;
        unsigned char* raw = kept_[i].raw;
        *size = kept_[i].bytes;
        kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(i));
        return raw;
    }
    return nullptr;
}

void SurfaceEngine::freeKeptBlocks() {
    for (const KeptBlock& block : kept_) ::operator delete[](block.raw);
    kept_.clear();
}

size_t SurfaceEngine::keptBlockBytes() const {
    size_t total = 0;
    for (const KeptBlock& block : kept_) total += block.bytes;
    return total;
}

void SurfaceEngine::fillOpTable() {
    // Cleared first so that blit can recognise an unfilled slot by its null pointer.
    for (PixelOp& op : ops_) op = nullptr;
    registerBlendOps(*this);
    registerColorOps(*this);
    registerFilterOps(*this);
    registerGeometryOps(*this);
}

// A later call for the same slot replaces the earlier function, and null empties the slot.
int SurfaceEngine::setOperation(int slot, PixelOp op) {
    if (slot < 0 || slot >= OP_COUNT) return 1;
    ops_[slot] = op;
    return 0;
}

PixelOp SurfaceEngine::operation(int slot) const {
    if (slot < 0 || slot >= OP_COUNT) return nullptr;
    return ops_[slot];
}

void SurfaceEngine::releaseBlocks(Surface* s) {
    // Only the pixel block may go to the pool; the auxiliary buffer is freed outright. The
    // pointers are then nulled so that a second release does nothing.
    keepBlock(s->rawPixels, s->pixelBlockSize);
    ::operator delete[](s->rawAux);
    s->rawPixels = nullptr;
    s->pixels = nullptr;
    s->rawAux = nullptr;
    s->aux = nullptr;
    s->pixelBlockSize = 0;
    s->auxBlockSize = 0;
}

// Gives the surface a new pixel block. Its old block stays in place until the new one is secured,
// so a failure leaves the surface as it was.
int SurfaceEngine::placePixelBlock(Surface* s, unsigned long long pixelCount, bool clear) {
    if (!s) return 1;
    // (count + 8) * 4 bytes, checked before it can wrap: a short block is never handed out.
    if (pixelCount > SIZE_MAX / 4 - 8) return 1;
    // The 8 extra pixels are 32 bytes, enough for alignUp32 to skip up to 31. A surface of 100 x
    // 50 asks for 20032 bytes.
    const size_t bytes = (static_cast<size_t>(pixelCount) + 8) * 4;
    // Becomes the real size of a reused block, which may be larger than asked; the pool needs that
    // figure when the block comes back.
    size_t size = bytes;
    unsigned char* raw = takeBlock(bytes, &size);
    const bool reused = raw != nullptr;
    if (!raw) {
        raw = blockSource_(bytes);
        // Memory is short: the pool is given up and the request made once more.
        if (!raw && !kept_.empty()) {
            freeKeptBlocks();
            raw = blockSource_(bytes);
        }
        if (!raw) return 1;
    }
    // A kept block is cleared as a fresh one comes: nothing of the last picture shows.
    if (reused || clear) fillWords(reinterpret_cast<uint32_t*>(alignUp32(raw)), static_cast<size_t>(pixelCount), 0);
    keepBlock(s->rawPixels, s->pixelBlockSize);
    s->rawPixels = raw;
    s->pixels = reinterpret_cast<uint32_t*>(alignUp32(raw));
    s->pixelBlockSize = size;
    return 0;
}

// Takes over the decoded pixels without copying them. A picture without a block is refused before
// the surface with this id is touched.
int SurfaceEngine::adoptPicture(int id, DecodedPicture* picture) {
    if (!picture || !picture->raw) return 1;
    deleteSurface(id);
    Surface* s = static_cast<Surface*>(allocBlock(sizeof(Surface)));
    std::memset(s, 0, sizeof(Surface));
    s->id = id;
    s->info = picture->info;
    s->width = picture->info.width;
    s->height = picture->info.height;
    s->rawPixels = picture->raw;
    s->pixels = reinterpret_cast<uint32_t*>(alignUp32(picture->raw));
    s->pixelBlockSize = picture->bytes;
    surfaces_.put(id, s);
    markChanged(s);
    // The surface owns the block now; clearing the pointer keeps the picture from holding it too.
    picture->raw = nullptr;
    picture->bytes = 0;
    return 0;
}

int SurfaceEngine::createSurface(int id, int width, int height, int clear) {
    // The old surface goes first, even if the new one then fails, so after a result of 1 the id
    // has no surface.
    deleteSurface(id);
    if (width < 0 || height < 0) return 1;
    Surface* s = static_cast<Surface*>(allocBlock(sizeof(Surface)));
    // placePixelBlock hands the old rawPixels to the pool, so it must be null here and not
    // leftover memory.
    std::memset(s, 0, sizeof(Surface));
    s->id = id;
    s->width = width;
    s->height = height;
    // Multiplied in 64 bits: 70000 x 70000 is 4.9 billion, too much for 32. A size of zero is
    // allowed and still gets a small block.
    unsigned long long count = static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height);
    if (placePixelBlock(s, count, clear != 0) != 0) {
        freeBlock(s);
        return 1;
    }
    s->generation = ++changes_;
    surfaces_.put(id, s);
    return 0;
}

Surface* SurfaceEngine::findSurface(int id) const {
    countListCall();
    return static_cast<Surface*>(surfaces_.find(id));
}

void SurfaceEngine::markChanged(Surface* s) {
    // The counter is shared by the engine's surfaces, so a surface recreated under an old id also
    // gets a new number. Null is accepted, which lets blit pass on a failed lookup.
    if (s) s->generation = ++changes_;
}

unsigned long long SurfaceEngine::generation(int id) const {
    const Surface* s = findSurface(id);
    return s ? s->generation : 0;
}

void SurfaceEngine::deleteSurface(int id) {
    countListCall();
    KeyedListNode* node = surfaces_.findNode(id);
    if (!node) return;
    // Released while the node still leads to the surface that holds the block pointers.
    if (node->data) releaseBlocks(static_cast<Surface*>(node->data));
    surfaces_.remove(id);
}

int SurfaceEngine::deleteAllSurfaces() {
    countListCall();
    for (KeyedListNode* node = surfaces_.head(); node; node = node->next)
        if (node->data) releaseBlocks(static_cast<Surface*>(node->data));
    surfaces_.clear();
    return 0;
}

// Unlike placePixelBlock, this frees the old buffer first: its contents are not carried over, and
// after a failure the surface has none.
int SurfaceEngine::allocateAuxBuffer(Surface* s, long long bytes) {
    if (!s) return 1;
    ::operator delete[](s->rawAux);
    s->rawAux = nullptr;
    s->aux = nullptr;
    s->auxBlockSize = 0;
    if (bytes < 0 || static_cast<unsigned long long>(bytes) > SIZE_MAX - 32) return 1;
    unsigned char* raw = static_cast<unsigned char*>(::operator new[](static_cast<size_t>(bytes) + 32, std::nothrow));
    if (!raw) return 1;
    s->rawAux = raw;
    s->aux = alignUp32(raw);
    // Counts the usable bytes without the 32 spare ones, whereas pixelBlockSize includes them.
    s->auxBlockSize = static_cast<size_t>(bytes);
    std::memset(s->aux, 0, static_cast<size_t>(bytes));
    return 0;
}

// The even and aspect flags of a stretch: the destination (dx, dy, p1, p2)
// with its width reduced to the vertical scale and its sizes made even, moved
// back by half the growth.
void SurfaceEngine::fitStretch(const BlitParams& p, long long& dx, long long& dy, long long& p1,
                               long long& p2) const {
    long long width = p.width, height = p.height;
    p1 = p.p1;
    p2 = p.p2;
    dx = p.dstX;
    dy = p.dstY;
    if (p.p4 & STRETCH_KEEP_ASPECT) {
        // Scales are in 1/4096 and divide by the source size, so callers must have ruled out zero.
        // Stretching 200 x 100 to 400 x 100 gives ky = 4096 and kx = 8192, and the width drops to
        // 200. If the height has the larger scale, nothing is reduced.
        long long ky = p2 * 4096 / height;
        long long kx = p1 * 4096 / width;
        if (kx > ky) p1 = width * ky / 4096;
    }
    if (p.p4 & STRETCH_EVEN) {
        // 2 * trunc((p1 + 0.5) * 0.5): an odd size loses one.
        long long e1 = p1 > 0 ? p1 - (p1 & 1) : 0;
        long long e2 = p2 > 0 ? p2 - (p2 & 1) : 0;
        // Growth is measured against the source size: 100 wide stretched to 140 moves 20 to the
        // left, while shrinking moves the destination right.
        dx -= (e1 - width) >> 1;
        dy -= (e2 - height) >> 1;
        p1 = e1;
        p2 = e2;
    }
}

// The destination of a stretch is (dstX, dstY, p1, p2); the source rectangle
// is rescaled to the part of it that survives the clip.
int SurfaceEngine::clipStretch(BlitParams& p) const {
    long long width = p.width, height = p.height;
    long long p1, p2, dx, dy;
    fitStretch(p, dx, dy, p1, p2);
    // Nothing to draw into, and the rescale below divides by these.
    if (p1 <= 0 || p2 <= 0) return 1;
    // The unclipped values are kept because clipTo moves the source by destination pixels, which
    // is the wrong scale here; its sx and sy are computed afresh below.
    long long x0 = dx, y0 = dy, sx0 = p.srcX, sy0 = p.srcY, fullW = p1, fullH = p2;
    long long sx = sx0, sy = sy0;
    if (clipTo(clip_, dx, dy, sx, sy, p1, p2) != 0) return 1;
    // A source 100 wide stretched to 200, with its first 50 columns clipped and 100 left visible,
    // starts 50 * 100 / 200 = 25 columns in and is 100 * 100 / 200 = 50 wide.
    sx = sx0 + (dx - x0) * width / fullW;
    sy = sy0 + (dy - y0) * height / fullH;
    long long newWidth = width * p1 / fullW;
    long long newHeight = height * p2 / fullH;
    // Less than one source pixel left: nothing to stretch.
    if (newWidth <= 0 || newHeight <= 0) return 1;
    p.dstX = static_cast<int>(dx);
    p.dstY = static_cast<int>(dy);
    p.srcX = static_cast<int>(sx);
    p.srcY = static_cast<int>(sy);
    p.width = static_cast<int>(newWidth);
    p.height = static_cast<int>(newHeight);
    p.p1 = static_cast<int>(p1);
    p.p2 = static_cast<int>(p2);
    return 0;
}

// Clips a stretch without rescaling the source rectangle, so no rounding shifts the picture at the
// clip's edge. It clips whether or not OP_CLIP is set, and ignores the request's operation.
int SurfaceEngine::stretchInClip(BlitRequest r) {
    if (r.width <= 0 || r.height <= 0) return 2;
    BlitParams p = {r.dstX, r.dstY, r.srcX, r.srcY, r.width, r.height, OP_STRETCH, r.p1, r.p2, r.p3, r.p4, r.p5};
    long long x0, y0, p1, p2;
    fitStretch(p, x0, y0, p1, p2);
    if (p1 <= 0 || p2 <= 0) return 1;
    // Only the destination matters here; sx and sy are there because clipTo expects a source.
    long long dx = x0, dy = y0, sx = 0, sy = 0, w = p1, h = p2;
    if (clipTo(clip_, dx, dy, sx, sy, w, h) != 0) return 1;
    // The part is placed from the clipped corner: the whole result's corner
    // may lie beyond the int range.
    StretchPart part = {static_cast<int>(dx - x0), static_cast<int>(dy - y0), static_cast<int>(w),
                        static_cast<int>(h)};
    p.dstX = static_cast<int>(dx);
    p.dstY = static_cast<int>(dy);
    // These stay the size of the whole result, so the scale does not depend on how much is
    // visible.
    p.p1 = static_cast<int>(p1);
    p.p2 = static_cast<int>(p2);
    Surface* dst = findSurface(r.dstId);
    markChanged(dst);
    return stretchPart(dst, findSurface(r.srcId), p, part);
}

// Returns 2 for an empty rectangle and 1 for an unknown or empty slot or when clipping leaves
// nothing; otherwise the operation's own result.
int SurfaceEngine::blit(BlitRequest r) {
    if (r.width <= 0 || r.height <= 0) return 2;
    int op = r.operation & ~OP_CLIP;
    if (op < 0 || op >= OP_COUNT || !ops_[op]) return 1;
    BlitParams p = {r.dstX, r.dstY, r.srcX, r.srcY, r.width, r.height, op, r.p1, r.p2, r.p3, r.p4, r.p5};
    // OP_ROTATE and OP_CROSS_FADE receive their rectangle unclipped even when the flag is set.
    if ((r.operation & OP_CLIP) && op != OP_ROTATE && op != OP_CROSS_FADE) {
        if (op == OP_STRETCH || op == OP_ALPHA_STRETCH) {
            if (clipStretch(p) != 0) return 1;
        } else if (clip_.clip(p.dstX, p.dstY, p.srcX, p.srcY, p.width, p.height) != 0) {
            return 1;
        }
    }
    Surface* dst = findSurface(r.dstId);
    // Marked before the operation runs, so the generation rises even if the operation then returns
    // 1.
    markChanged(dst);
    return ops_[op](*this, dst, findSurface(r.srcId), p);
}

BlitRequest blitRequest(int dstId, int srcId, int dstX, int dstY, int width, int height, int operation) {
    BlitRequest r = {};
    r.dstId = dstId;
    r.srcId = srcId;
    r.dstX = dstX;
    r.dstY = dstY;
    r.width = width;
    r.height = height;
    r.operation = operation;
    // Zero would not mean "no blend", so this field cannot be left as initialised. The source
    // corner and p1 to p4 stay 0 until the caller sets them.
    r.p5 = NO_BLEND;
    return r;
}
