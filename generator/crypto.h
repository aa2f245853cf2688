// The signature of the device description: RSA over SHA-1 through CryptoAPI's RSA full
// provider, stored as the raw little-endian signature CryptSignHash returns.
#pragma once

#include <windows.h>

// Signs the bytes of `path` into `signaturePath` (through a work file renamed over the
// old signature). FALSE when the file cannot be read or the signing or writing failed;
// the old signature is then left as it was.
BOOL createFileSignature(const WCHAR* path, const WCHAR* signaturePath, const BYTE* key, DWORD keyLength);
// As createFileSignature, but a signature file that already holds the right bytes is left
// untouched (PKCS #1 v1.5 signatures are deterministic).
BOOL ensureFileSignature(const WCHAR* path, const WCHAR* signaturePath, const BYTE* key, DWORD keyLength);

// The pieces: the signature of a file's bytes (malloc'd for the caller); a file written,
// flushed and checked in full (removed when that failed); a signature written to the
// signature path with "t" appended and renamed over the old one.
BOOL signFile(const WCHAR* path, const BYTE* key, DWORD keyLength, BYTE** signature, DWORD* signatureLength);
BOOL writeCheckedFile(const WCHAR* path, const BYTE* data, DWORD length);
BOOL storeSignature(const WCHAR* signaturePath, const BYTE* signature, DWORD signatureLength);

// A signature of data with the private-key blob, allocated with malloc for the caller.
BOOL signBuffer(const BYTE* key, DWORD keyLength, const BYTE* data, DWORD dataLength, BYTE** signature,
    DWORD* signatureLength);
// A new key-exchange key pair as PRIVATEKEYBLOB and PUBLICKEYBLOB, malloc'd for the caller.
// FALSE only when no context could be acquired.
BOOL generateKeyPair(BYTE** privateKey, DWORD* privateKeyLength, BYTE** publicKey, DWORD* publicKeyLength);
// The verdict of signature over data with the public-key blob. FALSE only when no
// context could be acquired.
BOOL verifyBuffer(const BYTE* publicKey, DWORD publicKeyLength, const BYTE* data, DWORD dataLength,
    const BYTE* signature, DWORD signatureLength, BOOL* verified);
