#!/usr/bin/env bash
# Makes the Windows package dist/kdx-tmx-suite-<version>-win32.zip: the plug-in and VektCom.Dll,
# the stand-ins with the host program in a folder of their own, the demo plant and the install
# note (docs/install-windows.md as INSTALL.txt).
#
#   scripts/package.sh [--no-build] [--build-dir DIR] [--output DIR] [--check LIST]
#
# Builds the win32 preset's binaries first, unless --no-build takes those of an existing build
# (DIR, default build/win32). --output puts the zip elsewhere (default dist). --check compares
# the zip's file list with the file LIST (one path a line, # comments) and fails on any difference.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

build=1
build_dir=build/win32
output=dist
check=""
while [ $# -gt 0 ]; do
  case "$1" in
    --no-build) build=0 ;;
    --build-dir) build_dir=$2; shift ;;
    --output) output=$2; shift ;;
    --check) check=$2; shift ;;
    *) echo "usage: scripts/package.sh [--no-build] [--build-dir DIR] [--output DIR] [--check LIST]" >&2
       exit 2 ;;
  esac
  shift
done

if [ "$build" = 1 ]; then
  cmake --preset win32 >/dev/null
  cmake --build --preset win32 --target kdxwnlmr vektcom tvxkrn vektdll vektusr kdxhost
fi
bin=$build_dir/bin
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt" 2>/dev/null || true)
if [ -z "$version" ]; then
  echo "package: $build_dir is no configured build (no project version in its CMakeCache.txt)" >&2
  exit 1
fi
for file in kdxwnlmr.dll VektCom.Dll TVXKRN.dll VektDll.Dll VektUsr.Dll kdxhost.exe; do
  if [ ! -f "$bin/$file" ]; then
    echo "package: $bin/$file is missing; build the win32 preset first" >&2
    exit 1
  fi
done

name=kdx-tmx-suite-$version-win32
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
top=$stage/$name
mkdir -p "$top/stand-ins" "$top/examples"

# The binaries without their debugging sections, when the cross tools are there to strip them.
strip_tool=$(command -v i686-w64-mingw32-strip || true)
put() {
  cp "$bin/$1" "$2/$1"
  if [ -n "$strip_tool" ]; then "$strip_tool" --strip-debug "$2/$1"; fi
}
put kdxwnlmr.dll "$top"
put VektCom.Dll "$top"
for file in kdxhost.exe TVXKRN.dll VektDll.Dll VektUsr.Dll; do
  put "$file" "$top/stand-ins"
done
cp -R examples/demo "$top/examples/demo"

# Text files with Windows line ends, as a Windows editor expects them.
crlf() { sed 's/\r*$/\r/' "$1" > "$2"; }
crlf docs/install-windows.md "$top/INSTALL.txt"
printf '%s\n' \
  "Stand-ins, not the real products: a host program (kdxhost.exe), the host kernel" \
  "(TVXKRN.dll) and the communication library (VektDll.Dll, VektUsr.Dll) with simulated" \
  "controllers, for trying the driver without the host or the maker's suite. See ..\\INSTALL.txt." \
  > "$stage/stand-ins.txt"
crlf "$stage/stand-ins.txt" "$top/stand-ins/README.txt"

mkdir -p "$output"
zip=$(cd "$output" && pwd)/$name.zip
rm -f "$zip"
(cd "$stage" && cmake -E tar cf "$zip" --format=zip "$name")
echo "package: $zip"

if [ -n "$check" ]; then
  # Files only, in one order: directories are implied by the paths.
  actual=$(cmake -E tar tf "$zip" | sed 's|^\./||' | grep -v '/$' | LC_ALL=C sort)
  expected=$(grep -v -e '^#' -e '^$' "$check" | sed "s|^<name>|$name|" | LC_ALL=C sort)
  if [ "$actual" != "$expected" ]; then
    echo "package: the zip's files differ from $check (< expected, > in the zip):" >&2
    diff <(echo "$expected") <(echo "$actual") >&2 || true
    exit 1
  fi
  echo "package: contents as listed in $check"
fi
