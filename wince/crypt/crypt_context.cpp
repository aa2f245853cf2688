// Contexts and key containers. A container's existence is kept in the device root
// (crypto/<name>.keyset) so that a device's first use answers NTE_BAD_KEYSET.
#include <fstream>
#include <openssl/crypto.h>

#include <wince/device_root.h>
#include <wince/errors.h>
#include <wince/fault.h>

#include "crypt_objects.h"

namespace wince::crypt {

Objects& Objects::instance()
{
    static Objects* objects = [] {
        // libcrypto starts without the host's openssl.cnf: the device's cryptography does
        // not depend on how the host is configured, and reading that file (and the name
        // tables it pulls in) was a good part of a short program's start-up.
        OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
        return new Objects;
    }();
    return *objects;
}

BOOL fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

namespace {
// Container names become file names: anything but letters and digits is hex-escaped.
std::filesystem::path markerFor(const std::u16string& name)
{
    std::string file = name.empty() ? "default" : "c_";
    static const char hex[] = "0123456789abcdef";
    for (char16_t c : name) {
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
            file += static_cast<char>(c);
        else {
            file += '%';
            for (int shift = 12; shift >= 0; shift -= 4)
                file += hex[(c >> shift) & 0xF];
        }
    }
    return wince::root::path() / "crypto" / (file + ".keyset");
}

bool knownProvider(LPCWSTR name)
{
    if (!name)
        return true;
    std::u16string text(name);
    return text == u"Microsoft Base Cryptographic Provider v1.0" || text == u"Microsoft Enhanced Cryptographic Provider v1.0"
        || text == u"Microsoft Strong Cryptographic Provider";
}
} // namespace

} // namespace wince::crypt

using namespace wince::crypt;

// CryptAcquireContextW: PROV_RSA_FULL only. Without CRYPT_NEWKEYSET a missing container
// gives NTE_BAD_KEYSET; with it an existing one gives NTE_EXISTS. CRYPT_VERIFYCONTEXT
// needs no container; CRYPT_DELETEKEYSET removes one and returns no context.
BOOL CryptAcquireContextW(HCRYPTPROV* phProv, LPCWSTR szContainer, LPCWSTR szProvider, DWORD dwProvType, DWORD dwFlags)
{
    if (!phProv)
        return fail(ERROR_INVALID_PARAMETER);
    *phProv = 0;
    if (wince::fault::shouldFail("CryptAcquireContextW"))
        return FALSE;
    if (dwProvType != PROV_RSA_FULL)
        return fail(NTE_PROV_TYPE_NOT_DEF);
    if (!knownProvider(szProvider))
        return fail(NTE_PROV_TYPE_NOT_DEF);
    const DWORD known = CRYPT_VERIFYCONTEXT | CRYPT_NEWKEYSET | CRYPT_DELETEKEYSET | CRYPT_SILENT;
    if (dwFlags & ~known)
        return fail(NTE_BAD_FLAGS);

    Objects& objects = Objects::instance();
    std::lock_guard guard(objects.lock);
    auto provider = std::make_shared<Provider>();
    if (dwFlags & CRYPT_VERIFYCONTEXT) {
        provider->container = std::make_shared<Container>();
    } else {
        std::u16string name = szContainer ? szContainer : u"";
        auto marker = markerFor(name);
        std::error_code ec;
        bool exists = std::filesystem::exists(marker, ec);
        if (dwFlags & CRYPT_DELETEKEYSET) {
            if (!exists)
                return fail(NTE_BAD_KEYSET);
            std::filesystem::remove(marker, ec);
            objects.containers.erase(name);
            SetLastError(ERROR_SUCCESS);
            return TRUE;
        }
        if (dwFlags & CRYPT_NEWKEYSET) {
            if (exists)
                return fail(NTE_EXISTS);
            std::filesystem::create_directories(marker.parent_path(), ec);
            std::ofstream(marker) << "key container\n";
            if (!std::filesystem::exists(marker, ec))
                return fail(NTE_FAIL);
        } else if (!exists) {
            return fail(NTE_BAD_KEYSET);
        }
        auto& container = objects.containers[name];
        if (!container)
            container = std::make_shared<Container>();
        provider->container = container;
    }
    ULONG_PTR handle = objects.newHandle();
    objects.providers[handle] = provider;
    *phProv = handle;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// CryptReleaseContext: forgets the context; hashes and keys made from it stay usable
// until they are destroyed. dwFlags must be 0: other flags fail with NTE_BAD_FLAGS after
// the context is released all the same. NTE_BAD_UID for an unknown handle.
BOOL CryptReleaseContext(HCRYPTPROV hProv, DWORD dwFlags)
{
    Objects& objects = Objects::instance();
    std::lock_guard guard(objects.lock);
    if (!objects.providers.erase(hProv))
        return fail(NTE_BAD_UID);
    if (dwFlags != 0)
        return fail(NTE_BAD_FLAGS);
    return TRUE;
}
