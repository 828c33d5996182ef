#!/usr/bin/env bash
# Brings a Debian 12 machine to the point where both programs build and their
# tests run: apt packages, the Japanese locale, and the static dependency builds.
# Every step skips itself when its result is already there.
set -euo pipefail

LM_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
LM_DEPS_CACHE=${LM_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/lm-deps}
export LM_ROOT LM_DEPS_CACHE

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi

LM_APT_PACKAGES=(
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix gcc-mingw-w64-i686-posix gcc-mingw-w64-x86-64-posix
  binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 libz-mingw-w64-dev
  cmake make nasm dpkg-dev pkg-config googletest python3
  wine wine64 wine32:i386 xvfb xauth x11-utils imagemagick
  locales fonts-ipafont-gothic fonts-ipafont-mincho
  libjpeg-turbo-progs libimage-exiftool-perl pngcheck libtiff-tools
  fp-utils-3.2.2 p7zip-full
)

# Tools a caller needs besides, such as the benchmarks' peers.
read -r -a lm_extra_packages <<< "${LM_EXTRA_PACKAGES:-}"
LM_APT_PACKAGES+=("${lm_extra_packages[@]}")

lm_log() { printf '[setup] %s\n' "$*" >&2; }

lm_missing_packages() {
  local p missing=()
  for p in "${LM_APT_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  printf '%s\n' "${missing[@]}"
}

lm_enable_sources() {
  local changed=0
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386; changed=1
  fi
  # apt-get source needs deb-src entries for bookworm.
  if ! grep -rqs 'deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    $SUDO tee /etc/apt/sources.list.d/lm-deb-src.sources >/dev/null <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    changed=1
  fi
  echo $changed
}

lm_install_packages() {
  local changed missing
  changed=$(lm_enable_sources)
  mapfile -t missing < <(lm_missing_packages)
  if [ "$changed" = 1 ] || [ -n "${missing[*]}" ]; then
    lm_log "apt-get update"
    $SUDO apt-get update -qq
  fi
  if [ -n "${missing[*]}" ]; then
    lm_log "installing: ${missing[*]}"
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
}

lm_setup_locale() {
  if locale -a 2>/dev/null | grep -qix 'ja_JP.utf8'; then return; fi
  lm_log "generating the ja_JP.UTF-8 locale"
  if grep -q '^# *ja_JP.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    $SUDO sed -i 's/^# *ja_JP.UTF-8 UTF-8/ja_JP.UTF-8 UTF-8/' /etc/locale.gen
  elif ! grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'ja_JP.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  fi
  $SUDO locale-gen >/dev/null
}

# Wine's 32-bit half is an i386 Linux program. Some kernels are built without
# 32-bit support; there it runs under qemu-i386, registered with binfmt_misc,
# with a small library of ours preloaded (scripts/emulated-mmap.c) that makes
# a process start take a second instead of a minute.
lm_setup_ia32() {
  if ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
    lm_register_qemu
  fi
  if grep -qs '^enabled' /proc/sys/fs/binfmt_misc/qemu-i386; then
    lm_build_emulated_mmap
  fi
}

lm_register_qemu() {
  lm_log "this kernel cannot run i386 programs: running Wine's 32-bit half under qemu-i386"
  if ! dpkg-query -W -f='${Status}' qemu-user-static 2>/dev/null | grep -q 'install ok installed'; then
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends qemu-user-static >/dev/null
  fi
  local misc=/proc/sys/fs/binfmt_misc
  [ -e "$misc/register" ] || $SUDO mount -t binfmt_misc binfmt_misc "$misc"
  if [ ! -e "$misc/qemu-i386" ]; then
    printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F' \
      | $SUDO tee "$misc/register" >/dev/null
  fi
  /usr/lib/wine/wine --version >/dev/null 2>&1 || { lm_log "Wine's 32-bit half still cannot run"; return 1; }
}

# The preloaded library, for 32-bit programs, and an empty one under the
# 64-bit library folder name, so that the same LD_PRELOAD (with ld.so's $LIB)
# costs 64-bit programs nothing. Remade when its source changes.
lm_build_emulated_mmap() {
  local source="$LM_ROOT/scripts/emulated-mmap.c" dir="$LM_DEPS_CACHE/emulated-mmap"
  local lib32="$dir/lib/i386-linux-gnu/lm-emulated-mmap.so" lib64="$dir/lib/x86_64-linux-gnu/lm-emulated-mmap.so"
  if [ -f "$lib32" ] && [ -f "$lib64" ] && [ ! "$source" -nt "$lib32" ]; then return; fi
  if ! command -v gcc >/dev/null; then
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends gcc >/dev/null
  fi
  lm_log "building the mmap library for the emulated 32-bit half"
  mkdir -p "$(dirname "$lib32")" "$(dirname "$lib64")"
  # Temporary names of this run's own: two checkouts may set up at once.
  gcc -m32 -O2 -Wall -Wextra -fPIC -shared -nostdlib "$source" -o "$lib32.$$.tmp"
  printf '' | gcc -x c -O2 -fPIC -shared -nostdlib - -o "$lib64.$$.tmp"
  mv "$lib64.$$.tmp" "$lib64"
  mv "$lib32.$$.tmp" "$lib32"
}

lm_setup() {
  lm_install_packages
  lm_setup_locale
  lm_setup_ia32
  bash "$LM_ROOT/scripts/build-deps.sh"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  lm_setup
fi
