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
    // The target's file-system path, as the file system names it, into out
    // (PATH_SIZE bytes): spellSystemPath's results, so a target the code page
    // cannot spell gives PATH_UNSPELLABLE with out naming the deepest of its
    // folders that it can; 1 on any other failure. Never searches for a moved
    // target, shows no dialog and leaves the link file unchanged.
    int resolve(const char* linkPath, char* out);
    void release();

private:
    IShellLinkW* link_;
    IPersistFile* file_;
};
