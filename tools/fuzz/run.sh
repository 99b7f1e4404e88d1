#!/usr/bin/env bash
# Fuzzes the engine with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer.
#
#   tools/fuzz/run.sh [options] [TARGET...]     targets: convert marcxml holdings config batch damage (default: all)
#
# Builds the fuzz targets with clang in build-fuzz (-DZEB_FUZZ=ON), writes the
# seed corpus with fuzz_seeds, and runs every target for a set time, two at a
# time. Each target reads the committed corpus (tests/fixtures/fuzz/<target>/corpus)
# and the seeds, and keeps what it finds in build-fuzz/corpus/<target>. Any
# input that crashes a target, leaks, hangs or runs out of memory is copied to
# tests/fixtures/fuzz/<target>/crashes, where the replay tests pick it up: fix
# the fault, then commit the input.
#
# Options:
#   --time SECONDS   how long each target runs (default 600)
#   --jobs N         how many targets run at once (default 2)
#   --merge          afterwards, minimise everything each target has, up to a
#                    size per target, into its committed corpus (libFuzzer -merge=1)
#   --no-build       use the targets already built
#
# ZEB_FUZZ_BUILD names another build folder than build-fuzz.
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/../.." && pwd)
build="${ZEB_FUZZ_BUILD:-$root/build-fuzz}"
bin="$build/tools/fuzz"
inputs="$root/tests/fixtures/fuzz"

seconds=600
jobs=2
merge=0
do_build=1
targets=()
all_targets=(convert marcxml holdings config batch damage)

usage() {
  # The comment at the top, up to the first line of code.
  awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0" >&2
  exit 2
}

while [[ $# -gt 0 ]]; do
  case "$1" in
    --time) seconds=${2:?}; shift ;;
    --jobs) jobs=${2:?}; shift ;;
    --merge) merge=1 ;;
    --no-build) do_build=0 ;;
    -h|--help) usage ;;
    -*) usage ;;
    *)
      # Every target the usage names, and only those.
      [[ " ${all_targets[*]} " == *" $1 "* ]] || usage
      targets+=("$1")
      ;;
  esac
  shift
done
[[ "$seconds" =~ ^[1-9][0-9]*$ && "$jobs" =~ ^[1-9][0-9]*$ ]] || usage
[[ ${#targets[@]} -gt 0 ]] || targets=("${all_targets[@]}")

if [[ $do_build -eq 1 ]]; then
  "$root/tools/install-deps.sh" --extra
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZEB_FUZZ=ON -DZEB_BUILD_APP=OFF >/dev/null
  ninja -C "$build" -j2 fuzz_seeds "${targets[@]/#/fuzz_}" >/dev/null
fi
rm -rf "$build/seeds"
"$bin/fuzz_seeds" "$build/seeds"

# Longest input each target is given: a record may hold 99999 characters
# (as XML, some more), holdout.cfg is read to its 1024th character and
# holdings.dat to its 20th line.
max_len() {
  case "$1" in
    convert|marcxml) echo 120000 ;;
    holdings) echo 8192 ;;
    config) echo 2048 ;;
    batch) echo 4096 ;;
    damage) echo 1024 ;;
  esac
}

# The short files are tried at their full length from the start; MARC input
# grows by libFuzzer's length control, as long inputs are slow to mutate.
len_control() {
  [[ "$1" == convert || "$1" == marcxml ]] || echo -len_control=0
}

export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

fuzz() {
  local t=$1
  # What an earlier run found is in crashes/ already; only this run's findings are listed.
  rm -rf "$build/artifacts/$t"
  mkdir -p "$build/corpus/$t" "$build/artifacts/$t" "$build/logs" "$inputs/$t/corpus"
  "$bin/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$(max_len "$t")" \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$t/" \
    $(len_control "$t") "$build/corpus/$t" "$inputs/$t/corpus" "$build/seeds/$t" >"$build/logs/$t.log" 2>&1 || true
}

echo "Fuzzing ${targets[*]} for ${seconds}s each, $jobs at a time; logs in $build/logs"
running=0
for t in "${targets[@]}"; do
  if [[ $running -ge $jobs ]]; then
    wait -n || true
    running=$((running - 1))
  fi
  fuzz "$t" &
  running=$((running + 1))
done
wait

status=0
printf '\n%-9s %9s %12s %7s %7s %8s %s\n' target seconds executions cov ft corpus crashes
for t in "${targets[@]}"; do
  log="$build/logs/$t.log"
  done_line=$(grep -E '^#[0-9]+[[:space:]]+(DONE|INITED|pulse|NEW|REDUCE)' "$log" | tail -1 || true)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$done_line")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$done_line")
  corp=$(sed -n 's/.* corp: \([0-9]*\/[0-9A-Za-z]*\).*/\1/p' <<<"$done_line")
  took=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
  found=()
  for a in "$build/artifacts/$t"/*; do
    [[ -f "$a" ]] || continue
    # An input that only took long (on a busy machine, often) is no fault;
    # one past -timeout is kept as timeout-*.
    if [[ $(basename "$a") == slow-unit-* ]]; then
      echo "$t: slow input $a (not a failure)" >&2
      continue
    fi
    mkdir -p "$inputs/$t/crashes"
    cp "$a" "$inputs/$t/crashes/"
    found+=("$(basename "$a")")
  done
  [[ ${#found[@]} -eq 0 ]] || status=1
  printf '%-9s %9s %12s %7s %7s %8s %s\n' "$t" "${took:--}" "${execs:--}" "${cov:--}" "${ft:--}" "${corp:--}" \
    "${found[*]:-none}"
done

# Largest input kept in a committed corpus. Longer inputs mostly add loop
# counts, not new paths; the seeds, the long ones included, are written again
# by every build and replayed by the tests as well.
merge_cap() {
  case "$1" in
    convert|marcxml) echo 4096 ;;
    holdings) echo 2048 ;;
    config) echo 2048 ;;
    batch) echo 1024 ;;
    damage) echo 1024 ;;
  esac
}

if [[ $merge -eq 1 ]]; then
  for t in "${targets[@]}"; do
    cap=$(merge_cap "$t")
    candidates="$build/merge/$t/candidates"
    fresh="$build/merge/$t/corpus"
    rm -rf "$build/merge/$t"
    mkdir -p "$candidates" "$fresh"
    find "$inputs/$t/corpus" "$build/corpus/$t" "$build/seeds/$t" -type f -size -$((cap + 1))c \
      -exec cp -n -t "$candidates" {} + 2>/dev/null
    "$bin/fuzz_$t" -merge=1 -timeout=10 -rss_limit_mb=2048 -max_len="$cap" "$fresh" "$candidates" \
      >"$build/logs/$t.merge.log" 2>&1
    rm -rf "$inputs/$t/corpus"
    mv "$fresh" "$inputs/$t/corpus"
    echo "$t: corpus of $(find "$inputs/$t/corpus" -type f | wc -l) inputs," \
      "$(cat "$inputs/$t/corpus"/* | wc -c) bytes"
  done
fi

[[ $status -eq 0 ]] || echo "Crashing inputs were copied to $inputs/<target>/crashes; see $build/logs."
exit $status
