// Resolves shortcut (.lnk) files through the shell-link interface. COM must be
// initialised on the calling thread.
#pragma once

struct IShellLinkW;
struct IPersistFile;

class ShortcutResolver {
public:
    ShortcutResolver();
    ~ShortcutResolver();
    ShortcutResolver(const ShortcutResolver&) = delete;
    ShortcutResolver& operator=(const ShortcutResolver&) = delete;

    // 0 success, 1 when the shell-link object cannot be made.
    int create();
    // The target's file-system path, kept in the object; null on any failure,
    // also for a target the code page cannot spell. Never searches for a
    // moved target, shows no dialog and leaves the link file unchanged.
    const char* resolve(const char* linkPath);
    void release();

private:
    IShellLinkW* link_;
    IPersistFile* file_;
    char target_[260];
};
