#!/usr/bin/env bash
# Checks the Windows zip and installer the way a Windows user meets them, under Wine (on a virtual
# display, which the caller provides: xvfb-run):
#   - the zip holds both programs, what the window loads and the licences, and nothing of the
#     build (tests, Qt's test library); unpacked anywhere, the command-line tool draws, and its
#     output redirected to a file is what `type` reads in code page 936 (GB18030, CR LF); the
#     window starts, and closing it leaves the settings file beside the program (portable);
#   - the installer installs silently into Program Files with a Start-menu entry and an
#     uninstaller registered with the system; the installed window keeps its settings in
#     %APPDATA%\Quillmere; the silent uninstall takes away the program's folder, the entry and
#     the registration, and leaves the user's settings;
#   - installed silently into a Chinese folder outside Program Files, with its size registered,
#     the window is an installed one all the same (settings in %APPDATA%\Quillmere, nothing
#     beside it), and the uninstaller leaves no folder.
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

# Starts the window program, waits until its main window shows on the display (its title begins
# with the program's name; at most a minute), closes it as taskkill does (a request to close, not
# a kill) and waits for it to end; false if it ended by itself first, never showed or did not end.
start_and_close() {
    local program=$1 pid shown=0
    "$run" "$program" >"$work/window.log" 2>&1 &
    pid=$!
    for _ in $(seq 600); do
        kill -0 "$pid" 2>/dev/null || break
        if xdotool search --onlyvisible --name '^Quillmere v' >/dev/null 2>&1; then
            shown=1
            break
        fi
        sleep 0.1
    done
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "the window program ended by itself:" >&2
        cat "$work/window.log" >&2
        return 1
    fi
    if [ "$shown" -eq 0 ]; then
        echo "the window program's window never showed" >&2
        kill "$pid" 2>/dev/null || true
        return 1
    fi
    "$run" taskkill.exe /IM quillmere.exe >/dev/null 2>&1 || true
    for _ in $(seq 600); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "the window program did not end when asked to close" >&2
        kill "$pid" 2>/dev/null || true
        return 1
    fi
    wait "$pid" || true
}

# Starts and closes the window installed in a folder (`where` tells it in a failure): an installed
# window keeps its settings in %APPDATA%\Quillmere and writes nothing beside itself.
check_installed_window() {
    local folder=$1 where=$2
    if start_and_close "$folder/quillmere.exe"; then
        [ -f "$app_data/Quillmere.ini" ] ||
            fail "the window installed $where kept no settings in %APPDATA%\\Quillmere"
        [ ! -e "$folder/Quillmere.ini" ] || fail "the window installed $where wrote beside itself"
    else
        fail "the window installed $where did not start and close"
    fi
}

# Uninstalls silently from a folder, which must be gone afterwards.
uninstall_from() {
    local folder=$1
    "$run" "$folder/uninstall.exe" /S
    "$wineserver" -w
    [ ! -e "$folder" ] || fail "the uninstaller left $(find "$folder" | head -5)"
}

echo "== $zip"
listing=$(unzip -Z1 "$zip")
for expected in quillmere.exe quillmere-cli.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll \
    platforms/qwindows.dll styles/qwindowsvistastyle.dll libstdc++-6.dll libgcc_s_seh-1.dll \
    libwinpthread-1.dll translations/qtbase_zh_CN.qm ZORVEX.CHM Skins/默认.skn LICENSE.txt \
    NOTICES.txt licences/qt6-base.txt licences/freetype.txt; do
    grep -qxF "quillmere-$version-windows-x64/$expected" <<<"$listing" ||
        fail "the zip lacks $expected"
done
if grep -Ei '(_tests?\.exe|Qt6Test\.dll|\.a$|\.obj$)' <<<"$listing"; then
    fail "the zip holds pieces of the build"
fi
unzip -q "$zip" -d "$work/解压"
unpacked=$work/解压/quillmere-$version-windows-x64
if ! "$run" "$unpacked/quillmere-cli.exe" --font-file "$repo/tests/data/QuillmereGrid.ttf" \
    -s 10 --dpi 72 A >"$work/cli.txt" 2>&1 || ! [ -s "$work/cli.txt" ]; then
    fail "the unpacked command-line tool did not draw"
    cat "$work/cli.txt" >&2
fi
# Redirected to a file, as `type` in a Chinese console (code page 936) reads it: GB18030 with
# CR LF, the same picture as the Linux build's.
expected=$repo/tests/data/cli/wqy-zenhei.txt
if [ -f /usr/share/fonts/truetype/wqy/wqy-zenhei.ttc ]; then
    "$run" "$unpacked/quillmere-cli.exe" --font-file /usr/share/fonts/truetype/wqy/wqy-zenhei.ttc \
        -s 12 --solid 顶 --blank 。 你好 >"$work/redirected.txt" 2>"$work/cli.err" || true
    sed 's/$/\r/' "$expected" | iconv -f UTF-8 -t GB18030 >"$work/as-type-reads.txt"
    cmp -s "$work/redirected.txt" "$work/as-type-reads.txt" ||
        fail "the tool's redirected output is not GB18030 with CR LF: $(head -c 200 "$work/cli.err")"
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
check_installed_window "$program_files" "into Program Files"
uninstall_from "$program_files"
[ ! -e "$start_menu" ] || fail "the uninstaller left the Start-menu entry"
if "$run" reg.exe query "$key" >/dev/null 2>&1; then
    fail "the uninstaller left its registration"
fi
[ -f "$app_data/Quillmere.ini" ] || fail "the uninstaller took the user's settings"
rm -rf "$app_data"

# Installed into a folder of the user's choice outside Program Files, with a Chinese name: the
# program is still an installed one, keeps the user's files in %APPDATA%\Quillmere, and the
# uninstaller leaves no folder behind.
chosen=$WINEPREFIX/drive_c/软件/Quillmere
rm -rf "$WINEPREFIX/drive_c/软件"
"$run" "$setup" /S '/D=C:\软件\Quillmere'
"$wineserver" -w
[ -f "$chosen/quillmere.exe" ] || fail "the installer put no quillmere.exe into the chosen folder"
size=$("$run" reg.exe query "$key" /v EstimatedSize 2>/dev/null | tr -d '\r' |
    awk '$1 == "EstimatedSize" { print $3 }')
[ -n "$size" ] && [ $((size)) -gt 1024 ] || fail "the installer registered no size (got '$size')"
check_installed_window "$chosen" "outside Program Files"
uninstall_from "$chosen"
rm -rf "$app_data" "$WINEPREFIX/drive_c/软件"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) of the Windows packages failed" >&2
    exit 1
fi
echo "The Windows zip and installer passed their checks."
