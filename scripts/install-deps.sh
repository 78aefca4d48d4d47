#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages Quarrimo needs, and nothing when they are all
# there already. Usage: scripts/install-deps.sh [run|package|test|windows]
#   run      what building and starting the program needs (default)
#   package  that, plus what making and checking the Debian package needs
#            (its tests and benchmarks included, which scripts/test builds
#            in the package's build)
#   test     all of that, plus what the test suite, the sanitizer and clang
#            builds, the fuzzer, the fresh-root check and the Windows build
#            and its tests under Wine use
#   windows  only what scripts/build-windows needs: the mingw-w64 cross
#            compilers, zlib built for them, Wine, the tools that build the
#            other libraries (Qt among them, with Debian's own Qt tools) from
#            their Debian source packages, NSIS for the installer, and the
#            deb-src entry that `apt-get source` needs
# The packages and the modes that name them are listed in
# debian-packages.txt, the one list of them.
set -euo pipefail
source "$(dirname "$0")/common.sh"

mode=${1:-run}
case "$mode" in
  run) named=(run) ;;
  package) named=(run package) ;;
  test) named=(run package test windows) ;;
  windows) named=(windows) ;;
  *) echo "install-deps.sh: unknown mode '$mode' (run, package, test or windows)" >&2; exit 2 ;;
esac

manifest=debian-packages.txt
want=()
line_number=0
while read -r package modes programs why; do
  line_number=$((line_number + 1))
  [[ -z $package || $package == \#* ]] && continue
  if [[ -z $why ]]; then
    echo "$manifest:$line_number: want PACKAGE MODES PROGRAMS WHAT-NEEDS-IT" >&2
    exit 1
  fi
  wanted=0
  for m in ${modes//,/ }; do
    case "$m" in
      run | package | test | windows) ;;
      *) echo "$manifest:$line_number: unknown mode '$m' for $package" >&2; exit 1 ;;
    esac
    for n in "${named[@]}"; do [[ $m == "$n" ]] && wanted=1; done
  done
  ((wanted)) && want+=("$package")
done <"$manifest"

# Another apt or dpkg at work (an unattended upgrade, a second run of ours)
# holds dpkg's lock: apt waits for it, up to ten minutes, rather than
# failing at once.
# (sudo keeps no environment: env passes apt the non-interactive front end.)
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
# apt-get update takes the package lists' lock, for which apt has no such
# wait: an update that finds it held is tried again, for as long.
update_lists() {
  local errors deadline=$((SECONDS + 600))
  until errors=$("${apt[@]}" update -qq 2>&1); do
    if [[ $errors != *"Could not get lock /var/lib/apt/lists/lock"* ]] || ((SECONDS >= deadline)); then
      echo "$errors" >&2
      return 1
    fi
    echo "Waiting for another apt, which holds the package lists' lock"
    sleep 5
  done
  if [[ -n $errors ]]; then echo "$errors" >&2; fi
}
updated=0

# The Windows build takes its libraries from Debian's source packages, which
# apt-get finds only through a deb-src entry: one mirroring the machine's own
# Debian entries is added once, in a file of its own.
if [[ "$mode" != run && "$mode" != package ]]; then
  src_list=/etc/apt/sources.list.d/quarrimo-deb-src.sources
  if ! grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    echo "Adding a deb-src entry ($src_list)"
    if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
      sed -E 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | "${sudo[@]}" tee "$src_list" >/dev/null
    else
      grep -E '^deb\s' /etc/apt/sources.list | sed -E 's/^deb\s/deb-src /' |
        "${sudo[@]}" tee "${src_list%.sources}.list" >/dev/null
    fi
    update_lists
    updated=1
  fi
fi

# What dpkg has installed, asked once: a package it does not know is simply
# not in the answer.
declare -A installed=()
while read -r package status; do
  [[ $status == installed ]] && installed[$package]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n')
missing=()
for p in "${want[@]}"; do
  [[ -n ${installed[$p]:-} ]] || missing+=("$p")
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing: ${missing[*]}"
if ((!updated)); then update_lists; fi
"${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
