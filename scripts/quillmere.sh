#!/usr/bin/env bash
# Sets up a Debian 12 machine for Quillmere (only the packages that are missing), builds it, and
# then starts the program ("run") or runs every test ("test": the suite as built, then once
# more under the sanitizers).
set -euo pipefail

cd "$(dirname "$0")/.."
mode=${1:-run}
build_dir=${QUILLMERE_BUILD_DIR:-build}

packages=(
    cmake ninja-build g++ pkg-config
    libfreetype-dev libfontconfig-dev qt6-base-dev qt6-qpa-plugins libgl-dev
    libcurl4-openssl-dev libgtest-dev libbenchmark-dev libcpp-httplib-dev
    fonts-arphic-uming fonts-wqy-zenhei fonts-dejavu-core fp-utils libchm-bin
)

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

build() {
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build "$build_dir"
}

# The whole suite once more, built with AddressSanitizer and UndefinedBehaviorSanitizer.
test_sanitized() {
    local dir="$build_dir-sanitize"
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLMERE_SANITIZE=ON \
        -DQUILLMERE_BENCH=OFF
    cmake --build "$dir"
    # fontconfig allocates without frame pointers: the slow unwinder finds the frames that the
    # leak suppressions name.
    ASAN_OPTIONS=fast_unwind_on_malloc=0:detect_leaks=1 \
    LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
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
        build
        ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
        test_sanitized
        ;;
    *)
        echo "usage: $0 [run|test]" >&2
        exit 2
        ;;
esac
