#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A real Firefox fills a fresh profile's disk cache (cache2) from a loopback
# server; the cache walk must then list the served movies under their URLs'
# file names, and each copy must open as the served movie does.
#
# usage: firefox_cache_test.sh CHECK_PROGRAM SOURCE_DIR
# Exit 77 (skipped) when Firefox or the test corpus is not there.
set -euo pipefail
check=$1
source_dir=$2

firefox=${QUARRIMO_FIREFOX:-$(command -v firefox-esr || command -v firefox || true)}
if [[ -z $firefox ]]; then
  echo "SKIP: no firefox on this machine (Debian: apt-get install firefox-esr)"
  # Where every tool is promised (scripts/test), a missing one is a fault.
  [[ ${QUARRIMO_TESTS_NEED_EVERY_TOOL:-} == 1 ]] && exit 1
  exit 77
fi
source "$(dirname "$0")/common.sh"

# A profile of our own; it keeps its cache in cache2 inside it. The
# preferences keep a first run quiet and off the network.
profile=$work/profile
mkdir -p "$profile"
cat > "$profile/user.js" <<'PREFS'
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.cache.disk.enable", true);
user_pref("app.update.auto", false);
user_pref("app.normandy.enabled", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("browser.safebrowsing.malware.enabled", false);
user_pref("browser.safebrowsing.phishing.enabled", false);
user_pref("extensions.update.enabled", false);
user_pref("network.captive-portal-service.enabled", false);
user_pref("network.connectivity-service.enabled", false);
PREFS

# Screenshot mode loads the page, waits for its load event and quits cleanly.
run_browser "$work/firefox.log" "$firefox" --headless --no-remote --profile "$profile" \
  --screenshot "$work/page.png" "http://127.0.0.1:$port/index.html"
expect_fetched || { tail -20 "$work/firefox.log"; exit 1; }
wait_for_entries "$profile/cache2/entries"

"$check" firefox "$profile" "$work/copies" "$movie" "intro movie.swf" "packed.swf"
