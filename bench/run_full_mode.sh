#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Full mode against the default mode, measured side by side in one run on a
# generated movie that holds every kind full mode lists (bitmaps with alpha
# of both formats, JPEG3 pictures with alpha planes, binary data, embedded
# movies), in its plain, zlib and LZMA forms. Prints a Markdown table and
# keeps it in SCRATCH/full-mode.md.
#
# Usage: bench/run_full_mode.sh [options]
#   --scratch DIR     movies and outputs go here (default: ${TMPDIR:-/tmp}/quarrimo-bench-full)
#   --build-dir DIR   build folder (default: <checkout>/build-bench, RelWithDebInfo)
#   --no-build        use the build folder as it is
#   --runs N          timed runs per measurement, after one warm-up (default 5)
#   --size MB         uncompressed movie size in MB (default 100)
#   --seed N          generator seed (default 1)
#   -h, --help        this text
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
SCRATCH=${TMPDIR:-/tmp}/quarrimo-bench-full
RUNS=5
SIZE=100
SEED=1

while [[ $# -gt 0 ]]; do
  case $1 in
    --size) SIZE=$2; shift 2 ;;
    --seed) SEED=$2; shift 2 ;;
    *) common_option "$@"; shift "$USED" ;;
  esac
done
settle_folders
build_tools quarrimo-extract quarrimo-genmovie quarrimo-floor quarrimo-timeit quarrimo_bench
GENMOVIE=$BUILD/bench/quarrimo-genmovie
FLOOR=$BUILD/bench/quarrimo-floor
GBENCH_BIN=$BUILD/bench/quarrimo_bench

mkdir -p "$SCRATCH"
m=$SCRATCH/all$SIZE
if [[ ! -f $m.manifest.tsv || ! -f $m.full.tsv || ! -f $m.zws.swf ]]; then
  log "generating the $SIZE MB movie with every kind"
  "$GENMOVIE" make --all-kinds --size "$((SIZE * 1000000))" --seed "$SEED" \
    --fws "$m.fws.swf" --cws "$m.cws.swf" --zws "$m.zws.swf" --manifest "$m.manifest.tsv" \
    --full-listing "$m.full.tsv" >&2
fi
OUT=$SCRATCH/out

declare -A R
timeit() {  # timeit KEY [--prepare CMD] -- COMMAND...
  local key=$1; shift
  local wall wmin wmax cpu peak runs status
  read -r wall wmin wmax cpu peak runs status < <("$TIMEIT" --runs "$RUNS" --warmup 1 "$@")
  R[$key]="$wall $cpu $peak $status"
  log "$(printf '%-16s wall %7.3f s  cpu %7.3f s  peak %7.1f MB  status %s' "$key" "$wall" "$cpu" "$(awk -v k="$peak" 'BEGIN{print k/1024}')" "$status")"
}
field() { echo "${R[$1]}" | cut -d' ' -f"$2"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b + 0 == 0) print "n/a"; else printf "%.2f", a / b }'; }

log "checking what each mode lists against the manifest"
"$EXTRACT" --json "$m.fws.swf" >"$SCRATCH/default.json" 2>/dev/null || true
"$EXTRACT" --all --json "$m.fws.swf" >"$SCRATCH/all.json" 2>/dev/null || true
"$EXTRACT" --all --json "$m.zws.swf" >"$SCRATCH/all-zws.json" 2>/dev/null || true
CHECK_DEFAULT=$("$GENMOVIE" compare "$m.manifest.tsv" "$SCRATCH/default.json" || true)
CHECK_ALL=$("$GENMOVIE" compare --all "$m.full.tsv" "$SCRATCH/all.json" || true)
CHECK_ZWS=$("$GENMOVIE" compare --all "$m.full.tsv" "$SCRATCH/all-zws.json" || true)
# What full mode holds: the uncompressed movie and every item, as saved.
rm -rf "$OUT"
"$EXTRACT" --all -o "$OUT" "$m.fws.swf" >/dev/null 2>&1 || true
ITEMS_KB=$(( $(find "$OUT" -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }') / 1024 ))
REF_KB=$(( SIZE * 1000000 / 1024 + ITEMS_KB ))

log "in process (Google Benchmark): ExtractSwf in both modes, and the floors"
"$GBENCH_BIN" --movies="$SCRATCH" --full_mode --benchmark_repetitions="$RUNS" --benchmark_color=false \
  >"$SCRATCH/gbench.txt" 2>/dev/null || true
GBENCH_SUMMARY=$(sed -n '/^## Full mode and ZWS/,$p' "$SCRATCH/gbench.txt")

timeit default_list -- "$EXTRACT" --json "$m.fws.swf"
timeit all_list -- "$EXTRACT" --all --json "$m.fws.swf"
timeit default_extract --prepare "rm -rf '$OUT'" -- "$EXTRACT" -o "$OUT" "$m.fws.swf"
timeit all_extract --prepare "rm -rf '$OUT'" -- "$EXTRACT" --all -o "$OUT" "$m.fws.swf"
rm -rf "$OUT"
timeit cws_list -- "$EXTRACT" --json "$m.cws.swf"
timeit zws_list -- "$EXTRACT" --json "$m.zws.swf"
timeit cws_floor -- "$FLOOR" "$m.cws.swf"
timeit zws_floor -- "$FLOOR" "$m.zws.swf"

{
  echo "# Full mode against the default mode"
  echo
  echo "- Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'); load $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "- Movie: $SIZE MB uncompressed with every kind (seed $SEED), medians of $RUNS runs after one warm-up"
  echo "- Default listing: $CHECK_DEFAULT"
  echo "- Full listing: $CHECK_ALL"
  echo "- Full listing of the ZWS copy: $CHECK_ZWS"
  echo
  echo "### In process"
  echo
  echo "$GBENCH_SUMMARY" | sed '1d'
  echo
  echo "### Whole process (quarrimo-extract)"
  echo
  echo "| measure | default CPU s | full CPU s | full / default CPU | full / default wall | target |"
  echo "|---|---:|---:|---:|---:|---:|"
  for what in list extract; do
    target=$([[ $what == list ]] && echo "<= 1.3" || echo "<= 1.5")
    echo "| $what | $(field default_$what 2) | $(field all_$what 2) | $(ratio "$(field all_$what 2)" "$(field default_$what 2)") | $(ratio "$(field all_$what 1)" "$(field default_$what 1)") | $target |"
  done
  echo
  lzma_cost=$(awk -v z="$(field zws_floor 2)" -v c="$(field cws_floor 2)" 'BEGIN { printf "%.3f", z - c }')
  allowed=$(awk -v l="$(field cws_list 2)" -v d="$lzma_cost" 'BEGIN { printf "%.3f", l + d }')
  echo "ZWS list-only: $(field zws_list 2) s CPU; CWS list-only $(field cws_list 2) s plus LZMA-versus-inflate"
  echo "$lzma_cost s (floors: read + LZMA $(field zws_floor 2) s, read + inflate $(field cws_floor 2) s) = $allowed s;"
  echo "ratio $(ratio "$(field zws_list 2)" "$allowed") (target <= 1.2)."
  echo
  echo "Peak memory against uncompressed movie + items ($(( REF_KB / 1024 )) MiB): full list"
  echo "$(( $(field all_list 3) / 1024 )) MiB ($(ratio "$(field all_list 3)" "$REF_KB")), full extract"
  echo "$(( $(field all_extract 3) / 1024 )) MiB ($(ratio "$(field all_extract 3)" "$REF_KB")) (target <= 1.3)."
} >"$SCRATCH/full-mode.md"
cat "$SCRATCH/full-mode.md"
