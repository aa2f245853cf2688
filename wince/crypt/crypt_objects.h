// The objects behind CryptoAPI handles: providers (contexts), keys and hashes.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <openssl/evp.h>

#include <wince/wincrypt.h>

namespace wince::crypt {

struct PkeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Pkey = std::shared_ptr<EVP_PKEY>;

struct Key {
    Pkey pkey;
    bool hasPrivate = false;
    bool exportable = false;
    ALG_ID algorithm = CALG_RSA_KEYX;
};

// A key container of this process. Its keys never leave memory.
struct Container {
    std::shared_ptr<Key> exchangeKey;
    std::shared_ptr<Key> signatureKey;
};

struct Provider {
    std::shared_ptr<Container> container;
};

struct Hash {
    std::shared_ptr<Container> container; // of the context that made it: signing uses its keys
    std::shared_ptr<EVP_MD_CTX> context;
    std::vector<BYTE> digest; // set once finished
    bool finished = false;
};

// One table for all three kinds; values grow and are never reused.
class Objects {
public:
    static Objects& instance();
    std::mutex lock;
    std::map<ULONG_PTR, std::shared_ptr<Provider>> providers;
    std::map<ULONG_PTR, std::shared_ptr<Key>> keys;
    std::map<ULONG_PTR, std::shared_ptr<Hash>> hashes;
    std::map<std::u16string, std::shared_ptr<Container>> containers;
    ULONG_PTR next = 0x10000;
    ULONG_PTR newHandle() { return next += 8; }
};

// Sets the last error and answers FALSE.
BOOL fail(DWORD error);

// Blob layouts (little-endian numbers, as CryptoAPI stores them).
Pkey keyFromBlob(const BYTE* data, DWORD length, bool* isPrivate, ALG_ID* algorithm, DWORD* error);
std::vector<BYTE> blobFromKey(const Key& key, bool privateBlob);

} // namespace wince::crypt
