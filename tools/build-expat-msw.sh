#!/usr/bin/env bash
# Builds a static expat for Windows from Debian's own source package,
# cross-compiled with mingw-w64 (x86_64, the posix-threads compilers of
# cmake/toolchains/mingw-w64-x86_64.cmake), once per machine.
#
# Usage: tools/build-expat-msw.sh [--print-dir]
#   --print-dir   only print the result folder and exit (nothing is built)
#
# The result goes to a cache folder outside the work tree:
#   ${ZEB_EXPAT_MSW_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/zebrinet/expat-msw-<version>-x86_64-large-size}
# where <version> is the upstream version of the source package. The Debian
# version of the machine's libexpat1 is built; when its source cannot be had
# (a mirror without the security archive), the newest other one of the same
# upstream version that apt knows, with a warning. The stamp file
# .zebrinet-expat-large-size-done holds the Debian version built; while it is
# there nothing is built again. (An older build without XML_LARGE_SIZE, in a
# folder without "-large-size" and with the stamp .zebrinet-expat-done, is
# not taken: its byte index would be 32 bits.)
# Needs root (or sudo) to add a deb-src entry to apt's lists and to install
# missing build tools.
#
# What is built: libexpat.a (char-based, UTF-8 to the application), with
# XML_LARGE_SIZE so that its byte index and counts are 64 bits (a Windows
# long has 32, which would end a document at 2 GiB), and its headers,
# installed as a prefix: <dir>/include/expat.h, <dir>/lib/libexpat.a.
# cmake/ExpatMSW.cmake finds it for a Windows build; code using it is
# compiled with XML_STATIC and XML_LARGE_SIZE.
set -euo pipefail

triple=x86_64-w64-mingw32
src_package=expat
stamp_name=.zebrinet-expat-large-size-done
probe_package=libexpat1

me=build-expat-msw
# shellcheck source=tools/debian-source.sh
source "$(dirname "$0")/debian-source.sh"

read_options "$@"

versioned_prefix ZEB_EXPAT_MSW_DIR "$probe_package" expat
# The flag the library is built with is part of what the folder holds.
[[ -n "${ZEB_EXPAT_MSW_DIR:-}" ]] || prefix=$prefix-large-size
settle_prefix "$prefix" expat expat-msw "$stamp_name"
[[ -n "$version" ]] || die "apt knows no package $probe_package, so the expat version to fetch is unknown"
say "building expat $version into $prefix"

need_packages dpkg-dev make autoconf automake libtool g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
for t in "$triple-gcc-posix" "$triple-ar" make autoreconf dpkg-source apt-get; do
  command -v "$t" >/dev/null || die "missing program $t"
done

work=$(mktemp -d "$cache_root/expat-msw-build.XXXXXX")
trap 'rm -rf "$work"' EXIT
wanted=$version
candidates=("$wanted")
for v in $(apt-cache showsrc --only-source "$src_package" 2>/dev/null | sed -n 's/^Version: *//p' | sort -rVu); do
  [[ $v != "$wanted" && ${v%-*} == "${wanted%-*}" ]] && candidates+=("$v")
done
srcdir=""
for version in "${candidates[@]}"; do
  srcdir=$(fetch_source "$src_package" "$version" "$work") && break
  srcdir=""
done
[[ -n "$srcdir" ]] || die "no source of expat ${wanted%-*} could be fetched"
[[ $version == "$wanted" ]] || say "warning: built the source of $version, as that of $wanted could not be fetched"
# Debian's source keeps the library in expat/, and builds it with autotools
# (its security patches count on the defines that configure makes).
cd "$srcdir/expat"
say "configuring and compiling (log: $work/build.out)"
if ! { ./buildconf.sh &&
  CC=$triple-gcc-posix CPPFLAGS=-DXML_LARGE_SIZE ./configure --host="$triple" --build="$(gcc -dumpmachine)" --prefix="$prefix" \
    --disable-shared --enable-static --without-docbook --without-examples --without-tests --without-xmlwf &&
  make -j"$(nproc)"; } >"$work/build.out" 2>&1; then
  tail -n 40 "$work/build.out" >&2
  trap - EXIT
  die "the build failed; its tree is kept in $work"
fi
rm -rf "$prefix"
make install >"$work/install.out" 2>&1 || { tail -n 20 "$work/install.out" >&2; die "make install failed"; }
[[ -f $prefix/lib/libexpat.a && -f $prefix/include/expat.h ]] || die "the build made no libexpat.a and expat.h"
echo "$version" >"$prefix/$stamp_name"
say "done: expat $version in $prefix"
echo "$prefix"
