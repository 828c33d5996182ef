// The Win32 side of the picture plug-ins: loading a plug-in DLL, finding its
// exports, and the Windows local memory its calls hand back.
#pragma once

#include <cstddef>

// The module, or null when it cannot be loaded.
void* loadPluginLibrary(const char* path);
void freePluginLibrary(void* module);
// The export's address, or null when the module does not export it.
void* findPluginExport(void* module, const char* name);

// A local-memory handle that a plug-in returned, locked for reading. The
// block is unlocked and freed when this object goes (unless it was released
// to the caller): the plug-in gave it away.
class LocalMemoryBlock {
public:
    // handle may be null or invalid: data() is then null and size() 0.
    explicit LocalMemoryBlock(void* handle);
    ~LocalMemoryBlock();
    LocalMemoryBlock(const LocalMemoryBlock&) = delete;
    LocalMemoryBlock& operator=(const LocalMemoryBlock&) = delete;

    const unsigned char* data() const { return data_; }
    // What LocalSize reports: the bytes the block really holds.
    size_t size() const { return size_; }

private:
    void* handle_;
    const unsigned char* data_;
    size_t size_;
};

// Frees a handle a plug-in left behind after a failed call, when it is a
// valid local-memory handle; anything else is left alone.
void freeLocalHandle(void* handle);

// Held while a thread calls into a plug-in library: plug-ins are not written
// for calls from several threads at once, and a library loaded twice is one
// module with one set of globals. The same thread may take it again.
// A thread whose calls give way (PluginGiveWayScope) stops waiting once its
// signal is set; the lock is then not held and the call must not be made.
class PluginCallLock {
public:
    PluginCallLock();
    ~PluginCallLock();
    PluginCallLock(const PluginCallLock&) = delete;
    PluginCallLock& operator=(const PluginCallLock&) = delete;

    int held() const { return held_; }

private:
    int held_;
};

// Set by a thread that is about to wait for another whose plug-in calls give
// way to it: the waiting thread may itself hold the lock (inside a plug-in
// that handles messages), so the other must not go on waiting for it. Once
// set it stays set.
class PluginGiveWay {
public:
    PluginGiveWay();
    ~PluginGiveWay();
    PluginGiveWay(const PluginGiveWay&) = delete;
    PluginGiveWay& operator=(const PluginGiveWay&) = delete;

    void set();

private:
    friend class PluginGiveWayScope;
    void* event_;
};

// While it lives, the plug-in calls of the thread that made it give way to
// the signal.
class PluginGiveWayScope {
public:
    explicit PluginGiveWayScope(PluginGiveWay& signal);
    ~PluginGiveWayScope();
    PluginGiveWayScope(const PluginGiveWayScope&) = delete;
    PluginGiveWayScope& operator=(const PluginGiveWayScope&) = delete;

private:
    void* previous_;
};
