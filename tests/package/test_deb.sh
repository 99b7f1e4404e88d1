#!/bin/sh
# test_deb.sh BUILD-DIR
# The Debian package of a Linux build: made by the build's package target,
# holding exactly the files of expected-files.txt (owned by root), its
# dependencies computed, the registry stand-in a conffile, the programs
# finding the engine by their RUNPATH. Unpacked into a scratch root (dpkg -x),
# its zebrinet runs as a user who can't write the engine's folder, with HOME
# and XDG_DATA_HOME in a scratch folder: it lists the formats, converts a
# sample as the build tree's zebrinet does, and `formats save` writes into
# the user's folder and nowhere else. lintian, when installed, finds no error.
set -eu
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
sample=$here/../fixtures/app/nature.marc
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cmake --build "$build" --target package >/dev/null
name=$(sed -n 's/^set(CPACK_DEBIAN_FILE_NAME "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb=$build/$name
[ -f "$deb" ] || fail "the package target made no $name"
arch=$(dpkg --print-architecture)
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ "$name" = "zebrinet_${version}_${arch}.deb" ] || fail "the package is named $name"
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)

scratch=$(mktemp -d)
trap 'chmod -R u+w "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT
chmod 755 "$scratch"

# The files, and who owns them.
dpkg-deb -c "$deb" >"$scratch/contents"
awk '$1 !~ /^d/ { print $6 }' "$scratch/contents" | sort >"$scratch/files"
sed "s/@MULTIARCH@/$multiarch/" "$here/expected-files.txt" | sort >"$scratch/expected"
diff -u "$scratch/expected" "$scratch/files" >&2 || fail "the package's files differ from expected-files.txt (- expected, + found)"
awk '$2 != "root/root" { print; bad = 1 } END { exit bad }' "$scratch/contents" >&2 || fail "files not owned by root"

# What dpkg is told: dependencies from dpkg-shlibdeps (the C library and the
# toolkit among them, the private engine not), and the conffile.
depends=$(dpkg-deb -f "$deb" Depends)
case "$depends" in *libc6*) ;; *) fail "Depends lacks the C library: $depends" ;; esac
case "$depends" in *libwx*) ;; *) fail "Depends lacks wxWidgets: $depends" ;; esac
case "$depends" in *zebconv*) fail "Depends names the private engine: $depends" ;; esac
dpkg-deb -e "$deb" "$scratch/control"
[ "$(cat "$scratch/control/conffiles")" = /etc/zebrinet/hklm.reg ] || fail "conffiles: $(cat "$scratch/control/conffiles")"

root=$scratch/root
dpkg -x "$deb" "$root"
engine_dir=$root/usr/lib/$multiarch/zebrinet
for program in zebrinet ZEB; do
  runpath=$(readelf -d "$root/usr/bin/$program" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]$/\1/p')
  [ "$runpath" = "\$ORIGIN/../lib/$multiarch/zebrinet" ] || fail "$program's RUNPATH is '$runpath'"
done
grep -q '^"Path"="/usr"' "$root/etc/zebrinet/hklm.reg" || fail "hklm.reg does not lead Perl to /usr"

# As installed, no user can write the engine's folder: the unpacked tree is
# made read-only, and root runs the programs as nobody (root writes anyway).
chmod -R a-w "$root"
mkdir "$scratch/home" "$scratch/work"
as_user=""
if [ "$(id -u)" -eq 0 ]; then
  chown nobody "$scratch/home" "$scratch/work"
  as_user="setpriv --reuid=nobody --regid=nogroup --clear-groups"
fi
cp "$sample" "$scratch/work/sample é.marc"
chmod a+r "$scratch/work/sample é.marc"
user_folder=$scratch/home/data/zebrinet
run() {
  (cd "$scratch/work" && env -i PATH=/usr/bin:/bin HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/data" \
    $as_user "$root/usr/bin/zebrinet" "$@")
}
# Every file and folder a run could write to, with size and time.
tree() { find "$scratch/home" "$scratch/work" "$root" -printf '%p %s %T@\n' | sort; }

run formats >"$scratch/formats" || fail "zebrinet formats failed"
grep -q 'OCLC Serials Union List' "$scratch/formats" && grep -q 'USMARC' "$scratch/formats" ||
  fail "zebrinet formats lists $(cat "$scratch/formats")"
run --help | grep -qF "kept in $user_folder/" || fail "zebrinet --help does not name $user_folder/"
[ ! -e "$user_folder" ] || fail "listing the formats made the user's folder"

run convert "sample é.marc" "converted.txt" --quiet >/dev/null || fail "the unpacked zebrinet did not convert"
(cd "$scratch" && "$build/bin/zebrinet" convert "work/sample é.marc" reference.txt --quiet >/dev/null) ||
  fail "the build tree's zebrinet did not convert"
cmp "$scratch/work/converted.txt" "$scratch/reference.txt" || fail "the conversions differ"

tree >"$scratch/before"
run format save "Bestände é" --issn 022/a --title 245/anp --holdings 866/a >/dev/null || fail "format save failed"
grep -q '^Bestände é,' "$user_folder/holdings.dat" || fail "the saved format is not in $user_folder/holdings.dat"
# Nothing else was written: what changed is the user's folder (made now)
# and the folder above it.
tree >"$scratch/after"
changed=$(diff "$scratch/before" "$scratch/after" | sed -n 's/^> \([^ ]*\) .*/\1/p' |
  grep -v -x -F -e "$scratch/home" -e "$scratch/home/data" -e "$user_folder" -e "$user_folder/holdings.dat" || true)
[ -z "$changed" ] || fail "format save wrote outside $user_folder: $changed"
run formats | grep -q 'Bestände é' || fail "the saved format is not listed"

if command -v lintian >/dev/null; then
  lintian --fail-on error --suppress-tags-from-file /dev/null "$deb" >"$scratch/lintian" 2>&1 ||
    { cat "$scratch/lintian" >&2; fail "lintian found errors"; }
  cat "$scratch/lintian"
else
  echo "lintian is not installed: not run"
fi
echo "ok: $name"
