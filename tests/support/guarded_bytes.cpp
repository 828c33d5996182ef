/*
 * Commits whole pages, makes the last one inaccessible and copies the bytes up against it; the
 * destructor releases the block.
 */
#include "tests/support/guarded_bytes.h"

#include <windows.h>

#include <cstring>

namespace lmtest {

GuardedBytes::GuardedBytes(const std::vector<unsigned char>& bytes)
    : block_(nullptr), data_(nullptr), size_(static_cast<int>(bytes.size())) {
    const size_t page = 4096;
    // 5000 bytes take 2 pages plus the guard; none, the guard alone.
    size_t pages = (bytes.size() + page - 1) / page + 1;
    block_ = VirtualAlloc(nullptr, pages * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    // data() stays null here, though size() still gives the full count.
    if (!block_) return;
    unsigned char* guard = static_cast<unsigned char*>(block_) + (pages - 1) * page;
    DWORD old;
    VirtualProtect(guard, page, PAGE_NOACCESS, &old);
    // Slack falls before the bytes, so start is seldom page-aligned.
    unsigned char* start = guard - bytes.size();
    if (!bytes.empty()) std::memcpy(start, bytes.data(), bytes.size());
    data_ = start;
}

GuardedBytes::~GuardedBytes() {
    if (block_) VirtualFree(block_, 0, MEM_RELEASE);
}

}  // namespace lmtest
