#!/usr/bin/env bash
# The conversion benchmark. On one synthetic serials file it runs, side by side
# and several times each, the conversion through the library's exported Convert,
# a plain read of the file (cat to /dev/null) and yaz-marcdump's plain dump to
# /dev/null, and prints the medians, the ratios and the conversion's peak memory.
#
#   tools/bench/run.sh [SIZE_MB]          speed table on a generated file (default 300 MB)
#   tools/bench/run.sh --memory [A B]     conversion alone on two sizes (default 100 and 1000 MB)
#   tools/bench/run.sh --profile [SIZE]   callgrind profile of one conversion (default 20 MB)
#   tools/bench/run.sh --holdings [SIZE]  the file split into bibliographic and holdings files:
#                                         instructions (callgrind) and peak memory of the run
#                                         on the two files against the one file (default 20 MB)
#   tools/bench/run.sh --stray [SIZE]     instructions (callgrind) per byte of a run going on
#                                         past damage over text that holds no record (the
#                                         README repeated, or --file), less those of an
#                                         empty file (default 3 MB)
#
# --xml runs any mode on the generated file rendered as MARCXML (by
# yaz-marcdump -o marcxml; SIZE stays that of the exchange file, the XML is
# about 2.4 times as large), and compares with yaz-marcdump -i marcxml -o marc
# writing the exchange form; the profile mode then profiles that too.
#
# --marc8 generates the file with MARC-8 letters beyond ASCII in half of its
# titles and some holdings notes (Latin with diacritics, Greek, Cyrillic,
# Hebrew); the profile mode then counts the conversion with UTF-8 output as
# well, and yaz-marcdump -f MARC-8 -t UTF-8 -o marc on the same file.
#
# Options: --runs N (default 6), --seed N (default 1), --file PATH (an existing
# ISO 2709 or MARCXML file instead of a generated one), --data DIR (where generated files
# are kept; default tools/bench/data), --no-build.
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build-bench"
bin="$build/tools/bench"

mode=speed
sizes=()
runs=6
seed=1
file=""
data="$root/tools/bench/data"
do_build=1
xml=0
marc8=0

usage() {
  awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0" >&2
  exit 2
}

while [[ $# -gt 0 ]]; do
  case "$1" in
    --memory) mode=memory ;;
    --profile) mode=profile ;;
    --holdings) mode=holdings ;;
    --stray) mode=stray ;;
    --runs) runs=${2:?}; shift ;;
    --seed) seed=${2:?}; shift ;;
    --file) file=${2:?}; shift ;;
    --data) data=${2:?}; shift ;;
    --no-build) do_build=0 ;;
    --xml) xml=1 ;;
    --marc8) marc8=1 ;;
    -h|--help) usage ;;
    *) [[ "$1" =~ ^[1-9][0-9]*$ ]] || usage; sizes+=("$1") ;;
  esac
  shift
done
[[ "$runs" =~ ^[1-9][0-9]*$ && "$seed" =~ ^[0-9]+$ ]] || usage
case "$mode" in
  speed) [[ ${#sizes[@]} -le 1 ]] || usage; [[ ${#sizes[@]} -eq 1 ]] || sizes=(300) ;;
  memory) [[ ${#sizes[@]} -eq 0 || ${#sizes[@]} -eq 2 ]] || usage; [[ ${#sizes[@]} -eq 2 ]] || sizes=(100 1000) ;;
  profile|holdings) [[ ${#sizes[@]} -le 1 ]] || usage; [[ ${#sizes[@]} -eq 1 ]] || sizes=(20) ;;
  stray) [[ ${#sizes[@]} -le 1 ]] || usage; [[ ${#sizes[@]} -eq 1 ]] || sizes=(3) ;;
esac
[[ -z "$file" || "$mode" != memory ]] || { echo "--file does not go with --memory" >&2; exit 2; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

if [[ $do_build -eq 1 ]]; then
  "$root/tools/install-deps.sh" --extra
  # The configuration tools/run.sh builds (optimised, with symbols so that a
  # profile names functions), in a tree of its own.
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZEB_WERROR=ON -DZEB_BUILD_APP=OFF >"$scratch/build" ||
    { cat "$scratch/build"; exit 1; }
  ninja -C "$build" -j2 zebconv zeb_bench_generate zeb_bench_convert zeb_bench_split >"$scratch/build" ||
    { cat "$scratch/build"; exit 1; }
fi
for tool in /usr/bin/time yaz-marcdump "$bin/zeb_bench_generate" "$bin/zeb_bench_convert"; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (run without --no-build)" >&2; exit 1; }
done

# The value of one "key value" line of a file.
value() { awk -v k="$1" '$1 == k { print $2; exit }' "$2"; }

# Generates the file of SIZE MB for the seed unless it is there; prints its path.
generated() {
  local path="$data/serials-s$seed-$1MB.mrc"
  [[ $marc8 -eq 0 ]] || path="$data/serials-marc8-s$seed-$1MB.mrc"
  mkdir -p "$data"
  if [[ ! -f "$path" || ! -f "$path.meta" ]]; then
    echo "Generating $path ..." >&2
    "$bin/zeb_bench_generate" --size "$1" --seed "$seed" --out "$path" --marc8 "$marc8" >&2
  fi
  if [[ $xml -eq 1 ]]; then
    local iso=$path
    path="${iso%.mrc}.xml"
    if [[ ! -f "$path" || ! -f "$path.meta" ]]; then
      echo "Rendering $path as MARCXML ..." >&2
      yaz-marcdump -i marc -o marcxml "$iso" >"$path.part" && mv "$path.part" "$path"
      cp "$iso.meta" "$path.meta"
    fi
  fi
  echo "$path"
}

# yaz-marcdump's part: a plain dump of an exchange file, or MARCXML read and
# written as exchange records (the same work as a conversion's reading).
yaz_of() { if [[ $xml -eq 1 ]]; then yaz=(yaz-marcdump -i marcxml -o marc "$1"); else yaz=(yaz-marcdump "$1"); fi; }

# Records and bytes of the input: from the generator's notes, or counted.
describe() {
  if [[ -f "$1.meta" ]]; then
    cp "$1.meta" "$scratch/input"
  else
    "$bin/zeb_bench_generate" --count "$1" >"$scratch/input"
  fi
  records=$(value records "$scratch/input")
  bytes=$(stat -c %s "$1")
}

# Runs a command; sets elapsed_us, its wall time in microseconds.
time_it() {
  local start=$EPOCHREALTIME
  "$@"
  local end=$EPOCHREALTIME
  elapsed_us=$(( ${end/./} - ${start/./} ))
}

# Runs a command under /usr/bin/time -v; sets peak_kb, its maximum resident set size.
peak_of() {
  /usr/bin/time -v -o "$scratch/time" "$@"
  peak_kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$scratch/time")
}

# The harness command for input, log, output, in the array cmd.
harness() { cmd=("$bin/zeb_bench_convert" --tail 6 --log "$2" "$1" "$3"); }

# Arithmetic on decimals.
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }

# One conversion into real files, checked against what the generator noted.
# Answers 1 when a check fails.
check_conversion() {
  local input=$1 failed=0
  harness "$input" "$scratch/log.txt" "$scratch/out.txt"
  "${cmd[@]}" >"$scratch/convert"
  sed -n 's/^message: /  | /p' "$scratch/convert"
  if [[ ! -f "$input.meta" ]]; then
    grep -q 'Conversion complete' "$scratch/convert" ||
      echo "NOTE: the conversion stopped early; its figures cover only part of the file."
    return 0
  fi
  local processed output errors warnings lines
  read -r processed output < <(sed -n 's/.*records processed \([0-9]*\) records output \([0-9]*\).*/\1 \2/p' "$scratch/convert" | tail -1)
  read -r errors warnings < <(sed -n 's/.*Errors \([0-9]*\) Warnings \([0-9]*\).*/\1 \2/p' "$scratch/convert" | tail -1)
  # Lines end in carriage return and line feed, and an empty line follows each.
  lines=$(awk '{ sub(/\r$/, "") } length > 0 { n++ } END { print n + 0 }' "$scratch/out.txt")
  check() {
    if [[ "$2" == "$3" ]]; then echo "  ok   $1: $2"; else echo "  FAIL $1: $2, expected $3"; failed=1; fi
  }
  echo "Check of one conversion into a real file:"
  check "records processed" "${processed:-none}" "$(value records "$input.meta")"
  check "records output" "${output:-none}" "$(value biblio "$input.meta")"
  check "errors" "${errors:-none}" 0
  check "warnings (titles without ISSN)" "${warnings:-none}" "$(value biblio_without_issn "$input.meta")"
  check "output lines" "$lines" "$(value output_lines "$input.meta")"
  grep -q 'Conversion complete' "$scratch/convert" || { echo "  FAIL the run did not complete"; failed=1; }
  return $failed
}

warm() { cat "$1" >/dev/null; cat "$1" >/dev/null; }

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

machine() {
  echo "Machine: $(nproc) cores, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo), load $(cut -d' ' -f1-3 /proc/loadavg)"
}

speed() {
  local input=$1 failed=0
  describe "$input"
  machine
  printf 'Input: %s\n       %s records, %s bytes (%.1f MB)\n' "$input" "$records" "$bytes" "$(calc "$bytes / 1000000")"
  warm "$input"
  check_conversion "$input" || failed=1

  declare -A times=()
  local calls="" run name us
  harness "$input" /dev/null /dev/null
  yaz_of "$input"
  local cores pin=()
  cores=$(nproc)
  for (( run = 1; run <= runs; run++ )); do
    # Round-robin, so that all of them meet the same conditions. Each is timed
    # as a whole process, start and exit included, the same way for all. All
    # three of a round run on the same core, and the rounds take the cores in
    # turn: on a virtual machine one core can be much faster than another,
    # and a program left to land on either would be compared by luck.
    if command -v taskset >/dev/null; then pin=(taskset -c $(( (run - 1) % cores ))); fi
    time_it "${pin[@]}" "${cmd[@]}" >"$scratch/convert"
    times[convert]+=" $elapsed_us"
    calls+=" $(calc "$(value convert_seconds "$scratch/convert") * 1000000")"
    time_it "${pin[@]}" cat "$input" >/dev/null
    times[cat]+=" $elapsed_us"
    time_it "${pin[@]}" "${yaz[@]}" >/dev/null
    times[yaz]+=" $elapsed_us"
  done

  echo
  printf 'Medians of %d runs, warm cache, output to /dev/null, each a whole process:\n' "$runs"
  printf '  %-26s %10s %14s %10s\n' contender seconds records/s MB/s
  declare -A rps=() mbps=()
  declare -A titles=([convert]="Convert (whole process)" [cat]="cat" [yaz]="yaz-marcdump" \
    [call]="(Convert, the call alone)")
  for name in convert cat yaz call; do
    # shellcheck disable=SC2086
    if [[ $name == call ]]; then us=$(median $calls); else us=$(median ${times[$name]}); fi
    us=$(calc "($us > 1) ? $us : 1")  # a run faster than the clock
    rps[$name]=$(calc "$records * 1000000 / $us")
    mbps[$name]=$(calc "$bytes / $us")
    printf '  %-26s %10.3f %14.0f %10.1f\n' "${titles[$name]}" "$(calc "$us / 1000000")" \
      "${rps[$name]}" "${mbps[$name]}"
  done
  echo
  printf 'Ratios of the whole-process figures:\n'
  printf 'Convert / yaz-marcdump, records per second: %6.2fx   (target at least 6x)\n' \
    "$(calc "${rps[convert]} / ${rps[yaz]}")"
  printf 'Convert / cat, MB per second:              %6.1f%%   (target at least 12%%)\n' \
    "$(calc "100 * ${mbps[convert]} / ${mbps[cat]}")"
  peak_of "${cmd[@]}" >"$scratch/convert"
  printf 'Peak RSS of the conversion (/usr/bin/time -v): %.1f MB; of the harness before Convert: %.1f MB\n' \
    "$(calc "$peak_kb / 1024")" "$(calc "$(value rss_before_kb "$scratch/convert") / 1024")"
  return $failed
}

memory() {
  local failed=0 size input
  for size in "${sizes[@]}"; do generated "$size" >/dev/null; done
  machine
  printf '  %10s %12s %14s %16s %20s\n' "input MB" records "Convert call s" "peak RSS MB" "RSS before Convert"
  local first=""
  for size in "${sizes[@]}"; do
    input=$(generated "$size")
    describe "$input"
    warm "$input"
    harness "$input" /dev/null /dev/null
    peak_of "${cmd[@]}" >"$scratch/convert"
    printf '  %10.1f %12s %14.3f %16.1f %17.1f MB\n' "$(calc "$bytes / 1000000")" "$records" \
      "$(value convert_seconds "$scratch/convert")" "$(calc "$peak_kb / 1024")" \
      "$(calc "$(value rss_before_kb "$scratch/convert") / 1024")"
    if ! grep -q 'Conversion complete' "$scratch/convert"; then
      sed -n 's/^message: /  | /p' "$scratch/convert"
      failed=1
    fi
    if [[ -z "$first" ]]; then first=$peak_kb; fi
  done
  printf 'Growth of the peak from the smaller to the larger input: %+.1f MB (target: none; under 16 MB at 1 GB)\n' \
    "$(calc "($peak_kb - $first) / 1024")"
  return $failed
}

# The top functions of a callgrind profile, own costs summed over the source
# files they draw on, argument lists left out.
by_function() {
  callgrind_annotate --auto=no --inclusive="$1" --threshold=100 "$2" 2>/dev/null | awk -v inclusive="$1" -v total="$3" '
    /^ *[0-9,]+ \( *[0-9.]+%\) / {
      n = $1; gsub(",", "", n)
      name = $0; sub(/^ *[0-9,]+ \( *[0-9.]+%\) +/, "", name); sub(/ \[\/.*\]$/, "", name)
      if (name == "PROGRAM TOTALS") next
      sub(/^[^(:]*:/, "", name)
      gsub(/\(anonymous namespace\)/, "{anon}", name); sub(/\(.*/, "", name); sub(/ +$/, "", name)
      if (inclusive == "yes") { if (n + 0 > cost[name] + 0) cost[name] = n } else cost[name] += n
    }
    END { for (f in cost) printf "%14d %6.2f%%  %s\n", cost[f], 100 * cost[f] / total, f }' |
    sort -rn | awk 'NR <= 25'
}

profile() {
  local input=$1 out="$data/callgrind.out"
  command -v valgrind >/dev/null || { echo "missing: valgrind" >&2; exit 1; }
  describe "$input"
  mkdir -p "$data"
  echo "Profiling one conversion of $input ($records records) under callgrind ..."
  valgrind --tool=callgrind --callgrind-out-file="$out" \
    "$bin/zeb_bench_convert" --log /dev/null "$input" /dev/null >"$scratch/convert" 2>"$scratch/valgrind"
  sed -n 's/^message: /  | /p' "$scratch/convert"
  local total; total=$(awk '/^summary:|^totals:/ { print $2; exit }' "$out")
  printf 'Instructions: %s in all, %.0f per record, %.1f per byte\n' "$total" \
    "$(calc "$total / $records")" "$(calc "$total / $bytes")"
  echo; echo "Instructions by function, own (inlined code counted where it was inlined):"
  by_function no "$out" "$total"
  echo; echo "Instructions by function, with what it calls:"
  by_function yes "$out" "$total"
  echo; echo "Full data: $out (callgrind_annotate or kcachegrind)"
  if [[ $marc8 -eq 1 ]]; then
    echo; echo "Profiling the same conversion with UTF-8 output under callgrind ..."
    valgrind --tool=callgrind --callgrind-out-file="$out.utf8" \
      "$bin/zeb_bench_convert" --charset utf-8 --log /dev/null "$input" /dev/null >"$scratch/convert" 2>"$scratch/valgrind"
    sed -n 's/^message: /  | /p' "$scratch/convert"
    local utf8; utf8=$(awk '/^summary:|^totals:/ { print $2; exit }' "$out.utf8")
    printf 'With UTF-8 output: %s instructions, %.0f per record; %.3f times the records'"'"' own (target at most 1.2)\n' \
      "$utf8" "$(calc "$utf8 / $records")" "$(calc "$utf8 / $total")"
    echo; echo "Profiling yaz-marcdump -f MARC-8 -t UTF-8 -o marc under callgrind ..."
    valgrind --tool=callgrind --callgrind-out-file="$out.yaz" \
      yaz-marcdump -f MARC-8 -t UTF-8 -o marc "$input" >/dev/null 2>"$scratch/valgrind"
    local theirs; theirs=$(awk '/^summary:|^totals:/ { print $2; exit }' "$out.yaz")
    printf 'yaz-marcdump: %s instructions, %.0f per record; UTF-8 conversion takes %.3f of that (target below 0.5)\n' \
      "$theirs" "$(calc "$theirs / $records")" "$(calc "$utf8 / $theirs")"
  fi
  [[ $xml -eq 1 ]] || return 0
  yaz_of "$input"
  echo; echo "Profiling ${yaz[*]} under callgrind ..."
  valgrind --tool=callgrind --callgrind-out-file="$out.yaz" "${yaz[@]}" >/dev/null 2>"$scratch/valgrind"
  local theirs; theirs=$(awk '/^summary:|^totals:/ { print $2; exit }' "$out.yaz")
  printf 'yaz-marcdump: %s instructions in all, %.0f per record; Convert takes %.2f of that (target at most 0.5)\n' \
    "$theirs" "$(calc "$theirs / $records")" "$(calc "$total / $theirs")"
}

# The generated file and the same records as two files: its bibliographic
# records, and its holdings records, which the run joins back by 004. Both
# runs are profiled and measured for peak memory, and must give the same
# output and log.
holdings() {
  local input=$1 out="$data/callgrind.out"
  command -v valgrind >/dev/null || { echo "missing: valgrind" >&2; exit 1; }
  describe "$input"
  local bibs="$scratch/bibs.mrc" held="$scratch/holdings.mrc"
  "$bin/zeb_bench_split" "$input" "$bibs" "$held" >"$scratch/split"
  local nholdings; nholdings=$(value holdings "$scratch/split")
  machine
  printf 'Input: %s\n       %s records, %s of them holdings records\n' "$input" "$records" "$nholdings"
  "$bin/zeb_bench_convert" --log "$scratch/one.log" "$input" "$scratch/one.txt" >"$scratch/convert"
  "$bin/zeb_bench_convert" --log "$scratch/two.log" --holdings "$held" "$bibs" "$scratch/two.txt" >"$scratch/convert2"
  local failed=0
  if ! cmp -s "$scratch/one.txt" "$scratch/two.txt" || ! cmp -s "$scratch/one.log" "$scratch/two.log"; then
    echo "The two files do not give what the one file gives"; failed=1
  fi
  local -A total peak
  valgrind --tool=callgrind --callgrind-out-file="$out.one" \
    "$bin/zeb_bench_convert" --log /dev/null "$input" /dev/null >/dev/null 2>"$scratch/valgrind"
  valgrind --tool=callgrind --callgrind-out-file="$out.two" \
    "$bin/zeb_bench_convert" --log /dev/null --holdings "$held" "$bibs" /dev/null >/dev/null 2>"$scratch/valgrind"
  total[one]=$(awk '/^summary:|^totals:/ { print $2; exit }' "$out.one")
  total[two]=$(awk '/^summary:|^totals:/ { print $2; exit }' "$out.two")
  warm "$input"; warm "$bibs"; warm "$held"
  peak_of "$bin/zeb_bench_convert" --log /dev/null "$input" /dev/null >/dev/null
  peak[one]=$peak_kb
  peak_of "$bin/zeb_bench_convert" --log /dev/null --holdings "$held" "$bibs" /dev/null >/dev/null
  peak[two]=$peak_kb
  printf '  %-28s %16s %14s\n' run instructions "peak RSS MB"
  printf '  %-28s %16s %14.1f\n' "one interleaved file" "${total[one]}" "$(calc "${peak[one]} / 1024")"
  printf '  %-28s %16s %14.1f\n' "bibliographic + holdings" "${total[two]}" "$(calc "${peak[two]} / 1024")"
  printf 'Instructions of the two files: %.3f times the one file'"'"'s (target: at most 1.5)\n' \
    "$(calc "${total[two]} / ${total[one]}")"
  printf 'Peak memory beyond the one file'"'"'s: %.1f bytes per holdings record (target: at most 64)\n' \
    "$(calc "(${peak[two]} - ${peak[one]}) * 1024 / $nholdings")"
  return $failed
}

# Passing stray bytes: a run going on past damage over text that holds no
# record, counted by callgrind, less the count of the same run on an empty
# file (loading the library, the messages), per byte of the text.
stray() {
  local text=$file empty="$scratch/empty" n
  command -v valgrind >/dev/null || { echo "missing: valgrind" >&2; exit 1; }
  if [[ -z "$text" ]]; then
    text="$scratch/stray.txt"
    : >"$text"
    while [[ $(stat -c %s "$text") -lt $((sizes[0] * 1000000)) ]]; do cat "$root/README.md" >>"$text"; done
    truncate -s $((sizes[0] * 1000000)) "$text"
  fi
  : >"$empty"
  declare -A count
  for n in empty text; do
    local input=$empty
    [[ $n == text ]] && input=$text
    valgrind --tool=callgrind --callgrind-out-file="$scratch/$n.callgrind" \
      "$bin/zeb_bench_convert" --recover --log /dev/null "$input" /dev/null >"$scratch/convert" 2>"$scratch/valgrind"
    count[$n]=$(awk '/^summary:|^totals:/ { print $2; exit }' "$scratch/$n.callgrind")
  done
  sed -n 's/^message: /  | /p' "$scratch/convert"
  bytes=$(stat -c %s "$text")
  printf 'Passing %s bytes that hold no record: %.1f instructions per byte (target: at most 10)\n' "$bytes" \
    "$(calc "(${count[text]} - ${count[empty]}) / $bytes")"
}

case "$mode" in
  stray) stray ;;
  holdings) holdings "${file:-$(generated "${sizes[0]}")}" ;;
  speed) speed "${file:-$(generated "${sizes[0]}")}" ;;
  memory) memory ;;
  profile) profile "${file:-$(generated "${sizes[0]}")}" ;;
esac
