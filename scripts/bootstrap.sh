#!/usr/bin/env bash
# Installs the Debian 12 packages the suite needs to build and test: the Linux builds, and the
# 32-bit Windows build (MinGW-w64, GoogleTest's sources) with Wine to run its tests (wine32 is
# an i386 package: the architecture is added when missing). Idempotent: when nothing is missing
# it only asks dpkg and returns.
set -euo pipefail

packages=(
  build-essential cmake ninja-build clang clang-format
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  qt6-base-dev fonts-dejavu-core
  mingw-w64 wine wine64 wine32:i386
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "bootstrap: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "bootstrap: need root or sudo to install packages" >&2; exit 1; }
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
fi
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
