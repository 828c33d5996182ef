// The tools' traced lines go to the test output here: Wine raises an
// exception for debugger output, which kills test programs where its 32-bit
// half runs under qemu-i386.
#include <cstdio>

#include "tools/message_text.h"

namespace {

void printLine(const char* line) {
    std::fputs(line, stdout);
    std::fflush(stdout);
}

const TraceSink installed = setTraceSink(&printLine);

}  // namespace
