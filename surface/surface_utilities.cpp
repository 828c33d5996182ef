// The engine's work beyond the blit: surfaces from picture files and memory,
// surfaces written as pictures, copies and swaps, whole-surface fills, the
// automatic trim and the queries.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "formats/image_file.h"
#include "surface/band_pool.h"
#include "surface/pixel_math.h"
#include "surface/surface_engine.h"

namespace {

// Only a photo's block is written before the decoder holds the header's
// claim against the file's data: a damaged file must not have gigabytes
// written. (Also the largest picture decoded ahead at the start.)
const unsigned long long PICTURE_CLEARED_AHEAD_PIXELS = 64ull << 20;

size_t pixelCount(const Surface* s) { return static_cast<size_t>(s->width) * static_cast<size_t>(s->height); }

bool hasPixels(const Surface* s) { return s && s->pixels; }

// Copies text into a fixed field; false when it does not fit (a cut path
// would name another file).
bool copyText(char* field, size_t size, const char* text) {
    size_t n = std::strlen(text);
    if (n >= size) return false;
    std::memcpy(field, text, n + 1);
    return true;
}

// f(pixel) gives the new pixel, for every pixel of the surface.
template <class F>
void eachWord(Surface* s, F f) {
    if (!hasPixels(s)) return;
    uint32_t* p = s->pixels;
    const size_t count = pixelCount(s);
    for (size_t i = 0; i < count; ++i) p[i] = f(p[i]);
}

}  // namespace

void SurfaceEngine::freeAux(Surface* s) {
    ::operator delete[](s->rawAux);
    s->rawAux = nullptr;
    s->aux = nullptr;
    s->auxBlockSize = 0;
}

int SurfaceEngine::loadSurface(int id, const char* path, const unsigned char* buffer, int offset, int size,
                               int describe, ImageFile* imageFile) {
    // The block of the picture the id held is kept for the new one (or
    // another kept block serves it): the first writes to a fresh block of a
    // photo's size cost more than decoding it.
    deleteSurface(id);
    Surface* s = static_cast<Surface*>(allocBlock(sizeof(Surface)));
    std::memset(s, 0, sizeof(Surface));
    s->id = id;
    surfaces_.put(id, s);
    ImageFile* own = imageFile ? nullptr : new (std::nothrow) ImageFile(describe);
    ImageFile* file = imageFile ? imageFile : own;
    int result = 1;
    if (file && file->open(path, buffer, offset, size) == 0 && file->getInfo()) {
        const PictureInfo* info = file->getInfo();
        s->info = *info;
        s->width = info->width;
        s->height = info->height;
        // The pixels the decoder writes, counted in 64 bits: a block for fewer would be overrun.
        unsigned long long count = static_cast<unsigned long long>(s->width >= 0 ? s->width : 0) *
                                   static_cast<unsigned long long>(s->height >= 0 ? s->height : 0);
        // A photo's block is cleared before the decoder writes it, also when
        // fresh: the clearing shares the first writes' page faults out to the
        // band threads. A larger claim is not yet held against the data.
        const bool clear = count <= PICTURE_CLEARED_AHEAD_PIXELS;
        if (s->width >= 0 && s->height >= 0 && placePixelBlock(s, count, clear) == 0) {
            file->decode(reinterpret_cast<unsigned char*>(s->pixels));
            result = 0;
        }
    }
    delete own;
    markChanged(s);
    // No surface stays under the id when the picture could not be made.
    if (result != 0) deleteSurface(id);
    return result;
}

int decodePicture(const char* path, int describe, DecodedPicture* out) {
    if (!out) return 1;
    std::memset(out, 0, sizeof *out);
    ImageFile file(describe);
    if (!path || file.open(path, nullptr, 0, 0) != 0 || !file.getInfo()) return 1;
    const PictureInfo* info = file.getInfo();
    if (info->width < 0 || info->height < 0) return 1;
    unsigned long long count = static_cast<unsigned long long>(info->width) * static_cast<unsigned long long>(info->height);
    if (count > PICTURE_CLEARED_AHEAD_PIXELS || count > SIZE_MAX / 4 - 8) return 1;
    size_t size = (static_cast<size_t>(count) + 8) * 4;
    unsigned char* block = static_cast<unsigned char*>(::operator new[](size, std::nothrow));
    if (!block) return 1;
    out->info = *info;
    uint32_t* pixels = reinterpret_cast<uint32_t*>(alignUp32(block));
    SurfaceEngine::fillWords(pixels, static_cast<size_t>(count), 0);
    file.decode(reinterpret_cast<unsigned char*>(pixels));
    out->raw = block;
    out->bytes = size;
    return 0;
}

int SurfaceEngine::saveSurface(int id, const char* path, int bits, SaveOptions* options) {
    Surface* s = findSurface(id);
    if (!hasPixels(s)) return 1;
    return savePixels(s->pixels, s->width, s->height, path, bits, options);
}

int savePixels(const uint32_t* pixels, int width, int height, const char* path, int bits, SaveOptions* options) {
    if (!pixels) return 1;
    SaveOptions record;
    std::memset(&record, 0, sizeof record);
    if (path && !copyText(record.path, sizeof record.path, path)) return 1;
    if (options) {
        record.memoryOut = options->memoryOut;
        record.formatId = options->formatId;
        record.saveFormat = options->saveFormat;
        record.toMemory = options->toMemory;
        record.option = options->option;
        record.quality = options->quality;
        record.orientation = options->orientation;
        // The caller's fields are copied whole (they are NUL-terminated fields of the same size).
        if (options->sourcePath[0]) std::memcpy(record.sourcePath, options->sourcePath, sizeof record.sourcePath);
        if (options->fntCode[0]) std::memcpy(record.fntCode, options->fntCode, sizeof record.fntCode);
        record.sourcePath[sizeof record.sourcePath - 1] = '\0';
        record.fntCode[sizeof record.fntCode - 1] = '\0';
    } else if (bits == 24 || bits == 32) {
        record.formatId = FORMAT_BMP;
        record.saveFormat = bits == 24 ? 5 : 6;   // "8:8:8 RGB (24 bit)", "8:8:8:8 ARGB (32 bit)"
    } else {
        return 1;
    }
    int result;
    {
        ImageFile file(0);
        result = file.save(reinterpret_cast<const unsigned char*>(pixels), width, height, &record);
    }
    if (options) options->bytesWritten = record.bytesWritten;
    return result;
}

int SurfaceEngine::duplicateSurface(int newId, int sourceId) {
    Surface* src = findSurface(sourceId);
    if (!src) return 1;
    // Creating under the source's own id would free the source first: it is
    // already its own copy.
    if (newId == sourceId) return 0;
    if (createSurface(newId, src->width, src->height, 0) != 0) return 1;
    BlitRequest r = {newId, sourceId, 0, 0, 0, 0, src->width, src->height, OP_COPY, 0, 0, 0, 0, NO_BLEND};
    blit(r);
    findSurface(newId)->info = src->info;
    return 0;
}

int SurfaceEngine::swapSurfaces(int a, int b) {
    Surface* x = findSurface(a);
    Surface* y = findSurface(b);
    if (!x || !y) return 1;
    // The coordinate-map caches belong to the pixels.
    freeAux(x);
    freeAux(y);
    std::swap(x->rawPixels, y->rawPixels);
    std::swap(x->pixels, y->pixels);
    std::swap(x->width, y->width);
    std::swap(x->height, y->height);
    std::swap(x->pixelBlockSize, y->pixelBlockSize);
    markChanged(x);
    markChanged(y);
    return 0;
}

void SurfaceEngine::fillPixels(uint32_t* pixels, int width, int height, uint32_t value) {
    if (!pixels || width <= 0 || height <= 0) return;
    fillWords(pixels, static_cast<size_t>(width) * static_cast<size_t>(height), value);
}

void SurfaceEngine::fillWords(uint32_t* pixels, size_t count, uint32_t value) {
    auto fill = [=](size_t from, size_t to) {
        if (value == 0 || value == 0xFFFFFFFFu)
            std::memset(pixels + from, value == 0 ? 0x00 : 0xFF, (to - from) * 4);
        else
            std::fill(pixels + from, pixels + to, value);
    };
    // Shared out a page at a time: a fill is often the first write to a fresh
    // block, whose every page costs the system a fault of about 10 us, and
    // faults on several threads are served side by side.
    const size_t PAGE_PIXELS = 1024;
    const long long PAGE_COST = 10000;
    const size_t pages = (count + PAGE_PIXELS - 1) / PAGE_PIXELS;
    const int bands = bandsFor(static_cast<long long>(pages), PAGE_COST);
    if (bands <= 1) {
        fill(0, count);
        return;
    }
    runInBands(bands, [&](int band) {
        const size_t from = std::min(count, pages * band / bands * PAGE_PIXELS);
        const size_t to = std::min(count, pages * (band + 1) / bands * PAGE_PIXELS);
        fill(from, to);
    });
}

void SurfaceEngine::fillSurface(int id, int r, int g, int b, int a) {
    Surface* s = findSurface(id);
    if (!hasPixels(s)) return;
    markChanged(s);
    fillPixels(s->pixels, s->width, s->height, packPixel(b & 0xFF, g & 0xFF, r & 0xFF, a & 0xFF));
}

// These three are simple word loops that the compiler runs several pixels a
// step; any pixel count gives the per-pixel result.
void SurfaceEngine::fillRgb(int id, int r, int g, int b) {
    const uint32_t colour = packPixel(b & 0xFF, g & 0xFF, r & 0xFF, 0);
    markChanged(findSurface(id));
    eachWord(findSurface(id), [=](uint32_t p) { return (p & 0xFF000000u) | colour; });
}

void SurfaceEngine::setAlpha(int id, int alpha) {
    const uint32_t a = static_cast<uint32_t>(alpha & 0xFF) << 24;
    markChanged(findSurface(id));
    eachWord(findSurface(id), [=](uint32_t p) { return (p & 0x00FFFFFFu) | a; });
}

void SurfaceEngine::maskOutBits(int id, uint32_t mask) {
    const uint32_t keep = ~mask;
    markChanged(findSurface(id));
    eachWord(findSurface(id), [=](uint32_t p) { return p & keep; });
}

uint32_t SurfaceEngine::getPixel(int id, int x, int y) const {
    const Surface* s = findSurface(id);
    if (!hasPixels(s) || x < 0 || y < 0 || x >= s->width || y >= s->height) return 0xFFFFFFFFu;
    return *pixelAt(s, x, y);
}

int SurfaceEngine::autoTrim(int id, int flags, uint32_t key, TrimRect* out) {
    Surface* s = findSurface(id);
    // -2 is the trim's own scratch surface: it cannot be trimmed through itself.
    if (!s || id == -2) return 1;
    const int w = s->width, h = s->height;
    // Per row, the first and one past the last pixel that differs from the key.
    int firstDiffering = w, pastLastDiffering = 0, firstRow = h, pastLastRow = 0;
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = pixelAt(s, 0, y);
        int a = 0;
        while (a < w && row[a] == key) ++a;
        if (a == w) continue;
        int b = w;
        while (row[b - 1] == key) --b;
        firstDiffering = std::min(firstDiffering, a);
        pastLastDiffering = std::max(pastLastDiffering, b);
        if (firstRow == h) firstRow = y;
        pastLastRow = y + 1;
    }
    int top = (flags & TRIM_TOP) ? firstRow : 0;
    int bottom = (flags & TRIM_BOTTOM) ? pastLastRow : h;
    int left = (flags & TRIM_LEFT) ? firstDiffering : 0;
    int right = (flags & TRIM_RIGHT) ? pastLastDiffering : w;
    if (flags & TRIM_EVEN) {
        // Both sides lose the smaller amount.
        if ((flags & TRIM_LEFT) && (flags & TRIM_RIGHT)) {
            if (left > w - right)
                left = w - right;
            else if (left < w - right)
                right = w - left;
        }
        if ((flags & TRIM_TOP) && (flags & TRIM_BOTTOM)) {
            if (top > h - bottom)
                top = h - bottom;
            else if (top < h - bottom)
                bottom = h - top;
        }
    }
    const int newWidth = right - left, newHeight = bottom - top;
    if (newWidth < 0 || newHeight < 0) return 2;
    if (left == 0 && right == w && top == 0 && bottom == h) return 2;
    if (createSurface(-2, newWidth, newHeight, 0) != 0) return 1;
    BlitRequest r = {-2, id, 0, 0, left, top, newWidth, newHeight, OP_COPY, 0, 0, 0, 0, NO_BLEND};
    blit(r);
    swapSurfaces(id, -2);
    deleteSurface(-2);
    if (out) *out = TrimRect{left, top, newWidth, newHeight};
    return 0;
}

int SurfaceEngine::countColors(int id) const {
    const Surface* s = findSurface(id);
    if (!hasPixels(s)) return 0;
    // One bit per 24-bit colour: 2 MB for the call.
    std::vector<uint32_t> seen(1u << 19, 0);
    const size_t count = pixelCount(s);
    for (size_t i = 0; i < count; ++i) {
        uint32_t c = s->pixels[i] & 0x00FFFFFFu;
        seen[c >> 5] |= 1u << (c & 31);
    }
    int colours = 0;
    for (uint32_t word : seen) colours += __builtin_popcount(word);
    return colours;
}

int SurfaceEngine::computeHistograms(int id, uint32_t red[256], uint32_t green[256], uint32_t blue[256],
                                     uint32_t alpha[256], HistogramPeaks* peaks) const {
    const Surface* s = findSurface(id);
    if (!s) return 1;
    std::fill(red, red + 256, 0u);
    std::fill(green, green + 256, 0u);
    std::fill(blue, blue + 256, 0u);
    std::fill(alpha, alpha + 256, 0u);
    const size_t count = s->pixels ? pixelCount(s) : 0;
    for (size_t i = 0; i < count; ++i) {
        uint32_t p = s->pixels[i];
        ++blue[p & 0xFF];
        ++green[(p >> 8) & 0xFF];
        ++red[(p >> 16) & 0xFF];
        ++alpha[p >> 24];
    }
    if (peaks) {
        peaks->red = *std::max_element(red, red + 256);
        peaks->green = *std::max_element(green, green + 256);
        peaks->blue = *std::max_element(blue, blue + 256);
        peaks->alpha = *std::max_element(alpha, alpha + 256);
    }
    return 0;
}

uint32_t* SurfaceEngine::getPixels(int id) {
    Surface* s = findSurface(id);
    markChanged(s);
    return s ? s->pixels : nullptr;
}

int SurfaceEngine::getSize(int id, int* width, int* height) const {
    const Surface* s = findSurface(id);
    if (!s) return 1;
    if (width) *width = s->width;
    if (height) *height = s->height;
    return 0;
}

PictureInfo* SurfaceEngine::getPictureInfo(int id) const {
    Surface* s = findSurface(id);
    return s ? &s->info : nullptr;
}
