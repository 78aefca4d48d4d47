#!/usr/bin/env bash
# Installs the Debian packages Quarrimo needs, and nothing when they are all
# there already. Usage: scripts/install-deps.sh [run|package|test]
#   run      what building and starting the program needs (default)
#   package  that, plus what making and checking the Debian package needs
#   test     all of that, plus what the test suite, the sanitizer and clang
#            builds and the fuzzer use
set -euo pipefail

want=(cmake ninja-build g++ pkg-config zlib1g-dev libdeflate-dev libjpeg62-turbo-dev liblzma-dev libpng-dev
      libavcodec-dev libavformat-dev libavutil-dev libswresample-dev
      libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev
      qt6-base-dev qt6-multimedia-dev qt6-qpa-plugins qt6-translations-l10n libgl-dev fonts-wqy-microhei librsvg2-bin)
case "${1:-run}" in
  package|test) want+=(dpkg-dev file lintian desktop-file-utils appstream) ;;
esac
if [[ "${1:-run}" == test ]]; then
  want+=(xvfb xauth clang libclang-rt-14-dev ffmpeg lame libglib2.0-bin python3 chromium firefox-esr parallel xz-utils)
fi

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
