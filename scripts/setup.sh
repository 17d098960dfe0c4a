#!/usr/bin/env bash
# Installs everything the build and the tests need on a fresh Debian 12.
# Quick when all is installed already: it only calls apt-get when a tool is missing.
set -euo pipefail

need=()
have() { command -v "$1" >/dev/null 2>&1; }
have i686-w64-mingw32-g++-posix   || need+=(g++-mingw-w64-i686-posix mingw-w64-i686-dev)
have x86_64-w64-mingw32-g++-posix || need+=(g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev)
[ -x /usr/lib/wine/wine64 ]       || need+=(wine64)
# Wine's WoW64: the 32-bit loader and its i386 libraries, so the shipped 32-bit exe runs.
[ -x /usr/lib/wine/wine ]         || need+=(wine32:i386)
have wixl                         || need+=(wixl)
have cmake                        || need+=(cmake)
have ninja                        || need+=(ninja-build)
have clang++                      || need+=(clang)
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
have objdump                      || need+=(binutils)
# zlib for the zip packer, the static MinGW-w64 library of both architectures
{ [ -f /usr/i686-w64-mingw32/lib/libz.a ] && [ -f /usr/x86_64-w64-mingw32/lib/libz.a ]; } || need+=(libz-mingw-w64-dev)
# The JSON library of the output folder's manifest (header-only; only its folder is put on the
# MinGW include path)
[ -f /usr/include/nlohmann/json.hpp ] || need+=(nlohmann-json3-dev)
# and Linux's zlib for the native build of the zip archive's portable code and its tests
[ -f /usr/include/zlib.h ]        || need+=(zlib1g-dev)
# The zip tests check archives with Info-ZIP unzip; the zip benchmark packs against Info-ZIP zip
have zip                          || need+=(zip)
have unzip                        || need+=(unzip)
# The run command's walk-through without a display: a virtual display and its screenshots
have xvfb-run                     || need+=(xvfb)
have xauth                        || need+=(xauth)
have import                       || need+=(imagemagick)
# The fault tests' tools: chattr (a folder that refuses new files) and mount (a small, full disk)
have chattr                       || need+=(e2fsprogs)
have mount                        || need+=(mount)
# libFuzzer and the sanitizer runtimes of clang 14
[ -n "$(ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a 2>/dev/null)" ] || need+=(libclang-rt-14-dev)

if [ ${#need[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  # wine32 is an i386 package
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${need[@]}"
fi
