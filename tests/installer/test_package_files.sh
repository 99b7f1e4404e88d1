#!/bin/sh
# test_package_files.sh FOLDER
# The Windows package's folder (as zip and MSI hold it): README.txt and the
# manual zebrinet.txt have Windows line ends throughout, the manual is the
# Windows one, and the file list
# at the top of README.txt names exactly what the folder holds.
set -eu
folder=$1
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for text in README.txt zebrinet.txt; do
  [ -s "$folder/$text" ] || fail "$text is missing or empty"
  # Every line feed has its carriage return, and the file ends with a line.
  lf=$(tr -cd '\n' <"$folder/$text" | wc -c)
  crlf=$(grep -c "$(printf '\r')\$" "$folder/$text" || true)
  [ "$lf" -gt 0 ] && [ "$lf" -eq "$crlf" ] || fail "$text: $crlf of $lf lines end with CR LF"
  [ "$(tail -c 1 "$folder/$text" | od -An -c | tr -d ' ')" = '\n' ] || fail "$text does not end with a line end"
done
grep -q '^SYNOPSIS' "$folder/zebrinet.txt" || fail "zebrinet.txt is not the manual page"
# The manual in its Windows form: the registry key and the line that sets
# it, not the file that stands for the registry elsewhere.
grep -q 'reg add "HKLM\\SOFTWARE\\VARNEX INFORMATION\\PERL5003" /v Path' "$folder/zebrinet.txt" ||
  fail "zebrinet.txt lacks the reg add line for Perl's key"
! grep -q 'ZEBRINET_REGISTRY\|hklm.reg' "$folder/zebrinet.txt" || fail "zebrinet.txt tells of the Linux registry file"

# The list: the lines after the title block, up to the first empty one, each
# a name (a folder with a closing backslash) and what it is.
listed=$(tr -d '\r' <"$folder/README.txt" |
  awk 'started && /^$/ { exit } started { print $1 } /^Version / { getline; started = 1 }' | sort)
present=$(cd "$folder" && for f in *; do if [ -d "$f" ]; then echo "$f\\"; else echo "$f"; fi; done | sort)
[ "$listed" = "$present" ] || fail "README.txt lists
$listed
but the package holds
$present"
echo "ok"
