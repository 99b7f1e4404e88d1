#!/usr/bin/env bash
# Every target that tools/fuzz/run.sh's usage names runs: with stand-in
# fuzzers in a build folder of its own, each is started with a time, a
# numeric longest input and its corpus folders, and the run ends well.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ZEB_FUZZ_BUILD="$work/build"
bin="$ZEB_FUZZ_BUILD/tools/fuzz"
mkdir -p "$bin"

targets=$( (bash "$root/tools/fuzz/run.sh" --help 2>&1 || true) | sed -n 's/.*targets: \([a-z ]*\) (default.*/\1/p')
[[ -n "$targets" ]] || { echo "the usage names no targets"; exit 1; }

cat >"$bin/fuzz_seeds" <<'SEEDS'
#!/usr/bin/env bash
for t in $TARGETS; do mkdir -p "$1/$t"; done
SEEDS
for t in $targets; do
  # A stand-in fuzzer: notes its arguments, reports as libFuzzer does, and
  # leaves an input that was only slow, which is no failure.
  cat >"$bin/fuzz_$t" <<FUZZER
#!/usr/bin/env bash
printf '%s\n' "\$@" >"$work/$t.args"
for a in "\$@"; do
  case "\$a" in -artifact_prefix=*) echo slow >"\${a#-artifact_prefix=}slow-unit-0123" ;; esac
done
echo "stat::number_of_executed_units: 7" >&2
echo "Done 7 runs in 1 second(s)" >&2
FUZZER
done
chmod +x "$bin"/*
export TARGETS="$targets"

status=0
for t in $targets; do
  # A crash left over from an earlier run is not this run's finding.
  mkdir -p "$ZEB_FUZZ_BUILD/artifacts/$t"
  echo old >"$ZEB_FUZZ_BUILD/artifacts/$t/crash-0ld"
  if ! bash "$root/tools/fuzz/run.sh" --no-build --time 1 --jobs 1 "$t" >"$work/out" 2>&1; then
    echo "run.sh refuses or fails target $t:"; cat "$work/out"; status=1; continue
  fi
  args="$work/$t.args"
  for want in '^-max_total_time=1$' '^-max_len=[0-9]+$' "/seeds/$t\$"; do
    grep -Eq -- "$want" "$args" || { echo "fuzz_$t was not given $want:"; cat "$args"; status=1; }
  done
  grep -Eq "^$t +1 +7 .* none$" "$work/out" || { echo "run.sh does not report target $t as clean:"; cat "$work/out"; status=1; }
  [[ ! -e "$root/tests/fixtures/fuzz/$t/crashes/slow-unit-0123" ]] || { echo "a slow input of $t was kept as a crash"; status=1; }
done
# A name the usage does not give is refused.
if bash "$root/tools/fuzz/run.sh" --no-build --time 1 nosuchtarget >/dev/null 2>&1; then
  echo "run.sh takes a target it does not name"; status=1
fi
exit $status
