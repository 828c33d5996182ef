// File and memory plumbing the hand-written codecs share: bounded reads of a
// picture from a file, allocations that fail instead of throwing, and handing
// a finished file image to its save target.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/picture_info.h"

// Reads at most maxBytes of a file, starting offset bytes into it, into image
// (fewer when the file ends first). 1 when the file cannot be opened or read,
// the offset lies past its end, or the memory cannot be had.
int loadFileRange(const char* path, unsigned int offset, uint64_t maxBytes,
                  std::vector<unsigned char>& image);

// Resizes to n bytes, zero-filled; false (and empty) when n cannot be had.
bool tryResize(std::vector<unsigned char>& bytes, uint64_t n);

// Hands a finished file image to the save target: copies it to memoryOut (and
// sets bytesWritten) when toMemory is set, else replaces the file at path.
// 1 when there is no target or the file cannot be written.
int storeSaveImage(const std::vector<unsigned char>& image, SaveOptions* options);
