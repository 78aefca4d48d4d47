#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The verdicts of wine-run-test.sh, with a stand-in for Wine that ends the
# way Wine and the test programs can: only Wine's own endings are forgiven or
# started again, every failure of the program reaches ctest.
set -euo pipefail
runner=$(cd "$(dirname "$0")" && pwd)/wine-run-test.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The stand-in: $ENDING says how the "program" ends; its last argument names
# the report, as a Z: path.
cat >"$work/wine" <<'EOF'
#!/usr/bin/env bash
report=${*: -1}
report=${report#--gtest_output=json:Z:}
report=${report//\\//}
passed() { echo '[  PASSED  ] 1 test.'; echo '{"tests": 1, "failures": 0, "errors": 0}' >"$report"; }
failed() { echo '[  FAILED  ] 1 test.'; echo '{"tests": 1, "failures": 1, "errors": 0}' >"$report"; }
case $ENDING in
  passes) passed ;;
  fails) failed; exit 1 ;;
  killed-after-passing) passed; kill -KILL $$ ;;
  killed-after-failing) failed; kill -KILL $$ ;;
  killed-while-running) echo '[ RUN      ] Suite.Case'; kill -KILL $$ ;;
  crashes-after-passing) passed; exit 5 ;;
  silent-once) if [[ -e $STARTS ]]; then passed; else touch "$STARTS"; exit 66; fi ;;
  always-silent) exit 66 ;;
  *) echo "no ending '$ENDING'" >&2; exit 2 ;;
esac
EOF
chmod +x "$work/wine"

failures=0
# ending, the status ctest must get, a line the output must hold
while read -r ending expected line; do
  rm -f "$work/started"
  status=0
  output=$(ENDING=$ending STARTS=$work/started QUARRIMO_WINE=$work/wine "$runner" program.exe --gtest_filter='*' 2>&1) ||
    status=$?
  if ((status != expected)) || ! grep -qF -- "$line" <<<"$output"; then
    echo "FAILED: '$ending' ended with $status (expected $expected, with '$line'):"
    echo "$output"
    failures=$((failures + 1))
  fi
done <<'EOF'
passes                 0   [  PASSED  ] 1 test.
fails                  1   ended with status 1 under Wine
killed-after-passing   0   Wine's server killed it as it ended
killed-after-failing   137 ended with status 137 under Wine
killed-while-running   137 ended with status 137 under Wine
crashes-after-passing  5   ended with status 5 under Wine
silent-once            0   starting it once more
always-silent          66  ended with status 66 under Wine
EOF
((failures == 0)) && echo "every ending has its verdict"
exit "$failures"
