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
# libdeflate, the zip packer's deflate: Linux's for the native build; the MinGW-w64 ones are built
# below from Debian's source package (Debian has no MinGW package of it), with make and dpkg-source
[ -f /usr/include/libdeflate.h ]  || need+=(libdeflate-dev)
have make                         || need+=(make)
have dpkg-source                  || need+=(dpkg-dev)
# The zip tests check archives with Info-ZIP unzip; the zip benchmark packs against Info-ZIP zip
have zip                          || need+=(zip)
# and against 7-Zip's zip packing on all cores
have 7zz                          || need+=(7zip)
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

# libdeflate for MinGW-w64, static, of both architectures: built from Debian's source package of the
# version Linux's libdeflate-dev has, and put beside zlib in each MinGW tree. Skipped once there.
mingw_libdeflate_missing() {
  local arch
  for arch in i686 x86_64; do
    { [ -f /usr/$arch-w64-mingw32/lib/libdeflate.a ] && [ -f /usr/$arch-w64-mingw32/include/libdeflate.h ]; } || return 0
  done
  return 1
}
if mingw_libdeflate_missing; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  chmod 755 "$work" # apt's download user writes into it
  # apt-get source needs a deb-src entry; a fresh Debian 12 has only binary ones.
  if ! (cd "$work" && apt-get source --download-only libdeflate >/dev/null 2>&1); then
    $SUDO tee /etc/apt/sources.list.d/kelvo-deb-src.sources >/dev/null <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
    $SUDO apt-get update
    (cd "$work" && apt-get source --download-only libdeflate)
  fi
  (cd "$work" && dpkg-source --no-check -x libdeflate_*.dsc source >/dev/null)
  for arch in i686 x86_64; do
    rm -rf "$work/$arch" && cp -r "$work/source" "$work/$arch"
    # The MinGW makefile names the static library libdeflatestatic.lib.
    make -C "$work/$arch" -s -j "${JOBS:-2}" CC=$arch-w64-mingw32-gcc-posix AR=$arch-w64-mingw32-ar libdeflatestatic.lib
    $SUDO install -m644 "$work/$arch/libdeflatestatic.lib" /usr/$arch-w64-mingw32/lib/libdeflate.a
    $SUDO install -m644 "$work/$arch/libdeflate.h" /usr/$arch-w64-mingw32/include/libdeflate.h
  done
fi
