#include "crypto.h"

#include <plat_file.h>
#include <platform.h>

#include <wince/wincrypt.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The default container of the RSA full provider, created on a device's first use.
BOOL acquireContext(HCRYPTPROV* provider)
{
    if (CryptAcquireContextW(provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_SILENT)) {
        PLAT_LOG(LEVEL_DEBUG, u"CryptAcquireContext(PROV_RSA_FULL) complete\n");
        return TRUE;
    }
    DWORD error = GetLastError();
    if (error == NTE_BAD_KEYSET) {
        if (CryptAcquireContextW(provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_NEWKEYSET | CRYPT_SILENT)) {
            PLAT_LOG(LEVEL_DEBUG, u"CryptAcquireContext(PROV_RSA_FULL, CRYPT_NEWKEYSET) complete\n");
            return TRUE;
        }
        error = GetLastError();
    }
    g_lastError = error;
    if (error == NTE_PROV_TYPE_NOT_DEF)
        PLAT_LOG(LEVEL_ERROR, u"Acquisition of context PROV_RSA_FULL failed, NTE_PROV_TYPE_NOT_DEF\n");
    else
        PLAT_LOG(LEVEL_ERROR, u"Acquisition of context PROV_RSA_FULL failed, 0x%x\n", error);
    *provider = 0;
    return FALSE;
}

// What one operation created, released on every exit.
struct CryptoScope {
    HCRYPTPROV provider = 0;
    HCRYPTKEY key = 0;
    HCRYPTHASH hash = 0;
    BYTE* digest = nullptr;

    ~CryptoScope()
    {
        free(digest);
        if (key)
            CryptDestroyKey(key);
        if (hash)
            CryptDestroyHash(hash);
        if (provider)
            CryptReleaseContext(provider, 0);
    }
};

// Reads the digest for the log only; its failures change nothing.
void readDigestForDiagnosis(CryptoScope& scope)
{
    DWORD hashSize = 0;
    DWORD sizeLength = sizeof(hashSize);
    if (!CryptGetHashParam(scope.hash, HP_HASHSIZE, reinterpret_cast<BYTE*>(&hashSize), &sizeLength, 0)) {
        PLAT_LOG(LEVEL_ERROR, u"Error %x during reading hash size!\n", GetLastError());
        return;
    }
    scope.digest = static_cast<BYTE*>(malloc(hashSize ? hashSize : 1));
    if (!scope.digest) {
        PLAT_LOG(LEVEL_ERROR, u"Out of memory!\n");
        return;
    }
    if (!CryptGetHashParam(scope.hash, HP_HASHVAL, scope.digest, &hashSize, 0))
        PLAT_LOG(LEVEL_ERROR, u"Error %x during reading hash value!\n", GetLastError());
}

BYTE* exportKey(HCRYPTKEY key, DWORD blobType, DWORD* length, bool clear, const WCHAR* failure)
{
    *length = 0;
    if (!CryptExportKey(key, 0, blobType, 0, nullptr, length)) {
        PLAT_LOG(LEVEL_ERROR, failure, GetLastError());
        return nullptr;
    }
    BYTE* blob = static_cast<BYTE*>(clear ? calloc(*length, 1) : malloc(*length));
    if (!blob) {
        *length = 0;
        return nullptr;
    }
    if (!CryptExportKey(key, 0, blobType, 0, blob, length)) {
        PLAT_LOG(LEVEL_ERROR, failure, GetLastError());
        free(blob);
        *length = 0;
        return nullptr;
    }
    return blob;
}

} // namespace

BOOL signBuffer(const BYTE* key, DWORD keyLength, const BYTE* data, DWORD dataLength, BYTE** signature,
    DWORD* signatureLength)
{
    *signature = nullptr;
    *signatureLength = 0;
    CryptoScope scope;
    if (!acquireContext(&scope.provider))
        return FALSE;

    // Without our key nothing is signed: another key the container may hold is never used.
    if (!CryptImportKey(scope.provider, key, keyLength, 0, 0, &scope.key)) {
        g_lastError = GetLastError();
        PLAT_LOG(LEVEL_DEBUG, u"CryptImportKey(private) failed, error 0x%x\n", g_lastError);
        return FALSE;
    }
    if (!CryptCreateHash(scope.provider, CALG_SHA1, 0, 0, &scope.hash)) {
        g_lastError = GetLastError();
        PLAT_LOG(LEVEL_ERROR, u"CryptCreateHash(CALG_SHA1) failed, error 0x%x\n", g_lastError);
        return FALSE;
    }
    // An incomplete hash is never signed.
    if (!CryptHashData(scope.hash, data, dataLength, 0)) {
        PLAT_LOG(LEVEL_ERROR, u"Error %x during CryptHashData!\n", GetLastError());
        return FALSE;
    }
    readDigestForDiagnosis(scope);

    DWORD length = 0;
    if (!CryptSignHashW(scope.hash, AT_KEYEXCHANGE, u"", 0, nullptr, &length)) {
        g_lastError = GetLastError();
        PLAT_LOG(LEVEL_ERROR, u"CryptSignHash() failed, error 0x%x\n", g_lastError);
        return FALSE;
    }
    BYTE* buffer = static_cast<BYTE*>(malloc(length ? length : 1));
    if (!buffer) {
        PLAT_LOG(LEVEL_ERROR, u"Out of memory!\n");
        return FALSE;
    }
    if (!CryptSignHashW(scope.hash, AT_KEYEXCHANGE, nullptr, 0, buffer, &length)) {
        PLAT_LOG(LEVEL_ERROR, u"Error %x during CryptSignHash!\n", GetLastError());
        free(buffer);
        return FALSE;
    }
    *signature = buffer;
    *signatureLength = length;
    return TRUE;
}

BOOL generateKeyPair(BYTE** privateKey, DWORD* privateKeyLength, BYTE** publicKey, DWORD* publicKeyLength)
{
    *privateKey = *publicKey = nullptr;
    *privateKeyLength = *publicKeyLength = 0;
    CryptoScope scope;
    if (!acquireContext(&scope.provider))
        return FALSE;
    if (!CryptGenKey(scope.provider, AT_KEYEXCHANGE, CRYPT_ARCHIVABLE, &scope.key)) {
        PLAT_LOG(LEVEL_ERROR, u"CryptGenKey(AT_KEYEXCHANGE) failed, error 0x%x\n", GetLastError());
        scope.key = 0;
    }
    *privateKey = exportKey(scope.key, PRIVATEKEYBLOB, privateKeyLength, true,
        u"CryptExportKey(PRIVATEKEYBLOB) failed, error 0x%x\n");
    *publicKey = exportKey(scope.key, PUBLICKEYBLOB, publicKeyLength, false,
        u"CryptExportKey(PUBLICKEYBLOB) failed, error 0x%x\n");
    return TRUE;
}

BOOL verifyBuffer(const BYTE* publicKey, DWORD publicKeyLength, const BYTE* data, DWORD dataLength,
    const BYTE* signature, DWORD signatureLength, BOOL* verified)
{
    *verified = FALSE;
    CryptoScope scope;
    if (!acquireContext(&scope.provider))
        return FALSE;
    if (!CryptImportKey(scope.provider, publicKey, publicKeyLength, 0, 0, &scope.key)) {
        PLAT_LOG(LEVEL_ERROR, u"Public key import failed.\n");
        scope.key = 0;
    }
    if (CryptCreateHash(scope.provider, CALG_SHA1, 0, 0, &scope.hash)) {
        PLAT_LOG(LEVEL_DEBUG, u"The hash object has been recreated. \n");
    } else {
        PLAT_LOG(LEVEL_ERROR, u"Error during CryptCreateHash.\n");
        scope.hash = 0;
    }
    if (CryptHashData(scope.hash, data, dataLength, 0))
        PLAT_LOG(LEVEL_DEBUG, u"The new has been created.\n");
    else
        PLAT_LOG(LEVEL_ERROR, u"Error during CryptHashData.\n");
    if (CryptVerifySignatureW(scope.hash, signature, signatureLength, scope.key, nullptr, 0)) {
        PLAT_LOG(LEVEL_DEBUG, u"The signature has been verified.\n");
        *verified = TRUE;
    } else {
        PLAT_LOG(LEVEL_ERROR, u"Signature not validated!\n");
    }
    return TRUE;
}

BOOL signFile(const WCHAR* path, const BYTE* key, DWORD keyLength, BYTE** signature, DWORD* signatureLength)
{
    *signature = nullptr;
    *signatureLength = 0;
    tamrix::COSFile file;
    if (!file.os_wfopen(path, u"r"))
        return FALSE;
    const DWORD size = file.getSize();
    BYTE* content = static_cast<BYTE*>(malloc(size ? size : 1));
    if (!content) {
        PLAT_LOG(LEVEL_DEBUG, u"createFileSignature(): malloc(%d) failed\n", static_cast<int>(size));
        return FALSE;
    }
    if (size != 0 && file.Read(content, size) != size) {
        free(content);
        PLAT_LOG(LEVEL_DEBUG, u"createFileSignature(): file.Read(%d) failed\n", static_cast<int>(size));
        return FALSE;
    }
    file.close();
    const BOOL signedContent = signBuffer(key, keyLength, content, size, signature, signatureLength);
    free(content);
    return signedContent;
}

BOOL writeCheckedFile(const WCHAR* path, const BYTE* data, DWORD length)
{
    tamrix::COSFile out;
    if (!out.os_wfopen(path, u"w")) {
        PLAT_LOG(LEVEL_ERROR, u"writeCheckedFile(): cannot create %ls, error %d\n", path, static_cast<int>(GetLastError()));
        return FALSE;
    }
    const bool written = out.Write(data, length) == length && out.flush();
    out.close();
    if (!written) {
        PLAT_LOG(LEVEL_ERROR, u"writeCheckedFile(): writing %ls failed, error %d\n", path, static_cast<int>(GetLastError()));
        tamrix::COSFile::Remove(path);
    }
    return written ? TRUE : FALSE;
}

BOOL storeSignature(const WCHAR* signaturePath, const BYTE* signature, DWORD signatureLength)
{
    WCHAR workPath[MAX_PATH] {};
    _snwprintf(workPath, MAX_PATH - 1, u"%lst", signaturePath);
    if (!writeCheckedFile(workPath, signature, signatureLength))
        return FALSE;
    if (!MoveFileExW(workPath, signaturePath, MOVEFILE_REPLACE_EXISTING)) {
        PLAT_LOG(LEVEL_ERROR, u"storeSignature(): replacing %ls failed, error %d\n", signaturePath,
            static_cast<int>(GetLastError()));
        tamrix::COSFile::Remove(workPath);
        return FALSE;
    }
    return TRUE;
}

namespace {

bool fileHolds(const WCHAR* path, const BYTE* data, DWORD length)
{
    tamrix::COSFile file;
    if (!file.os_wfopen(path, u"r") || file.getSize() != length)
        return false;
    BYTE stored[1024];
    if (length > sizeof(stored) || file.Read(stored, length) != length)
        return false;
    return std::memcmp(stored, data, length) == 0;
}

BOOL signInto(const WCHAR* path, const WCHAR* signaturePath, const BYTE* key, DWORD keyLength, bool onlyWhenDifferent)
{
    PLAT_LOG(LEVEL_TRACE, u"createFileSignature(%ls, %ls, 0x%x, %d\n", path, signaturePath,
        static_cast<unsigned>(reinterpret_cast<uintptr_t>(key)), static_cast<int>(keyLength));
    BYTE* signature = nullptr;
    DWORD signatureLength = 0;
    if (!signFile(path, key, keyLength, &signature, &signatureLength)) {
        PLAT_LOG(LEVEL_TRACE, u"createFileSignature(): return FALSE\n");
        return FALSE;
    }
    BOOL stored = TRUE;
    if (!onlyWhenDifferent || !fileHolds(signaturePath, signature, signatureLength))
        stored = storeSignature(signaturePath, signature, signatureLength);
    free(signature);
    PLAT_LOG(LEVEL_TRACE, u"createFileSignature(): return %hs\n", stored ? "TRUE" : "FALSE");
    return stored;
}

} // namespace

BOOL createFileSignature(const WCHAR* path, const WCHAR* signaturePath, const BYTE* key, DWORD keyLength)
{
    return signInto(path, signaturePath, key, keyLength, false);
}

BOOL ensureFileSignature(const WCHAR* path, const WCHAR* signaturePath, const BYTE* key, DWORD keyLength)
{
    return signInto(path, signaturePath, key, keyLength, true);
}
