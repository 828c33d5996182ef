// Started by the tests of runProgram: writes its own path, its current folder,
// its raw command line and the items the C runtime parsed from it, one per line,
// then the end line of arg_recorder.h, to the file named by the environment
// variable LM_RECORD_PATH (a folder, given with its trailing backslash: a file
// of its own there named by the process id, for several copies started at
// once). With the item /hold it first waits for the event
// "lm_arg_recorder_hold". Exits with the number of items.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "tests/helpers/arg_recorder.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "/hold") != 0) continue;
        HANDLE hold = OpenEventA(SYNCHRONIZE, FALSE, "lm_arg_recorder_hold");
        if (hold) {
            WaitForSingleObject(hold, 600000);
            CloseHandle(hold);
        }
    }
    char recordPath[MAX_PATH] = {};
    if (!GetEnvironmentVariableA("LM_RECORD_PATH", recordPath, sizeof recordPath)) return 100;
    size_t length = std::strlen(recordPath);
    if (length > 0 && recordPath[length - 1] == '\\')
        std::snprintf(recordPath + length, sizeof recordPath - length, "%lu.txt", GetCurrentProcessId());
    char module[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, module, sizeof module);
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof folder, folder);

    // Written under another name first so that a reader never sees half a record.
    char partial[MAX_PATH + 8];
    std::snprintf(partial, sizeof partial, "%s.part", recordPath);
    FILE* out = std::fopen(partial, "wb");
    if (!out) return 101;
    std::fprintf(out, "%s\n%s\n%s\n", module, folder, GetCommandLineA());
    for (int i = 1; i < argc; i++) std::fprintf(out, "%s\n", argv[i]);
    std::fprintf(out, "%s\n", lmtest::RECORD_END_LINE);
    if (std::fclose(out) != 0) return 101;
    MoveFileA(partial, recordPath);
    return argc - 1;
}
