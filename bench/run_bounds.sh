#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Peak memory and time of the hostile movies under the default memory budget
# and a small one: the fan-out of embedded movies (alone and in a batch), the
# movie whose body inflates to 4 GB, ten 1 GB bitmaps listed, and four long
# sounds decoded as they are saved. Each run is
# measured with /usr/bin/time -v (wall time, peak resident memory); the
# table gives its exit status and the problem codes of its JSON lines.
# A last run shows that the system refusing memory costs that movie alone.
# A second table bounds output and folder walks: links that fan out, movies
# whose files or work dwarf them (the reproducers of shared JPEG tables and
# of slow lossless bitmaps) and extracting into the folder searched, each
# with this build and, side by side, a previous one.
#   bench/run_bounds.sh [BUILD [PREVIOUS_BUILD]]
#     (default build; its quarrimo-extract and quarrimo-hostile; PREVIOUS_BUILD's quarrimo-extract)
# Environment: TMPDIR (the movies go to $TMPDIR/quarrimo-bounds, never into
# the checkout); REPRODUCERS (default: ../shared/reproducers beside the
# checkout); BOUNDS_OUTPUT, a folder on a small filesystem of its own (a
# tmpfs of a few GB): only there are the rows run whose output a build
# without bounds would not stop (tens of GB), and only there does the
# previous build save the reproducers.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build}
nice -n 5 ninja -C "$build" quarrimo-extract quarrimo-hostile >/dev/null
extract=$build/src/cli/quarrimo-extract
movies=${TMPDIR:-/tmp}/quarrimo-bounds
mkdir -p "$movies"
[[ -f $movies/sounds.swf ]] || "$build/bench/quarrimo-hostile" "$movies"
ls -l "$movies"

echo
echo "| case | options | exit | wall (s) | peak RSS (MB) | problems |"
echo "|---|---|---|---|---|---|"
measure() {
  local name=$1
  shift
  local log out status
  log=$(mktemp)
  out=$(mktemp)
  status=0
  /usr/bin/time -v -o "$log" "$extract" --json "$@" >"$out" 2>/dev/null || status=$?
  local wall rss problems
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s}' "$log")
  rss=$(awk -F': ' '/Maximum resident set size/ {printf "%.0f", $2 / 1024}' "$log")
  problems=$(grep -o '"code":"[^"]*"' "$out" | sort | uniq -c | sed 's/"code":"\([^"]*\)"/\1/' | awk '{printf "%s%s ×%s", sep, $2, $1; sep=", "}' || true)
  [[ -n $wall && -n $rss ]] || { echo "run_bounds: no measurement for $name" >&2; exit 1; }
  local options=""
  for a in "$@"; do [[ $a == /* ]] || options+="$a "; done
  echo "| $name | ${options% } | $status | $wall | $rss | ${problems:-none} |"
  rm -f "$log" "$out"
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
rm -rf "$movies/out"
measure "four 512 MiB sounds, saved" --all -o "$movies/out" "$movies/sounds.swf"
rm -rf "$movies/out"
measure "four 512 MiB sounds, saved" --all --max-memory 2000M -o "$movies/out" "$movies/sounds.swf"
rm -rf "$movies/out"
# The system refusing memory costs that movie alone: the bomb under a 2 GB
# address-space cap with a budget that lets it try, in a batch.
(
  ulimit -v 2000000
  measure "4 GB bomb in a batch, 2 GB address space" --max-memory 64G "$movies/bomb.swf" "$src/samples/sample.swf"
)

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
