#!/usr/bin/env bash
# Sets up, builds and runs the main job on the built-in sample device: the generator
# writes and signs the device description, which is then verified with openssl.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh default
root=$PWD/build/default/device
bash scripts/make-sample-key.sh "$root"
flash="$root/fs/My Flash Disk"
echo "sample device: $root"
status=0
WINCE_ROOT="$root" build/default/bin/orthelin || status=$?
echo "generator exit code: $status"
if [ ! -f "$flash/device.xml" ] || [ ! -f "$flash/device.sig" ]; then
  echo "the generator left no signed description in $flash"
  exit 1
fi
echo "--- $flash/device.xml"
cat "$flash/device.xml"
echo
echo "---"
# device.sig holds CryptoAPI's little-endian signature; openssl expects the bytes reversed.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
perl -0777 -ne 'print scalar reverse $_' "$flash/device.sig" > "$tmp/sig.be"
if openssl dgst -sha1 -verify "$root/fs/Windows/Orthelin/signing.pub.pem" -signature "$tmp/sig.be" \
    "$flash/device.xml"; then
  echo "device.sig: signature valid"
else
  echo "device.sig: signature INVALID"
  exit 1
fi
exit "$status"
