#!/usr/bin/env bash
# Checks the Windows zip and installer the way a Windows user meets them, under Wine (on a virtual
# display, which the caller provides: xvfb-run):
#   - the zip holds both programs, what the window loads and the licences, and nothing of the
#     build (tests, Qt's test library); unpacked anywhere, the command-line tool draws and the
#     window starts, and closing it leaves the settings file beside the program (portable);
#   - the installer installs silently into Program Files with a Start-menu entry and an
#     uninstaller registered with the system; the installed window keeps its settings in
#     %APPDATA%\Quillmere; the silent uninstall takes away the program's folder, the entry and
#     the registration, and leaves the user's settings.
#
#     check-windows-packages.sh BUILD_DIR VERSION
set -euo pipefail

build_dir=$(cd "$1" && pwd)
version=$2
repo=$(cd "$(dirname "$0")/.." && pwd)
run=$repo/scripts/wine-run.sh
zip=$build_dir/quillmere-$version-windows-x64.zip
setup=$build_dir/quillmere-$version-setup.exe
export WINEPREFIX=${QUILLMERE_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/quillmere-windows/wine-prefix}
wineserver=
for candidate in /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver /usr/lib/x86_64-linux-gnu/wine/wineserver "$(command -v wineserver || true)"; do
    if [ -n "$candidate" ] && [ -x "$candidate" ]; then
        wineserver=$candidate
        break
    fi
done

failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Starts the window program, waits until it has had time to show, closes it as taskkill does
# (a request to close, not a kill) and waits for it to end; false if it ended by itself first or
# did not end.
start_and_close() {
    local program=$1 pid
    "$run" "$program" >"$work/window.log" 2>&1 &
    pid=$!
    sleep 10
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "the window program ended by itself:" >&2
        cat "$work/window.log" >&2
        return 1
    fi
    "$run" taskkill.exe /IM quillmere.exe >/dev/null 2>&1 || true
    for _ in $(seq 60); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 1
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "the window program did not end when asked to close" >&2
        kill "$pid" 2>/dev/null || true
        return 1
    fi
    wait "$pid" || true
}

echo "== $zip"
listing=$(unzip -Z1 "$zip")
for expected in quillmere.exe quillmere-cli.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll \
    platforms/qwindows.dll styles/qwindowsvistastyle.dll libstdc++-6.dll libgcc_s_seh-1.dll \
    libwinpthread-1.dll translations/qtbase_zh_CN.qm ZORVEX.CHM Skins/默认.skn LICENSE.txt \
    NOTICES.txt licences/qt6-base.txt licences/freetype.txt; do
    grep -qxF "quillmere-$version/$expected" <<<"$listing" || fail "the zip lacks $expected"
done
if grep -Ei '(_tests?\.exe|Qt6Test\.dll|\.a$|\.obj$)' <<<"$listing"; then
    fail "the zip holds pieces of the build"
fi
unzip -q "$zip" -d "$work/解压"
unpacked=$work/解压/quillmere-$version
if ! "$run" "$unpacked/quillmere-cli.exe" --font-file "$repo/tests/data/QuillmereGrid.ttf" \
    -s 10 --dpi 72 A >"$work/cli.txt" 2>&1 || ! [ -s "$work/cli.txt" ]; then
    fail "the unpacked command-line tool did not draw"
    cat "$work/cli.txt" >&2
fi
if start_and_close "$unpacked/quillmere.exe"; then
    [ -f "$unpacked/Quillmere.ini" ] || fail "the unpacked window left no settings beside itself"
else
    fail "the unpacked window did not start and close"
fi

echo "== $setup"
program_files=$WINEPREFIX/drive_c/Program\ Files/Quillmere
start_menu=$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Quillmere.lnk
app_data=$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Quillmere
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillmere'
rm -rf "$program_files" "$app_data"
"$run" "$setup" /S
"$wineserver" -w
[ -f "$program_files/quillmere.exe" ] || fail "the installer put no quillmere.exe into Program Files"
[ -f "$program_files/Skins/默认.skn" ] || fail "the installer put no skins into Program Files"
[ -f "$start_menu" ] || fail "the installer made no Start-menu entry"
"$run" reg.exe query "$key" /v UninstallString >/dev/null 2>&1 ||
    fail "the installer registered no uninstaller"
if start_and_close "$program_files/quillmere.exe"; then
    [ -f "$app_data/Quillmere.ini" ] || fail "the installed window kept no settings in %APPDATA%\\Quillmere"
    [ ! -e "$program_files/Quillmere.ini" ] || fail "the installed window wrote into Program Files"
else
    fail "the installed window did not start and close"
fi
"$run" "$program_files/uninstall.exe" /S
"$wineserver" -w
[ ! -e "$program_files" ] || fail "the uninstaller left $(find "$program_files" | head -5)"
[ ! -e "$start_menu" ] || fail "the uninstaller left the Start-menu entry"
if "$run" reg.exe query "$key" >/dev/null 2>&1; then
    fail "the uninstaller left its registration"
fi
[ -f "$app_data/Quillmere.ini" ] || fail "the uninstaller took the user's settings"
rm -rf "$app_data"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) of the Windows packages failed" >&2
    exit 1
fi
echo "The Windows zip and installer passed their checks."
