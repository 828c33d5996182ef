#!/usr/bin/env bash
# Sourced by the run and test commands: a Japanese Wine session with an X display.
#   lm_wine_start PREFIX [fresh|linked]   sets up the prefix, a display and a persistent wineserver
#   lm_wine_stop                          ends what lm_wine_start started
#   lm_end_prefix_processes PATH...       ends every process of the prefixes at or below PATH
#   lm_test_drives BUILD                  drives T: (BUILD) and Y: (C: again) for the tests
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
export WINEDEBUG=${WINEDEBUG:--all}
# Debian's loaders, called directly: the /usr/bin/wine script insists on the 32-bit one.
LM_WINE64=${LM_WINE64:-/usr/lib/wine/wine64}
LM_WINESERVER=${LM_WINESERVER:-/usr/lib/wine/wineserver64}
export WINELOADER=$LM_WINE64
# No Mono or Gecko download prompts, no desktop menu entries for shortcuts.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}

# Where Wine's 32-bit half runs under qemu-i386, the library that setup.sh
# builds for it (scripts/emulated-mmap.c) is preloaded into every program;
# ld.so's $LIB picks the 32-bit one or the empty 64-bit one.
lm_emulated_mmap=${LM_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/lm-deps}/emulated-mmap
if grep -qs '^enabled' /proc/sys/fs/binfmt_misc/qemu-i386 &&
   [ -f "$lm_emulated_mmap/lib/i386-linux-gnu/lm-emulated-mmap.so" ]; then
  case " ${LD_PRELOAD:-} " in
    *" $lm_emulated_mmap/"*) ;;
    *) export LD_PRELOAD="$lm_emulated_mmap/\$LIB/lm-emulated-mmap.so${LD_PRELOAD:+ $LD_PRELOAD}" ;;
  esac
fi

LM_XVFB_PID=""
LM_XVFB_FDFILE=""

lm_start_xvfb() {
  if [ -n "${DISPLAY:-}" ] && [ "${LM_FORCE_XVFB:-0}" != 1 ]; then return; fi
  # Global, so that lm_wine_stop removes it when a signal ends the wait.
  LM_XVFB_FDFILE=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "${LM_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp 3>"$LM_XVFB_FDFILE" >/dev/null 2>&1 &
  LM_XVFB_PID=$!
  local i
  for i in $(seq 1 100); do
    [ -s "$LM_XVFB_FDFILE" ] && break
    sleep 0.1
  done
  [ -s "$LM_XVFB_FDFILE" ] || { echo "Xvfb did not start" >&2; rm -f "$LM_XVFB_FDFILE"; return 1; }
  export DISPLAY=":$(head -n 1 "$LM_XVFB_FDFILE")"
  rm -f "$LM_XVFB_FDFILE"
  LM_XVFB_FDFILE=""
}

# A pristine prefix is made once per Wine version and copied for every fresh
# run: where the 32-bit half is emulated, making one takes minutes. Two runs
# that find none at once: one makes it, the other waits for it (two wineboots
# in one folder make a template short of what either would have made). A
# template is whole or absent: one found without its registry or its folders
# (an older run interrupted while making it marked it whole all the same) is
# made again.
lm_wine_template() {
  local cache=${LM_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/lm-deps}
  local version; version=$("$LM_WINE64" --version | tr -c 'A-Za-z0-9.\n' '_')
  local template="$cache/wineprefix-$version"
  if ! lm_wine_prefix_whole "$template" || [ ! -f "$template/.complete" ]; then
    mkdir -p "$cache"
    local lock
    exec {lock}>"$template.lock"
    if ! flock -n "$lock"; then
      echo "[wine] waiting for the prefix template that another run is making" >&2
      flock "$lock"
    fi
    if ! lm_wine_prefix_whole "$template" || [ ! -f "$template/.complete" ]; then
      # The lock is not handed to the wineserver, which may outlive the making.
      if ! lm_wine_make_template "$template" {lock}>&-; then
        exec {lock}>&-
        return 1
      fi
    fi
    exec {lock}>&-
  fi
  echo "$template"
}

# What every prefix that wineboot finished holds: its registry, drive C:
# with both halves' system folders, and the folders the 32-bit half's part
# of the making adds last.
lm_wine_prefix_whole() { # prefix
  local part
  for part in system.reg user.reg userdef.reg; do [ -s "$1/$part" ] || return 1; done
  for part in dosdevices/c: drive_c/windows/system32/kernel32.dll drive_c/windows/syswow64/kernel32.dll \
      "drive_c/Program Files" "drive_c/Program Files (x86)" drive_c/windows/command; do
    [ -e "$1/$part" ] || return 1
  done
}

# Makes the template in a folder of its own and moves it into place only when
# wineboot and its wineserver ended well and left a whole prefix. An
# interruption ends the making's processes and removes its folder; so does the
# next making, after one killed outright.
lm_wine_make_template() { # template
  (
    making="$1.making"
    boot=""
    stop_making() {
      [ -z "$boot" ] || { kill -TERM "$boot" 2>/dev/null; wait "$boot" 2>/dev/null; }
      [ ! -d "$making" ] || (export WINEPREFIX=$making; lm_wine_end_server)
      # The 32-bit half's programs, emulated, may outlive their server a while.
      lm_end_prefix_processes "$making"
      rm -rf "$making"
    }
    trap stop_making EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    trap 'exit 129' HUP
    stop_making
    echo "[wine] making the prefix template $1" >&2
    # Waited for in the background, so that a signal is handled at once.
    WINEPREFIX=$making "$LM_WINE64" wineboot -i </dev/null >/dev/null 2>&1 &
    boot=$!
    wait "$boot" || { rc=$?; echo "[wine] wineboot failed (exit code $rc) making $making" >&2; exit 1; }
    WINEPREFIX=$making "$LM_WINESERVER" -w &
    boot=$!
    wait "$boot" || { rc=$?; echo "[wine] the wineserver of $making ended with exit code $rc" >&2; exit 1; }
    boot=""
    if ! lm_wine_prefix_whole "$making"; then
      echo "[wine] wineboot left no whole prefix in $making" >&2
      exit 1
    fi
    touch "$making/.complete"
    (export WINEPREFIX=$making; lm_wine_end_server)
    rm -rf "$1"
    mv "$making" "$1"
  )
}

# A fresh prefix in seconds: the template's programs and libraries (nearly
# all of its size) are hard links to it, every other file (the registry, the
# .ini files) a copy of its own. Wine writes the libraries only when it
# updates a prefix, which this one never does: the update would write them
# in the template.
lm_wine_link_template() { # template prefix
  # Hard links need one file system; on another the prefix is a whole copy.
  if ! cp -al "$1" "$2" 2>/dev/null; then
    rm -rf "$2"
    cp -a "$1" "$2"
    return
  fi
  (cd "$1" && find . -type f ! \( -iname '*.dll' -o -iname '*.exe' -o -iname '*.drv' -o -iname '*.sys' \
      -o -iname '*.nls' -o -iname '*.ocx' -o -iname '*.acm' -o -iname '*.cpl' -o -iname '*.vxd' \
      -o -iname '*.tlb' -o -iname '*.msstyles' -o -iname '*.ax' \) -print0) |
    (cd "$1" && xargs -0 -r cp -p --remove-destination --parents -t "$2")
  echo disable >"$2/.update-timestamp"
}

lm_wine_start() { # prefix [fresh|linked]
  export WINEPREFIX=$1
  lm_start_xvfb
  if [ "${2:-}" = fresh ] || [ "${2:-}" = linked ] || [ ! -f "$WINEPREFIX/system.reg" ]; then
    lm_wine_end_server
    local template; template=$(lm_wine_template) || return 1
    rm -rf "$WINEPREFIX"
    mkdir -p "$(dirname "$WINEPREFIX")"
    if [ "${2:-}" = linked ]; then lm_wine_link_template "$template" "$WINEPREFIX"; else cp -a "$template" "$WINEPREFIX"; fi
    # The template's name of its folder in $TMPDIR is not shared: Wine makes
    # one of the prefix's own, which goes with its server (lm_wine_end_server).
    rm -f "$WINEPREFIX/wineserver"
  fi
  # One persistent server keeps every later process start fast (LM_WINE_PERSIST:
  # for that many seconds after the last process only). Its services start
  # now, with no terminal: started by a test they would hold its output open.
  "$LM_WINESERVER" -p${LM_WINE_PERSIST:-}
  "$LM_WINE64" cmd /c exit </dev/null >/dev/null 2>&1
  # A crashing program ends at once: no debugger starts (Debugger empty) and
  # none is asked about (Auto 1; Auto 0 shows "Do you wish to debug it?" and
  # waits for an answer no one gives). 32-bit programs read the 32-bit view,
  # Wow6432Node. A bare Xvfb has no window manager: Wine then draws the
  # frames and captions itself. One import for all: each reg start costs.
  cat >"$WINEPREFIX/lm-session.reg" <<'REG'
REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\AeDebug]
"Debugger"=""
"Auto"="1"

[HKEY_LOCAL_MACHINE\Software\Wow6432Node\Microsoft\Windows NT\CurrentVersion\AeDebug]
"Debugger"=""
"Auto"="1"

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000
REG
  if [ -n "$LM_XVFB_PID" ] || [ "${LM_WINE_UNMANAGED:-0}" = 1 ]; then
    printf '\n[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\n"Managed"="N"\n' >>"$WINEPREFIX/lm-session.reg"
  fi
  "$LM_WINE64" reg import "Z:$WINEPREFIX/lm-session.reg" </dev/null >/dev/null 2>&1
  rm -f "$WINEPREFIX/lm-session.reg"
  # A query that printed no code page at all failed to run (once in a few
  # hundred session starts on a loaded machine): it is asked again, and its
  # own words are shown if it never answers.
  local acp query attempt
  for attempt in 1 2 3; do
    query=$("$LM_WINE64" reg query 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' /v ACP </dev/null 2>&1)
    acp=$(printf '%s\n' "$query" | tr -d '\r' | awk '/ACP/ {print $3}')
    [ -z "$acp" ] || break
  done
  if [ "$acp" != 932 ]; then
    [ -n "$acp" ] || printf 'reg query printed:\n%s\n' "$query" >&2
    echo "FATAL: Wine's ANSI code page is '${acp:-unknown}', not 932. The ja_JP.UTF-8 locale must be generated and LANG=ja_JP.UTF-8 set." >&2
    return 1
  fi
}

# The folders where Wine may keep the socket of $WINEPREFIX's wineserver:
# Debian's Wine below /run/user/<uid>/wine where that exists, else below a
# folder of the prefix's own in $TMPDIR, named in its file "wineserver";
# Wine's own below /tmp/.wine-<uid>.
lm_wine_server_dirs() {
  local id uid name
  id=$(stat -L -c '%d %i' "${WINEPREFIX:-}" 2>/dev/null) || return 0
  uid=$(id -u)
  # shellcheck disable=SC2086
  name=$(printf 'server-%x-%x' $id)
  echo "/run/user/$uid/wine/$name"
  if [ -f "$WINEPREFIX/wineserver" ]; then echo "${TMPDIR:-/tmp}/$(cat "$WINEPREFIX/wineserver")/$name"; fi
  echo "/tmp/.wine-$uid/$name"
}

# Ends $WINEPREFIX's wineserver and every process of it. Wine leaves the
# server's folder behind; it goes once the server has ended, and so does the
# prefix's own folder in $TMPDIR when nothing else is in it. The folders are
# named only now: where no server runs, -k itself makes them.
lm_wine_end_server() {
  [ -n "${WINEPREFIX:-}" ] || return 0
  local dirs dir
  # Named to the server whether or not the caller exported it: else it ends
  # the default prefix's server, and this one's loses its socket below.
  WINEPREFIX=$WINEPREFIX "$LM_WINESERVER" -k 2>/dev/null || true
  WINEPREFIX=$WINEPREFIX "$LM_WINESERVER" -w 2>/dev/null || true
  dirs=$(lm_wine_server_dirs)
  while read -r dir; do
    [ -n "$dir" ] && [ -d "$dir" ] || continue
    rm -rf "$dir"
    case $dir in "${TMPDIR:-/tmp}"/wine-*) rmdir "$(dirname "$dir")" 2>/dev/null || true ;; esac
  done <<<"$dirs"
}

# Every process started in a Wine prefix at or below one of the given paths
# carries it in its environment (WINEPREFIX): the runner, the test program,
# Wine's own processes and server, the session's Xvfb display. They are asked
# to end, and after 2 s made to; this returns once they have ended (2 s more
# at most), so that none still writes in what the caller removes next.
lm_end_prefix_processes() { # path...
  local path real pid prefix i
  local -a spellings=() patterns=() pids=()
  for path; do
    [ -e "$path" ] || continue
    path=${path%/}
    spellings+=("$path")
    real=$(cd "$path" && pwd -P) && [ "$real" != "$path" ] && spellings+=("$real")
  done
  [ ${#spellings[@]} -gt 0 ] || return 0
  for path in "${spellings[@]}"; do patterns+=(-e "WINEPREFIX=$path"); done
  while read -r pid; do
    pid=${pid#/proc/}
    pid=${pid%/environ}
    [ "$pid" != $$ ] && [ "$pid" != "$BASHPID" ] || continue
    prefix=$(tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | sed -n 's/^WINEPREFIX=//p' | head -n 1)
    for path in "${spellings[@]}"; do
      case $prefix in "$path" | "$path"/*) pids+=("$pid"); break ;; esac
    done
  done < <(env -u WINEPREFIX grep -lszF "${patterns[@]}" /proc/[0-9]*/environ)
  [ ${#pids[@]} -gt 0 ] || return 0
  kill -TERM "${pids[@]}" 2>/dev/null
  for i in $(seq 1 40); do
    [ "$i" != 21 ] || kill -KILL "${pids[@]}" 2>/dev/null
    for pid in "${pids[@]}"; do lm_process_lives "$pid" && break; done
    lm_process_lives "$pid" || return 0
    sleep 0.1
  done
  return 0
}

# True while a process lives: a zombie (whose parent may never reap it) no
# longer does.
lm_process_lives() { # pid
  [ -e "/proc/$1" ] && ! grep -qs '^[0-9]* (.*) Z ' "/proc/$1/stat"
}

lm_wine_stop() {
  lm_wine_end_server
  if [ -n "$LM_XVFB_PID" ]; then
    kill "$LM_XVFB_PID" 2>/dev/null || true
    wait "$LM_XVFB_PID" 2>/dev/null || true
    LM_XVFB_PID=""
  fi
  if [ -n "$LM_XVFB_FDFILE" ]; then rm -f "$LM_XVFB_FDFILE"; LM_XVFB_FDFILE=""; fi
}

# Short drives for the tests, so that their paths do not grow with the
# checkout's depth: T: is the build folder (each build's scratch folder lies
# below it) and Y: is drive C: once more (a file named through another drive).
lm_test_drives() { # build
  ln -sfn "$(cd "$1" && pwd)" "$WINEPREFIX/dosdevices/t:"
  ln -sfn ../drive_c "$WINEPREFIX/dosdevices/y:"
}
