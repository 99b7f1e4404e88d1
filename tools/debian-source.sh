# Shared by the scripts that cross-build a Debian source package for Windows
# once per machine (tools/build-wxmsw.sh, tools/build-expat-msw.sh); sourced,
# not run. The caller sets `me` (its name in messages) before sourcing.

say() { echo "$me: $*" >&2; }
die() { say "error: $*"; exit 1; }

sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"

# The scripts' one option: sets print_only; --help prints the script's
# opening comment.
read_options() {
  print_only=0
  case "${1:-}" in
    "") ;;
    --print-dir) print_only=1 ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) die "unknown option '$1' (try --help)" ;;
  esac
}

# The Debian version of a source package, from the lists of a binary package
# built from it (installed, or at least known to apt without any deb-src
# entry): its Source field names the version.
source_version() {
  local info src ver
  info=$(apt-cache show --no-all-versions "$1" 2>/dev/null) || true
  [[ -n "$info" ]] || return 1
  src=$(sed -n 's/^Source: *[^ ]* *(\(.*\))$/\1/p' <<<"$info")
  ver=$(sed -n 's/^Version: *//p' <<<"$info")
  echo "${src:-$ver}"
}

# Sets the globals `version`, the Debian source version of the machine's
# package $2, and `prefix`: the folder named by the environment variable $1,
# else the cache folder $3-msw-<upstream version>-<architecture of $triple>.
versioned_prefix() {
  local dir_var=$1 probe=$2 name=$3 upstream
  if [[ -n "${!dir_var:-}" ]]; then
    prefix=$(realpath -m "${!dir_var}")
    version=$(source_version "$probe") || true
  else
    version=$(source_version "$probe") ||
      die "apt knows no package $probe, so the $name version is unknown (run apt-get update, or set $dir_var)"
    upstream=${version#*:}
    prefix=${XDG_CACHE_HOME:-$HOME/.cache}/zebrinet/$name-msw-${upstream%-*}-$(cut -d- -f1 <<<"$triple")
  fi
}

# Settles the result folder $1 (the global `prefix`) of what is called $2:
# with print_only=1 prints it and exits; otherwise takes the lock
# $cache_root/.$3-build.lock (a second run waits for the first) and, when the
# stamp file $4 shows that the folder is built, prints it and exits. Sets
# the global `cache_root`, the folder's parent.
settle_prefix() {
  if [[ $print_only -eq 1 ]]; then
    echo "$1"
    exit 0
  fi
  cache_root=$(dirname "$1")
  mkdir -p "$cache_root" || die "cannot create $cache_root"
  # Two runs at once would build into the same folder: the second one waits.
  exec 9>"$cache_root/.$3-build.lock"
  flock -n 9 || { say "waiting for another run of this script to finish"; flock 9; }
  if [[ -f "$1/$4" ]]; then
    say "$2 is already built in $1"
    echo "$1"
    exit 0
  fi
}

# Installs the packages named that are missing.
need_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [[ ${#missing[@]} -eq 0 ]] && return 0
  say "installing ${missing[*]}"
  $sudo apt-get update -qq || say "warning: apt-get update failed; trying with the lists as they are"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" ||
    die "could not install ${missing[*]}"
}

# Source entries are made from the machine's own binary entries with their type
# changed, so they name the same mirrors and keys as the packages installed.
src_list_dir=/etc/apt/sources.list.d
our_sources=$src_list_dir/zebrinet-src.sources
our_list=$src_list_dir/zebrinet-src.list

write_source_entries() {
  local deb822 classic f
  deb822=$(
    for f in "$src_list_dir"/*.sources; do
      [[ -f $f && $f != "$our_sources" ]] || continue
      # One stanza per paragraph; those that are disabled or already carry
      # deb-src are left out.
      awk 'BEGIN { RS = ""; ORS = "\n\n" }
        {
          n = split($0, line, "\n"); types = ""; enabled = 1; out = ""
          for (i = 1; i <= n; i++) {
            if (line[i] ~ /^#/) continue
            if (tolower(line[i]) ~ /^types:/) { types = line[i]; line[i] = "Types: deb-src" }
            if (tolower(line[i]) ~ /^enabled: *no/) enabled = 0
            out = out line[i] "\n"
          }
          if (enabled && types ~ /[: ]deb( |$)/ && types !~ /deb-src/) printf "%s\n", out
        }' "$f"
    done
  )
  classic=$(
    for f in /etc/apt/sources.list "$src_list_dir"/*.list; do
      [[ -f $f && $f != "$our_list" ]] || continue
      sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f"
    done
  )
  [[ -n "$deb822$classic" ]] || die "apt has no 'deb' entries to make source entries from"
  if [[ -n "$deb822" ]]; then
    say "adding source entries in $our_sources"
    printf '# Source entries for the tools/build-*.sh scripts of zebrinet, made from the binary ones.\n\n%s\n' "$deb822" |
      $sudo tee "$our_sources" >/dev/null
  fi
  if [[ -n "$classic" ]]; then
    say "adding source entries in $our_list"
    printf '# Source entries for the tools/build-*.sh scripts of zebrinet, made from the binary ones.\n%s\n' "$classic" |
      $sudo tee "$our_list" >/dev/null
  fi
}

# Unpacks source package $1 at version $2 into folder $3 (adding deb-src
# entries when apt knows no such source) and prints the unpacked folder,
# with the package's own patches applied.
fetch_source() {
  local package=$1 version=$2 into=$3 dir
  # (Not grep -q on a pipe: apt-cache, cut short, would fail the pipeline.)
  if ! grep -qx "Version: $version" <<<"$(apt-cache showsrc --only-source "$package" 2>/dev/null)"; then
    write_source_entries
    say "apt-get update"
    $sudo apt-get update -qq || say "warning: apt-get update reported errors; looking for the source anyway"
    grep -qx "Version: $version" <<<"$(apt-cache showsrc --only-source "$package" 2>/dev/null)" ||
      die "apt has no source package $package $version (check the deb-src entries in $src_list_dir)"
  fi
  say "fetching source package $package $version into $into"
  (cd "$into" && apt-get source -qq "$package=$version" >/dev/null) || die "apt-get source $package=$version failed"
  dir=$(find "$into" -mindepth 1 -maxdepth 1 -type d -name "$package*" | head -n 1)
  [[ -n "$dir" ]] || die "no unpacked source in $into"
  echo "$dir"
}
