#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A real Chromium fills a fresh disk cache from a loopback server; the cache
# walk must then list the served movies under their URLs' file names, and
# each copy must open as the served movie does.
#
# usage: chromium_cache_test.sh CHECK_PROGRAM SOURCE_DIR
# Exit 77 (skipped) when Chromium or the test corpus is not there.
set -euo pipefail
check=$1
source_dir=$2

chromium=${QUARRIMO_CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
if [[ -z $chromium ]]; then
  echo "SKIP: no chromium on this machine (Debian: apt-get install chromium)"
  # Where every tool is promised (scripts/test), a missing one is a fault.
  [[ ${QUARRIMO_TESTS_NEED_EVERY_TOOL:-} == 1 ]] && exit 1
  exit 77
fi
source "$(dirname "$0")/common.sh"

run_browser "$work/chromium.log" "$chromium" --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync \
  --user-data-dir="$work/profile" --disk-cache-dir="$work/cache" \
  --virtual-time-budget=15000 --dump-dom "http://127.0.0.1:$port/index.html"
expect_fetched || { tail -20 "$work/chromium.log"; exit 1; }
wait_for_entries "$work/cache/Default/Cache/Cache_Data"

"$check" chromium "$work/cache" "$work/copies" "$movie" "intro movie.swf" "packed.swf"
