#!/usr/bin/env bash
# Installs what building and testing korvane needs on a Debian 12 machine.
# Quiet and quick when everything is already there.
#
#   scripts/deps.sh [PACKAGE...]    the packages below, and these as well
#                                   (scripts/vm-test.sh names the test bed's)
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  googletest libgtest-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64
  llvm-16 clang-16 lld-16
  wine wine64 xvfb xdotool x11-utils imagemagick fonts-wqy-microhei icoutils locales
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
