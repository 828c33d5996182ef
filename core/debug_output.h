// Text for the debugger output, which the tool modes report on.
#pragma once

// To the debugger attached to the process, else to a debug monitor that
// listens (the DBWIN buffer), else nowhere. Without a debugger no exception
// is raised to look for one, as OutputDebugStringA does: where Wine's 32-bit
// half runs under qemu-i386 that exception's unwinding kills the process
// once a second thread has run.
void debugOutput(const char* text);
