#!/usr/bin/env bash
# Runs a Windows program under Wine as the Windows tests expect it: quietly, in a Wine prefix of
# its own (made on first use), with a Chinese locale, so that the ANSI code page is 936, and
# without the .NET and HTML engines that Wine would otherwise offer to download.
#
#     wine-run.sh PROGRAM.exe [ARGUMENTS...]
#
# The prefix is $QUILLMERE_WINEPREFIX, else quillmere-windows/wine-prefix in the user's cache.
# (localedef of Debian's "locales" package makes the locale where the machine lacks it.)
set -euo pipefail

export WINEPREFIX=${QUILLMERE_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/quillmere-windows/wine-prefix}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

# Debian keeps the 64-bit loader in Wine's own folder, not on PATH.
wine=
for candidate in /usr/lib/wine/wine64 /usr/lib/x86_64-linux-gnu/wine/wine64 "$(command -v wine64 || true)"; do
    if [ -n "$candidate" ] && [ -x "$candidate" ]; then
        wine=$candidate
        break
    fi
done
if [ -z "$wine" ]; then
    echo "wine-run.sh: wine64 is not installed (Debian: apt install wine64)" >&2
    exit 127
fi

# Wine names files in the host's locale: without a zh_CN.UTF-8 locale on the machine, Chinese
# file names could not be made at all. One is compiled into the cache where the machine has none.
cache=${XDG_CACHE_HOME:-$HOME/.cache}/quillmere-windows
if ! locale -a 2>/dev/null | grep -qix 'zh_CN\.utf-\?8'; then
    export LOCPATH=$cache/locale
    if [ ! -f "$LOCPATH/zh_CN.UTF-8/LC_CTYPE" ]; then
        mkdir -p "$LOCPATH"
        flock "$LOCPATH.lock" bash -c '[ -f "$0/zh_CN.UTF-8/LC_CTYPE" ] ||
            localedef -i zh_CN -f UTF-8 "$0/zh_CN.UTF-8" >/dev/null 2>&1 || true' "$LOCPATH"
    fi
fi

# The prefix is made once, by one process, however many tests start together.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    flock "$WINEPREFIX.lock" bash -c \
        '[ -f "$WINEPREFIX/system.reg" ] ||
            env LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 "$0" wineboot.exe --init >/dev/null 2>&1' "$wine"
    "$(dirname "$wine")/wineserver" -w 2>/dev/null || true
fi

# Wine's windows are its own, not the display's window manager's: the test display has none, and
# Wine would wait two seconds for one whenever a window hides.
if ! grep -q '^"Managed"="N"' "$WINEPREFIX/user.reg" 2>/dev/null; then
    flock "$WINEPREFIX.lock" "$wine" reg.exe add 'HKCU\Software\Wine\X11 Driver' /v Managed \
        /d N /f >/dev/null 2>&1 || true
fi

# Wine takes its locale from these, whether the build machine has the locale or not; a test may
# ask for another (C.UTF-8 gives code page 1252).
locale=${QUILLMERE_WINE_LOCALE:-zh_CN.UTF-8}
exec env LANG="$locale" LC_ALL="$locale" "$wine" "$@"
