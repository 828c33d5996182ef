/*
 * Decodes a fixture's bytes into cases and plays a case through a surface engine. Reads share one
 * cursor and a failure flag that stays set, so the loader can read many fields before looking at
 * it. One failed read discards the whole file's cases. Replay leaves comparing pixels with the
 * expected ones to the caller.
 */
#include "tests/surface/reference_cases.h"

#include <cstring>

#include "tests/support/fixtures.h"

namespace lmtest {

namespace {

// Holds a reference, so the byte vector must outlive the reader.
class Reader {
public:
    explicit Reader(const std::vector<unsigned char>& bytes) : bytes_(bytes) {}
    bool ok() const { return ok_; }
    int word() {
        if (pos_ + 4 > bytes_.size()) {
            ok_ = false;
            return 0;
        }
        // Little-endian: bytes 78 56 34 12 give 0x12345678.
        uint32_t v = bytes_[pos_] | bytes_[pos_ + 1] << 8 | bytes_[pos_ + 2] << 16 | uint32_t(bytes_[pos_ + 3]) << 24;
        pos_ += 4;
        return static_cast<int>(v);
    }
    std::string text(size_t n) {
        if (pos_ + n > bytes_.size()) {
            ok_ = false;
            return std::string();
        }
        std::string s(reinterpret_cast<const char*>(&bytes_[pos_]), n);
        pos_ += n;
        // Going through c_str() cuts the fixed-width field at its first zero byte, dropping the
        // padding.
        return s.c_str();
    }
    std::vector<uint32_t> pixels(long long count) {
        std::vector<uint32_t> out;
        // At most 1048576 pixels, so a damaged size cannot ask for a huge read.
        if (count < 0 || count > 1 << 20) {
            ok_ = false;
            return out;
        }
        for (long long i = 0; i < count && ok_; ++i) out.push_back(static_cast<uint32_t>(word()));
        return out;
    }
    bool atEnd() const { return pos_ == bytes_.size(); }

private:
    const std::vector<unsigned char>& bytes_;
    size_t pos_ = 0;
    bool ok_ = true;
};

}  // namespace

std::vector<RefCase> loadReferenceCases(const char* fixture, const char* magic, bool withFlags) {
    std::vector<unsigned char> bytes = readFixture(fixture);
    std::vector<RefCase> cases;
    Reader r(bytes);
    if (r.text(4) != magic || r.word() != 1) return cases;
    int count = r.word();
    for (int i = 0; i < count && r.ok(); ++i) {
        RefCase c;
        c.name = r.text(32);
        c.flags = withFlags ? r.word() : 0;
        BlitRequest& q = c.request;
        q.operation = r.word();
        q.p1 = r.word();
        q.p2 = r.word();
        q.p3 = r.word();
        q.p4 = r.word();
        q.p5 = r.word();
        q.dstId = r.word();
        q.srcId = r.word();
        q.dstX = r.word();
        q.dstY = r.word();
        q.srcX = r.word();
        q.srcY = r.word();
        q.width = r.word();
        q.height = r.word();
        for (int& v : c.clip) v = r.word();
        int surfaces = r.word();
        for (int k = 0; k < surfaces && r.ok(); ++k) {
            RefSurface s;
            s.id = r.word();
            s.width = r.word();
            s.height = r.word();
            // Multiplied as long long: 65536 x 65536 would overflow an int, but here reaches the
            // limit check and is refused.
            s.pixels = r.pixels(static_cast<long long>(s.width) * s.height);
            c.surfaces.push_back(s);
        }
        const RefSurface* dst = nullptr;
        for (const RefSurface& s : c.surfaces)
            if (s.id == q.dstId) dst = &s;
        // The expected pixels carry no size of their own; without the destination's size the rest
        // cannot be read.
        if (!dst) return {};
        c.expected = r.pixels(static_cast<long long>(dst->width) * dst->height);
        cases.push_back(c);
    }
    // Bytes left over count as damage too.
    if (!r.ok() || !r.atEnd()) return {};
    return cases;
}

bool replayReferenceCase(const RefCase& c, SurfaceEngine& engine) {
    engine.clipRect().set(c.clip[0], c.clip[1], c.clip[2], c.clip[3]);
    for (const RefSurface& s : c.surfaces) {
        if (engine.createSurface(s.id, s.width, s.height, 0) != 0) return false;
        if (!s.pixels.empty()) std::memcpy(engine.findSurface(s.id)->pixels, s.pixels.data(), s.pixels.size() * 4);
    }
    // The blit's result is not checked here.
    engine.blit(c.request);
    return engine.findSurface(c.request.dstId) != nullptr;
}

}  // namespace lmtest
