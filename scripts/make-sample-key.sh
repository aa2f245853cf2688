#!/usr/bin/env bash
# Generates a device's signing key when it has none: a 1024-bit RSA key written as the
# CryptoAPI PRIVATEKEYBLOB the generator reads (596 bytes) and the public key as PEM for
# outside verification. Usage: make-sample-key.sh <device root>
# The key files are the device's own, readable only by their owner, and never committed.
set -euo pipefail
root=${1:?usage: make-sample-key.sh <device root>}
dir="$root/fs/Windows/Orthelin"
key="$dir/signing.key"
pub="$dir/signing.pub.pem"
if [ -s "$key" ] && [ -s "$pub" ]; then
  exit 0
fi
mkdir -p "$dir"
umask 077
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
openssl genrsa -out "$tmp/key.pem" 1024 2>/dev/null
openssl rsa -in "$tmp/key.pem" -outform MSBLOB -out "$tmp/key.blob" 2>/dev/null
openssl rsa -in "$tmp/key.pem" -pubout -out "$tmp/pub.pem" 2>/dev/null
size=$(stat -c %s "$tmp/key.blob")
if [ "$size" != 596 ]; then
  echo "make-sample-key: unexpected key blob size $size" >&2
  exit 1
fi
install -m 0600 "$tmp/key.blob" "$key"
install -m 0644 "$tmp/pub.pem" "$pub"
echo "signing key generated in $dir"
