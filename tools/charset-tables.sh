#!/usr/bin/env bash
# Makes the engine's character tables (engine/src/charset_tables.inc) from
# the Library of Congress MARC-8 code table file, codetables.xml, as Debian's
# yaz source package carries it, with tools/charset_tables.py; or checks
# that the committed file is what the script makes.
#
# Usage: tools/charset-tables.sh [--check | --write] [--xml FILE]
#   --check      (the default) compare the generated tables with the committed
#                file; exit 1 when they differ
#   --write      write the generated tables over the committed file
#   --xml FILE   take codetables.xml from FILE instead of the source package
#
# The source package (the version of the machine's yaz) is fetched once with
# apt-get source and its codetables.xml kept in
# ${XDG_CACHE_HOME:-$HOME/.cache}/zebrinet/yaz-codetables-<version>.xml.
# When it cannot be had (no network, no deb-src entry can be added), --check
# says so and exits 0: the committed file is what a build uses.
set -euo pipefail

me=charset-tables
# shellcheck source=tools/debian-source.sh
source "$(dirname "$0")/debian-source.sh"
root=$(cd "$(dirname "$0")/.." && pwd)
target=$root/engine/src/charset_tables.inc

mode=check
xml=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --check) mode=check ;;
    --write) mode=write ;;
    --xml) xml=${2:?--xml needs a file}; shift ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) die "unknown option '$1' (try --help)" ;;
  esac
  shift
done

if [[ -n $xml ]]; then
  origin="$(basename "$xml")"
else
  version=$(source_version yaz) || die "apt knows no package yaz, so the source version is unknown"
  cached=${XDG_CACHE_HOME:-$HOME/.cache}/zebrinet/yaz-codetables-$version.xml
  if [[ ! -f $cached ]]; then
    mkdir -p "$(dirname "$cached")"
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    if ! srcdir=$( (fetch_source yaz "$version" "$work") ); then
      if [[ $mode == check ]]; then
        say "the source package yaz $version cannot be had; the committed tables are not checked"
        exit 0
      fi
      die "the source package yaz $version cannot be had"
    fi
    cp "$srcdir/src/codetables.xml" "$cached.part" && mv "$cached.part" "$cached"
  fi
  xml=$cached
  origin="Debian source package yaz $version, src/codetables.xml"
fi

generated=$(mktemp)
trap 'rm -f "$generated"; [[ -z ${work:-} ]] || rm -rf "$work"' EXIT
python3 "$root/tools/charset_tables.py" "$xml" "$origin" "$generated"
if [[ $mode == write ]]; then
  cp "$generated" "$target"
  say "wrote $target"
elif cmp -s "$generated" "$target"; then
  say "the committed tables are what the code table file gives"
else
  diff -u "$target" "$generated" | head -n 40 >&2 || true
  die "engine/src/charset_tables.inc differs from what tools/charset_tables.py makes of $xml"
fi
