#!/usr/bin/env bash
# Sets up, builds and runs every test of one preset (default, asan or tsan).
set -euo pipefail
preset=${1:-default}
cd "$(dirname "$0")/.."
bash scripts/build.sh "$preset"
ctest --preset "$preset"
