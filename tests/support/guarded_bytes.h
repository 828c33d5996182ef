// A copy of some bytes that ends right where a page without access begins:
// reading one byte past them faults (or, for a reader that checks first,
// cannot be done), instead of finding whatever lies there.
#pragma once

#include <vector>

namespace lmtest {

class GuardedBytes {
public:
    explicit GuardedBytes(const std::vector<unsigned char>& bytes);
    ~GuardedBytes();
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;
    const unsigned char* data() const { return data_; }
    int size() const { return size_; }

private:
    void* block_;
    const unsigned char* data_;
    int size_;
};

}  // namespace lmtest
