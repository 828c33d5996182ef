/* A picture plug-in for the tests: an import filter for "TSTI" files.
   Layout: "TSTI", a mode byte, width, height, a reserved byte, then
   width x height pixels of B, G, R. The mode steers the answer:
   0 a good 24-bit bitmap; 1 a null bits handle with result 0; 2 a null info
   handle with result 0; 3 result 1; 4 bits shorter than the header asks for;
   5 an info block too short for a header; 6 a good bitmap, but first the
   calling thread's messages are handled, as a plug-in that shows a window
   does, until the event that PUMP_EVENT_FORMAT names for the process is set
   (without that event none are handled). */
#include <windows.h>
#include <string.h>

#include "test_plugin.h"

#define HEAD_SIZE 8
#define MODE_PUMP 6
#define PUMP_EVENT_FORMAT "lm_test_filter_pump_%lu"

/* Built again with another type text for the tests of refused plug-ins. */
#ifndef TYPE_TEXT
#define TYPE_TEXT "00IN"
#endif

static int isOurs(const unsigned char* head) { return memcmp(head, "TSTI", 4) == 0; }

/* The file's bytes, from a path or from memory; NULL when unreadable. */
static unsigned char* readAll(const char* data, long length, unsigned int flag, long* size) {
    if ((flag & 7) == 1) {
        unsigned char* copy = (unsigned char*)LocalAlloc(LMEM_FIXED, (SIZE_T)length);
        if (!copy) return NULL;
        memcpy(copy, data, (size_t)length);
        *size = length;
        return copy;
    }
    HANDLE file = CreateFileA(data, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE) return NULL;
    DWORD bytes = GetFileSize(file, NULL), got = 0;
    unsigned char* buffer = (unsigned char*)LocalAlloc(LMEM_FIXED, bytes ? bytes : 1);
    if (buffer && !ReadFile(file, buffer, bytes, &got, NULL)) got = 0;
    CloseHandle(file);
    *size = (long)got;
    return buffer;
}

__declspec(dllexport) int WINAPI GetPluginInfo(int number, LPSTR buffer, int size) {
    static const char* const texts[4] = {TYPE_TEXT, "Test import filter", "*.tsti", "Test picture"};
    enterCall();
    int length = answerInfo(texts, number, buffer, size);
    leaveCall();
    return length;
}

__declspec(dllexport) int WINAPI IsSupported(LPCSTR name, DWORD fileOrData) {
    enterCall();
    int ours = startsWithMagic(fileOrData, "TSTI");
    leaveCall();
    return ours;
}

__declspec(dllexport) int WINAPI GetPictureInfo(LPCSTR data, long length, unsigned int flag, void* info) {
    return 1;
}

static void handleMessagesUntilReleased(void) {
    char name[64];
    wsprintfA(name, PUMP_EVENT_FORMAT, GetCurrentProcessId());
    HANDLE released = OpenEventA(SYNCHRONIZE, FALSE, name);
    if (!released) return;
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                /* Left for the host's own loop. */
                PostQuitMessage((int)msg.wParam);
                CloseHandle(released);
                return;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (MsgWaitForMultipleObjects(1, &released, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0) break;
    }
    CloseHandle(released);
}

static int decode(LPCSTR data, long length, unsigned int flag, HLOCAL* info, HLOCAL* bits) {
    long size = 0;
    unsigned char* file = readAll(data, length, flag, &size);
    if (!file) return 1;
    int result = 1;
    if (size >= HEAD_SIZE && isOurs(file)) {
        int mode = file[4], width = file[5], height = file[6];
        if (mode == MODE_PUMP) handleMessagesUntilReleased();
        int stride = (width * 3 + 3) & ~3;
        if (size >= HEAD_SIZE + (long)width * height * 3 && mode != 3) {
            BITMAPINFOHEADER* header = (BITMAPINFOHEADER*)LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof *header);
            int bitsSize = stride * height;
            unsigned char* pixels = (unsigned char*)LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT,
                                                               mode == 4 ? bitsSize / 2 : bitsSize);
            header->biSize = sizeof *header;
            header->biWidth = width;
            header->biHeight = height;
            header->biPlanes = 1;
            header->biBitCount = 24;
            if (mode != 4) {
                for (int y = 0; y < height; y++)
                    memcpy(pixels + (height - 1 - y) * stride, file + HEAD_SIZE + y * width * 3, width * 3);
            }
            if (mode == 5) header = (BITMAPINFOHEADER*)LocalReAlloc(header, 6, LMEM_MOVEABLE);
            if (mode == 1) {
                LocalFree(pixels);
                pixels = NULL;
            }
            if (mode == 2) {
                LocalFree(header);
                header = NULL;
            }
            *info = header;
            *bits = pixels;
            result = 0;
        }
    }
    LocalFree(file);
    return result;
}

__declspec(dllexport) int WINAPI GetPicture(LPCSTR data, long length, unsigned int flag, HLOCAL* info,
                                            HLOCAL* bits, FARPROC progress, long user) {
    enterCall();
    /* A decode takes a while: a call from another thread would come in meanwhile. */
    Sleep(1);
    int result = decode(data, length, flag, info, bits);
    leaveCall();
    return result;
}
