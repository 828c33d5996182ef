#include "tools/pack_define_table.h"

#include <cstdio>

// The script compiler is not part of this tree yet. Once it is, this becomes:
//   ScriptCompiler compiler(*charset (or a default CharsetMode), owner, nullptr);
//   if (compiler.compile(rootFolder, outputPath, sourcePath, 0, nullptr) == 0) return 0;
//   std::snprintf(errorText, size, "%s", compiler.errorText());
//   return 1;
int compileDefineTable(const CharsetMode*, HWND__*, const char*, const char*, const char*, char* errorText,
                       size_t size) {
    if (errorText && size) std::snprintf(errorText, size, "%s", "script compiler not available");
    return 1;
}
