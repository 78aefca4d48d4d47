# SPDX-License-Identifier: GPL-3.0-or-later
# What the scripts share; sourced by them, run by none. It moves to the
# project's root, so every script can be started from anywhere.
#   sudo              ("sudo") where the caller is not root, () otherwise:
#                     "${sudo[@]}" apt-get …
#   jobs              build jobs: one per processor
#   configure_and_build DIR [CMAKE_OPTION…] [-- TARGET…]
#                     configures the build in DIR with Ninja (warnings are
#                     errors: these are the project's own builds) and builds
#                     the targets named after --, or all of them; says
#                     which of the two failed
cd "$(dirname "${BASH_SOURCE[0]}")/.."

sudo=()
if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
jobs=$(nproc)

configure_and_build() {
  local dir=$1 options=() targets=()
  shift
  while (($# > 0)) && [[ $1 != -- ]]; do options+=("$1"); shift; done
  (($# > 0)) && shift
  targets=("$@")
  echo "== $dir: configure and build${targets[*]:+ (${targets[*]})}"
  cmake -S . -B "$dir" -G Ninja -DQUARRIMO_WERROR=ON "${options[@]}" >/dev/null ||
    { echo "configuring $dir failed (cmake's messages above)" >&2; return 1; }
  ninja -C "$dir" -j "$jobs" "${targets[@]}" || { echo "building $dir failed (the compiler's messages above)" >&2; return 1; }
}
