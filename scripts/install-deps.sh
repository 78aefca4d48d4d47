#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages Quarrimo needs, and nothing when they are all
# there already. Usage: scripts/install-deps.sh [run|package|test|windows]
#   run      what building and starting the program needs (default)
#   package  that, plus what making and checking the Debian package needs
#   test     all of that, plus what the test suite, the sanitizer and clang
#            builds, the fuzzer and the Windows build and its tests under
#            Wine use
#   windows  only what scripts/build-windows needs: the mingw-w64 cross
#            compilers, zlib built for them, Wine, the tools that build the
#            other libraries (Qt among them, with Debian's own Qt tools) from
#            their Debian source packages, NSIS for the installer, and the
#            deb-src entry that `apt-get source` needs
set -euo pipefail

windows=(cmake ninja-build pkg-config dpkg-dev make nasm g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 wine
         googletest libcli11-dev nlohmann-json3-dev perl qt6-base-dev-tools qt6-shader-baker qt6-shadertools-dev
         qt6-translations-l10n nsis zip unzip util-linux icoutils librsvg2-bin fonts-wine)
want=(cmake ninja-build g++ pkg-config zlib1g-dev libdeflate-dev libjpeg62-turbo-dev liblzma-dev libpng-dev
      libavcodec-dev libavformat-dev libavutil-dev libswresample-dev libspeex-dev
      libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev
      qt6-base-dev qt6-multimedia-dev qt6-qpa-plugins qt6-translations-l10n libgl-dev fonts-wqy-microhei librsvg2-bin)
mode=${1:-run}
case "$mode" in
  package|test) want+=(dpkg-dev file lintian desktop-file-utils appstream) ;;
esac
if [[ "$mode" == windows ]]; then
  want=("${windows[@]}")
elif [[ "$mode" == test ]]; then
  want+=("${windows[@]}" xvfb xauth xdotool x11-utils x11-apps imagemagick fonts-wqy-microhei clang libclang-rt-14-dev ffmpeg lame libglib2.0-bin python3 chromium firefox-esr
         parallel xz-utils)
fi

source "$(dirname "$0")/common.sh"
export DEBIAN_FRONTEND=noninteractive
updated=0

# The Windows build takes its libraries from Debian's source packages, which
# apt-get finds only through a deb-src entry: one mirroring the machine's own
# Debian entries is added once, in a file of its own.
if [[ "$mode" != run ]]; then
  src_list=/etc/apt/sources.list.d/quarrimo-deb-src.sources
  if ! grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    echo "Adding a deb-src entry ($src_list)"
    if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
      sed -E 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | "${sudo[@]}" tee "$src_list" >/dev/null
    else
      grep -E '^deb\s' /etc/apt/sources.list | sed -E 's/^deb\s/deb-src /' |
        "${sudo[@]}" tee "${src_list%.sources}.list" >/dev/null
    fi
    "${sudo[@]}" apt-get update -qq
    updated=1
  fi
fi

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing: ${missing[*]}"
if ((!updated)); then "${sudo[@]}" apt-get update -qq; fi
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
