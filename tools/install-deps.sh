#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and runs with, where
# they are missing. Needs root (or sudo).
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  googletest libgtest-dev
  libwxgtk3.2-dev
  libcli11-dev
  libexpat1-dev libutf8proc-dev yaz
  xvfb xauth xterm
  perl
  mingw-w64 wine wine64 libz-mingw-w64-dev
)
# Cross-building for Windows and running the result: the compilers, zlib for
# the toolkit, make and apt-get source for tools/build-wxmsw.sh (and the
# autotools for tools/build-expat-msw.sh; utf8proc needs only the compiler),
# and wine.
packages+=(
  mingw-w64 libz-mingw-w64-dev
  make dpkg-dev autoconf automake libtool
  wine wine64
)
# The Windows packages: wixl and msibuild make the installer (MSI), groff
# writes zebrinet's manual as text.
packages+=(wixl msitools groff-base)
# The Debian package: dpkg-shlibdeps (dpkg-dev) computes its dependencies,
# lintian checks it.
packages+=(dpkg-dev lintian)
# tools/screenshots.sh: pressing keys and clicking in the virtual display,
# and saving what it shows.
packages+=(xdotool imagemagick)
# tools/test.sh builds with Clang too; fuzzing needs it with its sanitizer
# runtimes.
packages+=(clang libclang-rt-14-dev)
# Extra packages for benchmarks: tools/install-deps.sh --extra
if [[ "${1:-}" == "--extra" ]]; then
  packages+=(time valgrind)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
