#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Peak memory and time of the hostile movies under the default memory budget
# and a small one: the fan-out of embedded movies (alone and in a batch), the
# movie whose body inflates to 4 GB, ten 1 GB bitmaps listed, and four long
# sounds decoded as they are saved. Each run is
# measured with /usr/bin/time -v (wall time, peak resident memory); the
# table gives its exit status and the problem codes of its JSON lines.
# A last run shows that the system refusing memory costs that movie alone.
#   bench/run_bounds.sh [BUILD]     (default build; its quarrimo-extract and quarrimo-hostile)
# Environment: TMPDIR (the movies go to $TMPDIR/quarrimo-bounds, never into the checkout).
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
