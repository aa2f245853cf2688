#!/usr/bin/env bash
# Installs what the build and the tests need, only what is missing (Debian, as root).
set -euo pipefail
packages=(cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev libssl-dev openssl)
# A compiler cache: four builds of one tree (three presets and the fuzz targets) and
# rebuilds of a clean clone compile each unchanged file once.
packages+=(ccache)
# The automation channel's JSON reader and writer (header only).
packages+=(nlohmann-json3-dev)
# The device screen: Cairo and Pango draw it (fontconfig finds the fonts: Liberation Sans
# stands in for Tahoma, WenQuanYi Zen Hei gives the Chinese texts their glyphs), Xlib
# shows it in a desktop window; Xvfb and xdotool run the window's tests without a desktop.
packages+=(pkg-config libcairo2-dev libpango1.0-dev libx11-dev fonts-liberation2 fonts-wqy-zenhei xvfb xdotool)
# Peers of the XML engine's benchmarks only (bench/xml); never linked into the programs.
packages+=(libxml2-dev libtinyxml2-dev libpugixml-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -q "${missing[@]}"
fi
