#include "core/debug_output.h"

#include <windows.h>

#include <cstring>

#include "core/sjis_string.h"

namespace {

// The monitor's side of the buffer: the writer's process id, then the text
// and its NUL.
const DWORD DBWIN_SIZE = 4096;
// Past this a monitor that does not take the buffer is given up on.
const DWORD MONITOR_WAIT = 10000;

struct Handle {
    HANDLE h;
    explicit Handle(HANDLE handle) : h(handle) {}
    ~Handle() {
        if (h) CloseHandle(h);
    }
};

}  // namespace

void debugOutput(const char* text) {
    if (IsDebuggerPresent()) {
        OutputDebugStringA(text);
        return;
    }
    Handle lock(OpenMutexA(SYNCHRONIZE, FALSE, "DBWinMutex"));
    if (!lock.h) return;  // no monitor listens
    Handle buffer(OpenFileMappingA(FILE_MAP_WRITE, FALSE, "DBWIN_BUFFER"));
    Handle ready(OpenEventA(SYNCHRONIZE, FALSE, "DBWIN_BUFFER_READY"));
    Handle written(OpenEventA(EVENT_MODIFY_STATE, FALSE, "DBWIN_DATA_READY"));
    if (!buffer.h || !ready.h || !written.h) return;
    const DWORD taken = WaitForSingleObject(lock.h, MONITOR_WAIT);
    if (taken != WAIT_OBJECT_0 && taken != WAIT_ABANDONED) return;
    if (char* view = static_cast<char*>(MapViewOfFile(buffer.h, FILE_MAP_WRITE, 0, 0, DBWIN_SIZE))) {
        // Pieces as long as the buffer holds, each taken by the monitor in turn.
        const size_t room = DBWIN_SIZE - sizeof(DWORD) - 1;
        size_t left = std::strlen(text);
        do {
            if (WaitForSingleObject(ready.h, MONITOR_WAIT) != WAIT_OBJECT_0) break;
            // A piece ends between characters: a monitor shows each alone.
            size_t n = 0;
            while (n < left) {
                const size_t step = isLeadByte(static_cast<unsigned char>(text[n])) && n + 1 < left ? 2 : 1;
                if (n + step > room) break;
                n += step;
            }
            const DWORD process = GetCurrentProcessId();
            std::memcpy(view, &process, sizeof process);
            std::memcpy(view + sizeof process, text, n);
            view[sizeof process + n] = '\0';
            SetEvent(written.h);
            text += n;
            left -= n;
        } while (left > 0);
        UnmapViewOfFile(view);
    }
    ReleaseMutex(lock.h);
}
