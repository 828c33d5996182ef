// Script compiler throughput: writes a generated 100,000-line script into a
// folder, compiles it a few times, and reads the same file with FileHandle
// alone (the I/O floor) in the same run. Prints the best times, lines per
// second and the ratio of the compile to the read; fails when the compiled
// file is not the code of every block of the script.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "bench/bench_data.h"
#include "bench/bench_timing.h"
#include "core/file_handle.h"
#include "core/sjis_string.h"
#include "tools/script_compiler.h"

namespace {

const int LINES = 100000;
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: script_compiler_bench <folder for the script>\n");
        return 2;
    }
    std::string folder = argv[1];
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    std::string source = folder + "bench.txt", output = folder + "bench.sce";
    benchdata::ScriptShape shape = {};
    std::string script = benchdata::scriptSource(LINES, &shape);
    FILE* f = std::fopen(source.c_str(), "wb");
    if (!f || std::fwrite(script.data(), 1, script.size(), f) != script.size()) {
        std::fprintf(stderr, "cannot write %s\n", source.c_str());
        return 1;
    }
    std::fclose(f);

    // A one-line source shows what every compile costs whatever its length:
    // the areas, the object and the output file.
    std::string tiny = folder + "tiny.txt", tinyOutput = folder + "tiny.sce";
    f = std::fopen(tiny.c_str(), "wb");
    if (!f || std::fwrite("ret\r\n", 1, 5, f) != 5) {
        std::fprintf(stderr, "cannot write %s\n", tiny.c_str());
        return 1;
    }
    std::fclose(f);

    CharsetMode charset;
    int result = 0;
    auto compileOnce = [&](const std::string& from, const std::string& to) {
        ScriptCompiler compiler(&charset, nullptr, nullptr);
        result |= compiler.compile("", to.c_str(), from.c_str(), 0);
        if (result) std::fprintf(stderr, "compile failed: %s\n", compiler.errorText());
    };
    double compile = bestSeconds([&] { compileOnce(source, output); });
    double fixed = bestSeconds([&] { compileOnce(tiny, tinyOutput); });
    if (result) benchFailed("compile: the compiler refused a script (its message above)");
    checkCompiledScript("compile", output, shape);
    // ret: one opcode byte, nothing else.
    checkCompiledScript("one-line compile", tinyOutput, benchdata::ScriptShape{1, 0, 0});

    std::vector<char> buffer(script.size());
    unsigned int got = 0;
    double read = bestSeconds([&] {
        FileHandle file(source.c_str());
        if (file.open(FileHandle::READ) == 0) file.read(buffer.data(), 0, file.size(), &got);
    });
    if (got != script.size())
        benchFailed("read: %u bytes of %s, which holds %u", got, source.c_str(), static_cast<unsigned>(script.size()));

    std::printf("script: %d lines, %u bytes\n", LINES, static_cast<unsigned>(script.size()));
    std::printf("compile: %8.2f ms  %12.0f lines/s\n", compile * 1000, LINES / compile);
    std::printf("one-line compile: %8.2f ms  (what every compile costs)\n", fixed * 1000);
    std::printf("read:    %8.2f ms  (FileHandle alone, the I/O floor)\n", read * 1000);
    std::printf("ratio:   %8.1f  (compile time / read time)\n", compile / read);
    return 0;
}
