#include "core/plugin_library.h"

#include <windows.h>

void* loadPluginLibrary(const char* path) {
    if (!path || !path[0]) return nullptr;
    // A plug-in that cannot be loaded must not make Windows show a box of its own.
    UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = LoadLibraryA(path);
    SetErrorMode(previous);
    return module;
}

void freePluginLibrary(void* module) {
    if (module) FreeLibrary(static_cast<HMODULE>(module));
}

void* findPluginExport(void* module, const char* name) {
    if (!module) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

namespace {

int isValidLocal(HLOCAL handle) { return handle && LocalFlags(handle) != LMEM_INVALID_HANDLE; }

}  // namespace

LocalMemoryBlock::LocalMemoryBlock(void* handle) : handle_(nullptr), data_(nullptr), size_(0) {
    HLOCAL local = static_cast<HLOCAL>(handle);
    if (!isValidLocal(local)) return;
    handle_ = handle;
    data_ = static_cast<const unsigned char*>(LocalLock(local));
    size_ = data_ ? LocalSize(local) : 0;
}

LocalMemoryBlock::~LocalMemoryBlock() {
    if (!handle_) return;
    HLOCAL local = static_cast<HLOCAL>(handle_);
    if (data_) LocalUnlock(local);
    if (LocalFlags(local) != LMEM_INVALID_HANDLE) LocalFree(local);
}

void freeLocalHandle(void* handle) {
    HLOCAL local = static_cast<HLOCAL>(handle);
    if (isValidLocal(local)) LocalFree(local);
}

namespace {

// Made before WinMain and never closed (no destructor): a thread may still
// be ending inside a plug-in call while the globals go. A mutex rather than
// a critical section, so that a wait for it can also end on a give-way signal.
struct CallLock {
    HANDLE mutex;
    DWORD giveWaySlot;  // the thread's give-way event
    CallLock() : mutex(CreateMutexA(nullptr, FALSE, nullptr)), giveWaySlot(TlsAlloc()) {}
};
CallLock callLock;

HANDLE giveWayOfThisThread() {
    if (callLock.giveWaySlot == TLS_OUT_OF_INDEXES) return nullptr;
    return static_cast<HANDLE>(TlsGetValue(callLock.giveWaySlot));
}

}  // namespace

PluginCallLock::PluginCallLock() : held_(0) {
    HANDLE giveWay = giveWayOfThisThread();
    DWORD result;
    DWORD mutexIndex = 0;
    if (giveWay) {
        // The signal first: once it is set no further call starts on this thread.
        HANDLE handles[2] = {giveWay, callLock.mutex};
        result = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
        mutexIndex = 1;
    } else {
        result = WaitForSingleObject(callLock.mutex, INFINITE);
    }
    // Abandoned by a thread that ended inside a call: taken all the same.
    held_ = result == WAIT_OBJECT_0 + mutexIndex || result == WAIT_ABANDONED_0 + mutexIndex;
}

PluginCallLock::~PluginCallLock() {
    if (held_) ReleaseMutex(callLock.mutex);
}

PluginGiveWay::PluginGiveWay() : event_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

PluginGiveWay::~PluginGiveWay() {
    if (event_) CloseHandle(event_);
}

void PluginGiveWay::set() {
    if (event_) SetEvent(event_);
}

PluginGiveWayScope::PluginGiveWayScope(PluginGiveWay& signal) : previous_(giveWayOfThisThread()) {
    if (callLock.giveWaySlot != TLS_OUT_OF_INDEXES) TlsSetValue(callLock.giveWaySlot, signal.event_);
}

PluginGiveWayScope::~PluginGiveWayScope() {
    if (callLock.giveWaySlot != TLS_OUT_OF_INDEXES) TlsSetValue(callLock.giveWaySlot, previous_);
}
