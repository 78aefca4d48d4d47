# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the benchmark scripts: what they share. Each script sets
# SCRATCH and RUNS to its defaults first, then reads its options with
#   case $1 in --its-own) ...;; *) common_option "$@"; shift "$USED" ;; esac
# and calls settle_folders and build_tools with the targets it runs.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=$ROOT/build-bench
DO_BUILD=1

# The script's usage: its opening comment, up to `set -euo`.
usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; }
log() { printf '>> %s\n' "$*" >&2; }

# The options every script takes; USED says how many words this one took.
common_option() {
  case $1 in
    --scratch) SCRATCH=$2; USED=2 ;;
    --build-dir) BUILD=$2; USED=2 ;;
    --no-build) DO_BUILD=0; USED=1 ;;
    --runs) RUNS=$2; USED=2 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "unknown option: $1 (see --help)" >&2; exit 2 ;;
  esac
}

# Whole paths; the scratch folder, which the scripts fill and empty, never
# inside the checkout.
settle_folders() {
  SCRATCH=$(realpath -m "$SCRATCH")
  BUILD=$(realpath -m "$BUILD")
  case $SCRATCH in "$ROOT"|"$ROOT"/*) echo "the scratch folder must lie outside the checkout" >&2; exit 2 ;; esac
  EXTRACT=$BUILD/src/cli/quarrimo-extract
  TIMEIT=$BUILD/bench/quarrimo-timeit
}

# build_tools TARGET...: configures BUILD (RelWithDebInfo) the first time and
# builds the targets, unless --no-build. A target written "name?" is built
# when the build has it (the window needs Qt).
build_tools() {
  [[ $DO_BUILD == 1 ]] || return 0
  if [[ ! -f $BUILD/CMakeCache.txt ]]; then
    log "configuring $BUILD"
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARRIMO_BENCH=ON >/dev/null
  fi
  local targets=() target known
  known=$(ninja -C "$BUILD" -t targets all 2>/dev/null | cut -d: -f1)
  for target in "$@"; do
    if [[ $target != *\? ]]; then
      targets+=("$target")
    elif grep -qx "${target%\?}" <<<"$known"; then
      targets+=("${target%\?}")
    fi
  done
  log "building ${targets[*]}"
  ninja -C "$BUILD" -j2 "${targets[@]}" >/dev/null
}
