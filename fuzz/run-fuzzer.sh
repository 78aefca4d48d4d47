#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz target, prepares its seeds, fuzzes the whole core for the
# given number of seconds, shared out over one worker per processor (two
# workers fuzz for half the time each, into one grown corpus), then replays
# every kept regression input.
# Exits non-zero on any finding; a finding's input lands in
# fuzz/corpus-work/findings/ (keep it in fuzz/regressions/ once fixed).
#   fuzz/run-fuzzer.sh [SECONDS]        (default 180)
# Environment: QUARRIMO_FUZZ_BUILD (build folder, default build-fuzz; one
#   configured with QUARRIMO_FUZZ=ON already is built, not configured),
#   QUARRIMO_FUZZ_JOBS (build jobs, default 2), QUARRIMO_FUZZ_WORKERS (fuzzing
#   processes, default one per processor), QUARRIMO_CORPUS (corpus folder),
#   QUARRIMO_REPRODUCERS (a folder of further seed movies).
set -euo pipefail
seconds=${1:-180}
src=$(cd "$(dirname "$0")/.." && pwd)
build=${QUARRIMO_FUZZ_BUILD:-$src/build-fuzz}
work=$src/fuzz/corpus-work
corpus=${QUARRIMO_CORPUS:-$src/../shared/corpus}
reproducers=${QUARRIMO_REPRODUCERS:-$src/../shared/reproducers}

echo "== fuzz: build in $build"
# A build configured for fuzzing already (scripts/test's clang build, with
# its tests and the window) is used as it is; any other is configured with
# only what the fuzzer needs.
if [[ ! -f "$build/CMakeCache.txt" ]] || ! grep -qx 'QUARRIMO_FUZZ:BOOL=ON' "$build/CMakeCache.txt"; then
  CXX=${QUARRIMO_FUZZ_CXX:-clang++} cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUARRIMO_FUZZ=ON -DQUARRIMO_WERROR=ON -DQUARRIMO_GUI=OFF -DQUARRIMO_BENCH=OFF -DBUILD_TESTING=OFF >/dev/null
fi
ninja -C "$build" -j "${QUARRIMO_FUZZ_JOBS:-2}" quarrimo_fuzz_extract quarrimo_fuzz_seeds
fuzzer=$build/fuzz/quarrimo_fuzz_extract

# Seeds are rewritten on every run; the grown corpus is kept from run to run.
mkdir -p "$work/grown" "$work/findings"
rm -rf "$work/seeds"
"$build/fuzz/quarrimo_fuzz_seeds" "$work/seeds" "$corpus"
if [[ -d $corpus ]]; then
  cp "$corpus"/*.swf "$work/seeds/"
else
  echo "fuzz: no corpus at $corpus; seeding from the built movies only"
fi
# The inputs that once went wrong seed the run too, with the movies an issue
# reproduced its faults with (when they are there; they are not kept here).
cp "$src"/fuzz/regressions/*.swf "$work/seeds/"
if [[ -d $reproducers ]]; then
  for movie in "$reproducers"/*.swf; do cp "$movie" "$work/seeds/reproducer-$(basename "$movie")"; done
fi

# UBSan findings must stop the run like ASan's do. Inputs are capped at
# 320 KiB: room for every corpus movie and its inflated copy. What such an
# input can honestly make stays below 512 MB per allocation (deflate expands
# at most 1032:1, a decoded JPEG is capped at 2^26 pixels), so any single
# allocation above that was made on the strength of a claimed size: a finding.
# The time limit is wall-clock: 20 s leaves room for a loaded machine, where
# the slowest inputs (a walk's whole 64 MiB of bitmap padding) take 1 s alone.
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
status=0
workers=${QUARRIMO_FUZZ_WORKERS:-$(nproc)}
per_worker=$(((seconds + workers - 1) / workers))
echo "== fuzz: ${seconds}s, as $workers workers of ${per_worker}s"
limits=(-rss_limit_mb=2048 -malloc_limit_mb=512 -timeout=20)
# Each worker writes its log, fuzz-<n>.log, into the folder it starts in, and
# takes up what the others add to the grown corpus as it goes.
rm -rf "$work/logs"
mkdir -p "$work/logs"
(cd "$work/logs" && "$fuzzer" -jobs="$workers" -workers="$workers" -max_total_time="$per_worker" "${limits[@]}" \
  -max_len=327680 -dict="$src/fuzz/swf.dict" -artifact_prefix="$work/findings/" -print_final_stats=1 \
  "$work/grown" "$work/seeds") 2>"$work/last-run.log" || status=$?
logs=("$work/logs"/fuzz-*.log)
[[ -f ${logs[0]} ]] || { cat "$work/last-run.log"; echo "fuzz: no worker started"; exit 1; }
for log in "${logs[@]}"; do
  echo "-- $(basename "$log")"
  grep -E "^(stat::|Done |INFO: Seed|==[0-9]+==ERROR|SUMMARY)" "$log" || true
done
if [[ $status -ne 0 ]]; then
  echo "fuzz: FINDING (exit $status); the input is in $work/findings/, the workers' logs in $work/logs/"
fi

echo "== fuzz: replaying fuzz/regressions"
shopt -s nullglob
regressions=("$src"/fuzz/regressions/*.swf)
if ((${#regressions[@]} > 0)); then
  if ! "$fuzzer" "${limits[@]}" "${regressions[@]}" >"$work/regressions.log" 2>&1; then
    tail -n 40 "$work/regressions.log"
    echo "fuzz: a regression input fails again"
    status=1
  else
    echo "fuzz: ${#regressions[@]} regression inputs pass"
  fi
fi
exit "$status"
