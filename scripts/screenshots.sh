#!/usr/bin/env bash
# Makes the screenshots in docs/screenshots: each console's main dialog (template 102)
# on the sample device, painted headless through `wince-ctl screenshot`, after the
# buttons named below were tapped. Needs a build (bash scripts/build.sh).
#   bash scripts/screenshots.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
bin=$build/bin
out=$PWD/docs/screenshots
mkdir -p "$out"

# shoot PROGRAM FILE [CONTROL_ID...]
shoot() {
  local program=$1 file=$2
  shift 2
  local root
  root=$(mktemp -d /tmp/wince-shot.XXXXXX)
  cp -r "$build/device/." "$root/"
  local ctl=("$bin/wince-ctl" --socket "$root/automation.sock" --connect-timeout 20000)
  WINCE_ROOT=$root WINCE_DISPLAY=headless WINCE_AUTOMATION=$root/automation.sock "$bin/$program" >/dev/null 2>&1 &
  local pid=$! main=""
  for _ in $(seq 200); do
    main=$("${ctl[@]}" windows 2>/dev/null | grep '"template":102' | sed 's/.*"hwnd":"\([^"]*\)".*/\1/' | head -1 || true)
    [ -n "$main" ] && break
    sleep 0.1
  done
  if [ -z "$main" ]; then
    echo "screenshots: $program showed no main dialog" >&2
    kill "$pid" 2>/dev/null || true
    rm -rf "$root"
    return 1
  fi
  "${ctl[@]}" idle >/dev/null
  for id in "$@"; do
    "${ctl[@]}" click "$main" "$id" >/dev/null
    "${ctl[@]}" idle >/dev/null
  done
  "${ctl[@]}" screenshot "$out/$file"
  # A page in front closes first: the main dialog waits for it.
  local page
  for page in $("${ctl[@]}" windows | sed 's/.*"hwnd":"\([^"]*\)".*/\1/' | grep -v "^$main\$" || true); do
    "${ctl[@]}" close "$page" >/dev/null || true
    "${ctl[@]}" idle >/dev/null
  done
  "${ctl[@]}" close "$main" >/dev/null
  "${ctl[@]}" wait-exit 10000 >/dev/null || kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -rf "$root"
}

# Vantorel with its stack started (START) and the paired devices listed (Record).
shoot vantorel vantorel-main.png 1000 1037
# Sorvane with its stack started (BlueInit) and the paired devices listed (Record); then
# its phone page and its file-transfer page over the main page.
shoot sorvane sorvane-main.png 1000 1007
shoot sorvane sorvane-phone.png 1000 1007 1012
shoot sorvane sorvane-ftp.png 1000 1007 1042
