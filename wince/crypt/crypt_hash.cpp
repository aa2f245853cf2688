// SHA-1 hashes, signatures and verification. Signatures are RSASSA-PKCS1-v1_5 in
// CryptoAPI's byte order: least significant byte first (the PKCS #1 string reversed).
#include <algorithm>
#include <cstring>

#include <openssl/rsa.h>

#include <wince/errors.h>
#include <wince/fault.h>

#include "crypt_objects.h"

using namespace wince::crypt;

namespace {
constexpr DWORD kSha1Size = 20;

std::shared_ptr<Hash> findHash(Objects& objects, HCRYPTHASH handle)
{
    auto it = objects.hashes.find(handle);
    return it == objects.hashes.end() ? nullptr : it->second;
}

// Reading the value or signing finishes a hash; after that it takes no more data.
void finish(Hash& hash)
{
    if (hash.finished)
        return;
    hash.digest.resize(kSha1Size);
    unsigned int size = 0;
    EVP_DigestFinal_ex(hash.context.get(), hash.digest.data(), &size);
    hash.finished = true;
}

std::shared_ptr<EVP_PKEY_CTX> signingContext(EVP_PKEY* key)
{
    std::shared_ptr<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr), EVP_PKEY_CTX_free);
    return ctx;
}
} // namespace

// CryptCreateHash: CALG_SHA1 only (NTE_BAD_ALGID), without a key (keyed hashes fail with
// NTE_BAD_KEY) and with dwFlags 0 (NTE_BAD_FLAGS). The hash signs with its context's
// keys.
BOOL CryptCreateHash(HCRYPTPROV hProv, ALG_ID Algid, HCRYPTKEY hKey, DWORD dwFlags, HCRYPTHASH* phHash)
{
    if (!phHash)
        return fail(ERROR_INVALID_PARAMETER);
    *phHash = 0;
    if (wince::fault::shouldFail("CryptCreateHash"))
        return FALSE;
    Objects& objects = Objects::instance();
    std::lock_guard guard(objects.lock);
    auto provider = objects.providers.find(hProv);
    if (provider == objects.providers.end())
        return fail(NTE_BAD_UID);
    if (Algid != CALG_SHA1)
        return fail(NTE_BAD_ALGID);
    if (hKey != 0)
        return fail(NTE_BAD_KEY);
    if (dwFlags != 0)
        return fail(NTE_BAD_FLAGS);
    auto hash = std::make_shared<Hash>();
    hash->container = provider->second->container;
    hash->context.reset(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!hash->context || EVP_DigestInit_ex(hash->context.get(), EVP_sha1(), nullptr) <= 0)
        return fail(NTE_NO_MEMORY);
    ULONG_PTR handle = objects.newHandle();
    objects.hashes[handle] = hash;
    *phHash = handle;
    return TRUE;
}

// CryptHashData: adds the bytes to the hash; a hash whose value was read or that was
// signed takes no more (NTE_BAD_HASH_STATE). dwFlags must be 0 (NTE_BAD_FLAGS).
BOOL CryptHashData(HCRYPTHASH hHash, const BYTE* pbData, DWORD dwDataLen, DWORD dwFlags)
{
    if (wince::fault::shouldFail("CryptHashData"))
        return FALSE;
    Objects& objects = Objects::instance();
    std::lock_guard guard(objects.lock);
    auto hash = findHash(objects, hHash);
    if (!hash)
        return fail(NTE_BAD_HASH);
    if (dwFlags != 0)
        return fail(NTE_BAD_FLAGS);
    if (hash->finished)
        return fail(NTE_BAD_HASH_STATE);
    if (dwDataLen > 0 && !pbData)
        return fail(ERROR_INVALID_PARAMETER);
    if (dwDataLen > 0 && EVP_DigestUpdate(hash->context.get(), pbData, dwDataLen) <= 0)
        return fail(NTE_FAIL);
    return TRUE;
}

// CryptGetHashParam: HP_ALGID, HP_HASHSIZE, HP_HASHVAL (which finishes the hash).
BOOL CryptGetHashParam(HCRYPTHASH hHash, DWORD dwParam, BYTE* pbData, DWORD* pdwDataLen, DWORD dwFlags)
{
    if (!pdwDataLen)
        return fail(ERROR_INVALID_PARAMETER);
    Objects& objects = Objects::instance();
    std::lock_guard guard(objects.lock);
    auto hash = findHash(objects, hHash);
    if (!hash)
        return fail(NTE_BAD_HASH);
    if (dwFlags != 0)
        return fail(NTE_BAD_FLAGS);
    BYTE value[kSha1Size];
    DWORD size;
    switch (dwParam) {
    case HP_ALGID: {
        DWORD algorithm = CALG_SHA1;
        std::memcpy(value, &algorithm, 4);
        size = 4;
        break;
    }
    case HP_HASHSIZE: {
        DWORD digestSize = kSha1Size;
        std::memcpy(value, &digestSize, 4);
        size = 4;
        break;
    }
    case HP_HASHVAL:
        size = kSha1Size;
        if (pbData && *pdwDataLen >= size) {
            finish(*hash);
            std::memcpy(value, hash->digest.data(), size);
        }
        break;
    default:
        return fail(NTE_BAD_TYPE);
    }
    DWORD room = *pdwDataLen;
    *pdwDataLen = size;
    if (!pbData)
        return TRUE;
    if (room < size)
        return fail(ERROR_MORE_DATA);
    std::memcpy(pbData, value, size);
    return TRUE;
}

// CryptDestroyHash: NTE_BAD_HASH for a handle that is not a live hash.
BOOL CryptDestroyHash(HCRYPTHASH hHash)
{
    Objects& objects = Objects::instance();
    std::lock_guard guard(objects.lock);
    if (!objects.hashes.erase(hHash))
        return fail(NTE_BAD_HASH);
    return TRUE;
}

// CryptSignHashW: signs with the context's key of that spec (NTE_NO_KEY without one);
// a null buffer asks for the size and leaves the hash open.
BOOL CryptSignHashW(HCRYPTHASH hHash, DWORD dwKeySpec, LPCWSTR, DWORD dwFlags, BYTE* pbSignature, DWORD* pdwSigLen)
{
    if (!pdwSigLen)
        return fail(ERROR_INVALID_PARAMETER);
    if (wince::fault::shouldFail("CryptSignHashW"))
        return FALSE;
    Objects& objects = Objects::instance();
    std::lock_guard guard(objects.lock);
    auto hash = findHash(objects, hHash);
    if (!hash)
        return fail(NTE_BAD_HASH);
    if (dwFlags != 0)
        return fail(NTE_BAD_FLAGS);
    if (dwKeySpec != AT_KEYEXCHANGE && dwKeySpec != AT_SIGNATURE)
        return fail(NTE_BAD_KEY);
    auto key = dwKeySpec == AT_SIGNATURE ? hash->container->signatureKey : hash->container->exchangeKey;
    if (!key || !key->hasPrivate)
        return fail(NTE_NO_KEY);
    const DWORD size = static_cast<DWORD>(EVP_PKEY_get_size(key->pkey.get()));
    DWORD room = *pdwSigLen;
    *pdwSigLen = size;
    if (!pbSignature)
        return TRUE;
    if (room < size)
        return fail(ERROR_MORE_DATA);
    finish(*hash);
    auto ctx = signingContext(key->pkey.get());
    size_t written = size;
    if (!ctx || EVP_PKEY_sign_init(ctx.get()) <= 0 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0
        || EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha1()) <= 0
        || EVP_PKEY_sign(ctx.get(), pbSignature, &written, hash->digest.data(), hash->digest.size()) <= 0 || written != size)
        return fail(NTE_FAIL);
    std::reverse(pbSignature, pbSignature + size);
    return TRUE;
}

// CryptVerifySignatureW: checks an RSASSA-PKCS1-v1_5 signature in CryptoAPI's byte order
// against the hash, which it finishes, with the public part of hPubKey. A signature of
// the wrong length or one that does not match fails with NTE_BAD_SIGNATURE. The
// description is not used; dwFlags must be 0 (NTE_BAD_FLAGS).
BOOL CryptVerifySignatureW(HCRYPTHASH hHash, const BYTE* pbSignature, DWORD dwSigLen, HCRYPTKEY hPubKey, LPCWSTR, DWORD dwFlags)
{
    Objects& objects = Objects::instance();
    std::lock_guard guard(objects.lock);
    auto hash = findHash(objects, hHash);
    if (!hash)
        return fail(NTE_BAD_HASH);
    auto keyIt = objects.keys.find(hPubKey);
    if (keyIt == objects.keys.end())
        return fail(NTE_BAD_KEY);
    if (dwFlags != 0)
        return fail(NTE_BAD_FLAGS);
    if (!pbSignature)
        return fail(ERROR_INVALID_PARAMETER);
    EVP_PKEY* key = keyIt->second->pkey.get();
    if (dwSigLen != static_cast<DWORD>(EVP_PKEY_get_size(key)))
        return fail(NTE_BAD_SIGNATURE);
    finish(*hash);
    std::vector<BYTE> signature(pbSignature, pbSignature + dwSigLen);
    std::reverse(signature.begin(), signature.end());
    auto ctx = signingContext(key);
    if (!ctx || EVP_PKEY_verify_init(ctx.get()) <= 0 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0
        || EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha1()) <= 0)
        return fail(NTE_FAIL);
    if (EVP_PKEY_verify(ctx.get(), signature.data(), signature.size(), hash->digest.data(), hash->digest.size()) != 1)
        return fail(NTE_BAD_SIGNATURE);
    return TRUE;
}
