#!/usr/bin/env bash
# Sets up a Debian 12 machine for Quillmere (only the packages that are missing), builds it, and
# then starts the program ("run"), runs every test ("test": the suite as built, then once more
# under the sanitizers) or builds the Debian package ("package": build/quillmere_*.deb, checked
# with lintian); "format-check" checks that every C++ file is laid out as .clang-format says.
# "windows" cross-builds the programs for Windows with mingw-w64 in build-windows/ (the libraries
# they need are built once into a cache by scripts/windows-deps.sh) and runs their tests under
# Wine; "windows-qt" builds Qt for Windows into that cache (an hour or more on 2 cores).
set -euo pipefail

cd "$(dirname "$0")/.."
mode=${1:-run}
build_dir=${QUILLMERE_BUILD_DIR:-build}

packages=(
    cmake ninja-build g++ pkg-config
    libfreetype-dev libfontconfig-dev qt6-base-dev qt6-qpa-plugins libgl-dev
    libcurl4-openssl-dev libgtest-dev libbenchmark-dev libcpp-httplib-dev
    fonts-arphic-uming fonts-wqy-zenhei fonts-dejavu-core fonts-dejavu-extra fp-utils
    clang libclang-rt-14-dev libchm-bin qt6-translations-l10n
    help2man desktop-file-utils appstream
    libunistring-dev python3-html5lib
)
# Only for the format check.
format_tools=(clang-format git)
# Only for the Windows build: the cross compiler, Wine to run the tests, the tools that build the
# Windows libraries from Debian's sources, the packers of the Windows program, and the virtual
# display its window is checked on (xdotool sees the window show).
windows_tools=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine wine64 locales dpkg-dev make
    googletest nsis unzip xvfb xauth xdotool
)
# Only for the package: CPack's DEB generator finds the programs' libraries with file and
# dpkg-shlibdeps; lintian checks the result.
package_tools=(dpkg-dev file lintian)

install_missing() {
    local missing=()
    for package in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}"
}

# Every build folder is configured from its preset in CMakePresets.json (default, sanitize,
# fuzz), so that the script and `cmake --preset` build alike; only the folder is the script's.

# The test mode builds with warnings as errors ("build werror"); the others do not.
build() {
    local werror=OFF
    [ "${1:-}" = werror ] && werror=ON
    cmake --preset default -B "$build_dir" -DQUILLMERE_WERROR="$werror"
    cmake --build "$build_dir"
}

# The whole suite once more, built with AddressSanitizer and UndefinedBehaviorSanitizer, with
# warnings as errors like the test mode's first build.
test_sanitized() {
    local dir="$build_dir-sanitize"
    cmake --preset sanitize -B "$dir"
    cmake --build "$dir"
    # fontconfig allocates without frame pointers: the slow unwinder finds the frames that the
    # leak suppressions name.
    ASAN_OPTIONS=fast_unwind_on_malloc=0:detect_leaks=1 \
    LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
}

# The Debian package from the build, and lintian's verdict on it: no errors.
package() {
    rm -f "$build_dir"/quillmere_*.deb
    (cd "$build_dir" && cpack)
    local deb=("$build_dir"/quillmere_*.deb)
    lintian --fail-on error "${deb[@]}"
    echo "The package: ${deb[*]}   (install it with: sudo apt install ./${deb[*]})"
}

# Every libFuzzer target for the given number of seconds (30 by default), starting from the
# seed corpora in fuzz/corpus; what they find new stays in the build folder.
fuzz() {
    local seconds=${1:-30} dir="$build_dir-fuzz" target
    # clang, no Qt, no tests or benchmarks, and the help laid out as HTML without chmcmd.
    cmake --preset fuzz -B "$dir"
    cmake --build "$dir"
    for target in fuzz/corpus/*/; do
        target=$(basename "$target")
        mkdir -p "$dir/corpus/$target"
        echo "== fuzz_$target for ${seconds}s"
        local log="$dir/fuzz_$target.log" status=0
        ASAN_OPTIONS=detect_leaks=0 "$dir/bin/fuzz_$target" -max_total_time="$seconds" \
            -print_final_stats=1 "$dir/corpus/$target" "fuzz/corpus/$target" >"$log" 2>&1 ||
            status=$?
        grep -E '^(Done|stat::new_units_added)' "$log" || true
        if [ "$status" -ne 0 ]; then
            tail -n 60 "$log" >&2
            echo "fuzz_$target found a fault" >&2
            exit 1
        fi
    done
}

# Every C++ file in git as .clang-format lays it out; the files that differ are named.
check_format() {
    git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
}

# The programs for Windows, cross-built, and their tests under Wine. The window needs Qt for
# Windows, which only the windows-qt mode builds (it takes long). With it, the window is built
# too, its tests run on a virtual display, and the zip and the installer are made and checked;
# without it the programs without a window are built and tested, and the script says so.
windows() {
    local dir=${QUILLMERE_WINDOWS_BUILD_DIR:-build-windows} prefixes qt gui version
    prefixes=$(bash scripts/windows-deps.sh core)
    qt=$(bash scripts/windows-deps.sh qt-prefix || true)
    if [ -n "$qt" ]; then
        prefixes="$prefixes;$qt"
        # Qt's build tools (moc, uic, rcc) are the machine's own Qt's.
        gui=(-DQUILLMERE_GUI=ON -DQUILLMERE_HELP=ON -DQT_HOST_PATH=/usr
             -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)
    else
        gui=(-DQUILLMERE_GUI=OFF)
    fi
    # Libraries found in prefixes that were since rebuilt elsewhere are looked for afresh.
    if ! grep -qxF "QUILLMERE_WINDOWS_PREFIXES:UNINITIALIZED=$prefixes" \
        "$dir/CMakeCache.txt" 2>/dev/null; then
        rm -f "$dir/CMakeCache.txt"
    fi
    cmake --preset windows -B "$dir" -DQUILLMERE_WINDOWS_PREFIXES="$prefixes" "${gui[@]}" \
        -DQUILLMERE_WERROR=ON
    cmake --build "$dir"
    if [ -z "$qt" ]; then
        ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
        echo "The window's Windows build was skipped: there is no Qt for Windows in the cache"
        echo "(build it once with: bash scripts/quillmere.sh windows-qt, an hour or more);"
        echo "the command-line tool and the cores were built and tested, and no zip or"
        echo "installer was made."
        return
    fi
    # The window's tests show real windows, on a virtual display of their own.
    xvfb-run -a -s "-screen 0 1280x1024x24" \
        ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
    cmake --build "$dir" --target windows_packages
    version=$(sed -n 's/^project(Quillmere VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
    xvfb-run -a -s "-screen 0 1280x1024x24" \
        bash scripts/check-windows-packages.sh "$dir" "$version"
    echo "Windows: $dir/quillmere-$version-windows-x64.zip and $dir/quillmere-$version-setup.exe"
}

case "$mode" in
    run)
        install_missing
        build
        cd "$build_dir/bin"
        if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
            echo "There is no display here, so the window cannot open. The same engine works in"
            echo "a terminal:  $build_dir/bin/quillmere-cli [options] TEXT   (see --help)"
            echo
            ./quillmere-cli -s 12 "你好, Quillmere"
            exit 0
        fi
        exec ./quillmere
        ;;
    test)
        install_missing
        build werror
        ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
        test_sanitized
        ;;
    fuzz)
        install_missing
        fuzz "${2:-30}"
        ;;
    format-check)
        packages=("${format_tools[@]}")
        install_missing
        check_format
        ;;
    windows)
        packages+=("${windows_tools[@]}")
        install_missing
        windows
        ;;
    windows-qt)
        packages+=("${windows_tools[@]}")
        install_missing
        bash scripts/windows-deps.sh qt
        ;;
    package)
        packages+=("${package_tools[@]}")
        install_missing
        build
        package
        ;;
    *)
        echo "usage: $0 [run|test|fuzz [SECONDS]|format-check|package|windows|windows-qt]" >&2
        exit 2
        ;;
esac
