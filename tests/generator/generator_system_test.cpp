// The real generator on temporary device roots: golden descriptions byte for byte,
// signatures checked with OpenSSL, unchanged devices, NoDeviceFile, stale work files,
// runs started together and failures injected at each write, rename and crypto step.
#include <gtest/gtest.h>
#include <test_device_root.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

std::string readText(const fs::path& path)
{
    Bytes bytes = readBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

void writeText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

int run(const std::string& command)
{
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string quoted(const fs::path& path)
{
    return "'" + path.string() + "'";
}

// One key pair for the whole run: the PEM for openssl, the CryptoAPI blob for devices.
struct KeyPair {
    fs::path folder;
    KeyPair()
    {
        char pattern[] = "/tmp/orthelin-keys-XXXXXX";
        folder = mkdtemp(pattern);
        std::string make = "openssl genrsa -out " + quoted(folder / "key.pem") + " 1024 2>/dev/null"
            + " && openssl rsa -in " + quoted(folder / "key.pem") + " -outform MSBLOB -out "
            + quoted(folder / "signing.key") + " 2>/dev/null && openssl rsa -in " + quoted(folder / "key.pem")
            + " -pubout -out " + quoted(folder / "signing.pub.pem") + " 2>/dev/null";
        if (run(make) != 0)
            folder.clear();
    }
    ~KeyPair()
    {
        if (!folder.empty())
            fs::remove_all(folder);
    }
};

const KeyPair& keys()
{
    static KeyPair pair;
    return pair;
}

// A copy of the sample device with its device library, a key pair of the test's own and
// the program installed when it runs.
class Device {
public:
    Device()
        : m_root(test_root::DeviceRoot::sample("orthelin-device"))
    {
        m_root.install(test_root::Installed::DeviceLibrary).copyFile(keys().folder / "signing.key", KEY_PATH);
        fs::permissions(m_root.hostPath(KEY_PATH), fs::perms::owner_read | fs::perms::owner_write);
    }

    fs::path flash() const { return m_root.path() / "fs" / "My Flash Disk"; }
    fs::path root() const { return m_root.path(); }
    test_root::DeviceRoot& files() { return m_root; }

    // Installs `program` (the generator when none) as the device's Orthelin.exe and runs
    // it; the exit code.
    int run(const char* program = nullptr, const std::string& fault = "")
    {
        if (program)
            m_root.copyFile(program, PROGRAM_PATH);
        else
            m_root.install(test_root::Installed::Orthelin, PROGRAM_PATH);
        std::string command = "WINCE_ROOT=" + quoted(m_root.path());
        if (!fault.empty())
            command += " ORTHELIN_TEST_FAULT=" + fault;
        return ::run(command + " " + quoted(m_root.hostPath(PROGRAM_PATH)) + " >/dev/null 2>&1");
    }

    // Installs the generator and starts `count` runs of it at once; their exit codes, in
    // the order started, once all have ended.
    std::vector<int> runTogether(int count)
    {
        m_root.install(test_root::Installed::Orthelin, PROGRAM_PATH);
        std::string program = m_root.hostPath(PROGRAM_PATH).string();
        std::vector<std::string> settings { m_root.environmentEntry() };
        for (char** entry = environ; *entry; ++entry)
            if (std::strncmp(*entry, "WINCE_ROOT=", 11) != 0)
                settings.push_back(*entry);
        std::vector<char*> environment;
        for (std::string& setting : settings)
            environment.push_back(setting.data());
        environment.push_back(nullptr);
        char* arguments[] = { program.data(), nullptr };
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        std::vector<pid_t> started;
        for (int i = 0; i < count; ++i) {
            pid_t pid = -1;
            if (posix_spawn(&pid, program.c_str(), &quiet, nullptr, arguments, environment.data()) == 0)
                started.push_back(pid);
        }
        posix_spawn_file_actions_destroy(&quiet);
        std::vector<int> codes;
        for (pid_t pid : started) {
            int status = 0;
            waitpid(pid, &status, 0);
            codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        }
        return codes;
    }

    // device.sig reversed and checked by openssl against the public key, and equal to
    // openssl's own signature of device.xml.
    void expectValidSignature() const
    {
        const fs::path xml = flash() / "device.xml";
        Bytes signature = readBytes(flash() / "device.sig");
        ASSERT_EQ(signature.size(), 128u);
        Bytes bigEndian(signature.rbegin(), signature.rend());
        std::ofstream(root() / "sig.be", std::ios::binary)
            .write(reinterpret_cast<const char*>(bigEndian.data()), static_cast<std::streamsize>(bigEndian.size()));
        EXPECT_EQ(::run("openssl dgst -sha1 -verify " + quoted(keys().folder / "signing.pub.pem") + " -signature "
                      + quoted(root() / "sig.be") + " " + quoted(xml) + " >/dev/null"),
            0);
        ASSERT_EQ(::run("openssl dgst -sha1 -sign " + quoted(keys().folder / "key.pem") + " -out "
                      + quoted(root() / "openssl.sig") + " " + quoted(xml)),
            0);
        EXPECT_EQ(readBytes(root() / "openssl.sig"), bigEndian);
    }

private:
    static constexpr const char16_t* PROGRAM_PATH = u"\\My Flash Disk\\Orthelin\\Orthelin.exe";
    static constexpr const char16_t* KEY_PATH = u"\\Windows\\Orthelin\\signing.key";

    test_root::DeviceRoot m_root;
};

std::string golden(const std::string& name)
{
    return readText(fs::path(ORTHELIN_GOLDEN_DIR) / (name + ".xml"));
}

// ---- Scenarios with golden descriptions -------------------------------------------

// One change of the sample device: a device-library answer or a registry value.
struct Edit {
    enum Kind { Answer, Registry } kind;
    const char* section; // the answers' section or the registry key
    const char* name;
    const char* value; // as the file has it
};
struct Scenario {
    const char* name;
    std::vector<Edit> edits;
};

constexpr const char* INFORMATION = "HKEY_LOCAL_MACHINE\\Information";

class Description : public ::testing::TestWithParam<Scenario> { };

// A kernel version longer than the provider reads (129 characters): its element stays empty.
const std::string g_longVersion = "\"" + std::string(200, '7') + "\"";

TEST_P(Description, MatchesGoldenAndIsSigned)
{
    ASSERT_FALSE(keys().folder.empty());
    Device device;
    for (const Edit& edit : GetParam().edits) {
        if (edit.kind == Edit::Answer)
            device.files().setLibraryAnswer(edit.section, edit.name, edit.value);
        else
            device.files().setRegistryValue(edit.section, edit.name, edit.value);
    }
    ASSERT_EQ(device.run(), 0);
    EXPECT_EQ(readText(device.flash() / "device.xml"), golden(GetParam().name));
    EXPECT_FALSE(fs::exists(device.flash() / "device.xmlt"));
    EXPECT_FALSE(fs::exists(device.flash() / "device.sigt"));
    device.expectValidSignature();
}

INSTANTIATE_TEST_SUITE_P(Devices, Description,
    ::testing::Values(Scenario { "all_values", {} },
        Scenario { "sku_one_empty", { { Edit::Answer, "sku", "sku_id", "" } } },
        Scenario { "region_version_only", { { Edit::Answer, "fail", "names", "getLCID" } } },
        Scenario { "storage_unreadable", { { Edit::Registry, INFORMATION, "Internal", "\"\\\\No Such Volume\"" } } },
        Scenario { "serial_15_bytes", { { Edit::Answer, "identity", "serial", "4f2a9c01d3b85e7760aa19c4e2f03b" } } },
        Scenario { "first_use_unreadable", { { Edit::Answer, "fail", "names", "readFirstUseTimeStore" } } },
        Scenario { "version_too_long", { { Edit::Registry, INFORMATION, "Version", g_longVersion.c_str() } } },
        Scenario { "markup_characters",
            { { Edit::Registry, INFORMATION, "Version", "\"a&b<c>\\\"d\\\" \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"" },
                { Edit::Answer, "identity", "display_name", "Caf\xC3\xA9 <Navigator> & \"Co\"" } } }),
    [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

// ---- Runs on an existing description ----------------------------------------------

struct FileTimes {
    Bytes bytes;
    struct timespec modified;
};
FileTimes snapshot(const fs::path& path)
{
    struct stat st {};
    stat(path.c_str(), &st);
    return { readBytes(path), st.st_mtim };
}
void expectSame(const FileTimes& before, const fs::path& path)
{
    FileTimes now = snapshot(path);
    EXPECT_EQ(now.bytes, before.bytes) << path;
    EXPECT_EQ(now.modified.tv_sec, before.modified.tv_sec) << path;
    EXPECT_EQ(now.modified.tv_nsec, before.modified.tv_nsec) << path;
}

TEST(Generator, UnchangedDeviceKeepsBothFiles)
{
    Device device;
    ASSERT_EQ(device.run(), 0);
    const FileTimes xml = snapshot(device.flash() / "device.xml");
    const FileTimes sig = snapshot(device.flash() / "device.sig");
    ASSERT_EQ(device.run(), 0);
    expectSame(xml, device.flash() / "device.xml");
    expectSame(sig, device.flash() / "device.sig");
    EXPECT_FALSE(fs::exists(device.flash() / "device.xmlt"));
    EXPECT_FALSE(fs::exists(device.flash() / "device.sigt"));
}

TEST(Generator, UnchangedDeviceWithoutSignatureIsSignedAgain)
{
    Device device;
    ASSERT_EQ(device.run(), 0);
    const FileTimes xml = snapshot(device.flash() / "device.xml");
    fs::remove(device.flash() / "device.sig");
    ASSERT_EQ(device.run(), 0);
    expectSame(xml, device.flash() / "device.xml");
    device.expectValidSignature();
}

TEST(Generator, ChangedDeviceReplacesBoth)
{
    Device device;
    ASSERT_EQ(device.run(), 0);
    device.files().setLibraryAnswer("sku", "sku_id", "");
    ASSERT_EQ(device.run(), 0);
    EXPECT_EQ(readText(device.flash() / "device.xml"), golden("sku_one_empty"));
    device.expectValidSignature();
}

TEST(Generator, StaleWorkFileIsOverwritten)
{
    Device device;
    ASSERT_EQ(device.run(), 0);
    writeText(device.flash() / "device.xmlt", "<stale>left by an earlier run</stale>");
    const FileTimes sig = snapshot(device.flash() / "device.sig");
    ASSERT_EQ(device.run(), 0);
    EXPECT_EQ(readText(device.flash() / "device.xml"), golden("all_values"));
    EXPECT_FALSE(fs::exists(device.flash() / "device.xmlt"));
    expectSame(sig, device.flash() / "device.sig");
}

void setNoDeviceFile(Device& device)
{
    device.files().setRegistryValue(INFORMATION, "NoDeviceFile", "dword:00000001");
}

TEST(Generator, NoDeviceFileSignsTheExistingDescription)
{
    Device device;
    const std::string existing = "<?xml version=\"1.0\"?>\n<device>kept as it is</device>";
    writeText(device.flash() / "device.xml", existing);
    setNoDeviceFile(device);
    ASSERT_EQ(device.run(), 0);
    EXPECT_EQ(readText(device.flash() / "device.xml"), existing);
    EXPECT_FALSE(fs::exists(device.flash() / "device.xmlt"));
    device.expectValidSignature();
}

TEST(Generator, NoDeviceFileWithoutDescriptionWritesNothing)
{
    Device device;
    setNoDeviceFile(device);
    EXPECT_NE(device.run(), 0);
    EXPECT_FALSE(fs::exists(device.flash() / "device.xml"));
    EXPECT_FALSE(fs::exists(device.flash() / "device.sig"));
}

// Runs started together, round after round with the registry changed in between: a run
// waits while another writes and signs, so every run succeeds and each round leaves its
// whole description, validly signed, and no work file.
TEST(Generator, RunsStartedTogetherLeaveTheWholeDescriptionSigned)
{
    constexpr int ROUNDS = 6;
    constexpr int RUNS = 3;
    Device device;
    const std::string kernel = "<kernel><version>5.00.1400</version></kernel>";
    const std::string allValues = golden("all_values");
    ASSERT_NE(allValues.find(kernel), std::string::npos);
    for (int round = 1; round <= ROUNDS && !::testing::Test::HasFailure(); ++round) {
        const std::string version = "5.00." + std::to_string(1400 + round);
        SCOPED_TRACE("kernel version " + version);
        device.files().setRegistryValue(INFORMATION, "Version", "\"" + version + "\"");
        EXPECT_EQ(device.runTogether(RUNS), std::vector<int>(RUNS, 0));
        std::string expected = allValues;
        expected.replace(expected.find(kernel), kernel.size(), "<kernel><version>" + version + "</version></kernel>");
        EXPECT_EQ(readText(device.flash() / "device.xml"), expected);
        device.expectValidSignature();
        EXPECT_FALSE(fs::exists(device.flash() / "device.xmlt"));
        EXPECT_FALSE(fs::exists(device.flash() / "device.sigt"));
    }
}

struct KeyCase {
    const char* name;
    size_t size; // 0: no key file
};
class SigningKey : public ::testing::TestWithParam<KeyCase> { };
TEST_P(SigningKey, MissingOrMalformedKeyWritesNothing)
{
    Device device;
    const fs::path key = device.root() / "fs" / "Windows" / "Orthelin" / "signing.key";
    if (GetParam().size == 0) {
        fs::remove(key);
    } else {
        Bytes bytes = readBytes(key);
        bytes.resize(GetParam().size, 0);
        bytes[8] = 'X'; // not "RSA2" any more when the size is right
        fs::permissions(key, fs::perms::owner_all);
        std::ofstream(key, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    EXPECT_NE(device.run(), 0);
    EXPECT_FALSE(fs::exists(device.flash() / "device.sig"));
    EXPECT_FALSE(fs::exists(device.flash() / "device.xmlt"));
}
INSTANTIATE_TEST_SUITE_P(Keys, SigningKey,
    ::testing::Values(KeyCase { "missing", 0 }, KeyCase { "short", 300 }, KeyCase { "long", 700 },
        KeyCase { "wrong_magic", 596 }),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// ---- Failure injection ------------------------------------------------------------

struct Fault {
    const char* call;
    const char* error;
};
class FailureInjection : public ::testing::TestWithParam<Fault> { };

// Each occurrence of the call, from the first on, fails in its own run on a device whose
// description must change, until four runs in a row get past the fault. A failed run leaves the old pair as it was; a run that
// succeeds (the fault struck where nothing depends on it) leaves a correct new pair.
TEST_P(FailureInjection, OldDescriptionAndSignatureSurvive)
{
    const std::string oldXml = "<?xml version=\"1.0\"?>\n<device>old</device>";
    const Bytes oldSig(128, 0xA5);
    int failures = 0;
    int successesInARow = 0;
    for (unsigned after = 0; after < 24 && successesInARow < 4; ++after) {
        Device device;
        writeText(device.flash() / "device.xml", oldXml);
        std::ofstream(device.flash() / "device.sig", std::ios::binary)
            .write(reinterpret_cast<const char*>(oldSig.data()), static_cast<std::streamsize>(oldSig.size()));
        const std::string fault = std::string(GetParam().call) + ":" + std::to_string(after) + ":" + GetParam().error;
        const int code = device.run(ORTHELIN_FAULT_PROBE, fault);
        SCOPED_TRACE(fault);
        EXPECT_FALSE(fs::exists(device.flash() / "device.xmlt"));
        EXPECT_FALSE(fs::exists(device.flash() / "device.sigt"));
        if (code == 0) {
            EXPECT_EQ(readText(device.flash() / "device.xml"), golden("all_values"));
            device.expectValidSignature();
            ++successesInARow;
            continue;
        }
        successesInARow = 0;
        if (readText(device.flash() / "device.xml") != oldXml) {
            // Only the last rename (of the signature) may fail after the description was
            // replaced; the next run finds the signature wrong and signs again.
            EXPECT_EQ(std::string(GetParam().call), "MoveFileExW");
            EXPECT_EQ(readBytes(device.flash() / "device.sig"), oldSig);
            EXPECT_EQ(device.run(), 0);
            device.expectValidSignature();
            ++failures;
        } else {
            EXPECT_EQ(readBytes(device.flash() / "device.sig"), oldSig);
            ++failures;
        }
    }
    EXPECT_GT(failures, 0) << "the fault never struck";
    EXPECT_EQ(successesInARow, 4) << "the run never got past the fault";
}

INSTANTIATE_TEST_SUITE_P(Steps, FailureInjection,
    ::testing::Values(Fault { "CreateMutexW", "5" }, Fault { "CreateFileW", "1D" }, Fault { "ReadFile", "1E" }, Fault { "WriteFile", "1D" }, Fault { "FlushFileBuffers", "1D" },
        Fault { "MoveFileExW", "1D" }, Fault { "CryptAcquireContextW", "80090020" },
        Fault { "CryptImportKey", "80090020" }, Fault { "CryptCreateHash", "80090020" },
        Fault { "CryptHashData", "80090020" }, Fault { "CryptSignHashW", "80090020" }),
    [](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.call); });

} // namespace
