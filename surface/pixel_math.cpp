#include "surface/pixel_math.h"

#include <cmath>

namespace {

bool buildTables(ArithmeticTables& t) {
    for (int a = 0; a <= 256; ++a) {
        for (int v = -255; v <= 255; ++v) {
            // Floor toward minus infinity, written out so the table does not
            // depend on how the compiler shifts negative numbers.
            int n = v * a;
            int q = n / 256;
            if (n % 256 != 0 && n < 0) --q;
            t.translucent[a][v + 255] = q;
        }
    }
    for (int i = 0; i < 768; ++i) t.saturate[i] = static_cast<unsigned char>(i < 255 ? i : 255);
    for (int v = -255; v <= 510; ++v) t.clamp[v + 255] = v < 0 ? 0 : (v > 255 ? 255 : v);
    return true;
}

}  // namespace

const ArithmeticTables& arithmeticTables() {
    // Half a megabyte: filled in place, never on the stack.
    static ArithmeticTables tables;
    static const bool built = buildTables(tables);
    (void)built;
    return tables;
}

bool rectInside(const Surface* s, int x, int y, int width, int height) {
    if (!s || !s->pixels || x < 0 || y < 0 || width < 0 || height < 0) return false;
    return static_cast<long long>(x) + width <= s->width && static_cast<long long>(y) + height <= s->height;
}

int rasterShift(long long degrees, int amplitude, int length, int* shift) {
    float theta = static_cast<float>(degrees) * 0.017453292f;
    float v = std::sin(theta) * static_cast<float>(amplitude);
    // |trunc(v)| >= length exactly when |v| >= length; tested before converting
    // so that a huge amplitude never overflows the conversion.
    if (!(std::fabs(v) < static_cast<float>(length))) return 1;
    *shift = static_cast<int>(v);
    return 0;
}
