#!/usr/bin/env bash
# Runs the soak driver on one console with the build's environment:
#   tests/soak/soak.sh vantorel|sorvane SECONDS [SEED] [--skip FAULT]... [--verbose]
# The build is SOAK_BUILD_DIR, else build/asan (bash scripts/build.sh asan). Exit status:
# 0 passed, 1 a fault was found (the seed and the last actions are printed), 2 bad usage.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source="$(cd "$here/../.." && pwd)"
build="${SOAK_BUILD_DIR:-$source/build/asan}"
driver="$build/bin/console_soak"
if [[ ! -x "$driver" ]]; then
  echo "soak.sh: $driver is missing: build it first (bash scripts/build.sh asan)" >&2
  exit 2
fi
export WINCE_DISPLAY=headless
export WINCE_SAMPLE_ROOT="$build/device"
export WINCE_SOURCE_DIR="$source"
export WINCE_BIN_DIR="$build/bin"
export WINCE_LIB_DIR="$build/lib"
export LSAN_OPTIONS="suppressions=$source/tests/support/lsan.supp"
export TSAN_OPTIONS="suppressions=$source/tests/support/tsan.supp"
exec "$driver" "$@"
