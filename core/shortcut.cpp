#include "core/shortcut.h"

#include <windows.h>
#include <shlobj.h>

#include "core/file_system.h"

ShortcutResolver::ShortcutResolver() : link_(nullptr), file_(nullptr) { target_[0] = '\0'; }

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

const char* ShortcutResolver::resolve(const char* linkPath) {
    if (!link_ || !file_ || !linkPath) return nullptr;
    WCHAR wide[MAX_PATH];
    if (!MultiByteToWideChar(CP_ACP, 0, linkPath, -1, wide, MAX_PATH)) return nullptr;
    if (FAILED(file_->Load(wide, STGM_READ))) return nullptr;
    const DWORD flags = SLR_NO_UI | SLR_NOUPDATE | SLR_NOSEARCH | SLR_NOTRACK;
    if (FAILED(link_->Resolve(nullptr, flags))) return nullptr;
    target_[0] = '\0';
    // Read as the system holds it: converted, a name could become another's.
    WCHAR target[MAX_PATH] = {};
    if (link_->GetPath(target, MAX_PATH, nullptr, SLGP_UNCPRIORITY) != S_OK) return nullptr;
    if (spellSystemPath(target, target_, sizeof target_) != 0) return nullptr;
    return target_[0] ? target_ : nullptr;
}

void ShortcutResolver::release() {
    if (file_) file_->Release();
    if (link_) link_->Release();
    file_ = nullptr;
    link_ = nullptr;
}
