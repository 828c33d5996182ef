#include "core/shortcut.h"

#include <windows.h>
#include <shlobj.h>

#include "core/file_system.h"
#include "core/sjis_string.h"

ShortcutResolver::ShortcutResolver() : link_(nullptr), file_(nullptr) {}

ShortcutResolver::~ShortcutResolver() { release(); }

int ShortcutResolver::create() {
    release();
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link_)))) {
        link_ = nullptr;
        return 1;
    }
    if (FAILED(link_->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file_)))) {
        file_ = nullptr;
        release();
        return 1;
    }
    return 0;
}

int ShortcutResolver::resolve(const char* linkPath, char* out) {
    out[0] = '\0';
    if (!link_ || !file_ || !linkPath) return 1;
    WCHAR wide[MAX_PATH];
    if (!MultiByteToWideChar(CP_ACP, 0, linkPath, -1, wide, MAX_PATH)) return 1;
    if (FAILED(file_->Load(wide, STGM_READ))) return 1;
    const DWORD flags = SLR_NO_UI | SLR_NOUPDATE | SLR_NOSEARCH | SLR_NOTRACK;
    if (FAILED(link_->Resolve(nullptr, flags))) return 1;
    // The item-ID list names the target as the file system holds it; the path
    // the link hands back may come converted through the code page, a
    // look-alike that names another file. Only a link without the list is
    // read by its path.
    WCHAR target[MAX_PATH] = {};
    PIDLIST_ABSOLUTE items = nullptr;
    if (link_->GetIDList(&items) == S_OK && items) {
        const BOOL read = SHGetPathFromIDListW(items, target);
        CoTaskMemFree(items);
        if (!read) return 1;
    } else if (link_->GetPath(target, MAX_PATH, nullptr, SLGP_UNCPRIORITY) != S_OK) {
        return 1;
    }
    if (!target[0]) return 1;
    return spellSystemPath(target, out, PATH_SIZE);
}

void ShortcutResolver::release() {
    if (file_) file_->Release();
    if (link_) link_->Release();
    file_ = nullptr;
    link_ = nullptr;
}
