#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Peak memory and time of the hostile movies under the default memory budget
# and a small one: the fan-out of embedded movies (alone and in a batch), the
# movie whose body inflates to 4 GB, ten 1 GB bitmaps listed, and four long
# sounds decoded as they are saved. Each run is
# measured with /usr/bin/time -v (wall time, peak resident memory); the
# table gives its exit status and the problem codes of its JSON lines.
# A last run shows that the system refusing memory costs that movie alone.
# Then the movies of problems without end (two and eight million, in the
# default mode with and without --json, and a million in full mode), ten
# 8192 × 8192 pictures with alpha saved under three budgets, and a sparse
# 3 GB plain movie under a small budget.
# A last table bounds output and folder walks: links that fan out, movies
# whose files or work dwarf them (the reproducers of shared JPEG tables and
# of slow lossless bitmaps) and extracting into the folder searched.
#   bench/run_bounds.sh [BUILD [BEFORE]]
# BUILD (default: build) gives quarrimo-extract and quarrimo-hostile; BEFORE,
# a build of an earlier commit, is measured beside it case by case on the
# same movies, its rows marked "before" (in the last table "previous").
# Environment: TMPDIR (the movies go to $TMPDIR/quarrimo-bounds, never into
# the checkout); BOUNDS_CASES, an extended regular expression: only the
# cases whose names match it are run; REPRODUCERS (default:
# ../shared/reproducers beside the checkout); BOUNDS_OUTPUT, a folder on a
# small filesystem of its own (a tmpfs of a few GB): only there are the rows
# of the last table run whose output a build without bounds would not stop
# (tens of GB), and only there does the previous build save the
# reproducers.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build}
before=${2:-}
nice -n 5 ninja -C "$build" quarrimo-extract quarrimo-hostile >/dev/null
extract=$build/src/cli/quarrimo-extract
if [[ -n $before ]]; then
  [[ -x $before/src/cli/quarrimo-extract ]] || { echo "run_bounds: no quarrimo-extract in $before" >&2; exit 2; }
fi
movies=${TMPDIR:-/tmp}/quarrimo-bounds
mkdir -p "$movies"
[[ -f $movies/sparse-3g.swf ]] || "$build/bench/quarrimo-hostile" "$movies"
ls -ls "$movies"

echo
echo "| case | options | build | exit | wall (s) | peak RSS (MB) | problems |"
echo "|---|---|---|---|---|---|---|"
# measure NAME [--plain] ARGS...: the run of each build (--plain: without
# --json, whose problems are then not counted).
measure() {
  local name=$1
  shift
  [[ -z ${BOUNDS_CASES:-} || $name =~ $BOUNDS_CASES ]] || return 0
  local json=(--json)
  if [[ $1 == --plain ]]; then
    json=()
    shift
  fi
  local which
  for which in ${before:+before} after; do
    local program=$extract
    [[ $which == before ]] && program=$before/src/cli/quarrimo-extract
    local log out status
    log=$(mktemp)
    out=$(mktemp)
    status=0
    rm -rf "$movies/out"
    /usr/bin/time -v -o "$log" "$program" "${json[@]}" "$@" >"$out" 2>/dev/null || status=$?
    rm -rf "$movies/out"
    local wall rss problems
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s}' "$log")
    rss=$(awk -F': ' '/Maximum resident set size/ {printf "%.0f", $2 / 1024}' "$log")
    problems=-
    if [[ ${#json[@]} -gt 0 ]]; then
      problems=$(grep -o '"code":"[^"]*"' "$out" | sort | uniq -c | sed 's/"code":"\([^"]*\)"/\1/' | awk '{printf "%s%s ×%s", sep, $2, $1; sep=", "}' || true)
      problems=${problems:-none}
    fi
    [[ -n $wall && -n $rss ]] || { echo "run_bounds: no measurement for $name" >&2; exit 1; }
    local options="${json[*]:+--json }"
    for a in "$@"; do [[ $a == /* ]] || options+="$a "; done
    echo "| $name | ${options% } | $which | $status | $wall | $rss | $problems |"
    rm -f "$log" "$out"
  done
}
measure "fan-out" --all "$movies/fan-out.swf"
measure "fan-out" --all --max-memory 16M "$movies/fan-out.swf"
measure "fan-out in a batch" --all "$movies/fan-out.swf" "$src/samples/sample.swf"
measure "fan-out in a batch" --all --max-memory 16M "$movies/fan-out.swf" "$src/samples/sample.swf"
measure "4 GB bomb" "$movies/bomb.swf"
measure "4 GB bomb" --max-memory 64M "$movies/bomb.swf"
measure "ten 1 GB bitmaps, listed" --all --max-memory 64G "$movies/bitmaps.swf"
measure "ten 1 GB bitmaps, listed" "$movies/bitmaps.swf"
# Four sounds of 512 MiB decoded, saved: made ahead two at a time on two
# processors, unless the cap allows only one at a time.
measure "four 512 MiB sounds, saved" --all -o "$movies/out" "$movies/sounds.swf"
measure "four 512 MiB sounds, saved" --all --max-memory 2000M -o "$movies/out" "$movies/sounds.swf"
# The system refusing memory costs that movie alone: the bomb under a 2 GB
# address-space cap with a budget that lets it try, in a batch.
(
  ulimit -v 2000000
  measure "4 GB bomb in a batch, 2 GB address space" --max-memory 64G "$movies/bomb.swf" "$src/samples/sample.swf"
)

# Problems without end: each one-byte sound is a problem and no item.
measure "two million problems" --plain --max-memory 64M "$movies/problems-2m.swf"
measure "two million problems" --max-memory 64M "$movies/problems-2m.swf"
(
  ulimit -v 4000000
  measure "eight million problems, 4 GB address space" --plain "$movies/problems-8m.swf"
)
measure "a million empty stream blocks" --all "$movies/stream-blocks.swf"
# Ten 8192 × 8192 pictures with alpha, saved: each made as a PNG within the
# budget, and the system refusing memory costs one picture alone.
measure "ten 8192² pictures with alpha, saved" --all --max-memory 512M -o "$movies/out" "$movies/alpha-pictures.swf"
measure "ten 8192² pictures with alpha, saved" --all --max-memory 1G -o "$movies/out" "$movies/alpha-pictures.swf"
(
  ulimit -v 4000000
  measure "ten 8192² pictures with alpha, saved, 4 GB address space" --all --max-memory 2G -o "$movies/out" \
    "$movies/alpha-pictures.swf"
)
# A plain movie is refused from its size, unread.
measure "sparse 3 GB plain movie" --max-memory 64M "$movies/sparse-3g.swf"

# ---- output and folder walks
reproducers=${REPRODUCERS:-$src/../shared/reproducers}
previous=${2:+$2/src/cli/quarrimo-extract}
echo
echo "| case | options | build | exit | wall (s) | CPU (s) | peak RSS (MB) | movies | written (MB) | problems |"
echo "|---|---|---|---|---|---|---|---|---|---|"
# measure_walk LABEL EXTRACT WRITTEN_DIR NAME ARGS...: a row with the movies
# listed (JSON lines), the bytes under WRITTEN_DIR ("-" for none) and a limit
# of two minutes.
measure_walk() {
  local label=$1 bin=$2 written=$3 name=$4
  shift 4
  local log out status
  log=$(mktemp)
  out=$(mktemp)
  status=0
  timeout 120 /usr/bin/time -v -o "$log" "$bin" --json "$@" >"$out" 2>/dev/null || status=$?
  local wall cpu rss problems lines bytes=-
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s}' "$log")
  cpu=$(awk -F': ' '/User time|System time/ {s += $2} END {printf "%.2f", s}' "$log")
  rss=$(awk -F': ' '/Maximum resident set size/ {printf "%.0f", $2 / 1024}' "$log")
  [[ $status == 124 ]] && { wall=">120"; rss="?"; }
  lines=$(wc -l <"$out")
  [[ $written != - && -d $written ]] && bytes=$(du -sb "$written" | awk '{printf "%.0f", $1 / 1048576}')
  problems=$(grep -o '"code":"[^"]*"' "$out" | sort | uniq -c | sed 's/"code":"\([^"]*\)"/\1/' | awk '{printf "%s%s ×%s", sep, $2, $1; sep=", "}' || true)
  local options=""
  for a in "$@"; do [[ $a == /* ]] || options+="$a "; done
  echo "| $name | ${options% } | $label | $status | $wall | ${cpu:-?} | ${rss:-?} | $lines | $bytes | ${problems:-none} |"
  rm -f "$log" "$out"
}

# Folders each holding a movie and two links to the next: 2^levels paths.
for levels in 17 22; do
  links=$movies/links-$levels
  if [[ ! -d $links ]]; then
    for ((i = 0; i < levels; i++)); do
      mkdir -p "$links/l$i"
      cp "$src/samples/sample.swf" "$links/l$i/x.swf"
      if ((i + 1 < levels)); then ln -s "../l$((i + 1))" "$links/l$i/a"; ln -s "../l$((i + 1))" "$links/l$i/b"; fi
    done
  fi
done

builds=("this:$extract")
[[ -n $previous ]] && builds+=("previous:$previous")
for entry in "${builds[@]}"; do
  label=${entry%%:*}
  bin=${entry#*:}
  for levels in 17 22; do measure_walk "$label" "$bin" - "links fanning out, $levels levels" "$movies/links-$levels/l0"; done
  measure_walk "$label" "$bin" - "slow lossless bitmaps, listed" "$reproducers/listing-slow-lossless-22000sq-x20.swf"
  # Saving what a build without bounds would not stop: into BOUNDS_OUTPUT only.
  for movie in output-amplified-jpegtables-38k listing-slow-lossless-22000sq-x20; do
    if [[ $label == previous && -z ${BOUNDS_OUTPUT:-} ]]; then
      echo "| $movie, saved | -o | $label | | | | | | | not run: no BOUNDS_OUTPUT |"
      continue
    fi
    dest=${BOUNDS_OUTPUT:-$movies}/out-$label
    rm -rf "$dest"
    # Both within 4 GB of memory, so that a build without an output cap does not
    # hold half of the machine's in bitmaps waiting to be refused.
    measure_walk "$label" "$bin" "$dest" "$movie, saved" --max-memory 4G -o "$dest" "$reproducers/$movie.swf"
    rm -rf "$dest"
  done
  # Extracting into the folder searched: saved once, then searched again
  # (listed, and saved again passing over what is there).
  into=${BOUNDS_OUTPUT:-$movies}/into-$label
  rm -rf "$into"
  mkdir -p "$into"
  cp "$reproducers/output-folder-rescan-fanout-10x10.swf" "$into/"
  measure_walk "$label" "$bin" "$into" "fan-out saved into its own folder, first run" --all -o "$into" "$into"
  measure_walk "$label" "$bin" - "the same folder searched again, listed" --all "$into"
  if [[ $label == this || -n ${BOUNDS_OUTPUT:-} ]]; then
    measure_walk "$label" "$bin" "$into" "the same folder searched again, saved" --all --skip-existing -o "$into" "$into"
  fi
  rm -rf "$into"
done
