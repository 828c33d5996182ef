# lm64: 64-bit Windows, mingw-w64 posix threads.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(LM_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LM_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LM_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${LM_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${LM_TRIPLET} ${LM_DEPS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Debian's loader for this bitness (the /usr/bin/wine script needs a runnable 32-bit half).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/support/wine-run.sh /usr/lib/wine/wine64)
