// Bicubic and Lanczos give the bytes of their definition (the radial kernel
// evaluated tap by tap, the weighted sums divided by the total) on awkward
// sizes and source rectangles, and a stretch drawn only where the clip
// rectangle lets it is the whole stretch cut there, with every filter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "surface/float_math.h"
#include "surface/operations.h"
#include "surface/surface_engine.h"

namespace {

const int DST = 1, SRC = 2, WHOLE = 3;

// Random pixels with the extremes 0 and 255 mixed in, which the weights'
// negative lobes push past the byte range.
void fillNoise(Surface* s, uint32_t seed) {
    uint32_t x = seed;
    for (int i = 0; i < s->width * s->height; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s->pixels[i] = (x % 5 == 0) ? ((x & 0x100) ? 0xFFFFFFFFu : 0u) : x;
    }
}

double kernel(int op, double d2) {
    double d = std::sqrt(d2);
    if (op == OP_BICUBIC) {
        if (d <= 1.0) return 1.25 * d * d * d - 2.25 * d * d + 1.0;
        return -0.75 * d * d * d + 3.75 * d * d - 6.0 * d + 3.0;
    }
    if (d == 0.0) return 1.0;
    const double pi = 3.14159265358979323846;
    auto sinc = [pi](double t) { return sinDouble(pi * t) / (pi * t); };
    return sinc(d) * sinc(d / (op == OP_LANCZOS2 ? 2.0 : 3.0));
}

// The weight of a tap at squared distance d2.
int definedWeight(int op, double d2) {
    const double radius = op == OP_LANCZOS3 ? 3.0 : 2.0;
    return d2 < radius * radius ? static_cast<int>(4096.0 * kernel(op, d2)) : 0;
}

// The resampled pixel (X, Y) straight from the definition.
uint32_t definedPixel(int op, const Surface* s, const BlitRequest& r, int X, int Y) {
    const int taps = op == OP_LANCZOS3 ? 6 : 4, back = taps / 2 - 1;
    double x = static_cast<double>(X) * r.width / r.p1, y = static_cast<double>(Y) * r.height / r.p2;
    long long ix = static_cast<long long>(x), iy = static_cast<long long>(y);
    long long sum[4] = {0, 0, 0, 0}, total = 0;
    for (int j = 0; j < taps; ++j) {
        long long row = r.srcY + iy - back + j;
        if (row < 0 || row >= s->height) continue;
        double dy = static_cast<double>(iy - back + j) - y;
        for (int i = 0; i < taps; ++i) {
            long long col = r.srcX + ix - back + i;
            if (col < 0 || col >= s->width) continue;
            double dx = static_cast<double>(ix - back + i) - x;
            double dx2 = dx * dx, dy2 = dy * dy;
            int w = definedWeight(op, dx2 + dy2);
            uint32_t v = s->pixels[row * s->width + col];
            for (int c = 0; c < 4; ++c) sum[c] += w * static_cast<long long>((v >> (8 * c)) & 0xFF);
            total += w;
        }
    }
    if (total == 0) return 0;
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        long long q = sum[c] / total;
        out |= static_cast<uint32_t>(q < 0 ? 0 : q > 255 ? 255 : q) << (8 * c);
    }
    return out;
}

// The weight grids look their weights up four at a time, or, where the
// processor gathers, eight at a time: each way in turn, for as long as the
// object lives.
class LookupWay {
public:
    explicit LookupWay(bool gather) : used_(gatherWeights(gather)) {}
    ~LookupWay() { gatherWeights(true); }
    // False when gathering was asked for and is not to be had.
    bool taken(bool gather) const { return used_ == gather; }

private:
    bool used_;
};

struct ResampleCase {
    const char* what;
    int srcWidth, srcHeight;
    int srcX, srcY, width, height;   // the source rectangle
    int p1, p2;
};

TEST(Resample, BicubicAndLanczosGiveTheirDefinitionsBytes) {
    const ResampleCase cases[] = {
        {"enlarged by an uneven ratio", 23, 17, 0, 0, 23, 17, 41, 29},
        {"reduced by an uneven ratio", 97, 61, 0, 0, 97, 61, 50, 33},
        {"a rectangle inside the surface, taps read beyond it", 60, 40, 5, 3, 30, 20, 47, 31},
        {"a rectangle on the far edges", 60, 40, 31, 22, 29, 18, 40, 13},
        {"one pixel enlarged", 1, 1, 0, 0, 1, 1, 5, 3},
        {"to one pixel", 3, 2, 0, 0, 3, 2, 1, 1},
        {"reduced far on one axis", 90, 7, 0, 0, 90, 7, 7, 11},
        {"narrower than the taps", 2, 9, 0, 0, 2, 9, 9, 4},
        // Fractions that repeat but for the rounding of the division.
        {"a zoom of 73.5 %", 200, 150, 0, 0, 200, 150, 147, 110},
        {"a zoom of 147 %", 100, 75, 0, 0, 100, 75, 147, 110},
        {"thirds, some taps where a weight changes", 1, 6, 0, 0, 1, 6, 1, 9},
        {"thirds both ways", 6, 6, 0, 0, 6, 6, 9, 9},
    };
    for (bool gather : {false, true}) {
        LookupWay way(gather);
        if (!way.taken(gather)) continue;
        SCOPED_TRACE(gather ? "weights gathered" : "weights four at a time");
        for (const ResampleCase& c : cases) {
            for (int op : {OP_BICUBIC, OP_LANCZOS2, OP_LANCZOS3}) {
                SurfaceEngine engine(0, 0, 32);
                ASSERT_EQ(engine.createSurface(SRC, c.srcWidth, c.srcHeight, 0), 0);
                fillNoise(engine.findSurface(SRC), 2463534242u + c.p1);
                // Placed at (2, 1) of a larger destination: the border stays.
                ASSERT_EQ(engine.createSurface(DST, c.p1 + 3, c.p2 + 2, 0), 0);
                Surface* dst = engine.findSurface(DST);
                for (int i = 0; i < dst->width * dst->height; ++i) dst->pixels[i] = 0x5A5A5A5Au;
                BlitRequest r = {DST, SRC, 2, 1, c.srcX, c.srcY, c.width, c.height, op, c.p1, c.p2, 0, 0, NO_BLEND};
                ASSERT_EQ(engine.blit(r), 0) << c.what;
                int wrong = 0;
                for (int y = 0; y < dst->height; ++y) {
                    for (int x = 0; x < dst->width; ++x) {
                        bool inside = x >= 2 && x < 2 + c.p1 && y >= 1 && y < 1 + c.p2;
                        uint32_t expected =
                            inside ? definedPixel(op, engine.findSurface(SRC), r, x - 2, y - 1) : 0x5A5A5A5Au;
                        uint32_t got = dst->pixels[y * dst->width + x];
                        if (got != expected && wrong++ == 0)
                            ADD_FAILURE() << c.what << ", operation " << op << ": pixel (" << x << ", " << y << ") is "
                                          << std::hex << got << ", defined " << expected;
                    }
                }
                EXPECT_EQ(wrong, 0) << c.what << ", operation " << op;
            }
        }
    }
}

double fromBits(uint64_t bits) {
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

uint64_t toBits(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    return bits;
}

// The weights the grids look up are the definition's where they change (the
// first double with the new weight and doubles up to 4096 either side of
// it), on the edges of every 2^-13 of squared distance (the lookup's entries)
// and at random distances, up to beyond the radius.
TEST(Resample, LookedUpWeightsAreTheDefinitionsWhereTheyChange) {
    for (int op : {OP_BICUBIC, OP_LANCZOS2, OP_LANCZOS3}) {
        const double end = op == OP_LANCZOS3 ? 9.5 : 4.5, step = 1.0 / 65536;
        std::vector<double> d2 = {0.0, 1e-300, 1e-9};
        int changes = 0;
        int previous = definedWeight(op, 0.0);
        for (int k = 1; k * step < end; ++k) {
            const double at = k * step;
            const int w = definedWeight(op, at);
            if (w != previous) {
                // The first double past at - step whose weight is not the one before.
                uint64_t lo = toBits(at - step), hi = toBits(at);
                while (hi - lo > 1) {
                    const uint64_t mid = lo + (hi - lo) / 2;
                    if (definedWeight(op, fromBits(mid)) == previous)
                        lo = mid;
                    else
                        hi = mid;
                }
                // The kernel computed in doubles may cross the whole number
                // again within thousands of doubles.
                d2.push_back(fromBits(hi));
                for (uint64_t apart : {1, 2, 3, 64, 4096})
                    d2.insert(d2.end(), {fromBits(hi - apart), fromBits(hi + apart)});
                ++changes;
            }
            previous = w;
            if (k % 8 == 0) d2.insert(d2.end(), {fromBits(toBits(at) - 1), at});
        }
        ASSERT_GT(changes, 1000) << "operation " << op;
        uint32_t x = 2463534242u;
        for (int i = 0; i < 20000; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            d2.push_back(end * (x / 4294967296.0));
        }
        for (bool gather : {false, true}) {
            LookupWay way(gather);
            if (!way.taken(gather)) continue;
            std::vector<int> got(d2.size());
            resampleWeights(op, d2.data(), static_cast<int>(d2.size()), got.data());
            int wrong = 0;
            for (size_t i = 0; i < d2.size(); ++i) {
                const int expected = definedWeight(op, d2[i]);
                if (got[i] != expected && wrong++ < 5)
                    ADD_FAILURE() << "operation " << op << (gather ? ", gathered" : "") << ": d2 " << std::hexfloat
                                  << d2[i] << std::defaultfloat << " weighs " << got[i] << ", defined " << expected;
            }
            EXPECT_EQ(wrong, 0) << "operation " << op << (gather ? ", gathered" : "");
        }
    }
}

// A picture zoomed into a view that shows part of it: the view holds exactly
// the pixels of the whole zoomed picture from the scroll position, at zooms
// whose positions fall between source pixels everywhere.
TEST(StretchInClip, ThePartShownIsTheWholeStretchCutOut) {
    const int srcWidth = 157, srcHeight = 101, viewWidth = 64, viewHeight = 48;
    const int filters[] = {0, STRETCH_BILINEAR, STRETCH_BICUBIC, STRETCH_LANCZOS2, STRETCH_LANCZOS3};
    const int zooms[] = {18816, 8525, 38400};   // 73.5 %, 33.3 %, 150 % in 1/256 percent
    // The clip rectangle: the whole view, or a part of it away from its corner.
    struct Clip {
        int x, y, width, height;
    } clips[] = {{0, 0, viewWidth, viewHeight}, {5, 4, 50, 37}};
    const uint32_t MARK = 0x12345678u;
    for (int filter : filters) {
        for (int zoom : zooms) {
            const int p1 = static_cast<int>(static_cast<long long>(zoom) * srcWidth / 25600);
            const int p2 = static_cast<int>(static_cast<long long>(zoom) * srcHeight / 25600);
            SurfaceEngine engine(0, 0, 32);
            ASSERT_EQ(engine.createSurface(SRC, srcWidth, srcHeight, 0), 0);
            fillNoise(engine.findSurface(SRC), 88172645u);
            ASSERT_EQ(engine.createSurface(WHOLE, p1, p2, 0), 0);
            BlitRequest whole = {WHOLE, SRC, 0, 0, 0, 0, srcWidth, srcHeight, OP_STRETCH, p1, p2, 0, filter,
                                 NO_BLEND};
            ASSERT_EQ(engine.blit(whole), 0);
            const Surface* zoomed = engine.findSurface(WHOLE);
            // Scroll positions: the corner, an odd place, the far corner, and
            // the picture moved into the view.
            const int scrolls[][2] = {{0, 0}, {13, 7}, {p1 - viewWidth, p2 - viewHeight}, {-9, -5}};
            for (const Clip& clip : clips) {
                for (const auto& scroll : scrolls) {
                    ASSERT_EQ(engine.createSurface(DST, viewWidth, viewHeight, 0), 0);
                    Surface* view = engine.findSurface(DST);
                    for (int i = 0; i < viewWidth * viewHeight; ++i) view->pixels[i] = MARK;
                    engine.clipRect().set(clip.x, clip.y, clip.width, clip.height);
                    BlitRequest r = whole;
                    r.dstId = DST;
                    r.dstX = -scroll[0];
                    r.dstY = -scroll[1];
                    ASSERT_EQ(engine.stretchInClip(r), 0);
                    int wrong = 0;
                    for (int y = 0; y < viewHeight; ++y) {
                        for (int x = 0; x < viewWidth; ++x) {
                            int px = x + scroll[0], py = y + scroll[1];
                            bool shown = x >= clip.x && x < clip.x + clip.width && y >= clip.y &&
                                         y < clip.y + clip.height && px >= 0 && px < p1 && py >= 0 && py < p2;
                            uint32_t expected = shown ? zoomed->pixels[py * p1 + px] : MARK;
                            uint32_t got = view->pixels[y * viewWidth + x];
                            if (got != expected && wrong++ == 0)
                                ADD_FAILURE() << "filter " << filter << ", zoom " << zoom << ", scroll ("
                                              << scroll[0] << ", " << scroll[1] << "), clip at " << clip.x
                                              << ": view pixel (" << x << ", " << y << ") is " << std::hex << got
                                              << ", the whole stretch has " << expected;
                        }
                    }
                    EXPECT_EQ(wrong, 0) << "filter " << filter << ", zoom " << zoom;
                }
            }
        }
    }
}

// A resample large enough to be shared out to threads in bands of rows gives
// what it gives drawn in strips of a few rows, each too small to be shared:
// no row is lost, written twice or computed with another row's weights.
TEST(Resample, BandsOfRowsGiveTheBytesOfStripsDrawnAlone) {
    const int srcWidth = 800, srcHeight = 600, strip = 8;
    for (int filter : {STRETCH_BICUBIC, STRETCH_LANCZOS2, STRETCH_LANCZOS3}) {
        // 73.5 %, where the fractions repeat, and a size where the columns'
        // never do and the rows' repeat every 199 rows (taken class by class).
        for (int p1 : {588, 797}) {
            const int p2 = p1 * 3 / 4;
            SurfaceEngine engine(0, 0, 32);
            ASSERT_EQ(engine.createSurface(SRC, srcWidth, srcHeight, 0), 0);
            fillNoise(engine.findSurface(SRC), 362436069u);
            ASSERT_EQ(engine.createSurface(WHOLE, p1, p2, 0), 0);
            ASSERT_EQ(engine.createSurface(DST, p1, p2, 0), 0);
            BlitRequest r = {WHOLE, SRC, 0, 0, 0, 0, srcWidth, srcHeight, OP_STRETCH, p1, p2, 0, filter, NO_BLEND};
            ASSERT_EQ(engine.blit(r), 0);
            r.dstId = DST;
            for (int y = 0; y < p2; y += strip) {
                engine.clipRect().set(0, y, p1, strip);
                ASSERT_EQ(engine.stretchInClip(r), 0);
            }
            const Surface* whole = engine.findSurface(WHOLE);
            const Surface* strips = engine.findSurface(DST);
            int wrong = 0;
            for (int i = 0; i < p1 * p2; ++i)
                if (whole->pixels[i] != strips->pixels[i] && wrong++ == 0)
                    ADD_FAILURE() << "filter " << filter << ", " << p1 << " wide: pixel (" << i % p1 << ", "
                                  << i / p1 << ") is " << std::hex << whole->pixels[i] << ", drawn in strips "
                                  << strips->pixels[i];
            EXPECT_EQ(wrong, 0) << "filter " << filter << ", " << p1 << " wide";
        }
    }
}

TEST(StretchInClip, NothingInsideTheClipDrawsNothing) {
    SurfaceEngine engine(0, 0, 32);
    ASSERT_EQ(engine.createSurface(SRC, 10, 10, 0), 0);
    ASSERT_EQ(engine.createSurface(DST, 8, 8, 0), 0);
    Surface* dst = engine.findSurface(DST);
    for (int i = 0; i < 64; ++i) dst->pixels[i] = 0x5A5A5A5Au;
    engine.clipRect().set(0, 0, 8, 8);
    BlitRequest r = {DST, SRC, 8, 0, 0, 0, 10, 10, OP_STRETCH, 20, 20, 0, STRETCH_BICUBIC, NO_BLEND};
    EXPECT_EQ(engine.stretchInClip(r), 1);
    r.dstX = 0;
    r.p1 = 0;
    EXPECT_EQ(engine.stretchInClip(r), 1);
    r.p1 = 20;
    r.width = 0;
    EXPECT_EQ(engine.stretchInClip(r), 2);
    r.width = 11;   // a source rectangle beyond the source
    EXPECT_EQ(engine.stretchInClip(r), 1);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(dst->pixels[i], 0x5A5A5A5Au);
}

}  // namespace
