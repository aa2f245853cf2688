#!/usr/bin/env bash
# Configures and builds one preset (default, asan or tsan).
set -euo pipefail
preset=${1:-default}
cd "$(dirname "$0")/.."
bash scripts/setup.sh
source scripts/compiler-cache.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
