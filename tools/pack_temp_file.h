// The archive on its way to disk: written into a temporary file in the
// target's folder, which takes the target's place only when it is complete.
// A build that fails or is stopped discards it, so the old archive stays whole
// and no temporary file is left. Written in pieces at any offset, since an
// archive may come close to 4 GB; a gap before a write reads as zeros.
#pragma once

#include <cstdint>

class FileHandle;

class PackTempFile {
public:
    explicit PackTempFile(const char* target);
    // Discards what was not committed.
    ~PackTempFile();
    PackTempFile(const PackTempFile&) = delete;
    PackTempFile& operator=(const PackTempFile&) = delete;

    // Makes the temporary file; 1 when it cannot be made.
    int open();
    int write(const void* bytes, uint32_t offset, uint32_t size);
    // Closes the file, which waits aside for commit (and can be read meanwhile).
    int close();
    // Closes the file and puts it in the target's place (a read-only target
    // too); on failure the temporary file is deleted and the target kept.
    int commit();
    void discard();
    const char* target() const { return target_; }
    // Empty before open and after commit or discard.
    const char* temporaryPath() const { return temp_; }

private:
    char target_[260];
    char temp_[260];
    FileHandle* file_;  // open while the temporary file is being written
};
