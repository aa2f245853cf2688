// Every file of the device root that the platform or a simulated library reads itself,
// made a FIFO, a folder, a link to /dev/zero or a link to a FIFO: the reader reports it
// unreadable and returns at once. A program's own file (CreateFileW) with such a thing in
// its place fails at once too.
#include <windows.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include <gtest/gtest.h>
#include <kavren/sim_control.h>
#include <wince/debug.h>
#include <wince/device_root.h>
#include <wince/registry.h>
#include <wince/run_records.h>

#include "device_files_root.h"

namespace {

namespace fs = std::filesystem;

std::string asciiOf(std::u16string_view text)
{
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

enum class Odd { Fifo, Folder, LinkToDevZero, LinkToFifo };

struct OddKind {
    Odd odd;
    const char* name;
    const char* problem; // how a reader names it in its debug line
};

void PrintTo(const OddKind& kind, std::ostream* out)
{
    *out << kind.name;
}

const OddKind kOddKinds[] = {
    { Odd::Fifo, "Fifo", "a FIFO, not a regular file" },
    { Odd::Folder, "Folder", "a folder, not a regular file" },
    { Odd::LinkToDevZero, "LinkToDevZero", "a character device, not a regular file" },
    { Odd::LinkToFifo, "LinkToFifo", "a FIFO, not a regular file" },
};

std::string kavrenCommand(const std::string& command)
{
    static HMODULE library = LoadLibraryW(u"\\Windows\\KAVREN.dll");
    kavren::SimClient client(reinterpret_cast<KAVRENSIM_COMMAND>(GetProcAddressW(library, KAVRENSIM_COMMAND_NAME)));
    return client.command(command);
}

FARPROC deviceEntry(const char* name)
{
    static HMODULE library = LoadLibraryW(devfiles::kDeviceLibrary);
    return GetProcAddress(library, name);
}

const std::string kRecordName = "999999999";

struct Reader {
    const char* name;
    fs::path file; // relative to the device root
    // Reads through the platform; true when the reader treated the file as unreadable.
    std::function<bool()> read;
    const char* line; // the start of its debug line, when it writes one
};

const std::vector<Reader>& readers()
{
    static const std::vector<Reader> all = {
        { "Registry", "registry.reg",
            [] {
                wince::registry::reload();
                HKEY key = nullptr;
                LONG result = RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Information", 0, 0, &key);
                if (result == ERROR_SUCCESS)
                    RegCloseKey(key);
                return result == ERROR_BADDB;
            },
            "wince: registry.reg cannot be read (" },
        { "DeviceIni", "device.ini",
            [] {
                wince::root::reload();
                return wince::root::setting("platform", "oem", "<none>") == "<none>";
            },
            "wince: device.ini cannot be read (" },
        { "BluetoothWorld", "bluetooth.world",
            [] { return kavrenCommand("reset").find("cannot be read") != std::string::npos; },
            "bluetooth.world: cannot be read (" },
        { "DeviceLibraryIni", "device_library.ini",
            [] {
                auto construct = reinterpret_cast<BOOL (*)(void*)>(deviceEntry("construct"));
                auto name = reinterpret_cast<BOOL (*)(WCHAR*, DWORD)>(deviceEntry("getDeviceName"));
                WCHAR buffer[64];
                return construct && name && construct(nullptr) && !name(buffer, 64);
            },
            "device.dll: device_library.ini cannot be read (" },
        // Another process's record in the run folder: left out of what is read.
        { "RunRecord", fs::path("run") / "devfiles" / kRecordName,
            [] {
                auto records = wince::run::read("devfiles");
                return records.size() == 1 && records[0].pid == static_cast<DWORD>(getpid());
            },
            nullptr },
        // A program's own file: refused as anything but a file is.
        { "ProgramFile", fs::path("fs") / "My Flash Disk" / "Odd.txt",
            [] {
                HANDLE file = CreateFileW(u"\\My Flash Disk\\Odd.txt", GENERIC_READ, FILE_SHARE_READ, nullptr,
                    OPEN_EXISTING, 0, nullptr);
                if (file == INVALID_HANDLE_VALUE)
                    return GetLastError() != ERROR_SUCCESS;
                CloseHandle(file);
                return false;
            },
            nullptr },
    };
    return all;
}

// Runs `read` on a thread of its own and waits for it at most 10 s: its answer, or
// nothing when it did not return. A reader held in the open of a FIFO is let go by an
// open for writing; one held otherwise (reading /dev/zero for ever) cannot be waited
// for, and the program ends.
std::optional<bool> readWithinBound(const std::function<bool()>& read, const fs::path& fifo)
{
    auto done = std::make_shared<std::promise<bool>>();
    std::future<bool> answer = done->get_future();
    std::thread([read, done] { done->set_value(read()); }).detach();
    if (answer.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
        return answer.get();
    if (!fifo.empty())
        ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
    if (answer.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        std::fprintf(stderr, "the reader never returned: the test program cannot go on\n");
        std::_Exit(1);
    }
    answer.get();
    return std::nullopt;
}

class DeviceFiles : public ::testing::TestWithParam<std::tuple<size_t, OddKind>> {
protected:
    void SetUp() override
    {
        m_path = devfiles::root() / reader().file;
        fs::create_directories(m_path.parent_path());
        if (fs::exists(fs::symlink_status(m_path))) {
            m_saved = m_path;
            m_saved += ".saved";
            fs::rename(m_path, m_saved);
        }
        if (reader().file.begin()->string() == "run") {
            ASSERT_TRUE(wince::run::publish("devfiles", "mine"));
        }
        wince::debug::clear();
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove(m_path, ignored);
        fs::remove(m_fifo, ignored);
        if (!m_saved.empty())
            fs::rename(m_saved, m_path);
        wince::run::withdraw("devfiles");
        wince::registry::reload();
        wince::root::reload();
        kavrenCommand("reset");
    }

    const Reader& reader() const { return readers()[std::get<0>(GetParam())]; }
    const OddKind& kind() const { return std::get<1>(GetParam()); }

    // Puts the odd thing in the file's place; a FIFO a link leads to lies beside it.
    void makeOdd()
    {
        switch (kind().odd) {
        case Odd::Fifo:
            m_fifo = m_path;
            ASSERT_EQ(mkfifo(m_path.c_str(), 0644), 0) << std::strerror(errno);
            break;
        case Odd::Folder:
            fs::create_directory(m_path);
            break;
        case Odd::LinkToDevZero:
            fs::create_symlink("/dev/zero", m_path);
            break;
        case Odd::LinkToFifo:
            m_fifo = m_path.parent_path() / "odd.fifo";
            ASSERT_EQ(mkfifo(m_fifo.c_str(), 0644), 0) << std::strerror(errno);
            fs::create_symlink("odd.fifo", m_path);
            break;
        }
    }

    fs::path m_path;
    fs::path m_saved;
    fs::path m_fifo;
};

TEST_P(DeviceFiles, AreReportedUnreadableAtOnce)
{
    makeOdd();
    std::optional<bool> unreadable = readWithinBound(reader().read, m_fifo);
    ASSERT_TRUE(unreadable.has_value()) << "the reader did not return";
    EXPECT_TRUE(*unreadable);
    if (reader().line) {
        std::string text = asciiOf(wince::debug::text());
        EXPECT_NE(text.find(std::string(reader().line) + kind().problem), std::string::npos) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryReader, DeviceFiles,
    ::testing::Combine(::testing::Range(size_t { 0 }, readers().size()), ::testing::ValuesIn(kOddKinds)),
    [](const auto& info) {
        return std::string(readers()[std::get<0>(info.param)].name) + "_" + std::get<1>(info.param).name;
    });

// The same readers on the regular files: what they report above is not what they always say.
TEST(RegularDeviceFiles, AreRead)
{
    const fs::path program = devfiles::root() / "fs" / "My Flash Disk" / "Odd.txt";
    std::ofstream(program) << "a file\n";
    for (const Reader& reader : readers())
        if (std::string(reader.name) != "RunRecord") {
            EXPECT_FALSE(reader.read()) << reader.name;
        }
    fs::remove(program);
    kavrenCommand("reset");
}

} // namespace
