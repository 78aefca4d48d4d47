#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Whole benchmark run: builds the tools, generates the movies into a scratch
# folder (never into the checkout), runs the in-process Google Benchmark part
# and times the command line (and the window, when it offers a benchmark
# mode) against the floors of the same work. Prints Markdown tables of the
# ratios and keeps them in SCRATCH/results.md.
#
# Usage: bench/run_benchmarks.sh [options]
#   --scratch DIR     movies and outputs go here (default: ${TMPDIR:-/tmp}/quarrimo-bench)
#   --build-dir DIR   build folder (default: <checkout>/build-bench, RelWithDebInfo)
#   --no-build        use the build folder as it is
#   --runs N          timed runs per measurement, after one warm-up (default 5)
#   --sizes "A B"     uncompressed movie sizes in MB (default "10 100")
#   --with-1000       add the 1000 MB movies (about 2 GB of disk and several minutes)
#   --seed N          generator seed (default 1)
#   --no-gbench       skip the Google Benchmark part
#   --huge-pages      run everything (both sides) with glibc's malloc asking for
#                     transparent huge pages (GLIBC_TUNABLES=glibc.malloc.hugetlb=1);
#                     on machines where page faults are dear this changes the
#                     picture, see bench/README.md
#   -h, --help        this text
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
SCRATCH=${TMPDIR:-/tmp}/quarrimo-bench
RUNS=5
SIZES="10 100"
SEED=1
GBENCH=1
HUGE_PAGES=0

while [[ $# -gt 0 ]]; do
  case $1 in
    --sizes) SIZES=$2; shift 2 ;;
    --with-1000) SIZES="$SIZES 1000"; shift ;;
    --seed) SEED=$2; shift 2 ;;
    --no-gbench) GBENCH=0; shift ;;
    --huge-pages) HUGE_PAGES=1; shift ;;
    *) common_option "$@"; shift "$USED" ;;
  esac
done
settle_folders

# ---------------------------------------------------------------- build
build_tools quarrimo-extract quarrimo_bench quarrimo-genmovie quarrimo-floor quarrimo-timeit "quarrimo?"
GENMOVIE=$BUILD/bench/quarrimo-genmovie
FLOOR=$BUILD/bench/quarrimo-floor
GBENCH_BIN=$BUILD/bench/quarrimo_bench
for tool in "$EXTRACT" "$GENMOVIE" "$FLOOR" "$TIMEIT" "$GBENCH_BIN"; do
  [[ -x $tool ]] || { echo "missing $tool (build first)" >&2; exit 2; }
done

# ------------------------------------------------- window hook (offscreen)
# The window is measured only if its program offers a benchmark mode:
#   quarrimo --benchmark-open FILE
# opens FILE through the same path as a double-click in the file pane, with
# the offscreen platform, and exits once the list is filled (status 0). Until
# the window has that option this row is skipped, saying so.
GUI_BIN=${QUARRIMO_GUI_BIN:-$BUILD/src/ui/quarrimo}
WINDOW_NOTE=""
if [[ ! -x $GUI_BIN ]]; then
  WINDOW_NOTE="skipped: no window program at $GUI_BIN"
elif ! QT_QPA_PLATFORM=offscreen timeout 30 "$GUI_BIN" --help 2>&1 | grep -q -- '--benchmark-open'; then
  WINDOW_NOTE="skipped: $GUI_BIN has no --benchmark-open option yet"
fi
window_supported() { [[ -z $WINDOW_NOTE ]]; }

# ---------------------------------------------------------------- movies
MOVIES=$SCRATCH/movies
OUT=$SCRATCH/out
mkdir -p "$MOVIES"
manifest_value() { awk -v k="$2" '$1 == "#" && $2 == k { print $3; exit }' "$1"; }
for s in $SIZES; do
  m=$MOVIES/m$s
  bytes=$((s * 1000000))
  if [[ -f $m.manifest.tsv && -f $m.fws.swf && -f $m.cws.swf ]] &&
     [[ $(manifest_value "$m.manifest.tsv" seed) == "$SEED" && $(manifest_value "$m.manifest.tsv" file_length) == "$bytes" ]]; then
    log "reusing $m.{fws,cws}.swf"
  else
    log "generating $s MB movies"
    "$GENMOVIE" make --size "$bytes" --seed "$SEED" --fws "$m.fws.swf" --cws "$m.cws.swf" --manifest "$m.manifest.tsv" >&2
  fi
done

LOAD_BEFORE=$(cut -d' ' -f1-3 /proc/loadavg)
MEMORY_NOTE="default malloc (4 KiB pages)"
if [[ $HUGE_PAGES == 1 ]]; then
  export GLIBC_TUNABLES=glibc.malloc.hugetlb=1
  MEMORY_NOTE="GLIBC_TUNABLES=glibc.malloc.hugetlb=1 for every program (transparent huge pages: $(sed 's/.*\[\(.*\)\].*/\1/' /sys/kernel/mm/transparent_hugepage/enabled 2>/dev/null || echo unknown))"
fi

# ---------------------------------------------------- in-process (Google Benchmark)
GBENCH_SUMMARY=""
if [[ $GBENCH == 1 ]]; then
  links=$SCRATCH/gbench-movies
  rm -rf "$links"; mkdir -p "$links"
  for s in $SIZES; do ln -s "$MOVIES/m$s.fws.swf" "$MOVIES/m$s.cws.swf" "$links/"; done
  log "Google Benchmark: ExtractSwf list-only against read + inflate"
  "$GBENCH_BIN" --movies="$links" --benchmark_repetitions="$RUNS" --benchmark_color=false \
    | tee "$SCRATCH/gbench.txt" >&2
  GBENCH_SUMMARY=$(sed -n '/^## ExtractSwf/,$p' "$SCRATCH/gbench.txt")
fi

# ---------------------------------------------------- whole process
declare -A R  # key "size.container.measure" -> "wall cpu peak_kb status"
declare -A OPEN_WALL OPEN_CPU  # key "size.container" -> seconds the window's open itself took
median_of_column() {  # median_of_column N LINES: the median of field N over lines with two fields
  printf '%s' "$2" | awk -v n="$1" 'NF == 2 { print $n }' | sort -g | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }'
}
timeit() {  # timeit KEY [--prepare CMD] -- COMMAND...
  local key=$1; shift
  local wall wmin wmax cpu peak runs status
  read -r wall wmin wmax cpu peak runs status < <("$TIMEIT" --runs "$RUNS" --warmup 1 "$@")
  R[$key]="$wall $cpu $peak $status"
  log "$(printf '%-22s wall %7.3f s  cpu %7.3f s  peak %7.1f MB  status %s' "$key" "$wall" "$cpu" "$(awk -v k="$peak" 'BEGIN{print k/1024}')" "$status")"
}
field() { local v=${R[$1]:-}; [[ -n $v ]] && echo "$v" | cut -d' ' -f"$2" || echo ""; }

declare -A CHECK FILES
for s in $SIZES; do
  manifest=$MOVIES/m$s.manifest.tsv
  for c in fws cws; do
    movie=$MOVIES/m$s.$c.swf
    k=$s.$c
    log "whole process: m$s.$c.swf"
    "$EXTRACT" --json "$movie" >"$SCRATCH/list-m$s.$c.json" 2>/dev/null || true
    CHECK[$k]=$("$GENMOVIE" compare "$manifest" "$SCRATCH/list-m$s.$c.json" || true)

    timeit "$k.floor_list" -- "$FLOOR" "$movie"
    timeit "$k.floor_hold" -- "$FLOOR" --manifest "$manifest" --hold "$movie"
    timeit "$k.cli_list" -- "$EXTRACT" --json "$movie"
    timeit "$k.floor_extract" --prepare "rm -rf '$OUT'" -- "$FLOOR" --manifest "$manifest" --out "$OUT" "$movie"
    timeit "$k.cli_extract" --prepare "rm -rf '$OUT'" -- "$EXTRACT" -o "$OUT" "$movie"
    FILES[$k]=$(find "$OUT" -type f 2>/dev/null | wc -l)
    rm -rf "$OUT"
    if window_supported; then
      QT_QPA_PLATFORM=offscreen timeit "$k.window" -- "$GUI_BIN" --benchmark-open "$movie"
      # The open alone, from the double-click to the filled list, as the
      # window reports it (no process start-up, no Qt start-up): medians.
      opens=""
      for ((i = 0; i < RUNS; i++)); do
        opens+=$(QT_QPA_PLATFORM=offscreen "$GUI_BIN" --benchmark-open "$movie" 2>&1 >/dev/null |
                 sed -n 's/^open: wall \([0-9.]*\) s, cpu \([0-9.]*\) s$/\1 \2/p')$'\n'
      done
      OPEN_WALL[$k]=$(median_of_column 1 "$opens")
      OPEN_CPU[$k]=$(median_of_column 2 "$opens")
    fi
  done
done
LOAD_AFTER=$(cut -d' ' -f1-3 /proc/loadavg)

# ---------------------------------------------------- tables
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b == "" || b + 0 == 0) print "n/a"; else printf "%.2f", a / b }'; }
mb() { awk -v k="$1" 'BEGIN { if (k == "") print "n/a"; else printf "%.0f", k / 1024 }'; }
sec() { awk -v t="$1" 'BEGIN { if (t == "") print "n/a"; else printf "%.3f", t }'; }
flag_status() { local st; st=$(field "$1" 4); [[ -z $st || $st == 0 ]] || printf ' (exit %s)' "$st"; }

{
  echo "# Quarrimo benchmark results"
  echo
  echo "- Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(awk '/MemTotal/ {printf "%.0f GB", $2/1048576}' /proc/meminfo) RAM; load average $LOAD_BEFORE before, $LOAD_AFTER after"
  echo "- Build: $BUILD ($(grep -m1 CMAKE_BUILD_TYPE: "$BUILD/CMakeCache.txt" | cut -d= -f2)), $(cd "$ROOT" && git rev-parse --short HEAD 2>/dev/null || echo unknown)"
  echo "- Movies: seed $SEED, sizes $SIZES MB (uncompressed); medians of $RUNS runs after one warm-up; page cache warm for both sides"
  echo "- Memory: $MEMORY_NOTE"
  echo "- Wall = elapsed time; CPU = user + system time of the process (steadier when the machine is shared)"
  echo
  if [[ -n $GBENCH_SUMMARY ]]; then
    echo "$GBENCH_SUMMARY" | sed 's/^## /### In-process: /'
    echo
  fi
  echo "### Items: what quarrimo-extract lists, against the generator's manifest"
  echo
  echo "| movie | result |"
  echo "|---|---|"
  for s in $SIZES; do for c in fws cws; do echo "| m$s.$c | ${CHECK[$s.$c]} |"; done; done
  echo
  echo "### List-only: \`quarrimo-extract --json FILE\` against read + inflate (target <= 1.15)"
  echo
  echo "The second floor also builds every item once in memory of its own and holds it, as a catalogue that"
  echo "owns its items must (bitmaps inflated, everything else copied): what listing costs at the least when items are held."
  echo
  echo "| movie | floor wall s | CLI wall s | ratio wall | floor CPU s | CLI CPU s | ratio CPU | floor + items held CPU s | CLI / that (CPU) |"
  echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|"
  for s in $SIZES; do for c in fws cws; do
    k=$s.$c
    echo "| m$s.$c | $(sec "$(field $k.floor_list 1)") | $(sec "$(field $k.cli_list 1)")$(flag_status $k.cli_list) | $(ratio "$(field $k.cli_list 1)" "$(field $k.floor_list 1)") | $(sec "$(field $k.floor_list 2)") | $(sec "$(field $k.cli_list 2)") | $(ratio "$(field $k.cli_list 2)" "$(field $k.floor_list 2)") | $(sec "$(field $k.floor_hold 2)") | $(ratio "$(field $k.cli_list 2)" "$(field $k.floor_hold 2)") |"
  done; done
  echo
  echo "### Extract-all: \`quarrimo-extract -o DIR FILE\` against read + inflate + write the same files (target <= 1.2)"
  echo
  echo "| movie | files expected | files written | floor wall s | CLI wall s | ratio wall | floor CPU s | CLI CPU s | ratio CPU |"
  echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|"
  for s in $SIZES; do for c in fws cws; do
    k=$s.$c
    expected=$(awk -F'\t' '!/^#/ && $2 != "" { n++ } END { print n + 0 }' "$MOVIES/m$s.manifest.tsv")
    echo "| m$s.$c | $expected | ${FILES[$k]} | $(sec "$(field $k.floor_extract 1)") | $(sec "$(field $k.cli_extract 1)")$(flag_status $k.cli_extract) | $(ratio "$(field $k.cli_extract 1)" "$(field $k.floor_extract 1)") | $(sec "$(field $k.floor_extract 2)") | $(sec "$(field $k.cli_extract 2)") | $(ratio "$(field $k.cli_extract 2)" "$(field $k.floor_extract 2)") |"
  done; done
  echo
  echo "### Window: open offscreen against the CLI list-only (target <= 1.3)"
  echo
  if window_supported; then
    echo "The whole window process (start-up of Qt and the window included), and the open alone as the"
    echo "window reports it, from the double-click to the filled list (both against the whole CLI process)."
    echo
    echo "| movie | CLI wall s | window wall s | ratio wall | ratio CPU | open alone wall s | open alone / CLI (wall) | open alone / CLI (CPU) |"
    echo "|---|---:|---:|---:|---:|---:|---:|---:|"
    for s in $SIZES; do for c in fws cws; do
      k=$s.$c
      echo "| m$s.$c | $(sec "$(field $k.cli_list 1)") | $(sec "$(field $k.window 1)")$(flag_status $k.window) | $(ratio "$(field $k.window 1)" "$(field $k.cli_list 1)") | $(ratio "$(field $k.window 2)" "$(field $k.cli_list 2)") | $(sec "${OPEN_WALL[$k]:-}") | $(ratio "${OPEN_WALL[$k]:-}" "$(field $k.cli_list 1)") | $(ratio "${OPEN_CPU[$k]:-}" "$(field $k.cli_list 2)") |"
    done; done
  else
    echo "$WINDOW_NOTE."
  fi
  echo
  echo "### Peak resident memory against uncompressed movie + items (target <= 1.3)"
  echo
  echo "| movie | movie + items MiB | floor list MiB | floor + items held MiB | CLI list MiB (ratio) | floor extract MiB | CLI extract MiB (ratio) | window MiB (ratio) |"
  echo "|---|---:|---:|---:|---:|---:|---:|---:|"
  for s in $SIZES; do for c in fws cws; do
    k=$s.$c
    man=$MOVIES/m$s.manifest.tsv
    ref_kb=$(awk -v a="$(manifest_value "$man" file_length)" -v b="$(manifest_value "$man" item_bytes)" 'BEGIN { printf "%.0f", (a + b) / 1024 }')
    window="n/a"
    if window_supported; then window="$(mb "$(field $k.window 3)") ($(ratio "$(field $k.window 3)" "$ref_kb"))"; fi
    echo "| m$s.$c | $(mb "$ref_kb") | $(mb "$(field $k.floor_list 3)") | $(mb "$(field $k.floor_hold 3)") | $(mb "$(field $k.cli_list 3)") ($(ratio "$(field $k.cli_list 3)" "$ref_kb")) | $(mb "$(field $k.floor_extract 3)") | $(mb "$(field $k.cli_extract 3)") ($(ratio "$(field $k.cli_extract 3)" "$ref_kb")) | $window |"
  done; done
  echo
  echo "### Scaling: milliseconds per MB of uncompressed movie (wall / CPU); linear when the columns agree"
  echo
  echo "The smallest movie also carries each program's start-up; the last column compares the two largest sizes."
  echo
  header="| measurement |"; rule="|---|"
  for s in $SIZES; do header="$header $s MB |"; rule="$rule---:|"; done
  echo "$header largest / next (CPU per MB) |"
  echo "$rule---:|"
  measures="floor_list floor_hold cli_list floor_extract cli_extract"
  if window_supported; then measures="$measures window"; fi
  for c in fws cws; do for m in $measures; do
    row="| $m ($c) |"; previous=""; last=""
    for s in $SIZES; do
      w=$(field "$s.$c.$m" 1); u=$(field "$s.$c.$m" 2)
      per=$(awk -v w="$w" -v u="$u" -v s="$s" 'BEGIN { if (w == "") print "n/a"; else printf "%.2f / %.2f", w * 1000 / s, u * 1000 / s }')
      row="$row $per |"
      cpu_per=$(awk -v u="$u" -v s="$s" 'BEGIN { if (u != "") printf "%.6f", u / s }')
      previous=$last
      last=$cpu_per
    done
    echo "$row $(ratio "$last" "$previous") |"
  done; done
} >"$SCRATCH/results.md"

cat "$SCRATCH/results.md"
log "results kept in $SCRATCH/results.md"
