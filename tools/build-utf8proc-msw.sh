#!/usr/bin/env bash
# Builds a static utf8proc for Windows from Debian's own source package,
# cross-compiled with mingw-w64 (x86_64, the posix-threads compiler of
# cmake/toolchains/mingw-w64-x86_64.cmake), once per machine.
#
# Usage: tools/build-utf8proc-msw.sh [--print-dir]
#   --print-dir   only print the result folder and exit (nothing is built)
#
# The result goes to a cache folder outside the work tree:
#   ${ZEB_UTF8PROC_MSW_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/zebrinet/utf8proc-msw-<version>-x86_64}
# where <version> is the upstream version of the source package: that of the
# machine's libutf8proc-dev. The stamp file .zebrinet-utf8proc-done holds the
# Debian version built; while it is there nothing is built again.
# Needs root (or sudo) to add a deb-src entry to apt's lists and to install
# missing build tools.
#
# What is built: libutf8proc.a and its header, installed as a prefix:
# <dir>/include/utf8proc.h, <dir>/lib/libutf8proc.a. cmake/Utf8procMSW.cmake
# finds it for a Windows build; code using it is compiled with
# UTF8PROC_STATIC. The library is one C file (with its data included), so
# the compiler is all it takes.
set -euo pipefail

triple=x86_64-w64-mingw32
src_package=utf8proc
stamp_name=.zebrinet-utf8proc-done
probe_package=libutf8proc-dev

me=build-utf8proc-msw
# shellcheck source=tools/debian-source.sh
source "$(dirname "$0")/debian-source.sh"

read_options "$@"

versioned_prefix ZEB_UTF8PROC_MSW_DIR "$probe_package" utf8proc
settle_prefix "$prefix" utf8proc utf8proc-msw "$stamp_name"
[[ -n "$version" ]] || die "apt knows no package $probe_package, so the utf8proc version to fetch is unknown"
say "building utf8proc $version into $prefix"

need_packages dpkg-dev g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
for t in "$triple-gcc-posix" "$triple-ar" dpkg-source apt-get; do
  command -v "$t" >/dev/null || die "missing program $t"
done

work=$(mktemp -d "$cache_root/utf8proc-msw-build.XXXXXX")
trap 'rm -rf "$work"' EXIT
srcdir=$(fetch_source "$src_package" "$version" "$work")
cd "$srcdir"
[[ -f utf8proc.c && -f utf8proc.h && -f utf8proc_data.c ]] || die "the source has no utf8proc.c, utf8proc.h and utf8proc_data.c"
say "compiling"
"$triple-gcc-posix" -O2 -DUTF8PROC_STATIC -c utf8proc.c -o "$work/utf8proc.o" ||
  die "compiling utf8proc.c failed"
rm -rf "$prefix"
mkdir -p "$prefix/include" "$prefix/lib"
"$triple-ar" rcs "$prefix/lib/libutf8proc.a" "$work/utf8proc.o" || die "ar failed"
cp utf8proc.h "$prefix/include/"
echo "$version" >"$prefix/$stamp_name"
say "done: utf8proc $version in $prefix"
echo "$prefix"
