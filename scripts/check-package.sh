#!/usr/bin/env bash
# Checks the Debian package that `bash scripts/quillmere.sh package` made: unpacks it with
# dpkg-deb -x into a temporary root and runs both programs from there, for a user whose HOME is a
# temporary folder, on Qt's offscreen platform. The programs must find their data in the root,
# keep the settings under $XDG_CONFIG_HOME (or ~/.config) and write nothing under the root.
# Then it installs the package with apt-get as a system installed without recommends gets it
# (root or sudo; the package is taken away again if it was not installed before): the platform
# plugins the window opens on must come from what the package depends on, and the installed
# window must start and close.
#
#   bash scripts/check-package.sh [BUILD_DIR]
set -euo pipefail

cd "$(dirname "$0")/.."
build_dir=${1:-${QUILLMERE_BUILD_DIR:-build}}
driver=$build_dir/tests/install/libquillmere_close_when_shown.so

debs=("$build_dir"/quillmere_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || {
    echo "expected one package in $build_dir, found: ${debs[*]}" >&2
    exit 1
}
[ -f "$driver" ] || { echo "no $driver: build the tests first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
mkdir -p "$root" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
dpkg-deb -x "${debs[0]}" "$root"
echo "== unpacked ${debs[0]}"

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# Every path under the root with its size, time and mode: nothing may change while it runs.
snapshot() { (cd "$root" && find . -printf '%p %s %T@ %m\n' | LC_ALL=C sort); }
before=$(snapshot)

# A user's session with nothing but what the programs need; extra variables come as arguments.
as_user() {
    env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" LANG=C.UTF-8 \
        QT_QPA_PLATFORM=offscreen "$@"
}

# The desktop's files.
desktop-file-validate "$root/usr/share/applications/quillmere.desktop"
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml
for size in 16 22 24 32 48 64 128 256; do
    [ -f "$root/usr/share/icons/hicolor/${size}x$size/apps/quillmere.png" ] ||
        fail "no ${size}x$size icon"
done
for page in quillmere quillmere-cli; do
    zcat "$root/usr/share/man/man1/$page.1.gz" | grep -q '^\.TH' || fail "no manual page $page(1)"
done

# The command-line tool draws and writes nothing of its own but its cache of face lookups, in
# the user's cache folder.
echo "== quillmere-cli"
as_user "$root/usr/bin/quillmere-cli" --version
picture=$(as_user "$root/usr/bin/quillmere-cli" -s 12 "你好")
grep -q '#' <<<"$picture" || fail "quillmere-cli drew no ink"
written=$(cd "$work/home" && find . -mindepth 1 ! -path ./.cache ! -path ./.cache/quillmere \
    ! -path ./.cache/quillmere/faces | LC_ALL=C sort)
[ -z "$written" ] || fail "quillmere-cli wrote into HOME: $written"
rm -rf "$work/home/.cache"

# The window: started, its skin manager opened and closed, then closed with the exit command.
bundled=$(find "$root/usr/share/quillmere/Skins" -name '*.skn*' -type f | wc -l)
program=$root/usr/bin/quillmere
run_window() {
    local log=$work/window.log
    as_user "$@" timeout 120 env LD_PRELOAD="$(realpath "$driver")" "$program" \
        >"$log" 2>&1 ||
        { cat "$log" >&2; fail "the window did not end well"; }
    cat "$log"
    grep -q '^window: Quillmere' "$log" || fail "the window did not show"
    grep -q "^skins: $bundled\$" "$log" || fail "the skin manager did not list the $bundled installed skins"
}

echo "== quillmere with XDG_CONFIG_HOME and XDG_DATA_HOME set"
run_window XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data"
[ -s "$work/home/config/Quillmere/Quillmere.ini" ] || fail "no settings in \$XDG_CONFIG_HOME/Quillmere"

echo "== quillmere with the XDG defaults"
run_window
[ -s "$work/home/.config/Quillmere/Quillmere.ini" ] || fail "no settings in ~/.config/Quillmere"

[ "$(snapshot)" == "$before" ] || {
    diff <(echo "$before") <(snapshot) >&2 || true
    fail "something was written under the unpacked root"
}
echo "== the package works unpacked; the settings are in the user's folders, the root is untouched"

# Installed without recommends.
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
installed_before=no
dpkg-query -W -f='${Status}' quillmere 2>/dev/null | grep -q 'install ok installed' &&
    installed_before=yes
remove_installed() {
    [ "$installed_before" = yes ] ||
        DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get remove -y -qq \
            -o DPkg::Lock::Timeout=600 quillmere >/dev/null || true
}
trap 'remove_installed; rm -rf "$work"' EXIT
echo "== apt-get install --no-install-recommends ${debs[0]}"
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    -o DPkg::Lock::Timeout=600 "$(realpath "${debs[0]}")"
# What the package brings without recommends, all the way down.
needed=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
    --no-replaces --no-enhances quillmere | grep -v '^[ <]' | sed 's/:.*//' | LC_ALL=C sort -u)
grep -qx qt6-qpa-plugins <<<"$needed" || fail "the package does not depend on qt6-qpa-plugins"
plugins=$(dirname "$(dpkg -S '*/qt6/plugins/platforms/libqxcb.so' | sed -n '1s/^[^ ]* //p')")
for plugin in libqxcb.so libqoffscreen.so; do
    owner=$(dpkg -S "$plugins/$plugin" | cut -d: -f1)
    grep -qx "$owner" <<<"$needed" ||
        fail "the platform plugin $plugin comes from $owner, which the package does not depend on"
done
program=/usr/bin/quillmere
rm -rf "$work/home"
mkdir -p "$work/home"
echo "== the installed quillmere"
run_window
[ -s "$work/home/.config/Quillmere/Quillmere.ini" ] || fail "no settings in ~/.config/Quillmere"
echo "== installed without recommends, the window starts and closes"
