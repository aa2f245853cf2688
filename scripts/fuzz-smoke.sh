#!/usr/bin/env bash
# Builds every fuzz target with clang, libFuzzer, AddressSanitizer and UBSan, and runs
# each one over its kept corpus (fuzz/corpus/<target>/) for a share of a bounded time.
# New inputs go to a scratch folder; the kept corpus is only read.
#   FUZZ_SECONDS   total running time for all targets (default 60)
#   FUZZ_BUILD_DIR build folder (default build/fuzz)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build/fuzz}"
seconds="${FUZZ_SECONDS:-60}"

source "$root/scripts/compiler-cache.sh"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DWINCE_SANITIZE=address,undefined \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
cmake --build "$build" --target fuzz_all

targets=()
for binary in "$build"/fuzz-bin/*; do
  [ -x "$binary" ] && targets+=("$binary")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz-smoke: no fuzz targets were built" >&2
  exit 1
fi
share=$(( seconds / ${#targets[@]} ))
[ "$share" -ge 1 ] || share=1

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
for binary in "${targets[@]}"; do
  name="$(basename "$binary")"
  corpus="$root/fuzz/corpus/$name"
  mkdir -p "$corpus" "$scratch/$name"
  echo "fuzz-smoke: $name for ${share}s"
  "$binary" -max_total_time="$share" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    "$scratch/$name" "$corpus"
done
echo "fuzz-smoke: all targets ran clean"
