// What the benchmarks check once their timing is over: that the work they
// timed was done, against what their input holds. A check that fails ends
// the benchmark at once with exit code 1 and one line on stderr that says
// what was missing, so that no figure of work not done is taken for a speed.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "core/file_system.h"
#include "tools/compiled_script.h"

[[noreturn]] inline void benchFailed(const char* format, ...) {
    std::fflush(stdout);
    std::fprintf(stderr, "BENCHMARK FAILED: ");
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fprintf(stderr, "\n");
    std::fflush(stderr);
    std::exit(1);
}

// The bytes of a file; empty when it cannot be read.
inline std::vector<unsigned char> benchReadFile(const std::string& path) {
    std::vector<unsigned char> bytes;
    readWholeFile(path.c_str(), bytes);
    return bytes;
}

// How often needle stands in the file at path.
inline long benchCountInFile(const std::string& path, const char* needle) {
    const std::vector<unsigned char> bytes = benchReadFile(path);
    const std::string text(bytes.begin(), bytes.end());
    long count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + std::strlen(needle)))
        ++count;
    return count;
}

// Fails unless path holds the code file that a compile of a script of that
// shape writes: a script whose blocks stayed in a comment compiles to a
// define table of a few bytes.
inline void checkCompiledScript(const char* what, const std::string& path, const benchdata::ScriptShape& shape) {
    const std::vector<unsigned char> bytes = benchReadFile(path);
    CompiledScriptHeader header = {};
    if (bytes.size() >= sizeof header) std::memcpy(&header, bytes.data(), sizeof header);
    if (bytes.size() != shape.fileSize() || header.kind != SCRIPT_KIND_CODE || header.codeSize != shape.code ||
        header.dataSize != shape.data || header.offsetTableSize != 4 * shape.entries)
        benchFailed("%s: %s holds %u bytes (kind 0x%08X, code %u, data %u, offset table %u); its script's blocks "
                    "make a code file of %u bytes (code %u, data %u, offset table %u)",
                    what, path.c_str(), static_cast<unsigned>(bytes.size()), static_cast<unsigned>(header.kind),
                    static_cast<unsigned>(header.codeSize), static_cast<unsigned>(header.dataSize),
                    static_cast<unsigned>(header.offsetTableSize), static_cast<unsigned>(shape.fileSize()),
                    static_cast<unsigned>(shape.code), static_cast<unsigned>(shape.data),
                    static_cast<unsigned>(4 * shape.entries));
}
