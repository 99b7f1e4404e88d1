#!/usr/bin/env bash
# Builds the Windows port of wxWidgets 3.2 (wxMSW) from Debian's own source
# package, cross-compiled with mingw-w64 (x86_64, posix-threads compilers, the
# same ones as cmake/toolchains/mingw-w64-x86_64.cmake), once per machine.
#
# Usage: tools/build-wxmsw.sh [--print-dir]
#   --print-dir   only print the result folder and exit (nothing is built)
#
# The result goes to a cache folder outside the work tree:
#   ${ZEB_WXMSW_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/zebrinet/wxmsw-<version>-x86_64}
# where <version> is the Debian version of the source package, e.g.
# 3.2.2+dfsg-2. When the folder holds the stamp file .zebrinet-wxmsw-done
# nothing is built again. Needs root (or sudo) to add a deb-src entry to apt's
# lists and to install missing build tools.
#
# What is built: static, release, unicode libraries base, core, html and adv
# (net comes with base's configuration but is not needed), zlib from Debian's
# libz-mingw-w64-dev. The Debian source lacks the bundled image and XML
# libraries, so PNG, JPEG, TIFF and expat are off; so is everything else the
# desktop program does not use (regular expressions, SVG, XRC, web view, media,
# STC, rich text, AUI, property grid, ribbon, OpenGL, sound, sockets, ...).
#
# How a consumer finds it: the folder is a `make install` prefix, with
#   <dir>/bin/wx-config            (run with --static --libs base,core,html,adv)
#   <dir>/include/wx-3.2           (headers)
#   <dir>/lib/wx/include/x86_64-w64-mingw32-msw-unicode-static-3.2  (setup.h)
#   <dir>/lib/libwx_*-3.2-x86_64-w64-mingw32.a
# A CMake build for Windows includes cmake/WxMSW.cmake before
# find_package(wxWidgets ...): it points CMake's FindwxWidgets at that
# wx-config (ZEB_WXMSW_DIR, from the cache variable or the environment, else
# what `tools/build-wxmsw.sh --print-dir` says). Link the program with -static
# so that the C and C++ runtimes, winpthread and zlib are linked in.
set -euo pipefail

triple=x86_64-w64-mingw32
src_package=wxwidgets3.2
stamp_name=.zebrinet-wxmsw-done
# A binary package built from that source, installed or at least known to apt
# without any deb-src entry: its Source field names the version to fetch.
probe_package=libwxbase3.2-1

me=build-wxmsw
# shellcheck source=tools/debian-source.sh
source "$(dirname "$0")/debian-source.sh"

read_options "$@"

if [[ -n "${ZEB_WXMSW_DIR:-}" ]]; then
  prefix=$(realpath -m "$ZEB_WXMSW_DIR") # configure wants an absolute prefix
  version=$(source_version "$probe_package") || true
else
  version=$(source_version "$probe_package") ||
    die "apt knows no package $probe_package, so the wxWidgets version is unknown (run apt-get update, or set ZEB_WXMSW_DIR)"
  prefix=${XDG_CACHE_HOME:-$HOME/.cache}/zebrinet/wxmsw-${version#*:}-$(cut -d- -f1 <<<"$triple")
fi

settle_prefix "$prefix" wxMSW wxmsw "$stamp_name"
[[ -n "$version" ]] || die "apt knows no package $probe_package, so the wxWidgets version to fetch is unknown"
say "building wxMSW $version into $prefix"

# --- Build tools ------------------------------------------------------------
need_packages dpkg-dev make g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev
for t in "$triple-gcc-posix" "$triple-g++-posix" "$triple-windres" "$triple-ar" "$triple-objdump" make dpkg-source apt-get; do
  command -v "$t" >/dev/null || die "missing program $t"
done
sysroot=/usr/$triple
[[ -f $sysroot/include/zlib.h && -f $sysroot/lib/libz.a ]] ||
  die "missing zlib for $triple ($sysroot/include/zlib.h, $sysroot/lib/libz.a): install libz-mingw-w64-dev"

# --- Source -----------------------------------------------------------------
work=$(mktemp -d "$cache_root/wxmsw-build.XXXXXX")
trap 'rm -rf "$work"' EXIT
srcdir=$(fetch_source "$src_package" "$version" "$work")
[[ -x "$srcdir/configure" ]] || die "no configure script in $srcdir"

# --- Build ------------------------------------------------------------------
mkdir -p "$work/build"
cd "$work/build"
say "configuring (log: $work/build/config.log)"
configure_options=(
  --host="$triple" --build="$(gcc -dumpmachine)" --prefix="$prefix"
  --with-msw --disable-shared --enable-unicode
  --with-zlib=sys --without-libpng --without-libjpeg --without-libtiff
  --without-expat --without-nanosvg --without-regex --without-liblzma
  --without-opengl --without-libcurl --disable-svg --disable-xrc --disable-webview --disable-mediactrl
  --disable-stc --disable-richtext --disable-aui --disable-propgrid --disable-ribbon
  --disable-sound --disable-webrequest --disable-sockets --disable-protocols
  --disable-url --disable-fs_inet
  --disable-tests
)
if ! CC=$triple-gcc-posix CXX=$triple-g++-posix "$srcdir/configure" "${configure_options[@]}" >configure.out 2>&1; then
  tail -n 30 configure.out >&2
  trap - EXIT
  die "configure failed; see $work/build/config.log"
fi
# Each disabled part must really be off: Debian's source has no bundled copy to fall back on.
for off in PNG JPEG TIFF EXPAT; do
  grep -q "^#define wxUSE_LIB${off} 1" lib/wx/include/*/wx/setup.h 2>/dev/null &&
    die "wxUSE_LIB$off is still on after configure"
done

jobs=$(nproc)
say "compiling with $jobs jobs (log: $work/build/make.out)"
start=$(date +%s)
if ! make -j"$jobs" >make.out 2>&1; then
  tail -n 40 make.out >&2
  trap - EXIT
  die "make failed; the build tree is kept in $work/build"
fi
say "compiled in $(( $(date +%s) - start )) s"

rm -rf "$prefix"
make install >install.out 2>&1 || { tail -n 20 install.out >&2; die "make install failed"; }
for lib in baseu mswu_core mswu_html mswu_adv; do
  [[ -f $prefix/lib/libwx_$lib-3.2-$triple.a ]] || die "the build made no libwx_$lib-3.2-$triple.a"
done
wx_config=$prefix/bin/wx-config
"$wx_config" --static --libs base,core,html,adv >/dev/null || die "the installed wx-config does not work"

# A program using all four libraries must link with -static and then need no
# DLL of the compiler's runtime, zlib or winpthread beside it.
say "checking that a Windows program links against it"
cat >"$work/check.cpp" <<'EOF'
#include <wx/wx.h>
#include <wx/propdlg.h>
#include <wx/html/helpctrl.h>
class CheckApp : public wxApp {
    bool OnInit() override {
        auto* sheet = new wxPropertySheetDialog(nullptr, wxID_ANY, "check");
        sheet->CreateButtons(wxOK | wxCANCEL);
        wxHtmlHelpController help;
        return false;
    }
};
wxIMPLEMENT_APP(CheckApp);
EOF
# shellcheck disable=SC2046 # wx-config prints several words on purpose
"$triple-g++-posix" -std=c++20 $("$wx_config" --static --cxxflags) "$work/check.cpp" -o "$work/check.exe" \
  -static -static-libgcc -static-libstdc++ $("$wx_config" --static --libs base,core,html,adv) ||
  die "a test program does not link against $prefix"
foreign=$("$triple-objdump" -p "$work/check.exe" | sed -n 's/^[[:space:]]*DLL Name: //p' |
  grep -iE '^(libstdc|libgcc|libwinpthread|zlib|libz)' || true)
[[ -z "$foreign" ]] || die "a test program linked with -static still needs $(tr '\n' ' ' <<<"$foreign")"
echo "$version" >"$prefix/$stamp_name"
say "done: wxMSW $version in $prefix"
echo "$prefix"
