#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Archives of many small movies: the throughput of `quarrimo-extract -j 2`
# against `-j 1` over one folder, the two run side by side (A B A B …) and
# their output checked to be the same; the listing rate of one core; and what
# one more small movie costs (a run over K copies against a run over one,
# divided by K - 1, so that the process's start-up drops out).
#
# Usage: bench/archive_bench.sh [options]
#   --scratch DIR     the archives go here (default: ${TMPDIR:-/tmp}/quarrimo-archive-bench)
#   --build-dir DIR   build folder (default: <checkout>/build-bench, RelWithDebInfo)
#   --no-build        use the build folder as it is
#   --copies N        copies of the corpus in the archive (default 14: 546 movies)
#   --small N         copies of the small movie for the per-movie cost (default 2000)
#   --runs N          timed runs of each side (default 7)
#   -h, --help        this text
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
SCRATCH=${TMPDIR:-/tmp}/quarrimo-archive-bench
COPIES=14
SMALL=2000
RUNS=7

while [[ $# -gt 0 ]]; do
  case $1 in
    --copies) COPIES=$2; shift 2 ;;
    --small) SMALL=$2; shift 2 ;;
    *) common_option "$@"; shift "$USED" ;;
  esac
done
settle_folders
build_tools quarrimo-extract quarrimo-timeit

# ---------------------------------------------------------------- archives
corpus=${QUARRIMO_CORPUS:-$ROOT/../shared/corpus}
if [[ -d $corpus ]]; then
  movies=("$corpus"/*.swf)
  small=$corpus/sound-pcmle-10-samples-fws.swf
else
  log "no corpus at $corpus: the archive is made of the sample movie"
  movies=("$ROOT/samples/sample.swf")
  small=$ROOT/samples/sample.swf
fi
archive=$SCRATCH/archive
smalls=$SCRATCH/small
rm -rf "$SCRATCH"
mkdir -p "$archive" "$smalls/one" "$smalls/many"
for ((c = 1; c <= COPIES; c++)); do
  dir=$archive/$(printf 'copy-%03d' "$c")
  mkdir -p "$dir"
  cp "${movies[@]}" "$dir/"
done
cp "$small" "$smalls/one/"
for ((i = 1; i <= SMALL; i++)); do cp "$small" "$smalls/many/$i.swf"; done
count=$(find "$archive" -name '*.swf' | wc -l)
megabytes=$(du -sm --apparent-size "$archive" | cut -f1)
log "archive: $count movies, $megabytes MB; small movie $(stat -c %s "$small") bytes × $SMALL"

# The same output whatever the number of jobs.
"$EXTRACT" --json -j 1 "$archive" >"$SCRATCH/j1.jsonl" 2>/dev/null || true
"$EXTRACT" --json -j 2 "$archive" >"$SCRATCH/j2.jsonl" 2>/dev/null || true
if ! cmp -s "$SCRATCH/j1.jsonl" "$SCRATCH/j2.jsonl"; then
  echo "the output of -j 2 differs from that of -j 1" >&2
  exit 1
fi

# ---------------------------------------------------------------- timing
once() { "$TIMEIT" --runs 1 --warmup 0 -- "$@"; }  # wall_median … cpu_median …
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

pairs=$SCRATCH/pairs
: >"$pairs"
once "$EXTRACT" --json -j 1 "$archive" >/dev/null  # warm-up of both sides
once "$EXTRACT" --json -j 2 "$archive" >/dev/null
for ((r = 0; r < RUNS; r++)); do
  a=$(once "$EXTRACT" --json -j 1 "$archive")
  b=$(once "$EXTRACT" --json -j 2 "$archive")
  echo "$(cut -f1 <<<"$a") $(cut -f4 <<<"$a") $(cut -f1 <<<"$b") $(cut -f4 <<<"$b")" >>"$pairs"
done
j1_wall=$(cut -d' ' -f1 "$pairs" | median)
j1_cpu=$(cut -d' ' -f2 "$pairs" | median)
j2_wall=$(cut -d' ' -f3 "$pairs" | median)
speedup=$(awk '{ print $1 / $3 }' "$pairs" | median)
speedup_min=$(awk '{ print $1 / $3 }' "$pairs" | sort -g | head -n 1)

small_pairs=$SCRATCH/small-pairs
: >"$small_pairs"
once "$EXTRACT" --json -j 1 "$smalls/many" >/dev/null
for ((r = 0; r < RUNS; r++)); do
  one=$(once "$EXTRACT" --json -j 1 "$smalls/one")
  many=$(once "$EXTRACT" --json -j 1 "$smalls/many")
  echo "$(cut -f1 <<<"$one") $(cut -f1 <<<"$many") $(cut -f4 <<<"$one") $(cut -f4 <<<"$many")" >>"$small_pairs"
done
per_movie_ms=$(awk -v k="$SMALL" '{ print ($2 - $1) * 1000 / (k - 1) }' "$small_pairs" | median)
per_movie_cpu_ms=$(awk -v k="$SMALL" '{ print ($4 - $3) * 1000 / (k - 1) }' "$small_pairs" | median)

# ---------------------------------------------------------------- report
{
  echo "- Machine: $(nproc) processors, $(awk '/MemTotal/ { printf "%.0f GB", $2 / 1048576 }' /proc/meminfo); load $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "- Build: $BUILD ($(git -C "$ROOT" rev-parse --short HEAD)); medians of $RUNS runs after a warm-up, the sides interleaved"
  echo "- Archive: $count movies in $COPIES folders, $megabytes MB; output of -j 2 and -j 1 the same"
  echo
  echo "| what | figure |"
  echo "|---|---:|"
  printf '| \x60-j 1 --json\x60, wall (CPU) | %.3f s (%.3f s) |\n' "$j1_wall" "$j1_cpu"
  printf '| \x60-j 2 --json\x60, wall | %.3f s |\n' "$j2_wall"
  printf '| throughput -j 2 / -j 1 (pairwise; lowest) | %.2f× (%.2f×) |\n' "$speedup" "$speedup_min"
  printf '| listing rate, one job | %.0f movies/s, %.0f MB/s |\n' \
    "$(awk -v n="$count" -v t="$j1_wall" 'BEGIN { print n / t }')" \
    "$(awk -v m="$megabytes" -v t="$j1_wall" 'BEGIN { print m / t }')"
  printf '| one more small movie (%s bytes), wall (CPU) | %.3f ms (%.3f ms) |\n' "$(stat -c %s "$small")" \
    "$per_movie_ms" "$per_movie_cpu_ms"
} | tee "$SCRATCH/results.md"
