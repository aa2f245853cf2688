// PUBLICKEYBLOB / PRIVATEKEYBLOB <-> OpenSSL RSA keys.
#include <cstring>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/param_build.h>

#include "crypt_objects.h"

namespace wince::crypt {

namespace {
constexpr DWORD kMagicPublic = 0x31415352; // "RSA1"
constexpr DWORD kMagicPrivate = 0x32415352; // "RSA2"

struct BnDeleter {
    void operator()(BIGNUM* bn) const { BN_clear_free(bn); }
};
using Bn = std::unique_ptr<BIGNUM, BnDeleter>;

// Blob numbers are little-endian; BN_lebin2bn reads exactly that.
Bn readNumber(const BYTE*& cursor, size_t bytes)
{
    Bn bn(BN_lebin2bn(cursor, static_cast<int>(bytes), nullptr));
    cursor += bytes;
    return bn;
}

void writeNumber(std::vector<BYTE>& out, const BIGNUM* bn, size_t bytes)
{
    size_t at = out.size();
    out.resize(at + bytes);
    BN_bn2lebinpad(bn, out.data() + at, static_cast<int>(bytes));
}

// The CRT numbers of a private blob agree with each other: n = pq, e*d = 1 modulo p-1
// and q-1, dp and dq are d reduced modulo p-1 and q-1, and qinv*q = 1 modulo p.
// Cheap arithmetic in place of a full pairwise check (a trial signature), which would
// cost more than the rest of a generator run.
bool consistentPrivateKey(const BIGNUM* n, const BIGNUM* e, const BIGNUM* p, const BIGNUM* q, const BIGNUM* dp,
                          const BIGNUM* dq, const BIGNUM* qinv, const BIGNUM* d)
{
    BN_CTX* ctx = BN_CTX_new();
    if (!ctx)
        return false;
    BN_CTX_start(ctx);
    BIGNUM* product = BN_CTX_get(ctx);
    BIGNUM* pm1 = BN_CTX_get(ctx);
    BIGNUM* qm1 = BN_CTX_get(ctx);
    BIGNUM* r = BN_CTX_get(ctx);
    bool ok = r && !BN_is_zero(p) && !BN_is_zero(q) && !BN_is_one(p) && !BN_is_one(q)
        && BN_mul(product, p, q, ctx) && BN_cmp(product, n) == 0
        && BN_copy(pm1, p) && BN_sub_word(pm1, 1) && BN_copy(qm1, q) && BN_sub_word(qm1, 1)
        && BN_mod(r, d, pm1, ctx) && BN_cmp(r, dp) == 0
        && BN_mod(r, d, qm1, ctx) && BN_cmp(r, dq) == 0
        && BN_mod_mul(r, e, d, pm1, ctx) && BN_is_one(r)
        && BN_mod_mul(r, e, d, qm1, ctx) && BN_is_one(r)
        && BN_mod_mul(r, qinv, q, p, ctx) && BN_is_one(r);
    BN_CTX_end(ctx);
    BN_CTX_free(ctx);
    return ok;
}

Bn getParam(EVP_PKEY* key, const char* name)
{
    BIGNUM* bn = nullptr;
    EVP_PKEY_get_bn_param(key, name, &bn);
    return Bn(bn);
}
} // namespace

Pkey keyFromBlob(const BYTE* data, DWORD length, bool* isPrivate, ALG_ID* algorithm, DWORD* error)
{
    if (!data || length < sizeof(BLOBHEADER) + sizeof(RSAPUBKEY)) {
        *error = NTE_BAD_DATA;
        return nullptr;
    }
    BLOBHEADER header;
    RSAPUBKEY rsa;
    std::memcpy(&header, data, sizeof header);
    std::memcpy(&rsa, data + sizeof header, sizeof rsa);
    if (header.bVersion != CUR_BLOB_VERSION) {
        *error = NTE_BAD_VER;
        return nullptr;
    }
    if (header.aiKeyAlg != CALG_RSA_KEYX && header.aiKeyAlg != CALG_RSA_SIGN) {
        *error = NTE_BAD_ALGID;
        return nullptr;
    }
    bool priv;
    if (header.bType == PRIVATEKEYBLOB && rsa.magic == kMagicPrivate)
        priv = true;
    else if (header.bType == PUBLICKEYBLOB && rsa.magic == kMagicPublic)
        priv = false;
    else {
        *error = NTE_BAD_TYPE;
        return nullptr;
    }
    if (rsa.bitlen < 512 || rsa.bitlen > 16384 || rsa.bitlen % 16 != 0) {
        *error = NTE_BAD_DATA;
        return nullptr;
    }
    const size_t n = rsa.bitlen / 8, half = rsa.bitlen / 16;
    const size_t expected = sizeof header + sizeof rsa + n + (priv ? 5 * half + n : 0);
    if (length != expected) {
        *error = NTE_BAD_DATA;
        return nullptr;
    }
    const BYTE* cursor = data + sizeof header + sizeof rsa;
    Bn e(BN_new());
    BN_set_word(e.get(), rsa.pubexp);
    Bn modulus = readNumber(cursor, n);

    OSSL_PARAM_BLD* build = OSSL_PARAM_BLD_new();
    OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_N, modulus.get());
    OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_E, e.get());
    Bn p, q, dp, dq, qinv, d;
    if (priv) {
        p = readNumber(cursor, half);
        q = readNumber(cursor, half);
        dp = readNumber(cursor, half);
        dq = readNumber(cursor, half);
        qinv = readNumber(cursor, half);
        d = readNumber(cursor, n);
        // A blob whose numbers do not form one RSA key must not sign anything.
        if (!consistentPrivateKey(modulus.get(), e.get(), p.get(), q.get(), dp.get(), dq.get(), qinv.get(), d.get())) {
            OSSL_PARAM_BLD_free(build);
            *error = NTE_BAD_DATA;
            return nullptr;
        }
        OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_D, d.get());
        OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_FACTOR1, p.get());
        OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_FACTOR2, q.get());
        OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_EXPONENT1, dp.get());
        OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_EXPONENT2, dq.get());
        OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_COEFFICIENT1, qinv.get());
    }
    OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(build);
    OSSL_PARAM_BLD_free(build);
    EVP_PKEY* key = nullptr;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    bool ok = ctx && params && EVP_PKEY_fromdata_init(ctx) > 0
        && EVP_PKEY_fromdata(ctx, &key, priv ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params) > 0;
    EVP_PKEY_CTX_free(ctx);
    OSSL_PARAM_free(params);
    if (!ok) {
        EVP_PKEY_free(key);
        *error = NTE_BAD_DATA;
        return nullptr;
    }
    *isPrivate = priv;
    *algorithm = header.aiKeyAlg;
    return Pkey(key, PkeyDeleter());
}

std::vector<BYTE> blobFromKey(const Key& key, bool privateBlob)
{
    EVP_PKEY* pkey = key.pkey.get();
    const DWORD bits = static_cast<DWORD>(EVP_PKEY_get_bits(pkey));
    const size_t n = bits / 8, half = bits / 16;
    Bn e = getParam(pkey, OSSL_PKEY_PARAM_RSA_E);
    BLOBHEADER header { static_cast<BYTE>(privateBlob ? PRIVATEKEYBLOB : PUBLICKEYBLOB), CUR_BLOB_VERSION, 0, key.algorithm };
    RSAPUBKEY rsa { privateBlob ? kMagicPrivate : kMagicPublic, bits, static_cast<DWORD>(BN_get_word(e.get())) };
    std::vector<BYTE> out(sizeof header + sizeof rsa);
    std::memcpy(out.data(), &header, sizeof header);
    std::memcpy(out.data() + sizeof header, &rsa, sizeof rsa);
    writeNumber(out, getParam(pkey, OSSL_PKEY_PARAM_RSA_N).get(), n);
    if (privateBlob) {
        writeNumber(out, getParam(pkey, OSSL_PKEY_PARAM_RSA_FACTOR1).get(), half);
        writeNumber(out, getParam(pkey, OSSL_PKEY_PARAM_RSA_FACTOR2).get(), half);
        writeNumber(out, getParam(pkey, OSSL_PKEY_PARAM_RSA_EXPONENT1).get(), half);
        writeNumber(out, getParam(pkey, OSSL_PKEY_PARAM_RSA_EXPONENT2).get(), half);
        writeNumber(out, getParam(pkey, OSSL_PKEY_PARAM_RSA_COEFFICIENT1).get(), half);
        writeNumber(out, getParam(pkey, OSSL_PKEY_PARAM_RSA_D).get(), n);
    }
    return out;
}

} // namespace wince::crypt
