// The provider's formats, the signature code and the run's lock on the description, on a
// device root of their own.
#include <crypto.h>
#include <devinfo.h>
#include <orthelin.h>
#include <storagepaths.h>

#include <wince/fault.h>
#include <wince/wait_testing.h>
#include <wince/wincrypt.h>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <test_device_root.h>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path g_root;

std::vector<BYTE> readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

void writeBytes(const fs::path& path, const std::vector<BYTE>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

fs::path flash()
{
    return g_root / "fs" / "My Flash Disk";
}

std::vector<BYTE> privateBlob()
{
    return readBytes(g_root / "fs" / "Windows" / "Orthelin" / "signing.key");
}

// The PKCS #1 v1.5 SHA-1 signature OpenSSL makes with the key pair's PEM, big-endian.
std::vector<BYTE> opensslSignature(const std::vector<BYTE>& data)
{
    FILE* pem = std::fopen((g_root / "signing.pem").c_str(), "r");
    EXPECT_NE(pem, nullptr);
    if (!pem)
        return {};
    EVP_PKEY* key = PEM_read_PrivateKey(pem, nullptr, nullptr, nullptr);
    std::fclose(pem);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    size_t length = 0;
    std::vector<BYTE> signature;
    if (key && EVP_DigestSignInit(ctx, nullptr, EVP_sha1(), nullptr, key) == 1
        && EVP_DigestSign(ctx, nullptr, &length, data.data(), data.size()) == 1) {
        signature.resize(length);
        if (EVP_DigestSign(ctx, signature.data(), &length, data.data(), data.size()) != 1)
            signature.clear();
    }
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    return signature;
}

std::vector<BYTE> sign(const std::vector<BYTE>& key, const std::vector<BYTE>& data, BOOL* ok)
{
    BYTE* signature = nullptr;
    DWORD length = 0;
    *ok = signBuffer(key.data(), static_cast<DWORD>(key.size()), data.data(), static_cast<DWORD>(data.size()),
        &signature, &length);
    std::vector<BYTE> out;
    if (signature)
        out.assign(signature, signature + length);
    free(signature);
    return out;
}

// ---- Formats ---------------------------------------------------------------------

struct HexWordCase {
    WORD word;
    const char16_t* digits;
};
class HexWord : public ::testing::TestWithParam<HexWordCase> { };
TEST_P(HexWord, WritesEachNibbleAsAByte)
{
    WCHAR digits[9];
    std::fill(std::begin(digits), std::end(digits), u'#');
    devinfo_format::hexWord(GetParam().word, digits);
    EXPECT_EQ(std::u16string(digits), GetParam().digits);
}
INSTANTIATE_TEST_SUITE_P(Words, HexWord,
    ::testing::Values(HexWordCase { 0x0500, u"00050000" }, HexWordCase { 0x0103, u"00010003" },
        HexWordCase { 0x0000, u"00000000" }, HexWordCase { 0xABCD, u"0A0B0C0D" }, HexWordCase { 0xFFFF, u"0F0F0F0F" }));

TEST(FirstUse, HourFirstAndDayBeforeMonth)
{
    SYSTEMTIME t {};
    t.wYear = 2014;
    t.wMonth = 3;
    t.wDay = 5;
    t.wHour = 7;
    t.wMinute = 8;
    t.wSecond = 9;
    WCHAR text[128];
    devinfo_format::firstUse(t, text, 128);
    EXPECT_EQ(std::u16string(text), u"07:08:09 05/03/2014");

    t.wYear = 987;
    t.wHour = 23;
    devinfo_format::firstUse(t, text, 128);
    EXPECT_EQ(std::u16string(text), u"23:08:09 05/03/0987");

    WCHAR small[6];
    devinfo_format::firstUse(t, small, 6);
    EXPECT_EQ(std::u16string(small), u"23:08");
}

struct ProcessorCase {
    WORD architecture;
    WORD level;
    const char16_t* architectureName;
    const char16_t* levelName;
};
class ProcessorNames : public ::testing::TestWithParam<ProcessorCase> { };
TEST_P(ProcessorNames, FollowTheArchitectureTable)
{
    const ProcessorCase& c = GetParam();
    EXPECT_EQ(std::u16string(devinfo_format::architectureName(c.architecture)), c.architectureName);
    EXPECT_EQ(std::u16string(devinfo_format::levelName(c.architecture, c.level)), c.levelName);
}
INSTANTIATE_TEST_SUITE_P(Table, ProcessorNames,
    ::testing::Values(ProcessorCase { 5, 4, u"ARM", u"ARM version 4" }, ProcessorCase { 5, 5, u"ARM", u"" },
        ProcessorCase { 0, 4, u"INTEL", u"Intel 80486" }, ProcessorCase { 0, 5, u"INTEL", u"Pentium" },
        ProcessorCase { 0, 6, u"INTEL", u"" }, ProcessorCase { 1, 3, u"MIPS", u"MIPS R3000" },
        ProcessorCase { 1, 4, u"MIPS", u"MIPS R4000" }, ProcessorCase { 1, 5, u"MIPS", u"MIPS R5000" },
        ProcessorCase { 4, 3, u"SHX", u"SH3 or SH3-DSP" }, ProcessorCase { 4, 4, u"SHX", u"SH4" },
        ProcessorCase { 4, 5, u"SHX", u"" }, ProcessorCase { 9, 4, u"UNKNOWN", u"" },
        ProcessorCase { 0xFFFF, 4, u"UNKNOWN", u"" }));

struct SerialCase {
    DWORD length;
    DWORD size;
    BOOL expected;
};
class SerialNumber : public ::testing::TestWithParam<SerialCase> { };
TEST_P(SerialNumber, OnlySixteenBytesIntoMoreThan32Characters)
{
    const BYTE bytes[17] = { 0x4f, 0x2a, 0x9c, 0x01, 0xd3, 0xb8, 0x5e, 0x77, 0x60, 0xaa, 0x19, 0xc4, 0xe2, 0xf0, 0x3b,
        0x8d, 0x11 };
    WCHAR buffer[64];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    buffer[63] = 0;
    const SerialCase& c = GetParam();
    EXPECT_EQ(devinfo_format::serialNumber(bytes, c.length, buffer, c.size), c.expected);
    if (c.expected)
        EXPECT_EQ(std::u16string(buffer), u"4f2a9c01d3b85e7760aa19c4e2f03b8d");
    else
        EXPECT_EQ(buffer[0], u'#');
}
INSTANTIATE_TEST_SUITE_P(Lengths, SerialNumber,
    ::testing::Values(SerialCase { 16, 33, TRUE }, SerialCase { 16, 260, TRUE }, SerialCase { 16, 32, FALSE },
        SerialCase { 15, 260, FALSE }, SerialCase { 17, 260, FALSE }, SerialCase { 0, 260, FALSE }));

TEST(Provider, UnsupportedModelLeavesNoProviderAndUntouchedBuffers)
{
    EXPECT_FALSE(devinfo_createProvider(u"farlin_a6110"));
    EXPECT_FALSE(devinfo_createProvider(u"FARLIN_A6110 "));
    EXPECT_FALSE(devinfo_createProvider(nullptr));
    BOOL (*const functions[])(WCHAR*, DWORD) = { devinfo_getKernelVersion, devinfo_getBootloaderVersion,
        devinfo_getBootloaderChecksum, devinfo_getHardwareType, devinfo_getHardwareDisplayName,
        devinfo_getHardwareVersionText, devinfo_getHardwareId, devinfo_getBaseHardware, devinfo_getFirstUseTime,
        devinfo_getProjectCode, devinfo_getSkuId, devinfo_getLcid, devinfo_getRegionVersionText,
        devinfo_getVendorInfo, devinfo_getReserved0, devinfo_getReserved1, devinfo_getReserved2,
        devinfo_getReserved3, devinfo_getReserved4, devinfo_getProcessorType, devinfo_getProcessorLevel,
        devinfo_getProcessorRevision, devinfo_getOsVersion, devinfo_getMemorySize, devinfo_getStorageSize,
        devinfo_getStorageType };
    for (auto function : functions) {
        WCHAR buffer[MAX_PATH] = u"untouched";
        EXPECT_FALSE(function(buffer, MAX_PATH));
        EXPECT_EQ(std::u16string(buffer), u"untouched");
    }
}

// ---- Registry values --------------------------------------------------------------

// Information strings of 129, 130 and 200 characters (see main).
const std::u16string g_text129(129, u'w');

struct RegistryCase {
    const char16_t* name;
    DWORD kind;
    DWORD chars;
    BOOL expected;
    const char16_t* text; // the buffer afterwards
};
class InformationValue : public ::testing::TestWithParam<RegistryCase> { };
TEST_P(InformationValue, MustBeAStringThatFits)
{
    const RegistryCase& c = GetParam();
    WCHAR buffer[MAX_PATH] = u"untouched";
    EXPECT_EQ(readInformationValue(HKEY_LOCAL_MACHINE, u"Information", c.name, c.kind, buffer, c.chars), c.expected);
    EXPECT_EQ(std::u16string(buffer), c.text);
}
INSTANTIATE_TEST_SUITE_P(Values, InformationValue,
    ::testing::Values(RegistryCase { u"Version", REG_SZ, MAX_PATH, TRUE, u"5.00.1400" },
        RegistryCase { u"Version", REG_SZ, 10, TRUE, u"5.00.1400" },
        RegistryCase { u"Version", REG_SZ, 9, FALSE, u"untouched" },
        RegistryCase { u"FlashType", REG_SZ, MAX_PATH, FALSE, u"untouched" },
        RegistryCase { u"Missing", REG_SZ, MAX_PATH, FALSE, u"untouched" },
        RegistryCase { u"Version", 3, MAX_PATH, FALSE, u"untouched" },
        // Strings are read with a limit of 260 bytes, however large the caller's buffer.
        RegistryCase { u"Text129", REG_SZ, MAX_PATH, TRUE, g_text129.c_str() },
        RegistryCase { u"Text130", REG_SZ, MAX_PATH, FALSE, u"untouched" },
        RegistryCase { u"Text200", REG_SZ, MAX_PATH, FALSE, u"untouched" }));

TEST(InformationValueDword, ReadsFourBytesAndRefusesStrings)
{
    DWORD value = 7;
    EXPECT_TRUE(readInformationValue(HKEY_LOCAL_MACHINE, u"Information", u"FlashType", REG_DWORD, &value, 0));
    EXPECT_EQ(value, 2u);
    value = 7;
    EXPECT_FALSE(readInformationValue(HKEY_LOCAL_MACHINE, u"Information", u"Version", REG_DWORD, &value, 0));
    EXPECT_EQ(value, 7u);
    EXPECT_FALSE(readInformationValue(HKEY_LOCAL_MACHINE, u"NoSuchKey", u"FlashType", REG_DWORD, &value, 0));
    EXPECT_FALSE(readInformationValue(HKEY_LOCAL_MACHINE, nullptr, u"FlashType", REG_DWORD, &value, 0));
    EXPECT_FALSE(readInformationValue(HKEY_LOCAL_MACHINE, u"Information", u"FlashType", REG_DWORD, nullptr, 0));
}

// ---- Platform calls the generator relies on -----------------------------------------

TEST(SystemInfo, ComesFromTheDeviceProcessorSection)
{
    SYSTEM_INFO info;
    std::memset(&info, 0xCC, sizeof(info));
    GetSystemInfo(&info);
    EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_ARM);
    EXPECT_EQ(info.dwProcessorType, 2577u);
    EXPECT_EQ(info.wProcessorLevel, 4);
    EXPECT_EQ(info.wProcessorRevision, 0x0103);
    EXPECT_EQ(info.dwNumberOfProcessors, 1u);
    EXPECT_EQ(info.dwPageSize, 4096u);
}

class MoveFileEx : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeBytes(flash() / "from.txt", { 'n', 'e', 'w' });
        writeBytes(flash() / "to.txt", { 'o', 'l', 'd' });
    }
    void TearDown() override
    {
        fs::remove(flash() / "from.txt");
        fs::remove(flash() / "to.txt");
    }
};

TEST_F(MoveFileEx, ReplacesAnExistingFileOnlyWhenAsked)
{
    SetLastError(0);
    EXPECT_FALSE(MoveFileExW(u"\\My Flash Disk\\from.txt", u"\\My Flash Disk\\to.txt", 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(MoveFileExW(u"\\My Flash Disk\\from.txt", u"\\My Flash Disk\\to.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(fs::exists(flash() / "from.txt"));
    EXPECT_EQ(readBytes(flash() / "to.txt"), (std::vector<BYTE> { 'n', 'e', 'w' }));
}

struct MoveFailure {
    const char16_t* from;
    const char16_t* to;
    DWORD flags;
    DWORD error;
};
class MoveFileExFailure : public MoveFileEx, public ::testing::WithParamInterface<MoveFailure> { };
TEST_P(MoveFileExFailure, LeavesBothFiles)
{
    const MoveFailure& c = GetParam();
    SetLastError(0);
    EXPECT_FALSE(MoveFileExW(c.from, c.to, c.flags));
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(readBytes(flash() / "from.txt"), (std::vector<BYTE> { 'n', 'e', 'w' }));
    EXPECT_EQ(readBytes(flash() / "to.txt"), (std::vector<BYTE> { 'o', 'l', 'd' }));
}
INSTANTIATE_TEST_SUITE_P(Cases, MoveFileExFailure,
    ::testing::Values(MoveFailure { u"\\My Flash Disk\\missing.txt", u"\\My Flash Disk\\to.txt", MOVEFILE_REPLACE_EXISTING,
                          static_cast<DWORD>(ERROR_FILE_NOT_FOUND) },
        MoveFailure { u"\\My Flash Disk\\from.txt", u"\\My Flash Disk\\to.txt", 0x8,
            static_cast<DWORD>(ERROR_INVALID_PARAMETER) },
        MoveFailure { u"\\My Flash Disk\\from.txt", u"\\My Flash Disk", MOVEFILE_REPLACE_EXISTING,
            static_cast<DWORD>(ERROR_ACCESS_DENIED) },
        MoveFailure { nullptr, u"\\My Flash Disk\\to.txt", MOVEFILE_REPLACE_EXISTING,
            static_cast<DWORD>(ERROR_INVALID_PARAMETER) }));

TEST_F(MoveFileEx, RefusesAnOpenTarget)
{
    HANDLE open = CreateFileW(u"\\My Flash Disk\\to.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(open, INVALID_HANDLE_VALUE);
    SetLastError(0);
    EXPECT_FALSE(MoveFileExW(u"\\My Flash Disk\\from.txt", u"\\My Flash Disk\\to.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(open);
    EXPECT_EQ(readBytes(flash() / "to.txt"), (std::vector<BYTE> { 'o', 'l', 'd' }));
}

// ---- Storage paths ---------------------------------------------------------------

TEST(StoragePathsTest, DefaultsWithoutRegistryValuesOrPathsXml)
{
    StoragePaths* paths = StoragePaths::getInstance();
    ASSERT_EQ(paths, StoragePaths::getInstance());
    EXPECT_EQ(std::u16string(paths->getInternalPath()), u"\\My Flash Disk");
    EXPECT_EQ(std::u16string(paths->getAppPath()), u"\\My Flash Disk\\Program Files\\Tamrix\\Quenta_CE");
    EXPECT_EQ(std::u16string(paths->getExternalPath()), u"\\Storage Card");
    EXPECT_EQ(std::u16string(paths->getMapDataPath()), u"\\Storage Card\\Tamrix");
}

TEST(StoragePathsTest, FormatAppPathAddsOneSeparator)
{
    StoragePaths paths;
    paths.setPaths(u"\\App", u"\\Flash");
    WCHAR buffer[MAX_PATH];
    EXPECT_EQ(paths.formatAppPath(buffer, MAX_PATH, u"%ls%ls%ls", u"Data", u"\\", u"stnlist.ini"), 21);
    EXPECT_EQ(std::u16string(buffer), u"\\App\\Data\\stnlist.ini");
    EXPECT_EQ(paths.formatAppPath(buffer, MAX_PATH, u"\\%ls", u"x.dat"), 10);
    EXPECT_EQ(std::u16string(buffer), u"\\App\\x.dat");
    // Bounded by the caller's size and terminated.
    EXPECT_EQ(paths.formatAppPath(buffer, 6, u"%ls", u"long name"), 5);
    EXPECT_EQ(std::u16string(buffer), u"\\App\\");
    EXPECT_EQ(std::u16string(paths.getInternalPath()), u"\\Flash");
    paths.setExternalPath(u"\\Card");
    EXPECT_EQ(std::u16string(paths.getMapDataPath()), u"\\Card\\Tamrix");
}

// ---- Signature --------------------------------------------------------------------

class Signature : public ::testing::Test {
protected:
    void TearDown() override { wince::fault::clear(); }
    const std::vector<BYTE> m_data { std::vector<BYTE>(1000, 0x5a) };
};

TEST_F(Signature, IsOpenSslsPkcs1SignatureInReverseByteOrder)
{
    // The first use of the device creates the default key container.
    EXPECT_FALSE(fs::exists(g_root / "crypto"));
    BOOL ok = FALSE;
    std::vector<BYTE> signature = sign(privateBlob(), m_data, &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(fs::exists(g_root / "crypto"));
    ASSERT_EQ(signature.size(), 128u);
    std::vector<BYTE> bigEndian(signature.rbegin(), signature.rend());
    EXPECT_EQ(bigEndian, opensslSignature(m_data));
    EXPECT_EQ(sign(privateBlob(), m_data, &ok), signature); // deterministic
}

TEST_F(Signature, FailedStepsSignNothing)
{
    BOOL ok = FALSE;
    ASSERT_FALSE(sign(privateBlob(), m_data, &ok).empty()); // a key was imported before
    const char* steps[] = { "CryptAcquireContextW", "CryptImportKey", "CryptCreateHash", "CryptHashData",
        "CryptSignHashW" };
    for (const char* step : steps) {
        for (unsigned after = 0; after < 2; ++after) {
            wince::fault::set(step, after, NTE_FAIL, 1);
            std::vector<BYTE> signature = sign(privateBlob(), m_data, &ok);
            const bool failed = !ok;
            wince::fault::clear();
            if (after == 0 || failed) {
                EXPECT_FALSE(ok) << step << " after " << after;
                EXPECT_TRUE(signature.empty()) << step;
            }
        }
    }
    std::vector<BYTE> truncated = privateBlob();
    truncated.resize(300);
    EXPECT_TRUE(sign(truncated, m_data, &ok).empty());
    EXPECT_FALSE(ok);
}

TEST_F(Signature, GeneratedPairSignsAndVerifies)
{
    BYTE* privateKey = nullptr;
    BYTE* publicKey = nullptr;
    DWORD privateLength = 0;
    DWORD publicLength = 0;
    ASSERT_TRUE(generateKeyPair(&privateKey, &privateLength, &publicKey, &publicLength));
    ASSERT_EQ(privateLength, 596u);
    ASSERT_EQ(publicLength, 148u);
    const BYTE privateHeader[] = { 7, 2, 0, 0, 0x00, 0xA4, 0, 0, 'R', 'S', 'A', '2', 0x00, 0x04, 0, 0 };
    const BYTE publicHeader[] = { 6, 2, 0, 0, 0x00, 0xA4, 0, 0, 'R', 'S', 'A', '1', 0x00, 0x04, 0, 0 };
    EXPECT_EQ(std::vector<BYTE>(privateKey, privateKey + 16), std::vector<BYTE>(std::begin(privateHeader), std::end(privateHeader)));
    EXPECT_EQ(std::vector<BYTE>(publicKey, publicKey + 16), std::vector<BYTE>(std::begin(publicHeader), std::end(publicHeader)));

    BOOL ok = FALSE;
    std::vector<BYTE> signature = sign(std::vector<BYTE>(privateKey, privateKey + privateLength), m_data, &ok);
    ASSERT_TRUE(ok);
    BOOL verdict = FALSE;
    EXPECT_TRUE(verifyBuffer(publicKey, publicLength, m_data.data(), static_cast<DWORD>(m_data.size()), signature.data(),
        static_cast<DWORD>(signature.size()), &verdict));
    EXPECT_TRUE(verdict);
    std::vector<BYTE> other = m_data;
    other[10] ^= 1;
    EXPECT_TRUE(verifyBuffer(publicKey, publicLength, other.data(), static_cast<DWORD>(other.size()), signature.data(),
        static_cast<DWORD>(signature.size()), &verdict));
    EXPECT_FALSE(verdict);
    free(privateKey);
    free(publicKey);
}

class FileSignature : public Signature {
protected:
    void SetUp() override
    {
        writeBytes(flash() / "data.xml", m_data);
        writeBytes(flash() / "data.sig", m_old);
        fs::remove(flash() / "data.sigt");
    }
    BOOL run()
    {
        const std::vector<BYTE> key = privateBlob();
        return createFileSignature(u"\\My Flash Disk\\data.xml", u"\\My Flash Disk\\data.sig", key.data(),
            static_cast<DWORD>(key.size()));
    }
    const std::vector<BYTE> m_old { std::vector<BYTE>(300, 0x11) };
};

TEST_F(FileSignature, ReplacesALongerSignature)
{
    ASSERT_TRUE(run());
    std::vector<BYTE> stored = readBytes(flash() / "data.sig");
    EXPECT_EQ(std::vector<BYTE>(stored.rbegin(), stored.rend()), opensslSignature(m_data));
    EXPECT_FALSE(fs::exists(flash() / "data.sigt"));
}

TEST_F(FileSignature, MissingFileSignsNothing)
{
    fs::remove(flash() / "data.xml");
    EXPECT_FALSE(run());
    EXPECT_EQ(readBytes(flash() / "data.sig"), m_old);
}

TEST_F(FileSignature, FailedWritesKeepTheOldSignature)
{
    const char* steps[] = { "CreateFileW", "WriteFile", "FlushFileBuffers", "MoveFileExW", "CryptSignHashW" };
    for (const char* step : steps) {
        wince::fault::set(step, 0, ERROR_WRITE_FAULT, 1);
        // A CreateFileW fault hits the read of the file to sign; the others the writing.
        EXPECT_FALSE(run()) << step;
        wince::fault::clear();
        EXPECT_EQ(readBytes(flash() / "data.sig"), m_old) << step;
        EXPECT_FALSE(fs::exists(flash() / "data.sigt")) << step;
    }
    wince::fault::set("CreateFileW", 1, ERROR_WRITE_FAULT, 1); // the work file this time
    EXPECT_FALSE(run());
    wince::fault::clear();
    EXPECT_EQ(readBytes(flash() / "data.sig"), m_old);
}

// ---- The run's lock on the description --------------------------------------------

DWORD runGenerator(LPVOID)
{
    return static_cast<DWORD>(writeAndSignDescription());
}

DWORD ownAndEnd(LPVOID lock)
{
    return WaitForSingleObject(static_cast<HANDLE>(lock), 0);
}

DWORD exitCodeOf(HANDLE thread)
{
    DWORD code = 99;
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    CloseHandle(thread);
    return code;
}

// A run waits for the lock before it makes its work file, and runs once it is let go.
TEST(RunLock, ARunWaitsWhileTheDescriptionIsLocked)
{
    fs::remove(flash() / "device.xml");
    fs::remove(flash() / "device.sig");
    HANDLE lock = CreateMutexW(nullptr, TRUE, DESCRIPTION_LOCK_NAME);
    ASSERT_NE(lock, nullptr);
    HANDLE run = CreateThread(nullptr, 0, runGenerator, nullptr, 0, nullptr);
    ASSERT_NE(run, nullptr);
    EXPECT_TRUE(wince::wait_testing::waitForBlockedWaiters(lock, 1, 10000));
    EXPECT_FALSE(fs::exists(flash() / "device.xmlt"));
    EXPECT_FALSE(fs::exists(flash() / "device.xml"));
    EXPECT_TRUE(ReleaseMutex(lock));
    EXPECT_EQ(exitCodeOf(run), 0u);
    EXPECT_TRUE(fs::exists(flash() / "device.xml"));
    EXPECT_EQ(readBytes(flash() / "device.sig").size(), 128u);
    CloseHandle(lock);
}

// A run whose predecessor ended owning the lock runs as usual and lets the lock go.
TEST(RunLock, ARunAfterAnOwnerThatEndedRunsAsUsual)
{
    HANDLE lock = CreateMutexW(nullptr, FALSE, DESCRIPTION_LOCK_NAME);
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(exitCodeOf(CreateThread(nullptr, 0, ownAndEnd, lock, 0, nullptr)), WAIT_OBJECT_0);
    EXPECT_EQ(exitCodeOf(CreateThread(nullptr, 0, runGenerator, nullptr, 0, nullptr)), 0u);
    EXPECT_EQ(readBytes(flash() / "device.sig").size(), 128u);
    EXPECT_EQ(WaitForSingleObject(lock, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(lock));
    CloseHandle(lock);
}

} // namespace

int main(int argc, char** argv)
{
    // The device root must be in place before the platform first reads WINCE_ROOT. Not
    // the sample device: the formats are checked against these few registry values and
    // figures, with a key pair of the test's own.
    test_root::DeviceRoot root = test_root::DeviceRoot::forThisProgram([] {
        test_root::DeviceRoot made = test_root::DeviceRoot::empty("orthelin-unit");
        made.makeFolder(u"\\My Flash Disk")
            .makeFolder(u"\\Windows")
            .setRegistry("REGEDIT4\r\n\r\n")
            .setRegistryValue("HKEY_LOCAL_MACHINE\\Information", "Version", "\"5.00.1400\"")
            .setRegistryValue("HKEY_LOCAL_MACHINE\\Information", "FlashType", "dword:00000002")
            .setRegistryValue("HKEY_LOCAL_MACHINE\\Information", "Text129", "\"" + std::string(129, 'w') + "\"")
            .setRegistryValue("HKEY_LOCAL_MACHINE\\Information", "Text130", "\"" + std::string(130, 'y') + "\"")
            .setRegistryValue("HKEY_LOCAL_MACHINE\\Information", "Text200", "\"" + std::string(200, 'z') + "\"")
            .setDeviceIni("[platform]\ntype=PocketPC\nansi_code_page=1252\n"
                          "[processor]\narchitecture=ARM\ntype=2577\nlevel=4\nrevision=0x0103\n"
                          "[volumes]\nMy Flash Disk=268435456,134217728\n");
        return made;
    });
    g_root = root.path();
    const std::string keys = "bash '" + std::string(std::getenv("WINCE_SOURCE_DIR") ? std::getenv("WINCE_SOURCE_DIR") : ".")
        + "/scripts/make-sample-key.sh' '" + g_root.string() + "' >/dev/null && openssl rsa -inform MSBLOB -in '"
        + (g_root / "fs/Windows/Orthelin/signing.key").string() + "' -out '" + (g_root / "signing.pem").string()
        + "' 2>/dev/null";
    if (std::system(keys.c_str()) != 0)
        return 2;

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
