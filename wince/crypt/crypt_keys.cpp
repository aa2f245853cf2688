// Key import, export, generation and the container's keys.
#include <cstring>

#include <openssl/rsa.h>

#include <wince/errors.h>
#include <wince/fault.h>

#include "crypt_objects.h"

using namespace wince::crypt;

namespace {
std::shared_ptr<Provider> findProvider(Objects& objects, HCRYPTPROV handle)
{
    auto it = objects.providers.find(handle);
    return it == objects.providers.end() ? nullptr : it->second;
}

HCRYPTKEY addKey(Objects& objects, std::shared_ptr<Key> key)
{
    ULONG_PTR handle = objects.newHandle();
    objects.keys[handle] = std::move(key);
    return handle;
}
} // namespace

// CryptImportKey: plain (unencrypted) RSA blobs. A private blob becomes the container's
// key of its kind (key exchange or signature), so signing by key spec uses it.
BOOL CryptImportKey(HCRYPTPROV hProv, const BYTE* pbData, DWORD dwDataLen, HCRYPTKEY hPubKey, DWORD dwFlags, HCRYPTKEY* phKey)
{
    if (!phKey)
        return fail(ERROR_INVALID_PARAMETER);
    *phKey = 0;
    if (wince::fault::shouldFail("CryptImportKey"))
        return FALSE;
    Objects& objects = Objects::instance();
    std::lock_guard guard(objects.lock);
    auto provider = findProvider(objects, hProv);
    if (!provider)
        return fail(NTE_BAD_UID);
    if (hPubKey != 0)
        return fail(NTE_BAD_KEY); // encrypted blobs are not supported
    if (dwFlags & ~CRYPT_EXPORTABLE)
        return fail(NTE_BAD_FLAGS);
    auto key = std::make_shared<Key>();
    DWORD error = 0;
    key->pkey = keyFromBlob(pbData, dwDataLen, &key->hasPrivate, &key->algorithm, &error);
    if (!key->pkey)
        return fail(error);
    key->exportable = (dwFlags & CRYPT_EXPORTABLE) != 0;
    if (key->hasPrivate) {
        if (key->algorithm == CALG_RSA_SIGN)
            provider->container->signatureKey = key;
        else
            provider->container->exchangeKey = key;
    }
    *phKey = addKey(objects, key);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// CryptExportKey: a private blob only from a key made exportable; a null buffer asks for
// the size; a short buffer gives ERROR_MORE_DATA with the size needed.
BOOL CryptExportKey(HCRYPTKEY hKey, HCRYPTKEY hExpKey, DWORD dwBlobType, DWORD dwFlags, BYTE* pbData, DWORD* pdwDataLen)
{
    if (!pdwDataLen)
        return fail(ERROR_INVALID_PARAMETER);
    Objects& objects = Objects::instance();
    std::lock_guard guard(objects.lock);
    auto it = objects.keys.find(hKey);
    if (it == objects.keys.end())
        return fail(NTE_BAD_KEY);
    if (hExpKey != 0 || dwFlags != 0)
        return fail(NTE_BAD_FLAGS);
    const Key& key = *it->second;
    if (dwBlobType != PUBLICKEYBLOB && dwBlobType != PRIVATEKEYBLOB)
        return fail(NTE_BAD_TYPE);
    if (dwBlobType == PRIVATEKEYBLOB && !(key.hasPrivate && key.exportable))
        return fail(NTE_BAD_KEY_STATE);
    std::vector<BYTE> blob = blobFromKey(key, dwBlobType == PRIVATEKEYBLOB);
    DWORD room = *pdwDataLen;
    *pdwDataLen = static_cast<DWORD>(blob.size());
    if (!pbData)
        return TRUE;
    if (room < blob.size())
        return fail(ERROR_MORE_DATA);
    std::memcpy(pbData, blob.data(), blob.size());
    OPENSSL_cleanse(blob.data(), blob.size());
    return TRUE;
}

// CryptGenKey: RSA key exchange or signature keys; the key length is the upper 16 bits
// of the flags, 1024 when 0 (the base provider's default).
BOOL CryptGenKey(HCRYPTPROV hProv, ALG_ID Algid, DWORD dwFlags, HCRYPTKEY* phKey)
{
    if (!phKey)
        return fail(ERROR_INVALID_PARAMETER);
    *phKey = 0;
    if (wince::fault::shouldFail("CryptGenKey"))
        return FALSE;
    Objects& objects = Objects::instance();
    std::lock_guard guard(objects.lock);
    auto provider = findProvider(objects, hProv);
    if (!provider)
        return fail(NTE_BAD_UID);
    ALG_ID algorithm;
    if (Algid == AT_KEYEXCHANGE || Algid == CALG_RSA_KEYX)
        algorithm = CALG_RSA_KEYX;
    else if (Algid == AT_SIGNATURE || Algid == CALG_RSA_SIGN)
        algorithm = CALG_RSA_SIGN;
    else
        return fail(NTE_BAD_ALGID);
    DWORD bits = dwFlags >> 16;
    if (bits == 0)
        bits = 1024;
    if (bits < 512 || bits > 16384 || bits % 16 != 0)
        return fail(NTE_BAD_FLAGS);
    if ((dwFlags & 0xFFFF) & ~(CRYPT_EXPORTABLE | CRYPT_ARCHIVABLE))
        return fail(NTE_BAD_FLAGS);
    EVP_PKEY* generated = EVP_RSA_gen(bits);
    if (!generated)
        return fail(NTE_FAIL);
    auto key = std::make_shared<Key>();
    key->pkey = Pkey(generated, PkeyDeleter());
    key->hasPrivate = true;
    key->exportable = (dwFlags & (CRYPT_EXPORTABLE | CRYPT_ARCHIVABLE)) != 0;
    key->algorithm = algorithm;
    if (algorithm == CALG_RSA_SIGN)
        provider->container->signatureKey = key;
    else
        provider->container->exchangeKey = key;
    *phKey = addKey(objects, key);
    return TRUE;
}

// CryptGetUserKey: a new handle to the context's key exchange or signature key, imported
// or generated in this process; NTE_NO_KEY when the container has none, NTE_BAD_KEY for
// another key spec.
BOOL CryptGetUserKey(HCRYPTPROV hProv, DWORD dwKeySpec, HCRYPTKEY* phUserKey)
{
    if (!phUserKey)
        return fail(ERROR_INVALID_PARAMETER);
    Objects& objects = Objects::instance();
    std::lock_guard guard(objects.lock);
    auto provider = findProvider(objects, hProv);
    if (!provider)
        return fail(NTE_BAD_UID);
    std::shared_ptr<Key> key;
    if (dwKeySpec == AT_KEYEXCHANGE)
        key = provider->container->exchangeKey;
    else if (dwKeySpec == AT_SIGNATURE)
        key = provider->container->signatureKey;
    else
        return fail(NTE_BAD_KEY);
    if (!key)
        return fail(NTE_NO_KEY);
    *phUserKey = addKey(objects, key);
    return TRUE;
}

// CryptDestroyKey: destroys the handle; a key the container holds stays its key.
// NTE_BAD_KEY for a handle that is not a live key.
BOOL CryptDestroyKey(HCRYPTKEY hKey)
{
    Objects& objects = Objects::instance();
    std::lock_guard guard(objects.lock);
    if (!objects.keys.erase(hKey))
        return fail(NTE_BAD_KEY);
    return TRUE;
}
