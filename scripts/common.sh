# SPDX-License-Identifier: GPL-3.0-or-later
# What the scripts share; sourced by them, run by none. It moves to the
# project's root, so every script can be started from anywhere.
#   sudo              ("sudo") where the caller is not root, () otherwise:
#                     "${sudo[@]}" apt-get …
#   jobs              build jobs: one per processor
#   compiler_cache    the CMake options that put ccache before the
#                     compilers, when it is installed (() otherwise)
#   configure_and_build DIR [CMAKE_OPTION…] [-- TARGET…]
#                     configures the build in DIR with Ninja (warnings are
#                     errors: these are the project's own builds) and builds
#                     the targets named after --, or all of them; says
#                     which of the two failed
cd "$(dirname "${BASH_SOURCE[0]}")/.."

sudo=()
if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
jobs=$(nproc)

# The project's own compilations are kept by ccache outside the clone, in
#   ${QUARRIMO_CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/quarrimo/ccache}
# (or the CCACHE_DIR of the environment)
# and shared by every clone on this machine: paths are taken relative to the
# clone (CCACHE_BASEDIR; the build folder is left out of the hash), so a
# fresh clone of sources built before compiles nothing again. ccache hashes
# each source with everything it includes and the compiler's command, so
# what changed is compiled anew. Without ccache (a machine that lacks it)
# builds are as they would be.
compiler_cache=()
if command -v ccache >/dev/null; then
  export CCACHE_DIR=${CCACHE_DIR:-${QUARRIMO_CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/quarrimo/ccache}}
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-8G}
  # The package build's flags map the clone's path to "." (dpkg-buildflags'
  # -ffile-prefix-map): the objects are the same wherever the clone lies,
  # so the path they name is left out of the hash too.
  export CCACHE_IGNOREOPTIONS='-ffile-prefix-map=* -fdebug-prefix-map=* -fmacro-prefix-map=*'
  compiler_cache=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

configure_and_build() {
  local dir=$1 options=() targets=()
  shift
  while (($# > 0)) && [[ $1 != -- ]]; do options+=("$1"); shift; done
  (($# > 0)) && shift
  targets=("$@")
  echo "== $dir: configure and build${targets[*]:+ (${targets[*]})}"
  cmake -S . -B "$dir" -G Ninja -DQUARRIMO_WERROR=ON ${compiler_cache[@]+"${compiler_cache[@]}"} "${options[@]}" >/dev/null ||
    { echo "configuring $dir failed (cmake's messages above)" >&2; return 1; }
  ninja -C "$dir" -j "$jobs" "${targets[@]}" || { echo "building $dir failed (the compiler's messages above)" >&2; return 1; }
}
