// File-system helpers over the ANSI Win32 calls. Results: 0 success, 1 failure,
// 2 cancelled by the user.
#pragma once

// Creates every folder of a path (a trailing backslash is allowed); 1 when the
// last folder could not be created, which includes one that already exists.
int makeFolderPath(const char* path);
int fileMissing(const char* path);
// Creates a new empty file, making missing folders; 1 when it exists or cannot be made.
int createEmptyFile(const char* path);
// Deletes a file (read-only ones too), to the recycle bin on request.
int deleteFile(const char* path, int toRecycleBin);
