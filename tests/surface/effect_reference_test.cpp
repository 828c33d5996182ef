// The colour, filter and effect operations, run through the blit on seeded
// random surfaces, give byte for byte what an independent re-implementation
// computed in integers and float32 steps, and every row of their colour
// tables matches it (tests/fixtures/effects/make_effect_fixtures.py wrote the
// cases, results and table checksums).
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

#include "surface/surface_engine.h"
#include "tests/support/fixtures.h"
#include "tests/surface/reference_cases.h"

namespace {

const int FLAG_COORDINATES = 1;

// Within one step, also across the wrap from the last column or row to the first.
bool nearCoordinate(int a, int b, int size) {
    int d = std::abs(a - b);
    return d <= 1 || d == size - 1;
}

// A coordinate map's result: the source pixels hold their own (x, y) in B and
// G; a pixel passes when it is a whole source pixel within one step of the
// expected one.
bool coordinatePixelPasses(const lmtest::RefCase& c, uint32_t actual, uint32_t expected) {
    if (actual == expected) return true;
    const lmtest::RefSurface* src = nullptr;
    for (const lmtest::RefSurface& s : c.surfaces)
        if (s.id == c.request.srcId) src = &s;
    if (!src) return false;
    int w = c.request.width, h = c.request.height;
    int ax = actual & 0xFF, ay = (actual >> 8) & 0xFF, ex = expected & 0xFF, ey = (expected >> 8) & 0xFF;
    if (ax >= w || ay >= h || src->pixels[static_cast<size_t>(ay) * w + ax] != actual) return false;
    return nearCoordinate(ax, ex, w) && nearCoordinate(ay, ey, h);
}

TEST(EffectOperations, MatchTheIndependentReference) {
    std::vector<lmtest::RefCase> cases = lmtest::loadReferenceCases("effects/cases.bin", "LMEF", true);
    ASSERT_FALSE(cases.empty()) << "effects/cases.bin is missing or damaged";
    std::map<int, int> failuresByOp;
    for (const lmtest::RefCase& c : cases) {
        SurfaceEngine engine(0, 0, 32);
        ASSERT_TRUE(lmtest::replayReferenceCase(c, engine)) << c.name;
        const Surface* dst = engine.findSurface(c.request.dstId);
        for (size_t i = 0; i < c.expected.size(); ++i) {
            bool inMap = (c.flags & FLAG_COORDINATES) && static_cast<int>(i % dst->width) < c.request.width &&
                         static_cast<int>(i / dst->width) < c.request.height;
            bool same = inMap ? coordinatePixelPasses(c, dst->pixels[i], c.expected[i]) : dst->pixels[i] == c.expected[i];
            if (!same) {
                ++failuresByOp[c.request.operation & ~OP_CLIP];
                ADD_FAILURE() << "case " << c.name << ": pixel (" << i % dst->width << ", " << i / dst->width
                              << ") is " << std::hex << dst->pixels[i] << ", expected " << c.expected[i];
                break;
            }
        }
    }
    for (const auto& f : failuresByOp) ADD_FAILURE() << "operation " << f.first << ": " << f.second << " cases differ";
}

struct TableRow {
    int op, p1, p2, p3, p4, channel;
    uint32_t crc;
};

std::vector<TableRow> loadTableRows() {
    std::vector<unsigned char> b = lmtest::readFixture("effects/tables.bin");
    std::vector<TableRow> rows;
    auto word = [&](size_t at) {
        return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24);
    };
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "LMTB" || word(4) != 1) return rows;
    size_t count = word(8);
    if (b.size() != 12 + count * 28) return rows;
    for (size_t i = 0; i < count; ++i) {
        size_t at = 12 + i * 28;
        rows.push_back(TableRow{static_cast<int>(word(at)), static_cast<int>(word(at + 4)), static_cast<int>(word(at + 8)),
                                static_cast<int>(word(at + 12)), static_cast<int>(word(at + 16)),
                                static_cast<int>(word(at + 20)), word(at + 24)});
    }
    return rows;
}

// The colour pattern of the script: every pair of largest and smallest
// channel with the middle one between them, turned among B, G and R.
uint32_t patternPixel(uint32_t x, uint32_t y) {
    uint32_t c[3] = {x, y, (x + y) >> 1};
    uint32_t k = (x + y) % 3;
    return 0xFF000000u | c[(k + 2) % 3] << 16 | c[(k + 1) % 3] << 8 | c[k];
}

// Colour balance, gamma, posterize and tone curves: each row of the tables,
// seen through its operation on the 256 gray values of one opaque row, one
// engine for all, in file order (the tone curves are rebuilt channel by
// channel as the parameters change); the hue operation on a pattern of
// 65,536 colours.
TEST(EffectOperations, ColourTablesMatchTheIndependentReference) {
    std::vector<TableRow> rows = loadTableRows();
    ASSERT_FALSE(rows.empty()) << "effects/tables.bin is missing or damaged";
    SurfaceEngine engine(0, 0, 32);
    ASSERT_EQ(engine.createSurface(1, 256, 1, 0), 0);
    ASSERT_EQ(engine.createSurface(2, 256, 1, 0), 0);
    ASSERT_EQ(engine.createSurface(3, 256, 256, 1), 0);
    ASSERT_EQ(engine.createSurface(4, 256, 256, 0), 0);
    Surface* src = engine.findSurface(2);
    for (uint32_t x = 0; x < 256; ++x) src->pixels[x] = 0xFF000000u | x * 0x010101u;
    Surface* pattern = engine.findSurface(4);
    for (uint32_t y = 0; y < 256; ++y)
        for (uint32_t x = 0; x < 256; ++x) pattern->pixels[y * 256 + x] = patternPixel(x, y);
    Surface* dst = engine.findSurface(1);
    Surface* patternOut = engine.findSurface(3);
    int failures = 0;
    for (const TableRow& r : rows) {
        if (r.channel < 0) {
            engine.blit(BlitRequest{3, 4, 0, 0, 0, 0, 256, 256, r.op, r.p1, r.p2, r.p3, r.p4, NO_BLEND});
            if (crc32(0, reinterpret_cast<const unsigned char*>(patternOut->pixels), 256 * 256 * 4) != r.crc) {
                ++failures;
                ADD_FAILURE() << "operation " << r.op << " (" << r.p1 << ", " << r.p2 << ", " << r.p3
                              << ") on the colour pattern differs";
            }
            continue;
        }
        engine.blit(BlitRequest{1, 2, 0, 0, 0, 0, 256, 1, r.op, r.p1, r.p2, r.p3, r.p4, NO_BLEND});
        unsigned char values[256];
        for (int x = 0; x < 256; ++x) values[x] = static_cast<unsigned char>(dst->pixels[x] >> (8 * r.channel));
        if (crc32(0, values, 256) != r.crc && ++failures <= 10) {
            std::string text;
            for (int x = 0; x < 256; ++x) text += std::to_string(values[x]) + " ";
            ADD_FAILURE() << "operation " << r.op << " (" << r.p1 << ", " << r.p2 << ", " << r.p3 << ", " << r.p4
                          << ") channel " << r.channel << " gives " << text;
        }
    }
    EXPECT_EQ(failures, 0);
}

}  // namespace
