#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
# Idempotent; prints nothing when everything is already there.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  liblzo2-dev libsdl2-dev locales python3
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  libturbojpeg0-dev
  # The HTTP layer (the master server and the scores): libcurl's multi interface.
  libcurl4-openssl-dev
  # The sound device (OpenAL Soft: loopback, HRTF and EFX extensions; its HRTF data comes along).
  libopenal-dev
  # MIDI music: FluidSynth and a small General MIDI sound font (the game takes fluid-soundfont-gm when present).
  libfluidsynth-dev timgm6mb-soundfont
  libgl-dev libgl1-mesa-dri xvfb xauth
  # A faster linker (CMakeLists.txt uses it when present): many programs link every module.
  mold
  # The data builder only (the game links neither): font rendering, DejaVu fonts
  # (Sans and Sans Bold from core, Sans Condensed Bold from extra).
  libfreetype-dev fonts-dejavu-core fonts-dejavu-extra
)
# Extra packages for a purpose, e.g. `install-deps.sh clang` for the fuzz preset.
# A purpose may name a group of packages; any other word is a package name.
for extra in "$@"; do
  case "$extra" in
    # The fuzz preset: clang 16 (C++20 as the sources use it) and its
    # libFuzzer and sanitizer runtimes.
    clang) PACKAGES+=(clang-16 libclang-rt-16-dev) ;;
    # The by-hand sound check (docs/build.md): sox measures the file OpenAL Soft's wave driver writes.
    sox) PACKAGES+=(sox) ;;
    *) PACKAGES+=("$extra") ;;
  esac
done

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
