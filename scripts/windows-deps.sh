#!/usr/bin/env bash
# Builds, once, the Windows libraries that Quillmere's Windows build links, from Debian 12's own
# source packages, with the mingw-w64 toolchain file of the tree. Each lands in a cache outside
# the tree,
#     ${XDG_CACHE_HOME:-$HOME/.cache}/quillmere-windows/<name>-<version>-<options hash>/
# and is built again only when its version or its options (the toolchain file included) change.
#
#   windows-deps.sh sources        a private deb-src list for the machine's Debian archive
#   windows-deps.sh freetype       FreeType (static, with the zlib below); prints its prefix
#   windows-deps.sh libunistring   libunistring (static), for the CLI's character widths
#   windows-deps.sh googletest     GoogleTest (static), for the tests
#   windows-deps.sh zlib           zlib (static), for FreeType and libcurl
#   windows-deps.sh curl           libcurl (static, http only, with zlib)
#   windows-deps.sh httplib        cpp-httplib's whole header, for the tests
#   windows-deps.sh core           all of these; prints their prefixes as a CMake list
#   windows-deps.sh qt             Qt's qtbase (Core, Gui, Widgets, Test, the windows platform
#                                  plugin), an hour or more on 2 cores; prints its prefix
#   windows-deps.sh qt-background  the same, niced, in the background, logged in the cache
#   windows-deps.sh qt-prefix      prints the prefix of a finished Qt build, or fails
#
# A finished build holds a file named "done"; one without it is started afresh, except Qt's,
# which goes on where it stopped. Do not edit this script while it runs (bash reads it as it
# goes): the background Qt build runs it for about an hour.
set -euo pipefail

cd "$(dirname "$0")/.."
repo=$PWD
cache=${XDG_CACHE_HOME:-$HOME/.cache}/quillmere-windows
toolchain=$repo/cmake/mingw-w64-x86_64.cmake
jobs=${QUILLMERE_WINDOWS_JOBS:-2}

# apt and its sources for Debian's source packages live in the cache, so the machine's own apt
# configuration is left as it is: every "Types: deb" stanza of the machine's Debian archive
# becomes a "Types: deb-src" one.
apt_dir=$cache/apt
apt_options=(
    -o "Dir::Etc::SourceList=/dev/null"
    -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
    -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache::pkgcache="
    -o "Dir::Cache::srcpkgcache="
    -o "APT::Sandbox::User=$(id -un)"
)

deb_src_stanzas() {
    local file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        # Only stanzas whose archive is Debian's (the signing key names it); others (vendors'
        # archives) have no sources to give.
        awk 'BEGIN { RS = ""; ORS = "\n\n" }
             /Types:[ \t]*deb([ \t\n]|$)/ && /debian-archive-keyring|URIs:[^\n]*debian\.org/ {
                 sub(/Types:[ \t]*deb[^\n]*/, "Types: deb-src"); print }' "$file"
    done
    if [ -f /etc/apt/sources.list ]; then
        sed -n 's/^[ \t]*deb[ \t]\+\(\(\[[^]]*\][ \t]\+\)\?[a-z]\+:\/\/[^ ]*debian[^ ]*[ \t].*\)$/deb-src \1/p' \
            /etc/apt/sources.list
    fi
}

update_sources() {
    mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial"
    local wanted=$apt_dir/sources.list.d/debian-src.sources
    local list
    list=$(deb_src_stanzas)
    if [ -z "$list" ]; then
        echo "No Debian archive in /etc/apt/sources.list(.d): no source packages to build from" >&2
        exit 1
    fi
    if [ ! -f "$wanted" ] || [ "$(cat "$wanted")" != "$list" ] ||
        [ -z "$(find "$apt_dir/lists" -maxdepth 1 -name '*Sources*' -mtime -7 -print -quit)" ]; then
        printf '%s\n' "$list" >"$wanted"
        apt-get "${apt_options[@]}" update -qq
    fi
}

# The version of a source package: that of the machine's own binary package when one is
# installed (Debian's Qt is the host Qt and must match), else the newest in the archive.
source_version() {
    local source=$1 binary=$2 version
    version=$(dpkg-query -W -f='${Version}' "$binary" 2>/dev/null || true)
    if [ -z "$version" ]; then
        version=$(apt-cache "${apt_options[@]}" showsrc "$source" |
            sed -n 's/^Version: //p' | sort -V | tail -n 1)
    fi
    printf '%s\n' "$version"
}

# Unpacks a source package (Debian's patches applied) into the cache and prints its folder; the
# version is given whole, with its epoch.
fetch_source() {
    local source=$1 version=$2 dir=$cache/src/$1-${2#*:}
    if [ ! -f "$dir/.unpacked" ]; then
        update_sources
        rm -rf "$dir" && mkdir -p "$dir"
        (cd "$dir" && apt-get "${apt_options[@]}" source -qq "$source=$version" >&2)
        touch "$dir/.unpacked"
    fi
    find "$dir" -mindepth 1 -maxdepth 1 -type d -print -quit
}

# The first 12 hex digits of the SHA-256 of the options and the toolchain file.
options_hash() {
    { printf '%s\n' "$@"; cat "$toolchain"; } | sha256sum | cut -c1-12
}

# Configures, builds and installs the CMake project in SRC into PREFIX with the toolchain file and
# the options given, logged in PREFIX.log; the build folder goes after, and "done" marks the end.
build_cmake_library() {
    local prefix=$1 src=$2
    shift 2
    rm -rf "$prefix"
    {
        cmake -S "$src" -B "$prefix/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
            -DCMAKE_INSTALL_PREFIX="$prefix" "$@" &&
            nice -n 19 cmake --build "$prefix/build" -j "$jobs" &&
            cmake --install "$prefix/build"
    } >"$prefix.log" 2>&1 || { tail -n 40 "$prefix.log" >&2; exit 1; }
    rm -rf "$prefix/build"
    touch "$prefix/done"
}

# FreeType reads gzip-compressed fonts with the zlib below, as Debian's does; its own copy of
# zlib would clash with that one in a program that links both (the window, through libcurl).
freetype_options=(
    -DCMAKE_BUILD_TYPE=Release
    -DBUILD_SHARED_LIBS=OFF
    -DFT_DISABLE_ZLIB=OFF -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
)

# A CMake library from Debian's source package SOURCE, at the version of its binary package
# BINARY, that uses the zlib below: built once with the options given, into a prefix named for
# the version, the options and that zlib.
#   library_with_zlib NAME SOURCE BINARY LABEL OPTIONS...
library_with_zlib() {
    local name=$1 source=$2 binary=$3 label=$4 version prefix zlib_prefix
    shift 4
    zlib_prefix=$(zlib)
    version=$(source_version "$source" "$binary")
    version=${version#*:}
    prefix=$cache/$name-$version-$(options_hash "$@" "${zlib_prefix##*/}")
    if [ ! -f "$prefix/done" ]; then
        local src
        src=$(fetch_source "$source" "$version")
        echo "Building $label $version for Windows into $prefix" >&2
        build_cmake_library "$prefix" "$src" "$@" -DQUILLMERE_WINDOWS_PREFIXES="$zlib_prefix"
    fi
    printf '%s\n' "$prefix"
}

freetype() {
    library_with_zlib freetype freetype libfreetype-dev FreeType "${freetype_options[@]}"
}

unistring_options=(--disable-shared --enable-static --disable-threads --without-libiconv-prefix)

# libunistring, for the CLI's character widths, so that they are those of the Linux build.
libunistring() {
    local version prefix
    version=$(source_version libunistring libunistring-dev)
    version=${version#*:}
    prefix=$cache/libunistring-$version-$(options_hash "${unistring_options[@]}")
    if [ ! -f "$prefix/done" ]; then
        local src
        src=$(fetch_source libunistring "$version")
        echo "Building libunistring $version for Windows into $prefix" >&2
        rm -rf "$prefix" && mkdir -p "$prefix/build"
        # Debian's patches leave the autotools inputs newer than what was generated from them;
        # the generated files serve as they are, without autotools.
        find "$src" \( -name '*.m4' -o -name configure.ac -o -name Makefile.am \) \
            -exec touch -d 2000-01-01 {} +
        (
            cd "$prefix/build"
            "$src/configure" --host=x86_64-w64-mingw32 --prefix="$prefix" \
                CC=x86_64-w64-mingw32-gcc-posix "${unistring_options[@]}" &&
                nice -n 19 make -j "$jobs" &&
                make install
        ) >"$prefix.log" 2>&1 || { tail -n 40 "$prefix.log" >&2; exit 1; }
        rm -rf "$prefix/build"
        touch "$prefix/done"
    fi
    printf '%s\n' "$prefix"
}

zlib_options=(-DCMAKE_BUILD_TYPE=Release)

# zlib, static only (as libz.a), for libcurl's content encodings.
zlib() {
    local version prefix
    version=$(source_version zlib zlib1g-dev)
    prefix=$cache/zlib-${version#*:}-$(options_hash "${zlib_options[@]}")
    if [ ! -f "$prefix/done" ]; then
        local src
        src=$(fetch_source zlib "$version")
        echo "Building zlib $version for Windows into $prefix" >&2
        rm -rf "$prefix"
        # Only the static library (Debian's source lacks the DLL's resource file), installed
        # under the name every finder looks for.
        {
            cmake -S "$src" -B "$prefix/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
                -DCMAKE_INSTALL_PREFIX="$prefix" "${zlib_options[@]}" &&
                nice -n 19 cmake --build "$prefix/build" -j "$jobs" --target zlibstatic
        } >"$prefix.log" 2>&1 || { tail -n 40 "$prefix.log" >&2; exit 1; }
        mkdir -p "$prefix/include" "$prefix/lib"
        cp "$src/zlib.h" "$prefix/build/zconf.h" "$prefix/include/"
        cp "$prefix/build/libzlibstatic.a" "$prefix/lib/libz.a"
        rm -rf "$prefix/build"
        touch "$prefix/done"
    fi
    printf '%s\n' "$prefix"
}

curl_options=(
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF
    -DHTTP_ONLY=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_SCHANNEL=OFF -DCURL_USE_LIBSSH2=OFF
    -DCURL_ZLIB=ON -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF
    -DUSE_WIN32_IDN=OFF -DCURL_DISABLE_LDAP=ON -DENABLE_UNIX_SOCKETS=OFF -DCURL_ENABLE_SSL=OFF
    -DENABLE_MANUAL=OFF
)

# libcurl for the skin download: plain http and its content encodings (zlib), nothing else, as
# the download asks for nothing more.
curl() {
    library_with_zlib curl curl libcurl4-openssl-dev libcurl "${curl_options[@]}"
}

# cpp-httplib as one header, for the tests' loopback server: Debian's binary package splits it
# into a header and a Linux library; its source holds the whole header.
httplib() {
    local version prefix
    version=$(source_version cpp-httplib libcpp-httplib-dev)
    version=${version#*:}
    prefix=$cache/cpp-httplib-$version
    if [ ! -f "$prefix/done" ]; then
        local src
        src=$(fetch_source cpp-httplib "$version")
        rm -rf "$prefix" && mkdir -p "$prefix/include"
        cp "$src/httplib.h" "$prefix/include/"
        touch "$prefix/done"
    fi
    printf '%s\n' "$prefix"
}

googletest_options=(-DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF)

# GoogleTest from Debian's own copy of its source (libgtest-dev).
googletest() {
    local version prefix
    version=$(dpkg-query -W -f='${Version}' googletest)
    prefix=$cache/googletest-$version-$(options_hash "${googletest_options[@]}")
    if [ ! -f "$prefix/done" ]; then
        echo "Building GoogleTest $version for Windows into $prefix" >&2
        build_cmake_library "$prefix" /usr/src/googletest "${googletest_options[@]}"
    fi
    printf '%s\n' "$prefix"
}

# qtbase as the window needs it and nothing more. Every feature is fixed here, before the first
# build: changing one later rebuilds most of Gui. wintab.h is not in Debian's source (no tablet
# events), and the windows plugin checks for dynamic OpenGL unguarded (no dynamic GL either).
qt_options=(
    -DCMAKE_BUILD_TYPE=Release
    -DBUILD_SHARED_LIBS=ON
    -DQT_HOST_PATH=/usr
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    -DQT_QMAKE_TARGET_MKSPEC=win32-g++
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    -DQT_BUILD_MANUAL_TESTS=OFF -DQT_GENERATE_SBOM=OFF
    -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF
    -DINPUT_opengl=no -DFEATURE_xml=OFF -DFEATURE_concurrent=OFF -DFEATURE_printsupport=OFF
    -DFEATURE_freetype=OFF -DFEATURE_fontconfig=OFF -DFEATURE_icu=OFF
    -DFEATURE_tabletevent=OFF -DFEATURE_dynamicgl=OFF
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
    -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF
    -DFEATURE_sql_sqlite=OFF -DFEATURE_testlib=ON -DFEATURE_widgets=ON -DFEATURE_gui=ON
)

qt_version() {
    local version
    version=$(source_version qt6-base qt6-base-dev)
    printf '%s\n' "${version#*:}"
}

qt_prefix() {
    printf '%s\n' "$cache/qtbase-$(qt_version)-$(options_hash "${qt_options[@]}")"
}

qt() {
    local version prefix
    version=$(qt_version)
    prefix=$(qt_prefix)
    if [ ! -f "$prefix/done" ]; then
        local src
        src=$(fetch_source qt6-base "$version")
        echo "Building Qt $version (qtbase) for Windows into $prefix" >&2
        # The build folder is kept on a failure, so a second run goes on where the first stopped.
        mkdir -p "$prefix"
        cmake -S "$src" -B "$prefix/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
            -DCMAKE_INSTALL_PREFIX="$prefix" "${qt_options[@]}"
        nice -n 19 cmake --build "$prefix/build" -j "$jobs"
        cmake --install "$prefix/build"
        rm -rf "$prefix/build"
        touch "$prefix/done"
    fi
    printf '%s\n' "$prefix"
}

case "${1:-}" in
    sources) update_sources ;;
    freetype) freetype ;;
    libunistring) libunistring ;;
    googletest) googletest ;;
    zlib) zlib ;;
    curl) curl ;;
    httplib) httplib ;;
    # Everything the programs without a window and their tests need, as a CMake list.
    core)
        prefixes=("$(freetype)" "$(libunistring)" "$(zlib)" "$(curl)" "$(googletest)" "$(httplib)")
        (IFS=';' && printf '%s\n' "${prefixes[*]}")
        ;;
    qt) qt ;;
    qt-prefix)
        prefix=$(qt_prefix)
        [ -f "$prefix/done" ] && printf '%s\n' "$prefix"
        ;;
    qt-background)
        prefix=$(qt_prefix)
        if [ -f "$prefix/done" ]; then
            printf '%s\n' "$prefix"
            exit 0
        fi
        mkdir -p "$cache"
        log=$prefix.log
        # One background build at a time: the lock is held for the build's whole run.
        nohup flock -n "$prefix.lock" nice -n 19 bash "$0" qt >"$log" 2>&1 </dev/null &
        echo "Qt for Windows is building in the background; its log: $log" >&2
        ;;
    *)
        echo "usage: $0 sources|freetype|libunistring|googletest|zlib|curl|httplib|core|qt|qt-background|qt-prefix" >&2
        exit 2
        ;;
esac
