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

// Made before WinMain and never deleted (no destructor): a thread may still
// be ending inside a plug-in call while the globals go.
struct CallSection {
    CRITICAL_SECTION section;
    CallSection() { InitializeCriticalSection(&section); }
};
CallSection callSection;

}  // namespace

PluginCallLock::PluginCallLock() { EnterCriticalSection(&callSection.section); }

PluginCallLock::~PluginCallLock() { LeaveCriticalSection(&callSection.section); }
