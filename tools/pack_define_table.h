// The pack builder's one use of the script compiler: its #define list
// compiled into a define table (.sce).
#pragma once

#include <cstddef>

class CharsetMode;
struct HWND__;

// Compiles source into output with root as the project root, no editor and
// options 0. 0 success; 1 failure, with the compiler's last error text in
// errorText (size bytes).
int compileDefineTable(const CharsetMode* charset, HWND__* owner, const char* rootFolder, const char* outputPath,
                       const char* sourcePath, char* errorText, size_t size);
