#!/usr/bin/env bash
# Sets up, builds and runs the main job on the built-in sample device.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh default
root=build/default/device
echo "sample device: $root"
if [ -x build/default/bin/orthelin ]; then
  WINCE_ROOT="$root" build/default/bin/orthelin
else
  echo "The generator is not built yet; the sample device is laid out and the platform tests pass:"
  ctest --preset default
fi
