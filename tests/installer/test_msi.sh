#!/bin/sh
# test_msi.sh MSI VERSION FILES NEXT_MSI NEXT_VERSION NEXT_FILES MARC SCRATCH
# The Windows Installer package under wine (WINEPREFIX, a fresh prefix with
# a display; ZEB_WINE the wine loader): MSI of VERSION, made from the folder
# FILES, is installed, its programs run (ZEB.exe from the Start menu,
# zebrinet.exe through the PATH, converting the MARC file and saving a
# format); NEXT_MSI of NEXT_VERSION upgrades it and must keep the user's
# files; MSI is then refused as older; removal must leave the user's files.
# SCRATCH is a folder for the test's own files. Stops at the first failure.
set -eu
msi=$1 version=$2 files=$3 next_msi=$4 next_version=$5 next_files=$6 marc=$7 scratch=$8
wine=${ZEB_WINE:-wine}
: "${WINEPREFIX:?}" "${DISPLAY:?the test starts ZEB.exe and needs a display}"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
step() { echo "== $*"; }
# Runs a command line through cmd.exe, as a user at a command prompt, and
# answers its exit status.
run_cmd() {
  status=0
  "$wine" cmd /c "$@" >"$scratch/cmd.out" 2>&1 || status=$?
  tr -d '\r' <"$scratch/cmd.out"
  return $status
}
unix_path() { "$wine" winepath -u "$1" 2>/dev/null | tr -d '\r'; }
windows_path() { "$wine" winepath -w "$1" 2>/dev/null | tr -d '\r'; }
msiexec() { "$wine" msiexec "$@" /qn; }
# "name<TAB>version<TAB>publisher" of every uninstall entry called Zebrinet,
# wherever the installer put it (the user's part of the registry, or the
# machine's, where wine puts it).
uninstall_entries() {
  for root in HKCU HKLM; do
    "$wine" reg query "$root\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall" /s 2>/dev/null | tr -d '\r'
  done | awk '
    /^HKEY_/ { if (name == "Zebrinet") print name "\t" ver "\t" pub; name = ver = pub = "" }
    $1 == "DisplayName" { name = substr($0, index($0, "REG_SZ") + 10) }
    $1 == "DisplayVersion" { ver = substr($0, index($0, "REG_SZ") + 10) }
    $1 == "Publisher" { pub = substr($0, index($0, "REG_SZ") + 10) }
    END { if (name == "Zebrinet") print name "\t" ver "\t" pub }'
}
user_path() {
  "$wine" reg query 'HKCU\Environment' /v Path 2>/dev/null | tr -d '\r' | sed -n 's/^ *Path *REG_[A-Z_]* *//p'
}
expect_version() {  # version: what zebrinet.exe, found through the PATH, tells
  told=$(run_cmd zebrinet --version) || true
  [ "$told" = "zebrinet $1" ] || fail "zebrinet --version through the PATH told '$told', not 'zebrinet $1'"
}
expect_same_files() {  # folder: each of its files is installed as it is there
  (cd "$1" && find . -type f) | while IFS= read -r f; do
    cmp -s "$1/$f" "$dir/$f" || fail "$f is not installed as the package holds it"
  done
}
expect_one_entry() {  # version
  entries=$(uninstall_entries)
  [ "$entries" = "$(printf 'Zebrinet\t%s\tZebrinet' "$1")" ] ||
    fail "uninstall entries: expected one of Zebrinet $1 by Zebrinet, found: '$entries'"
}

rm -rf "$scratch"
mkdir -p "$scratch"
localappdata=$(unix_path "$(run_cmd echo %LOCALAPPDATA%)")
dir=$localappdata/Programs/Zebrinet
start_menu=$(unix_path "$(run_cmd echo %APPDATA%)")/Microsoft/Windows/Start\ Menu/Programs
[ -n "$localappdata" ] && [ ! -e "$dir" ] || fail "the prefix is not fresh: $dir exists"

step "install $version"
msiexec /i "$(windows_path "$msi")" || fail "msiexec /i of $version failed ($?)"
expect_same_files "$files"
for own in holdings.dat holdout.cfg; do
  [ ! -e "$dir/$own" ] || fail "the package installed $own, which belongs to the user"
done
[ -f "$start_menu/Zebrinet.lnk" ] || fail "no Start menu shortcut Zebrinet"
expect_one_entry "$version"
# The product's icon, for "Apps": where Windows Installer registered it.
icon=$("$wine" reg query 'HKCU\Software\Microsoft\Installer\Products' /s 2>/dev/null | tr -d '\r' |
  sed -n 's/^ *ProductIcon *REG_SZ *//p')
[ -n "$icon" ] && [ -f "$(unix_path "$icon")" ] || fail "no product icon registered ('$icon')"
case ";$(user_path);" in
  *";$(windows_path "$dir")"\\";"* | *";$(windows_path "$dir");"*) ;;
  *) fail "the user's PATH '$(user_path)' lacks the installation folder" ;;
esac

step "ZEB.exe starts from the Start menu"
"$wine" start /unix "$start_menu/Zebrinet.lnk"
found=
for _ in $(seq 60); do
  if xdotool search --name '^Zebrinet$' >/dev/null 2>&1; then
    found=yes
    break
  fi
  sleep 1
done
"$wine" taskkill /f /im ZEB.exe >/dev/null 2>&1 || true
[ -n "$found" ] || fail "ZEB.exe showed no window titled Zebrinet within a minute"

step "zebrinet.exe through the PATH: convert, save a format"
expect_version "$version"
cp "$marc" "$scratch/in.mrc"
converted=0
run_cmd zebrinet convert "$(windows_path "$scratch/in.mrc")" "$(windows_path "$scratch/out.txt")" --quiet \
  >"$scratch/convert.out" || converted=$?
[ $converted -le 1 ] || fail "zebrinet convert exited $converted: $(cat "$scratch/convert.out")"
grep -q "$(printf '\t')" "$scratch/out.txt" || fail "zebrinet convert wrote no converted lines"
run_cmd zebrinet format save "Local MARC" --issn 022/a --title 245/anp --holdings 852/abhIt,866/a >/dev/null ||
  fail "zebrinet format save failed"
run_cmd zebrinet formats | grep -q "Local MARC" || fail "the saved format is not listed"

# What a site puts beside the programs, and the saved formats.
printf 'I:Holdings:\r\n' >"$dir/holdout.cfg"
printf 'print "stand-in for the site script\\n";\r\n' >"$dir/hdm.pl"
mkdir -p "$scratch/kept"
for own in holdings.dat holdout.cfg hdm.pl; do cp "$dir/$own" "$scratch/kept/$own"; done
expect_kept() {
  for own in holdings.dat holdout.cfg hdm.pl; do
    cmp -s "$scratch/kept/$own" "$dir/$own" || fail "$1 changed or removed the user's $own"
  done
}

step "upgrade to $next_version"
msiexec /i "$(windows_path "$next_msi")" || fail "msiexec /i of $next_version over $version failed ($?)"
expect_same_files "$next_files"
expect_version "$next_version"
expect_kept "the upgrade"
run_cmd zebrinet formats | grep -q "Local MARC" || fail "the saved format is not listed after the upgrade"
expect_one_entry "$next_version"

step "$version over $next_version is refused"
if msiexec /i "$(windows_path "$msi")"; then
  fail "msiexec installed $version over $next_version"
fi
expect_same_files "$next_files"
expect_one_entry "$next_version"

step "remove"
msiexec /x "$(windows_path "$next_msi")" || fail "msiexec /x failed ($?)"
left=$(cd "$next_files" && find . -type f | while IFS= read -r f; do [ ! -e "$dir/$f" ] || echo "$f"; done)
[ -z "$left" ] || fail "removal left the program files $left"
[ ! -e "$dir/licences" ] || fail "removal left the licences folder"
[ ! -e "$start_menu/Zebrinet.lnk" ] || fail "removal left the Start menu shortcut"
[ -z "$(uninstall_entries)" ] || fail "removal left the uninstall entry: $(uninstall_entries)"
case ";$(user_path);" in
  *";$(windows_path "$dir")"*) fail "removal left the installation folder in the PATH" ;;
esac
expect_kept "removal"
echo "ok"
