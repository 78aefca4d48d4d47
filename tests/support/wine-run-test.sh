#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one of the Windows test programs under Wine for ctest, and gives ctest
# the program's own verdict where Wine's process handling would blur it.
#   wine-run-test.sh PROGRAM.exe [GOOGLE TEST ARGUMENTS...]
#
# Wine has two ways of failing a program that are its own:
#   - its server kills a program whose Linux process is still there a
#     moment (under a second) after its last thread ended, so a program that
#     ran every test and wrote its report can still be ended by SIGKILL;
#   - a program can end before it runs any of its own code, with a status
#     and no output at all.
# So the program writes Google Test's JSON report, which it writes after its
# last test. A program killed by SIGKILL after a report without failures
# has passed; a program that ended with nothing printed and no report never
# ran and is started once more. Each case is said in the output. Any other
# ending is the program's: its status goes to ctest unchanged.
set -euo pipefail
program=$1
shift
wine=${QUARRIMO_WINE:-wine}
work=$(mktemp -d "${TMPDIR:-/tmp}/quarrimo-wine-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Z: is the whole Linux tree in every Wine prefix.
windows_path() { printf 'Z:%s\n' "${1//\//\\}"; }

# Runs the program once; its output goes to ctest as it comes and into
# $work/output. Sets `status`.
run_once() {
  rm -f "$work/report.json" "$work/output"
  status=0
  if ! "$wine" "$program" "$@" "--gtest_output=json:$(windows_path "$work/report.json")" 2>&1 | tee "$work/output"; then
    local statuses=("${PIPESTATUS[@]}")
    if ((statuses[1] != 0)); then
      echo "wine-run-test: tee could not keep the output of $program" >&2
      exit 1
    fi
    status=${statuses[0]}
  fi
}

# Whether the report exists and counts no failed test and no error.
report_passed() {
  [[ -s "$work/report.json" ]] || return 1
  python3 - "$work/report.json" <<'EOF'
import json, sys
with open(sys.argv[1], encoding="utf-8") as f:
    report = json.load(f)
sys.exit(0 if report.get("failures", 0) == 0 and report.get("errors", 0) == 0 else 1)
EOF
}

run_once "$@"
if ((status != 0)) && [[ ! -s "$work/output" && ! -e "$work/report.json" ]]; then
  echo "wine-run-test: Wine ended $program with status $status before it printed anything; starting it once more"
  run_once "$@"
fi
if ((status == 137)) && report_passed; then
  echo "wine-run-test: $program ran every test and reported no failure; Wine's server killed it as it ended (SIGKILL)"
  status=0
elif ((status != 0)); then
  echo "wine-run-test: $program ended with status $status under Wine"
fi
exit "$status"
