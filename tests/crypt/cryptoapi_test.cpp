// CryptoAPI conformance against OpenSSL as the independent reference: blob layouts,
// byte order of signatures, the key-container rules and the error codes.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>
#include <root_environment.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/sha.h>

#include <windows.h>
#include <wince/fault.h>
#include <wince/wincrypt.h>

namespace {

// OpenSSL's i2b functions write the same key blob layout that CryptImportKey and CryptExportKey
// use, so the result can be imported as it is or compared byte for byte with an export.
std::vector<BYTE> msBlob(EVP_PKEY* key, bool privateBlob)
{
    BIO* bio = BIO_new(BIO_s_mem());
    if (privateBlob)
        i2b_PrivateKey_bio(bio, key);
    else
        i2b_PublicKey_bio(bio, key);
    BYTE* data = nullptr;
    // The pointer leads into the BIO's own buffer, so the bytes must be copied out before
    // BIO_free.
    long size = BIO_get_mem_data(bio, &data);
    std::vector<BYTE> out(data, data + size);
    BIO_free(bio);
    return out;
}

// One reference key per test run, made by OpenSSL.
struct ReferenceKey {
    // Must stay the first member: members are initialised in declaration order and both blobs are
    // made from this key. Its 1024 bits set the sizes the tests expect: a signature has 128 bytes,
    // a public blob 8 + 12 + 128 = 148, a private one 148 + 5 * 64 + 128 = 596.
    EVP_PKEY* key = EVP_RSA_gen(1024);
    std::vector<BYTE> privateBlob = msBlob(key, true);
    std::vector<BYTE> publicBlob = msBlob(key, false);
    ~ReferenceKey() { EVP_PKEY_free(key); }

    // PKCS #1 v1.5 SHA-1 signature as OpenSSL writes it (big-endian).
    std::vector<BYTE> sign(const std::vector<BYTE>& data) const
    {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        size_t size = 0;
        EVP_DigestSignInit(ctx, nullptr, EVP_sha1(), nullptr, key);
        // With no output buffer this call only reports the size needed; the second one signs.
        EVP_DigestSign(ctx, nullptr, &size, data.data(), data.size());
        std::vector<BYTE> out(size);
        EVP_DigestSign(ctx, out.data(), &size, data.data(), data.size());
        EVP_MD_CTX_free(ctx);
        return out;
    }
};

// Built on the first call and never deleted, so the reference stays valid until the process ends
// and its destructor does not run at exit.
const ReferenceKey& reference()
{
    static ReferenceKey* key = new ReferenceKey;
    return *key;
}

// Each test gets a context on the default container, created on first use.
HCRYPTPROV acquire()
{
    HCRYPTPROV prov = 0;
    // Opening comes first because CRYPT_NEWKEYSET fails once the container exists; the second call
    // is for the run's first use.
    if (!CryptAcquireContextW(&prov, nullptr, nullptr, PROV_RSA_FULL, CRYPT_SILENT))
        CryptAcquireContextW(&prov, nullptr, nullptr, PROV_RSA_FULL, CRYPT_NEWKEYSET | CRYPT_SILENT);
    return prov;
}

// No key is passed: the signature is made with the key-exchange key the context holds, so a caller
// must import one first. The checks are EXPECT because ASSERT needs a function returning void.
std::vector<BYTE> signWithCryptoApi(HCRYPTPROV prov, const std::vector<BYTE>& data)
{
    HCRYPTHASH hash = 0;
    EXPECT_TRUE(CryptCreateHash(prov, CALG_SHA1, 0, 0, &hash));
    EXPECT_TRUE(CryptHashData(hash, data.data(), static_cast<DWORD>(data.size()), 0));
    DWORD size = 0;
    // Asks for the size only. The hash must stay usable afterwards, since the next call signs the
    // same object.
    EXPECT_TRUE(CryptSignHashW(hash, AT_KEYEXCHANGE, u"", 0, nullptr, &size));
    std::vector<BYTE> signature(size);
    EXPECT_TRUE(CryptSignHashW(hash, AT_KEYEXCHANGE, nullptr, 0, signature.data(), &size));
    CryptDestroyHash(hash);
    return signature;
}

// Walks one container through its life: open fails, create, create again fails, open, delete, open
// fails. It needs a device root without "fresh box" at the start, and the delete restores that
// state. The space in the name becomes %0020 in the file name.
TEST(KeyContainer, FirstUseNeedsNewKeysetThenExists)
{
    HCRYPTPROV prov = 0;
    ASSERT_FALSE(CryptAcquireContextW(&prov, u"fresh box", nullptr, PROV_RSA_FULL, CRYPT_SILENT));
    EXPECT_EQ(GetLastError(), NTE_BAD_KEYSET);
    ASSERT_TRUE(CryptAcquireContextW(&prov, u"fresh box", nullptr, PROV_RSA_FULL, CRYPT_NEWKEYSET | CRYPT_SILENT));
    EXPECT_TRUE(CryptReleaseContext(prov, 0));
    HCRYPTPROV again = 0;
    EXPECT_FALSE(CryptAcquireContextW(&again, u"fresh box", nullptr, PROV_RSA_FULL, CRYPT_NEWKEYSET));
    EXPECT_EQ(GetLastError(), NTE_EXISTS);
    ASSERT_TRUE(CryptAcquireContextW(&again, u"fresh box", nullptr, PROV_RSA_FULL, 0));
    CryptReleaseContext(again, 0);
    // The existence is kept in the device root; the name cannot climb out of it.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(std::getenv("WINCE_ROOT")) / "crypto" / "c_fresh%0020box.keyset"));
    EXPECT_TRUE(CryptAcquireContextW(&again, u"fresh box", nullptr, PROV_RSA_FULL, CRYPT_DELETEKEYSET));
    // The variable still held the released handle, so the zero comes from the delete call. There
    // is no context to release after it.
    EXPECT_EQ(again, 0u);
    EXPECT_FALSE(CryptAcquireContextW(&again, u"fresh box", nullptr, PROV_RSA_FULL, 0));
    EXPECT_EQ(GetLastError(), NTE_BAD_KEYSET);
}

TEST(KeyContainer, RejectsOtherProviderTypesAndFlags)
{
    HCRYPTPROV prov = 0;
    EXPECT_FALSE(CryptAcquireContextW(&prov, nullptr, nullptr, 24, 0));
    EXPECT_EQ(GetLastError(), NTE_PROV_TYPE_NOT_DEF);
    EXPECT_FALSE(CryptAcquireContextW(&prov, nullptr, nullptr, PROV_RSA_FULL, 0x2));
    EXPECT_EQ(GetLastError(), NTE_BAD_FLAGS);
    // This number was never handed out as a handle; the call has to report that by an error code.
    EXPECT_FALSE(CryptReleaseContext(0x1234, 0));
    EXPECT_EQ(GetLastError(), NTE_BAD_UID);
}

// CryptoAPI gives the signature with its least significant byte first, OpenSSL with the most
// significant first, so one is reversed before comparing. PKCS #1 v1.5 signature padding holds no
// random bytes, so signing the same data twice must give equal results.
TEST(Signing, MatchesOpenSslReversedAndIsDeterministic)
{
    HCRYPTPROV prov = acquire();
    ASSERT_NE(prov, 0u);
    HCRYPTKEY key = 0;
    const auto& blob = reference().privateBlob;
    ASSERT_EQ(blob.size(), 596u);
    // The import makes this the context's key-exchange key, which signWithCryptoApi then uses
    // without seeing the handle. Flags of 0 forbid exporting the private part but not signing with
    // it.
    ASSERT_TRUE(CryptImportKey(prov, blob.data(), static_cast<DWORD>(blob.size()), 0, 0, &key));
    std::vector<BYTE> data = { '<', 'd', 'e', 'v', 'i', 'c', 'e', ' ', '/', '>' };
    auto signature = signWithCryptoApi(prov, data);
    ASSERT_EQ(signature.size(), 128u);
    auto expected = reference().sign(data);
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(signature, expected);
    EXPECT_EQ(signWithCryptoApi(prov, data), signature);
    CryptDestroyKey(key);
    CryptReleaseContext(prov, 0);
}

TEST(Signing, VerifiesWithPublicBlobAndRejectsAlteredData)
{
    HCRYPTPROV prov = acquire();
    HCRYPTKEY priv = 0, pub = 0;
    const auto& blob = reference().privateBlob;
    ASSERT_TRUE(CryptImportKey(prov, blob.data(), static_cast<DWORD>(blob.size()), 0, 0, &priv));
    // 1000 bytes are 15 full SHA-1 blocks of 64 and 40 bytes more, so the hash has to carry its
    // state across blocks.
    std::vector<BYTE> data(1000, 'x');
    auto signature = signWithCryptoApi(prov, data);
    const auto& pubBlob = reference().publicBlob;
    ASSERT_EQ(pubBlob.size(), 148u);
    ASSERT_TRUE(CryptImportKey(prov, pubBlob.data(), static_cast<DWORD>(pubBlob.size()), 0, 0, &pub));

    struct Case {
        bool alterData;
        bool alterSignature;
        BOOL expected;
    };
    // One flipped bit in either the data or the signature must be enough for a refusal; the
    // untouched row proves that the refusals come from the change.
    for (Case c : { Case { false, false, TRUE }, Case { true, false, FALSE }, Case { false, true, FALSE } }) {
        // Copies, so that a bit flipped in one row does not reach the next.
        auto input = data;
        auto sig = signature;
        if (c.alterData)
            input[10] ^= 1;
        if (c.alterSignature)
            sig[0] ^= 1;
        HCRYPTHASH hash = 0;
        ASSERT_TRUE(CryptCreateHash(prov, CALG_SHA1, 0, 0, &hash));
        CryptHashData(hash, input.data(), static_cast<DWORD>(input.size()), 0);
        EXPECT_EQ(CryptVerifySignatureW(hash, sig.data(), static_cast<DWORD>(sig.size()), pub, nullptr, 0), c.expected);
        // The last error tells something only after a failed call, so the successful row skips it.
        if (!c.expected) {
            EXPECT_EQ(GetLastError(), NTE_BAD_SIGNATURE);
        }
        CryptDestroyHash(hash);
    }
    CryptDestroyKey(priv);
    CryptDestroyKey(pub);
    CryptReleaseContext(prov, 0);
}

// The context has no key pair, and even the size query fails: the signature's length is that of
// the key's modulus, so without a key there is no size to report.
TEST(Signing, WithoutAKeyFailsWithNoKey)
{
    HCRYPTPROV prov = 0;
    ASSERT_TRUE(CryptAcquireContextW(&prov, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
    HCRYPTHASH hash = 0;
    ASSERT_TRUE(CryptCreateHash(prov, CALG_SHA1, 0, 0, &hash));
    DWORD size = 0;
    EXPECT_FALSE(CryptSignHashW(hash, AT_KEYEXCHANGE, nullptr, 0, nullptr, &size));
    EXPECT_EQ(GetLastError(), NTE_NO_KEY);
    CryptDestroyHash(hash);
    CryptReleaseContext(prov, 0);
}

// Follows a hash through its states: it takes data until its value is read, then refuses more, and
// after being destroyed its handle is invalid.
TEST(Hashing, ValueSizeAndFinishedState)
{
    HCRYPTPROV prov = 0;
    ASSERT_TRUE(CryptAcquireContextW(&prov, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
    HCRYPTHASH hash = 0;
    EXPECT_FALSE(CryptCreateHash(prov, 0x8003, 0, 0, &hash)); // MD5 is not offered
    EXPECT_EQ(GetLastError(), NTE_BAD_ALGID);
    ASSERT_TRUE(CryptCreateHash(prov, CALG_SHA1, 0, 0, &hash));
    const BYTE abc[] = { 'a', 'b', 'c' };
    ASSERT_TRUE(CryptHashData(hash, abc, 3, 0));
    // The length goes in as the buffer's capacity and comes back as the size used or needed.
    DWORD hashSize = 0, length = sizeof hashSize;
    ASSERT_TRUE(CryptGetHashParam(hash, HP_HASHSIZE, reinterpret_cast<BYTE*>(&hashSize), &length, 0));
    EXPECT_EQ(hashSize, 20u);
    BYTE small[10];
    length = sizeof small;
    // Ten bytes cannot hold the 20-byte digest. The call fails but reports 20 in length, so a
    // caller can retry with the right buffer.
    EXPECT_FALSE(CryptGetHashParam(hash, HP_HASHVAL, small, &length, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
    EXPECT_EQ(length, 20u);
    EXPECT_TRUE(CryptHashData(hash, nullptr, 0, 0)); // a failed read did not finish the hash
    BYTE value[20];
    length = sizeof value;
    ASSERT_TRUE(CryptGetHashParam(hash, HP_HASHVAL, value, &length, 0));
    BYTE expected[20];
    SHA1(abc, 3, expected);
    EXPECT_TRUE(std::equal(value, value + 20, expected));
    // Reading the value has closed the hash, so more data is an error and does not quietly start a
    // new digest.
    EXPECT_FALSE(CryptHashData(hash, abc, 3, 0));
    EXPECT_EQ(GetLastError(), NTE_BAD_HASH_STATE);
    EXPECT_TRUE(CryptDestroyHash(hash));
    EXPECT_FALSE(CryptDestroyHash(hash));
    EXPECT_EQ(GetLastError(), NTE_BAD_HASH);
    CryptReleaseContext(prov, 0);
}

// A private blob imported and exported again must match OpenSSL's byte for byte, including the
// primes and the other derived numbers.
TEST(KeyBlobs, ExportRoundTripsTheExactLayout)
{
    HCRYPTPROV prov = 0;
    ASSERT_TRUE(CryptAcquireContextW(&prov, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
    const auto& blob = reference().privateBlob;
    HCRYPTKEY key = 0;
    ASSERT_TRUE(CryptImportKey(prov, blob.data(), static_cast<DWORD>(blob.size()), 0, CRYPT_EXPORTABLE, &key));
    DWORD size = 0;
    ASSERT_TRUE(CryptExportKey(key, 0, PRIVATEKEYBLOB, 0, nullptr, &size));
    EXPECT_EQ(size, 596u);
    std::vector<BYTE> out(size);
    // A separate variable, so the failed call cannot disturb size, which the real export below
    // still needs.
    DWORD shortSize = 100;
    EXPECT_FALSE(CryptExportKey(key, 0, PRIVATEKEYBLOB, 0, out.data(), &shortSize));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
    ASSERT_TRUE(CryptExportKey(key, 0, PRIVATEKEYBLOB, 0, out.data(), &size));
    EXPECT_EQ(out, blob);
    size = 0;
    ASSERT_TRUE(CryptExportKey(key, 0, PUBLICKEYBLOB, 0, nullptr, &size));
    std::vector<BYTE> pub(size);
    ASSERT_TRUE(CryptExportKey(key, 0, PUBLICKEYBLOB, 0, pub.data(), &size));
    EXPECT_EQ(pub, reference().publicBlob);
    CryptDestroyKey(key);

    // Imported without CRYPT_EXPORTABLE: the private part stays inside.
    ASSERT_TRUE(CryptImportKey(prov, blob.data(), static_cast<DWORD>(blob.size()), 0, 0, &key));
    size = 0;
    // The refusal comes already at the size query, before any buffer is offered.
    EXPECT_FALSE(CryptExportKey(key, 0, PRIVATEKEYBLOB, 0, nullptr, &size));
    EXPECT_EQ(GetLastError(), NTE_BAD_KEY_STATE);
    CryptDestroyKey(key);
    CryptReleaseContext(prov, 0);
}

// Each row spoils one thing in a good private blob and expects its own error. Header faults have
// their own codes, while a damaged number gives NTE_BAD_DATA, which takes a check of the numbers
// against each other.
TEST(KeyBlobs, MalformedBlobsAreRefused)
{
    HCRYPTPROV prov = 0;
    ASSERT_TRUE(CryptAcquireContextW(&prov, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
    struct Case {
        const char* what;
        size_t offset; // byte to change, or SIZE_MAX to cut the blob
        // A mask that is XORed into the byte and not its new content, so a nonzero mask changes
        // the byte whatever the random key put there.
        BYTE value;
        DWORD error;
    };
    // For a 1024-bit key the modulus fills bytes 20 to 147, the first prime 148 to 211, the
    // coefficient 404 to 467 and the private exponent 468 to 595; the offsets 30, 151, 409 and 500
    // fall inside these.
    const Case cases[] = {
        { "short blob", SIZE_MAX, 0, NTE_BAD_DATA },
        { "version 3", 1, 3, NTE_BAD_VER },
        { "type says public", 0, PUBLICKEYBLOB, NTE_BAD_TYPE },
        { "algorithm not RSA", 5, 0x66, NTE_BAD_ALGID },
        { "private exponent damaged", 500, 0x5A, NTE_BAD_DATA },
        { "first prime damaged", 151, 0x01, NTE_BAD_DATA },
        { "coefficient damaged", 409, 0x10, NTE_BAD_DATA },
        { "modulus damaged", 30, 0x02, NTE_BAD_DATA },
    };
    for (const Case& c : cases) {
        auto blob = reference().privateBlob;
        // 400 of 596 bytes keep the whole header, so only the length gives the blob away.
        if (c.offset == SIZE_MAX)
            blob.resize(400);
        else
            blob[c.offset] = static_cast<BYTE>(blob[c.offset] ^ c.value);
        HCRYPTKEY key = 0;
        EXPECT_FALSE(CryptImportKey(prov, blob.data(), static_cast<DWORD>(blob.size()), 0, 0, &key)) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
        EXPECT_EQ(key, 0u) << c.what;
    }
    CryptReleaseContext(prov, 0);
}

TEST(KeyGeneration, ArchivableKeysExportBothBlobs)
{
    HCRYPTPROV prov = 0;
    ASSERT_TRUE(CryptAcquireContextW(&prov, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
    HCRYPTKEY key = 0;
    // The upper half of the flags, where a key length could stand, is zero, so the provider picks
    // its default; the blob sizes below show that it is 1024 bits.
    ASSERT_TRUE(CryptGenKey(prov, AT_KEYEXCHANGE, CRYPT_ARCHIVABLE, &key));
    DWORD privateSize = 0, publicSize = 0;
    EXPECT_TRUE(CryptExportKey(key, 0, PRIVATEKEYBLOB, 0, nullptr, &privateSize));
    EXPECT_TRUE(CryptExportKey(key, 0, PUBLICKEYBLOB, 0, nullptr, &publicSize));
    EXPECT_EQ(privateSize, 596u);
    EXPECT_EQ(publicSize, 148u);
    HCRYPTKEY user = 0;
    EXPECT_TRUE(CryptGetUserKey(prov, AT_KEYEXCHANGE, &user));
    // The generated key fills only the key-exchange slot; the signature slot of the same context
    // stays empty.
    EXPECT_FALSE(CryptGetUserKey(prov, AT_SIGNATURE, &user));
    EXPECT_EQ(GetLastError(), NTE_NO_KEY);
    CryptDestroyKey(key);
    CryptReleaseContext(prov, 0);
}

// The blob is valid, so the failure can come only from the injected fault, and it must look to the
// caller like a real one: FALSE, the given error code and no key.
TEST(FaultInjection, ImportFailureLeavesNoKey)
{
    HCRYPTPROV prov = acquire();
    wince::fault::set("CryptImportKey", 0, NTE_BAD_DATA, 1);
    // Starts nonzero so that the zero checked below must have been written by the failing call.
    HCRYPTKEY key = 7;
    const auto& blob = reference().privateBlob;
    EXPECT_FALSE(CryptImportKey(prov, blob.data(), static_cast<DWORD>(blob.size()), 0, 0, &key));
    EXPECT_EQ(key, 0u);
    EXPECT_EQ(GetLastError(), NTE_BAD_DATA);
    // Faults are set outside this test's own objects; clearing them keeps later imports from being
    // affected.
    wince::fault::clear();
    CryptReleaseContext(prov, 0);
}

} // namespace

// The tests create and delete key containers under WINCE_ROOT, and KeyContainer reads that
// variable itself, so the run works on a copy and leaves the sample device as it was.
int main(int argc, char** argv)
{
    // A device root of our own (a copy of the sample device), set before the platform
    // first reads it.
    return test_root::runTests(argc, argv, [] { return test_root::DeviceRoot::sample("wince-crypt"); });
}
